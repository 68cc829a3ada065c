// The chat in memory: the message list and its views, the chat context over
// a store, and the incoming path that opens, de-duplicates and stores.
#include "chat/chat_messages.h"
#include "chat/chat_store.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvex::chat {
namespace {

// An incoming message by default. The body is derived from the txid so that copies can be told
// apart; position 0 stands for the first output.
ChatMessage message(const std::string& txid, const std::string& cid, std::int64_t ts, std::uint64_t pos = 0,
                    ChatDirection direction = ChatDirection::Incoming) {
    ChatMessage m;
    m.direction = direction;
    m.txid = txid;
    m.cid = cid;
    m.timestamp = ts;
    m.position = pos;
    m.body = "body of " + txid;
    return m;
}

// Renders each message as "txid:position", so both order and separate outputs of one transaction
// show in comparisons.
std::vector<std::string> txids(const std::vector<ChatMessage>& list) {
    std::vector<std::string> out;
    for (const ChatMessage& m : list) out.push_back(m.txid + ":" + std::to_string(m.position));
    return out;
}

// The dedup key is txid plus position. A second add with the same key is refused whatever its
// other fields, and it leaves the revision unchanged. A new position on the same txid is a new
// message.
TEST(ChatMessageList, AddIsOncePerTxidAndPosition) {
    ChatMessageList list;
    EXPECT_TRUE(list.add(message("t1", "c1", 10)));
    const std::uint64_t revision = list.revision();
    ChatMessage again = message("t1", "c1", 99);
    again.body = "other";
    EXPECT_FALSE(list.add(again));
    EXPECT_EQ(list.revision(), revision);
    EXPECT_TRUE(list.add(message("t1", "c1", 10, 1)));  // another output of the same transaction
    EXPECT_EQ(list.messages().size(), 2u);
    EXPECT_EQ(chatDedupKey(message("abc", "c", 0, 17)), "abc:17");
}

// Reading order is by timestamp, then txid, then position, whatever the direction or the order of
// adding. ta comes before tb at 50, and tb:1 comes before tb:2.
TEST(ChatMessageList, ReadingOrderAndConversations) {
    ChatMessageList list;
    list.add(message("tb", "c1", 50, 2));
    list.add(message("other", "c2", 1));
    list.add(message("tb", "c1", 50, 1));
    list.add(message("ta", "c1", 50, 9));
    list.add(message("late", "c1", 60));
    list.add(message("out-early", "c1", 40, 0, ChatDirection::Outgoing));
    EXPECT_EQ(txids(list.conversation("c1")),
              (std::vector<std::string>{"out-early:0", "ta:9", "tb:1", "tb:2", "late:0"}));
    EXPECT_EQ(list.conversations(), (std::vector<std::string>{"c1", "c2"}));
    EXPECT_TRUE(list.conversation("nope").empty());
}

// A message counts as unread when it is incoming, later than its conversation's last-read mark and
// not muted. "a" equals the mark at 100, so it is read; the outgoing message at 500 never counts.
// An empty mute predicate mutes nothing, and muting drops the count from 2 to 1.
TEST(ChatMessageList, UnreadCount) {
    ChatMessageList list;
    list.add(message("a", "c1", 100));
    list.add(message("b", "c1", 101));
    list.add(message("mine", "c1", 500, 0, ChatDirection::Outgoing));
    list.add(message("m", "muted", 900));
    const auto lastRead = [](const std::string& cid) -> std::int64_t { return cid == "c1" ? 100 : 0; };
    EXPECT_EQ(list.unreadCount({}, lastRead), 2u);  // b and the muted one; "a" equals the mark
    EXPECT_EQ(list.unreadCount([](const std::string& cid) { return cid == "muted"; }, lastRead), 1u);
}

// A txid found nowhere returns nothing and leaves the revision as it was. A hit changes only the
// first message with that txid in list order and returns it, so the second output of "out" stays
// Sent.
TEST(ChatMessageList, DeliveryAndRemoval) {
    ChatMessageList list;
    list.add(message("out", "c1", 1, 0, ChatDirection::Outgoing));
    list.add(message("in", "c2", 2));
    list.add(message("out", "c1", 3, 5, ChatDirection::Outgoing));
    list.add(message("in2", "c1", 4));
    std::uint64_t revision = list.revision();
    EXPECT_FALSE(list.setDeliveryState("missing", ChatDeliveryState::Failed));
    EXPECT_EQ(list.revision(), revision);
    const auto changed = list.setDeliveryState("out", ChatDeliveryState::Failed);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->position, 0u);  // the first in list order
    EXPECT_EQ(list.messages()[2].delivery, ChatDeliveryState::Sent);
    EXPECT_GT(list.revision(), revision);

