// The arithmetic of the blur: sizes, kernel, alphas and fallback rules.
#include <gtest/gtest.h>

#include "main/acrylic_math.h"

namespace quorvex::ui::acrylic {
namespace {

// One case: the screen size and quality, and the target size the blur must use.
struct SizeCase {
    int width, height, quality;
    Size expected;
};

TEST(AcrylicMath, BlurTargetSizes) {
    // Quality 1 is a quarter, 2 a half and 3 the full size, per axis, with integer division and a
    // floor of 64 per side: 1201 / 2 = 600, and 130 / 2 = 65 stays above the floor.
    const SizeCase cases[] = {
        {1200, 720, 1, {300, 180}},
        {1200, 720, 2, {600, 360}},
        {1200, 720, 3, {1200, 720}},
        {200, 100, 1, {64, 64}},    // never below 64
        {130, 300, 2, {65, 150}},
        {255, 255, 1, {64, 64}},    // integer division: 63 -> 64
        {1201, 721, 2, {600, 360}},
        {1200, 720, 0, {0, 0}},     // quality 0 makes no targets
        {1200, 720, 4, {0, 0}},
        {1200, 720, -1, {0, 0}},
    };
    for (const SizeCase& c : cases) {
        // The trace labels a failing case with its input, since the loop otherwise hides which row
        // failed.
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " q" << c.quality);
        EXPECT_EQ(blurTargetSize(c.width, c.height, c.quality), c.expected);
    }
}

struct KernelCase {
    float radius;
    int quality;
    float sigma;
    int iterations;
    int taps;
};

// The cases fit sigma = radius / 2 at qualities 1 and 2 and radius / 3 at quality 3, with
// iterations equal to the quality and 0 outside 1..3. Taps fit int(2.5 × sigma + 0.5), with sigma
// floored at 0.5 and capped at 40: sigma 15 gives int(38.0) = 38, and sigma 10 gives int(25.5) =
// 25.
TEST(AcrylicMath, SigmaIterationsAndTaps) {
    const KernelCase cases[] = {
        {30.0f, 1, 15.0f, 1, 38},
        {30.0f, 2, 15.0f, 2, 38},
        {30.0f, 3, 10.0f, 3, 25},
        {60.0f, 3, 20.0f, 3, 40},  // 50 taps capped at 40
        {0.0f, 2, 0.0f, 2, 1},     // sigma floors at 0.5: int(1.75) = 1
        {0.2f, 1, 0.1f, 1, 1},
        {30.0f, 0, 0.0f, 0, 1},
        {30.0f, 7, 0.0f, 0, 1},
    };
    for (const KernelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "r=" << c.radius << " q" << c.quality);
        const float s = passSigma(c.radius, c.quality);
        EXPECT_FLOAT_EQ(s, c.sigma);
        EXPECT_EQ(passIterations(c.quality), c.iterations);
        EXPECT_EQ(tapsPerSide(s), c.taps);
    }
    EXPECT_EQ(tapsPerSide(2.0f), 5);
    // 15.8 and 15.7 fix the rounding edge: 2.5 × 15.8 + 0.5 = 40.0 gives 40, while 39.75 gives 39.
    EXPECT_EQ(tapsPerSide(15.8f), 40);
    EXPECT_EQ(tapsPerSide(15.7f), 39);
}

// A relative radius is scaled by the multiplier (30 × 1.5 = 45); an absolute one ignores it. A
// change of 0.05 keeps the blur and a change of 0.1 redoes it.
TEST(AcrylicMath, EffectiveRadiusAndReblurThreshold) {
    EXPECT_FLOAT_EQ(effectiveRadius(30.0f, false, 1.5f), 45.0f);
    EXPECT_FLOAT_EQ(effectiveRadius(30.0f, true, 1.5f), 30.0f);
    EXPECT_FLOAT_EQ(effectiveRadius(30.0f, false, 0.0f), 0.0f);

    EXPECT_TRUE(needsReblur(false, 30.0f, 30.0f));    // no blur yet
    EXPECT_FALSE(needsReblur(true, 30.0f, 30.0f));
    EXPECT_FALSE(needsReblur(true, 30.05f, 30.0f));   // 0.05: keep
    EXPECT_FALSE(needsReblur(true, 29.95f, 30.0f));
    EXPECT_TRUE(needsReblur(true, 30.1f, 30.0f));     // 0.1: blur again
    EXPECT_TRUE(needsReblur(true, 29.9f, 30.0f));
}

