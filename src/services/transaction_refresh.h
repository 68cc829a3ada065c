#pragma once
// What a transaction refresh run reads and what it hands back. The snapshot is
// copied on the main thread and moved into the job, so the worker never looks
// at the App; the result comes back by value to the main-thread step.
#include "chat/chat_memo.h"
#include "services/transaction_detail.h"
#include "services/wallet_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvex {

namespace services {

// "z_viewtransaction" details by txid, kept from run to run.
using TransactionDetailCache = std::unordered_map<std::string, TransactionDetail>;
// Per shielded address, the chain height it was last scanned at.
using ShieldedScanHeights = std::unordered_map<std::string, int>;

// Reads one transaction's received memos (output index, memo text) with the
// chat's memo reader and appends the chat messages found; what is not a
// chat message is dropped.
void collectChatMemos(std::vector<chat::IncomingChatMemo>& messages, const std::string& txid,
                      const std::vector<std::pair<std::int64_t, std::string>>& memos);

// The order every transaction list is kept in: newest first by timestamp,
// rows of one time in the order they came.
void sortNewestFirst(std::vector<TransactionInfo>& rows);

// What the user confirmed for one of the wallet's own sends: the recipient,
// the amount (coins, positive) and the memo, whatever the node's entries of
// the transaction net to.
struct ConfirmedSend {
    std::string toAddress;
    std::string fromAddress;
    double amount = 0.0;
    std::string memo;
    std::int64_t createdAt = 0;  // Unix seconds
    double fee = 0.0;  // what the send paid the network, coins

    bool operator==(const ConfirmedSend&) const = default;
};
// By txid.
using ConfirmedSends = std::unordered_map<std::string, ConfirmedSend>;

struct TransactionSnapshot {
    std::vector<std::string> shieldedAddresses;  // non-empty, in list order
    // Txids that need no closer look: cached ones and deeply confirmed rows.
    std::unordered_set<std::string> settledTxids;
    TransactionDetailCache detailCache;
    std::unordered_set<std::string> sentTxids;  // own sends still wanting their detail
    std::unordered_set<std::string> pendingOperationIds;
    std::vector<TransactionInfo> previousTransactions;
    MiningAddresses miningAddresses;
    ShieldedScanHeights shieldedScanHeights;
    std::size_t scanCursor = 0;
    std::size_t maxScanCalls = 0;  // 0: no limit
    int freshnessWindow = 0;       // blocks
    ConfirmedSends confirmedSends;
    int previousTip = -1;  // the tip the previous list was read at; -1 unknown
};

}  // namespace services

struct TransactionRefreshResult {
    std::vector<TransactionInfo> transactions;  // newest first
    std::vector<chat::IncomingChatMemo> chatMessages;  // read on the worker, not yet opened
    int tipHeight = -1;
    services::TransactionDetailCache details;  // fetched in this run
    std::size_t nextScanCursor = 0;
    std::size_t scanCalls = 0;
    std::size_t shieldedAddressCount = 0;
    services::ShieldedScanHeights shieldedScanHeights;
    bool scanComplete = true;  // no shielded address left stale
    // The list carries rows of the previous one instead of being read afresh
    // whole (a poll of the newest rows, a run that merged the earlier list).
    bool carriesEarlierRows = false;
    double durationMs = 0.0;   // full runs only
};

}  // namespace quorvex
