// Restoring the node's backup of a salvaged wallet and rebuilding a damaged
// wallet with the rebuild tool, each as a background task that stops and
// starts the node; and the two per-frame looks at the open wallet file: the
// large-wallet toast and the funded-sibling scan behind the empty-wallet
// warning.
#include "app/app.h"

#include "app/wallet_recovery_tasks.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_resources.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet/wallet_file_names.h"
#include "wallet/wallet_file_summary.h"

#include <ctime>
#include <filesystem>
#include <system_error>

namespace quorvex {

namespace {

namespace fs = std::filesystem;
namespace wr = wallet_recovery_rules;

// Every toast in this file goes through the one shared notification manager.
ui::NotificationManager& toasts() { return ui::NotificationManager::instance(); }

// With no settings the rule receives false and an empty name, so the choice of wallet file name
// rests with wallet_recovery_rules.
std::string activeWallet(const App& app) {
    return wr::activeWalletName(app.settings != nullptr, app.settings ? app.settings->active_wallet_file : "");
}

bool regularFileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload turns a failed status lookup into false instead of an exception.
    return fs::is_regular_file(path, ec);
}

// The dialog shows the work, the connection is dropped and nothing else may
// restart the node until the task ends.
void beginRecovery(App& app, bool rebuild, const char* reason) {
    app.walletRecoveredDialogOpen = true;
    app.walletRecoveryState = wr::kDialogWorking;
    app.walletRecoveryWasRebuild = rebuild;
    {
        std::lock_guard<std::mutex> lock(app.walletRecoveryMutex);
        // Cleared under the mutex so a result left from an earlier task cannot be taken as this
        // task's result.
        app.walletRecoveryResultReady = false;
    }
    // Raised before anything else; both entry points refuse to start while it is set, and
    // finishRecovery lowers it only after storing the result.
    app.daemonRestartInProgress.store(true);
    if (app.rpcClient && app.rpcClient->isConnected()) app.rpcClient->disconnect();
    app.resetConnectionState(reason);
    // After the reset, which leaves its reason in the status line.
    app.connectionStatus = util::tr("sb_restarting_daemon");
    // The task sets its one-shot start flags on it.
    app.ensureDaemonController();
}

// The end of either task: the node is started again (unless the program is
// closing) and the result handed over. The result is stored before the
// restart flag drops, so no connection can complete ahead of it.
void finishRecovery(App& app, const wallet_recovery::TaskOutcome& outcome, bool rebuild) {
    std::string error;
    // When the outcome carries both a key and a literal text, the literal text wins because it is
    // assigned last.
    if (!outcome.errorKey.empty()) error = util::tr(outcome.errorKey.c_str());
    if (!outcome.errorText.empty()) error = outcome.errorText;
    // A rescan is requested only for a rebuild whose file was actually installed; a restore never
    // asks for one.
    if (outcome.installed && rebuild) {
        // The rebuilt file has keys but no history: the node rescans for it.
        if (app.daemonController) app.daemonController->setRescanOnNextStart(true);
        app.rescanCompletionToastPending.store(true);
    }
    std::string warning;
    // While the program is closing the node stays down and no restart warning is produced.
    if (!app.shuttingDown.load()) {
        if (app.daemonController) app.daemonController->clearExternalDaemonFlag();
        // The restart warning is set only when there is no error, so a failed task reports its
        // error rather than the restart problem.
        if (!app.startEmbeddedDaemon() && error.empty()) warning = util::tr("wallet_restore_no_restart");
    }
    // Only a rebuild supplies its own success text; a restore passes an empty one and
    // processWalletRecoveryResults adds the restore text when it builds the toast.
    const wr::RecoveryResult result =
        wr::recoveryResult(error, warning, rebuild ? std::string(util::tr("wallet_rebuild_ok")) : std::string());
    QLOG("[App] Wallet %s finished: kind %d%s%s\n", rebuild ? "rebuild" : "restore", static_cast<int>(result.kind),
         result.text.empty() ? "" : ": ", result.text.c_str());
    {
        std::lock_guard<std::mutex> lock(app.walletRecoveryMutex);
        // Kind and text are written before the ready flag inside one lock, so the main thread
        // never reads a half-stored result.
        app.walletRecoveryResultKind = static_cast<std::int32_t>(result.kind);
        app.walletRecoveryResultText = result.text;
        app.walletRecoveryResultReady = true;
    }
    app.daemonRestartInProgress.store(false);
}

wallet_recovery::FileOps fileOpsFor(App& app) {
    // The lambda holds the App by reference and runs on the task thread whenever the file
    // operations need the node stopped.
    return wallet_recovery::realFileOps([&app] { return app.stopUnownedNodeForWalletSwitch(); });
}

// Taken when the task runs, so the stamp reflects the moment the files are touched.
std::string stampNow() { return wr::stampText(std::time(nullptr)); }

// One snapshot of the node and wallet state, shared by the large-wallet check and the sibling
// check.
wr::WalletCheckFacts walletCheckFacts(const App& app) {
    const WalletState& s = app.walletState;
    wr::WalletCheckFacts f;
    f.sweepRunning = app.sweepRunning;
    f.liteWallet = app.liteController != nullptr;
    f.haveSettings = app.settings != nullptr;
    f.connected = s.connected;
    f.encryptionStateKnown = s.encryptionStateKnown;
    f.warmingUp = s.warmingUp;
    f.nodeStarting = s.nodeStarting;
    f.hasPeers = !s.peers.empty();
    f.syncing = s.syncing;
    f.blocks = s.blocks;
    f.headers = s.headers;
    return f;
}

bool hasAnyAddress(const WalletState& s) {
    return !s.addresses.empty() || !s.zAddresses.empty() || !s.tAddresses.empty();
}

}  // namespace

