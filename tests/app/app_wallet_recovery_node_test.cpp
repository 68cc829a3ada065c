// Wallet restore and rebuild against the App's own simulated node on the
// default RPC port (the CTest lock rpcport21769 keeps these apart): the node
// salvages a wallet with keys, the rebuild runs the real rebuild tool and the
// node comes back rescanning with the same keys, the restore puts the node's
// backup back; a node that will not stop changes nothing; an empty wallet
// beside a wallet file with keys raises the empty-wallet warning; the repair
// chosen in the recovered-wallet dialog ends with the rebuilt wallet open.
#include "app_own_sim_node.h"

#include "app_dialog_harness.h"

#include "../daemon/node_test_support.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "wallet/wallet_file_summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
namespace wr = wallet_recovery_rules;
using daemon::EmbeddedDaemon;
using ui::NotificationType;
using json = nlohmann::json;

class WalletRecoveryNode : public qt::OwnSimNode {
protected:
    void TearDown() override {
        EXPECT_TRUE(qt::waitUntil(
            [&] {
                return !app().tasks.isRunning("Restore original wallet") &&
                       !app().tasks.isRunning("Rebuild wallet database") &&
                       !app().tasks.isRunning("Empty-wallet sibling scan");
            },
            60));
    }

    // The App's wallet steps.
    void frameSteps() override {
        app().maybeScanFundedSiblings();
        app().processWalletRecoveryResults();
    }

    std::string commandLine() { return app().daemonController->daemon()->lastCommandLine(); }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // Every address of the open wallet, as the node lists them.
    json addresses() {
        return json::array({app().rpcClient->call("z_listaddresses", json::array()),
                            app().rpcClient->call("getaddressesbyaccount", json::array({""}))});
    }

    // The key counts of a wallet file in the node folder (the node rewrites
    // its file while it runs, so the bytes are not compared).
    static std::pair<std::uint32_t, std::uint32_t> keyCounts(const std::string& name) {
        const wallet::WalletFileSummary s = wallet::summarizeWalletFile((nodeDir() / name).string(), wallet::kWalletSummaryCap);
        EXPECT_TRUE(s.ok) << name;
        return {s.transparentKeys, s.shieldedKeys};
    }

    // A wallet with keys and coins, made by a node of its own; its chain comes
    // along so that the App's node is at the same height.
    static void walletWithKeys(const std::string& asName) {
        walletFromOwnNode(asName, {{"QUORVEX_SIM_COINBASE_MATURITY", "1"}}, [](qt::simnode::SimNode& maker) {
            maker.call("z_getnewaddress");
            maker.call("getnewaddress");
            maker.call("sim_mine", {3});
        });
    }

    void waitForResult() {
        ASSERT_TRUE(pump([&] { return app().walletRecoveryState != wr::kDialogWorking; }, 120));
    }

    qt::LogCapture log_;
};

TEST_F(WalletRecoveryNode, ASalvagedWalletIsRebuiltWithTheToolThenItsBackupRestored) {
    walletWithKeys("wallet.dat");
    // The node is asked to salvage the wallet at its first start.
    app().ensureDaemonController();
    app().daemonController->setSalvageOnNextStart(true);
    ASSERT_TRUE(connected());
    EXPECT_TRUE(has(commandLine(), " -salvagewallet"));
    EXPECT_TRUE(app().walletRecoveredDialogOpen) << "the App surfaced the salvage";
    EXPECT_TRUE(app().walletRecovered);
    const std::vector<std::string> backups = namesStartingWith("wallet.1");
    ASSERT_EQ(backups.size(), 1u);
    const std::string backup = backups.front();
    const json keys = addresses();
    ASSERT_FALSE(keys[0].empty());
    ASSERT_FALSE(keys[1].empty());

    // Repair: the real tool, the node back with a rescan and the same keys.
    qt::writeFile(nodeDir() / "__db.001", "region");
    const auto salvaged = keyCounts("wallet.dat");
    ASSERT_GE(salvaged.first, 1u);
    ASSERT_GE(salvaged.second, 1u);
    app().rebuildWalletDatabase();
    EXPECT_EQ(app().walletRecoveryState, wr::kDialogWorking);
    EXPECT_TRUE(app().walletRecoveryWasRebuild);
    EXPECT_TRUE(app().daemonRestartInProgress.load());
    EXPECT_EQ(app().connectionStatus, util::tr("sb_restarting_daemon"));
    EXPECT_EQ(qt::toastCount(NotificationType::Info, util::tr("wallet_rebuild_started")), 1);
    // A second request while it runs is refused.
    app().restoreOriginalWallet();
    EXPECT_EQ(qt::toastCount(NotificationType::Warning, util::tr("wallet_restore_busy")), 1);

    waitForResult();
    EXPECT_EQ(app().walletRecoveryState, wr::kDialogDone);
    EXPECT_EQ(app().walletRecoveryOutcome, 0);
    EXPECT_EQ(app().walletRecoveryDetail, util::tr("wallet_rebuild_ok"));
    EXPECT_EQ(qt::toastCount(NotificationType::Success, util::tr("wallet_rebuild_ok")), 1);
    EXPECT_TRUE(app().finishingRepair);
    EXPECT_TRUE(log_.contains("[App] wallet-rebuild helper rc=0 out={\"ok\":true"));
    EXPECT_TRUE(has(commandLine(), " -rescan"));
    EXPECT_FALSE(has(commandLine(), "-salvagewallet"));
    const std::vector<std::string> replaced = namesStartingWith("wallet.dat.prerebuild-");
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_TRUE(replaced.front().ends_with(".dat"));
    EXPECT_EQ(keyCounts(replaced.front()), salvaged);
    EXPECT_EQ(namesStartingWith("database.prerebuild-").size(), 1u);
    EXPECT_FALSE(fs::exists(nodeDir() / "__db.001"));
    EXPECT_TRUE(namesStartingWith("wallet.rebuilt-").empty());

    ASSERT_TRUE(pump([&] { return app().walletState.connected && !app().finishingRepair; }));
    EXPECT_FALSE(app().walletRecovered) << "the repair is complete";
    EXPECT_EQ(addresses(), keys);

    // Restore: the node's backup goes back in place, without a rescan.
    app().walletRecoveryState = wr::kDialogChoose;
    app().restoreOriginalWallet();
    EXPECT_FALSE(app().walletRecoveryWasRebuild);
    EXPECT_EQ(qt::toastCount(NotificationType::Info, util::tr("wallet_restore_started")), 1);
    waitForResult();
    EXPECT_EQ(app().walletRecoveryState, wr::kDialogDone);
    EXPECT_EQ(app().walletRecoveryOutcome, 0);
    EXPECT_EQ(qt::toastCount(NotificationType::Success, util::tr("wallet_restore_ok")), 1);
    EXPECT_FALSE(has(commandLine(), "-rescan"));
    EXPECT_EQ(keyCounts("wallet.dat"), keyCounts(backup));
    const std::vector<std::string> asideNames = namesStartingWith("wallet.dat.salvaged-");
    ASSERT_EQ(asideNames.size(), 1u);
    EXPECT_EQ(keyCounts(asideNames.front()), salvaged) << "the rebuilt wallet, set aside";
    EXPECT_EQ(namesStartingWith("database.pre-restore-").size(), 1u);
    ASSERT_TRUE(pump([&] { return app().walletState.connected && !app().finishingRepair; }));
    EXPECT_EQ(addresses(), keys);
}

