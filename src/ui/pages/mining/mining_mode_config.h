#pragma once
// The mining page's first row: the Solo / Pool switch and, in pool mode, the
// pool address with its suggested and saved pools, the payout address with
// its saved addresses, and the reset button; while solo mining runs the pool
// fields give way to a warning. The switch and the saved lists are stored at
// once; the two text fields only mark the page state dirty for the frame to
// commit. Main thread only.
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/pages/mining/mining_page_state.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Draws the row at the cursor and leaves the cursor below the switch, half a
// gap lower.
void renderMiningModeConfig(App& app, const MiningPanelLayout& layout, MiningPageState& state);

// Cancels a running thread benchmark when the user switches to solo mining:
// ui::endMiningBenchmark unless a test put its own here; null: none.
extern void (*miningModeBenchmarkCancel)(App&);

// What the latest frame drew, for tests and the screenshot sweep.
struct MiningModeConfigLayout {
    ImVec2 soloMin, soloMax, poolMin, poolMax;
    bool warningShown = false;  // pool mode while solo mining runs
    bool fieldsShown = false;
    bool poolFieldReadOnly = false;  // automatic pool choice
    float poolFieldWidth = 0.0f, payoutFieldWidth = 0.0f;
    ImVec2 poolFieldMin, poolFieldMax;
    ImVec2 poolMenuMin, poolMenuMax, savePoolMin, savePoolMax;
    ImVec2 payoutFieldMin, payoutFieldMax;
    ImVec2 workerMenuMin, workerMenuMax, saveWorkerMin, saveWorkerMax;
    ImVec2 resetMin, resetMax;
    // Rows of the open menu (suggestions first in the pools menu), in order.
    std::vector<ImVec2> menuRowMin, menuRowMax;
    std::vector<ImVec2> deleteZoneMin, deleteZoneMax;  // saved rows only
    std::string tooltipKey;  // the translation key of the tooltip shown, if any
};
const MiningModeConfigLayout& lastMiningModeConfigLayout();

// Forgets both armed deletions (a fresh page in tests).
void resetMiningModeConfigDeletes();

}  // namespace quorvex::ui
