#include "services/transaction_refresh_rules.h"

#include <algorithm>

namespace quorvex::services {

namespace {

constexpr int kHistoryPage = 3;
constexpr int kSettledConfirmations = 6;

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::size_t fullScanCallsForPage(int page) { return page == kHistoryPage ? 8 : 4; }

int scanFreshnessWindow(std::size_t shieldedAddresses, bool slowMode) {
    const std::size_t grown = shieldedAddresses / 96 + 2;
    int window = static_cast<int>(std::min<std::size_t>(50, grown));
    if (!slowMode) window = std::max(window, 8);
    return window;
}

bool resumesShieldedScan(int lastTransactionTip, int blocks, bool scanIncomplete) {
    return lastTransactionTip >= 0 && lastTransactionTip == blocks && scanIncomplete;
}

TransactionSnapshot buildKnownTransactionIndex(const WalletState& state, const TransactionDetailCache& detailCache,
                                               const std::unordered_set<std::string>& sentTxidsAwaitingDetail) {
    TransactionSnapshot s;
    s.shieldedAddresses.reserve(state.zAddresses.size());
    for (const AddressInfo& a : state.zAddresses) {
        if (!a.address.empty()) s.shieldedAddresses.push_back(a.address);
    }
    s.settledTxids.reserve(detailCache.size() + state.transactions.size());
    for (const auto& entry : detailCache) s.settledTxids.insert(entry.first);
    for (const TransactionInfo& row : state.transactions) {
        if (row.confirmations > kSettledConfirmations && row.timestamp != 0 && !row.txid.empty()) {
            s.settledTxids.insert(row.txid);
        }
    }
    s.detailCache = detailCache;
    s.sentTxids = sentTxidsAwaitingDetail;
    s.previousTransactions = state.transactions;
    return s;
}

ChatHarvestPlan decideChatHarvest(const ChatHarvestFacts& facts) {
    ChatHarvestPlan plan;
    plan.hidden = facts.hidden;
    if (facts.newConversationIds.empty()) return plan;
    if (facts.haveSettings) {
        for (const std::string& cid : facts.newConversationIds) {
            const auto end = std::remove(plan.hidden.begin(), plan.hidden.end(), cid);
            if (end != plan.hidden.end()) {
                plan.hidden.erase(end, plan.hidden.end());
                plan.saveSettings = true;
            }
        }
    }
    if (!facts.onChatPage) {
        // Without settings nothing counts as muted.
        plan.toast = std::any_of(facts.newConversationIds.begin(), facts.newConversationIds.end(),
                                 [&](const std::string& cid) { return !facts.haveSettings || !contains(facts.muted, cid); });
    }
    return plan;
}

}  // namespace quorvex::services
