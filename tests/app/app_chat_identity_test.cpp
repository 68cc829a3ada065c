// The App's memo chat: the identity from the wallet's secret (seed phrase or
// spending key) against simulated nodes and why the chat is off when there
// is none, the reset, the two addresses, read marks and the unread count,
// incoming messages by the fast scan, the transaction refresh and a
// light-wallet update, and the demo conversations.
#include "app/app.h"

#include "app_sim_fixture.h"
#include "chat/chat_rules.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "log_capture.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/chat/chat_page_state.h"
#include "ui/widgets/notifications.h"
#include "wallet/activity_log.h"
#include "widgets/widget_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;
namespace fs = std::filesystem;

// The notice raised for new incoming chat messages; the tests count it to see when a toast is
// shown and when it is held back.
constexpr const char* kNewMessageToast = "New encrypted chat message";

// Derives the public key of a secret outside the App, so a test can check that the App's identity
// is the one its secret should give.
std::string publicKeyOf(const std::string& secret) {
    chat::ChatKeyPair pair{};
    return chat::deriveChatIdentity(secret, pair, true).publicKeyHex;
}

// Someone else's chat identity.
struct Peer {
    // A ChatContext of the peer's own, holding its keys, so it can compose real messages to the
    // App's key.
    chat::ChatContext context;
    std::string key;
    explicit Peer(const std::string& secret) {
        chat::ChatKeyPair pair{};
        key = chat::deriveChatIdentity(secret, pair, true).publicKeyHex;
        context.identity.setKeys(pair);
    }
    // The two memos of a message from this peer to the key.
    chat::OutgoingChatMemos message(const std::string& toKey, const std::string& cid, const std::string& text) const {
        chat::OutgoingChatMemos out;
        // The peer's reply address and the App's address are fixed texts here; if composing fails,
        // the test fails on this expectation.
        EXPECT_EQ(context.composeMessage("zs1peerreply", toKey, "zs1app", cid, text, out), chat::ChatComposeError::Ok);
        return out;
    }
    // As the memo reader hands it over.
    chat::IncomingChatMemo incoming(const std::string& toKey, const std::string& txid, const std::string& cid,
                                    const std::string& text) const {
        const chat::OutgoingChatMemos out = message(toKey, cid, text);
        // Wraps the header and payload as memos of outputs 0 and 1 of one transaction and parses
        // them the way the memo reader would; at(0) throws if no message parses.
        return chat::parseChatMemos({txid, {{0, out.header}, {1, out.payload}}}).messages.at(0);
    }
};

AddressInfo shielded(const std::string& address, bool spendable, double balance) {
    AddressInfo a(address);
    a.type = "shielded";
    a.spendable = spendable;
    a.balance = balance;
    return a;
}

// Substring search over the activity log; the log is a singleton that no test clears, so a line
// written by an earlier test in the same run also matches.
bool activityHas(const std::string& line) {
    for (const std::string& l : wallet::ActivityLog::instance().lines())
        if (l.find(line) != std::string::npos) return true;
    return false;
}

// ---- Without a node ----

class ChatApp : public ::testing::Test {
protected:
    ChatApp() {
        // The notification history is process-wide, so it is cleared to make each test's toast
        // counts start at zero.
        ui::NotificationManager::instance().clearHistory();
        app.settings = std::make_unique<Settings>();
        // The App reads time only from `clock`, which starts at 10.0 and is moved by the tests;
        // the unread count's 0.25 s cache is driven by it.
        app.setUiClockForTesting([this] { return clock; });
    }

    // Keeps the list in a member so the returned reference outlives the call.
    const std::vector<std::string>& conversations() {
        ids = app.chat.context.messages.conversations();
        return ids;
    }

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    double clock = 10.0;
    std::vector<std::string> ids;
    App app;
};

// Leading and trailing whitespace is dropped before the identity is derived; after a reset the
// same trimmed secret gives the same key again.
TEST_F(ChatApp, WhitespaceAroundTheSecretGivesTheSameIdentity) {
    app.provisionChatIdentityFromSecret(" seed phrase words\n");
    ASSERT_TRUE(app.chat.ready);
    EXPECT_TRUE(app.chat.context.identity.ready);
    EXPECT_TRUE(app.chat.store.isUnlocked());
    const std::string key = app.chat.context.publicKeyHex();
    EXPECT_EQ(key, publicKeyOf("seed phrase words"));
    app.resetChatState();
    app.provisionChatIdentityFromSecret("seed phrase words");
    EXPECT_EQ(app.chat.context.publicKeyHex(), key);
}

