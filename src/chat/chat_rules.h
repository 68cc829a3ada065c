#pragma once
// The small decisions of the App's chat, kept free of App state so they can
// be checked by tables: when the identity is fetched or reset, which address
// receives and which pays, when the fast scan runs and how its answer and a
// light-wallet update are read into memo batches.
#include "chat/chat_memo.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvex::chat {

// A fetch that came back without a secret is not repeated sooner (UI seconds).
inline constexpr double kSecretRetrySeconds = 5.0;
// The unread count is recomputed at most this often without a list change.
inline constexpr double kUnreadRecountSeconds = 0.25;
// Seconds between fast scans without settings.
inline constexpr float kDefaultPollSeconds = 2.5f;
// A slow node is asked at most once per this many of its answer times.
inline constexpr double kFastScanBackoffFactor = 10.0;

// ---- Identity provisioning ----

enum class ProvisionStep { None, Reset, Refuse, Fetch };

struct ProvisionFacts {
    bool walletLocked = false;  // encrypted and locked
    bool identityReady = false;
    bool ready = false;
    bool provisioning = false;
    bool secretUnavailable = false;
    bool connected = false;
    bool haveClient = false;
    bool haveWorker = false;
    bool encryptionKnown = false;
    // The connection's first address list arrived: the reply address, which
    // a wallet without a seed phrase needs, can be named.
    bool addressesKnown = false;
    bool plaintextRemote = false;  // the node is reached over plain HTTP on another host
    double now = 0.0;               // UI seconds
    double lastFetchFailure = -1.0;  // below 0 none
};

// Reset: the wallet is locked with the chat on. Refuse: the secret would
// cross the network in the clear, so the chat stays off. Fetch: ask the node.
ProvisionStep decideProvision(const ProvisionFacts& f);

// The secret without leading and trailing white space (isspace).
std::string_view trimSecret(std::string_view secret);

// Why the chat is off for this wallet until the next reset.
enum class ChatOffCause { None, PlainHttp, NoSecret, DerivationFailed };

// ---- What the chat page shows while the identity is not ready ----

enum class ChatPageBlock { None, Locked, PlainHttp, NoSecret, KeysFailed, NotConnected, Loading };

struct ChatPageFacts {
    bool identityReady = false;
    bool walletLocked = false;  // encrypted and locked
    bool connected = false;
    ChatOffCause offCause = ChatOffCause::None;
};

ChatPageBlock chatPageBlock(const ChatPageFacts& f);

// The node's error text as a reason on screen: at most maxBytes, cut on a
// whole character, line breaks as spaces.
std::string shownReason(std::string_view text, std::size_t maxBytes = 160);

// ---- Addresses ----

struct ChatAddress {
    std::string address;
    bool spendable = true;      // false for a view-only address
    std::int64_t balance = 0;   // base units
};

struct ReplyAddressChoice {
    std::string address;  // empty without a shielded address
    bool store = false;   // becomes the stored reply address
};

// The stored address while it is spendable; else the smallest spendable
// one (stored); else the smallest of any kind (not stored).
ReplyAddressChoice chooseReplyAddress(const std::string& stored, const std::vector<ChatAddress>& shielded);
// The stored reply address when it is spendable and holds minimum; else the
// spendable address holding the most, at least minimum (the first of equal
// ones); empty when none does.
std::string chooseFundingAddress(const std::string& stored, const std::vector<ChatAddress>& shielded,
                                 std::int64_t minimum);

// ---- Fast scan ----

struct FastScanFacts {
    bool liteController = false;
    bool identityReady = false;
    bool connected = false;
    bool haveClient = false;
    bool haveWorker = false;
    bool inFlight = false;
    bool syncing = false;
    std::int64_t unixNow = 0;
    std::int64_t backoffUntil = 0;  // the sync cool-down; 0 none
    bool onChatPage = false;
    double now = 0.0;               // UI seconds
    double lastStart = 0.0;         // UI seconds of the last scan
    double lastDurationMs = 0.0;
};

bool shouldStartFastScan(const FastScanFacts& f);

// A "z_listreceivedbyaddress" answer as memo batches, one per txid in the
// order each first appears; memoNotes counts the notes with a txid and a
// memo text. The position is the first of "position", "outputIndex" and
// "outindex" that is an integer of 0 or more, else the note's index.
struct FastScanRead {
    std::vector<ChatMemoBatch> batches;
    std::int32_t memoNotes = 0;
};
FastScanRead readFastScanReply(const nlohmann::json& reply);

// What a fast scan hands back to the main thread.
struct FastScanAnswer {
    std::int32_t generation = 0;
    std::vector<IncomingChatMemo> messages;
    std::int32_t memoNotes = 0;
    std::size_t parsed = 0;
    std::string error;  // empty when the scan succeeded
    double elapsedMs = 0.0;
};

// ---- Messages still Sending when the wallet was closed ----

enum class UnsentOutcome { Sent, Failed, Later };

struct UnsentVerdict {
    UnsentOutcome outcome = UnsentOutcome::Later;
    std::string txid;  // the transaction it became, when Sent
};

// A message of ours still Sending at a restart, and what the node says.
struct UnsentMessage {
    std::string localId;
    std::string operationId;
    std::string sentTxid;
    UnsentVerdict verdict;
};

// A "z_getoperationstatus" answer about one operation: success is Sent
// (with the result's txid), failed or cancelled Failed, queued or executing
// Later; an operation the node does not list never reached it: Failed.
UnsentVerdict readOperationStatus(const nlohmann::json& answer, const std::string& operationId);

// ---- Light-wallet refresh updates ----

// One transaction entry of a light-wallet refresh update.
struct LiteChatTransaction {
    std::string txid;
    bool received = false;
    std::int64_t time = 0;
    bool unconfirmed = false;
    std::string memo;
    std::optional<std::uint64_t> position;  // when known
};

struct LiteChatHarvest {
    std::vector<ChatMemoBatch> batches;
    std::unordered_map<std::string, std::int64_t> times;  // the later entry of a txid wins
    bool sawMempool = false;  // an unconfirmed entry carried a memo
};

// Received entries with a memo and a known position, batched per txid.
LiteChatHarvest collectLiteChatMemos(const std::vector<LiteChatTransaction>& transactions);

}  // namespace quorvex::chat
