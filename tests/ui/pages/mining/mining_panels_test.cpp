// The mining page's mode row and statistics block in the headless harness
// with a hand-filled wallet picture: the solo / pool switch against a
// running solo miner, the automatic choice's read-only address, the save
// buttons and the saved list's two-click delete, Reset, the pool list's
// switch, refresh and rows, and what the right card shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "ui/pages/mining/mining_mode_config.h"
#include "ui/pages/mining/mining_stats_panel.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "mining/known_pools.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

// Drives renderMiningModeConfig and renderMiningStatsPanel together in one fixed 1200 by 700
// window on each frame. It then reads back the layouts they record through
// lastMiningModeConfigLayout and lastMiningStatsLayout, both to find where to click and to see
// what was shown. Each test fills App and MiningPageState by hand and runs two frames, so the
// recorded rectangles exist before any click. It then checks the page state, the in-memory
// Settings and, through stored(), what reached the settings file. SetUp resets the schema, layout
// tokens, overlay state, pending deletes and the per-mode log choice, and installs a counting
// benchmark-cancel hook, so no test sees another's global state.
ImVec2 centre(const ImVec2& min, const ImVec2& max) { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }

// countCancel receives only the App and cannot reach the fixture, so the count lives at namespace
// scope and SetUp zeroes it before every test.
int benchmarkCancels = 0;
void countCancel(App&) { ++benchmarkCancels; }

class MiningPanels : public ::testing::Test {
protected:
    // ASSERT_TRUE stops the test if the built-in schema fails to parse. Tokens are refreshed at
    // scale 1.0, so the clicked rectangles use the unscaled layout.
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "mining-panels-test"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        detail::ResetOverlayState();
        resetMiningModeConfigDeletes();
        miningShowLog() = MiningShowLog{};
        benchmarkCancels = 0;
        // Installed before any frame so a switch to Solo reaches countCancel; TearDown clears the
        // hook again.
        miningModeBenchmarkCancel = &countCancel;
        app.settings = std::make_unique<Settings>();
        app.settings->path = settingsPath();
        // The file is removed before the test starts, so stored() only sees what this test's
        // clicks saved.
        std::remove(settingsPath().c_str());
    }
    void TearDown() override { miningModeBenchmarkCancel = nullptr; }

    // The same path SetUp gives app.settings, so stored() reads exactly what the panels wrote.
    static std::string settingsPath() { return std::string(std::getenv("HOME")) + "/mining-panels.json"; }
    // Loads a second Settings object from the file, separate from app.settings, to prove a change
    // was written to disk and not only held in memory.
    Settings stored() const {
        Settings s;
        s.loadFrom(settingsPath());
        return s;
    }

    // Only drawList, contentWidth and logHeight are set on the layout; every other
    // MiningPanelLayout field keeps its default.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200.0f, 700.0f));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        MiningPanelLayout l;
        l.drawList = ImGui::GetWindowDrawList();
        l.contentWidth = ImGui::GetContentRegionAvail().x;
        l.logHeight = 120.0f;
        renderMiningModeConfig(app, l, state);
        renderMiningStatsPanel(app, l, state);
        ImGui::End();
    }
    // These return the layout from the last frame, so a click only hits its target after a frame
    // has drawn it.
    const MiningModeConfigLayout& row() const { return lastMiningModeConfigLayout(); }
    const MiningStatsLayout& stats() const { return lastMiningStatsLayout(); }
    // imgui.click runs frames with ui, so the click's effect can be checked as soon as it returns,
    // without an extra runFrame.
    void click(ImVec2 min, ImVec2 max) { imgui.click(centre(min, max), ui); }

    test::ImGuiHarness imgui{test::ImGuiHarnessOptions{ImVec2(1200.0f, 700.0f)}};
    App app;
    MiningPageState state;
    // The frame callback given to every harness call; it captures this, so it always draws the
    // current app and state.
    std::function<void()> ui = [this] { frame(); };
};