TEST_F(ChatApp, StoredConversationsComeBackReadAndLaterOnesCount) {
    const Peer peer("peer wallet");
    app.provisionChatIdentityFromSecret("wallet secret");
    const std::string me = app.chat.context.publicKeyHex();
    // Two messages from the peer in conversation c1, at times 1000 and 1100; the call returns how
    // many were stored.
    ASSERT_EQ(chat::storeIncomingChatMessage(app.chat.context,
                                             {peer.incoming(me, "t1", "c1", "one"), peer.incoming(me, "t2", "c1", "two")},
                                             {{"t1", 1000}, {"t2", 1100}}, 2000),
              2u);
    EXPECT_EQ(app.chatUnreadCount(), 2);

    // The wallet opens again: its history is read from the store as read.
    app.resetChatState();
    EXPECT_EQ(app.chatUnreadCount(), 0);
    app.provisionChatIdentityFromSecret("wallet secret");
    ASSERT_EQ(app.chat.context.messages.messages().size(), 2u);
    // Stored history is loaded as read: the conversation's mark is its newest message time, 1100,
    // so nothing counts as unread.
    EXPECT_EQ(app.chat.lastRead.at("c1"), 1100);
    EXPECT_EQ(app.chatUnreadCount(), 0);
    // t3 at 1200 is later than the mark of 1100, so it is the one unread message.
    ASSERT_EQ(chat::storeIncomingChatMessage(app.chat.context, {peer.incoming(me, "t3", "c1", "three")}, {{"t3", 1200}},
                                             2000),
              1u);
    EXPECT_EQ(app.chatUnreadCount(), 1);

    // A mark of 0 does not change the stored mark.
    app.markChatRead("c1", 0);  // ignored
    EXPECT_EQ(app.chat.lastRead.at("c1"), 1100);
    app.markChatRead("c1", 1200);
    // The count is cached for 0.25 s of UI clock, so the new mark shows only after the clock moves
    // 0.3 s.
    EXPECT_EQ(app.chatUnreadCount(), 1);  // counted less than 0.25 s ago, list unchanged
    clock += 0.3;
    EXPECT_EQ(app.chatUnreadCount(), 0);
    // Marks replace each other rather than keeping the larger one: 900 replaces 1100.
    app.markChatRead("c1", 900);  // an older mark replaces a newer one
    EXPECT_EQ(app.chat.lastRead.at("c1"), 900);
}

TEST_F(ChatApp, UnreadCountLeavesOutMutedAndHidden) {
    // Three unread: muting demo-1 removes its two, hiding demo-2 removes its one; each step
    // advances the clock past the count's cache.
    app.seedDemoChat();  // demo-1 has two incoming messages, demo-2 one
    EXPECT_EQ(app.chatUnreadCount(), 3);
    app.settings->muted_chat_cids = {"demo-1"};
    clock += 0.3;
    EXPECT_EQ(app.chatUnreadCount(), 1);
    app.settings->hidden_chat_cids = {"demo-2"};
    clock += 0.3;
    EXPECT_EQ(app.chatUnreadCount(), 0);
}

// The stored reply address zs1lostkey is not spendable, so the App picks zs1alpha (not the richer
// zs1zeta) and saves it to settings.json.
TEST_F(ChatApp, ReplyAndFundingAddresses) {
    app.settings->chat_reply_zaddr = "zs1lostkey";
    app.walletState.zAddresses = {shielded("zs1zeta", true, 2.0), shielded("zs1lostkey", false, 9.0),
                                  shielded("zs1alpha", true, 0.5)};
    EXPECT_EQ(app.chatReplyAddress(), "zs1alpha");
    EXPECT_EQ(app.settings->chat_reply_zaddr, "zs1alpha");
    std::ifstream file(util::Platform::getConfigDir() + "settings.json");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("zs1alpha"), std::string::npos);

    // The reply address funds the chat when its balance covers the amount; otherwise the richest
    // spendable address does; with 5.0 no spendable address holds enough (2.0 and 0.5), and
    // zs1lostkey's 9.0 does not count.
    EXPECT_EQ(app.chatFundingAddress(0.0001), "zs1alpha");  // the reply address holds enough
    EXPECT_EQ(app.chatFundingAddress(1.0), "zs1zeta");       // the richest spendable one
    EXPECT_EQ(app.chatFundingAddress(5.0), "");
    app.walletState.zAddresses = {shielded("zs1view", false, 3.0)};
    // With only a receive-only address, that address is returned but not saved, so the stored
    // choice stays zs1alpha.
    EXPECT_EQ(app.chatReplyAddress(), "zs1view");  // receive-only, and not stored
    EXPECT_EQ(app.settings->chat_reply_zaddr, "zs1alpha");
}

// The scope key is "w:" with 32 hex digits, the same on every call, and making it adds the active
// wallet file to the wallet index; with no active wallet file it is empty.
TEST_F(ChatApp, WalletScopeKeyIsMadeOnceAndKept) {
    app.settings->active_wallet_file = "wallet-two.dat";
    const std::string key = app.walletScopeKey();
    EXPECT_TRUE(std::regex_match(key, std::regex("w:[0-9a-f]{32}"))) << key;
    EXPECT_EQ(app.walletScopeKey(), key);
    ASSERT_NE(app.walletIndex.find("wallet-two.dat"), nullptr);
    EXPECT_EQ(app.walletIndex.find("wallet-two.dat")->name, "wallet-two.dat");
    app.settings->active_wallet_file.clear();
    EXPECT_EQ(app.walletScopeKey(), "");
}