    // Removing an unknown conversation returns nothing and keeps the revision. A hit returns the
    // removed messages in reading order and frees their dedup keys, so they can be added again;
    // clear frees every key.
    revision = list.revision();
    EXPECT_TRUE(list.removeConversation("none").empty());
    EXPECT_EQ(list.revision(), revision);
    const std::vector<ChatMessage> removed = list.removeConversation("c1");
    EXPECT_EQ(txids(removed), (std::vector<std::string>{"out:0", "out:5", "in2:0"}));
    EXPECT_EQ(txids(list.messages()), (std::vector<std::string>{"in:0"}));
    EXPECT_GT(list.revision(), revision);
    EXPECT_TRUE(list.add(removed[0]));  // its dedup key was freed

    revision = list.revision();
    list.clear();
    EXPECT_TRUE(list.messages().empty());
    EXPECT_GT(list.revision(), revision);
    EXPECT_TRUE(list.add(message("in", "c2", 2)));
}

// A conversation's pinned key is the first non-empty peer key it holds. Our own request carries
// none, and a later reply under another key does not replace the first. Removing the conversation
// forgets the pin.
TEST(ChatMessageList, ConversationsArePinnedToTheirFirstKey) {
    ChatMessageList list;
    ChatMessage request = message("req", "c1", 1, 0, ChatDirection::Outgoing);  // our contact request: no key yet
    list.add(request);
    EXPECT_EQ(list.pinnedPeerKey("c1"), nullptr);
    ChatMessage reply = message("r1", "c1", 2);
    reply.peerKey = "aa";
    list.add(reply);
    ChatMessage other = message("r2", "c1", 3);
    other.peerKey = "bb";
    list.add(other);
    ASSERT_NE(list.pinnedPeerKey("c1"), nullptr);
    EXPECT_EQ(*list.pinnedPeerKey("c1"), "aa");
    list.removeConversation("c1");
    EXPECT_EQ(list.pinnedPeerKey("c1"), nullptr);
}

// ---- Two wallets and the incoming path ----

struct Wallet {
    ChatContext context;
    std::string key;
    // The public key is kept as the hex other wallets encrypt to, and the key pair goes into the
    // context's identity.
    explicit Wallet(const std::string& secret) {
        ChatKeyPair pair{};
        key = deriveChatIdentity(secret, pair, true).publicKeyHex;
        context.identity.setKeys(pair);
    }
};

// A message from `from` to `to` as the memo reader hands it over.
IncomingChatMemo sealed(const Wallet& from, const Wallet& to, const std::string& txid, const std::string& cid,
                        const std::string& text, std::int64_t ts = 0) {
    // The sender's context seals to the recipient's key. "zs1from" is always named as the reply
    // address and "zs1to" as the destination.
    OutgoingChatMemos out;
    EXPECT_EQ(from.context.composeMessage("zs1from", to.key, "zs1to", cid, text, out), ChatComposeError::Ok);
    // The header and payload are handed over as outputs 0 and 1 of one transaction, the way the
    // memo reader supplies them. They must parse into exactly one message.
    const ChatParseResult parsed = parseChatMemos({txid, {{0, out.header}, {1, out.payload}}});
    EXPECT_EQ(parsed.messages.size(), 1u);
    IncomingChatMemo m = parsed.messages.at(0);
    // The timestamp is set after parsing, so the default 0 tests the case of a message with no
    // time of its own.
    m.timestamp = ts;
    return m;
}

TEST(ChatContext, ComposersNeedAReadyIdentity) {
    ChatContext empty;
    OutgoingChatMemos out;
    // A context whose identity holds no keys refuses both composers with MissingField, even when
    // given a well-formed 64-digit key.
    EXPECT_EQ(empty.composeMessage("zs1a", std::string(64, 'a'), "zs1b", "c", "hi", out), ChatComposeError::MissingField);
    EXPECT_EQ(empty.composeContactRequest("zs1a", "zs1b", "c", "hi", out), ChatComposeError::MissingField);
    Wallet a("wallet a");
    ASSERT_EQ(a.context.composeContactRequest("zs1a", "zs1b", "c", "hi", out), ChatComposeError::Ok);
    // A contact request's header carries the sender's public key hex.
    EXPECT_NE(out.header.find(a.key), std::string::npos);
}