// The pool button is refused while walletState.generate is set. After generate clears, a second
// click switches to pool mode and writes pool_mode both to memory and to the file.
TEST_F(MiningPanels, PoolWaitsUntilSoloMiningStops) {
    app.walletState.generate = true;
    imgui.runFrames(2, ui);
    click(row().poolMin, row().poolMax);
    imgui.runFrame(ui);
    EXPECT_FALSE(state.poolMode) << "no switch while the node mines";
    EXPECT_FALSE(app.settings->pool_mode);
    EXPECT_EQ(row().tooltipKey, "mining_stop_solo_for_pool");

    // There is no frame between clearing generate and the click; the click's own frame already
    // sees solo mining off.
    app.walletState.generate = false;
    click(row().poolMin, row().poolMax);
    EXPECT_TRUE(state.poolMode);
    EXPECT_TRUE(app.settings->pool_mode);
    EXPECT_TRUE(stored().pool_mode) << "saved at once";
    imgui.runFrame(ui);
    EXPECT_TRUE(row().fieldsShown);
    EXPECT_TRUE(row().tooltipKey.empty()) << "no stop-solo tooltip once solo mining is off";
}

// From pool mode, Solo clears pool_mode in memory and on disk and calls the cancel hook once.
// Pressing Solo again while already solo leaves the count at 1.
TEST_F(MiningPanels, SoloSavesAndCancelsTheBenchmark) {
    state.poolMode = true;
    app.settings->pool_mode = true;
    imgui.runFrames(2, ui);
    click(row().soloMin, row().soloMax);
    EXPECT_FALSE(state.poolMode);
    EXPECT_FALSE(app.settings->pool_mode);
    EXPECT_FALSE(stored().pool_mode);
    EXPECT_EQ(benchmarkCancels, 1);
    click(row().soloMin, row().soloMax);
    EXPECT_EQ(benchmarkCancels, 1) << "Solo while solo does nothing";
}

// Pool mode is set straight in the state while generate is on, so the row takes the warning
// branch.
TEST_F(MiningPanels, PoolModeWhileSoloRunsShowsTheWarningInsteadOfFields) {
    state.poolMode = true;
    app.walletState.generate = true;
    imgui.runFrames(2, ui);
    EXPECT_TRUE(row().warningShown);
    EXPECT_FALSE(row().fieldsShown);
}

// pool_select_mode 1 is the automatic choice. The URL buffer is copied from settings, typing into
// it changes nothing, and the save button does nothing, while the payout field still takes input
// and marks the settings dirty.
TEST_F(MiningPanels, AutomaticChoiceShowsPoolUrlReadOnly) {
    state.poolMode = true;
    app.settings->pool_select_mode = 1;
    app.settings->pool_url = "stratum+tcp://auto.example.org:3333";
    imgui.runFrames(2, ui);
    EXPECT_STREQ(state.poolUrlBuffer, "stratum+tcp://auto.example.org:3333");
    EXPECT_TRUE(row().poolFieldReadOnly);
    click(row().poolFieldMin, row().poolFieldMax);
    imgui.typeText("zzz", ui);
    imgui.runFrame(ui);
    EXPECT_STREQ(state.poolUrlBuffer, "stratum+tcp://auto.example.org:3333") << "not editable";
    EXPECT_FALSE(state.settingsDirty);
    click(row().savePoolMin, row().savePoolMax);
    EXPECT_TRUE(app.settings->saved_pool_urls.empty()) << "the save button is off too";

    // Changing pool_url alone, with no click, is enough for the next frame to refresh the
    // read-only buffer.
    app.settings->pool_url = "stratum+tcp://other.example.org:4444";
    imgui.runFrame(ui);
    EXPECT_STREQ(state.poolUrlBuffer, "stratum+tcp://other.example.org:4444") << "follows the automatic choice";

    // The payout field stays editable.
    state.payoutBuffer[0] = '\0';
    click(row().payoutFieldMin, row().payoutFieldMax);
    imgui.typeText("zs1typed", ui);
    imgui.runFrame(ui);
    EXPECT_STREQ(state.payoutBuffer, "zs1typed");
    EXPECT_TRUE(state.settingsDirty);
}

