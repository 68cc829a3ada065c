// What the glass painters put into a draw list, in a headless ImGui: the
// solid path, the translucent layers, the seams to the blur back end and the
// theme effects, the button state layer, the cutout and the two scopes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "widget_test_util.h"

namespace {

using namespace quorvex;
using quorvex::test::alphaOf;
using quorvex::test::boundsOf;
using quorvex::test::drawIn;
using quorvex::test::Drawn;
using quorvex::test::ImGuiHarness;
using quorvex::test::resetWidgetGlobals;
using quorvex::test::visibleColors;
using quorvex::test::withAlpha;

// Dark test theme whose palette sets the colours the tests read back through palette(): fill alpha
// 0x20, border 0x40, noise tint 0x10 and text shadow 0x80.
constexpr const char* kPalette = R"toml(
[theme]
name = "Test"
dark = true
[theme.palette]
--glass-fill = "#FFFFFF20"
--glass-border = "#FFFFFF40"
--glass-noise-tint = "#FFFFFF10"
--text-shadow = "#00000080"
)toml";

// Records what the back-end seams were asked to do.
struct Calls {
    // Name of each hook call in the order it happened, so tests can check the sequence of blur,
    // noise and effect passes.
    std::vector<std::string> order;
    std::vector<ui::AcrylicMaterial> materials;
    std::vector<float> roundings;
    std::vector<ImU32> noiseColors;
    std::vector<ImVec2> noiseMin;
    // Default 1.0. FullUiOpacitySamplesNoBlur shows that at this value no blur is drawn, so blur
    // tests lower it.
    float uiOpacity = 1.0f;
    // Multiplier the noise hook reports. NoiseGrainIsInsetAndScaled shows 2.0 doubling the tint
    // alpha and 0 suppressing the noise call.
    float noise = 1.0f;
    // When false the blur back end reports itself unavailable and the painter falls back to the
    // glass fill.
    bool available = true;
    bool fxEnabled = true;
    bool fxSuppressed = false;
    bool lowSpec = false;
    // Bit static_cast<int>(effect) set means that effect is configured, as read by the configured
    // hook.
    unsigned configuredMask = 0;  // bit per ThemeEffect
};
// The hook lambdas capture nothing, so they reach the recorded state through this global. SetUp
// replaces it with a fresh Calls for each test.
Calls g_calls;

// Acrylic hooks that always report enabled, take availability, UI opacity and noise strength from
// g_calls, and record their draw calls instead of painting. Blur and noise therefore add no
// vertices to the draw list.
ui::AcrylicHooks recordingAcrylic() {
    ui::AcrylicHooks h;
    h.isEnabled = [] { return true; };
    h.isAvailable = [] { return g_calls.available; };
    h.uiOpacity = [] { return g_calls.uiOpacity; };
    h.noiseOpacity = [] { return g_calls.noise; };
    h.drawAcrylicRect = [](ImDrawList*, const ImVec2&, const ImVec2&, const ui::AcrylicMaterial& m, float r) {
        g_calls.order.push_back("acrylic");
        g_calls.materials.push_back(m);
        g_calls.roundings.push_back(r);
    };
    h.drawNoiseOverlay = [](ImDrawList*, const ImVec2& min, const ImVec2&, ImU32 c) {
        g_calls.order.push_back("noise");
        g_calls.noiseColors.push_back(c);
        g_calls.noiseMin.push_back(min);
    };
    return h;
}

// Theme-effect hooks driven by g_calls. Each draw hook only appends its name to the order list.
ui::ThemeEffectsHooks recordingEffects() {
    ui::ThemeEffectsHooks h;
    h.enabled = [] { return g_calls.fxEnabled; };
    h.suppressed = [] { return g_calls.fxSuppressed; };
    // Shifts the mask right by the effect's enum value and tests the low bit.
    h.configured = [](ui::ThemeEffect e) { return ((g_calls.configuredMask >> static_cast<int>(e)) & 1u) != 0; };
    h.lowSpecMode = [] { return g_calls.lowSpec; };
    h.drawRainbowBorder = [](ImDrawList*, const ImVec2&, const ImVec2&, float, float) {
        g_calls.order.push_back("rainbow");
    };
    h.drawShimmer = [](ImDrawList*, const ImVec2&, const ImVec2&, float) { g_calls.order.push_back("shimmer"); };
    h.drawSpecularGlare = [](ImDrawList*, const ImVec2&, const ImVec2&, float) { g_calls.order.push_back("glare"); };
    h.drawPanelEffects = [](ImDrawList*, const ImVec2&, const ImVec2&, float) { g_calls.order.push_back("panel"); };
    return h;
}