// The expected times follow one rule. A timestamp of 0, a negative one, one before
// kEarliestChatTime, or any amount after the transaction time is replaced by that time. An earlier
// time is kept. Without a transaction time, now takes its place: a message from the future becomes
// now.
TEST(ChatIncoming, Table) {
    Wallet a("wallet a"), b("wallet b"), c("wallet c");
    constexpr std::int64_t kTx = 1'700'000'000;
    // kNow is later than kTx, so "ahead of the tx time" and "ahead of now" are separate cases.
    constexpr std::int64_t kNow = 1'800'000'000;
    struct Case {
        const char* name;
        IncomingChatMemo memo;
        bool withTxTime;
        std::size_t added;
        std::int64_t time;
        std::function<void(Wallet&)> prepare;
    };
    // 40 hex digits decode to 20 bytes, which is past the 17-byte minimum, so the message is
    // dropped for failing authentication rather than for its length.
    IncomingChatMemo undecryptable = sealed(a, b, "tu", "c1", "hi");
    undecryptable.payload = std::string(40, 'e');
    // Sealed by b and read by wallet b: the header names the reader's own key, and the message is
    // dropped.
    IncomingChatMemo own = sealed(b, a, "to", "c1", "echo");  // our own message to a, seen on chain
    // A contact request built by hand. Its payload is plain text, which becomes the stored body as
    // it is.
    IncomingChatMemo request;
    request.txid = "tr";
    request.kind = ChatMemoKind::Cont;
    request.cid = "c9";
    request.replyAddress = "zs1c";
    request.publicKey = c.key;
    request.payload = "hi, add me";
    const std::vector<Case> cases = {
        {"ts 0 takes the tx time", sealed(a, b, "t1", "c1", "hi"), true, 1, kTx, {}},
        {"no tx time takes now", sealed(a, b, "t1", "c1", "hi"), false, 1, kNow, {}},
        {"two hours ahead takes the tx time", sealed(a, b, "t1", "c1", "hi", kTx + 7200), true, 1, kTx, {}},
        {"a minute ahead takes the tx time", sealed(a, b, "t1", "c1", "hi", kTx + 60), true, 1, kTx, {}},
        {"the tx time itself is kept", sealed(a, b, "t1", "c1", "hi", kTx), true, 1, kTx, {}},
        {"two hours back is kept", sealed(a, b, "t1", "c1", "hi", kTx - 7200), true, 1, kTx - 7200, {}},
        {"a year back is kept", sealed(a, b, "t1", "c1", "hi", kTx - 31'536'000), true, 1, kTx - 31'536'000, {}},
        {"dated 1970 takes the tx time", sealed(a, b, "t1", "c1", "hi", 86400), true, 1, kTx, {}},
        {"before 2020 takes the tx time", sealed(a, b, "t1", "c1", "hi", kEarliestChatTime - 1), true, 1, kTx, {}},
        {"ahead of now without a tx time takes now", sealed(a, b, "t1", "c1", "hi", kNow + 600), false, 1, kNow, {}},
        {"negative ts takes the tx time", sealed(a, b, "t1", "c1", "hi", -5), true, 1, kTx, {}},
        {"contact request carries its text", request, true, 1, kTx, {}},
        {"own key", own, true, 0, 0, {}},
        {"undecryptable", undecryptable, true, 0, 0, {}},
        {"blocked", sealed(a, b, "t1", "c1", "hi"), true, 0, 0,
         [](Wallet& w) { w.context.isBlocked = [](const std::string& cid) { return cid == "c1"; }; }},
        {"another key in a pinned conversation", sealed(c, b, "t2", "c1", "i am a too"), true, 0, 0,
         [&](Wallet& w) {
             ChatMessage earlier = message("t0", "c1", 5);
             earlier.peerKey = a.key;
             w.context.messages.add(earlier);
         }},
        {"the pinned key, in upper case", sealed(a, b, "t2", "c1", "hi"), true, 1, kTx,
         [&](Wallet& w) {
             ChatMessage earlier = message("t0", "c1", 5);
             for (char ch : a.key) earlier.peerKey.push_back(static_cast<char>(std::toupper(ch)));
             w.context.messages.add(earlier);
         }},
        {"identity not ready", sealed(a, b, "t1", "c1", "hi"), true, 0, 0,
         [](Wallet& w) { w.context.identity.reset(); }},
    };
    // Each case reads with a fresh wallet b, so no pin, block or message carries over between
    // rows. prepare adjusts the reader before storing.
    for (const Case& k : cases) {
        Wallet reader("wallet b");
        if (k.prepare) k.prepare(reader);
        const std::size_t before = reader.context.messages.messages().size();
        std::unordered_map<std::string, std::int64_t> times;
        // The transaction time is supplied only for rows that want it; the others fall back to
        // kNow.
        if (k.withTxTime) times[k.memo.txid] = kTx;
        std::vector<std::string> cids;
        // The count of stored messages and the number of conversation ids reported must agree.
        EXPECT_EQ(storeIncomingChatMessage(reader.context, {k.memo}, times, kNow, &cids), k.added) << k.name;
        EXPECT_EQ(cids.size(), k.added) << k.name;
        ASSERT_EQ(reader.context.messages.messages().size(), before + k.added) << k.name;
        if (k.added == 0) continue;
        const ChatMessage& m = reader.context.messages.messages().back();
        EXPECT_EQ(m.timestamp, k.time) << k.name;
        EXPECT_EQ(m.direction, ChatDirection::Incoming) << k.name;
        EXPECT_EQ(m.delivery, ChatDeliveryState::Sent) << k.name;
        EXPECT_EQ(m.txid, k.memo.txid) << k.name;
        EXPECT_EQ(m.cid, k.memo.cid) << k.name;
        EXPECT_EQ(m.peerAddress, k.memo.replyAddress) << k.name;
        EXPECT_EQ(m.peerKey, k.memo.publicKey) << k.name;
        EXPECT_EQ(m.position, k.memo.payloadPosition) << k.name;
        EXPECT_EQ(m.body, k.memo.kind == ChatMemoKind::Cont ? "hi, add me" : "hi") << k.name;
    }
}

