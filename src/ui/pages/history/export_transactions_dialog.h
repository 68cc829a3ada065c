#pragma once
// The dialog that writes the wallet's transactions to a CSV file in the
// program's configuration folder. Opened by the transactions and settings
// pages; the App draws it every frame. Static state, main thread only.
#include <string>
#include <vector>

#include "services/wallet_records.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

class ExportTransactionsDialog {
public:
    static constexpr std::size_t kFileNameSize = 256;

    // Opens with a fresh default name and no outcome shown.
    static void show();
    static bool isOpen();
    static void close();
    // Draws the dialog while open; the Export button writes the file at once.
    static void render(App* app);

    // What the Export button does: writes the list under the typed name and
    // reports the outcome (toast, error line or the path box).
    static void exportNow(const std::vector<TransactionInfo>& transactions);

    static const char* fileName();
    // Replaces the name field (cut to the field's size).
    static void setFileName(const std::string& name);
    static const std::string& exportedPath();
    static const std::string& errorText();
};

}  // namespace quorvex::ui
