/*
 * Draws the settings tabs' shared controls with ImGui. Tiles are painted onto a draw list over
 * invisible buttons. SettingsTileGrid places each tile from one fixed origin by its index, and
 * SettingsCheckboxFlow wraps checkboxes by their measured width. Both classes keep a running index
 * or used width across calls, so one object serves one group of items within one frame. finish has
 * to follow the grid's last next so that the cursor moves past the grid.
 */
#include "ui/pages/settings/settings_controls.h"

#include <cstring>

#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/typography.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

// The first "%s" in the translated text is replaced with the user themes folder. A translation
// without it is shown unchanged. The result then goes through a "%s" format, so characters in the
// path are never read as format codes.
void themeFolderTooltipOnHover() {
    if (!ImGui::IsItemHovered()) return;
    std::string tip = util::tr("tt_scan_themes");
    const std::size_t at = tip.find("%s");
    if (at != std::string::npos) tip.replace(at, 2, SkinManager::getUserThemesDir());
    Tooltip("%s", tip.c_str());
}

std::string settingsLabelId(const char* key, const char* id) {
    std::string label = util::tr(key);
    label += "##";
    label += id;
    return label;
}

// The cursor is moved to (x, y) so the invisible button claims exactly that rectangle. Hover and
// click come from that button, and the visuals are painted on drawList afterwards.
bool settingsTileButton(ImDrawList* drawList, float x, float y, float width, float height, const char* id,
                        const char* label, const char* icon) {
    const float dp = Layout::currentEffectiveScale();
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(width, height));
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

    const ColorScheme& cs = GetColorScheme();
    const ImVec2 min(x, y);
    const ImVec2 max(x + width, y + height);
    const float rounding = 7.0f * dp;
    // The fill alpha is 30 while hovered and 20 otherwise, which is the only hover feedback
    // besides the hand cursor.
    drawList->AddRectFilled(min, max, withAlphaByte(cs.onSurface, hovered ? 30 : 20), rounding);
    drawList->AddRect(min, max, withAlphaByte(cs.onSurface, 48), rounding);

    // A long label at a large text scale stays inside its tile.
    drawList->PushClipRect(min, max, true);
    // The label starts after the icon's width plus 6 dp. Both are centred vertically: with a
    // height of 40 and text 16 high, the text is drawn at y + 12.
    float textX = x + 12.0f * dp;
    if (icon && *icon) {
        ImFont* iconFont = IconFont(IconSize::Small);
        const float size = FontDrawSize(iconFont);
        const ImVec2 iconSize = CalcTextSizeIn(iconFont, icon);
        drawList->AddText(iconFont, size, ImVec2(textX, y + (height - iconSize.y) * 0.5f), cs.onSurface, icon);
        textX += iconSize.x + 6.0f * dp;
    }
    if (label && *label) {
        ImFont* font = Typography::instance().getFont(TypeStyle::Button);
        const float size = FontDrawSize(font);
        const ImVec2 textSize = CalcTextSizeIn(font, label);
        drawList->AddText(font, size, ImVec2(textX, y + (height - textSize.y) * 0.5f), cs.onSurface, label);
    }
    drawList->PopClipRect();
    return clicked;
}

SettingsTileGrid::SettingsTileGrid(float columnWidth, float rowHeight, float gap)
    : origin_(ImGui::GetCursorScreenPos()), columnWidth_(columnWidth), rowHeight_(rowHeight), gap_(gap) {}

// An even index_ goes to the left column and an odd one to the right. For example, index 3 gives
// column 1 and row 1, so the tile is drawn at origin + (columnWidth + gap, rowHeight + gap).
bool SettingsTileGrid::next(const char* id, const char* label, const char* icon) {
    const int column = index_ % 2;
    const int row = index_ / 2;
    ++index_;
    const float x = origin_.x + static_cast<float>(column) * (columnWidth_ + gap_);
    const float y = origin_.y + static_cast<float>(row) * (rowHeight_ + gap_);
    return settingsTileButton(ImGui::GetWindowDrawList(), x, y, columnWidth_, rowHeight_, id, label, icon);
}

void SettingsTileGrid::finish() {
    // The row count is rounded up, so 3 tiles make 2 rows of height 2 * rowHeight + gap. The Dummy
    // submits an item at the new cursor so the window's content reaches below the grid.
    const int rows = (index_ + 1) / 2;
    const float height = rows > 0 ? static_cast<float>(rows) * rowHeight_ + static_cast<float>(rows - 1) * gap_ : 0.0f;
    ImGui::SetCursorScreenPos(ImVec2(origin_.x, origin_.y + height));
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
}

SettingsCheckboxFlow::SettingsCheckboxFlow(float width)
    : width_(width), lineStartX_(ImGui::GetCursorPosX()) {}

// Only the visible part of the label before "##" is measured. The item width is the box (frame
// height) plus the inner spacing and label when there is text. For example, with width 300, used
// 120, gap 8 and item 150, the sum 278 fits and the item stays on the line.
void SettingsCheckboxFlow::place(const char* label) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* hidden = std::strstr(label, "##");
    const char* end = hidden ? hidden : label + std::strlen(label);
    const float labelWidth = ImGui::CalcTextSize(label, end).x;
    const float itemWidth = ImGui::GetFrameHeight() + (labelWidth > 0.0f ? style.ItemInnerSpacing.x + labelWidth : 0.0f);
    const float gap = style.ItemSpacing.x;
    if (!first_ && used_ + gap + itemWidth <= width_) {
        ImGui::SameLine(0.0f, gap);
        used_ += gap + itemWidth;
    } else {
        // A new line already follows the previous item, so only the x is reset to the line start
        // captured at construction. The first item keeps its position.
        if (!first_) ImGui::SetCursorPosX(lineStartX_);
        used_ = itemWidth;
    }
    first_ = false;
}

}  // namespace quorvex::ui
