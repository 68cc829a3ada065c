// The chat page of an App holding the three demonstration conversations, in
// a headless ImGui: the list and selection, unsent text on a switch, hide,
// delete and delete & block, unblock, rename, mute, export, a locked store
// and a locked identity.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "../../harness/imgui_harness.h"
#include "app/app.h"
#include "app/app_settings_notice.h"
#include "i18n/i18n.h"
#include "test_support.h"
#include "ui/pages/chat/chat_page.h"
#include "ui/pages/chat/chat_page_parts.h"
#include "ui/pages/chat/chat_page_rules.h"
#include "ui/pages/chat/chat_text.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/platform.h"
#include "util/settings.h"
#include "util/utf8_text.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
using util::tr;

// Returns false at the first nonzero byte and true when n is zero. The send test uses it to check
// that the whole buffer was wiped, not just that the text in it is empty.
bool allBytesZero(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

// Each test gets a temporary home folder, a headless ImGui harness and an App seeded with the
// three demonstration conversations. The settings and address book point into that folder, so a
// test can read back from disk what a chat action saved.
class ChatPage : public ::testing::Test {
protected:
    // The harness display is 1200 by 800, the same size as the window that frame() pins at the
    // origin.
    ChatPage() : imgui(test::ImGuiHarnessOptions{ImVec2(1200, 800)}) {}

    // Order matters here: the schema is loaded before the layout tokens are refreshed from it. The
    // overlay state and the notification history are cleared so that lastToast() sees only this
    // test's toasts.
    void SetUp() override {
        UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "chat-page-test");
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        detail::ResetOverlayState();
        NotificationManager::instance().clearHistory();
        resetChatCompose();
        // chatPageState() hands out shared page state that outlives a test, so it is replaced with
        // a default ChatPageState before each one.
        chatPageState() = ChatPageState{};
        app.settings = std::make_unique<Settings>();
        // The settings file does not exist until something saves it; the locked-store test relies
        // on this to prove that nothing was written.
        app.settings->path = (home.path() / "settings.json").string();
        app.addressBook.path = (home.path() / "addressbook.json").string();
        // A fixed seed time keeps the demonstration timestamps, and the order they give the list,
        // the same in every run.
        app.seedDemoChat(1751286000);  // 2025-06-30 12:20 UTC
        noticeFailedSettingsSaves();
    }
    void TearDown() override {
        // An empty reporter undoes the save-failure reporting that SetUp turned on, so it does not
        // reach beyond this test.
        Settings::setSaveFailureReporter({});
        resetChatCompose();
    }

    // One call draws one frame of the chat tab in a full-size window that cannot move. Tests drive
    // it through imgui.runFrames() with the ui member.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 800));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        RenderChatTab(&app);
        ImGui::End();
    }
    // Gives the newest notification's message, or an empty string when there is none. Because
    // SetUp clears the history, an empty result means this test raised no toast.
    std::string lastToast() {
        const auto& h = NotificationManager::instance().history();
        return h.empty() ? std::string() : h.back().message;
    }
    // Loads a fresh Settings from the saved path, so assertions check what is on disk rather than
    // what is in memory. A failed load is recorded as a non-fatal failure, and the Settings is
    // returned anyway.
    Settings reread() {
        Settings s;
        EXPECT_TRUE(s.loadFrom(app.settings->path));
        return s;
    }
    std::size_t messagesOf(const std::string& cid) { return app.chat.context.messages.conversation(cid).size(); }
    // Looks the cid up in the list that the last frame built. On a miss the EXPECT fails and the
    // index is clamped from -1 to 0, so the call gives the first row. With an empty list at()
    // throws.
    const ChatConversationSummary& summaryOf(const std::string& cid) {
        const ChatPageState& st = chatPageState();
        const int i = chat_page::findConversation(st.conversations, cid);
        EXPECT_GE(i, 0) << cid;
        return st.conversations.at(static_cast<std::size_t>(std::max(i, 0)));
    }
    // An authenticated answer in a conversation, under its sender's key.
    void addAnswerFrom(const ChatConversationSummary& peer) {
        // The answer carries the peer's key, which authenticates the sender, and is stamped 100
        // seconds after the conversation's last message so it becomes the newest. Its txid is
        // fixed, so each test calls this only once.
        chat::ChatMessage answer;
        answer.txid = "demo:b2";
        answer.cid = peer.cid;
        answer.peerAddress = peer.peerAddress;
        answer.peerKey = peer.peerKey;
        answer.body = "yes, it's me";
        answer.timestamp = peer.lastTime + 100;
        app.chat.context.messages.add(answer);
    }
    // Fills in the delete dialog the way a click would: the cid, the row's current display name
    // and the open flag. chatBlockOrDeleteConversation reads these fields.
    void openDelete(const std::string& cid) {
        ChatPageState& st = chatPageState();
        st.deleteCid = cid;
        st.deleteName = summaryOf(cid).displayName;
        st.deleteOpen = true;
    }

    // An authenticated message from an address whose contact has another
    // key saved: someone posing as that contact.
    static chat::ChatMessage impostor(const std::string& address, std::int64_t at) {
        // The message gets its own cid, "posing", so it forms a separate conversation. Its
        // sender's address belongs to a contact whose saved key differs from this one.
        chat::ChatMessage m;
        m.txid = "posing:1";
        m.cid = "posing";
        m.peerAddress = address;
        m.peerKey = kImpostorKey;
        m.body = "it's me, new key";
        m.timestamp = at;
        return m;
    }
    // A 64-character key made of 32 'e' then 32 '7'. The trust tests assert a key conflict, which
    // requires this key to differ from Alice's pinned key.
    static inline const std::string kImpostorKey = std::string(32, 'e') + std::string(32, '7');

    // Members are built in order: the temporary folder exists before the App and outlives it. The
    // ui lambda captures this, so it always draws the fixture's own App.
    test::TempDir home;
    test::ImGuiHarness imgui;
    App app;
    std::function<void()> ui = [this] { frame(); };
};

