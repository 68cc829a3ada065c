// The VelmoraChat memo format: the header reader, the pairing of header and
// payload memos, and the composers, down to a message read back and opened.
#include "chat/chat_memo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace quorvex::chat {
namespace {

using json = nlohmann::json;

// 64 hex digits, the 32-byte public key length the reader demands in "p".
const std::string kKey(64, 'b');
// 48 hex digits, the 24-byte stream header length that a Memo header must carry in "e".
const std::string kStream(48, 'c');

// A header the reader accepts: version 0, type Memo and every required member filled. The tests
// build their broken variants from copies of it.
json memoHeader() {
    return {{"h", 1}, {"v", 0}, {"z", "zs1reply"}, {"cid", "c1"}, {"t", "Memo"}, {"e", kStream}, {"p", kKey}};
}

// The contact-request variant has type Cont and an empty "e". The reader requires the member but
// refuses a Cont header that carries a stream header.
json contHeader() {
    json h = memoHeader();
    h["t"] = "Cont";
    h["e"] = "";
    return h;
}

// Both helpers take the object by value. The base from memoHeader stays unchanged, and calls can
// nest, as in the case that sets both "p" and "e".
json with(json h, const std::string& key, json value) {
    h[key] = std::move(value);
    return h;
}

json without(json h, const std::string& key) {
    h.erase(key);
    return h;
}

// The header padded with an extra member to exactly size bytes.
std::string paddedTo(std::size_t size) {
    // Dropping the closing brace lets one more member be appended. The total is the trimmed text,
    // the six characters of the opener, the fill and the two closing characters. For size 512 and
    // a dump of N bytes, fill is 512 - (N - 1) - 8.
    std::string text = memoHeader().dump();
    text.pop_back();
    const std::string open = ",\"x\":\"";
    const std::size_t fill = size - text.size() - open.size() - 2;
    return text + open + std::string(fill, 'y') + "\"}";
}

// Each case names a memo and the exact error expected, so the table also fixes which check fires
// first. "{}" reports a missing h before anything else. The 512 and 513 cases pin the byte limit
// on either side.
TEST(ChatHeaderReader, Table) {
    struct Case {
        const char* name;
        std::string memo;
        std::string error;  // empty: accepted
    };
    // One hundred nested arrays inside an object; the reader is expected to refuse this as invalid
    // JSON rather than accept it.
    const std::string deep = "{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}";
    const std::vector<Case> cases = {
        {"512 bytes", paddedTo(512), ""},
        {"513 bytes", paddedTo(513), "memo exceeds VelmoraChat memo byte limit"},
        {"empty", "", "empty memo"},
        {"array", "[1]", "memo is not a VelmoraChat header JSON object"},
        {"leading space", " " + memoHeader().dump(), "memo is not a VelmoraChat header JSON object"},
        {"bad JSON", "{bad", "invalid JSON: "},
        {"text after the value", memoHeader().dump() + " x", "invalid JSON: "},
        {"comment", "{/* c */\"h\":1}", "invalid JSON: "},
        {"nested too deep", deep, "invalid JSON: "},
        {"h missing first", "{}", "missing field: h"},
        {"h 0", with(memoHeader(), "h", 0).dump(), "header number must be positive"},
        {"h negative", with(memoHeader(), "h", -3).dump(), "header number must be positive"},
        {"h 2^32+1 is 1", with(memoHeader(), "h", 4294967297ull).dump(), ""},
        {"h 1.0", "{\"h\":1.0}", "field is not an integer: h"},
        {"h text", with(memoHeader(), "h", "1").dump(), "field is not an integer: h"},
        {"v 1", with(memoHeader(), "v", 1).dump(), "unsupported VelmoraChat version"},
        {"v missing", without(memoHeader(), "v").dump(), "missing field: v"},
        {"v boolean", with(memoHeader(), "v", false).dump(), "field is not an integer: v"},
        {"z missing", without(memoHeader(), "z").dump(), "missing field: z"},
        {"z number", with(memoHeader(), "z", 5).dump(), "field is not a string: z"},
        {"z empty", with(memoHeader(), "z", "").dump(), "reply z-address is empty"},
        {"cid null", with(memoHeader(), "cid", nullptr).dump(), "field is not a string: cid"},
        {"cid empty", with(memoHeader(), "cid", "").dump(), "conversation id is empty"},
        {"t array", with(memoHeader(), "t", json::array()).dump(), "field is not a string: t"},
        {"t unknown", with(memoHeader(), "t", "memo").dump(), "unknown VelmoraChat header type"},
        {"e missing", without(memoHeader(), "e").dump(), "missing field: e"},
        {"p 62 digits", with(memoHeader(), "p", std::string(62, 'b')).dump(),
         "public key must be 32 bytes encoded as hex"},
        {"p not hex", with(memoHeader(), "p", std::string(63, 'b') + "g").dump(),
         "public key must be 32 bytes encoded as hex"},
        {"p and e upper case", with(with(memoHeader(), "p", std::string(64, 'B')), "e", std::string(48, 'F')).dump(), ""},
        {"Memo e 46 digits", with(memoHeader(), "e", std::string(46, 'c')).dump(),
         "message header must include a 24 byte secretstream header encoded as hex"},
        {"Memo e empty", with(memoHeader(), "e", "").dump(),
         "message header must include a 24 byte secretstream header encoded as hex"},
        {"Cont without e", without(contHeader(), "e").dump(), "missing field: e"},
        {"Cont with empty e", contHeader().dump(), ""},
        {"Cont with an e", with(contHeader(), "e", kStream).dump(),
         "contact request header must not include a secretstream header"},
        {"other members ignored", with(memoHeader(), "extra", json::object({{"k", 1}})).dump(), ""},
    };
    // An accepted memo must leave the error empty. A refused one must start with the expected text
    // and match it exactly, except parse failures, where the JSON library's message follows
    // "invalid JSON: ".
    for (const Case& c : cases) {
        const ChatHeaderResult r = parseChatHeader(c.memo);
        if (c.error.empty()) {
            EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
            EXPECT_TRUE(r.error.empty()) << c.name;
        } else {
            EXPECT_FALSE(r.ok) << c.name;
            EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << c.name << ": " << r.error;
            if (c.error != "invalid JSON: ") {
                EXPECT_EQ(r.error, c.error) << c.name;
            } else {
                EXPECT_GT(r.error.size(), c.error.size()) << c.name;  // the library's own words follow
            }
            // A refused memo must leave the header at its default value, so no field read before
            // the failing check leaks out.
            EXPECT_EQ(r.header, ChatHeader{}) << c.name;
        }
    }
}

// The "h" value 2^32 + 1 reads back as 1, its low 32 bits. A header with no "ts" member gets
// timestamp 0.
TEST(ChatHeaderReader, ValuesAndTimestamps) {
    const ChatHeaderResult r = parseChatHeader(with(memoHeader(), "h", 4294967297ull).dump());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.header.number, 1);
    EXPECT_EQ(r.header.version, 0);
    EXPECT_EQ(r.header.replyAddress, "zs1reply");
    EXPECT_EQ(r.header.cid, "c1");
    EXPECT_EQ(r.header.kind, ChatMemoKind::Memo);
    EXPECT_EQ(r.header.streamHeader, kStream);
    EXPECT_EQ(r.header.publicKey, kKey);
    EXPECT_EQ(r.header.timestamp, 0);

