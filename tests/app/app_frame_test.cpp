// The App's per-frame steps in a headless ImGui: the clamped delta, the frozen
// sweep, user activity, the address list, the status tick with the rescan
// monitor, the font atlas rebuilds and timing zones before the frame, and the
// shutdown floor.
#include "app/app.h"

#include "../rpc/test_node.h"
#include "harness/imgui_harness.h"
#include "log_capture.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "util/perf_log.h"
#include "util/settings.h"
#include "util/time_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

using services::RefreshTimer;
using Clock = std::chrono::steady_clock;

// Lists every refresh timer so the clamp test can check that each one advanced by the same capped
// delta; a timer that is not listed here goes unchecked.
constexpr RefreshTimer kAllTimers[] = {RefreshTimer::Core,     RefreshTimer::Transactions, RefreshTimer::Addresses,
                                       RefreshTimer::Peers,    RefreshTimer::Price,        RefreshTimer::StatusTick,
                                       RefreshTimer::RecentPoll, RefreshTimer::OperationPoll};

// Polls every 2 ms for up to 10 seconds, then asks once more after the deadline, so a condition
// that became true during the last sleep still counts.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Runs the App in a headless ImGui with its UI clock pinned to the now field, so tests control
// time by assigning to now.
class FrameUpdate : public ::testing::Test {
protected:
    // The lambda reads now through this on each call, so an assignment in a test is seen by the
    // next frame.
    void SetUp() override { app.setUiClockForTesting([this] { return now; }); }

    // Calls update before the optional UI inside the same frame, so the UI sees what update left
    // behind, such as the capped delta.
    void frame(const std::function<void()>& ui = {}) {
        harness.runFrame([&] {
            app.update();
            if (ui) ui();
        });
    }

    test::ImGuiHarness harness;
    double now = 100.0;
    App app;
};

// ---- Frame delta ----

TEST_F(FrameUpdate, ALongStallCountsAsAQuarterSecond) {
    // A 3-second delta stands for a stall; the expected 0.25 shows that update caps it and writes
    // the capped value back into io.
    harness.setDeltaTime(3.0f);
    float seen = 0.0f;
    frame([&] { seen = ImGui::GetIO().DeltaTime; });
    EXPECT_FLOAT_EQ(seen, 0.25f) << "the rest of the frame sees the clamped delta too";
    // A timer fed the raw delta would read 3.0 here, not 0.25.
    for (RefreshTimer t : kAllTimers) EXPECT_FLOAT_EQ(app.refreshService.elapsed(t), 0.25f) << static_cast<int>(t);
}

// ---- Screenshot sweep ----

TEST_F(FrameUpdate, TheSweepHoldsResultsBackUntilItEnds) {
    // Each job returns a main-thread callback that stays queued in the worker until the App
    // applies it, so these three are held results.
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();
    app.rpcWorker->start();
    std::vector<int> applied;
    for (int i = 0; i < 3; ++i) {
        app.rpcWorker->post([&applied, i]() -> rpc::RPCWorker::MainThreadCallback {
            return [&applied, i] { applied.push_back(i); };
        });
    }
    // All three must be queued before the sweep frames, so that an empty applied list afterwards
    // shows they were held back rather than still running.
    ASSERT_TRUE(waitFor([&] { return app.rpcWorker->pendingResultCount() == 3; }));

    app.sweepRunning = true;
    app.addressListChanged = true;
    const Clock::time_point activity = app.lastActivityTime;
    harness.setDeltaTime(0.2f);
    // moveMouse runs update inside its own frame, so a real mouse move happens during the sweep
    // and still must not touch lastActivityTime.
    harness.moveMouse({50.0f, 50.0f}, [&] { app.update(); });
    frame();
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(app.rpcWorker->pendingResultCount(), 3u);
    // Two frames at 0.2 would have left the Core timer at 0.4 if it had run.
    EXPECT_FLOAT_EQ(app.refreshService.elapsed(RefreshTimer::Core), 0.0f) << "timers stand still";
    EXPECT_EQ(app.lastActivityTime, activity);
    EXPECT_TRUE(app.addressListChanged);

    app.sweepRunning = false;
    frame();
    // One frame after the sweep applies all held callbacks in post order and advances the timers
    // by a single 0.2 delta.
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 2})) << "all of them, in order, in the first frame after";
    EXPECT_FLOAT_EQ(app.refreshService.elapsed(RefreshTimer::Core), 0.2f);
    EXPECT_FALSE(app.addressListChanged);
}

