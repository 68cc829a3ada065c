/*
 * Shortens hashes in the middle so they fit a width, formats byte counts for display and draws a
 * copy icon that puts text on the clipboard. truncateHashToWidth only supplies a width test
 * measured in a font, and truncateHashToFit searches for the longest head and tail that pass that
 * test. CopyableHash must run inside an ImGui window during a frame, because it places its button
 * in screen coordinates and draws into that window's draw list.
 */
#include "ui/pages/explorer/explorer_shared.h"

#include <algorithm>
#include <cstdio>

#include "i18n/i18n.h"
#include "ui/pages/explorer/explorer_view.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/time_format.h"

namespace quorvex::ui {

std::string truncateHashToFit(const std::string& text, const std::function<bool(const std::string&)>& fits) {
    if (fits(text)) return text;
    int head = 6;
    int tail = 4;
    // Tries heads from half the length down in steps of 2, with the tail 2 shorter but at least 4.
    // A 64-character hash tries 32 and 30 first, then 30 and 28, and so on. Texts of 7 characters
    // or fewer skip the search and take 6 and 4.
    if (text.size() > 7) {
        int h = static_cast<int>(text.size() / 2);
        while (true) {
            const int t = std::max(h - 2, 4);
            if (fits(util::truncateHeadTail(text, h, t))) {
                head = h;
                tail = t;
                break;
            }
            if (h - 2 <= 3) break;  // nothing fits: the shortest form
            h -= 2;
        }
    }
    return util::truncateHeadTail(text, head, tail);
}

std::string truncateHashToWidth(const std::string& text, ImFont* font, float maxWidth) {
    if (!font) font = ImGui::GetFont();
    if (!font) return text;
    // Measures at the font's own size with no wrapping, whatever font size is current.
    const float size = font->LegacySize;
    return truncateHashToFit(text, [&](const std::string& candidate) {
        return font->CalcTextSizeA(size, FLT_MAX, 0.0f, candidate.c_str()).x <= maxWidth;
    });
}

std::string formatByteSize(std::int64_t bytes) {
    char buf[32];
    // 1048576 bytes gives "1.00 MB", while one byte less gives "1024.00 KB", because the KB branch
    // rounds to two places.
    if (bytes > 1048575) {
        std::snprintf(buf, sizeof(buf), "%.2f MB", static_cast<double>(bytes) / 1048576.0);
    } else if (bytes >= 1024) {
        std::snprintf(buf, sizeof(buf), "%.2f KB", static_cast<double>(bytes) / 1024.0);
    } else {
        std::snprintf(buf, sizeof(buf), "%lld B", static_cast<long long>(bytes));
    }
    return buf;
}

bool CopyableHash(const char* id, const std::string& text, float x, float y, bool textInTooltip) {
    ImFont* font = IconFont(IconSize::Small);
    const ImVec2 icon = CalcTextSizeIn(font, kExplorerCopyGlyph);
    const ExplorerMetrics m = explorerMetrics();
    const float sm = m.sm;
    const float xs = m.xs;

    ImGui::SetCursorScreenPos(ImVec2(x, y));
    // The id scopes the fixed "##copy" button, so several copy icons in one window stay distinct.
    ImGui::PushID(id);
    const bool clicked = ImGui::InvisibleButton("##copy", ImVec2(icon.x + 2.0f * sm, icon.y + xs));
    const bool hovered = ImGui::IsItemHovered();
    const ColorScheme& cs = GetColorScheme();
    // The glyph is drawn after the invisible button so its colour follows this frame's hover
    // state. It sits sm in from the left edge of a button that is sm wider than the icon on each
    // side.
    ImGui::GetWindowDrawList()->AddText(font ? font : ImGui::GetFont(), FontDrawSize(font), ImVec2(x + sm, y),
                                        hovered ? cs.primary : cs.onSurfaceMedium, kExplorerCopyGlyph);
    if (hovered) {
        if (textInTooltip) Tooltip("%s\n%s", util::tr("click_to_copy"), text.c_str());
        else Tooltip("%s", util::tr("click_to_copy"));
    }
    if (clicked) {
        ImGui::SetClipboardText(text.c_str());
        NotificationManager::instance().success(util::tr("copied_to_clipboard"),
                                                notificationDuration("duration-success", 2.5f));
    }
    ImGui::PopID();
    return clicked;
}

}  // namespace quorvex::ui
