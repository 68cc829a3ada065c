// Wallet switching against the App's own simulated node on the default RPC
// port (the CTest lock rpcport21769 keeps these apart): a second wallet, a
// damaged one and its salvage, one from a newer node, and a node that will
// not let go of the old wallet; the switch dialog following a switch to its
// end. The task's pauses are shortened.
#include "app_own_sim_node.h"

#include "app_dialog_harness.h"

#include "../daemon/node_test_support.h"
#include "app/wallet_switch_rules.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "rpc/rpc_client.h"
#include "wallet/secure_vault.h"

#include <db.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
namespace ws = wallet_switch_rules;
using daemon::EmbeddedDaemon;
using ui::NotificationType;

const char* kCorruptBody = "This wallet appears corrupt \xE2\x80\x94 the node couldn't open it. Restore it from a "
                           "backup, re-create it, or try to repair it.";

// A wallet database whose records say it needs a node newer than ours.
void writeNewerWallet(const fs::path& file) {
    DB* db = nullptr;
    ASSERT_EQ(db_create(&db, nullptr, 0), 0);
    ASSERT_EQ(db->open(db, nullptr, file.c_str(), "main", DB_BTREE, DB_CREATE, 0600), 0);
    const std::string version("\x70\x11\x01\x00", 4);  // 70000, little-endian
    for (const std::string type : {"version", "minversion"}) {
        std::string key = std::string(1, static_cast<char>(type.size())) + type;
        DBT k, v;
        std::memset(&k, 0, sizeof k);
        std::memset(&v, 0, sizeof v);
        k.data = key.data();
        k.size = static_cast<u_int32_t>(key.size());
        v.data = const_cast<char*>(version.data());
        v.size = static_cast<u_int32_t>(version.size());
        EXPECT_EQ(db->put(db, nullptr, &k, &v, 0), 0);
    }
    ASSERT_EQ(db->close(db, 0), 0);
}

class WalletSwitchNode : public qt::OwnSimNode {
protected:
    void TearDown() override {
        // The switch task ends before the App goes.
        EXPECT_TRUE(qt::waitUntil([&] { return !app().tasks.isRunning("Switch wallet"); }, 60));
    }

    // As App::update runs it: the switch outcome.
    void frameSteps() override { app().handleWalletSwitchOutcome(); }

    std::string commandLine() { return app().daemonController->daemon()->lastCommandLine(); }

    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // Another wallet the node can open: a copy of the first one.
    static void copyWallet(const std::string& name) {
        fs::copy_file(nodeDir() / "wallet.dat", nodeDir() / name, fs::copy_options::overwrite_existing);
    }

    qt::LogCapture log_;
};

