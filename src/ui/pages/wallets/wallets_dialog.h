#pragma once
// The wallet manager: every wallet file of the node data folder and of the
// extra folders, read on a background thread within a budget, with badges
// and details; a row opens (an outside one linked in place), a name creates
// a new wallet, folders are added and removed. Static state, main thread only.
#include "ui/pages/wallets/wallets_listing.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvex {
class App;
}

namespace quorvex::ui {

class WalletsDialog {
public:
    using WalletRow = wallets::WalletRow;
    using ProbeResult = wallets::ProbeResult;
    using ProbeBatch = wallets::ProbeBatch;
    enum class SortKey : int { Created = 0, Addresses = 1, Txs = 2, Size = 3 };

    // Opens on app and lists the wallets at the start of the next frame.
    static void show(App* app);
    static bool isOpen();
    static void close();
    // Each frame; nothing unless open with an App.
    static void render();
    // Rebuilds the rows and starts a new probe batch (on this thread while
    // the screenshot sweep runs).
    static void scan();
    // Opens a row outside the node data folder through its link.
    static void openWallet(App* app, const WalletRow& row);
    // The Create button's work on a typed name.
    static void createWallet(App* app, const std::string& input);
    // The folder picker's answer.
    static void folderChosen(const std::string& folder);

    // For tests and the sweep.
    static const std::vector<WalletRow>& rows();
    static std::shared_ptr<ProbeBatch> batch();
    static std::vector<ProbeResult> results();
    static void setSort(SortKey key, bool descending);
    static bool isActiveRow(const App* app, const WalletRow& row);
};

}  // namespace quorvex::ui