// A duplicate in the same batch counts once, and each new message adds its conversation id,
// repeats included. A null id list is accepted. Delivering m2 again stores nothing.
TEST(ChatIncoming, DuplicatesCountOnceAndEachNewMessageNamesItsConversation) {
    Wallet a("wallet a"), b("wallet b");
    const IncomingChatMemo m1 = sealed(a, b, "t1", "c1", "one");
    const IncomingChatMemo m2 = sealed(a, b, "t2", "c1", "two");
    std::vector<std::string> cids;
    EXPECT_EQ(storeIncomingChatMessage(b.context, {m1, m1, m2}, {}, 5, &cids), 2u);
    EXPECT_EQ(cids, (std::vector<std::string>{"c1", "c1"}));
    EXPECT_EQ(storeIncomingChatMessage(b.context, {m2}, {}, 5, nullptr), 0u);
}

// ---- With a store ----

// ---- Keys pinned for contacts' addresses ----

// Our contact request to address, as the send path records it.
ChatMessage requestTo(const std::string& cid, const std::string& address) {
    // The txid "out:<cid>" makes our request easy to find in the tables below.
    ChatMessage m = message("out:" + cid, cid, 10, 0, ChatDirection::Outgoing);
    m.kind = ChatMemoKind::Cont;
    m.peerAddress = address;
    return m;
}

TEST(ChatPins, OnlyAnAuthenticatedAnswerToOurOwnRequestPinsAKey) {
    Wallet a("wallet a"), b("wallet b"), c("wallet c");
    // Two requests to one address, in different conversations, so that two different keys can
    // answer the same address.
    b.context.addOutgoingMessage(requestTo("c5", "zs1friend"));
    b.context.addOutgoingMessage(requestTo("c6", "zs1friend"));
    IncomingChatMemo claim;  // c's contact request naming the friend's address and key
    claim.txid = "tc";
    claim.kind = ChatMemoKind::Cont;
    claim.cid = "c7";
    claim.replyAddress = "zs1friend";
    claim.publicKey = a.key;
    claim.payload = "it's me, your friend";

    // Someone else's conversations and a contact request pin nothing.
    ASSERT_EQ(storeIncomingChatMessage(b.context, {sealed(c, b, "t1", "c1", "hi"), claim}, {}, kEarliestChatTime + 5), 2u);
    EXPECT_EQ(b.context.pins.size(), 0u);
    // The friend answers our request: its key is pinned for the address we
    // wrote to, whatever reply address the answer names.
    ASSERT_EQ(storeIncomingChatMessage(b.context, {sealed(a, b, "t2", "c5", "yes, me")}, {}, kEarliestChatTime + 5), 1u);
    ASSERT_NE(b.context.pins.find("zs1friend"), nullptr);
    EXPECT_EQ(*b.context.pins.find("zs1friend"), a.key);
    // The answer named "zs1from" as its reply address, and no pin appears there.
    EXPECT_EQ(b.context.pins.find("zs1from"), nullptr);
    // A later answer under another key to our other request keeps the first pin.
    ASSERT_EQ(storeIncomingChatMessage(b.context, {sealed(c, b, "t3", "c6", "me too")}, {}, kEarliestChatTime + 5), 1u);
    EXPECT_EQ(*b.context.pins.find("zs1friend"), a.key);
    // The user's own choice replaces it; an automatic pin never does.
    EXPECT_FALSE(b.context.pinKey("zs1friend", c.key, false));
    EXPECT_TRUE(b.context.pinKey("zs1friend", c.key, true));
    EXPECT_EQ(*b.context.pins.find("zs1friend"), c.key);
}

// Without a sender the result is NoSender, even when a pin exists. Verified needs an authenticated
// message whose key equals the pin, ignoring case. Anything else from a sender is Unverified.
TEST(ChatPins, WhoSpeaks) {
    const std::string key(64, 'a');
    const std::string upper(64, 'A');
    const std::string other(64, 'b');
    struct Case {
        const char* name;
        bool heardFrom, authenticated;
        std::string key;
        const std::string* pinned;
        ChatSenderTrust trust;
    };
    const std::vector<Case> cases = {
        {"nobody wrote", false, false, "", nullptr, ChatSenderTrust::NoSender},
        {"nobody wrote, pinned", false, false, "", &key, ChatSenderTrust::NoSender},
        {"the pinned key wrote", true, true, key, &key, ChatSenderTrust::Verified},
        {"the pinned key in upper case", true, true, upper, &key, ChatSenderTrust::Verified},
        {"a request claiming the pinned key", true, false, key, &key, ChatSenderTrust::Unverified},
        {"another key naming the address", true, true, other, &key, ChatSenderTrust::Unverified},
        {"no pin for the address", true, true, key, nullptr, ChatSenderTrust::Unverified},
    };
    for (const Case& k : cases) EXPECT_EQ(chatSenderTrust(k.heardFrom, k.authenticated, k.key, k.pinned), k.trust) << k.name;
}

