// Loading and saving the settings page's edit copy.
#include "ui/pages/settings/settings_page_state.h"

#include <algorithm>
#include <cstdio>

#include "i18n/i18n.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

template <std::size_t N>
void copyCut(char (&out)[N], const std::string& in) {
    std::snprintf(out, N, "%s", in.c_str());
}

}  // namespace

SettingsPageState& settingsPageState() {
    static SettingsPageState state;
    return state;
}

void loadSettingsPageState(Settings* s) {
    if (!s) return;
    SettingsPageState& p = settingsPageState();
    p.saveZtxs = s->save_ztxs;
    p.allowCustomFees = s->allow_custom_fees;
    p.autoShield = s->auto_shield;
    p.fetchPrices = s->fetch_prices;
    p.useTor = s->use_tor;
    copyCut(p.txExplorerUrl, s->tx_explorer_url);
    copyCut(p.addressExplorerUrl, s->address_explorer_url);

    const std::string code = s->language.empty() ? "en" : s->language;
    const auto& languages = util::I18n::instance().getAvailableLanguages();
    p.languageIndex = 0;
    for (std::size_t i = 0; i < languages.size(); ++i)
        if (languages[i].first == code) p.languageIndex = static_cast<int>(i);

    p.blur = std::min(s->blur_multiplier, 1.25f);
    p.acrylicEnabled = s->blur_multiplier > 0.001f;
    p.uiOpacity = s->ui_opacity;
    p.windowOpacity = s->window_opacity;
    p.simpleBackground = s->gradient_background;
    p.noiseOpacity = s->noise_opacity;
    p.balanceLayout = s->balance_layout;
    p.consoleScanline = s->scanline_enabled;
    p.themeEffects = s->theme_effects_enabled;
    p.lowSpecMode = s->low_spec_mode;
    p.reduceMotion = s->reduce_motion;
    p.fontScale = std::clamp(s->font_scale, 1.0f, 1.5f);
    p.keepDaemonRunning = s->keep_daemon_running;
    p.stopExternalDaemon = s->stop_external_daemon;
    p.poolHosting = s->stratum_host_enabled;
    copyCut(p.poolAllowIp, s->stratum_allowip);
    p.verboseLogging = s->verbose_logging;
    p.debugCategories = s->debug_categories;
    p.loaded = true;
}

void saveSettingsPageState(Settings* s) {
    if (!s) return;
    const SettingsPageState& p = settingsPageState();
    s->theme = s->skin_id;
    s->save_ztxs = p.saveZtxs;
    s->allow_custom_fees = p.allowCustomFees;
    s->auto_shield = p.autoShield;
    s->fetch_prices = p.fetchPrices;
    s->use_tor = p.useTor;
    s->tx_explorer_url = p.txExplorerUrl;
    s->address_explorer_url = p.addressExplorerUrl;
    const auto& languages = util::I18n::instance().getAvailableLanguages();
    if (p.languageIndex >= 0 && static_cast<std::size_t>(p.languageIndex) < languages.size())
        s->language = languages[static_cast<std::size_t>(p.languageIndex)].first;
    s->acrylic_enabled = p.acrylicEnabled;
    s->blur_multiplier = p.blur;
    s->acrylic_quality = p.blur > 0.001f ? 1 : 0;
    s->ui_opacity = std::clamp(p.uiOpacity, 0.3f, 1.0f);
    s->window_opacity = std::clamp(p.windowOpacity, 0.3f, 1.0f);
    s->gradient_background = p.simpleBackground;
    s->noise_opacity = p.noiseOpacity;
    s->scanline_enabled = p.consoleScanline;
    s->theme_effects_enabled = p.themeEffects;
    s->low_spec_mode = p.lowSpecMode;
    s->reduce_motion = p.reduceMotion;
    s->font_scale = std::clamp(p.fontScale, 1.0f, 1.5f);
    s->keep_daemon_running = p.keepDaemonRunning;
    s->stop_external_daemon = p.stopExternalDaemon;
    s->stratum_host_enabled = p.poolHosting;
    s->stratum_allowip = p.poolAllowIp;
    s->verbose_logging = p.verboseLogging;
    s->debug_categories = p.debugCategories;
    s->save();
}

}  // namespace quorvex::ui
