// The sidebar on a real OpenGL context (Xvfb + llvmpipe) with the wallet's
// fonts, the built-in schema and the "dark" theme: expanded with its section
// labels and as an icon rail, both with a History badge of 3 and the mining
// dot. Saved as sidebar_expanded.png and sidebar_rail.png in the test's HOME
// (or QUORVEX_SIDEBAR_SHOT_DIR) for a person to look at, and checked for
// their main parts.
#include "app/app.h"
#include "app/app_sidebar.h"

#include "../main/gl_test_window.h"
#include "test_support.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 420;
constexpr int kHeight = 660;

struct Pixel {
    int r, g, b;
};

class SidebarScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window_.open(kWidth, kHeight, "sidebar")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        const char* source = std::getenv("QUORVEX_SOURCE_DIR");
        ASSERT_TRUE(source && *source);
        ui::UISchema& schema = ui::UISchema::instance();
        ASSERT_TRUE(schema.loadFromString(std::string(ui::builtinUiSchemaText()), "embedded"));
        ASSERT_TRUE(schema.mergeOverlay((fs::path(source) / "res/themes/dark.toml").string()));
        GLint maxTexture = 0;
        window_.gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
        ui::Typography::instance().setMaxTextureSize(maxTexture);
        ASSERT_TRUE(ui::Typography::instance().load(ImGui::GetIO(), 1.0f));
        ui::applyColorsToImGui(schema);
        ui::Layout::refreshTokens();
        ui::detail::ResetOverlayState();
        status_.pendingTxCount = 3;
        status_.miningActive = true;
    }

    // Draws the sidebar a few frames at a width and saves the last one.
    std::vector<std::uint8_t> shoot(float width, bool collapsed, const char* name) {
        auto ui = [&] {
            const ImU32 background = ui::GetColorScheme().background;
            ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), background);
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            ImGui::PopStyleVar();
            geometry_ = sidebarGeometry(ImGui::GetCursorScreenPos(), width, kHeight, collapsed);
            app_.renderSidebar(page_, width, kHeight, status_, collapsed, false);
            ImGui::End();
        };
        for (int i = 0; i < 4; ++i) window_.render(ui);
        std::vector<std::uint8_t> rgba = window_.readBackBuffer();

        std::string dir = home_;
        if (const char* env = std::getenv("QUORVEX_SIDEBAR_SHOT_DIR"); env && *env) dir = env;
        const std::string shot = (fs::path(dir) / name).string();
        EXPECT_NE(stbi_write_png(shot.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << "sidebar: " << shot << "\n";
        return rgba;
    }

    static Pixel at(const std::vector<std::uint8_t>& rgba, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }

    static Pixel rgbOf(ImU32 c) {
        return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
    }

    // Pixels of about this colour inside a rectangle.
    static int count(const std::vector<std::uint8_t>& rgba, const ImVec2& min, const ImVec2& max, const Pixel& c,
                     int tolerance = 24) {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(min.y)); y < std::min(kHeight, static_cast<int>(max.y)); ++y)
            for (int x = std::max(0, static_cast<int>(min.x)); x < std::min(kWidth, static_cast<int>(max.x)); ++x) {
                const Pixel p = at(rgba, x, y);
                if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance)
                    ++n;
            }
        return n;
    }

    // Pixels that differ from the page background inside a rectangle.
    static int marked(const std::vector<std::uint8_t>& rgba, const ImVec2& min, const ImVec2& max) {
        const Pixel bg = rgbOf(ui::GetColorScheme().background);
        const int all = static_cast<int>((max.x - min.x) * (max.y - min.y));
        return all - count(rgba, min, max, bg, 6);
    }

    ImVec2 itemMin(NavPage p) const { return geometry_.itemMin[static_cast<std::size_t>(p)]; }
    ImVec2 itemMax(NavPage p) const { return geometry_.itemMax[static_cast<std::size_t>(p)]; }

    std::string home_ = std::getenv("HOME") ? std::getenv("HOME") : ".";
    test::GlTestWindow window_;
    App app_;
    NavPage page_ = NavPage::Overview;
    SidebarStatus status_;
    SidebarGeometry geometry_;
};

TEST_F(SidebarScreenshot, ExpandedAndRail) {
    const ui::ColorScheme& scheme = ui::GetColorScheme();

    const std::vector<std::uint8_t> expanded = shoot(140.0f, false, "sidebar_expanded.png");
    ASSERT_TRUE(geometry_.labelled);
    // The History badge and the mining dot at their items' top-right corners.
    EXPECT_GT(count(expanded, itemMin(NavPage::History), itemMax(NavPage::History), rgbOf(scheme.warning)), 40);
    EXPECT_GT(count(expanded, itemMin(NavPage::Mining), itemMax(NavPage::Mining), rgbOf(scheme.success)), 10);
    // Section labels between Market and Console, and above Mining.
    const float x0 = geometry_.panelMin.x;
    EXPECT_GT(marked(expanded, ImVec2(x0 + 12, itemMax(NavPage::Chat).y + 4), ImVec2(x0 + 60, itemMin(NavPage::Mining).y)),
              20);
    EXPECT_GT(
        marked(expanded, ImVec2(x0 + 12, itemMax(NavPage::Market).y + 4), ImVec2(x0 + 60, itemMin(NavPage::Console).y)),
        20);
    // Labels to the right of the icons.
    const ImVec2 sendMin = itemMin(NavPage::Send);
    const ImVec2 sendMax = itemMax(NavPage::Send);
    EXPECT_GT(marked(expanded, ImVec2((sendMin.x + sendMax.x) * 0.5f, sendMin.y + 4), ImVec2(sendMax.x - 4, sendMax.y - 4)),
              30);
    // The selected page in the primary colour.
    EXPECT_GT(count(expanded, itemMin(NavPage::Overview), itemMax(NavPage::Overview), rgbOf(scheme.primary), 40), 10);

    const std::vector<std::uint8_t> rail = shoot(64.0f, true, "sidebar_rail.png");
    ASSERT_FALSE(geometry_.labelled);
    EXPECT_GT(count(rail, itemMin(NavPage::History), itemMax(NavPage::History), rgbOf(scheme.warning)), 40);
    EXPECT_GT(count(rail, itemMin(NavPage::Mining), itemMax(NavPage::Mining), rgbOf(scheme.success)), 10);
    // Nothing right of the rail.
    EXPECT_EQ(marked(rail, ImVec2(70, 0), ImVec2(kWidth, kHeight)), 0);
}

}  // namespace
}  // namespace quorvex
