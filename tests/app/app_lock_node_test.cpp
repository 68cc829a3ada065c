// The lock screen, unlock and auto-lock of the App against its own simulated
// node on the default RPC port, with an encrypted wallet: a wrong then the
// right passphrase, a PIN through a stored vault, the idle lock, and a short
// unlock that the node ends by itself. Runs under a CTest lock.
#include "app_own_node_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
}  // namespace quorvex
