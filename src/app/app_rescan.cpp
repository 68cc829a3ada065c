// The runtime rescan (the running node walks the chain again from a height),
// the search for the lowest block the node still holds with the reconcile
// after a bootstrap, and the rescan and witness progress read from the
// node's output on the status tick.
#include "app/app.h"

#include "app/app_refresh_gateway.h"
#include "daemon/daemon_controller.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "services/lowest_block_search.h"
#include "services/rescan_progress_rules.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"
#include "util/error_text.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace quorvex {

namespace {

using util::tr;

ui::NotificationManager& toasts() { return ui::NotificationManager::instance(); }

// snprintf stops at 255 characters and always ends the text, so a long translated format is cut
// short rather than overrunning buf. The height is the only argument the format receives.
std::string withHeight(const char* format, int height) {
    char buf[256];
    std::snprintf(buf, sizeof(buf), format, height);
    return buf;
}

// A missing client counts as not connected, the same as one whose connection is down.
bool mainClientConnected(const App& app) { return app.rpcClient && app.rpcClient->isConnected(); }

}  // namespace

// ---- Runtime rescan ----

void App::runtimeRescan(int height) {
    // The wallet state, the client and the worker must all be present, because the rescan call is
    // posted to the worker rather than made on the frame.
    if (!walletState.connected || !mainClientConnected(*this) || !rpcWorker) {
        toasts().warning(tr("not_connected_to_daemon"));
        return;
    }
    // A second request while one runs is dropped without a message. The flag is cleared only in
    // onRuntimeRescanResult.
    if (runtimeRescanRunning) return;
    // Negative heights are clamped, e.g. -5 rescans from block 0.
    height = std::max(height, 0);
    QLOG("[App] Starting runtime rescanblockchain from height %d\n", height);

    // These are set before the call is posted, so the rescan shows at once. rescanObserved ties
    // later node output to a rescan that is shown, and the pending flag is the one-shot guard for
    // the completion toast.
    walletState.rescanning = true;
    rescanObserved = true;
    runtimeRescanRunning = true;
    rescanCompletionToastPending.store(true);
    walletState.rescanProgress = 0.0f;
    walletState.rescanStatus = withHeight(tr("appx_rescanning_from_block"), height);

    // The history is fetched again from scratch; the cache forgets its scan.
    fullTransactionRefreshRequested = true;
    // -1 is no possible transaction count.
    lastTransactionCount = -1;
    resetShieldedScan();
    storeTransactionHistoryCache();

    toasts().info(withHeight(tr("appx_runtime_rescan_started"), height));

    // The posted job runs on the worker. The function it returns is a MainThreadCallback, so
    // onRuntimeRescanResult runs on the main thread.
    rpc::RPCClient* client = rpcClient.get();
    const int timeoutSeconds = runtimeRescanTimeoutSeconds;
    rpcWorker->post([this, client, height, timeoutSeconds]() -> rpc::RPCWorker::MainThreadCallback {
        rpc::ScopedCallSource source("Settings / Runtime rescan");
        bool ok = true;
        std::string error;
        // Every exception, typed or not, becomes ok=false plus its text, so none leaves the worker
        // job.
        try {
            // A rescan of a long chain takes far longer than a normal request.
            (void)client->callWithTimeout("rescan", rpc::json::array({height}), timeoutSeconds);
        } catch (const std::exception& e) {
            ok = false;
            error = e.what();
        } catch (...) {
            ok = false;
            error = "unknown error";
        }
        return [this, ok, error] { onRuntimeRescanResult(ok, error); };
    });
}

void App::onRuntimeRescanResult(bool ok, const std::string& error) {
    runtimeRescanRunning = false;
    // The result announces its own end: no later end of the node's output
    // announces this rescan again.
    rescanCompletionToastPending.store(false);
    // The rescan state is reset on both outcomes, before the failure return.
    resetRescanState();
    walletState.witnessRemaining = 0;
    if (!ok) {
        // A failed rescan resets progress to 0 and does not fetch the history again; only the
        // error toast reports it.
        walletState.rescanProgress = 0.0f;
        toasts().error(util::prefixedError(tr("swin_rescan_failed"), error));
        return;
    }
    walletState.rescanProgress = 1.0f;
    // The history is fetched again from scratch a second time, now that the node's scan is over.
    fullTransactionRefreshRequested = true;
    lastTransactionCount = -1;
    resetShieldedScan();
    storeTransactionHistoryCache();
    toasts().success(tr("appx_blockchain_rescan_complete"), ui::notificationDuration("duration-success", 2.5f));
    // A refresh follows only while still connected: refreshCoreData while the node warms up, else
    // refreshConnectedData.
    if (walletState.connected && rpcClient && rpcWorker) {
        if (walletState.warmingUp) {
            refreshCoreData();
        } else {
            refreshConnectedData();
        }
    }
}

// ---- Lowest available block ----

