// The mining controls card in the headless harness, with the App's mining
// actions recorded: the grid's press and drag, the stepper and the typed
// count, the benchmark's start, cancel and page-leave cancel, the start/stop
// block's routing and the miner update button. Settings are read back from
// the file the card saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "ui/pages/mining/mining_benchmark.h"
#include "ui/pages/mining/mining_controls.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/pages/updates/update_dialogs.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

ImVec2 centre(ImVec2 min, ImVec2 max) { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }

// Midpoint of a rectangle. Every laid-out control is pressed or hovered here, so a click lands
// inside it whatever its size.
class MiningControls : public ::testing::Test {
protected:
    void SetUp() override {
        // Layout tokens come from the built-in schema at scale 1, so each rectangle read through
        // layout() is in the same units the harness clicks in.
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "mining-controls-test"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        // Overlays, notifications and the miner version cache are process-wide. They are reset
        // here so that one test's dialog, notice or cached version is not seen by the next.
        detail::ResetOverlayState();
        NotificationManager::instance().clearHistory();
        resetMinerVersionCacheForTesting();
        const char* home = std::getenv("HOME");
        // The card saves settings to this file and savedThreads() reads it back. When HOME is
        // unset the path falls back to the working directory, so the path is never built from a
        // null pointer.
        settingsPath = std::string(home ? home : ".") + "/mining-controls-settings.json";
        app.settings = std::make_unique<Settings>();
        app.settings->path = settingsPath;
        // A connected wallet with a known miner version. The payout "x" counts as a payout here:
        // in the start/stop table "x" lets the pool start, while "" disables it.
        app.walletState.connected = true;
        app.walletState.minerVersion = "6.25.3";
        page.selectedThreads = 4;
        std::strcpy(page.payoutBuffer, "x");
        // Each replacement action appends one string, so a restart reads as "stopPool" then
        // "startPool n". The quiet pool start is recorded separately because only the page-leave
        // cancel uses it.
        setMiningActionsForTesting({
            [this](App&, int n) { calls.push_back("startSolo " + std::to_string(n)); },
            [this](App&) { calls.push_back("stopSolo"); },
            [this](App&, int n) { calls.push_back("startPool " + std::to_string(n)); },
            [this](App&) { calls.push_back("stopPool"); },
            [this](App&, int n) { calls.push_back("startPool quietly " + std::to_string(n)); },
        });
    }
    // Undoes SetUp's process-wide hooks. It empties the actions and resets the shared benchmark,
    // which the page-leave tests drive through miningPageState() rather than the fixture's page.
    // It also clears notices.
    void TearDown() override {
        setMiningActionsForTesting({});
        miningPageState().benchmark.reset();
        NotificationManager::instance().clearHistory();
        // Closing is followed by one rendered frame so the dialog is gone before the next test.
        // Background tasks are then joined so none outlives app.
        if (XmrigUpdateDialog::isOpen()) {
            XmrigUpdateDialog::close();
            imgui.runFrame([] { XmrigUpdateDialog::render(); });
        }
        app.tasks.joinAll();
    }