    struct Ts {
        json value;
        std::int64_t expected;
    };
    // A non-integer ts (fraction, string or array) does not refuse the header; the timestamp just
    // stays 0. Integers, negative ones included, are kept as given.
    for (const Ts& t : {Ts{1700000000, 1700000000}, Ts{1700000000.5, 0}, Ts{"1700000000", 0}, Ts{-5, -5},
                        Ts{json::array(), 0}}) {
        const ChatHeaderResult h = parseChatHeader(with(contHeader(), "ts", t.value).dump());
        ASSERT_TRUE(h.ok) << t.value.dump() << ": " << h.error;
        EXPECT_EQ(h.header.timestamp, t.expected) << t.value.dump();
        EXPECT_EQ(h.header.kind, ChatMemoKind::Cont);
    }
}

// Both readers report a missing field when handed something other than an object, here an array
// and a number.
TEST(ChatHeaderReader, FieldReaders) {
    std::int32_t n = 7;
    std::string s = "old", error;
    EXPECT_FALSE(readIntField(json::array(), "h", n, error));
    EXPECT_EQ(error, "missing field: h");
    EXPECT_FALSE(readStringField(json(3), "z", s, error));
    EXPECT_EQ(error, "missing field: z");
    // -4294967295 is -2^32 + 1, whose low 32 bits are 1.
    EXPECT_TRUE(readIntField(json{{"h", -4294967295ll}}, "h", n, error));  // low 32 bits of a signed integer
    EXPECT_EQ(n, 1);
    // 0xFFFFFFFF has all 32 bits set, which as a signed 32-bit value is -1.
    EXPECT_TRUE(readIntField(json{{"h", 0xFFFFFFFFull}}, "h", n, error));
    EXPECT_EQ(n, -1);
    EXPECT_FALSE(readIntField(json{{"h", 2.0}}, "h", n, error));
    EXPECT_EQ(error, "field is not an integer: h");
    EXPECT_FALSE(readStringField(json{{"z", true}}, "z", s, error));
    EXPECT_EQ(error, "field is not a string: z");
    // A failed read leaves the output string as it was. isHexString accepts the empty string and
    // both letter cases, but not a "0x" prefix.
    EXPECT_EQ(s, "old");
    EXPECT_TRUE(isHexString(""));
    EXPECT_TRUE(isHexString("09afAF"));
    EXPECT_FALSE(isHexString("0x"));
}