void App::detectLowestAvailableBlockHeight(LowestBlockCallback callback) {
    // With no callback there is no one to tell, so no work is posted.
    if (!callback) return;
    if (!mainClientConnected(*this) || !rpcWorker) {
        // (false, 0, false): nothing found, and not from genesis, because the node could not be
        // asked.
        callback(false, 0, false);
        return;
    }
    const int tip = walletState.blocks;
    // A tip of 0 or 1 leaves nothing to search. It is reported as fromGenesis, which
    // onBootstrapLowestBlock turns into a full rescan.
    if (tip <= 1) {
        callback(false, 0, true);
        return;
    }
    // About 2·log2(tip) node calls: on the worker, never on the frame.
    rpc::RPCClient* client = rpcClient.get();
    // The shared_ptr lets both lambdas carry one pointer, while the single callback lives until
    // the main-thread function has run.
    auto shared = std::make_shared<LowestBlockCallback>(std::move(callback));
    rpcWorker->post([client, tip, shared]() -> rpc::RPCWorker::MainThreadCallback {
        services::LowestBlockResult result;
        try {
            AppRefreshRpcGateway gateway(client, "Settings / Lowest block");
            result = services::findLowestAvailableBlock(gateway, tip);
        } catch (...) {
            // Any failure falls back to a default-constructed result instead of letting the
            // exception leave the worker job.
            result = {};
        }
        return [shared, result] { (*shared)(result.found, result.lowestHeight, result.fromGenesis); };
    });
}

void App::onBootstrapLowestBlock(bool found, int height, bool fromGenesis) {
    QLOG("[App] Lowest stored block after bootstrap: found=%d height=%d fromGenesis=%d\n", found ? 1 : 0, height,
         fromGenesis ? 1 : 0);
    // Nothing found, or blocks kept from genesis, takes the full rescanBlockchain path. Otherwise
    // the rescan starts at the lowest stored block, e.g. a node holding blocks from 250000 rescans
    // from 250000.
    if (fromGenesis || !found) {
        rescanBlockchain();
    } else {
        runtimeRescan(height);
    }
}

void App::startBootstrapReconcile() {
    // Cleared at once; the search's answer arrives later through onBootstrapLowestBlock.
    bootstrapReconcilePending = false;
    toasts().info(tr("appx_bootstrap_complete_reconciling"));
    detectLowestAvailableBlockHeight(
        [this](bool found, int height, bool fromGenesis) { onBootstrapLowestBlock(found, height, fromGenesis); });
}

// ---- Progress from the node's output ----

void App::applyRescanOutputTick() {
    // The wallet's fields are copied into the rules' state, applyRescanOutput decides, and every
    // field is copied back.
    services::RescanProgressState s;
    s.rescanning = walletState.rescanning;
    s.rescanProgress = walletState.rescanProgress;
    s.rescanTracked = rescanObserved;

    if (!isDaemonRunning()) {
        s.rescanStatus = walletState.rescanStatus;
        // Without a running node no output can be read. endRescanWithoutNode decides whether the
        // shown rescan ends, and only then are the two fields written back.
        if (services::endRescanWithoutNode(s)) {
            walletState.rescanning = s.rescanning;
            walletState.rescanStatus = s.rescanStatus;
        }
        return;
    }
    const std::string text = daemonController->getOutputSince(daemonOutputCursor);
    // An empty chunk leaves every field untouched.
    if (text.empty()) return;
    const RescanOutputInfo info = services::NetworkRefreshService::parseRescanProgress(text);

    // From here walletState.rescanStatus and witnessSeenNotes are moved from until they are
    // written back below, so no return may come in between.
    s.rescanStatus = std::move(walletState.rescanStatus);
    s.witnessBuild = walletState.witnessBuild;
    s.witnessPhase = walletState.witnessPhase;
    s.witnessProgress = walletState.witnessProgress;
    s.witnessRemaining = walletState.witnessRemaining;
    s.witnessMaxRemaining = witnessMaxRemaining;
    s.witnessSeenNotes = std::move(witnessSeenNotes);
    s.witnessNoteTotal = witnessNoteTotal;
    const services::RescanOutputOutcome outcome = services::applyRescanOutput(s, info);

    walletState.rescanning = s.rescanning;
    walletState.rescanProgress = s.rescanProgress;
    walletState.rescanStatus = std::move(s.rescanStatus);
    rescanObserved = s.rescanTracked;
    walletState.witnessBuild = s.witnessBuild;
    walletState.witnessPhase = s.witnessPhase;
    walletState.witnessProgress = s.witnessProgress;
    walletState.witnessRemaining = s.witnessRemaining;
    witnessMaxRemaining = s.witnessMaxRemaining;
    witnessSeenNotes = std::move(s.witnessSeenNotes);
    witnessNoteTotal = s.witnessNoteTotal;

    if (outcome == services::RescanOutputOutcome::Finished) {
        // Announced once, and only for a rescan that was shown; a runtime
        // rescan is announced by its own result.
        if (walletState.rescanning && !runtimeRescanRunning && rescanCompletionToastPending.load()) {
            toasts().success(tr("appx_blockchain_rescan_complete"));
            rescanCompletionToastPending.store(false);
        }
        // The reset, full progress and onRescanEndedForKeyImport follow every Finished outcome,
        // whether or not the toast was shown.
        resetRescanState();
        walletState.rescanProgress = 1.0f;
        onRescanEndedForKeyImport();
    }
}

}  // namespace quorvex