TEST(AcrylicMath, GaussianWeights) {
    // The weight is not normalised: its peak is 1, and at i = sigma it is exp(-1/2).
    EXPECT_FLOAT_EQ(gaussianWeight(0, 3.0f), 1.0f);
    EXPECT_NEAR(gaussianWeight(3, 3.0f), 0.60653f, 1e-5f);  // exp(-1/2)
    EXPECT_FLOAT_EQ(gaussianWeight(-2, 3.0f), gaussianWeight(2, 3.0f));
    EXPECT_FLOAT_EQ(gaussianWeight(1, 0.0f), gaussianWeight(1, 0.5f));  // sigma floor

    // The shader's table: taps 0..n normalised over all 2n + 1 taps.
    for (float sigma : {0.0f, 2.0f, 10.0f, 15.0f, 40.0f}) {
        SCOPED_TRACE(sigma);
        // The table has room for kMaxTaps + 1 entries, and every entry past n must be zero.
        float w[kMaxTaps + 1];
        normalisedWeights(sigma, w);
        const int n = tapsPerSide(sigma);
        // w[0] counts once and every other tap twice, because the kernel is symmetric, so the sum
        // over all 2n + 1 taps must be 1.
        float sum = w[0];
        for (int i = 1; i <= kMaxTaps; ++i) {
            sum += 2.0f * w[i];
            if (i > n) {
                EXPECT_EQ(w[i], 0.0f) << i;
            }
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        // The ratio checks that normalising kept the Gaussian shape and only scaled it.
        EXPECT_NEAR(w[1] / w[0], gaussianWeight(1, sigma), 1e-5f);
    }
}

struct FallbackCase {
    bool enabled, reduced;
    int quality;
    bool batterySaver, onBattery;
    int expected;
};

// The cases give this order: reduced transparency always means solid. Otherwise, being disabled or
// having quality 0 means tint. Battery saver together with running on battery also means tint.
// Every other case gets full acrylic.
TEST(AcrylicMath, FallbackModes) {
    const FallbackCase cases[] = {
        {true, false, 2, false, false, kFullAcrylic},
        {true, true, 2, false, false, kSolidFallback},
        {false, true, 0, true, true, kSolidFallback},  // reduced transparency wins
        {true, false, 0, false, false, kTintFallback},
        {false, false, 3, false, false, kTintFallback},
        {true, false, 1, true, true, kTintFallback},
        {true, false, 1, true, false, kFullAcrylic},
        {true, false, 1, false, true, kFullAcrylic},   // no saver: blur on battery
    };
    for (const FallbackCase& c : cases) {
        AcrylicSettings s;
        s.enabled = c.enabled;
        s.reducedTransparency = c.reduced;
        s.quality = c.quality;
        s.batterySaver = c.batterySaver;
        EXPECT_EQ(fallbackMode(s, c.onBattery), c.expected)
            << c.enabled << c.reduced << c.quality << c.batterySaver << c.onBattery;
    }
}

TEST(AcrylicMath, ImageTintAlpha) {
    EXPECT_EQ(imageTintAlpha(0.5f), 229);
    EXPECT_EQ(imageTintAlpha(0.0f), 229);
    EXPECT_EQ(imageTintAlpha(0.89f), 229);
    EXPECT_EQ(imageTintAlpha(0.9f), 229);  // int(0.9 * 255) = 229 as well
    EXPECT_EQ(imageTintAlpha(0.95f), 242);
    EXPECT_EQ(imageTintAlpha(1.0f), 255);
    EXPECT_EQ(imageTintAlpha(1.5f), 255);
}

// The cases fit int(a × b × c × 50), clamped to 0..255: 0.02 × 1 × 6 × 50 = 6, and a negative
// product gives 0.
TEST(AcrylicMath, NoiseAlpha) {
    EXPECT_EQ(noiseAlpha(0.02f, 1.0f, 6.0f), 6);
    EXPECT_EQ(noiseAlpha(0.25f, 0.5f, 6.0f), 37);  // 37.5 truncates
    EXPECT_EQ(noiseAlpha(0.25f, 0.5f, 12.0f), 75);
    EXPECT_EQ(noiseAlpha(0.5f, 5.0f, 6.0f), 255);  // 750 caps at 255
    EXPECT_EQ(noiseAlpha(0.0f, 1.0f, 6.0f), 0);
    EXPECT_EQ(noiseAlpha(0.02f, 0.0f, 6.0f), 0);
    EXPECT_EQ(noiseAlpha(-1.0f, -1.0f, 6.0f), 0);
}

TEST(AcrylicMath, FallbackFillAlphas) {
    AcrylicMaterial m;  // tint alpha 0.95, tint opacity 0.75, fallback alpha 1
    // The tint fallback alpha fits tint.w × tintOpacity × 0.9 × opacity; the solid fallback is
    // fallbackColor.w × opacity.
    EXPECT_NEAR(tintFallbackAlpha(m, 1.0f), 0.95f * 0.75f * 0.9f, 1e-6f);
    EXPECT_NEAR(tintFallbackAlpha(m, 0.5f), 0.95f * 0.75f * 0.9f * 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(solidFallbackAlpha(m, 0.3f), 0.3f);
    m.fallbackColor.w = 0.5f;
    EXPECT_FLOAT_EQ(solidFallbackAlpha(m, 1.0f), 0.5f);
}

// These defaults are fixed here because other tests, such as the fallback alphas above, compute
// their expected values from them.
TEST(AcrylicMath, MaterialDefaults) {
    const AcrylicMaterial m;
    EXPECT_FLOAT_EQ(m.tint.x, 0.10f);
    EXPECT_FLOAT_EQ(m.tint.z, 0.12f);
    EXPECT_FLOAT_EQ(m.tint.w, 0.95f);
    EXPECT_FLOAT_EQ(m.tintOpacity, 0.75f);
    EXPECT_FLOAT_EQ(m.luminosityOpacity, 0.6f);
    EXPECT_FLOAT_EQ(m.blurRadius, 30.0f);
    EXPECT_FALSE(m.absoluteRadius);
    EXPECT_FLOAT_EQ(m.noiseOpacity, 0.02f);
    EXPECT_FLOAT_EQ(m.fallbackColor.x, 0.12f);
    EXPECT_FLOAT_EQ(m.fallbackColor.w, 1.0f);
    EXPECT_TRUE(m.enabled);

    const AcrylicSettings s;
    EXPECT_TRUE(s.enabled);
    EXPECT_FALSE(s.reducedTransparency);
    EXPECT_EQ(s.quality, 2);
    EXPECT_FLOAT_EQ(s.uiOpacity, 1.0f);
    EXPECT_FLOAT_EQ(s.blurMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(s.noiseOpacity, 1.0f);
    EXPECT_FALSE(s.batterySaver);
}

TEST(AcrylicMath, DitherHashStaysInUnitRange) {
    float lo = 1.0f, hi = 0.0f, sum = 0.0f;
    int n = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Sampled at pixel centres over a 64 by 64 grid. Every value must lie in [0, 1), and
            // the mean must be near 0.5.
            const float h = hash12(x + 0.5f, y + 0.5f);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
            sum += h;
            ++n;
        }
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LT(hi, 1.0f);
    EXPECT_NEAR(sum / n, 0.5f, 0.05f);  // spread over the range, not stuck
}

} // namespace
} // namespace quorvex::ui::acrylic
