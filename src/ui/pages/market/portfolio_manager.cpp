// The portfolio manager overlay: master list, add button, detail editor with
// preview, name, tabs and the Price tab, Revert / Save and Close.
#include "ui/pages/market/portfolio_manager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <imgui_internal.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "services/market_series.h"
#include "ui/pages/market/market_common.h"
#include "ui/pages/market/portfolio_section.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/material_icon.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace pr = portfolio_rules;
using Entry = Settings::PortfolioEntry;

// Runs the portfolio manager overlay. Each frame, RenderPortfolioManager fills a ManagerFrame and
// draws the master list of entries visible to the current wallet, the add button, and a detail
// pane whose preview, name field, tabs and buttons all edit one PortfolioEditorState singleton.
// The editor holds a copy of one entry: editPortfolioEntry loads it through loadEditor, and
// savePortfolioEntry writes it back with saveEditor, then persists the whole list through
// storeEntries. Switching rows, adding, closing, Escape and deleting a row other than the edited
// one each save the current edits first. A save only happens when editorValid holds.
constexpr const char* kGlyphDelete = "\xEE\xA1\xB2";         // U+E872
constexpr const char* kGlyphDeleteOutline = "\xEE\xA4\xAE";  // U+E92E

// Holds the metrics computed in the last RenderPortfolioManager frame, so the tab renderers can
// read them through portfolioManagerMetrics().
MarketMetrics& currentMetrics() {
    static MarketMetrics metrics;
    return metrics;
}

// A null App yields null settings; callers check for that before touching entries.
Settings* settingsOf(App* app) { return app ? app->settings.get() : nullptr; }

void drawText(ImDrawList* dl, ImFont* font, ImVec2 pos, ImU32 colour, const std::string& text) {
    dl->AddText(font, fontPx(font), pos, colour, text.c_str(), text.c_str() + text.size());
}

// Writes entries back and saves.
void storeEntries(Settings& settings, std::vector<Entry> entries) {
    // The vector is taken by value so callers can move an edited copy in. It replaces the stored
    // list before save() runs.
    settings.portfolio_entries = std::move(entries);
    settings.save();
}

// What one frame of the dialog shares.
struct ManagerFrame {
    App* app = nullptr;
    Settings* settings = nullptr;
    // Read once per frame from the App; while it is empty, the add button is disabled.
    std::string walletHash;
    MarketMetrics m;
    // Set when the editor differs from its stored entry. It is recomputed after the master list,
    // because that list can switch or delete entries.
    bool dirty = false;
};

