// The mining page's first row: the mode switch, the pool and payout fields
// with their menus and save buttons, and the reset button.
#include "ui/pages/mining/mining_mode_config.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/mining/mining_panel_draw.h"
#include "ui/pages/mining/mining_panel_rules.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/theme/color_scheme.h"
#include "ui/pages/mining/mining_benchmark.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/small_widgets.h"
#include "mining/known_pools.h"
#include "util/settings.h"

namespace quorvex::ui {

// Called when the user switches back to solo; by default it ends a running benchmark and discards
// the result. It is a variable so it can be swapped or cleared, and the caller checks it for null.
void (*miningModeBenchmarkCancel)(App&) = [](App& app) { (void)endMiningBenchmark(app); };

namespace {

using namespace mining_draw;
namespace rules = mining_panel_rules;
using util::tr;

// One static layout for the run. renderMiningModeConfig resets it each frame, the widgets below
// fill it, and lastMiningModeConfigLayout exposes it.
MiningModeConfigLayout& rowLayout() {
    static MiningModeConfigLayout layout;
    return layout;
}

// Armed deletions of the two saved lists, for the whole run.
rules::PendingDelete& poolDelete() {
    // Kept separate per list, so arming a pool row never arms a worker row. Both are expired each
    // frame in renderMiningModeConfig.
    static rules::PendingDelete pending;
    return pending;
}
rules::PendingDelete& workerDelete() {
    static rules::PendingDelete pending;
    return pending;
}

// Per-frame context passed to every helper. cs points at a local ColorScheme in
// renderMiningModeConfig, so a Row must not outlive that call. settings may be null.
struct Row {
    App* app = nullptr;
    Settings* settings = nullptr;
    const MiningPanelLayout* layout = nullptr;
    MiningPageState* state = nullptr;
    const ColorScheme* cs = nullptr;
    ImDrawList* dl = nullptr;
    float s = 1.0f;
    float sm = 4.0f;
    float lg = 12.0f;
    float frame = 0.0f;  // F: the height of a field and the side of its buttons
};

// Records the key as well, so the layout reports which tooltip showed last. Rows that show raw
// text clear it instead.
void tooltip(const char* key) {
    Tooltip("%s", tr(key));
    rowLayout().tooltipKey = key;
}

void save(Settings* settings) {
    if (settings) settings->save();
}

// A square F x F button with an icon; returns true when clicked.
bool iconButton(const Row& r, const char* id, const char* glyph, ImU32 colour, const char* tip, bool enabled,
                ImVec2& min, ImVec2& max) {
    // The invisible button claims the F x F space even when disabled, so layout stays fixed. A
    // disabled button draws its glyph at alpha 90 and never reports a click.
    min = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(r.frame, r.frame));
    max = ImGui::GetItemRectMax();
    if (enabled && hovering(min, max)) {
        r.dl->AddRectFilled(min, max, r.cs->hoverOverlay, 4.0f * r.s);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        tooltip(tip);
    }
    drawIconCentred(r.dl, glyph, min, max, enabled ? colour : withAlpha(colour, 90));
    return clicked && enabled;
}

// A field's save button: filled bookmark once the text is in the list;
// a click appends a text that may be saved and stores the settings.
void saveButton(const Row& r, const char* id, std::vector<std::string>& list, const char* text, bool payoutList,
                const char* saveTip, bool enabled, ImVec2& min, ImVec2& max) {
    // When settings is null, the caller passes an empty temporary list with enabled false, so
    // nothing is stored.
    const bool already = listContainsText(list, text);
    if (iconButton(r, id, already ? kIconBookmark : kIconBookmarkBorder, already ? r.cs->primary : r.cs->onSurfaceMedium,
                   already ? "mining_already_saved" : saveTip, enabled, min, max) &&
        rules::canSaveText(list, text, payoutList)) {
        list.emplace_back(text);
        save(r.settings);
    }
}

// The "No saved ..." line and the "Click [bookmark] to save" hint under it.
void emptyListHint(const Row& r, const char* key) {
    // Two caption lines: the "No saved" text, then "Click", the bookmark glyph and "to save" laid
    // out left to right. The closing Dummy reserves that width and two lines, so the popup sizes
    // itself to the hint.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 disabled = r.cs->onSurfaceDisabled;
    ImFont* caption = r.layout->caption;
    const float line = sizeOf(caption) + 4.0f * r.s;
    ImVec2 at = ImGui::GetCursorScreenPos();
    at.x += 8.0f * r.s;
    drawText(dl, caption, ImVec2(at.x, at.y + 2.0f * r.s), disabled, tr(key));
    float x = at.x;
    const float y = at.y + line;
    drawText(dl, caption, ImVec2(x, y + 2.0f * r.s), disabled, tr("mining_click"));
    x += textSize(caption, tr("mining_click")).x + 2.0f * r.s;
    const ImVec2 icon = textSize(iconFont(), kIconBookmarkBorder);
    drawIconCentred(dl, kIconBookmarkBorder, ImVec2(x, y), ImVec2(x + icon.x, y + line), disabled);
    x += icon.x + 2.0f * r.s;
    drawText(dl, caption, ImVec2(x, y + 2.0f * r.s), disabled, tr("mining_to_save"));
    ImGui::Dummy(ImVec2(x + textSize(caption, tr("mining_to_save")).x - at.x + 8.0f * r.s, 2.0f * line));
}

// The rows of a saved list with their two-click delete; true when a row was
// picked (the menu closes).
bool savedRows(const Row& r, std::vector<std::string>& list, rules::PendingDelete& pending, char* buffer,
               bool addressTooltips) {
    // Each row is a full-width F-high button with a delete zone in its last F. Deletion is only
    // recorded during the loop and applied afterwards, because erasing while iterating would
    // invalidate text and the indices.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    MiningModeConfigLayout& out = rowLayout();
    const double now = ImGui::GetTime();
    std::string toDelete;
    bool picked = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& text = list[i];
        const int row = static_cast<int>(i);
        ImGui::PushID(text.c_str());
        ImGui::PushID(row);  // duplicates share a text
        const ImVec2 min = ImGui::GetCursorScreenPos();
        // At least 2F wide, so the text keeps room beside the delete zone.
        const float width = std::max(ImGui::GetContentRegionAvail().x, r.frame * 2.0f);
        const bool clicked = ImGui::InvisibleButton("##row", ImVec2(width, r.frame));
        const ImVec2 max = ImGui::GetItemRectMax();
        const ImVec2 zoneMin(max.x - r.frame, min.y);
        const bool rowHovered = hovering(min, max);
        const bool zoneHovered = rowHovered && hovering(zoneMin, max);
        out.menuRowMin.push_back(min);
        out.menuRowMax.push_back(max);
        out.deleteZoneMin.push_back(zoneMin);
        out.deleteZoneMax.push_back(max);

        // savedRowStep advances the shared pending state from this frame's hover and click. armed
        // is read afterwards, so it reflects this frame's arming.
        const rules::SavedRowOutcome outcome = rules::savedRowStep(pending, {row, rowHovered, zoneHovered, clicked, now});
        const bool armed = pending.row == row;
        // The row equal to the field's current text gets a faint fill and the primary text colour.
        const bool current = text == buffer;
        if (current) dl->AddRectFilled(min, max, IM_COL32(255, 255, 255, 10));
        if (rowHovered && !zoneHovered) {
            dl->AddRectFilled(min, max, r.cs->hoverOverlay);
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (addressTooltips) {
                // Saved payout addresses show their full text as the tooltip. That text is not a
                // key, so the recorded key is cleared.
                Tooltip("%s", text.c_str());
                out.tooltipKey.clear();
            }
        }
        if (zoneHovered) {
            dl->AddRectFilled(zoneMin, max, IM_COL32(255, 80, 80, 30));
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            tooltip(armed ? "address_book_confirm_delete" : "mining_remove");
        }
        if (rowHovered || armed) {
            if (armed) {
                drawIconCentred(dl, kIconDelete, zoneMin, max, readableErrorColor());
            } else {
                drawIconCentred(dl, kIconClose, zoneMin, max, zoneHovered ? r.cs->error : r.cs->onSurfaceDisabled);
            }
        }
        // The text leaves room for the delete zone and 8 px of padding on each side, and long
        // entries are shortened in the middle.
        const float textWidth = width - r.frame - 16.0f * r.s;
        const std::string shown = truncateMiddle(text, ImGui::GetFont(), ImGui::GetFontSize(), textWidth);
        dl->AddText(ImVec2(min.x + 8.0f * r.s, min.y + (r.frame - ImGui::GetFontSize()) * 0.5f),
                    current ? r.cs->primary : r.cs->onSurface, shown.c_str());
        ImGui::PopID();
        ImGui::PopID();

        if (outcome == rules::SavedRowOutcome::Delete) {
            toDelete = text;
        } else if (outcome == rules::SavedRowOutcome::Select) {
            rules::copyToBuffer(buffer, 256, text);
            // A pick marks the page state dirty and reports picked, so the caller closes the menu.
            r.state->settingsDirty = true;
            picked = true;
        }
    }
    // Every entry equal to the deleted text goes, duplicates included. Settings are saved only
    // when something was removed.
    if (!toDelete.empty() && rules::removeAllEqual(list, toDelete) > 0) save(r.settings);
    return picked;
}

