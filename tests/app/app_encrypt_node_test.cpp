// Encryption, the passphrase change and the PIN setup of the App against its
// own simulated node on the default RPC port: the dialog's encryption, the
// restart that follows and a PIN from its PIN step on the lock screen, a
// wrong then the right old passphrase, a PIN set on an unlocked wallet, and
// the wizard's encryption queued while the node is stopped. Runs under a
// CTest lock.
#include "app_own_node_fixture.h"
#include "i18n/i18n.h"
#include "ui/widgets/notifications.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quorvex {
namespace {

namespace qt = quorvex::test;

constexpr const char* kPassphrase = "tumbled orchard lantern";
constexpr const char* kPin = "305917";

class EncryptNode : public qt::AppOwnNode {
protected:
    void setInput(char* buf, std::size_t size, const char* text) {
        std::memset(buf, 0, size);
        std::strncpy(buf, text, size - 1);
    }
};

TEST_F(EncryptNode, DialogEncryptsRestartsTheNodeAndThePinStepUnlocksTheLockScreen) {
    startNode();
    ASSERT_FALSE(HasFatalFailure());
    readEncryptionState();
    ASSERT_FALSE(app.walletState.encrypted);
    app.encryptDialogOpen = true;
    app.encryptDialogStep = 1;  // as the Encrypt button leaves it
    app.encryptKeptPassphrase = kPassphrase;
    app.encryptWalletWithPassphrase(kPassphrase);
    ASSERT_TRUE(framesUntil([&] { return app.encryptDialogStep == 2; }));
    EXPECT_TRUE(app.walletState.encrypted && app.walletState.locked);
    EXPECT_TRUE(app.daemonRestartInProgress.load());
    // The restart task stops the node (already gone) and starts it again.
    ASSERT_TRUE(qt::waitUntil([&] { return !app.daemonRestartInProgress.load(); }));
    EXPECT_TRUE(app.daemonController->isRunning());
    reconnect();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(nodeUnlockedUntil(), 0);
    readEncryptionState();
    EXPECT_TRUE(app.walletState.encrypted && app.walletState.locked);

    // The PIN step stores the passphrase just chosen, and the lock screen
    // takes the PIN.
    setInput(app.encryptPinInput, sizeof(app.encryptPinInput), kPin);
    setInput(app.encryptPinConfirmInput, sizeof(app.encryptPinConfirmInput), kPin);
    app.submitEncryptPin();
    ASSERT_TRUE(framesUntil([&] { return !app.encryptDialogOpen; })) << app.encryptPinStatusText;
    EXPECT_TRUE(app.encryptKeptPassphrase.empty());
    EXPECT_TRUE(app.settings->pin_enabled);
    // Shown before the vault existed, the lock screen still turns to the PIN.
    typePinOnTheLockScreen(kPin);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(app.unlockErrorText, "");
    EXPECT_FALSE(app.walletState.locked);
    EXPECT_GT(nodeUnlockedUntil(), 0);
}

TEST_F(EncryptNode, PassphraseChangeWrongThenRightAndAPinSetLocksTheWallet) {
    startNode();
    ASSERT_FALSE(HasFatalFailure());
    encryptWallet(kPassphrase);
    ASSERT_FALSE(HasFatalFailure());

    const char* next = "copper meadow kettle";
    app.changePassDialogOpen = true;
    setInput(app.changeOldInput, sizeof(app.changeOldInput), "not the passphrase");
    app.changePassphrase("not the passphrase", next);
    ASSERT_TRUE(framesUntil([&] { return !app.securityOperationBusy; }));
    EXPECT_EQ(app.securityStatusText.rfind(util::tr("sec_failed_prefix"), 0), 0u) << app.securityStatusText;
    EXPECT_TRUE(app.changePassDialogOpen);
    EXPECT_NE(app.changeOldInput[0], 0) << "inputs kept for correction";
    app.changePassphrase(kPassphrase, next);
    ASSERT_TRUE(framesUntil([&] { return !app.securityOperationBusy; }));
    EXPECT_TRUE(app.securityStatusText.empty()) << app.securityStatusText;
    EXPECT_FALSE(app.changePassDialogOpen);
    EXPECT_EQ(app.changeOldInput[0], 0);

    // Unlock with the new passphrase, then set a PIN: the wallet ends locked.
    app.rpcClient->call("walletpassphrase", rpc::json::array({next, 600}));
    readEncryptionState();
    ASSERT_FALSE(app.walletState.locked);
    app.pinSetupDialogOpen = true;
    harness.runFrame(ui);
    setInput(app.pinPassphraseInput, sizeof(app.pinPassphraseInput), next);
    setInput(app.pinNewInput, sizeof(app.pinNewInput), kPin);
    setInput(app.pinConfirmInput, sizeof(app.pinConfirmInput), kPin);
    app.submitPinSetup();
    ASSERT_TRUE(framesUntil([&] { return !app.pinSetupDialogOpen; })) << app.pinDialogStatusText;
    EXPECT_TRUE(app.settings->pin_enabled);
    EXPECT_EQ(app.pinPassphraseInput[0], 0);
    ASSERT_TRUE(framesUntil([&] { return app.walletState.locked; }));
    EXPECT_EQ(nodeUnlockedUntil(), 0);
    EXPECT_TRUE(app.hasPinVault());
}

TEST_F(EncryptNode, ADeferredEncryptionStartsTheStoppedNodeAndEncrypts) {
    ASSERT_FALSE(app.daemonController && app.daemonController->isRunning());
    app.securityController.setPendingEncryption(kPassphrase, "");
    // Not connected: the retry starts the App's node.
    ASSERT_TRUE(framesUntil([&] {
        app.processDeferredEncryption();
        return app.daemonController && app.daemonController->isRunning();
    }));
    reconnect();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(framesUntil([&] {
        app.processDeferredEncryption();
        return !app.securityController.hasPendingEncryption() && !app.securityOperationBusy;
    })) << app.securityStatusText;
    EXPECT_TRUE(app.securityStatusText.empty()) << app.securityStatusText;
    int encryptedToasts = 0;
    for (const auto& e : ui::NotificationManager::instance().history()) {
        encryptedToasts += e.message == util::tr("sec_wallet_encrypted_successfully") ? 1 : 0;
    }
    EXPECT_GE(encryptedToasts, 1);
    ASSERT_TRUE(qt::waitUntil([&] { return !app.daemonRestartInProgress.load(); }));
    reconnect();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(nodeUnlockedUntil(), 0);
}

}  // namespace
}  // namespace quorvex