// Demo data gives an identity but not a ready chat: three conversations, five messages, kept in
// memory only. Seeding again changes neither the message revision nor the key, and a reset clears
// both.
TEST_F(ChatApp, DemoConversations) {
    app.seedDemoChat();
    EXPECT_TRUE(app.chat.context.identity.ready);
    EXPECT_FALSE(app.chat.ready);
    EXPECT_EQ(conversations(), (std::vector<std::string>{"demo-1", "demo-2", "demo-3"}));
    ASSERT_EQ(app.chat.context.messages.messages().size(), 5u);
    const std::vector<chat::ChatMessage> first = app.chat.context.messages.conversation("demo-1");
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1].direction, chat::ChatDirection::Outgoing);
    // A key of the real form: 64 hex digits, one per peer.
    EXPECT_TRUE(std::regex_match(first[0].peerKey, std::regex("[0-9a-f]{64}"))) << first[0].peerKey;
    EXPECT_NE(first[0].peerKey, app.chat.context.messages.conversation("demo-2").at(0).peerKey);
    EXPECT_EQ(first[0].peerAddress.size(), 78u);
    EXPECT_EQ(first[0].peerAddress.rfind("zs1", 0), 0u);
    const chat::ChatMessage waiting = app.chat.context.messages.conversation("demo-3").at(0);
    // The demo-3 conversation has no peer key yet, only the peer's address.
    EXPECT_TRUE(waiting.peerKey.empty());
    EXPECT_EQ(waiting.peerAddress.size(), 78u);
    const std::string bob = app.chat.context.messages.conversation("demo-2").at(0).peerAddress;
    EXPECT_EQ(bob.size(), 78u);
    EXPECT_NE(bob, first[0].peerAddress);
    EXPECT_NE(bob, waiting.peerAddress);
    EXPECT_FALSE(app.chat.store.isUnlocked());  // nothing was stored

    const std::string key = app.chat.context.publicKeyHex();
    const std::uint64_t revision = app.chat.context.messages.revision();
    app.seedDemoChat();
    EXPECT_EQ(app.chat.context.messages.revision(), revision);
    EXPECT_EQ(app.chat.context.publicKeyHex(), key);

    app.resetChatState();
    EXPECT_TRUE(app.chat.context.messages.messages().empty());
    EXPECT_FALSE(app.chat.context.identity.ready);
}

// Sets every piece of chat and chat-page state, then checks that one reset clears all of it and
// advances the generation, which lets answers begun before the reset be told apart and ignored.
TEST_F(ChatApp, ResetForgetsEverything) {
    app.provisionChatIdentityFromSecret("wallet secret");
    app.seedDemoChat();
    app.markChatRead("demo-1", 5);
    app.chat.scanInFlight = true;
    app.chat.provisioning = true;
    app.chat.secretUnavailable = true;
    app.chat.sendQueue.resize(2);
    app.chat.inFlight.kind = chat::ChatSendKind::Message;
    app.chat.budgetKnown = true;
    app.chat.splitPending = true;
    app.chat.verifiedNotes = 4;
    ui::ChatPageState& page = ui::chatPageState();
    std::snprintf(page.composeText, sizeof page.composeText, "unsent words");
    std::snprintf(page.newChatMessage, sizeof page.newChatMessage, "first words");
    page.selectedCid = "demo-1";
    page.deleteOpen = true;
    page.listCacheKey = 42;
    const std::int32_t generation = app.chat.generation;
    app.resetChatState();
    EXPECT_EQ(app.chat.generation, generation + 1);
    EXPECT_FALSE(app.chat.ready);
    EXPECT_FALSE(app.chat.context.identity.ready);
    // The secret key bytes are zeroed, not just marked unused.
    EXPECT_EQ(app.chat.context.identity.secretKey, (std::array<unsigned char, 32>{}));
    EXPECT_TRUE(app.chat.context.messages.messages().empty());
    EXPECT_TRUE(app.chat.lastRead.empty());
    EXPECT_FALSE(app.chat.store.isUnlocked());
    EXPECT_FALSE(app.chat.scanInFlight || app.chat.provisioning || app.chat.secretUnavailable);
    EXPECT_TRUE(app.chat.sendQueue.empty());
    EXPECT_EQ(app.chat.inFlight.kind, chat::ChatSendKind::None);
    EXPECT_FALSE(app.chat.budgetKnown || app.chat.splitPending);
    EXPECT_EQ(app.chat.verifiedNotes, 0);
    // The chat page forgets its typed texts and selection with it.
    EXPECT_EQ(page.composeText[0], '\0');
    EXPECT_EQ(page.newChatMessage[0], '\0');
    EXPECT_TRUE(page.selectedCid.empty());
    EXPECT_FALSE(page.deleteOpen);
    EXPECT_EQ(page.listCacheKey, -1);
}

// Counts the notification history entries whose message equals the text exactly.
int toastsWith(const std::string& text) {
    const auto& h = ui::NotificationManager::instance().history();
    return static_cast<int>(std::count_if(h.begin(), h.end(), [&](const auto& n) { return n.message == text; }));
}

// Lists the set-aside database copies in the chat folder, leaving out their -wal and -shm side
// files so each kept database counts once.
std::vector<fs::path> keptDamaged() {
    std::vector<fs::path> out;
    const fs::path dir = fs::path(chat::chatDatabasePath()).parent_path();
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("chat_messages.sqlite.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            out.push_back(e.path());
    }
    return out;
}

