// The console output on a real OpenGL context (Xvfb + llvmpipe) with the
// program's fonts: long node lines wrapped, a block result with its
// transaction list folded, and a selection over wrapped and JSON lines.
// Written as console-output-folded.png beside the test for a person to look at.
#include "ui/pages/console/console_tab.h"

#include "../../../main/gl_shot_support.h"
#include "console_gl_shot.h"
#include "fake_console_executor.h"
#include "ui/pages/console/console_colors.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/imgui_style.h"
#include "ui/widgets/layout_tokens.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1000;
constexpr int kHeight = 640;

using Pixels = std::vector<std::uint8_t>;

const char* kBlock =
    "{\n"
    "    \"hash\": \"00000001f3a9c2d4b5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c\",\n"
    "    \"confirmations\": 12,\n"
    "    \"size\": 1843,\n"
    "    \"height\": 4211,\n"
    "    \"version\": 4,\n"
    "    \"merkleroot\": \"7d1c0a2f9e8b3c4d5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f\",\n"
    "    \"tx\": [\n"
    "        \"a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90\",\n"
    "        \"b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90a1\",\n"
    "        \"c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2\"\n"
    "    ],\n"
    "    \"time\": 1735732800,\n"
    "    \"bits\": \"1f07ffff\",\n"
    "    \"difficulty\": 1.000152,\n"
    "    \"previousblockhash\": \"00000003a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c\"\n"
    "}";

class ConsoleOutputGui : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window_.open(kWidth, kHeight, "console output")) {
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        }
        ASSERT_TRUE(test::loadProgramUi(window_, "embedded"));
        SetWindowTranslucent(false);
        ApplyBuiltinTheme("quorvex");
        Layout::refreshTokens();
        consoleShowRpcTrace = true;  // unfiltered: folding on
    }
    void TearDown() override { consoleShowRpcTrace = false; }

    Pixels shoot(ConsoleTab& tab, test::FakeConsoleExecutor& exec) {
        return test::shootConsolePage(window_, tab, exec, kWidth, kHeight);
    }

    test::GlTestWindow window_;
};

TEST_F(ConsoleOutputGui, WrappedFoldedAndSelected) {
    ConsoleTab tab;
    test::FakeConsoleExecutor exec;
    exec.pendingOutput = {
        {"2025-01-04 09:12:44 UpdateTip: new best=00000001f3a9c2d4b5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c "
         "height=4211 version=0x00000004 log2_work=21.4417 tx=5873 date='2025-01-04 09:12:40' progress=1.000000 "
         "cache=0.3MiB(1402txo)",
         ConsoleChannel::Daemon},
        {"2025-01-04 09:12:45 receive version message: /Velmora:1.0.0/: version 170011, blocks=4211, "
         "us=127.0.0.1:21768, peer=3 — a long peer line that wraps once more at this width",
         ConsoleChannel::Daemon},
    };
    tab.submitConsoleCommand(exec, "getblock 00000001f3a9c2d4b5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c 2");
    tab.addRpcTraceLine("Console tab / User command", "getblock");
    exec.results.emplace_back(kBlock, false);
    shoot(tab, exec);

    // Fold the transaction list and select from the middle of the first
    // wrapped node line into the block's hash line.
    std::uint32_t txLine = 0;
    std::uint32_t hashLine = 0;
    std::uint32_t nodeLine = 0;
    for (std::uint32_t i = 0; i < tab.output.lineCount(); ++i) {
        const std::string& text = tab.output.lineAt(i).text;
        if (text == "    \"tx\": [") txLine = i;
        if (text.rfind("    \"hash\"", 0) == 0) hashLine = i;
        if (text.find("UpdateTip") != std::string::npos) nodeLine = i;
    }
    ASSERT_GT(txLine, 0u);
    ASSERT_EQ(tab.output.lineAt(txLine).foldSpan, 4);
    tab.output.lineAt(txLine).collapsed = true;
    ++tab.output.generation;
    const Pixels unselected = shoot(tab, exec);
    EXPECT_EQ(std::count(tab.visibleLines.begin(), tab.visibleLines.end(), txLine + 1), 0);
    EXPECT_GT(tab.layout.rows[static_cast<std::size_t>(
                  std::find(tab.visibleLines.begin(), tab.visibleLines.end(), nodeLine) - tab.visibleLines.begin())]
                  .size(),
              1u)
        << "the node line wraps";

    tab.selection.start = {static_cast<std::int32_t>(nodeLine), 40};
    tab.selection.end = {static_cast<std::int32_t>(hashLine), 30};
    tab.selection.active = true;
    const Pixels selected = shoot(tab, exec);
    const fs::path shot = fs::current_path() / "console-output-folded.png";
    EXPECT_NE(stbi_write_png(shot.c_str(), kWidth, kHeight, 4, selected.data(), kWidth * 4), 0);
    std::cout << "console output: " << shot << "\n";

    // The selection tints a band of rows; the rest of the frame stays as it was.
    int changed = 0;
    for (std::size_t i = 0; i + 3 < selected.size(); i += 4) {
        if (std::abs(selected[i] - unselected[i]) + std::abs(selected[i + 1] - unselected[i + 1]) +
                std::abs(selected[i + 2] - unselected[i + 2]) >
            12)
            ++changed;
    }
    // At least a few rows' worth: how much the band covers depends on the
    // font the display gives and on where the smooth scroll settled.
    EXPECT_GT(changed, kWidth * 20);
    EXPECT_LT(changed, kWidth * kHeight / 2);
}

}  // namespace
}  // namespace quorvex::ui
