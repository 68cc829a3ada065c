/*
 * Small ImGui helpers: a warning line with an icon, a translucent tooltip, a centred empty-state
 * block, centred text and clickable copy boxes. Several helpers share a greedy word wrapper.
 * breakTextLines returns byte ranges of lines for any width function; wrapTextLines binds that
 * function to a font, and wrapWholeWords and CopyableTextBox build on it. The string helpers
 * truncateMiddle, insertSpacesEvery and asSliderFormat change only the text that is shown. All
 * drawing uses the current ImGui window and style.
 */
#include "ui/widgets/small_widgets.h"

#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <cstring>

#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace {

constexpr const char* kWarningIcon = "\xee\x80\x82";  // U+E002

// Replaces only the alpha byte, clamped to 0 through 255.
ImU32 withAlpha(ImU32 c, int alpha) {
    return (c & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << IM_COL32_A_SHIFT);
}

bool isLineGap(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Single-line width: no maximum and no wrap. It is 0 without a font.
float textWidth(ImFont* font, float fontSize, std::string_view text) {
    if (!font) return 0.0f;
    return font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// Fill and outline of the copy boxes.
void drawCopyBox(const ImVec2& min, const ImVec2& max, bool hovered) {
    const ImU32 onSurface = GetColorScheme().onSurface;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, max, withAlpha(onSurface, hovered ? 0x12 : 0x08), 6.0f);
    dl->AddRect(min, max, withAlpha(onSurface, hovered ? 0x46 : 0x1e), 6.0f, 0, 1.0f);
}

}  // namespace

void WarningLabel(const char* text, ImU32 colour) {
    ImFont* icon = IconFont(IconSize::Large);
    float iconSize = 0.0f;
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    {
        FontScope scope(icon);
        iconSize = ImGui::GetFontSize();
        ImGui::TextUnformatted(kWarningIcon);
    }
    ImGui::SameLine();
    // When the icon font is taller, the text moves down by half the difference; an icon of 24 and
    // text of 16 shift it by 4.
    const float lift = iconSize - ImGui::GetFontSize();
    if (lift > 0.0f) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + lift * 0.5f);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text ? text : "");
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void Tooltip(const char* format, ...) {
    const float s = Layout::currentEffectiveScale();
    ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_PopupBg];
    // A translucent background; both pushes must surround SetTooltipV, since the tooltip window
    // takes them when it is begun.
    background.w = 0.85f;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f * s, 4.0f * s));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, background);
    va_list args;
    va_start(args, format);
    ImGui::SetTooltipV(format, args);
    va_end(args);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

