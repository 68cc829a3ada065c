#pragma once
// Drawing helpers shared by the mining page's panels. Main thread only,
// inside an ImGui frame.
#include <cfloat>
#include <string>

#include <imgui.h>

#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/utf8_text.h"

namespace quorvex::ui::mining_draw {

inline constexpr const char* kSection = "tabs.mining";

inline ImU32 withAlpha(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha & 0xFF) << IM_COL32_A_SHIFT);
}

inline float sizeOf(ImFont* font) { return font ? font->LegacySize : ImGui::GetFontSize(); }

inline ImVec2 textSize(ImFont* font, const char* text) {
    if (!font) return ImGui::CalcTextSize(text);
    return font->CalcTextSizeA(font->LegacySize, FLT_MAX, 0.0f, text);
}

inline void drawText(ImDrawList* dl, ImFont* font, ImVec2 pos, ImU32 colour, const char* text) {
    dl->AddText(font, sizeOf(font), pos, colour, text);
}

// A text in the overline style's case.
inline std::string overlineText(const char* text) {
    const std::string out = text ? text : "";
    return Typography::instance().getStyleMetrics(TypeStyle::Overline).uppercase ? util::upperCaseText(out) : out;
}

// The small Material icon font, Body2 when it is missing.
inline ImFont* iconFont() {
    ImFont* f = Typography::instance().iconFont(IconSize::Small);
    return f ? f : Typography::instance().getFont(TypeStyle::Body2);
}

inline void drawIconCentred(ImDrawList* dl, const char* glyph, ImVec2 min, ImVec2 max, ImU32 colour) {
    ImFont* f = iconFont();
    const ImVec2 sz = textSize(f, glyph);
    dl->AddText(f, sizeOf(f), ImVec2((min.x + max.x - sz.x) * 0.5f, (min.y + max.y - sz.y) * 0.5f), colour, glyph);
}

// The size of a tabs.mining key; the fallback when absent or negative.
inline float schemaSize(const char* key, float fallback) {
    const float v = UISchema::instance().get(kSection, key).size;
    return v >= 0.0f ? v : fallback;
}

// Text width in a font at a given size (the current font for null).
inline float textWidth(ImFont* font, float size, const char* text) {
    if (!font) return ImGui::CalcTextSize(text).x;
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x;
}

// The size of any section's key; the fallback when absent or negative.
inline float sectionSize(const char* section, const char* key, float fallback) {
    const float v = UISchema::instance().get(section, key).size;
    return v >= 0.0f ? v : fallback;
}

// Hover that neither an overlay, a modal popup nor a window above (an open
// menu) lets through.
inline bool hovering(const ImVec2& min, const ImVec2& max) {
    return ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
           IsMouseHoveringRectUnblocked(min, max);
}

inline constexpr const char* kIconArrowDropDown = "\xEE\x97\x85";  // U+E5C5
inline constexpr const char* kIconBookmark = "\xEE\xA1\xA6";       // U+E866
inline constexpr const char* kIconBookmarkBorder = "\xEE\xA1\xA7";  // U+E867
inline constexpr const char* kIconRefresh = "\xEE\x97\x95";        // U+E5D5
inline constexpr const char* kIconClose = "\xEE\x97\x8D";          // U+E5CD
inline constexpr const char* kIconDelete = "\xEE\xA1\xB2";         // U+E872
inline constexpr const char* kIconInfo = "\xEE\xA2\x8E";           // U+E88E
inline constexpr const char* kIconShowChart = "\xEE\x9B\xA1";      // U+E6E1
inline constexpr const char* kIconArticle = "\xEE\xBD\x82";        // U+EF42
inline constexpr const char* kIconTrendingUp = "\xEE\xA3\xA5";     // U+E8E5
inline constexpr const char* kIconTrendingDown = "\xEE\xA3\xA3";   // U+E8E3
inline constexpr const char* kEmDash = "\xE2\x80\x94";

}  // namespace quorvex::ui::mining_draw
