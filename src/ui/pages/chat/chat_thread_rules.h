#pragma once
// The decisions of the chat thread, the compose box and the emoji picker as
// pure functions: the bubble appearance that the thread and the settings
// preview share, message grouping and bubble corners, the compose limit and
// emoji insertion, the picker's table and filter, the length ring's colour
// and the compose field's height. Main thread or tests; nothing draws.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>

#include "chat/chat_messages.h"

namespace quorvex::ui {

// Bytes a message may hold (one payload memo).
inline constexpr int kChatComposeLimit = 236;
// Seconds within which messages of one direction on one day form a group.
inline constexpr std::int64_t kChatGroupSeconds = 300;

// ---- Appearance (the thread and the settings preview) ----

struct ChatAppearanceFacts {
    int density = 0;       // chat_density: 1 compact
    int bubbleStyle = 0;   // chat_bubble_style: 0 rounded, 1 square, 2 minimal
    int bubbleAccent = 0;  // chat_bubble_accent: 1..5 a fixed colour, else the theme's
    float fontScale = 1.0f;       // chat_font_scale
    float body2FontSize = 12.0f;  // the Body2 font's own size
    float mainFontScale = 1.0f;   // the style's main font scale
    float schemaBody2 = 12.0f;    // the schema's body2 size
    float scale = 1.0f;           // layout scale s
    ImU32 primary = 0;
    ImU32 onSurface = 0;
};

struct ChatAppearance {
    float inset = 9.0f;        // bubble padding on every side
    float radius = 9.0f;       // bubble corner radius
    float groupGap = 7.0f;     // before a new group on the same day
    float messageGap = 3.0f;   // after the last message of a group (half inside)
    ImU32 accent = 0;
    ImU32 incomingFill = 0;
    ImU32 outgoingFill = 0;
    float textSize = 12.0f;
    float paragraphGap = 4.2f;
    bool square = false;  // square style: every corner rounded
};

ChatAppearance chatAppearance(const ChatAppearanceFacts& f);
// chat_bubble_accent's colour; 0 and out-of-range values give primary.
ImU32 chatAccentColour(int accent, ImU32 primary);
ImU32 chatWithAlpha(ImU32 colour, int alpha);
// 140 s when that is more than 72 % of the width, else min(560 s, 72 %).
float chatBubbleWidthLimit(float availableWidth, float scale);

// ---- Grouping and corners ----

struct ChatRunFacts {
    std::int64_t dayKey = -1;
    chat::ChatDirection direction = chat::ChatDirection::Incoming;
    std::int64_t timestamp = 0;
    // Who the message is shown from (chat_page::messageSender): a group
    // never joins messages of different senders or of a proven and an
    // unproven one, so each header names exactly its messages.
    std::string sender;
    bool unverified = false;
};
// Whether cur starts a group after prev (null: it is the first message).
bool chatStartsGroup(const ChatRunFacts* prev, const ChatRunFacts& cur);
// Whether cur ends its group before next (null: it is the last message).
bool chatEndsGroup(const ChatRunFacts& cur, const ChatRunFacts* next);
// ImDrawFlags_RoundCorners* of a bubble.
ImDrawFlags chatBubbleCorners(bool outgoing, bool firstOfGroup, bool lastOfGroup, bool square);

// ---- Compose ----

// Inserts e at cursor (-1 or beyond the text: the end) in the zero-ended
// text of capacity bytes: after a byte above 0x20 a space goes first; the
// whole insertion is dropped past kChatComposeLimit. cursor moves behind it.
bool insertChatEmoji(char* text, std::size_t capacity, std::int32_t& cursor, std::string_view e);
// Success below 0.75, blended to warning by 0.875 and to error by 1.
ImU32 chatRingColour(float ratio, ImU32 success, ImU32 warning, ImU32 error);
// Lines as the field displays them (it does not wrap), at most 6.
int chatComposeLines(std::string_view text);
// The height the field asks for: one line and the insets (H1) up to one
// line, else the lines and the insets.
float chatComposeTargetHeight(std::string_view text, float lineHeight, float insets);
// One frame of the field's height animation towards target (H1 if <= 0).
float chatComposeHeightStep(float height, float target, float singleLine, float dt);
// Whether a Shift+Enter line feed still fits.
inline bool chatNewlineFits(std::size_t length) { return length + 1 <= static_cast<std::size_t>(kChatComposeLimit); }

// ---- Emoji picker ----

struct ChatEmoji {
    const char* emoji;     // one code point, UTF-8
    const char* keywords;  // lower-case words
};
inline constexpr std::size_t kChatEmojiCount = 164;
std::span<const ChatEmoji> chatEmojiTable();
// The coin tile's keywords.
inline constexpr const char* kChatCoinKeywords = "lune qrvx quorvex wyrm";
// ASCII case-insensitive substring test; an empty search matches.
bool chatEmojiMatches(std::string_view keywords, std::string_view search);

struct ChatEmojiGrid {
    int columns = 1;
    float gap = 5.0f;
};
// Columns of tiles in the width and the gap between them.
ChatEmojiGrid chatEmojiGrid(float availableWidth, float tile, float minGap);

}  // namespace quorvex::ui

namespace quorvex::ui {

// ---- Chat settings panel ----

// Two columns only when the content is wider than 760 s.
inline bool chatSettingsTwoColumns(float contentWidth, float scale) { return contentWidth > 760.0f * scale; }
// A chosen index outside [0, count) stores 0.
inline int chatOptionIndex(int index, int count) { return index >= 0 && index < count ? index : 0; }

struct ChatPreviewTimes {
    const char* first;
    const char* second;
};
// chat_time_format 2: 12-hour, 1: 24-hour, 0: the app-wide clock (1 = 12-hour).
ChatPreviewTimes chatPreviewTimes(int chatTimeFormat, int globalTimeFormat);

}  // namespace quorvex::ui