// Which received messages prove their sender, by the one rule the chat page
// and History share: sealed with the key the conversation trusts (the key
// pinned for the conversation's address), whatever reply address it names.
TEST(ChatPins, ProvenSendersTable) {
    Wallet a("wallet a"), b("wallet b"), c("wallet c");
    constexpr std::int64_t kNow = kEarliestChatTime + 100;
    b.context.addOutgoingMessage(requestTo("c5", "zs1friend"));
    // The answer to our request in c5 pins a's key for zs1friend before the table runs.
    ASSERT_EQ(storeIncomingChatMessage(b.context, {sealed(a, b, "t1", "c5", "yes, me", kNow - 50)}, {}, kNow), 1u);
    ASSERT_NE(b.context.pins.find("zs1friend"), nullptr);
    const auto request = [](const std::string& txid, const std::string& cid, const std::string& address,
                            const std::string& key, std::int64_t ts) {
        IncomingChatMemo m;
        m.txid = txid;
        m.kind = ChatMemoKind::Cont;
        m.cid = cid;
        m.replyAddress = address;
        m.publicKey = key;
        m.payload = "it's me, your friend";
        m.timestamp = ts;
        return m;
    };
    // c seals its own message, in a new conversation, but names the friend's address as its reply
    // address.
    IncomingChatMemo ownKeyClaim = sealed(c, b, "t5", "c9", "new wallet, new key", kNow - 10);
    ownKeyClaim.replyAddress = "zs1friend";
    // Five memos go in and four are stored. t6 is dropped because c5 is already pinned to a's key
    // and c's key cannot join. The requests t3 and t4 and the c9 claim are kept but prove nothing.
    ASSERT_EQ(storeIncomingChatMessage(b.context,
                                       {sealed(a, b, "t2", "c5", "still me", kNow - 40),
                                        request("t3", "c5", "zs1friend", a.key, kNow - 30),
                                        request("t4", "c8", "zs1friend", a.key, kNow - 20), ownKeyClaim,
                                        sealed(c, b, "t6", "c5", "sealed by another key", kNow - 5)},
                                       {}, kNow),
              4u)
        << "another key cannot join the conversation";
    struct Case {
        const char* txid;
        const char* cid;  // where it is kept; "" nowhere
        bool proven;
    };
    const Case cases[] = {
        {"t1", "c5", true},    // the answer that pinned the key, naming its own reply address
        {"t2", "c5", true},    // sealed by the trusted key
        {"t3", "c5", false},   // a request with the trusted key copied, in the conversation
        {"t4", "c8", false},   // the same in a conversation of its own
        {"t5", "c9", false},   // sealed by another key, naming the contact's address
        {"t6", "", false},     // sealed by another key into the conversation: dropped
        {"out:c5", "c5", false},  // our own request
    };
    for (const Case& k : cases) {
        const auto& all = b.context.messages.messages();
        const auto it = std::find_if(all.begin(), all.end(), [&](const ChatMessage& m) { return m.txid == k.txid; });
        if (*k.cid == '\0') {
            EXPECT_EQ(it, all.end()) << k.txid;
            continue;
        }
        ASSERT_NE(it, all.end()) << k.txid;
        EXPECT_EQ(it->cid, k.cid) << k.txid;
        EXPECT_EQ(chatSenderProven(*it, b.context.messages, b.context.pins), k.proven) << k.txid;
    }
    EXPECT_EQ(b.context.messages.conversationAddress("c5", b.context.pins), "zs1friend")
        << "the address we wrote to comes first";
    // c9 trusts a's key only because it names zs1friend, yet t5 was sealed by c, so t5 stays
    // unproven.
    EXPECT_EQ(*chatTrustedKey(b.context.messages, b.context.pins, "c9"), a.key) << "c9 names the friend's address";

    // Without the pin nothing is proven; a conversation without an address trusts no key.
    b.context.pins.forget("zs1friend");
    // Index 1 in c5's reading order is t1, just after our request. Without the pin even that
    // answer proves nothing.
    EXPECT_FALSE(chatSenderProven(b.context.messages.conversation("c5")[1], b.context.messages, b.context.pins));
    EXPECT_EQ(chatTrustedKey(b.context.messages, b.context.pins, "nowhere"), nullptr);
}

