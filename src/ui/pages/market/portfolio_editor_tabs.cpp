// The portfolio manager's Appearance tab (colour swatches, custom colour,
// outline, icon grid) and Addresses tab (the wallet's addresses as a
// checklist with search, type and funded filters, select all and clear).
// Both change only the editor state.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/market/market_common.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/address_label_dialog.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/material_icon.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/scroll_fade.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace pr = portfolio_rules;

// Draws the Appearance and Addresses tabs of the portfolio editor. Every control writes into the
// shared PortfolioEditorState returned by portfolioEditorState(). Sizes come from the
// MarketMetrics that portfolioManagerMetrics() returns, which RenderPortfolioManager stores each
// frame before it draws the detail pane. The address checklist is built by
// portfolio_rules::pickerRows, which applies the search, type and funded filters. Row clicks and
// the Select all button feed back into the state through toggleAddress and selectShown. Nothing
// here stores settings; the manager decides when edits are saved.
void drawText(ImDrawList* dl, ImFont* font, ImVec2 pos, ImU32 colour, const std::string& text) {
    dl->AddText(font, fontPx(font), pos, colour, text.c_str(), text.c_str() + text.size());
}

// Lays out as many swatches as swatchesThatFit allows, starting at the left, plus one
// custom-colour button near the right edge. Each swatch is two circles drawn straight into the
// window draw list with an InvisibleButton over them, and clicking one sets e.color to
// pr::swatchValue(k).
void drawSwatches(PortfolioEditorState& e, const MarketMetrics& m) {
    const ColorScheme& cs = GetColorScheme();
    const float s = m.s;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float A = ImGui::GetContentRegionAvail().x;
    // At s = 1 each swatch is 22 px wide, and they step 27 px apart.
    const float w = 22.0f * s, gap = 5.0f * s;
    // The custom button sits 4*s in from the right edge but never less than w from the left. With
    // A = 300 and s = 1, cx = origin.x + 274; with A = 20, it falls back to origin.x + 22.
    const float cx = origin.x + std::max(A - w - 4.0f * s, w);
    const int count = pr::swatchesThatFit(A, s);

    for (int k = 0; k < count; ++k) {
        const float x = origin.x + static_cast<float>(k) * (w + gap);
        const ImVec2 min(x, origin.y), max(x + w, origin.y + w);
        const ImVec2 centre(x + w * 0.5f, origin.y + w * 0.5f);
        const bool hovered = IsMouseHoveringRectUnblocked(min, max);
        const std::uint32_t value = pr::swatchValue(k);
        // Swatch 0 is drawn as an empty outlined ring; every other swatch is filled with its
        // value.
        if (k == 0) {
            dl->AddCircle(centre, 0.4f * w, cs.onSurfaceMedium, 0, 1.5f * s);
        } else {
            dl->AddCircleFilled(centre, 0.4f * w, value);
        }
        // The ring around the current colour takes precedence over the fainter hover ring.
        if (e.color == value) {
            dl->AddCircle(centre, 0.5f * w, cs.onSurface, 0, 2.0f * s);
        } else if (hovered) {
            dl->AddCircle(centre, 0.5f * w, withAlphaByte(cs.onSurface, 0x78), 0, 1.5f * s);
        }
        // All swatches share the label ##pfcol, so the 2000 + k IDs keep their buttons distinct.
        ImGui::PushID(2000 + k);
        ImGui::SetCursorScreenPos(min);
        if (ImGui::InvisibleButton("##pfcol", ImVec2(w, w))) e.color = value;
        ProbePickerItem("pf-swatch", k);
        ImGui::PopID();
    }

    const ImVec2 min(cx, origin.y), max(cx + w, origin.y + w);
    const ImVec2 centre(cx + w * 0.5f, origin.y + w * 0.5f);
    const bool hovered = IsMouseHoveringRectUnblocked(min, max);
    // Either shows the chosen custom colour, filled and ringed as selected, or an outlined plus
    // sign that gets a hover ring.
    if (pr::isCustomColour(e.color)) {
        dl->AddCircleFilled(centre, 0.4f * w, e.color);
        dl->AddCircle(centre, 0.5f * w, cs.onSurface, 0, 2.0f * s);
    } else {
        dl->AddCircle(centre, 0.4f * w, cs.onSurfaceMedium, 0, 1.5f * s);
        const float arm = 0.18f * w;
        dl->AddLine(ImVec2(centre.x - arm, centre.y), ImVec2(centre.x + arm, centre.y), cs.onSurfaceMedium, 1.5f * s);
        dl->AddLine(ImVec2(centre.x, centre.y - arm), ImVec2(centre.x, centre.y + arm), cs.onSurfaceMedium, 1.5f * s);
        if (hovered) dl->AddCircle(centre, 0.5f * w, withAlphaByte(cs.onSurface, 0x78), 0, 1.5f * s);
    }
    ImGui::PushID(2999);
    ImGui::SetCursorScreenPos(min);
    if (ImGui::InvisibleButton("##pfcustomcol", ImVec2(w, w))) {
        // Seeds the picker from the current colour when one is set; with e.color at 0 it starts
        // from a fixed default RGB.
        if (e.color != 0) {
            pr::unpackColour(e.color, e.customColour);
        } else {
            e.customColour[0] = 0.309804f;
            e.customColour[1] = 0.615686f;
            e.customColour[2] = 1.0f;
        }
        ImGui::OpenPopup("##pfCustomColor");
    }
    ProbePickerItem("pf-customcol");
    if (ImGui::IsItemHovered()) Tooltip("%s", tr("portfolio_custom_color"));
    // While the popup is open, e.color is repacked from the picker every frame. The edit therefore
    // applies live, and closing the popup keeps the last value.
    if (ImGui::BeginPopup("##pfCustomColor")) {
        ImGui::ColorPicker3("##pfpick", e.customColour,
                            ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoLabel |
                                ImGuiColorEditFlags_NoSidePreview);
        e.color = pr::packColour(e.customColour[0], e.customColour[1], e.customColour[2]);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    // Everything above was placed with SetCursorScreenPos. This moves back below the row and adds
    // a zero-height Dummy so ImGui records the row's extent before the next widget.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + w));
    ImGui::Dummy(ImVec2(A, 0.0f));
}

// Draws one cell of the icon grid: row -1 is the none cell.
void drawIconCell(PortfolioEditorState& e, ImDrawList* dl, int row, float c, float s) {
    const ColorScheme& cs = GetColorScheme();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 max(p.x + c, p.y + c);
    const ImVec2 mid(p.x + c * 0.5f, p.y + c * 0.5f);
    const bool hovered = IsMouseHoveringRectUnblocked(p, max);
    // The none cell (row -1) gets an empty name. Clicking it sets e.icon to empty, which is
    // exactly what marks that cell as selected.
    const char* name = row >= 0 ? MaterialIconTable[static_cast<std::size_t>(row)].name : "";
    const bool selected = row < 0 ? e.icon.empty() : e.icon == name;
    ImU32 glyph = cs.onSurfaceMedium;
    if (selected) {
        dl->AddRectFilled(p, max, withAlphaByte(cs.primary, 0x28), 6.0f * s);
        dl->AddRect(p, max, withAlphaByte(cs.primary, 0x78), 6.0f * s, 0, 1.5f * s);
        glyph = cs.primary;
    } else if (hovered) {
        // The hover fill is a fixed translucent white rather than a colour from the scheme.
        dl->AddRectFilled(p, max, 0x14FFFFFF, 6.0f * s);
        glyph = cs.onSurface;
    }
    // The none cell draws a circle with a diagonal slash instead of a glyph.
    if (row < 0) {
        const float r = 0.26f * c;
        dl->AddCircle(mid, r, glyph, 0, 1.5f * s);
        dl->AddLine(ImVec2(mid.x - 0.7f * r, mid.y + 0.7f * r), ImVec2(mid.x + 0.7f * r, mid.y - 0.7f * r), glyph,
                    1.5f * s);
    } else {
        DrawMaterialIcon(dl, name, mid, glyph, IconFont(IconSize::ExtraLarge), 0.5f * c);
    }
    // row + 2 gives the none cell ID 1 and table icon i the ID i + 2, so all cells have distinct
    // IDs under the shared ##pfic label.
    ImGui::PushID(row + 2);
    if (ImGui::InvisibleButton("##pfic", ImVec2(c, c))) e.icon = name;
    ProbePickerItem("pf-icon", row);
    if (ImGui::IsItemHovered()) Tooltip("%s", row >= 0 ? name : tr("portfolio_no_icon"));
    ImGui::PopID();
}

// Puts the label and a right-aligned search field on one line, filters the icon table, then lays
// the matches out twelve per row inside a scrolling child with fade edges.
void drawIconGrid(PortfolioEditorState& e, const MarketMetrics& m) {
    const float s = m.s;
    ImGui::TextUnformatted(tr("portfolio_icon"));
    ImGui::SameLine();
    const float avail = ImGui::GetContentRegionAvail().x;
    // The field is at most 200*s wide; any leftover width is used to push it to the right edge.
    const float fieldWidth = std::min(200.0f * s, avail);
    if (avail - fieldWidth > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - fieldWidth));
    ImGui::SetNextItemWidth(fieldWidth);
    ImGui::InputTextWithHint("##pfIconSearch", tr("portfolio_search_icons"), e.iconSearch, sizeof e.iconSearch);

    std::vector<int> cells;
    const std::string search(e.iconSearch);
    // The none cell is offered only while the search box is empty.
    if (search.empty()) cells.push_back(-1);
    for (std::size_t i = 0; i < MaterialIconTable.size(); ++i) {
        // Matching is a case-insensitive substring test on the icon's name.
        if (search.empty() || util::containsIgnoreCase(MaterialIconTable[i].name, search)) {
            cells.push_back(static_cast<int>(i));
        }
    }

    ImDrawList* dl = BeginScrollFadeChild("##pfIconGrid", &e.iconGridFade, ImVec2(m.sm, m.sm), s);
    const float A = ImGui::GetContentRegionAvail().x;
    const float g = 6.0f * s;
    // Twelve cells and eleven gaps fill the width, with a floor of 14*s per cell. With A = 500 and
    // s = 1, c = (500 - 66) / 12 ≈ 36.2.
    const float c = std::max((A - 11.0f * g) / 12.0f, 14.0f * s);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Every twelfth cell starts a new line; the rest join the previous one with gap g.
        if (i % 12 != 0) ImGui::SameLine(0.0f, g);
        drawIconCell(e, dl, cells[i], c, s);
    }
    EndScrollFadeChild(&e.iconGridFade, dl);
}

