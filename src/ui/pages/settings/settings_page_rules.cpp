/*
 * Pure layout and value rules for the settings page: wrapping tab pills into rows, snapping slider
 * values, formatting percentages, and sizing the combo columns and the theme refresh button. Each
 * function works only from its arguments and keeps no state.
 */
#include "ui/pages/settings/settings_page_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvex::ui::settings_rules {

PillBar layoutPills(const std::vector<float>& widths, float pillHeight, float availWidth, float gap) {
    PillBar bar;
    if (widths.empty()) return bar;
    bar.rows = 1;
    float x = 0.0f;
    float y = 0.0f;
    for (const float w : widths) {
        // The x > 0 test keeps an oversized pill on an empty row. Example: widths 100 and 100, gap
        // 8, availWidth 150: the second pill would start at 108 and end at 208, so it moves to a
        // new row.
        if (x > 0.0f && x + w > availWidth) {
            x = 0.0f;
            y += pillHeight + gap;
            ++bar.rows;
        }
        bar.places.push_back({x, y});
        x += w + gap;
    }
    bar.height = y + pillHeight;
    return bar;
}

// Example: 1.23 becomes round(24.6) = 25, then 25 / 20 = 1.25.
float snapFontScale(float value) { return std::clamp(std::round(value * 20.0f) / 20.0f, 1.0f, 1.5f); }

float snapBlur(float value) {
    const float v = std::clamp(value, 0.0f, 1.25f);
    return v > 0.0f && v < 0.05f ? 0.0f : v;
}

std::string sliderText(float value, float full, const char* offText) {
    if (offText && value < 0.01f) return offText;
    char text[32];
    // Example: value 0.42 with full 1.0 shows "42%".
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::lround(value / full * 100.0f)));
    return text;
}

ComboColumns comboColumns(float innerWidth, float gap, float dp) {
    ComboColumns c;
    c.count = innerWidth >= 460.0f * dp ? 2 : 1;
    // Example: an inner width of 500 with a gap of 20 gives two columns of 240 each.
    c.width = std::max(c.count == 2 ? (innerWidth - gap) * 0.5f : innerWidth, 160.0f);
    return c;
}

float refreshButtonWidth(float wanted, float labelWidth, float columnWidth) {
    // A negative column width gives a cap of 0.
    return std::clamp(wanted > 0.0f ? wanted : labelWidth, 0.0f, std::max(0.0f, columnWidth) / 3.0f);
}

}  // namespace quorvex::ui::settings_rules
