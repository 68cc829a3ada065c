#pragma once
// One row of the transactions list: glyph, type and age, shortened address,
// amount with its dollar value, status pill and badge; a click expands it
// into a detail block with four buttons, a right click opens its menu.
// Main thread only, inside the list child of the transactions page.
#include <string>

#include <imgui.h>

#include "ui/pages/history/tx_model.h"
#include "ui/pages/history/tx_page_rules.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Where a row and its detail buttons landed, for the page's own record.
struct TransactionRowRects {
    ImVec2 rowMin;
    ImVec2 rowMax;
    bool expanded = false;
    // Copy TxID, Copy Full Address, Explorer, Full Details; a missing button
    // (no address) keeps a zero rectangle.
    ImVec2 detailMin[4];
    ImVec2 detailMax[4];
};

struct TransactionRowContext {
    int index = 0;           // in the cached row vector
    bool last = false;       // last of the visible range
    bool chatTx = false;     // txid among the chat's messages
    // A received chat message: the sender its header claims, and whether the
    // chat proved it (an unproven one carries the chat's "unverified sender").
    ChatClaim chatClaim;
    float width = 0.0f;      // the list's content width
    float hScale = 1.0f;     // horizontal factor without the layout scale
};

// expandedRow: the identity (transactionRowIdentity) of the row whose detail
// is open, "" for none.
TransactionRowRects RenderTransactionRow(App* app, const TransactionRow& row, const TransactionRowContext& ctx,
                                         std::string& expandedRow);

// The date and time without seconds, or "Pending" while the time is unknown.
std::string transactionTimeText(const TransactionRow& row);

// The row's actions, shared by its menu and its detail buttons.
// tx_explorer_url followed by the txid to the desktop opener (which refuses
// anything but http and https).
void openTransactionInExplorer(App* app, const std::string& txid);
// The details dialog on the row: what the list shows, a move between own
// addresses as one entry with its one amount.
void openTransactionDetails(const TransactionRow& row);

}  // namespace quorvex::ui