TEST_F(WalletSwitchNode, ASecondWalletRestartsTheNodeOnIt) {
    ASSERT_TRUE(connected());
    copyWallet("wallet2.dat");
    app().vault = std::make_unique<SecureVault>("wallet.dat");
    // The old wallet's lock screen, mid-lockout with something typed.
    app().unlockErrorText = "Incorrect passphrase";
    app().unlockErrorTimer = 3.0f;
    app().failedUnlockAttempts = 5;
    app().unlockLockoutRemaining = 30.0f;
    app().lockUnlockBusy = true;
    std::strcpy(app().lockPinInput, "1234");
    std::strcpy(app().lockPassphraseInput, "typed");

    app().switchToWallet("wallet2.dat", false, false);
    EXPECT_TRUE(app().unlockErrorText.empty());
    EXPECT_EQ(app().unlockErrorTimer, 0.0f);
    EXPECT_EQ(app().failedUnlockAttempts, 0);
    EXPECT_EQ(app().unlockLockoutRemaining, 0.0f);
    EXPECT_FALSE(app().lockUnlockBusy);
    EXPECT_EQ(std::string(app().lockPinInput, sizeof(app().lockPinInput)),
              std::string(sizeof(app().lockPinInput), '\0'));
    EXPECT_EQ(std::string(app().lockPassphraseInput, sizeof(app().lockPassphraseInput)),
              std::string(sizeof(app().lockPassphraseInput), '\0'));
    EXPECT_EQ(app().settings->active_wallet_file, "wallet2.dat");
    EXPECT_EQ(app().vault->vaultId(), SecureVault::vaultIdFor("wallet2.dat"));
    EXPECT_EQ(app().switchFromWallet, "wallet.dat");
    EXPECT_TRUE(app().switchProgressVisible.load());
    EXPECT_TRUE(app().daemonRestartInProgress.load());
    EXPECT_TRUE(app().isWalletSwitchInProgress());
    EXPECT_FALSE(app().walletState.connected);
    EXPECT_EQ(app().connectionStatus, "Switching wallet");

    // A second request while this one runs is refused.
    app().switchToWallet("wallet.dat", false, false);
    EXPECT_EQ(qt::toastCount(NotificationType::Warning, ws::kBusyRestarting), 1);

    // Not in the wallet index: the node rescans it.
    ASSERT_TRUE(pump([&] { return app().walletSwitchPhase.load() == 3; }));
    EXPECT_TRUE(has(commandLine(), " -wallet=wallet2.dat"));
    EXPECT_TRUE(has(commandLine(), " -rescan"));
    EXPECT_FALSE(has(commandLine(), "-salvagewallet"));
    EXPECT_TRUE(app().rescanCompletionToastPending.load());
    EXPECT_FALSE(app().daemonRestartInProgress.load());

    // The connection ends the switch.
    ASSERT_TRUE(pump([&] { return app().walletState.connected && app().walletSwitchPhase.load() == 0; }));
    EXPECT_FALSE(app().switchProgressVisible.load());
    EXPECT_FALSE(app().isWalletSwitchInProgress());
    EXPECT_EQ(app().settings->active_wallet_file, "wallet2.dat");

    // Back to a wallet synced here: no rescan, and no -wallet for the default file.
    app().walletIndex.upsert({.file = "wallet.dat", .syncedHere = true});
    app().rescanCompletionToastPending.store(false);
    app().switchToWallet("wallet.dat", false, false);
    ASSERT_TRUE(pump([&] { return app().walletSwitchPhase.load() == 3; }));
    EXPECT_FALSE(has(commandLine(), "-wallet="));
    EXPECT_FALSE(has(commandLine(), "-rescan"));
    EXPECT_FALSE(app().rescanCompletionToastPending.load());
    ASSERT_TRUE(pump([&] { return app().walletState.connected && app().walletSwitchPhase.load() == 0; }));
    EXPECT_EQ(app().settings->active_wallet_file, "wallet.dat");
    EXPECT_EQ(qt::toastCount(NotificationType::Error, ws::kCouldNotOpen), 0);
}

// The new node comes up, answers while it warms up, then crashes again and
// again on the new wallet: the switch is not over until the warm-up ends, so
// the crashes revert it and the previous wallet comes back.
TEST_F(WalletSwitchNode, ANewNodeThatKeepsCrashingRevertsTheSwitch) {
    ASSERT_TRUE(connected());
    copyWallet("crashing.dat");
    qt::ScopedEnv crashWallet("QUORVEX_SIM_CRASH_WALLET", "crashing.dat");
    qt::ScopedEnv crashMs("QUORVEX_SIM_CRASH_MS", "1500");
    qt::ScopedEnv warmup("QUORVEX_SIM_WARMUP_MS", "6000");
    app().walletSwitchPauses.settleMs = 300;

    app().switchToWallet("crashing.dat", false, false);
    ASSERT_TRUE(pump([&] { return app().walletSwitchPhase.load() == 3; }));
    EXPECT_TRUE(has(commandLine(), " -wallet=crashing.dat"));
    ASSERT_TRUE(pump([&] { return app().walletSwitchPhase.load() == 4; }, 180));
    EXPECT_EQ(app().switchFailureText, ws::kCouldNotOpen);
    EXPECT_EQ(app().settings->active_wallet_file, "wallet.dat");
    EXPECT_FALSE(app().isWalletSwitchInProgress());

    // The connection logic brings the node back on the previous wallet.
    ASSERT_TRUE(connected());
    EXPECT_FALSE(has(commandLine(), "-wallet="));
    EXPECT_EQ(app().walletSwitchPhase.load(), 4) << "the failure stays until the user closes it";
}

