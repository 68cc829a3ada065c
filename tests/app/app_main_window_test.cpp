// The main window's frame in a headless ImGui: what it lays out, the sidebar's
// collapse and exit, page changes and their fade, the encryption-state wait,
// the History badge's cache, the overlay latch, the console executor and
// options, and the wizard hand-over.
#include "app/app.h"
#include "app/app_sidebar.h"
#include "harness/imgui_harness.h"
#include "log_capture.h"
#include "test_support.h"
#include "ui/pages/mining_benchmark.h"
#include "ui/pages/mining_page_state.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"
#include "widgets/widget_test_util.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

using test::drawnWindow;

// Each test gets a fresh App, ImGui harness and temporary home directory; members are built in
// declaration order, so home must stay above scopedHome, which reads home.path().
class MainWindowFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears state left by earlier tests before this test's App draws its first frame.
        test::resetMainWindowGlobals();
        app.settings = std::make_unique<Settings>();
        // One harness frame is one full App::render pass.
        ui = [this] { app.render(); };
    }
    // The overlay test installs hooks that capture its own local counter by reference, so they
    // must be removed before that counter goes away.
    void TearDown() override { ui::SetThemeRefreshHooks({}); }

    // With the encryption state already known, frames skip the fifteen-second wait that the
    // encryption test exercises.
    void connectedAndReady() {
        app.walletState.connected = true;
        app.walletState.encryptionStateKnown = true;
    }

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    test::ImGuiHarness harness;
    App app;
    test::ImGuiHarness::Ui ui;
};

TEST_F(MainWindowFrame, LaysOutSidebarContentAndStatusBarInOneWindow) {
    harness.runFrames(2, ui);
    ImGuiWindow* main = drawnWindow("MainContent");
    ImGuiWindow* sidebar = drawnWindow("##Sidebar");
    ImGuiWindow* content = drawnWindow("##ContentArea");
    ImGuiWindow* bar = drawnWindow("##StatusBar");
    // Stops here so the null windows below are never dereferenced.
    ASSERT_TRUE(main && sidebar && content && bar);
    EXPECT_EQ(sidebar->ParentWindow, main);
    EXPECT_EQ(content->ParentWindow, main);
    // Built-in schema: 12 x 36 padding, a 140 px sidebar, a 30 px bar at the foot.
    EXPECT_FLOAT_EQ(sidebar->Pos.x, 12.0f);
    EXPECT_FLOAT_EQ(sidebar->Pos.y, 36.0f);
    EXPECT_FLOAT_EQ(sidebar->Size.x, 140.0f);
    // The content area starts at or right of the sidebar's right edge: past 12 + 140 = 152, with 1
    // px of slack for rounding.
    EXPECT_GT(content->Pos.x, sidebar->Pos.x + sidebar->Size.x - 1.0f);
    EXPECT_FLOAT_EQ(content->Pos.y, 36.0f + 6.0f);  // margin-top
    // The bar's bottom edge sits on the harness's 720 px display height.
    EXPECT_FLOAT_EQ(bar->Pos.y + bar->Size.y, 720.0f);
    EXPECT_LE(content->Pos.y + content->Size.y, bar->Pos.y);
}

TEST_F(MainWindowFrame, NarrowWindowCollapsesTheSidebarAndTheToggleOverridesIt) {
    // 760 px is narrow enough for the layout rule to collapse the sidebar.
    harness.setDisplaySize(ImVec2(760, 720));
    harness.runFrames(2, ui);
    EXPECT_TRUE(app.sidebarCollapsed);
    EXPECT_FLOAT_EQ(app.sidebarWidth, 64.0f);  // the first frame jumps
    EXPECT_FALSE(app.sidebarCollapseOverride);

    // The user opens it: it stays open in the narrow window and slides there.
    ImGuiWindow* sidebar = drawnWindow("##Sidebar");
    ASSERT_NE(sidebar, nullptr);
    // The toggle's rectangle is computed for the collapsed layout, because that is how the sidebar
    // was last drawn.
    const SidebarGeometry geo = sidebarGeometry(sidebar->Pos, sidebar->Size.x, sidebar->Size.y, true);
    harness.click(ImVec2((geo.collapseMin.x + geo.collapseMax.x) * 0.5f, (geo.collapseMin.y + geo.collapseMax.y) * 0.5f),
                  ui);
    EXPECT_FALSE(app.sidebarCollapsed);
    EXPECT_TRUE(app.sidebarCollapseOverride);
    // One frame after the click, the width is partway between 64 and 140.
    harness.runFrame(ui);
    const float sliding = app.sidebarWidth;
    EXPECT_GT(sliding, 64.0f);
    EXPECT_LT(sliding, 140.0f);
    EXPECT_TRUE(ui::AnimationFlagSet());  // the frame loop keeps drawing
    // Sixty more frames at the harness's 1/60 s step are one second, enough to settle within half
    // a pixel of 140.
    harness.runFrames(60, ui);
    EXPECT_NEAR(app.sidebarWidth, 140.0f, 0.5f);
    EXPECT_FALSE(app.sidebarCollapsed);

    // Wide enough to agree with the user, the rule takes over again.
    harness.setDisplaySize(ImVec2(1280, 720));
    // At 1280 px the rule also says expanded, which matches the user, so the override is dropped;
    // narrowing again therefore collapses the sidebar.
    harness.runFrame(ui);
    EXPECT_FALSE(app.sidebarCollapseOverride);
    harness.setDisplaySize(ImVec2(760, 720));
    harness.runFrame(ui);
    EXPECT_TRUE(app.sidebarCollapsed);
}