// Sets the low six bits, so every effect whose enum value is below 6 counts as configured.
constexpr unsigned kAllEffects = 0x3f;

class GlassDraw : public ::testing::Test {
protected:
    // Order matters: the recorder is cleared, the test palette is loaded, and then the dark scheme
    // is set so surface() has a known value.
    void SetUp() override {
        g_calls = Calls{};
        resetWidgetGlobals(kPalette);
        ui::SetColorScheme(ui::DarkColorScheme());
    }
    // Puts the hook and window globals back to their defaults so the recording hooks and
    // translucency don't carry over into later tests.
    void TearDown() override {
        ui::SetAcrylicHooks({});
        ui::SetThemeEffectsHooks({});
        ui::SetGlassOpaqueFrame(false);
        ui::SetWindowTranslucent(false);
    }

    // Paints one glass panel into a fresh draw list through the harness and returns what was
    // drawn; the default rectangle is 100,100 to 300,200.
    Drawn panel(const ui::GlassPanelSpec& spec, ImVec2 min = {100, 100}, ImVec2 max = {300, 200}) {
        return drawIn(h, [&](ImDrawList* dl) { ui::DrawGlassPanel(dl, min, max, spec); });
    }

    // Elevation-1 surface colour of the current scheme. It is the solid fill the painters use, and
    // tests find the panel by it.
    ImU32 surface() const { return ui::SurfaceAtElevation(ui::GetColorScheme(), 1); }
    // Resolves a var() reference against the loaded schema; 0 is the value when it doesn't
    // resolve.
    ImU32 palette(const char* var) const { return ui::UISchema::instance().resolveColor(var, 0); }

    ImGuiHarness h;
};

// --- solid path ---------------------------------------------------------------

enum class OpaqueReason { NotTranslucent, LowSpec, OverlayFrame };

class GlassOpaque : public GlassDraw, public ::testing::WithParamInterface<OpaqueReason> {};

TEST_P(GlassOpaque, FillsTheElevatedSurfaceAndNothingElse) {
    ui::SetAcrylicHooks(recordingAcrylic());
    g_calls.uiOpacity = 0.5f;
    g_calls.configuredMask = kAllEffects;
    ui::SetThemeEffectsHooks(recordingEffects());
    // Each reason reaches the solid path differently: a window that is not translucent, a
    // translucent window with low-spec mode on, or a translucent window with the opaque-frame flag
    // set.
    switch (GetParam()) {
        case OpaqueReason::NotTranslucent: break;
        case OpaqueReason::LowSpec:
            ui::SetWindowTranslucent(true);
            g_calls.lowSpec = true;
            break;
        case OpaqueReason::OverlayFrame:
            ui::SetWindowTranslucent(true);
            ui::SetGlassOpaqueFrame(true);
            break;
    }
    ui::GlassPanelSpec spec;
    // Zero rounding makes the fill a single quad of four vertices, which the size check below
    // relies on.
    spec.rounding = 0.0f;
    const Drawn d = panel(spec);
    EXPECT_EQ(visibleColors(d.verts), std::set<ImU32>{surface()});
    ASSERT_EQ(d.verts.size(), 4u);  // one plain rectangle, no border
    ImVec2 mn, mx;
    ASSERT_TRUE(boundsOf(d.verts, surface(), mn, mx));
    EXPECT_EQ(mn.x, 100.0f);
    EXPECT_EQ(mx.y, 200.0f);
    // Holds even though UI opacity is 0.5 and every effect is configured, so the solid path
    // ignores both.
    EXPECT_TRUE(g_calls.order.empty()) << "no blur, noise or effects on the solid path";
}

INSTANTIATE_TEST_SUITE_P(Reasons, GlassOpaque,
                         ::testing::Values(OpaqueReason::NotTranslucent, OpaqueReason::LowSpec,
                                           OpaqueReason::OverlayFrame));

