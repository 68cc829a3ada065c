#pragma once
// The decisions of the chat's sending side, over small facts so tables can
// check them: the send queue's records, when the pump sends, defers or
// splits, what one send's outcome does to the queue, how many notes a split
// makes, how light-wallet notes are counted, and the note buffer's status.
#include "chat/chat_memo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::chat {

// ---- The send queue ----

enum class ChatSendKind : std::int32_t { None = 0, Message = 1, ContactRequest = 2, NoteSplit = 3 };

struct ChatQueueEntry {
    ChatSendKind kind = ChatSendKind::Message;  // Message or ContactRequest
    OutgoingChatMemos memos;
    std::string localId;  // "out:" and 16 hex digits: the local message's txid
    std::int32_t generation = 0;  // the chat generation when queued
    std::int32_t deferrals = 0;   // insufficient-funds failures so far
};

// The one chat transaction on its way (a message or a note split).
struct ChatInFlightSend {
    ChatSendKind kind = ChatSendKind::None;  // None: nothing in flight
    std::string localId;  // empty for a note split
    std::int32_t generation = 0;
    double startTime = 0.0;  // UI seconds when handed over
};

// ---- Amounts and limits (base units, seconds) ----

// The least note value that carries a chat message: 0.0001 QRVX.
inline constexpr std::int64_t kChatNoteMinimum = 10000;
// A split starts while this many chat-usable notes or fewer exist, and a
// pending one is over once more show...
inline constexpr std::int32_t kChatSplitDoneNotes = 3;
// ...or after this many seconds.
inline constexpr double kChatSplitTimeoutSeconds = 1200.0;
inline constexpr double kChatFeeCoins = 0.0001;
inline constexpr double kChatSplitNoteCoins = 0.001;
inline constexpr std::uint64_t kChatSplitNoteUnits = 100000;
inline constexpr std::uint64_t kChatSplitFeeUnits = 10000;
// A split needs more than this: one note and the fee.
inline constexpr std::uint64_t kChatSplitBalanceFloor = 109999;
inline constexpr std::int32_t kChatNotesAimed = 10;
inline constexpr std::int32_t kChatSplitMaxOutputs = 40;
inline constexpr std::int32_t kChatMaxDeferrals = 20;
// The budget refresh waits this long, or ten times its last duration.
inline constexpr double kChatBudgetIntervalSeconds = 4.0;
// A failed split is not tried again sooner: a funding address that cannot
// pay would otherwise be asked every frame.
inline constexpr double kChatSplitRetrySeconds = 30.0;
// Confirmations of a verified note.
inline constexpr std::int32_t kChatNodeConfirmations = 1;
inline constexpr std::int32_t kChatLiteConfirmations = 5;

// "Insufficient verified funds" or "Insufficient shielded funds" in the text.
bool isInsufficientFundsError(std::string_view text);

// ---- The pump ----

struct ChatPumpFacts {
    bool identityReady = false;
    bool connected = false;
    bool walletLocked = false;  // encrypted and locked
    bool inFlight = false;      // a chat transaction is on its way
    bool sendPathBusy = false;  // send-path submissions or polled operations
    bool queueEmpty = true;
    bool headStale = false;     // the head was queued under another generation
    std::int32_t verifiedNotes = 0;
};

enum class ChatPumpStep { Idle, DropStaleHead, Broadcast, Split };

ChatPumpStep decideChatPump(const ChatPumpFacts& f);

// ---- One send's outcome ----

struct ChatOutcomeFacts {
    bool generationMatches = false;
    bool headMatches = false;  // the queue's head has the record's local id
    bool ok = false;
    bool insufficientFunds = false;
    std::int32_t headDeferrals = 0;
};

enum class ChatOutcomeStep {
    Ignore,        // from before a wallet change
    MarkSent,      // not the head: its message only
    MarkFailed,
    Defer,         // the head stays Sending; no verified note until the next budget
    SentAndPop,
    FailedAndPop,
};

ChatOutcomeStep decideChatOutcome(const ChatOutcomeFacts& f);

// ---- Note budget and split ----

struct ChatSplitFacts {
    bool chatInUse = false;  // a conversation exists or the queue is not empty
    bool connected = false;
    bool walletLocked = false;
    bool inFlight = false;
    bool sendPathBusy = false;
    bool splitPending = false;
    bool budgetKnown = false;
    std::int32_t noteCount = 0;
    std::uint64_t spendableBalance = 0;
    double now = 0.0;
    double retryAfter = 0.0;  // UI seconds before which no split starts
};

bool chatNoteSplitDue(const ChatSplitFacts& f);

// Notes one split makes: up to ten in stock, as far as the balance less the
// fee carries; 0 when none.
std::int32_t chatSplitCount(std::int32_t noteCount, std::uint64_t spendableBalance);

// A pending split is over once more than three notes show, or after 1200 s
// (both times in seconds of the same clock).
bool chatSplitSettled(std::int32_t noteCount, double now, double splitTime);

// ---- Light-wallet budget ----

struct LiteChatNote {
    bool shielded = false;
    std::uint64_t value = 0;  // base units
    std::optional<std::int64_t> height;  // creation height, when known
    bool spent = false;
    bool unconfirmedSpent = false;
    bool pending = false;
};

// What the chat reads of one light-wallet refresh update.
struct LiteChatBudgetUpdate {
    std::optional<std::int64_t> height;          // first height field
    std::optional<std::int64_t> fallbackHeight;  // second height field
    std::optional<std::uint64_t> balance;        // base units
    std::optional<std::vector<LiteChatNote>> notes;
};

// The update's chain height, when it names one.
std::optional<std::int64_t> liteChatHeight(const LiteChatBudgetUpdate& update);
// Unspent, not pending shielded notes of more than 9999 units with five
// confirmations or more at the height.
std::int32_t countSpendableLiteChatNotes(const std::vector<LiteChatNote>& notes, std::int64_t chainHeight);
// Unspent shielded notes of at least 10000 units, any height.
std::int32_t countLiteChatNotes(const std::vector<LiteChatNote>& notes);

// ---- Status text ----

enum class ChatBufferStatus { Hidden, SendingOne, Sending, Preparing, Ready, Loading };

struct ChatBufferFacts {
    bool identityReady = false;
    std::size_t queued = 0;
    bool splitPending = false;
    bool budgetKnown = false;
};

ChatBufferStatus chatBufferStatus(const ChatBufferFacts& f);
// The verified notes as shown: 0..10.
std::int32_t shownChatNotes(std::int32_t verifiedNotes);

}  // namespace quorvex::chat