    // One frame: a fixed 1100×400 window holding the card. miningActive is taken from the mode and
    // both wallet flags through isMiningActive, then passed to the view.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1100, 400));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        MiningControlsView v = miningControlsView(app, page, ImGui::GetContentRegionAvail(), hardwareThreads);
        v.miningActive = isMiningActive(page.poolMode, app.walletState.poolMining, app.walletState.generate);
        renderMiningControls(app, v);
        ImGui::End();
        // This modal opens after the card and so sits on top of it, taking the clicks.
        // NoCellReactsUnderAForeignModal relies on that order.
        if (foreignModal) {
            ImGui::OpenPopup("##ForeignModal");
            if (ImGui::BeginPopupModal("##ForeignModal", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
                ImGui::TextUnformatted("busy");
                ImGui::EndPopup();
            }
        }
    }
    const MiningControlsLayout& layout() const { return lastMiningControlsLayout(); }
    // Centre of the grid cell whose thread count is count. If there is no such cell the test
    // fails, and the function returns a point off the window so the following click hits nothing.
    ImVec2 cell(int count) const {
        const MiningControlsLayout& l = layout();
        for (std::size_t i = 0; i < l.cellCount.size(); ++i) {
            if (l.cellCount[i] == count) return centre(l.cellMin[i], l.cellMax[i]);
        }
        ADD_FAILURE() << "no cell " << count;
        return ImVec2(-1, -1);
    }
    // Reads a fresh Settings from disk rather than app.settings, so a passing check proves the
    // count was written to the file.
    int savedThreads() const {
        Settings read;
        EXPECT_TRUE(read.loadFrom(settingsPath));
        return read.pool_threads;
    }
    void click(ImVec2 at) { imgui.click(at, ui); }
    // Ctrl+A selects the old text so the typed text replaces it. Without Enter, a click in an
    // empty corner takes focus away instead. Two frames then let either outcome settle.
    void typeIntoField(const std::string& text, bool enter) {
        click(centre(layout().fieldMin, layout().fieldMax));
        imgui.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
        imgui.typeText(text, ui);
        if (enter) {
            imgui.pressKey(ImGuiKey_Enter, ui);
        } else {
            click(ImVec2(1090, 390));  // somewhere empty: the field loses focus
        }
        imgui.runFrames(2, ui);
    }

    test::ImGuiHarness imgui;
    App app;
    MiningPageState page;
    // The machine's thread count handed to the view. It sets the grid's cell count (12 here) and
    // the upper clamp for typed counts. Benchmark tests raise it to 16 before their first frame.
    int hardwareThreads = 12;
    bool foreignModal = false;
    std::string settingsPath;
    std::vector<std::string> calls;
    // The per-frame callback passed to every harness call, so input and rendering always go
    // through frame().
    std::function<void()> ui = [this] { frame(); };
};

using Calls = std::vector<std::string>;

// With 12 hardware threads the grid has 12 cells. Pressing cell 4 and dragging over 6 and 8
// applies and saves at each new cell. Because pool mining runs, each apply restarts the pool
// miner, giving three stop/start pairs in order.
TEST_F(MiningControls, PressAndDragApplyAndSaveAtEachNewCell) {
    page.poolMode = true;
    page.selectedThreads = 2;
    app.walletState.poolMining = true;
    imgui.runFrames(2, ui);
    ASSERT_EQ(layout().cellCount.size(), 12u);

    imgui.moveMouse(cell(4), ui);
    imgui.mouseDown(0, ui);
    EXPECT_EQ(page.selectedThreads, 4);
    EXPECT_TRUE(page.gridDragActive);
    EXPECT_EQ(savedThreads(), 4);
    imgui.moveMouse(cell(6), ui);
    EXPECT_EQ(savedThreads(), 6);
    imgui.moveMouse(cell(8), ui);
    EXPECT_EQ(savedThreads(), 8);
    imgui.mouseUp(0, ui);
    EXPECT_FALSE(page.gridDragActive);
    EXPECT_EQ(page.selectedThreads, 8);
    EXPECT_EQ(calls, (Calls{"stopPool", "startPool 4", "stopPool", "startPool 6", "stopPool", "startPool 8"}));

    // Moving without the button changes nothing.
    calls.clear();
    imgui.moveMouse(cell(10), ui);
    EXPECT_EQ(page.selectedThreads, 8);
    EXPECT_TRUE(calls.empty());
}

// SetUp already selected 4, so this press changes nothing. It still saves 4 and restarts the pool
// miner once.
TEST_F(MiningControls, PressingTheSelectedCellAppliesAgain) {
    page.poolMode = true;
    app.walletState.poolMining = true;
    imgui.runFrames(2, ui);
    click(cell(4));
    EXPECT_EQ(page.selectedThreads, 4);
    EXPECT_EQ(savedThreads(), 4);
    EXPECT_EQ(calls, (Calls{"stopPool", "startPool 4"}));
}

// Solo mode with solo mining running: the new count goes to the solo start alone, with no stopPool
// before it.
TEST_F(MiningControls, SoloMiningTakesTheNewCountWithoutAPoolRestart) {
    app.walletState.generate = true;
    imgui.runFrames(2, ui);
    click(cell(7));
    EXPECT_EQ(calls, (Calls{"startSolo 7"}));
}

