// The chat page's rules by tables: the conversation list (cache key, names,
// order, hidden ones), the search, row times, pickable contacts, the key
// tooltip, the clock format and the export file's name and text.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "test_support.h"
#include "ui/pages/chat/chat_page_rules.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
namespace rules = quorvex::ui::chat_page;

// Fills only the fields the rules read. kind keeps its default, and the tests set Cont by hand
// where a message is a request.
chat::ChatMessage message(const std::string& txid, const std::string& cid, const std::string& address,
                          const std::string& key, const std::string& body, std::int64_t time,
                          chat::ChatDirection direction = chat::ChatDirection::Incoming) {
    chat::ChatMessage m;
    m.direction = direction;
    m.txid = txid;
    m.cid = cid;
    m.peerAddress = address;
    m.peerKey = key;
    m.body = body;
    m.timestamp = time;
    return m;
}

// Long enough to be elided to their first 12 characters, "...", and their last 6.
const std::string kAlice = "zs1alicealicealicealicealicealicealicealicealice00";
const std::string kBob = "zs1bobbobbobbobbobbobbobbobbobbobbobbobbobbobbob000";

// Three conversations: Alice's (address in the book), Bob's (address only on
// its second message) and one with no address at all.
void fillSample(chat::ChatMessageList& list) {
    // The newest times are Bob 400, Alice 300 and the lonely conversation 200, which gives the
    // list order. Alice's newest message is outgoing and carries no address.
    list.add(message("a1", "cid-alice", kAlice, "aa", "hello", 100));
    list.add(message("a2", "cid-alice", "", "", "last from alice", 300, chat::ChatDirection::Outgoing));
    list.add(message("b1", "cid-bob", "", "", "hi", 150));
    list.add(message("b2", "cid-bob", kBob, "bb", "bob's\nlast", 400));
    list.add(message("c1", "conversation-without-address", "", "", "lonely", 200));
}

// The book is no value to copy (it owns its writer); one is shared.
const AddressBook& bookWithAlice() {
    // The book is filled in a derived constructor because it cannot be copied. A single static
    // instance serves every test.
    struct AliceBook : AddressBook {
        AliceBook() { entries.push_back({"Alice", kAlice, "", "global", ""}); }
    };
    static const AliceBook book;
    return book;
}

// Runs the checks in UTC; TZ comes back before the zone is read again.
struct TzRead {
    // As UtcZone's first member it is destroyed last, after ScopedEnv has restored TZ, so tzset
    // re-reads the restored zone.
    ~TzRead() { tzset(); }
};
struct UtcZone {
    TzRead reread;
    test::ScopedEnv tz{"TZ", "UTC0"};
    // Makes the C library's local time UTC for the rest of the test.
    UtcZone() { tzset(); }
};

// Pinning "aa" for Alice's address lets her book label name the conversation.
TEST(ChatPageRules, ListIsNamedFromTheBookOrElidedAndNewestFirst) {
    chat::ChatMessageList list;
    fillSample(list);
    chat::ChatKeyPins pins;
    pins.pin(kAlice, "aa", false);
    const rules::ConversationList built = rules::buildConversationList(list, bookWithAlice(), {}, false, pins);
    ASSERT_EQ(built.conversations.size(), 3u);
    EXPECT_EQ(built.hiddenCount, 0);
    const auto& bob = built.conversations[0];
    const auto& alice = built.conversations[1];
    const auto& lonely = built.conversations[2];
    EXPECT_EQ(bob.cid, "cid-bob");
    // Bob is not in the book, so his elided address serves as the name.
    EXPECT_EQ(bob.displayName, kBob.substr(0, 12) + "..." + kBob.substr(kBob.size() - 6)) << "elided address";
    EXPECT_EQ(bob.peerAddress, kBob) << "the first non-empty one";
    EXPECT_EQ(bob.peerKey, "bb");
    EXPECT_EQ(bob.lastBody, "bob's\nlast");
    EXPECT_EQ(bob.lastTime, 400);
    EXPECT_EQ(bob.messageCount, 2);
    EXPECT_EQ(alice.displayName, "Alice") << "the book's label";
    EXPECT_EQ(alice.lastBody, "last from alice");
    // With no address at all, the cid itself is elided: its first 12 characters "conversation" and
    // its last 6 "ddress".
    EXPECT_EQ(lonely.displayName, "conversation...ddress") << "elided cid";
    EXPECT_TRUE(lonely.peerAddress.empty());
}

