// The settings page's Appearance tab: theme, layout, language and clock
// combos, then the text scale, the effect switches and the advanced sliders.
// Every change shows at once.
#include <algorithm>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance_layouts.h"
#include "ui/pages/console/console_colors.h"
#include "ui/pages/settings/settings_appearance_tab.h"
#include "ui/pages/settings/settings_controls.h"
#include "ui/pages/settings/settings_page_rules.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tabs.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/skin_combo.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

namespace rules = settings_rules;
using util::tr;

// Schema section for combo-row-gap, refresh-btn-width and effects-input-min-width.
constexpr const char* kSection = "components.settings-page";
constexpr const char* kChevronUp = "\xEE\x97\x8E";    // U+E5CE expand_less
constexpr const char* kChevronDown = "\xEE\x97\x8F";  // U+E5CF expand_more

// Per-frame context handed to every card. settings may be null, which every writer checks;
// innerWidth is the card's content width and spacing the horizontal item spacing.
struct Tab {
    App* app = nullptr;
    Settings* settings = nullptr;
    SettingsPageState* st = nullptr;
    float dp = 1.0f;
    float innerWidth = 0.0f;
    float spacing = 0.0f;
};

// Returns the unscaled size; callers multiply it by dp.
float schemaSize(const char* key) { return UISchema::instance().get(kSection, key).size; }

// One record of item rectangles, filled in while drawing and read back through
// settingsAppearanceLayout.
SettingsAppearanceLayout& layoutRecord() {
    static SettingsAppearanceLayout r;
    return r;
}

// Writes the settings object at once; does nothing without one.
void save(const Tab& t) {
    if (t.settings) t.settings->save();
}

// Used for values held in SettingsPageState; it hands the settings object to
// saveSettingsPageState.
void saveCopy(const Tab& t) { saveSettingsPageState(t.settings); }

// AllowWhenDisabled keeps tooltips working on controls greyed out by low-spec mode.
void hoverTip(const char* key) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) Tooltip("%s", tr(key));
}

// ---- card 1: theme, balance layout, language, clock format ----

void themeCombo(const Tab& t) {
    // When the active skin id is not found, the preview falls back to a fixed name.
    SkinManager& skins = SkinManager::instance();
    const SkinInfo* active = skins.findById(skins.activeSkinId());
    const std::string preview = active ? active->name : std::string("Quorvex");
    const bool open = ImGui::BeginCombo("##Theme", preview.c_str());
    if (!open) {
        // Read before the list opens: its window then holds the last item.
        layoutRecord().themeComboMin = ImGui::GetItemRectMin();
        layoutRecord().themeComboMax = ImGui::GetItemRectMax();
        hoverTip("tt_theme_hotkey");
        return;
    }
    const std::string picked = SkinComboItems(skins, tr("settings_builtin"), tr("settings_custom"),
                                              tr("grpa_invalid_suffix"), 0.0f);
    ImGui::EndCombo();
    // The pick is stored and saved only when the skin manager accepts it; a failed switch leaves
    // the settings untouched.
    if (!picked.empty() && skins.setActiveSkin(picked) && t.settings) {
        t.settings->skin_id = picked;
        save(t);
    }
}

void refreshButton(float width) {
    // As tall as the combo beside it.
    const float height = ImGui::GetFrameHeight();
    // Uses the schema's button font when it resolves, and pops it only if it was pushed.
    ImFont* font = UISchema::instance().resolveFont("button");
    if (font) ImGui::PushFont(font, FontDrawSize(font));
    const bool clicked = ImGui::Button(tr("refresh"), ImVec2(width, height));
    if (font) ImGui::PopFont();
    themeFolderTooltipOnHover();
    if (clicked) {
        // Rescans the skins and tells the user; the active theme is not changed here.
        SkinManager::instance().refresh();
        NotificationManager::instance().info(tr("settings_theme_refreshed"));
    }
}

