// The settings page's Wallet and Backup & Data tabs on a real OpenGL context
// (Xvfb + llvmpipe) with the wallet's fonts and theme, each in a full-size
// window over a page-like backdrop. Saved as settings_wallet.png,
// settings_backup.png, settings_wallet_narrow.png and settings_clear_ztx.png
// in the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../../main/gl_shot_support.h"
#include "../../main/gl_wallet_look.h"
#include "../../main/gl_shot_save.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tabs.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1100;
constexpr int kHeight = 640;

class SettingsTabsScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "settings tabs"))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        ui::settingsPageState() = ui::SettingsPageState{};
        ui::loadSettingsPageState(app.settings.get());
        ui::setSettingsItemObserverForTesting([this](const char* name) {
            const std::string item = name;
            if (item == "##migrate") migrateRect = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
            if (item == "##wclear") clearRect = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
        });
    }
    void TearDown() override { ui::setSettingsItemObserverForTesting({}); }

    // pageWidth: the page's width, as a narrow window with the sidebar leaves it.
    void frame(int tab, float pageWidth = kWidth - 32) {
        test::drawShotBackdrop(kWidth, kHeight);
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        ImGui::SetNextWindowSize(ImVec2(pageWidth, kHeight - 32));
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        if (tab == 1) ui::renderSettingsWalletTab(&app, ui::settingsPageState());
        else ui::renderSettingsBackupTab(&app, ui::settingsPageState());
        ImGui::End();
        ui::renderClearZtxConfirm(&app, ui::settingsPageState());
    }

    std::vector<std::uint8_t> shoot(int tab, const char* name, float pageWidth = kWidth - 32) {
        return test::renderAndSaveShot(window, 8, name, [&] { frame(tab, pageWidth); });
    }

    test::GlTestWindow window;
    App app;
    struct Rect {
        ImVec2 min, max;
    };
    Rect migrateRect{};
    Rect clearRect{};
};

TEST_F(SettingsTabsScreenshot, WalletTab) {
    app.autoShieldStatusKnown = true;
    app.nodeAutoShield = true;
    app.nodeAutoShieldAddress = "zs1qv8autoshieldtargetaddress0f3k9xw7m2";
    const auto rgba = shoot(1, "settings_wallet.png");
    // The left card, shorter in content, is drawn down to the right one's
    // bottom: under the last tool tile both columns show card, not backdrop.
    ASSERT_GT(clearRect.max.y, 0.0f);
    const int inCard = static_cast<int>(clearRect.max.y) + 4;
    const int below = inCard + 40;
    for (int x : {kWidth / 4, kWidth * 3 / 4}) {
        const test::Pixel card = test::pixelAt(rgba, kWidth, x, inCard);
        const test::Pixel backdrop = test::pixelAt(rgba, kWidth, x, below);
        EXPECT_GT(std::abs(card.b - backdrop.b), 12) << "x " << x;
    }
}

TEST_F(SettingsTabsScreenshot, BackupTabWithMigrationHint) {
    app.walletSeedStatus = WalletSeedStatus::Legacy;
    const auto hinted = shoot(2, "settings_backup.png");
    app.walletSeedStatus = WalletSeedStatus::Seed;
    for (int i = 0; i < 3; ++i) window.render([&] { frame(2); });
    const auto plain = window.readBackBuffer();
    // The outlines change the band just above the migrate tile, and only there.
    ASSERT_GT(migrateRect.max.x, migrateRect.min.x);
    const int x = static_cast<int>((migrateRect.min.x + migrateRect.max.x) * 0.5f);
    int changed = 0;
    for (int y = static_cast<int>(migrateRect.min.y) - 8; y < static_cast<int>(migrateRect.min.y); ++y)
        changed += test::shotLuma(hinted, kWidth, x, y) != test::shotLuma(plain, kWidth, x, y);
    EXPECT_GE(changed, 2);
    const int farX = kWidth - 60;  // the export card, far from the tile
    const int farY = static_cast<int>(migrateRect.min.y);
    EXPECT_EQ(test::shotLuma(hinted, kWidth, farX, farY), test::shotLuma(plain, kWidth, farX, farY));
}

TEST_F(SettingsTabsScreenshot, NarrowWalletTabWithClearHistoryConfirmation) {
    shoot(1, "settings_wallet_narrow.png", 720.0f);
    ui::settingsPageState().confirmClearZtx = true;
    const auto rgba = shoot(1, "settings_clear_ztx.png", 720.0f);
    // The confirmation's card, about 480 wide, stands over the scrim.
    const int card = test::middleRowCardWidth(rgba, kWidth, kHeight);
    EXPECT_GT(card, 400);
    EXPECT_LT(card, 560);
    ui::settingsPageState().confirmClearZtx = false;
}

}  // namespace
