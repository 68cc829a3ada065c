// The App's dialogs on a real OpenGL context (Xvfb + llvmpipe) with the
// wallet's fonts and theme, saved in the test's HOME for a person to look
// at. The key dialogs: import_key_dialog.png (a shielded key, sweep on, a rescan height),
// import_viewkey_dialog.png (a spending key in the viewing-key dialog),
// export_key_dialog.png (a fetched key) and backup_dialog.png (the overwrite
// question). The wallet dialogs: wallet_recovered_dialog.png (the two
// repair options), wallet_recovery_failed.png, empty_wallet_warning.png
// (funded wallet files beside it) and switch_progress_dialog.png. The seed
// dialogs: seed_backup_dialog.png (24 words), seed_migration_showseed.png
// and seed_migration_confirming.png. The antivirus help:
// antivirus_help_dialog.png. Each is
// checked for content of about the dialog's width.
#include "app/app.h"

#include "../main/gl_wallet_look.h"
#include "../ui/pages/dialog_shot_support.h"
#include "app/lite_first_run.h"
#include "lite_port_fake.h"
#include "test_support.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace quorvex {
namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 720;
constexpr const char* kKey =
    "secret-extended-key-main1qd7dzq3lqqqqpq9fmwwkq0sq5dd5rvlvm0qzjq8k4kpnrcwq2dn2rchvvzf7tqm3sp4";
constexpr const char* kAddress = "zs1demo9x4e2vh7q3l8k0d5m6n2p4r7t9w3y5a8c0e2g4j6l8n0q2s4u6w8y0";

class DialogShots : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "app dialogs")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        app.settings = std::make_unique<Settings>();
        app.walletState.connected = true;
        app.walletState.blocks = 123456;
        AddressInfo z;
        z.address = kAddress;
        app.walletState.zAddresses.push_back(z);
    }

    wallet::LiteWalletPort* firstRunPort = nullptr;

    // Renders the dialogs until the card has settled, saves the picture and
    // returns the widest content row.
    int shoot(const char* name) {
        const std::string path = shotDir + name;
        for (int i = 0; i < 12; ++i) {
            window.render([&] {
                test::drawShotBackdrop(kWidth, kHeight);
                app.renderImportKeyDialog();
                app.renderExportKeyDialog();
                app.renderBackupDialog();
                app.renderWalletSwitchDialogs();
                app.renderWalletRecoveredDialog();
                app.renderEmptyWalletWarning();
                app.renderSeedBackupDialog();
                app.renderSeedMigrationDialog();
                app.renderAntivirusHelp();
                if (firstRunPort) app.renderLiteFirstRunWith(*firstRunPort);
                app.renderReindexConfirm();
                app.renderDaemonUpdatePrompt();
            });
        }
        const std::vector<std::uint8_t> rgba = window.readBackBuffer();
        EXPECT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << "dialog: " << path << "\n";
        int widest = -1;
        for (int y = kHeight / 4; y < 3 * kHeight / 4; y += 8)
            widest = std::max(widest, test::middleRowCardWidth(rgba, kWidth, kHeight, y));
        return widest;
    }

    // Pictures go to the sandbox's HOME; the run itself gets a scratch one.
    const std::string shotDir = test::screenshotPath("");
    test::GlTestWindow window;
    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    App app;
};

TEST_F(DialogShots, KeyDialogs) {
    app.importKeyKind = 0;
    app.importKeyDialogOpen = true;
    window.render([&] { app.renderImportKeyDialog(); });  // the opening's resets
    std::strcpy(app.importKeyInput, kKey);
    std::strcpy(app.importScanHeight, "100000");
    app.sweepEnabled = true;
    EXPECT_GT(shoot("import_key_dialog.png"), 400);
    app.importKeyDialogOpen = false;

    app.importKeyKind = 1;
    app.importKeyDialogOpen = true;
    window.render([&] { app.renderImportKeyDialog(); });
    std::strcpy(app.importKeyInput, kKey);
    EXPECT_GT(shoot("import_viewkey_dialog.png"), 400);
    app.importKeyDialogOpen = false;

    app.exportKeyDialogOpen = true;
    app.exportKeyAddress = kAddress;
    window.render([&] { app.renderExportKeyDialog(); });
    app.onExportKeyResult(app.exportKeyRequestSerial, kKey);
    EXPECT_GT(shoot("export_key_dialog.png"), 400);
    app.exportKeyDialogOpen = false;

    app.backupDialogOpen = true;
    app.backupResultMessage = "A file already exists there — Save again to overwrite it.";
    EXPECT_GT(shoot("backup_dialog.png"), 400);
}