TEST(ChatMemoNames, Table) {
    EXPECT_STREQ(chatMemoKindName(ChatMemoKind::Memo), "Memo");
    EXPECT_STREQ(chatMemoKindName(ChatMemoKind::Cont), "Cont");
    // Values outside the enumerations map to "Unknown" rather than failing.
    EXPECT_STREQ(chatMemoKindName(static_cast<ChatMemoKind>(2)), "Unknown");
    EXPECT_STREQ(chatParseErrorName(ChatParseError::OversizedMemo), "OversizedMemo");
    EXPECT_STREQ(chatParseErrorName(ChatParseError::DuplicateHeader), "DuplicateHeader");
    EXPECT_STREQ(chatParseErrorName(static_cast<ChatParseError>(4)), "Unknown");
}

// Each case lists its memos as position and text. It then gives the expected messages as header
// position, payload position and cid, the issues as kind and position, and the count of memos set
// aside as ignored.
TEST(ChatMemoPairing, Table) {
    const std::string H = memoHeader().dump();
    const std::string H2 = with(memoHeader(), "cid", "c2").dump();
    const std::string C = contHeader().dump();
    const std::string P(34, 'a');
    const std::string P2(36, 'd');
    struct Pair {
        std::uint64_t header, payload;
        std::string cid;
    };
    struct Case {
        const char* name;
        std::vector<ChatMemo> memos;
        std::vector<Pair> messages;
        std::vector<std::pair<ChatParseError, std::uint64_t>> issues;
        std::uint64_t ignored;
    };
    using E = ChatParseError;
    // From the cases: a header and its payload pair whatever their order. A second header before a
    // payload replaces the first, reporting DuplicateHeader at the new one and MissingPayload at
    // the old. A Memo header takes only an even-length hex payload, while a Cont header takes
    // plain text. Empty and unsuitable memos count as ignored, but an oversized one becomes an
    // issue instead. Memos at equal positions keep their input order.
    const std::vector<Case> cases = {
        {"header 3, payload 1", {{3, H}, {1, P}}, {{3, 1, "c1"}}, {}, 0},
        {"header 1, payload 3", {{1, H}, {3, P}}, {{1, 3, "c1"}}, {}, 0},
        {"headers 0 and 1, payload 2", {{0, H}, {1, H2}, {2, P}}, {{1, 2, "c2"}},
         {{E::DuplicateHeader, 1}, {E::MissingPayload, 0}}, 0},
        {"two payloads first", {{0, P}, {1, P2}}, {}, {}, 2},
        {"two payloads, then a header", {{0, P}, {1, P2}, {2, H}}, {{2, 0, "c1"}}, {}, 1},
        {"odd-length payload", {{0, H}, {1, "abc"}}, {}, {{E::MissingPayload, 0}}, 1},
        {"payload not hex", {{0, H}, {1, "zz"}}, {}, {{E::MissingPayload, 0}}, 1},
        {"empty memo inside a pending pair", {{0, H}, {1, ""}, {2, P}}, {{0, 2, "c1"}}, {}, 1},
        {"oversized memo", {{0, H}, {1, std::string(513, 'a')}, {2, P}}, {{0, 2, "c1"}}, {{E::OversizedMemo, 1}}, 0},
        {"invalid header", {{0, "{bad"}, {1, P}}, {}, {{E::InvalidHeader, 0}}, 1},
        {"contact request", {{0, C}, {1, "hi, add me"}}, {{0, 1, "c1"}}, {}, 0},
        {"a pending payload that does not suit waits",
         {{0, "plain words"}, {1, H}, {2, P}}, {{1, 2, "c1"}}, {}, 1},
        {"equal positions keep input order", {{5, P}, {5, H}}, {{5, 5, "c1"}}, {}, 0},
        {"two messages in one transaction", {{0, H}, {1, P}, {2, H2}, {3, P2}}, {{0, 1, "c1"}, {2, 3, "c2"}}, {}, 0},
        {"a header alone", {{4, C}}, {}, {{E::MissingPayload, 4}}, 0},
        {"nothing", {}, {}, {}, 0},
    };
    // Messages and issues are compared in order, so the order of reports is part of what each case
    // checks. With two payloads pending, for instance, the later header takes the one at position
    // 0 and the other is ignored.
    for (const Case& c : cases) {
        const ChatMemoPairing r = pairChatMemos(c.memos);
        ASSERT_EQ(r.messages.size(), c.messages.size()) << c.name;
        for (std::size_t i = 0; i < r.messages.size(); ++i) {
            EXPECT_EQ(r.messages[i].headerPosition, c.messages[i].header) << c.name;
            EXPECT_EQ(r.messages[i].payloadPosition, c.messages[i].payload) << c.name;
            EXPECT_EQ(r.messages[i].header.cid, c.messages[i].cid) << c.name;
        }
        ASSERT_EQ(r.issues.size(), c.issues.size()) << c.name;
        for (std::size_t i = 0; i < r.issues.size(); ++i) {
            EXPECT_EQ(r.issues[i].kind, c.issues[i].first) << c.name;
            EXPECT_EQ(r.issues[i].position, c.issues[i].second) << c.name;
        }
        EXPECT_EQ(r.ignoredMemos, c.ignored) << c.name;
    }
}