// A chat database that cannot be read is kept aside once, the user is told
// once, a fresh store takes over, and messages from the node show and stay.
TEST_F(ChatApp, ADamagedDatabaseIsSetAsideAndMessagesStillArrive) {
    const char* kReplaced =
        "The chat database was damaged. It was kept aside and a fresh one started; your messages are read again from "
        "the node.";
    const Peer peer("peer wallet");
    const std::string path = chat::chatDatabasePath();
    // A database with history, to cut short.
    app.provisionChatIdentityFromSecret("wallet secret");
    const std::string me = app.chat.context.publicKeyHex();
    std::vector<chat::IncomingChatMemo> history;
    for (int i = 0; i < 150; ++i)
        history.push_back(peer.incoming(me, "old" + std::to_string(i), "c-old", "old message " + std::to_string(i)));
    ASSERT_EQ(chat::storeIncomingChatMessage(app.chat.context, history, {}, 1751300000), 150u);
    // Reset and close let go of the database file, so its bytes can be read here and overwritten
    // below.
    app.resetChatState();
    app.chat.store.close();
    std::string good;
    {
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 16384u);
    // A fixed, repeatable pattern of 30000 bytes that does not form a readable database.
    std::string random(30000, '\0');
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 131 + 7) % 251);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"random bytes", random},
        {"cut to its first half", good.substr(0, good.size() / 2)},
    };
    int round = 0;
    for (const Case& k : cases) {
        ++round;
        // Each round starts with the store closed, earlier kept copies removed and no WAL or SHM
        // files, so the bytes written below are the only state.
        app.resetChatState();
        app.chat.store.close();
        for (const fs::path& p : keptDamaged()) fs::remove(p);
        fs::remove(path + "-wal");
        fs::remove(path + "-shm");
        {
            // Written in a scope of its own so the stream is closed before the App opens the file.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << k.bytes;
        }
        test::LogCapture log;
        app.provisionChatIdentityFromSecret("wallet secret");
        ASSERT_TRUE(app.chat.ready) << k.name;
        EXPECT_TRUE(app.chat.store.isUnlocked()) << k.name;
        EXPECT_EQ(app.chat.context.store, &app.chat.store) << k.name;
        const std::vector<fs::path> kept = keptDamaged();
        // Exactly one copy is kept aside, and it holds the very bytes that were written.
        ASSERT_EQ(kept.size(), 1u) << k.name;
        {
            std::ifstream in(kept[0], std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), k.bytes) << k.name;
        }
        EXPECT_EQ(log.containsText("[App] Chat database damaged"), true) << k.name;
        int lines = 0;
        for (const std::string& l : log.lines()) lines += l.find("Chat database damaged") != std::string::npos;
        EXPECT_EQ(lines, 1) << k.name;
        // One log line and one notice for the damaged file in this round.
        EXPECT_EQ(toastsWith(kReplaced), 1) << k.name << ": told once a run";

        // What the node still holds arrives, shows and is stored.
        const std::size_t before = app.chat.context.messages.messages().size();
        // A new message with a transaction id unique to the round is stored in the fresh database.
        ASSERT_EQ(chat::storeIncomingChatMessage(app.chat.context,
                                                 {peer.incoming(me, "new" + std::to_string(round), "c-new", "after")},
                                                 {}, 1751300100),
                  1u)
            << k.name;
        EXPECT_EQ(app.chat.context.messages.messages().size(), before + 1) << k.name;
        // Opening the file again with the same secret shows the new row plus any rows that could
        // be read from the damaged file, and the database no longer counts as damaged.
        chat::ChatStore fresh(path);
        ASSERT_TRUE(fresh.unlock("wallet secret"));
        EXPECT_EQ(fresh.loadMessages().size(), before + 1) << k.name << ": readable rows were kept too";
        EXPECT_FALSE(fresh.damaged());
        // No more checks, log lines or notices while it stays good.
        app.maybeProvisionChatIdentity();
        EXPECT_EQ(keptDamaged().size(), 1u) << k.name;
    }
}

// A database folder that cannot be used: the chat goes on in memory.
TEST_F(ChatApp, AnUnusableStoreKeepsMessagesInMemory) {
    // A plain file takes the place of the database folder, so the store cannot open; the chat is
    // still ready, with no store behind its context.
    const fs::path data = fs::path(chat::chatDatabasePath()).parent_path();
    fs::create_directories(data.parent_path());
    fs::remove_all(data);
    { std::ofstream(data) << "a file where the folder should be"; }
    test::LogCapture log;
    const Peer peer("peer wallet");
    app.provisionChatIdentityFromSecret("wallet secret");
    ASSERT_TRUE(app.chat.ready);
    EXPECT_EQ(app.chat.context.store, nullptr);
    EXPECT_EQ(toastsWith("The chat database cannot be used. Messages still arrive, but are kept only until the wallet closes."), 1);
    EXPECT_TRUE(log.containsText("[App] Chat database unusable"));
    const std::string me = app.chat.context.publicKeyHex();
    EXPECT_EQ(chat::storeIncomingChatMessage(app.chat.context, {peer.incoming(me, "t1", "c1", "still shown")}, {}, 1751300000), 1u);
    // Told once a run, however often the chat starts again.
    app.resetChatState();
    app.provisionChatIdentityFromSecret("wallet secret");
    EXPECT_EQ(toastsWith("The chat database cannot be used. Messages still arrive, but are kept only until the wallet closes."), 1);
    // Removes the file so later tests can create the folder again.
    fs::remove(data);
}

// A fast scan's answer as the worker would hand it over.
chat::FastScanAnswer scanAnswer(App& app, std::vector<chat::IncomingChatMemo> messages, std::int32_t notes) {
    // Stamped with the App's current generation, so the App takes the answer as its own; `parsed`
    // is the number of chat messages and `memoNotes` the number of memo notes the scan saw.
    chat::FastScanAnswer a;
    a.generation = app.chat.generation;
    a.parsed = messages.size();
    a.messages = std::move(messages);
    a.memoNotes = notes;
    a.elapsedMs = 12.5;
    return a;
}

