// The migration dialog driven by its buttons on the App's own simulated node
// (default RPC port, the isolated node on the ports above it; the test runs
// in its own network namespace): a funded wallet without a seed phrase is
// walked through create, show seed, sweep, confirm and adopt, and afterwards
// the backup dialog shows the new wallet's 24 words.
#include "app_own_sim_node.h"

#include "app_dialog_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
namespace rules = seed_migration_rules;
using json = nlohmann::json;
using Step = SeedMigrationStep;

class SeedDialogsNode : public qt::OwnSimNode {
protected:
    void TearDown() override {
        EXPECT_TRUE(qt::waitUntil(
            [&] { return !app().tasks.isRunning(rules::kTaskCreate) && !app().tasks.isRunning(rules::kTaskAdopt); }, 120));
    }

    void frameSteps() override {
        app().processSeedMigrationResults();
        app().stepSeedMigrationPoll(0.05f);
        dialogs.frames(1);
    }

    json call(const std::string& method, const json& params = json::array()) {
        return app().rpcClient->call(method, params);
    }

    qt::ScopedEnv control_{"QUORVEX_SIM_CONTROL", "1"};
    qt::AppDialogHarness dialogs{[this] {
        app().renderSeedBackupDialog();
        app().renderSeedMigrationDialog();
    }};
};

TEST_F(SeedDialogsNode, ALegacyWalletMigratesThroughTheDialog) {
    walletFromOwnNode("wallet.dat", {}, [](qt::simnode::SimNode& maker) {
        maker.call("z_getnewaddress");
        maker.call("sim_mine", {1});
    });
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