// Four memos give five issues. They are the duplicate header and the header it displaces, the
// 600-byte memo over the limit, and the unparsable header. Last comes the MissingPayload for the
// header at position 1, still waiting when input ends.
TEST(ChatMemoPairing, IssueTexts) {
    const std::string H = memoHeader().dump();
    const ChatMemoPairing r = pairChatMemos({{0, H}, {1, H}, {2, std::string(600, 'a')}, {3, "{x"}});
    ASSERT_EQ(r.issues.size(), 5u);
    EXPECT_EQ(r.issues[0].text, "encountered another VelmoraChat header before a payload");
    EXPECT_EQ(r.issues[1].text, "header did not have a matching payload memo");
    EXPECT_EQ(r.issues[2].text, "memo exceeds VelmoraChat memo byte limit");
    EXPECT_EQ(r.issues[3].kind, ChatParseError::InvalidHeader);
    EXPECT_EQ(r.issues[3].text.substr(0, 14), "invalid JSON: ");
    EXPECT_EQ(r.issues[4].kind, ChatParseError::MissingPayload);
    EXPECT_EQ(r.issues[4].position, 1u);
}

// parseChatMemos wraps the pairing with the batch txid. The memos arrive out of position order,
// yet the header at 2 still pairs with the payload at 7. The bad header at 9 becomes an issue
// whose text is the error name rather than the pairing text. The empty memo at 11 is counted as
// ignored.
TEST(ChatMemoReader, ParseCarriesTheFieldsAndNamesTheIssues) {
    const std::string P(34, 'a');
    const ChatMemoBatch batch{"tx1", {{7, P}, {2, with(memoHeader(), "ts", 1700000000).dump()}, {9, "{x"}, {11, ""}}};
    const ChatParseResult r = parseChatMemos(batch);
    ASSERT_EQ(r.messages.size(), 1u);
    const IncomingChatMemo& m = r.messages[0];
    EXPECT_EQ(m.txid, "tx1");
    EXPECT_EQ(m.kind, ChatMemoKind::Memo);
    EXPECT_EQ(m.cid, "c1");
    EXPECT_EQ(m.replyAddress, "zs1reply");
    EXPECT_EQ(m.payloadPosition, 7u);
    EXPECT_EQ(m.publicKey, kKey);
    EXPECT_EQ(m.streamHeader, kStream);
    EXPECT_EQ(m.payload, P);
    EXPECT_EQ(m.timestamp, 1700000000);
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0], (ChatParseIssue{ChatParseError::InvalidHeader, 9, "InvalidHeader"}));
    EXPECT_EQ(r.ignoredMemos, 1u);

    // A batch with an empty txid yields no messages and counts nothing as ignored, even with the
    // same memos.
    EXPECT_TRUE(parseChatMemos({"", batch.memos}).messages.empty());
    EXPECT_EQ(parseChatMemos({"", batch.memos}).ignoredMemos, 0u);
}