// A toast is shown only off the chat page, and only when some message's conversation is not muted:
// with c1 muted, c2 still earns one toast for the two messages.
TEST_F(ChatApp, FastScanResultsToastOffTheChatPageForConversationsNotMuted) {
    struct Case {
        const char* name;
        NavPage page;
        std::vector<std::string> muted;
        int toasts;
    };
    const std::vector<Case> cases = {
        {"chat page", NavPage::Chat, {}, 0},
        {"another page", NavPage::Overview, {}, 1},
        {"another page, all muted", NavPage::Overview, {"c1", "c2"}, 0},
        {"another page, one muted", NavPage::History, {"c1"}, 1},
    };
    const Peer peer("peer wallet");
    int round = 0;
    for (const Case& c : cases) {
        ui::NotificationManager::instance().clearHistory();
        app.resetChatState();
        // A different secret each round, so messages stored in an earlier round are not loaded
        // back and the count of two holds.
        app.provisionChatIdentityFromSecret("wallet secret " + std::to_string(round++));
        const std::string me = app.chat.context.publicKeyHex();
        app.currentPage = c.page;
        app.settings->muted_chat_cids = c.muted;
        app.settings->hidden_chat_cids = {"c1"};
        // Set by hand so the test can see that handling the answer clears it.
        app.chat.scanInFlight = true;
        chat::FastScanAnswer answer =
            scanAnswer(app, {peer.incoming(me, "t1", "c1", "a"), peer.incoming(me, "t2", "c2", "b")}, 5);
        app.handleFastScanResult(answer);
        EXPECT_FALSE(app.chat.scanInFlight) << c.name;
        EXPECT_DOUBLE_EQ(app.chat.scanDurationMs, 12.5) << c.name;
        EXPECT_EQ(app.chat.context.messages.messages().size(), 2u) << c.name;
        EXPECT_EQ(test::toastCount(ui::NotificationType::Info, kNewMessageToast), c.toasts) << c.name;
        // The fast scan does not bring hidden conversations back.
        EXPECT_EQ(app.settings->hidden_chat_cids, (std::vector<std::string>{"c1"})) << c.name;
    }
    // The activity lines carry the counts from the answer: two messages harvested, five memo notes
    // seen.
    EXPECT_TRUE(activityHas("chat[0conf]: harvested 2 new message(s) from the mempool"));
    EXPECT_TRUE(activityHas("chat[0conf]: reply-addr scan sees 5 memo note(s), 2 parse as chat"));
}

// An answer from an older generation changes nothing, not even the in-flight flag; a failed answer
// of the current generation clears the flag and logs its error.
TEST_F(ChatApp, FastScanResultOfAnEarlierWalletIsIgnoredAndFailuresAreLogged) {
    app.provisionChatIdentityFromSecret("wallet secret");
    chat::FastScanAnswer stale = scanAnswer(app, {}, 1);
    stale.generation = app.chat.generation - 1;
    app.chat.scanInFlight = true;
    app.handleFastScanResult(stale);
    EXPECT_TRUE(app.chat.scanInFlight);

    chat::FastScanAnswer failed = scanAnswer(app, {}, 0);
    failed.error = "RPC request failed: timed out";
    app.handleFastScanResult(failed);
    EXPECT_FALSE(app.chat.scanInFlight);
    EXPECT_TRUE(activityHas("chat[0conf]: reply-addr scan failed: RPC request failed: timed out"));
}

// The message's own time is 0, so it takes the transaction row's time, 1234567; both entries for
// c1 leave the hidden list while "other" stays, and off the chat page a toast is shown.
TEST_F(ChatApp, TransactionRefreshStoresWithTheTransactionTimeAndUnhides) {
    const Peer peer("peer wallet");
    app.provisionChatIdentityFromSecret("wallet secret");
    const std::string me = app.chat.context.publicKeyHex();
    app.settings->hidden_chat_cids = {"c1", "other", "c1"};
    app.currentPage = NavPage::Overview;
    TransactionRefreshResult r;
    TransactionInfo row;
    row.txid = "t1";
    row.type = "receive";
    row.timestamp = 1234567;
    r.transactions = {row};
    chat::IncomingChatMemo m = peer.incoming(me, "t1", "c1", "from the chain");
    m.timestamp = 0;
    r.chatMessages = {m};
    app.applyTransactionRefreshResult(std::move(r), false);
    ASSERT_EQ(app.chat.context.messages.messages().size(), 1u);
    EXPECT_EQ(app.chat.context.messages.messages()[0].timestamp, 1234567);
    EXPECT_EQ(app.chat.context.messages.messages()[0].body, "from the chain");
    EXPECT_EQ(app.settings->hidden_chat_cids, (std::vector<std::string>{"other"}));
    EXPECT_EQ(test::toastCount(ui::NotificationType::Info, kNewMessageToast), 1);
    ASSERT_EQ(app.chat.store.loadMessages().size(), 1u);  // stored
}