void layoutCombo(const Tab& t) {
    const auto& layouts = getBalanceLayouts();
    // The preview shows the raw id when no layout matches it.
    std::string preview = t.st->balanceLayout;
    for (const BalanceLayoutOption& option : layouts)
        if (option.id == t.st->balanceLayout) preview = option.name;
    if (!ImGui::BeginCombo("##BalanceLayout", preview.c_str())) {
        hoverTip("tt_layout_hotkey");
        return;
    }
    for (const BalanceLayoutOption& option : layouts) {
        // Disabled layouts are left out of the list, though one can still appear as the preview.
        if (!option.enabled) continue;
        const bool selected = option.id == t.st->balanceLayout;
        // The label##id form keeps items distinct even when two layouts share a name.
        if (ImGui::Selectable((option.name + "##" + option.id).c_str(), selected)) {
            t.st->balanceLayout = option.id;
            if (t.settings) t.settings->balance_layout = option.id;
            save(t);
        }
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

void languageCombo(const Tab& t) {
    util::I18n& i18n = util::I18n::instance();
    const auto& languages = i18n.getAvailableLanguages();
    const int count = static_cast<int>(languages.size());
    // Clamps the stored index into the list; with no languages the preview is empty and the list
    // has no items.
    const int current = std::clamp(t.st->languageIndex, 0, std::max(count - 1, 0));
    const char* preview = count > 0 ? languages[static_cast<std::size_t>(current)].second.c_str() : "";
    if (!ImGui::BeginCombo("##Language", preview)) {
        hoverTip("tt_language");
        return;
    }
    // The pick is applied after EndCombo; first is the code stored in settings, second is the
    // shown name.
    int picked = -1;
    for (int i = 0; i < count; ++i) {
        const bool selected = i == current;
        ImGui::PushID(i);
        if (ImGui::Selectable(languages[static_cast<std::size_t>(i)].second.c_str(), selected)) picked = i;
        if (selected) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
    }
    ImGui::EndCombo();
    if (picked < 0) return;
    const std::string code = languages[static_cast<std::size_t>(picked)].first;
    i18n.loadLanguage(code);
    t.st->languageIndex = picked;
    if (t.settings) t.settings->language = code;
    save(t);
}

void clockCombo(const Tab& t) {
    const char* items[2] = {tr("chat_ts_24h"), tr("chat_ts_12h")};
    // Only a stored 1 selects 12-hour; any other value shows 24-hour. Without settings, a pick is
    // not stored.
    const int stored = t.settings ? t.settings->time_format : 0;
    const int current = stored == 1 ? 1 : 0;
    if (!ImGui::BeginCombo("##ClockFormat", items[current])) {
        hoverTip("tt_clock_format");
        return;
    }
    for (int i = 0; i < 2; ++i) {
        const bool selected = i == current;
        if (ImGui::Selectable(items[i], selected) && t.settings) {
            t.settings->time_format = i;
            save(t);
        }
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

void themeLanguageCard(const Tab& t) {
    settingsCardHeading("theme_language");
    const ColorScheme& cs = GetColorScheme();
    const char* labelKeys[4] = {"theme", "balance_layout", "language", "clock_format"};
    float labelWidth = 0.0f;
    // All four labels share the widest one's width plus spacing, so the combos line up in each
    // column.
    for (const char* key : labelKeys) labelWidth = std::max(labelWidth, ImGui::CalcTextSize(tr(key)).x);
    labelWidth += t.spacing;

    // Items fill the columns row by row: with 2 columns, theme and layout go on row 0 and language
    // and clock on row 1.
    const rules::ComboColumns columns = rules::comboColumns(t.innerWidth, t.spacing, t.dp);
    const float rowHeight = ImGui::GetFrameHeight();
    const float rowGap = schemaSize("combo-row-gap") * t.dp;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float refreshLabel = ImGui::CalcTextSize(tr("refresh")).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    const float refreshWidth =
        rules::refreshButtonWidth(schemaSize("refresh-btn-width") * t.dp, refreshLabel, columns.width);
    ImDrawList* dl = ImGui::GetWindowDrawList();

    for (int i = 0; i < 4; ++i) {
        const int column = i % columns.count;
        const int row = i / columns.count;
        const float x = origin.x + static_cast<float>(column) * (columns.width + t.spacing);
        const float y = origin.y + static_cast<float>(row) * (rowHeight + rowGap);
        // Labels go straight onto the draw list, lowered by the frame padding to line up with the
        // combo text, so they take no layout space.
        dl->AddText(ImVec2(x, y + ImGui::GetStyle().FramePadding.y), cs.onSurfaceMedium, tr(labelKeys[i]));
        ImGui::SetCursorScreenPos(ImVec2(x + labelWidth, y));
        float comboWidth = std::max(columns.width - labelWidth, 1.0f);
        // The theme combo gives up room for the refresh button and one gap; combo widths never
        // drop below 1.
        if (i == 0) comboWidth = std::max(comboWidth - refreshWidth - t.spacing, 1.0f);
        ImGui::SetNextItemWidth(comboWidth);
        switch (i) {
            case 0:
                themeCombo(t);
                ImGui::SameLine(0.0f, t.spacing);
                refreshButton(refreshWidth);
                break;
            case 1: layoutCombo(t); break;
            case 2: languageCombo(t); break;
            default: clockCombo(t); break;
        }
    }
    // Rounds up, so 4 items in 3 columns need 2 rows.
    const int rows = (4 + columns.count - 1) / columns.count;
    // Everything was placed by absolute position, so the cursor goes back to the origin and one
    // Dummy reserves the whole grid: the rows' heights plus the gaps between rows.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(t.innerWidth, static_cast<float>(rows) * rowHeight + static_cast<float>(rows - 1) * rowGap));
}

// ---- card 2: text scale, switches, advanced effects ----

void textScaleSlider(const Tab& t) {
    ImGui::TextUnformatted(tr("font_scale"));
    // The interface rescales while the slider is dragged; the slider keeps
    // the place it had when grabbed, or the value under a still pointer
    // would move with it.
    static ImVec2 grabbedPos;
    static float grabbedWidth = 0.0f;
    // Checked before the slider is submitted, so the saved place applies on this frame.
    const bool dragging = ImGui::GetActiveID() == ImGui::GetID("##FontScale");
    const float minWidth = schemaSize("effects-input-min-width") * t.dp;
    if (dragging) ImGui::SetCursorScreenPos(grabbedPos);
    // When not dragging, the width is the content width, held between the schema minimum and 360
    // scaled pixels.
    ImGui::SetNextItemWidth(dragging ? grabbedWidth : std::min(std::max(t.innerWidth, minWidth), 360.0f * t.dp));
    // Starts from the live scale, so a zoom made elsewhere shows here.
    float value = userFontScale;
    // Live while dragging; the atlas is rebuilt once, on release.
    if (ImGui::SliderFloat("##FontScale", &value, 1.0f, 1.5f, "%.2fx", ImGuiSliderFlags_AlwaysClamp))
        userFontScale = rules::snapFontScale(value);
    // Records the place on the frame the grab starts; later frames of the drag reuse it.
    if (ImGui::IsItemActivated()) {
        grabbedPos = ImGui::GetItemRectMin();
        grabbedWidth = ImGui::GetItemRectSize().x;
    }
    // Recorded every frame for settingsAppearanceLayout.
    layoutRecord().fontScaleMin = ImGui::GetItemRectMin();
    layoutRecord().fontScaleMax = ImGui::GetItemRectMax();
    hoverTip("tt_font_scale");
    // The scale is applied, copied into the page state and saved only when the slider is released
    // after an edit.
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        SetUserFontScale(userFontScale);
        t.st->fontScale = userFontScale;
        saveCopy(t);
    }
}

void effectSwitches(const Tab& t) {
    SettingsPageState& st = *t.st;
    AppEffectsControl& fx = t.app->effects;
    SettingsCheckboxFlow flow(t.innerWidth);

    std::string label = settingsLabelId("low_spec_mode", "low_spec");
    flow.place(label.c_str());
    bool lowSpec = st.lowSpecMode;
    // The switch works on a copy; applySettingsLowSpecSwitch receives the new value, and the page
    // state flag is not written here.
    if (ImGui::Checkbox(label.c_str(), &lowSpec)) applySettingsLowSpecSwitch(lowSpec, t.settings);
    hoverTip("tt_low_spec");

    label = settingsLabelId("simple_background", "simple_bg");
    flow.place(label.c_str());
    if (ImGui::Checkbox(label.c_str(), &st.simpleBackground)) {
        SkinManager::instance().setGradientMode(st.simpleBackground);
        saveCopy(t);
    }
    hoverTip("tt_simple_bg");

    label = settingsLabelId("reduce_motion", "reduce_motion");
    flow.place(label.c_str());
    if (ImGui::Checkbox(label.c_str(), &st.reduceMotion)) saveCopy(t);
    hoverTip("tt_reduce_motion");

    // Scanlines, theme effects and avatar animation are greyed out while low-spec mode is on.
    ImGui::BeginDisabled(st.lowSpecMode);
    label = settingsLabelId("console_scanline", "scanline");
    flow.place(label.c_str());
    if (ImGui::Checkbox(label.c_str(), &st.consoleScanline)) {
        consoleScanlines = st.consoleScanline;
        if (t.settings) t.settings->scanline_enabled = st.consoleScanline;
        save(t);
    }
    hoverTip("tt_scanline");

    label = settingsLabelId("theme_effects", "effects");
    flow.place(label.c_str());
    if (ImGui::Checkbox(label.c_str(), &st.themeEffects)) {
        // The second argument is always the inverse of the first.
        if (fx.setEffects) fx.setEffects(st.themeEffects, !st.themeEffects);
        saveCopy(t);
    }
    hoverTip("tt_theme_effects");

    label = settingsLabelId("animate_avatars", "animate_avatars");
    flow.place(label.c_str());
    // Shown as on when there is no settings object, and a click is then not stored.
    bool animate = t.settings ? t.settings->animate_avatars : true;
    if (ImGui::Checkbox(label.c_str(), &animate) && t.settings) {
        t.settings->animate_avatars = animate;
        save(t);
    }
    hoverTip("tt_animate_avatars");
    ImGui::EndDisabled();
}

bool advancedHeader(const Tab& t) {
    SettingsPageState& st = *t.st;
    const ColorScheme& cs = GetColorScheme();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 size(t.innerWidth, ImGui::GetFrameHeight());
    // An invisible button covers the whole row; clicking anywhere on it flips the open flag kept
    // in the page state.
    if (ImGui::InvisibleButton("##EffectsToggle", size)) st.advancedEffectsOpen = !st.advancedEffectsOpen;
    const ImVec2 max(min.x + size.x, min.y + size.y);
    layoutRecord().effectsToggleMin = min;
    layoutRecord().effectsToggleMax = max;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The press tint is white at alpha 20 and the hover tint white at alpha 13.
    if (ImGui::IsItemActive())
        dl->AddRectFilled(min, max, IM_COL32(255, 255, 255, 20), 4.0f * t.dp);
    else if (ImGui::IsItemHovered())
        dl->AddRectFilled(min, max, IM_COL32(255, 255, 255, 13), 4.0f * t.dp);
    const float textY = min.y + ImGui::GetStyle().FramePadding.y;
    dl->AddText(ImVec2(min.x + 4.0f * t.dp, textY), cs.onSurfaceMedium, tr("advanced_effects"));
    ImFont* icon = IconFont(IconSize::Small);
    const char* chevron = st.advancedEffectsOpen ? kChevronUp : kChevronDown;
    const ImVec2 iconSize = CalcTextSizeIn(icon, chevron);
    // The chevron sits 4 scaled pixels in from the right edge and is centred vertically.
    dl->AddText(icon, FontDrawSize(icon), ImVec2(max.x - iconSize.x - 4.0f * t.dp, min.y + (size.y - iconSize.y) * 0.5f),
                cs.onSurfaceMedium, chevron);
    return st.advancedEffectsOpen;
}

void consoleSwitches(const Tab& t) {
    SettingsCheckboxFlow flow(t.innerWidth);
    // stored is a pointer to a Settings member. When live is null the switch has only the stored
    // value; otherwise the live global is updated too.
    struct Switch {
        const char* key;
        const char* id;
        bool* live;
        bool Settings::*stored;
        const char* tip;
    };
    const Switch switches[] = {
        {"console_accents", "con_accents", &consoleLineAccents, &Settings::console_line_accents,
         "console_toggle_accents"},
        {"console_text_colors", "con_textcol", &consoleTextColors, &Settings::console_text_color,
         "console_toggle_text_color"},
        {"console_auto_focus", "con_autofocus", nullptr, &Settings::console_auto_focus, "console_toggle_auto_focus"},
    };
    for (const Switch& s : switches) {
        const std::string label = settingsLabelId(s.key, s.id);
        flow.place(label.c_str());
        // The shown value comes from the live global when there is one, otherwise from settings,
        // otherwise off.
        bool value = s.live ? *s.live : (t.settings ? t.settings->*s.stored : false);
        if (ImGui::Checkbox(label.c_str(), &value)) {
            if (s.live) *s.live = value;
            if (t.settings) {
                t.settings->*s.stored = value;
                save(t);
            }
        }
        hoverTip(s.tip);
    }
}

void effectSliders(const Tab& t) {
    SettingsPageState& st = *t.st;
    AppEffectsControl& fx = t.app->effects;
    const float minWidth = schemaSize("effects-input-min-width") * t.dp;
    // Each slider takes half the content width less spacing, held between the schema minimum and
    // 360 scaled pixels. For example, width 600, spacing 8 and dp 1 give 292.
    const float width = std::min(std::max(minWidth, t.innerWidth * 0.5f - t.spacing), 360.0f * t.dp);
    const float leftX = ImGui::GetCursorPosX();
    const float rightX = leftX + width + t.spacing;
    const char* off = tr("slider_off");

    ImGui::BeginDisabled(st.lowSpecMode);
    // Row 1: blur and grain.
    float rowY = ImGui::GetCursorPosY();
    ImGui::TextUnformatted(tr("acrylic"));
    ImGui::SetNextItemWidth(width);
    float blur = st.blur;
    // The display format is built by rules::sliderText from the current value, and asSliderFormat
    // turns that text into a format string.
    if (ImGui::SliderFloat("##AcrylicBlur", &blur, 0.0f, 1.25f, asSliderFormat(rules::sliderText(st.blur, 1.25f, off)).c_str(),
                           ImGuiSliderFlags_AlwaysClamp)) {
        st.blur = rules::snapBlur(blur);
        // Acrylic counts as on for any snapped blur above 0.001.
        st.acrylicEnabled = st.blur > 0.001f;
        if (fx.setBlurFromSlider) fx.setBlurFromSlider(st.blur);
    }
    layoutRecord().blurMin = ImGui::GetItemRectMin();
    layoutRecord().blurMax = ImGui::GetItemRectMax();
    hoverTip("tt_blur");
    // Blur is saved only when released, whereas noise and the opacities save on every change.
    if (ImGui::IsItemDeactivatedAfterEdit()) saveCopy(t);
    // Where the left column's first row ends, which is also where row 2 starts.
    const float row1End = ImGui::GetCursorPosY();

    // The right column starts at the same y as the left one.
    ImGui::SetCursorPos(ImVec2(rightX, rowY));
    ImGui::TextUnformatted(tr("noise"));
    ImGui::SetCursorPosX(rightX);
    ImGui::SetNextItemWidth(width);
    if (ImGui::SliderFloat("##NoiseOpacity", &st.noiseOpacity, 0.0f, 1.0f,
                           asSliderFormat(rules::sliderText(st.noiseOpacity, 1.0f, off)).c_str(),
                           ImGuiSliderFlags_AlwaysClamp)) {
        if (fx.setNoiseOpacity) fx.setNoiseOpacity(st.noiseOpacity);
        saveCopy(t);
    }
    hoverTip("tt_noise");

    // Row 2: the two opacities.
    ImGui::SetCursorPos(ImVec2(leftX, row1End));
    rowY = row1End;
    ImGui::TextUnformatted(tr("ui_opacity"));
    ImGui::SetNextItemWidth(width);
    if (ImGui::SliderFloat("##UIOpacity", &st.uiOpacity, 0.3f, 1.0f,
                           asSliderFormat(rules::sliderText(st.uiOpacity, 1.0f, nullptr)).c_str(),
                           ImGuiSliderFlags_AlwaysClamp)) {
        if (fx.setUiOpacity) fx.setUiOpacity(st.uiOpacity);
        saveCopy(t);
    }
    hoverTip("tt_ui_opacity");
    // The second row's end is taken from the left column and used to place the cursor after the
    // card.
    const float row2End = ImGui::GetCursorPosY();

    ImGui::SetCursorPos(ImVec2(rightX, rowY));
    ImGui::TextUnformatted(tr("window_opacity"));
    ImGui::SetCursorPosX(rightX);
    ImGui::SetNextItemWidth(width);
    if (ImGui::SliderFloat("##WindowOpacity", &st.windowOpacity, 0.3f, 1.0f,
                           asSliderFormat(rules::sliderText(st.windowOpacity, 1.0f, nullptr)).c_str(),
                           ImGuiSliderFlags_AlwaysClamp))
        saveCopy(t);
    hoverTip("tt_window_opacity");
    ImGui::EndDisabled();
    // Returns the cursor to the left column below row 2.
    ImGui::SetCursorPos(ImVec2(leftX, row2End));
}

void scaleEffectsCard(const Tab& t) {
    // Cleared every frame, so the blur rectangle stays empty while the advanced section is closed.
    layoutRecord().blurMin = layoutRecord().blurMax = ImVec2(0.0f, 0.0f);
    settingsCardHeading("scale_effects");
    textScaleSlider(t);
    ImGui::Spacing();
    effectSwitches(t);
    ImGui::Spacing();
    if (advancedHeader(t)) {
        consoleSwitches(t);
        ImGui::Spacing();
        effectSliders(t);
    }
}

}  // namespace

const SettingsAppearanceLayout& settingsAppearanceLayout() { return layoutRecord(); }

void renderSettingsAppearanceTab(App* app, SettingsPageState& state) {
    if (!app) return;
    Tab t;
    t.app = app;
    t.settings = app->settings.get();
    t.st = &state;
    t.dp = Layout::currentEffectiveScale();
    t.spacing = ImGui::GetStyle().ItemSpacing.x;
    const float padding = Layout::cardInnerPadding();
    const float width = ImGui::GetContentRegionAvail().x;
    // Content width inside the two paddings, never below 1.
    t.innerWidth = std::max(width - 2.0f * padding, 1.0f);
    GlassPanelSpec glass;
    glass.rounding = Layout::glassRounding();
    {
        GlassSectionScope card(width, padding, padding, glass);
        themeLanguageCard(t);
    }
    // Standard gap between the two glass cards.
    ImGui::Dummy(ImVec2(0.0f, Layout::cardGap()));
    {
        GlassSectionScope card(width, padding, padding, glass);
        scaleEffectsCard(t);
    }
}

}  // namespace quorvex::ui