// The cell's centre is taken while the card can still be clicked. Two frames with the modal open
// let it take input before the click.
TEST_F(MiningControls, NoCellReactsUnderAForeignModal) {
    imgui.runFrames(2, ui);
    const ImVec2 at = cell(9);
    foreignModal = true;
    imgui.runFrames(2, ui);
    click(at);
    EXPECT_EQ(page.selectedThreads, 4);
    EXPECT_TRUE(calls.empty());
    foreignModal = false;
}

// The stepper keeps 1..hardwareThreads: minus at 1 and plus at 12 do nothing. The file still
// holding 2 after the plus at 12 shows that a press which changes nothing is not saved.
TEST_F(MiningControls, TheStepperAppliesOnlyAChange) {
    page.selectedThreads = 1;
    imgui.runFrames(2, ui);
    click(centre(layout().minusMin, layout().minusMax));
    EXPECT_EQ(page.selectedThreads, 1);
    click(centre(layout().plusMin, layout().plusMax));
    EXPECT_EQ(page.selectedThreads, 2);
    EXPECT_EQ(savedThreads(), 2);

    page.selectedThreads = 12;
    imgui.runFrames(2, ui);
    click(centre(layout().plusMin, layout().plusMax));
    EXPECT_EQ(page.selectedThreads, 12);
    EXPECT_EQ(savedThreads(), 2) << "an unchanged count is not saved";
    click(centre(layout().minusMin, layout().minusMax));
    EXPECT_EQ(page.selectedThreads, 11);
    EXPECT_EQ(savedThreads(), 11);
}

// Each value is typed over 4 and confirmed with Enter. "0" and "-3" clamp up to 1, and "999"
// clamps down to 12, the hardware thread count. Each apply restarts the pool miner with the
// clamped value.
TEST_F(MiningControls, TheTypedCountAppliesOnEnterOnlyAndIsClamped) {
    struct Case {
        const char* typed;
        int want;
    };
    page.poolMode = true;
    app.walletState.poolMining = true;
    imgui.runFrames(2, ui);
    for (const Case& c : {Case{"0", 1}, Case{"-3", 1}, Case{"999", 12}}) {
        page.selectedThreads = 4;
        calls.clear();
        typeIntoField(c.typed, true);
        EXPECT_EQ(page.selectedThreads, c.want) << c.typed;
        EXPECT_EQ(savedThreads(), c.want) << c.typed;
        EXPECT_EQ(calls, (Calls{"stopPool", "startPool " + std::to_string(c.want)})) << c.typed;
    }
    page.selectedThreads = 4;
    calls.clear();
    // The same field left by clicking elsewhere keeps 4 and runs no action.
    typeIntoField("7", false);
    EXPECT_EQ(page.selectedThreads, 4);
    EXPECT_TRUE(calls.empty());
}

// A cool-down at index 2 of the 7 candidates for 12 threads shows as "3/7", so the label counts
// from index + 1. Cancelling stops the pool miner the run used. No pool mining ran before, so
// nothing is started.
TEST_F(MiningControls, CancelDuringCoolDownLeavesAStoppedMinerStopped) {
    page.poolMode = true;
    page.benchmark.start(12);
    page.benchmark.phase = MiningBenchmark::CoolDown;
    page.benchmark.index = 2;
    page.benchmark.savedThreads = 4;
    page.benchmark.wasPoolMining = false;
    imgui.runFrames(2, ui);
    EXPECT_NE(layout().benchText.find("3/7 (8t)"), std::string::npos) << layout().benchText;
    EXPECT_EQ(layout().updateMax.x, 0.0f) << "no update button while benchmarking";
    click(centre(layout().benchButtonMin, layout().benchButtonMax));
    EXPECT_EQ(calls, (Calls{"stopPool"}));
    EXPECT_EQ(page.benchmark.phase, MiningBenchmark::Idle);
}

// Cancel restores mining that ran before the run: it stops the benchmark's pool miner, then starts
// it again with savedThreads, here 5.
TEST_F(MiningControls, CancelOfARunThatWasMiningRestartsTheSavedCount) {
    page.poolMode = true;
    page.benchmark.start(12);
    page.benchmark.phase = MiningBenchmark::Stabilize;
    page.benchmark.savedThreads = 5;
    page.benchmark.wasPoolMining = true;
    imgui.runFrames(2, ui);
    click(centre(layout().benchButtonMin, layout().benchButtonMax));
    EXPECT_EQ(calls, (Calls{"stopPool", "startPool 5"}));
}