TEST(ChatComposer, HeaderLayout) {
    // Members come out in alphabetical key order. "ts" is left out when the timestamp is 0 and
    // written when it is set.
    EXPECT_EQ(composeChatHeader("zs1r", "c1", "Cont", "", kKey, 0),
              "{\"cid\":\"c1\",\"e\":\"\",\"h\":1,\"p\":\"" + kKey + "\",\"t\":\"Cont\",\"v\":0,\"z\":\"zs1r\"}");
    EXPECT_EQ(composeChatHeader("zs1r", "c1", "Memo", kStream, kKey, 1700000000),
              "{\"cid\":\"c1\",\"e\":\"" + kStream + "\",\"h\":1,\"p\":\"" + kKey +
                  "\",\"t\":\"Memo\",\"ts\":1700000000,\"v\":0,\"z\":\"zs1r\"}");
    // Raw UTF-8, and odd bytes never throw.
    EXPECT_NE(composeChatHeader("zs1r", "caf\xC3\xA9", "Cont", "", kKey, -1).find("caf\xC3\xA9"), std::string::npos);
    // A byte that is not valid UTF-8 must not throw, and the resulting header still passes the
    // reader.
    EXPECT_NO_THROW(composeChatHeader("zs1r", "bad\xFF", "Cont", "", kKey, 0));
    const ChatHeaderResult back = parseChatHeader(composeChatHeader("zs1r", "bad\xFF", "Cont", "", kKey, 0));
    EXPECT_TRUE(back.ok) << back.error;
}

// Test identity: it derives a key pair from a secret text and keeps the public key as hex for
// headers. It loads the pair into a ChatIdentity, which composing uses for the sender and opening
// uses for the receiver.
struct Identity {
    std::unique_ptr<ChatIdentity> id = std::make_unique<ChatIdentity>();
    std::string hex;
    explicit Identity(const std::string& secret) {
        ChatKeyPair pair{};
        hex = deriveChatIdentity(secret, pair, true).publicKeyHex;
        id->setKeys(pair);
    }
};

