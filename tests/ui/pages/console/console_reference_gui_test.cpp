// The console's command reference on a real OpenGL context (Xvfb +
// llvmpipe) with the program's fonts, over the console page: written as
// console-command-reference.png beside the test for a person to look at, and
// checked for the row names, the consequential dots and the built line.
#include "ui/pages/console/console_tab.h"

#include "../../../main/gl_shot_support.h"
#include "fake_console_executor.h"
#include "ui/pages/console/console_colors.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/imgui_style.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <vector>

namespace quorvex::ui {
namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 760;

using Pixels = std::vector<std::uint8_t>;

int count(const Pixels& rgba, ImU32 colour, int tolerance) {
    const test::Pixel want = test::pixelOf(colour);
    int n = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (test::nearPixel(test::pixelAt(rgba, kWidth, x, y), want, tolerance)) ++n;
        }
    }
    return n;
}

TEST(ConsoleReferenceGui, SearchSelectionAndBuiltLine) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "command reference")) {
        GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    }
    ASSERT_TRUE(test::loadProgramUi(window, "embedded"));
    ApplyBuiltinTheme("quorvex");
    SetWindowTranslucent(false);
    Layout::refreshTokens();

    ConsoleTab tab;
    test::FakeConsoleExecutor exec;
    exec.catalog = fullNodeCommandCatalog();
    tab.refOpen = true;
    std::snprintf(tab.refSearch, sizeof(tab.refSearch), "ban");

    const ImU32 background = GetColorScheme().background | IM_COL32_A_MASK;
    const auto frame = [&] {
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), background);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
        ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        tab.render(exec);
        ImGui::End();
        tab.renderCommandReferencePopup(&exec);
    };
    for (int i = 0; i < 3; ++i) window.render(frame);
    // setban is the first hit; its ip filled, the action still a placeholder.
    std::snprintf(tab.refParamValues[0], sizeof(tab.refParamValues[0]), "203.0.113.7");
    for (int i = 0; i < 4; ++i) window.render(frame);
    ASSERT_TRUE(tab.refOpen);
    ASSERT_EQ(tab.refSelCategory, 1);

    Pixels rgba = window.readBackBuffer();
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    const std::filesystem::path shot = std::filesystem::current_path() / "console-command-reference.png";
    EXPECT_NE(stbi_write_png(shot.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "command reference: " << shot << "\n";

    // Names of the rows not selected, the warning dots and the built line.
    EXPECT_GT(count(rgba, 0xffffb464, 16), 20);
    EXPECT_GT(count(rgba, GetColorScheme().warning, 16), 20);
    EXPECT_GT(count(rgba, 0xff96c896, 16), 20);

    // Reopened in the light theme on stop with its question up: the code colours darkened to
    // read on white.
    ApplyBuiltinTheme("light");
    ASSERT_TRUE(UISchema::instance().reloadBase());
    tab.refOpen = false;
    window.render(frame);
    tab.refOpen = true;
    std::snprintf(tab.refSearch, sizeof(tab.refSearch), "stop");
    for (int i = 0; i < 2; ++i) window.render(frame);
    ASSERT_EQ(tab.refSelCommand, 2);
    tab.refConfirmRow = &(*exec.catalog)[0].commands[2];
    for (int i = 0; i < 3; ++i) window.render(frame);
    ASSERT_TRUE(tab.refOpen);
    Pixels light = window.readBackBuffer();
    for (std::size_t i = 3; i < light.size(); i += 4) light[i] = 255;
    const std::filesystem::path lightShot = std::filesystem::current_path() / "console-command-reference-light.png";
    EXPECT_NE(stbi_write_png(lightShot.c_str(), kWidth, kHeight, 4, light.data(), kWidth * 4), 0);
    EXPECT_GT(count(light, darkenForContrast(0xffffb464, 4.5f), 16), 20);
    ApplyBuiltinTheme("quorvex");
}

}  // namespace
}  // namespace quorvex::ui
