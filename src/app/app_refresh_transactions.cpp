// The transaction refreshes (job 2): the full pass and the poll of the newest
// entries share the job, so at most one of them runs. Both read a snapshot
// copied here and hand their result back to applyTransactionRefreshResult.
#include "app/app.h"

#include "app/app_refresh_gateway.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "services/address_metadata.h"
#include "services/transaction_refresh_rules.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"

#include <ctime>
#include <memory>
#include <unordered_set>
#include <utility>

namespace quorvex {

namespace {

using services::NetworkRefreshService;
using services::RefreshTimer;
using Job = NetworkRefreshService::Job;

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool canStart(const App& app) { return app.rpcClient && app.rpcWorker && app.walletState.connected; }

// Everything a run reads, copied from the App; maxScanCalls and the window
// are the caller's.
services::TransactionSnapshot takeSnapshot(const App& app) {
    services::TransactionSnapshot s =
        services::buildKnownTransactionIndex(app.walletState, app.transactionDetailCache, app.sendsBeingEnriched);
    s.pendingOperationIds.insert(app.pendingOperationIds.begin(), app.pendingOperationIds.end());
    if (app.settings) s.miningAddresses = services::miningAddresses(app.settings->address_meta);
    s.shieldedScanHeights = app.shieldedScanHeights;
    s.scanCursor = app.shieldedScanCursor;
    s.confirmedSends = app.confirmedSends;
    s.previousTip = app.transactionListTip;
    return s;
}

// Posts one run of job 2; full: the full pass, else the recent poll.
bool postTransactionJob(App& app, services::TransactionSnapshot&& snapshot, bool full) {
    App* self = &app;
    rpc::RPCClient* client = app.rpcClient.get();
    const int tip = app.walletState.blocks;
    const int page = static_cast<int>(app.currentPage);
    const NetworkRefreshService::EnqueueResult ticket = app.refreshService.enqueue(
        Job::Transactions, *app.rpcWorker,
        [self, client, tip, page, full, snapshot = std::move(snapshot)]() -> std::function<void()> {
            AppRefreshRpcGateway gateway(
                client, NetworkRefreshService::callSourceForPage(
                            page, full ? "Transaction refresh" : "Recent transaction poll"));
            auto result = std::make_shared<TransactionRefreshResult>(
                full ? NetworkRefreshService::fetchTransactions(gateway, snapshot, tip,
                                                                services::kTransactionViewBudget)
                     : NetworkRefreshService::fetchRecentTransactions(gateway, snapshot, tip,
                                                                      services::kRecentTransactionPageSize));
            return [self, result, full] { self->applyTransactionRefreshResult(std::move(*result), full); };
        },
        services::kTransactionJobBacklog);
    return ticket.accepted;
}

}  // namespace

void App::refreshTransactionData() {
    if (!canStart(*this)) return;
    if (addressRefreshRequested) {
        // The history follows once the address lists are fresh.
        refreshAddressData();
        refreshService.markDue(RefreshTimer::Transactions);
        return;
    }
    if (!services::resumesShieldedScan(lastTransactionCount, walletState.blocks, shieldedScanIncomplete)) {
        shieldedScanCursor = 0;
        shieldedScanIncomplete = false;
    }
    services::TransactionSnapshot snapshot = takeSnapshot(*this);
    snapshot.maxScanCalls = services::fullScanCallsForPage(static_cast<int>(currentPage));
    snapshot.freshnessWindow = services::scanFreshnessWindow(snapshot.shieldedAddresses.size(), isRefreshSlowMode());
    if (postTransactionJob(*this, std::move(snapshot), true)) refreshService.resetRecentPollTimer();
}

void App::refreshRecentTransactionData() {
    if (!canStart(*this) || !isRecentTransactionPollDue()) return;
    services::TransactionSnapshot snapshot = takeSnapshot(*this);
    snapshot.maxScanCalls = 1;
    if (postTransactionJob(*this, std::move(snapshot), false)) refreshService.resetRecentPollTimer();
}

void App::applyTransactionRefreshResult(TransactionRefreshResult&& result, bool fullRefresh) {
    if (fullRefresh && result.durationMs > 0.0) lastTransactionRefreshMs = result.durationMs;
    leaveOutImpossibleRows(result.transactions, result.carriesEarlierRows);
    // A receipt still in the memory pool has no time from the node's lists:
    // it shows when the wallet first saw it.
    if (services::stampFirstSeen(result.transactions, unixNow())) services::sortNewestFirst(result.transactions);
    raiseFigureNoticeIfDue();
    harvestTransactionChat(result.transactions, std::move(result.chatMessages));
    walletState.applyTransactions(transactionDetailCache, sendsBeingEnriched, lastTransactionCount, result, unixNow());
    transactionListTip = result.tipHeight;
    // Sends still running stay shown, whatever the listing knew of them.
    pending_send_rules::restoreOptimisticRows(walletState.transactions, pendingSends, pendingOperationIds);
    shieldedScanHeights = std::move(result.shieldedScanHeights);
    shieldedScanCursor = result.nextScanCursor;
    if (fullRefresh) {
        shieldedScanIncomplete = !result.scanComplete;
        if (result.scanComplete) shieldedHistoryLoaded = true;
        // An incomplete scan asks for the next full refresh at once.
        fullTransactionRefreshRequested = !result.scanComplete;
    }
    storeTransactionHistoryCache();
    clearChatBufferPending();
    clearSendSubmittingIfSettled();
}

void App::pruneShieldedScanHeights() {
    std::unordered_set<std::string> shielded;
    shielded.reserve(walletState.zAddresses.size());
    for (const AddressInfo& a : walletState.zAddresses) {
        if (!a.address.empty()) shielded.insert(a.address);
    }
    std::erase_if(shieldedScanHeights, [&](const auto& entry) { return !shielded.count(entry.first); });
}

void App::resetShieldedScan() {
    shieldedScanCursor = 0;
    shieldedScanIncomplete = false;
    shieldedHistoryLoaded = false;
    shieldedScanHeights.clear();
}

}  // namespace quorvex