class GlassShadow : public GlassDraw, public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(GlassShadow, LightPanelledThemesShadowBeforeTheSurface) {
    // Loads a theme that sets nothing but its name, so only the name decides whether the shadow is
    // drawn.
    resetWidgetGlobals(std::string("[theme]\nname = \"") + GetParam().first + "\"\n");
    ui::SetColorScheme(ui::LightColorScheme());
    const Drawn d = panel(ui::GlassPanelSpec{});
    std::set<int> shadowAlphas;
    // firstSurface starts past the end, so if no surface vertex exists the ordering check below
    // fails.
    std::size_t lastShadow = 0, firstSurface = d.verts.size();
    for (std::size_t i = 0; i < d.verts.size(); ++i) {
        const ImU32 c = d.verts[i].col;
        // A shadow vertex is recognised by RGB 50,53,58 with any non-zero alpha; the alpha mask is
        // cleared before comparing.
        if ((c & ~IM_COL32_A_MASK) == IM_COL32(50, 53, 58, 0) && alphaOf(c) > 0) {
            shadowAlphas.insert(alphaOf(c));
            lastShadow = i;
        }
        if (c == surface()) firstSurface = std::min(firstSurface, i);
    }
    if (!GetParam().second) {
        EXPECT_TRUE(shadowAlphas.empty());
        return;
    }
    // Six shadow rings with falling alphas, all drawn before the first surface vertex so the
    // surface covers them.
    EXPECT_EQ(shadowAlphas, (std::set<int>{34, 30, 21, 11, 5, 1}));
    EXPECT_LT(lastShadow, firstSurface);
}

// The match is case-sensitive: "Light" and "Marble" get the shadow, "light" doesn't, and neither
// does the dark "Test" theme.
INSTANTIATE_TEST_SUITE_P(Themes, GlassShadow,
                         ::testing::Values(std::make_pair("Light", true), std::make_pair("Marble", true),
                                           std::make_pair("light", false), std::make_pair("Test", false)));

// --- translucent path -------------------------------------------------------------

TEST_F(GlassDraw, WithoutBackEndTheSurfaceIsOpaqueAndTheBorderFull) {
    // With no acrylic hooks installed the translucent panel still draws an opaque surface, plus
    // the border at its palette colour and no glass fill.
    ui::SetWindowTranslucent(true);
    const Drawn d = panel(ui::GlassPanelSpec{});
    EXPECT_EQ(visibleColors(d.verts), (std::set<ImU32>{withAlpha(surface(), 255), palette("var(--glass-border)")}));
}

struct FillCase {
    int fillAlpha;
    int borderAlpha;
    int expectedFill;    // -1: no glass fill drawn
    int expectedBorder;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << "fill" << c.fillAlpha << "_border" << c.borderAlpha; }

class GlassFill : public GlassDraw, public ::testing::WithParamInterface<FillCase> {};

// Only uiOpacity is set on these hooks, so the glass fill is drawn and the surface takes alpha 255
// × 0.5 = 127.
TEST_P(GlassFill, StrengthsScaleThePaletteAlphas) {
    ui::SetWindowTranslucent(true);
    ui::AcrylicHooks hooks;
    hooks.uiOpacity = [] { return 0.5f; };
    ui::SetAcrylicHooks(hooks);
    ui::GlassPanelSpec spec;
    spec.fillAlpha = GetParam().fillAlpha;
    spec.borderAlpha = GetParam().borderAlpha;
    const auto colors = visibleColors(panel(spec).verts);

    // Fill strength 18 gives the palette's 0x20 and 36 doubles it, while 255 saturates at 255.
    // Border strength 30 gives 0x40, halved by opacity to 0x20; 255 is clamped to 255 before
    // halving, which gives 127.
    std::set<ImU32> expected{withAlpha(surface(), 127), withAlpha(palette("var(--glass-border)"), GetParam().expectedBorder)};
    // A fill strength of 0 draws no fill layer at all, not a transparent one.
    if (GetParam().expectedFill >= 0) expected.insert(withAlpha(palette("var(--glass-fill)"), GetParam().expectedFill));
    EXPECT_EQ(colors, expected);
}

// Palette fill alpha 0x20, border 0x40; UI opacity 0.5 halves the border.
INSTANTIATE_TEST_SUITE_P(Table, GlassFill, ::testing::Values(
    FillCase{18, 30, 0x20, 0x20},
    FillCase{36, 30, 0x40, 0x20},
    FillCase{0, 30, -1, 0x20},
    FillCase{255, 30, 255, 0x20},
    FillCase{18, 60, 0x20, 0x40},
    FillCase{18, 255, 0x20, 127}));

