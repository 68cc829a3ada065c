#pragma once
// The open conversation's message thread: bubbles with day separators and
// group headers, avatars, delivery marks with Retry, text selection and
// copy, the message menu, and scrolling that follows new messages with a
// "Latest" button. Main thread only.
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/pages/chat/chat_thread_rules.h"
#include "ui/pages/chat/chat_page_state.h"

namespace quorvex {
class App;
struct Settings;
}  // namespace quorvex

namespace quorvex::ui {

// The bubble look of the current settings (defaults without a record), the
// same for the thread and the settings preview.
ChatAppearance currentChatAppearance(const Settings* settings);

// Draws the open conversation's thread in the rest of the current window (a
// child "##ChatMessages"); the thread panel calls it below the header.
void renderChatThread(App* app, ChatPageState& state, const ChatConversationSummary& open);

// What the last frame of the thread drew, for tests and the sweep.
struct ChatThreadBubble {
    ImVec2 min, max;      // the bubble
    ImVec2 textOrigin;    // where the body starts
    float wrapWidth = 0.0f;
    float textSize = 0.0f;
    float paragraphGap = 0.0f;
    bool outgoing = false;
    bool rich = false;  // holds the coin token: no selection
    bool firstOfGroup = false;
    bool lastOfGroup = false;
    ImDrawFlags corners = 0;
    ImU32 fill = 0;
    std::string header;  // empty without one
    bool unverified = false;  // the header marks a sender not proven
    std::string mark;    // "sending", "sent", "failed" or empty
    bool retryShown = false;
    ImVec2 retryMin, retryMax;
};
struct ChatThreadFrame {
    std::vector<ChatThreadBubble> bubbles;
    std::vector<std::string> dayLabels;
    bool copyShown = false;
    ImVec2 copyMin, copyMax;
    bool latestShown = false;
    ImVec2 latestMin, latestMax;
    float scrollY = 0.0f;
    float scrollMaxY = 0.0f;
};
const ChatThreadFrame& lastChatThreadFrame();

}  // namespace quorvex::ui
