// The controller's wallet operations and its refresh pass over the fake
// backend: the exact argument each command receives, how replies and
// failures read, the secrets wiped on every path, and the calls a pass makes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lite_fake_backend.h"
#include "test_wait.h"
#include "wallet/activity_log.h"
#include "wallet/lite_controller.h"

namespace quorvex::wallet {

// Opens the wallet without starting the sync thread or the worker, so a test
// sees only the calls it makes itself.
struct LiteControllerTestAccess {
    // syncComplete is reached through ->, so it sits behind a pointer-like handle. The synced flag
    // stored here decides which calls refreshOnce makes (see RefreshPassCallSequences).
    static void open(LiteWalletController& c, bool synced) {
        c.hasOpenWallet.store(true);
        c.syncComplete->store(synced);
    }
};

namespace {

using test::lite::FakeLiteBackend;
using namespace std::chrono_literals;

constexpr LiteBuildInfo kLiteBuild{1, true};

// Lists the calls recorded under "execute", in order, as "command(arguments)". The refresh test
// compares whole call sequences through it.
std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const auto& c : FakeLiteBackend::callsTo("execute")) out.push_back(c.command + "(" + c.arguments + ")");
    return out;
}

// A string that must read zero across its old length after an operation.
struct Secret {
    // Keeps the buffer address and the length taken at construction. After an operation has
    // cleared text, wiped() can then inspect the bytes the secret used to occupy.
    explicit Secret(std::string v) : text(std::move(v)), data(text.data()), size(text.size()) {}
    std::string text;
    const char* data;
    std::size_t size;
    // True only when the string is now empty and every byte of the old range reads zero. A cleared
    // but unzeroed buffer fails.
    bool wiped() const {
        if (!text.empty()) return false;
        for (std::size_t i = 0; i < size; ++i)
            if (data[i] != '\0') return false;
        return true;
    }
};

class LiteOperations : public ::testing::Test {
protected:
    test::lite::LiteFakeBackendScope scope;
    // The bridge is passed by value and the gate is default-built. The 10ms duration is the
    // controller's last constructor argument.
    LiteWalletController c{kLiteBuild, defaultLiteServerConfig(), LiteClientBridge(FakeLiteBackend::api()),
                           LiteControllerGate{}, 10ms};
    // Marks the wallet open without any backend call. The default of synced=true makes refreshOnce
    // take the full pass.
    void open(bool synced = true) { LiteControllerTestAccess::open(c, synced); }
};

// While no wallet is open, every operation refuses, with "no wallet is open" or false, and sends
// nothing. The key and passphrases passed in must still be zeroed.
TEST_F(LiteOperations, GateRefusesEverythingWhileClosed) {
    Secret key(std::string(52, 'K'));
    Secret pass(std::string(30, 'p'));
    Secret pass2(std::string(30, 'q'));
    EXPECT_EQ(c.newAddress(true).error, "no wallet is open");
    EXPECT_EQ(c.sendTransactionNow({{{"zs1a", 1, ""}}}).error, "no wallet is open");
    EXPECT_FALSE(c.sendTransaction({{{"zs1a", 1, ""}}}));
    EXPECT_EQ(c.shieldFundsNow("zs1a").error, "no wallet is open");
    EXPECT_EQ(c.importKey(key.text).error, "no wallet is open");
    EXPECT_EQ(c.exportKey("zs1a").error, "no wallet is open");
    EXPECT_EQ(c.exportSeed().error, "no wallet is open");
    EXPECT_EQ(c.encryptionStatus().error, "no wallet is open");
    EXPECT_EQ(c.encrypt(pass.text).error, "no wallet is open");
    EXPECT_FALSE(c.unlock(pass2.text));
    EXPECT_FALSE(c.lock());
    EXPECT_TRUE(key.wiped());
    EXPECT_TRUE(pass.wiped());
    EXPECT_TRUE(pass2.wiped());
    EXPECT_TRUE(FakeLiteBackend::calls().empty());
    // With the gate closed, a refresh pass yields no model at all.
    EXPECT_EQ(c.refreshOnce(), std::nullopt);
}

