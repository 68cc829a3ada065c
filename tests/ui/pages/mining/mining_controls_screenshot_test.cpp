// The mining controls card on a real OpenGL context (Xvfb + llvmpipe) with the
// wallet's fonts and theme: pool mode on a 12-thread machine, idle mining in
// thread-scaling mode, and a benchmark part-way through its third candidate.
// Saved as mining_controls_benchmark.png in the test's HOME for a person to
// look at.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "../../../main/gl_shot_save.h"
#include "app/app.h"
#include "ui/pages/mining/mining_benchmark.h"
#include "ui/pages/mining/mining_controls.h"
#include "ui/pages/mining/mining_earnings.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

// Pixels of a rectangle that differ from its first pixel: something drawn.
int detail(const std::vector<std::uint8_t>& rgba, int width, ImVec2 min, ImVec2 max) {
    // Packs a pixel's red, green and blue into one int, ignoring alpha; pixels are row-major at 4
    // bytes each, so min and max must lie inside the image.
    const auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return rgba[i] + 256 * rgba[i + 1] + 65536 * rgba[i + 2];
    };
    // The reference is the pixel one step in from the top-left corner, and the scan skips a
    // one-pixel border on every side, so an edge on the rectangle's outline is not counted.
    const int first = at(static_cast<int>(min.x) + 1, static_cast<int>(min.y) + 1);
    int n = 0;
    for (int y = static_cast<int>(min.y) + 1; y < static_cast<int>(max.y) - 1; ++y) {
        for (int x = static_cast<int>(min.x) + 1; x < static_cast<int>(max.x) - 1; ++x) n += at(x, y) != first;
    }
    return n;
}

TEST(MiningControlsScreenshot, RunningBenchmark) {
    test::GlTestWindow window;
    if (!window.open(1280, 260, "mining controls")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    app.settings = std::make_unique<Settings>();
    app.settings->savesHeld = true;
    app.settings->mine_when_idle = true;
    app.settings->idle_thread_scaling = true;
    app.settings->idle_threads_active = 4;
    app.settings->idle_threads_idle = 12;
    app.walletState.connected = true;
    app.walletState.poolMining = true;
    app.walletState.minerVersion = "6.25.3";
    // A fixed UI clock makes anything drawn from time the same on every run.
    app.setUiClockForTesting([] { return 12.0; });

    ui::MiningPageState page;
    page.poolMode = true;
    page.selectedThreads = 8;
    std::strcpy(page.payoutBuffer, "x");
    page.latestMinerVersion = "v6.25.10";
    ui::MiningBenchmark& b = page.benchmark;
    // 12 hardware threads give 7 candidates; index 2 is the third, 8 threads, as the expected "3/7
    // (8t)" shows.
    b.start(12);
    b.wasPoolMining = true;
    b.savedThreads = 8;
    b.index = 2;
    // 250 s over the two finished steps is the average that the remaining-time estimate uses.
    b.totalStabilizeSeconds = 250.0f;
    b.phase = ui::MiningBenchmark::Stabilize;
    // 96 s is past the 90 s at which the label turns from testing to stabilizing.
    b.phaseElapsed = 96.0f;

    const auto rgba = test::renderAndSaveShot(window, 6, "mining_controls_benchmark.png", [&] {
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(1280, 260),
                                                      ui::GetColorScheme().background | IM_COL32_A_MASK);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 260));
        ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        // Sized as on a 700-pixel page.
        const ImVec2 avail(ImGui::GetContentRegionAvail().x, 700.0f);
        ui::MiningControlsView v = ui::miningControlsView(app, page, avail, 12);
        v.miningActive = ui::isMiningActive(true, true, false);
        ui::renderMiningControls(app, v);
        ImGui::End();
    });
    // The layout is that of the last frame drawn, so it is read only after rendering.
    const ui::MiningControlsLayout& l = ui::lastMiningControlsLayout();
    // 12 cells: counts up to 12 get one cell each.
    ASSERT_EQ(l.cellCount.size(), 12u);
    EXPECT_EQ(l.benchText, "Stabilizing 3/7 (8t) ~11m9s");
    EXPECT_GT(detail(rgba, 1280, l.cellMin[0], l.cellMax[0]), 20) << "a selected cell with its count";
    EXPECT_GT(detail(rgba, 1280, l.blockMin, l.blockMax), 200) << "the start/stop block";
    // The header row is measured from the card's top down to the top of the first cell.
    EXPECT_GT(detail(rgba, 1280, l.cardMin, ImVec2(l.cardMax.x, l.cellMin[0].y)), 2000) << "the header row";
}