// Saved-list membership is compared case-sensitively. A URL that differs only in case is added as
// a second entry and written to disk, an exact repeat is not, and a worker of just x is refused.
TEST_F(MiningPanels, SaveButtonsCompareExactlyAndNeverSaveX) {
    state.poolMode = true;
    app.settings->saved_pool_urls = {"Pool.example.org:3433"};
    mining_panel_rules::copyToBuffer(state.poolUrlBuffer, sizeof state.poolUrlBuffer, "pool.example.org:3433");
    imgui.runFrames(2, ui);
    click(row().savePoolMin, row().savePoolMax);
    EXPECT_EQ(app.settings->saved_pool_urls,
              (std::vector<std::string>{"Pool.example.org:3433", "pool.example.org:3433"}));
    EXPECT_EQ(stored().saved_pool_urls.size(), 2u);
    click(row().savePoolMin, row().savePoolMax);
    EXPECT_EQ(app.settings->saved_pool_urls.size(), 2u) << "already saved";

    // The frame before the click lets the worker save button see the new payout buffer.
    mining_panel_rules::copyToBuffer(state.payoutBuffer, sizeof state.payoutBuffer, "x");
    imgui.runFrame(ui);
    click(row().saveWorkerMin, row().saveWorkerMax);
    EXPECT_TRUE(app.settings->saved_pool_workers.empty()) << "the placeholder is never saved";
}

// The menu lists the known pools and then one row per saved URL, duplicates included; only saved
// rows get delete zones. The first click arms a delete and shows the confirm tooltip. The second
// click removes every equal entry and saves, leaving one saved row.
TEST_F(MiningPanels, TwoClickDeleteRemovesEveryDuplicate) {
    state.poolMode = true;
    app.settings->saved_pool_urls = {"a.example:1", "b.example:2", "a.example:1"};
    imgui.runFrames(2, ui);
    click(row().poolMenuMin, row().poolMenuMax);
    imgui.runFrame(ui);
    // Read at run time, so the row counts hold whatever util::knownPools contains.
    const std::size_t suggestions = util::knownPools().size();
    ASSERT_EQ(row().deleteZoneMin.size(), 3u);
    ASSERT_EQ(row().menuRowMin.size(), suggestions + 3u);

    click(row().deleteZoneMin[0], row().deleteZoneMax[0]);
    imgui.runFrame(ui);
    EXPECT_EQ(app.settings->saved_pool_urls.size(), 3u) << "the first click only arms";
    EXPECT_EQ(row().tooltipKey, "address_book_confirm_delete");
    click(row().deleteZoneMin[0], row().deleteZoneMax[0]);
    EXPECT_EQ(app.settings->saved_pool_urls, (std::vector<std::string>{"b.example:2"}));
    EXPECT_EQ(stored().saved_pool_urls, (std::vector<std::string>{"b.example:2"}));

    // A row click picks the address and closes the menu.
    imgui.runFrame(ui);
    ASSERT_EQ(row().menuRowMin.size(), suggestions + 1u);
    // Aims 20 pixels in from the last row's left edge, at its vertical middle. That row is the one
    // remaining saved URL, b.example:2.
    imgui.click(ImVec2(row().menuRowMin.back().x + 20.0f, centre(row().menuRowMin.back(), row().menuRowMax.back()).y),
                ui);
    EXPECT_STREQ(state.poolUrlBuffer, "b.example:2");
    EXPECT_TRUE(state.settingsDirty);
    imgui.runFrame(ui);
    EXPECT_TRUE(row().menuRowMin.empty()) << "the menu closed";
}