TEST_F(LiteOperations, SendArgumentAndReplies) {
    open();
    struct Case {
        const char* name;
        std::vector<LiteSendRecipient> recipients;
        std::string reply;
        std::string argument;  // empty: nothing sent
        bool ok;
        std::string txid;
        std::string error;
    };
    // Reported when a reply has neither a txid nor error text, so the outcome of the send is
    // unknown.
    const std::string unconfirmed = "Transaction status could not be confirmed — check Transactions before retrying";
    // Recipients are serialized as one JSON array, in their given order, and the memo key is
    // omitted when the memo is empty. No recipients, an empty address or a memo that is not UTF-8
    // are refused before "send" is called. An error member wins over a txid and is reported as its
    // JSON text. Non-JSON text and JSON without a txid give the unconfirmed message, while
    // "Error:" text is passed through.
    const std::vector<Case> cases = {
        {"two recipients, memo only where given",
         {{"zs1alpha", 150000000, "thanks ✓"}, {"R1beta", 5, ""}}, R"({"txid":"ab"})",
         R"([{"address":"zs1alpha","amount":150000000,"memo":"thanks ✓"},{"address":"R1beta","amount":5}])", true, "ab",
         ""},
        {"no recipients", {}, "", "", false, "", "no recipients"},
        {"second address empty", {{"zs1a", 1, ""}, {"", 2, ""}}, "", "", false, "", "recipient address is empty"},
        {"empty txid", {{"zs1a", 1, ""}}, R"({"txid":""})", R"([{"address":"zs1a","amount":1}])", false, "",
         "backend returned an empty txid"},
        {"error beats txid", {{"zs1a", 1, ""}}, R"({"txid":"ab","error":{"code":-6}})",
         R"([{"address":"zs1a","amount":1}])", false, "", R"({"code":-6})"},
        {"not JSON", {{"zs1a", 1, ""}}, "sent!", R"([{"address":"zs1a","amount":1}])", false, "", unconfirmed},
        {"no txid", {{"zs1a", 1, ""}}, R"({"status":"ok"})", R"([{"address":"zs1a","amount":1}])", false, "",
         unconfirmed},
        {"backend error text", {{"zs1a", 1, ""}}, "Error: insufficient funds", R"([{"address":"zs1a","amount":1}])",
         false, "", "Error: insufficient funds"},
        {"invalid UTF-8 memo", {{"zs1a", 1, std::string("\xff\xfe")}}, "", "", false, "",
         "recipient text is not valid UTF-8"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Reset per case, so each call count covers only this case. The replies are then scripted
        // again, because reset drops them.
        FakeLiteBackend::reset();
        FakeLiteBackend::reply("send", k.reply);
        FakeLiteBackend::reply("save", "{}");
        const LiteBroadcastResult r = c.sendTransactionNow({k.recipients});
        const auto sends = FakeLiteBackend::callsTo("send");
        if (k.argument.empty()) {
            EXPECT_TRUE(sends.empty());
        } else {
            ASSERT_EQ(sends.size(), 1u);
            EXPECT_EQ(sends[0].arguments, k.argument);
        }
        EXPECT_EQ(r.ok, k.ok);
        EXPECT_EQ(r.txid, k.txid);
        EXPECT_EQ(r.error, k.error);
        // "save" is called once after an accepted send and never after a refusal or failure.
        EXPECT_EQ(FakeLiteBackend::callsTo("save").size(), k.ok ? 1u : 0u) << "saved only after a success";
    }

    // The same send on the broadcast thread.
    FakeLiteBackend::reset();
    FakeLiteBackend::reply("send", R"({"txid":"cd"})");
    // The asynchronous path returns at once, with true meaning the request was accepted. The
    // result is fetched later.
    ASSERT_TRUE(c.sendTransaction({{{"zs1a", 42, "m"}}}));
    LiteBroadcastResult r;
    // takeBroadcastResult is polled until it fills r. The 20 is waitUntil's limit argument.
    ASSERT_TRUE(test::waitUntil([&] { return c.takeBroadcastResult(r); }, 20));
    EXPECT_EQ(r.txid, "cd");
    // The broadcast thread builds the same argument as the synchronous path, memo included.
    EXPECT_EQ(FakeLiteBackend::callsTo("send").at(0).arguments, R"([{"address":"zs1a","amount":42,"memo":"m"}])");
}

// Each row scripts one command's reply and runs an operation that reads it. This pins how every
// reply shape turns into a result or an error string.
TEST_F(LiteOperations, ReadsOfEachCommand) {
    open();
    struct Case {
        const char* name;
        std::string command;  // scripted
        std::string reply;
        std::function<void(LiteWalletController&)> run;
    };
    // newAddress sends "zs" when its flag is true and "R" when false, and it accepts an array or a
    // bare string. An error object is reported as a parse failure, while "Error:" text is passed
    // through. An export key is returned verbatim as JSON text. A negative seed birthday reads as
    // 0. An encryption status flag must be boolean. A lock reply that is not JSON counts as
    // success, while an error object counts as failure.
    const std::vector<Case> cases = {
        {"new zs from an array", "new", R"(["zs1new"])",
         [](LiteWalletController& ctl) {
             const auto r = ctl.newAddress(true);
             EXPECT_TRUE(r.ok);
             EXPECT_EQ(r.address, "zs1new");
             EXPECT_EQ(FakeLiteBackend::callsTo("new").at(0).arguments, "zs");
         }},
        {"new R from a bare string", "new", R"("R1new")",
         [](LiteWalletController& ctl) {
             EXPECT_EQ(ctl.newAddress(false).address, "R1new");
             EXPECT_EQ(FakeLiteBackend::callsTo("new").at(0).arguments, "R");
         }},
        {"new with an error object", "new", R"({"error":"locked"})",
         [](LiteWalletController& ctl) {
             EXPECT_EQ(ctl.newAddress(true).error, "could not parse new address response");
         }},
        {"new failing silently", "new", "Error:",
         [](LiteWalletController& ctl) { EXPECT_EQ(ctl.newAddress(true).error, "Error:"); }},
        {"export not JSON", "export", "secret-extended-key",
         [](LiteWalletController& ctl) { EXPECT_EQ(ctl.exportKey("zs1a").error, "could not parse export response"); }},
        {"export JSON", "export", R"([{"address":"zs1a","private_key":"k"}])",
         [](LiteWalletController& ctl) {
             const auto r = ctl.exportKey("zs1a");
             EXPECT_TRUE(r.ok);
             EXPECT_EQ(r.keyText, R"([{"address":"zs1a","private_key":"k"}])");
             EXPECT_EQ(FakeLiteBackend::callsTo("export").at(0).arguments, "zs1a");
         }},
        {"seed with a negative birthday", "seed", R"({"seed":"word word","birthday":-5})",
         [](LiteWalletController& ctl) {
             const auto r = ctl.exportSeed();
             EXPECT_TRUE(r.ok);
             EXPECT_EQ(r.seedPhrase, "word word");
             EXPECT_EQ(r.birthday, 0u);
         }},
        {"seed with a birthday", "seed", R"({"seed":"word","birthday":812000})",
         [](LiteWalletController& ctl) { EXPECT_EQ(ctl.exportSeed().birthday, 812000u); }},
        {"seed empty", "seed", R"({"seed":""})",
         [](LiteWalletController& ctl) { EXPECT_EQ(ctl.exportSeed().error, "backend returned an empty seed"); }},
        {"seed not an object", "seed", R"(["word"])",
         [](LiteWalletController& ctl) { EXPECT_EQ(ctl.exportSeed().error, "could not parse seed response"); }},
        {"encryption status empty object", "encryptionstatus", "{}",
         [](LiteWalletController& ctl) {
             const auto r = ctl.encryptionStatus();
             EXPECT_TRUE(r.ok);
             EXPECT_FALSE(r.encrypted || r.locked);
         }},
        {"encryption status set", "encryptionstatus", R"({"encrypted":true,"locked":true})",
         [](LiteWalletController& ctl) {
             const auto r = ctl.encryptionStatus();
             EXPECT_TRUE(r.ok && r.encrypted && r.locked);
         }},
        {"encryption status with a text flag", "encryptionstatus", R"({"encrypted":"yes"})",
         [](LiteWalletController& ctl) {
             EXPECT_EQ(ctl.encryptionStatus().error, "could not parse encryptionstatus response");
         }},
        {"lock not JSON is success", "lock", "locked.", [](LiteWalletController& ctl) { EXPECT_TRUE(ctl.lock()); }},
        {"lock error object", "lock", R"({"error":"no"})", [](LiteWalletController& ctl) { EXPECT_FALSE(ctl.lock()); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh backend per row, so each "at(0)" in a row's check refers to that row's own call.
        FakeLiteBackend::reset();
        FakeLiteBackend::reply(k.command, k.reply);
        k.run(c);
    }
}

// Each row gives the key prefix, the replies for the first and second import commands, the
// commands expected in order, the result and whether a failure line is logged.
TEST_F(LiteOperations, KeyImportOrderAndWipes) {
    open();
    struct Case {
        const char* key;
        std::string firstReply;
        std::string secondReply;
        std::vector<std::string> commands;
        bool ok;
        std::string error;
        bool logged;
    };
    // Row one succeeds on the first command, so there is no fallback. In row two both commands
    // fail, and the first command's error string ("bad key") is reported. In row three the
    // fallback's non-JSON reply counts as success. In row four both fail, and the first reply's
    // text ("Error: nope") is reported, with one log line.
    const std::vector<Case> cases = {
        {"K1wif", "{}", "", {"timport", }, true, "", false},
        {"secret-extended-key-main1", R"({"error":"bad key"})", "Error: also bad", {"import", "timport"}, false,
         "bad key", true},
        {"L2wif", "Error: not a z key", "not json but fine", {"timport", "import"}, true, "", false},
        {"5Hwif", "Error: nope", R"({"error":"still no"})", {"timport", "import"}, false, "Error: nope", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        FakeLiteBackend::reset();
        // A key starting with 5, U, K or L is tried with "timport" first and "import" second. Any
        // other key starts with "import". The rows' expected command orders follow this rule.
        const bool wif = std::string("5UKL").find(k.key[0]) != std::string::npos;
        FakeLiteBackend::reply(wif ? "timport" : "import", k.firstReply);
        // A second reply is scripted only when the row gives one. Row one never reaches a second
        // command.
        if (!k.secondReply.empty()) FakeLiteBackend::reply(wif ? "import" : "timport", k.secondReply);
        // countOf counts log lines ending with this suffix, before and after the call. Only a line
        // added by this import changes the difference.
        const std::string line = "Key import failed: " + k.error;
        const auto before = ActivityLog::instance().lines();
        const auto countOf = [&](const std::vector<std::string>& lines) {
            return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.size() >= line.size() && l.compare(l.size() - line.size(), line.size(), line) == 0;
            });
        };
        Secret key{std::string(k.key) + std::string(40, 'x')};
        const LiteImportResult r = c.importKey(key.text);
        std::vector<std::string> commands;
        for (const auto& call : FakeLiteBackend::callsTo("execute")) {
            commands.push_back(call.command);
            // Each command receives the whole key unchanged: prefix plus 40 filler characters.
            EXPECT_EQ(call.arguments, std::string(k.key) + std::string(40, 'x'));
        }
        EXPECT_EQ(commands, k.commands);
        EXPECT_EQ(r.ok, k.ok);
        EXPECT_EQ(r.error, k.error);
        EXPECT_EQ(countOf(ActivityLog::instance().lines()) - countOf(before), k.logged ? 1 : 0);
        EXPECT_TRUE(key.wiped());
    }
    // An empty key is refused by name, and no wipe check applies since there is nothing to zero.
    std::string empty;
    EXPECT_EQ(c.importKey(empty).error, "no key provided");
}

TEST_F(LiteOperations, EncryptDecryptUnlockWipeTheirPassphrase) {
    open();
    struct Case {
        const char* name;
        bool decrypt;
        std::string reply;
        std::string saveReply;
        bool ok;
        std::string error;
    };
    // A save failure after encrypt or decrypt is reported with a prefix saying the change exists
    // only in memory, followed by the save reply's text, even a bare "Error:". A refusal from the
    // command itself reports its error string.
    const std::vector<Case> cases = {
        {"encrypt and save", false, "{}", "{}", true, ""},
        {"encrypt, save fails without text", false, "{}", "Error:", false,
         "wallet encrypted in memory but saving to disk failed: Error:"},
        {"decrypt, save fails", true, "{}", "Error: disk full", false,
         "wallet decrypted in memory but saving to disk failed: Error: disk full"},
        {"encrypt refused", false, R"({"error":"already encrypted"})", "{}", false, "already encrypted"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeLiteBackend::reset();
        FakeLiteBackend::reply(k.decrypt ? "decrypt" : "encrypt", k.reply);
        FakeLiteBackend::reply("save", k.saveReply);
        Secret pass(std::string(32, 'z'));
        const LiteCommandOutcome r = k.decrypt ? c.decrypt(pass.text) : c.encrypt(pass.text);
        EXPECT_EQ(r.ok, k.ok);
        EXPECT_EQ(r.error, k.error);
        EXPECT_TRUE(pass.wiped());
        // The command receives the full 32-character passphrase before the caller's copy is
        // zeroed.
        EXPECT_EQ(FakeLiteBackend::callsTo(k.decrypt ? "decrypt" : "encrypt").at(0).arguments, std::string(32, 'z'));
    }
    // An empty passphrase is refused by encrypt and unlock without sending anything.
    FakeLiteBackend::reset();
    std::string none;
    EXPECT_EQ(c.encrypt(none).error, "passphrase required");
    EXPECT_FALSE(c.unlock(none));
    EXPECT_TRUE(FakeLiteBackend::calls().empty()) << "an empty passphrase sends nothing";
    FakeLiteBackend::reply("unlock", "{}");
    Secret pass(std::string(24, 'u'));
    EXPECT_TRUE(c.unlock(pass.text));
    EXPECT_TRUE(pass.wiped());
}

TEST_F(LiteOperations, RefreshPassCallSequences) {
    // syncing is the string "true" with 1200 of 5000 blocks, so the status alone says the sync is
    // unfinished.
    const std::string status = R"({"syncing":"true","synced_blocks":1200,"total_blocks":5000})";
    FakeLiteBackend::reply("syncstatus", status);
    FakeLiteBackend::reply("encryptionstatus", R"({"encrypted":true,"locked":false})");
    // Unsynced: the pass makes only the status and encryption calls. The model has sync values but
    // no balance.
    open(false);
    std::optional<LiteWalletModel> m = c.refreshOnce();
    EXPECT_EQ(sent(), (std::vector<std::string>{"syncstatus()", "encryptionstatus()"}));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->hasSyncStatus);
    EXPECT_FALSE(m->hasBalance);
    EXPECT_EQ(m->syncedBlocks, 1200u);
    EXPECT_EQ(m->totalBlocks, 5000u);
    EXPECT_FALSE(m->syncComplete);
    EXPECT_TRUE(m->encryptionKnown && m->encrypted && !m->locked);

    // Synced: nine calls in order, then the height correction.
    FakeLiteBackend::reset();
    FakeLiteBackend::reply("syncstatus", status);
    // An "Error:" encryption reply only leaves encryptionKnown false. The rest of the pass still
    // runs.
    FakeLiteBackend::reply("encryptionstatus", "Error: busy");
    FakeLiteBackend::reply("balance", R"({"tbalance":1,"zbalance":2,"unconfirmed":0,"verified_zbalance":2,"spendable_zbalance":2})");
    FakeLiteBackend::reply("height", R"({"height":900})");
    open(true);
    m = c.refreshOnce();
    // info, notes, addresses and list have no scripted reply, yet the pass still returns a model.
    // The second "height()" is the correction call.
    EXPECT_EQ(sent(), (std::vector<std::string>{"syncstatus()", "encryptionstatus()", "info()", "height()", "balance()",
                                                "addresses()", "notes()", "list()", "height()"}));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->hasBalance);
    // With tbalance 1 and zbalance 2 in the reply, totalBalance reads 3.
    EXPECT_EQ(m->totalBalance, 3u);
    EXPECT_FALSE(m->encryptionKnown);
    EXPECT_TRUE(m->syncComplete);
    // A height of 900 overrides both block counts of the status (1200 and 5000), giving progress
    // 1.0 and a complete sync, even though the status still says syncing.
    EXPECT_EQ(m->syncedBlocks, 900u);
    EXPECT_EQ(m->totalBlocks, 900u);
    EXPECT_DOUBLE_EQ(m->progress, 1.0);

    // A height of 0 leaves the sync values of the status.
    FakeLiteBackend::reset();
    FakeLiteBackend::reply("syncstatus", status);
    FakeLiteBackend::reply("height", R"({"height":0})");
    // The wallet is still marked synced from the previous block, so the full pass runs again.
    m = c.refreshOnce();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->syncedBlocks, 1200u);
    EXPECT_FALSE(m->syncComplete);

    // Nothing parsed and no status: no model.
    FakeLiteBackend::reset();
    // After reset nothing is scripted, so no reply parses, and the pass returns no model.
    EXPECT_EQ(c.refreshOnce(), std::nullopt);
}

}  // namespace
}  // namespace quorvex::wallet
