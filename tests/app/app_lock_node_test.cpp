// The lock screen, unlock and auto-lock of the App against its own simulated
// node on the default RPC port, with an encrypted wallet: a wrong then the
// right passphrase, a PIN through a stored vault, the idle lock, and a short
// unlock that the node ends by itself. Runs under a CTest lock.
#include "app_own_node_fixture.h"

#include "app/send_rules.h"
#include "ui/pages/console/console_tab.h"
#include "util/amount_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>
#include <string>

namespace quorvex {
namespace {

namespace qt = quorvex::test;
using std::chrono::seconds;
using std::chrono::steady_clock;

constexpr const char* kPassphrase = "tumbled orchard lantern";
constexpr const char* kPin = "305917";

class LockNode : public qt::AppOwnNode {
protected:
    void SetUp() override {
        AppOwnNode::SetUp();
        if (HasFatalFailure()) return;
        startNode();
        if (HasFatalFailure()) return;
        encryptWallet(kPassphrase);
    }
};

TEST_F(LockNode, OpensLockedTakesTheRightPassphraseAndLocksAgainWhenIdle) {
    readEncryptionState();
    EXPECT_TRUE(app.walletState.encrypted);
    EXPECT_TRUE(app.walletState.locked);
    EXPECT_TRUE(lockScreenShown());

    typeAndEnter("not the passphrase");
    ASSERT_TRUE(framesUntil([&] { return app.failedUnlockAttempts == 1; }));
    EXPECT_EQ(app.unlockErrorText, "Incorrect passphrase");
    EXPECT_TRUE(app.walletState.locked);
    EXPECT_EQ(nodeUnlockedUntil(), 0);

    typeAndEnter(kPassphrase);
    ASSERT_TRUE(framesUntil([&] { return !app.walletState.locked; }));
    EXPECT_FALSE(lockScreenShown());
    EXPECT_EQ(app.failedUnlockAttempts, 0);
    EXPECT_GT(nodeUnlockedUntil(), 0);

    // A minute's auto-lock and nothing touched since: the wallet locks.
    app.settings->auto_lock_timeout = 60;
    app.lastActivityTime = steady_clock::now() - seconds(61);
    ASSERT_TRUE(framesUntil([&] { return app.walletState.locked; }));
    EXPECT_TRUE(lockScreenShown());
    EXPECT_EQ(nodeUnlockedUntil(), 0);
}

TEST_F(LockNode, PinUnlockThroughAStoredVault) {
    ASSERT_TRUE(app.vault->store(kPin, kPassphrase));
    readEncryptionState();
    ASSERT_TRUE(lockScreenShown());
    EXPECT_TRUE(app.lockScreenPinMode);
    EXPECT_GT(app.lockScreenHitAreas.modeLinkMax.x, 0.0f) << "the mode line shows with a vault";

    typeAndEnter(kPin);
    ASSERT_TRUE(framesUntil([&] { return !app.lockUnlockBusy; }));
    EXPECT_EQ(app.unlockErrorText, "");
    EXPECT_FALSE(app.walletState.locked);
    EXPECT_FALSE(lockScreenShown());
    // Twice the default 900-second auto-lock.
    EXPECT_GT(nodeUnlockedUntil(), std::time(nullptr) + 1700);
}

TEST_F(LockNode, AShortUnlockEndsOnTheNodeAndTheSecretsAreForgotten) {
    readEncryptionState();
    app.unlockWallet(kPassphrase, 2);
    ASSERT_TRUE(framesUntil([&] { return !app.lockUnlockBusy; }));
    ASSERT_FALSE(app.walletState.locked);
    app.cachedPassphrase = kPassphrase;

    // The node relocks by itself; the next reading says so.
    ASSERT_TRUE(framesUntil([&] {
        if (app.rpcWorker->pendingTaskCount() == 0 && !app.rpcWorker->hasPendingResults())
            app.refreshEncryptionState();
        return app.walletState.locked;
    }));
    EXPECT_EQ(app.walletState.unlockedUntil, 0);
    EXPECT_TRUE(app.cachedPassphrase.empty());
    EXPECT_TRUE(lockScreenShown());
}

// What the console holds and draws.
bool consoleHolds(const App& app, const std::string& text) {
    const ui::ConsoleOutputBuffer& store = app.console.output;
    for (std::size_t i = 0; i < store.lineCount(); ++i) {
        if (store.lineAt(i).text.find(text) != std::string::npos) return true;
    }
    return false;
}

std::string withoutBlanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

std::string clipboard() {
    const char* text = ImGui::GetClipboardText();
    return text ? text : "";
}

// A seed phrase the console revealed after the PIN leaves with the lock:
// after Lock Now and the unlock neither the console's lines nor what it
// draws hold it, and the copy its Copy made is gone from the clipboard once
// the auto-clear time has passed (the UI clock driven, not waited for).
TEST_F(LockNode, ASeedPhraseTheConsoleRevealedLeavesWithTheLockAndItsCopyIsCleared) {
    ASSERT_TRUE(app.vault->store(kPin, kPassphrase));
    double clock = 1000.0;
    app.setUiClockForTesting([&] { return clock; });
    app.settings->console_auto_focus = true;
    app.securityDialogItemObserver = [this](const char* name) { harness.markLastItem(name); };
    readEncryptionState();
    typePinOnTheLockScreen(kPin);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(app.walletState.locked);
    const std::string phrase =
        app.rpcClient->call("z_exportmnemonic", rpc::json::array()).at("mnemonic").get<std::string>();
    ASSERT_GT(std::count(phrase.begin(), phrase.end(), ' '), 20) << phrase;
    const char* const notice = "A secret shown here was removed when the wallet locked.";

    app.setCurrentPage(NavPage::Console);
    harness.runFrames(3, ui);
    harness.typeText("z_exportmnemonic", ui);
    harness.pressKey(ImGuiKey_Enter, ui);
    harness.runFrames(3, ui);
    ASSERT_TRUE(app.secretGate.open) << "the PIN first";
    harness.click(harness.itemCenter("gate_secret"), ui);
    harness.typeText(kPin, ui);
    harness.pressKey(ImGuiKey_Enter, ui);
    ASSERT_TRUE(framesUntil([&] { return consoleHolds(app, phrase); }));
    harness.runFrames(2, ui);
    ASSERT_NE(qt::drawnText(harness.drawData()).find(withoutBlanks(phrase)), std::string::npos)
        << "the phrase is on the screen before the lock";

    // Copied as a user does: a click into the output, Ctrl+A, Ctrl+C.
    const ui::ConsoleOutputFrame& out = app.console.outputFrame;
    harness.click(ImVec2((out.viewMinX + out.viewMaxX) * 0.5f, (out.viewMinY + out.viewMaxY) * 0.5f), ui);
    harness.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
    harness.pressKey(ImGuiKey_C, ui, ImGuiMod_Ctrl);
    harness.runFrames(2, ui);
    ASSERT_NE(clipboard().find(phrase), std::string::npos) << clipboard().substr(0, 200);

    // Lock Now, then the PIN again.
    app.lockWallet();
    ASSERT_TRUE(framesUntil([&] { return app.walletState.locked; }));
    EXPECT_FALSE(consoleHolds(app, phrase));
    typePinOnTheLockScreen(kPin);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(app.walletState.locked);
    harness.runFrames(3, ui);
    EXPECT_FALSE(consoleHolds(app, phrase));
    EXPECT_TRUE(consoleHolds(app, notice));
    const std::string drawn = qt::drawnText(harness.drawData());
    EXPECT_EQ(drawn.find(withoutBlanks(phrase)), std::string::npos);
    EXPECT_EQ(drawn.find(withoutBlanks(phrase.substr(0, phrase.find(' ', phrase.find(' ') + 1)))), std::string::npos)
        << "not even its first two words";
    EXPECT_NE(drawn.find(withoutBlanks(notice)), std::string::npos);

    // The copy clears itself as the seed dialog's does: there 44 s after
    // the copy, gone after 45.
    clock = 1044.0;
    harness.runFrames(2, ui);
    EXPECT_NE(clipboard().find(phrase), std::string::npos);
    clock = 1045.5;
    harness.runFrames(2, ui);
    EXPECT_EQ(clipboard(), "");
}

// A node that relocks its wallet sooner than the wallet asked: the test
// relocks it on command once the unlock has been read back, so no clock
// decides which comes first. A source address holds coins from before the
// encryption.
class NodeLocksItself : public qt::AppOwnNode {
protected:
    void SetUp() override {
        AppOwnNode::SetUp();
        if (HasFatalFailure()) return;
        startNode();
        if (HasFatalFailure()) return;
        from = app.rpcClient->call("z_getnewaddress", rpc::json::array()).get<std::string>();
        to = app.rpcClient->call("z_getnewaddress", rpc::json::array()).get<std::string>();
        app.rpcClient->call("sim_credit", rpc::json::array({from, 5}));
        encryptWallet(kPassphrase);
        if (HasFatalFailure()) return;
        AddressInfo source(from);
        source.type = "shielded";
        source.balance = 5.0;
        source.confirmedBalance = 5.0;
        app.walletState.zAddresses.push_back(source);
        readEncryptionState();
    }

