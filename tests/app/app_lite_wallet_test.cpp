// The App with a light-wallet controller over the fake backend (the program
// itself never makes one): a scripted backend shown in coins, sends and new
// addresses through the controller, the lock, the first locked sighting,
// and the key a light-wallet export answer holds.
#include "app/app.h"
#include "app/lite_wallet_rules.h"
#include "harness/imgui_harness.h"
#include "lite_fake_backend.h"
#include "test_wait.h"
#include "ui/pages/dialogs/key_export_rules.h"
#include "wallet/activity_log.h"
#include "wallet/lite_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::lite::FakeLiteBackend;
using namespace std::chrono_literals;

// Build info shared by the fixture's controller and the one
// TheFrameOpensAnExistingWalletOnItsCadence builds.
constexpr wallet::LiteBuildInfo kLiteBuild{1, true};

// Each test gets an App whose light-wallet controller talks only to the fake backend. SetUp
// scripts replies so a wallet that opens reads as not syncing and unencrypted. TearDown checks
// that destroying the controller also frees its bridge.
class AppLiteWallet : public ::testing::Test {
protected:
    void SetUp() override {
        // Any call without a scripted reply gets an empty JSON object.
        FakeLiteBackend::defaultReply({"{}", false, 0});
        FakeLiteBackend::reply("syncstatus", R"({"syncing":"false"})");
        FakeLiteBackend::reply("encryptionstatus", R"({"encrypted":false,"locked":false})");
        // The App owns the controller; only a weak_ptr to its bridge is kept, so the test can tell
        // when the bridge is gone without keeping it alive.
        app.liteController = std::make_unique<wallet::LiteWalletController>(
            kLiteBuild, wallet::defaultLiteServerConfig(), wallet::LiteClientBridge(FakeLiteBackend::api()),
            wallet::LiteControllerGate{}, 10ms);
        bridge = app.liteController->bridge;
    }
    void TearDown() override {
        // Resetting first drops the App's ownership; if anything else still held the bridge after
        // the wait, TearDown fails rather than leaking a live bridge into the next test.
        app.liteController.reset();
        ASSERT_TRUE(test::waitUntil([&] { return bridge.expired(); }, 20));
    }
    // Marks an existing wallet as opened by handing the controller a successful lifecycle result,
    // skipping the backend's open call, then waits until the controller reports its sync done.
    void openWallet() {
        wallet::LiteWalletLifecycleResult ready;
        ready.operation = wallet::LiteLifecycleOperation::OpenExisting;
        ready.succeeded = ready.bridgeCalled = ready.bridgeCallOk = ready.walletReady = true;
        app.liteController->applyLifecycleResult(ready);
        ASSERT_TRUE(test::waitUntil([&] { return app.liteController->syncDone(); }, 20));
    }
    // Runs the frame's light-wallet step until done holds.
    bool frameUntil(const std::function<bool()>& done) {
        // The done check runs after the frame step, so anything the controller finished is already
        // applied to the App before done is tested.
        return test::waitUntil([&] {
            app.updateLiteWallet();
            return done();
        }, 20);
    }

    // Declared before app, so the fake backend's scope is destroyed after the App and its
    // controller.
    test::lite::LiteFakeBackendScope scope;
    test::ImGuiHarness harness;
    App app;
    std::weak_ptr<wallet::LiteClientBridge> bridge;
};