void App::restoreOriginalWallet() {
    // A second request while a task runs is turned away with a toast instead of starting another
    // stop and restart.
    if (daemonRestartInProgress.load()) {
        toasts().warning(util::tr("wallet_restore_busy"));
        return;
    }
    // Done on the calling thread before submitting, so the flags and the dropped connection are in
    // place before the task can run.
    beginRecovery(*this, false, "Restoring original wallet");
    toasts().info(util::tr("wallet_restore_started"), wr::kRestoreStartedSeconds);

    // Captured by value so the task does not read settings from its own thread.
    const std::string wallet = activeWallet(*this);
    QLOG("[App] Restoring the node's backup of %s\n", wallet.c_str());
    // The token is ignored, so once started the restore runs to its end and always reaches
    // finishRecovery.
    tasks.submit("Restore original wallet", [this, wallet](const util::AsyncTaskManager::Token&) {
        const wallet_recovery::TaskOutcome outcome =
            wallet_recovery::restoreFiles(util::Platform::getDaemonDataDir(), wallet, stampNow(), fileOpsFor(*this));
        finishRecovery(*this, outcome, false);
    });
}

void App::rebuildWalletDatabase() {
    if (daemonRestartInProgress.load()) {
        toasts().warning(util::tr("wallet_restore_busy"));
        return;
    }
    // Looked up before beginRecovery, so a missing tool leaves the connection and the node
    // untouched.
    const std::string tool = findWalletRebuildHelper();
    if (tool.empty()) {
        toasts().error(util::tr("wallet_rebuild_no_helper"), wr::kNoHelperSeconds);
        return;
    }
    beginRecovery(*this, true, "Rebuilding wallet database");
    toasts().info(util::tr("wallet_rebuild_started"), wr::kRebuildStartedSeconds);

    const std::string wallet = activeWallet(*this);
    QLOG("[App] Rebuilding %s with %s\n", wallet.c_str(), tool.c_str());
    tasks.submit("Rebuild wallet database", [this, tool, wallet](const util::AsyncTaskManager::Token&) {
        const wallet_recovery::TaskOutcome outcome = wallet_recovery::rebuildFiles(
            util::Platform::getDaemonDataDir(), wallet, tool, stampNow(), fileOpsFor(*this));
        finishRecovery(*this, outcome, true);
    });
}

namespace {

wr::HelperPlaces helperPlaces() {
    wr::HelperPlaces places;
    places.programDir = util::Platform::getExecutableDir();
    places.coreDir = EmbeddedResources::getDaemonDirectory();
    const EmbeddedResources::EmbeddedResource* carried =
        EmbeddedResources::getEmbeddedResource(EmbeddedResources::kWalletRebuildName);
    // Counts as carried only when the embedded resource exists with data and a nonzero size.
    places.carried = carried != nullptr && carried->data != nullptr && carried->size != 0;
    return places;
}

}  // namespace