// Opens the frame of a field's menu; pops its style either way.
bool beginMenu(const Row& r, const char* id, ImVec2 at, float width) {
    // Height 0 lets the popup fit its content. The window style vars are read when the popup
    // begins, so they can be popped right after BeginPopup whether it opened or not.
    ImGui::SetNextWindowPos(at);
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 4.0f * r.s);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 2.0f * r.s));
    const bool open = ImGui::BeginPopup(id);
    ImGui::PopStyleVar(2);
    return open;
}

// Anchored under the pool field's left edge. In automatic mode, or without settings, an open menu
// closes on its first frame. Otherwise it lists the known pools, a separator, then the saved URLs
// or the empty hint.
void poolsMenu(const Row& r, bool automatic, float width) {
    MiningModeConfigLayout& out = rowLayout();
    if (!beginMenu(r, "##SavedPoolsPopup", ImVec2(out.poolFieldMin.x, out.poolFieldMax.y), width)) return;
    if (automatic || !r.settings) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    char* buffer = r.state->poolUrlBuffer;
    {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        drawText(dl, r.layout->caption, ImVec2(at.x + 8.0f * r.s, at.y + 2.0f * r.s), r.cs->onSurfaceDisabled,
                 tr("mining_suggested_pools"));
        ImGui::Dummy(ImVec2(1.0f, sizeOf(r.layout->caption) + 4.0f * r.s));
    }
    bool close = false;
    for (const util::KnownPool& pool : util::knownPools()) {
        ImGui::PushID(pool.id.c_str());
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        const bool clicked = ImGui::InvisibleButton("##sugg", ImVec2(w, r.frame));
        const ImVec2 max = ImGui::GetItemRectMax();
        out.menuRowMin.push_back(min);
        out.menuRowMax.push_back(max);
        if (hovering(min, max)) {
            dl->AddRectFilled(min, max, r.cs->hoverOverlay);
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            Tooltip("%s", pool.name.c_str());
            out.tooltipKey.clear();
        }
        dl->AddText(ImVec2(min.x + 8.0f * r.s, min.y + (r.frame - ImGui::GetFontSize()) * 0.5f),
                    pool.stratumUrl == buffer ? r.cs->primary : r.cs->onSurface, pool.stratumUrl.c_str());
        // Picking a suggestion overwrites the field and marks it dirty. The popup is closed after
        // the loop, so every row still draws this frame.
        if (clicked) {
            rules::copyToBuffer(buffer, sizeof r.state->poolUrlBuffer, pool.stratumUrl);
            r.state->settingsDirty = true;
            close = true;
        }
        ImGui::PopID();
    }
    ImGui::Separator();
    if (r.settings->saved_pool_urls.empty()) {
        emptyListHint(r, "mining_no_saved_pools");
    } else if (savedRows(r, r.settings->saved_pool_urls, poolDelete(), buffer, false)) {
        close = true;
    }
    if (close) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void workersMenu(const Row& r, float width) {
    MiningModeConfigLayout& out = rowLayout();
    // Anchored under the payout field. BeginPopup returned true on every path past this point, so
    // EndPopup is always needed.
    if (!beginMenu(r, "##SavedWorkersPopup", ImVec2(out.payoutFieldMin.x, out.payoutFieldMax.y), width)) return;
    if (!r.settings) {
        ImGui::CloseCurrentPopup();
    } else if (r.settings->saved_pool_workers.empty()) {
        emptyListHint(r, "mining_no_saved_addresses");
    } else if (savedRows(r, r.settings->saved_pool_workers, workerDelete(), r.state->payoutBuffer, true)) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// The switch's two halves; returns the switch's rectangle.
void modeSwitch(const Row& r, bool soloMining, ImVec2& min, ImVec2& max) {
    // Each half is "mode-toggle-width" wide, so the switch spans twice that. State changes are
    // applied before the fills are drawn, so the new mode shows on the same frame.
    MiningModeConfigLayout& out = rowLayout();
    MiningPageState& st = *r.state;
    const float hScale = r.layout->hScale;
    const float half = schemaSize("mode-toggle-width", 80.0f) * hScale;
    const float height = schemaSize("mode-toggle-height", 32.0f) * hScale;
    const float rounding = schemaSize("mode-toggle-rounding", 6.0f) * hScale;
    min = ImGui::GetCursorScreenPos();
    max = ImVec2(min.x + 2.0f * half, min.y + height);
    r.dl->AddRectFilled(min, max, withAlpha(r.cs->onSurface, 15), rounding);
    r.dl->AddRect(min, max, withAlpha(r.cs->onSurface, 40), rounding, 0, 1.0f);

    const bool soloClicked = ImGui::InvisibleButton("##SoloMode", ImVec2(half, height));
    out.soloMin = ImGui::GetItemRectMin();
    out.soloMax = ImGui::GetItemRectMax();
    // Zero spacing keeps the two halves flush.
    ImGui::SameLine(0.0f, 0.0f);
    const bool poolClicked = ImGui::InvisibleButton("##PoolMode", ImVec2(half, height));
    out.poolMin = ImGui::GetItemRectMin();
    out.poolMax = ImGui::GetItemRectMax();
    const bool soloHovered = hovering(out.soloMin, out.soloMax);
    const bool poolHovered = hovering(out.poolMin, out.poolMax);

    if (soloHovered && st.poolMode) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (poolHovered && !st.poolMode) {
        if (soloMining) {
            tooltip("mining_stop_solo_for_pool");
        } else {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
    }
    // Leaving pool mode saves the flag, cancels the benchmark through the hook, and stops pool
    // mining. Entering pool mode is refused while solo mining runs; hovering then shows the reason
    // instead of a hand cursor.
    if (soloClicked && st.poolMode) {
        st.poolMode = false;
        if (r.settings) r.settings->pool_mode = false;
        save(r.settings);
        if (miningModeBenchmarkCancel) miningModeBenchmarkCancel(*r.app);
        r.app->stopPoolMining();
    } else if (poolClicked && !st.poolMode && !soloMining) {
        st.poolMode = true;
        if (r.settings) r.settings->pool_mode = true;
        save(r.settings);
    }

    // Fills, then the labels over them.
    const ImU32 unselectedHover = withAlpha(r.cs->onSurface, 20);
    if (!st.poolMode) {
        r.dl->AddRectFilled(out.soloMin, out.soloMax, withAlpha(r.cs->primary, 180), rounding,
                            ImDrawFlags_RoundCornersLeft);
        if (poolHovered && !soloMining)
            r.dl->AddRectFilled(out.poolMin, out.poolMax, unselectedHover, rounding, ImDrawFlags_RoundCornersRight);
    } else {
        r.dl->AddRectFilled(out.poolMin, out.poolMax, withAlpha(r.cs->primary, 180), rounding,
                            ImDrawFlags_RoundCornersRight);
        if (soloHovered)
            r.dl->AddRectFilled(out.soloMin, out.soloMax, unselectedHover, rounding, ImDrawFlags_RoundCornersLeft);
    }
    const ImU32 selectedLabel = IM_COL32(255, 255, 255, 230);
    // The pool label is dimmed while solo mining, because the switch will not move to pool then.
    const ImU32 poolIdle = soloMining ? r.cs->onSurfaceDisabled : r.cs->onSurfaceMedium;
    const auto label = [&](const char* key, ImVec2 a, ImVec2 b, ImU32 colour) {
        const std::string text = overlineText(tr(key));
        const ImVec2 sz = textSize(r.layout->overline, text.c_str());
        drawText(r.dl, r.layout->overline, ImVec2((a.x + b.x - sz.x) * 0.5f, (a.y + b.y - sz.y) * 0.5f), colour,
                 text.c_str());
    };
    label("mining_solo", out.soloMin, out.soloMax, st.poolMode ? r.cs->onSurfaceMedium : selectedLabel);
    label("mining_pool", out.poolMin, out.poolMax, st.poolMode ? selectedLabel : poolIdle);
}

// In automatic mode (pool_select_mode 1) the pool buffer is refreshed from settings each frame and
// the field is disabled. The fields are vertically centred on the switch. For example, switch
// height 32 and frame 24 give top = min.y + 4.
void fieldRow(Row& r, ImVec2 switchMin, ImVec2 switchMax) {
    MiningModeConfigLayout& out = rowLayout();
    MiningPageState& st = *r.state;
    Settings* settings = r.settings;
    const bool automatic = settings && settings->pool_select_mode == 1;
    if (automatic && settings->pool_url != st.poolUrlBuffer)
        rules::copyToBuffer(st.poolUrlBuffer, sizeof st.poolUrlBuffer, settings->pool_url);
    out.fieldsShown = true;
    out.poolFieldReadOnly = automatic;

    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f * r.s);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f * r.s, 4.0f * r.s));
    // Read after pushing the frame padding, so F includes it. F sizes the fields, the icon buttons
    // and the menu rows.
    r.frame = ImGui::GetFrameHeight();
    const float top = switchMin.y + (switchMax.y - switchMin.y - r.frame) * 0.5f;
    ImGui::SetCursorScreenPos(ImVec2(switchMax.x + r.lg, top));
    const rules::ConfigFieldWidths widths =
        rules::configFieldWidths(ImGui::GetContentRegionAvail().x, r.sm, r.frame, r.s);
    out.poolFieldWidth = widths.pool;
    out.payoutFieldWidth = widths.payout;

    // The pool address, its menu and its save button.
    ImGui::BeginDisabled(automatic);
    ImGui::SetNextItemWidth(widths.pool);
    if (ImGui::InputTextWithHint("##PoolURL", tr("mining_pool_url"), st.poolUrlBuffer, sizeof st.poolUrlBuffer))
        st.settingsDirty = true;
    out.poolFieldMin = ImGui::GetItemRectMin();
    out.poolFieldMax = ImGui::GetItemRectMax();
    ImGui::SameLine(0.0f, 0.0f);
    if (iconButton(r, "##PoolDropdown", kIconArrowDropDown, r.cs->onSurfaceMedium, "mining_saved_pools", !automatic,
                   out.poolMenuMin, out.poolMenuMax))
        ImGui::OpenPopup("##SavedPoolsPopup");
    ImGui::SameLine(0.0f, 0.0f);
    // Gives saveButton a list to test even without settings. The button is then disabled, so
    // nothing is appended.
    std::vector<std::string> noSettings;  // the buttons stay in place, inert
    saveButton(r, "##SavePoolUrl", settings ? settings->saved_pool_urls : noSettings, st.poolUrlBuffer, false,
               "mining_save_pool_url", !automatic && settings, out.savePoolMin, out.savePoolMax);
    ImGui::EndDisabled();
    // Called every frame after EndDisabled, so its rows are not dimmed. BeginPopup returns false
    // until the dropdown opens it, and the menu is as wide as the field plus its two buttons.
    poolsMenu(r, automatic, widths.pool + 2.0f * r.frame);

    // The payout address, its menu and its save button.
    ImGui::SameLine(0.0f, r.sm);
    ImGui::SetNextItemWidth(widths.payout);
    if (ImGui::InputTextWithHint("##PoolWorker", tr("mining_payout_address"), st.payoutBuffer,
                                 sizeof st.payoutBuffer))
        st.settingsDirty = true;
    out.payoutFieldMin = ImGui::GetItemRectMin();
    out.payoutFieldMax = ImGui::GetItemRectMax();
    if (hovering(out.payoutFieldMin, out.payoutFieldMax)) tooltip(rules::payoutTooltipKey(st.payoutBuffer));
    ImGui::SameLine(0.0f, 0.0f);
    if (iconButton(r, "##WorkerDropdown", kIconArrowDropDown, r.cs->onSurfaceMedium, "mining_saved_addresses", true,
                   out.workerMenuMin, out.workerMenuMax))
        ImGui::OpenPopup("##SavedWorkersPopup");
    ImGui::SameLine(0.0f, 0.0f);
    saveButton(r, "##SaveWorkerAddr", settings ? settings->saved_pool_workers : noSettings, st.payoutBuffer, true,
               "mining_save_payout_address", settings != nullptr, out.saveWorkerMin, out.saveWorkerMax);
    // For example, s 1, content 1000, F 24 and payout 300 give max(550, 348) = 550, under the 640
    // cap.
    const float menuWidth =
        std::min(640.0f * r.s, std::max(0.55f * r.layout->contentWidth, 2.0f * r.frame + widths.payout));
    workersMenu(r, menuWidth);

    // Back to the defaults: the built-in pool and the wallet's own address.
    ImGui::SameLine(0.0f, r.sm);
    // Resets the buffers to the built-in pool URL and the wallet's first shielded address and
    // marks them dirty. Settings are not saved here.
    if (iconButton(r, "##ResetPoolDefaults", kIconRefresh, r.cs->onSurfaceMedium, "mining_reset_defaults", true,
                   out.resetMin, out.resetMax)) {
        rules::copyToBuffer(st.poolUrlBuffer, sizeof st.poolUrlBuffer, defaultPoolUrl());
        rules::copyToBuffer(st.payoutBuffer, sizeof st.payoutBuffer,
                            firstShieldedAddress(r.app->walletState.addresses));
        st.settingsDirty = true;
    }
    ImGui::PopStyleVar(2);
}

