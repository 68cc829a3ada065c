#pragma once
// Sends the node has accepted but not finished: how they show in the wallet
// picture (an optimistic "send" row and a confirmed-balance deduction) and
// how the operation poll's answer settles them. Pure rules; the App applies
// them (app_pending_sends.cpp, app_operation_poll.cpp).
#include "services/refresh_results.h"
#include "services/transaction_refresh.h"
#include "services/wallet_state.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvex {

// One pending outgoing send, keyed by the node's operation id.
struct PendingSend {
    std::string fromAddress;
    std::string toAddress;
    std::string memo;
    double amount = 0.0;  // coins, always positive
    double fee = 0.0;     // kept for a retry of the send
    std::int64_t createdAt = 0;  // Unix seconds when first recorded
    bool userConfirmed = false;  // the user confirmed it (not a background send)

    bool operator==(const PendingSend&) const = default;
};

namespace pending_send_rules {

// The confirmed figures one change touches: the source address's own
// confirmed balance, and the wallet's confirmed totals.
struct BalanceScope {
    bool address = true;
    bool totals = true;
};

// v when it is greater than 0, else 0 (not-a-number included).
double clampToZero(double v);

// Adds delta (coins, negative to deduct) to the confirmed figures in scope,
// none below 0. The address is looked up in zAddresses, then tAddresses;
// the totals change whether or not it was found ('z' addresses count as
// shielded, every other as transparent), and unconfirmedBalance follows as
// totalBalance - confirmedTotal.
void adjustConfirmedBalances(WalletState& state, const std::string& address, double delta, BalanceScope scope);

// The "send" row shown for the operation until the node lists the real one.
TransactionInfo optimisticRow(const std::string& operationId, const PendingSend& send);

// Replaces the row whose txid is row.txid, or puts row first.
void placeOptimisticRow(std::vector<TransactionInfo>& rows, const TransactionInfo& row);

// The optimistic row of operationId takes txid (0 confirmations, now when it
// had no time), or goes when a row of txid is listed already. False when
// either text is empty or there is no optimistic row.
bool promoteRow(std::vector<TransactionInfo>& rows, const std::string& operationId, const std::string& txid,
                std::int64_t now);

// Puts back the optimistic rows of still-running operations that a fresh
// list lacks (a complete listing stands alone and knows nothing of them),
// newest first at the front.
void restoreOptimisticRows(std::vector<TransactionInfo>& rows,
                           const std::unordered_map<std::string, PendingSend>& pendingSends,
                           const std::vector<std::string>& runningOperationIds);

// Most confirmed sends kept for the session; the oldest go first.
inline constexpr std::size_t kMaxConfirmedSends = 256;

// A user's send that succeeded as txid joins the confirmed sends; past the
// limit the oldest leave. Background sends (chat, shielding) are not kept.
void rememberConfirmedSend(services::ConfirmedSends& confirmed, const std::string& txid, const PendingSend& send);

// Removes the rows whose txid is in ids, keeping the order of the others.
void removeRows(std::vector<TransactionInfo>& rows, const std::unordered_set<std::string>& ids);

// The node's failure text says the wallet's shielded data is out of date.
// The markers are matched case-sensitively.
bool needsRescan(std::string_view nodeText);
// What the user is told of a failure: the node's text, and for a text that
// needs a rescan a blank line and rescanHint after it.
std::string failureText(const std::string& nodeText, std::string_view rescanHint);

// How one poll's answer is settled, in the order the result step acts.
struct OutcomePlan {
    std::vector<std::pair<std::string, std::string>> successes;  // (operation, txid), reply order
    std::vector<std::pair<std::string, std::string>> failures;   // (operation, node text), reply order
    std::vector<std::string> missing;  // the node no longer lists them
    std::vector<std::string> settled;  // completed, then missing
    std::vector<std::string> keepDeduction;  // succeeded with a txid: the node's figures follow
    std::vector<std::string> refund;         // every other settled id
    bool refreshAll = false;  // something succeeded: balances and a full history reload
};
OutcomePlan planOutcomes(const services::OperationStatusResult& result);

// Removes every occurrence of the settled ids; the others keep their order.
void removeSettledIds(std::vector<std::string>& ids, const std::vector<std::string>& settled);

}  // namespace pending_send_rules
}  // namespace quorvex
