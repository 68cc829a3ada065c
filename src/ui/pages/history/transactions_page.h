#pragma once
// The transactions page (History): three summary cards that double as quick
// filters, search, type and sort controls, Refresh and Export CSV, then one
// page of rows in a fading glass list with page controls and a footer. The
// rows come from the cached model, so a frame draws at most one page.
// Main thread only, inside the App's content area.
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/pages/history/tx_page_rules.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// The page's own state: one record for the run, kept across page switches.
struct TransactionsPageState {
    char searchText[128] = {};
    int typeFilter = TransactionFilterAll;
    int sortOrder = TransactionSortDateNewest;
    int page = 0;
    int pageSignature = 0;
    // The row whose detail is open (transactionRowIdentity), "" none: it
    // stays with its transaction when new rows arrive.
    std::string expandedRow;
};
TransactionsPageState& transactionsPageState();

void RenderTransactionsTab(App* app);

// Where the page takes the chat's txids from, once a frame (the memo chat's
// message list sets it). Without one no row is a chat message.
using TransactionChatSource = std::function<ChatTxidSet(App&)>;
void SetTransactionChatSource(TransactionChatSource source);

// One summary card: glass panel, glyph, label, count and total; a click
// toggles typeFilter between the card's filter and All.
struct TransactionSummaryCardSpec {
    ImVec2 pos;
    float width = 0.0f;
    float height = 0.0f;
    float padding = 0.0f;
    float iconSize = 4.0f;
    float rounding = 0.0f;   // of the glass panel, scaled
    const char* glyphType = "receive";
    ImU32 colour = 0;
    const char* labelKey = "";
    int count = 0;
    double total = 0.0;
    const char* sign = "+";
    int cardFilter = TransactionFilterAll;
};
void RenderTransactionSummaryCard(ImDrawList* drawList, const TransactionSummaryCardSpec& card, int& typeFilter);

// What the latest frame drew, for tests and the screenshot.
struct TransactionsPageLayout {
    ImVec2 cardMin[3];
    ImVec2 cardMax[3];
    // RECEIVED, SENT, MINED as drawn: "%d txs" and the signed total.
    std::string cardCount[3];
    std::string cardTotal[3];
    int accentCard = -1;  // card with the accent bar; -1 none
    ImVec2 searchMin;
    ImVec2 searchMax;
    ImVec2 refreshMin;
    ImVec2 refreshMax;
    ImVec2 exportMin;
    ImVec2 exportMax;
    std::string loadingText;  // empty when not shown
    bool pageControls = false;
    // First, previous, next, last.
    ImVec2 pageButtonMin[4];
    ImVec2 pageButtonMax[4];
    int page = 0;
    int pageCount = 1;
    ImVec2 listMin;
    ImVec2 listMax;
    TxListState listState = TxListState::NotConnected;
    std::vector<int> visibleRows;  // indices into the cached rows, in order
    std::vector<ImVec2> rowMin;
    std::vector<ImVec2> rowMax;
    // The expanded row's detail buttons (Copy TxID, Copy Full Address,
    // Explorer, Full Details); zero when no row is open.
    ImVec2 detailMin[4];
    ImVec2 detailMax[4];
    float fadeTop = 0.0f;     // band heights of the edge fade, 0 when off
    float fadeBottom = 0.0f;
    std::string footer;
};
const TransactionsPageLayout& lastTransactionsPageLayout();

}  // namespace quorvex::ui