// Shown in place of the fields when pool mode meets running solo mining. The icon and text are
// centred on the switch's midline without moving the cursor.
void warningLine(const Row& r, ImVec2 switchMin, ImVec2 switchMax) {
    rowLayout().warningShown = true;
    const ImU32 colour = r.cs->warning;
    const char* text = tr("mining_stop_solo_for_pool_settings");
    ImFont* icons = iconFont();
    const ImVec2 iconSize = textSize(icons, kIconInfo);
    const ImVec2 textSz = textSize(r.layout->caption, text);
    const float midY = (switchMin.y + switchMax.y) * 0.5f;
    const float x = switchMax.x + r.lg;
    r.dl->AddText(icons, sizeOf(icons), ImVec2(x, midY - iconSize.y * 0.5f), colour, kIconInfo);
    drawText(r.dl, r.layout->caption, ImVec2(x + iconSize.x + r.sm, midY - textSz.y * 0.5f), colour, text);
}

}  // namespace

// Draws one frame of the row. The layout is cleared and stale armed deletes are expired first,
// then the switch runs before the fields, so a mode change decides this frame what shows beside
// it.
void renderMiningModeConfig(App& app, const MiningPanelLayout& layout, MiningPageState& state) {
    MiningModeConfigLayout& out = rowLayout();
    out = MiningModeConfigLayout{};
    const double now = ImGui::GetTime();
    rules::expirePendingDelete(poolDelete(), now);
    rules::expirePendingDelete(workerDelete(), now);

    // A local copy; Row holds a pointer to it only for this call.
    const ColorScheme cs = GetColorScheme();
    Row r;
    r.app = &app;
    r.settings = app.settings.get();
    r.layout = &layout;
    r.state = &state;
    r.cs = &cs;
    r.dl = layout.drawList ? layout.drawList : ImGui::GetWindowDrawList();
    r.s = layout.s;
    r.sm = LayoutTokens::spacingSm * layout.density;
    r.lg = LayoutTokens::spacingLg * layout.density;

    // The wallet's generate flag counts as solo mining here.
    const bool soloMining = app.walletState.generate;
    ImVec2 switchMin, switchMax;
    modeSwitch(r, soloMining, switchMin, switchMax);
    if (state.poolMode) {
        if (soloMining) {
            warningLine(r, switchMin, switchMax);
        } else {
            fieldRow(r, switchMin, switchMax);
        }
    }
    // The cursor returns to the switch's left edge below it, whatever was drawn to its right, then
    // half a gap is added.
    ImGui::SetCursorScreenPos(ImVec2(switchMin.x, switchMax.y));
    ImGui::Dummy(ImVec2(0.0f, layout.gap * 0.5f));
}

const MiningModeConfigLayout& lastMiningModeConfigLayout() { return rowLayout(); }

// Disarms any pending delete in both saved lists.
void resetMiningModeConfigDeletes() {
    poolDelete() = {};
    workerDelete() = {};
}

}  // namespace quorvex::ui