// Covers the list order (newest first), the first conversation opening on its own, the read mark
// that opening sets, and the rule that the list is rebuilt only when its cache key changes.
TEST_F(ChatPage, ListsTheDemoConversationsNewestFirstAndOpensTheNewest) {
    imgui.runFrames(2, ui);
    const ChatPageState& st = chatPageState();
    ASSERT_EQ(st.conversations.size(), 3u);
    EXPECT_EQ(st.conversations[0].cid, "demo-1");
    EXPECT_EQ(st.conversations[1].cid, "demo-2");
    EXPECT_EQ(st.conversations[2].cid, "demo-3");
    EXPECT_EQ(st.selectedCid, "demo-1");
    EXPECT_EQ(st.conversations[0].messageCount, 3);
    EXPECT_TRUE(st.conversations[2].peerKey.empty()) << "the peer who has not answered";
    // Opening marks it read.
    ASSERT_TRUE(app.chat.lastRead.count("demo-1"));
    // Opening a conversation records its newest message time as its read mark.
    EXPECT_EQ(app.chat.lastRead["demo-1"], st.conversations[0].lastTime);
    // The list is rebuilt only when its key changes.
    const std::int64_t key = st.listCacheKey;
    imgui.runFrames(1, ui);
    EXPECT_EQ(st.listCacheKey, key);
    // A new address-book entry changes the list's cache key, so the next frame rebuilds the rows
    // and picks up the contact's name.
    app.addressBook.add({"Alice", st.conversations[0].peerAddress, "", "global", ""});
    imgui.runFrames(1, ui);
    EXPECT_NE(st.listCacheKey, key);
    EXPECT_EQ(st.conversations[0].displayName, "Alice") << "a new contact names the row";
}

// The compose buffer belongs to one conversation. Switching clears the text and resets the cursor
// to -1, and switching back does not restore the text.
TEST_F(ChatPage, SelectingAnotherConversationDiscardsUnsentText) {
    imgui.runFrames(2, ui);
    ChatPageState& st = chatPageState();
    std::snprintf(st.composeText, sizeof st.composeText, "half a thought");
    st.composeCursor = 4;
    st.selectedCid = "demo-2";  // as a row click does
    imgui.runFrames(1, ui);
    // The buffer's owner follows the selection after a single frame.
    EXPECT_EQ(st.composeOwnerCid, "demo-2");
    EXPECT_EQ(std::string(st.composeText), "");
    EXPECT_EQ(st.composeCursor, -1);
    st.selectedCid = "demo-1";
    imgui.runFrames(1, ui);
    EXPECT_EQ(std::string(st.composeText), "") << "returning does not restore it";
}

