#pragma once
// The mining page's earnings panel: today / yesterday / all-time sums of
// solo blocks and pool payouts with a filter, the daily estimate, difficulty,
// height and mining address with click-to-copy, the memory bar, and the
// recent blocks or payouts with explorer links. Main thread only.
#include <string>

#include <imgui.h>

#include "ui/widgets/glass.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// What the page hands the panel each frame.
struct MiningEarningsView {
    ImDrawList* drawList = nullptr;
    ImFont* caption = nullptr;
    ImFont* subtitle1 = nullptr;
    ImFont* overline = nullptr;
    float dp = 1.0f;        // display scale x user font scale
    float rowScale = 1.0f;  // the page's vertical layout scale
    float gap = 8.0f;
    float padding = 12.0f;
    bool miningActive = false;
    bool poolMode = false;
    std::string payoutText;  // the page's payout field: whom pool mining pays
    float width = 0.0f;
    GlassPanelSpec glass;  // the details card
    float reservedBelow1 = 0.0f;
    float reservedBelow2 = 0.0f;
};

// Draws the panel from the cursor and leaves the cursor below its last card.
void renderMiningEarnings(App& app, const MiningEarningsView& view);

// The panel's filter: 0 all, 1 solo, 2 pool. Not saved.
int& miningEarningsFilter();

// Where the last frame drew the panel's parts (tests read it).
struct MiningEarningsLayout {
    ImVec2 filterMin, filterMax;
    ImVec2 diffCopyMin, diffCopyMax, blockCopyMin, blockCopyMax, addressCopyMin, addressCopyMax;
    ImVec2 ramMin, ramMax;
    float ramLeftLabelX = 0.0f;  // where the left label of the memory bar starts
    std::string todayText, yesterdayText, allTimeText, estimateText, addressText;
    bool recentShown = false;
    int recentRows = 0;
    ImVec2 firstRowMin, firstRowMax;
};
const MiningEarningsLayout& lastMiningEarningsLayout();

}  // namespace quorvex::ui
