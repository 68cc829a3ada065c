/*
 * Keeps one table each of acrylic, theme-effect and texture hooks, each a function-local static
 * built on first use, so the tables exist before any caller touches them. A Set call replaces a
 * whole table by copy, and a Get call returns a reference to the live table. The query helpers
 * call an entry only after testing it for null, and otherwise fall back to off, failure or an
 * opacity of 1.
 */
#include "ui/widgets/backend_hooks.h"

namespace quorvex::ui {

namespace {

AcrylicHooks& acrylic() {
    static AcrylicHooks hooks;
    return hooks;
}

ThemeEffectsHooks& effects() {
    static ThemeEffectsHooks hooks;
    return hooks;
}

TextureHooks& textures() {
    static TextureHooks hooks;
    return hooks;
}

}  // namespace

void SetAcrylicHooks(const AcrylicHooks& hooks) { acrylic() = hooks; }
const AcrylicHooks& GetAcrylicHooks() { return acrylic(); }

bool AcrylicReady() {
    const AcrylicHooks& h = acrylic();
    // Each pointer is tested before it is called; drawAcrylicRect must also be installed, although
    // it is only checked here, never called.
    return h.isEnabled && h.isAvailable && h.drawAcrylicRect && h.isEnabled() && h.isAvailable();
}

// With no hook installed, both opacities are 1, so callers multiply by them without testing first.
float AcrylicUiOpacity() { return acrylic().uiOpacity ? acrylic().uiOpacity() : 1.0f; }
float AcrylicNoiseOpacity() { return acrylic().noiseOpacity ? acrylic().noiseOpacity() : 1.0f; }

void SetTextureHooks(const TextureHooks& hooks) { textures() = hooks; }
const TextureHooks& GetTextureHooks() { return textures(); }

bool CreateHookedTexture(const unsigned char* rgba, int width, int height, ImTextureID* out) {
    return textures().createTexture && textures().createTexture(rgba, width, height, out);
}

void ReleaseHookedTexture(ImTextureID texture) {
    if (textures().releaseTexture) textures().releaseTexture(texture);
}

void SetThemeEffectsHooks(const ThemeEffectsHooks& hooks) { effects() = hooks; }
const ThemeEffectsHooks& GetThemeEffectsHooks() { return effects(); }

bool LowSpecModeActive() { return effects().lowSpecMode && effects().lowSpecMode(); }

}  // namespace quorvex::ui
