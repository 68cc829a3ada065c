// The mining page's pool row and statistics block on a real OpenGL context
// (Xvfb + llvmpipe) with the wallet's fonts and theme: pool mode, a running
// pool miner with a minute of hashrate history, a saved user pool, and the
// built-in pool's statistics read from quorvex-sim-web by the App's own
// statistics service. Saved as mining_pool_stats.png in the test's HOME, and
// the solo card as mining_solo_stats.png.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../../main/gl_shot_save.h"
#include "app/app.h"
#include "sim_web_harness.h"
#include "ui/pages/mining/mining_mode_config.h"
#include "ui/pages/mining/mining_stats_panel.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/layout_tokens.h"
#include "mining/known_pools.h"
#include "util/outside_url.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

// Renders the same two panels as the headless test in a real window through
// test::renderAndSaveShot, with the wallet's fonts, colours and scaled layout. It checks both the
// recorded layouts and the pixel counts inside their rectangles. SetUp points the outside-URL base
// at the in-process web harness and fills Settings and WalletState with a running pool miner. It
// then starts the statistics refresh and polls until it ends or 30 seconds pass, so the pool
// figures are normally loaded before rendering. Each test skips when no OpenGL 3.3 core context
// opens.
class MiningStatsScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        util::setSimWebBaseForTesting(web.base());
        app.settings = std::make_unique<Settings>();
        app.settings->savesHeld = true;
        app.settings->pool_mode = true;
        app.settings->pool_url = util::knownPools().front().stratumUrl;
        app.settings->saved_pool_urls = {"stratum+tcp://pool.example.org:4444"};
        state.poolMode = true;
        ui::mining_panel_rules::copyToBuffer(state.poolUrlBuffer, sizeof state.poolUrlBuffer, app.settings->pool_url);
        ui::mining_panel_rules::copyToBuffer(state.payoutBuffer, sizeof state.payoutBuffer,
                                             "zs1qfy3k0mv4l8r2c9n7hw5t6xg2sd0jpe4u8ak3zm9r7c5v2n4xq6lw8y0t3h5j7k9m2");

        WalletState& w = app.walletState;
        w.connected = true;
        w.poolMining = true;
        w.poolHashrate10s = 2840.5;
        w.poolTotalHashrate = 3250000.0;
        w.sharesAccepted = 42;
        w.sharesRejected = 1;
        w.poolUptime = 3725;
        // Sixty samples of a sine wave around 2600 with a drift of 4 per sample, enough for the
        // pool chart.
        for (int i = 0; i < 60; ++i) w.poolHashrateHistory.push_back(2600.0 + 240.0 * std::sin(i * 0.21) + 4.0 * i);
        w.minerOutput = {"[net] use pool 127.0.0.1:3433", "[cpu] READY threads 4/4"};
        w.localHashrate = 1520.0;
        w.networkHashrate = 18'400'000.0;
        w.generate = false;
        // 120 solo samples of a cosine around 1400, rising by 1 per sample, for the solo card's
        // chart.
        for (int i = 0; i < 120; ++i) w.hashrateHistory.push_back(1400.0 + 90.0 * std::cos(i * 0.1) + i);

        // The built-in pool's figures as the service reads them.
        app.mining.poolStats.refresh(util::knownPools());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (app.mining.poolStats.loading && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Moves the base off the harness to a fixed local address once this test's web harness goes
    // away.
    void TearDown() override { util::setSimWebBaseForTesting("http://127.0.0.1:9"); }

    // Paints the scheme background, forced opaque with IM_COL32_A_MASK, under a full-size page
    // window. It returns the captured RGBA pixels that detail counts.
    std::vector<std::uint8_t> shoot(int width, int height, const char* name) {
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        return test::renderAndSaveShot(window, 6, name, [&] {
            ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(w, h),
                                                          ui::GetColorScheme().background | IM_COL32_A_MASK);
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(w, h));
            ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            // Scale, density and spacing come from the current tokens on every frame, unlike the
            // headless test's fixed layout.
            ui::Layout::refreshTokens();
            ui::Typography& type = ui::Typography::instance();
            ui::MiningPanelLayout l;
            l.drawList = ImGui::GetWindowDrawList();
            l.caption = type.getFont(ui::TypeStyle::Caption);
            l.subtitle = type.getFont(ui::TypeStyle::Subtitle1);
            l.overline = type.getFont(ui::TypeStyle::Overline);
            l.s = ui::Layout::currentEffectiveScale();
            l.hScale = ui::Layout::hScale(ImGui::GetContentRegionAvail().x);
            l.density = ui::Layout::densityScale();
            l.gap = 8.0f * l.s;
            l.pad = ui::LayoutTokens::spacingLg * l.s;
            l.contentWidth = ImGui::GetContentRegionAvail().x;
            l.logHeight = 150.0f * l.s;
            l.card.rounding = 8.0f * l.s;
            ui::renderMiningModeConfig(app, l, state);
            ui::renderMiningStatsPanel(app, l, state);
            ImGui::End();
        });
    }

    // Counts drawn pixels inside a rectangle of a width-wide RGBA image; the tests only require
    // the count to exceed a floor.
    static int detail(const std::vector<std::uint8_t>& rgba, int width, ImVec2 min, ImVec2 max) {
        return test::pixelsDrawnIn(rgba, width, min, max);
    }

    test::simweb::SimWeb web;
    test::GlTestWindow window;
    App app;
    ui::MiningPageState state;
};

