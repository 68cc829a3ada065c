// What the chat page's header and dialogs do to the App's chat, settings and
// address book. No drawing.
#include <algorithm>
#include <string>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/chat/chat_page.h"
#include "ui/pages/chat/chat_page_rules.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/secret_input.h"
#include "util/platform.h"
#include "util/settings.h"
#include "chat/chat_crypto.h"

namespace quorvex::ui {

namespace {

using util::tr;

// A short name for the notification singleton that every action below toasts through.
NotificationManager& toasts() { return NotificationManager::instance(); }

// Leaves rename mode. The typed name is wiped with WipeSecretInput rather than just cleared.
void endRename(ChatPageState& st) {
    st.renameCid.clear();
    st.renameFocusRequest = false;
    WipeSecretInput(st.renameText, sizeof st.renameText);
}

// Strips ASCII whitespace from both ends; an all-blank name becomes empty, which chatRenamePeer
// treats as no rename.
std::string trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t b = 0, e = text.size();
    while (b < e && blank(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && blank(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

// savedKey null: a saved change needs no word.
void toastBookChange(const AddressBook& book, const char* savedKey) {
    // Reports the outcome of the book's last add or update; any lastChange value not listed here
    // shows no toast.
    switch (book.lastChange) {
        case AddressBook::Change::Saved:
            if (savedKey) toasts().success(tr(savedKey));
            break;
        case AddressBook::Change::Refused: toasts().error(tr("address_book_exists")); break;
        case AddressBook::Change::NotSaved: toasts().error(tr("address_book_not_saved")); break;
    }
}

}  // namespace

// Works on deleteCid and deleteName, which the dialog set earlier. The dialog state is cleared
// afterwards in every case, including a null app, an empty id or a failed delete.
void chatBlockOrDeleteConversation(App* app, bool block) {
    ChatPageState& st = chatPageState();
    if (app && !st.deleteCid.empty()) {
        if (!app->chat.context.deleteConversation(st.deleteCid, block)) {
            toasts().error(tr("chat_delete_failed"));
        } else {
            if (Settings* settings = app->settings.get()) {
                // A block records the id with its name through the three-argument form, the one
                // chatUnblockConversation undoes. Both delete and block then take the id off the
                // list that the two-argument form manages, which chatHideConversation and
                // chatUnhideConversation use.
                if (block) settings->toggleChatListMembership(st.deleteCid, st.deleteName, true);
                settings->toggleChatListMembership(st.deleteCid, false);
                // Settings are saved only after deleteConversation has succeeded.
                settings->save();
            }
            // A block keeps the read mark: the conversation stays known.
            if (!block) app->chat.lastRead.erase(st.deleteCid);
            // Drops the selection if it pointed at the removed conversation.
            if (st.selectedCid == st.deleteCid) st.selectedCid.clear();
            toasts().info(tr(block ? "chat_blocked_toast" : "chat_deleted_toast"));
        }
    }
    st.deleteOpen = false;
    st.deleteCid.clear();
    st.deleteName.clear();
}

void chatToggleMute(App* app, const std::string& cid) {
    Settings* settings = app ? app->settings.get() : nullptr;
    if (!settings) return;
    // Toggles the id: if absent it is appended, if present every copy is removed, so duplicates do
    // not survive an unmute.
    auto& muted = settings->muted_chat_cids;
    const auto it = std::find(muted.begin(), muted.end(), cid);
    if (it == muted.end())
        muted.push_back(cid);
    else
        muted.erase(std::remove(muted.begin(), muted.end(), cid), muted.end());
    settings->save();
}

void chatHideConversation(App* app, const ChatConversationSummary& summary) {
    Settings* settings = app ? app->settings.get() : nullptr;
    if (!settings) return;
    ChatPageState& st = chatPageState();
    // The conversation is marked read up to its last message's time before it goes on the hidden
    // list.
    app->markChatRead(summary.cid, summary.lastTime);
    settings->toggleChatListMembership(summary.cid, true);
    settings->save();
    st.selectedCid.clear();
    // -1 invalidates the cached conversation list so it is rebuilt without the hidden entry.
    st.listCacheKey = -1;
    toasts().info(tr("chat_hidden_toast"));
}

void chatUnhideConversation(App* app, const std::string& cid) {
    Settings* settings = app ? app->settings.get() : nullptr;
    if (!settings) return;
    settings->toggleChatListMembership(cid, false);
    settings->save();
    chatPageState().listCacheKey = -1;
}

void chatRenamePeer(App* app, const ChatConversationSummary& summary, const std::string& name) {
    ChatPageState& st = chatPageState();
    const std::string label = trimmed(name);
    // A blank name or a conversation without a peer address stores nothing, but rename mode still
    // ends below.
    if (app && !label.empty() && !summary.peerAddress.empty()) {
        AddressBook& book = app->addressBook;
        const int index = book.findByAddress(summary.peerAddress);
        // An unknown address gets a new global entry that toasts only on refusal or failure. A
        // known one with a different label is updated and toasts "chat_renamed" on success. An
        // equal label causes no write.
        if (index < 0) {
            AddressBookEntry entry;
            entry.label = label;
            entry.address = summary.peerAddress;
            entry.scope = "global";
            book.add(entry);
            toastBookChange(book, nullptr);
        } else if (book.entries[static_cast<std::size_t>(index)].label != label) {
            AddressBookEntry entry = book.entries[static_cast<std::size_t>(index)];
            entry.label = label;
            book.update(static_cast<std::size_t>(index), entry);
            toastBookChange(book, "chat_renamed");
        }
        st.listCacheKey = -1;
    }
    // Rename mode ends on every path, so the typed text is always wiped.
    endRename(st);
}

void chatTrustSenderKey(App* app, const ChatConversationSummary& summary) {
    // Trust needs both the peer's address and the key it used.
    if (!app || summary.peerAddress.empty() || summary.peerKey.empty()) return;
    // The list cache is reset even when trusting fails.
    if (app->trustChatKey(summary.peerAddress, summary.peerKey)) toasts().success(tr("chat_key_trusted"));
    chatPageState().listCacheKey = -1;
}

void chatAskTrustSenderKey(App* app, const ChatConversationSummary& summary) {
    if (!app || summary.peerAddress.empty() || summary.peerKey.empty()) return;
    // With no pinned key for the address, or the same key, trust is applied at once. Only a
    // differing pinned key opens the confirmation dialog.
    const std::string* pinned = app->chat.context.pins.find(summary.peerAddress);
    if (!pinned || chat::sameChatKey(*pinned, summary.peerKey)) {
        chatTrustSenderKey(app, summary);
        return;
    }
    // Another key stands for this address: the one who wrote here may be
    // posing as the contact. Nothing changes before the user says so.
    ChatPageState& st = chatPageState();
    st.trustOpen = true;
    st.trustAddress = summary.peerAddress;
    st.trustNewKey = summary.peerKey;
    // Both keys are kept in page state so the dialog can show them side by side.
    st.trustOldKey = *pinned;
}

// Only an answer of trust, with a stored address and key and a successful trustChatKey, changes
// anything. Every answer closes the dialog and clears its keys.
void chatAnswerTrust(App* app, bool trust) {
    ChatPageState& st = chatPageState();
    if (trust && app && !st.trustAddress.empty() && !st.trustNewKey.empty() &&
        app->trustChatKey(st.trustAddress, st.trustNewKey)) {
        toasts().success(tr("chat_key_trusted"));
        st.listCacheKey = -1;
    }
    st.trustOpen = false;
    st.trustAddress.clear();
    st.trustNewKey.clear();
    st.trustOldKey.clear();
}

void chatExportConversation(App* app, const ChatConversationSummary& summary) {
    if (!app) return;
    // The export works on this copy of the conversation's messages.
    std::vector<chat::ChatMessage> messages = app->chat.context.messages.conversation(summary.cid);
    std::string text = chat_page::exportText(summary, messages, chatPageState().use12Hour, tr("chat_you"),
                                             app->chat.context.messages, app->chat.context.pins,
                                             tr("chat_unverified_mark"));
    // Message bodies are wiped once the export text is built, and the text is wiped after the
    // write whether or not it succeeded.
    for (chat::ChatMessage& m : messages) chat::wipeText(m.body);
    std::string dir = util::Platform::getConfigDir();
    // Appends a trailing slash when missing; an empty config dir leaves the path as the bare file
    // name.
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    const std::string path = dir + chat_page::exportFileName(summary.displayName);
    const bool written = util::Platform::writeFileAtomic(path, text);
    chat::wipeText(text);
    if (written)
        toasts().success(std::string(tr("chat_export_done")) + ": " + path);
    else
        toasts().error(tr("chat_export_failed"));
}

void chatUnblockConversation(App* app, const std::string& cid) {
    Settings* settings = app ? app->settings.get() : nullptr;
    ChatPageState& st = chatPageState();
    // Without settings the blocked-list dialog just closes.
    if (!settings) {
        st.blockedOpen = false;
        return;
    }
    // An empty name with false takes the id off the blocked list.
    settings->toggleChatListMembership(cid, "", false);
    settings->save();
    toasts().info(tr("chat_unblocked_toast"));
    // The blocked-list dialog closes itself once its last entry is unblocked.
    if (settings->blocked_chat_convs.empty()) st.blockedOpen = false;
}

}  // namespace quorvex::ui