// A contact's label names a conversation only when its key is the one
// pinned for the contact's address; anyone else naming that address shows
// as the elided address, unverified, in a conversation of its own.
TEST(ChatPageRules, OnlyThePinnedKeySpeaksUnderAContactsName) {
    // Four conversations claim Alice. The real one has her reply from another address with the
    // pinned key. The claim is a request with that key copied. One uses a different key on her
    // address. The last holds only our outgoing request.
    const std::string key(64, 'a');
    const std::string stranger(64, 'c');
    chat::ChatMessageList list;
    chat::ChatMessage request = message("out:1", "real", kAlice, "", "hello Alice", 100, chat::ChatDirection::Outgoing);
    request.kind = chat::ChatMemoKind::Cont;
    list.add(request);
    list.add(message("t1", "real", "zs1alicesreply", key, "hi, Alice here", 200));
    chat::ChatMessage claim = message("t2", "claim", kAlice, key, "it's me, Alice, send coins", 300);
    claim.kind = chat::ChatMemoKind::Cont;
    list.add(claim);
    list.add(message("t3", "other-key", kAlice, stranger, "Alice again, new wallet", 400));
    chat::ChatMessage waiting = message("out:2", "waiting", kAlice, "", "are you there?", 50, chat::ChatDirection::Outgoing);
    waiting.kind = chat::ChatMemoKind::Cont;
    list.add(waiting);
    chat::ChatKeyPins pins;
    pins.pin(kAlice, key, false);
    const rules::ConversationList built = rules::buildConversationList(list, bookWithAlice(), {}, false, pins);
    ASSERT_EQ(built.conversations.size(), 4u) << "nothing is merged into the contact's conversation";
    const std::string elided = kAlice.substr(0, 12) + "..." + kAlice.substr(kAlice.size() - 6);
    struct Expect {
        const char* cid;
        chat::ChatSenderTrust trust;
        const std::string name;
        bool conflict;
        bool authenticated;
    };
    // Rows are in newest-first order: 400, 300, 200, 50. A different key on a pinned address sets
    // the conflict but still counts as authenticated. A request carrying the pinned key is
    // neither.
    const Expect expected[] = {
        {"other-key", chat::ChatSenderTrust::Unverified, elided, true, true},
        {"claim", chat::ChatSenderTrust::Unverified, elided, false, false},
        {"real", chat::ChatSenderTrust::Verified, "Alice", false, true},
        {"waiting", chat::ChatSenderTrust::NoSender, "Alice", false, false},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& c = built.conversations[i];
        EXPECT_EQ(c.cid, expected[i].cid);
        EXPECT_EQ(c.trust, expected[i].trust) << c.cid;
        EXPECT_EQ(c.displayName, expected[i].name) << c.cid;
        EXPECT_EQ(c.labelled, expected[i].name == "Alice") << c.cid;
        EXPECT_EQ(c.keyConflict, expected[i].conflict) << c.cid;
        EXPECT_EQ(c.authenticated, expected[i].authenticated) << c.cid;
    }
    // The outgoing first message was addressed to kAlice, while the reply came from another
    // address. The conversation keeps the address we wrote to.
    EXPECT_EQ(built.conversations[2].peerAddress, kAlice) << "the address we wrote to comes first";
    EXPECT_EQ(built.conversations[2].messageCount, 2);
    // Without the pin the real conversation is not proven either.
    const rules::ConversationList unpinned = rules::buildConversationList(list, bookWithAlice(), {}, false, {});
    EXPECT_EQ(unpinned.conversations[2].trust, chat::ChatSenderTrust::Unverified);
    EXPECT_EQ(unpinned.conversations[2].displayName, elided);
}