// One checklist row; true when it was clicked.
bool drawAddressRow(App* app, const pr::PickerRow& row, const MarketMetrics& m) {
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    const float s = m.s;
    ImFont* body2 = typo.getFont(TypeStyle::Body2);
    ImFont* caption = typo.getFont(TypeStyle::Caption);
    const float body2Size = fontPx(body2), capSize = fontPx(caption);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 r = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x;
    // The row is one Body2 line plus m.sm tall, but never less than 26*s.
    const float h = std::max(body2Size + m.sm, 26.0f * s);
    const float y = r.y + h * 0.5f;
    const ImVec2 max(r.x + W, r.y + h);
    const bool hovered = IsMouseHoveringRectUnblocked(r, max);
    const AddressInfo& a = *row.info;

    // A selected row gets a light primary tint, which takes precedence over the hover tint.
    if (row.selected) {
        dl->AddRectFilled(r, max, withAlphaByte(cs.primary, 0x16), 4.0f * s);
    } else if (hovered) {
        dl->AddRectFilled(r, max, 0x0EFFFFFF, 4.0f * s);
    }
    const float q = 15.0f * s;
    const float bx = r.x + m.sm;
    // The checkbox is a filled square with a white tick when selected, and an outlined square
    // otherwise.
    if (row.selected) {
        dl->AddRectFilled(ImVec2(bx, y - q * 0.5f), ImVec2(bx + q, y + q * 0.5f), cs.primary, 3.0f * s);
        const ImVec2 tick[3] = {ImVec2(bx + 0.22f * q, y), ImVec2(bx + 0.42f * q, y + 0.25f * q),
                                ImVec2(bx + 0.8f * q, y - 0.28f * q)};
        dl->AddPolyline(tick, 3, IM_COL32_WHITE, ImDrawFlags_None, 1.6f * s);
    } else {
        dl->AddRect(ImVec2(bx, y - q * 0.5f), ImVec2(bx + q, y + q * 0.5f), withAlphaByte(cs.onSurface, 0x78),
                    3.0f * s, 0, 1.2f * s);
    }
    float x = bx + q + m.sm;

    // Only a type of exactly "shielded" gets the Z badge in the success colour; any other type
    // gets T in the warning colour.
    const bool shielded = a.type == "shielded";
    const char* letter = shielded ? "Z" : "T";
    const ImU32 badge = shielded ? cs.success : cs.warning;
    const float bw = CalcTextSizeIn(caption, letter).x + 8.0f * s;
    const ImVec2 badgeMin(x, y - capSize * 0.5f - 2.0f * s);
    dl->AddRectFilled(badgeMin, ImVec2(badgeMin.x + bw, badgeMin.y + capSize + 4.0f * s), withAlphaByte(badge, 0x28),
                      4.0f * s);
    drawText(dl, caption, ImVec2(badgeMin.x + 4.0f * s, badgeMin.y + 2.0f * s), badge, letter);
    x += bw + m.sm;

    // An address icon is optional; when present, it shifts the label right by its size plus m.sm.
    const std::string icon = app->getAddressIcon(a.address);
    if (!icon.empty()) {
        ImFont* small = IconFont(IconSize::Small);
        const float size = fontPx(small);
        DrawMaterialIcon(dl, icon, ImVec2(x + size * 0.5f, y), cs.onSurfaceMedium, small, size);
        x += size + m.sm;
    }

    char balance[64];
    // The balance is shown in coins with four decimals, converted from the row's units.
    std::snprintf(balance, sizeof balance, "%.4f", pr::unitsToCoins(row.units));
    const float balanceWidth = CalcTextSizeIn(caption, balance).x;
    // Without a label, the address is shown shortened in the middle to 22 characters.
    const std::string label = row.label.empty() ? util::truncateMiddle(a.address, 22) : row.label;
    // The label gets the width between x and the right-aligned balance, keeping m.sm on each side
    // of the balance; fitTextFromEnd clips the label to that room.
    const float room = (r.x + W - m.sm - balanceWidth - m.sm) - x;
    drawText(dl, body2, ImVec2(x, y - body2Size * 0.5f), row.selected ? cs.onSurface : cs.onSurfaceMedium,
             fitTextFromEnd(label, body2, body2Size, room));
    // A zero balance is drawn in the disabled colour.
    drawText(dl, caption, ImVec2(r.x + W - m.sm - balanceWidth, y - capSize * 0.5f),
             row.units > 0 ? cs.onSurface : cs.onSurfaceDisabled, balance);

    // The address string is the ID scope, so a row keeps its button identity when the filters
    // change the list order.
    ImGui::PushID(a.address.c_str());
    const bool clicked = ImGui::InvisibleButton("##pfrow", ImVec2(W, h));
    ProbePickerItem("pf-addr", row.index);
    ImGui::PopID();
    return clicked;
}

}  // namespace

