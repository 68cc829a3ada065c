// The App's side of the wallet restore and rebuild without a node: refusals,
// the result hand-off into the recovery dialog and its toasts, the
// large-wallet toast (on sparse files) and the funded-sibling scan with its
// pass-through over the main worker.
#include "app/app.h"

#include "i18n/i18n.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
namespace wr = wallet_recovery_rules;
using ui::NotificationType;

// Every test reads this one process-wide notification manager, so each test or table case clears
// its history first; otherwise toasts left by an earlier case would be counted again.
ui::NotificationManager& toasts() { return ui::NotificationManager::instance(); }

// Fixture for the App's recovery logic with no node: a bare App with fresh settings and a running
// RPC worker, under a temporary home so that the node folder and the saved settings land in a
// throwaway place.
class WalletRecoveryApp : public ::testing::Test {
protected:
    // The history is cleared and the node folder created before the App exists, and the worker is
    // started here because the sibling scan hands its findings back through the worker's result
    // queue.
    WalletRecoveryApp() {
        toasts().clearHistory();
        fs::create_directories(nodeDir());
        app_ = std::make_unique<App>();
        app_->settings = std::make_unique<Settings>();
        app_->rpcWorker = std::make_unique<rpc::RPCWorker>();
        app_->rpcWorker->start();
    }

    App& app() { return *app_; }
    // Resolved on each call from the platform, so it follows the home that scopedHome_ swaps in
    // rather than the real one.
    static fs::path nodeDir() { return util::Platform::getDaemonDataDir(); }

    // A node that has settled on the chain, with an empty wallet.
    void settle() {
        // The tests below show that both the large-wallet check and the sibling scan do nothing
        // until these fields read as a connected node with peers, known encryption, equal blocks
        // and headers, and refreshed data.
        WalletState& s = app().walletState;
        s.connected = s.encryptionStateKnown = true;
        s.peers.resize(3);
        s.blocks = s.headers = 120;
        s.lastCoreRefresh = s.lastAddressRefresh = 1700000000;
    }

    void sparseFile(const std::string& name, std::uint64_t size) {
        // An empty file resized to the wanted length has that size without its bytes being
        // written, so lengths near 900000000 are cheap where the file system keeps sparse files; a
        // size of 0 leaves it empty.
        qt::writeFile(nodeDir() / name, "");
        fs::resize_file(nodeDir() / name, size);
    }

    // Frames until done() holds: the worker's results and finished tasks.
    bool pumpUntil(const std::function<bool()>& done, int seconds = 20) {
        // Stands in for the App's frames: drains the worker's results and reaps finished tasks
        // every 5 ms until done() holds or the deadline passes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            app().rpcWorker->drainResults();
            app().tasks.reapFinished();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One last check, so a condition that became true during the final sleep still passes.
        return done();
    }

    static int toastCount(NotificationType type, const std::string& message) {
        int n = 0;
        // Counts over the whole history rather than the visible toasts, so an expired toast still
        // counts; both type and message must match.
        for (const auto& e : toasts().history()) n += e.type == type && e.message == message ? 1 : 0;
        return n;
    }

    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    std::unique_ptr<App> app_;
};

// With a restart under way both requests are refused with the same busy warning, hence two toasts,
// and neither opens the dialog nor starts its task.
TEST_F(WalletRecoveryApp, BothRefuseWhileTheNodeRestarts) {
    app().daemonRestartInProgress.store(true);
    app().restoreOriginalWallet();
    app().rebuildWalletDatabase();
    EXPECT_EQ(toastCount(NotificationType::Warning, util::tr("wallet_restore_busy")), 2);
    EXPECT_FALSE(app().walletRecoveredDialogOpen);
    EXPECT_EQ(app().walletRecoveryState, 0);
    EXPECT_FALSE(app().tasks.isRunning("Restore original wallet"));
    EXPECT_FALSE(app().tasks.isRunning("Rebuild wallet database"));
}

