/*
 * Sending-side decisions over plain fact structs: the pump's next step, what one send's result
 * does to the queue, when a note split is due and how many notes it makes, how light-wallet notes
 * are counted, and the note-buffer status. Each function reads only its arguments and the header's
 * constants, so the caller carries out the chosen step and keeps the state.
 */
#include "chat/chat_send_rules.h"

#include <algorithm>

namespace quorvex::chat {

// Case-sensitive substring match on either phrase anywhere in the text.
bool isInsufficientFundsError(std::string_view text) {
    return text.find("Insufficient verified funds") != std::string_view::npos ||
           text.find("Insufficient shielded funds") != std::string_view::npos;
}

// With a non-empty queue, a stale head is dropped before anything else. A fresh head with no
// verified notes, and an empty queue, both fall through to Split.
ChatPumpStep decideChatPump(const ChatPumpFacts& f) {
    if (!f.identityReady || !f.connected || f.walletLocked || f.inFlight || f.sendPathBusy) return ChatPumpStep::Idle;
    if (!f.queueEmpty) {
        if (f.headStale) return ChatPumpStep::DropStaleHead;
        if (f.verifiedNotes > 0) return ChatPumpStep::Broadcast;
    }
    return ChatPumpStep::Split;
}

ChatOutcomeStep decideChatOutcome(const ChatOutcomeFacts& f) {
    if (!f.generationMatches) return ChatOutcomeStep::Ignore;
    // A result for a message other than the head marks only that message; the queue is left alone.
    if (!f.headMatches) return f.ok ? ChatOutcomeStep::MarkSent : ChatOutcomeStep::MarkFailed;
    if (f.ok) return ChatOutcomeStep::SentAndPop;
    // Deferral stops at kChatMaxDeferrals: a head with 19 deferrals defers again, while one with
    // 20 fails and is popped.
    if (f.insufficientFunds && f.headDeferrals < kChatMaxDeferrals) return ChatOutcomeStep::Defer;
    return ChatOutcomeStep::FailedAndPop;
}

bool chatNoteSplitDue(const ChatSplitFacts& f) {
    return f.chatInUse && f.connected && !f.walletLocked && !f.inFlight && !f.sendPathBusy && !f.splitPending &&
           f.budgetKnown && f.noteCount <= kChatSplitDoneNotes && f.spendableBalance > kChatSplitBalanceFloor &&
           f.now >= f.retryAfter;
}

// Example: 4 notes and a balance of 360000 give wanted 6 and affordable (360000 − 10000) / 100000
// = 3, so 3. The early return keeps the unsigned subtraction from wrapping when the balance is at
// or below the fee.
std::int32_t chatSplitCount(std::int32_t noteCount, std::uint64_t spendableBalance) {
    const std::int64_t wanted = static_cast<std::int64_t>(kChatNotesAimed) - noteCount;
    if (wanted <= 0 || spendableBalance <= kChatSplitFeeUnits) return 0;
    const std::uint64_t affordable = (spendableBalance - kChatSplitFeeUnits) / kChatSplitNoteUnits;
    return static_cast<std::int32_t>(std::min(static_cast<std::uint64_t>(wanted), affordable));
}

bool chatSplitSettled(std::int32_t noteCount, double now, double splitTime) {
    return noteCount > kChatSplitDoneNotes || now - splitTime > kChatSplitTimeoutSeconds;
}

// A first height of 0 falls through to the second, which must be positive to be used.
std::optional<std::int64_t> liteChatHeight(const LiteChatBudgetUpdate& update) {
    if (update.height && *update.height != 0) return update.height;
    if (update.fallbackHeight && *update.fallbackHeight > 0) return update.fallbackHeight;
    return std::nullopt;
}

namespace {

bool unspent(const LiteChatNote& n) { return n.shielded && !n.spent && !n.unconfirmedSpent; }

}  // namespace

// A chain height of 0 or below counts nothing. value > 9999 is value ≥ 10000. Notes with no known
// height never count. At tip 100, a note at 96 counts and one at 97 does not.
std::int32_t countSpendableLiteChatNotes(const std::vector<LiteChatNote>& notes, std::int64_t chainHeight) {
    if (chainHeight <= 0) return 0;
    std::int32_t count = 0;
    for (const LiteChatNote& n : notes) {
        // More than three blocks below the tip: five confirmations or more.
        if (unspent(n) && !n.pending && n.value > static_cast<std::uint64_t>(kChatNoteMinimum - 1) && n.height &&
            *n.height < chainHeight - 3)
            ++count;
    }
    return count;
}

// Unlike the spendable count, pending notes and notes of unknown height count here.
std::int32_t countLiteChatNotes(const std::vector<LiteChatNote>& notes) {
    return static_cast<std::int32_t>(std::count_if(notes.begin(), notes.end(), [](const LiteChatNote& n) {
        return unspent(n) && n.value >= static_cast<std::uint64_t>(kChatNoteMinimum);
    }));
}

// Queue length outranks a pending split, and a pending split outranks the budget state.
ChatBufferStatus chatBufferStatus(const ChatBufferFacts& f) {
    if (!f.identityReady) return ChatBufferStatus::Hidden;
    if (f.queued == 1) return ChatBufferStatus::SendingOne;
    if (f.queued > 1) return ChatBufferStatus::Sending;
    if (f.splitPending) return ChatBufferStatus::Preparing;
    return f.budgetKnown ? ChatBufferStatus::Ready : ChatBufferStatus::Loading;
}

// Negative counts show as 0 and anything above kChatNotesAimed as 10.
std::int32_t shownChatNotes(std::int32_t verifiedNotes) { return std::clamp(verifiedNotes, 0, kChatNotesAimed); }

}  // namespace quorvex::chat