// Reset puts defaultPoolUrl() in the URL buffer and takes the payout from a shielded wallet
// address. With only a transparent address the payout ends up empty; once a shielded entry is
// present, the next Reset fills it.
TEST_F(MiningPanels, ResetWithoutAShieldedAddressLeavesThePayoutEmpty) {
    state.poolMode = true;
    mining_panel_rules::copyToBuffer(state.poolUrlBuffer, sizeof state.poolUrlBuffer, "elsewhere:1");
    mining_panel_rules::copyToBuffer(state.payoutBuffer, sizeof state.payoutBuffer, "zs1old");
    app.walletState.addresses = {AddressInfo("RTransparentOnly1111111111111111111")};
    imgui.runFrames(2, ui);
    click(row().resetMin, row().resetMax);
    EXPECT_EQ(std::string(state.poolUrlBuffer), defaultPoolUrl());
    EXPECT_STREQ(state.payoutBuffer, "");
    EXPECT_TRUE(state.settingsDirty);

    AddressInfo shielded("zs1wallet");
    // The type is set explicitly; the test relies on it to make this address count as shielded.
    shielded.type = "shielded";
    // Inserted at the front, ahead of the transparent address.
    app.walletState.addresses.insert(app.walletState.addresses.begin(), shielded);
    click(row().resetMin, row().resetMax);
    EXPECT_STREQ(state.payoutBuffer, "zs1wallet");
}

// Automatic sets pool_select_mode to 1, saves it and requests a statistics refresh. Pressed again
// it requests nothing. Manual sets 0 and saves it, and Refresh always requests a refresh.
TEST_F(MiningPanels, AutoBalanceRequestsARefreshAndSaves) {
    state.poolMode = true;
    imgui.runFrames(2, ui);
    EXPECT_FALSE(app.mining.poolStatsRefreshRequested);
    click(stats().autoMin, stats().autoMax);
    EXPECT_EQ(app.settings->pool_select_mode, 1);
    EXPECT_EQ(stored().pool_select_mode, 1);
    EXPECT_TRUE(app.mining.poolStatsRefreshRequested);

    // Cleared by hand because nothing in this test consumes the request.
    app.mining.poolStatsRefreshRequested = false;
    click(stats().autoMin, stats().autoMax);
    EXPECT_FALSE(app.mining.poolStatsRefreshRequested) << "already automatic";
    click(stats().manualMin, stats().manualMax);
    EXPECT_EQ(app.settings->pool_select_mode, 0);
    EXPECT_EQ(stored().pool_select_mode, 0);

    click(stats().refreshMin, stats().refreshMax);
    EXPECT_TRUE(app.mining.poolStatsRefreshRequested) << "the refresh button asks too";
}

// In manual mode, a pool list row copies its URL into the buffer and marks the settings dirty, but
// pool_url stays unchanged. In automatic mode the rows are not clickable.
TEST_F(MiningPanels, ManualRowClickFillsTheBufferAutomaticRowsAreInert) {
    state.poolMode = true;
    app.settings->pool_url = util::knownPools().front().stratumUrl;
    app.settings->saved_pool_urls = {"stratum+tcp://mine.example.org:4444"};
    mining_panel_rules::copyToBuffer(state.poolUrlBuffer, sizeof state.poolUrlBuffer, app.settings->pool_url);
    imgui.runFrames(2, ui);
    // The list holds every known pool followed by the saved URLs, here one, so the last row is the
    // saved one.
    const std::size_t n = util::knownPools().size() + 1;
    ASSERT_EQ(stats().rowMin.size(), n);
    EXPECT_TRUE(stats().rowSelected.front()) << "the built-in pool is the current one";
    EXPECT_FALSE(stats().rowSelected.back());
    // With no statistics recorded, each row's right text is the dash. The built-in pool adds its
    // own fee after two spaces.
    EXPECT_EQ(stats().rowRightTexts.front(), "\xE2\x80\x94  1% fee") << "no statistics yet: dash and own fee";
    EXPECT_EQ(stats().rowRightTexts.back(), "\xE2\x80\x94");

    click(stats().rowMin.back(), stats().rowMax.back());
    EXPECT_STREQ(state.poolUrlBuffer, "stratum+tcp://mine.example.org:4444");
    EXPECT_TRUE(state.settingsDirty);
    EXPECT_EQ(app.settings->pool_url, util::knownPools().front().stratumUrl) << "the frame commits, not the row";

    state.settingsDirty = false;
    // The frame after switching mode lets the layout report rowsClickable for automatic mode
    // before the click is tried.
    app.settings->pool_select_mode = 1;
    imgui.runFrame(ui);
    EXPECT_FALSE(stats().rowsClickable);
    click(stats().rowMin.front(), stats().rowMax.front());
    EXPECT_FALSE(state.settingsDirty) << "rows ignore the mouse in automatic mode";
}

