// The console page on a real OpenGL context (Xvfb + llvmpipe) in the dark
// Quorvex theme and the light theme, with the program's fonts: written as
// console-page.png and console-page-light.png beside the test for a person to
// look at, and checked for the colours each theme gives the lines.
#include "ui/pages/console/console_tab.h"

#include "../../../main/gl_shot_support.h"
#include "console_gl_shot.h"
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
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1100;
constexpr int kHeight = 680;

using Pixels = std::vector<std::uint8_t>;

class ConsolePageGui : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window_.open(kWidth, kHeight, "console page")) {
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        }
        ASSERT_TRUE(test::loadProgramUi(window_, "embedded"));
        SetWindowTranslucent(false);
        Layout::refreshTokens();
        consoleShowRpcTrace = true;
    }
    void TearDown() override {
        consoleShowRpcTrace = false;
        ApplyBuiltinTheme("quorvex");
    }

    // What a session shows: node output, a traced call, a JSON result,
    // a redacted secret, an error and the stop question.
    void fill(ConsoleTab& tab, test::FakeConsoleExecutor& exec) {
        exec.pendingOutput = {
            {"Velmora version v1.0.0", ConsoleChannel::Daemon},
            {"Binding RPC on address 127.0.0.1 port 21769", ConsoleChannel::Daemon},
            {"Connected to daemon", ConsoleChannel::Info},
            {"[App] Refresh: 4 addresses", ConsoleChannel::App},
        };
        tab.submitConsoleCommand(exec, "getinfo");
        tab.addRpcTraceLine("Console tab / User command", "getinfo");
        exec.results.emplace_back("{\n    \"version\": 1000050,\n    \"blocks\": 4211,\n    \"connections\": 8,\n"
                                  "    \"testnet\": false,\n    \"errors\": \"\"\n}",
                                  false);
        tab.submitConsoleCommand(exec, "walletpassphrase correct-horse 60");
        exec.results.emplace_back("running with an unencrypted wallet", true);
        tab.submitConsoleCommand(exec, "stop");
        std::snprintf(tab.inputBuffer, sizeof(tab.inputBuffer), "getblockcount");
    }

    Pixels shoot(ConsoleTab& tab, test::FakeConsoleExecutor& exec, const std::string& name) {
        Pixels rgba = test::shootConsolePage(window_, tab, exec, kWidth, kHeight);
        const fs::path shot = fs::current_path() / name;
        EXPECT_NE(stbi_write_png(shot.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << "console page: " << shot << "\n";
        return rgba;
    }

    // Pixels within tolerance of the colour's RGB.
    static int count(const Pixels& rgba, ImU32 colour, int tolerance) {
        const int r = static_cast<int>(colour & 0xFF), g = static_cast<int>((colour >> 8) & 0xFF),
                  b = static_cast<int>((colour >> 16) & 0xFF);
        int n = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            if (std::abs(rgba[i] - r) <= tolerance && std::abs(rgba[i + 1] - g) <= tolerance &&
                std::abs(rgba[i + 2] - b) <= tolerance)
                ++n;
        }
        return n;
    }

    test::GlTestWindow window_;
};

TEST_F(ConsolePageGui, DarkAndLightThemes) {
    ApplyBuiltinTheme("quorvex");
    ConsoleTab tab;
    test::FakeConsoleExecutor exec;
    fill(tab, exec);
    const Pixels dark = shoot(tab, exec, "console-page.png");
    EXPECT_FALSE(consolePalette.light);
    // The echo in the schema's command colour, the error in its error colour.
    EXPECT_GT(count(dark, consolePalette.slots.command, 12), 40);
    EXPECT_GT(count(dark, consolePalette.slots.error, 12), 40);

    // A theme switch reloads the schema; the lines already shown take the
    // light theme's colours, darkened to read on white.
    ApplyBuiltinTheme("light");
    ASSERT_TRUE(UISchema::instance().reloadBase());
    const Pixels light = shoot(tab, exec, "console-page-light.png");
    EXPECT_TRUE(consolePalette.light);
    EXPECT_EQ(consolePalette.slots.command, darkenForContrast(GetColorScheme().primary, 4.5f));
    EXPECT_GT(count(light, consolePalette.slots.command, 24), 40);
    EXPECT_GT(count(light, consolePalette.slots.error, 24), 40);
}

}  // namespace
}  // namespace quorvex::ui
