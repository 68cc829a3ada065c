/*
 * Holds the GL-free arithmetic of the acrylic blur, one free function per rule. Quality picks the
 * target divisor, the pass sigma and the number of pass pairs. The sigma then sets the tap count
 * and normalised kernel weights, and the settings and power state choose the fallback mode. The
 * remaining helpers give the alpha bytes of image, grain and fills, and the dither hash.
 */
#include "main/acrylic_math.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui::acrylic {

int blurDivisor(int quality) {
    switch (quality) {
        case 1: return 4;
        case 2: return 2;
        case 3: return 1;
        default: return 0;
    }
}

Size blurTargetSize(int viewportWidth, int viewportHeight, int quality) {
    const int d = blurDivisor(quality);
    if (d == 0) return {};
    // Example: 200x100 at quality 1 divides to 50x25, and both sides are raised to 64.
    return {std::max(kMinTargetSize, viewportWidth / d), std::max(kMinTargetSize, viewportHeight / d)};
}

float effectiveRadius(float radius, bool absolute, float blurMultiplier) {
    return absolute ? radius : radius * blurMultiplier;
}

float passSigma(float r, int quality) {
    switch (quality) {
        case 1: return 0.5f * r;
        // Quality 1 and 2 give the same sigma; they differ only in divisor and pass count.
        case 2: return r / 2.0f;
        case 3: return r / 3.0f;
        default: return 0.0f;
    }
}

int passIterations(int quality) { return (quality >= 1 && quality <= kMaxQuality) ? quality : 0; }

int tapsPerSide(float sigma) {
    const float s = std::max(sigma, 0.5f);
    // Example: sigma 4 gives int(10.5) = 10 taps per side.
    return std::clamp(static_cast<int>(2.5f * s + 0.5f), 1, kMaxTaps);
}

float gaussianWeight(int i, float sigma) {
    const float s = std::max(sigma, 0.5f);
    const float fi = static_cast<float>(i);
    return std::exp(-(fi * fi) / (2.0f * s * s));
}

void normalisedWeights(float sigma, float (&out)[kMaxTaps + 1]) {
    const int n = tapsPerSide(sigma);
    float sum = 0.0f;
    for (int i = 0; i <= kMaxTaps; ++i) {
        out[i] = i <= n ? gaussianWeight(i, sigma) : 0.0f;
        // Tap i > 0 is sampled on both sides of the centre, so it counts twice, and the 2n + 1
        // normalised weights sum to 1.
        sum += i == 0 ? out[i] : 2.0f * out[i];
    }
    for (float& w : out) w /= sum;
}

bool needsReblur(bool blurValid, float radius, float lastRadius) {
    // Example: a radius going from 5.0 to 5.05 keeps the existing blur.
    return !blurValid || std::fabs(radius - lastRadius) >= kReblurThreshold;
}

int fallbackMode(const AcrylicSettings& s, bool onBattery) {
    // Reduced transparency is checked first, so it wins over every other setting.
    if (s.reducedTransparency) return kSolidFallback;
    if (s.quality == 0 || !s.enabled) return kTintFallback;
    if (s.batterySaver && onBattery) return kTintFallback;
    return kFullAcrylic;
}

int imageTintAlpha(float fallbackAlpha) {
    if (fallbackAlpha < 0.9f) return 229;
    return std::min(255, static_cast<int>(fallbackAlpha * 255.0f));
}

int noiseAlpha(float materialNoise, float globalNoise, float maxAlpha) {
    // Written as !(x > 0) so a NaN opacity also gives 0.
    if (!(materialNoise > 0.0f) || !(globalNoise > 0.0f)) return 0;
    const float a = materialNoise * globalNoise * maxAlpha * 50.0f;
    if (a >= 255.0f) return 255;
    return std::max(0, static_cast<int>(a));
}

float tintFallbackAlpha(const AcrylicMaterial& m, float uiOpacity) {
    return m.tint.w * m.tintOpacity * 0.9f * uiOpacity;
}

float solidFallbackAlpha(const AcrylicMaterial& m, float uiOpacity) { return m.fallbackColor.w * uiOpacity; }

float hash12(float x, float y) {
    auto fract = [](float v) { return v - std::floor(v); };
    float p0 = fract(x * 0.1031f);
    float p1 = fract(y * 0.1031f);
    float p2 = fract(x * 0.1031f);
    const float d = p0 * (p1 + 33.33f) + p1 * (p2 + 33.33f) + p2 * (p0 + 33.33f);
    p0 += d;
    p1 += d;
    p2 += d;
    return fract((p0 + p1) * p2);
}

} // namespace quorvex::ui::acrylic