// With the back end ready and UI opacity 0.6, the surface alpha is 255 × 0.6 = 153. The blur takes
// its radius from theme material 2 and receives the panel's rounding, and the glass fill is left
// out.
TEST_F(GlassDraw, BlurReplacesTheFillWhenTheBackEndIsReady) {
    ui::SetWindowTranslucent(true);
    g_calls.uiOpacity = 0.6f;
    ui::SetAcrylicHooks(recordingAcrylic());
    ui::GlassPanelSpec spec;
    spec.rounding = 9.0f;
    const auto colors = visibleColors(panel(spec).verts);
    ASSERT_EQ(g_calls.materials.size(), 1u);
    EXPECT_EQ(g_calls.materials[0].blurRadius, ui::GetThemeMaterials()[2].blurRadius);
    EXPECT_EQ(g_calls.materials[0].absoluteRadius, ui::GetThemeMaterials()[2].absoluteRadius);
    EXPECT_EQ(g_calls.roundings[0], 9.0f);
    EXPECT_EQ(colors.count(palette("var(--glass-fill)")), 0u);
    EXPECT_EQ(colors.count(withAlpha(surface(), 153)), 1u);
    // Noise is drawn after the blur, on top of it.
    EXPECT_EQ((std::vector<std::string>{"acrylic", "noise"}), g_calls.order);
}

// An unavailable back end means no acrylic call, and the glass fill is drawn at its palette colour
// instead.
TEST_F(GlassDraw, UnavailableBlurFallsBackToTheGlassFill) {
    ui::SetWindowTranslucent(true);
    g_calls.uiOpacity = 0.6f;
    g_calls.available = false;
    ui::SetAcrylicHooks(recordingAcrylic());
    const auto colors = visibleColors(panel(ui::GlassPanelSpec{}).verts);
    EXPECT_TRUE(g_calls.materials.empty());
    EXPECT_EQ(colors.count(palette("var(--glass-fill)")), 1u);
}

// At full UI opacity the surface is opaque, so no blur is requested and only the surface and
// border remain.
TEST_F(GlassDraw, FullUiOpacitySamplesNoBlur) {
    ui::SetWindowTranslucent(true);
    g_calls.uiOpacity = 1.0f;
    ui::SetAcrylicHooks(recordingAcrylic());
    const auto colors = visibleColors(panel(ui::GlassPanelSpec{}).verts);
    EXPECT_TRUE(g_calls.materials.empty());
    EXPECT_EQ(colors, (std::set<ImU32>{withAlpha(surface(), 255), palette("var(--glass-border)")}));
}

// A noise strength of 2 doubles the tint alpha from 0x10 to 0x20. With rounding 10 the grain
// starts three pixels inside the panel's left edge at 100.
TEST_F(GlassDraw, NoiseGrainIsInsetAndScaled) {
    ui::SetWindowTranslucent(true);
    g_calls.noise = 2.0f;
    ui::SetAcrylicHooks(recordingAcrylic());
    ui::GlassPanelSpec spec;
    spec.rounding = 10.0f;
    panel(spec);
    ASSERT_EQ(g_calls.noiseColors.size(), 1u);
    EXPECT_EQ(g_calls.noiseColors[0], withAlpha(palette("var(--glass-noise-tint)"), 0x20));
    EXPECT_FLOAT_EQ(g_calls.noiseMin[0].x, 103.0f);

    // The recorder is reset before the second draw so the empty check sees only that call.
    g_calls = Calls{};
    g_calls.noise = 0.0f;
    panel(spec);
    EXPECT_TRUE(g_calls.noiseColors.empty());
}

struct EffectsCase {
    bool enabled;
    bool suppressed;
    unsigned configured;
    std::vector<std::string> calls;
};

void PrintTo(const EffectsCase& c, std::ostream* os) {
    *os << (c.enabled ? "on" : "off") << (c.suppressed ? "_suppressed" : "") << "_mask" << c.configured;
}

class GlassEffects : public GlassDraw, public ::testing::WithParamInterface<EffectsCase> {};

TEST_P(GlassEffects, RunInOrderAndHonourTheSuppressionFlag) {
    ui::SetWindowTranslucent(true);
    g_calls.fxEnabled = GetParam().enabled;
    g_calls.fxSuppressed = GetParam().suppressed;
    g_calls.configuredMask = GetParam().configured;
    ui::SetThemeEffectsHooks(recordingEffects());
    panel(ui::GlassPanelSpec{});
    EXPECT_EQ(g_calls.order, GetParam().calls);
}

