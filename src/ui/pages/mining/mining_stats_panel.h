#pragma once
// The mining page's statistics block. Pool mode: the pool list card (manual
// or automatic choice, the miner's figures, the known pools with their
// statistics) beside the hashrate chart or the miner's log. Solo mode: one
// card with the local and network hashrate, the block estimate, the trend
// arrow and the chart or the node's log. Only the choice mode is stored
// here; a picked pool goes to the page state for the frame to commit.
// Main thread only.
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/pages/mining/mining_page_state.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Draws the block at the cursor and reserves it and a gap below.
void renderMiningStatsPanel(App& app, const MiningPanelLayout& layout, MiningPageState& state);

// The pool list card's content inside the card's rectangle.
void renderMiningPoolList(App& app, const MiningPanelLayout& layout, ImVec2 cardMin, ImVec2 cardMax,
                          MiningPageState& state);

// The hashrate history (oldest first) as a smooth curve with its axis
// labels; nothing below two samples.
void renderHashrateChart(ImDrawList* drawList, ImVec2 topLeft, ImVec2 bottomRight, const std::vector<double>& samples,
                         ImFont* caption, float s);

// A read-only, scrollable, selectable view of the lines.
void renderMiningLogBox(ImVec2 topLeft, float width, float height, const std::vector<std::string>& lines,
                        const char* id);

// Whether each mode shows its log instead of the chart; for the whole run,
// never saved.
struct MiningShowLog {
    bool pool = false;
    bool solo = false;
};
MiningShowLog& miningShowLog();

// What the latest frame drew, for tests and the screenshot sweep.
struct MiningStatsLayout {
    ImVec2 blockMin, blockMax;
    ImVec2 listCardMin, listCardMax;  // pool mode
    ImVec2 mainCardMin, mainCardMax;  // the chart / log card
    bool chartShown = false;
    bool logShown = false;
    bool placeholderShown = false;  // pool mode: too few samples for a chart
    bool toggleShown = false;
    ImVec2 toggleMin, toggleMax;
    int trend = 0;  // solo: 1 up, -1 down
    ImVec2 manualMin, manualMax, autoMin, autoMax;
    ImVec2 refreshMin, refreshMax;
    std::vector<std::string> figureValues;  // pool: local, pool, shares, uptime; solo: local, network, block
    std::vector<ImVec2> rowMin, rowMax;
    std::vector<std::string> rowNames, rowRightTexts;
    std::vector<bool> rowSelected;
    bool rowsClickable = false;
    std::string tooltipKey;
};
const MiningStatsLayout& lastMiningStatsLayout();

}  // namespace quorvex::ui
