#pragma once
// The chat page's one state record for the process: the cached conversation
// list, the selection, the compose buffer and the thread cache that the
// thread and compose box share with the page, the header's rename, and the
// flags of the page's dialogs. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "chat/chat_messages.h"

namespace quorvex::ui {

// One listed conversation, rebuilt from the message list.
struct ChatConversationSummary {
    std::string cid;
    std::string peerAddress;  // chat::ChatMessageList::conversationAddress
    std::string peerKey;      // first non-empty one
    std::string displayName;  // address-book label when trusted, else the elided address (or cid)
    std::string lastBody;
    std::int64_t lastTime = 0;
    std::int32_t messageCount = 0;
    bool hidden = false;
    // Who speaks: a label is shown only when that is not in doubt.
    chat::ChatSenderTrust trust = chat::ChatSenderTrust::NoSender;
    bool authenticated = false;  // an incoming message opened with its key
    bool keyConflict = false;    // another key is pinned for peerAddress
    bool labelled = false;       // displayName is the address book's label
    bool lastUnverified = false; // the newest message came in from a sender not proven
};

// Buffer sizes include the terminating zero.
inline constexpr std::size_t kChatComposeBytes = 512;
inline constexpr std::size_t kChatComposeInputBytes = 237;  // what the input may use
inline constexpr std::size_t kChatEmojiSearchBytes = 48;
inline constexpr std::size_t kChatListSearchBytes = 80;
inline constexpr std::size_t kChatRenameBytes = 128;
inline constexpr std::size_t kChatNewAddressBytes = 128;
inline constexpr std::size_t kChatNewMessageBytes = 256;

struct ChatPageState {
    std::string selectedCid;
    // When it equals selectedCid the thread scrolls to the bottom once and
    // clears it.
    std::string scrollRequestCid;

    // ---- compose box ----
    char composeText[kChatComposeBytes] = {};  // always wiped as a whole
    std::string composeOwnerCid;
    std::int32_t composeCursor = -1;  // byte position; -1 the end
    float composeTargetHeight = 0.0f;
    float composeHeight = 0.0f;
    bool emojiPickerOpen = false;  // the picker replaces the list
    char emojiSearch[kChatEmojiSearchBytes] = {};

    // ---- conversation list ----
    char listSearch[kChatListSearchBytes] = {};
    bool showHidden = false;
    std::int32_t hiddenCount = 0;
    std::vector<ChatConversationSummary> conversations;  // display order
    std::int64_t listCacheKey = -1;                       // -1 rebuilds

    // ---- thread ----
    std::vector<chat::ChatMessage> threadMessages;
    std::string threadCid;
    std::int64_t threadRevision = -1;  // -1 reloads
    std::string selectionCid;
    std::int32_t selectionMessage = -1;  // -1 none
    std::int32_t selectionAnchor = 0;
    std::int32_t selectionCaret = 0;
    bool selectionDragging = false;
    bool stickToBottom = true;
    float wheelGrace = 0.0f;  // seconds

    // ---- header ----
    std::string renameCid;
    char renameText[kChatRenameBytes] = {};
    bool renameFocusRequest = false;

    // ---- dialogs ----
    bool newChatOpen = false;
    char newChatAddress[kChatNewAddressBytes] = {};
    char newChatMessage[kChatNewMessageBytes] = {};
    bool deleteOpen = false;
    std::string deleteCid;
    std::string deleteName;
    bool blockedOpen = false;
    bool settingsOpen = false;
    // "Trust this key" where another key is trusted for the address: asked
    // before anything changes.
    bool trustOpen = false;
    std::string trustAddress;
    std::string trustNewKey;   // the conversation's key, to be trusted
    std::string trustOldKey;   // the key trusted for the address now

    bool use12Hour = false;  // clock format of the page's times
};

// The process's page state.
ChatPageState& chatPageState();

// On a chat reset: wipes the typed texts, forgets the selection, the list and
// thread caches and closes the dialogs; the search texts, the emoji picker,
// the text selection and the scrolling survive.
void resetChatCompose();

}  // namespace quorvex::ui