// ---- User activity ----

// A held widget is input even without movement; a text field that only
// keeps the focus is not, so a wallet left with the cursor in a field still
// locks when idle.
TEST_F(FrameUpdate, AHeldWidgetKeepsTheUserActiveAFocusedFieldDoesNot) {
    char text[32] = {};
    bool focus = false;
    const auto ui = [&] {
        ImGui::Begin("form");
        ImGui::Button("Hold", ImVec2(120.0f, 40.0f));
        harness.markLastItem("hold");
        if (focus) ImGui::SetKeyboardFocusHere();
        focus = false;
        ImGui::InputText("##note", text, sizeof(text));
        ImGui::End();
    };
    // Resets lastActivityTime to the epoch, runs a frame whose input is checked to be empty, and
    // reports whether update still marked the user active; only the active item can cause that.
    const auto quietFrame = [&] {
        app.lastActivityTime = Clock::time_point{};
        bool quiet = false;
        frame([&] {
            const ImGuiIO& io = ImGui::GetIO();
            quiet = io.MouseDelta.x == 0.0f && io.MouseDelta.y == 0.0f && io.InputQueueCharacters.empty() &&
                    !ImGui::IsMouseClicked(ImGuiMouseButton_Left);
            ui();
        });
        EXPECT_TRUE(quiet) << "no movement, no click, no typing";
        return app.lastActivityTime != Clock::time_point{};
    };

    // The first frame draws the button so that its rectangle is known before the mouse moves onto
    // it.
    harness.runFrame(ui);
    ImVec2 min, max;
    ASSERT_TRUE(harness.itemRect("hold", min, max));
    harness.moveMouse(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), ui);
    // Pressing and running two more frames makes the button the active item while the mouse stays
    // still.
    harness.mouseDown(0, ui);
    harness.runFrames(2, ui);
    ASSERT_TRUE(ImGui::IsAnyItemActive());
    EXPECT_TRUE(quietFrame()) << "the held button";
    // Releasing first leaves the text field as the only candidate for the active item in the next
    // part.
    harness.mouseUp(0, ui);

    // The UI clears focus after one frame, so SetKeyboardFocusHere fires once; three frames let
    // the field take and keep the focus.
    focus = true;
    harness.runFrames(3, ui);
    ASSERT_TRUE(ImGui::IsAnyItemActive());
    EXPECT_FALSE(quietFrame()) << "the focused text field";
}

// ---- Address list ----

TEST_F(FrameUpdate, TheAddressListIsRebuiltShieldedFirstWhenAsked) {
    WalletState& s = app.walletState;
    s.tAddresses = {AddressInfo("R1transparent"), AddressInfo("R2transparent")};
    s.zAddresses = {AddressInfo("zs1shielded")};
    // Without addressListChanged, the frame leaves addresses empty even though both source lists
    // are filled.
    frame();
    EXPECT_TRUE(s.addresses.empty()) << "nothing asked for a rebuild";

    app.addressListChanged = true;
    frame();
    EXPECT_FALSE(app.addressListChanged);
    std::vector<std::string> order;
    for (const AddressInfo& a : s.addresses) order.push_back(a.address);
    // Shielded entries come first, followed by the transparent ones in their own order.
    EXPECT_EQ(order, (std::vector<std::string>{"zs1shielded", "R1transparent", "R2transparent"}));
}

// ---- Refresh step ----

TEST_F(FrameUpdate, TheClipboardIsStillClearedByTheFrame) {
    // The copy stores a hash of the text; the frame's clear resets both the clipboard text and
    // clipboardHash.
    app.copyToClipboardWithAutoClear("seed words");
    // The clock moves 46 ahead of the start value of 100, far enough for the auto-clear to have
    // run.
    now = 146.0;
    frame();
    EXPECT_STREQ(ImGui::GetClipboardText(), "");
    EXPECT_EQ(app.clipboardHash, 0u);
}