    // Unlocked through the lock screen; it lasts until the test relocks the
    // node. Returns once the seed probes the unlock set off (calls that need
    // the keys) have their answers, so a relock is met by what the test
    // watches rather than by one of them.
    void unlockOnTheLockScreen() {
        ASSERT_TRUE(lockScreenShown());
        typeAndEnter(kPassphrase);
        ASSERT_TRUE(framesUntil([&] { return !app.walletState.locked; }));
        ASSERT_GT(nodeUnlockedUntil(), 0);
        ASSERT_TRUE(framesUntil([&] {
            return app.walletSeedStatus != WalletSeedStatus::NotProbed && app.settings->seed_backup_reminded &&
                   !app.walletSeedStatusInFlight && !app.seedBackupReminderInFlight &&
                   app.rpcWorker->pendingTaskCount() == 0 && !app.rpcWorker->hasPendingResults();
        }));
        ASSERT_FALSE(app.walletState.locked);
    }

    // The node locks its wallet again, drawing nothing: the App has not
    // looked since.
    void relockTheNode() {
        ASSERT_EQ(app.rpcClient->call("sim_relock", rpc::json::array()), true) << "it was unlocked";
        ASSERT_EQ(nodeUnlockedUntil(), 0);
        ASSERT_FALSE(app.walletState.locked) << "the App has not read the node since";
    }