// POOL HASHRATE and the pool list read one figure: the current pool's row
// and the figure above the list show the same text, whether it came from the
// statistics pass or from the running miner's own reading of its pool; the
// miner's copy in the wallet picture no longer stands beside it.
TEST_F(MiningPanels, ThePoolHashrateFigureIsThePoolListsFigure) {
    state.poolMode = true;
    app.settings->pool_url = util::knownPools().front().stratumUrl;
    mining_panel_rules::copyToBuffer(state.poolUrlBuffer, sizeof state.poolUrlBuffer, app.settings->pool_url);
    app.walletState.poolMining = true;
    app.walletState.poolTotalHashrate = 0.0;  // what the miner had not read yet
    const std::string id = util::knownPools().front().id;
    // Returns the part of the selected row's right text before the double space, or a marker
    // string when no row is selected, so that case fails the comparison.
    const auto selectedRate = [&] {
        for (std::size_t i = 0; i < stats().rowSelected.size(); ++i) {
            if (!stats().rowSelected[i]) continue;
            const std::string& right = stats().rowRightTexts[i];
            return right.substr(0, right.find("  "));  // the hashrate part, before the fee
        }
        return std::string("no selected row");
    };

    imgui.runFrames(2, ui);
    // Pool mode shows four figures; index 1 is the pool hashrate one.
    ASSERT_EQ(stats().figureValues.size(), 4u);
    EXPECT_EQ(stats().figureValues[1], "\xE2\x80\x94") << "nothing read: the list's dash";
    EXPECT_EQ(stats().figureValues[1], selectedRate());

    // Each rate recorded for the built-in pool's id must appear, formatted the same way, both in
    // the figure and in the selected row after two frames.
    for (const double rate : {3.25e6, 486200.0}) {
        app.mining.poolStats.recordHashrate(id, rate);
        imgui.runFrames(2, ui);
        EXPECT_EQ(stats().figureValues[1], formatHashrate(rate));
        EXPECT_EQ(stats().figureValues[1], selectedRate());
    }
    // A miner total set once statistics exist does not split the two; the figure still equals the
    // row.
    app.walletState.poolTotalHashrate = 1234.0;
    imgui.runFrame(ui);
    EXPECT_EQ(stats().figureValues[1], selectedRate()) << "one source";
}

// With one pool sample the card shows a placeholder and no toggle. Two samples bring the chart and
// the toggle, and the toggle switches the pool card to the log. miningShowLog keeps a separate
// choice per mode, so the solo choice stays off.
TEST_F(MiningPanels, TheRightCardShowsPlaceholderChartOrLog) {
    state.poolMode = true;
    app.walletState.poolHashrateHistory = {1000.0};
    imgui.runFrames(2, ui);
    EXPECT_TRUE(stats().placeholderShown);
    EXPECT_FALSE(stats().toggleShown) << "one sample and no log: no toggle";

    app.walletState.poolHashrateHistory = {1000.0, 1200.0};
    imgui.runFrame(ui);
    EXPECT_TRUE(stats().chartShown);
    ASSERT_TRUE(stats().toggleShown);

    app.walletState.minerOutput = {"[net] use pool", "", "[cpu] READY"};
    click(stats().toggleMin, stats().toggleMax);
    imgui.runFrame(ui);
    EXPECT_TRUE(miningShowLog().pool);
    EXPECT_TRUE(stats().logShown);
    EXPECT_FALSE(miningShowLog().solo) << "each mode keeps its own choice";

    // Solo: no chart for one sample, the trend arrow from six.
    state.poolMode = false;
    app.walletState.hashrateHistory = {100.0};
    imgui.runFrame(ui);
    EXPECT_FALSE(stats().chartShown);
    EXPECT_FALSE(stats().toggleShown);
    // Six samples that step from 100 up to 103 halfway through bring the chart back with a trend
    // of 1.
    app.walletState.hashrateHistory = {100, 100, 100, 103, 103, 103};
    imgui.runFrame(ui);
    EXPECT_TRUE(stats().chartShown);
    EXPECT_EQ(stats().trend, 1);
}