TEST_F(MiningStatsScreenshot, PoolModeWithStatistics) {
    if (!window.open(1200, 520, "mining page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    const util::PoolStatsSnapshot snap = app.mining.poolStats.snapshot();
    ASSERT_TRUE(snap.hasData) << "the statistics came from sim-web";

    const auto px = shoot(1200, 520, "mining_pool_stats.png");
    const ui::MiningModeConfigLayout& row = ui::lastMiningModeConfigLayout();
    const ui::MiningStatsLayout& l = ui::lastMiningStatsLayout();
    EXPECT_TRUE(row.fieldsShown);
    ASSERT_GE(l.rowRightTexts.size(), 2u);
    EXPECT_EQ(l.rowRightTexts.front(), "3.25 MH/s  1% fee") << "the built-in pool's hashrate and fee";
    EXPECT_TRUE(l.rowSelected.front());
    EXPECT_EQ(l.rowRightTexts.back(), "\xE2\x80\x94") << "the saved user pool has no statistics";
    EXPECT_TRUE(l.chartShown);
    // Traced from SetUp: poolHashrate10s 2840.5 gives 2.84 KH/s, the pool total gives 3.25 MH/s,
    // and shares accepted and rejected give 42 / 1. Uptime 3725 s is 62 minutes, shown as 1h 2m.
    EXPECT_EQ(l.figureValues, (std::vector<std::string>{"2.84 KH/s", "3.25 MH/s", "42 / 1", "1h 2m"}));
    EXPECT_GT(detail(px, 1200, l.rowMin.front(), l.rowMax.front()), 300) << "the built-in pool's row";
    EXPECT_GT(detail(px, 1200, l.mainCardMin, l.mainCardMax), 3000) << "the chart";
    EXPECT_GT(detail(px, 1200, row.poolFieldMin, row.poolFieldMax), 200) << "the pool address";
}

TEST_F(MiningStatsScreenshot, SoloCard) {
    if (!window.open(1200, 420, "mining page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    state.poolMode = false;
    // Solo mode with generate on shows three figures. The first comes from localHashrate 1520,
    // shown as 1.52 KH/s.
    app.walletState.generate = true;
    const auto px = shoot(1200, 420, "mining_solo_stats.png");
    const ui::MiningStatsLayout& l = ui::lastMiningStatsLayout();
    EXPECT_TRUE(l.chartShown);
    ASSERT_EQ(l.figureValues.size(), 3u);
    EXPECT_EQ(l.figureValues[0], "1.52 KH/s");
    EXPECT_GT(detail(px, 1200, l.mainCardMin, l.mainCardMax), 3000);
}

// The pool log, longer than its card, opens at its newest line (saved as
// mining_pool_log.png): the card's lower part carries text.
TEST_F(MiningStatsScreenshot, PoolLogOpensAtTheNewestLine) {
    if (!window.open(1200, 520, "mining page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    std::vector<std::string>& lines = app.walletState.minerOutput;
    lines.clear();
    // Thirty lines, more than the card's 150-pixel scaled log height holds.
    for (int i = 1; i <= 30; ++i)
        lines.push_back("[2026-12-15 08:" + std::to_string(10 + i) + ":00]  net  accepted (" + std::to_string(i) +
                        "/0) diff 1000 (42 ms)");
    ui::miningShowLog().pool = true;
    const auto px = shoot(1200, 520, "mining_pool_log.png");
    // Turned off right after the shot because miningShowLog is global and would carry over into
    // the next test.
    ui::miningShowLog().pool = false;
    const ui::MiningStatsLayout& l = ui::lastMiningStatsLayout();
    ASSERT_TRUE(l.logShown);
    // A 40-pixel strip at the card's bottom; text there shows the view opened at the end of the
    // log.
    const ImVec2 lowerMin(l.mainCardMin.x, l.mainCardMax.y - 40.0f);
    EXPECT_GT(detail(px, 1200, lowerMin, l.mainCardMax), 300) << "text down to the card's end";
}

}  // namespace