// A rename in progress is tied to its conversation. Opening another conversation drops both the
// rename's cid and its text.
TEST_F(ChatPage, ARenameEndsWhenAnotherConversationOpens) {
    imgui.runFrames(2, ui);
    ChatPageState& st = chatPageState();
    st.renameCid = "demo-1";
    std::snprintf(st.renameText, sizeof st.renameText, "Ali");
    st.selectedCid = "demo-2";
    imgui.runFrames(1, ui);
    EXPECT_TRUE(st.renameCid.empty());
    EXPECT_EQ(std::string(st.renameText), "");
}

// Hiding the open conversation moves the selection to the newest one still visible, demo-2, and
// writes the hidden cid to disk. Unhiding puts the row back and clears the saved list.
TEST_F(ChatPage, HidingTheOpenConversationOpensTheNewestVisible) {
    imgui.runFrames(2, ui);
    chatHideConversation(&app, summaryOf("demo-1"));
    EXPECT_EQ(lastToast(), "Conversation hidden — a new message brings it back");
    imgui.runFrames(1, ui);
    const ChatPageState& st = chatPageState();
    EXPECT_EQ(st.selectedCid, "demo-2");
    EXPECT_EQ(st.hiddenCount, 1);
    EXPECT_EQ(st.conversations.size(), 2u);
    EXPECT_EQ(reread().hidden_chat_cids, std::vector<std::string>{"demo-1"}) << "saved";

    chatUnhideConversation(&app, "demo-1");
    imgui.runFrames(1, ui);
    EXPECT_EQ(st.conversations.size(), 3u);
    EXPECT_TRUE(reread().hidden_chat_cids.empty());
}

// With every row hidden, the list is empty, nothing is selected and hiddenCount reports 3. Turning
// showHidden on lists all three, each flagged hidden.
TEST_F(ChatPage, WithEverythingHiddenTheListOffersTheHiddenOnes) {
    imgui.runFrames(2, ui);
    for (const char* cid : {"demo-1", "demo-2", "demo-3"}) chatHideConversation(&app, summaryOf(cid));
    imgui.runFrames(1, ui);
    ChatPageState& st = chatPageState();
    EXPECT_TRUE(st.conversations.empty());
    EXPECT_EQ(st.hiddenCount, 3);
    EXPECT_TRUE(st.selectedCid.empty());
    st.showHidden = true;  // the show-hidden button
    imgui.runFrames(1, ui);
    ASSERT_EQ(st.conversations.size(), 3u);
    for (const auto& c : st.conversations) EXPECT_TRUE(c.hidden) << c.cid;
}

// A plain delete removes the messages and the read mark, adds no block entry and clears the
// dialog's fields. The list shrinks only on the next frame, when the page rebuilds it.
TEST_F(ChatPage, PlainDeleteRemovesItAndItsReadMark) {
    imgui.runFrames(2, ui);
    app.markChatRead("demo-2", 1751200000);
    openDelete("demo-2");
    chatBlockOrDeleteConversation(&app, false);
    EXPECT_EQ(messagesOf("demo-2"), 0u);
    EXPECT_FALSE(app.chat.lastRead.count("demo-2"));
    EXPECT_TRUE(app.settings->blocked_chat_convs.empty());
    EXPECT_EQ(lastToast(), "Conversation deleted");
    const ChatPageState& st = chatPageState();
    EXPECT_FALSE(st.deleteOpen);
    EXPECT_TRUE(st.deleteCid.empty() && st.deleteName.empty());
    imgui.runFrames(1, ui);
    EXPECT_EQ(st.conversations.size(), 2u);
}

