/*
 * Fills the cached layout tokens from the UI schema and turns them into scale factors for the
 * current window size. refreshTokens compares the schema generation, display scale and effective
 * scale with the cached copies, and rereads the table only when one of them differs. resetTokens
 * zeroes everything, so the next refresh reads the table again. The scale helpers divide the
 * available size by a reference times the cached display scale, clamp that ratio to the schema
 * limits and multiply by the cached effective scale. glassRounding and its siblings multiply by a
 * scale read afresh instead.
 */
#include "ui/widgets/layout_tokens.h"

#include <algorithm>

#include <imgui.h>

#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::ui {

namespace {

// One cached token: where it is stored, its schema section and key, and the value used when the
// schema gives a negative size.
struct TokenSource {
    float* field;
    const char* section;
    const char* key;
    float fallback;
};

// Reading order and fallbacks of the cache.
const TokenSource kTokens[] = {
    {&LayoutTokens::spacingXs, "spacing-tokens", "xs", 2.0f},
    {&LayoutTokens::spacingSm, "spacing-tokens", "sm", 4.0f},
    {&LayoutTokens::spacingMd, "spacing-tokens", "md", 8.0f},
    {&LayoutTokens::spacingLg, "spacing-tokens", "lg", 12.0f},
    {&LayoutTokens::spacingXl, "spacing-tokens", "xl", 16.0f},
    {&LayoutTokens::spacingXxl, "spacing-tokens", "xxl", 24.0f},
    {&LayoutTokens::refWidth, "responsive", "ref-width", 1200.0f},
    {&LayoutTokens::refHeight, "responsive", "ref-height", 700.0f},
    {&LayoutTokens::minHScale, "responsive", "min-h-scale", 0.5f},
    {&LayoutTokens::maxHScale, "responsive", "max-h-scale", 1.5f},
    {&LayoutTokens::minVScale, "responsive", "min-v-scale", 0.5f},
    {&LayoutTokens::maxVScale, "responsive", "max-v-scale", 1.4f},
    {&LayoutTokens::minDensity, "responsive", "min-density", 0.6f},
    {&LayoutTokens::maxDensity, "responsive", "max-density", 1.2f},
    {&LayoutTokens::compactWidth, "responsive", "compact-width", 500.0f},
    {&LayoutTokens::compactHeight, "responsive", "compact-height", 450.0f},
    {&LayoutTokens::expandedWidth, "responsive", "expanded-width", 900.0f},
    {&LayoutTokens::expandedHeight, "responsive", "expanded-height", 750.0f},
    {&LayoutTokens::glassRounding, "responsive", "glass-rounding", 8.0f},
    {&LayoutTokens::cardInnerPadding, "responsive", "card-inner-padding", 12.0f},
    {&LayoutTokens::cardGap, "responsive", "card-gap", 8.0f},
};

// Below the minimum gives the minimum, otherwise at most the maximum.
float clampScale(float value, float lo, float hi) { return value < lo ? lo : std::min(hi, value); }

// avail over the scaled reference; a reference of 0 or less counts as 1:1 so
// a broken schema value cannot produce NaN sizes.
float ratio(float avail, float reference) {
    // After resetTokens dpiScale is 0, so scaled is 0 and the ratio falls back to 1 until the next
    // refresh.
    const float scaled = reference * LayoutTokens::dpiScale;
    return scaled > 0.0f ? avail / scaled : 1.0f;
}

}  // namespace

namespace Layout {

void refreshTokens() { refreshTokens(UISchema::instance(), Typography::instance().dpiScale, userFontScale); }

void refreshTokens(UISchema& schema, float dpi, float userScale) {
    const std::uint32_t generation = schema.generation();
    const float effective = dpi * userScale;
    // The floats are compared exactly. Any change in the user font scale changes effective and
    // forces a full reread even when the schema is unchanged.
    if (generation == LayoutTokens::schemaGeneration && dpi == LayoutTokens::dpiScale &&
        effective == LayoutTokens::effectiveScale)
        return;
    LayoutTokens::schemaGeneration = generation;
    LayoutTokens::dpiScale = dpi;
    LayoutTokens::effectiveScale = effective;
    for (const TokenSource& t : kTokens) {
        const float size = schema.get(t.section, t.key).size;
        *t.field = size < 0.0f ? t.fallback : size;
    }
}

void resetTokens() {
    LayoutTokens::schemaGeneration = 0;
    LayoutTokens::dpiScale = 0.0f;
    LayoutTokens::effectiveScale = 0.0f;
    for (const TokenSource& t : kTokens) *t.field = 0.0f;
}

float densityScale(float availHeight) {
    // Example: with refHeight 700, dpiScale 1 and bounds 0.6 to 1.2, a height of 350 gives 0.5,
    // which is clamped to 0.6 and then multiplied by effectiveScale.
    const float d = clampScale(ratio(availHeight, LayoutTokens::refHeight), LayoutTokens::minDensity,
                               LayoutTokens::maxDensity);
    return d * LayoutTokens::effectiveScale;
}

float densityScale() { return densityScale(ImGui::GetContentRegionAvail().y); }

float body2Size(UISchema& schema) {
    const float size = schema.get("fonts", "body2").size;
    return size < 0.0f ? 12.0f : size;
}

float body2Size() { return body2Size(UISchema::instance()); }

float hScale(float availWidth) {
    return clampScale(ratio(availWidth, LayoutTokens::refWidth), LayoutTokens::minHScale, LayoutTokens::maxHScale) *
           LayoutTokens::effectiveScale;
}

float vScale(float availHeight) {
    return clampScale(ratio(availHeight, LayoutTokens::refHeight), LayoutTokens::minVScale,
                      LayoutTokens::maxVScale) *
           LayoutTokens::effectiveScale;
}

// Compact wins when either side is below its scaled threshold, while expanded needs both sides
// above theirs. Example at scale 1: 480 x 800 gives 0, 1000 x 800 gives 2 and 1000 x 600 gives 1.
int sizeTier(float availWidth, float availHeight) {
    const float s = LayoutTokens::effectiveScale;
    if (availWidth < LayoutTokens::compactWidth * s || availHeight < LayoutTokens::compactHeight * s) return 0;
    if (availWidth > LayoutTokens::expandedWidth * s && availHeight > LayoutTokens::expandedHeight * s) return 2;
    return 1;
}

float currentEffectiveScale() { return Typography::instance().dpiScale * userFontScale; }

// Unlike the scale helpers above, these ignore the cached effectiveScale, so they follow the user
// font scale even before the next refresh.
float glassRounding() { return LayoutTokens::glassRounding * currentEffectiveScale(); }
float cardInnerPadding() { return LayoutTokens::cardInnerPadding * currentEffectiveScale(); }
float cardGap() { return LayoutTokens::cardGap * currentEffectiveScale(); }

}  // namespace Layout

}  // namespace quorvex::ui
