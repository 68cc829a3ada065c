#pragma once
// The small arithmetic every theme effect is written in: fractions, the
// trigonometric hash that stands in for random numbers, and alpha bytes.
#include <algorithm>
#include <cmath>
#include <limits>

#include <imgui.h>

namespace quorvex::ui::effects_math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kGolden = 0.618034f;

// x cut toward zero, as an int; out-of-range and NaN values are pinned so the
// conversion is always defined.
inline int truncInt(float x) {
    if (!(x == x)) return 0;
    constexpr float kLimit = 2.0e9f;
    return static_cast<int>(std::clamp(x, -kLimit, kLimit));
}

// x - trunc(x): keeps the sign of x.
inline float frac(float x) { return x - std::trunc(x); }

// Into [0, 1).
inline float wrap(float x) {
    float f = frac(x);
    if (f < 0.0f) f += 1.0f;
    return f >= 1.0f ? 0.0f : f;
}

inline float hash(float a, float b) { return wrap(b * std::sin(a)); }

// trunc(255 v) limited to 0..255.
inline int alphaByte(float v) { return std::clamp(truncInt(255.0f * v), 0, 255); }

inline ImU32 withAlpha(ImU32 c, int alpha) {
    return (c & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << IM_COL32_A_SHIFT);
}

inline int channel(ImU32 c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

inline ImU32 rgba(int r, int g, int b, int a) {
    return IM_COL32(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), std::clamp(a, 0, 255));
}

// The fade-in and fade-out of a particle's life.
inline float lifeFade(float life, float in, float outStart, float outLength) {
    if (life < in) return life / in;
    if (life > outStart) return (1.0f - life) / outLength;
    return 1.0f;
}

}  // namespace quorvex::ui::effects_math