void RenderEmptyState(const char* icon, const char* title, const char* hint) {
    const float s = Layout::currentEffectiveScale();
    const ColorScheme& scheme = GetColorScheme();
    const Typography& type = Typography::instance();
    const float mainScale = ImGui::GetStyle().FontScaleMain;
    ImFont* iconFont = IconFont(IconSize::ExtraLarge);
    ImFont* titleFont = type.getFont(TypeStyle::Subtitle1);
    ImFont* hintFont = type.getFont(TypeStyle::Body2);
    const bool hasIcon = icon && *icon;
    const bool hasHint = hint && *hint;

    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 start = ImGui::GetCursorPos();
    const float gap = 8.0f * s;
    // The hint wraps at 360 scaled pixels at most, keeping 20 on each side and at least 1. With
    // scale 1 and 300 available, that is 260.
    const float wrap = std::max(1.0f, std::min(360.0f * s, avail.x - 40.0f * s));
    // Sizes come from the fonts' base sizes times the main scale, because the height is measured
    // before any font is pushed.
    auto baseSize = [&](ImFont* f) { return (f ? f->LegacySize : ImGui::GetFontSize()) * mainScale; };

    float height = baseSize(titleFont);
    if (hasIcon) height += baseSize(iconFont) + gap;
    if (hasHint && hintFont)
        height += gap + hintFont->CalcTextSizeA(baseSize(hintFont), FLT_MAX, wrap, hint).y;
    else if (hasHint)
        height += gap + ImGui::CalcTextSize(hint, nullptr, false, wrap).y;
    // Centres the whole block vertically; a block taller than the region starts at the top.
    ImGui::SetCursorPosY(start.y + std::max(0.0f, (avail.y - height) * 0.5f));

    auto centredLine = [&](ImFont* font, ImU32 colour, const char* text) {
        FontScope scope(font);
        ImGui::SetCursorPosX(start.x + std::max(0.0f, (avail.x - ImGui::CalcTextSize(text).x) * 0.5f));
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextUnformatted(text);
        ImGui::PopStyleColor();
    };
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    // Swaps the style's item spacing below a line for the widget's own gap.
    auto gapBelow = [&] { ImGui::SetCursorPosY(ImGui::GetCursorPosY() - spacing + gap); };

    if (hasIcon) {
        centredLine(iconFont, withAlpha(scheme.onSurface, 0x46), icon);
        gapBelow();
    }
    centredLine(titleFont, scheme.onSurfaceMedium, title ? title : "");
    if (hasHint) {
        gapBelow();
        FontScope scope(hintFont);
        // The hint block is centred by its wrap width, so short hint lines start at the block's
        // left edge.
        const float x = start.x + std::max(0.0f, (avail.x - wrap) * 0.5f);
        ImGui::SetCursorPosX(x);
        ImGui::PushStyleColor(ImGuiCol_Text, withAlpha(scheme.onSurface, 0x78));
        ImGui::PushTextWrapPos(x + wrap);
        ImGui::TextUnformatted(hint);
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
}

void TextCentered(std::string_view text, ImU32 colour) {
    const float width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    // Centred against the full window width, padding included; text wider than the window starts
    // at 0.
    ImGui::SetCursorPosX(std::max(0.0f, (ImGui::GetWindowWidth() - width) * 0.5f));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

// Greedy word wrap returning [begin, end) byte ranges into text, with gaps trimmed off both ends.
// For "ab cd", if "ab cd" is too wide, the result is {0,2} and {3,5}. Text made only of gaps
// yields no lines.
std::vector<TextLine> breakTextLines(std::string_view text, float wrapWidth,
                                     const std::function<float(std::string_view)>& width) {
    std::vector<TextLine> lines;
    const std::size_t n = text.size();
    // Steps past UTF-8 continuation bytes (10xxxxxx) so a cut word never splits a character.
    auto utf8Next = [&](std::size_t at) {
        std::size_t next = at + 1;
        while (next < n && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        return next;
    };
    std::size_t pos = 0;
    while (pos < n && isLineGap(text[pos])) ++pos;
    while (pos < n) {
        std::size_t lineEnd = pos;  // end of the last word that fits
        std::size_t word = pos;
        while (true) {
            std::size_t wordEnd = word;
            while (wordEnd < n && !isLineGap(text[wordEnd])) ++wordEnd;
            if (width(text.substr(pos, wordEnd - pos)) > wrapWidth) {
                if (lineEnd == pos) {
                    // The line's first word alone is too wide: cut it.
                    lineEnd = utf8Next(pos);
                    for (std::size_t next = utf8Next(lineEnd); lineEnd < wordEnd; next = utf8Next(lineEnd)) {
                        if (width(text.substr(pos, next - pos)) > wrapWidth) break;
                        lineEnd = next;
                    }
                }
                break;
            }
            lineEnd = wordEnd;
            std::size_t after = wordEnd;
            bool newline = false;
            while (after < n && isLineGap(text[after])) newline |= text[after++] == '\n';
            if (newline || after >= n) break;
            word = after;
        }
        lines.push_back(TextLine{pos, lineEnd});
        pos = lineEnd;
        while (pos < n && isLineGap(text[pos])) ++pos;
    }
    return lines;
}

std::vector<TextLine> wrapTextLines(std::string_view text, ImFont* font, float fontSize, float wrapWidth) {
    return breakTextLines(text, wrapWidth, [&](std::string_view piece) { return textWidth(font, fontSize, piece); });
}

// Paragraphs are wrapped one at a time because breakTextLines merges runs of newlines: "a\n\nb"
// splits into "a", "" and "b", and comes back as "a\n\nb".
std::string wrapWholeWords(std::string_view text, ImFont* font, float fontSize, float wrapWidth) {
    std::string out;
    out.reserve(text.size() + 16);
    // Paragraph by paragraph, so an empty line between two stays.
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = text.find('\n', start);
        const std::string_view paragraph = text.substr(start, newline == std::string_view::npos ? text.npos : newline - start);
        if (start > 0) out += '\n';
        bool first = true;
        for (const TextLine& line : wrapTextLines(paragraph, font, fontSize, wrapWidth)) {
            if (!first) out += '\n';
            first = false;
            out.append(paragraph.substr(line.begin, line.end - line.begin));
        }
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    return out;
}

void TextWrappedWhole(std::string_view text) {
    // A width of at least 1 keeps a zero-width region from giving the wrapper a zero limit.
    const float wrapWidth = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const std::string wrapped = wrapWholeWords(text, ImGui::GetFont(), ImGui::GetFontSize(), wrapWidth);
    ImGui::TextUnformatted(wrapped.data(), wrapped.data() + wrapped.size());
}

bool CopyableTextBox(const char* id, const char* text, float width, float minHeight, bool centred) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* body = text ? text : "";
    const std::string_view view(body);
    ImFont* font = ImGui::GetFont();
    const float fontSize = ImGui::GetFontSize();
    const float pad = style.FramePadding.x + 4.0f;
    const float inner = std::max(1.0f, width - 2.0f * pad);

    std::vector<TextLine> lines;
    float textHeight = 0.0f;
    // Centred text is wrapped here line by line so each line can be centred; otherwise ImGui's own
    // wrapping measures it. Either way, the height is the text plus FramePadding.y + 4 above and
    // below, at least minHeight.
    if (centred) {
        lines = wrapTextLines(view, font, fontSize, inner);
        textHeight = static_cast<float>(lines.size()) * fontSize;
    } else {
        textHeight = ImGui::CalcTextSize(body, nullptr, false, inner).y;
    }
    const float height = std::max(minHeight, textHeight + 2.0f * (style.FramePadding.y + 4.0f));

    const ImVec2 min = ImGui::GetCursorScreenPos();
    // InvisibleButton needs a non-zero size, hence the clamps; the box is drawn over the button's
    // rectangle.
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(std::max(1.0f, width), std::max(1.0f, height)));
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 max(min.x + width, min.y + height);
    drawCopyBox(min, max, hovered);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 colour = GetColorScheme().onSurface;
    float y = min.y + (height - textHeight) * 0.5f;
    if (centred) {
        for (const TextLine& line : lines) {
            const std::string_view part = view.substr(line.begin, line.end - line.begin);
            const float w = textWidth(font, fontSize, part);
            // A line wider than the box starts at the left padding instead of the centre.
            const float x = std::max(min.x + pad, min.x + (width - w) * 0.5f);
            dl->AddText(font, fontSize, ImVec2(x, y), colour, part.data(), part.data() + part.size());
            y += fontSize;
        }
    } else {
        dl->AddText(font, fontSize, ImVec2(min.x + pad, y), colour, body, nullptr, inner);
    }

    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", util::tr("copy"));
    }
    return clicked;
}