TEST_F(MainWindowFrame, SidebarPicksThePageAndExitStartsTheShutdown) {
    connectedAndReady();
    harness.runFrames(2, ui);
    ImGuiWindow* sidebar = drawnWindow("##Sidebar");
    ASSERT_NE(sidebar, nullptr);
    // This time the wide window shows the full sidebar, so its expanded geometry is used.
    const SidebarGeometry geo = sidebarGeometry(sidebar->Pos, sidebar->Size.x, sidebar->Size.y, false);
    // NavPage values index the per-item rectangles.
    const auto settings = static_cast<std::size_t>(NavPage::Settings);
    harness.click(ImVec2((geo.itemMin[settings].x + geo.itemMax[settings].x) * 0.5f,
                         (geo.itemMin[settings].y + geo.itemMax[settings].y) * 0.5f),
                  ui);
    EXPECT_EQ(app.currentPage, NavPage::Settings);
    // previousPage has caught up with the click in the same frame, so no page change is still
    // pending.
    EXPECT_EQ(app.previousPage, NavPage::Settings);

    EXPECT_FALSE(app.isShuttingDown());
    harness.click(ImVec2((geo.exitMin.x + geo.exitMax.x) * 0.5f, (geo.exitMin.y + geo.exitMax.y) * 0.5f), ui);
    EXPECT_TRUE(app.isShuttingDown());
    // Finishes the shutdown that Exit started before the fixture destroys the App.
    app.shutdownSynchronously();
}

TEST_F(MainWindowFrame, PageChangeFadesInUnlessMotionIsReduced) {
    harness.runFrames(2, ui);
    // Two frames with no page change leave the page fully opaque.
    EXPECT_FLOAT_EQ(app.pageAlpha, 1.0f);
    app.currentPage = NavPage::Settings;
    harness.runFrame(ui);
    // From 0, one 1/60 s step at 8 per second.
    EXPECT_NEAR(app.pageAlpha, 8.0f / 60.0f, 1e-4);
    EXPECT_EQ(app.previousPage, NavPage::Settings);
    // Eight more steps make 9 × 8/60 = 1.2, clamped to 1.
    harness.runFrames(8, ui);
    EXPECT_FLOAT_EQ(app.pageAlpha, 1.0f);

    // With reduced motion, a page change keeps alpha at 1 on the very frame it happens.
    app.settings->reduce_motion = true;
    app.currentPage = NavPage::Network;
    harness.runFrame(ui);
    EXPECT_FLOAT_EQ(app.pageAlpha, 1.0f);
}

TEST_F(MainWindowFrame, EncryptionStateIsAssumedAfterFifteenSecondsConnected) {
    test::LogCapture log;
    app.walletState.connected = true;  // the encryption query never answers
    // With a 1 s delta, each frame adds one second to the timer: ten frames read 10.
    harness.setDeltaTime(1.0f);
    harness.runFrames(10, ui);
    EXPECT_FALSE(app.walletState.encryptionStateKnown);
    EXPECT_NEAR(app.encryptionCheckTimer, 10.0f, 1e-3);

    // A disconnect in between starts the wait over.
    app.walletState.connected = false;
    // One disconnected frame is enough to reset the timer to zero.
    harness.runFrame(ui);
    EXPECT_FLOAT_EQ(app.encryptionCheckTimer, 0.0f);
    app.walletState.connected = true;
    // Fourteen seconds is still short of 15; the next frame reaches 15 and assumes an unencrypted
    // wallet.
    harness.runFrames(14, ui);
    EXPECT_FALSE(app.walletState.encryptionStateKnown);
    harness.runFrame(ui);
    EXPECT_TRUE(app.walletState.encryptionStateKnown);
    EXPECT_FALSE(app.walletState.encrypted);
    EXPECT_TRUE(app.walletState.encryptionStateAssumed);
    EXPECT_FLOAT_EQ(app.encryptionCheckTimer, 0.0f);
    EXPECT_TRUE(log.containsText("[App] Encryption state check timed out after 15s"));

    // A reading later replaces the assumption.
    EncryptionInfo reading;
    reading.known = true;
    app.walletState.applyEncryptionInfo(reading);
    EXPECT_FALSE(app.walletState.encryptionStateAssumed);
}