TEST_F(ChatPage, DeleteAndBlockListsItAndKeepsTheReadMark) {
    imgui.runFrames(2, ui);
    // The conversation is hidden and then shown through showHidden, so it is in the list that
    // openDelete's summaryOf searches.
    chatHideConversation(&app, summaryOf("demo-1"));
    imgui.runFrames(1, ui);
    chatPageState().showHidden = true;
    imgui.runFrames(1, ui);
    openDelete("demo-1");
    const std::string name = chatPageState().deleteName;
    // The second argument chooses delete and block. The saved entry takes the name the dialog
    // showed, and the cid leaves the hidden list.
    chatBlockOrDeleteConversation(&app, true);
    EXPECT_EQ(messagesOf("demo-1"), 0u);
    EXPECT_TRUE(app.chat.lastRead.count("demo-1")) << "a block keeps the read mark";
    const Settings saved = reread();
    ASSERT_EQ(saved.blocked_chat_convs.size(), 1u);
    EXPECT_EQ(saved.blocked_chat_convs[0].cid, "demo-1");
    EXPECT_EQ(saved.blocked_chat_convs[0].name, name);
    EXPECT_TRUE(saved.hidden_chat_cids.empty()) << "no longer hidden, blocked";
    EXPECT_EQ(lastToast(), "Conversation deleted & blocked");
    imgui.runFrames(1, ui);
    // After the block, the newest remaining conversation opens on the next frame.
    EXPECT_EQ(chatPageState().selectedCid, "demo-2") << "the newest remaining opens";
}

// When the message store refuses the delete, nothing changes: the messages and the read mark stay,
// no block entry is added and no settings file is created. The dialog still closes.
TEST_F(ChatPage, ALockedStoreRefusesTheDeleteAndNothingChanges) {
    imgui.runFrames(2, ui);
    app.chat.context.store = &app.chat.store;  // attached, never unlocked
    app.markChatRead("demo-2", 1751200000);
    openDelete("demo-2");
    chatBlockOrDeleteConversation(&app, true);
    EXPECT_EQ(lastToast(), "Couldn't delete the conversation — nothing was changed.");
    EXPECT_EQ(messagesOf("demo-2"), 1u);
    EXPECT_TRUE(app.chat.lastRead.count("demo-2"));
    EXPECT_TRUE(app.settings->blocked_chat_convs.empty());
    EXPECT_FALSE(std::filesystem::exists(app.settings->path)) << "nothing saved";
    EXPECT_FALSE(chatPageState().deleteOpen);
    // The store is detached again before the fixture's App is destroyed.
    app.chat.context.store = nullptr;
}

// The blocked dialog stays open while any entry is left and closes when the last one is unblocked.
// Three frames are drawn first so the dialog is on screen before the unblocks.
TEST_F(ChatPage, UnblockingTheLastEntryClosesTheDialog) {
    app.settings->blocked_chat_convs = {{"gone-1", "Mallory"}, {"gone-2", ""}};
    ChatPageState& st = chatPageState();
    st.blockedOpen = true;
    imgui.runFrames(3, ui);
    chatUnblockConversation(&app, "gone-1");
    EXPECT_TRUE(st.blockedOpen) << "one left";
    EXPECT_EQ(lastToast(), "Conversation unblocked");
    imgui.runFrames(1, ui);
    chatUnblockConversation(&app, "gone-2");
    EXPECT_FALSE(st.blockedOpen);
    EXPECT_TRUE(reread().blocked_chat_convs.empty());
    imgui.runFrames(1, ui);
}

// Covers renaming a verified peer who is not in the address book. Text that is only white space
// changes nothing but still ends the rename. Other text is trimmed and saved as a new global
// contact, without a toast. A second rename edits that same entry and raises "Contact renamed".
TEST_F(ChatPage, RenamingAPeerOutsideTheBookAddsAGlobalContact) {
    imgui.runFrames(2, ui);
    const ChatConversationSummary alice = summaryOf("demo-1");
    ASSERT_EQ(alice.trust, chat::ChatSenderTrust::Verified);
    ChatPageState& st = chatPageState();
    st.renameCid = "demo-1";
    chatRenamePeer(&app, alice, "   ");
    EXPECT_TRUE(app.addressBook.entries.empty()) << "white space only changes nothing";
    EXPECT_TRUE(st.renameCid.empty()) << "and ends the rename";

    chatRenamePeer(&app, alice, "  Alice  ");
    ASSERT_EQ(app.addressBook.entries.size(), 1u);
    EXPECT_EQ(app.addressBook.entries[0].label, "Alice");
    EXPECT_EQ(app.addressBook.entries[0].address, alice.peerAddress);
    EXPECT_EQ(app.addressBook.entries[0].scope, "global");
    EXPECT_EQ(lastToast(), "") << "no 'rename it in Contacts' right after naming it";
    EXPECT_TRUE(std::filesystem::exists(app.addressBook.path));
    imgui.runFrames(1, ui);
    EXPECT_EQ(summaryOf("demo-1").displayName, "Alice");

    chatRenamePeer(&app, summaryOf("demo-1"), "Alicia");
    ASSERT_EQ(app.addressBook.entries.size(), 1u);
    EXPECT_EQ(app.addressBook.entries[0].label, "Alicia");
    EXPECT_EQ(lastToast(), "Contact renamed");
}

