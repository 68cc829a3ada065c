// Loading and saving the settings page's edit copy.
//
// The copy is read once, but other screens (the settings window, the wizard,
// hot keys, other pages) write the same keys meanwhile. So the page keeps
// what it last read (a copy of the record) beside the edit copy: a field
// counts as changed on the page when writing it into what was read changes
// that; only such fields are saved, and every other field is re-read on page
// entry and after each save. Values cut or clamped while loading count as
// changed, so the cleaned value reaches the file at the next save.
#include "ui/pages/settings/settings_page_state.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/app_shell_hooks.h"
#include "i18n/i18n.h"
#include "ui/pages/console/console_colors.h"
#include "ui/theme/typography.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

constexpr float kMaxBlur = 1.25f;

template <std::size_t N>
void copyCut(char (&out)[N], const std::string& in) {
    std::snprintf(out, N, "%s", in.c_str());
}

const AppEffectsControl* g_effects = nullptr;

// What the page last read; compared with the edit copy to find its changes.
Settings& readRecord() {
    static Settings record;
    return record;
}

// One field (or a few keys that move together) of the edit copy.
struct Field {
    // Settings -> copy, cleaned (cut, clamped, looked up).
    void (*read)(const Settings& s, SettingsPageState& p);
    // Copy -> Settings; null for a field the page never saves.
    void (*write)(const SettingsPageState& p, Settings& s);
    bool (*same)(const Settings& a, const Settings& b);
    // Kept in step with the low-spec service rather than re-read.
    bool followsService = false;
};

#define QV_BOOL_FIELD(member, key)                                                  \
    Field{[](const Settings& s, SettingsPageState& p) { p.member = s.key; },         \
          [](const SettingsPageState& p, Settings& s) { s.key = p.member; },         \
          [](const Settings& a, const Settings& b) { return a.key == b.key; }}