// Draws one 46*s row for entry index and only reports clicks through the out-parameters. That lets
// drawMasterList settle selection and deletion once, after all rows are drawn.
void drawMasterRow(ManagerFrame& f, int index, int& pending, int& deleteRequest, bool& glyphClicked) {
    PortfolioEditorState& e = portfolioEditorState();
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    const Entry& entry = f.settings->portfolio_entries[static_cast<std::size_t>(index)];
    const float s = f.m.s;
    const float r = 46.0f * s;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const bool selected = index == e.editingIndex;

    ImGui::PushID(index);
    // Allowing overlap lets the delete button placed on top of this Selectable receive its own
    // clicks.
    ImGui::SetNextItemAllowOverlap();
    // Clicking the row that is already being edited requests nothing.
    if (ImGui::Selectable("##pfgrp", selected, ImGuiSelectableFlags_None, ImVec2(0.0f, r)) && !selected) {
        pending = index;
    }
    ProbePickerItem("pf-master", index);
    const float right = p.x + ImGui::GetItemRectSize().x;
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenOverlappedByItem);

    // The left colour bar uses the entry's colour, or a faint onSurface tint when the colour is 0.
    dl->AddRectFilled(ImVec2(p.x, p.y + 4.0f * s), ImVec2(p.x + 3.0f * s, p.y + r - 4.0f * s),
                      entry.color != 0 ? static_cast<ImU32>(entry.color) : withAlphaByte(cs.onSurface, 0x3C),
                      1.5f * s);
    float x = p.x + 4.0f * s + f.m.sm;
    ImFont* sub1 = typo.getFont(TypeStyle::Subtitle1);
    ImFont* body2 = typo.getFont(TypeStyle::Body2);
    ImFont* caption = typo.getFont(TypeStyle::Caption);
    const float sub1Size = fontPx(sub1), body2Size = fontPx(body2);
    if (!entry.icon.empty()) {
        DrawMaterialIcon(dl, entry.icon, ImVec2(x + sub1Size * 0.5f, p.y + r * 0.5f),
                         entry.color != 0 ? static_cast<ImU32>(entry.color) : cs.onSurfaceMedium,
                         IconFont(IconSize::Small), sub1Size);
        x += sub1Size + f.m.sm;
    }
    // The unsaved-changes dot appears only on the selected row, and only while f.dirty is set.
    if (selected && f.dirty) {
        dl->AddCircleFilled(ImVec2(x + 3.5f * s, p.y + 0.28f * r + body2Size * 0.5f), 3.5f * s, cs.warning);
        x += 7.0f * s + f.m.xs;
    }
    const bool placeholder = entry.label.empty();
    // The name is clipped to leave 36*s at the right for the delete glyph; an empty label shows
    // the new-entry placeholder.
    const std::string name = fitTextFromEnd(placeholder ? std::string(tr("portfolio_new_entry")) : entry.label, body2,
                                            body2Size, right - 36.0f * s - x);
    drawText(dl, body2, ImVec2(x, p.y + 0.28f * r), placeholder ? cs.onSurfaceDisabled : cs.onSurface, name);
    char line[128];
    // The second line shows the entry's balance to four decimals, a fixed ticker, and the number
    // of addresses.
    std::snprintf(line, sizeof line, "%.4f %s \xC2\xB7 %d", portfolioEntryBalance(entry.addresses, f.app->walletState),
                  "QRVX", static_cast<int>(entry.addresses.size()));
    drawText(dl, caption, ImVec2(x, p.y + 0.56f * r), cs.onSurfaceMedium, line);

    // GetID resolves inside this row's PushID, so the third argument tells whether this row's own
    // delete button is currently held.
    if (pr::deleteGlyphShown(selected, hovered, ImGui::GetActiveID() == ImGui::GetID("##pfdel"))) {
        ImFont* icon = IconFont(IconSize::Medium);
        const float g = fontPx(icon);
        const ImVec2 c(right - f.m.md - g * 0.5f, p.y + r * 0.5f);
        // armed is read before this frame's click changes e.armedDelete, so the glyph and colour
        // below reflect the state as it was when the row began.
        const int armed = e.armedDelete;
        // On the row's own line, so the cursor ends where the row ended and
        // never has to be moved back past the list's end.
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(c.x - 0.65f * g, c.y - 0.65f * g));
        const bool clicked = ImGui::InvisibleButton("##pfdel", ImVec2(1.3f * g, 1.3f * g));
        ProbePickerItem("pf-delete", index);
        const bool over = ImGui::IsItemHovered();
        if (over) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            // Hovering a different row's glyph disarms any entry that is already armed.
            if (armed >= 0 && armed != index) e.armedDelete = -1;
        }
        // Deleting takes two clicks: the first arms the row, and a second click on the same armed
        // row requests the delete.
        if (clicked) {
            if (armed == index) {
                deleteRequest = index;
            } else {
                e.armedDelete = index;
                // Tells drawMasterList to ignore the Selectable click that may come from the same
                // press, so arming does not also switch rows.
                glyphClicked = true;
            }
        }
        // The filled glyph marks the armed row; the outline glyph is used otherwise.
        const char* glyph = armed == index ? kGlyphDelete : kGlyphDeleteOutline;
        const ImU32 colour = armed == index ? readableErrorColor() : over ? cs.error : cs.onSurfaceMedium;
        const ImVec2 size = CalcTextSizeIn(icon, glyph);
        dl->AddText(icon, g, ImVec2(c.x - size.x * 0.5f, c.y - size.y * 0.5f), colour, glyph);
    }
    ImGui::PopID();
}

