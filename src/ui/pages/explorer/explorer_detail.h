#pragma once
// The explorer's block detail overlay: one block (hash, time, confirmations,
// size, difficulty, bits, merkle root, previous / next navigation and the
// first 100 transaction ids), a transaction row expanding in place to show
// its size and outputs. The node calls run on the App's main RPC worker; their
// answers move the page state on the main thread.
#include <string>
#include <vector>

#include <imgui.h>

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Posts getblockhash [height] then getblock [hash] ("Explorer tab / Block
// detail"); nothing without the App's client or worker. Callers check the
// connection.
void fetchBlockDetail(App* app, int height);
// Posts getrawtransaction [txid, 1] ("Explorer tab / Transaction detail");
// nothing without the App's client or worker.
void fetchTxDetail(App* app, const std::string& txid);

// The loading overlay or the detail overlay, whichever the state asks for;
// nothing when neither. Once per frame, after the page.
void RenderBlockDetail(App* app);

// Where the last frame put things, and what the expanded row said (tests).
struct ExplorerDetailLayout {
    bool loadingOverlay = false;
    bool detailOverlay = false;
    bool prevShown = false, nextShown = false;
    ImVec2 prevMin, prevMax, nextMin, nextMax;
    ImVec2 closeMin, closeMax;  // the header's close button
    struct Row {
        int index = 0;
        ImVec2 min, max;
    };
    std::vector<Row> rows;
    std::string countLine;                   // "Transactions (N)"
    std::string moreLine;                    // "... showing first 100 of N", or empty
    std::vector<std::string> expandedLines;  // under the expanded row
};
const ExplorerDetailLayout& lastExplorerDetailLayout();

}  // namespace quorvex::ui
