// The poll of running node operations (sends, shielding, merges): one
// "z_getoperationstatus" for all of them every 2 s while any is tracked, and
// the settling of those that ended.
#include "app/app.h"

#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/widgets/notifications.h"

#include <exception>
#include <memory>
#include <utility>

namespace quorvex {

namespace {

using services::NetworkRefreshService;
using services::OperationStatusResult;
using services::RefreshTimer;
using util::tr;
namespace rules = pending_send_rules;

}  // namespace

void App::trackPendingOperation(const std::string& operationId) { addPendingOperationId(operationId); }

void App::pollOperationStatus() {
    // A fast lane that is not running would never answer: the flag would stay set.
    rpc::RPCWorker* worker = fastRpcWorker && fastRpcWorker->isRunning() ? fastRpcWorker.get() : rpcWorker.get();
    if (pendingOperationIds.empty() || opStatusPollInFlight || !worker || !rpcClient || !rpcClient->isConnected()) {
        return;
    }
    refreshService.resetTimer(RefreshTimer::OperationPoll);
    opStatusPollInFlight = true;
    // The fast lane's client while it is connected, else the main one.
    rpc::RPCClient* client = interactiveRpc();
    worker->post([this, client, ids = pendingOperationIds]() -> rpc::RPCWorker::MainThreadCallback {
        // A failure changes nothing: the same ids are asked again next time.
        const auto onlyClearFlag = [this] { opStatusPollInFlight = false; };
        if (!client) return onlyClearFlag;
        try {
            rpc::ScopedCallSource source("Send tab / Operation status");
            // An empty list asks for every operation the node remembers.
            const nlohmann::json reply = client->call("z_getoperationstatus", nlohmann::json::array());
            auto result = std::make_shared<OperationStatusResult>(NetworkRefreshService::parseOperationStatus(reply, ids));
            return [this, result] { applyOperationStatus(*result); };
        } catch (...) {
            return onlyClearFlag;
        }
    });
}

void App::applyOperationStatus(const OperationStatusResult& result) {
    opStatusPollInFlight = false;
    const rules::OutcomePlan plan = rules::planOutcomes(result);

    for (const auto& [operationId, txid] : plan.successes) {
        promotePendingSendRow(operationId, txid);
        // The transaction refresh fetches the details of our own sends.
        sendsBeingEnriched.insert(txid);
        finishPendingSend(operationId, true, txid);
    }

    for (const auto& [operationId, nodeText] : plan.failures) {
        // Our shield refused for coins spent meanwhile: the next refresh shields again.
        if (settleAutoShieldOperation(operationId, true, nodeText)) continue;
        // The fee-gap retry of a failed send takes the failure over here.
        if (tryFeeGapWorkaround(operationId, nodeText)) continue;
        const std::string shown = rules::failureText(nodeText, tr("send_err_needs_rescan"));
        if (!finishPendingSend(operationId, false, shown)) ui::NotificationManager::instance().error(shown);
    }

    rules::removeSettledIds(pendingOperationIds, plan.settled);
    // Our shield ended in any other way (done, cancelled, forgotten): the next may start.
    for (const std::string& operationId : plan.settled) (void)settleAutoShieldOperation(operationId, false, {});

    // A vanished operation's completion hears of it; no toast either way.
    for (const std::string& operationId : plan.missing) {
        finishPendingSend(operationId, false, tr("send_status_unconfirmed"));
    }

    removePendingSends(plan.keepDeduction, false);
    removePendingSends(plan.refund, true);
    if (plan.refreshAll) {
        fullTransactionRefreshRequested = true;
        addressRefreshRequested = true;
        lastTransactionCount = -1;
        refreshService.markCoreAddressTransactionTimersDue();
    } else {
        clearSendSubmittingIfSettled();
    }
}

}  // namespace quorvex
