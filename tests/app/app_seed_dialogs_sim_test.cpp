// The seed dialogs against a simulated node in a headless ImGui: a seed
// wallet's 24 words in the backup dialog and its saved file, and the
// migration dialog's answer for a node without the seed-phrase method.
#include "app_sim_fixture.h"

#include "app_dialog_harness.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "util/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;

// Each test configures the simulated node through sim.node() (its args and env) before startNode,
// and the harness draws both seed dialogs on every frame it is asked for.
class SeedDialogsSim : public ::testing::Test {
protected:
    // Starts a connection attempt and pumps App frames until the wallet reports connected and no
    // attempt is still in flight, so the dialogs see a settled connection.
    bool connect() {
        sim.app.tryConnect();
        return sim.pumpUntil([&] { return sim.app.walletState.connected && !sim.app.connectInFlight; });
    }
    // App frames with the dialogs drawn, until done holds.
    bool pump(const std::function<bool()>& done) {
        // The dialogs are drawn before done is tested on each pumped frame, so a dialog that sends
        // its request while rendering gets the chance to.
        return sim.pumpUntil([&] {
            dialogs.frames(1);
            return done();
        });
    }

    qt::AppSim sim;
    qt::AppDialogHarness dialogs{[this] {
        sim.app.renderSeedBackupDialog();
        sim.app.renderSeedMigrationDialog();
    }};
};

TEST_F(SeedDialogsSim, ASeedWalletShowsItsTwentyFourWordsAndSavesThem) {
    // -usemnemonic=1 gives the node a seed wallet; the expected phrase comes straight from the
    // node's z_exportmnemonic and is then compared with what the dialog loaded.
    sim.node().args.push_back("-usemnemonic=1");
    ASSERT_TRUE(sim.startNode());
    ASSERT_TRUE(connect());
    sim.app.seedDialogItemObserver = dialogs.observer();
    sim.app.seedBackupDialogOpen = true;
    ASSERT_TRUE(pump([&] { return !sim.app.seedLoading && sim.app.seedRequested; }));
    const std::string phrase = sim.node().call("z_exportmnemonic")["mnemonic"].get<std::string>();
    ASSERT_EQ(sim.app.seedPhrase, phrase) << sim.app.seedBackupStatus;
    EXPECT_TRUE(dialogs.shown("word24"));
    EXPECT_FALSE(dialogs.shown("word25"));

    // Save writes the phrase plus one line end, and the file must carry mode 0600 (read and write
    // for the owner only).
    dialogs.press("save");
    const fs::path file = fs::path(util::Platform::getConfigDir()) / "quorvex-seed-backup.txt";
    EXPECT_EQ(qt::readFile(file), phrase + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    dialogs.press("close");
    EXPECT_TRUE(sim.app.seedPhrase.empty());
}

TEST_F(SeedDialogsSim, ANodeWithoutTheSeedMethodIsTooOldToMigrate) {
    sim.node().args.push_back("-usemnemonic=1");
    // With this variable the node lacks the seed-phrase method, so the precheck must settle at
    // NodeTooOld and the intro offers Close but not Create.
    sim.node().env["QUORVEX_SIM_TOO_OLD"] = "1";
    ASSERT_TRUE(sim.startNode());
    ASSERT_TRUE(connect());
    sim.app.seedDialogItemObserver = dialogs.observer();
    // This call starts the precheck; the pump then waits for it to leave Checking.
    sim.app.resumePendingSweepCheck();
    ASSERT_TRUE(pump([&] { return sim.app.seedMigrationPrecheck != SeedMigrationPrecheck::Checking; }));
    EXPECT_EQ(sim.app.seedMigrationPrecheck, SeedMigrationPrecheck::NodeTooOld);
    EXPECT_TRUE(dialogs.shown("close"));
    EXPECT_FALSE(dialogs.shown("create"));
}

}  // namespace
}  // namespace quorvex