// With nothing proven and nothing written, the conversation's address is its
// first addressed message in reading order, however the messages arrived;
// it goes with the conversation.
TEST(ChatMessageList, ConversationAddressIsTheFirstInReadingOrder) {
    ChatMessageList list;
    const ChatKeyPins none;
    const auto addressed = [](const std::string& txid, std::int64_t ts, const std::string& address) {
        ChatMessage m = message(txid, "c1", ts);
        m.peerAddress = address;
        return m;
    };
    // Padding-free baseline: with no pins, only reading order decides.
    EXPECT_EQ(list.conversationAddress("c1", none), "");
    list.add(message("none", "c1", 1));
    EXPECT_EQ(list.conversationAddress("c1", none), "") << "no address yet";
    list.add(addressed("late", 30, "zs1late"));
    EXPECT_EQ(list.conversationAddress("c1", none), "zs1late");
    list.add(addressed("early", 20, "zs1early"));
    list.add(addressed("same-b", 20, "zs1tie-b"));
    list.add(addressed("same-a", 20, "zs1tie-a"));
    // "early", "same-a" and "same-b" share time 20. By txid "early" comes first, whatever the
    // order they were added.
    EXPECT_EQ(list.conversationAddress("c1", none), "zs1early") << "ties by txid";
    // The chosen address is the one on index 1, since "none" at time 1 has no address.
    EXPECT_EQ(list.conversationAddress("c1", none), list.conversation("c1")[1].peerAddress);
    list.removeConversation("c1");
    EXPECT_EQ(list.conversationAddress("c1", none), "");
    list.add(addressed("again", 40, "zs1again"));
    // After removal the conversation starts afresh from its new messages.
    EXPECT_EQ(list.conversationAddress("c1", none), "zs1again");
    list.clear();
    EXPECT_EQ(list.conversationAddress("c1", none), "");
}