// A run that stopped solo mining starts it again when cancelled, with the
// count from before; while a solo request of ours is still on its way to
// the node (which would drop the start), a notice says it stays stopped.
TEST_F(MiningControls, CancelOfARunThatStoppedSoloMiningStartsItAgain) {
    const std::string still =
        "Solo mining was stopped for the benchmark and could not be started again yet: start it on the Mining page.";
    struct Case {
        bool inFlight;
        Calls want;
        bool notice;
    } cases[] = {
        {false, {"stopPool", "startSolo 5"}, false},
        {true, {"stopPool"}, true},
    };
    // Each case sets the run up again, since the previous cancel left the benchmark idle.
    // soloRequestInFlight decides whether the solo start is made or the notice is posted instead.
    for (const Case& c : cases) {
        page.poolMode = true;
        page.benchmark.start(12);
        page.benchmark.phase = MiningBenchmark::Stabilize;
        page.benchmark.savedThreads = 5;
        page.benchmark.wasSoloMining = true;
        app.soloRequestInFlight = c.inFlight;
        calls.clear();
        NotificationManager::instance().clearHistory();
        imgui.runFrames(2, ui);
        click(centre(layout().benchButtonMin, layout().benchButtonMax));
        EXPECT_EQ(calls, c.want) << c.inFlight;
        const auto& h = NotificationManager::instance().history();
        EXPECT_EQ(!h.empty() && h.back().message == still, c.notice) << c.inFlight;
    }
    app.soloRequestInFlight = false;
}

// cancelMiningBenchmark works on the shared miningPageState(), so these steps set that object
// directly. With nothing running, it calls no action.
TEST_F(MiningControls, LeavingThePageOnlyStopsAMinerTheUserNeverStarted) {
    MiningBenchmark& bench = miningPageState().benchmark;
    cancelMiningBenchmark(app);
    EXPECT_TRUE(calls.empty()) << "nothing runs, nothing to cancel";

    bench.start(8);
    bench.phase = MiningBenchmark::Measure;
    bench.savedThreads = 6;
    bench.wasPoolMining = false;
    EXPECT_TRUE(isMiningBenchmarkRunning());
    cancelMiningBenchmark(app);
    EXPECT_EQ(calls, (Calls{"stopPool"}));
    EXPECT_FALSE(isMiningBenchmarkRunning());

    // A run that was pool mining is restarted with the quiet start rather than the usual one.
    calls.clear();
    bench.start(8);
    bench.phase = MiningBenchmark::CoolDown;
    bench.savedThreads = 6;
    bench.wasPoolMining = true;
    cancelMiningBenchmark(app);
    EXPECT_EQ(calls, (Calls{"stopPool", "startPool quietly 6"})) << "the notice says it restarts";
}

// Leaving the page during a run says so; switching to solo on the page
// itself (where the item disappears in view) and leaving with nothing
// running say nothing.
TEST_F(MiningControls, LeavingThePageDuringARunTellsTheUser) {
    const std::string notice = "Benchmark cancelled \xE2\x80\x94 you left the Mining page";
    // Counts Warning notices with exactly this text. A notice of another type, or one with the
    // pool sentence appended, is not counted.
    auto notices = [&] {
        const auto& h = NotificationManager::instance().history();
        return std::count_if(h.begin(), h.end(), [&](const auto& e) {
            return e.message == notice && e.type == NotificationType::Warning;
        });
    };
    MiningBenchmark& bench = miningPageState().benchmark;
    cancelMiningBenchmark(app);
    EXPECT_EQ(notices(), 0);

    bench.start(8);
    bench.phase = MiningBenchmark::Stabilize;
    // endMiningBenchmark returns true only when it ended a running benchmark, as the second call
    // returning false shows. It posts no notice.
    EXPECT_TRUE(endMiningBenchmark(app));
    EXPECT_EQ(notices(), 0) << "switching to solo";
    EXPECT_FALSE(endMiningBenchmark(app));

    bench.start(8);
    bench.phase = MiningBenchmark::Measure;
    cancelMiningBenchmark(app);
    EXPECT_EQ(notices(), 1);
    EXPECT_FALSE(isMiningBenchmarkRunning());

    // With pool mining to go back to, the same notice says so in one line.
    bench.start(8);
    bench.phase = MiningBenchmark::Stabilize;
    bench.wasPoolMining = true;
    bench.savedThreads = 5;
    cancelMiningBenchmark(app);
    const auto& h = NotificationManager::instance().history();
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.back().message,
              "Benchmark cancelled \xE2\x80\x94 you left the Mining page. Pool mining goes on with 5 threads.");
    EXPECT_EQ(h.back().type, NotificationType::Warning);
}