// Draws the visible entries in a child window, then applies at most one outcome per frame; a
// delete request wins over a row switch.
void drawMasterList(ManagerFrame& f, float width, float height) {
    PortfolioEditorState& e = portfolioEditorState();
    // The list leaves room for the add button (34*s plus m.sm) and is never shorter than 48 px.
    ImGui::BeginChild("##pfMasterList", ImVec2(width, std::max(height - 34.0f * f.m.s - f.m.sm, 48.0f)),
                      ImGuiChildFlags_None);
    const std::vector<int> visible = pr::visibleEntries(f.settings->portfolio_entries, f.walletHash);
    if (visible.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        Typography::instance().textColored(TypeStyle::Caption, GetColorScheme().onSurfaceDisabled,
                                           tr("portfolio_no_entries"));
        ImGui::PopTextWrapPos();
    }
    int pending = -1, deleteRequest = -1;
    bool glyphClicked = false;
    for (const int index : visible) drawMasterRow(f, index, pending, deleteRequest, glyphClicked);

    if (deleteRequest >= 0) {
        // Saving happens before the copy, so edits to another entry are included in what gets
        // stored. Edits to the entry being deleted are dropped with it.
        if (deleteRequest != e.editingIndex) savePortfolioEntry(f.app);
        std::vector<Entry> entries = f.settings->portfolio_entries;
        if (static_cast<std::size_t>(deleteRequest) < entries.size()) {
            entries.erase(entries.begin() + deleteRequest);
            // indexAfterDelete maps the old editing index onto the shortened list, which has
            // already lost one element.
            const int next = pr::indexAfterDelete(e.editingIndex, deleteRequest, static_cast<int>(entries.size()));
            storeEntries(*f.settings, std::move(entries));
            editPortfolioEntry(f.app, next);
        }
        e.armedDelete = -1;
    } else if (pending >= 0 && !glyphClicked) {
        savePortfolioEntry(f.app);
        editPortfolioEntry(f.app, pending);
        e.armedDelete = -1;
    }
    // A click on empty list space, with no item hovered, disarms a pending delete.
    if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsAnyItemHovered()) {
        e.armedDelete = -1;
    }
    ImGui::EndChild();
}

// Adds a new entry scoped to the current wallet and opens it in the editor; the button is disabled
// with a tooltip until a wallet hash is known.
void drawAddButton(ManagerFrame& f, float width) {
    PortfolioEditorState& e = portfolioEditorState();
    const bool noWallet = f.walletHash.empty();
    ImGui::BeginDisabled(noWallet);
    const bool clicked = GlassButton(tr("portfolio_add_entry"), ImVec2(width, 34.0f * f.m.s));
    ImGui::EndDisabled();
    ProbePickerItem("pf-add");
    if (noWallet && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        Tooltip("%s", tr("portfolio_wallet_loading"));
    }
    if (!clicked || noWallet) return;
    // Stores the current edits first, because loading the new entry replaces the editor state.
    savePortfolioEntry(f.app);
    std::vector<Entry> entries = f.settings->portfolio_entries;
    entries.push_back(pr::newEntry(tr("portfolio_untitled"), f.walletHash));
    storeEntries(*f.settings, std::move(entries));
    // The new entry was appended, so it is the last index of the stored list.
    e.editingIndex = static_cast<int>(f.settings->portfolio_entries.size()) - 1;
    editPortfolioEntry(f.app, e.editingIndex);
}

