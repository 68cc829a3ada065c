// Connection-scoped and rescan state that the node actions clear. The node
// refresh adds its own bookkeeping here as it joins; until then these forget
// what exists so far.
#include "app/app.h"

#include "util/logger.h"

namespace quorvex {

void App::resetConnectionState(const std::string& reason) {
    QLOG("[App] Connection state reset: %s", reason.c_str());
    // Results still on their way belong to the old connection: dropped.
    refreshService.invalidateAll();
    // Polls in flight belong to the old connection; their answers are gone.
    rescanPollInFlight = false;
    opStatusPollInFlight = false;
}

void App::resetRescanState() {
    // rescanProgress stays: the bar keeps its last value.
    walletState.rescanning = false;
    rescanObserved = false;
    walletState.rescanStatus.clear();
    walletState.witnessBuild = false;
    walletState.witnessPhase = 0;
    walletState.witnessProgress = 0.0f;
}

void App::storeTransactionHistoryCacheNow(bool storeNow) {
    sendsBeingEnriched.clear();
    // No history snapshot is kept on disk yet, so there is nothing to write.
    (void)storeNow;
}

}  // namespace quorvex
