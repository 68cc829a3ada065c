#pragma once
// The decisions around the transaction refresh that need neither the node nor
// the App: how much one run may scan, when a started scan is resumed, what a
// run is given to read, and what follows new chat messages.
#include "services/transaction_refresh.h"
#include "services/wallet_state.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvex::services {

// "z_viewtransaction" calls of one full run.
constexpr int kTransactionViewBudget = 25;
// Rows the recent poll reads.
constexpr int kRecentTransactionPageSize = 100;
// "listtransactions" rows per page of a full run.
constexpr int kTransactionPageSize = 1000;
// Worker tasks queued at which a transaction job is not started.
constexpr std::size_t kTransactionJobBacklog = 3;

// Shielded addresses a full run may scan: 8 while the History page shows,
// else 4.
std::size_t fullScanCallsForPage(int page);
// Blocks within which a scanned address counts as fresh: one more per 96
// addresses, at most 50, and at least 8 unless the refresh runs slowly.
int scanFreshnessWindow(std::size_t shieldedAddresses, bool slowMode);
// An unfinished scan is resumed only at the height it was started for.
bool resumesShieldedScan(int lastTransactionTip, int blocks, bool scanIncomplete);

// What a run reads of the wallet picture: the shielded addresses, the txids
// that need no closer look, the cached details, the sends awaiting theirs
// and the current list. The App fills in the rest.
TransactionSnapshot buildKnownTransactionIndex(const WalletState& state, const TransactionDetailCache& detailCache,
                                               const std::unordered_set<std::string>& sentTxidsAwaitingDetail);

// A row with fewer confirmations than this still changes from block to block.
constexpr int kYoungRowConfirmations = 10;

// Makes every "send" row tell what it moved. A send the user confirmed
// (by txid) shows its recipient, amount and memo: the row to that recipient
// takes the memo (and the amount when it has none), else a row without a
// recipient becomes it, else a row is added to the txid's rows. A send row
// without a recipient and not confirmed here (a shielding, or a move made in
// an earlier session) takes the txid's receipt at an own shielded address,
// or when nothing left the wallet (amount 0) any own receipt. A txid the
// node lists nothing for gets no row. A send row without a recipient beside
// one that tells the same amount with its recipient is the same move and
// goes. A send of nothing that still names no recipient, from one of the
// wallet's shielded addresses, moved notes within that address (a note
// split): the address is its recipient. Fees are spread over their txid's
// rows last.
void completeSendRows(std::vector<TransactionInfo>& rows, const ConfirmedSends& confirmed);

// Rows of one transaction, kind and address are one row of their sum, to a
// shielded address as to a transparent one (a listing names each output):
// the first keeps its place and takes the others' amounts (added in base
// units), a time, memo or sending address it lacks, the most confirmations
// and the largest fee. Rows without a txid stay as they are.
void combineRowsOfOneAddress(std::vector<TransactionInfo>& rows);

// Rows are told apart by txid, type and address (a transaction may pay
// several of the wallet's addresses, or several recipients); 0x1F cannot
// occur in any of them.
std::string transactionRowKey(const std::string& txid, const std::string& type, const std::string& address);
inline std::string transactionRowKey(const TransactionInfo& row) {
    return transactionRowKey(row.txid, row.type, row.address);
}

// What a full run learnt of a transaction's outputs.
enum class OutputReading {
    NotRead,  // not looked at (settled, past the view budget, no answer)
    Read,     // the node showed the transaction, or its cached detail applied
    Unknown,  // the node answered that it does not know it
};
using OutputReadings = std::unordered_map<std::string, OutputReading>;

// A send row the node tells again only through a view of its transaction (a
// shielded output, a move within one address, what the user confirmed) is
// not lost for want of that view. A previous "send" row whose row the fresh
// list lacks (same txid, kind and address) joins it when the run did not
// read its transaction; when it did, only rows that name a recipient the
// fresh ones do not name (they then stand for its recipient-less rows).
// Nothing joins of a transaction the node does not know, or of a pending
// operation. A joining row takes the fresh rows' time, confirmations and fee
// of its txid, or counts the blocks since previousTip. True when any joined.
bool keepSendsNotReadAgain(std::vector<TransactionInfo>& rows, const std::vector<TransactionInfo>& previous,
                           const OutputReadings& readings, const std::unordered_set<std::string>& pendingOperationIds,
                           int tip, int previousTip);

// The txids of previous "send" rows a run should look at again: those that
// are neither settled nor pending operations.
std::vector<std::string> unsettledSendTxids(const TransactionSnapshot& s);

// Rows without a time take the time that a row of their txid had in the
// previous list: a known time is never lost.
void keepKnownTimes(std::vector<TransactionInfo>& rows, const std::vector<TransactionInfo>& previous);

// Pending rows (no confirmation yet) that still have no time, from the node
// or an earlier list, take now: the time the wallet first saw them, kept by
// keepKnownTimes until the node tells one (its block's). True when any did.
bool stampFirstSeen(std::vector<TransactionInfo>& rows, std::int64_t now);

// A fee is its transaction's: rows without one take the largest that a row
// of their txid knows (completeSendRows ends with it), or, with
// keepKnownFees, that a row of their txid had in the previous list.
void spreadFees(std::vector<TransactionInfo>& rows);
void keepKnownFees(std::vector<TransactionInfo>& rows, const std::vector<TransactionInfo>& previous);

// The shielded addresses whose receipts are still young (fewer than
// kYoungRowConfirmations confirmations, or no time): a scan reads them again
// even when they count as fresh, so their rows follow the node.
std::unordered_set<std::string> addressesWithYoungRows(const std::vector<TransactionInfo>& previous);

// What a result step does with the conversations that got new messages.
struct ChatHarvestFacts {
    std::vector<std::string> newConversationIds;  // one per new message
    bool haveSettings = false;
    std::vector<std::string> hidden;  // hidden_chat_cids
    std::vector<std::string> muted;   // muted_chat_cids
    bool onChatPage = false;
};

struct ChatHarvestPlan {
    std::vector<std::string> hidden;  // hidden_chat_cids afterwards
    bool saveSettings = false;        // some id was un-hidden
    bool toast = false;               // one "new message" toast
};

ChatHarvestPlan decideChatHarvest(const ChatHarvestFacts& facts);

}  // namespace quorvex::services
