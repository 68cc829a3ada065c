// The whole seed-wallet migration against the App's own simulated node on
// the default RPC port, with the isolated node on the ports above it (the
// test runs in its own network namespace): a funded wallet without a seed
// phrase gets a new seed wallet, its coins are swept there, the program
// "restarts" while the sweep is pending and picks it up from the settings,
// the sweep is mined and the new wallet adopted with a rescan.
#include "app_sim_fixture.h"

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

class SeedMigrationNode : public ::testing::Test {
protected:
    void SetUp() override {
        qt::disableCoreFiles();
        ASSERT_FALSE(EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        app().walletSwitchPauses = {800, 12, 50, 5};
    }

    void TearDown() override {
        EXPECT_TRUE(qt::waitUntil(
            [&] { return !app().tasks.isRunning(rules::kTaskCreate) && !app().tasks.isRunning(rules::kTaskAdopt); }, 120));
    }

    App& app() { return sim_.app; }

    // A wallet made before seed phrases, by a node of its own (the App's node
    // makes seed wallets); its chain comes along.
    static void legacyWallet() {
        qt::TempDir scratch;
        qt::simnode::SimNode maker(scratch / "maker");
        ASSERT_TRUE(maker.start());
        maker.call("z_getnewaddress");
        maker.call("sim_mine", {1});
        maker.stop();
        const fs::path dir = qt::AppSim::nodeDir();
        fs::create_directories(dir / "blocks");
        fs::copy_file(maker.dir() / "wallet.dat", dir / "wallet.dat", fs::copy_options::overwrite_existing);
        fs::copy_file(maker.dir() / "blocks" / "simchain.json", dir / "blocks" / "simchain.json",
                      fs::copy_options::overwrite_existing);
    }

    // Frames with the App's seed-migration steps.
    bool pump(const std::function<bool()>& done, int seconds = 120) {
        return sim_.pumpUntil(
            [&] {
                app().processSeedMigrationResults();
                app().stepSeedMigrationPoll(0.05f);
                return done();
            },
            seconds);
    }

    bool connected() {
        return pump([&] { return app().walletState.connected && !app().walletState.warmingUp; });
    }

    json call(const std::string& method, const json& params = json::array()) {
        return app().rpcClient->call(method, params);
    }

    static std::vector<std::string> namesStartingWith(const std::string& prefix) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(qt::AppSim::nodeDir())) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(prefix)) names.push_back(name);
        }
        return names;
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

    qt::ScopedEnv noWarmup_{"QUORVEX_SIM_WARMUP_MS", "0"};
    qt::ScopedEnv control_{"QUORVEX_SIM_CONTROL", "1"};
    qt::ScopedEnv opPace_{"QUORVEX_SIM_OP_MS", "3000"};
    qt::AppSim sim_;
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

}  // namespace
}  // namespace quorvex