// In the designed order of loading and saving.
const Field kFields[] = {
    QV_BOOL_FIELD(saveZtxs, save_ztxs),
    QV_BOOL_FIELD(allowCustomFees, allow_custom_fees),
    QV_BOOL_FIELD(autoShield, auto_shield),
    QV_BOOL_FIELD(fetchPrices, fetch_prices),
    QV_BOOL_FIELD(useTor, use_tor),
    Field{[](const Settings& s, SettingsPageState& p) { copyCut(p.txExplorerUrl, s.tx_explorer_url); },
          [](const SettingsPageState& p, Settings& s) { s.tx_explorer_url = p.txExplorerUrl; },
          [](const Settings& a, const Settings& b) { return a.tx_explorer_url == b.tx_explorer_url; }},
    Field{[](const Settings& s, SettingsPageState& p) { copyCut(p.addressExplorerUrl, s.address_explorer_url); },
          [](const SettingsPageState& p, Settings& s) { s.address_explorer_url = p.addressExplorerUrl; },
          [](const Settings& a, const Settings& b) { return a.address_explorer_url == b.address_explorer_url; }},
    Field{[](const Settings& s, SettingsPageState& p) {
              const std::string code = s.language.empty() ? "en" : s.language;
              const auto& languages = util::I18n::instance().getAvailableLanguages();
              p.languageIndex = 0;
              for (std::size_t i = 0; i < languages.size(); ++i)
                  if (languages[i].first == code) p.languageIndex = static_cast<int>(i);
          },
          [](const SettingsPageState& p, Settings& s) {
              const auto& languages = util::I18n::instance().getAvailableLanguages();
              if (p.languageIndex >= 0 && static_cast<std::size_t>(p.languageIndex) < languages.size())
                  s.language = languages[static_cast<std::size_t>(p.languageIndex)].first;
          },
          [](const Settings& a, const Settings& b) { return a.language == b.language; }},
    // The quality is what the acrylic service uses for the slider's values.
    Field{[](const Settings& s, SettingsPageState& p) {
              p.blur = std::clamp(s.blur_multiplier, 0.0f, kMaxBlur);
              p.acrylicEnabled = s.blur_multiplier > 0.001f;
          },
          [](const SettingsPageState& p, Settings& s) {
              s.acrylic_enabled = p.acrylicEnabled;
              s.blur_multiplier = p.blur;
              s.acrylic_quality = p.blur > 0.001f ? 1 : 0;
          },
          [](const Settings& a, const Settings& b) {
              return a.acrylic_enabled == b.acrylic_enabled && a.blur_multiplier == b.blur_multiplier;
          }},
    Field{[](const Settings& s, SettingsPageState& p) { p.uiOpacity = std::clamp(s.ui_opacity, 0.3f, 1.0f); },
          [](const SettingsPageState& p, Settings& s) { s.ui_opacity = std::clamp(p.uiOpacity, 0.3f, 1.0f); },
          [](const Settings& a, const Settings& b) { return a.ui_opacity == b.ui_opacity; }},
    Field{[](const Settings& s, SettingsPageState& p) { p.windowOpacity = std::clamp(s.window_opacity, 0.3f, 1.0f); },
          [](const SettingsPageState& p, Settings& s) { s.window_opacity = std::clamp(p.windowOpacity, 0.3f, 1.0f); },
          [](const Settings& a, const Settings& b) { return a.window_opacity == b.window_opacity; }},
    QV_BOOL_FIELD(simpleBackground, gradient_background),
    Field{[](const Settings& s, SettingsPageState& p) { p.noiseOpacity = std::clamp(s.noise_opacity, 0.0f, 1.0f); },
          [](const SettingsPageState& p, Settings& s) { s.noise_opacity = p.noiseOpacity; },
          [](const Settings& a, const Settings& b) { return a.noise_opacity == b.noise_opacity; }},
    // For the combo's preview only; the combo writes the record itself.
    Field{[](const Settings& s, SettingsPageState& p) { p.balanceLayout = s.balance_layout; }, nullptr,
          [](const Settings& a, const Settings& b) { return a.balance_layout == b.balance_layout; }},
    QV_BOOL_FIELD(consoleScanline, scanline_enabled),
    QV_BOOL_FIELD(themeEffects, theme_effects_enabled),
    Field{[](const Settings& s, SettingsPageState& p) { p.lowSpecMode = s.low_spec_mode; },
          [](const SettingsPageState& p, Settings& s) { s.low_spec_mode = p.lowSpecMode; },
          [](const Settings& a, const Settings& b) { return a.low_spec_mode == b.low_spec_mode; }, true},
    QV_BOOL_FIELD(reduceMotion, reduce_motion),
    Field{[](const Settings& s, SettingsPageState& p) { p.fontScale = std::clamp(s.font_scale, 1.0f, 1.5f); },
          [](const SettingsPageState& p, Settings& s) { s.font_scale = std::clamp(p.fontScale, 1.0f, 1.5f); },
          [](const Settings& a, const Settings& b) { return a.font_scale == b.font_scale; }},
    QV_BOOL_FIELD(keepDaemonRunning, keep_daemon_running),
    QV_BOOL_FIELD(stopExternalDaemon, stop_external_daemon),
    QV_BOOL_FIELD(poolHosting, stratum_host_enabled),
    Field{[](const Settings& s, SettingsPageState& p) { copyCut(p.poolAllowIp, s.stratum_allowip); },
          [](const SettingsPageState& p, Settings& s) { s.stratum_allowip = p.poolAllowIp; },
          [](const Settings& a, const Settings& b) { return a.stratum_allowip == b.stratum_allowip; }},
    QV_BOOL_FIELD(verboseLogging, verbose_logging),
    Field{[](const Settings& s, SettingsPageState& p) { p.debugCategories = s.debug_categories; },
          [](const SettingsPageState& p, Settings& s) { s.debug_categories = p.debugCategories; },
          [](const Settings& a, const Settings& b) { return a.debug_categories == b.debug_categories; }},
};

#undef QV_BOOL_FIELD

// What was read with the whole edit copy written over it: a field differs
// from what was read exactly when the page changed it.
Settings readWithCopy(const SettingsPageState& p) {
    Settings merged = readRecord();
    for (const Field& f : kFields)
        if (f.write) f.write(p, merged);
    return merged;
}

void applyEffects(bool on) {
    if (g_effects && g_effects->setEffects) g_effects->setEffects(on, !on);
}

void applyBlur(float value) {
    if (g_effects && g_effects->setBlurFromSlider) g_effects->setBlurFromSlider(value);
}

void applyUiOpacity(float value) {
    if (g_effects && g_effects->setUiOpacity) g_effects->setUiOpacity(value);
}

// The blur, opacity, effects and scanline the shell shows for the copy: its
// own values, or the plain ones while low-spec mode is on.
void applyLiveLook(const SettingsPageState& p) {
    applyBlur(p.lowSpecMode ? 0.0f : p.blur);
    applyUiOpacity(p.lowSpecMode ? 1.0f : p.uiOpacity);
    applyEffects(!p.lowSpecMode && p.themeEffects);
    consoleScanlines = !p.lowSpecMode && p.consoleScanline;
}

