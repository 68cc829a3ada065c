/*
 * Turns node answers about pending sends into changes to the wallet picture. A send first deducts
 * its amount from the confirmed balances and puts an optimistic "send" row, keyed by its operation
 * id, at the head of the history. promoteRow then swaps that id for the node's txid, or drops the
 * row when the node already lists one. planOutcomes sorts one poll's answer into successes,
 * failures, deductions to keep and refunds, and the App acts on it. Every function changes only
 * what it is passed.
 */
#include "app/pending_send_rules.h"

#include <algorithm>
#include <array>

namespace quorvex::pending_send_rules {

namespace {

// Shielded addresses are searched before transparent ones. The pointer goes into the vector
// itself, so it stays valid only while that list is not resized; null when neither list holds the
// address.
AddressInfo* findAddress(WalletState& state, const std::string& address) {
    for (auto* list : {&state.zAddresses, &state.tAddresses}) {
        const auto it = std::find_if(list->begin(), list->end(), [&](const AddressInfo& a) { return a.address == address; });
        if (it != list->end()) return &*it;
    }
    return nullptr;
}

// Texts of node failures that stale shielded note data causes.
constexpr std::array<std::string_view, 7> kRescanMarkers = {
    "shielded-requirements-not-met", "shielded requirements not met", "missing sapling anchor",
    "Invalid sapling spend proof",   "Invalid output proof",          "bad-txns-sapling-",
    "anchor",
};

}  // namespace

// A NaN fails the comparison, so it also comes out as 0.
double clampToZero(double v) { return v > 0.0 ? v : 0.0; }

// Example: confirmedTotal 5, delta -2 and totalBalance 4 give confirmedTotal 3 and
// unconfirmedBalance 1. With delta -7 the total clamps to 0 instead of going to -2.
void adjustConfirmedBalances(WalletState& state, const std::string& address, double delta, BalanceScope scope) {
    if (scope.address) {
        if (AddressInfo* entry = findAddress(state, address)) {
            entry->confirmedBalance = clampToZero(entry->confirmedBalance + delta);
        }
    }
    if (!scope.totals) return;
    // An empty address has no first letter to test, so it counts as transparent.
    if (!address.empty() && address.front() == 'z') {
        state.confirmedShielded = clampToZero(state.confirmedShielded + delta);
    } else {
        state.confirmedTransparent = clampToZero(state.confirmedTransparent + delta);
    }
    state.confirmedTotal = clampToZero(state.confirmedTotal + delta);
    // Derived instead of adjusted: it stays consistent with totalBalance even when one of the
    // clamps swallowed part of delta.
    state.unconfirmedBalance = clampToZero(state.totalBalance - state.confirmedTotal);
}

TransactionInfo optimisticRow(const std::string& operationId, const PendingSend& send) {
    TransactionInfo row;
    row.txid = operationId;
    row.type = "send";
    // A negative amount makes the row read as outgoing. txid carries the operation id until
    // promoteRow replaces it.
    row.amount = -send.amount;
    row.timestamp = send.createdAt;
    row.confirmations = 0;
    row.address = send.toAddress;
    row.from_address = send.fromAddress;
    row.memo = send.memo;
    return row;
}

void placeOptimisticRow(std::vector<TransactionInfo>& rows, const TransactionInfo& row) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const TransactionInfo& t) { return t.txid == row.txid; });
    if (it != rows.end()) {
        *it = row;
    } else {
        rows.insert(rows.begin(), row);
    }
}

bool promoteRow(std::vector<TransactionInfo>& rows, const std::string& operationId, const std::string& txid,
                std::int64_t now) {
    if (operationId.empty() || txid.empty()) return false;
    // byTxid makes a matcher that holds a reference to id; operationId and txid both outlive the
    // searches that use it.
    const auto byTxid = [](const std::string& id) { return [&id](const TransactionInfo& t) { return t.txid == id; }; };
    const auto pending = std::find_if(rows.begin(), rows.end(), byTxid(operationId));
    if (pending == rows.end()) return false;
    if (std::any_of(rows.begin(), rows.end(), byTxid(txid))) {
        // The node's own row is listed already.
        rows.erase(pending);
        return true;
    }
    pending->txid = txid;
    pending->confirmations = 0;
    if (pending->timestamp == 0) pending->timestamp = now;
    return true;
}

