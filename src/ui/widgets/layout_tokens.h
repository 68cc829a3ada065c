#pragma once
// Layout tokens: the spacing scale, the responsive reference values, the
// glass-card metrics and the current scale, cached from the UI schema so
// pages can size every row without a keyed lookup. Layout::refreshTokens
// refills the cache once per frame when the schema generation, the display
// scale or the user font scale changed. Main thread only.
#include <cstdint>

namespace quorvex::ui {

class UISchema;

// One process-wide record; pages read the fields directly. Sizes are at
// 100 % (unscaled) unless named a scale.
struct LayoutTokens {
    // Change detectors.
    static inline std::uint32_t schemaGeneration = 0;
    static inline float dpiScale = 0.0f;
    // dpiScale times the user font scale: the factor for every schema size.
    static inline float effectiveScale = 0.0f;

    static inline float spacingXs = 0.0f;
    static inline float spacingSm = 0.0f;
    static inline float spacingMd = 0.0f;
    static inline float spacingLg = 0.0f;
    static inline float spacingXl = 0.0f;
    static inline float spacingXxl = 0.0f;

    static inline float refWidth = 0.0f;
    static inline float refHeight = 0.0f;
    static inline float minHScale = 0.0f;
    static inline float maxHScale = 0.0f;
    static inline float minVScale = 0.0f;
    static inline float maxVScale = 0.0f;
    static inline float minDensity = 0.0f;
    static inline float maxDensity = 0.0f;
    static inline float compactWidth = 0.0f;
    static inline float compactHeight = 0.0f;
    static inline float expandedWidth = 0.0f;
    static inline float expandedHeight = 0.0f;
    static inline float glassRounding = 0.0f;
    static inline float cardInnerPadding = 0.0f;
    static inline float cardGap = 0.0f;
};

namespace Layout {

// From UISchema::instance(), Typography's display scale and the user font
// scale; cheap when nothing changed.
void refreshTokens();
// The same from given sources (tests, tools).
void refreshTokens(UISchema& schema, float dpiScale, float userFontScale);
// Zeroes the cache so the next refresh reads everything again.
void resetTokens();

// Height-following factor for rows, cards and vertical gaps, carrying the
// effective scale: clamp(h / (refHeight x dpiScale)) x effectiveScale, with h
// the current window's available height.
float densityScale();
float densityScale(float availHeight);
// [fonts] body2, or 12 when unset; unscaled.
float body2Size();
float body2Size(UISchema& schema);

float hScale(float availWidth);
float vScale(float availHeight);
// 0 compact, 1 normal, 2 expanded.
int sizeTier(float availWidth, float availHeight);

// Tokens times the current effective scale (read afresh).
float glassRounding();
float cardInnerPadding();
float cardGap();
// Typography's display scale times the user font scale, read afresh.
float currentEffectiveScale();

}  // namespace Layout

}  // namespace quorvex::ui
