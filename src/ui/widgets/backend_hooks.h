#pragma once
// Seams to the rendering back end. The acrylic blur, the noise texture, the
// theme effects, the low-spec flag, image decoding and textures belong to
// the shell; it installs them
// here once they exist. Until then every entry is null and the painters act
// as on a machine without blur: solid fills, no grain, no effects.
// Main thread only.
#include <string>

#include <imgui.h>

#include "ui/theme/theme_materials.h"
#include "ui/widgets/image_pixels.h"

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

// Images to RGBA pixels and GPU textures, for widgets and pages that make
// their own (picker thumbnails, QR codes). The decoders are safe on any
// thread; creating and releasing textures needs the main thread. A null
// entry fails: no pixels, no texture, never animated.
struct TextureHooks {
    // A whole image file as width x height RGBA8, rows top down; null when it
    // cannot be read or decoded. Give the pixels back with freePixels.
    unsigned char* (*decodeFileRGBA)(const std::string& path, int* width, int* height) = nullptr;
    void (*freePixels)(unsigned char* pixels) = nullptr;
    // A static texture of the pixels; false (out untouched) on failure.
    bool (*createTexture)(const unsigned char* rgba, int width, int height, ImTextureID* out) = nullptr;
    // Null is allowed and ignored.
    void (*releaseTexture)(ImTextureID texture) = nullptr;
    // A GIF with two or more images, or a WebP flagged animated.
    bool (*isAnimatedFile)(const std::string& path) = nullptr;
    // Up to limit frames, each reduced to 128 pixels at most for animations.
    bool (*loadAnimatedFrames)(const std::string& path, int limit, AnimatedImage& out) = nullptr;
};

void SetTextureHooks(const TextureHooks& hooks);
const TextureHooks& GetTextureHooks();

// Through the hooks; false / nothing when the entry is missing.
bool CreateHookedTexture(const unsigned char* rgba, int width, int height, ImTextureID* out);
void ReleaseHookedTexture(ImTextureID texture);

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