TEST_F(MainWindowFrame, LockedWalletShowsTheLockScreenOnEveryPage) {
    connectedAndReady();
    app.walletState.encrypted = true;
    app.walletState.locked = true;
    // The lock overlay is checked on three different pages, two frames each.
    for (NavPage page : {NavPage::Overview, NavPage::Console, NavPage::Settings}) {
        app.currentPage = page;
        harness.runFrames(2, ui);
        EXPECT_NE(drawnWindow("##LockOverlay"), nullptr) << static_cast<int>(page);
    }
    // Unlocked: the page again, and nothing typed stays behind.
    std::snprintf(app.lockPassphraseInput, sizeof(app.lockPassphraseInput), "typed");
    app.walletState.locked = false;
    harness.runFrame(ui);
    EXPECT_EQ(drawnWindow("##LockOverlay"), nullptr);
    EXPECT_FALSE(app.lockScreenDrawnLastFrame);
    // An empty first byte shows the buffer was wiped.
    EXPECT_EQ(app.lockPassphraseInput[0], '\0');
}

TEST_F(MainWindowFrame, HistoryBadgeIsRecountedOnlyWhenTheListChanged) {
    // A transaction with default fields counts as pending; at 2 confirmations it no longer does.
    TransactionInfo pending;
    pending.txid = "aa";
    app.walletState.transactions = {pending};
    app.walletState.lastTransactionUpdate = 100;
    harness.runFrame(ui);
    EXPECT_EQ(app.pendingTxCount, 1);

    // Changed in place without a new time or length: the cached count stays.
    app.walletState.transactions[0].confirmations = 2;
    harness.runFrame(ui);
    EXPECT_EQ(app.pendingTxCount, 1);
    // A new update time forces a recount, which now finds no pending transaction.
    app.walletState.lastTransactionUpdate = 101;
    harness.runFrame(ui);
    EXPECT_EQ(app.pendingTxCount, 0);
}

TEST_F(MainWindowFrame, HistoryBadgeClearsOnceHistoryWasVisited) {
    TransactionInfo pending;
    pending.txid = "aa";
    app.walletState.transactions = {pending};
    app.walletState.lastTransactionUpdate = 100;
    app.currentPage = NavPage::Overview;
    harness.runFrame(ui);
    EXPECT_EQ(app.pendingTxCount, 1);

    // Drawing History marks the current pending transactions as seen.
    app.currentPage = NavPage::History;
    harness.runFrame(ui);
    EXPECT_EQ(app.pendingTxCount, 0) << "seen on History";
    app.currentPage = NavPage::Overview;
    harness.runFrame(ui);
    EXPECT_EQ(app.pendingTxCount, 0) << "stays clear after leaving";

    // A new pending transaction is news again; the seen one is not.
    pending.txid = "bb";
    // "bb" is new and counts, while the already seen "aa" does not: the count is 1, not 2.
    app.walletState.transactions.push_back(pending);
    app.walletState.lastTransactionUpdate = 101;
    harness.runFrame(ui);
    EXPECT_EQ(app.pendingTxCount, 1);
}

