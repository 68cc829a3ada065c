// The block information dialog on a real OpenGL context (Xvfb + llvmpipe)
// with the wallet's fonts and theme, showing block 3 as a simulated node
// returns it. Saved as block_info_dialog.png in the test's HOME for a person
// to look at, and checked for a card of about the dialog's width.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../../main/gl_shot_save.h"
#include "../dialog_shot_support.h"
#include "app/app.h"
#include "sim_node_harness.h"
#include "ui/pages/explorer/block_info_dialog.h"

namespace {

using namespace quorvex;
using json = nlohmann::json;

constexpr int kWidth = 1024;
constexpr int kHeight = 720;

TEST(BlockInfoScreenshot, BlockThreeFromTheNode) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "block info dialog")) {
        GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    }
    ASSERT_TRUE(test::loadWalletLook(window));

    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    test::simnode::SimNode node(std::filesystem::path(home) / "node");
    ASSERT_TRUE(node.start());
    node.call("sim_mine", json::array({10}));
    const json hash = node.call("getblockhash", json::array({3}));
    const json block = node.call("getblock", json::array({hash}));

    App app;
    app.walletState.connected = true;
    app.walletState.blocks = node.call("getblockcount").get<int>();
    ui::BlockInfoDialog::show(3);
    ui::BlockInfoDialog::applyLookup(block, "");
    ASSERT_TRUE(ui::BlockInfoDialog::state().valid);

    const std::vector<std::uint8_t> rgba = test::renderAndSaveShot(window, 8, "block_info_dialog.png", [&] {
        test::drawShotBackdrop(kWidth, kHeight);
        ui::BlockInfoDialog::render(&app);
    });
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);

    // The card is about the schema's 550 pixels wide, with both steps shown.
    const auto& hits = ui::BlockInfoDialog::hitAreas();
    const int row = static_cast<int>((hits.hashMin.y + hits.hashMax.y) * 0.5f);
    const int card = test::middleRowCardWidth(rgba, kWidth, kHeight, row);
    EXPECT_LE(card, 600);
    EXPECT_GT(card, 300);
    EXPECT_GT(hits.previousMax.x, hits.previousMin.x);
    EXPECT_GT(hits.nextMax.x, hits.nextMin.x);
    ui::BlockInfoDialog::close();
}

}  // namespace
