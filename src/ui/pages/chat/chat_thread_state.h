#pragma once
// What the chat page keeps for the open conversation's thread, its compose
// box and the emoji picker. The page's own state holds one of these (its
// field names are the page's), so the page and these parts share one record.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "chat/chat_messages.h"

namespace quorvex::ui {

struct ChatThreadState {
    // When it equals the open conversation, the thread scrolls to its end once.
    std::string scrollRequestCid;

    // Compose box: 236 bytes of text are used; always wiped whole.
    char composeText[512] = {};
    std::string composeOwnerCid;
    std::int32_t composeCursor = -1;  // byte position; -1 the end
    float composeTargetHeight = 0.0f;
    float composeHeight = 0.0f;  // 0 takes the target at once

    // The emoji picker stands in for the conversation list while open.
    bool emojiPickerOpen = false;
    char emojiSearch[48] = {};

    // The open conversation's messages, copied on a selection or list change.
    std::vector<chat::ChatMessage> threadMessages;
    std::string threadCid;
    std::int64_t threadRevision = -1;

    // Text selection inside one message body (byte positions).
    std::string selectionCid;
    std::int32_t selectionMessage = -1;
    std::int32_t selectionAnchor = 0;
    std::int32_t selectionCaret = 0;
    bool selectionDragging = false;

    // Follow new messages while the view sits at the end.
    bool stickToBottom = true;
    float wheelGrace = 0.0f;  // seconds after a wheel-up before sticking again
};

// The open conversation as the thread and compose box need it.
struct ChatThreadTarget {
    std::string cid;
    std::string displayName;
    std::string peerKey;  // empty until the peer has answered
    bool use12Hour = false;
};

}  // namespace quorvex::ui
