/*
 * Turns backend reply texts into typed result records, with one parser for each response kind.
 * Each parser starts a result tagged with its kind, then parses the whole text under a byte cap
 * with the bounded reader. It then checks the shape of the root and reads the fields through
 * shared helpers. Every helper reports faults through failLiteParse, which records a code, a path
 * such as "$.'utxos'[2]" and a message, and the parser stops at the first failure. Integers are
 * accepted as JSON numbers or as decimal strings and are range-checked to 64 bits. Small tables
 * map the enums to their text names.
 */
#include "wallet/lite_parse.h"

#include <algorithm>
#include <array>
#include <limits>

#include <nlohmann/json.hpp>

#include "util/bounded_json.h"

namespace quorvex::wallet {

using json = nlohmann::json;

namespace {

// Far beyond the longest history; nesting is bounded by the shared reader.
constexpr std::size_t kMaxReplyBytes = 256u * 1024u * 1024u;

// Messages shared by the helpers, so that each kind of fault reads the same whichever field it
// hit.
constexpr const char* kNotJson = "response is not valid JSON";
constexpr const char* kExpectedObject = "expected a JSON object";
constexpr const char* kExpectedArray = "expected a JSON array";
constexpr const char* kExpectedString = "expected a string";
constexpr const char* kSignedValue = "expected a signed integer-compatible value";
constexpr const char* kUnsignedValue = "expected an unsigned integer-compatible value";

// Always returns false, so callers can write "return failLiteParse(...)" or use it inside a ||
// chain. The path and message are copied into issues before they are moved into error. Reversing
// those two steps would leave the issue entry with emptied strings.
bool failLiteParse(LiteParseResult& r, LiteParseErrorCode code, std::string path, std::string message) {
    r.ok = false;
    r.issues.push_back({path, message});
    r.error = {code, std::move(path), std::move(message)};
    return false;
}

// Clears any error while leaving the issues list untouched.
void succeed(LiteParseResult& r) {
    r.ok = true;
    r.error = {};
}

// Parses the whole text as one value, or records invalid_json.
bool parseRoot(std::string_view text, LiteParseResult& r, json& root) {
    // The size is checked before parsing, so an oversized text costs no parse. It is reported as
    // invalid JSON at path "$".
    if (text.size() > kMaxReplyBytes) return failLiteParse(r, LiteParseErrorCode::InvalidJson, "$", kNotJson);
    root = util::parseJsonBoundedOrDiscarded(text);
    if (root.is_discarded()) return failLiteParse(r, LiteParseErrorCode::InvalidJson, "$", kNotJson);
    return true;
}

bool requireObject(const json& value, const std::string& path, LiteParseResult& r) {
    // The || makes a non-object record an expected_object failure and yield false.
    return value.is_object() || failLiteParse(r, LiteParseErrorCode::ExpectedObject, path, kExpectedObject);
}

// The field's value, or null when the container is no object, lacks the key or holds null there.
const json* field(const json& container, std::string_view key) {
    // An explicit null is treated like a missing key. Optional fields therefore accept null, and
    // required fields report missing_field for it.
    if (!container.is_object()) return nullptr;
    const auto it = container.find(key);
    if (it == container.end() || it->is_null()) return nullptr;
    return &*it;
}

// Only these six characters count as leading white space.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Decimal text: leading white space, an optional sign, digits, nothing else.
struct DecimalText {
    bool negative = false;
    std::uint64_t magnitude = 0;
};
// Rejects an empty text, a lone sign, trailing white space, a decimal point or any other
// non-digit. For example, " -42" gives negative with magnitude 42, while "+" gives nullopt because
// nothing follows the sign.
std::optional<DecimalText> readDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    DecimalText out;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The magnitude may grow only while magnitude * 10 + digit stays within the maximum, that
        // is while magnitude <= (max - digit) / 10. For example, 1844674407370955161 accepts a
        // final 5, which gives exactly the maximum, but refuses a final 6.
        if (out.magnitude > (kMax - digit) / 10) return std::nullopt;
        out.magnitude = out.magnitude * 10 + digit;
    }
    return out;
}

