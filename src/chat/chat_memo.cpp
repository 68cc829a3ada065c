/*
 * Turns the memos of one transaction into chat messages, and builds the memo pair for sending one.
 * An incoming message is a JSON header memo starting with '{' paired with a payload memo: hex
 * ciphertext for a Memo header, plain text for a Cont contact request. parseChatHeader validates
 * one header; pairChatMemos walks the memos in position order, holding at most one pending header
 * and one early payload; parseChatMemos copies the pairs into IncomingChatMemo records tagged with
 * the transaction id. The compose functions go the other way, producing a header and payload in
 * the form the pairing accepts, which encodeMemoText then addresses to the recipient.
 */
#include "chat/chat_memo.h"

#include "util/bounded_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <exception>
#include <optional>

namespace quorvex::chat {

namespace {

using json = nlohmann::json;

// Shared by header parsing and pairing, so both report an oversized memo with the same text.
constexpr const char* kOversizedText = "memo exceeds VelmoraChat memo byte limit";

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A result carrying only the error text; every other field keeps its default.
ChatHeaderResult headerFailure(std::string error) {
    ChatHeaderResult r;
    r.error = std::move(error);
    return r;
}

// Whether a payload memo can carry the message a header announces.
bool suits(const ChatHeader& header, const std::string& payload) {
    // An empty or oversized payload never pairs with any header.
    if (payload.empty() || payload.size() > kMaxMemoBytes) return false;
    // A Memo payload is ciphertext hex with an even number of digits, at least two, so "abc" fails
    // on its odd length. A Cont payload may be any text except one that would itself be read as a
    // header.
    if (header.kind == ChatMemoKind::Memo)
        return payload.size() % 2 == 0 && payload.size() >= 2 && isHexString(payload);
    return payload.front() != '{';
}

// A parsed header waiting for its payload, kept with its position for issue reports.
struct PendingHeader {
    ChatHeader header;
    std::uint64_t position = 0;
};

// A non-header memo that came before any header; at most one is kept.
struct PendingPayload {
    std::uint64_t position = 0;
    std::string text;
};

}  // namespace

const char* chatMemoKindName(ChatMemoKind kind) {
    switch (kind) {
    case ChatMemoKind::Memo: return "Memo";
    case ChatMemoKind::Cont: return "Cont";
    }
    return "Unknown";
}

const char* chatParseErrorName(ChatParseError error) {
    switch (error) {
    case ChatParseError::InvalidHeader: return "InvalidHeader";
    case ChatParseError::MissingPayload: return "MissingPayload";
    case ChatParseError::DuplicateHeader: return "DuplicateHeader";
    case ChatParseError::OversizedMemo: return "OversizedMemo";
    }
    return "Unknown";
}

// Empty text counts as hex, so callers check length separately.
bool isHexString(std::string_view text) { return std::all_of(text.begin(), text.end(), isHexDigit); }

// A non-object value is reported the same way as a missing key.
bool readIntField(const json& value, const std::string& key, std::int32_t& out, std::string& error) {
    const auto it = value.is_object() ? value.find(key) : value.end();
    if (!value.is_object() || it == value.end()) {
        error = "missing field: " + key;
        return false;
    }
    // Unsigned is tested first because the library also counts unsigned numbers as integers. Both
    // branches keep the low 32 bits in two's complement, e.g. 4294967295 reads as -1.
    if (it->is_number_unsigned()) {
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(it->get<std::uint64_t>()));
    } else if (it->is_number_integer()) {
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(it->get<std::int64_t>())));
    } else {
        error = "field is not an integer: " + key;
        return false;
    }
    return true;
}

bool readStringField(const json& value, const std::string& key, std::string& out, std::string& error) {
    const auto it = value.is_object() ? value.find(key) : value.end();
    if (!value.is_object() || it == value.end()) {
        error = "missing field: " + key;
        return false;
    }
    if (!it->is_string()) {
        error = "field is not a string: " + key;
        return false;
    }
    out = it->get<std::string>();
    return true;
}

