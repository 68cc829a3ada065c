#pragma once
// The mining page's controls card: the thread grid with its stepper and
// memory estimate, the idle-mining switches, the benchmark item, the miner
// update item, and the large start/stop block beside the card. It acts only
// through the App's mining actions (mining_benchmark.h) and the settings.
// Main thread only.
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/pages/mining/mining_controls_rules.h"
#include "ui/widgets/glass.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

struct MiningBenchmark;
struct MiningPageState;
struct MiningPanelLayout;

// What the page hands the card each frame.
struct MiningControlsView {
    ImDrawList* drawList = nullptr;
    ImFont* caption = nullptr;
    ImFont* subtitle1 = nullptr;
    ImFont* overline = nullptr;
    float s = 1.0f;  // display scale x user font scale
    float hScale = 1.0f;
    float vScale = 1.0f;
    float density = 1.0f;
    float gap = 8.0f;
    float pad = 12.0f;
    float contentWidth = 0.0f;
    GlassPanelSpec cardStyle;
    float maxHeight = 80.0f;  // the card's upper bound
    int hardwareThreads = 1;
    bool miningActive = false;
    bool poolMode = false;
    std::string payout;
    std::string latestMinerVersion;
    // The page's members the card edits.
    MiningBenchmark* benchmark = nullptr;
    int* selectedThreads = nullptr;
    bool* gridDragActive = nullptr;
    controls_rules::BenchmarkArm* benchmarkArm = nullptr;
};

// Where the last frame drew the card's parts (tests and the screenshot
// sweep read it).
struct MiningControlsLayout {
    ImVec2 cardMin, cardMax;
    ImVec2 blockMin, blockMax;  // start/stop
    ImVec2 minusMin, minusMax, plusMin, plusMax, fieldMin, fieldMax;
    std::vector<int> cellCount;
    std::vector<ImVec2> cellMin, cellMax;
    int columns = 0;
    // The benchmark item's button (start, cancel or dismiss; zero when none).
    ImVec2 benchButtonMin, benchButtonMax;
    std::string benchText;  // the running item's text, empty when not running
    ImVec2 updateMin, updateMax;  // the miner update button; zero when not shown
    ImVec2 idleToggleMin, idleToggleMax;
};
const MiningControlsLayout& lastMiningControlsLayout();

// The view from the page state, the current window's available size and the
// schema's layout tokens (the page frame's layout quantities).
MiningControlsView miningControlsView(App& app, MiningPageState& page, ImVec2 available, int hardwareThreads);
// The same from the page frame's layout quantities for that area.
MiningControlsView miningControlsView(MiningPageState& page, const MiningPanelLayout& layout, ImVec2 available,
                                      int hardwareThreads);

// Draws the card and the block from the cursor, then moves the cursor below
// them and a gap further.
void renderMiningControls(App& app, const MiningControlsView& view);

// The one way the card changes the thread count: saved at once; a running
// solo miner takes the new count, a running pool miner (in pool mode) is
// restarted with it.
void applyThreadCount(App& app, int threads, bool poolMode);

// The installed miner's version as the card shows it: the last one the miner
// reported in this process, else the detected one, else the recorded one.
std::string shownMinerVersion(App& app);
void resetMinerVersionCacheForTesting();
// Drops the version the miner last reported (the sweep's demonstration one
// must not outlive it).
void forgetReportedMinerVersion();

}  // namespace quorvex::ui
