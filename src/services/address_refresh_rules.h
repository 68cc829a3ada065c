#pragma once
// The decisions of the address job's main-thread step, over small facts: the
// chat note budget, the test for a changed address set, what a change means
// for the transaction history, and the wallet index entry.
#include "services/refresh_results.h"
#include "util/amount_address.h"
#include "util/wallet_index.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::services {

// The least note value that carries a chat message: 0.0001 QRVX.
inline constexpr std::int64_t kChatNoteMinimum = 10000;
// A note split counts as done once more usable notes than this exist...
inline constexpr std::int32_t kChatSplitDoneNotes = 3;
// ...or after this many seconds.
inline constexpr double kChatSplitTimeoutSeconds = 1200.0;

using util::toBaseUnits;

struct ChatNoteBudget {
    std::int32_t spendableNotes = 0;  // usable and confirmed
    std::int32_t usableNotes = 0;     // unlocked and at least the minimum
    std::int64_t spendableValue = 0;  // base units of the spendable notes

    bool operator==(const ChatNoteBudget&) const = default;
};

ChatNoteBudget countChatNotes(const std::vector<ShieldedNote>& notes);

// Whether a pending note split is over: more than three usable notes, or
// more than 1200 s since it started (both in seconds of the same clock).
bool chatSplitSettled(std::int32_t usableNotes, double now, double startedAt);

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

AddressFollowUp decideAddressFollowUp(bool addressSetChanged, bool transactionsEmpty);

// What the active wallet's index entry is built from.
struct WalletIndexFacts {
    std::string file;  // the active wallet file; not empty
    bool connected = false;
    std::string walletHash;  // empty while the wallet has no addresses
    double totalBalance = 0.0;
    std::int64_t addressCount = 0;
    std::optional<std::int64_t> fileSize;  // when the file exists in the node data folder
    std::optional<std::int64_t> openedAt;  // Unix seconds, when the open time is to be recorded
};

// The entry: existing (when there is one) with the facts laid over it.
WalletIndexEntry walletIndexEntryFor(const WalletIndexEntry* existing, const WalletIndexFacts& facts);

}  // namespace quorvex::services
