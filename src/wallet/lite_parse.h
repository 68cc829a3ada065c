#pragma once
// The light-wallet backend's seven read replies (info, height, balance,
// addresses, notes, list, syncstatus) as typed records. These rules define
// the reply formats: every field is checked, the first one that fails ends
// the parse with a code, the field's path and a fixed message. Pure
// functions: no state, no logging, no exceptions for any input.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorvex::wallet {

enum class LiteResponseKind : std::int32_t {
    Info = 0,
    Height = 1,
    Balance = 2,
    Addresses = 3,
    List = 4,
    Notes = 5,
    SyncStatus = 6,
};

enum class LiteParseErrorCode : std::int32_t {
    None = 0,
    InvalidJson = 1,
    ExpectedObject = 2,
    ExpectedArray = 3,
    MissingField = 4,
    InvalidFieldType = 5,
    InvalidFieldValue = 6,
};

enum class LiteNoteKind : std::int32_t { UnspentNote = 0, Utxo = 1, PendingNote = 2, PendingUtxo = 3 };
enum class LiteTxKind : std::int32_t { Unknown = 0, Send = 1, Receive = 2 };

const char* liteResponseKindName(LiteResponseKind kind);
const char* liteParseErrorCodeName(LiteParseErrorCode code);
const char* liteNoteKindName(LiteNoteKind kind);
const char* liteTxKindName(LiteTxKind kind);

struct LiteParseError {
    LiteParseErrorCode code = LiteParseErrorCode::None;
    std::string path;
    std::string message;
};

struct LiteParseIssue {
    std::string path;
    std::string message;
};

// The head of every result: a failed parse holds exactly one issue.
struct LiteParseResult {
    bool ok = false;
    LiteResponseKind kind = LiteResponseKind::Info;
    LiteParseError error;
    std::vector<LiteParseIssue> issues;
};

struct LiteServerInfo {
    std::optional<std::string> chainName;
    std::optional<std::string> version;
    std::optional<std::string> vendor;
    std::optional<std::int64_t> latestBlockHeight;
    std::optional<std::int64_t> difficulty;
    std::optional<std::int64_t> longestChain;
    std::optional<std::int64_t> notarized;
};

// One spendable output; amounts are base units as the backend gives them.
struct LiteNote {
    LiteNoteKind kind = LiteNoteKind::UnspentNote;
    std::string address;
    std::string txid;
    std::optional<std::int64_t> createdInBlock;
    std::uint64_t value = 0;
    bool spent = false;
    bool unconfirmedSpent = false;
    bool pending = false;
    bool spendable = false;
};

struct LiteNotesSnapshot {
    std::vector<LiteNote> unspentNotes;
    std::vector<LiteNote> utxos;
    std::vector<LiteNote> pendingNotes;
    std::vector<LiteNote> pendingUtxos;
};

struct LiteTxOutput {
    std::string address;
    std::int64_t value = 0;
    std::string memo;
};

struct LiteTransaction {
    std::string txid;
    std::int64_t datetime = 0;
    std::optional<std::int64_t> blockHeight;
    bool unconfirmed = false;
    LiteTxKind kind = LiteTxKind::Unknown;
    std::string address;  // receive only
    std::int64_t amount = 0;  // receive: as given; send: the outputs' sum
    std::string memo;     // receive only
    std::optional<std::int64_t> position;  // receive only
    std::vector<LiteTxOutput> outputs;     // send only
};

struct LiteInfoResult : LiteParseResult {
    LiteServerInfo info;
};
struct LiteHeightResult : LiteParseResult {
    std::int64_t height = 0;
};
struct LiteBalanceResult : LiteParseResult {
    std::uint64_t tbalance = 0;
    std::uint64_t zbalance = 0;
    std::uint64_t unconfirmed = 0;
    std::uint64_t verifiedZbalance = 0;
    std::uint64_t spendableZbalance = 0;
};
struct LiteAddressesResult : LiteParseResult {
    std::vector<std::string> zAddresses;
    std::vector<std::string> tAddresses;
};
struct LiteNotesResult : LiteParseResult {
    LiteNotesSnapshot notes;
};
struct LiteTransactionsResult : LiteParseResult {
    std::vector<LiteTransaction> transactions;
};
struct LiteSyncStatusResult : LiteParseResult {
    std::uint64_t syncedBlocks = 0;
    std::uint64_t totalBlocks = 0;
    double progress = 0.0;  // 0..1
    bool complete = false;
};

LiteInfoResult parseLiteInfo(std::string_view text);
LiteHeightResult parseLiteHeight(std::string_view text);
LiteBalanceResult parseLiteBalance(std::string_view text);
LiteAddressesResult parseLiteAddresses(std::string_view text);
LiteNotesResult parseLiteNotes(std::string_view text);
LiteTransactionsResult parseLiteTransactions(std::string_view text);
LiteSyncStatusResult parseLiteSyncStatus(std::string_view text);

// "$.'key'" and "<base>[index]".
std::string liteFieldPath(std::string_view key);
std::string liteIndexPath(std::string_view base, std::uint64_t index);

// A JSON integer in range, or decimal text (leading white space and a sign
// allowed, nothing after the digits); anything else is refused.
std::optional<std::int64_t> asLiteSigned(const nlohmann::json& value);
// The same for unsigned values; negative integers and texts with a minus sign are refused.
std::optional<std::uint64_t> asLiteUnsigned(const nlohmann::json& value);

}  // namespace quorvex::wallet
