#pragma once
// One transaction in a modal overlay: direction and confirmations, amount
// with its dollar value, date, txid and address with Copy buttons, the memo,
// and View on Explorer. Opened from the transactions list; the App draws it
// every frame. Static state, main thread only.
#include <string>

#include <imgui.h>

#include "services/wallet_records.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// What the latest drawn frame showed, for tests.
struct TransactionDetailsLayout {
    std::string amountText;
    std::string feeText;  // empty when no fee is known
    std::string addressLabel;
    bool addressMultiline = false;
    std::string dateText;
    bool explorerEnabled = false;
    ImVec2 explorerMin;
    ImVec2 explorerMax;
    ImVec2 closeMin;
    ImVec2 closeMax;
};

class TransactionDetailsDialog {
public:
    // Copies the entry (never refreshed while shown) and opens; while open it
    // replaces the shown entry.
    static void show(const TransactionInfo& tx);
    static bool isOpen();
    static void close();
    // Draws while open; reads the price and tx_explorer_url.
    static void render(App* app);

    static const TransactionInfo& shown();
    static const TransactionDetailsLayout& lastLayout();
};

}  // namespace quorvex::ui