// Draws, in order, the colour row, the outline-opacity slider and the icon grid.
void RenderPortfolioStyleEditor() {
    PortfolioEditorState& e = portfolioEditorState();
    const MarketMetrics& m = portfolioManagerMetrics();
    ImGui::TextUnformatted(tr("portfolio_color"));
    drawSwatches(e, m);

    // The slider is disabled while e.color is 0, the same value the preview treats as having no
    // outline.
    ImGui::BeginDisabled(e.color == 0);
    ImGui::TextUnformatted(tr("portfolio_outline_opacity"));
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::SliderInt("##pfOutlineOpacity", &e.outlineOpacity, 0, 100, "%d%%");
    // A Ctrl+click on an ImGui slider lets the user type a value outside 0..100, so the value is
    // clamped again after the slider.
    e.outlineOpacity = pr::clampPercent(e.outlineOpacity);
    ImGui::EndDisabled();
    ImGui::Dummy(ImVec2(0.0f, m.sm));
    drawIconGrid(e, m);
}

// Returns at once without an App. Otherwise it draws the selection count, search box, toolbar and
// the filtered checklist.
void RenderPortfolioAddressPicker(App* app) {
    if (!app) return;
    PortfolioEditorState& e = portfolioEditorState();
    const MarketMetrics& m = portfolioManagerMetrics();
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    const float s = m.s;

    char header[64];
    // The translated header is a printf format that receives the number of selected addresses as
    // an int.
    std::snprintf(header, sizeof header, tr("portfolio_addresses_sel"), static_cast<int>(e.addresses.size()));
    typo.textColored(TypeStyle::Caption, cs.onSurfaceMedium, header);
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##pfSearch", tr("portfolio_search"), e.addressSearch, sizeof e.addressSearch);
    ImGui::Dummy(ImVec2(0.0f, m.xs));

    // Toolbar: type switch, Select all, Clear, Funded.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float A = ImGui::GetContentRegionAvail().x;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImFont* buttonFont = typo.getFont(TypeStyle::Button);
    const char* selectText = tr("portfolio_select_shown");
    const char* clearText = tr("portfolio_clear_sel");
    const char* fundedText = tr("portfolio_funded");
    // Button height is one line of the button font plus m.sm above and below.
    const float b = CalcTextSizeIn(buttonFont, "Ag").y + 2.0f * m.sm;
    const float selectWidth = CalcTextSizeIn(buttonFont, selectText).x + 2.0f * m.lg;
    const float clearWidth = CalcTextSizeIn(buttonFont, clearText).x + 2.0f * m.lg;
    const float frame = ImGui::GetTextLineHeight() + 2.0f * m.sm;
    const float fundedWidth = frame + style.ItemInnerSpacing.x + ImGui::CalcTextSize(fundedText).x;
    // used is the width of the right-hand group: Select all, Clear, the Funded checkbox, and the
    // two spacings between them.
    const float used = selectWidth + clearWidth + fundedWidth + 2.0f * style.ItemSpacing.x;
    const float h = std::max(b, 26.0f * s);
    const char* types[3] = {tr("portfolio_select_all"), tr("shielded"), tr("transparent")};
    // The type pill takes the width left of that group minus m.md, clamped to 160*s..360*s. With s
    // = 1, A = 800, used = 400 and m.md = 16, it is 360; with A = 500, it is 160.
    const float pillWidth = std::min(std::max(A - used - m.md, 160.0f * s), 360.0f * s);
    const int type = DrawSegmentedPill(ImGui::GetWindowDrawList(), ImVec2(p.x, p.y + (h - 26.0f * s) * 0.5f),
                                       pillWidth, 26.0f * s, types, e.typeFilter,
                                       typo.getFont(TypeStyle::Caption), "##pftf", s);
    // DrawSegmentedPill returns a negative value unless a segment was clicked this frame.
    if (type >= 0) e.typeFilter = type;
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 12.0f * s);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(m.lg, m.sm));
    // Right-aligns the button group, starting at p.x when A is smaller than used, and centres it
    // vertically within the toolbar height h.
    ImGui::SetCursorScreenPos(ImVec2(p.x + std::max(A - used, 0.0f), p.y + (h - b) * 0.5f));
    // The click is only recorded here; it is applied after the rows are built, because selectShown
    // needs the filtered list.
    const bool selectAll = GlassButton(selectText, ImVec2(selectWidth, b));
    ProbePickerItem("pf-selectall");
    ImGui::SameLine();
    if (GlassButton(clearText, ImVec2(clearWidth, b))) e.addresses.clear();
    ProbePickerItem("pf-clear");
    ImGui::SameLine();
    // Re-centres the checkbox vertically, since its frame height differs from the buttons' height
    // b.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, p.y + (h - ImGui::GetFrameHeight()) * 0.5f));
    ImGui::Checkbox(fundedText, &e.fundedOnly);
    ProbePickerItem("pf-funded");
    ImGui::PopStyleVar(2);
    // Moves below the toolbar and reserves its full width with a zero-height Dummy.
    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + h));
    ImGui::Dummy(ImVec2(A, 0.0f));

    // The rows are built after the toolbar, so this frame's filter changes and Clear are already
    // reflected in the list.
    std::vector<pr::PickerRow> rows = pr::pickerRows(
        app->walletState.addresses, e, [app](const std::string& address) { return app->getAddressLabel(address); });
    // selectShown updates the editor state. The local rows are also flagged so that this frame
    // draws them checked without rebuilding the list.
    if (selectAll) {
        pr::selectShown(e, rows);
        for (pr::PickerRow& row : rows) row.selected = true;
    }

    ImGui::Dummy(ImVec2(0.0f, m.xs));
    ImDrawList* dl = BeginScrollFadeChild("##pfAddrList", &e.addressListFade, ImVec2(m.md, m.sm), s);
    // An empty result shows a caption inside the list instead of rows.
    if (rows.empty()) typo.textColored(TypeStyle::Caption, cs.onSurfaceDisabled, tr("portfolio_no_addr_match"));
    for (const pr::PickerRow& row : rows) {
        // A click toggles that row's address in e.addresses by its address string.
        if (drawAddressRow(app, row, m)) pr::toggleAddress(e, row.info->address);
    }
    EndScrollFadeChild(&e.addressListFade, dl);
}

}  // namespace quorvex::ui