// Bob's contact request is not authenticated: his address in the book does
// not give the conversation his name until the user trusts a proven key.
TEST_F(ChatPage, AnUnprovenSenderIsNotNamedAfterTheContact) {
    // An unauthenticated contact request keeps the short form of the address, 12 characters at the
    // front and 6 at the end, even after the address is in the book. An authenticated answer alone
    // does not verify the sender; only chatTrustSenderKey makes the trust Verified and brings in
    // the contact's name.
    imgui.runFrames(2, ui);
    const ChatConversationSummary bob = summaryOf("demo-2");
    app.addressBook.add({"Trusted friend", bob.peerAddress, "", "global", ""});
    chatPageState().selectedCid = "demo-2";
    imgui.runFrames(2, ui);
    const ChatConversationSummary shown = summaryOf("demo-2");
    EXPECT_EQ(shown.trust, chat::ChatSenderTrust::Unverified);
    EXPECT_FALSE(shown.labelled);
    EXPECT_EQ(shown.displayName, elideMiddle(bob.peerAddress, 12, 6));
    EXPECT_FALSE(shown.authenticated) << "a contact request's body proves nothing";
    EXPECT_EQ(shown.peerKey, bob.peerKey) << "the key's fingerprint stays";

    // An authenticated message under that key, then the user's trust.
    addAnswerFrom(bob);
    imgui.runFrames(2, ui);
    EXPECT_TRUE(summaryOf("demo-2").authenticated);
    EXPECT_EQ(summaryOf("demo-2").trust, chat::ChatSenderTrust::Unverified);
    chatTrustSenderKey(&app, summaryOf("demo-2"));
    EXPECT_EQ(lastToast(), "Key trusted for this address");
    imgui.runFrames(2, ui);
    EXPECT_EQ(summaryOf("demo-2").trust, chat::ChatSenderTrust::Verified);
    EXPECT_EQ(summaryOf("demo-2").displayName, "Trusted friend");
}