TEST_F(ChatApp, LightWalletUpdatesAreHarvested) {
    const Peer peer("peer wallet");
    // Without an identity, nothing can be harvested.
    EXPECT_FALSE(app.harvestChatMemos({}));  // no identity yet
    app.provisionChatIdentityFromSecret("wallet secret");
    const chat::OutgoingChatMemos out = peer.message(app.chat.context.publicKeyHex(), "c7", "over the light wallet");
    app.settings->hidden_chat_cids = {"c7"};
    app.currentPage = NavPage::Chat;
    // The header and payload arrive as outputs 0 and 1 of transaction lt1; on the chat page no
    // toast is shown, and the hidden conversation is shown again.
    EXPECT_TRUE(app.harvestChatMemos({{"lt1", true, 4000, true, out.header, 0}, {"lt1", true, 4000, true, out.payload, 1}}));
    ASSERT_EQ(app.chat.context.messages.messages().size(), 1u);
    EXPECT_EQ(app.chat.context.messages.messages()[0].body, "over the light wallet");
    EXPECT_TRUE(app.settings->hidden_chat_cids.empty());
    EXPECT_EQ(test::toastCount(ui::NotificationType::Info, kNewMessageToast), 0);
    EXPECT_TRUE(activityHas("chat: harvested 1 new message(s) (0-conf / mempool — monitor working)"));
}

// ---- Against simulated nodes ----

// Frames as the App's update runs them, with the fixture's refresh step.
bool pump(AppSim& sim, const std::function<bool()>& done, int seconds = 60) {
    return sim.pumpUntil(
        [&] {
            sim.app.update();
            return done();
        },
        seconds);
}

// Whether a secret fetch goes out within the seconds of frames.
bool fetchesWithin(AppSim& sim, int seconds) {
    bool fetched = false;
    pump(
        sim,
        [&] {
            fetched = fetched || sim.app.chat.provisioning;
            return false;
        },
        seconds);
    return fetched;
}

// The node starts with -usemnemonic=1; the seed-phrase tests read its phrase back with
// z_exportmnemonic.
void seedNode(AppSim& sim) { sim.node().args.push_back("-usemnemonic=1"); }

TEST(ChatIdentitySim, SeedWalletIsReadyWithTheIdentityOfItsPhrase) {
    AppSim sim;
    seedNode(sim);
    ASSERT_TRUE(sim.startNode());
    const std::string z = sim.node().call("z_getnewaddress");
    sim.app.tryConnect();
    // The identity must be that of the node's seed phrase, and the node's only shielded address
    // becomes the reply address.
    ASSERT_TRUE(pump(sim, [&] { return sim.app.chat.ready; }));
    const std::string phrase = sim.node().call("z_exportmnemonic")["mnemonic"];
    EXPECT_EQ(sim.app.chat.context.publicKeyHex(), publicKeyOf(phrase));
    EXPECT_TRUE(sim.app.chat.store.isUnlocked());
    EXPECT_FALSE(sim.app.chat.provisioning);
    EXPECT_EQ(sim.app.settings->chat_reply_zaddr, z);
}

TEST(ChatIdentitySim, WalletWithoutASeedUsesTheReplyAddressKey) {
    AppSim sim;
    ASSERT_TRUE(sim.startNode());
    const std::string z = sim.node().call("z_getnewaddress");
    sim.app.tryConnect();
    // With no seed, the identity comes from the spending key of the reply address, as z_exportkey
    // gives it.
    ASSERT_TRUE(pump(sim, [&] { return sim.app.chat.ready || sim.app.chat.secretUnavailable; }));
    ASSERT_TRUE(sim.app.chat.ready);
    const std::string key = sim.node().call("z_exportkey", json::array({z}));
    EXPECT_EQ(sim.app.chat.context.publicKeyHex(), publicKeyOf(key));
}

TEST(ChatIdentitySim, WalletWithoutASeedOrShieldedAddressIsUnavailableOnce) {
    AppSim sim;
    ASSERT_TRUE(sim.startNode());
    sim.app.tryConnect();
    // No seed and no shielded address: the chat is marked unavailable once, and no further fetch
    // goes out in the next two seconds.
    ASSERT_TRUE(pump(sim, [&] { return sim.app.chat.secretUnavailable; }));
    EXPECT_FALSE(fetchesWithin(sim, 2));
    EXPECT_FALSE(sim.app.chat.ready);
    EXPECT_TRUE(sim.app.chat.secretUnavailable);
}

TEST(ChatIdentitySim, AnAnswerWithoutAPhraseIsAskedAgainAfterFiveSeconds) {
    AppSim sim;
    seedNode(sim);
    ASSERT_TRUE(sim.startNode());
    sim.node().call("z_getnewaddress");
    // The node answers z_exportmnemonic with fields of the wrong types, so the fetch fails and its
    // time, 100.0 on the UI clock, is recorded.
    sim.node().call("sim_malformed", json::array({"z_exportmnemonic", "wrongtypes"}));
    double clock = 100.0;
    sim.app.setUiClockForTesting([&] { return clock; });
    sim.app.tryConnect();
    ASSERT_TRUE(pump(sim, [&] { return sim.app.chat.lastFetchFailure == 100.0; }));
    // At 4.9 s after the failure no new fetch goes out; at 5.0 s, with the node's normal answer
    // back, the chat becomes ready.
    clock = 104.9;
    EXPECT_FALSE(fetchesWithin(sim, 1));
    EXPECT_FALSE(sim.app.chat.ready);

    sim.node().call("sim_clear", json::array({"z_exportmnemonic"}));
    clock = 105.0;
    ASSERT_TRUE(pump(sim, [&] { return sim.app.chat.ready; }));
}