// The card without a benchmark: in pool mode with a miner update offered, and
// while the node mines solo (heated cells, the activity dot).
TEST(MiningControlsScreenshot, PoolUpdateAndSolo) {
    test::GlTestWindow window;
    if (!window.open(1280, 140, "mining controls")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    App app;
    app.settings = std::make_unique<Settings>();
    app.settings->savesHeld = true;
    app.walletState.connected = true;
    app.walletState.minerVersion = "6.25.3";
    app.setUiClockForTesting([] { return 3.0; });
    ui::MiningPageState page;
    page.selectedThreads = 6;
    std::strcpy(page.payoutBuffer, "x");
    page.latestMinerVersion = "v6.25.10";

    // Pool mode and solo generation are set opposite to each other before each shot; the lambda
    // works on the shared app and page by reference.
    auto shoot = [&](const char* name, bool pool) {
        page.poolMode = pool;
        app.walletState.generate = !pool;
        return test::renderAndSaveShot(window, 4, name, [&] {
            ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(1280, 140),
                                                          ui::GetColorScheme().background | IM_COL32_A_MASK);
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1280, 140));
            ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            const ImVec2 avail(ImGui::GetContentRegionAvail().x, 700.0f);
            ui::MiningControlsView v = ui::miningControlsView(app, page, avail, 12);
            v.miningActive = ui::isMiningActive(pool, false, !pool);
            ui::renderMiningControls(app, v);
            ImGui::End();
        });
    };
    const auto poolShot = shoot("mining_controls_pool.png", true);
    // l is a reference, so after the second shot it holds the solo frame's layout.
    const ui::MiningControlsLayout& l = ui::lastMiningControlsLayout();
    EXPECT_GT(detail(poolShot, 1280, l.updateMin, l.updateMax), 30) << "the update button";
    const auto soloShot = shoot("mining_controls_solo.png", false);
    // An update button that is not drawn leaves its right edge at 0.
    EXPECT_EQ(l.updateMax.x, 0.0f) << "no update button in solo mode";
    // Cell 5 is the count 6, the selected thread count.
    EXPECT_GT(detail(soloShot, 1280, l.cellMin[5], l.cellMax[5]), 20) << "a heated cell";
}

// Pool mode without a payout: the benchmark button is drawn dimmed and its
// tooltip says why it cannot run. Saved as mining_controls_no_payout.png.
TEST(MiningControlsScreenshot, BenchmarkWithoutAPayout) {
    test::GlTestWindow window;
    if (!window.open(1280, 180, "mining controls")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    App app;
    app.settings = std::make_unique<Settings>();
    app.settings->savesHeld = true;
    app.walletState.connected = true;
    app.walletState.minerVersion = "6.25.3";
    app.setUiClockForTesting([] { return 3.0; });
    ui::MiningPageState page;
    page.poolMode = true;
    page.selectedThreads = 6;
    // An empty payout is not accepted, which dims the benchmark button.
    page.payoutBuffer[0] = '\0';
    // The latest version equals the installed one apart from the v, so no update is offered.
    page.latestMinerVersion = "v6.25.3";
    const auto frame = [&] {
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(1280, 180),
                                                      ui::GetColorScheme().background | IM_COL32_A_MASK);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 180));
        ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        const ImVec2 avail(ImGui::GetContentRegionAvail().x, 700.0f);
        ui::MiningControlsView v = ui::miningControlsView(app, page, avail, 12);
        ui::renderMiningControls(app, v);
        ImGui::End();
    };
    // Three frames first, so the layout holds the button's place before the mouse is moved onto
    // it.
    for (int i = 0; i < 3; ++i) window.render(frame);
    const ui::MiningControlsLayout& l = ui::lastMiningControlsLayout();
    const ImVec2 at((l.benchButtonMin.x + l.benchButtonMax.x) * 0.5f, (l.benchButtonMin.y + l.benchButtonMax.y) * 0.5f);
    // The mouse is placed at the button's centre, so the hover is in effect while the long shot
    // renders.
    ImGui::GetIO().AddMousePosEvent(at.x, at.y);
    const auto rgba = test::renderAndSaveShot(window, 60, "mining_controls_no_payout.png", frame);
    // The glyph is dimmed, so a low count of differing pixels is enough.
    EXPECT_GT(detail(rgba, 1280, l.benchButtonMin, l.benchButtonMax), 5) << "the dimmed glyph";
}

