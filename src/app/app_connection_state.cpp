// Connection-scoped and rescan state. resetConnectionState is the one place
// that forgets what belonged to a connection: the node lifecycle, the wallet
// switch, a failed connect and a dead node all come through here.
#include "app/app.h"

#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "util/logger.h"

#include <utility>

namespace quorvex {

void App::resetConnectionState(const std::string& reason) {
    QLOG("[App] Connection state reset: %s", reason.c_str());
    walletState.warmupStatus.clear();
    walletState.connected = false;
    walletState.warmingUp = false;
    nodeStartingSince = 0.0;
    walletState.clear();

    connectionStatus = reason;

    // The wallet's seed status becomes unknown; both seed probes may ask again.
    walletSeedStatus = WalletSeedStatus::NotProbed;
    walletSeedStatusFailures = 0;
    seedBackupReminderFailures = 0;
    autoShieldStatusKnown = false;
    nodeAutoShield = false;
    autoShieldFailedAt.reset();
    autoShieldOperationId.clear();
    resetFigureChecks();
    transactionDetailCache.clear();
    lastTransactionCount = -1;
    transactionListTip = -1;
    pendingOperationIds.clear();
    pendingSends.clear();
    // Each send completion still waiting hears the reason; taken out first,
    // as a completion may start another send.
    for (auto& [operationId, completion] : std::exchange(sendCallbacks, {})) {
        if (completion) completion(false, reason);
    }
    // A send that waited for the unlock will not go out on another connection.
    for (ZSendManyRequest& held : std::exchange(sendsAwaitingUnlock, {})) {
        if (held.completion) held.completion(false, reason);
    }
    coreRefreshFailures = 0;
    sendSubmitting = false;
    pendingOperations = 0;
    forgetChatNoteBudget();
    // Its completion was answered above; nothing of the chat is on its way.
    chat.inFlight = {};

    // Results still on their way belong to the old connection: dropped.
    refreshService.invalidateAll();
    // Polls in flight belong to the old connection; their answers are gone.
    rescanPollInFlight = false;
    opStatusPollInFlight = false;
    // The next address job checks the ownership of every shielded address.
    revalidateAddressOwnership = true;
    // The transaction history cache is locked down, with the shielded scan.
    lockDownTransactionHistoryCache();

    // The fast lane goes with the connection; its client is kept for the next.
    if (fastRpcClient) fastRpcClient->requestAbort();
    if (fastRpcWorker) {
        fastRpcWorker->stop();
        fastRpcWorker.reset();
    }
    if (fastRpcClient) fastRpcClient->disconnect();
}

void App::resetRescanState() {
    // rescanProgress stays: the bar keeps its last value.
    walletState.rescanning = false;
    rescanObserved = false;
    walletState.rescanStatus.clear();
    walletState.witnessBuild = false;
    walletState.witnessPhase = 0;
    walletState.witnessProgress = 0.0f;
    witnessMaxRemaining = 0;
    witnessSeenNotes.clear();
    witnessNoteTotal = 0;
}

}  // namespace quorvex
