#pragma once
// The compose box under the thread (the growing field with its 236-byte
// limit and length ring, the emoji toggle, the Send button and the keys that
// send or break lines) and the emoji picker that stands in for the
// conversation list while open. Main thread only.
//
// The page, each frame with a conversation open:
//   const float composeArea = advanceChatCompose(state, open);  // before laying out
//   ... thread panel of (available height - composeArea) ...
//   renderChatCompose(app, state, open, threadPanelMin.x, threadPanelMax.y, threadPanelWidth);
// and, in the list panel while state.emojiPickerOpen, renderChatEmojiPicker(app, state).
#include <vector>

#include <imgui.h>

#include "ui/pages/chat/chat_page_state.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Steps the field's height animation and returns the height the compose
// area takes below the thread panel (10 + the field's height).
float advanceChatCompose(ChatPageState& state, const ChatConversationSummary& open);

// Draws the compose box (or, without the peer's key, the waiting hint) below
// the thread panel whose left edge, bottom and width are given.
void renderChatCompose(App* app, ChatPageState& state, const ChatConversationSummary& open, float panelLeft,
                       float panelBottom, float panelWidth);

// The field's callback: keeps the cursor and breaks the line on Shift+Enter.
int chatComposeCallback(ImGuiInputTextCallbackData* data);

// The picker: search, the coin tile and the emoji grid.
void renderChatEmojiPicker(App* app, ChatPageState& state);

// Where the last frame drew, for tests.
struct ChatComposeFrame {
    bool fieldShown = false;
    bool waitingHint = false;
    ImVec2 fieldMin, fieldMax;
    ImVec2 sendMin, sendMax;
    bool sendEnabled = false;
    ImVec2 ringCentre;
    float ringRadius = 0.0f;
    ImU32 ringColour = 0;
    ImVec2 toggleMin, toggleMax;
};
const ChatComposeFrame& lastChatComposeFrame();

struct ChatEmojiPickerFrame {
    int columns = 0;
    bool coinShown = false;
    std::vector<const char*> shown;  // table emoji in order, the coin tile left out
    std::vector<ImVec2> tileCentres;  // the coin tile first when shown
};
const ChatEmojiPickerFrame& lastChatEmojiPickerFrame();

}  // namespace quorvex::ui