// Enabled and unsuppressed effects run rainbow, shimmer, glare, then panel. Suppression removes
// all but the panel pass, and a disabled hook or an empty mask draws nothing. Under suppression
// the panel pass still runs with EmberRise configured but not with only Shimmer.
INSTANTIATE_TEST_SUITE_P(Table, GlassEffects, ::testing::Values(
    EffectsCase{true, false, kAllEffects, {"rainbow", "shimmer", "glare", "panel"}},
    EffectsCase{true, true, kAllEffects, {"panel"}},
    EffectsCase{false, false, kAllEffects, {}},
    EffectsCase{true, false, 0, {}},
    EffectsCase{true, true, 1u << static_cast<int>(ui::ThemeEffect::Shimmer), {}},
    EffectsCase{true, true, 1u << static_cast<int>(ui::ThemeEffect::EmberRise), {"panel"}},
    EffectsCase{true, false, 1u << static_cast<int>(ui::ThemeEffect::Shimmer), {"shimmer", "panel"}}));

// --- inline background and shadowed text --------------------------------------------

TEST_F(GlassDraw, InlineBackgroundIsSolidWithoutBlur) {
    // Blur is asked for, but no acrylic hooks are installed, so the inline background is one
    // opaque fill of the inline colour.
    ui::SetWindowTranslucent(true);
    const ImU32 bg = ui::inlineBackgroundColor();
    const Drawn d = drawIn(h, [](ImDrawList* dl) { ui::DrawInlineBackground(dl, {0, 0}, {50, 50}, true); });
    EXPECT_EQ(visibleColors(d.verts), std::set<ImU32>{withAlpha(bg, 255)});
}

struct ScrimCase {
    bool light;
    int tintAlpha;
};

void PrintTo(const ScrimCase& c, std::ostream* os) { *os << (c.light ? "light" : "dark"); }

class InlineScrim : public GlassDraw, public ::testing::WithParamInterface<ScrimCase> {};

// With blur available the inline background asks for an absolute 120 px blur with an opaque
// fallback, the tint of theme material 2 and no rounding. Its eight vertices are two quads: an
// opaque base first and a tint over the blur last.
TEST_P(InlineScrim, BlurredRecipeWithTint) {
    ui::SetColorScheme(GetParam().light ? ui::LightColorScheme() : ui::DarkColorScheme());
    ui::SetWindowTranslucent(true);
    ui::SetAcrylicHooks(recordingAcrylic());
    const ImU32 bg = ui::inlineBackgroundColor();
    const Drawn d = drawIn(h, [](ImDrawList* dl) { ui::DrawInlineBackground(dl, {0, 0}, {50, 50}, true); });
    ASSERT_EQ(g_calls.materials.size(), 1u);
    EXPECT_EQ(g_calls.materials[0].blurRadius, 120.0f);
    EXPECT_TRUE(g_calls.materials[0].absoluteRadius);
    EXPECT_EQ(g_calls.materials[0].fallbackColor.w, 1.0f);
    EXPECT_EQ(g_calls.materials[0].tint.x, ui::GetThemeMaterials()[2].tint.x);
    EXPECT_EQ(g_calls.roundings[0], 0.0f);
    ASSERT_EQ(d.verts.size(), 8u);
    EXPECT_EQ(d.verts.front().col, withAlpha(bg, 255));
    EXPECT_EQ(d.verts.back().col, withAlpha(bg, GetParam().tintAlpha));
}

// The tint alpha depends on the theme: 0x78 on the dark scheme and 0xcd on the light one.
INSTANTIATE_TEST_SUITE_P(Themes, InlineScrim, ::testing::Values(ScrimCase{false, 0x78}, ScrimCase{true, 0xcd}));

// Both ways to skip are tried: blur=false, then blur=true with low-spec mode reported through the
// theme-effect hooks. Neither call reaches the acrylic hook.
TEST_F(GlassDraw, InlineBackgroundSkipsBlurWhenNotAskedOrLowSpec) {
    ui::SetWindowTranslucent(true);
    ui::SetAcrylicHooks(recordingAcrylic());
    drawIn(h, [](ImDrawList* dl) { ui::DrawInlineBackground(dl, {0, 0}, {50, 50}, false); });
    g_calls.lowSpec = true;
    ui::SetThemeEffectsHooks(recordingEffects());
    drawIn(h, [](ImDrawList* dl) { ui::DrawInlineBackground(dl, {0, 0}, {50, 50}, true); });
    EXPECT_TRUE(g_calls.materials.empty());
}