void restoreOptimisticRows(std::vector<TransactionInfo>& rows,
                           const std::unordered_map<std::string, PendingSend>& pendingSends,
                           const std::vector<std::string>& runningOperationIds) {
    std::vector<TransactionInfo> lost;
    for (const auto& [id, send] : pendingSends) {
        // Only operations still in runningOperationIds get a row back; a pending send whose
        // operation has ended stays off the list.
        if (std::find(runningOperationIds.begin(), runningOperationIds.end(), id) == runningOperationIds.end()) continue;
        if (std::any_of(rows.begin(), rows.end(), [&](const TransactionInfo& t) { return t.txid == id; })) continue;
        lost.push_back(optimisticRow(id, send));
    }
    // Newest first, and equal timestamps fall back to the ascending id. For example, (op-b, 100),
    // (op-a, 100) and (op-c, 200) go in as op-c, op-a, op-b, ahead of the fresh rows, whose own
    // order is kept.
    std::sort(lost.begin(), lost.end(), [](const TransactionInfo& a, const TransactionInfo& b) {
        return a.timestamp != b.timestamp ? a.timestamp > b.timestamp : a.txid < b.txid;
    });
    rows.insert(rows.begin(), lost.begin(), lost.end());
}

void rememberConfirmedSend(services::ConfirmedSends& confirmed, const std::string& txid, const PendingSend& send) {
    if (txid.empty() || !send.userConfirmed) return;
    confirmed.insert_or_assign(txid, services::ConfirmedSend{send.toAddress, send.fromAddress, send.amount, send.memo,
                                                             send.createdAt, send.fee});
    // Each pass scans for the smallest createdAt, ties going to the smaller txid, and erases that
    // entry. A map at the limit of 256 that receives a new txid therefore loses exactly one entry.
    while (confirmed.size() > kMaxConfirmedSends) {
        auto oldest = confirmed.begin();
        for (auto it = confirmed.begin(); it != confirmed.end(); ++it) {
            if (it->second.createdAt < oldest->second.createdAt ||
                (it->second.createdAt == oldest->second.createdAt && it->first < oldest->first)) {
                oldest = it;
            }
        }
        confirmed.erase(oldest);
    }
}

void removeRows(std::vector<TransactionInfo>& rows, const std::unordered_set<std::string>& ids) {
    std::erase_if(rows, [&](const TransactionInfo& t) { return ids.count(t.txid) > 0; });
}

bool needsRescan(std::string_view nodeText) {
    return std::any_of(kRescanMarkers.begin(), kRescanMarkers.end(),
                       [&](std::string_view marker) { return nodeText.find(marker) != std::string_view::npos; });
}

std::string failureText(const std::string& nodeText, std::string_view rescanHint) {
    if (!needsRescan(nodeText)) return nodeText;
    std::string text = nodeText;
    text += "\n\n";
    text += rescanHint;
    return text;
}

OutcomePlan planOutcomes(const services::OperationStatusResult& result) {
    OutcomePlan plan;
    std::unordered_set<std::string> done;
    std::unordered_set<std::string> succeeded;
    for (const std::string& id : result.completedIds) {
        // A repeated completed id adds no second success or failure. If both maps hold an id, it
        // lands in both lists.
        if (!done.insert(id).second) continue;
        if (const auto tx = result.txidByOperation.find(id); tx != result.txidByOperation.end()) {
            plan.successes.emplace_back(id, tx->second);
            succeeded.insert(id);
        }
        if (const auto err = result.errorByOperation.find(id); err != result.errorByOperation.end()) {
            plan.failures.emplace_back(id, err->second);
        }
    }
    plan.missing = result.missingIds;
    plan.settled = result.completedIds;
    plan.settled.insert(plan.settled.end(), result.missingIds.begin(), result.missingIds.end());
    // Example: completed [a, b] with txid {a}, error {b} and missing [c] give keepDeduction [a]
    // and refund [b, c]. A missing id is never in succeeded, so it is always refunded.
    for (const std::string& id : plan.settled) {
        auto& into = succeeded.count(id) ? plan.keepDeduction : plan.refund;
        if (std::find(into.begin(), into.end(), id) == into.end()) into.push_back(id);
    }
    plan.refreshAll = result.anySucceeded;
    return plan;
}

void removeSettledIds(std::vector<std::string>& ids, const std::vector<std::string>& settled) {
    const std::unordered_set<std::string> gone(settled.begin(), settled.end());
    std::erase_if(ids, [&](const std::string& id) { return gone.count(id) > 0; });
}

}  // namespace quorvex::pending_send_rules
