#pragma once
// The chat page: the conversation list with its new and blocked dialogs on
// the left, the open conversation's header, thread and compose box on the
// right, and the header's actions with the delete and chat settings dialogs.
// It acts through the App's chat, settings and address book. Main thread
// only, inside an ImGui frame unless noted.
#include <string>

#include "ui/pages/chat/chat_page_state.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Draws the page for one frame.
void RenderChatTab(App* app);

// ---- Steps and actions of the page; no ImGui frame needed ----

// Rebuilds the cached list when its key changed, then settles the selection,
// drops unsent text that belongs to another conversation and ends a rename
// of one that is no longer open.
void refreshChatConversations(App* app);
// The open conversation's summary; null when none is open.
const ChatConversationSummary* selectedChatConversation();

// The delete dialog's choice for deleteCid: store first; then the blocked
// and hidden lists, the read mark (plain delete only), the selection, a
// toast; the dialog closes in every case.
void chatBlockOrDeleteConversation(App* app, bool block);
// Header actions on a listed conversation.
void chatToggleMute(App* app, const std::string& cid);
void chatHideConversation(App* app, const ChatConversationSummary& summary);
void chatUnhideConversation(App* app, const std::string& cid);
// Names the peer: a new global contact (no toast: the header shows the
// name the user just typed) or a new label for its entry. Ends the rename.
void chatRenamePeer(App* app, const ChatConversationSummary& summary, const std::string& name);
// The user's "trust this key": pins the conversation's key for its
// address, so it is named after the address's contact from then on.
void chatTrustSenderKey(App* app, const ChatConversationSummary& summary);
// The header's "trust this key": when another key is trusted for the address
// already, opens the confirmation that names both and changes nothing;
// otherwise trusts at once.
void chatAskTrustSenderKey(App* app, const ChatConversationSummary& summary);
// The confirmation's answer: yes trusts the new key in place of the old one;
// either way the confirmation closes.
void chatAnswerTrust(App* app, bool trust);
// Writes the conversation as plain text into the program data folder.
void chatExportConversation(App* app, const ChatConversationSummary& summary);
// The blocked dialog's Unblock; the dialog closes with the last entry.
void chatUnblockConversation(App* app, const std::string& cid);

}  // namespace quorvex::ui