// Renders a card from the editor's unsaved state, including its outline, sparkline, icon, name,
// amount, value and change.
void drawPreview(ManagerFrame& f) {
    const PortfolioEditorState& e = portfolioEditorState();
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    const float s = f.m.s;
    const float pad = f.m.md;
    ImFont* sub1 = typo.getFont(TypeStyle::Subtitle1);
    ImFont* body2 = typo.getFont(TypeStyle::Body2);
    ImFont* caption = typo.getFont(TypeStyle::Caption);
    const float sub1Size = fontPx(sub1), body2Size = fontPx(body2), capSize = fontPx(caption);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    // Card height is two paddings, a Subtitle1 line, an xs gap and a caption line.
    const float h = 2.0f * pad + sub1Size + f.m.xs + capSize;
    const ImVec2 max(p.x + w, p.y + h);
    DrawGlassPanel(dl, p, max, {10.0f * s, 22, 40, 1.0f});
    if (e.color != 0) {
        // Maps 0..100 percent to an alpha byte with rounding: 50 becomes 128 and 99 becomes 252;
        // anything above 99 is 255 and anything at or below 0 is 0.
        const int alpha = e.outlineOpacity > 99 ? 255 : e.outlineOpacity <= 0 ? 0
                                                       : static_cast<int>(e.outlineOpacity * 2.55 + 0.5);
        dl->AddRect(p, max, withAlphaByte(e.color, alpha), 10.0f * s, 0, 2.0f * s);
    }

    // A temporary Entry is built from the editor so the figures follow unsaved price and display
    // settings.
    const Entry entry = pr::editorEntry(e);
    const MarketInfo& market = f.app->walletState.market;
    // Units are summed from the editor's selected addresses, looked up in the wallet's address
    // list.
    const pr::EntryFigures fig = pr::entryFigures(entry, pr::entryUnits(e.addresses, f.app->walletState.addresses), market);
    if (fig.hasSeries) {
        std::vector<ImVec2> points;
        if (sparklinePoints(fig.series, ImVec2(p.x + pad, p.y + 0.46f * h), ImVec2(p.x + w - pad, p.y + h - 0.6f * pad),
                            points)) {
            // The sparkline is drawn in the error colour when the series ends lower than it
            // started, and in the success colour otherwise.
            const ImU32 colour = fig.series.back() < fig.series.front() ? cs.error : cs.success;
            dl->AddPolyline(points.data(), static_cast<int>(points.size()), withAlphaByte(colour, 0x50),
                            ImDrawFlags_None, 1.2f * s);
        }
    }

    float x = p.x + pad;
    const float y = p.y + pad;
    if (!e.icon.empty()) {
        DrawMaterialIcon(dl, e.icon, ImVec2(x + sub1Size * 0.5f, y + sub1Size * 0.5f),
                         e.color != 0 ? static_cast<ImU32>(e.color) : cs.onSurface, IconFont(IconSize::Small), sub1Size);
        x += sub1Size + f.m.sm;
    }
    const bool unnamed = e.label[0] == '\0';
    drawText(dl, sub1, ImVec2(x, y), unnamed ? cs.onSurfaceDisabled : cs.onSurface,
             unnamed ? std::string(tr("portfolio_group_name")) : std::string(e.label));

    // When QRVX is shown, it is the primary text and the value, if shown and available, becomes
    // the caption. Without QRVX, the value alone is primary; with neither, primary stays empty.
    std::string primary, secondary;
    if (e.showQrvx) {
        primary = fig.amountText;
        if (e.showValue && fig.hasValue) secondary = fig.valueText;
    } else if (e.showValue && fig.hasValue) {
        primary = fig.valueText;
    }
    const float right = p.x + w - pad;
    drawText(dl, body2, ImVec2(right - textWidthIn(body2, primary), y + (sub1Size - body2Size) * 0.5f), cs.onSurface,
             primary);
    const float y2 = y + sub1Size + f.m.xs;
    // edge moves left past the change text so the secondary caption sits just to its left.
    float edge = right;
    if (fig.hasChange) {
        const float cw = textWidthIn(caption, fig.changeText);
        drawText(dl, caption, ImVec2(edge - cw, y2), fig.change < 0.0 ? cs.error : cs.success, fig.changeText);
        edge -= cw + f.m.sm;
    }
    if (!secondary.empty()) {
        drawText(dl, caption, ImVec2(edge - textWidthIn(caption, secondary), y2), cs.onSurfaceDisabled, secondary);
    }
    // Reserves the card's area, since everything above was drawn directly into the draw list.
    ImGui::Dummy(ImVec2(w, h));
}