// The amounts are in base units and show as coins, for example 250000000 / 100000000 = 2.5. A
// transaction at block 95 with height 100 counts 100 - 95 + 1 = 6 confirmations.
TEST_F(AppLiteWallet, AScriptedBackendShowsInCoins) {
    FakeLiteBackend::reply("balance", R"({"tbalance":150000000,"zbalance":250000000,"unconfirmed":0,)"
                                      R"("verified_zbalance":250000000,"spendable_zbalance":250000000})");
    FakeLiteBackend::reply("addresses", R"({"z_addresses":["zs1alpha"],"t_addresses":["R1beta"]})");
    FakeLiteBackend::reply("notes", R"({"unspent_notes":[{"address":"zs1alpha","created_in_txid":"aa","value":250000000}],)"
                                    R"("utxos":[{"address":"R1beta","created_in_txid":"bb","value":150000000}],)"
                                    R"("pending_notes":[],"pending_utxos":[]})");
    FakeLiteBackend::reply("list", R"([{"txid":"r1","datetime":1700000000,"block_height":95,"address":"zs1alpha",)"
                                   R"("amount":250000000,"memo":"hello"}])");
    FakeLiteBackend::reply("height", R"({"height":100})");
    // A frame before any wallet is open leaves the App disconnected.
    app.updateLiteWallet();
    EXPECT_FALSE(app.walletState.connected);
    openWallet();
    ASSERT_TRUE(frameUntil([&] { return app.walletState.totalBalance > 0.0; }));
    const WalletState& s = app.walletState;
    EXPECT_TRUE(s.connected);
    EXPECT_EQ(app.connectionStatus, "Connected");
    EXPECT_DOUBLE_EQ(s.shieldedBalance, 2.5);
    EXPECT_DOUBLE_EQ(s.transparentBalance, 1.5);
    EXPECT_DOUBLE_EQ(s.totalBalance, 4.0);
    ASSERT_EQ(s.addresses.size(), 2u);
    // The shielded address comes first and the transparent one second, each carrying the value of
    // its note or utxo.
    EXPECT_DOUBLE_EQ(s.addresses[0].balance, 2.5);
    EXPECT_DOUBLE_EQ(s.addresses[1].balance, 1.5);
    ASSERT_EQ(s.transactions.size(), 1u);
    EXPECT_EQ(s.transactions[0].type, "receive");
    EXPECT_DOUBLE_EQ(s.transactions[0].amount, 2.5);
    EXPECT_EQ(s.transactions[0].memo, "hello");
    EXPECT_EQ(s.transactions[0].confirmations, 6);
    EXPECT_EQ(s.blocks, 100);
    EXPECT_FALSE(s.syncing);
}

TEST_F(AppLiteWallet, SendsAndNewAddressesGoThroughTheController) {
    openWallet();
    // Replies queue: the first send is answered slowly, the next with an error.
    FakeLiteBackend::replyWith("send", {R"({"txid":"f00d"})", false, 200});
    FakeLiteBackend::reply("send", R"({"error":"insufficient funds"})");
    std::vector<std::pair<bool, std::string>> answers;
    const auto record = [&](bool ok, const std::string& text) { answers.emplace_back(ok, text); };
    // The first send is still waiting on its slow reply, so the second is answered at once with a
    // refusal. That refusal becomes answers[0], and the first send's txid arrives later as
    // answers[1].
    app.sendTransaction("zs1from", "zs1to", 1.5, 0.0001, "for lunch", record);
    app.sendTransaction("zs1from", "zs1to", 2.0, 0.0001, "", record);
    ASSERT_EQ(answers.size(), 1u) << "the second is refused at once";
    EXPECT_EQ(answers[0], std::make_pair(false, std::string("A send is already in progress, or no wallet is open")));
    ASSERT_TRUE(frameUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1], std::make_pair(true, std::string("f00d")));
    // Only one send reaches the backend. The 1.5 coins go out as 150000000 base units; neither the
    // fee nor the source address appears in the arguments.
    ASSERT_EQ(FakeLiteBackend::callsTo("send").size(), 1u);
    EXPECT_EQ(FakeLiteBackend::callsTo("send")[0].arguments,
              R"([{"address":"zs1to","amount":150000000,"memo":"for lunch"}])");

    answers.clear();
    // This send gets the queued error reply. The backend's error text is passed to the callback
    // and also added to the activity log.
    app.sendTransaction("zs1from", "zs1to", 0.1, 0.0001, "", record);
    ASSERT_TRUE(frameUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0], std::make_pair(false, std::string("insufficient funds")));
    const auto lines = wallet::ActivityLog::instance().lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Send/shield failed: insufficient funds"), std::string::npos);

    answers.clear();
    // A negative amount is refused before any frame runs.
    app.sendTransaction("zs1from", "zs1to", -1.0, 0.0001, "", record);
    EXPECT_EQ(answers.at(0), std::make_pair(false, std::string("Invalid amount")));

    FakeLiteBackend::reply("new", R"(["zs1fresh"])");
    std::string created = "-";
    // The callback has already run when the next line checks it. The new address is added to the
    // z-address list, and the list is flagged as changed.
    app.createNewAddress(true, [&](const std::string& a) { created = a; });
    EXPECT_EQ(created, "zs1fresh");
    ASSERT_FALSE(app.walletState.zAddresses.empty());
    EXPECT_EQ(app.walletState.zAddresses.back().address, "zs1fresh");
    EXPECT_TRUE(app.addressListChanged);
}

