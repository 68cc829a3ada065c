// The settings window and the About dialog on a real OpenGL context (Xvfb +
// llvmpipe) with the wallet's fonts and theme. Saved as settings_window.png
// and about_dialog.png in the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../../main/gl_shot_support.h"
#include "../../../main/gl_wallet_look.h"
#include "../../../main/gl_shot_save.h"
#include "app/app.h"
#include "../dialog_shot_support.h"
#include "ui/pages/settings/about_dialog.h"
#include "ui/pages/settings/settings_window.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1100;
constexpr int kHeight = 900;

class SettingsDialogsScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "settings dialogs"))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        ui::resetSettingsWindowState();
    }
    void TearDown() override { ui::resetSettingsWindowState(); }

    void frame() {
        test::drawShotBackdrop(kWidth, kHeight);
        if (app.settingsWindowOpen) ui::RenderSettingsWindow(&app, &app.settingsWindowOpen);
        if (app.aboutDialogOpen) ui::RenderAboutDialog(&app, &app.aboutDialogOpen);
    }
    std::vector<std::uint8_t> shoot(const char* name) {
        return test::renderAndSaveShot(window, 8, name, [&] { frame(); });
    }

    test::GlTestWindow window;
    App app;
};

TEST_F(SettingsDialogsScreenshot, SettingsWindowGeneralTab) {
    app.settingsWindowOpen = true;
    const auto rgba = shoot("settings_window.png");
    // About 600 wide, standing over the scrim.
    const int card = test::middleRowCardWidth(rgba, kWidth, kHeight);
    EXPECT_GT(card, 520);
    EXPECT_LT(card, 700);
}

TEST_F(SettingsDialogsScreenshot, AboutDialogWithNodeRows) {
    app.walletState.connected = true;
    app.walletState.blocks = 1234;
    app.walletState.peers.resize(8);
    app.aboutDialogOpen = true;
    const auto rgba = shoot("about_dialog.png");
    const int card = test::middleRowCardWidth(rgba, kWidth, kHeight);
    EXPECT_GT(card, 420);
    EXPECT_LT(card, 600);
}

}  // namespace