// A missing or null value gives missing_field. Any non-string value gives invalid_field_type.
bool readRequiredLiteString(const json& obj, std::string_view key, std::string& out, LiteParseResult& r) {
    const json* v = field(obj, key);
    if (!v) return failLiteParse(r, LiteParseErrorCode::MissingField, liteFieldPath(key), "missing required string field");
    if (!v->is_string()) return failLiteParse(r, LiteParseErrorCode::InvalidFieldType, liteFieldPath(key), kExpectedString);
    out = v->get_ref<const std::string&>();
    return true;
}

// When the key is absent or null, out is left untouched, so an unset optional stays unset.
bool readOptionalLiteString(const json& obj, std::string_view key, std::optional<std::string>& out,
                            LiteParseResult& r) {
    const json* v = field(obj, key);
    if (!v) return true;
    if (!v->is_string()) return failLiteParse(r, LiteParseErrorCode::InvalidFieldType, liteFieldPath(key), kExpectedString);
    out = v->get_ref<const std::string&>();
    return true;
}

// Writes into a plain string. When the key is absent, the caller's prior value acts as the
// default, as with "false" for syncing.
bool readOptionalLiteText(const json& obj, std::string_view key, std::string& out, LiteParseResult& r) {
    const json* v = field(obj, key);
    if (!v) return true;
    if (!v->is_string()) return failLiteParse(r, LiteParseErrorCode::InvalidFieldType, liteFieldPath(key), kExpectedString);
    out = v->get_ref<const std::string&>();
    return true;
}

// Both a wrong type and an out-of-range value are reported as invalid_field_value, because
// asLiteSigned does not tell them apart.
bool readRequiredLiteSigned(const json& obj, std::string_view key, std::int64_t& out, LiteParseResult& r) {
    const json* v = field(obj, key);
    if (!v) return failLiteParse(r, LiteParseErrorCode::MissingField, liteFieldPath(key), "missing required integer field");
    const auto n = asLiteSigned(*v);
    if (!n) return failLiteParse(r, LiteParseErrorCode::InvalidFieldValue, liteFieldPath(key), kSignedValue);
    out = *n;
    return true;
}

// An absent or null key leaves out unset. A present value must pass asLiteSigned.
bool readOptionalLiteSigned(const json& obj, std::string_view key, std::optional<std::int64_t>& out,
                            LiteParseResult& r) {
    const json* v = field(obj, key);
    if (!v) return true;
    const auto n = asLiteSigned(*v);
    if (!n) return failLiteParse(r, LiteParseErrorCode::InvalidFieldValue, liteFieldPath(key), kSignedValue);
    out = *n;
    return true;
}

// Accepts only values that asLiteUnsigned takes, so a negative number or a float fails as
// invalid_field_value.
bool readRequiredLiteUnsigned(const json& obj, std::string_view key, std::uint64_t& out, LiteParseResult& r) {
    const json* v = field(obj, key);
    if (!v) {
        return failLiteParse(r, LiteParseErrorCode::MissingField, liteFieldPath(key),
                             "missing required unsigned integer field");
    }
    const auto n = asLiteUnsigned(*v);
    if (!n) return failLiteParse(r, LiteParseErrorCode::InvalidFieldValue, liteFieldPath(key), kUnsignedValue);
    out = *n;
    return true;
}

// An absent or null key leaves out at whatever value the caller set before.
bool readOptionalLiteBool(const json& obj, std::string_view key, bool& out, LiteParseResult& r) {
    const json* v = field(obj, key);
    if (!v) return true;
    if (!v->is_boolean()) {
        return failLiteParse(r, LiteParseErrorCode::InvalidFieldType, liteFieldPath(key), "expected a boolean");
    }
    out = v->get<bool>();
    return true;
}