// With 16 threads there are 9 candidates. The first press only arms: it fills the candidates,
// posts a warning and toasts it for kBenchmarkArmSeconds, and calls no action.
TEST_F(MiningControls, TheBenchmarkArmsWithAToastAndStartsOnTheNextPress) {
    hardwareThreads = 16;
    page.poolMode = true;
    page.selectedThreads = 10;
    app.walletState.generate = true;
    app.walletState.poolMining = false;
    imgui.runFrames(2, ui);
    const ImVec2 at = centre(layout().benchButtonMin, layout().benchButtonMax);
    click(at);
    EXPECT_TRUE(page.benchmarkArm.armed);
    EXPECT_FALSE(page.benchmark.isRunning());
    EXPECT_EQ(page.benchmark.candidates.size(), 9u);
    ASSERT_FALSE(NotificationManager::instance().history().empty());
    EXPECT_EQ(NotificationManager::instance().history().back().message,
              "Benchmark takes ~2065s and interrupts mining. Click again to start.");
    EXPECT_EQ(NotificationManager::instance().history().back().type, NotificationType::Warning);
    ASSERT_FALSE(NotificationManager::instance().toasts().empty());
    EXPECT_FLOAT_EQ(NotificationManager::instance().toasts().back().durationSec,
                    static_cast<float>(controls_rules::kBenchmarkArmSeconds))
        << "the warning shows for as long as the next press starts";
    EXPECT_TRUE(calls.empty());

    // The second press starts the run. It records the selected 10 threads and that solo mining
    // ran, and stops solo mining.
    click(at);
    EXPECT_FALSE(page.benchmarkArm.armed);
    EXPECT_EQ(page.benchmark.phase, MiningBenchmark::StartStep);
    EXPECT_EQ(page.benchmark.savedThreads, 10);
    EXPECT_FALSE(page.benchmark.wasPoolMining);
    EXPECT_TRUE(page.benchmark.wasSoloMining) << "so that solo mining comes back after the run";
    EXPECT_EQ(calls, (Calls{"stopSolo"}));
}

// Only a run that stops mining warns that it interrupts mining; with nothing
// mining it says what it does instead. Pool mining interrupts as solo does.
TEST_F(MiningControls, TheArmingWarningSaysInterruptsOnlyWhileSomethingMines) {
    hardwareThreads = 16;
    page.poolMode = true;
    struct Case {
        bool pool, solo;
        const char* want;
    } cases[] = {
        {false, false, "Benchmark takes ~2065s and runs the pool miner all that time. Click again to start."},
        {true, false, "Benchmark takes ~2065s and interrupts mining. Click again to start."},
        {false, true, "Benchmark takes ~2065s and interrupts mining. Click again to start."},
    };
    // Arm and benchmark are reset in each case so every first press arms from scratch. The text
    // then depends only on which miner runs.
    for (const Case& c : cases) {
        page.benchmarkArm = {};
        page.benchmark.reset();
        app.walletState.poolMining = c.pool;
        app.walletState.generate = c.solo;
        imgui.runFrames(2, ui);
        click(centre(layout().benchButtonMin, layout().benchButtonMax));
        ASSERT_TRUE(page.benchmarkArm.armed) << c.want;
        ASSERT_FALSE(NotificationManager::instance().history().empty());
        EXPECT_EQ(NotificationManager::instance().history().back().message, c.want);
    }
}