TEST_F(WalletRecoveryApp, RebuildWithoutTheToolIsRefusedWithAnError) {
    // An empty helper path makes the tool unavailable; the rebuild then gives a 15-second error
    // toast and starts no restart.
    app().walletRebuildHelperForTesting = "";
    EXPECT_FALSE(app().isWalletRebuildHelperAvailable());
    app().walletRecoveredDialogOpen = true;
    app().rebuildWalletDatabase();
    EXPECT_EQ(toastCount(NotificationType::Error, util::tr("wallet_rebuild_no_helper")), 1);
    ASSERT_FALSE(toasts().toasts().empty());
    EXPECT_EQ(toasts().toasts().back().durationSec, 15.0f);
    EXPECT_EQ(app().walletRecoveryState, 0) << "the dialog still offers the choice";
    EXPECT_FALSE(app().daemonRestartInProgress.load());
    EXPECT_FALSE(app().tasks.isRunning("Rebuild wallet database"));
}

TEST_F(WalletRecoveryApp, TheBuiltToolBesideTheProgramIsFound) {
    // Test programs sit beside the rebuild tool, as the wallet program does.
    EXPECT_EQ(app().findWalletRebuildHelper(), util::Platform::getExecutableDir() + "/quorvex-wallet-rebuild");
    EXPECT_TRUE(app().isWalletRebuildHelperAvailable());
}

