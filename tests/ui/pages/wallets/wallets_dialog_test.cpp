// The wallets dialog's actions without drawing: the scan in the node data
// folder and an extra folder, the active row, Create's refusals and the
// folder chosen in the picker.
#include "ui/pages/wallets/wallets_dialog.h"

#include "app/app.h"
#include "i18n/i18n.h"
#include "test_support.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace quorvex::ui {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;

// Returns the newest notification's message, or an empty string when none was posted. SetUp clears
// the history, so only this test's toasts count.
std::string lastToast() {
    const auto& h = NotificationManager::instance().history();
    return h.empty() ? std::string() : h.back().message;
}

class WalletsDialogActions : public ::testing::Test {
protected:
    void SetUp() override {
        NotificationManager::instance().clearHistory();
        app_.settings = std::make_unique<Settings>();
        node_ = util::Platform::getDaemonDataDir();
        fs::create_directories(node_);
        // Two files in the daemon data folder give the scan its data-folder rows and give Create
        // existing names to collide with.
        qt::writeFile(node_ / "wallet.dat", std::string(4096, '\0'));
        qt::writeFile(node_ / "wallet-b.dat", std::string(100, '\0'));
        app_.sweepRunning = true;  // the scan reads on this thread
        WalletsDialog::show(&app_);
    }
    void TearDown() override { WalletsDialog::close(); }

    App app_;
    fs::path node_;
};

TEST_F(WalletsDialogActions, ScanListsAndReadsEveryRow) {
    qt::TempDir extra;
    qt::writeFile(extra / "cold.dat", "x");
    EXPECT_TRUE(app_.walletIndex.addExtraFolder(extra.str()));
    WalletsDialog::scan();
    const auto& rows = WalletsDialog::rows();
    // There are three rows: the two data-folder files plus cold.dat, and only the first two are
    // marked inDataDir.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.inDataDir; }), 2);
    // With sweepRunning set, every row's result is already present when scan returns.
    EXPECT_EQ(WalletsDialog::results().size(), 3u);
    // A second scan cancels the first batch and replaces it.
    const auto first = WalletsDialog::batch();
    WalletsDialog::scan();
    EXPECT_TRUE(first->cancel.load());
    EXPECT_NE(WalletsDialog::batch(), first);
}

TEST_F(WalletsDialogActions, TheActiveRowFollowsTheSetting) {
    // The fourth field marks a file in the data folder.
    WalletsDialog::WalletRow data{"wallet.dat", node_.string(), (node_ / "wallet.dat").string(), true, 1};
    WalletsDialog::WalletRow outside{"cold.dat", "/x", "abc", false, 1};
    app_.settings->active_wallet_file = "";
    EXPECT_TRUE(WalletsDialog::isActiveRow(&app_, data)) << "an empty setting is wallet.dat";
    // Any other name makes the data-folder wallet.dat row inactive, while the row outside the data
    // folder still reads as active.
    app_.settings->active_wallet_file = "wallet-ip-ecd09fac.dat";
    EXPECT_FALSE(WalletsDialog::isActiveRow(&app_, data));
    EXPECT_TRUE(WalletsDialog::isActiveRow(&app_, outside));
    EXPECT_TRUE(WalletsDialog::isActiveRow(nullptr, data)) << "no settings: wallet.dat";
}

// Names that break the naming rules, or that match wallet.dat and wallet-b.dat from SetUp, each
// raise their own toast and leave the dialog open.
TEST_F(WalletsDialogActions, CreateRefusesBadAndExistingNames) {
    struct Case {
        const char* input;
        const char* toastKey;
    };
    for (const Case& c : {Case{"!!! ", "wallets_name_invalid"}, Case{"wallet-ip-x", "wallets_name_invalid"},
                          Case{"ip-1", "wallets_name_invalid"}, Case{"wallet", "wallets_exists"},
                          Case{"b", "wallets_exists"}}) {
        WalletsDialog::createWallet(&app_, c.input);
        EXPECT_EQ(lastToast(), util::tr(c.toastKey)) << c.input;
        EXPECT_TRUE(WalletsDialog::isOpen()) << c.input;
    }
    // No refused name changed the active wallet.
    EXPECT_EQ(app_.settings->active_wallet_file, "wallet.dat");
}

// Choosing the same folder twice stores it once, and a missing path is refused with a toast and
// adds nothing.
TEST_F(WalletsDialogActions, ChosenFoldersAreKeptOnce) {
    qt::TempDir extra;
    WalletsDialog::folderChosen(extra.str());
    WalletsDialog::folderChosen(extra.str());
    EXPECT_EQ(app_.walletIndex.extraFolders, std::vector<std::string>{extra.str()});
    WalletsDialog::folderChosen((extra / "missing").string());
    EXPECT_EQ(lastToast(), util::tr("wallets_folder_invalid"));
    EXPECT_EQ(app_.walletIndex.extraFolders.size(), 1u);
}

}  // namespace
}  // namespace quorvex::ui
