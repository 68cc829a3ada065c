// The settings window, the About dialog, the help dialog and the settings
// page's About and Explorer tabs on a real OpenGL context (Xvfb + llvmpipe)
// with the wallet's fonts and theme. Saved as settings_window.png,
// about_dialog.png, faq_dialog.png, settings_about.png and
// settings_explorer.png in the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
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

// The window, the backdrop and the rows that the width checks read all share this size. frame()
// fits the page window inside it with a 16-pixel margin on each side.
constexpr int kWidth = 1100;
constexpr int kHeight = 900;

// Each test sets flags on app and then calls shoot(), which draws frames and saves one image.
// pageTab chooses whether the settings page window is drawn under the dialogs as well.
class SettingsDialogsScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a GL 3.3 core context the test is skipped rather than failed, so a machine
        // without that context still passes.
        if (!window.open(kWidth, kHeight, "settings dialogs"))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        // The settings window keeps state outside app. It is reset here and again in TearDown so
        // that one test's window state never reaches the next test.
        ui::resetSettingsWindowState();
    }
    void TearDown() override { ui::resetSettingsWindowState(); }

    void frame() {
        test::drawShotBackdrop(kWidth, kHeight);
        // pageTab stays -1 unless the tabs test sets it. When it is set, 4 draws the Explorer tab
        // and any other value (6 in that test) draws the About tab.
        if (pageTab >= 0) {
            ImGui::SetNextWindowPos(ImVec2(16, 16));
            ImGui::SetNextWindowSize(ImVec2(kWidth - 32, kHeight - 32));
            ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            if (pageTab == 4) ui::renderSettingsExplorerTab(&app, ui::settingsPageState());
            else ui::renderSettingsAboutTab(&app, ui::settingsPageState());
            ImGui::End();
        }
        // Each dialog is drawn only while its flag in app is set. It gets that flag's address, so
        // closing the dialog can clear it.
        if (app.helpDialogOpen) ui::RenderFaqDialog(&app, &app.helpDialogOpen);
        if (app.settingsWindowOpen) ui::RenderSettingsWindow(&app, &app.settingsWindowOpen);
        if (app.aboutDialogOpen) ui::RenderAboutDialog(&app, &app.aboutDialogOpen);
    }
    std::vector<std::uint8_t> shoot(const char* name) {
        // The returned RGBA bytes are what the width and pixel checks read, and the same frames
        // are saved under name.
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
    // The About card is expected to be narrower than the settings window: between 420 and 600
    // pixels on the middle row.
    const int card = test::middleRowCardWidth(rgba, kWidth, kHeight);
    EXPECT_GT(card, 420);
    EXPECT_LT(card, 600);
}

TEST_F(SettingsDialogsScreenshot, FaqDialogWithOneQuestionOpen) {
    // The FAQ state lives outside app. It is cleared here and again at the end so the expanded
    // question does not stay open for later tests.
    ui::faqDialogState() = ui::FaqDialogState{};
    // One question is expanded by its key before the first frame, so the shot holds its answer as
    // well as the list.
    ui::faqDialogState().expanded["faq_w_gs_2_q"] = true;
    app.helpDialogOpen = true;
    const auto rgba = shoot("faq_dialog.png");
    // The card stands whole in the window, over the scrim, with its text.
    test::expectWindowWhole("##OverlayDialogContent", kWidth, kHeight);
    const test::ShotWindow card = test::shotWindow("##OverlayDialogContent");
    EXPECT_GT(card.max.x - card.min.x, 400.0f);
    // This counts pixels within 40 of the theme's text colour inside the card. More than 1500
    // means text was drawn, not just an empty card.
    EXPECT_GT(test::pixelsNear(rgba, kWidth, card.min, card.max, test::themeTextColour(), 40), 1500);
    ui::faqDialogState() = ui::FaqDialogState{};
}

TEST_F(SettingsDialogsScreenshot, SettingsPageAboutAndExplorerTabs) {
    ui::settingsPageState() = ui::SettingsPageState{};
    ui::loadSettingsPageState(app.settings.get());
    // Tab 6 and then tab 4 are shot in turn with the same fixture, each saved under its own name.
    // The page state is loaded from settings once, before both.
    for (const auto& [tab, name] : {std::pair{6, "settings_about.png"}, std::pair{4, "settings_explorer.png"}}) {
        pageTab = tab;
        const auto rgba = shoot(name);
        // All of the tab inside the window, and its texts drawn.
        test::expectWindowWhole("settings", kWidth, kHeight);
        const test::ShotWindow page = test::shotWindow("settings");
        // A content bottom more than 120 pixels below the window's top means the tab laid out more
        // than a heading.
        EXPECT_GT(page.contentBottom, page.min.y + 120.0f) << name;
        EXPECT_GT(test::pixelsNear(rgba, kWidth, page.min, ImVec2(page.max.x, page.contentBottom),
                                   test::themeTextColour(), 40),
                  800)
            << name;
    }
}

}  // namespace
