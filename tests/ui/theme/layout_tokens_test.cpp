// Layout tokens: schema values with their fallbacks, the refresh rule, and
// the density, scale and tier helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "harness/imgui_harness.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"

namespace quorvex::ui {
namespace {

// The token statics, Typography's dpiScale and userFontScale are all process-wide. Resetting them
// around each test keeps one test's values from reaching the next.
class LayoutTokensTest : public ::testing::Test {
protected:
    void SetUp() override { Layout::resetTokens(); }
    void TearDown() override {
        Layout::resetTokens();
        Typography::instance().dpiScale = 1.0f;
        userFontScale = 1.0f;
    }
    // An ASSERT in this helper returns only from the helper, so a failed load still lets the
    // caller go on.
    void load(UISchema& schema, const std::string& text) { ASSERT_TRUE(schema.loadFromString(text, "test")); }
};

// One token: its schema key, the LayoutTokens static it fills, and the value kept when the schema
// lacks the key or rejects its value.
struct TokenCase {
    const char* name;
    float* field;
    float fallback;
};

const TokenCase kCases[] = {
    {"xs", &LayoutTokens::spacingXs, 2},
    {"sm", &LayoutTokens::spacingSm, 4},
    {"md", &LayoutTokens::spacingMd, 8},
    {"lg", &LayoutTokens::spacingLg, 12},
    {"xl", &LayoutTokens::spacingXl, 16},
    {"xxl", &LayoutTokens::spacingXxl, 24},
    {"ref-width", &LayoutTokens::refWidth, 1200},
    {"ref-height", &LayoutTokens::refHeight, 700},
    {"min-h-scale", &LayoutTokens::minHScale, 0.5f},
    {"max-h-scale", &LayoutTokens::maxHScale, 1.5f},
    {"min-v-scale", &LayoutTokens::minVScale, 0.5f},
    {"max-v-scale", &LayoutTokens::maxVScale, 1.4f},
    {"min-density", &LayoutTokens::minDensity, 0.6f},
    {"max-density", &LayoutTokens::maxDensity, 1.2f},
    {"compact-width", &LayoutTokens::compactWidth, 500},
    {"compact-height", &LayoutTokens::compactHeight, 450},
    {"expanded-width", &LayoutTokens::expandedWidth, 900},
    {"expanded-height", &LayoutTokens::expandedHeight, 750},
    {"glass-rounding", &LayoutTokens::glassRounding, 8},
    {"card-inner-padding", &LayoutTokens::cardInnerPadding, 12},
    {"card-gap", &LayoutTokens::cardGap, 8},
};

// Keys without a hyphen go inside the spacing-tokens inline table and all others under
// [responsive]. For example, "md" is a spacing key and "ref-width" is a responsive one.
bool isSpacing(const TokenCase& c) { return std::string(c.name).find('-') == std::string::npos; }

// A schema with neither spacing nor responsive entries must give every fallback.
TEST_F(LayoutTokensTest, EmptySchemaGivesEveryFallback) {
    UISchema schema;
    load(schema, "[theme]\nname = \"x\"\n");
    Layout::refreshTokens(schema, 1.0f, 1.0f);
    for (const TokenCase& c : kCases) EXPECT_FLOAT_EQ(*c.field, c.fallback) << c.name;
}

TEST_F(LayoutTokensTest, SchemaValuesZeroAndTextValues) {
    // Each token gets fallback + 100; every third is 0, every fifth a text.
    std::string spacing = "spacing-tokens = { ";
    std::string responsive = "[responsive]\n";
    std::vector<float> expected;
    int i = 0;
    for (const TokenCase& c : kCases) {
        std::string value;
        float want;
        // The text case is tested first, so index 14, which is both fifth and third, gets text and
        // falls back. Index 2 gets "0.0" and keeps 0, so zero is a real value and not a missing
        // one.
        if (i % 5 == 4) {
            value = "\"big\"";
            want = c.fallback;
        } else if (i % 3 == 2) {
            value = "0.0";
            want = 0.0f;
        } else {
            want = c.fallback + 100.0f;
            // to_string writes six decimals, for example "102.000000" for xs, whose fallback is 2.
            value = std::to_string(want);
        }
        expected.push_back(want);
        if (isSpacing(c)) {
            // The comma test uses the overall index, so this relies on the spacing keys coming
            // first in kCases, with index 0 opening the table.
            spacing += std::string(i ? ", " : "") + c.name + " = " + value;
        } else {
            responsive += std::string(c.name) + " = " + value + "\n";
        }
        ++i;
    }
    spacing += " }\n";
    UISchema schema;
    load(schema, spacing + responsive);
    Layout::refreshTokens(schema, 1.0f, 1.0f);
    i = 0;
    for (const TokenCase& c : kCases) EXPECT_FLOAT_EQ(*c.field, expected[i++]) << c.name;
}

TEST_F(LayoutTokensTest, BuiltinSchemaValues) {
    UISchema schema;
    load(schema, std::string(builtinUiSchemaText()));
    Layout::refreshTokens(schema, 1.0f, 1.0f);
    // The built-in heights differ from their fallbacks, so these values show the schema was read,
    // not the defaults.
    EXPECT_FLOAT_EQ(LayoutTokens::refHeight, 650.0f);
    EXPECT_FLOAT_EQ(LayoutTokens::compactHeight, 400.0f);
    EXPECT_FLOAT_EQ(LayoutTokens::expandedHeight, 700.0f);
    EXPECT_FLOAT_EQ(LayoutTokens::refWidth, 1200.0f);
    EXPECT_FLOAT_EQ(LayoutTokens::spacingXxl, 24.0f);
    EXPECT_FLOAT_EQ(LayoutTokens::cardInnerPadding, 12.0f);
    EXPECT_FLOAT_EQ(Layout::body2Size(schema), schema.get("fonts", "body2").size);
}

// A repeat call with the same generation and scales reads nothing, which the -5 marker shows. A
// new user scale, a new display scale with the same product, or a new schema generation each cause
// a fresh read.
TEST_F(LayoutTokensTest, RefreshOnlyWhenSomethingChanged) {
    UISchema schema;
    load(schema, "[responsive]\ncard-gap = 9.0\n");
    Layout::refreshTokens(schema, 1.0f, 1.0f);
    EXPECT_EQ(LayoutTokens::schemaGeneration, schema.generation());
    EXPECT_FLOAT_EQ(LayoutTokens::effectiveScale, 1.0f);

    LayoutTokens::cardGap = -5.0f;  // marker: survives a refresh that reads nothing
    Layout::refreshTokens(schema, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(LayoutTokens::cardGap, -5.0f);

    Layout::refreshTokens(schema, 1.0f, 1.25f);  // only the user font scale moved
    EXPECT_FLOAT_EQ(LayoutTokens::cardGap, 9.0f);
    EXPECT_FLOAT_EQ(LayoutTokens::effectiveScale, 1.25f);

    LayoutTokens::cardGap = -5.0f;
    Layout::refreshTokens(schema, 2.0f, 0.625f);  // same product, new display scale
    EXPECT_FLOAT_EQ(LayoutTokens::cardGap, 9.0f);
    EXPECT_FLOAT_EQ(LayoutTokens::dpiScale, 2.0f);

    LayoutTokens::cardGap = -5.0f;
    // Loading again into the same UISchema object gives a new generation, which alone triggers the
    // read here.
    load(schema, "[responsive]\ncard-gap = 10.0\n");  // a new generation
    Layout::refreshTokens(schema, 2.0f, 0.625f);
    EXPECT_FLOAT_EQ(LayoutTokens::cardGap, 10.0f);
}

TEST_F(LayoutTokensTest, ProcessWideRefreshReadsTypographyAndFontScale) {
    Typography::instance().dpiScale = 1.5f;
    userFontScale = 1.2f;
    // The no-argument form takes its display scale from Typography and its user scale from
    // userFontScale, and stores their product as the effective scale.
    Layout::refreshTokens();
    EXPECT_FLOAT_EQ(LayoutTokens::dpiScale, 1.5f);
    EXPECT_FLOAT_EQ(LayoutTokens::effectiveScale, 1.5f * 1.2f);
    EXPECT_FLOAT_EQ(Layout::currentEffectiveScale(), 1.5f * 1.2f);
}

struct DensityCase {
    float dpi, userScale, height, expected;  // expected before the effective scale
};

// The table fits clamp(height / (ref-height × display scale), min, max) × display scale × user
// scale. For example, display scale 2 and height 800 give 800 / 1000 = 0.8, then 0.8 × 2 = 1.6.
TEST_F(LayoutTokensTest, DensityFollowsHeightBetweenItsClamps) {
    UISchema schema;
    load(schema, "[responsive]\nref-height = 500.0\n");
    const DensityCase table[] = {
        {1.0f, 1.0f, 0.0f, 0.6f},      // empty window: min density
        {1.0f, 1.0f, 250.0f, 0.6f},    // 0.5 is below the minimum
        {1.0f, 1.0f, 400.0f, 0.8f},    // in range
        {1.0f, 1.0f, 500.0f, 1.0f},    //
        {1.0f, 1.0f, 5000.0f, 1.2f},   // very tall: max density
        {2.0f, 1.0f, 800.0f, 0.8f},    // the reference grows with the display scale
        {1.0f, 1.5f, 400.0f, 0.8f},    // the user font scale does not move d
        {2.0f, 1.25f, 100000.f, 1.2f},
    };
    for (const DensityCase& c : table) {
        Layout::refreshTokens(schema, c.dpi, c.userScale);
        EXPECT_NEAR(Layout::densityScale(c.height), c.expected * c.dpi * c.userScale, 1e-5f)
            << c.dpi << " " << c.userScale << " " << c.height;
    }
}

// The expected values fit clamp(size / (reference × display scale)) × effective scale. At display
// scale 2 and user scale 1.5, hScale(2400) is 2400 / 2400 = 1.0, times 3.0.
TEST_F(LayoutTokensTest, HorizontalAndVerticalScales) {
    UISchema schema;
    load(schema, "[theme]\nname = \"x\"\n");  // fallbacks: 1200 x 700, h 0.5..1.5, v 0.5..1.4
    Layout::refreshTokens(schema, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(Layout::hScale(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(Layout::hScale(900.0f), 0.75f);
    EXPECT_FLOAT_EQ(Layout::hScale(3000.0f), 1.5f);
    EXPECT_FLOAT_EQ(Layout::vScale(350.0f), 0.5f);
    EXPECT_FLOAT_EQ(Layout::vScale(700.0f), 1.0f);
    EXPECT_FLOAT_EQ(Layout::vScale(7000.0f), 1.4f);
    Layout::refreshTokens(schema, 2.0f, 1.5f);
    EXPECT_FLOAT_EQ(Layout::hScale(2400.0f), 1.0f * 3.0f);
    EXPECT_FLOAT_EQ(Layout::vScale(0.0f), 0.5f * 3.0f);
}

// With a zero reference, densityScale(0) must come out as 1, not the NaN of 0/0.
TEST_F(LayoutTokensTest, NonPositiveReferenceNeverGivesNaN) {
    UISchema schema;
    load(schema, "[responsive]\nref-height = 0.0\nref-width = 0.0\n");
    Layout::refreshTokens(schema, 1.0f, 1.0f);
    EXPECT_FALSE(std::isnan(Layout::densityScale(0.0f)));
    EXPECT_FALSE(std::isnan(Layout::hScale(0.0f)));
    EXPECT_FLOAT_EQ(Layout::densityScale(0.0f), 1.0f);
}

// The rows fit this rule: tier 0 if either side is below its compact threshold, tier 2 only if
// both sides are strictly above their expanded thresholds, and tier 1 otherwise. Every threshold
// is multiplied by the effective scale, so at user scale 1.5 the expanded size is 1350 x 1125.
TEST_F(LayoutTokensTest, SizeTiersUseScaledThresholds) {
    UISchema schema;
    load(schema, "[theme]\nname = \"x\"\n");  // compact 500 x 450, expanded 900 x 750
    struct Case {
        float userScale, w, h;
        int tier;
    } table[] = {
        {1.0f, 499, 800, 0}, {1.0f, 800, 449, 0}, {1.0f, 500, 450, 1}, {1.0f, 900, 800, 1},
        {1.0f, 901, 751, 2}, {1.0f, 2000, 750, 1}, {1.5f, 700, 800, 0},  // 500 x 1.5 = 750
        {1.5f, 1400, 1200, 2}, {1.5f, 1300, 1200, 1},
    };
    for (const Case& c : table) {
        Layout::refreshTokens(schema, 1.0f, c.userScale);
        EXPECT_EQ(Layout::sizeTier(c.w, c.h), c.tier) << c.userScale << " " << c.w << "x" << c.h;
    }
}

// Card metrics multiply the stored token by the current dpiScale × userFontScale, not by the scale
// seen at refresh: 10 × 2 × 1.5 = 30.
TEST_F(LayoutTokensTest, CardMetricsReadTheScaleAfresh) {
    UISchema schema;
    load(schema, "[responsive]\nglass-rounding = 10.0\ncard-inner-padding = 14.0\ncard-gap = 6.0\n");
    Layout::refreshTokens(schema, 1.0f, 1.0f);
    Typography::instance().dpiScale = 2.0f;
    userFontScale = 1.5f;
    EXPECT_FLOAT_EQ(Layout::glassRounding(), 30.0f);
    EXPECT_FLOAT_EQ(Layout::cardInnerPadding(), 42.0f);
    EXPECT_FLOAT_EQ(Layout::cardGap(), 18.0f);
}

TEST_F(LayoutTokensTest, Body2SizeFallsBackToTwelve) {
    UISchema schema;
    load(schema, "[fonts]\nh1 = 20.0\n");
    // The schema has a [fonts] section but no body2, so the value is 12.
    EXPECT_FLOAT_EQ(Layout::body2Size(schema), 12.0f);
    load(schema, "[fonts]\nbody2 = 13.0\n");
    EXPECT_FLOAT_EQ(Layout::body2Size(schema), 13.0f);
}

// Without an argument, densityScale uses the current window's available content height. The wide
// 0.1..2.0 clamps keep a 500-high window unclamped, so the result is simply avail / 1000.
TEST_F(LayoutTokensTest, DensityOfTheCurrentWindow) {
    test::ImGuiHarness imgui;
    UISchema schema;
    load(schema, "[responsive]\nref-height = 1000.0\nmin-density = 0.1\nmax-density = 2.0\n");
    Layout::refreshTokens(schema, 1.0f, 1.0f);
    float density = 0.0f, avail = 0.0f;
    imgui.runFrame([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 500));
        ImGui::Begin("w");
        avail = ImGui::GetContentRegionAvail().y;
        density = Layout::densityScale();
        ImGui::End();
    });
    EXPECT_GT(avail, 0.0f);
    EXPECT_FLOAT_EQ(density, avail / 1000.0f);
}

}  // namespace
}  // namespace quorvex::ui
