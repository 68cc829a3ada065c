/*
 * Pure decisions for the address job. It counts the usable chat notes and their spendable sum,
 * tests whether the address set changed, turns that into follow-up flags for the history, and lays
 * fresh facts over an existing wallet index entry.
 */
#include "services/address_refresh_rules.h"

namespace quorvex::services {

ChatNoteBudget countChatNotes(const std::vector<ShieldedNote>& notes) {
    ChatNoteBudget budget;
    for (const ShieldedNote& note : notes) {
        if (note.locked) continue;
        const std::int64_t units = toBaseUnits(note.amount);
        // The minimum is compared in base units, so a note exactly at the minimum counts.
        if (units < kChatNoteMinimum) continue;
        ++budget.noteCount;
        // Notes with fewer confirmations still add to noteCount, but not to the verified count or
        // the balance.
        if (note.confirmations >= chat::kChatNodeConfirmations) {
            ++budget.verifiedNotes;
            budget.spendableBalance += static_cast<std::uint64_t>(units);
        }
    }
    return budget;
}

bool addressSetChanged(std::size_t countBefore, const std::string& identityBefore, std::size_t countAfter,
                       const std::string& identityAfter) {
    return countBefore != countAfter || identityBefore != identityAfter;
}

AddressFollowUp decideAddressFollowUp(bool changed, bool transactionsEmpty, bool emptyHistoryRead) {
    AddressFollowUp f;
    f.resetShieldedScan = changed;
    // No change, an empty list and no empty-history read marks the list dirty. The same empty list
    // after a full refresh that read it empty does not.
    f.markTransactionsDirty = changed || (transactionsEmpty && !emptyHistoryRead);
    f.loadHistoryCache = transactionsEmpty;
    f.storeHistoryCache = !transactionsEmpty;
    return f;
}

WalletIndexEntry walletIndexEntryFor(const WalletIndexEntry* existing, const WalletIndexFacts& facts) {
    // Fields that the facts do not supply keep the existing entry's values.
    WalletIndexEntry entry = existing ? *existing : WalletIndexEntry{};
    entry.file = facts.file;
    // A name the entry already has is never overwritten.
    if (entry.name.empty()) entry.name = facts.file;
    // Identity, balance and address count change only on a connected wallet with a hash.
    if (facts.connected && !facts.walletHash.empty()) {
        entry.identity = facts.walletHash;
        if (facts.totalBalance) entry.balance = *facts.totalBalance;
        entry.addresses = facts.addressCount;
        entry.syncedHere = true;
    }
    if (facts.fileSize) entry.size = *facts.fileSize;
    if (facts.openedAt) entry.lastOpened = *facts.openedAt;
    return entry;
}

}  // namespace quorvex::services