// Passing 0 as the shadow colour selects the palette's --text-shadow, #00000080; any other value
// is used as given.
TEST_F(GlassDraw, TextShadowOnlyOnTranslucentWindows) {
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    auto text = [&](ImU32 shadow) {
        return drawIn(h, [&](ImDrawList* dl) {
            ui::DrawTextWithShadow(dl, ImGui::GetFont(), ImGui::GetFontSize(), {10, 10}, white, "Hi", 2, 3, shadow);
        });
    };
    // On an opaque window no shadow is drawn, only the white glyphs.
    EXPECT_EQ(visibleColors(text(0).verts), std::set<ImU32>{white});

    ui::SetWindowTranslucent(true);
    const Drawn d = text(0);
    EXPECT_EQ(visibleColors(d.verts), (std::set<ImU32>{white, IM_COL32(0, 0, 0, 0x80)}));
    ImVec2 sMin, sMax, tMin, tMax;
    ASSERT_TRUE(boundsOf(d.verts, IM_COL32(0, 0, 0, 0x80), sMin, sMax));
    ASSERT_TRUE(boundsOf(d.verts, white, tMin, tMax));
    // The shadow glyphs are the text's glyphs moved by the given 2 px right and 3 px down.
    EXPECT_FLOAT_EQ(sMin.x - tMin.x, 2.0f);
    EXPECT_FLOAT_EQ(sMin.y - tMin.y, 3.0f);

    EXPECT_EQ(visibleColors(text(IM_COL32(1, 2, 3, 200)).verts), (std::set<ImU32>{white, IM_COL32(1, 2, 3, 200)}));
}

// --- button state layer -----------------------------------------------------------

struct ButtonCase {
    bool light;
    bool active;
    bool hovered;
    std::set<ImU32> colors;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << (c.light ? "light" : "dark") << (c.active ? "_active" : "") << (c.hovered ? "_hovered" : "");
}

class ButtonSurface : public GlassDraw, public ::testing::WithParamInterface<ButtonCase> {};

// Loads a theme with an empty palette, so the expected colours below are the built-in fallbacks
// for light and dark schemes.
TEST_P(ButtonSurface, LayersFollowThemeAndState) {
    resetWidgetGlobals("[theme]\nname = \"Bare\"\n[theme.palette]\n");  // every colour from its fallback
    ui::SetColorScheme(GetParam().light ? ui::LightColorScheme() : ui::DarkColorScheme());
    const Drawn d = drawIn(h, [](ImDrawList* dl) {
        ui::DrawButtonSurface(dl, {10, 10}, {110, 40}, 6.0f, GetParam().active, GetParam().hovered);
    });
    EXPECT_EQ(visibleColors(d.verts), GetParam().colors);
}

// Only the set of distinct visible colours is compared, so layer count and order are not checked.
// Hovering lifts the dark fill from 0x06 to 0x0c and leaves light buttons unchanged.
INSTANTIATE_TEST_SUITE_P(Table, ButtonSurface, ::testing::Values(
    // Light themes: only the rim, softer while pressed.
    ButtonCase{true, false, false, {0x32000000}},
    ButtonCase{true, false, true, {0x32000000}},
    ButtonCase{true, true, false, {0x1e000000}},
    // Dark resting: fill, rim, bevel highlight on top, shade at the bottom.
    ButtonCase{false, false, false, {0x06ffffff, 0x19ffffff, 0x12ffffff, IM_COL32(0, 0, 0, 0x16)}},
    ButtonCase{false, false, true, {0x0cffffff, 0x19ffffff, 0x12ffffff, IM_COL32(0, 0, 0, 0x16)}},
    // Dark pressed: no fill, bevel inverted.
    ButtonCase{false, true, false, {0x0fffffff, IM_COL32(0, 0, 0, 0x14), 0x09ffffff}}));