// priceBasis indices are 0 USD, 1 BTC, 2 QRVX and 3 manual, matching the radio labels.
void drawPriceTab(ManagerFrame& f) {
    PortfolioEditorState& e = portfolioEditorState();
    ImGui::RadioButton(tr("portfolio_price_usd"), &e.priceBasis, 0);
    ImGui::SameLine();
    ImGui::RadioButton(tr("portfolio_price_btc"), &e.priceBasis, 1);
    ImGui::SameLine();
    ImGui::RadioButton(tr("portfolio_price_qrvx"), &e.priceBasis, 2);
    ImGui::SameLine();
    ImGui::RadioButton(tr("portfolio_price_manual"), &e.priceBasis, 3);
    // The manual price and currency fields appear only for basis 3; the price takes 62% of the
    // row.
    if (e.priceBasis == 3) {
        ImGui::SetNextItemWidth(0.62f * (ImGui::GetContentRegionAvail().x - f.m.sm));
        ImGui::InputDouble("##pfManPrice", &e.manualPrice, 0.0, 0.0, "%.6f");
        // saneManualPrice is applied after every edit, so the state holds only values it accepts.
        e.manualPrice = pr::saneManualPrice(e.manualPrice);
        ImGui::SameLine(0.0f, f.m.sm);
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::InputTextWithHint("##pfManCcy", tr("portfolio_currency"), e.currency, sizeof e.currency);
    }
    ImGui::Dummy(ImVec2(0.0f, f.m.sm));
    ImGui::TextUnformatted(tr("portfolio_show"));
    ImGui::Checkbox("QRVX##pfShowQrvx", &e.showQrvx);
    ImGui::SameLine();
    // Show value is disabled for basis 2.
    ImGui::BeginDisabled(e.priceBasis == 2);
    ImGui::Checkbox(tr("portfolio_show_value"), &e.showValue);
    ImGui::EndDisabled();
    ImGui::SameLine();
    // The 24h and sparkline options are disabled for the QRVX and manual bases (indices above 1).
    ImGui::BeginDisabled(e.priceBasis > 1);
    ImGui::Checkbox(tr("portfolio_show_24h"), &e.show24h);
    ImGui::SameLine();
    ImGui::Checkbox(tr("portfolio_show_sparkline"), &e.showSparkline);
    ImGui::EndDisabled();

    ImGui::Dummy(ImVec2(0.0f, f.m.sm));
    // The interval radios need the sparkline switched on and a basis of USD or BTC.
    ImGui::BeginDisabled(!(e.showSparkline && (e.priceBasis == 0 || e.priceBasis == 1)));
    static const char* const kIntervals[5] = {"portfolio_spark_min", "portfolio_spark_hour", "portfolio_spark_day",
                                              "portfolio_spark_week", "portfolio_spark_month"};
    for (int i = 0; i < 5; ++i) {
        if (i > 0) ImGui::SameLine();
        ImGui::RadioButton(tr(kIntervals[i]), &e.sparklineInterval, i);
    }
    ImGui::EndDisabled();
}

// Right-aligns Revert and Save; each button is 104*s wide.
void drawEditorButtons(ManagerFrame& f) {
    PortfolioEditorState& e = portfolioEditorState();
    const float s = f.m.s;
    const float w = 104.0f * s, h = 34.0f * s;
    ImGui::Dummy(ImVec2(0.0f, f.m.sm));
    const float avail = ImGui::GetContentRegionAvail().x;
    const float both = 2.0f * w + f.m.sm;
    if (avail > both) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + avail - both);
    ImGui::BeginDisabled(!f.dirty);
    // Revert reloads the stored entry at editingIndex, discarding the editor's changes.
    if (GlassButton(tr("portfolio_revert"), ImVec2(w, h))) editPortfolioEntry(f.app, e.editingIndex);
    ProbePickerItem("pf-revert");
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, f.m.sm);
    const bool valid = pr::editorValid(e);
    // Save needs both unsaved changes and a valid editor; when invalid, the tooltip names the
    // missing condition.
    ImGui::BeginDisabled(!(f.dirty && valid));
    const bool save = GlassButton(tr("portfolio_save"), ImVec2(w, h));
    ImGui::EndDisabled();
    ProbePickerItem("pf-save");
    if (!valid && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        Tooltip("%s", tr(pr::missingConditionKey(e)));
    }
    if (save) savePortfolioEntry(f.app);
}