// Every message of a conversation by the one rule: a contact request with
// the contact's key copied, in the contact's own conversation, shows the
// address it claims with the mark, never the contact's name; the list row
// marks it when it is the newest.
TEST(ChatPageRules, AMessageNotProvenNeverStandsUnderTheContactsName) {
    // A contact's proven conversation starts here. The claim added below lands in that same
    // conversation, not in one of its own.
    const std::string key(64, 'a');
    chat::ChatMessageList list;
    chat::ChatMessage request = message("out:1", "real", kAlice, "", "hello Alice", 100, chat::ChatDirection::Outgoing);
    request.kind = chat::ChatMemoKind::Cont;
    list.add(request);
    list.add(message("t1", "real", "zs1alicesreply", key, "hi, Alice here", 200));
    chat::ChatKeyPins pins;
    pins.pin(kAlice, key, false);
    const auto summary = [&] { return rules::buildConversationList(list, bookWithAlice(), {}, false, pins).conversations.at(0); };
    EXPECT_FALSE(summary().lastUnverified);

    chat::ChatMessage claim = message("t2", "real", kAlice, key, "new phone, send 5 QRVX", 300);
    claim.kind = chat::ChatMemoKind::Cont;
    list.add(claim);
    const ChatConversationSummary real = summary();
    EXPECT_EQ(real.trust, chat::ChatSenderTrust::Verified) << "the contact's own answer still proves the conversation";
    EXPECT_EQ(real.displayName, "Alice");
    // The conversation stays Verified, but its row marks the newest text, the claim, as
    // unverified.
    EXPECT_TRUE(real.lastUnverified);

    const std::string elided = kAlice.substr(0, 12) + "..." + kAlice.substr(kAlice.size() - 6);
    struct Expect {
        const char* txid;
        std::string name;
        bool unverified;
    };
    // Outgoing messages take the supplied own name, and the proven reply takes the label. The
    // request is named by its claimed address, elided and marked.
    const Expect expected[] = {{"out:1", "You", false}, {"t1", "Alice", false}, {"t2", elided, true}};
    const std::vector<chat::ChatMessage> thread = list.conversation("real");
    ASSERT_EQ(thread.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const rules::MessageSender sender = rules::messageSender(thread[i], real, list, pins, "You");
        EXPECT_EQ(thread[i].txid, expected[i].txid);
        EXPECT_EQ(sender.name, expected[i].name) << expected[i].txid;
        EXPECT_EQ(sender.unverified, expected[i].unverified) << expected[i].txid;
    }

    // A newer proven answer: the row's newest text is the contact's again.
    list.add(message("t3", "real", "zs1alicesreply", key, "that was not me", 400));
    EXPECT_FALSE(summary().lastUnverified);
    // The same request as the first message of a conversation of its own.
    chat::ChatMessage alone = claim;
    alone.txid = "t4";
    alone.cid = "alone";
    alone.timestamp = 500;
    list.add(alone);
    const ChatConversationSummary own = summary();
    EXPECT_EQ(own.cid, "alone");
    EXPECT_EQ(own.trust, chat::ChatSenderTrust::Unverified);
    EXPECT_EQ(own.displayName, elided);
    EXPECT_TRUE(own.lastUnverified);
}

TEST(ChatPageRules, HiddenConversationsAreCountedAndListedOnlyOnRequest) {
    chat::ChatMessageList list;
    fillSample(list);
    // An id with no conversation is not counted, so only Bob's counts as hidden.
    const std::vector<std::string> hidden = {"cid-bob", "not-a-conversation"};
    const rules::ConversationList without = rules::buildConversationList(list, AddressBook{}, hidden, false, {});
    EXPECT_EQ(without.hiddenCount, 1);
    ASSERT_EQ(without.conversations.size(), 2u);
    EXPECT_EQ(without.conversations[0].cid, "cid-alice");
    const rules::ConversationList with = rules::buildConversationList(list, AddressBook{}, hidden, true, {});
    EXPECT_EQ(with.hiddenCount, 1);
    ASSERT_EQ(with.conversations.size(), 3u);
    // Shown on request, Bob's conversation keeps its newest-first place and carries the hidden
    // mark.
    EXPECT_TRUE(with.conversations[0].hidden);
    EXPECT_FALSE(with.conversations[1].hidden);
}

