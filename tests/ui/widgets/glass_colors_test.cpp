// Colour and alpha rules of the glass family: the inline background, its
// light test, the readable error colour, the contrast wash and the cutout's
// light weight.
#include <gtest/gtest.h>

#include <ostream>

#include "widget_test_util.h"

namespace {

using namespace quorvex;
using quorvex::test::resetWidgetGlobals;

// Starts from the dark scheme and overrides only the background and error colours, so every other
// field keeps its dark value. The default error is the opaque red used by the first ReadableError
// row.
void installBackground(ImU32 background, ImU32 error = IM_COL32(255, 0, 0, 255)) {
    ui::ColorScheme s = ui::DarkColorScheme();
    s.background = background;
    s.error = error;
    ui::SetColorScheme(s);
}

class GlassColors : public ::testing::Test {
protected:
    // Clears the widget globals before each test, so a scheme, translucency flag or schema left by
    // an earlier test can't change these results.
    void SetUp() override { resetWidgetGlobals(); }
};

TEST_F(GlassColors, InlineBackgroundKeepsAlphaOnOpaqueWindows) {
    installBackground(IM_COL32(18, 20, 32, 200));
    // On an opaque window the scheme background comes back unchanged, alpha 200 included; it is
    // not forced to 255.
    EXPECT_EQ(ui::inlineBackgroundColor(), IM_COL32(18, 20, 32, 200));
}

TEST_F(GlassColors, InlineBackgroundTakesSchemaAlphaOnTranslucentWindows) {
    installBackground(IM_COL32(18, 20, 32, 255));
    ui::SetWindowTranslucent(true);
    // The built-in schema gives 0.28: 71.4 truncated.
    EXPECT_EQ(ui::inlineBackgroundColor(), IM_COL32(18, 20, 32, 71));

    // A schema holding only a theme name gives alpha 76 here, so the translucent alpha is read
    // from the loaded schema rather than fixed.
    resetWidgetGlobals("[theme]\nname = \"Bare\"\n");
    installBackground(IM_COL32(18, 20, 32, 255));
    ui::SetWindowTranslucent(true);
    EXPECT_EQ(ui::inlineBackgroundColor(), IM_COL32(18, 20, 32, 76));

    // An explicit 0.0 is honoured and makes the inline background fully transparent.
    resetWidgetGlobals("[backdrop]\nbackground-inline-alpha = 0.0\n");
    installBackground(IM_COL32(18, 20, 32, 255));
    ui::SetWindowTranslucent(true);
    EXPECT_EQ(ui::inlineBackgroundColor(), IM_COL32(18, 20, 32, 0));
}

struct LightCase {
    ImU32 background;
    bool light;
};

void PrintTo(const LightCase& c, std::ostream* os) { *os << std::hex << c.background; }

class InlineLight : public GlassColors, public ::testing::WithParamInterface<LightCase> {};

TEST_P(InlineLight, LumaAboveHalfIsLight) {
    installBackground(GetParam().background);
    EXPECT_EQ(ui::isInlineBackgroundLight(), GetParam().light);
    ui::SetWindowTranslucent(true);  // alpha is ignored
    EXPECT_EQ(ui::isInlineBackgroundLight(), GetParam().light);
}

// The grey rows bracket the threshold: 128/255 is 0.502 and 127/255 is 0.498. The last row has
// alpha 0 and still counts as light.
INSTANTIATE_TEST_SUITE_P(Table, InlineLight, ::testing::Values(
    LightCase{IM_COL32(255, 255, 255, 255), true},
    LightCase{IM_COL32(0x12, 0x14, 0x20, 255), false},
    LightCase{IM_COL32(0x80, 0x80, 0x80, 255), true},   // luma 0.502
    LightCase{IM_COL32(0x7F, 0x7F, 0x7F, 255), false},  // luma 0.498
    LightCase{IM_COL32(0, 255, 0, 0), true}));

struct ErrorCase {
    ImU32 background;
    ImU32 error;
    ImU32 readable;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << std::hex << c.background << "_" << c.error; }

class ReadableError : public GlassColors, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ReadableError, LiftsTowardWhiteOnDark) {
    installBackground(GetParam().background, GetParam().error);
    EXPECT_EQ(ui::readableErrorColor(), GetParam().readable);
}

// On the dark background every row moves each channel 35% of the way to 255, truncated, and keeps
// alpha: green 200 becomes 200 + 0.35 × 55 = 219. On the light background the error colour is
// returned unchanged.
INSTANTIATE_TEST_SUITE_P(Table, ReadableError, ::testing::Values(
    ErrorCase{IM_COL32(18, 20, 32, 255), IM_COL32(255, 0, 0, 255), IM_COL32(255, 89, 89, 255)},
    ErrorCase{IM_COL32(18, 20, 32, 255), IM_COL32(100, 200, 0, 0x80), IM_COL32(154, 219, 89, 0x80)},
    ErrorCase{IM_COL32(250, 250, 250, 255), IM_COL32(255, 0, 0, 255), IM_COL32(255, 0, 0, 255)}));

// The wash is white over a dark background and black over a light one, and the requested alpha is
// clamped into 0..255: 300 gives 255 and -5 gives 0.
TEST_F(GlassColors, ContrastOverlayIsBlackOnLightWhiteOnDark) {
    installBackground(IM_COL32(18, 20, 32, 255));
    EXPECT_EQ(ui::contrastOverlayColor(40), IM_COL32(255, 255, 255, 40));
    EXPECT_EQ(ui::contrastOverlayColor(300), IM_COL32(255, 255, 255, 255));
    EXPECT_EQ(ui::contrastOverlayColor(-5), IM_COL32(255, 255, 255, 0));
    installBackground(IM_COL32(240, 240, 240, 255));
    EXPECT_EQ(ui::contrastOverlayColor(40), IM_COL32(0, 0, 0, 40));
}

TEST(CutoutLight, WeightRunsFromTopLeftToBottomRight) {
    const float cx = 50, cy = 20, w = 100, h = 40;
    // At the top-left corner the offsets are half the width and half the height, and 1.2072 is 0.5
    // plus 1/√2. The bottom-right corner mirrors it at 0.5 minus 1/√2, so the weight leaves 0..1
    // at the corners.
    EXPECT_NEAR(ui::CutoutLightWeight(0, 0, cx, cy, w, h), 1.2072f, 1e-4f);
    EXPECT_NEAR(ui::CutoutLightWeight(100, 40, cx, cy, w, h), -0.2072f, 1e-4f);
    EXPECT_FLOAT_EQ(ui::CutoutLightWeight(cx, cy, cx, cy, w, h), 0.5f);
    // The other two corners sit on the middle line.
    EXPECT_NEAR(ui::CutoutLightWeight(100, 0, cx, cy, w, h), 0.5f, 1e-6f);
    EXPECT_NEAR(ui::CutoutLightWeight(0, 40, cx, cy, w, h), 0.5f, 1e-6f);
}

}  // namespace
