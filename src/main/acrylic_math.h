#pragma once
// The arithmetic of the acrylic blur, free of GL so it can be checked on its
// own: target sizes, kernel, alphas and the settings rules.
#include "ui/theme/acrylic_material.h"

namespace quorvex::ui {

// The user-facing settings of the blur. Defaults are the start-up values.
struct AcrylicSettings {
    bool enabled = true;
    bool reducedTransparency = false;  // solid colours instead of blur
    float uiOpacity = 1.0f;            // applied to fallback fills, [0.3, 1]
    int quality = 2;                   // 0 off, 1 low, 2 medium, 3 high
    float blurMultiplier = 1.0f;       // scales every material's radius, [0, 5]
    float noiseOpacity = 1.0f;         // scales every material's grain, [0, 5]
    bool batterySaver = false;         // tint only while on battery
};

namespace acrylic {

// Fallback modes.
constexpr int kFullAcrylic = 0;
constexpr int kTintFallback = 1;
constexpr int kSolidFallback = 2;

constexpr int kMinQuality = 0;
constexpr int kMaxQuality = 3;
constexpr int kMinTargetSize = 64;
constexpr int kMaxTaps = 40;
// A radius change below this keeps the existing blur.
constexpr float kReblurThreshold = 0.1f;

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Viewport divisor of the blur targets: 4, 2 and 1 for qualities 1 to 3;
// 0 for a quality that makes no targets.
int blurDivisor(int quality);
// Size of both blur targets for a viewport; {0, 0} for quality 0 or an
// unknown quality. Each side is at least kMinTargetSize.
Size blurTargetSize(int viewportWidth, int viewportHeight, int quality);
// The material's radius times the global multiplier unless absolute.
float effectiveRadius(float radius, bool absolute, float blurMultiplier);
// Sigma of each pass in blur-target texels: r/2 (quality 1 and 2), r/3
// (quality 3); 0 for any other quality.
float passSigma(float effectiveRadius, int quality);
// Horizontal + vertical pass pairs: equal to the quality for 1 to 3, else 0.
int passIterations(int quality);
// Taps on each side of the centre for a pass sigma, as the shader counts
// them: clamp(int(2.5 * max(sigma, 0.5) + 0.5), 1, 40).
int tapsPerSide(float sigma);
// Unnormalised kernel weight of tap i.
float gaussianWeight(int i, float sigma);
// Weights of taps 0 .. tapsPerSide(sigma) divided by the sum over all
// 2n + 1 taps, into out[0 .. kMaxTaps]; the entries beyond n are 0.
void normalisedWeights(float sigma, float (&out)[kMaxTaps + 1]);
// Whether a blur must be computed again.
bool needsReblur(bool blurValid, float radius, float lastRadius);
// 2 with reduced transparency; 1 when quality is 0, acrylic is off, or the
// battery saver is on while on battery; else 0.
int fallbackMode(const AcrylicSettings& settings, bool onBattery);
// Alpha byte of the blurred image: 229 for a fallback alpha below 0.9, else
// the fallback alpha times 255 (at most 255).
int imageTintAlpha(float fallbackAlpha);
// Alpha byte of the grain: material x global x maxAlpha x 50, truncated;
// 255 at or above 255; 0 unless both opacities are above 0.
int noiseAlpha(float materialNoise, float globalNoise, float maxAlpha);
// Alpha of the tinted fallback fill (0 to 1).
float tintFallbackAlpha(const AcrylicMaterial& material, float uiOpacity);
// Alpha of the solid fallback fill (0 to 1).
float solidFallbackAlpha(const AcrylicMaterial& material, float uiOpacity);
// The dither hash of the blur shader: a pixel position to [0, 1).
float hash12(float x, float y);

} // namespace acrylic
} // namespace quorvex::ui
