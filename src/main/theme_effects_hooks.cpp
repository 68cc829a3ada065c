/*
 * Connects the process-wide ThemeEffects instance to three consumers: the widget hook table, the
 * theme refresh hooks and the App's AppEffectsControl. Each table is updated by reading the
 * current one, overwriting the entries it owns and writing it back, so entries set elsewhere
 * survive. Every lambda fetches the instance when it is called rather than capturing it.
 * installThemeEffects installs the widget hooks first, then the refresh hook, then fills the
 * control callbacks.
 */
#include "main/theme_effects_hooks.h"

#include "util/perf_log.h"
#include "main/theme_effects.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/widgets/backend_hooks.h"

namespace quorvex::ui {

namespace {

ThemeEffects& fx() { return ThemeEffects::instance(); }

// Reports only the theme's own switch for the effect and ignores the global enabled flag, which
// the hooks expose separately; any value not listed here yields false.
bool configured(ThemeEffect effect) {
    const ThemeEffects& e = fx();
    switch (effect) {
        case ThemeEffect::RainbowBorder: return e.rainbowBorderEnabled;
        case ThemeEffect::Shimmer: return e.shimmerEnabled;
        case ThemeEffect::SpecularGlare: return e.specularGlareEnabled;
        case ThemeEffect::EdgeTrace: return e.edgeTraceEnabled;
        case ThemeEffect::EmberRise: return e.emberRiseEnabled;
        case ThemeEffect::GradientBorder: return e.gradientBorderEnabled;
    }
    return false;
}

void installWidgetHooks() {
    // Starting from the current table keeps any hooks this function does not assign.
    ThemeEffectsHooks h = GetThemeEffectsHooks();
    h.enabled = [] { return fx().enabled; };
    h.suppressed = [] { return fx().suppressHighlights; };
    h.configured = &configured;
    h.lowSpecMode = &ThemeEffects::isLowSpecMode;
    h.drawRainbowBorder = [](ImDrawList* dl, const ImVec2& a, const ImVec2& b, float r, float t) {
        fx().drawRainbowBorder(dl, a, b, r, t);
    };
    h.drawShimmer = [](ImDrawList* dl, const ImVec2& a, const ImVec2& b, float r) { fx().drawShimmer(dl, a, b, r); };
    h.drawSpecularGlare = [](ImDrawList* dl, const ImVec2& a, const ImVec2& b, float r) {
        fx().drawSpecularGlare(dl, a, b, r);
    };
    h.drawPanelEffects = [](ImDrawList* dl, const ImVec2& a, const ImVec2& b, float r) {
        fx().drawPanelEffects(dl, a, b, r);
    };
    h.drawGlowPulse = [](ImDrawList* dl, const ImVec2& a, const ImVec2& b, float r) { fx().drawGlowPulse(dl, a, b, r); };
    h.drawEdgeTrace = [](ImDrawList* dl, const ImVec2& a, const ImVec2& b, float r) { fx().drawEdgeTrace(dl, a, b, r); };
    h.drawEmberRise = [](ImDrawList* dl, const ImVec2& a, const ImVec2& b) { fx().drawEmberRise(dl, a, b); };
    h.drawGradientBorder = [](ImDrawList* dl, const ImVec2& a, const ImVec2& b, float r, float phase, float scale) {
        fx().drawGradientBorder(dl, a, b, r, phase, scale);
    };
    SetThemeEffectsHooks(h);
}

}  // namespace

void installThemeEffects(AppEffectsControl& control) {
    installWidgetHooks();

    ThemeRefreshHooks refresh = GetThemeRefreshHooks();
    // After a theme activation the skin manager calls this, so [effects] is reread from the
    // process-wide schema.
    refresh.reloadThemeEffects = [] { fx().loadFromSchema(); };
    SetThemeRefreshHooks(refresh);

    control.lowSpecMode = [] { return ThemeEffects::isLowSpecMode(); };
    control.setLowSpecMode = [](bool on) { ThemeEffects::setLowSpecMode(on); };
    control.effectsEnabled = [] { return fx().enabled; };
    control.effectsSuppressed = [] { return fx().suppressHighlights; };
    // Both flags are set together, so a caller can turn effects on and suppress highlights in one
    // step.
    control.setEffects = [](bool enabled, bool suppressed) {
        fx().enabled = enabled;
        fx().suppressHighlights = suppressed;
    };
    // The foreground draw list puts the window-wide effects above every window, and the perf zone
    // times the whole pass.
    control.drawViewportEffects = [] {
        PerfLog::Zone zone("Render.ThemeEffects");
        fx().drawViewportEffects(ImGui::GetForegroundDrawList());
    };
}

}  // namespace quorvex::ui
