#pragma once
// The mining page's state for the whole run and the layout quantities its
// frame hands to each panel. One instance lives as long as the process and
// is touched only on the main thread; leaving the page resets nothing (a
// running benchmark excepted, which is cancelled).
#include <memory>
#include <optional>
#include <string>

#include <imgui.h>

#include "ui/pages/mining/mining_benchmark.h"
#include "ui/pages/mining/mining_controls_rules.h"
#include "ui/pages/mining/mining_panel_rules.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/widgets/glass.h"
#include "updates/updater.h"

namespace quorvex::ui {

// The memory bar's figures in megabytes.
struct MiningMemoryFigures {
    double total = 0.0;
    double used = 0.0;
    double wallet = 0.0;
    double node = 0.0;
};

struct MiningPageState {
    MiningPageState() { mining_panel_rules::copyToBuffer(poolUrlBuffer, sizeof poolUrlBuffer, defaultPoolUrl()); }

    bool initialised = false;      // poolMode and the buffers came from the settings
    // The screenshot sweep's figures in place of this machine's, so the
    // memory bar adds up with the demonstration miner.
    std::optional<MiningMemoryFigures> demoMemory;
    bool poolMode = false;         // the switch: true shows pool mining
    char poolUrlBuffer[256] = {};  // edit buffer of pool_url
    char payoutBuffer[256] = "x";  // edit buffer of pool_worker
    // Either buffer changed and waits for the frame to store it.
    bool settingsDirty = false;
    bool payoutDefaulted = false;
    bool releaseCheckStarted = false;
    std::string latestMinerVersion;
    // The page's own miner release check, made with the settings' signing key
    // when the first check starts.
    std::unique_ptr<util::XmrigUpdater> releaseChecker;
    bool threadsInitialised = false;
    int selectedThreads = 0;
    bool gridDragActive = false;
    MiningBenchmark benchmark;
    // The benchmark button was pressed once and waits, for a few seconds, for
    // the confirming press.
    controls_rules::BenchmarkArm benchmarkArm;
};

// The process's one instance.
MiningPageState& miningPageState();

// What the frame computes once per frame for the panels.
struct MiningPanelLayout {
    ImDrawList* drawList = nullptr;  // the page window's
    ImFont* caption = nullptr;
    ImFont* subtitle = nullptr;
    ImFont* overline = nullptr;
    float s = 1.0f;       // display scale x user font scale
    float hScale = 1.0f;  // width-following factor
    float density = 1.0f;
    float gap = 8.0f;
    float pad = 12.0f;
    float contentWidth = 0.0f;
    float logHeight = 60.0f;
    float budget = 200.0f;  // the height the page's cards share
    GlassPanelSpec card;
};

// The frame's layout quantities for a content area of that size, from the
// layout tokens and the current window (inside an ImGui frame).
MiningPanelLayout miningPanelLayout(ImVec2 available);

}  // namespace quorvex::ui
