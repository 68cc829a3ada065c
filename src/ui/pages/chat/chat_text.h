#pragma once
// The chat page's text routines: message bodies measured and drawn with a
// font at an explicit size (so a bubble is sized before it is drawn), the
// wrapped-line table and point-to-character lookup of text selection, and
// the small text rules of the page (times, elided ids, avatar initial and
// colour, local day key). Pure except for drawing into a given draw list;
// main thread only, no window needed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace quorvex::ui {

// The coin emoji token of a body, drawn as the coin's logo.
inline constexpr std::string_view kChatCoinEmoji = ":qrvx:";

// One wrapped line of a body: bytes [start, end) and its top offset.
struct ChatBodyLine {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    float y = 0.0f;
};

// Size of a body without emoji tokens: paragraphs at "\n", each wrapped by
// ImGui at wrapWidth, paragraphGap between them, an empty one a line high.
// With a draw list the body is also drawn at origin in colour.
ImVec2 layoutChatBodyPlain(ImDrawList* drawList, ImFont* font, float textSize, std::string_view text,
                           float wrapWidth, float paragraphGap, ImVec2 origin, ImU32 colour);

// The same for a body with emoji tokens: a word flow that never breaks a
// word, one space width between tokens, the token a square of textSize
// drawn with emojiTexture (0: as the token's text).
ImVec2 layoutChatBodyRich(ImDrawList* drawList, ImFont* font, float textSize, std::string_view text,
                          float wrapWidth, float paragraphGap, ImVec2 origin, ImU32 colour,
                          ImTextureID emojiTexture);

// The lines of layoutChatBodyPlain's layout, for selection.
std::vector<ChatBodyLine> wrapChatBodyLines(ImFont* font, float textSize, std::string_view text, float wrapWidth,
                                            float paragraphGap);

// Byte index of the character boundary nearest to point in the plain
// layout drawn at origin; ties go to the earlier boundary.
std::int32_t chatBodyIndexAt(ImFont* font, float textSize, std::string_view text, float wrapWidth,
                             float paragraphGap, ImVec2 origin, ImVec2 point);

// "01:05 PM" or "13:05" local time; empty for t <= 0 or a failed conversion.
std::string formatChatTime(std::int64_t unixTime, bool use12Hour);

// At most the first head and last tail bytes around "...", each cut back to
// whole UTF-8 characters (a reply address comes from outside and may hold
// any); unchanged unless that is shorter.
std::string elideMiddle(std::string_view text, int head, int tail);

// The first visible character of a name (ASCII letters upper-cased), "?"
// when there is none.
std::string avatarInitial(std::string_view name);

// A palette colour picked by the FNV-1a 32 hash of the text.
ImU32 chatAvatarColor(std::string_view text);

// Local date as yyyymmdd; -1 when the conversion fails.
std::int64_t localDateKey(std::int64_t unixTime);

}  // namespace quorvex::ui