ChatHeaderResult parseChatHeader(std::string_view memo) {
    // The cheap checks come first: a memo that is empty, over the byte limit or not starting with
    // '{' never reaches the JSON parser.
    if (memo.empty()) return headerFailure("empty memo");
    if (memo.size() > kMaxMemoBytes) return headerFailure(kOversizedText);
    if (memo.front() != '{') return headerFailure("memo is not a VelmoraChat header JSON object");
    json doc;
    try {
        // An exception from the bounded parser becomes the error text instead of leaving this
        // function.
        doc = util::parseJsonBounded(memo);
    } catch (const std::exception& e) {
        return headerFailure(std::string("invalid JSON: ") + e.what());
    }

    ChatHeader h;
    std::string type;
    std::string error;
    // The fields are read in this order, and the first missing or mistyped one stops parsing with
    // its message; all seven are required, including e for a contact request.
    if (!readIntField(doc, "h", h.number, error) || !readIntField(doc, "v", h.version, error) ||
        !readStringField(doc, "z", h.replyAddress, error) || !readStringField(doc, "cid", h.cid, error) ||
        !readStringField(doc, "t", type, error) || !readStringField(doc, "e", h.streamHeader, error) ||
        !readStringField(doc, "p", h.publicKey, error)) {
        return headerFailure(std::move(error));
    }
    // ts is optional: when it is absent or not an integer, the default timestamp stays; an
    // unsigned value is read as uint64 and then cast.
    if (const auto ts = doc.find("ts"); ts != doc.end() && ts->is_number_integer()) {
        h.timestamp = ts->is_number_unsigned() ? static_cast<std::int64_t>(ts->get<std::uint64_t>())
                                               : ts->get<std::int64_t>();
    }
    // The number must be at least 1, and only version 0 is accepted.
    if (h.number < 1) return headerFailure("header number must be positive");
    if (h.version != 0) return headerFailure("unsupported VelmoraChat version");
    if (h.replyAddress.empty()) return headerFailure("reply z-address is empty");
    if (h.cid.empty()) return headerFailure("conversation id is empty");
    if (type == "Memo") h.kind = ChatMemoKind::Memo;
    else if (type == "Cont") h.kind = ChatMemoKind::Cont;
    else return headerFailure("unknown VelmoraChat header type");
    // p must be 64 hex digits, the hex form of a 32-byte key.
    if (h.publicKey.size() != 2 * kChatKeyBytes || !isHexString(h.publicKey))
        return headerFailure("public key must be 32 bytes encoded as hex");
    // A contact request carries an empty stream header, while a Memo needs exactly 48 hex digits,
    // matching what the compose functions write.
    if (h.kind == ChatMemoKind::Cont && !h.streamHeader.empty())
        return headerFailure("contact request header must not include a secretstream header");
    if (h.kind == ChatMemoKind::Memo && (h.streamHeader.size() != 2 * kStreamHeaderBytes || !isHexString(h.streamHeader)))
        return headerFailure("message header must include a 24 byte secretstream header encoded as hex");
    ChatHeaderResult ok;
    ok.ok = true;
    ok.header = std::move(h);
    return ok;
}

ChatMemoPairing pairChatMemos(const std::vector<ChatMemo>& memos) {
    // Pointers are sorted so the input stays unchanged; stable_sort keeps memos with equal
    // positions in input order.
    std::vector<const ChatMemo*> ordered;
    ordered.reserve(memos.size());
    for (const ChatMemo& m : memos) ordered.push_back(&m);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ChatMemo* a, const ChatMemo* b) { return a->position < b->position; });

    ChatMemoPairing out;
    std::optional<PendingHeader> header;
    std::optional<PendingPayload> payload;
    // Moves the pending header into a new message and clears it; the payload text is copied.
    const auto emit = [&](std::uint64_t position, const std::string& text) {
        out.messages.push_back(PairedChatMemo{std::move(header->header), header->position, position, text});
        header.reset();
    };

    for (const ChatMemo* memo : ordered) {
        const std::string& text = memo->text;
        // An oversized memo becomes an issue and is not counted as ignored.
        if (text.size() > kMaxMemoBytes) {
            out.issues.push_back({ChatParseError::OversizedMemo, memo->position, kOversizedText});
            continue;
        }
        if (text.empty()) {
            ++out.ignoredMemos;
            continue;
        }
        // Any memo starting with '{' is treated as a header attempt; an invalid one is reported
        // and leaves a pending header waiting.
        if (text.front() == '{') {
            ChatHeaderResult parsed = parseChatHeader(text);
            if (!parsed.ok) {
                out.issues.push_back({ChatParseError::InvalidHeader, memo->position, std::move(parsed.error)});
                continue;
            }
            // A second valid header before any payload reports both, DuplicateHeader at the new
            // position and MissingPayload at the old one, and then the new header replaces the
            // old.
            if (header) {
                out.issues.push_back({ChatParseError::DuplicateHeader, memo->position,
                                      "encountered another VelmoraChat header before a payload"});
                out.issues.push_back({ChatParseError::MissingPayload, header->position,
                                      "header did not have a matching payload memo"});
            }
            header = PendingHeader{std::move(parsed.header), memo->position};
            // A payload that came before any header pairs with the first valid header it suits,
            // e.g. a payload at 0 and a header at 1 give a message whose payload position precedes
            // its header's.
            if (payload && suits(header->header, payload->text)) {
                emit(payload->position, payload->text);
                payload.reset();
            }
            continue;
        }
        // With a header pending, a payload that does not suit it is ignored and the header keeps
        // waiting.
        if (header) {
            if (suits(header->header, text)) emit(memo->position, text);
            else ++out.ignoredMemos;
        } else if (payload) {
            ++out.ignoredMemos;
        } else {
            payload = PendingPayload{memo->position, text};
        }
    }
    // At the end, a leftover header becomes a MissingPayload issue and a leftover early payload
    // counts as one more ignored memo.
    if (header) {
        out.issues.push_back(
            {ChatParseError::MissingPayload, header->position, "header did not have a matching payload memo"});
    }
    if (payload) ++out.ignoredMemos;
    return out;
}

