#pragma once
// The decisions of the address job's main-thread step, over small facts: the
// chat note budget, the test for a changed address set, what a change means
// for the transaction history, and the wallet index entry.
#include "chat/chat_send_rules.h"
#include "services/refresh_results.h"
#include "util/amount_address.h"
#include "util/wallet_index.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::services {

// The chat owns its note budget's limits and the end of a pending split.
using chat::chatSplitSettled;
using chat::kChatNoteMinimum;
using chat::kChatSplitDoneNotes;
using chat::kChatSplitTimeoutSeconds;

using util::toBaseUnits;

struct ChatNoteBudget {
    std::int32_t verifiedNotes = 0;     // chat-usable with at least one confirmation
    std::int32_t noteCount = 0;         // unlocked and at least the minimum
    std::uint64_t spendableBalance = 0;  // base units of the verified notes

    bool operator==(const ChatNoteBudget&) const = default;
};

// Locked notes and notes below the minimum are left out.
ChatNoteBudget countChatNotes(const std::vector<ShieldedNote>& notes);

// The address set changed: another count, or the same count with another
// identity.
bool addressSetChanged(std::size_t countBefore, const std::string& identityBefore, std::size_t countAfter,
                       const std::string& identityAfter);

// What an address result means for the transaction history.
struct AddressFollowUp {
    bool resetShieldedScan = false;      // the scan starts over
    bool markTransactionsDirty = false;  // full transaction refresh at once
    bool loadHistoryCache = false;       // the list is empty: read the snapshot
    bool storeHistoryCache = false;      // keep the snapshot in step
};

// emptyHistoryRead: the list is empty because a full refresh read it so (its
// tip is known): an empty wallet, whose first payment the poll of the newest
// entries brings; no full refresh is asked for it again and again.
AddressFollowUp decideAddressFollowUp(bool addressSetChanged, bool transactionsEmpty, bool emptyHistoryRead = false);

// What the active wallet's index entry is built from.
struct WalletIndexFacts {
    std::string file;  // the active wallet file; not empty
    bool connected = false;
    std::string walletHash;  // empty while the wallet has no addresses
    // Only a figure the node's balances gave on this connection: none before
    // they are read, and none while they are refused (then the entry keeps
    // the last good one, or none).
    std::optional<double> totalBalance;
    std::int64_t addressCount = 0;
    std::optional<std::int64_t> fileSize;  // when the file exists in the node data folder
    std::optional<std::int64_t> openedAt;  // Unix seconds, when the open time is to be recorded
};

// The entry: existing (when there is one) with the facts laid over it.
WalletIndexEntry walletIndexEntryFor(const WalletIndexEntry* existing, const WalletIndexFacts& facts);

}  // namespace quorvex::services
