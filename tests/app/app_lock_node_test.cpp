// The lock screen, unlock and auto-lock of the App against its own simulated
// node on the default RPC port, with an encrypted wallet: a wrong then the
// right passphrase, a PIN through a stored vault, the idle lock, and a short
// unlock that the node ends by itself. Runs under a CTest lock.
#include "app_own_node_fixture.h"

#include "util/amount_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// A node that relocks its wallet sooner than the wallet asked: every
// walletpassphrase lasts at most three seconds there. A source address
// holds coins from before the encryption.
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

    // Unlocked through the lock screen; the node ends it after three seconds.
    void unlockOnTheLockScreen() {
        ASSERT_TRUE(lockScreenShown());
        typeAndEnter(kPassphrase);
        ASSERT_TRUE(framesUntil([&] { return !app.walletState.locked; }));
        ASSERT_GT(nodeUnlockedUntil(), 0);
    }

    // Waits, drawing nothing, until the node has locked its wallet again:
    // the App has not looked since.
    void waitForTheNodeToRelock() {
        ASSERT_TRUE(qt::waitUntil([&] { return nodeUnlockedUntil() == 0; }, 20));
        ASSERT_FALSE(app.walletState.locked) << "the App has not read the node since";
    }

    qt::ScopedEnv control{"QUORVEX_SIM_CONTROL", "1"};
    qt::ScopedEnv shortUnlock{"QUORVEX_SIM_UNLOCK_CAP", "3"};
    std::string from;
    std::string to;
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
    waitForTheNodeToRelock();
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

// A send the node refuses for a locked wallet brings the lock screen, waits
// for the unlock and then goes out as it was asked; the node gets it.
TEST_F(NodeLocksItself, ASendAfterTheNodeRelockedWaitsForTheUnlockAndGoesOut) {
    unlockOnTheLockScreen();
    ASSERT_FALSE(HasFatalFailure());
    waitForTheNodeToRelock();
    ASSERT_FALSE(HasFatalFailure());

    bool answered = false;
    bool ok = false;
    std::string text;
    app.sendTransaction(from, to, 1.25, 0.0001, "after the relock", [&](bool sent, const std::string& t) {
        answered = true;
        ok = sent;
        text = t;
    });
    ASSERT_TRUE(framesUntil([&] { return lockScreenShown(); }));
    EXPECT_FALSE(answered) << "the send waits: " << text;
    EXPECT_TRUE(app.isSendSubmitting());

    // This unlock lasts: the send has time to go out.
    app.rpcClient->call("sim_setunlockcap", rpc::json::array({0}));
    typeAndEnter(kPassphrase);
    ASSERT_TRUE(framesUntil([&] { return answered; })) << "the send never ended";
    EXPECT_TRUE(ok) << text;
    EXPECT_FALSE(lockScreenShown());
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;

    // What the node received.
    const rpc::json received = app.rpcClient->call("z_listreceivedbyaddress", rpc::json::array({to, 0}));
    ASSERT_EQ(received.size(), 1u) << received.dump();
    EXPECT_EQ(util::toBaseUnits(received[0].at("amount").get<double>()), util::toBaseUnits(1.25));
    EXPECT_EQ(received[0].value("memoStr", ""), "after the relock");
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