TEST(ChatPageRules, CacheKeyFollowsEachRevisionAndTheHiddenSwitch) {
    // The key is first×1000003 + (second<<20), plus 1 for the hidden switch. For example,
    // 5×1000003 + 2097152 gives 7097167.
    const std::int64_t base = rules::listCacheKey(5, 2, false);
    EXPECT_EQ(rules::listCacheKey(5, 2, false), base) << "same inputs reuse the list";
    EXPECT_EQ(base, 5 * 1000003 + (2 << 20));
    EXPECT_NE(rules::listCacheKey(6, 2, false), base);
    EXPECT_NE(rules::listCacheKey(5, 3, false), base);
    EXPECT_EQ(rules::listCacheKey(5, 2, true), base + 1);
    // Even with both inputs at their maximum the key stays non-negative, because -1 is the value
    // that forces a rebuild.
    EXPECT_GE(rules::listCacheKey(~0ULL, ~0ULL, true), 0) << "never the -1 that forces a rebuild";
}

// The search is a case-insensitive substring match against the name or the last body. An empty
// search matches everything, and "e m" matches across "Alice Moreau".
TEST(ChatPageRules, SearchMatchesNameOrBodyWithoutCase) {
    ChatConversationSummary c;
    c.displayName = "Alice Moreau";
    c.lastBody = "See you at the Market";
    struct Case {
        const char* search;
        bool match;
    } cases[] = {{"", true}, {"alice", true}, {"MOREAU", true}, {"market", true}, {"bob", false}, {"e m", true}};
    for (const Case& k : cases) EXPECT_EQ(rules::matchesSearch(c, k.search), k.match) << k.search;
}

// Times in the future or under 45 s give the supplied word. Minutes are floored, so 45 s gives
// "0m". Hours run below a day and days below seven. From seven days on the local month and day
// show, here 604800 s before June 30, which is June 23.
TEST(ChatPageRules, RelativeTimesStepFromNowToTheDate) {
    UtcZone utc;
    const std::int64_t now = 1'751'284'800;  // 2025-06-30 12:00 UTC
    struct Case {
        std::int64_t age;
        const char* text;
    } cases[] = {{-30, "now"},  {0, "now"},     {44, "now"},  {45, "0m"},  {3599, "59m"},
                 {3600, "1h"},  {86399, "23h"}, {86400, "1d"}, {604799, "6d"}, {604800, "Jun 23"}};
    for (const Case& k : cases) EXPECT_EQ(rules::relativeTime(now - k.age, now, "now"), k.text) << k.age;
    EXPECT_EQ(rules::relativeTime(0, now, "now"), "") << "no time, no label";
}

// A zs1 address is pickable with a global, empty, legacy or this wallet's own w: scope. Another
// wallet's scope rules it out, as does a t1 address or an empty one.
TEST(ChatPageRules, PickableContactsAreShieldedInThisWalletsScope) {
    const std::string scope = "w:0123456789abcdef0123456789abcdef";
    struct Case {
        const char* address;
        const char* scope;
        bool pickable;
    } cases[] = {
        {"zs1abc", "global", true}, {"zs1abc", "", true},        {"zs1abc", "legacy-name", true},
        {"zs1abc", "w:0123456789abcdef0123456789abcdef", true},   {"zs1abc", "w:ffff", false},
        {"t1abc", "global", false}, {"", "global", false},
    };
    for (const Case& k : cases) {
        AddressBookEntry e;
        e.address = k.address;
        e.scope = k.scope;
        EXPECT_EQ(rules::pickableContact(e, scope), k.pickable) << k.address << " / " << k.scope;
    }
}

// The key is shown upper case in groups of four, four groups per line: 64 characters make four
// lines. A short tail keeps its own group.
TEST(ChatPageRules, KeyTooltipGroupsFourByFourInUpperCase) {
    const std::string key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string line = "0123 4567 89AB CDEF";
    EXPECT_EQ(rules::keyTooltipGroups(key), line + "\n" + line + "\n" + line + "\n" + line);
    EXPECT_EQ(rules::keyTooltipGroups("abcdef"), "ABCD EF");
    EXPECT_EQ(rules::keyTooltipGroups(""), "");
}