    // Counts the z_sendmany calls the App makes from here on.
    void traceSends() {
        rpc::RPCClient::setTraceCallback([this](const std::string&, const std::string& method) {
            std::lock_guard<std::mutex> lock(sendsMutex);
            if (method == "z_sendmany") ++sends;
        });
        rpc::RPCClient::setTraceEnabled(true);
    }
    int sendCalls() {
        std::lock_guard<std::mutex> lock(sendsMutex);
        return sends;
    }
    void TearDown() override {
        rpc::RPCClient::setTraceEnabled(false);
        rpc::RPCClient::setTraceCallback({});
        AppOwnNode::TearDown();
    }

    static constexpr const char* kWaitingLine = "A send of 1.25000000 QRVX waits for the unlock and goes out after it.";
    qt::ScopedEnv control{"QUORVEX_SIM_CONTROL", "1"};
    std::string from;
    std::string to;
    std::mutex sendsMutex;
    int sends = 0;
};

// The refreshes read the node's lock: once the node relocks, the lock screen
// comes back by itself.
TEST_F(NodeLocksItself, TheLockScreenReturnsWhenTheNodeRelocks) {
    // Which part of the App asks the node for its lock state.
    std::mutex callsMutex;
    std::vector<std::string> lockReadings;
    rpc::RPCClient::setTraceCallback([&](const std::string& source, const std::string& method) {
        std::lock_guard<std::mutex> lock(callsMutex);
        if (method == "getwalletinfo") lockReadings.push_back(source);
    });
    rpc::RPCClient::setTraceEnabled(true);
    unlockOnTheLockScreen();
    ASSERT_FALSE(HasFatalFailure());
    relockTheNode();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(framesUntil([&] { return app.walletState.locked; }));
    EXPECT_TRUE(lockScreenShown());
    EXPECT_EQ(app.walletState.unlockedUntil, 0);
    rpc::RPCClient::setTraceEnabled(false);
    rpc::RPCClient::setTraceCallback({});
    std::lock_guard<std::mutex> lock(callsMutex);
    EXPECT_TRUE(std::any_of(lockReadings.begin(), lockReadings.end(),
                            [](const std::string& source) { return source.find("Core refresh") != std::string::npos; }))
        << "the core refresh reads the lock";
}

// A send the node refuses for a locked wallet brings the lock screen, which
// names it and its amount, waits for the unlock and then goes out once, as
// it was asked; the node gets it.
TEST_F(NodeLocksItself, ASendAfterTheNodeRelockedWaitsForTheUnlockAndGoesOut) {
    traceSends();
    unlockOnTheLockScreen();
    ASSERT_FALSE(HasFatalFailure());
    relockTheNode();
    ASSERT_FALSE(HasFatalFailure());

    bool answered = false;
    bool ok = false;
    std::string text;
    app.sendTransaction(from, to, 1.25, 0.0001, "after the relock", [&](bool sent, const std::string& t) {
        answered = true;
        ok = sent;
        text = t;
    });
    ASSERT_TRUE(framesUntil([&] { return lockScreenShown() && app.lockScreenHitAreas.cancelSendMax.x > 0.0f; }));
    EXPECT_FALSE(answered) << "the send waits: " << text;
    EXPECT_TRUE(app.isSendSubmitting());
    harness.runFrames(2, ui);
    EXPECT_TRUE(qt::textDrawn(harness.drawData(), kWaitingLine)) << "the lock screen tells of the send";
    EXPECT_GT(app.lockScreenHitAreas.cancelSendMax.x, 0.0f);

    typeAndEnter(kPassphrase);
    ASSERT_TRUE(framesUntil([&] { return answered; })) << "the send never ended";
    EXPECT_TRUE(ok) << text;
    EXPECT_FALSE(lockScreenShown());
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;
    EXPECT_EQ(sendCalls(), 2) << "refused once, sent once";

    // What the node received.
    const rpc::json received = app.rpcClient->call("z_listreceivedbyaddress", rpc::json::array({to, 0}));
    ASSERT_EQ(received.size(), 1u) << received.dump();
    EXPECT_EQ(util::toBaseUnits(received[0].at("amount").get<double>()), util::toBaseUnits(1.25));
    EXPECT_EQ(received[0].value("memoStr", ""), "after the relock");
}

// The lock screen's Cancel drops the send that waited: its completion hears
// it was cancelled, nothing more goes to the node, the unlock sends nothing,
// and the node received nothing.
TEST_F(NodeLocksItself, CancellingTheWaitingSendOnTheLockScreenSendsNothing) {
    traceSends();
    unlockOnTheLockScreen();
    ASSERT_FALSE(HasFatalFailure());
    relockTheNode();
    ASSERT_FALSE(HasFatalFailure());

    bool answered = false;
    bool ok = true;
    std::string text;
    app.sendTransaction(from, to, 1.25, 0.0001, "never sent", [&](bool sent, const std::string& t) {
        answered = true;
        ok = sent;
        text = t;
    });
    ASSERT_TRUE(framesUntil([&] { return lockScreenShown() && app.lockScreenHitAreas.cancelSendMax.x > 0.0f; }));
    harness.runFrames(2, ui);
    EXPECT_TRUE(qt::textDrawn(harness.drawData(), kWaitingLine));
    EXPECT_EQ(sendCalls(), 1) << "the one the node turned away";

    const auto& a = app.lockScreenHitAreas;
    harness.click(qt::centreOf(a.cancelSendMin, a.cancelSendMax), ui);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, send_rules::kSendCancelled);
    EXPECT_FALSE(app.isSendSubmitting());
    harness.runFrames(2, ui);
    EXPECT_FALSE(qt::textDrawn(harness.drawData(), kWaitingLine)) << "nothing waits any more";
    EXPECT_EQ(app.lockScreenHitAreas.cancelSendMax.x, 0.0f);
    EXPECT_TRUE(lockScreenShown()) << "still locked: Cancel unlocks nothing";