// The array field, or a recorded failure (missing with the given message, or not an array).
const json* arrayField(const json& obj, std::string_view key, const char* missing, LiteParseResult& r) {
    // Returns nullptr only after recording a failure. The caller just checks for null.
    const json* v = field(obj, key);
    if (!v) {
        failLiteParse(r, LiteParseErrorCode::MissingField, liteFieldPath(key), missing);
        return nullptr;
    }
    if (!v->is_array()) {
        failLiteParse(r, LiteParseErrorCode::ExpectedArray, liteFieldPath(key), kExpectedArray);
        return nullptr;
    }
    return v;
}

// out is cleared before reading. On a bad item it keeps the items read before it, and the path
// names that item, e.g. "$.'z_addresses'[3]".
bool readRequiredLiteStringArray(const json& obj, std::string_view key, std::vector<std::string>& out,
                                 LiteParseResult& r) {
    const json* array = arrayField(obj, key, "missing required array field", r);
    if (!array) return false;
    out.clear();
    out.reserve(array->size());
    const std::string path = liteFieldPath(key);
    for (std::size_t i = 0; i < array->size(); ++i) {
        const json& item = (*array)[i];
        if (!item.is_string()) {
            return failLiteParse(r, LiteParseErrorCode::InvalidFieldType, liteIndexPath(path, i),
                                 "expected a string array item");
        }
        out.push_back(item.get<std::string>());
    }
    return true;
}

// Each element must be an object with a string address, a string txid and an unsigned value. The
// block and the two spent flags are optional.
bool readLiteNoteArray(const json& obj, std::string_view key, LiteNoteKind kind, std::vector<LiteNote>& out,
                       LiteParseResult& r) {
    const json* array = arrayField(obj, key, "missing required spendable output array", r);
    if (!array) return false;
    out.clear();
    out.reserve(array->size());
    const std::string path = liteFieldPath(key);
    // The pending state comes only from the array's kind, never from the element.
    const bool pending = kind == LiteNoteKind::PendingNote || kind == LiteNoteKind::PendingUtxo;
    for (std::size_t i = 0; i < array->size(); ++i) {
        const json& e = (*array)[i];
        if (!requireObject(e, liteIndexPath(path, i), r)) return false;
        LiteNote note;
        note.kind = kind;
        note.pending = pending;
        if (!readRequiredLiteString(e, "address", note.address, r) ||
            !readRequiredLiteString(e, "created_in_txid", note.txid, r) ||
            !readOptionalLiteSigned(e, "created_in_block", note.createdInBlock, r) ||
            !readRequiredLiteUnsigned(e, "value", note.value, r) || !readOptionalLiteBool(e, "spent", note.spent, r) ||
            !readOptionalLiteBool(e, "unconfirmed_spent", note.unconfirmedSpent, r)) {
            return false;
        }
        // For example, a confirmed note with spent absent and unconfirmed_spent true is not
        // spendable. Notes from the pending arrays are never spendable.
        note.spendable = !note.pending && !note.spent && !note.unconfirmedSpent;
        out.push_back(std::move(note));
    }
    return true;
}

