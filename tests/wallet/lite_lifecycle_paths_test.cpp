// Opening, creating and restoring a light wallet over the configured
// servers, against the fake backend with replies per server URL. Each test
// gives the controller a fresh activity log and compares its lines in full.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lite_fake_backend.h"
#include "test_wait.h"
#include "wallet/activity_log.h"
#include "wallet/lite_controller.h"

namespace quorvex::wallet {

// Reads two controller members directly. Per the tests below, the step is 1 after a restore
// request with a passphrase (encrypt follows), 2 after an open request with one (unlock follows)
// and 0 when nothing is pending.
struct LiteControllerTestAccess {
    static const std::string& pendingPassphrase(const LiteWalletController& c) { return c.pendingPassphrase; }
    static int pendingStep(const LiteWalletController& c) { return c.pendingPostOpenStep; }
};

namespace {

using test::lite::FakeLiteBackend;
using Access = LiteControllerTestAccess;
using namespace std::chrono_literals;

constexpr LiteBuildInfo kLiteBuild{1, true};
// These URLs carry no port, so the log shows only the host; the secret URL below, which has one,
// is logged as host:port.
const std::string A = "https://a.example";
const std::string B = "https://b.example";
const std::string C = "https://c.example";
// How the log names them: host and port only.
const std::string nA = "a.example";
const std::string nB = "b.example";
const std::string nC = "c.example";

// All three are enabled and A is sticky, so attempts go A, then B, then C.
LiteServerConfig threeServers() {
    LiteServerConfig c;
    c.servers = {{A, "A", true}, {B, "B", true}, {C, "C", true}};
    c.selectionMode = LiteServerSelection::Sticky;
    c.stickyServerUrl = A;
    return c;
}

// Calls that reach the backend's work (a controller's end shuts it down).
std::vector<test::lite::FakeCall> backendCalls() {
    // With these two left out, an empty result means no open, create, restore, execute or probe
    // call was made.
    std::vector<test::lite::FakeCall> out;
    for (const auto& c : FakeLiteBackend::calls())
        if (c.entry != "shutdown" && c.entry != "walletExists") out.push_back(c);
    return out;
}

// The log's lines without their "HH:MM:SS  " stamps.
std::vector<std::string> texts(const ActivityLog& log) {
    std::vector<std::string> out;
    // The stamp is "HH:MM:SS" plus two spaces, ten characters; lines of ten characters or fewer
    // are kept whole.
    for (const std::string& l : log.lines()) out.push_back(l.size() > 10 ? l.substr(10) : l);
    return out;
}

// Members are destroyed in reverse order, so the controller goes before the log it was given, and
// the fake is reset last.
class LiteLifecyclePaths : public ::testing::Test {
protected:
    test::lite::LiteFakeBackendScope scope;
    ActivityLog log;
    std::unique_ptr<LiteWalletController> c;
    std::weak_ptr<LiteClientBridge> alive;