    // The unlock sends nothing either.
    typeAndEnter(kPassphrase);
    ASSERT_TRUE(framesUntil([&] { return !app.walletState.locked; }));
    ASSERT_TRUE(framesUntil([&] {
        return app.rpcWorker->pendingTaskCount() == 0 && !app.rpcWorker->hasPendingResults();
    }));
    EXPECT_EQ(sendCalls(), 1);
    const rpc::json received = app.rpcClient->call("z_listreceivedbyaddress", rpc::json::array({to, 0}));
    EXPECT_TRUE(received.empty()) << received.dump();
    const rpc::json listed = app.rpcClient->call("listtransactions", rpc::json::array());
    for (const auto& t : listed) EXPECT_NE(t.value("category", ""), "send") << t.dump();
}

// "Copy Diagnostics" reports what the refreshes read of the node: the
// connection, the encryption and lock, the block and header counts, and a
// node that syncs or warms up.
TEST_F(NodeLocksItself, TheDiagnosticsReportReadsTheWalletState) {
    app.rpcClient->call("sim_mine", rpc::json::array({3}));
    const int height = app.rpcClient->call("getblockcount", rpc::json::array()).get<int>();
    const auto coreRefreshed = [&] {
        return framesUntil([&] {
            if (!app.refreshService.isInFlight(services::NetworkRefreshService::Job::Core)) app.refreshCoreData();
            return app.walletState.blocks == height;
        });
    };
    ASSERT_TRUE(coreRefreshed());
    const std::string sync = "sync: block " + std::to_string(height) + " / " + std::to_string(height) + "\n";
    std::string report = app.buildDiagnosticsReport();
    EXPECT_NE(report.find("connected: yes\n"), std::string::npos) << report;
    EXPECT_NE(report.find("encryption: encrypted, locked\n"), std::string::npos) << report;
    EXPECT_NE(report.find(sync), std::string::npos) << report;

    unlockOnTheLockScreen();
    ASSERT_FALSE(HasFatalFailure());
    report = app.buildDiagnosticsReport();
    EXPECT_NE(report.find("encryption: encrypted, unlocked\n"), std::string::npos) << report;

    // The network is ten blocks ahead: the node syncs.
    app.rpcClient->call("sim_setlongestchain", rpc::json::array({height + 10}));
    ASSERT_TRUE(framesUntil([&] {
        if (!app.refreshService.isInFlight(services::NetworkRefreshService::Job::Core)) app.refreshCoreData();
        return app.walletState.syncing;
    }));
    report = app.buildDiagnosticsReport();
    EXPECT_NE(report.find("sync: block " + std::to_string(height) + " / " + std::to_string(height + 10) +
                          "  (syncing)\n"),
              std::string::npos)
        << report;

    // A node loading its block index again: warming up until it answers.
    app.rpcClient->call("sim_setlongestchain", rpc::json::array({0}));
    app.rpcClient->call("sim_setwarmup", rpc::json::array({60000, "Loading block index..."}));
    app.walletState.warmingUp = true;  // as the connection finds it
    app.refreshCoreData();
    ASSERT_TRUE(framesUntil([&] { return !app.refreshService.isInFlight(services::NetworkRefreshService::Job::Core); }));
    EXPECT_TRUE(app.walletState.warmingUp);
    report = app.buildDiagnosticsReport();
    EXPECT_NE(report.find("  (warming up)\n"), std::string::npos) << report;
    app.rpcClient->call("sim_setwarmup", rpc::json::array({0}));
    ASSERT_TRUE(framesUntil([&] {
        if (!app.refreshService.isInFlight(services::NetworkRefreshService::Job::Core)) app.refreshCoreData();
        return !app.walletState.warmingUp && !app.walletState.syncing;
    }));
    report = app.buildDiagnosticsReport();
    EXPECT_EQ(report.find("(warming up)"), std::string::npos) << report;
    EXPECT_EQ(report.find("(syncing)"), std::string::npos) << report;
}

}  // namespace
}  // namespace quorvex