void CopyValueField(const char* id, const char* value) {
    const char* raw = value ? value : "";
    // The value is shown in groups of four but copied without the spaces: "ABCDEFGH" shows as
    // "ABCD EFGH".
    const std::string shown = insertSpacesEvery(raw, 4);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float avail = ImGui::GetContentRegionAvail().x;
    // The box holds the text, FramePadding.x + 4 on each side and 2 more, up to the available
    // width, and is centred in the row.
    const float box =
        std::min(avail, ImGui::CalcTextSize(shown.c_str()).x + 2.0f * (style.FramePadding.x + 4.0f) + 2.0f);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - box) * 0.5f));
    if (CopyableTextBox(id, shown.c_str(), box, 0.0f, true)) ImGui::SetClipboardText(raw);
}

void CopyPathField(const char* id, const std::string& path) {
    const std::string shown = util::Platform::shownPath(path);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float avail = ImGui::GetContentRegionAvail().x;
    const float box =
        std::min(avail, ImGui::CalcTextSize(shown.c_str()).x + 2.0f * (style.FramePadding.x + 4.0f) + 2.0f);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - box) * 0.5f));
    // The clipboard gets the path as given, not the shown form.
    if (CopyableTextBox(id, shown.c_str(), box, 0.0f, true)) ImGui::SetClipboardText(path.c_str());
}

