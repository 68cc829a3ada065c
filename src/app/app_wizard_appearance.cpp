// The wizard's Appearance step: theme, balance layout, language, low-spec
// mode, acrylic level, theme effects, UI opacity and the console scanline.
// Every choice applies at once through the shell's effect switches; theme and
// layout are saved when picked, sliders on release, the rest on Continue.
#include "app/app.h"

#include "app/first_run_wizard_state.h"
#include "app/wizard_rules.h"
#include "i18n/i18n.h"
#include "ui/pages/balance_layouts.h"
#include "ui/pages/console/console_colors.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/skin_manager.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/skin_combo.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace quorvex {

namespace {

using util::tr;
namespace wr = wizard_rules;

// Replaces only the alpha byte of a packed ImGui colour and keeps its RGB. The alpha is clamped to
// 0..255 first, so an input of 300 gives a fully opaque colour and a negative input gives a fully
// transparent one.
ImU32 withAlpha(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << IM_COL32_A_SHIFT);
}

// Text colours fade like the disabled controls they label.
ImU32 faded(ImU32 colour, bool disabled) {
    if (!disabled) return colour;
    // Takes the colour's current alpha and scales it by the style's DisabledAlpha, truncating the
    // result. With a DisabledAlpha of 0.6, an opaque colour (255) becomes 153 and the 180-alpha
    // secondary text becomes 108.
    const int a = static_cast<int>((colour >> IM_COL32_A_SHIFT) & 0xFF);
    return withAlpha(colour, static_cast<int>(static_cast<float>(a) * ImGui::GetStyle().DisabledAlpha));
}

// The two flags passed to setEffects are always opposites. Each apply helper does nothing when its
// switch is unset, so the step still works without effect hooks.
void applyEffects(AppEffectsControl& fx, bool themeEffects) {
    if (fx.setEffects) fx.setEffects(themeEffects, !themeEffects);
}

void applyAcrylic(AppEffectsControl& fx, float level) {
    if (fx.setBlurFromSlider) fx.setBlurFromSlider(level);
}

void applyOpacity(AppEffectsControl& fx, float opacity) {
    if (fx.setUiOpacity) fx.setUiOpacity(opacity);
}

// The on flag and the quality are both derived from the level through wr::acrylicOn, so the three
// stored fields always agree: quality is 1 when acrylic is on and 0 when it is off.
void writeAcrylic(Settings& s, float level) {
    s.blur_multiplier = level;
    s.acrylic_enabled = wr::acrylicOn(level);
    s.acrylic_quality = wr::acrylicOn(level) ? 1 : 0;
}

// The values the low-spec toggle and Continue write together.
void writeWorkingValues(Settings& s, const FirstRunWizardState& st) {
    // Only the opacity is passed through wr::clampOpacity before it is stored; the other fields
    // are copied as the working state holds them.
    writeAcrylic(s, st.acrylicLevel);
    s.theme_effects_enabled = st.themeEffects;
    s.ui_opacity = wr::clampOpacity(st.uiOpacity);
    s.low_spec_mode = st.lowSpec;
    s.scanline_enabled = st.scanline;
}

}  // namespace

// Copies the stored settings into the shared working state and then pushes them to the live
// switches, so the preview matches the saved values from the first frame. This only happens while
// st.initialised is false.
void App::initWizardAppearance() {
    FirstRunWizardState& st = firstRunWizardState();
    if (st.initialised) return;
    // Without a settings object, a default-constructed Settings supplies the starting values.
    Settings defaults;
    const Settings& s = settings ? *settings : defaults;
    st.acrylicLevel = s.blur_multiplier;
    st.themeEffects = s.theme_effects_enabled;
    st.lowSpec = s.low_spec_mode;
    st.uiOpacity = s.ui_opacity;
    st.scanline = s.scanline_enabled;
    st.balanceLayoutId = s.balance_layout;
    // An empty language code counts as "en". If no available language matches, languageIndex keeps
    // its previous value, and the render clamps it into range.
    const std::string code = s.language.empty() ? std::string("en") : s.language;
    const auto& languages = util::I18n::instance().getAvailableLanguages();
    // The loop has no break, so if a code appears twice the last matching index wins.
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (languages[i].first == code) st.languageIndex = static_cast<int>(i);
    }

    // Low-spec mode is pushed before acrylic, opacity and effects, which is the same order the
    // low-spec toggle uses below.
    if (effects.setLowSpecMode) effects.setLowSpecMode(st.lowSpec);
    applyAcrylic(effects, st.acrylicLevel);
    applyOpacity(effects, st.uiOpacity);
    applyEffects(effects, st.themeEffects);
    // The scanline is a plain global flag that is set directly, not through an effects callback.
    ui::consoleScanlines = st.scanline;
    // This is set last, so any later call returns early and never overwrites choices made in the
    // step.
    st.initialised = true;
}