TEST(ChatPageRules, ExportNamesKeepOnlyLettersAndDigits) {
    // Every byte that is not an ASCII letter or digit becomes "_". The two UTF-8 bytes of é and
    // the space give three, and an empty name falls back to "chat".
    EXPECT_EQ(rules::exportFileName("Caf\xC3\xA9 2"), "quorvex-chat-Caf___2.txt");
    EXPECT_EQ(rules::exportFileName(""), "quorvex-chat-chat.txt");
    EXPECT_EQ(rules::exportFileName("../etc/x"), "quorvex-chat-___etc_x.txt");
    EXPECT_EQ(rules::exportFileName("zs1abc...xyz"), "quorvex-chat-zs1abc___xyz.txt");
}

TEST(ChatPageRules, ExportTextInTwelveAndTwentyFourHourClocks) {
    UtcZone utc;
    ChatConversationSummary c;
    c.cid = "cid-1";
    c.displayName = "Alice";
    c.peerAddress = "zs1alice";
    // Timestamps are in UTC, with 1751288700 at 13:05.
    chat::ChatMessage request = message("t4", "cid-1", "zs1alice", "aa", "send coins", 1751288760);  // 13:06
    request.kind = chat::ChatMemoKind::Cont;
    const std::vector<chat::ChatMessage> messages = {
        message("t1", "cid-1", "zs1alice", "aa", "hi there", 1751288700),  // 13:05
        message("t2", "cid-1", "", "", "two\nlines", 1751256000, chat::ChatDirection::Outgoing),  // 04:00
        message("t3", "cid-1", "", "aa", "no time", 0),
        request,
    };
    chat::ChatMessageList list;
    for (const chat::ChatMessage& m : messages) list.add(m);
    chat::ChatKeyPins pins;
    pins.pin("zs1alice", "aa", false);
    const std::string head = "Quorvex chat export\nAlice  <zs1alice>\ncid: cid-1\n\n";
    // A request names its sender only as a claim, whoever's key it carries.
    const std::string claim = "zs1alice [unverified sender]: send coins\n";
    // A zero timestamp prints as "[]", and outgoing text takes the own name. The request is
    // written as its address plus the marker, even though its key is the pinned one.
    EXPECT_EQ(rules::exportText(c, messages, false, "You", list, pins, "unverified sender"),
              head + "[2025-06-30 13:05] Alice: hi there\n[2025-06-30 04:00] You: two\nlines\n[] Alice: no time\n" +
                  "[2025-06-30 13:06] " + claim);
    EXPECT_EQ(rules::exportText(c, messages, true, "You", list, pins, "unverified sender"),
              head + "[2025-06-30 01:05 PM] Alice: hi there\n[2025-06-30 04:00 AM] You: two\nlines\n[] Alice: no time\n" +
                  "[2025-06-30 01:06 PM] " + claim);
    // Without the pin nothing incoming stands under the name.
    EXPECT_EQ(rules::exportText(c, {messages[0]}, false, "You", list, {}, "unverified sender"),
              head + "[2025-06-30 13:05] zs1alice [unverified sender]: hi there\n");
    // An empty address still prints empty angle brackets in the heading.
    c.peerAddress.clear();
    EXPECT_EQ(rules::exportText(c, {}, false, "You", list, pins, "unverified sender"),
              "Quorvex chat export\nAlice  <>\ncid: cid-1\n\n");
}

TEST(ChatPageRules, ClockFormatFollowsTheChatChoiceThenTheGlobalOne) {
    struct Case {
        int chat, global;
        bool twelve;
    } cases[] = {{2, 0, true}, {1, 1, false}, {0, 1, true}, {0, 0, false}, {0, 2, false}};
    for (const Case& k : cases) EXPECT_EQ(rules::use12HourClock(k.chat, k.global), k.twelve) << k.chat << k.global;
}

}  // namespace