// Which address a conversation is with: where the user's replies go and
// whose pinned key proves its messages. Anyone can copy the conversation id
// and the contact's key into a request with an early time and an address of
// their own (the forged one below, first in reading order); it gives the
// address only when nothing outweighs it: the address this wallet opened the
// conversation to, one proven by a message sealed with the key pinned for
// it, or one this wallet already wrote to.
TEST(ChatMessageList, ConversationAddressTable) {
    const std::string key(64, 'a');    // the contact's
    const std::string other(64, 'b');  // someone else's
    // The two builders differ only in direction. Both keep the peer key, so an outgoing reply may
    // carry the contact's key too.
    const auto in = [](const char* txid, std::int64_t ts, ChatMemoKind kind, const char* address, const std::string& k) {
        ChatMessage m = message(txid, "c1", ts);
        m.kind = kind;
        m.peerAddress = address;
        m.peerKey = k;
        return m;
    };
    const auto out = [](const char* txid, std::int64_t ts, ChatMemoKind kind, const char* address, const std::string& k) {
        ChatMessage m = message(txid, "c1", ts, 0, ChatDirection::Outgoing);
        m.kind = kind;
        m.peerAddress = address;
        m.peerKey = k;
        return m;
    };
    // The forgery has the earliest time, 5, the contact's key and the forger's own address. Bare
    // reading order would pick it.
    const ChatMessage forged = in("forged", 5, ChatMemoKind::Cont, "zs1forger", key);
    const ChatMessage request = in("request", 20, ChatMemoKind::Cont, "zs1friend", key);
    const ChatMessage opened = out("out:open", 10, ChatMemoKind::Cont, "zs1friend", "");
    const ChatMessage answer = in("answer", 30, ChatMemoKind::Memo, "zs1friend", key);
    const ChatMessage reply = out("out:reply", 25, ChatMemoKind::Memo, "zs1friend", key);
    struct Pin {
        const char* address;
        std::string key;
    };
    struct Case {
        const char* name;
        std::vector<ChatMessage> messages;
        std::vector<Pin> pins;
        const char* address;
    };
    // The rows rank the sources. The address we opened to outweighs even another proven address. A
    // proven address outweighs one we already replied to. A reply of ours outweighs the earliest
    // request. Only with none of these does the first in reading order, the forgery, win.
    const Case cases[] = {
        {"no address", {message("bare", "c1", 1)}, {}, ""},
        {"a request alone", {request}, {}, "zs1friend"},
        {"nothing outweighs the earlier request", {request, forged}, {}, "zs1forger"},
        {"opened to the contact, no answer yet", {opened, forged}, {}, "zs1friend"},
        {"opened to the contact, answered", {opened, answer, forged}, {{"zs1friend", key}}, "zs1friend"},
        {"opened to the contact, another address proven",
         {opened, in("elsewhere", 8, ChatMemoKind::Memo, "zs1second", key)},
         {{"zs1second", key}},
         "zs1friend"},
        {"the contact opened, a sealed answer under its pin", {request, answer, forged}, {{"zs1friend", key}}, "zs1friend"},
        {"a sealed answer without a pin proves nothing", {request, answer, forged}, {}, "zs1forger"},
        {"a pin for another key proves nothing", {request, answer, forged}, {{"zs1friend", other}}, "zs1forger"},
        {"the forger's address pinned to another key", {request, answer, forged}, {{"zs1forger", other}}, "zs1forger"},
        {"the key in capitals is the same key",
         {request, in("answer", 30, ChatMemoKind::Memo, "zs1friend", std::string(64, 'A')), forged},
         {{"zs1friend", key}},
         "zs1friend"},
        {"the first proven in reading order",
         {in("later", 40, ChatMemoKind::Memo, "zs1second", key), answer, forged},
         {{"zs1friend", key}, {"zs1second", key}},
         "zs1friend"},
        {"another key at the address first, the pinned one later",
         {forged, in("first", 28, ChatMemoKind::Memo, "zs1friend", other), answer},
         {{"zs1friend", key}},
         "zs1friend"},
        {"the user already wrote to the contact", {request, reply, forged}, {}, "zs1friend"},
        {"proof outweighs an earlier reply to the forger",
         {forged, out("out:tricked", 8, ChatMemoKind::Memo, "zs1forger", key), request, answer},
         {{"zs1friend", key}},
         "zs1friend"},
    };
    // Another conversation's messages and pins change nothing in this one.
    const ChatMessage elsewhere[] = {
        [] {
            // c2 was opened by us to zs1elsewhere and answered with the contact's key. Its address
            // must stay zs1elsewhere in every run, whatever c1 holds.
            ChatMessage m = message("out:c2", "c2", 1, 0, ChatDirection::Outgoing);
            m.kind = ChatMemoKind::Cont;
            m.peerAddress = "zs1elsewhere";
            return m;
        }(),
        [&] {
            ChatMessage m = message("c2-answer", "c2", 2);
            m.peerAddress = "zs1elsewhere";
            m.peerKey = key;
            return m;
        }(),
    };
    // More pins than sealed addresses, and more late sealed addresses
    // nobody pinned than pins: either way round gives the same address.
    enum class Padding { None, Pins, SealedAddresses };
    // Each case runs in both insertion orders and three paddings, six runs in all. Padding must
    // never move the expected address.
    for (const Case& k : cases) {
        for (const bool reversed : {false, true}) {
            for (const Padding padding : {Padding::None, Padding::Pins, Padding::SealedAddresses}) {
                // The expected address is empty here, so padding with addressed messages would
                // itself supply one and change the result.
                if (padding == Padding::SealedAddresses && *k.address == '\0') continue;
                ChatMessageList list;
                ChatKeyPins pins;
                for (const ChatMessage& m : elsewhere) list.add(m);
                std::vector<ChatMessage> messages = k.messages;
                if (reversed) std::reverse(messages.begin(), messages.end());
                for (const ChatMessage& m : messages) list.add(m);
                for (const Pin& p : k.pins) pins.pin(p.address, p.key, false);
                // Six padding addresses. Pins padding pins them to the contact's key without any
                // message naming them. Sealed padding adds late messages from them under the
                // contact's key with no pin.
                for (int i = 0; i < 6; ++i) {
                    const std::string address = "zs1padding" + std::to_string(i);
                    if (padding == Padding::Pins) pins.pin(address, key, false);
                    if (padding == Padding::SealedAddresses)
                        list.add(in(("late" + std::to_string(i)).c_str(), 100 + i, ChatMemoKind::Memo, address.c_str(), key));
                }
                // A pin for the other conversation's address must not leak into c1.
                if (padding == Padding::Pins) pins.pin("zs1elsewhere", key, false);
                const std::string where = std::string(k.name) + (reversed ? ", reversed" : "") +
                                          (padding == Padding::Pins              ? ", more pins"
                                           : padding == Padding::SealedAddresses ? ", more sealed addresses"
                                                                                 : "");
                EXPECT_EQ(list.conversationAddress("c1", pins), k.address) << where;
                EXPECT_EQ(list.conversationAddress("c2", pins), "zs1elsewhere") << where;
            }
        }
    }
}

// A fresh store file in a temporary directory for each test. It stays locked until unlock is
// called.
class ChatStoreBacked : public ::testing::Test {
protected:
    test::TempDir dir;
    ChatStore store{(dir / "chat" / "chat_messages.sqlite").string()};
    Wallet a{"wallet a"}, b{"wallet b"};
};

// An attached but locked store refuses the message, and the in-memory list stays empty as well.
TEST_F(ChatStoreBacked, LockedStoreTakesNothing) {
    b.context.store = &store;
    EXPECT_EQ(storeIncomingChatMessage(b.context, {sealed(a, b, "t1", "c1", "hi")}, {}, 5), 0u);
    EXPECT_TRUE(b.context.messages.messages().empty());
}

