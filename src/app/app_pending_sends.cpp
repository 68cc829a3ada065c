// Sends the node accepted but has not finished: shown at once as a "send"
// row and a confirmed-balance deduction that survives the refreshes until
// the operation poll settles them. The rules are in pending_send_rules.h.
#include "app/app.h"

#include <ctime>
#include <unordered_set>
#include <utility>

namespace quorvex {

namespace {

namespace rules = pending_send_rules;

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

void App::recordPendingSend(const std::string& operationId, const std::string& from, const std::string& to,
                            double amount, const std::string& memo, double fee) {
    if (operationId.empty()) return;
    const bool known = pendingSends.count(operationId) > 0;
    PendingSend& send = pendingSends[operationId];
    if (send.createdAt == 0) send.createdAt = unixNow();
    send.fromAddress = from;
    send.toAddress = to;
    send.amount = amount < 0.0 ? -amount : amount;
    send.memo = memo;
    send.fee = fee;
    rules::placeOptimisticRow(walletState.transactions, rules::optimisticRow(operationId, send));
    // Recorded again: the row is updated, the amount was taken already.
    if (!known) adjustAddressBalance(send.fromAddress, -send.amount, true);
    walletState.lastTransactionUpdate = unixNow();
}

void App::removePendingSends(const std::vector<std::string>& operationIds, bool refund) {
    if (operationIds.empty()) return;
    const std::unordered_set<std::string> ids(operationIds.begin(), operationIds.end());
    if (refund) {
        for (const std::string& id : ids) {
            if (const auto it = pendingSends.find(id); it != pendingSends.end()) {
                adjustAddressBalance(it->second.fromAddress, it->second.amount, true);
            }
        }
    }
    rules::removeRows(walletState.transactions, ids);
    for (const std::string& id : ids) pendingSends.erase(id);
    walletState.lastTransactionUpdate = unixNow();
}

void App::adjustAddressBalance(const std::string& address, double delta, bool updateTotals) {
    rules::adjustConfirmedBalances(walletState, address, delta, {true, updateTotals});
}

void App::reapplyPendingSendAdjustments(bool updateTotals) {
    // The core result replaces the totals and not the per-address balances,
    // the address result the other way round: deducting from a figure the
    // result did not replace would take the amount twice.
    const rules::BalanceScope scope{!updateTotals, updateTotals};
    for (const auto& [id, send] : pendingSends) {
        rules::adjustConfirmedBalances(walletState, send.fromAddress, -send.amount, scope);
    }
}

void App::promotePendingSendRow(const std::string& operationId, const std::string& txid) {
    if (const auto it = pendingSends.find(operationId); it != pendingSends.end()) {
        rules::rememberConfirmedSend(confirmedSends, txid, it->second);
    }
    if (rules::promoteRow(walletState.transactions, operationId, txid, unixNow())) {
        walletState.lastTransactionUpdate = unixNow();
    }
}

bool App::finishPendingSend(const std::string& operationId, bool ok, const std::string& text) {
    const auto it = sendCallbacks.find(operationId);
    if (it == sendCallbacks.end()) return false;
    // Out of the map first: the completion may start another send.
    SendCompletion completion = std::move(it->second);
    sendCallbacks.erase(it);
    if (completion) completion(ok, text);
    return true;
}

}  // namespace quorvex