// Armed while idle, the press after a change of mining or after the few
// seconds warns again with the warning that fits
// now and starts nothing; the press after that starts the run.
TEST_F(MiningControls, AnArmedButtonLapsesWhenMiningChangesOrTimePasses) {
    hardwareThreads = 16;
    page.poolMode = true;
    double now = 100.0;
    // The injected clock lets the test move time without waiting. It is cleared at the end so
    // later tests read the real clock.
    app.setUiClockForTesting([&] { return now; });
    const std::string idle = "Benchmark takes ~2065s and runs the pool miner all that time. Click again to start.";
    const std::string interrupts = "Benchmark takes ~2065s and interrupts mining. Click again to start.";
    struct Case {
        const char* name;
        std::function<void()> between;
        const char* warning;
    };
    // Each case changes something between the arming press and the next one. The changes are: a
    // miner starts; a miner starts and stops with a frame in between so the card sees both; or
    // exactly kBenchmarkArmSeconds pass, which already counts as lapsed.
    const std::vector<Case> cases = {
        {"pool mining started", [&] { app.walletState.poolMining = true; }, interrupts.c_str()},
        {"solo mining started", [&] { app.walletState.generate = true; }, interrupts.c_str()},
        {"pool mining started and stopped again",
         [&] {
             app.walletState.poolMining = true;
             imgui.runFrame(ui);
             app.walletState.poolMining = false;
         },
         idle.c_str()},
        {"the seconds passed", [&] { now += controls_rules::kBenchmarkArmSeconds; }, idle.c_str()},
    };
    for (const Case& c : cases) {
        page.benchmarkArm = {};
        page.benchmark.reset();
        app.walletState.poolMining = false;
        app.walletState.generate = false;
        calls.clear();
        imgui.runFrames(2, ui);
        const ImVec2 at = centre(layout().benchButtonMin, layout().benchButtonMax);
        click(at);
        ASSERT_TRUE(page.benchmarkArm.armed) << c.name;
        EXPECT_EQ(NotificationManager::instance().history().back().message, idle) << c.name;

        c.between();
        imgui.runFrames(2, ui);
        const std::size_t before = NotificationManager::instance().history().size();
        // After the change the press posts exactly one new warning fitting the current mining,
        // arms again and starts nothing. Only the press after that starts the run.
        click(at);
        EXPECT_FALSE(page.benchmark.isRunning()) << c.name;
        EXPECT_TRUE(calls.empty()) << c.name;
        ASSERT_EQ(NotificationManager::instance().history().size(), before + 1) << c.name;
        EXPECT_EQ(NotificationManager::instance().history().back().message, c.warning) << c.name;
        EXPECT_TRUE(page.benchmarkArm.armed) << c.name << ": armed again, by the warning that fits";

        click(at);
        EXPECT_TRUE(page.benchmark.isRunning()) << c.name << ": the press after the fitting warning starts";
    }
    app.setUiClockForTesting({});
}

// Without a payout the button says why it cannot run: its tooltip and, on a
// press, a warning; nothing arms and nothing starts, however often pressed.
TEST_F(MiningControls, TheBenchmarkButtonSaysWhyWithoutAPayout) {
    // The empty payout buffer blocks the benchmark. Each press adds exactly one warning, so the
    // history size equals press + 1.
    const std::string why = "The benchmark runs the pool miner: enter a payout address first (generate a Z address)";
    page.poolMode = true;
    page.payoutBuffer[0] = '\0';
    imgui.runFrames(2, ui);
    const ImVec2 at = centre(layout().benchButtonMin, layout().benchButtonMax);
    for (int press = 0; press < 2; ++press) {
        click(at);
        EXPECT_FALSE(page.benchmarkArm.armed);
        EXPECT_FALSE(page.benchmark.isRunning());
        ASSERT_EQ(NotificationManager::instance().history().size(), static_cast<std::size_t>(press + 1));
        EXPECT_EQ(NotificationManager::instance().history().back().message, why);
        EXPECT_EQ(NotificationManager::instance().history().back().type, NotificationType::Warning);
    }
    // Hovering the button and then searching the draw data shows that the tooltip carries the same
    // reason as the warning.
    imgui.moveMouse(at, ui);
    imgui.runFrames(40, ui);  // past the tooltip's delay
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), why)) << "the tooltip names the reason";
    EXPECT_TRUE(calls.empty());
}

