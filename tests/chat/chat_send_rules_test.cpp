// The chat's sending decisions by tables: the pump, one send's outcome, the
// note split's decision and size, light-wallet note counts and the note
// buffer's status.
#include "chat/chat_send_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::chat {
namespace {

// The match is case-sensitive and may sit inside a longer message, as after "error: ". Only the
// shielded and verified phrasings are shown matching; bare "Insufficient funds" and an empty text
// do not.
TEST(ChatSendRules, InsufficientFundsErrors) {
    EXPECT_TRUE(isInsufficientFundsError("Insufficient shielded funds, have 0.00, need 0.0001"));
    EXPECT_TRUE(isInsufficientFundsError("error: Insufficient verified funds"));
    EXPECT_FALSE(isInsufficientFundsError("insufficient shielded funds"));  // case as written
    EXPECT_FALSE(isInsufficientFundsError("Insufficient funds"));
    EXPECT_FALSE(isInsufficientFundsError(""));
}

// The smallest facts that give Broadcast: identity ready, connected, a non-empty queue and one
// verified note.
ChatPumpFacts pumpable() {
    ChatPumpFacts f;
    f.identityReady = f.connected = true;
    f.queueEmpty = false;
    f.verifiedNotes = 1;
    return f;
}

TEST(ChatSendRules, Pump) {
    struct Case {
        const char* name;
        void (*change)(ChatPumpFacts&);
        ChatPumpStep expected;
    };
    using S = ChatPumpStep;
    // With a fresh head, any of identity, connection, lock, a chat send or the send page's send in
    // flight gives Idle. A stale head is dropped even with no notes, and missing notes or an empty
    // queue ask for a split.
    const std::vector<Case> cases = {
        {"a queued message and a note", [](ChatPumpFacts&) {}, S::Broadcast},
        {"identity not ready", [](ChatPumpFacts& f) { f.identityReady = false; }, S::Idle},
        {"not connected", [](ChatPumpFacts& f) { f.connected = false; }, S::Idle},
        {"locked", [](ChatPumpFacts& f) { f.walletLocked = true; }, S::Idle},
        {"a chat send on its way", [](ChatPumpFacts& f) { f.inFlight = true; }, S::Idle},
        {"the send page's send on its way", [](ChatPumpFacts& f) { f.sendPathBusy = true; }, S::Idle},
        {"stale head", [](ChatPumpFacts& f) { f.headStale = true; }, S::DropStaleHead},
        {"stale head without notes", [](ChatPumpFacts& f) { f.headStale = true; f.verifiedNotes = 0; }, S::DropStaleHead},
        {"no verified note", [](ChatPumpFacts& f) { f.verifiedNotes = 0; }, S::Split},
        {"empty queue", [](ChatPumpFacts& f) { f.queueEmpty = true; }, S::Split},
    };
    for (const Case& c : cases) {
        ChatPumpFacts f = pumpable();
        c.change(f);
        EXPECT_EQ(decideChatPump(f), c.expected) << c.name;
    }
}

TEST(ChatSendRules, Outcome) {
    struct Case {
        const char* name;
        bool generationMatches, headMatches, ok, insufficient;
        std::int32_t deferrals;
        ChatOutcomeStep expected;
    };
    using S = ChatOutcomeStep;
    // A generation mismatch ignores even a success. A send that is not the head is only marked and
    // never popped. Insufficient funds defer while fewer than 20 deferrals are recorded; at 20 the
    // message fails and is popped. Any other error fails at once.
    const Case cases[] = {
        {"success", true, true, true, false, 0, S::SentAndPop},
        {"insufficient funds, first time", true, true, false, true, 0, S::Defer},
        {"insufficient funds, 20th time", true, true, false, true, 19, S::Defer},
        {"insufficient funds, 21st time", true, true, false, true, 20, S::FailedAndPop},
        {"other error", true, true, false, false, 0, S::FailedAndPop},
        {"stale generation", false, true, true, false, 0, S::Ignore},
        {"success, not the head", true, false, true, false, 0, S::MarkSent},
        {"failure, not the head", true, false, false, true, 0, S::MarkFailed},
    };
    for (const Case& c : cases) {
        // Built in the field order the Case rows use.
        const ChatOutcomeFacts f{c.generationMatches, c.headMatches, c.ok, c.insufficient, c.deferrals};
        EXPECT_EQ(decideChatOutcome(f), c.expected) << c.name;
    }
}

// One note, 5000000 units spendable and the clock at 100, which is enough for a split.
ChatSplitFacts splittable() {
    ChatSplitFacts f;
    f.chatInUse = f.connected = f.budgetKnown = true;
    f.noteCount = 1;
    f.spendableBalance = 5000000;
    f.now = 100.0;
    return f;
}

TEST(ChatSendRules, SplitDecision) {
    struct Case {
        const char* name;
        void (*change)(ChatSplitFacts&);
        bool due;
    };
    // A split is due at three notes or fewer and not at four. 110000 units are just enough, one
    // 100000 note plus the 10000 fee, and one unit less is not. retryAfter equal to now no longer
    // blocks.
    const std::vector<Case> cases = {
        {"one 0.05 note in a conversation", [](ChatSplitFacts&) {}, true},
        {"no conversation, empty queue", [](ChatSplitFacts& f) { f.chatInUse = false; }, false},
        {"not connected", [](ChatSplitFacts& f) { f.connected = false; }, false},
        {"locked", [](ChatSplitFacts& f) { f.walletLocked = true; }, false},
        {"in flight", [](ChatSplitFacts& f) { f.inFlight = true; }, false},
        {"send path busy", [](ChatSplitFacts& f) { f.sendPathBusy = true; }, false},
        {"split pending", [](ChatSplitFacts& f) { f.splitPending = true; }, false},
        {"budget unknown", [](ChatSplitFacts& f) { f.budgetKnown = false; }, false},
        {"three notes", [](ChatSplitFacts& f) { f.noteCount = 3; }, true},
        {"four notes", [](ChatSplitFacts& f) { f.noteCount = 4; }, false},
        {"110000 units", [](ChatSplitFacts& f) { f.spendableBalance = 110000; }, true},
        {"109999 units", [](ChatSplitFacts& f) { f.spendableBalance = 109999; }, false},
        {"a failed split 29 s ago", [](ChatSplitFacts& f) { f.retryAfter = 101.0; }, false},
        {"a failed split 30 s ago", [](ChatSplitFacts& f) { f.retryAfter = 100.0; }, true},
    };
    for (const Case& c : cases) {
        ChatSplitFacts f = splittable();
        c.change(f);
        EXPECT_EQ(chatNoteSplitDue(f), c.due) << c.name;
    }
}

TEST(ChatSendRules, SplitCount) {
    struct Case {
        std::int32_t notes;
        std::uint64_t balance;
        std::int32_t count;
    };
    // Count is min(10 - notes, (balance - 10000) / 100000). For 1 note and 5000000: (5000000 -
    // 10000) / 100000 = 49.9, floored to 49, against 10 - 1 = 9, giving 9. Ten or more notes give
    // 0.
    const Case cases[] = {
        {1, 5000000, 9},   // min(10 - 1, 49)
        {3, 110000, 1},    // one note and the fee
        {3, 109999, 0},
        {0, 10000, 0},     // the fee alone
        {0, 3000000, 10},  // never more than ten in stock
        {10, 5000000, 0},
        {12, 5000000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chatSplitCount(c.notes, c.balance), c.count) << c.notes << " notes, " << c.balance;
}

TEST(ChatSendRules, SplitSettles) {
    // Settled at four notes, or once the second argument exceeds the third by more than 1200:
    // exactly 1200 is not enough, 1200.5 is.
    EXPECT_FALSE(chatSplitSettled(3, 100.0, 90.0));
    EXPECT_TRUE(chatSplitSettled(4, 100.0, 90.0));
    EXPECT_FALSE(chatSplitSettled(0, 1300.0, 100.0));
    EXPECT_TRUE(chatSplitSettled(0, 1300.5, 100.0));
}

TEST(ChatSendRules, LiteNotes) {
    // Makes a shielded, unspent, non-pending note with the given value and height, which the lines
    // below then alter one at a time.
    const auto note = [](std::uint64_t value, std::optional<std::int64_t> height) {
        LiteChatNote n;
        n.shielded = true;
        n.value = value;
        n.height = height;
        return n;
    };
    std::vector<LiteChatNote> notes = {
        note(10000, 96),  // five confirmations at 100
        note(10000, 97),  // four
        note(9999, 10),   // too small
        note(50000, std::nullopt),
    };
    LiteChatNote spent = note(10000, 10);
    spent.spent = true;
    LiteChatNote unconfirmedSpent = note(10000, 10);
    unconfirmedSpent.unconfirmedSpent = true;
    LiteChatNote pending = note(10000, 10);
    pending.pending = true;
    LiteChatNote transparent = note(10000, 10);
    transparent.shielded = false;
    notes.insert(notes.end(), {spent, unconfirmedSpent, pending, transparent});

    // At height 100 only the note at 96 counts, since 97 has too few confirmations. Too small a
    // value, no height, spent, unconfirmed spent, pending and transparent notes are all left out,
    // and at height 0 nothing counts.
    EXPECT_EQ(countSpendableLiteChatNotes(notes, 100), 1);
    EXPECT_EQ(countSpendableLiteChatNotes(notes, 0), 0);
    EXPECT_EQ(countSpendableLiteChatNotes({}, 100), 0);
    EXPECT_EQ(countLiteChatNotes(notes), 4);  // any height, pending included

    // The height is used when set and nonzero, then the fallback when nonzero, else there is none.
    LiteChatBudgetUpdate u;
    EXPECT_EQ(liteChatHeight(u), std::nullopt);
    u.fallbackHeight = 7;
    EXPECT_EQ(liteChatHeight(u), 7);
    u.height = 0;
    EXPECT_EQ(liteChatHeight(u), 7);
    u.height = 9;
    EXPECT_EQ(liteChatHeight(u), 9);
    u = {};
    u.fallbackHeight = 0;
    EXPECT_EQ(liteChatHeight(u), std::nullopt);
}

TEST(ChatSendRules, BufferStatus) {
    struct Case {
        const char* name;
        ChatBufferFacts facts;
        ChatBufferStatus expected;
    };
    using S = ChatBufferStatus;
    // Facts are the identity flag, the queued count, the split-pending flag and the known flag. A
    // missing identity hides all; one queued message and several differ; then a pending split,
    // then known versus never read.
    const Case cases[] = {
        {"identity not ready", {false, 3, true, true}, S::Hidden},
        {"one queued", {true, 1, true, true}, S::SendingOne},
        {"two queued", {true, 2, false, false}, S::Sending},
        {"split pending", {true, 0, true, true}, S::Preparing},
        {"known", {true, 0, false, true}, S::Ready},
        {"never read", {true, 0, false, false}, S::Loading},
    };
    for (const Case& c : cases) EXPECT_EQ(chatBufferStatus(c.facts), c.expected) << c.name;
    // Clamped into 0 to 10.
    EXPECT_EQ(shownChatNotes(14), 10);
    EXPECT_EQ(shownChatNotes(-2), 0);
    EXPECT_EQ(shownChatNotes(7), 7);
}

}  // namespace
}  // namespace quorvex::chat