// With rounding 10 one draw command must clip to the button inset by 2.9 px on every side: 10 →
// 12.9 and 110 → 107.1 across, 40 → 37.1 at the bottom.
TEST_F(GlassDraw, ButtonBevelStaysInsideRoundedCorners) {
    bool insetClip = false;
    drawIn(h, [&](ImDrawList* dl) {
        ui::DrawButtonSurface(dl, {10, 10}, {110, 40}, 10.0f, false, false);
        for (const ImDrawCmd& cmd : dl->CmdBuffer) {
            const ImVec4& c = cmd.ClipRect;
            insetClip |= std::abs(c.x - 12.9f) < 1e-3f && std::abs(c.y - 12.9f) < 1e-3f &&
                         std::abs(c.z - 107.1f) < 1e-3f && std::abs(c.w - 37.1f) < 1e-3f;
        }
    });
    EXPECT_TRUE(insetClip);
}

// --- cutout ---------------------------------------------------------------------------

TEST_F(GlassDraw, CutoutNarrowerThanAPixelDrawsNothing) {
    // A cutout half a pixel wide, or one of zero height, produces no vertices at all.
    EXPECT_TRUE(drawIn(h, [](ImDrawList* dl) { ui::DrawCutout(dl, {10, 10}, {10.5f, 40}, 2, 0.2f); }).verts.empty());
    EXPECT_TRUE(drawIn(h, [](ImDrawList* dl) { ui::DrawCutout(dl, {10, 10}, {40, 10}, 2, 0); }).verts.empty());
}

TEST_F(GlassDraw, CutoutIsDarkTopLeftAndLightBottomRight) {
    resetWidgetGlobals();  // built-in: shadow 55, highlight 8, glow 128
    const ImVec2 mn(20, 20), mx(220, 60);
    const float pad = 2;
    const Drawn d = drawIn(h, [&](ImDrawList* dl) { ui::DrawCutout(dl, mn, mx, 4, pad); });
    ASSERT_FALSE(d.verts.empty());
    // The weight is taken over the padded box: centre 120,40, width 200 + 2 × 2 = 204 and height
    // 40 + 2 × 2 = 44.
    const float cx = 120, cy = 40, w = 204, hgt = 44;
    std::set<int> darkAlphas, lightAlphas;
    for (const auto& v : d.verts) {
        const int a = alphaOf(v.col);
        if (a == 0) continue;
        const float t = ui::CutoutLightWeight(v.pos.x, v.pos.y, cx, cy, w, hgt);
        // Black vertices form the dark side and must sit where the weight exceeds 0.25. Every
        // other visible vertex must be white and sit where the weight is below 0.7.
        if ((v.col & ~IM_COL32_A_MASK) == 0) {
            EXPECT_GT(t, 0.25f) << "dark vertex at " << v.pos.x << "," << v.pos.y;
            darkAlphas.insert(a);
        } else {
            ASSERT_EQ(v.col & ~IM_COL32_A_MASK, IM_COL32(255, 255, 255, 0));
            EXPECT_LT(t, 0.7f) << "light vertex at " << v.pos.x << "," << v.pos.y;
            lightAlphas.insert(a);
        }
    }
    // The dark set contains both the shadow alpha 55 and the glow alpha 128, and the brightest
    // light vertex uses the highlight alpha 8.
    EXPECT_TRUE(darkAlphas.count(55));
    EXPECT_TRUE(darkAlphas.count(128));
    EXPECT_EQ(*lightAlphas.rbegin(), 8);
}

// --- scopes -----------------------------------------------------------------------------

// Index position (layer order) of the first vertex with the colour.
int firstLayerIndex(ImDrawList* dl, ImU32 color) {
    // Walks the index buffer rather than the vertex buffer, because index order is the order in
    // which layers are painted; returns -1 when no vertex has the colour.
    for (int i = 0; i < dl->IdxBuffer.Size; ++i)
        if (dl->VtxBuffer[dl->IdxBuffer[i]].col == color) return i;
    return -1;
}