// The pool log opens at its newest line and follows new lines, until the
// user scrolls up; scrolled back to the end it follows again.
TEST_F(MiningPanels, ThePoolLogFollowsTheNewestLineUnlessScrolledUp) {
    state.poolMode = true;
    miningShowLog().pool = true;
    std::vector<std::string>& lines = app.walletState.minerOutput;
    // Sixty lines, more than the 120-pixel log height set in frame() can hold.
    for (int i = 0; i < 60; ++i) lines.push_back("[cpu] line " + std::to_string(i));
    // Looked up again after each run, because the harness returns the window as drawn on the last
    // frame.
    const auto logWindow = [] { return test::drawnWindow("##PoolLogText"); };
    imgui.runFrames(3, ui);
    ASSERT_TRUE(stats().logShown);
    ImGuiWindow* log = logWindow();
    ASSERT_NE(log, nullptr);
    ASSERT_GT(log->ScrollMax.y, 0.0f) << "more lines than the card holds";
    EXPECT_FLOAT_EQ(log->Scroll.y, log->ScrollMax.y) << "opens at the newest line";

    for (int i = 60; i < 70; ++i) lines.push_back("[cpu] line " + std::to_string(i));
    imgui.runFrames(3, ui);
    log = logWindow();
    EXPECT_FLOAT_EQ(log->Scroll.y, log->ScrollMax.y) << "follows new lines";

    // The user scrolls up: new lines no longer move the view.
    imgui.moveMouse(centre(stats().mainCardMin, stats().mainCardMax), ui);
    imgui.wheel(3.0f, ui);
    imgui.runFrame(ui);
    log = logWindow();
    const float readingAt = log->Scroll.y;
    ASSERT_LT(readingAt, log->ScrollMax.y);
    for (int i = 70; i < 80; ++i) lines.push_back("[cpu] line " + std::to_string(i));
    imgui.runFrames(3, ui);
    log = logWindow();
    EXPECT_FLOAT_EQ(log->Scroll.y, readingAt) << "stays where the user is reading";
    EXPECT_LT(log->Scroll.y, log->ScrollMax.y);

    // Back at the end it follows again.
    imgui.wheel(-100.0f, ui);
    imgui.runFrame(ui);
    for (int i = 80; i < 90; ++i) lines.push_back("[cpu] line " + std::to_string(i));
    imgui.runFrames(3, ui);
    log = logWindow();
    EXPECT_FLOAT_EQ(log->Scroll.y, log->ScrollMax.y);

    // Shown again after the chart: at the newest line, wherever it was left.
    imgui.wheel(3.0f, ui);
    imgui.runFrame(ui);
    miningShowLog().pool = false;
    app.walletState.poolHashrateHistory = {1000.0, 1200.0};
    imgui.runFrames(2, ui);
    ASSERT_TRUE(stats().chartShown);
    miningShowLog().pool = true;
    imgui.runFrames(2, ui);
    log = logWindow();
    EXPECT_FLOAT_EQ(log->Scroll.y, log->ScrollMax.y);
}

}  // namespace
}  // namespace quorvex::ui
