// The explorer on a real OpenGL context (Xvfb + llvmpipe) with the wallet's
// fonts and theme, for a person to look at in the test's HOME:
// explorer_block_detail.png (a block with a row expanded, dark theme) with its
// light and narrow variants; explorer_page.png (the page over the sweep's
// demonstration blocks) with its light and narrow (stacked, syncing)
// variants; explorer_last_page.png (a short chain's last page, down to the
// genesis block, with a searched block's row marked); and the sweep's two
// explorer surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../../main/gl_shot_save.h"
#include "../../../main/gl_wallet_look.h"
#include "../dialog_shot_support.h"
#include "app/app.h"
#include "ui/pages/explorer/explorer_demo.h"
#include "ui/pages/explorer/explorer_detail.h"
#include "ui/pages/explorer/explorer_page.h"
#include "ui/pages/explorer/explorer_state.h"
#include "ui/theme/imgui_style.h"

namespace quorvex::ui {
namespace {

using json = nlohmann::json;

// Default shot size; the pixel-buffer size check below multiplies these.
constexpr int kWidth = 1100;
constexpr int kHeight = 720;


// Block 1,284,032 with twelve transactions, the second expanded.
void showDemoBlock() {
    // Fills the detail state by hand, with no node, after resetting it so nothing from an earlier
    // draw remains.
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
    b.merkleRoot = explorerDemoHash(99);
    b.previousHash = explorerDemoHash(98);
    b.nextHash = explorerDemoHash(97);
    for (int i = 0; i < 12; ++i) b.txids.push_back(explorerDemoHash(i));
    s.detailOpen = true;
    // The expanded row, its requested txid and its answer all refer to the second transaction, so
    // the row draws its details without any request.
    s.expandedTx = 1;
    s.txRequested = s.txDetailTxid = b.txids[1];
    // Three outputs: two with an address, and one with an empty address array that the test below
    // expects drawn as "Shielded".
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
    // Opens the GL window and then loads the wallet's fonts and theme; either failing makes the
    // test skip.
    bool open(int width, int height) {
        if (!window.open(width, height, "explorer")) return false;
        return test::loadWalletLook(window);
    }
    // Light-theme tests change the global ImGui style, so every test restores the default theme
    // along with the page state.
    void TearDown() override {
        explorerPageState() = ExplorerPageState{};
        ApplyDefaultTheme();
    }

    // Draws a backdrop and then the overlay, saves the image under the given name and returns its
    // RGBA pixels.
    std::vector<std::uint8_t> shootDetail(const char* name) {
        showDemoBlock();
        return test::renderAndSaveShot(window, 10, name, [&] {
            test::drawShotBackdrop(window.width(), window.height());
            RenderBlockDetail(&app);
        });
    }

    // The page as the sweep shows it: demonstration blocks in memory.
    void demoWallet() {
        // Blocks equal to headers at full progress give the "Connected" status; 9520 mempool bytes
        // are drawn as 9520 / 1024 = 9.296, shown as "9.30 KB".
        app.sweepDemoActive = true;
        WalletState& w = app.walletState;
        w.connected = true;
        w.blocks = 3124322;
        w.headers = 3124322;
        w.verificationProgress = 1.0;
        w.bestBlockHash = explorerDemoHash(3124322);
        w.difficulty = 18642.3921;
        w.networkHashrate = 1.52e6;
        w.notarized = 3124310;
        explorerPageState().mempoolSize = 4;
        explorerPageState().mempoolBytes = 9520;
    }
    // eachFrame runs before every frame's drawing, for state that must hold on each frame; the
    // page window is inset 16 px on every side.
    std::vector<std::uint8_t> shootPage(const char* name, const std::function<void()>& eachFrame = {}) {
        return test::renderAndSaveShot(window, 10, name, [&] {
            if (eachFrame) eachFrame();
            test::drawShotBackdrop(window.width(), window.height());
            ImGui::SetNextWindowPos(ImVec2(16, 16));
            ImGui::SetNextWindowSize(ImVec2(static_cast<float>(window.width() - 32),
                                            static_cast<float>(window.height() - 32)));
            ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            RenderExplorerTab(&app);
            ImGui::End();
        });
    }
    // One of the sweep's named surfaces over the page, as the sweep runs it.
    void shootSurface(const char* id, const char* name) {
        // Runs the matching surface's setup on every frame of the shot and its teardown once
        // afterwards; only the first match is used.
        for (const SweepSurfaceActions& s : App::namedSweepSurfaces()) {
            if (std::string_view(s.id) != id) continue;
            shootPage(name, [&] { s.setup(app); });
            s.teardown(app);
            return;
        }
        ADD_FAILURE() << id << " is not a sweep surface";
    }

    test::GlTestWindow window;
    App app;
};

// Skips rather than fails when the machine has no OpenGL 3.3 core context.
#define OPEN_OR_SKIP(w, h) \
    if (!open(w, h)) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error()

TEST_F(ExplorerScreenshot, BlockDetailWithARowExpanded) {
    OPEN_OR_SKIP(kWidth, kHeight);
    const auto rgba = shootDetail("explorer_block_detail.png");
    const ExplorerDetailLayout& layout = lastExplorerDetailLayout();
    EXPECT_TRUE(layout.detailOverlay);
    EXPECT_TRUE(layout.prevShown);
    EXPECT_TRUE(layout.nextShown);
    // More than 10 drawn pixels inside the close button's box.
    EXPECT_GT(test::pixelsDrawnIn(rgba, kWidth, layout.closeMin, layout.closeMax), 10) << "a visible close button";
    EXPECT_GT(layout.closeMin.x, layout.nextMax.x) << "after the chevrons";
    EXPECT_EQ(layout.rows.size(), 12u);
    ASSERT_GE(layout.expandedLines.size(), 5u);
    EXPECT_EQ(layout.expandedLines[3].rfind("[0] RQ7kq2m9x4v8p3t6w1y5z0a2c4e6g8j3n  12.50000000 QRVX", 0), 0u)
        << layout.expandedLines[3];
    // The output with an empty address array is labelled "Shielded" in place of an address.
    EXPECT_EQ(layout.expandedLines[4], "[1] Shielded  0.04211000 QRVX");
    // The page-like overlay lays its content out the schema's 700 px wide.
    ASSERT_FALSE(layout.rows.empty());
    const float rowWidth = layout.rows.front().max.x - layout.rows.front().min.x;
    EXPECT_GT(rowWidth, 600.0f);
    EXPECT_LT(rowWidth, 700.0f);
    // 1100 × 720 × 4 = 3,168,000 bytes, one RGBA pixel for each point of the window.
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
    // A 640-px window less the overlay's 16-px margin puts each row's right edge at or before 624.
    EXPECT_LE(lastExplorerDetailLayout().rows.front().max.x, 640.0f - 16.0f);
    EXPECT_GT(lastExplorerDetailLayout().rows.front().max.x, 400.0f);
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

TEST_F(ExplorerScreenshot, PageOverDemonstrationBlocks) {
    OPEN_OR_SKIP(1280, 760);
    demoWallet();
    shootPage("explorer_page.png");
    const ExplorerPageLayout& layout = lastExplorerPageLayout();
    EXPECT_TRUE(layout.sideBySide);
    EXPECT_EQ(layout.status, "Connected");
    ASSERT_FALSE(layout.rows.empty());
    EXPECT_EQ(layout.rows.front().height, 3124322);
    EXPECT_TRUE(std::all_of(layout.rows.begin(), layout.rows.end(), [](const auto& r) { return r.loaded; }));
    EXPECT_EQ(layout.mempoolValue, "4");
    EXPECT_EQ(layout.mempoolBytes, "9.30 KB");
    // The network card sits right of the chain card, 60 : 40.
    const float chain = layout.chainMax.x - layout.chainMin.x;
    const float network = layout.networkMax.x - layout.networkMin.x;
    // A 60 : 40 split gives a width ratio of 1.5.
    EXPECT_NEAR(chain / network, 1.5f, 0.01f);
}

TEST_F(ExplorerScreenshot, PageLight) {
    OPEN_OR_SKIP(1280, 760);
    ApplyLightTheme();
    demoWallet();
    shootPage("explorer_page_light.png");
    EXPECT_FALSE(lastExplorerPageLayout().rows.empty());
}

TEST_F(ExplorerScreenshot, PageNarrowStacksTheCardsWhileSyncing) {
    OPEN_OR_SKIP(760, 900);
    demoWallet();
    // With headers ahead of blocks and 0.875 progress, the status should read "Syncing... 87.5%".
    app.walletState.syncing = true;
    app.walletState.headers = 3300000;
    app.walletState.verificationProgress = 0.875;
    shootPage("explorer_page_narrow.png");
    const ExplorerPageLayout& layout = lastExplorerPageLayout();
    EXPECT_FALSE(layout.sideBySide) << "728 px is below 760";
    EXPECT_GT(layout.networkMin.y, layout.chainMax.y) << "the network card below the chain card";
    EXPECT_EQ(layout.status.rfind("Syncing... 87.5%", 0), 0u) << layout.status;
}

TEST_F(ExplorerScreenshot, TheLastPageEndsAtTheGenesisBlock) {
    OPEN_OR_SKIP(1280, 760);
    demoWallet();
    // A 30-block chain holds heights 0 to 30, so its last page reaches the genesis block.
    app.walletState.blocks = 30;
    app.walletState.bestBlockHash = explorerDemoHash(30);
    explorerPageState().foundHeight = 2;  // as a search for 2 leaves it
    // The last page, once the table has counted the pages.
    const auto rgba = shootPage("explorer_last_page.png", [] { explorerPageState().recentPage = 1000; });
    const ExplorerPageLayout& layout = lastExplorerPageLayout();
    ASSERT_FALSE(layout.rows.empty());
    EXPECT_EQ(layout.rows.back().height, 0);
    EXPECT_TRUE(layout.rows.back().loaded);
    const auto found = std::find_if(layout.rows.begin(), layout.rows.end(), [](const auto& r) { return r.found; });
    ASSERT_NE(found, layout.rows.end());
    EXPECT_EQ(found->height, 2);
    EXPECT_EQ(layout.pager, std::to_string(explorerPageState().recentMaxPage + 1) + " / " +
                                std::to_string(explorerPageState().recentMaxPage + 1));
    // The marked row's highlight gives it more than 100 drawn pixels.
    EXPECT_GT(test::pixelsDrawnIn(rgba, 1280, found->min, found->max), 100);
}

TEST_F(ExplorerScreenshot, TheSweepsExplorerSurfaces) {
    OPEN_OR_SKIP(1280, 760);
    demoWallet();
    // State the user set before the sweep; each surface's teardown must leave it as it was.
    explorerPageState().searchTargetHeight = 77;  // the user's own state
    shootSurface("explorer-block-detail", "explorer_sweep_detail.png");
    EXPECT_TRUE(lastExplorerDetailLayout().detailOverlay);
    EXPECT_FALSE(lastExplorerDetailLayout().expandedLines.empty());
    shootSurface("explorer-filter", "explorer_sweep_filter.png");
    EXPECT_TRUE(lastExplorerPageLayout().filterMode);
    EXPECT_FALSE(lastExplorerPageLayout().rows.empty()) << "demonstration hashes hold the filter text";
    EXPECT_EQ(explorerPageState().searchTargetHeight, 77) << "the tear-downs gave the user's state back";
    EXPECT_FALSE(explorerPageState().detail.detailOpen);
    // Neither surface leaves its search text behind in the buffer.
    EXPECT_EQ(explorerPageState().searchBuffer[0], '\0');
}

}  // namespace
}  // namespace quorvex::ui
