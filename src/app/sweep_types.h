#pragma once
// Value types of the screenshot sweep that the App holds: one catalogue
// entry, where the sweep reads its themes, and the save area that keeps the
// user's real state while demonstration data stands in for it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/app_types.h"
#include "app/sweep_rules.h"
#include "services/wallet_state.h"
#include "util/address_book.h"
#include "util/settings.h"
#include "util/wallet_index.h"

namespace quorvex {

class App;

// One screen of a sweep: a page plus, optionally, state that opens a dialog,
// overlay or variant. The set-up runs when the surface begins and again on
// every frame until the capture, so it only assigns fixed values.
struct SweepSurface {
    std::string id;
    NavPage page = NavPage::Overview;
    std::function<void(App&)> setup;
    std::function<void(App&)> teardown;
    int settleFrames = sweep_rules::kPageSettleFrames;
};

// The set-up and tear-down of a named surface whose screen exists; page and
// settle frames come from the surface table.
struct SweepSurfaceActions {
    const char* id;
    std::function<void(App&)> setup;
    std::function<void(App&)> teardown;
};

// Where the sweep reads and switches themes; empty members mean the
// process-wide skin manager.
struct SweepSkinSource {
    std::function<std::vector<sweep_rules::SkinEntry>()> catalogue;
    std::function<std::string()> activeId;
    std::function<void(const std::string&)> activate;
};

// The user's state while a full sweep's demonstration data is installed.
struct SweepSaveArea {
    bool saved = false;
    // Only the fields that the demonstration overwrites are copied back.
    WalletState wallet;
    std::string connectionStatus;
    bool portfolioSaved = false;
    std::vector<Settings::PortfolioEntry> portfolioEntries;
    int portfolioStyle = 0;
    // The demonstration addresses' labels live where every label lives.
    std::map<std::string, Settings::AddressMeta> addressMeta;
    // Settings, index entries and folders that the demonstration surfaces
    // change in memory; none of them reaches disk while the sweep runs.
    bool settingsSaved = false;
    std::string activeWalletFile;
    int contactsViewMode = 0;
    std::vector<WalletIndexEntry> walletIndexEntries;
    std::vector<std::string> walletIndexFolders;
    // The chat's note buffer, as the status bar reports it.
    std::int32_t chatVerifiedNotes = 0;
    bool chatBudgetKnown = false;
};

}  // namespace quorvex
