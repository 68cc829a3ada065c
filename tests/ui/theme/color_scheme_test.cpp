/*
 * Tests the shared colour scheme record and the colour helpers built around it: the dark flag
 * derived from the background, the built-in schemes and their role order, filling in missing
 * roles, blending, luminance, elevation overlays, and parsing and formatting colour strings. The
 * TEST_F cases reset the global scheme and translucency state before and after each test, so they
 * do not depend on run order. The ColorHelpers cases use only the helper functions and the
 * built-in schemes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ui/theme/color_scheme.h"

namespace quorvex::ui {
namespace {

// #RRGGBB with an alpha, in ImU32 packing.
constexpr ImU32 rgb(unsigned hex, unsigned alpha = 255) {
    // The shifts pull out the red, green and blue bytes, so 0xF64740 gives 0xF6, 0x47 and 0x40,
    // and IM_COL32 packs them with the alpha.
    return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, alpha);
}

// Comparing formatted strings makes a failing check print readable 0xRRGGBBAA text, and forcing
// the alpha keeps colours that differ only in alpha apart.
std::string hex(ImU32 c) { return FormatColorString(c, true); }

class ColorSchemeTest : public ::testing::Test {
protected:
    void SetUp() override { detail::ResetColorSchemeState(); }
    void TearDown() override { detail::ResetColorSchemeState(); }
};

TEST_F(ColorSchemeTest, FirstUseInstallsQuorvexDark) {
    EXPECT_TRUE(IsDarkTheme());
    EXPECT_EQ(GetColorScheme().primary, rgb(0xF64740));
    EXPECT_FALSE(IsWindowTranslucent());
}

// A write through the returned reference shows up on the next call, so the function hands back the
// same stored record each time.
TEST_F(ColorSchemeTest, GetColorSchemeReturnsTheOneRecord) {
    ColorScheme& a = GetColorScheme();
    a.warning = rgb(0x123456);
    EXPECT_EQ(&a, &GetColorScheme());
    EXPECT_EQ(GetColorScheme().warning, rgb(0x123456));
}

// The cut-off falls between 0x7F and 0x80 per channel: 127/255 is about 0.498 (dark) and 128/255
// is about 0.502 (light).
TEST_F(ColorSchemeTest, DarkFlagFollowsBackgroundLuma) {
    struct Case {
        unsigned background;
        bool dark;
    };
    // #808080 has a luma of 0.502: light.
    const Case cases[] = {{0xFFFFFF, false}, {0x121420, true}, {0x808080, false}, {0x7F7F7F, true}};
    for (const Case& c : cases) {
        ColorScheme s = QuorvexColorScheme();
        s.background = rgb(c.background);
        // SetColorScheme stores the record and recomputes the dark flag from its background.
        SetColorScheme(s);
        EXPECT_EQ(IsDarkTheme(), c.dark) << std::hex << c.background;
        EXPECT_EQ(GetColorScheme().background, rgb(c.background));
    }
}

TEST_F(ColorSchemeTest, BuiltInSchemesShareStatusColours) {
    for (const ColorScheme* s : {&QuorvexColorScheme(), &DarkColorScheme(), &LightColorScheme()}) {
        EXPECT_EQ(s->error, rgb(0xF64740));
        EXPECT_EQ(s->onError, rgb(0xFFFFFF));
        EXPECT_EQ(s->success, rgb(0xBFD1E5));
        EXPECT_EQ(s->onSuccess, rgb(0x121420));
        EXPECT_EQ(s->warning, rgb(0xF64740));
        EXPECT_EQ(s->onWarning, rgb(0xFFFFFF));
        EXPECT_EQ(s->scrim, rgb(0x000000, 128));
    }
    EXPECT_EQ(QuorvexColorScheme().onSurfaceMedium, rgb(0xE2EDF8, 179));
    EXPECT_EQ(DarkColorScheme().primary, rgb(0xBB86FC));
    EXPECT_EQ(LightColorScheme().onSurfaceMedium, rgb(0x000000, 153));
    EXPECT_EQ(LightColorScheme().surfaceVariant, rgb(0xF5F5F5));
}

// Index 21 shows that a role can lack a key, and 29, one past the last role checked, also gives
// nullptr.
TEST_F(ColorSchemeTest, RolesAreIndexedInPaletteOrder) {
    const ColorScheme& q = QuorvexColorScheme();
    EXPECT_EQ(q.role(0), q.primary);
    EXPECT_EQ(q.role(6), q.background);
    EXPECT_EQ(q.role(28), q.scrim);
    EXPECT_STREQ(ColorSchemePaletteKey(0), "--primary");
    EXPECT_STREQ(ColorSchemePaletteKey(13), "--on-surface-medium");
    EXPECT_EQ(ColorSchemePaletteKey(21), nullptr);  // hover overlay
    EXPECT_STREQ(ColorSchemePaletteKey(28), "--scrim");
    EXPECT_EQ(ColorSchemePaletteKey(29), nullptr);
}

// The expected values match blending toward white or black and then truncating each channel.
// Lightening 0x80 by 0.5 gives 128 + 127 * 0.5 = 191.5, so 0xBF. Darkening 0xD3 by 0.2 gives
// 168.8, so 0xA8. LerpColor keeps the first colour's alpha.
TEST(ColorHelpers, BlendExamples) {
    struct Case {
        const char* what;
        ImU32 got;
        ImU32 want;
    };
    const Case cases[] = {
        {"lighten 808080 .5", LightenColor(rgb(0x808080), 0.5f), rgb(0xBFBFBF)},
        {"darken 808080 .5", DarkenColor(rgb(0x808080), 0.5f), rgb(0x404040)},
        {"lighten 000000 .05", LightenColor(rgb(0x000000), 0.05f), rgb(0x0C0C0C)},
        {"darken D32F2F .2", DarkenColor(rgb(0xD32F2F), 0.2f), rgb(0xA82525)},
        {"lighten D32F2F .3", LightenColor(rgb(0xD32F2F), 0.3f), rgb(0xE06D6D)},
        {"lerp black white .5", LerpColor(rgb(0x000000), rgb(0xFFFFFF, 0), 0.5f), rgb(0x7F7F7F)},
        {"lerp keeps a's alpha", LerpColor(rgb(0x000000, 40), rgb(0xFFFFFF), 1.0f), rgb(0xFFFFFF, 40)},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(c.got), hex(c.want)) << c.what;
}

// ASSERT stops at the first bad alpha, so a broken blend reports one failure instead of 256.
TEST(ColorHelpers, BlendKeepsAlphaAndZeroIsIdentity) {
    for (unsigned a = 0; a <= 255; ++a) {
        const ImU32 c = rgb(0x3A7BD5, a);
        ASSERT_EQ(LightenColor(c, 0.37f) >> IM_COL32_A_SHIFT, a);
        ASSERT_EQ(DarkenColor(c, 0.61f) >> IM_COL32_A_SHIFT, a);
        ASSERT_EQ(LightenColor(c, 0.0f), c);
        ASSERT_EQ(DarkenColor(c, 0.0f), c);
    }
}

TEST(ColorHelpers, RelativeLuminance) {
    EXPECT_FLOAT_EQ(RelativeLuminance(rgb(0xFFFFFF)), 1.0f);
    EXPECT_FLOAT_EQ(RelativeLuminance(rgb(0x000000)), 0.0f);
    EXPECT_NEAR(RelativeLuminance(rgb(0xFF0000)), 0.2126f, 1e-5f);
    // This is the sRGB-linearised channel, ((128/255 + 0.055) / 1.055)^2.4.
    EXPECT_NEAR(RelativeLuminance(rgb(0x808080)), 0.2158605f, 1e-5f);
}

// The dark primary variants match the blend cases above: darken by 0.2 gives 0xA82525 and lighten
// by 0.3 gives 0xE06D6D. The given roles come back unchanged.
TEST_F(ColorSchemeTest, CompleteDerivesMissingRolesForDarkTheme) {
    ColorScheme s;
    s.primary = rgb(0xD32F2F);
    s.background = rgb(0x0C0606);
    CompleteColorScheme(s, true);
    EXPECT_EQ(hex(s.primaryVariant), hex(rgb(0xA82525)));
    EXPECT_EQ(hex(s.primaryLight), hex(rgb(0xE06D6D)));
    EXPECT_EQ(hex(s.secondary), hex(rgb(0x03DAC6)));
    // Variants of secondary come from its completed value.
    EXPECT_EQ(hex(s.secondaryVariant), hex(DarkenColor(rgb(0x03DAC6), 0.2f)));
    EXPECT_EQ(hex(s.surface), hex(rgb(0x181212)));
    EXPECT_EQ(hex(s.surfaceVariant), hex(rgb(0x241E1E)));
    EXPECT_EQ(hex(s.onSurfaceMedium), hex(rgb(0xFFFFFF, 179)));
    EXPECT_EQ(hex(s.error), hex(rgb(0xCF6679)));
    EXPECT_EQ(hex(s.onWarning), hex(rgb(0x000000)));
    EXPECT_EQ(hex(s.scrim), hex(rgb(0x000000, 128)));
    EXPECT_EQ(s.primary, rgb(0xD32F2F));
    EXPECT_EQ(s.background, rgb(0x0C0606));
}

// The light branch uses other amounts: darken by 0.15 and lighten by 0.4.
TEST_F(ColorSchemeTest, CompleteDerivesMissingRolesForLightTheme) {
    ColorScheme s;
    s.primary = rgb(0x6200EE);
    s.background = rgb(0xFAFAFA);
    CompleteColorScheme(s, false);
    EXPECT_EQ(hex(s.primaryVariant), hex(DarkenColor(rgb(0x6200EE), 0.15f)));
    EXPECT_EQ(hex(s.primaryLight), hex(LightenColor(rgb(0x6200EE), 0.4f)));
    EXPECT_EQ(hex(s.surface), hex(rgb(0xFFFFFF)));
    EXPECT_EQ(hex(s.surfaceVariant), hex(DarkenColor(rgb(0xFAFAFA), 0.02f)));
    EXPECT_EQ(hex(s.onSurface), hex(rgb(0x000000)));
    EXPECT_EQ(hex(s.onSurfaceMedium), hex(rgb(0x000000, 179)));
    EXPECT_EQ(hex(s.error), hex(rgb(0xB00020)));
    EXPECT_EQ(hex(s.onSuccess), hex(rgb(0xFFFFFF)));
    EXPECT_EQ(hex(s.warning), hex(rgb(0xFF9800)));
    EXPECT_EQ(hex(s.hoverOverlay), hex(rgb(0x000000, 10)));
}

// Any non-zero value counts as given, even black at alpha 1, so completing a full built-in scheme
// changes no role.
TEST_F(ColorSchemeTest, CompleteLeavesGivenRolesAlone) {
    ColorScheme s = QuorvexColorScheme();
    s.outline = rgb(0x000000, 1);  // nearly invisible, but given
    const ColorScheme before = s;
    CompleteColorScheme(s, true);
    for (int i = 0; i < ColorScheme::kRoleCount; ++i) EXPECT_EQ(s.role(i), before.role(i)) << i;

    // Transparent black counts as not given.
    ColorScheme t = QuorvexColorScheme();
    t.divider = 0;
    CompleteColorScheme(t, true);
    EXPECT_EQ(t.divider, rgb(0xFFFFFF, 31));
}

// Heights at or below 0 give no overlay, and 30 gives the same 0.16 as 24.
TEST(ColorHelpers, ElevationTable) {
    EXPECT_FLOAT_EQ(ElevationOverlayAlpha(-1), 0.0f);
    EXPECT_FLOAT_EQ(ElevationOverlayAlpha(0), 0.0f);
    EXPECT_FLOAT_EQ(ElevationOverlayAlpha(1), 0.05f);
    EXPECT_FLOAT_EQ(ElevationOverlayAlpha(7), 0.115f);
    EXPECT_FLOAT_EQ(ElevationOverlayAlpha(15), 0.14f);
    EXPECT_FLOAT_EQ(ElevationOverlayAlpha(16), 0.15f);
    EXPECT_FLOAT_EQ(ElevationOverlayAlpha(24), 0.16f);
    EXPECT_FLOAT_EQ(ElevationOverlayAlpha(30), 0.16f);
}

TEST(ColorHelpers, SurfaceAtElevation) {
    const ColorScheme& q = QuorvexColorScheme();
    EXPECT_EQ(SurfaceAtElevation(q, 0), q.surface);
    EXPECT_EQ(SurfaceAtElevation(q, -3), q.surface);
    EXPECT_EQ(SurfaceAtElevation(q, 1), LightenColor(q.surface, 0.05f));
    EXPECT_EQ(SurfaceAtElevation(q, 30), LightenColor(q.surface, 0.16f));
    EXPECT_EQ(SurfaceAtElevation(q, 30), SurfaceAtElevation(q, 24));
}

// Accepted forms are 6 or 8 hex digits, either bare or after #, 0x or 0X; rgba() with a 0 to 1
// alpha (0.5 gives 127); and lowercase transparent. The sentinel checks that a rejected string
// leaves out untouched.
TEST(ColorHelpers, ParseColorString) {
    struct Case {
        const char* text;
        bool ok;
        ImU32 want;
    };
    const Case cases[] = {
        {"#f64740", true, rgb(0xF64740)},
        {"#F6474080", true, rgb(0xF64740, 128)},
        {"0XF6474080", true, rgb(0xF64740, 128)},
        {"0xF64740", true, rgb(0xF64740)},
        {"F64740", true, rgb(0xF64740)},
        {"rgba(246, 71, 64, 0.5)", true, rgb(0xF64740, 127)},
        {"transparent", true, 0},
        {"#F6474", false, 0},
        {"#GG4740", false, 0},
        {"", false, 0},
        {"0x", false, 0},
        {"Transparent", false, 0},
    };
    for (const Case& c : cases) {
        ImU32 out = 0xDEADBEEF;
        EXPECT_EQ(ParseColorString(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.want : 0xDEADBEEF) << c.text;
    }
}

// The alpha byte is written only when forced or below 255, so the text is at most 10 characters
// long, and every form parses back to the same colour.
TEST(ColorHelpers, FormatColorStringRoundTrips) {
    EXPECT_EQ(FormatColorString(rgb(0xF64740), false), "0xF64740");
    EXPECT_EQ(FormatColorString(rgb(0xF64740), true), "0xF64740FF");
    EXPECT_EQ(FormatColorString(rgb(0xF64740, 128), false), "0xF6474080");
    for (ImU32 c : {rgb(0xF64740), rgb(0x000000, 0), rgb(0x0A0B0C, 1), rgb(0xFFFFFF, 254)}) {
        for (bool force : {false, true}) {
            const std::string text = FormatColorString(c, force);
            EXPECT_LE(text.size(), 10u);
            ImU32 back = 0;
            ASSERT_TRUE(ParseColorString(text, back)) << text;
            EXPECT_EQ(back, c) << text;
        }
    }
}

TEST_F(ColorSchemeTest, TranslucentFlag) {
    SetWindowTranslucent(true);
    EXPECT_TRUE(IsWindowTranslucent());
    SetWindowTranslucent(false);
    EXPECT_FALSE(IsWindowTranslucent());
}

}  // namespace
}  // namespace quorvex::ui
