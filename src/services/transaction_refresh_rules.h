#pragma once
// The decisions around the transaction refresh that need neither the node nor
// the App: how much one run may scan, when a started scan is resumed, what a
// run is given to read, and what follows new chat messages.
#include "services/transaction_refresh.h"
#include "services/wallet_state.h"

#include <cstddef>
#include <string>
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