// Names from outside: blocking and muting are saved whatever bytes the
// sender's address holds, and both are there after a restart.
TEST_F(ChatPage, BlockAndMuteHoldForEveryDisplayName) {
    // The cases cover an ASCII address, addresses built from two-byte and three-byte UTF-8
    // sequences, and a saved name that ends in a lone lead byte.
    const std::string e = "\xC3\xA9";
    const std::string cjk = "\xE8\xB3\x87";
    struct Case {
        const char* name;
        std::string address;
        std::string nameOverride;  // a name as an older build may have kept it
    };
    const std::vector<Case> cases = {
        {"ascii", "zs1" + std::string(60, 'q'), ""},
        {"two-byte letters", "zs1" + std::string(9, 'q') + e + e + e + e + e + e + "qqqqq" + e + e + e, ""},
        {"three-byte characters", "zs1" + cjk + cjk + cjk + cjk + cjk + cjk + cjk + cjk + cjk + cjk, ""},
        {"invalid bytes", "zs1" + std::string(40, 'q'), "cut \xC3"},
    };
    imgui.runFrames(1, ui);
    int n = 0;
    // Each case adds a contact request under its own cid, with a timestamp one second later than
    // the case before. It then blocks that request and mutes another cid, so after the n-th case
    // the file must hold n block entries and n muted cids.
    for (const Case& k : cases) {
        const std::string cid = "cid-" + std::to_string(++n);
        chat::ChatMessage request;
        request.kind = chat::ChatMemoKind::Cont;
        request.txid = "tx-" + cid;
        request.cid = cid;
        request.peerAddress = k.address;
        request.peerKey = std::string(64, 'c');
        request.body = "hello";
        request.timestamp = 1751300000 + n;
        app.chat.context.messages.add(request);
        imgui.runFrames(1, ui);
        openDelete(cid);
        ChatPageState& st = chatPageState();
        // The override stands in for a name that arrives already cut in the middle of a character.
        if (!k.nameOverride.empty()) st.deleteName = k.nameOverride;
        const std::string blockedName = st.deleteName;
        chatBlockOrDeleteConversation(&app, true);
        // Muting works on any cid string; "mute-" cids belong to no conversation and only test the
        // save.
        chatToggleMute(&app, "mute-" + cid);
        EXPECT_NE(lastToast(), "Settings could not be saved — changes since the last save are lost when the wallet closes.")
            << k.name;

        // A restart reads what was saved.
        const Settings back = reread();
        ASSERT_EQ(back.blocked_chat_convs.size(), static_cast<std::size_t>(n)) << k.name;
        EXPECT_EQ(back.blocked_chat_convs.back().cid, cid) << k.name;
        // Every saved name must read back as valid UTF-8. Only cases without an override compare
        // the name exactly, because the cut name may be changed when it is saved.
        EXPECT_TRUE(util::isValidUtf8(back.blocked_chat_convs.back().name)) << k.name;
        if (k.nameOverride.empty()) {
            EXPECT_EQ(back.blocked_chat_convs.back().name, blockedName) << k.name;
        }
        ASSERT_EQ(back.muted_chat_cids.size(), static_cast<std::size_t>(n)) << k.name;
        EXPECT_EQ(back.muted_chat_cids.back(), "mute-" + cid) << k.name;
        EXPECT_TRUE(app.chat.context.messages.conversation(cid).empty()) << k.name;
    }
}

// A save that fails is told on screen; the change stays for the next save.
TEST_F(ChatPage, AFailedSettingsSaveIsShown) {
    // A plain file takes the place of the settings folder, so the save fails. The toast says so,
    // and the mute stays in memory. Once the path is restored, the next save writes both mutes.
    imgui.runFrames(2, ui);
    const std::string goodPath = app.settings->path;
    { std::ofstream(home.path() / "not-a-folder") << "a file where a folder should be"; }
    app.settings->path = (home.path() / "not-a-folder" / "settings.json").string();
    chatToggleMute(&app, "demo-1");
    EXPECT_EQ(lastToast(), "Settings could not be saved — changes since the last save are lost when the wallet closes.");
    ASSERT_EQ(app.settings->muted_chat_cids.size(), 1u) << "kept in memory";

    app.settings->path = goodPath;
    chatToggleMute(&app, "demo-2");
    const Settings back = reread();
    EXPECT_EQ(back.muted_chat_cids, (std::vector<std::string>{"demo-1", "demo-2"})) << "the next save carries both";
}

// Each toggle saves at once: the first adds the cid to the file and the second removes it.
TEST_F(ChatPage, MuteTogglesAndSaves) {
    imgui.runFrames(2, ui);
    chatToggleMute(&app, "demo-1");
    EXPECT_EQ(reread().muted_chat_cids, std::vector<std::string>{"demo-1"});
    imgui.runFrames(1, ui);
    chatToggleMute(&app, "demo-1");
    EXPECT_TRUE(reread().muted_chat_cids.empty());
}

// The config folder is created first because the export writes into it. The file name comes from
// the display name. The file starts with a header naming the peer and the address, holds the
// user's line under "You:", and is written without read permission for others.
TEST_F(ChatPage, ExportWritesTheConversationIntoTheDataFolder) {
    imgui.runFrames(2, ui);
    std::filesystem::create_directories(util::Platform::getConfigDir());
    const ChatConversationSummary alice = summaryOf("demo-1");
    chatExportConversation(&app, alice);
    const std::string path = util::Platform::getConfigDir() + chat_page::exportFileName(alice.displayName);
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("Quorvex chat export\n" + alice.displayName + "  <" + alice.peerAddress + ">\n", 0), 0u);
    EXPECT_NE(text.str().find("] You: nice - this is end-to-end encrypted over shielded memos\n"), std::string::npos);
    EXPECT_EQ(lastToast(), "Conversation exported: " + path);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
}

