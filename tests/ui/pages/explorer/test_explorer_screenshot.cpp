// The explorer on a real OpenGL context (Xvfb + llvmpipe) with the wallet's
// fonts and theme, for a person to look at in the test's HOME:
// explorer_block_detail.png (a block with a row expanded, dark theme),
// explorer_block_detail_light.png and explorer_block_detail_narrow.png.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../../main/gl_shot_save.h"
#include "../../../main/gl_wallet_look.h"
#include "../dialog_shot_support.h"
#include "app/app.h"
#include "ui/pages/explorer/explorer_detail.h"
#include "ui/pages/explorer/explorer_state.h"
#include "ui/theme/imgui_style.h"

namespace quorvex::ui {
namespace {

using json = nlohmann::json;

constexpr int kWidth = 1100;
constexpr int kHeight = 720;

std::string hexOf(int seed) {
    static const char* kHex = "0123456789abcdef";
    std::string s(64, '0');
    unsigned v = 2166136261u ^ static_cast<unsigned>(seed);
    for (char& c : s) {
        v = v * 16777619u + 0x9e37u;
        c = kHex[(v >> 11) & 15];
    }
    return s;
}

// Block 1,284,032 with twelve transactions, the second expanded.
void showDemoBlock() {
    ExplorerDetailState& s = explorerPageState().detail;
    s = ExplorerDetailState{};
    ExplorerBlockDetail& b = s.block;
    b.height = 1284032;
    b.hash = "0000000a3f9e1c7e5b2d4f608a1e3c5b7d9f0a2c4e6b8d0f1a3c5e7b9d2f4a6c";
    b.time = 1751286000;
    b.confirmations = 17;
    b.size = 48211;
    b.difficulty = 18642.3921;
    b.bits = "1d0ffff0";
    b.merkleRoot = hexOf(99);
    b.previousHash = hexOf(98);
    b.nextHash = hexOf(97);
    for (int i = 0; i < 12; ++i) b.txids.push_back(hexOf(i));
    s.detailOpen = true;
    s.expandedTx = 1;
    s.txRequested = s.txDetailTxid = b.txids[1];
    s.txDetail = {{"txid", b.txids[1]},
                  {"size", 2374},
                  {"vout",
                   {{{"n", 0}, {"value", 12.5}, {"scriptPubKey", {{"addresses", {"RQ7kq2m9x4v8p3t6w1y5z0a2c4e6g8j3n"}}}}},
                    {{"n", 1}, {"value", 0.04211}, {"scriptPubKey", {{"addresses", json::array()}}}},
                    {{"n", 2}, {"value", 3.0}, {"scriptPubKey", {{"addresses", {"RMx3v9PkQ2w8T1b6Z4n0c5Y7h2J9s4LdE"}}}}}}}};
}

// Each test opens its window at the size it shoots.
class ExplorerScreenshot : public ::testing::Test {
protected:
    bool open(int width, int height) {
        if (!window.open(width, height, "explorer")) return false;
        return test::loadWalletLook(window);
    }
    void TearDown() override {
        explorerPageState() = ExplorerPageState{};
        ApplyDefaultTheme();
    }

    std::vector<std::uint8_t> shootDetail(const char* name) {
        showDemoBlock();
        return test::renderAndSaveShot(window, 10, name, [&] {
            test::drawShotBackdrop(window.width(), window.height());
            RenderBlockDetail(&app);
        });
    }

    test::GlTestWindow window;
    App app;
};

#define OPEN_OR_SKIP(w, h) \
    if (!open(w, h)) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error()

TEST_F(ExplorerScreenshot, BlockDetailWithARowExpanded) {
    OPEN_OR_SKIP(kWidth, kHeight);
    const auto rgba = shootDetail("explorer_block_detail.png");
    const ExplorerDetailLayout& layout = lastExplorerDetailLayout();
    EXPECT_TRUE(layout.detailOverlay);
    EXPECT_TRUE(layout.prevShown);
    EXPECT_TRUE(layout.nextShown);
    EXPECT_EQ(layout.rows.size(), 12u);
    ASSERT_GE(layout.expandedLines.size(), 5u);
    EXPECT_EQ(layout.expandedLines[3].rfind("[0] RQ7kq2m9x4v8p3t6w1y5z0a2c4e6g8j3n  12.50000000 QRVX", 0), 0u)
        << layout.expandedLines[3];
    EXPECT_EQ(layout.expandedLines[4], "[1] Shielded  0.04211000 QRVX");
    // The page-like overlay lays its content out the schema's 700 px wide.
    ASSERT_FALSE(layout.rows.empty());
    const float rowWidth = layout.rows.front().max.x - layout.rows.front().min.x;
    EXPECT_GT(rowWidth, 600.0f);
    EXPECT_LT(rowWidth, 700.0f);
    EXPECT_EQ(rgba.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
}

TEST_F(ExplorerScreenshot, BlockDetailLight) {
    OPEN_OR_SKIP(kWidth, kHeight);
    ApplyLightTheme();
    shootDetail("explorer_block_detail_light.png");
    EXPECT_TRUE(lastExplorerDetailLayout().detailOverlay);
}

TEST_F(ExplorerScreenshot, BlockDetailNarrow) {
    OPEN_OR_SKIP(640, 560);
    shootDetail("explorer_block_detail_narrow.png");
    // The rows take the narrow window's width less the overlay's margins.
    ASSERT_FALSE(lastExplorerDetailLayout().rows.empty());
    EXPECT_LE(lastExplorerDetailLayout().rows.front().max.x, 640.0f - 16.0f);
    EXPECT_GT(lastExplorerDetailLayout().rows.front().max.x, 400.0f);
}

}  // namespace
}  // namespace quorvex::ui