// A present, non-null outgoing_metadata makes the transaction a send, and its outputs supply the
// amount. Otherwise it is a receive, which needs its own address and amount.
bool readTransaction(const json& e, const std::string& elementPath, LiteTransaction& tx, LiteParseResult& r) {
    if (!requireObject(e, elementPath, r)) return false;
    if (!readRequiredLiteString(e, "txid", tx.txid, r) || !readRequiredLiteSigned(e, "datetime", tx.datetime, r) ||
        !readOptionalLiteSigned(e, "block_height", tx.blockHeight, r) ||
        !readOptionalLiteBool(e, "unconfirmed", tx.unconfirmed, r)) {
        return false;
    }
    if (const json* outgoing = field(e, "outgoing_metadata")) {
        const std::string listPath = elementPath + ".outgoing_metadata";
        if (!outgoing->is_array()) return failLiteParse(r, LiteParseErrorCode::ExpectedArray, listPath, kExpectedArray);
        tx.kind = LiteTxKind::Send;
        // Each output's value is added onto tx.amount. For example, outputs of 300 and 200 add
        // 500.
        tx.outputs.reserve(outgoing->size());
        for (std::size_t j = 0; j < outgoing->size(); ++j) {
            const json& entry = (*outgoing)[j];
            if (!requireObject(entry, liteIndexPath(listPath, j), r)) return false;
            LiteTxOutput out;
            if (!readRequiredLiteString(entry, "address", out.address, r) ||
                !readRequiredLiteSigned(entry, "value", out.value, r) ||
                !readOptionalLiteText(entry, "memo", out.memo, r)) {
                return false;
            }
            // A send's amount is negated where it is shown, and the one value
            // without a positive twin would overflow there: INT64_MIN is no
            // output value, nor a sum; a sum beyond 64 bits is refused, never
            // wrapped.
            if (out.value == std::numeric_limits<std::int64_t>::min() ||
                __builtin_add_overflow(tx.amount, out.value, &tx.amount) ||
                tx.amount == std::numeric_limits<std::int64_t>::min())
                return failLiteParse(r, LiteParseErrorCode::InvalidFieldValue, liteFieldPath("value"), kSignedValue);
            tx.outputs.push_back(std::move(out));
        }
        return true;
    }
    // A receive stops at its first bad field through the short-circuiting && chain.
    tx.kind = LiteTxKind::Receive;
    return readRequiredLiteString(e, "address", tx.address, r) && readRequiredLiteSigned(e, "amount", tx.amount, r) &&
           readOptionalLiteText(e, "memo", tx.memo, r) && readOptionalLiteSigned(e, "position", tx.position, r);
}

// Gives every parser a result already tagged with its kind, whether the parse later succeeds or
// fails.
template <typename Result>
Result start(LiteResponseKind kind) {
    Result r;
    r.kind = kind;
    return r;
}

// Any value outside 0..N-1, including a negative one, maps to "unknown". Table order must follow
// the enumerator order.
template <std::size_t N>
const char* nameIn(const std::array<const char*, N>& names, std::int32_t value) {
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[static_cast<std::size_t>(value)] : "unknown";
}

}  // namespace

// Indices follow LiteResponseKind's enumerator order, so the table must stay in step with the
// enum.
const char* liteResponseKindName(LiteResponseKind kind) {
    static constexpr std::array<const char*, 7> kNames = {"info",  "height", "balance",   "addresses",
                                                          "list", "notes",  "syncstatus"};
    return nameIn(kNames, static_cast<std::int32_t>(kind));
}

// The names follow LiteParseErrorCode's order, from None at index 0 to InvalidFieldValue.
const char* liteParseErrorCodeName(LiteParseErrorCode code) {
    static constexpr std::array<const char*, 7> kNames = {"none",          "invalid_json",       "expected_object",
                                                          "expected_array", "missing_field",     "invalid_field_type",
                                                          "invalid_field_value"};
    return nameIn(kNames, static_cast<std::int32_t>(code));
}

const char* liteNoteKindName(LiteNoteKind kind) {
    // The order matches LiteNoteKind: UnspentNote, Utxo, PendingNote, PendingUtxo.
    static constexpr std::array<const char*, 4> kNames = {"unspent_note", "utxo", "pending_note", "pending_utxo"};
    return nameIn(kNames, static_cast<std::int32_t>(kind));
}

const char* liteTxKindName(LiteTxKind kind) {
    // Unknown, or any value outside the listed cases, falls through to "unknown".
    switch (kind) {
        case LiteTxKind::Send: return "send";
        case LiteTxKind::Receive: return "receive";
        case LiteTxKind::Unknown: break;
    }
    return "unknown";
}

// For example, the key "value" gives "$.'value'".
std::string liteFieldPath(std::string_view key) { return "$.'" + std::string(key) + "'"; }

// For example, the base "$.'utxos'" with index 2 gives "$.'utxos'[2]".
std::string liteIndexPath(std::string_view base, std::uint64_t index) {
    return std::string(base) + "[" + std::to_string(index) + "]";
}

