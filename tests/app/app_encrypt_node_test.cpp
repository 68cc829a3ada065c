// Encryption, the passphrase change and the PIN setup of the App against its
// own simulated node on the default RPC port: the dialog's encryption, the
// restart that follows and a PIN from its PIN step on the lock screen, the
// same walk from Settings -> Node & Security with the keyboard alone (and its
// Skip), a wrong then the right old passphrase, a PIN set on an unlocked
// wallet, and the wizard's encryption queued while the node is stopped. Runs
// under a CTest lock.
#include "app_own_node_fixture.h"
#include "i18n/i18n.h"
#include "ui/pages/settings/settings_node_tab.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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

    void TearDown() override {
        ui::setSettingsItemObserverForTesting({});
        ui::resetSettingsNodeTabState();
        // A restart after encryption still under way ends before the node is stopped.
        EXPECT_TRUE(qt::waitUntil([&] { return !app.daemonRestartInProgress.load(); }));
        AppOwnNode::TearDown();
    }

    // The whole App on Settings -> Node & Security, its controls marked.
    void openNodeAndSecurity() {
        ui::Layout::resetTokens();
        ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
        ui::settingsPageState() = ui::SettingsPageState{};
        ui::settingsPageState().activeTab = 3;
        ui::resetSettingsNodeTabState();
        ui::setSettingsItemObserverForTesting([this](const char* name) { harness.markLastItem(name); });
        app.securityDialogItemObserver = [this](const char* name) { harness.markLastItem(name); };
        app.setCurrentPage(NavPage::Settings);
        harness.runFrames(5, ui);
    }

    void click(const char* item) {
        const ImVec2 at = harness.itemCenter(item);
        ASSERT_GE(at.x, 0.0f) << item << " was never drawn";
        harness.click(at, ui);
    }

    // Encrypt from the settings page with the keyboard alone, up to the PIN step.
    void encryptFromTheSettingsPage() {
        openNodeAndSecurity();
        click("sec_encrypt");
        ASSERT_TRUE(app.encryptDialogOpen);
        harness.runFrames(6, ui);
        harness.typeText(kPassphrase, ui);
        harness.pressKey(ImGuiKey_Tab, ui);
        harness.typeText(kPassphrase, ui);
        harness.pressKey(ImGuiKey_Enter, ui);
        ASSERT_EQ(app.encryptDialogStep, 1) << app.securityStatusText;
        ASSERT_TRUE(framesUntil([&] { return app.encryptDialogStep == 2; })) << app.securityStatusText;
        harness.runFrames(6, ui);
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

// The walk a user takes: Encrypt Wallet on the settings page, the PIN step
// right after (while the lock screen is up behind it), Set, then the node's
// restart, a lock and the PIN on the lock screen; no click after the first.
TEST_F(EncryptNode, FromTheSettingsPageThePinStepStoresThePinAndTheLockScreenTakesIt) {
    startNode();
    ASSERT_FALSE(HasFatalFailure());
    readEncryptionState();
    ASSERT_FALSE(app.walletState.encrypted);
    encryptFromTheSettingsPage();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(app.walletState.encrypted && app.walletState.locked);

    // The PIN field has the keys; Return moves on, then sets the PIN.
    harness.typeText(kPin, ui);
    harness.pressKey(ImGuiKey_Enter, ui);
    EXPECT_STREQ(app.encryptPinInput, kPin);
    harness.typeText(kPin, ui);
    EXPECT_STREQ(app.encryptPinConfirmInput, kPin);
    harness.pressKey(ImGuiKey_Enter, ui);
    ASSERT_TRUE(framesUntil([&] { return !app.encryptDialogOpen; })) << app.encryptPinStatusText;
    EXPECT_TRUE(app.hasPinVault());
    EXPECT_TRUE(app.settings->pin_enabled);
    EXPECT_TRUE(app.encryptKeptPassphrase.empty());

    // The node restarts on the encrypted wallet.
    ASSERT_TRUE(qt::waitUntil([&] { return !app.daemonRestartInProgress.load(); }));
    reconnect();
    ASSERT_FALSE(HasFatalFailure());
    readEncryptionState();
    ASSERT_TRUE(app.walletState.encrypted && app.walletState.locked);

    // The lock screen asks for the PIN and has the keys.
    ASSERT_TRUE(lockScreenShown());
    EXPECT_TRUE(app.lockScreenPinMode);
    harness.runFrames(3, ui);
    harness.typeText(kPin, ui);
    harness.pressKey(ImGuiKey_Enter, ui);
    ASSERT_TRUE(framesUntil([&] { return !app.lockUnlockBusy && !app.walletState.locked; })) << app.unlockErrorText;
    EXPECT_GT(nodeUnlockedUntil(), 0);

    // Locked again, the PIN opens it again.
    app.lockWallet();
    ASSERT_TRUE(framesUntil([&] { return !app.lockUnlockBusy && app.walletState.locked; }));
    EXPECT_EQ(nodeUnlockedUntil(), 0);
    ASSERT_TRUE(lockScreenShown());
    harness.runFrames(3, ui);
    harness.typeText(kPin, ui);
    harness.pressKey(ImGuiKey_Enter, ui);
    ASSERT_TRUE(framesUntil([&] { return !app.lockUnlockBusy && !app.walletState.locked; })) << app.unlockErrorText;
    EXPECT_GT(nodeUnlockedUntil(), 0);
}

TEST_F(EncryptNode, SkipInThePinStepFromTheSettingsPageLeavesNoVault) {
    startNode();
    ASSERT_FALSE(HasFatalFailure());
    readEncryptionState();
    encryptFromTheSettingsPage();
    ASSERT_FALSE(HasFatalFailure());
    click("skip");
    harness.runFrames(2, ui);
    EXPECT_FALSE(app.encryptDialogOpen);
    EXPECT_TRUE(app.encryptKeptPassphrase.empty());
    EXPECT_FALSE(app.hasPinVault());
    EXPECT_FALSE(std::filesystem::exists(app.vault->vaultPath()));
    EXPECT_FALSE(app.settings->pin_enabled);
    int skipped = 0;
    for (const auto& e : ui::NotificationManager::instance().history())
        skipped += e.message == util::tr("enc_pin_skipped") ? 1 : 0;
    EXPECT_EQ(skipped, 1);
}

}  // namespace
}  // namespace quorvex