std::string App::findWalletRebuildHelper() const {
    // A test override takes precedence over every real location.
    if (walletRebuildHelperForTesting) return *walletRebuildHelperForTesting;
    return wr::pickRebuildHelper(helperPlaces(), EmbeddedResources::kWalletRebuildName, regularFileExists,
                                 &EmbeddedResources::getWalletRebuildHelperPath);
}

bool App::isWalletRebuildHelperAvailable() const {
    // An empty override string means unavailable.
    if (walletRebuildHelperForTesting) return !walletRebuildHelperForTesting->empty();
    const wr::HelperPlaces places = helperPlaces();
    if (places.carried) return true;
    // Unlike findWalletRebuildHelper, this passes an empty callback where
    // getWalletRebuildHelperPath would go, and a carried helper answers true without consulting
    // the picker.
    return !wr::pickRebuildHelper(places, EmbeddedResources::kWalletRebuildName, regularFileExists, {}).empty();
}

void App::processWalletRecoveryResults() {
    // During a sweep the result stays pending with its ready flag set and is handled once the
    // sweep ends.
    if (sweepRunning) return;
    wr::RecoveryResult result;
    {
        std::lock_guard<std::mutex> lock(walletRecoveryMutex);
        if (!walletRecoveryResultReady) return;
        // Copied out and cleared under the lock, so each result is handled exactly once.
        walletRecoveryResultReady = false;
        result.kind = static_cast<wr::ResultKind>(walletRecoveryResultKind);
        result.text = walletRecoveryResultText;
    }

    // The dialog changes only when the rule says so; the toast below is shown either way.
    const wr::DialogUpdate update = wr::dialogAfterResult(walletRecoveredDialogOpen, walletRecoveryState, result.kind);
    if (update.apply) {
        walletRecoveryOutcome = update.outcome;
        walletRecoveryDetail = result.text;
        walletRecoveryState = update.state;
        if (update.finishingRepair) {
            finishingRepair = true;
            // Zeroed so the rescan timing starts fresh for this repair.
            recoveryRescanStartTime = 0.0;
        }
    }

    const wr::ResultToast toast = wr::resultToast(result, util::tr("wallet_restore_ok"));
    switch (toast.kind) {
    case wr::ToastKind::Error: toasts().error(toast.text, toast.seconds); break;
    case wr::ToastKind::Warning: toasts().warning(toast.text, toast.seconds); break;
    case wr::ToastKind::Success: toasts().success(toast.text, toast.seconds); break;
    }
}

void App::maybeWarnLargeWallet() {
    // The flag is set whether or not a toast follows, so the file is measured only once while it
    // stays set.
    if (!wr::largeWalletCheckDue(walletCheckFacts(*this), largeWalletChecked)) return;
    largeWalletChecked = true;

    // The open wallet is what consolidation acts on, so that is the file measured.
    const std::string path = util::Platform::getDaemonDataDir() + activeWallet(*this);
    const std::uint64_t size = util::Platform::getFileSize(path);
    // large_wallet_warned is saved with the settings, so the toast is not repeated until the rule
    // clears the flag.
    const wr::LargeWalletStep step = wr::largeWalletStep(size, settings->large_wallet_warned);
    if (step.showToast) {
        settings->large_wallet_warned = true;
        settings->save();
        QLOG("[App] Wallet file is large (%llu bytes): suggesting consolidation\n",
             static_cast<unsigned long long>(size));
        std::function<void()> action;
        std::string label;
        // Without an opener the toast carries no button and no label.
        if (consolidateDialogOpener) {
            action = consolidateDialogOpener;
            label = util::tr("wallet_size_consolidate");
        }
        toasts().push(util::tr("wallet_size_warn"), ui::NotificationType::Warning, wr::kLargeWalletSeconds,
                      std::move(action), label);
    } else if (step.clearWarned) {
        // Clearing the saved flag lets a later check warn again.
        settings->large_wallet_warned = false;
        settings->save();
    }
}

