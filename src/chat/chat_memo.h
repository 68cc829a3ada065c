#pragma once
// The VelmoraChat memo format. One chat message travels in the memos of one
// shielded transaction to the peer: a header memo (a small JSON object) and a
// payload memo (the sealed message in hex, or a contact request's plain
// introduction). This is the reader that pairs and checks the memos of a
// received transaction, and the composer that writes the two memos of an
// outgoing message. Pure computation: nothing throws, logs or keeps state.
#include "chat/chat_crypto.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::chat {

// The most bytes one memo field holds.
inline constexpr std::size_t kMaxMemoBytes = 512;
// The longest message text whose sealed payload still fits one memo.
inline constexpr std::size_t kMaxMessageTextBytes = kMaxMemoBytes / 2 - kCiphertextOverhead;

enum class ChatMemoKind : int { Memo = 0, Cont = 1 };
const char* chatMemoKindName(ChatMemoKind kind);

enum class ChatParseError : int { InvalidHeader = 0, MissingPayload = 1, DuplicateHeader = 2, OversizedMemo = 3 };
const char* chatParseErrorName(ChatParseError error);

// One memo of a received transaction.
struct ChatMemo {
    std::uint64_t position = 0;  // output position of the note that carried it
    std::string text;
};

// The chat memos of one transaction.
struct ChatMemoBatch {
    std::string txid;
    std::vector<ChatMemo> memos;
};

struct ChatHeader {
    std::int32_t number = 0;   // "h"
    std::int32_t version = 0;  // "v"
    std::string replyAddress;  // "z"
    std::string cid;
    ChatMemoKind kind = ChatMemoKind::Memo;  // "t"
    std::string streamHeader;  // "e", as received
    std::string publicKey;     // "p", as received
    std::int64_t timestamp = 0;  // "ts"; 0 when absent

    bool operator==(const ChatHeader&) const = default;
};

struct ChatHeaderResult {
    bool ok = false;
    ChatHeader header;  // all empty or zero unless ok
    std::string error;  // empty when ok
};

struct PairedChatMemo {
    ChatHeader header;
    std::uint64_t headerPosition = 0;
    std::uint64_t payloadPosition = 0;
    std::string payload;
};

struct ChatParseIssue {
    ChatParseError kind = ChatParseError::InvalidHeader;
    std::uint64_t position = 0;  // the memo the issue is about
    std::string text;

    bool operator==(const ChatParseIssue&) const = default;
};

struct ChatMemoPairing {
    std::vector<PairedChatMemo> messages;
    std::vector<ChatParseIssue> issues;
    std::uint64_t ignoredMemos = 0;  // neither a header nor a used payload
};

// One chat message read from a received transaction.
struct IncomingChatMemo {
    std::string txid;
    ChatMemoKind kind = ChatMemoKind::Memo;
    std::string cid;
    std::string replyAddress;
    std::uint64_t payloadPosition = 0;
    std::string publicKey;
    std::string streamHeader;
    std::string payload;
    std::int64_t timestamp = 0;

    bool operator==(const IncomingChatMemo&) const = default;
};

struct ChatParseResult {
    std::vector<IncomingChatMemo> messages;
    std::vector<ChatParseIssue> issues;  // texts are the kinds' names
    std::uint64_t ignoredMemos = 0;
};

// The memos of one outgoing message.
struct OutgoingChatMemos {
    std::string recipient;  // the z-address the transaction pays
    std::string header;     // header memo text
    std::string payload;    // payload memo text

    bool operator==(const OutgoingChatMemos&) const = default;
};

// One output of the sending transaction.
struct ChatMemoOutput {
    std::string address;
    std::string memo;  // as handed to the sending layer

    bool operator==(const ChatMemoOutput&) const = default;
};

enum class ChatComposeError : int {
    Ok = 0,
    EmptyText = 1,
    MissingField = 2,
    BadPeerKey = 3,
    TextLooksLikeHeader = 4,
    EncryptFailed = 5,
    MemoTooLarge = 6,
};

// Every character a hexadecimal digit of either case (true for "").
bool isHexString(std::string_view text);

// The header parser's member readers. A missing member (or a value that is
// not an object) gives "missing field: <key>", a member of another type
// "field is not an integer: <key>" or "field is not a string: <key>". The
// integer reader takes signed and unsigned JSON integers, keeping the low 32
// bits; 1.0 is not an integer.
bool readIntField(const nlohmann::json& value, const std::string& key, std::int32_t& out, std::string& error);
bool readStringField(const nlohmann::json& value, const std::string& key, std::string& out, std::string& error);

ChatHeaderResult parseChatHeader(std::string_view memo);
// Pairs header and payload memos in position order (equal positions keep
// their input order); at most one header and one payload wait at a time.
ChatMemoPairing pairChatMemos(const std::vector<ChatMemo>& memos);
ChatParseResult parseChatMemos(const ChatMemoBatch& batch);

// Compact JSON, members in byte order of their keys (cid, e, h, p, t, ts, v,
// z), "ts" only when above 0, raw UTF-8.
std::string composeChatHeader(const std::string& replyAddress, const std::string& cid, const std::string& type,
                              const std::string& streamHeaderHex, const std::string& publicKeyHex,
                              std::int64_t timestamp);
// The sealed message to recipient; out is set only on Ok.
ChatComposeError composeChatMessage(const ChatIdentity& identity, const std::string& ownPublicKeyHex,
                                    const std::string& replyAddress, const std::string& peerPublicKeyHex,
                                    const std::string& recipient, const std::string& cid, const std::string& text,
                                    OutgoingChatMemos& out);
// A contact request: its text travels unsealed; out is set only on Ok.
ChatComposeError composeContactRequest(const std::string& ownPublicKeyHex, const std::string& replyAddress,
                                       const std::string& recipient, const std::string& cid, const std::string& text,
                                       OutgoingChatMemos& out);
// The two outputs of the sending transaction, the header's first; with
// utf8Prefix each memo begins "utf8:" (the full node's memo form).
std::array<ChatMemoOutput, 2> encodeMemoText(const OutgoingChatMemos& memos, bool utf8Prefix);

}  // namespace quorvex::chat