TEST_F(GlassDraw, CardLiesBehindItsContentAndFitsIt) {
    ImVec2 start, buttonMin, buttonMax, panelMin, panelMax;
    float availWidth = 0, bottom = 0;
    int panelLayer = -1, buttonLayer = -1;
    ui::GlassPanelSpec spec;
    spec.rounding = 0;
    h.runFrame([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 400));
        ImGui::Begin("card", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        start = ImGui::GetCursorScreenPos();
        availWidth = ImGui::GetContentRegionAvail().x;
        {
            // The test expects the content moved 12 right and at least 10 down, and a panel
            // spanning the full available width from the start to the cursor left after the scope.
            ui::GlassCardScope card(12, 10, spec);
            ImGui::Button("inside", ImVec2(80, 30));
            buttonMin = ImGui::GetItemRectMin();
            buttonMax = ImGui::GetItemRectMax();
        }
        bottom = ImGui::GetCursorScreenPos().y;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        std::vector<ImDrawVert> verts(dl->VtxBuffer.begin(), dl->VtxBuffer.end());
        // The panel rectangle is the bounding box of all surface-coloured vertices.
        boundsOf(verts, surface(), panelMin, panelMax);
        panelLayer = firstLayerIndex(dl, surface());
        buttonLayer = firstLayerIndex(dl, ImGui::GetColorU32(ImGuiCol_Button));
        ImGui::End();
    });
    EXPECT_EQ(buttonMin.x, start.x + 12);
    EXPECT_GE(buttonMin.y, start.y + 10);
    EXPECT_EQ(panelMin.x, start.x);
    EXPECT_EQ(panelMin.y, start.y);
    EXPECT_EQ(panelMax.x, start.x + availWidth);
    EXPECT_EQ(panelMax.y, bottom);
    EXPECT_GE(panelMax.y, buttonMax.y + 10);
    ASSERT_GE(panelLayer, 0);
    ASSERT_GE(buttonLayer, 0);
    // The panel's size is only known once the scope closes, yet its first index comes before the
    // button's, so it is painted beneath the content.
    EXPECT_LT(panelLayer, buttonLayer);
}

TEST_F(GlassDraw, SectionSpansItsWidthAndMayHoldACard) {
    ui::GlassPanelSpec spec;
    spec.rounding = 0;
    ImVec2 start, itemMin, itemMax;
    std::vector<ImDrawVert> verts;
    std::vector<ImDrawIdx> idx;
    h.runFrame([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(500, 400));
        ImGui::Begin("section", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        start = ImGui::GetCursorScreenPos();
        {
            // The test expects the nested card's panel 8 from the section's left and top edges, at
            // least 6 above its bottom, and the section exactly 300 wide.
            ui::GlassSectionScope section(300, 8, 6, spec);
            {
                ui::GlassCardScope card(4, 4, spec);
                ImGui::TextUnformatted("card text");
            }
            ImGui::TextUnformatted("section text");
        }
        itemMin = ImGui::GetItemRectMin();
        itemMax = ImGui::GetItemRectMax();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        verts.assign(dl->VtxBuffer.begin(), dl->VtxBuffer.end());
        idx.assign(dl->IdxBuffer.begin(), dl->IdxBuffer.end());
        ImGui::End();
    });
    // Plain rectangles in the surface colour, four vertices each.
    struct Rect {
        std::size_t first;
        ImVec2 min, max;
    };
    std::vector<Rect> rects;
    // Each surface-coloured vertex starts a rectangle whose third vertex is the opposite corner;
    // the next three vertices are skipped as part of it.
    for (std::size_t i = 0; i + 3 < verts.size(); ++i) {
        if (verts[i].col != surface()) continue;
        rects.push_back({i, verts[i].pos, verts[i + 2].pos});
        i += 3;
    }
    ASSERT_EQ(rects.size(), 2u);
    // In the vertex buffer the card comes first because it closes first, but the index check below
    // shows the section still lies beneath it.
    const Rect& card = rects[0];  // painted first, when the card closed
    const Rect& section = rects[1];
    EXPECT_EQ(section.min.x, start.x);
    EXPECT_EQ(section.min.y, start.y);
    EXPECT_EQ(section.max.x - section.min.x, 300.0f);
    EXPECT_EQ(card.min.x, start.x + 8);
    EXPECT_EQ(card.min.y, start.y + 8);
    EXPECT_LE(card.max.y, section.max.y - 6);
    // The section's panel is layered below the card's.
    auto layer = [&](std::size_t vertex) {
        return std::find(idx.begin(), idx.end(), static_cast<ImDrawIdx>(vertex)) - idx.begin();
    };
    EXPECT_LT(layer(section.first), layer(card.first));
    // The trailing spacer makes the section count as laid out at full width.
    EXPECT_EQ(itemMax.x - itemMin.x, 300.0f);
    EXPECT_EQ(itemMin.x, start.x);
}

}  // namespace
