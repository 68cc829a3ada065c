// The whole seed-wallet migration against the App's own simulated node on
// the default RPC port, with the isolated node on the ports above it (the
// test runs in its own network namespace): a funded wallet without a seed
// phrase gets a new seed wallet, its coins are swept there, the program
// "restarts" while the sweep is pending and picks it up from the settings,
// the sweep is mined and the new wallet adopted with a rescan. The same
// walked through the migration dialog's buttons, after which the backup
// dialog shows the new wallet's 24 words.
#include "app_own_sim_node.h"

#include "app_dialog_harness.h"

#include "../daemon/node_test_support.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "rpc/rpc_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
namespace rules = seed_migration_rules;
using daemon::EmbeddedDaemon;
using json = nlohmann::json;
using Step = SeedMigrationStep;

class SeedMigrationNode : public qt::OwnSimNode {
protected:
    void TearDown() override {
        EXPECT_TRUE(qt::waitUntil(
            [&] { return !app().tasks.isRunning(rules::kTaskCreate) && !app().tasks.isRunning(rules::kTaskAdopt); }, 120));
    }

    // The App's seed-migration steps.
    void frameSteps() override {
        app().processSeedMigrationResults();
        app().stepSeedMigrationPoll(0.05f);
    }

    // A wallet made before seed phrases (the App's node makes seed wallets).
    static void legacyWallet() {
        walletFromOwnNode("wallet.dat", {}, [](qt::simnode::SimNode& maker) {
            maker.call("z_getnewaddress");
            maker.call("sim_mine", {1});
        });
    }

    json call(const std::string& method, const json& params = json::array()) {
        return app().rpcClient->call(method, params);
    }

    // What a restart leaves: the settings file; nothing of the App's memory.
    void restartProgram() {
        app().seedMigrationDialogOpen = false;
        app().seedMigrationStep = Step::Intro;
        app().seedMigrationAddress.clear();
        app().seedMigrationTempDir.clear();
        app().sendCallbacks.clear();
        app().pendingOperationIds.clear();
        app().settings = std::make_unique<Settings>();
        ASSERT_TRUE(app().settings->load());
    }

    qt::ScopedEnv control_{"QUORVEX_SIM_CONTROL", "1"};
    qt::ScopedEnv opPace_{"QUORVEX_SIM_OP_MS", "3000"};
};

TEST_F(SeedMigrationNode, AFundedLegacyWalletEndsAsASeedWalletWithItsCoins) {
    legacyWallet();
    ASSERT_TRUE(connected());
    const std::string source = call("z_getnewaddress").get<std::string>();
    call("sim_credit", json::array({source, "3.0"}));
    call("getnewaddress");

    app().seedMigrationDialogOpen = true;
    app().beginSeedMigrationPrecheck();
    ASSERT_TRUE(pump([&] { return app().seedMigrationPrecheck != SeedMigrationPrecheck::Checking; }));
    ASSERT_EQ(app().seedMigrationPrecheck, SeedMigrationPrecheck::Legacy);

    // Stage 1: the new wallet, made by the isolated node.
    app().beginCreateSeedWallet();
    EXPECT_EQ(app().seedMigrationStep, Step::Creating);
    ASSERT_TRUE(pump([&] { return app().seedMigrationStep != Step::Creating; }, 180)) << app().seedMigrationMessage;
    ASSERT_EQ(app().seedMigrationStep, Step::ShowSeed) << app().seedMigrationMessage;
    const std::string dest = app().seedMigrationAddress;
    EXPECT_TRUE(dest.starts_with("zs"));
    EXPECT_FALSE(app().seedMigrationPhrase.empty());
    EXPECT_TRUE(fs::exists(fs::path(app().seedMigrationTempDir) / "QUORVEX" / "wallet.dat"));
    EXPECT_TRUE(app().settings->seed_migration_pending);

    app().seedMigrationBackedUp = true;
    app().continueSeedMigrationToSweep();
    EXPECT_TRUE(app().seedMigrationPhrase.empty());
    ASSERT_TRUE(pump([&] { return app().seedMigrationBalanceKnown; }));
    EXPECT_DOUBLE_EQ(app().seedMigrationBalance, 3.0);

    // Stage 2: the sweep; the program closes while its operation runs.
    app().beginSweepToSeedWallet();
    ASSERT_TRUE(pump([&] { return !app().settings->seed_migration_sweep_opid.empty(); }));
    EXPECT_EQ(app().seedMigrationStep, Step::Sweeping);
    restartProgram();
    app().resumePendingSweepCheck();
    EXPECT_EQ(app().seedMigrationStep, Step::Sweeping);
    EXPECT_EQ(app().seedMigrationMessage, rules::kCheckingPrevious);
    EXPECT_EQ(app().seedMigrationAddress, dest);
    ASSERT_TRUE(pump([&] { return app().seedMigrationStep != Step::Sweeping; })) << app().seedMigrationMessage;
    ASSERT_EQ(app().seedMigrationStep, Step::Confirming) << app().seedMigrationMessage;
    EXPECT_FALSE(app().settings->seed_migration_sweep_txid.empty());

    call("sim_mine", json::array({1}));
    ASSERT_TRUE(pump([&] { return app().seedMigrationConfirmations > 0 && app().seedMigrationRemaining >= 0.0; }));
    EXPECT_DOUBLE_EQ(app().seedMigrationRemaining, 0.0);

    // Adoption: the node comes back on the new wallet and rescans.
    const std::string tempDir = app().seedMigrationTempDir;
    ASSERT_FALSE(tempDir.empty());
    app().beginAdoptSeedWallet();
    EXPECT_EQ(app().seedMigrationStep, Step::Adopting);
    EXPECT_TRUE(app().daemonRestartInProgress.load());
    ASSERT_TRUE(pump([&] { return app().seedMigrationStep != Step::Adopting; }, 180)) << app().seedMigrationMessage;
    ASSERT_EQ(app().seedMigrationStep, Step::Done) << app().seedMigrationMessage;
    EXPECT_EQ(app().seedMigrationMessage, "");
    EXPECT_FALSE(app().settings->seed_migration_pending);
    EXPECT_EQ(namesStartingWith("wallet.dat.legacy-migrated-").size(), 1u);
    EXPECT_FALSE(fs::exists(tempDir));
    EXPECT_TRUE(app().daemonController->daemon()->lastCommandLine().find("-rescan") != std::string::npos);

    ASSERT_TRUE(connected());
    ASSERT_TRUE(pump([&] { return !app().walletState.rescanning; }));
    EXPECT_TRUE(call("z_exportmnemonic").contains("mnemonic")) << "a seed wallet now";
    ASSERT_TRUE(pump([&] { return rules::totalOf(call("z_gettotalbalance")).value_or(0.0) > 0.0; }));
    EXPECT_DOUBLE_EQ(rules::balanceOf(call("z_gettotalbalance")), 3.0 - rules::kDustLimit);
}