TEST_F(WalletRecoveryNode, RepairChosenInTheDialogEndsWithTheRebuiltWalletOpen) {
    walletWithKeys("wallet.dat");
    app().ensureDaemonController();
    app().daemonController->setSalvageOnNextStart(true);
    ASSERT_TRUE(connected());
    ASSERT_TRUE(app().walletRecoveredDialogOpen);
    const json keys = addresses();

    qt::AppDialogHarness dialogs([&] { app().renderWalletRecoveredDialog(); });
    app().walletDialogItemObserver = dialogs.observer();
    dialogs.press("repair");  // the tool is there: the repair card shows
    EXPECT_EQ(app().walletRecoveryState, wr::kDialogWorking);
    EXPECT_TRUE(app().walletRecoveryWasRebuild);

    waitForResult();
    EXPECT_EQ(app().walletRecoveryState, wr::kDialogDone);
    EXPECT_EQ(app().walletRecoveryOutcome, 0);
    EXPECT_EQ(namesStartingWith("wallet.dat.prerebuild-").size(), 1u) << "the salvaged copy was set aside";
    ASSERT_TRUE(pump([&] { return app().walletState.connected && !app().finishingRepair; }));
    EXPECT_EQ(addresses(), keys) << "the rebuilt wallet is the one in use";

    dialogs.press("done");
    EXPECT_FALSE(app().walletRecoveredDialogOpen);
    EXPECT_FALSE(app().walletRecovered);
}

TEST_F(WalletRecoveryNode, ANodeThatWillNotStopLeavesTheFilesAlone) {
    walletWithKeys("wallet.dat");
    fs::copy_file(nodeDir() / "wallet.dat", nodeDir() / "wallet.1700000000.bak");
    // Someone else's node, deaf to stop requests and signals alike.
    EmbeddedDaemon other;
    {
        qt::ScopedEnv ignoreStop("QUORVEX_SIM_IGNORE_STOP", "2");
        ASSERT_TRUE(other.start(qt::nodeProgram().string()));
    }
    ASSERT_TRUE(qt::waitUntil([] { return EmbeddedDaemon::isDefaultPortInUse(); }));
    ASSERT_TRUE(connected());
    const auto before = keyCounts("wallet.dat");

    app().restoreOriginalWallet();
    waitForResult();
    EXPECT_EQ(app().walletRecoveryState, wr::kDialogFailed);
    EXPECT_EQ(app().walletRecoveryOutcome, 2);
    EXPECT_EQ(app().walletRecoveryDetail, util::tr("wallet_restore_stop_failed"));
    EXPECT_EQ(qt::toastCount(NotificationType::Error, util::tr("wallet_restore_stop_failed")), 1);
    EXPECT_FALSE(app().finishingRepair);
    EXPECT_FALSE(app().daemonRestartInProgress.load());
    EXPECT_EQ(keyCounts("wallet.dat"), before);
    EXPECT_TRUE(namesStartingWith("wallet.dat.salvaged-").empty());
    // The App reconnects to the node that stayed.
    ASSERT_TRUE(connected());
}

TEST_F(WalletRecoveryNode, AnEmptyWalletBesideOneWithKeysRaisesTheWarning) {
    walletWithKeys("wallet2.dat");
    ASSERT_TRUE(connected());
    ASSERT_TRUE(pump([&] { return app().emptyWalletWarningOpen; }, 120));
    EXPECT_FALSE(app().emptyWalletSalvage);
    ASSERT_EQ(app().fundedSiblingWallets.size(), 1u);
    EXPECT_EQ(app().fundedSiblingWallets.front().fileName, "wallet2.dat");
    EXPECT_GE(app().fundedSiblingWallets.front().transparentKeys, 1u);
    EXPECT_GE(app().fundedSiblingWallets.front().shieldedKeys, 1u);
    EXPECT_TRUE(app().walletState.addresses.empty());
}

}  // namespace
}  // namespace quorvex