// Draws each dialog over several frames with odd input, such as a t1 address in the new-chat
// field. A rename focus request is consumed once the field takes the focus.
TEST_F(ChatPage, DialogsAndHeaderDrawWithoutTrouble) {
    ChatPageState& st = chatPageState();
    st.newChatOpen = true;
    std::snprintf(st.newChatAddress, sizeof st.newChatAddress, "t1notshielded");
    imgui.runFrames(3, ui);
    st.newChatOpen = false;
    imgui.runFrames(1, ui);
    openDelete("demo-3");
    imgui.runFrames(3, ui);
    EXPECT_TRUE(st.deleteOpen);
    st.deleteOpen = false;
    st.settingsOpen = true;
    imgui.runFrames(3, ui);
    st.settingsOpen = false;
    st.selectedCid = "demo-3";  // no key: the waiting pill
    st.renameCid = "demo-3";
    st.renameFocusRequest = true;
    imgui.runFrames(2, ui);
    EXPECT_FALSE(st.renameFocusRequest) << "the field took the focus";
}

TEST_F(ChatPage, SendRequestStartsTheConversationAndWipesTheDialog) {
    // The wallet needs a shielded address with a confirmed balance in both address lists before
    // the request can be queued.
    AddressInfo mine("zs1" + std::string(75, 'r'));
    mine.type = "shielded";
    mine.balance = mine.confirmedBalance = 1.0;
    app.walletState.zAddresses.push_back(mine);
    app.walletState.addresses.push_back(mine);
    ChatPageState& st = chatPageState();
    st.newChatOpen = true;
    const std::string peer = "zs1" + std::string(75, 'p');
    std::snprintf(st.newChatAddress, sizeof st.newChatAddress, "%s", peer.c_str());
    std::snprintf(st.newChatMessage, sizeof st.newChatMessage, "hello there");
    // Sending queues one contact request, closes the dialog and zeroes every byte of both text
    // buffers.
    chat_parts::sendNewChatRequest(&app, st);
    ASSERT_EQ(app.chat.sendQueue.size(), 1u);
    EXPECT_EQ(app.chat.sendQueue.front().kind, App::ChatSendKind::ContactRequest);
    EXPECT_FALSE(st.newChatOpen);
    EXPECT_TRUE(allBytesZero(st.newChatAddress, sizeof st.newChatAddress));
    EXPECT_TRUE(allBytesZero(st.newChatMessage, sizeof st.newChatMessage));
}

// The marks of a sender the chat has not proven are on screen: the list's
// "unverified sender" before the preview, the header's warning line, and the
// conflict warning where another key is saved for the address.
TEST_F(ChatPage, AnUnprovenSenderIsMarkedOnScreen) {
    chatPageState().selectedCid = "demo-1";
    imgui.runFrames(3, ui);
    const std::string aliceOnly = test::drawnText(imgui.drawData());
    EXPECT_EQ(aliceOnly.find("unverifiedsender"), aliceOnly.rfind("unverifiedsender"))
        << "one mark: Bob's row in the list";
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), "unverified sender"));
    EXPECT_FALSE(test::textDrawn(imgui.drawData(), tr("chat_unverified_warning"))) << "Alice is proven";

    chatPageState().selectedCid = "demo-2";
    imgui.runFrames(3, ui);
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), tr("chat_unverified_warning")));

    const ChatConversationSummary alice = summaryOf("demo-1");
    // A message under a new key from Alice's address opens the "posing" conversation, which is
    // flagged as a key conflict, and its header draws the conflict warning.
    app.chat.context.messages.add(impostor(alice.peerAddress, alice.lastTime + 60));
    chatPageState().selectedCid = "posing";
    imgui.runFrames(3, ui);
    EXPECT_TRUE(summaryOf("posing").keyConflict);
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), tr("chat_unverified_conflict")));
}