// In the Done phase the button dismisses the result: the press returns the benchmark to Idle and
// clears bestThreads.
TEST_F(MiningControls, TheResultIsShownUntilDismissed) {
    page.poolMode = true;
    page.benchmark.start(12);
    page.benchmark.phase = MiningBenchmark::Done;
    page.benchmark.bestThreads = 9;
    page.benchmark.bestHashrate = 1234.5;
    imgui.runFrames(2, ui);
    click(centre(layout().benchButtonMin, layout().benchButtonMax));
    EXPECT_EQ(page.benchmark.phase, MiningBenchmark::Idle);
    EXPECT_EQ(page.benchmark.bestThreads, 0);
}

// Table of mode, running miners and payout against the single action a block press takes. Solo
// mode with a pool miner running only stops it. Pool stop works even with no payout. Pool start is
// disabled with no payout or while solo runs, so no action fires.
TEST_F(MiningControls, TheStartStopBlockRoutesItsClick) {
    struct Case {
        const char* name;
        bool poolMode;
        bool poolRuns;
        bool solo;
        const char* payout;
        Calls want;
    };
    const std::vector<Case> cases = {
        {"solo start", false, false, false, "x", {"startSolo 4"}},
        {"solo stop", false, false, true, "x", {"stopSolo"}},
        {"solo mode stops a running pool miner", false, true, false, "x", {"stopPool"}},
        {"pool start", true, false, false, "x", {"startPool 4"}},
        {"pool stop", true, true, false, "", {"stopPool"}},
        {"pool without payout is disabled", true, false, false, "", {}},
        {"pool while solo runs is disabled", true, false, true, "x", {}},
    };
    for (const Case& c : cases) {
        page.poolMode = c.poolMode;
        app.walletState.poolMining = c.poolRuns;
        app.walletState.generate = c.solo;
        std::strcpy(page.payoutBuffer, c.payout);
        calls.clear();
        imgui.runFrames(2, ui);
        click(centre(layout().blockMin, layout().blockMax));
        EXPECT_EQ(calls, c.want) << c.name;
    }
}

// Toggling the idle switch is written straight to the settings file, checked by reading the file
// back.
TEST_F(MiningControls, IdleSwitchesSaveAtOnce) {
    imgui.runFrames(2, ui);
    click(centre(layout().idleToggleMin, layout().idleToggleMax));
    EXPECT_TRUE(app.settings->mine_when_idle);
    Settings read;
    ASSERT_TRUE(read.loadFrom(settingsPath));
    EXPECT_TRUE(read.mine_when_idle);
}

// While the pool miner runs, the button is laid out but its press opens nothing. Once the miner is
// stopped, the same press opens the update dialog, which TearDown closes.
TEST_F(MiningControls, TheMinerUpdateButtonOpensTheDialogOnlyWhileThePoolMinerIsStopped) {
    page.poolMode = true;
    app.walletState.poolMining = true;
    imgui.runFrames(2, ui);
    ASSERT_GT(layout().updateMax.x, 0.0f);
    click(centre(layout().updateMin, layout().updateMax));
    EXPECT_FALSE(XmrigUpdateDialog::isOpen());

    app.walletState.poolMining = false;
    imgui.runFrames(2, ui);
    click(centre(layout().updateMin, layout().updateMax));
    EXPECT_TRUE(XmrigUpdateDialog::isOpen());
}

// shownMinerVersion prefers the miner's reported version over the one in settings. It keeps
// showing the last report after walletState's copy is cleared. SetUp's cache reset keeps an
// earlier test's report out of this one.
TEST_F(MiningControls, TheInstalledVersionKeepsTheMinersLastReport) {
    app.settings->xmrig_version = "v6.20.0";
    app.walletState.minerVersion = "6.25.3";
    EXPECT_EQ(shownMinerVersion(app), "6.25.3");
    app.walletState.minerVersion.clear();
    EXPECT_EQ(shownMinerVersion(app), "6.25.3") << "the report outlives the miner";
}

}  // namespace
}  // namespace quorvex::ui