TEST(ChatIdentitySim, NoSecretOverPlainHttpToAnotherHost) {
    AppSim sim;
    seedNode(sim);
    ASSERT_TRUE(sim.startNode());
    sim.node().call("z_getnewaddress");
    sim.app.tryConnect();
    // Connected and listed, without the chat's step yet.
    ASSERT_TRUE(sim.pumpUntil([&] {
        return sim.app.walletState.connected && sim.app.walletState.encryptionStateKnown &&
               sim.app.walletState.lastAddressRefresh > 0;
    }));
    // The host is changed to a remote one without TLS only after the connection is made, so the
    // chat's step is the first to see it and must not fetch the secret.
    sim.app.connectionConfig.host = "wallet-node.example";
    sim.app.connectionConfig.useTls = false;
    test::LogCapture log;
    EXPECT_FALSE(fetchesWithin(sim, 1));
    EXPECT_TRUE(sim.app.chat.secretUnavailable);
    EXPECT_FALSE(sim.app.chat.context.identity.ready);
    EXPECT_EQ(log.count("[App] Memo chat off: the wallet secret is not fetched over plain HTTP from wallet-node.example\n"),
              1);
}

// Why the chat is off, as the App records it from the node's answers and
// its own frame shows on the chat page: the node's reason for giving no
// secret, a wallet with nothing to make keys from, a secret that would cross
// plain HTTP, a secret that gives no keys.
TEST(ChatIdentitySim, TheChatPageOnTheAppsFrameSaysWhyTheChatIsOff) {
    using util::tr;
    // The node's reason is formatted into the chat_off_no_secret text, which is what the page must
    // show.
    const std::string reason = "Wallet does not hold the spending key";
    char noSecret[512];
    std::snprintf(noSecret, sizeof noSecret, tr("chat_off_no_secret"), reason.c_str());
    enum class Way { NodeReason, NothingToAsk, PlainHttp, NoKeys };
    struct Case {
        Way way;
        std::string title;
        std::string why;
    };
    const Case cases[] = {
        {Way::NodeReason, tr("chat_off_failed"), noSecret},
        {Way::NothingToAsk, tr("chat_off_failed"), tr("chat_off_no_address")},
        {Way::PlainHttp, tr("chat_off_plain_http"), tr("chat_off_plain_http_why")},
        {Way::NoKeys, tr("chat_off_failed"), tr("chat_off_keys_failed")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        AppSim sim;
        if (k.way == Way::PlainHttp) seedNode(sim);
        ASSERT_TRUE(sim.startNode());
        // In the NothingToAsk case the wallet gets no shielded address.
        if (k.way != Way::NothingToAsk) sim.node().call("z_getnewaddress");
        if (k.way == Way::NodeReason) sim.node().call("sim_fail", json::array({"z_exportkey", -4, reason}));
        sim.app.tryConnect();
        ASSERT_TRUE(sim.pumpUntil([&] {
            return sim.app.walletState.connected && sim.app.walletState.encryptionStateKnown &&
                   sim.app.walletState.lastAddressRefresh > 0;
        }));
        if (k.way == Way::PlainHttp) {
            sim.app.connectionConfig.host = "wallet-node.example";
            sim.app.connectionConfig.useTls = false;
        }
        if (k.way == Way::NoKeys) {
            // A secret of only whitespace gives no keys.
            sim.app.provisionChatIdentityFromSecret(" \n\t ");
        } else {
            ASSERT_TRUE(pump(sim, [&] { return sim.app.chat.secretUnavailable; }));
        }
        ASSERT_FALSE(sim.app.chat.context.identity.ready);

        // Renders the App's own frame on the chat page and checks that the title and reason are
        // drawn and the loading text is not.
        test::ImGuiHarness h(test::ImGuiHarnessOptions{ImVec2(1280, 800)});
        test::resetMainWindowGlobals();
        sim.app.setCurrentPage(NavPage::Chat);
        h.runFrames(3, [&] { sim.app.render(); });
        EXPECT_TRUE(test::textDrawn(h.drawData(), k.title));
        EXPECT_TRUE(test::textDrawn(h.drawData(), k.why));
        EXPECT_FALSE(test::textDrawn(h.drawData(), tr("chat_loading")));
    }
}

TEST(ChatIdentitySim, LockingTheWalletResetsTheChatAndLateAnswersAreIgnored) {
    AppSim sim;
    seedNode(sim);
    // These flags let the node encrypt its wallet; encryptwallet makes the node exit, so it is
    // started again and unlocked for an hour.
    sim.node().args.push_back("-experimentalfeatures");
    sim.node().args.push_back("-developerencryptwallet");
    ASSERT_TRUE(sim.startNode());
    sim.node().call("z_getnewaddress");
    sim.node().call("encryptwallet", json::array({"correct horse"}));
    sim.node().waitExit();
    ASSERT_TRUE(sim.startNode());
    sim.node().call("walletpassphrase", json::array({"correct horse", 3600}));
    sim.app.tryConnect();
    ASSERT_TRUE(pump(sim, [&] { return sim.app.chat.ready; }));
    ASSERT_TRUE(sim.app.walletState.encrypted);
    // Demo messages and a read mark, so the reset's clearing is visible.
    sim.app.seedDemoChat();  // something in the list
    sim.app.markChatRead("demo-1", 10);
    const std::int32_t generation = sim.app.chat.generation;

    // Once the App sees the lock, the chat is reset: messages, marks, store and identity are gone
    // and the generation has advanced.
    sim.node().call("walletlock");
    ASSERT_TRUE(sim.app.refreshEncryptionState());
    ASSERT_TRUE(pump(sim, [&] { return !sim.app.chat.ready; }));
    EXPECT_TRUE(sim.app.walletState.locked);
    EXPECT_TRUE(sim.app.chat.context.messages.messages().empty());
    EXPECT_TRUE(sim.app.chat.lastRead.empty());
    EXPECT_FALSE(sim.app.chat.store.isUnlocked());
    EXPECT_FALSE(sim.app.chat.context.identity.ready);
    EXPECT_EQ(sim.app.chat.generation, generation + 1);

    // Unlocked again: a fetch goes out, and the chat is reset before its
    // answer is applied (another wallet, say). The answer changes nothing.
    sim.node().call("walletpassphrase", json::array({"correct horse", 3600}));
    ASSERT_TRUE(sim.app.refreshEncryptionState());
    ASSERT_TRUE(sim.pumpUntil([&] { return !sim.app.walletState.locked; }));
    // A fetch goes out and the chat is reset at once; after the RPC work drains and one more
    // second passes, the late answer has left the chat not ready.
    sim.app.maybeProvisionChatIdentity();
    ASSERT_TRUE(sim.app.chat.provisioning);
    sim.app.resetChatState();
    ASSERT_TRUE(sim.pumpUntil([&] { return !sim.app.hasPendingRpcWork() && sim.app.rpcWorker->pendingTaskCount() == 0; }));
    sim.pumpUntil([] { return false; }, 1);
    EXPECT_FALSE(sim.app.chat.ready);
    EXPECT_FALSE(sim.app.chat.context.identity.ready);
    EXPECT_FALSE(sim.app.chat.provisioning);
}

// A second wallet on the same network sends a chat message to the App's
// reply address; the fast scan finds it in the memory pool.
TEST(ChatIdentitySim, FastScanStoresAReplyFromTheMempool) {
    // Both nodes share the QUORVEX_SIM_NETWORK folder, so the peer's send reaches the App's node.
    test::TempDir net;
    AppSim sim;
    seedNode(sim);
    sim.node().env["QUORVEX_SIM_NETWORK"] = net.str();
    ASSERT_TRUE(sim.startNode());
    const std::string replyAddress = sim.node().call("z_getnewaddress");

    test::TempDir peerHome;
    test::simnode::SimNode peerNode(peerHome.path() / "peer");
    peerNode.env["QUORVEX_SIM_NETWORK"] = net.str();
    peerNode.env["QUORVEX_SIM_OP_MS"] = "50";
    peerNode.args.push_back("-usemnemonic=1");
    ASSERT_TRUE(peerNode.start());
    const std::string peerAddress = peerNode.call("z_getnewaddress");
    // Funds the peer's address so it can pay the chat outputs.
    peerNode.call("sim_credit", json::array({peerAddress, "1.0"}));

    sim.app.tryConnect();
    ASSERT_TRUE(pump(sim, [&] { return sim.app.chat.ready; }));
    // From here only the fast scan reads the reply address.
    sim.runRefreshStep = false;
    // A poll every 0.5 s, and each frame below advances 0.25 s, so a scan is due every second
    // frame.
    sim.app.settings->chat_poll_rate_sec = 0.5f;

    const Peer peer("the peer's chat secret");
    const chat::OutgoingChatMemos memos =
        peer.message(sim.app.chat.context.publicKeyHex(), "cid-mempool", "are you there?");
    json outputs = json::array();
    // One output per memo, each of 0.0001 to the App's reply address; the two memos give the two
    // memo notes logged below.
    for (const chat::ChatMemoOutput& o : chat::encodeMemoText(memos, true))
        outputs.push_back({{"address", replyAddress}, {"amount", "0.0001"}, {"memo", o.memo}});
    const std::string opid = peerNode.call("z_sendmany", json::array({peerAddress, outputs, 1, 0.0001}));
    ASSERT_EQ(test::simnode::waitOp(peerNode, opid)["status"], "success");

    // Elsewhere than the chat page no scan runs.
    sim.app.currentPage = NavPage::Overview;
    // Off the chat page, advancing the scan timer starts no scan.
    sim.app.advanceChatFastScan(1.0f);
    EXPECT_FALSE(sim.app.chat.scanInFlight);

    sim.app.currentPage = NavPage::Chat;
    ASSERT_TRUE(sim.pumpUntil([&] {
        sim.app.advanceChatFastScan(0.25f);
        return !sim.app.chat.context.messages.messages().empty();
    }));
    const chat::ChatMessage& m = sim.app.chat.context.messages.messages()[0];
    EXPECT_EQ(m.body, "are you there?");
    EXPECT_EQ(m.cid, "cid-mempool");
    EXPECT_EQ(m.peerKey, peer.key);
    EXPECT_EQ(m.position, 1u);
    EXPECT_EQ(m.direction, chat::ChatDirection::Incoming);
    EXPECT_TRUE(activityHas("chat[0conf]: harvested 1 new message(s) from the mempool"));
    EXPECT_TRUE(activityHas("chat[0conf]: reply-addr scan sees 2 memo note(s), 1 parse as chat"));
    // The message arrived on the chat page, so no toast is shown.
    EXPECT_EQ(test::toastCount(ui::NotificationType::Info, kNewMessageToast), 0);
    ASSERT_EQ(sim.app.chat.store.loadMessages().size(), 1u);
    peerNode.stop();
}

}  // namespace
}  // namespace quorvex