// Closing the program while the switch task waits for the new node ends the
// switch where it stands: the new wallet stays chosen, nothing is reverted.
TEST_F(WalletSwitchNode, ClosingDuringASwitchEndsItWithoutARevert) {
    ASSERT_TRUE(connected());
    copyWallet("wallet2.dat");
    // The new node ends at once: left alone, the task would revert.
    qt::ScopedEnv crashWallet("QUORVEX_SIM_CRASH_WALLET", "wallet2.dat");
    qt::ScopedEnv crashMs("QUORVEX_SIM_CRASH_MS", "0");
    app().walletSwitchPauses.settleMs = 4000;

    app().switchToWallet("wallet2.dat", false, false);
    ASSERT_TRUE(pump([&] { return app().walletSwitchPhase.load() == 2; }));
    ASSERT_TRUE(qt::waitUntil([&] { return has(commandLine(), " -wallet=wallet2.dat"); }));
    app().beginShutdown();
    EXPECT_FALSE(app().tasks.isRunning("Switch wallet"));
    for (int i = 0; i < 5; ++i) app().handleWalletSwitchOutcome();
    EXPECT_FALSE(app().walletSwitchDone.load());
    EXPECT_EQ(app().walletSwitchPhase.load(), 3);
    EXPECT_FALSE(app().daemonRestartInProgress.load());
    EXPECT_EQ(app().settings->active_wallet_file, "wallet2.dat");
    EXPECT_EQ(qt::toastCount(NotificationType::Error, ws::kCouldNotOpen), 0);
    app().shutdownSynchronously();
    Settings saved;
    saved.load();
    EXPECT_EQ(saved.active_wallet_file, "wallet2.dat");
}

TEST_F(WalletSwitchNode, TheSwitchDialogShowsTheProgressUntilTheNewWalletIsOpen) {
    ASSERT_TRUE(connected());
    copyWallet("wallet2.dat");
    qt::AppDialogHarness dialogs([&] { app().renderWalletSwitchDialogs(); });
    app().walletDialogItemObserver = dialogs.observer();
    app().switchToWallet("wallet2.dat", false, false);
    EXPECT_TRUE(dialogs.shown("background")) << "the progress view";
    EXPECT_TRUE(dialogs.shown("elapsed"));
    ASSERT_TRUE(pump([&] {
        dialogs.frames(1);
        return app().walletState.connected && app().walletSwitchPhase.load() == 0;
    }));
    EXPECT_FALSE(dialogs.shown("background")) << "gone once the new wallet is open";
    EXPECT_EQ(app().settings->active_wallet_file, "wallet2.dat");
}

TEST_F(WalletSwitchNode, ADamagedWalletRevertsAndItsRepairSalvages) {
    ASSERT_TRUE(connected());
    qt::writeFile(nodeDir() / "damaged.dat", std::string(8192, 'x'));

    app().switchToWallet("damaged.dat", false, false);
    ASSERT_TRUE(pump([&] { return app().walletSwitchPhase.load() == 4; }));
    EXPECT_EQ(app().switchFailureText, kCorruptBody);
    EXPECT_TRUE(app().switchCorruptWallet.load());
    EXPECT_EQ(app().switchCorruptWalletPath, "damaged.dat");
    EXPECT_EQ(app().settings->active_wallet_file, "wallet.dat");
    EXPECT_FALSE(app().isWalletSwitchInProgress());
    EXPECT_FALSE(app().daemonRestartInProgress.load());
    EXPECT_TRUE(ui::NotificationManager::instance().history().empty());

    // The previous wallet comes back; the failure view waits for the user.
    ASSERT_TRUE(connected());
    EXPECT_FALSE(has(commandLine(), "-wallet="));
    EXPECT_FALSE(has(commandLine(), "-rescan"));
    EXPECT_EQ(app().walletSwitchPhase.load(), 4);
    EXPECT_TRUE(app().switchProgressVisible.load());

    // The repair button: salvage, never with a rescan.
    app().rescanCompletionToastPending.store(false);
    app().switchToWallet(app().switchCorruptWalletPath, true, true);
    EXPECT_FALSE(app().switchCorruptWallet.load());
    EXPECT_TRUE(app().switchFailureText.empty());
    ASSERT_TRUE(pump([&] { return app().walletSwitchPhase.load() == 3; }));
    EXPECT_TRUE(has(commandLine(), " -wallet=damaged.dat"));
    EXPECT_TRUE(has(commandLine(), " -salvagewallet"));
    EXPECT_FALSE(has(commandLine(), "-rescan"));
    EXPECT_TRUE(app().rescanCompletionToastPending.load());
    ASSERT_TRUE(pump([&] { return app().walletState.connected && app().walletSwitchPhase.load() == 0; }));
    EXPECT_EQ(app().settings->active_wallet_file, "damaged.dat");
}