// Shows a centred hint when no entry is being edited. Otherwise it draws the body (preview, name,
// tabs, tab content) above the button row.
void drawDetail(ManagerFrame& f, float width, float height) {
    PortfolioEditorState& e = portfolioEditorState();
    const float s = f.m.s;
    ImGui::BeginChild("##pfDetail", ImVec2(width, height), ImGuiChildFlags_None);
    if (e.editingIndex < 0) {
        const char* text = tr("portfolio_detail_empty");
        ImFont* caption = Typography::instance().getFont(TypeStyle::Caption);
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        ImGui::SetCursorPos(ImVec2(std::max(0.0f, (avail.x - CalcTextSizeIn(caption, text).x) * 0.5f), 0.42f * avail.y));
        Typography::instance().textColored(TypeStyle::Caption, GetColorScheme().onSurfaceDisabled, text);
        ImGui::EndChild();
        return;
    }
    // The buttons' row also takes the item spacing above and below its gap.
    const float bodyHeight = std::max(
        ImGui::GetContentRegionAvail().y - (f.m.md + 34.0f * s) - 2.0f * ImGui::GetStyle().ItemSpacing.y, 80.0f * s);
    // The body child has no scrollbar or wheel scrolling, and its height leaves room below for the
    // buttons' row, with a floor of 80*s.
    ImGui::BeginChild("##pfDetailBody", ImVec2(0.0f, bodyHeight), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    drawPreview(f);
    ImGui::Dummy(ImVec2(0.0f, f.m.sm));
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##pfLabel", tr("portfolio_group_name"), e.label, sizeof e.label);
    ProbePickerItem("pf-label");
    ImGui::Dummy(ImVec2(0.0f, f.m.sm));

    const ImVec2 q = ImGui::GetCursorScreenPos();
    const float availW = ImGui::GetContentRegionAvail().x;
    const char* tabs[3] = {tr("portfolio_appearance"), tr("portfolio_price"), tr("portfolio_addresses_hdr")};
    // The pill draws into the draw list without taking layout space, so the cursor is reset and a
    // Dummy reserves its 30*s height afterwards.
    const int tab = DrawSegmentedPill(ImGui::GetWindowDrawList(), q, availW, 30.0f * s, tabs, e.detailTab,
                                      Typography::instance().getFont(TypeStyle::Body2), "##pfseg", s);
    if (tab >= 0) e.detailTab = tab;
    ImGui::SetCursorScreenPos(q);
    ImGui::Dummy(ImVec2(availW, 30.0f * s));
    ProbePickerItem("pf-tabs");
    ImGui::Dummy(ImVec2(0.0f, f.m.md));
    // Only the selected tab's content is rendered; any tab index other than 0 or 1 shows the
    // address picker.
    if (e.detailTab == 0) {
        RenderPortfolioStyleEditor();
    } else if (e.detailTab == 1) {
        drawPriceTab(f);
    } else {
        RenderPortfolioAddressPicker(f.app);
    }
    // Closes the body child first, so the buttons are drawn in ##pfDetail below it before that
    // child also closes.
    ImGui::EndChild();
    drawEditorButtons(f);
    ImGui::EndChild();
}

}  // namespace

// Returns the metrics stored by the most recent RenderPortfolioManager frame.
const MarketMetrics& portfolioManagerMetrics() { return currentMetrics(); }

// A function-local static, so every caller shares one editor for the whole process.
PortfolioEditorState& portfolioEditorState() {
    static PortfolioEditorState state;
    return state;
}

// Replaces the whole state with defaults, which also clears open.
void resetPortfolioManager() { portfolioEditorState() = PortfolioEditorState{}; }

bool isPortfolioManagerOpen() { return portfolioEditorState().open; }

// Loads the entry before marking the overlay open, so the first frame already shows it.
void openPortfolioManager(App* app, int index) {
    editPortfolioEntry(app, index);
    portfolioEditorState().open = true;
}

// Without settings, loadEditor receives an empty list through kNone.
void editPortfolioEntry(App* app, int index) {
    static const std::vector<Entry> kNone;
    const Settings* settings = settingsOf(app);
    pr::loadEditor(portfolioEditorState(), settings ? settings->portfolio_entries : kNone, index);
}

