#pragma once
// The chat options (emoji style, bubble style and colour, density, text
// size, poll rate, timestamps, Enter-sends), each written into the settings
// and saved at once, and a live preview of three sample messages in the
// thread's own appearance. The chat page's settings dialog shows the preview
// beside the options; the settings page's Chat tab shows them on cards with
// the preview below. Main thread only.
#include <string>

#include <imgui.h>

namespace quorvex {
class App;
}

namespace quorvex::ui {

// width <= 0: the available width. card: glass cards behind the options and
// the preview below them. Nothing without an App or its settings.
void RenderChatSettings(App* app, float width, bool card);
// The three sample messages in the current appearance.
void renderChatPreview(App* app, float width);
// A segment row of count options, CalcItemWidth() wide and a frame high;
// the index clicked this frame, else current.
int chatOptionSegments(const char* label, const char* const* options, int count, int current);

// Where the last frame drew, for tests.
struct ChatSettingsFrame {
    bool drawn = false;
    bool twoColumns = false;
    ImVec2 appearanceHeader, messagingHeader;
    // Segment centres of the emoji style and timestamp rows, in option order.
    ImVec2 emojiSegments[2];
    ImVec2 timestampSegments[3];
    ImVec2 fontSliderMin, fontSliderMax;
    ImVec2 accentComboMin, accentComboMax;
    std::string accentPreview;
    ImVec2 accentItems[6];  // centres of the open list's choices
    ImVec2 min, max;  // the options' area (cards included)
};
const ChatSettingsFrame& lastChatSettingsFrame();

struct ChatPreviewFrame {
    bool drawn = false;
    std::string firstTime, secondTime;
    ImVec2 min, max;
    float textSize = 0.0f;
    float radius = 0.0f;
};
const ChatPreviewFrame& lastChatPreviewFrame();

}  // namespace quorvex::ui