TEST_F(DialogShots, WalletDialogs) {
    app.walletRebuildHelperForTesting = "quorvex-wallet-rebuild";
    app.walletRecoveredDialogOpen = true;
    EXPECT_GT(shoot("wallet_recovered_dialog.png"), 400);
    app.walletRecoveryState = 3;
    app.walletRecoveryWasRebuild = true;
    app.walletRecoveryDetail = "The rebuilt file had no addresses.";
    EXPECT_GT(shoot("wallet_recovery_failed.png"), 400);
    app.walletRecoveredDialogOpen = false;
    app.walletRecoveryState = 0;

    app.emptyWalletWarningOpen = true;
    app.fundedSiblingWallets = {{"wallet-savings.dat", 3, 2}, {"wallet-old.dat", 1, 0}};
    EXPECT_GT(shoot("empty_wallet_warning.png"), 400);
    app.emptyWalletWarningOpen = false;

    app.settings->active_wallet_file = "wallet-savings.dat";
    app.switchFromWallet = "wallet.dat";
    app.walletSwitchPhase.store(1);
    app.switchProgressVisible.store(true);
    EXPECT_GT(shoot("switch_progress_dialog.png"), 200);
}

TEST_F(DialogShots, SeedDialogs) {
    constexpr const char* kWords =
        "able baker charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa quebec "
        "romeo sierra tango uniform victor whiskey xray";
    app.walletState.encryptionStateKnown = true;
    app.seedDialogActions.exportSeedPhrase = [](auto done) { done(true, false, kWords, ""); };
    app.seedBackupDialogOpen = true;
    EXPECT_GT(shoot("seed_backup_dialog.png"), 400);
    app.closeSeedBackupDialog();

    app.seedMigrationDialogOpen = true;
    app.seedMigrationStep = SeedMigrationStep::ShowSeed;
    app.seedMigrationPhrase = kWords;
    app.seedMigrationAddress = kAddress;
    EXPECT_GT(shoot("seed_migration_showseed.png"), 400);

    app.seedMigrationStep = SeedMigrationStep::Confirming;
    app.seedMigrationSweepTxid = std::string(64, 'c');
    app.seedMigrationConfirmations = 1;
    app.seedMigrationRemaining = -1.0;
    EXPECT_GT(shoot("seed_migration_confirming.png"), 400);
    app.closeSeedMigrationDialog();
}

// The help after a pool start blocked by an antivirus program, as its sweep
// surface opens it; Close shuts it.
TEST_F(DialogShots, AntivirusHelp) {
    for (const SweepSurfaceActions& surface : App::namedSweepSurfaces()) {
        if (std::string(surface.id) != "modal-antivirus") continue;
        surface.setup(app);
        EXPECT_GT(shoot("antivirus_help_dialog.png"), 400);
        surface.teardown(app);
        EXPECT_FALSE(app.antivirusHelpOpen);
        return;
    }
    ADD_FAILURE() << "no modal-antivirus surface";
}

// The block-database rebuild confirmation as the sweep opens it, and the
// carried-node update prompt.
TEST_F(DialogShots, ReindexConfirmAndNodeUpdatePrompt) {
    for (const SweepSurfaceActions& surface : App::namedSweepSurfaces()) {
        if (std::string(surface.id) != "modal-block-db-reindex") continue;
        surface.setup(app);
        EXPECT_GT(shoot("reindex_confirm.png"), 400);
        surface.teardown(app);
        EXPECT_FALSE(app.reindexPromptOpen);
    }
    app.daemonUpdatePromptOpen = true;
    EXPECT_GT(shoot("node_update_prompt.png"), 400);
    app.daemonUpdatePromptOpen = false;
}

// The light-wallet first run showing a new wallet's phrase, over a stand-in controller.
TEST_F(DialogShots, LiteFirstRunSeed) {
    test::FakeLitePort port;
    firstRunPort = &port;
    lite_first_run::State& s = lite_first_run::state();
    std::string phrase = test::kFirstRunPhrase;
    lite_first_run::takeSeed(s, phrase, 812000);
    s.step = lite_first_run::Step::ShowSeed;
    EXPECT_GT(shoot("lite_first_run_seed.png"), 400);
    app.resetLiteFirstRunState();
    firstRunPort = nullptr;
}

// The screenshot sweep's seed surfaces, each set up as the sweep does it.
TEST_F(DialogShots, SeedSweepSurfaces) {
    app.walletState.encryptionStateKnown = true;
    app.sweepDemoActive = true;
    int seen = 0;
    for (const SweepSurfaceActions& surface : App::namedSweepSurfaces()) {
        const std::string id = surface.id;
        if (!id.starts_with("modal-seed-") && !id.starts_with("modal-migrate-")) continue;
        SCOPED_TRACE(id);
        ++seen;
        surface.setup(app);
        // The error step has only a short line and Close.
        EXPECT_GT(shoot(("sweep-" + id + ".png").c_str()), id == "modal-migrate-error" ? 150 : 400);
        surface.teardown(app);
        EXPECT_FALSE(app.seedBackupDialogOpen);
        EXPECT_FALSE(app.seedMigrationDialogOpen);
        EXPECT_TRUE(app.seedPhrase.empty());
        EXPECT_TRUE(app.seedMigrationPhrase.empty());
    }
    EXPECT_EQ(seen, 10);
}

}  // namespace
}  // namespace quorvex