// Restores the values backed up by the switch-off; false without a backup.
bool restoreLowSpecBackup(SettingsPageState& p) {
    SettingsPageState::LowSpecBackup& b = p.lowSpecBackup;
    if (!b.valid) return false;
    p.blur = b.blur;
    p.acrylicEnabled = b.blur > 0.001f;
    p.uiOpacity = b.uiOpacity;
    p.windowOpacity = b.windowOpacity;
    p.themeEffects = b.themeEffects;
    p.consoleScanline = b.consoleScanline;
    b.valid = false;
    return true;
}

}  // namespace

SettingsPageState& settingsPageState() {
    static SettingsPageState state;
    return state;
}

void resetSettingsPageState() {
    settingsPageState() = SettingsPageState{};
    readRecord() = Settings{};
}

void setSettingsPageEffects(const AppEffectsControl* effects) { g_effects = effects; }

void loadSettingsPageState(Settings* s) {
    if (!s) return;
    SettingsPageState& p = settingsPageState();
    for (const Field& f : kFields) f.read(*s, p);
    readRecord() = *s;
    p.lowSpecBackup.valid = false;

    if (g_effects && g_effects->setLowSpecMode) g_effects->setLowSpecMode(p.lowSpecMode);
    SetUserFontScale(s->font_scale);
    // The copy keeps the stored values, so a later save of any control leaves
    // them as they are; in low-spec mode only the live look stays plain.
    applyLiveLook(p);
    if (g_effects && g_effects->setNoiseOpacity) g_effects->setNoiseOpacity(p.noiseOpacity);
    p.loaded = true;
}

void refreshSettingsPageState(Settings* s) {
    if (!s) return;
    SettingsPageState& p = settingsPageState();
    const Settings merged = readWithCopy(p);
    const Settings& read = readRecord();
    for (const Field& f : kFields) {
        if (f.followsService) continue;
        if (f.same(merged, read)) f.read(*s, p);
    }
    readRecord() = *s;
}

void saveSettingsPageState(Settings* s) {
    if (!s) return;
    const SettingsPageState& p = settingsPageState();
    const Settings merged = readWithCopy(p);
    const Settings& read = readRecord();
    s->theme = s->skin_id;
    for (const Field& f : kFields)
        if (f.write && !f.same(merged, read)) f.write(p, *s);
    s->save();
    refreshSettingsPageState(s);
}

void settingsLowSpecSwitchOff(SettingsPageState& p) {
    SettingsPageState::LowSpecBackup& b = p.lowSpecBackup;
    b.valid = true;
    b.acrylicEnabled = p.acrylicEnabled;
    b.blur = p.blur;
    b.uiOpacity = p.uiOpacity;
    b.windowOpacity = p.windowOpacity;
    b.themeEffects = p.themeEffects;
    b.consoleScanline = p.consoleScanline;
    p.acrylicEnabled = false;
    p.blur = 0.0f;
    p.uiOpacity = 1.0f;
    p.windowOpacity = 1.0f;
    p.consoleScanline = false;
    p.themeEffects = false;
}

void syncSettingsPageLowSpec(SettingsPageState& p, bool lowSpecNow, const Settings* s) {
    if (p.lowSpecMode == lowSpecNow) return;
    if (lowSpecNow) {
        settingsLowSpecSwitchOff(p);
    } else if (!restoreLowSpecBackup(p) && s) {
        p.blur = std::clamp(s->blur_multiplier, 0.0f, kMaxBlur);
        p.acrylicEnabled = p.blur > 0.001f;
        p.themeEffects = s->theme_effects_enabled;
        p.uiOpacity = std::clamp(s->ui_opacity, 0.3f, 1.0f);
        p.windowOpacity = std::clamp(s->window_opacity, 0.3f, 1.0f);
        p.consoleScanline = s->scanline_enabled;
    }
    p.lowSpecMode = lowSpecNow;
}

void applySettingsLowSpecSwitch(bool on, Settings* s) {
    SettingsPageState& p = settingsPageState();
    p.lowSpecMode = on;
    if (g_effects && g_effects->setLowSpecMode) g_effects->setLowSpecMode(on);
    // Switching on backs the values up; switching off restores them, or,
    // when low-spec mode was already on as the page was read, shows the
    // stored values the copy holds.
    if (on) settingsLowSpecSwitchOff(p);
    else (void)restoreLowSpecBackup(p);
    applyLiveLook(p);
    saveSettingsPageState(s);
}

}  // namespace quorvex::ui