// 239 bytes of text fill the payload to exactly 512 characters, the memo limit. Since a Memo
// payload is hex, that is 256 bytes, 17 more than the text. The header begins with "cid", ends
// with "z" and carries a "ts".
TEST(ChatComposer, MessageLimitsAndRefusals) {
    const Identity a("wallet a"), b("wallet b");
    const OutgoingChatMemos untouched{"r", "h", "p"};
    OutgoingChatMemos out = untouched;
    ASSERT_EQ(composeChatMessage(*a.id, a.hex, "zs1a", b.hex, "zs1b", "c1", std::string(239, 'x'), out),
              ChatComposeError::Ok);
    EXPECT_EQ(out.payload.size(), 512u);
    EXPECT_EQ(out.recipient, "zs1b");
    EXPECT_EQ(out.header.substr(0, 7), "{\"cid\":");
    EXPECT_EQ(out.header.substr(out.header.size() - 12), ",\"z\":\"zs1a\"}");
    EXPECT_NE(out.header.find("\"ts\":"), std::string::npos);
    EXPECT_EQ(kMaxMessageTextBytes, 239u);

    struct Case {
        const char* name;
        std::string own, reply, peer, recipient, cid, text;
        ChatComposeError expected;
    };
    // A 63-digit peer key is refused as BadPeerKey from its length. 64 non-hex digits get past
    // that and fail only at encryption. A 500-byte reply address pushes the header over the memo
    // limit.
    const std::vector<Case> cases = {
        {"240 bytes", a.hex, "zs1a", b.hex, "zs1b", "c1", std::string(240, 'x'), ChatComposeError::MemoTooLarge},
        {"empty text", a.hex, "zs1a", b.hex, "zs1b", "c1", "", ChatComposeError::EmptyText},
        {"no own key", "", "zs1a", b.hex, "zs1b", "c1", "t", ChatComposeError::MissingField},
        {"no reply address", a.hex, "", b.hex, "zs1b", "c1", "t", ChatComposeError::MissingField},
        {"no recipient", a.hex, "zs1a", b.hex, "", "c1", "t", ChatComposeError::MissingField},
        {"no cid", a.hex, "zs1a", b.hex, "zs1b", "", "t", ChatComposeError::MissingField},
        {"63-digit peer key", a.hex, "zs1a", b.hex.substr(1), "zs1b", "c1", "t", ChatComposeError::BadPeerKey},
        {"peer key not hex", a.hex, "zs1a", std::string(64, 'z'), "zs1b", "c1", "t", ChatComposeError::EncryptFailed},
        {"header too large", a.hex, std::string(500, 'z'), b.hex, "zs1b", "c1", "t", ChatComposeError::MemoTooLarge},
    };
    // Every refusal must leave the output exactly as it was before the call.
    for (const Case& c : cases) {
        out = untouched;
        EXPECT_EQ(composeChatMessage(*a.id, c.own, c.reply, c.peer, c.recipient, c.cid, c.text, out), c.expected)
            << c.name;
        EXPECT_EQ(out, untouched) << c.name;
    }
}

