#pragma once
// The explorer page (page 12): a chain card and a network card, the search
// bar with the pager, and the paged table of recent blocks read from the
// block cache, with the node asked only for the blocks the cache lacks. Rows
// and found hashes open the block detail overlay. While the screenshot sweep
// runs the page asks the node nothing, and with its demonstration data it
// reads demonstration blocks held in memory.
#include <string>
#include <vector>

#include <imgui.h>

namespace quorvex {
class App;
}

namespace quorvex::ui {

class ExplorerBlockCache;

void RenderExplorerTab(App* app);
void RenderExplorerChainStats(App* app, float width);
void RenderExplorerNetworkStats(App* app, const ImVec2& topLeft, float width, float height);
void RenderExplorerSearch(App* app, float width);
void RenderRecentBlocks(App* app, float width);

// The cache the page reads: the process-wide one, or the sweep's
// demonstration blocks while those are shown.
ExplorerBlockCache& explorerCacheFor(const App* app);

// Where the last frame put things and what it wrote (tests).
struct ExplorerPageLayout {
    bool sideBySide = false;
    ImVec2 chainMin, chainMax, networkMin, networkMax;
    std::string status;       // the chain card's pill
    std::string mempoolValue, mempoolBytes;
    ImVec2 inputMin, inputMax, buttonMin, buttonMax;
    ImVec2 prevMin, prevMax, nextMin, nextMax;
    std::string pager;        // "1 / 3"
    std::string error;        // the red line under the bar
    bool loadingShown = false;
    int pageSize = 0;
    bool filterMode = false;
    std::string emptyText;    // the rows area without rows
    std::string notice;       // the table's title line: why no rows come (empty: none)
    struct Row {
        int height = 0;
        bool loaded = false;
        bool found = false;  // marked as the block the search found
        ImVec2 min, max;
    };
    std::vector<Row> rows;
};
const ExplorerPageLayout& lastExplorerPageLayout();

}  // namespace quorvex::ui
