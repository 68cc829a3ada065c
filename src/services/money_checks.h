#pragma once
// Whether the money figures a node reports can be money of this coin, before
// the wallet shows them: amounts of at most the coin's supply and of the sign
// their kind allows, and balances whose total is the sum of their parts.
// Decided in whole base units. Pure functions; safe on any thread.
#include "services/wallet_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorvex::services {

enum class FigureFault : int { None = 0, Unreadable, Negative, BeyondSupply, TotalNotParts };
// The fault in words, for the log.
const char* figureFaultText(FigureFault fault);

// One balance reply as read: each part in base units when present; unreadable
// when a part was there but held no number.
struct BalanceReading {
    std::optional<std::int64_t> shielded;
    std::optional<std::int64_t> transparent;
    std::optional<std::int64_t> total;
    bool unreadable = false;
};
// The first fault of a reading: unreadable text, a negative part, a part
// beyond the coin's supply, or a total (with both parts present) that is not
// their sum.
FigureFault checkBalanceReading(const BalanceReading& reading);

// An amount in coins of at most the coin's supply in size; not-a-number and
// the infinities never are.
bool withinSupply(double coins);
// A listed row can be money: its amount within the supply, a payment out not
// above 0, a receipt or mined coins not below 0, its fee within the supply and
// not below 0.
bool plausibleTransaction(const TransactionInfo& row);
// Leaves out the rows that cannot be money; the txid and type of each go to
// leftOut when given. Returns how many went.
std::size_t dropImplausibleTransactions(std::vector<TransactionInfo>& rows, std::unordered_set<std::string>* leftOut);
// The rows (txid and type) the history now lacks for impossible amounts,
// after an answer that left out droppedNow and kept kept: those it left out,
// and, when it carried earlier rows forward instead of listing everything
// afresh, those left out before that it did not read again. A row the node
// now lists with a good amount is back, so it no longer counts.
std::unordered_set<std::string> rowsLeftOutAfter(const std::unordered_set<std::string>& before,
                                                 const std::unordered_set<std::string>& droppedNow,
                                                 const std::vector<TransactionInfo>& kept, bool carriesEarlierRows);
// An unspent output's or note's amount: within the supply and not below 0.
bool plausibleUnspent(double coins);

// The one notice of a connection about impossible figures from the node.
struct FigureNotice {
    bool raised = false;             // shown on this connection
    std::int64_t troubleSince = 0;   // Unix seconds of the first impossible figure; 0 none
    bool historyChecked = false;     // a transaction result was checked since then
};
inline constexpr std::int64_t kFigureNoticeWaitSeconds = 30;
// Due once a connection: something impossible was found, and either a
// transaction result has been checked since (the notice then counts the rows
// it left out) or the wait for one is over.
bool figureNoticeDue(const FigureNotice& notice, std::int64_t now);
// The notice's text key for what was left out: entries with impossible
// amounts, entries that are no address of this coin, both, or nothing (the
// figures alone were refused). Every text takes the same three numbers, in
// this order: all left out, those with impossible amounts, those that are
// no address.
const char* figureNoticeKey(std::size_t impossibleAmounts, std::size_t notAddresses);

}  // namespace quorvex::services