// A contact request sends its text as the payload byte for byte, UTF-8 included. Its Cont header
// has an empty "e" and a positive timestamp.
TEST(ChatComposer, ContactRequests) {
    OutgoingChatMemos out;
    ASSERT_EQ(composeContactRequest(kKey, "zs1a", "zs1b", "c9", "hi \xF0\x9F\x98\x80 it's me", out), ChatComposeError::Ok);
    EXPECT_EQ(out.payload, "hi \xF0\x9F\x98\x80 it's me");
    const ChatHeaderResult h = parseChatHeader(out.header);
    ASSERT_TRUE(h.ok) << h.error;
    EXPECT_EQ(h.header.kind, ChatMemoKind::Cont);
    EXPECT_TRUE(h.header.streamHeader.empty());
    EXPECT_GT(h.header.timestamp, 0);

    const OutgoingChatMemos untouched{"r", "h", "p"};
    struct Case {
        const char* name;
        std::string own, reply, recipient, cid, text;
        ChatComposeError expected;
    };
    // Text that opens like a header is refused, as the reader would take such a memo for a header
    // rather than a payload. The byte limit applies to the text itself, so 513 bytes fail and 512
    // pass.
    const std::vector<Case> cases = {
        {"looks like a header", kKey, "zs1a", "zs1b", "c1", "{\"h\":1}", ChatComposeError::TextLooksLikeHeader},
        {"empty", kKey, "zs1a", "zs1b", "c1", "", ChatComposeError::EmptyText},
        {"no cid", kKey, "zs1a", "zs1b", "", "hi", ChatComposeError::MissingField},
        {"no own key", "", "zs1a", "zs1b", "c1", "hi", ChatComposeError::MissingField},
        {"513 bytes", kKey, "zs1a", "zs1b", "c1", std::string(513, 'x'), ChatComposeError::MemoTooLarge},
    };
    for (const Case& c : cases) {
        out = untouched;
        EXPECT_EQ(composeContactRequest(c.own, c.reply, c.recipient, c.cid, c.text, out), c.expected) << c.name;
        EXPECT_EQ(out, untouched) << c.name;
    }
    ASSERT_EQ(composeContactRequest(kKey, "zs1a", "zs1b", "c1", std::string(512, 'x'), out), ChatComposeError::Ok);
}

// Full round trip: compose from a to b, emit the memo outputs, strip their prefix and pair them.
// Then open the payload with b's identity and the sender key carried in the header.
TEST(ChatComposer, ComposedMessageReadsBackAndOpens) {
    const Identity a("wallet a"), b("wallet b");
    OutgoingChatMemos out;
    const std::string text = "see you at 8 \xE2\x80\x94 bring the keys";
    ASSERT_EQ(composeChatMessage(*a.id, a.hex, "zs1areply", b.hex, "zs1b", "conv-7", text, out), ChatComposeError::Ok);

    // Without the flag the outputs are the bare header and then the payload, both addressed to the
    // recipient.
    const auto plain = encodeMemoText(out, false);
    EXPECT_EQ(plain[0], (ChatMemoOutput{"zs1b", out.header}));
    EXPECT_EQ(plain[1], (ChatMemoOutput{"zs1b", out.payload}));
    // With the flag each memo gets a "utf8:" prefix, which must be stripped before parsing.
    // Positions follow output order, so the payload lands at 1.
    const auto outputs = encodeMemoText(out, true);
    ChatMemoBatch batch{"txid-1", {}};
    std::uint64_t position = 0;
    for (const ChatMemoOutput& o : outputs) {
        EXPECT_EQ(o.address, "zs1b");
        ASSERT_EQ(o.memo.substr(0, 5), "utf8:");
        batch.memos.push_back({position++, o.memo.substr(5)});
    }
    const ChatParseResult parsed = parseChatMemos(batch);
    ASSERT_EQ(parsed.messages.size(), 1u);
    EXPECT_TRUE(parsed.issues.empty());
    const IncomingChatMemo& m = parsed.messages[0];
    EXPECT_EQ(m.cid, "conv-7");
    EXPECT_EQ(m.replyAddress, "zs1areply");
    EXPECT_EQ(m.publicKey, a.hex);
    EXPECT_EQ(m.payloadPosition, 1u);
    std::string opened;
    // Opening takes the receiver's identity, the sender's public key and the stream header, all
    // but the identity taken from the parsed header memo.
    ASSERT_EQ(decryptChatMessage(*b.id, m.publicKey, m.streamHeader, m.payload, opened), ChatCryptoError::Ok);
    EXPECT_EQ(opened, text);
}

}  // namespace
}  // namespace quorvex::chat
