// The settings window, the About dialog, the help dialog and the settings
// page's About and Explorer tabs on a real OpenGL context (Xvfb + llvmpipe)
// with the wallet's fonts and theme. Saved as settings_window.png,
// about_dialog.png, faq_dialog.png, settings_about.png and
// settings_explorer.png in the test's HOME for a person to look at.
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
#include "ui/pages/settings/faq_dialog.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tabs.h"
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
        if (pageTab >= 0) {
            ImGui::SetNextWindowPos(ImVec2(16, 16));
            ImGui::SetNextWindowSize(ImVec2(kWidth - 32, kHeight - 32));
            ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            if (pageTab == 4) ui::renderSettingsExplorerTab(&app, ui::settingsPageState());
            else ui::renderSettingsAboutTab(&app, ui::settingsPageState());
            ImGui::End();
        }
        if (app.helpDialogOpen) ui::RenderFaqDialog(&app, &app.helpDialogOpen);
        if (app.settingsWindowOpen) ui::RenderSettingsWindow(&app, &app.settingsWindowOpen);
        if (app.aboutDialogOpen) ui::RenderAboutDialog(&app, &app.aboutDialogOpen);
    }
    std::vector<std::uint8_t> shoot(const char* name) {
        return test::renderAndSaveShot(window, 8, name, [&] { frame(); });
    }

    test::GlTestWindow window;
    App app;
    int pageTab = -1;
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

TEST_F(SettingsDialogsScreenshot, FaqDialogWithOneQuestionOpen) {
    ui::faqDialogState() = ui::FaqDialogState{};
    ui::faqDialogState().expanded["faq_w_gs_2_q"] = true;
    app.helpDialogOpen = true;
    const auto rgba = shoot("faq_dialog.png");
    ASSERT_FALSE(rgba.empty());
    ui::faqDialogState() = ui::FaqDialogState{};
}

TEST_F(SettingsDialogsScreenshot, SettingsPageAboutAndExplorerTabs) {
    ui::settingsPageState() = ui::SettingsPageState{};
    ui::loadSettingsPageState(app.settings.get());
    pageTab = 6;
    shoot("settings_about.png");
    pageTab = 4;
    shoot("settings_explorer.png");
}

}  // namespace