TEST_F(FrameUpdate, TheStatusTickFlipsTheMinerPhaseOnceASecond) {
    // At 0.25 per frame, four frames make a second: the phase flips on frame 4 at 1.0 and again on
    // frame 8 at 2.0, which gives the expected pattern below.
    harness.setDeltaTime(0.25f);
    std::vector<bool> phases;
    for (int i = 0; i < 8; ++i) {
        frame();
        phases.push_back(app.minerStatsPhase);
    }
    EXPECT_EQ(phases, (std::vector<bool>{false, false, false, true, true, true, true, false}));
    EXPECT_TRUE(app.walletState.nodeOutput.empty()) << "no node of ours runs";
}

// The rescan monitor asks once per status tick, on the fast lane's worker.
class RescanMonitor : public FrameUpdate {
protected:
    // The fake node reports a rescan whose progress is the string "0.4200" and answers every other
    // method with a getinfo reply.
    RescanMonitor()
        : node_([](const rpc::test::SeenRequest& req, httplib::Response& res) {
              if (req.method == "getrescaninfo") {
                  rpc::test::TestNode::reply(res, {{"rescanning", true}, {"rescan_progress", "0.4200"}});
              } else {
                  rpc::test::TestNode::reply(res, rpc::test::TestNode::getinfo());
              }
          }) {}

    // Sets up a connected client, both worker lanes and the rescanning flag that makes the tick
    // poll; requests are cleared so rescanPolls counts only the test's own.
    void SetUp() override {
        FrameUpdate::SetUp();
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app.rpcClient->connect("127.0.0.1", node_.port(), "u", "p"));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
        app.fastRpcWorker = std::make_unique<rpc::RPCWorker>();
        app.fastRpcWorker->start();
        app.walletState.rescanning = true;
        harness.setDeltaTime(0.25f);
        node_.clearRequests();
    }

    // The App lets go of the node before the node stops.
    void TearDown() override {
        app.fastRpcWorker.reset();
        app.rpcWorker.reset();
        app.rpcClient->disconnect();
    }

    // Counts only getrescaninfo among the node's requests, since the tick also sends mining calls.
    int rescanPolls() const {
        const std::vector<std::string> m = node_.methods();
        return static_cast<int>(std::count(m.begin(), m.end(), "getrescaninfo"));
    }

    rpc::test::TestNode node_;
};

// Three frames reach 0.75, below the tick, so nothing is polled; the fourth reaches 1.0 and the
// tick posts the poll.
TEST_F(RescanMonitor, PollsOnTheStatusTickNotEveryFrame) {
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(rescanPolls(), 0);
    EXPECT_FALSE(app.rescanPollInFlight);
    frame();
    EXPECT_TRUE(app.rescanPollInFlight);
    // The tick's mining refresh shares the lane.
    ASSERT_TRUE(waitFor([&] { return app.fastRpcWorker->pendingResultCount() == 2; }));
    EXPECT_EQ(app.rpcWorker->pendingResultCount(), 0u) << "not on the main lane";
    // This frame applies both results: the flag clears and "0.4200" is parsed to 0.42.
    frame();
    EXPECT_FALSE(app.rescanPollInFlight);
    EXPECT_FLOAT_EQ(app.walletState.rescanProgress, 0.42f);
    EXPECT_EQ(rescanPolls(), 1);
}

TEST_F(RescanMonitor, WaitsForARuntimeRescanAndForTheFastLane) {
    // While a runtime rescan runs, four frames reach a tick but no poll is sent.
    app.runtimeRescanRunning = true;
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_FALSE(app.rescanPollInFlight);

    app.runtimeRescanRunning = false;
    // Without the fast lane the poll is skipped rather than moved to the main worker, so no
    // request reaches the node.
    app.fastRpcWorker.reset();
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_FALSE(app.rescanPollInFlight);
    EXPECT_EQ(rescanPolls(), 0);
}

// ---- Before the frame ----

class PreFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty schema and a font reload at scale 1.0 give preFrame an atlas to rebuild.
        ASSERT_TRUE(ui::UISchema::instance().loadFromString("", "nothing"));
        ASSERT_TRUE(ui::Typography::instance().reload(harness.io(), 1.0f));
    }

    // Each Typography reload line stands for one atlas build.
    int rebuilds() const {
        const std::vector<std::string> lines = log.lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("Typography: Reloading fonts", 0) == 0;
        }));
    }

    test::ImGuiHarness harness;
    App app;
    test::LogCapture log;
};

