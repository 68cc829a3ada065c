// The address label dialog's frame: heading, label field, icon search and
// grid, Clear Icon, Cancel and Save. Its state and icon table live with the
// widgets; saving goes through the App.
#include "ui/widgets/address_label_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/address_list_actions.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

constexpr const char* kPickaxeGlyph = "\xee\x80\x81";  // U+E001 of the pickaxe font

// Keeps the RGB bytes of `colour` and puts `alpha` in the top byte, so `alpha` must be 0..255. For
// example, 0xFF112233 with alpha 40 (0x28) gives 0x28112233.
ImU32 withAlphaOf(ImU32 colour, unsigned alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

// Lays out the icons matching `iconSearch` as square cells in a scrolling child `gridHeight` tall,
// wrapping at as many columns as fit. Each cell is an invisible button whose fill and glyph are
// drawn on the window draw list, and a click writes the cell's table row into `selectedIcon`.
void drawIconGrid(float s, float gridHeight) {
    const ColorScheme& cs = GetColorScheme();
    ImFont* iconFont = IconFont(IconSize::Medium);
    if (!iconFont) iconFont = Typography::instance().getFont(TypeStyle::Body1);
    // `f` is the icon font's legacy size times the main font scale, or the current font size when
    // neither font could be loaded.
    const float f = (iconFont ? iconFont->LegacySize : ImGui::GetFontSize()) * ImGui::GetStyle().FontScaleMain;
    // With s = 1 and f = 24 a cell is 40 px square. `render` uses this same formula for the grid's
    // minimum height.
    const float cell = 16.0f * s + f;
    const float gap = 4.0f * s;
    const std::vector<int> rows = matchingIcons(AddressLabelDialog::iconSearch);

    // Pushed before `BeginChild` so the child takes the narrower scrollbar; it is popped after
    // `EndChild`.
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 11.0f * s);
    ImGui::BeginChild("##IconGrid", ImVec2(0.0f, gridHeight), ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground);
    if (rows.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, cs.onSurfaceDisabled);
        ImGui::TextUnformatted(util::tr("no_icons_found"));
        ImGui::PopStyleColor();
    }
    // At least one column, so the modulo below never divides by zero. Width 300 with gap 4 and
    // cell 40 gives 300/44, which rounds down to 6 columns.
    const int columns = std::max(1, static_cast<int>(ImGui::GetContentRegionAvail().x / (gap + cell)));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* pickaxe = Typography::instance().pickaxeFont(f);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const int row = rows[n];
        // Every cell except the first of each row joins the line; with 6 columns, cells 0, 6, 12
        // and so on start new lines.
        if (n % static_cast<std::size_t>(columns) != 0) ImGui::SameLine(0.0f, gap);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const ImVec2 q(p.x + cell, p.y + cell);
        // The table row is the id, so a cell keeps the same id however the filter reorders or
        // drops the others.
        ImGui::PushID(row);
        const bool clicked = ImGui::InvisibleButton("##icon", ImVec2(cell, cell));
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        // The click is only applied at the end of the loop body, so a newly picked icon is
        // highlighted from the next frame.
        const bool selected = AddressLabelDialog::selectedIcon == row;
        ImU32 glyphColour = cs.onSurfaceMedium;
        if (selected) {
            dl->AddRectFilled(p, q, withAlphaOf(cs.primary, 40), 6.0f * s);
            dl->AddRect(p, q, withAlphaOf(cs.primary, 120), 6.0f * s, 0, 1.5f * s);
            glyphColour = cs.primary;
        } else if (hovered) {
            dl->AddRectFilled(p, q, IM_COL32(255, 255, 255, 20), 6.0f * s);
            glyphColour = cs.onSurface;
        }
        const MaterialIcon& icon = MaterialIconTable[static_cast<std::size_t>(row)];
        // Table entries with an empty glyph are drawn with the pickaxe font. If that font is null,
        // the cell stays blank but can still be clicked.
        ImFont* font = icon.glyph[0] == '\0' ? pickaxe : iconFont;
        const char* glyph = icon.glyph[0] == '\0' ? kPickaxeGlyph : icon.glyph;
        if (font) {
            // The glyph is measured at size `f` and centred in the cell.
            const ImVec2 size = font->CalcTextSizeA(f, FLT_MAX, 0.0f, glyph);
            dl->AddText(font, f, ImVec2(p.x + (cell - size.x) * 0.5f, p.y + (cell - size.y) * 0.5f), glyphColour, glyph);
        }
        if (hovered) Tooltip("%s", icon.name);
        if (clicked) AddressLabelDialog::selectedIcon = row;
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

}  // namespace

