// The settings page on its Appearance tab with the advanced effects open, on
// a real OpenGL context (Xvfb + llvmpipe) with the wallet's fonts and theme.
// Saved as settings_appearance.png in the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "../../main/gl_shot_save.h"
#include "app/app.h"
#include "dialog_shot_support.h"
#include "ui/pages/settings/settings_page.h"
#include "ui/pages/settings/settings_page_state.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

constexpr int kWidth = 1000;
constexpr int kHeight = 760;

class SettingsScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "settings page"))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        ui::resetSettingsPageState();
        app.settings = std::make_unique<Settings>();
        app.settings->blur_multiplier = 0.5f;
        app.settings->noise_opacity = 0.3f;
        app.settings->ui_opacity = 0.8f;
    }
    void TearDown() override { ui::resetSettingsPageState(); }

    void frame() {
        test::drawShotBackdrop(kWidth, kHeight);
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        ImGui::SetNextWindowSize(ImVec2(kWidth - 32, kHeight - 32));
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderSettingsPage(&app);
        ImGui::End();
    }

    std::vector<std::uint8_t> shoot(const char* name) {
        return test::renderAndSaveShot(window, 8, name, [&] { frame(); });
    }

    test::GlTestWindow window;
    App app;
};

TEST_F(SettingsScreenshot, AppearanceTabWithAdvancedEffects) {
    ui::settingsPageState().advancedEffectsOpen = true;
    const std::vector<std::uint8_t> rgba = shoot("settings_appearance.png");
    const ui::SettingsPageLayout& l = ui::settingsPageLayout();
    EXPECT_EQ(l.pillRows, 1);
    // The active pill's fill stands out from the inactive one beside it.
    const auto luma = [&](const ImVec2& min, const ImVec2& max) {
        return test::shotLuma(rgba, kWidth, static_cast<int>(min.x + 4), static_cast<int>((min.y + max.y) * 0.5f));
    };
    EXPECT_NE(luma(l.pillMin[0], l.pillMax[0]), luma(l.pillMin[1], l.pillMax[1]));
}

}  // namespace