// The migration driven through the dialogs, drawn in a headless ImGui.
class SeedMigrationDialogNode : public SeedMigrationNode {
protected:
    void frameSteps() override {
        SeedMigrationNode::frameSteps();
        dialogs.frames(1);
    }

    qt::AppDialogHarness dialogs{[this] {
        app().renderSeedBackupDialog();
        app().renderSeedMigrationDialog();
    }};
};

TEST_F(SeedMigrationDialogNode, ALegacyWalletMigratesThroughTheDialog) {
    legacyWallet();
    ASSERT_TRUE(connected());
    const std::string source = call("z_getnewaddress").get<std::string>();
    call("sim_credit", json::array({source, "2.0"}));
    app().seedDialogItemObserver = dialogs.observer();

    app().resumePendingSweepCheck();
    ASSERT_TRUE(pump([&] { return app().seedMigrationPrecheck != SeedMigrationPrecheck::Checking; }));
    ASSERT_EQ(app().seedMigrationPrecheck, SeedMigrationPrecheck::Legacy);

    dialogs.press("create");
    ASSERT_TRUE(pump([&] { return app().seedMigrationStep != Step::Creating; }, 180)) << app().seedMigrationMessage;
    ASSERT_EQ(app().seedMigrationStep, Step::ShowSeed) << app().seedMigrationMessage;
    const std::string newPhrase = app().seedMigrationPhrase;
    EXPECT_TRUE(dialogs.shown("word24"));
    EXPECT_FALSE(dialogs.shown("word25"));
    EXPECT_TRUE(dialogs.disabled("continue"));
    dialogs.press("backedup");
    dialogs.press("continue");
    EXPECT_TRUE(app().seedMigrationPhrase.empty());

    ASSERT_TRUE(pump([&] { return app().seedMigrationBalanceKnown; }));
    EXPECT_DOUBLE_EQ(app().seedMigrationBalance, 2.0);
    dialogs.press("sweepall");
    ASSERT_TRUE(pump([&] { return app().seedMigrationStep != Step::Sweeping && app().seedMigrationStep != Step::Sweep; }))
        << app().seedMigrationMessage;
    ASSERT_EQ(app().seedMigrationStep, Step::Confirming) << app().seedMigrationMessage;
    EXPECT_FALSE(dialogs.shown("adopt")) << "not mined yet";

    call("sim_mine", json::array({1}));
    ASSERT_TRUE(pump([&] { return app().seedMigrationConfirmations > 0 && app().seedMigrationRemaining >= 0.0; }));
    dialogs.press("adopt");
    ASSERT_TRUE(pump([&] { return app().seedMigrationStep != Step::Adopting; }, 180)) << app().seedMigrationMessage;
    ASSERT_EQ(app().seedMigrationStep, Step::Done) << app().seedMigrationMessage;
    dialogs.press("done");
    EXPECT_FALSE(app().seedMigrationDialogOpen);

    // The wallet now has a seed phrase: the backup dialog shows the new words.
    ASSERT_TRUE(connected());
    ASSERT_TRUE(pump([&] { return !app().walletState.rescanning; }));
    app().seedBackupDialogOpen = true;
    ASSERT_TRUE(pump([&] { return app().seedRequested && !app().seedLoading; }));
    EXPECT_EQ(app().seedPhrase, newPhrase) << app().seedBackupStatus;
    EXPECT_FALSE(app().seedNoMnemonic);
    EXPECT_TRUE(dialogs.shown("word24"));
}

}  // namespace
}  // namespace quorvex