void savePortfolioEntry(App* app) {
    Settings* settings = settingsOf(app);
    if (!settings) return;
    PortfolioEditorState& e = portfolioEditorState();
    // An invalid editor is not saved, so callers that save before switching simply move on.
    if (!pr::editorValid(e)) return;
    std::vector<Entry> entries = settings->portfolio_entries;
    // The settings are written and saved only when saveEditor reports a change.
    if (pr::saveEditor(e, entries, app->walletHash())) storeEntries(*settings, std::move(entries));
}

std::string portfolioEditorLabel() { return pr::editorLabel(portfolioEditorState()); }

bool portfolioEntryMatchesEditor(const Entry& entry) { return pr::entryMatchesEditor(entry, portfolioEditorState()); }

int firstVisiblePortfolioEntry(App* app) {
    const Settings* settings = settingsOf(app);
    if (!settings) return -1;
    return pr::firstVisibleEntry(settings->portfolio_entries, app->walletHash());
}

// Draws the whole overlay for one frame while e.open is set and settings exist, and keeps
// editingIndex pointing at an entry visible to the current wallet.
void RenderPortfolioManager(App* app) {
    PortfolioEditorState& e = portfolioEditorState();
    Settings* settings = settingsOf(app);
    if (!e.open || !settings) return;
    OverlayDialogSpec spec;
    spec.title = tr("portfolio_manage_title");
    spec.open = &e.open;
    spec.variant = 1;
    spec.maxWidth = 1120.0f;
    spec.fixedHeight = 760.0f;
    spec.idSuffix = "pf";
    if (!BeginOverlayDialog(spec)) return;

    // Closed by the card's button or a click outside: keep the edits.
    if (!e.open) savePortfolioEntry(app);
    // Escape is ignored while any popup is open (such as the colour picker), so it closes that
    // popup first instead of the dialog.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, true) &&
        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
        savePortfolioEntry(app);
        e.open = false;
    }

    ManagerFrame f;
    f.app = app;
    f.settings = settings;
    f.walletHash = app->walletHash();
    const std::vector<Entry>& entries = settings->portfolio_entries;
    // If editingIndex is past the end, or names an entry not visible to this wallet, the editor
    // moves to the first visible entry.
    if (e.editingIndex >= static_cast<int>(entries.size()) ||
        (e.editingIndex >= 0 && !pr::entryVisible(entries[static_cast<std::size_t>(e.editingIndex)].scope, f.walletHash))) {
        editPortfolioEntry(app, pr::firstVisibleEntry(entries, f.walletHash));
    }

    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // Density is derived from the available height, and the result is published for the tab
    // renderers.
    f.m = marketMetrics(Layout::densityScale(avail.y));
    currentMetrics() = f.m;
    const float s = f.m.s;
    const float listHeight = std::max(avail.y - 56.0f * s - f.m.sm, 120.0f);
    // The master column is 28% of the width, clamped to 240*s..320*s. With s = 1 and avail.x =
    // 1000, it is 280.
    const float masterWidth = std::min(std::max(0.28f * avail.x, 240.0f * s), 320.0f * s);
    const float detailWidth = avail.x - masterWidth - f.m.lg;
    f.dirty = pr::editorDirty(e, entries);

    ImGui::BeginGroup();
    drawMasterList(f, masterWidth, listHeight);
    ImGui::Dummy(ImVec2(0.0f, f.m.sm));
    drawAddButton(f, masterWidth);
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, f.m.lg);
    // Recomputed because drawMasterList may have saved, switched or deleted entries, and the
    // detail buttons must see the current state.
    f.dirty = pr::editorDirty(e, settings->portfolio_entries);
    drawDetail(f, detailWidth, listHeight);

    const float closeWidth = 120.0f * s;
    const float room = ImGui::GetContentRegionAvail().x;
    // The Close button is right-aligned on its own row.
    if (room > closeWidth) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room - closeWidth);
    const bool close = GlassButton(tr("portfolio_close"), ImVec2(closeWidth, 40.0f * s));
    ProbePickerItem("pf-close");
    if (close) {
        // Closing stores valid edits before the overlay is hidden.
        savePortfolioEntry(app);
        e.open = false;
    }
    EndOverlayDialog();
}

}  // namespace quorvex::ui