void App::maybeScanFundedSiblings() {
    wr::SiblingCheckFacts f;
    f.node = walletCheckFacts(*this);
    f.checkDone = siblingCheckDone;
    f.scanRunning = siblingScanRunning;
    f.warningShown = emptyWalletWarningOpen;
    f.recoveryNoticePending = walletRecovered;
    f.recoveryDialogOpen = walletRecoveredDialogOpen;
    // A refresh time above zero means the figure has been fetched at least once.
    f.balancesFetched = walletState.lastCoreRefresh > 0;
    f.addressesFetched = walletState.lastAddressRefresh > 0;
    f.hasAddresses = hasAnyAddress(walletState);
    f.totalBalance = walletState.totalBalance;
    f.confirmedTotal = walletState.confirmedTotal;
    if (settings) {
        const auto& acked = settings->empty_wallet_warning_acked;
        // The acknowledgement counts whether it was stored under the raw settings name or under
        // the resolved wallet name.
        f.walletAcked = acked.count(settings->active_wallet_file) > 0 || acked.count(activeWallet(*this)) > 0;
    }
    if (wr::siblingCheck(f) != wr::SiblingCheck::Scan) return;
    // Marked done before the scan starts, so this check asks for at most one scan.
    siblingCheckDone = true;
    scanFundedSiblingsAsync();
}

void App::scanFundedSiblingsAsync() {
    // Guards against two scans at once; applyFundedSiblingScan clears the flag.
    if (siblingScanRunning) return;
    siblingScanRunning = true;
    const std::string folder = util::Platform::getDaemonDataDir();
    const std::string wallet = activeWallet(*this);
    rpc::RPCWorker* worker = rpcWorker.get();
    tasks.submit("Empty-wallet sibling scan", [this, folder, wallet, worker](const util::AsyncTaskManager::Token& token) {
        std::vector<wr::SiblingSummary> summaries;
        for (const std::string& path : wallet::listSiblingWalletFiles(folder, wallet, true)) {
            // Cancellation is checked before each file, so a cancelled scan stops between files
            // and posts nothing.
            if (token.isCancelled()) return;
            const wallet::WalletFileSummary s = wallet::summarizeWalletFile(path, wallet::kWalletSummaryCap);
            // Only the file name is kept for the findings, with whether it was read and its key
            // counts.
            summaries.push_back({fs::path(path).filename().string(), s.ok, s.transparentKeys, s.shieldedKeys});
        }
        if (token.isCancelled() || !worker) return;
        wr::SiblingFindings findings = wr::classifySiblings(summaries);
        // The worker's result queue carries the findings to the main thread.
        worker->post([this, findings = std::move(findings)]() mutable -> rpc::RPCWorker::MainThreadCallback {
            // The outer lambda runs on the worker and returns the callback that the main thread
            // later calls.
            return [this, findings = std::move(findings)] { applyFundedSiblingScan(findings); };
        });
    });
}

void App::applyFundedSiblingScan(const wr::SiblingFindings& findings) {
    // Cleared first, so a later scan can start even when this one leads to no warning.
    siblingScanRunning = false;
    wr::EmptyWarningFacts f;
    f.recoveryNoticePending = walletRecovered;
    f.recoveryDialogOpen = walletRecoveredDialogOpen;
    f.connected = walletState.connected;
    f.hasAddresses = hasAnyAddress(walletState);
    f.totalBalance = walletState.totalBalance;
    f.confirmedTotal = walletState.confirmedTotal;
    // The rules weigh the current state against the findings; a salvage case shows no sibling
    // list, while the siblings case copies the list for the warning.
    switch (wr::emptyWarning(f, findings)) {
    case wr::EmptyWarning::None: return;
    case wr::EmptyWarning::Salvage:
        fundedSiblingWallets.clear();
        emptyWalletSalvage = true;
        break;
    case wr::EmptyWarning::Siblings:
        fundedSiblingWallets = findings.siblings;
        emptyWalletSalvage = false;
        break;
    }
    // Reached only for the Salvage and Siblings cases.
    emptyWalletWarningOpen = true;
    QLOG("[App] Empty wallet: %s\n", emptyWalletSalvage ? "a funded node backup exists" : "funded wallet files beside it");
}

}  // namespace quorvex