// Each cause writes its own App line, and any set of causes leads to exactly one rebuild.
TEST_F(PreFrame, EveryRebuildCauseHasItsLineAndTheAtlasIsBuiltOnce) {
    const std::string hotReload = "App: Font atlas rebuilt after hot-reload\n";
    const std::string fontScale = "App: Font atlas rebuilt after user font-scale change (1.0x)\n";
    const std::string request = "App: Font atlas rebuilt on request (chat emoji style)\n";
    struct Case {
        bool fontsChanged, scaleChanged, requested;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {false, false, false, {}},
        {true, false, false, {hotReload}},
        {false, true, false, {fontScale}},
        {false, false, true, {request}},
        {true, true, true, {hotReload, fontScale, request}},
    };
    // Each case sets the three causes, runs preFrame and collects only the App lines written since
    // that call.
    for (const Case& c : cases) {
        ui::UISchema::instance().watch().fontsChanged = c.fontsChanged;
        ui::fontAtlasRebuildRequested = c.scaleChanged;
        app.fontRebuildRequested = c.requested;
        const int before = rebuilds();
        const std::size_t first = log.lines().size();
        app.preFrame();
        std::vector<std::string> appLines;
        const std::vector<std::string> lines = log.lines();
        for (std::size_t i = first; i < lines.size(); ++i) {
            if (lines[i].rfind("App: Font atlas rebuilt", 0) == 0) appLines.push_back(lines[i]);
        }
        EXPECT_EQ(appLines, c.lines);
        EXPECT_EQ(rebuilds() - before, c.lines.empty() ? 0 : 1);
        // preFrame resets all three flags, so the next case starts clean.
        EXPECT_FALSE(ui::UISchema::instance().watch().fontsChanged);
        EXPECT_FALSE(ui::fontAtlasRebuildRequested);
        EXPECT_FALSE(app.fontRebuildRequested);
        harness.runFrame();  // the new atlas reaches the (headless) renderer
    }
}

TEST_F(PreFrame, SettingsChooseTheEmojiStyleAndTheClock) {
    app.settings = std::make_unique<Settings>();
    // true switches colour emoji on and sets time_format to 1, which the test expects to select
    // the 12-hour clock; false turns both off.
    for (const bool on : {true, false}) {
        app.settings->chat_emoji_color = on;
        app.settings->time_format = on ? 1 : 0;
        app.preFrame();
        EXPECT_EQ(ui::Typography::instance().colorEmoji, on);
        EXPECT_EQ(util::getUse12HourClock(), on);
    }
}

TEST_F(PreFrame, ZonesReachTheFrameTimeLog) {
    test::TempDir dir;
    const std::string path = (dir.path() / "perf.log").string();
    PerfLog& perf = PerfLog::instance();
    ASSERT_TRUE(perf.init(path, 1));
    perf.beginFrame();
    app.preFrame();
    harness.runFrame([&] { app.update(); });
    perf.endFrame();  // an interval of one frame writes the block now
    const std::string text = test::readFile(path);
    EXPECT_NE(text.find("PreFrame.SchemaHotReload"), std::string::npos) << text;
    EXPECT_NE(text.find("Update.Total"), std::string::npos) << text;
}

// ---- Shutdown ----

TEST(FrameShutdown, CompleteOnlyAfterASecondEvenWhenTheWorkIsDone) {
    // Even with the work done, the shutdown counts as complete only once a second has passed since
    // shutdownStartTime: 990 ms is not enough, 1010 ms is.
    App app;
    app.shutdownRequested = true;
    app.shutdownDone.store(true);
    app.shutdownStartTime = Clock::now();
    EXPECT_FALSE(app.isShutdownComplete());
    app.shutdownStartTime -= std::chrono::milliseconds(990);
    EXPECT_FALSE(app.isShutdownComplete());
    app.shutdownStartTime -= std::chrono::milliseconds(20);
    EXPECT_TRUE(app.isShutdownComplete());
    // Past the one-second floor, a false shutdownDone still keeps it incomplete.
    app.shutdownDone.store(false);
    EXPECT_FALSE(app.isShutdownComplete()) << "the shutdown thread has not finished";
}

}  // namespace
}  // namespace quorvex
