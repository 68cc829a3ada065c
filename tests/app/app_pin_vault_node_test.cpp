// The PIN vault against the App's own simulated node on the default RPC port:
// a passphrase change with the PIN seals the vault again and the lock screen
// opens with the PIN; without the PIN the vault goes; a vault left holding an
// old passphrase is removed on the lock screen without counting as an
// attempt. Runs under a CTest lock.
#include "app_own_node_fixture.h"
#include "i18n/i18n.h"
#include "ui/widgets/notifications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace qt = quorvex::test;

constexpr const char* kPassphrase = "tumbled orchard lantern";
constexpr const char* kPin = "305917";

int toastCount(ui::NotificationType type, const std::string& message) {
    int n = 0;
    for (const auto& e : ui::NotificationManager::instance().history()) n += e.type == type && e.message == message;
    return n;
}

class PinVaultNode : public qt::AppOwnNode {
protected:
    // The node runs an encrypted wallet whose PIN vault holds kPassphrase.
    void encryptedWithPin() {
        startNode();
        ASSERT_FALSE(HasFatalFailure());
        encryptWallet(kPassphrase);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(app.vault->store(kPin, kPassphrase));
        app.settings->pin_enabled = true;
    }
};

// The PIN vault follows the passphrase: the change dialog asks for the PIN
// while a vault exists, a wrong PIN changes nothing, the right one seals the
// vault again and the lock screen then opens with the PIN.
TEST_F(PinVaultNode, APassphraseChangeWithThePinKeepsPinUnlockWorking) {
    encryptedWithPin();
    ASSERT_FALSE(HasFatalFailure());
    const char* next = "copper meadow kettle";

    std::vector<std::string> items;
    app.securityDialogItemObserver = [&](const char* name) { items.emplace_back(name); };
    app.changePassDialogOpen = true;
    harness.runFrame(ui);
    EXPECT_NE(std::find(items.begin(), items.end(), "chg_pin"), items.end()) << "the PIN is asked for";

    app.changePassphrase(kPassphrase, next, "999999");
    ASSERT_TRUE(framesUntil([&] { return !app.securityOperationBusy; }));
    EXPECT_EQ(app.securityStatusText, util::tr("incorrect_pin"));
    EXPECT_TRUE(app.changePassDialogOpen);
    EXPECT_EQ(app.failedUnlockAttempts, 0);
    app.rpcClient->call("walletpassphrase", rpc::json::array({kPassphrase, 1}));  // still the old one
    app.rpcClient->call("walletlock", rpc::json::array());

    app.changePassphrase(kPassphrase, next, kPin);
    ASSERT_TRUE(framesUntil([&] { return !app.securityOperationBusy; }));
    EXPECT_TRUE(app.securityStatusText.empty()) << app.securityStatusText;
    EXPECT_FALSE(app.changePassDialogOpen);
    EXPECT_TRUE(app.hasPinVault());
    EXPECT_TRUE(app.settings->pin_enabled);
    std::string sealed;
    ASSERT_TRUE(app.vault->retrieve(kPin, sealed));
    EXPECT_EQ(sealed, next);

    readEncryptionState();
    typePinOnTheLockScreen(kPin);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(app.unlockErrorText, "");
    EXPECT_FALSE(app.walletState.locked);
    EXPECT_GT(nodeUnlockedUntil(), 0);
}

// Without the PIN the change removes the vault and says so; a vault left
// holding an old passphrase (changed outside the wallet) fails on the lock
// screen without counting as an attempt, and goes.
TEST_F(PinVaultNode, AVaultWithAnOldPassphraseIsRemovedNeverCounted) {
    encryptedWithPin();
    ASSERT_FALSE(HasFatalFailure());
    const char* next = "copper meadow kettle";

    app.changePassphrase(kPassphrase, next);
    ASSERT_TRUE(framesUntil([&] { return !app.securityOperationBusy; }));
    EXPECT_TRUE(app.securityStatusText.empty()) << app.securityStatusText;
    EXPECT_FALSE(app.hasPinVault());
    EXPECT_FALSE(app.settings->pin_enabled);
    EXPECT_EQ(toastCount(ui::NotificationType::Warning, util::tr("sec_pin_removed_set_again")), 1);

    // Changed behind the wallet's back: the vault still holds the old passphrase.
    ASSERT_TRUE(app.vault->store(kPin, next));
    app.settings->pin_enabled = true;
    app.rpcClient->call("walletpassphrasechange", rpc::json::array({next, kPassphrase}));
    readEncryptionState();
    typePinOnTheLockScreen(kPin);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(app.unlockErrorText, util::tr("pin_vault_stale"));
    EXPECT_EQ(app.failedUnlockAttempts, 0);
    EXPECT_FALSE(app.lockScreenPinMode);
    EXPECT_FALSE(app.hasPinVault());
    EXPECT_FALSE(app.settings->pin_enabled);
    EXPECT_TRUE(app.walletState.locked);
}

}  // namespace
}  // namespace quorvex