TEST_F(AppLiteWallet, LockAndTheFirstLockedSighting) {
    FakeLiteBackend::reply("encryptionstatus", R"({"encrypted":true,"locked":true})");
    openWallet();
    ASSERT_TRUE(frameUntil([&] { return app.walletState.encrypted; }));
    // The first time a locked wallet is seen, the App requests an unlock. After the flag is
    // cleared, another frame does not raise it again.
    EXPECT_TRUE(app.liteUnlockRequested);
    app.liteUnlockRequested = false;
    app.updateLiteWallet();
    EXPECT_FALSE(app.liteUnlockRequested) << "only the first sighting asks";

    // Both flags are set by hand so the test can see that a failed lock leaves them as they are
    // and a successful one changes them.
    app.walletState.locked = false;
    app.chat.ready = true;
    FakeLiteBackend::reply("lock", R"({"error":"busy"})");
    FakeLiteBackend::reply("lock", "{}");
    EXPECT_FALSE(app.lockLiteWallet());
    EXPECT_FALSE(app.walletState.locked);
    EXPECT_TRUE(app.chat.ready);
    EXPECT_TRUE(app.lockLiteWallet());
    EXPECT_TRUE(app.walletState.locked);
    EXPECT_FALSE(app.chat.ready);

    App plain;
    EXPECT_FALSE(plain.lockLiteWallet()) << "no controller";
}

// This replaces the fixture's controller, which destroys the old one; the weak bridge is
// re-pointed so TearDown waits on the new controller.
TEST_F(AppLiteWallet, TheFrameOpensAnExistingWalletOnItsCadence) {
    // One server, so each attempt is one call.
    wallet::LiteServerConfig one;
    one.servers = {{"https://lite.example", "L", true}};
    one.stickyServerUrl = "https://lite.example";
    app.liteController = std::make_unique<wallet::LiteWalletController>(
        kLiteBuild, one, wallet::LiteClientBridge(FakeLiteBackend::api()), wallet::LiteControllerGate{}, 10ms);
    bridge = app.liteController->bridge;
    double now = 100.0;
    // The retry timing reads this clock, so each attempt is decided by now rather than by elapsed
    // real time.
    app.setUiClockForTesting([&] { return now; });
    app.updateLiteWallet();
    EXPECT_TRUE(FakeLiteBackend::callsTo("open").empty()) << "no wallet on this machine";
    FakeLiteBackend::walletExists("main", true);
    // The first open attempt fails with a warm-up error and the next one succeeds, so the retry
    // delay is measured from a warm-up failure.
    FakeLiteBackend::reply("open", "Error: -28 Loading block index");
    FakeLiteBackend::reply("open", R"({"opened":true})");
    app.updateLiteWallet();
    ASSERT_TRUE(test::waitUntil([&] { return !app.liteController->opening(); }, 20));
    app.updateLiteWallet();
    EXPECT_FALSE(app.walletState.connected);
    EXPECT_EQ(app.liteOpenError, "Error: -28 Loading block index");
    const std::size_t attempts = FakeLiteBackend::callsTo("open").size();
    // As LiteOpenRetry shows, after a warm-up failure a retry is due only when more than 4 seconds
    // have passed. At 4.0 seconds nothing is called; at 4.1 seconds the second reply opens the
    // wallet and clears the error.
    now += 4.0;
    app.updateLiteWallet();
    EXPECT_EQ(FakeLiteBackend::callsTo("open").size(), attempts) << "4 s after a warm-up failure is not yet";
    now += 0.1;
    app.updateLiteWallet();
    ASSERT_TRUE(test::waitUntil([&] { return !app.liteController->opening(); }, 20));
    ASSERT_TRUE(frameUntil([&] { return app.walletState.connected; }));
    EXPECT_EQ(app.liteOpenError, "");
}