std::string truncateMiddle(std::string_view text, ImFont* font, float fontSize, float maxWidth) {
    const std::string whole(text);
    if (!font || text.empty() || maxWidth <= 0.0f) return whole;
    // Text that fits, or text of 6 bytes or fewer, comes back unchanged.
    if (textWidth(font, fontSize, text) <= maxWidth || text.size() <= 6) return whole;
    const std::size_t len = text.size();
    for (std::size_t k = len / 2; k >= 3; --k) {
        // Starting at half the length, keeps k leading bytes and k - 2 trailing bytes, or 3
        // trailing when k is below 5. With 20 bytes, the first try is 10 bytes + "..." + 8 bytes.
        // The fallback keeps 3 at each end.
        const std::size_t tail = k < 5 ? 3 : k - 2;
        std::string candidate = whole.substr(0, k) + "..." + whole.substr(len - tail);
        if (textWidth(font, fontSize, candidate) <= maxWidth) return candidate;
    }
    return whole.substr(0, 3) + "..." + whole.substr(len - 3);
}

std::string insertSpacesEvery(std::string_view text, std::size_t n) {
    // With n 0 or no shorter than the text, the text comes back unchanged. "ABCDEFGHIJ" with n 4
    // gives "ABCD EFGH IJ".
    if (n == 0 || n >= text.size()) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / n);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if ((i + 1) % n == 0 && i + 1 < text.size()) out.push_back(' ');
    }
    return out;
}

bool SliderValueBesideThumb(const char* id, float* value, float lo, float hi, std::string_view shown,
                            ImGuiSliderFlags flags) {
    // An empty format hides ImGui's value text, so the caller's text is drawn in its place.
    const bool changed = ImGui::SliderFloat(id, value, lo, hi, "", flags);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float pad = ImGui::GetStyle().FramePadding.x;
    const float t = hi > lo ? std::clamp((*value - lo) / (hi - lo), 0.0f, 1.0f) : 0.0f;
    const char* begin = shown.data();
    const char* end = begin + shown.size();
    const ImVec2 size = ImGui::CalcTextSize(begin, end);
    // The text goes on the side away from the thumb: the left when the thumb is at halfway or
    // beyond. When hi does not exceed lo, t is 0 and the text sits on the right.
    const float x = t >= 0.5f ? min.x + pad : max.x - pad - size.x;
    ImGui::GetWindowDrawList()->AddText(ImVec2(x, min.y + (max.y - min.y - size.y) * 0.5f),
                                        ImGui::GetColorU32(ImGuiCol_Text), begin, end);
    return changed;
}

// Doubles each '%' so the slider's printf-style format shows it literally: "50%" becomes "50%%".
std::string asSliderFormat(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

}  // namespace quorvex::ui