// Unsigned JSON numbers are tested first, and any above INT64_MAX is refused. Other integer
// numbers are taken as they are. Floats, booleans, null, arrays and objects are refused. Strings
// go through readDecimal.
std::optional<std::int64_t> asLiteSigned(const json& value) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > kMax) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_string()) return std::nullopt;
    const auto d = readDecimal(value.get_ref<const std::string&>());
    if (!d) return std::nullopt;
    if (!d->negative) {
        if (d->magnitude > kMax) return std::nullopt;
        return static_cast<std::int64_t>(d->magnitude);
    }
    // A negative value may reach 2^63. "-9223372036854775808" is accepted, while
    // "-9223372036854775809" is refused.
    if (d->magnitude > kMax + 1) return std::nullopt;
    // Two's complement: -(2^63) is the one magnitude without a positive twin.
    return static_cast<std::int64_t>(0 - d->magnitude);
}

// Unsigned JSON numbers pass as they are. Strings must be non-negative decimal text, so "-0" is
// refused because its sign is read as negative.
std::optional<std::uint64_t> asLiteUnsigned(const json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (!value.is_string()) return std::nullopt;  // negative integers, floats, booleans, null, arrays, objects
    const auto d = readDecimal(value.get_ref<const std::string&>());
    if (!d || d->negative) return std::nullopt;
    return d->magnitude;
}

// All fields are read as optional, stopping at the first bad one. latest_block_height is then
// demanded separately, so a reply lacking it fails with its own message.
LiteInfoResult parseLiteInfo(std::string_view text) {
    auto r = start<LiteInfoResult>(LiteResponseKind::Info);
    json root;
    if (!parseRoot(text, r, root) || !requireObject(root, "$", r)) return r;
    LiteServerInfo& info = r.info;
    if (!readOptionalLiteString(root, "chain_name", info.chainName, r) ||
        !readOptionalLiteString(root, "version", info.version, r) ||
        !readOptionalLiteString(root, "vendor", info.vendor, r) ||
        !readOptionalLiteSigned(root, "latest_block_height", info.latestBlockHeight, r) ||
        !readOptionalLiteSigned(root, "difficulty", info.difficulty, r) ||
        !readOptionalLiteSigned(root, "longestchain", info.longestChain, r) ||
        !readOptionalLiteSigned(root, "notarized", info.notarized, r)) {
        return r;
    }
    if (!info.latestBlockHeight) {
        failLiteParse(r, LiteParseErrorCode::MissingField, liteFieldPath("latest_block_height"),
                      "info response is missing latest_block_height");
        return r;
    }
    succeed(r);
    return r;
}

// A bare root value is tried first, so both 1500 and "1500" succeed. An object is then searched in
// key order, and the first present, non-null key decides. A bad value there fails without trying
// the later keys.
LiteHeightResult parseLiteHeight(std::string_view text) {
    auto r = start<LiteHeightResult>(LiteResponseKind::Height);
    json root;
    if (!parseRoot(text, r, root)) return r;
    if (const auto bare = asLiteSigned(root)) {
        r.height = *bare;
        succeed(r);
        return r;
    }
    if (!requireObject(root, "$", r)) return r;
    for (const char* key : {"height", "latest_block_height", "block_height"}) {
        const json* v = field(root, key);
        if (!v) continue;
        const auto n = asLiteSigned(*v);
        if (!n) {
            failLiteParse(r, LiteParseErrorCode::InvalidFieldValue, liteFieldPath(key),
                          "height field is not an integer-compatible value");
            return r;
        }
        r.height = *n;
        succeed(r);
        return r;
    }
    failLiteParse(r, LiteParseErrorCode::MissingField, "$", "height response has no recognized height field");
    return r;
}

// All five balances are required and unsigned, so a negative or missing balance fails the whole
// reply.
LiteBalanceResult parseLiteBalance(std::string_view text) {
    auto r = start<LiteBalanceResult>(LiteResponseKind::Balance);
    json root;
    if (!parseRoot(text, r, root) || !requireObject(root, "$", r)) return r;
    if (readRequiredLiteUnsigned(root, "tbalance", r.tbalance, r) &&
        readRequiredLiteUnsigned(root, "zbalance", r.zbalance, r) &&
        readRequiredLiteUnsigned(root, "unconfirmed", r.unconfirmed, r) &&
        readRequiredLiteUnsigned(root, "verified_zbalance", r.verifiedZbalance, r) &&
        readRequiredLiteUnsigned(root, "spendable_zbalance", r.spendableZbalance, r)) {
        succeed(r);
    }
    return r;
}