TEST(LiteOpenRetry, Cadence) {
    using lite_wallet_rules::OpenRetryFacts;
    struct Case {
        const char* name;
        OpenRetryFacts f;
        bool due;
    };
    // The last try is at 10.0 and now is 10.0 + since. The other facts start false except
    // walletExists.
    const auto facts = [](bool tried, double since, bool warmup) {
        OpenRetryFacts f;
        f.walletExists = true;
        f.triedBefore = tried;
        f.lastTry = 10.0;
        f.now = 10.0 + since;
        f.lastFailureWarmup = warmup;
        return f;
    };
    OpenRetryFacts open = facts(false, 0, false);
    open.walletOpen = true;
    OpenRetryFacts busy = facts(false, 0, false);
    busy.busy = true;
    OpenRetryFacts none = facts(false, 0, false);
    none.walletExists = false;
    // A first attempt is due at once. A retry after a warm-up failure needs more than 4 seconds,
    // and after any other failure more than 20. An open wallet, a busy controller or a missing
    // wallet make no attempt due.
    const std::vector<Case> cases = {
        {"first at once", facts(false, 0.0, false), true},
        {"warm-up, 4.0 s", facts(true, 4.0, true), false},
        {"warm-up, 4.1 s", facts(true, 4.1, true), true},
        {"other, 20.0 s", facts(true, 20.0, false), false},
        {"other, 20.1 s", facts(true, 20.1, false), true},
        {"open", open, false},
        {"busy", busy, false},
        {"no wallet", none, false},
    };
    for (const Case& c : cases) EXPECT_EQ(lite_wallet_rules::openAttemptDue(c.f), c.due) << c.name;
}

TEST(LiteKeyExport, TheKeyOfTheDialogsAddress) {
    namespace ke = ui::key_export;
    struct Case {
        const char* answer;
        int type;
        const char* key;
    };
    // The entry whose address matches zs1a wins over ones listed before it. With no match, as in
    // the second case, zs1b's viewing key is still returned. A single object also works. A
    // non-string key, a bare-string entry, text that is not JSON, or an empty array all give an
    // empty key.
    const std::vector<Case> cases = {
        {R"([{"address":"zs1b","private_key":"kb"},{"address":"zs1a","private_key":"ka","viewing_key":"va"}])",
         ke::kPrivateKey, "ka"},
        {R"([{"address":"zs1b","private_key":"kb","viewing_key":"vb"},{"address":"zs1c"}])", ke::kViewingKey, "vb"},
        {R"({"address":"zs1a","private_key":"ka"})", ke::kPrivateKey, "ka"},
        {R"({"address":"zs1a","private_key":5})", ke::kPrivateKey, ""},
        {R"(["ka"])", ke::kPrivateKey, ""},
        {"not json", ke::kPrivateKey, ""},
        {"[]", ke::kViewingKey, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ke::keyFromLiteExport(c.answer, "zs1a", c.type), c.key) << c.answer;
}

}  // namespace
}  // namespace quorvex