// Each frame draws the dialog only while `open` is set and an App is attached. The dialog edits
// `labelBuffer`, `iconSearch` and `selectedIcon` in place, and writes to the App only when Save is
// pressed.
void AddressLabelDialog::render() {
    if (!open || !app) return;
    // Clamped so that a zero or negative effective scale can never collapse the sizes below to
    // nothing.
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    OverlayDialogSpec spec;
    spec.title = util::tr("set_label");
    // The dialog frame gets a pointer to `open`, so its own close control clears the same flag
    // that Cancel and a successful Save clear.
    spec.open = &open;
    spec.variant = 1;
    spec.maxWidth = 660.0f;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.8f;
    spec.idSuffix = "addrlabel";
    if (!BeginOverlayDialog(spec)) return;

    const ColorScheme& cs = GetColorScheme();
    Typography& typo = Typography::instance();
    typo.textColored(TypeStyle::Caption, cs.onSurfaceMedium,
                     util::tr(shielded ? "shielded_address" : "transparent_address"));
    // Addresses longer than 42 characters show their first 20 and last 16 characters. A
    // 78-character address shrinks this way; a 35-character one is shown whole.
    const std::string shown = address.size() > 42 ? util::truncateHeadTail(address, 20, 16) : address;
    typo.textColored(TypeStyle::Caption, cs.onSurfaceDisabled, shown.c_str());
    ImGui::Spacing();

    typo.text(TypeStyle::Subtitle2, util::tr("label"));
    ImGui::SetNextItemWidth(-1.0f);
    // `sizeof(labelBuffer)` gives ImGui the buffer's full capacity, so typed text is cut at the
    // array's size.
    ImGui::InputTextWithHint("##AddrLabel", util::tr("label_placeholder"), labelBuffer, sizeof(labelBuffer));
    ImGui::Spacing();
    typo.text(TypeStyle::Subtitle2, util::tr("choose_icon"));
    ImGui::SetNextItemWidth(-1.0f);
    // `iconSearch` is the same member that `drawIconGrid` filters on, so typing narrows the grid
    // in this same frame.
    ImGui::InputTextWithHint("##IconSearch", util::tr("search_icons"), iconSearch, sizeof(iconSearch));

    const ImGuiStyle& style = ImGui::GetStyle();
    // Read before the grid runs, so a click in the grid does not change this frame's layout. The
    // Clear Icon row and its reserved height appear from the next frame.
    const bool hadSelection = selectedIcon >= 0;
    // The y position, in window coordinates, where the Cancel/Save row goes: 65% of the viewport
    // height less the padding and one frame height. With a 1000 px viewport, 8 px padding and a 20
    // px frame this is 650 - 8 - 20 = 622.
    const float limit = 0.65f * ImGui::GetMainViewport()->Size.y - style.WindowPadding.y - ImGui::GetFrameHeight();
    const float top = ImGui::GetCursorScreenPos().y - ImGui::GetWindowPos().y;
    // The grid fills from the cursor down to `limit`, keeping three item spacings free. When a
    // selection exists it also gives up one text line plus spacing for the Clear Icon button.
    float gridHeight = limit - top - 3.0f * style.ItemSpacing.y;
    if (hadSelection) gridHeight -= ImGui::GetTextLineHeight() + style.ItemSpacing.y;
    ImFont* iconFont = IconFont(IconSize::Medium);
    const float f = (iconFont ? iconFont->LegacySize : ImGui::GetFontSize()) * style.FontScaleMain;
    // At least two cells tall, using the same cell formula as `drawIconGrid`, so a short viewport
    // still shows a usable grid.
    gridHeight = std::max(gridHeight, 2.0f * (16.0f * s + f));
    drawIconGrid(s, gridHeight);

    ImFont* buttonFont = typo.getFont(TypeStyle::Button);
    if (hadSelection) {
        const std::string clearLabel = std::string(util::tr("clear_icon")) + "##addrlabel";
        // -1 means no icon; Save then stores an empty icon name.
        if (GlassButton(clearLabel.c_str(), ImVec2(0.0f, 0.0f), buttonFont)) selectedIcon = -1;
    }
    const float rowY = ImGui::GetCursorPosY();
    // Pins the button row at `limit` so it does not jump as the grid's contents change. If the
    // content already runs past `limit`, the row stays where it is.
    if (rowY < limit) ImGui::SetCursorPosY(limit);
    const char* cancelText = util::tr("cancel");
    const char* saveText = util::tr("save");
    // Each button is its text width plus 24*s and both frame paddings, but never narrower than
    // 120*s.
    const auto widthOf = [&](const char* t) {
        return std::max(ImGui::CalcTextSize(t).x + 24.0f * s + 2.0f * style.FramePadding.x, 120.0f * s);
    };
    const float gap = LayoutTokens::spacingMd * Layout::densityScale();
    const float total = widthOf(cancelText) + widthOf(saveText) + gap;
    // Centres the pair in the free width. When the pair is wider than the space, the offset is 0
    // and the row starts at the left.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - total) * 0.5f));
    // Cancel only clears `open`; nothing is written to the App.
    if (GlassButton((std::string(cancelText) + "##addrlabel").c_str(), ImVec2(widthOf(cancelText), 0.0f), buttonFont))
        open = false;
    ImGui::SameLine(0.0f, gap);
    const bool save =
        GlassButton((std::string(saveText) + "##addrlabel").c_str(), ImVec2(widthOf(saveText), 0.0f), buttonFont);
    // Records Save's screen rectangle as min x, min y, max x, max y on every frame the dialog is
    // drawn.
    saveButtonRect[0] = ImGui::GetItemRectMin().x;
    saveButtonRect[1] = ImGui::GetItemRectMin().y;
    saveButtonRect[2] = ImGui::GetItemRectMax().x;
    saveButtonRect[3] = ImGui::GetItemRectMax().y;
    if (save) {
        // Both setters run even when the label save fails. The icon is stored by its table name,
        // and an empty string is stored when none is selected.
        const bool labelSaved = app->setAddressLabel(address, trimmedLabel(labelBuffer));
        const bool iconSaved = app->setAddressIcon(
            address, selectedIcon >= 0 ? MaterialIconTable[static_cast<std::size_t>(selectedIcon)].name : std::string());
        // A failed save keeps the dialog, so the user knows and can try again.
        if (labelSaved && iconSaved) open = false;
        else NotificationManager::instance().error(util::tr("address_label_not_saved"));
    }
    // Reached only when `BeginOverlayDialog` returned true.
    EndOverlayDialog();
}

}  // namespace quorvex::ui