TEST_F(ChatStoreBacked, NewMessagesAreStoredAndTombstonesKeepThemOut) {
    ASSERT_TRUE(store.unlock("wallet b secret"));
    b.context.store = &store;
    ASSERT_EQ(storeIncomingChatMessage(b.context, {sealed(a, b, "t1", "c1", "hi")}, {}, 5), 1u);
    ASSERT_EQ(store.loadMessages().size(), 1u);
    EXPECT_EQ(store.loadMessages()[0].body, "hi");

    // A plain delete leaves tombstones: the same memos do not come back.
    ASSERT_TRUE(b.context.deleteConversation("c1", false));
    EXPECT_TRUE(b.context.messages.messages().empty());
    EXPECT_EQ(storeIncomingChatMessage(b.context, {sealed(a, b, "t1", "c1", "hi")}, {}, 5), 0u);
    // A later message of the same conversation still arrives.
    EXPECT_EQ(storeIncomingChatMessage(b.context, {sealed(a, b, "t2", "c1", "later")}, {}, 5), 1u);
}

TEST_F(ChatStoreBacked, ContextWritesThroughTheStore) {
    ASSERT_TRUE(store.unlock("wallet b secret"));
    b.context.store = &store;
    ChatMessage out = message("local-1", "c1", 10, 0, ChatDirection::Outgoing);
    out.delivery = ChatDeliveryState::Sending;
    // The second add is refused as a duplicate of the same txid and position.
    EXPECT_TRUE(b.context.addOutgoingMessage(out));
    EXPECT_FALSE(b.context.addOutgoingMessage(out));
    EXPECT_TRUE(b.context.setDeliveryState("local-1", ChatDeliveryState::Sent));
    EXPECT_FALSE(b.context.setDeliveryState("missing", ChatDeliveryState::Sent));
    EXPECT_TRUE(b.context.addMessage(message("in-1", "c2", 11)));
    EXPECT_TRUE(b.context.addMessage(message("in-2", "blocked", 12)));
    ASSERT_EQ(store.loadMessages().size(), 3u);
    // The store holds the Sent state set afterwards, not the Sending the message was added with.
    EXPECT_EQ(store.loadMessages()[0].delivery, ChatDeliveryState::Sent);

    Wallet again("wallet b");
    again.context.store = &store;
    again.context.isBlocked = [](const std::string& cid) { return cid == "blocked"; };
    // Loading from the store skips conversations the blocked predicate names, so in-2 stays out.
    again.context.loadStoredMessages();
    EXPECT_EQ(txids(again.context.messages.messages()), (std::vector<std::string>{"local-1:0", "in-1:0"}));

    // Blocking deletes without tombstones: the store would take it again.
    ASSERT_TRUE(again.context.deleteConversation("c2", true));
    EXPECT_TRUE(store.insertMessage(message("in-1", "c2", 11)));
}

TEST_F(ChatStoreBacked, AFailedStoreDeleteKeepsTheConversation) {
    // Nothing was unlocked, so the delete fails in the store and the conversation is kept in
    // memory too.
    b.context.store = &store;  // locked: every delete fails
    b.context.messages.add(message("t1", "c1", 1));
    EXPECT_FALSE(b.context.deleteConversation("c1", false));
    EXPECT_EQ(b.context.messages.messages().size(), 1u);
}

TEST_F(ChatStoreBacked, PinsOutliveARestartAndAnOlderStoreDerivesThem) {
    ASSERT_TRUE(store.unlock("wallet b secret"));
    b.context.store = &store;
    b.context.addOutgoingMessage(requestTo("c5", "zs1friend"));
    ASSERT_EQ(storeIncomingChatMessage(b.context, {sealed(a, b, "t2", "c5", "yes, me")}, {}, kEarliestChatTime + 5), 1u);
    // true makes this the user's own pin, for an address no message mentions.
    EXPECT_TRUE(b.context.pinKey("zs1stranger", std::string(64, 'c'), true));

    Wallet again("wallet b");
    again.context.store = &store;
    again.context.loadStoredMessages();
    // Both the derived pin and the user's pin come back from the store in a new context.
    ASSERT_EQ(again.context.pins.size(), 2u);
    EXPECT_EQ(*again.context.pins.find("zs1friend"), a.key);
    EXPECT_EQ(*again.context.pins.find("zs1stranger"), std::string(64, 'c'));

    // A store from before pins were kept: the opened and answered
    // conversation gives its key back; the user's own trust is not invented.
    ASSERT_TRUE(store.exec("DELETE FROM chat_pins"));
    Wallet older("wallet b");
    older.context.store = &store;
    older.context.loadStoredMessages();
    // With the pin table emptied, loading derives only the opened-and-answered pin. The user's pin
    // to zs1stranger is not restored.
    ASSERT_EQ(older.context.pins.size(), 1u);
    EXPECT_EQ(*older.context.pins.find("zs1friend"), a.key);
}

}  // namespace
}  // namespace quorvex::chat
