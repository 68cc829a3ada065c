#pragma once
// Seams to the rendering back end. The acrylic blur, the noise texture, the
// theme effects and the low-spec flag belong to the shell; it installs them
// here once they exist. Until then every entry is null and the painters act
// as on a machine without blur: solid fills, no grain, no effects.
// Main thread only.
#include <imgui.h>

#include "ui/theme/theme_materials.h"

namespace quorvex::ui {

struct AcrylicHooks {
    bool (*isEnabled)() = nullptr;
    bool (*isAvailable)() = nullptr;
    // The user's UI opacity 0..1; taken as 1 when null.
    float (*uiOpacity)() = nullptr;
    // Multiplier of the noise grain; taken as 1 when null.
    float (*noiseOpacity)() = nullptr;
    void (*drawAcrylicRect)(ImDrawList* drawList, const ImVec2& min, const ImVec2& max,
                            const AcrylicMaterial& material, float rounding) = nullptr;
    // Tiles the noise texture over the rectangle in the colour.
    void (*drawNoiseOverlay)(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, ImU32 color) = nullptr;
    // The draw callback that snapshots the back buffer drawn so far for
    // blurring; a blurred scrim appends it on its first frames. Null (or a
    // null result): no capture, and the scrim stays opaque.
    ImDrawCallback (*forceCaptureCallback)() = nullptr;
};

void SetAcrylicHooks(const AcrylicHooks& hooks);
const AcrylicHooks& GetAcrylicHooks();

// Enabled and available, both installed and true.
bool AcrylicReady();
float AcrylicUiOpacity();
float AcrylicNoiseOpacity();

enum class ThemeEffect : int {
    RainbowBorder = 0,
    Shimmer,
    SpecularGlare,
    EdgeTrace,
    EmberRise,
    GradientBorder,
};

struct ThemeEffectsHooks {
    // The master enabled flag and the suppression flag.
    bool (*enabled)() = nullptr;
    bool (*suppressed)() = nullptr;
    bool (*configured)(ThemeEffect effect) = nullptr;
    bool (*lowSpecMode)() = nullptr;
    void (*drawRainbowBorder)(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding,
                              float thickness) = nullptr;
    void (*drawShimmer)(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding) = nullptr;
    void (*drawSpecularGlare)(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding) = nullptr;
    // Edge trace, embers and gradient border together.
    void (*drawPanelEffects)(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding) = nullptr;
    // One effect each, for callers that pick their own (the selected sidebar
    // item). Each draws only while its switch is on.
    void (*drawGlowPulse)(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding) = nullptr;
    void (*drawEdgeTrace)(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding) = nullptr;
    void (*drawEmberRise)(ImDrawList* drawList, const ImVec2& min, const ImVec2& max) = nullptr;
    void (*drawGradientBorder)(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding,
                               float phase, float alphaScale) = nullptr;
};

void SetThemeEffectsHooks(const ThemeEffectsHooks& hooks);
const ThemeEffectsHooks& GetThemeEffectsHooks();

bool LowSpecModeActive();

}  // namespace quorvex::ui