// The z_addresses list is read first, and a fault there leaves t_addresses unread.
LiteAddressesResult parseLiteAddresses(std::string_view text) {
    auto r = start<LiteAddressesResult>(LiteResponseKind::Addresses);
    json root;
    if (!parseRoot(text, r, root) || !requireObject(root, "$", r)) return r;
    if (readRequiredLiteStringArray(root, "z_addresses", r.zAddresses, r) &&
        readRequiredLiteStringArray(root, "t_addresses", r.tAddresses, r)) {
        succeed(r);
    }
    return r;
}

// The four arrays are read in order. A failure stops the reading and leaves the later lists
// untouched.
LiteNotesResult parseLiteNotes(std::string_view text) {
    auto r = start<LiteNotesResult>(LiteResponseKind::Notes);
    json root;
    if (!parseRoot(text, r, root) || !requireObject(root, "$", r)) return r;
    LiteNotesSnapshot& n = r.notes;
    if (readLiteNoteArray(root, "unspent_notes", LiteNoteKind::UnspentNote, n.unspentNotes, r) &&
        readLiteNoteArray(root, "utxos", LiteNoteKind::Utxo, n.utxos, r) &&
        readLiteNoteArray(root, "pending_notes", LiteNoteKind::PendingNote, n.pendingNotes, r) &&
        readLiteNoteArray(root, "pending_utxos", LiteNoteKind::PendingUtxo, n.pendingUtxos, r)) {
        succeed(r);
    }
    return r;
}

LiteTransactionsResult parseLiteTransactions(std::string_view text) {
    auto r = start<LiteTransactionsResult>(LiteResponseKind::List);
    json root;
    if (!parseRoot(text, r, root)) return r;
    if (!root.is_array()) {
        failLiteParse(r, LiteParseErrorCode::ExpectedArray, "$", kExpectedArray);
        return r;
    }
    r.transactions.reserve(root.size());
    for (std::size_t i = 0; i < root.size(); ++i) {
        LiteTransaction tx;
        if (!readTransaction(root[i], "$[" + std::to_string(i) + "]", tx, r)) return r;
        r.transactions.push_back(std::move(tx));
    }
    succeed(r);
    return r;
}

// syncing must be a string when present. Only "true" or "1" means a sync is running, so a JSON
// boolean true fails as invalid_field_type. An absent syncing field reads as complete.
LiteSyncStatusResult parseLiteSyncStatus(std::string_view text) {
    auto r = start<LiteSyncStatusResult>(LiteResponseKind::SyncStatus);
    json root;
    if (!parseRoot(text, r, root) || !requireObject(root, "$", r)) return r;
    std::string syncing = "false";
    if (!readOptionalLiteText(root, "syncing", syncing, r)) return r;
    if (syncing == "true" || syncing == "1") {
        if (!readRequiredLiteUnsigned(root, "synced_blocks", r.syncedBlocks, r) ||
            !readRequiredLiteUnsigned(root, "total_blocks", r.totalBlocks, r)) {
            return r;
        }
        r.complete = false;
        // For example, 250 synced of 1000 gives 0.25. Synced counts above the total are capped at
        // 1.0, and a total of 0 gives 0.
        r.progress = r.totalBlocks == 0
                         ? 0.0
                         : std::min(1.0, static_cast<double>(r.syncedBlocks) / static_cast<double>(r.totalBlocks));
    } else {
        // When no sync is running, the block counts are zeroed and progress is reported as full.
        r.complete = true;
        r.syncedBlocks = 0;
        r.totalBlocks = 0;
        r.progress = 1.0;
    }
    succeed(r);
    return r;
}

}  // namespace quorvex::wallet
