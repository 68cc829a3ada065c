// The Node & Security tab and its debug gate on a real OpenGL context (Xvfb +
// llvmpipe) with the wallet's fonts and theme, in a full-size window over a
// page-like backdrop. Saved as settings_node_security.png,
// settings_debug_gate.png and settings_debug_section.png in the test's HOME
// for a person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../../main/gl_shot_support.h"
#include "../../../main/gl_wallet_look.h"
#include "../../../main/gl_shot_save.h"
#include "../dialog_shot_support.h"
#include "app/app.h"
#include "ui/pages/settings/settings_node_tab.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tabs.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1100;
constexpr int kHeight = 760;

class SettingsNodeScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "settings node"))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        ui::settingsPageState() = ui::SettingsPageState{};
        ui::resetSettingsNodeTabState();
        ui::loadSettingsPageState(app.settings.get());
        // A connected, encrypted and unlocked wallet on a recent node.
        app.walletState.connected = true;
        app.walletState.encrypted = true;
        app.walletState.locked = false;
        app.walletState.version = 1030000;
        app.connectionConfig.rpcuser = "quorvexrpc";
        app.connectionConfig.rpcpassword = "not-shown";
        ui::settingsPageState().rpcDetailsOpen = true;
        ui::settingsPageState().poolHosting = true;
    }
    void TearDown() override { ui::resetSettingsNodeTabState(); }

    void frame() {
        test::drawShotBackdrop(kWidth, kHeight);
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        ImGui::SetNextWindowSize(ImVec2(kWidth - 32, kHeight - 32));
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::renderSettingsNodeTab(&app, ui::settingsPageState());
        ImGui::End();
        ui::renderNodeConfirmations(&app, ui::settingsPageState());
    }

    test::GlTestWindow window;
    App app;
};

TEST_F(SettingsNodeScreenshot, NodeAndSecurityTab) {
    const auto dark = test::renderAndSaveShot(window, 8, "settings_node_security.png", [&] { frame(); });
    // The whole tab fits the window, nothing cut at its bottom.
    test::expectWindowWhole("settings", kWidth, kHeight);
    // The tab's texts are drawn, in the theme's text colour.
    const test::ShotWindow tab = test::shotWindow("settings");
    EXPECT_GT(test::pixelsNear(dark, kWidth, tab.min, ImVec2(tab.max.x, tab.contentBottom), test::themeTextColour(), 40),
              1500);
}

TEST_F(SettingsNodeScreenshot, DebugGate) {
    app.walletState.encrypted = true;
    ui::setSettingsDebugUnlocked(true);
    const auto rgba = test::renderAndSaveShot(window, 8, "settings_debug_gate.png", [&] { frame(); });
    EXPECT_TRUE(ui::settingsNodeTabState().gate.open);
    // The gate's card stands whole over the scrim, a dialog's width.
    test::expectWindowWhole("##OverlayDialogContent", kWidth, kHeight);
    const test::ShotWindow card = test::shotWindow("##OverlayDialogContent");
    const int middle = static_cast<int>((card.min.y + card.max.y) * 0.5f);
    const int width = test::middleRowCardWidth(rgba, kWidth, kHeight, middle);
    EXPECT_GT(width, 300);
    EXPECT_LT(width, kWidth - 100);
}

TEST_F(SettingsNodeScreenshot, DebugSectionWithAChangedCategory) {
    ui::SettingsNodeTabState& tab = ui::settingsNodeTabState();
    tab.verifiedThisRun = true;
    tab.debugExpanded = true;
    tab.categoriesChanged = true;
    ui::settingsPageState().debugCategories = {"net", "rpc"};
    ui::settingsPageState().rpcDetailsOpen = false;
    app.walletState.version = 1020000;  // no pool card: the section fits
    const auto rgba = test::renderAndSaveShot(window, 8, "settings_debug_section.png", [&] { frame(); });
    EXPECT_TRUE(ui::settingsNodeTabState().debugExpanded);
    // The open section with its restart line fits the window, nothing cut below.
    test::expectWindowWhole("settings", kWidth, kHeight);
    // The section's texts are drawn inside the window.
    const test::ShotWindow shown = test::shotWindow("settings");
    ASSERT_TRUE(shown.found);
    EXPECT_GT(test::pixelsNear(rgba, kWidth, shown.min, shown.max, test::themeTextColour(), 40), 1500);
}

}  // namespace