// By the table, a result changes the dialog only when it is open in state 1: Ok and Warning move
// it to 2 and Error to 3, with outcome and detail written; otherwise state and outcome stay, but
// one toast is shown in every case.
TEST_F(WalletRecoveryApp, ResultsReachTheDialogOnceAndAlwaysAToast) {
    struct Case {
        const char* what;
        bool dialogOpen;
        int state;
        wr::ResultKind kind;
        std::string text;
        int stateAfter;
        bool repairScreen;
        NotificationType toast;
        float seconds;
        std::string toastText;
    };
    // An Ok result with empty text falls back to this message, as the "restored" and "dialog
    // closed" rows expect.
    const std::string restored = util::tr("wallet_restore_ok");
    const Case cases[] = {
        {"restored", true, 1, wr::ResultKind::Ok, "", 2, true, NotificationType::Success, 12.0f, restored},
        {"rebuilt", true, 1, wr::ResultKind::Ok, "rebuilt text", 2, true, NotificationType::Success, 12.0f, "rebuilt text"},
        {"with a caveat", true, 1, wr::ResultKind::Warning, "no restart", 2, false, NotificationType::Warning, 20.0f,
         "no restart"},
        {"failed", true, 1, wr::ResultKind::Error, "bad", 3, false, NotificationType::Error, 25.0f, "bad"},
        {"dialog closed: only the toast", false, 1, wr::ResultKind::Ok, "", 1, false, NotificationType::Success, 12.0f,
         restored},
        {"dialog not working: only the toast", true, 0, wr::ResultKind::Error, "bad", 0, false, NotificationType::Error,
         25.0f, "bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toasts().clearHistory();
        app().walletRecoveredDialogOpen = c.dialogOpen;
        app().walletRecoveryState = c.state;
        // The outcome -1 and start time 42.0 are markers that show afterwards whether the hand-off
        // touched them.
        app().walletRecoveryOutcome = -1;
        app().walletRecoveryDetail.clear();
        app().finishingRepair = false;
        app().recoveryRescanStartTime = 42.0;

        // Nothing is ready yet, so this call must neither toast nor change state.
        app().processWalletRecoveryResults();
        EXPECT_TRUE(toasts().history().empty()) << "nothing handed over yet";
        {
            // Written as a worker would write them, under the mutex, with the ready flag last.
            std::lock_guard<std::mutex> lock(app().walletRecoveryMutex);
            app().walletRecoveryResultKind = static_cast<std::int32_t>(c.kind);
            app().walletRecoveryResultText = c.text;
            app().walletRecoveryResultReady = true;
        }
        app().processWalletRecoveryResults();
        // The second call proves the result is taken once: still exactly one toast and the same
        // state.
        app().processWalletRecoveryResults();

        EXPECT_EQ(app().walletRecoveryState, c.stateAfter);
        EXPECT_EQ(app().finishingRepair, c.repairScreen);
        // Only an Ok result that moved the dialog opens the repair screen, and that also resets
        // the rescan start time to 0.
        EXPECT_EQ(app().recoveryRescanStartTime, c.repairScreen ? 0.0 : 42.0);
        if (c.stateAfter != c.state) {
            EXPECT_EQ(app().walletRecoveryOutcome, static_cast<int>(c.kind));
            EXPECT_EQ(app().walletRecoveryDetail, c.text);
        } else {
            EXPECT_EQ(app().walletRecoveryOutcome, -1);
        }
        ASSERT_EQ(toasts().history().size(), 1u);
        EXPECT_EQ(toasts().history().back().type, c.toast);
        EXPECT_EQ(toasts().history().back().message, c.toastText);
        EXPECT_FALSE(toasts().history().back().action);
        // Durations by kind: 12 seconds for success, 20 for a warning, 25 for an error.
        EXPECT_EQ(toasts().toasts().back().durationSec, c.seconds);
    }
}

// By the case names the limit is 524288000 bytes and only a size above it warns; a size at or
// below it clears an earlier warned flag.
TEST_F(WalletRecoveryApp, LargeWalletToastMeasuresTheOpenWalletOncePerRun) {
    struct Case {
        const char* what;
        std::uint64_t openSize;
        std::uint64_t defaultSize;
        bool warnedBefore;
        bool toast;
        bool warnedAfter;
    };
    const Case cases[] = {
        {"one byte above the limit", 524288001, 0, false, true, true},
        {"exactly the limit clears an earlier warning", 524288000, 0, true, false, false},
        {"above the limit, already warned", 600000000, 0, true, false, true},
        {"only wallet.dat is large: the open wallet is measured", 4096, 700000000, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toasts().clearHistory();
        // A fresh App per case, because largeWalletChecked stays set for the rest of a run.
        app_ = std::make_unique<App>();
        app().settings = std::make_unique<Settings>();
        app().settings->active_wallet_file = "wallet2.dat";
        app().settings->large_wallet_warned = c.warnedBefore;
        int opened = 0;
        // Counts openings so the toast's action can be shown to open the consolidate dialog.
        app().consolidateDialogOpener = [&opened] { ++opened; };
        sparseFile("wallet2.dat", c.openSize);
        sparseFile("wallet.dat", c.defaultSize);

        app().maybeWarnLargeWallet();
        // The check is skipped without a settled node, and again while syncing; largeWalletChecked
        // is set only once both hold.
        EXPECT_FALSE(app().largeWalletChecked) << "waits for a settled node";
        settle();
        app().walletState.syncing = true;
        app().maybeWarnLargeWallet();
        EXPECT_FALSE(app().largeWalletChecked);
        app().walletState.syncing = false;
        app().maybeWarnLargeWallet();
        EXPECT_TRUE(app().largeWalletChecked);

        EXPECT_EQ(app().settings->large_wallet_warned, c.warnedAfter);
        // The saved settings are compared only where the flag changed, which shows the App saves
        // that change.
        Settings saved;
        ASSERT_TRUE(saved.load());
        if (c.warnedAfter != c.warnedBefore) {
            EXPECT_EQ(saved.large_wallet_warned, c.warnedAfter);
        }
        ASSERT_EQ(toasts().history().size(), c.toast ? 1u : 0u);
        if (c.toast) {
            const auto& entry = toasts().history().back();
            EXPECT_EQ(entry.type, NotificationType::Warning);
            EXPECT_EQ(entry.message, util::tr("wallet_size_warn"));
            EXPECT_EQ(entry.actionLabel, util::tr("wallet_size_consolidate"));
            EXPECT_EQ(toasts().toasts().back().durationSec, 12.0f);
            ASSERT_TRUE(entry.action);
            entry.action();
            EXPECT_EQ(opened, 1);
        }

        // Once per run, whatever happens to the file or the flag afterwards.
        app().settings->large_wallet_warned = false;
        sparseFile("wallet2.dat", 900000000);
        // largeWalletChecked is still set, so even a larger file and a cleared flag give no second
        // toast.
        app().maybeWarnLargeWallet();
        EXPECT_EQ(toasts().history().size(), c.toast ? 1u : 0u);
    }
}

// Only wallet2.dat must be listed: wallet.dat is the open wallet, wallet3.dat has no keys, and
// wallet-old.bak is not listed despite its keys.
TEST_F(WalletRecoveryApp, FundedSiblingScanOpensTheEmptyWalletWarning) {
    qt::writeBdbFile(nodeDir() / "wallet.dat", {});
    qt::writeBdbFile(nodeDir() / "wallet2.dat", qt::sampleWalletRecords(10));  // 2 ckey, 2 sapzkey
    qt::writeBdbFile(nodeDir() / "wallet3.dat", {});
    qt::writeBdbFile(nodeDir() / "wallet-old.bak", qt::sampleWalletRecords(10));
    app().settings->active_wallet_file = "wallet.dat";

    app().maybeScanFundedSiblings();
    // Before settle the scan does not start; with a balance above zero the open wallet counts as
    // funded and it still does not start.
    EXPECT_FALSE(app().siblingScanRunning) << "waits for a settled node";
    settle();
    app().walletState.totalBalance = 0.5;
    app().maybeScanFundedSiblings();
    EXPECT_FALSE(app().siblingScanRunning) << "a funded wallet is not empty";
    app().walletState.totalBalance = 0.0;

    app().maybeScanFundedSiblings();
    // siblingCheckDone is set when the scan starts, which is what stops a later call from scanning
    // again.
    EXPECT_TRUE(app().siblingCheckDone);
    EXPECT_TRUE(app().siblingScanRunning);
    // The findings come back through the main worker's result queue.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for the result without draining it, to show that the warning opens only when
    // drainResults delivers it.
    while (!app().rpcWorker->hasPendingResults() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(app().rpcWorker->hasPendingResults());
    EXPECT_FALSE(app().emptyWalletWarningOpen);
    app().rpcWorker->drainResults();
    EXPECT_FALSE(app().siblingScanRunning);
    ASSERT_TRUE(app().emptyWalletWarningOpen);
    EXPECT_FALSE(app().emptyWalletSalvage);
    const std::vector<wr::FundedSibling> listed = {{"wallet2.dat", 2, 2}};
    EXPECT_EQ(app().fundedSiblingWallets, listed);

    // Once per connection.
    app().emptyWalletWarningOpen = false;
    // Once per connection: siblingCheckDone stays set, so closing the warning does not start a new
    // scan.
    app().maybeScanFundedSiblings();
    EXPECT_FALSE(app().siblingScanRunning);
}

// A node backup with keys, named like the one in the node test, turns the warning into the salvage
// variant, and then no sibling is listed even though wallet2.dat has keys.
TEST_F(WalletRecoveryApp, AFundedNodeBackupGivesTheSalvageVariant) {
    qt::writeBdbFile(nodeDir() / "wallet.dat", {});
    qt::writeBdbFile(nodeDir() / "wallet2.dat", qt::sampleWalletRecords(10));
    qt::writeBdbFile(nodeDir() / "wallet.1700000000.bak", qt::sampleWalletRecords(10));
    settle();
    // A stale entry, to show the scan replaces the list instead of adding to it.
    app().fundedSiblingWallets = {{"stale.dat", 1, 1}};
    app().maybeScanFundedSiblings();
    ASSERT_TRUE(pumpUntil([&] { return !app().siblingScanRunning; }));
    EXPECT_TRUE(app().emptyWalletWarningOpen);
    EXPECT_TRUE(app().emptyWalletSalvage);
    EXPECT_TRUE(app().fundedSiblingWallets.empty());
}

TEST_F(WalletRecoveryApp, NoWarningWhenDismissedOrWhenTheWalletFilledMeanwhile) {
    qt::writeBdbFile(nodeDir() / "wallet2.dat", qt::sampleWalletRecords(10));
    settle();

    // Dismissed for this file: the check stays open and scans nothing.
    app().settings->empty_wallet_warning_acked = {"wallet.dat"};
    // The acknowledged name matches the active wallet under the default settings here, so nothing
    // is scanned and siblingCheckDone stays false, leaving the check to run again once the
    // acknowledgement is gone.
    app().maybeScanFundedSiblings();
    EXPECT_FALSE(app().siblingCheckDone);
    EXPECT_FALSE(app().siblingScanRunning);

    // An address arrived while the scan ran.
    app().settings->empty_wallet_warning_acked.clear();
    app().maybeScanFundedSiblings();
    ASSERT_TRUE(app().siblingScanRunning);
    // An address that arrives before the findings are delivered makes the App drop them: no
    // warning and an empty list.
    app().walletState.zAddresses.resize(1);
    ASSERT_TRUE(pumpUntil([&] { return !app().siblingScanRunning; }));
    EXPECT_FALSE(app().emptyWalletWarningOpen);
    EXPECT_TRUE(app().fundedSiblingWallets.empty());
}

}  // namespace
}  // namespace quorvex