TEST_F(MainWindowFrame, OverlayLatchCarriesTheOverlayIntoTheNextFrame) {
    int invalidations = 0;
    ui::ThemeRefreshHooks hooks;
    hooks.invalidateCapture = [&] { ++invalidations; };
    ui::SetThemeRefreshHooks(hooks);
    bool enabled = true;
    int switches = 0;
    // These callbacks stand in for the effects system and count every switch.
    app.effects.effectsEnabled = [&] { return enabled; };
    app.effects.effectsSuppressed = [] { return false; };
    app.effects.setEffects = [&](bool on, bool) {
        enabled = on;
        ++switches;
    };

    bool openFlag = true;
    // open is what the overlay state receives, openValue is what that flag holds, and stands is
    // the expected overlayActive after the frame.
    struct Case {
        const char* name;
        bool* open;
        bool openValue;
        bool stands;
    };
    // An open flag set to false closes the overlay; with no flag, the active request alone keeps
    // it.
    const Case cases[] = {
        {"open flag true", &openFlag, true, true},
        {"open flag false", &openFlag, false, false},
        {"no open flag", nullptr, false, true},
    };
    for (const Case& c : cases) {
        // Each case starts with no latched overlay and a zeroed counter.
        app.overlayActive = false;
        invalidations = 0;
        openFlag = c.openValue;
        // An overlay requested during the frame, as a blurred dialog does.
        harness.runFrame([&] {
            app.beginOverlayLatch();
            ui::GetOverlayState().blurOverlayActive = true;
            ui::GetOverlayState().blurOverlayOpen = c.open;
            app.endOverlayLatch();
        });
        EXPECT_EQ(app.overlayActive, c.stands) << c.name;
        EXPECT_FALSE(ui::GetOverlayState().blurOverlayActive) << c.name;
        EXPECT_EQ(ui::GetOverlayState().blurOverlayOpen, nullptr) << c.name;
        // Setting or keeping the latch invalidates no capture.
        EXPECT_EQ(invalidations, 0) << c.name;
    }

    // The frame after an overlay: effects off and glass opaque inside it,
    // both back at its end; the overlay is gone, so the capture goes stale.
    app.overlayActive = true;
    switches = 0;
    bool opaqueInside = false;
    bool enabledInside = true;
    harness.runFrame([&] {
        app.beginOverlayLatch();
        opaqueInside = ui::IsGlassOpaqueFrame();
        enabledInside = enabled;
        app.endOverlayLatch();
    });
    EXPECT_TRUE(opaqueInside);
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(enabled);
    // Two switches: effects off at beginOverlayLatch and back on at endOverlayLatch.
    EXPECT_EQ(switches, 2);
    EXPECT_FALSE(ui::IsGlassOpaqueFrame());
    EXPECT_FALSE(app.overlayActive);
    // The overlay ended this frame, so the capture is invalidated exactly once.
    EXPECT_EQ(invalidations, 1);
}

TEST_F(MainWindowFrame, BothConsoleRowsShareOneExecutorMadeOnce) {
    // No executor exists until the Console page is first drawn.
    EXPECT_EQ(app.consoleExecutor, nullptr);
    app.currentPage = NavPage::Console;
    harness.runFrames(2, ui);
    ui::ConsoleCommandExecutor* made = app.consoleExecutor.get();
    ASSERT_NE(made, nullptr);
    // The alias page reuses the executor that the Console page made.
    app.currentPage = NavPage::ConsoleAlias;
    harness.runFrames(2, ui);
    EXPECT_EQ(app.consoleExecutor.get(), made);
}


TEST_F(MainWindowFrame, WizardHandOverWhileConnectedOnlyRecordsCompletion) {
    app.walletState.connected = true;
    // With the wallet already connected, finishing the wizard starts no connection or daemon.
    app.wizardPhase = WizardPhase::Done;
    harness.runFrame(ui);
    EXPECT_EQ(app.wizardPhase, WizardPhase::None);
    EXPECT_FALSE(app.connectInFlight);
    EXPECT_EQ(app.daemonController, nullptr);
    EXPECT_TRUE(app.settings->wizard_completed);
    // A fresh Settings loading from the temporary home shows that the flag reached disk.
    Settings saved;
    ASSERT_TRUE(saved.load());
    EXPECT_TRUE(saved.wizard_completed);
}

TEST_F(MainWindowFrame, LeavingTheMiningPageCancelsARunningBenchmark) {
    std::vector<std::string> calls;
    // Mining actions are replaced by recorders, so no real miner starts or stops.
    ui::setMiningActionsForTesting({
        [&](App&, int n) { calls.push_back("startSolo " + std::to_string(n)); },
        [&](App&) { calls.push_back("stopSolo"); },
        [&](App&, int n) { calls.push_back("startPool " + std::to_string(n)); },
        [&](App&) { calls.push_back("stopPool"); },
    });
    app.currentPage = NavPage::Mining;
    harness.runFrames(2, ui);
    ui::MiningBenchmark& bench = ui::miningPageState().benchmark;
    bench.start(4);
    // Forces the benchmark mid-run with three saved threads and pool mining off.
    bench.phase = ui::MiningBenchmark::Stabilize;
    bench.savedThreads = 3;
    bench.wasPoolMining = false;
    harness.runFrame(ui);
    EXPECT_TRUE(calls.empty()) << "staying on the page keeps it running";

    app.currentPage = NavPage::Settings;
    harness.runFrame(ui);
    EXPECT_FALSE(ui::isMiningBenchmarkRunning());
    // Cancelling records exactly one call, stopPool, and no start call.
    EXPECT_EQ(calls, std::vector<std::string>{"stopPool"}) << "a miner the user never started stays stopped";
    // Removes the recorders, which capture this test's local vector.
    ui::setMiningActionsForTesting({});
}

}  // namespace
}  // namespace quorvex