TEST_F(WalletSwitchNode, AWalletFromANewerNodeRevertsWithoutARepair) {
    ASSERT_TRUE(connected());
    writeNewerWallet(nodeDir() / "newer.dat");

    app().switchToWallet("newer.dat", false, false);
    ASSERT_TRUE(pump([&] { return app().walletSwitchPhase.load() == 4; }));
    EXPECT_EQ(app().switchFailureText, ws::kCouldNotOpen);
    EXPECT_FALSE(app().switchCorruptWallet.load());
    EXPECT_EQ(app().settings->active_wallet_file, "wallet.dat");
    EXPECT_TRUE(has(app().daemonController->daemon()->getOutput(),
                    "Error loading newer.dat: Wallet requires newer version of Quorvex"));

    // With the progress view sent to the background, the failure is a toast.
    ASSERT_TRUE(connected());
    app().switchToWallet("newer.dat", false, false);
    app().switchProgressVisible.store(false);
    ASSERT_TRUE(pump([&] { return !app().isWalletSwitchInProgress() && !app().daemonRestartInProgress.load(); }));
    EXPECT_EQ(qt::toastCount(NotificationType::Error, ws::kCouldNotOpen), 1);
    EXPECT_EQ(app().walletSwitchPhase.load(), 0);
    EXPECT_EQ(app().settings->active_wallet_file, "wallet.dat");
    ASSERT_TRUE(connected());
}

TEST_F(WalletSwitchNode, ANodeThatKeepsTheWalletLeavesThePreviousOne) {
    // Someone else's node, deaf to stop requests and signals alike.
    EmbeddedDaemon other;
    {
        qt::ScopedEnv ignoreStop("QUORVEX_SIM_IGNORE_STOP", "2");
        ASSERT_TRUE(other.start(qt::nodeProgram().string()));
    }
    ASSERT_TRUE(qt::waitUntil([] { return EmbeddedDaemon::isDefaultPortInUse(); }));
    ASSERT_TRUE(connected());
    EXPECT_FALSE(app().isDaemonRunning());
    copyWallet("wallet2.dat");

    // First the request waits for the user to agree to stop that node.
    app().switchToWallet("wallet2.dat", false, false);
    ASSERT_TRUE(app().switchStopNodeConfirmOpen);
    EXPECT_EQ(app().settings->active_wallet_file, "wallet.dat");
    EXPECT_FALSE(app().tasks.isRunning("Switch wallet"));

    // The confirmation, as the dialog gives it.
    const std::string target = app().pendingSwitchTarget;
    app().pendingSwitchTarget.clear();
    app().switchStopNodeConfirmOpen = false;
    app().switchToWallet(target, true, false);
    EXPECT_EQ(app().settings->active_wallet_file, "wallet2.dat");

    ASSERT_TRUE(pump([&] { return app().walletSwitchPhase.load() == 4; }, 120));
    EXPECT_TRUE(log_.contains("[App] wallet-switch stop of unowned node (saved_config_): sent"));
    EXPECT_EQ(app().switchFailureText, ws::kReleaseTimeout);
    EXPECT_EQ(app().settings->active_wallet_file, "wallet.dat");
    Settings saved;
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.active_wallet_file, "wallet.dat");
    EXPECT_FALSE(app().walletSwitchReleaseTimeout.load());
    // The new file never reached a node.
    EXPECT_FALSE(app().daemonController->isRunning());
    other.stop(0);
}

}  // namespace
}  // namespace quorvex