    // Replacing c destroys the previous controller; alive is rebound to the new one's bridge.
    void make(LiteServerConfig config = threeServers(), LiteControllerGate gate = {}) {
        c = std::make_unique<LiteWalletController>(kLiteBuild, config, LiteClientBridge(FakeLiteBackend::api()),
                                                   std::move(gate), 10ms, log);
        alive = c->bridge;
    }
    void SetUp() override {
        // Unscripted calls, such as the sync commands, then succeed with an empty object instead
        // of "Error: unscripted".
        FakeLiteBackend::defaultReply({"{}", false, 0});
        make();
    }
    void TearDown() override {
        c.reset();
        ASSERT_TRUE(test::waitUntil([&] { return alive.expired(); }, 20));
    }
    // opening() covers the open and create paths started by beginOpenLifecycle and
    // beginCreateLifecycle; requesting() covers the begin*Async requests.
    void waitOpenPath() { ASSERT_TRUE(test::waitUntil([&] { return !c->opening(); }, 20)); }
    void waitRequest() { ASSERT_TRUE(test::waitUntil([&] { return !c->requesting(); }, 20)); }
};

TEST_F(LiteLifecyclePaths, CandidateServers) {
    struct Case {
        const char* name;
        std::vector<LiteServerEntry> servers;
        std::string sticky;
        std::vector<std::string> expected;
    };
    // Worked: sticky B comes first and A follows without B repeated; a disabled A and an http URL
    // are dropped; a sticky URL missing from the list still leads; nothing usable gives an empty
    // list.
    const std::vector<Case> cases = {
        {"selected first, once", {{A, "A", true}, {B, "B", true}}, B, {B, A}},
        {"disabled and unusable never", {{A, "A", false}, {"http://example.org", "X", true}, {C, "C", true}}, C, {C}},
        {"a custom selection", {{A, "A", true}}, "https://custom.example", {"https://custom.example", A}},
        {"none usable", {{"ftp://x", "X", true}}, "", {}},
    };
    for (const Case& k : cases) {
        LiteServerConfig config;
        config.servers = k.servers;
        config.stickyServerUrl = k.sticky;
        make(config);
        EXPECT_EQ(c->candidateServers(), k.expected) << k.name;
    }
}

TEST_F(LiteLifecyclePaths, OpenTriesServersInOrderUntilOneAnswers) {
    // The 200 ms delay keeps the path running long enough for the second begin to be refused.
    FakeLiteBackend::replyWith("open", {"Error: connection refused", false, 200}, A);
    FakeLiteBackend::reply("open", R"({"opened":true})", B);
    FakeLiteBackend::reply("syncstatus", R"({"syncing":"true","synced_blocks":10,"total_blocks":100})");
    ASSERT_TRUE(c->beginOpenLifecycle());
    EXPECT_FALSE(c->beginOpenLifecycle()) << "one attempt at a time";
    waitOpenPath();
    EXPECT_EQ(texts(log), (std::vector<std::string>{"Opening wallet — trying 3 server(s)", "  connecting to " + nA + " ...",
                                                    "  " + nA + ": Error: connection refused",
                                                    "  connecting to " + nB + " ...", "  " + nB + ": connected"}));
    // B answered, so C is never tried.
    EXPECT_TRUE(FakeLiteBackend::callsTo("open").size() == 2u) << "the third is not tried";
    c->handleOpenResult();
    EXPECT_TRUE(c->walletOpen());
    EXPECT_EQ(texts(log).at(5), "Wallet ready via " + nB);
    EXPECT_EQ(texts(log).at(6), "Background sync started");
    EXPECT_FALSE(c->beginOpenLifecycle()) << "already open";
    // Open, syncing and refreshing.
    LiteWalletModel m;
    // The scripted syncstatus reply is what makes the refresh model carry a sync status.
    ASSERT_TRUE(test::waitUntil([&] { return c->takeRefreshUpdate(m); }, 20));
    EXPECT_TRUE(m.hasSyncStatus);
    EXPECT_GE(FakeLiteBackend::callsTo("sync").size(), 1u);
}

TEST_F(LiteLifecyclePaths, ServerCredentialsNeverReachTheLog) {
    const std::string secretUrl = "https://wallet-user:Hunter2/secret@lite.example:9067/path?token=abc";
    LiteServerConfig config;
    config.servers = {{secretUrl, "S", true}};
    config.selectionMode = LiteServerSelection::Sticky;
    config.stickyServerUrl = secretUrl;
    make(config);
    FakeLiteBackend::reply("open", "Error: refused", secretUrl);
    ASSERT_TRUE(c->beginOpenLifecycle());
    waitOpenPath();
    c->handleOpenResult();
    EXPECT_EQ(FakeLiteBackend::callsTo("open").at(0).serverUrl, secretUrl) << "the backend gets the whole URL";
    for (const std::string& line : texts(log)) {
        EXPECT_EQ(line.find("Hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find("wallet-user"), std::string::npos) << line;
        EXPECT_EQ(line.find("token"), std::string::npos) << line;
    }
    // The credentials, path and query are dropped from the log; only host and port remain.
    EXPECT_EQ(texts(log).at(1), "  connecting to lite.example:9067 ...");
}

TEST_F(LiteLifecyclePaths, EveryServerFailing) {
    // A refuses, then answers on the second attempt (replies queue per server).
    FakeLiteBackend::reply("open", "Error: connection refused", A);
    FakeLiteBackend::reply("open", R"({"opened":true})", A);
    FakeLiteBackend::reply("open", "Error: -28 Loading block index", B);
    FakeLiteBackend::reply("open", "", C);  // success without text counts as unreachable
    ASSERT_TRUE(c->beginOpenLifecycle());
    waitOpenPath();
    const auto lines = texts(log);
    // 1 header plus 2 lines for each of 3 servers gives 7.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6], "  " + nC + ": unreachable");
    c->handleOpenResult();
    EXPECT_FALSE(c->walletOpen());
    EXPECT_EQ(c->openError(), "Error: connection refused") << "the first error is kept";
    // The warm-up flag is raised even though the kept error text is A's refusal.
    EXPECT_TRUE(c->openErrorIsWarmup());
    EXPECT_EQ(texts(log).back(),
              "Open failed: Error: connection refused  (a server is warming up — will retry shortly)");

    // A's queue has moved on to the success, so the second attempt opens via A and clears both the
    // error and the flag.
    ASSERT_TRUE(c->beginOpenLifecycle());
    waitOpenPath();
    c->handleOpenResult();
    EXPECT_TRUE(c->walletOpen());
    EXPECT_EQ(c->openError(), "");
    EXPECT_FALSE(c->openErrorIsWarmup());
}

TEST_F(LiteLifecyclePaths, CreateTriesTheCreateEntry) {
    FakeLiteBackend::reply("create", R"({"seed":"abandon ability able","birthday":5})");
    ASSERT_TRUE(c->beginCreateLifecycle());
    waitOpenPath();
    EXPECT_EQ(texts(log), (std::vector<std::string>{"Creating wallet — trying 3 server(s)",
                                                    "  connecting to " + nA + " ...", "  " + nA + ": connected"}));
    EXPECT_EQ(FakeLiteBackend::callsTo("create").at(0).serverUrl, A);
    // The flag argument of create is false here.
    EXPECT_FALSE(FakeLiteBackend::callsTo("create").at(0).flag);
}

TEST_F(LiteLifecyclePaths, RefusalsAreRecordedAndLogged) {
    LiteServerConfig none;
    none.servers = {{"ftp://x", "X", true}};
    none.stickyServerUrl.clear();
    struct Case {
        const char* name;
        LiteServerConfig config;
        LiteControllerGate gate;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"no usable server", none, {}, "Open blocked: no usable lite servers are configured"},
        {"calls disabled", threeServers(), {false, false, ""}, "Open blocked: lite wallet lifecycle bridge calls are disabled"},
        {"rollout", threeServers(), {true, true, "Not for this install."}, "Open blocked: Not for this install."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        make(k.config, k.gate);
        // Each refusal must write exactly one log line, and openError must equal that line without
        // its prefix.
        const auto before = log.lineCounter();
        EXPECT_FALSE(c->beginOpenLifecycle());
        EXPECT_EQ(log.lineCounter(), before + 1);
        EXPECT_EQ(texts(log).back(), k.line);
        EXPECT_EQ("Open blocked: " + c->openError(), k.line);
    }
    make(none);
    bool done = false;
    // The refusal runs onDone before returning, so done is already set.
    EXPECT_FALSE(c->beginLifecycleRequestAsync("Restore", {}, [&] { done = true; }));
    EXPECT_TRUE(done) << "a refusal still runs onDone";
    EXPECT_EQ(texts(log).back(), "Restore blocked: no usable lite servers are configured");
    EXPECT_TRUE(backendCalls().empty());
}

TEST_F(LiteLifecyclePaths, ARequestTheServiceRefusesStopsAtOnce) {
    // With this gate the request is refused after the first connect line, before any backend call;
    // the error text comes from the rollout policy.
    make(threeServers(), {true, true, ""});
    LiteWalletRestoreRequest r;
    r.seedPhrase = "abandon ability able about above absent absorb abstract absurd abuse access accident";
    ASSERT_TRUE(c->beginRestoreWalletAsync(std::move(r)));
    waitRequest();
    EXPECT_EQ(texts(log), (std::vector<std::string>{"Restore wallet — trying 3 server(s)",
                                                    "  connecting to " + nA + " ..."}));
    EXPECT_TRUE(backendCalls().empty());
    c->applyPendingLifecycleResult();
    EXPECT_FALSE(c->walletOpen());
    EXPECT_EQ(c->openError(), "the lite wallet is disabled by the rollout policy");
}

TEST_F(LiteLifecyclePaths, ARestoreWhileAnOpenRunsIsRefusedAndItsPassphraseDropped) {
    // The delayed reply keeps the open path busy while the restore is attempted.
    FakeLiteBackend::replyWith("open", {"Error: slow", false, 200});
    ASSERT_TRUE(c->beginOpenLifecycle());
    LiteWalletRestoreRequest r;
    r.seedPhrase = std::string(60, 's');
    r.passphrase = std::string(40, 'p');
    EXPECT_FALSE(c->beginRestoreWalletAsync(std::move(r)));
    // The refused request's passphrase is not kept and no post-open step stays pending.
    EXPECT_TRUE(Access::pendingPassphrase(*c).empty());
    EXPECT_EQ(Access::pendingStep(*c), 0);
    waitOpenPath();
    EXPECT_TRUE(FakeLiteBackend::callsTo("restore").empty());
}

TEST_F(LiteLifecyclePaths, RestoreOverTheListThenEncrypt) {
    FakeLiteBackend::reply("restore", "Error: server busy", A);
    FakeLiteBackend::reply("restore", R"({"restored":true})", B);
    FakeLiteBackend::reply("encrypt", R"({"error":"disk locked"})");
    LiteWalletRestoreRequest r;
    r.seedPhrase = "abandon ability able";
    r.birthday = 812000;
    r.passphrase = std::string(30, 'p');
    ASSERT_TRUE(c->beginRestoreWalletAsync(std::move(r)));
    EXPECT_EQ(Access::pendingStep(*c), 1);
    waitRequest();
    // A's own error text does not reach the log; it appears as the generic bridge failure.
    EXPECT_EQ(texts(log), (std::vector<std::string>{"Restore wallet — trying 3 server(s)",
                                                    "  connecting to " + nA + " ...",
                                                    "  " + nA + ": lite wallet lifecycle bridge call failed",
                                                    "  connecting to " + nB + " ...", "  " + nB + ": ready"}));
    const auto calls = FakeLiteBackend::callsTo("restore");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].serverUrl, B);
    EXPECT_EQ(calls[1].seedPhrase, "abandon ability able");
    EXPECT_EQ(calls[1].birthday, 812000u);
    // held points into the passphrase's own storage, so the loop at the end checks that those 30
    // bytes were overwritten with zeros, not only that the string was emptied.
    const char* held = Access::pendingPassphrase(*c).data();
    c->applyPendingLifecycleResult();
    // The encrypt reply's error field counts as a failure, yet the restored wallet stays open and
    // the failure is logged.
    EXPECT_TRUE(c->walletOpen());
    ASSERT_EQ(FakeLiteBackend::callsTo("encrypt").size(), 1u);
    EXPECT_EQ(FakeLiteBackend::callsTo("encrypt")[0].arguments, std::string(30, 'p'));
    EXPECT_EQ(texts(log)[5], "RestoreFromSeed: wallet ready");
    const auto lines = texts(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "wallet created/restored but ENCRYPTION FAILED — wallet is NOT encrypted: disk locked"),
              lines.end());
    EXPECT_TRUE(Access::pendingPassphrase(*c).empty());
    for (int i = 0; i < 30; ++i) EXPECT_EQ(held[i], '\0');
    EXPECT_EQ(c->openError(), "");
}

TEST_F(LiteLifecyclePaths, OpenRequestUnlocksAfterwards) {
    FakeLiteBackend::reply("open", R"({"opened":true})");
    FakeLiteBackend::reply("unlock", R"({"error":"wrong passphrase"})");
    LiteWalletOpenRequest r;
    r.passphrase = "hunter2 but longer than sso";
    ASSERT_TRUE(c->beginOpenWalletAsync(std::move(r)));
    EXPECT_EQ(Access::pendingStep(*c), 2);
    waitRequest();
    c->applyPendingLifecycleResult();
    // A failed unlock still leaves the wallet open; only the log records it, and the step returns
    // to 0.
    EXPECT_TRUE(c->walletOpen());
    EXPECT_EQ(FakeLiteBackend::callsTo("unlock").at(0).arguments, "hunter2 but longer than sso");
    EXPECT_EQ(texts(log).back(), "wallet opened but unlock failed (wrong passphrase?)");
    EXPECT_EQ(Access::pendingStep(*c), 0);
}

TEST_F(LiteLifecyclePaths, FailedRequestRecordsItsError) {
    FakeLiteBackend::reply("create", "Error: -28 Loading block index");
    LiteWalletCreateRequest r;
    r.passphrase = std::string(20, 'x');
    ASSERT_TRUE(c->beginCreateWalletAsync(std::move(r)));
    waitRequest();
    c->applyPendingLifecycleResult();
    EXPECT_FALSE(c->walletOpen());
    // The request path reports the service's generic text instead of the backend's "-28" reply, so
    // the warm-up flag stays off.
    EXPECT_EQ(c->openError(), "lite wallet lifecycle bridge call failed");
    EXPECT_FALSE(c->openErrorIsWarmup()) << "the service's text, not the backend's";
    EXPECT_TRUE(Access::pendingPassphrase(*c).empty());
    EXPECT_EQ(texts(log).back(), "CreateNew failed: lite wallet lifecycle bridge call failed");
}

TEST_F(LiteLifecyclePaths, SynchronousOperationsWipeTheirRequests) {
    FakeLiteBackend::reply("create", R"({"seed":"x"})");
    FakeLiteBackend::reply("encrypt", "Error: nope");
    LiteWalletCreateRequest create{false, A, std::string(24, 'c')};
    const auto r = c->createWallet(create);
    EXPECT_TRUE(r.walletReady);
    // The caller's request passphrase is wiped even though encryption then failed.
    EXPECT_TRUE(create.passphrase.empty());
    EXPECT_EQ(texts(log).back(), "wallet created but encryption failed: Error: nope");

    make();
    FakeLiteBackend::reply("restore", "Error: bad seed");
    LiteWalletRestoreRequest restore;
    restore.serverUrl = A;
    restore.seedPhrase = std::string(40, 's');
    restore.passphrase = std::string(24, 'r');
    EXPECT_FALSE(c->restoreWallet(restore).walletReady);
    // On failure the seed phrase and passphrase are wiped as well.
    EXPECT_TRUE(restore.seedPhrase.empty());
    EXPECT_TRUE(restore.passphrase.empty());
    // The fake is not reset between make() calls, so this count still includes the encrypt from
    // the create above; the failed restore added none.
    EXPECT_TRUE(FakeLiteBackend::callsTo("encrypt").size() == 1u) << "no encryption without an open wallet";

    make();
    FakeLiteBackend::reply("open", R"({"opened":true})");
    FakeLiteBackend::reply("encryptionstatus", R"({"encrypted":true,"locked":false})");
    LiteWalletOpenRequest open{false, A, "/wallet", std::string(24, 'o')};
    EXPECT_TRUE(c->openWallet(open).walletReady);
    EXPECT_TRUE(open.passphrase.empty());
    // With encryptionstatus reporting unlocked, openWallet makes no unlock call.
    EXPECT_TRUE(FakeLiteBackend::callsTo("unlock").empty()) << "not locked: no unlock";
}

}  // namespace
}  // namespace quorvex::wallet
