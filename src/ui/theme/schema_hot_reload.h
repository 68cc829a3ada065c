#pragma once
// Hot reload of the UI schema and the palette push. The pre-frame step calls
// pollFileChanges and then applyPendingReload once per frame before drawing:
// an edit to ui.toml or to the merged theme file restyles the window within
// the poll interval (0.5 s of ImGui time). Main thread only.
#include <functional>

namespace quorvex::ui {

class UISchema;
class SkinManager;

// The parts of the rendering shell a restyle has to poke. The shell installs
// them once its back end exists; until then both are skipped.
struct ThemeRefreshHooks {
    // ImGuiAcrylic::InvalidateCapture: re-capture and re-blur the backdrop.
    std::function<void()> invalidateCapture;
    // ThemeEffects::loadFromSchema: re-read the effects of the new theme.
    std::function<void()> reloadThemeEffects;
};
void SetThemeRefreshHooks(ThemeRefreshHooks hooks);
const ThemeRefreshHooks& GetThemeRefreshHooks();
void InvalidateAcrylicCapture();
void ReloadThemeEffects();

// The [fonts] sizes whose change calls for a font atlas rebuild.
inline constexpr const char* kWatchedFontSizes[16] = {
    "h1", "h2", "h3", "h4", "h5", "h6", "subtitle1", "subtitle2",
    "body1", "body2", "button", "button-sm", "button-lg", "caption", "overline", "scale"};

// Sets the reload flag when a watched file's last-write time changed; checks
// at most once per poll interval of `now` (seconds).
void pollFileChanges(UISchema& schema, double now);
// The same with ImGui's clock and the process-wide store; nothing without an
// ImGui context.
void pollFileChanges();

// Re-reads the files when the flag is set, pushes the palette and, when the
// theme's image texts changed, has the skin manager publish them again.
void applyPendingReload(UISchema& schema, SkinManager& skins);
void applyPendingReload();

// Palette -> colour scheme -> ImGui style, theme materials and backdrop.
// Needs a current ImGui context.
void applyColorsToImGui(const UISchema& schema);
void applyColorsToImGui();

// Whether a reload changed a [fonts] size since the last call; clears it.
bool takeFontsChanged(UISchema& schema);
bool takeFontsChanged();

}  // namespace quorvex::ui