// Draws the step starting at (left, top) across width and returns the bottom edge of the Continue
// button.
float App::renderWizardAppearance(float left, float top, float width) {
    FirstRunWizardState& st = firstRunWizardState();
    // Every offset below is multiplied by u, so at u = 1.5 a 16-pixel gap becomes 24.
    const float u = ui::Layout::currentEffectiveScale();
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    const WizardFonts fonts = wizardFonts();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float subtitle = ui::FontDrawSize(fonts.subtitle);
    const float caption = ui::FontDrawSize(fonts.caption);
    const ImU32 text = scheme.onSurface;
    // The secondary colour forces alpha 180 onto onSurface, whatever alpha the scheme colour had.
    const ImU32 secondary = withAlpha(scheme.onSurface, 180);
    // Without a settings object, save does nothing; choices still apply live but are never
    // written.
    auto save = [this] {
        if (settings) settings->save();
    };
    auto label = [&](ImFont* font, float x, float y, ImU32 colour, const char* s) {
        dl->AddText(font, ui::FontDrawSize(font), ImVec2(x, y), colour, s);
    };
    // Stores the rectangle of the last drawn item under id, replacing any earlier entry, so it
    // must be called right after the widget it describes.
    auto record = [this](const char* id) {
        wizardControlRects[id] = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    };
    const float G = left;
    const float H = width;
    // This rounding covers every control in the step and is popped only after the Continue button.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f * u);

    // A check box with its label and description; returns the description's line.
    auto toggle = [&](const char* id, bool* value, const char* name, const char* desc, float y, bool disabled,
                      bool& changed) {
        // changed is an out-parameter written on every call, so the shared variable only reflects
        // the latest toggle.
        ImGui::SetCursorScreenPos(ImVec2(G, y));
        changed = ImGui::Checkbox(id, value);
        record(id);
        // The hand-drawn label starts after the check square plus the inner spacing, because the
        // Checkbox id carries no visible label text.
        const float boxW = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x;
        label(fonts.subtitle, G + boxW, y + 2.0f * u, faded(text, disabled), tr(name));
        // The description sits one subtitle height plus 6u below the row and is indented 28u. Its
        // y is returned so the next row can be laid out from it.
        const float descY = y + 6.0f * u + subtitle;
        label(fonts.caption, G + 28.0f * u, descY, faded(secondary, disabled), tr(desc));
        return descY;
    };
    // Draws the caption and leaves the cursor and item width set for the widget that follows,
    // which gets the remaining H - 110u.
    auto selectorRow = [&](const char* key, float y) {
        label(fonts.caption, G, y + 4.0f * u, text, tr(key));
        ImGui::SetCursorScreenPos(ImVec2(G + 110.0f * u, y));
        ImGui::SetNextItemWidth(H - 110.0f * u);
    };

    // 1. Theme.
    float y = top;
    selectorRow("theme", y);
    {
        ui::SkinManager& skins = ui::SkinManager::instance();
        // When the active skin id is not found, the preview falls back to a fixed name.
        const ui::SkinInfo* active = skins.findById(skins.activeSkinId());
        const std::string preview = active ? active->name : std::string("Quorvex");
        const bool open = ImGui::BeginCombo("##wiz_theme", preview.c_str());
        record("##wiz_theme");
        if (open) {
            // Returns the chosen skin id, or an empty string when nothing was picked this frame.
            // EndCombo is called only inside the open branch, matching BeginCombo's return.
            const std::string picked = ui::SkinComboItems(skins, tr("wiz_theme_builtin"), tr("wiz_theme_custom"),
                                                          tr("wiz_theme_invalid"), 4.0f * u);
            ImGui::EndCombo();
            if (!picked.empty()) {
                // A theme pick is applied, stored and saved on the same frame.
                skins.setActiveSkin(picked);
                if (settings) settings->skin_id = picked;
                save();
            }
        }
    }

    // 2. Balance layout.
    y += 16.0f * u + subtitle;
    selectorRow("balance_layout", y);
    {
        const auto& layouts = ui::getBalanceLayouts();
        // The preview starts as the raw id, so a stored id that is missing from the list still
        // shows; a matching entry replaces it with its name.
        std::string preview = st.balanceLayoutId;
        for (const auto& option : layouts) {
            if (option.id == st.balanceLayoutId) preview = option.name;
        }
        const bool open = ImGui::BeginCombo("##wiz_layout", preview.c_str());
        record("##wiz_layout");
        if (open) {
            for (const auto& option : layouts) {
                // Disabled layouts are never offered in the list, but one can still appear as the
                // preview if it is already stored.
                if (!option.enabled) continue;
                const bool selected = option.id == st.balanceLayoutId;
                // The id after "##" keeps ImGui ids unique when two layouts share a display name.
                if (ImGui::Selectable((option.name + "##" + option.id).c_str(), selected)) {
                    st.balanceLayoutId = option.id;
                    if (settings) settings->balance_layout = option.id;
                    save();
                }
                // When the popup opens, keyboard focus starts on the current layout.
                if (selected) ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
        }
    }

    // 3. Language: applies at once, never saved.
    y += 16.0f * u + subtitle;
    selectorRow("language", y);
    {
        util::I18n& i18n = util::I18n::instance();
        const auto& languages = i18n.getAvailableLanguages();
        const int count = static_cast<int>(languages.size());
        // Clamps the stored index into 0..count-1. With an empty list, max(count - 1, 0) keeps the
        // range at 0..0 and Combo receives zero items.
        int index = std::clamp(st.languageIndex, 0, std::max(count - 1, 0));
        // A captureless lambda, so it converts to the function pointer this Combo overload takes.
        // data is the languages vector; the display name is .second, while .first is the code
        // passed to loadLanguage.
        auto getter = [](void* data, int i) -> const char* {
            return (*static_cast<const std::vector<util::I18n::Language>*>(data))[static_cast<std::size_t>(i)]
                .second.c_str();
        };
        const bool picked =
            ImGui::Combo("##wiz_lang", &index, getter, const_cast<void*>(static_cast<const void*>(&languages)), count);
        record("##wiz_lang");
        // Only a different index reloads, so re-picking the current language does nothing.
        if (picked && index != st.languageIndex) {
            st.languageIndex = index;
            i18n.loadLanguage(languages[static_cast<std::size_t>(index)].first);
        }
    }

    // 4. Low-spec mode.
    y += 20.0f * u + subtitle;
    bool changed = false;
    float descY = toggle("##wiz_lowspec", &st.lowSpec, "low_spec_mode", "wiz_lowspec_desc", y, false, changed);
    // Turning the mode on snapshots four values, then forces no effects, acrylic 0, no scanline
    // and opacity 1 and applies them. Turning it off restores the snapshot only while lowSpecSaved
    // is set; otherwise the current values stay.
    if (changed) {
        if (effects.setLowSpecMode) effects.setLowSpecMode(st.lowSpec);
        if (st.lowSpec) {
            st.savedAcrylicLevel = st.acrylicLevel;
            st.savedThemeEffects = st.themeEffects;
            st.savedUiOpacity = st.uiOpacity;
            st.savedScanline = st.scanline;
            // This marks the snapshot as valid. It is cleared on restore, so a second off without
            // an on in between restores nothing.
            st.lowSpecSaved = true;
            st.themeEffects = false;
            st.acrylicLevel = 0.0f;
            st.scanline = false;
            st.uiOpacity = 1.0f;
            applyAcrylic(effects, 0.0f);
            applyOpacity(effects, 1.0f);
            // Only this path also writes window_opacity, which is a separate field from
            // ui_opacity.
            if (settings) settings->window_opacity = 1.0f;
            applyEffects(effects, false);
            ui::consoleScanlines = false;
        } else if (st.lowSpecSaved) {
            st.acrylicLevel = st.savedAcrylicLevel;
            st.themeEffects = st.savedThemeEffects;
            st.uiOpacity = st.savedUiOpacity;
            st.scanline = st.savedScanline;
            applyAcrylic(effects, st.acrylicLevel);
            applyOpacity(effects, st.uiOpacity);
            applyEffects(effects, st.themeEffects);
            ui::consoleScanlines = st.scanline;
            st.lowSpecSaved = false;
        }
        // This row writes every working value and saves immediately, so the forced or restored
        // values are stored together with low_spec_mode.
        if (settings) writeWorkingValues(*settings, st);
        save();
    }

    // Rows 5 to 8 rest while low-spec mode is on.
    const bool off = st.lowSpec;
    // Greys out rows 5 to 8 and blocks their input, and faded() gives the hand-drawn labels the
    // same alpha. EndDisabled must close this before Continue.
    ImGui::BeginDisabled(off);

    // 5. Acrylic level.
    float headY = descY + 16.0f * u + caption;
    label(fonts.subtitle, G, headY + 2.0f * u, faded(text, off), tr("wiz_acrylic"));
    float descLine = headY + 4.0f * u + subtitle;
    label(fonts.caption, G, descLine, faded(secondary, off), tr("wiz_acrylic_desc"));
    const float levelY = descLine + 10.0f * u + caption;
    label(fonts.caption, G + 4.0f * u, levelY, faded(text, off), tr("wiz_level"));
    ImGui::SetCursorScreenPos(ImVec2(G + 72.0f * u, levelY - 2.0f * u));
    ImGui::SetNextItemWidth(std::max(H - 72.0f * u, 80.0f * u));
    // The slider text comes from wr::acrylicLabel for the current level rather than a numeric
    // format, and is rebuilt every frame.
    const std::string blurText = ui::asSliderFormat(wr::acrylicLabel(st.acrylicLevel, tr("wiz_off")));
    // AlwaysClamp keeps even typed values within 0..4. Each change is snapped by wr::snapAcrylic
    // and applied live.
    if (ImGui::SliderFloat("##wiz_blur", &st.acrylicLevel, 0.0f, 4.0f, blurText.c_str(),
                           ImGuiSliderFlags_AlwaysClamp)) {
        st.acrylicLevel = wr::snapAcrylic(st.acrylicLevel);
        applyAcrylic(effects, st.acrylicLevel);
    }
    record("##wiz_blur");
    // The value is stored only when an edit ends, so a drag does not save on every frame.
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        if (settings) writeAcrylic(*settings, st.acrylicLevel);
        save();
    }

    // 6. Theme effects.
    y = levelY + 16.0f * u + subtitle;
    // Reuses descY and changed from row 4; toggle overwrites changed.
    descY = toggle("##wiz_fx", &st.themeEffects, "wiz_theme_effects", "wiz_theme_effects_desc", y, off, changed);
    if (changed) {
        applyEffects(effects, st.themeEffects);
        if (settings) settings->theme_effects_enabled = st.themeEffects;
        save();
    }

    // 7. UI opacity: live while dragging, written on release.
    headY = descY + 16.0f * u + caption;
    label(fonts.subtitle, G, headY + 2.0f * u, faded(text, off), tr("ui_opacity"));
    descLine = headY + 4.0f * u + subtitle;
    label(fonts.caption, G, descLine, faded(secondary, off), tr("wiz_ui_opacity_desc"));
    const float sliderLine = descLine + 10.0f * u + caption;
    ImGui::SetCursorScreenPos(ImVec2(G, sliderLine - 2.0f * u));
    ImGui::SetNextItemWidth(std::max(H, 80.0f * u));
    // The slider spans 0.3..1.0 and applies each change live; the stored value goes through
    // wr::clampOpacity.
    if (ImGui::SliderFloat("##wiz_ui_opacity", &st.uiOpacity, 0.3f, 1.0f, "%.2f")) applyOpacity(effects, st.uiOpacity);
    record("##wiz_ui_opacity");
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        if (settings) settings->ui_opacity = wr::clampOpacity(st.uiOpacity);
        save();
    }

    // 8. Console scanline.
    y = sliderLine + 16.0f * u + subtitle;
    descY = toggle("##wiz_scanline", &st.scanline, "console_scanline", "wiz_scanline_desc", y, off, changed);
    if (changed) {
        ui::consoleScanlines = st.scanline;
        if (settings) settings->scanline_enabled = st.scanline;
        save();
    }
    // Closing the disabled block here keeps Continue clickable while low-spec mode is on.
    ImGui::EndDisabled();

    // 9. Continue.
    const ImVec2 buttonSize(140.0f * u, 40.0f * u);
    // The button is centred within H and placed 24u plus a caption height below the scanline
    // description.
    const ImVec2 buttonMin(G + (H - buttonSize.x) * 0.5f, descY + 24.0f * u + caption);
    ImGui::SetCursorScreenPos(buttonMin);
    ImGui::PushStyleColor(ImGuiCol_Button, scheme.primary);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, scheme.primaryVariant);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, scheme.primaryVariant);
    ImGui::PushStyleColor(ImGuiCol_Text, scheme.onPrimary);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f * u);
    bool pressed = false;
    {
        ui::FontScope font(ui::TypeStyle::Button);
        // With "###", the ImGui id depends only on "wiz_continue", so it stays the same when the
        // translated label changes with the language.
        pressed = ImGui::Button((std::string(tr("wiz_continue")) + "###wiz_continue").c_str(), buttonSize);
        // The rect is recorded under "wiz_continue", without the ### prefix used in the ImGui id.
        record("wiz_continue");
        // Drawn after Button into the same draw list, so it lies over the button and follows its
        // pressed and hovered state.
        ui::DrawButtonSurface(dl, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                              ImGui::GetStyle().FrameRounding, ImGui::IsItemActive(), ImGui::IsItemHovered());
    }
    // The pops mirror the pushes in reverse: rounding 8u, then the four colours, then the 4u
    // rounding from the top.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar();  // frame rounding 4u
    if (pressed) {
        if (settings) {
            // Continue writes all working values plus the layout, then saves and moves the wizard
            // on to the bootstrap offer.
            writeWorkingValues(*settings, st);
            settings->balance_layout = st.balanceLayoutId;
        }
        save();
        wizardPhase = WizardPhase::BootstrapOffer;
    }
    return buttonMin.y + buttonSize.y;
}

}  // namespace quorvex