ChatParseResult parseChatMemos(const ChatMemoBatch& batch) {
    ChatParseResult result;
    // Without a transaction id nothing is paired and the result stays empty.
    if (batch.txid.empty()) return result;
    ChatMemoPairing pairing = pairChatMemos(batch.memos);
    result.ignoredMemos = pairing.ignoredMemos;
    for (const ChatParseIssue& issue : pairing.issues)
        result.issues.push_back({issue.kind, issue.position, chatParseErrorName(issue.kind)});
    result.messages.reserve(pairing.messages.size());
    for (PairedChatMemo& m : pairing.messages) {
        IncomingChatMemo in;
        in.txid = batch.txid;
        in.kind = m.header.kind;
        in.cid = std::move(m.header.cid);
        in.replyAddress = std::move(m.header.replyAddress);
        in.payloadPosition = m.payloadPosition;
        in.publicKey = std::move(m.header.publicKey);
        in.streamHeader = std::move(m.header.streamHeader);
        in.payload = std::move(m.payload);
        in.timestamp = m.header.timestamp;
        result.messages.push_back(std::move(in));
    }
    return result;
}

// The header always carries h 1 and v 0, which pass parseChatHeader's checks for a positive number
// and version 0.
std::string composeChatHeader(const std::string& replyAddress, const std::string& cid, const std::string& type,
                              const std::string& streamHeaderHex, const std::string& publicKeyHex,
                              std::int64_t timestamp) {
    // The library's object keeps its keys sorted by bytes.
    json header = {{"h", 1}, {"v", 0}, {"z", replyAddress}, {"cid", cid}, {"t", type}, {"e", streamHeaderHex},
                   {"p", publicKeyHex}};
    // ts is written only for a positive time; otherwise parseChatHeader keeps its default
    // timestamp.
    if (timestamp > 0) header["ts"] = timestamp;
    // Compact output that keeps non-ASCII as UTF-8; invalid UTF-8 in any field is replaced instead
    // of throwing.
    return header.dump(-1, ' ', false, json::error_handler_t::replace);
}

ChatComposeError composeChatMessage(const ChatIdentity& identity, const std::string& ownPublicKeyHex,
                                    const std::string& replyAddress, const std::string& peerPublicKeyHex,
                                    const std::string& recipient, const std::string& cid, const std::string& text,
                                    OutgoingChatMemos& out) {
    if (text.empty()) return ChatComposeError::EmptyText;
    if (ownPublicKeyHex.empty() || replyAddress.empty() || recipient.empty() || cid.empty())
        return ChatComposeError::MissingField;
    // Only the length is checked here; a key of the right length that is not hex fails inside
    // encryption and comes back as EncryptFailed.
    if (peerPublicKeyHex.size() != 2 * kChatKeyBytes) return ChatComposeError::BadPeerKey;
    std::string streamHeader;
    std::string ciphertext;
    if (encryptChatMessage(identity, peerPublicKeyHex, text, streamHeader, ciphertext) != ChatCryptoError::Ok)
        return ChatComposeError::EncryptFailed;
    std::string header = composeChatHeader(replyAddress, cid, "Memo", streamHeader, ownPublicKeyHex,
                                           static_cast<std::int64_t>(std::time(nullptr)));
    // The payload is the ciphertext as hex, two digits per byte, so a text of n bytes gives 2n+34
    // bytes of memo; the limit is checked on the finished strings.
    if (header.size() > kMaxMemoBytes || ciphertext.size() > kMaxMemoBytes) return ChatComposeError::MemoTooLarge;
    out = OutgoingChatMemos{recipient, std::move(header), std::move(ciphertext)};
    return ChatComposeError::Ok;
}

ChatComposeError composeContactRequest(const std::string& ownPublicKeyHex, const std::string& replyAddress,
                                       const std::string& recipient, const std::string& cid, const std::string& text,
                                       OutgoingChatMemos& out) {
    if (text.empty()) return ChatComposeError::EmptyText;
    // A contact request's text is sent unencrypted as the payload, so text starting with '{' is
    // refused, since pairChatMemos would take it for a header.
    if (text.front() == '{') return ChatComposeError::TextLooksLikeHeader;
    if (ownPublicKeyHex.empty() || replyAddress.empty() || recipient.empty() || cid.empty())
        return ChatComposeError::MissingField;
    // The empty stream header matches the rule parseChatHeader keeps for Cont.
    std::string header =
        composeChatHeader(replyAddress, cid, "Cont", "", ownPublicKeyHex, static_cast<std::int64_t>(std::time(nullptr)));
    if (header.size() > kMaxMemoBytes || text.size() > kMaxMemoBytes) return ChatComposeError::MemoTooLarge;
    out = OutgoingChatMemos{recipient, std::move(header), text};
    return ChatComposeError::Ok;
}

// Returns the header first and then the payload, both with the same prefix when utf8Prefix is set.
std::array<ChatMemoOutput, 2> encodeMemoText(const OutgoingChatMemos& memos, bool utf8Prefix) {
    const std::string prefix = utf8Prefix ? "utf8:" : "";
    return {ChatMemoOutput{memos.recipient, prefix + memos.header},
            ChatMemoOutput{memos.recipient, prefix + memos.payload}};
}

}  // namespace quorvex::chat