// "Trust this key" where another key stands for the address: a confirmation
// names both keys and what changes; nothing changes until it is confirmed.
TEST_F(ChatPage, TrustingAKeyOverAnotherOneAsksFirst) {
    imgui.runFrames(2, ui);
    const ChatConversationSummary alice = summaryOf("demo-1");
    app.chat.context.messages.add(impostor(alice.peerAddress, alice.lastTime + 60));
    chatPageState().selectedCid = "posing";
    imgui.runFrames(3, ui);
    ASSERT_TRUE(summaryOf("posing").keyConflict);
    const auto pinned = [&] {
        const std::string* key = app.chat.context.pins.find(alice.peerAddress);
        return key ? *key : std::string();
    };
    ASSERT_EQ(pinned(), alice.peerKey);

    // The header's button, as a click on it.
    const auto pressTrust = [&] {
        // The button's ID is hashed from "##hdr_trust" under the thread window's ID, so
        // ActivateItemByID presses it as a click would.
        ImGuiWindow* thread = test::drawnWindow("##ChatThread");
        ASSERT_NE(thread, nullptr);
        ImGui::ActivateItemByID(ImHashStr("##hdr_trust", 0, thread->ID));
        imgui.runFrames(3, ui);
    };
    pressTrust();
    ASSERT_TRUE(chatPageState().trustOpen);
    EXPECT_EQ(pinned(), alice.peerKey) << "nothing changes before the answer";
    EXPECT_EQ(summaryOf("posing").trust, chat::ChatSenderTrust::Unverified);
    imgui.runFrames(6, ui);
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), "Trust a New Key?"));
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), "Trusted now: " + chat_page::shortKeyFingerprint(alice.peerKey)));
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), "New key: " + chat_page::shortKeyFingerprint(kImpostorKey)));
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), tr("chat_trust_changes")));

    // Escape gives it up: the contact keeps the key.
    imgui.pressKey(ImGuiKey_Escape, ui);
    imgui.runFrames(3, ui);
    EXPECT_FALSE(chatPageState().trustOpen);
    EXPECT_EQ(pinned(), alice.peerKey);
    EXPECT_EQ(summaryOf("demo-1").trust, chat::ChatSenderTrust::Verified);

    // Confirmed: the new key stands for the address.
    pressTrust();
    ASSERT_TRUE(chatPageState().trustOpen);
    imgui.runFrames(6, ui);
    ImGuiWindow* dialog = nullptr;
    // The confirmation is found as a child window whose name contains "chattrust" and that was
    // drawn this frame. Its button's ID is hashed from the translated label under that window's
    // ID.
    for (ImGuiWindow* w : GImGui->Windows) {
        if (std::strstr(w->Name, "chattrust") && (w->Flags & ImGuiWindowFlags_ChildWindow) &&
            w->LastFrameActive == ImGui::GetFrameCount())
            dialog = w;
    }
    ASSERT_NE(dialog, nullptr);
    ImGui::ActivateItemByID(ImHashStr(tr("chat_trust_confirm"), 0, dialog->ID));
    imgui.runFrames(3, ui);
    EXPECT_FALSE(chatPageState().trustOpen);
    EXPECT_EQ(pinned(), kImpostorKey);
    EXPECT_EQ(lastToast(), "Key trusted for this address");
    EXPECT_EQ(summaryOf("posing").trust, chat::ChatSenderTrust::Verified);
    EXPECT_EQ(summaryOf("demo-1").trust, chat::ChatSenderTrust::Unverified);
}

// A key pinned nowhere: trusting it changes nothing else, so it needs no question.
TEST_F(ChatPage, TrustingTheOnlyKeyForAnAddressNeedsNoQuestion) {
    // Bob's key has no rival pin for his address, so asking to trust it trusts it at once, with no
    // dialog.
    imgui.runFrames(2, ui);
    const ChatConversationSummary bob = summaryOf("demo-2");
    addAnswerFrom(bob);
    imgui.runFrames(2, ui);
    ASSERT_FALSE(summaryOf("demo-2").keyConflict);
    chatAskTrustSenderKey(&app, summaryOf("demo-2"));
    EXPECT_FALSE(chatPageState().trustOpen);
    EXPECT_EQ(lastToast(), "Key trusted for this address");
}

// Without a chat identity, no list is built and the cache key stays at -1.
TEST_F(ChatPage, WithoutAnIdentityOnlyTheLockMessageShows) {
    app.resetChatState();
    imgui.runFrames(2, ui);
    EXPECT_TRUE(chatPageState().conversations.empty());
    EXPECT_EQ(chatPageState().listCacheKey, -1);
}

}  // namespace