// The earnings panel alone, in a page window at pos of size.
void drawEarnings(App& app, ImVec2 pos, ImVec2 size, bool miningActive) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    const ui::Typography& typo = ui::Typography::instance();
    ui::MiningEarningsView v;
    v.drawList = ImGui::GetWindowDrawList();
    v.caption = typo.getFont(ui::TypeStyle::Caption);
    v.subtitle1 = typo.getFont(ui::TypeStyle::Subtitle1);
    v.overline = typo.getFont(ui::TypeStyle::Overline);
    v.width = ImGui::GetContentRegionAvail().x;
    v.miningActive = miningActive;
    v.glass.rounding = 8.0f;
    ui::renderMiningEarnings(app, v);
    ImGui::End();
}

TEST(MiningControlsScreenshot, Earnings) {
    test::GlTestWindow window;
    if (!window.open(1000, 420, "mining earnings")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));

    App app;
    app.settings = std::make_unique<Settings>();
    WalletState& w = app.walletState;
    w.difficulty = 412345.6789;
    w.miningBlocks = 3124310;
    w.localHashrate = 1000.0;
    w.networkHashrate = 100000.0;
    w.addresses = {AddressInfo("RKmQ4x7bT2yVf8nLpW3cZs9hJd6aEu5rGq")};
    // Timestamps are taken from the wall clock, so the rows stay recent whenever the test runs.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    for (int i = 0; i < 3; ++i) {
        TransactionInfo t;
        // The newest row is immature with 12 confirmations; the two older ones, about 11 and 22
        // hours back, are mined with 150.
        t.type = i == 0 ? "immature" : "mined";
        t.amount = 1.5625;
        t.timestamp = now - 50 - i * 40000;
        t.confirmations = i == 0 ? 12 : 150;
        t.txid = "ab" + std::to_string(i);
        w.transactions.push_back(t);
    }

    const auto rgba = test::renderAndSaveShot(window, 6, "mining_earnings.png", [&] {
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(1000, 420),
                                                      ui::GetColorScheme().background | IM_COL32_A_MASK);
        drawEarnings(app, ImVec2(0, 0), ImVec2(1000, 420), true);
    });
    const ui::MiningEarningsLayout& l = ui::lastMiningEarningsLayout();
    EXPECT_EQ(l.estimateText, "~9.0000");
    // Every transaction shows as a recent row.
    EXPECT_EQ(l.recentRows, 3);
    EXPECT_GT(detail(rgba, 1000, l.firstRowMin, l.firstRowMax), 200) << "the first recent row";
}

// Nothing earned yet, in a 1280 x 800 window: sums of 0.0000 with no sign.
TEST(MiningControlsScreenshot, EarningsOfNothing) {
    test::GlTestWindow window;
    if (!window.open(1280, 800, "mining earnings")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    App app;
    app.settings = std::make_unique<Settings>();
    app.walletState.difficulty = 412345.6789;
    app.walletState.miningBlocks = 3124310;
    test::renderAndSaveShot(window, 6, "mining_earnings_nothing.png", [&] {
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(1280, 800),
                                                      ui::GetColorScheme().background | IM_COL32_A_MASK);
        drawEarnings(app, ImVec2(16, 16), ImVec2(1248, 768), false);
    });
    const ui::MiningEarningsLayout& l = ui::lastMiningEarningsLayout();
    // With no transactions both sums read 0.0000 with no sign.
    EXPECT_EQ(l.todayText, "0.0000");
    EXPECT_EQ(l.allTimeText, "0.0000");
}

}  // namespace
