// Theme effects without a GPU: what loadFromSchema reads from [effects], and
// what each panel effect puts into a draw list for a given frame time.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/app_shell_hooks.h"
#include "effects_test_support.h"
#include "log_capture.h"
#include "main/theme_effects.h"
#include "main/theme_effects_hooks.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"

namespace quorvex::ui {
namespace {

using test::Drawn;
using test::EffectsCanvas;
using test::DrawCase;
using test::runDrawCases;

// Opaque white, red and blue: the colours the tables set as stops or border colours and then
// expect back, with alpha 255 so that masking the alpha off later leaves only the RGB part.
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kRed = IM_COL32(255, 0, 0, 255);
constexpr ImU32 kBlue = IM_COL32(0, 0, 255, 255);

// A store holding only an [effects] section (and a palette for var()).
ThemeEffects loaded(const std::string& effects, const std::string& extra = {}) {
    // Builds a fresh ThemeEffects for every call, so any field the text does not name shows the
    // value loadFromSchema gives a new object. EXPECT_TRUE records a parse failure without
    // stopping the test, so the load still runs.
    UISchema schema;
    // The palette section comes first so that var(--accent) in the effects text resolves to
    // #0A0B0C. `extra` goes in before the [effects] header, so any section it opens is closed
    // again by that header.
    EXPECT_TRUE(schema.loadFromString("[theme.palette]\n\"--accent\" = \"#0A0B0C\"\n" + extra + "[effects]\n" + effects,
                                      "effects-test"));
    ThemeEffects fx;
    fx.loadFromSchema(schema);
    return fx;
}

// The user font scale and the display scale in force while a test loads.
class Scales {
public:
    // Saves the global user font scale and the Typography singleton's dpiScale, then overrides
    // both for the scope of one test. Scaled values are read at load time, so the override must
    // exist before `loaded` runs.
    Scales(float user, float dpi) : user_(userFontScale), dpi_(Typography::instance().dpiScale) {
        userFontScale = user;
        Typography::instance().dpiScale = dpi;
    }
    // Restores both scales on every exit, including an ASSERT that returns early, so later tests
    // load with the scales they started with.
    ~Scales() {
        userFontScale = user_;
        Typography::instance().dpiScale = dpi_;
    }

private:
    float user_;
    float dpi_;
};

// ---- Loading ---------------------------------------------------------------------

TEST(EffectsLoad, FlagsNumbersCountsAndColours) {
    // Each case pairs TOML text with a check on the loaded result. The lambda looks only at the
    // fields that case is about.
    struct Case {
        const char* what;
        std::string toml;
        std::function<void(const ThemeEffects&)> check;
    };
    const std::vector<Case> cases = {
        {"a flag of 0.5 is off, 0.51 on, an absent one off",
         "hue-cycle-enabled = { size = 0.5 }\nshimmer-enabled = { size = 0.51 }\n",
         [](const ThemeEffects& fx) {
             EXPECT_FALSE(fx.hueCycleEnabled);
             EXPECT_TRUE(fx.shimmerEnabled);
             // glow-pulse-enabled is never named, so it stays off.
             EXPECT_FALSE(fx.glowPulseEnabled);
         }},
        {"numbers as given, negative ones take their default",
         "hue-cycle-speed = { size = 0.25 }\nhue-cycle-range = { size = -2.0 }\nsandstorm-wind-angle = { size = 0.0 }\n",
         [](const ThemeEffects& fx) {
             EXPECT_FLOAT_EQ(fx.hueCycleSpeed, 0.25f);
             // -2.0 is negative, so the range falls back to its default of 1.0.
             EXPECT_FLOAT_EQ(fx.hueCycleRange, 1.0f);
             // Zero is not negative, so it is kept as given rather than replaced by the default.
             EXPECT_FLOAT_EQ(fx.sandstormWindAngle, 0.0f);
             // Never named, so this is the load default.
             EXPECT_FLOAT_EQ(fx.viewportVignetteRadius, 0.35f);
         }},
        {"counts are cut toward zero; negative ones take the default",
         "ember-rise-count = { size = 7.9 }\nspecular-glare-count = { size = -3.0 }\n",
         [](const ThemeEffects& fx) {
             // 7.9 is cut toward zero to 7, not rounded to 8.
             EXPECT_EQ(fx.emberRiseCount, 7);
             // The negative count is replaced by the default of 2. The next line shows the
             // sandstorm default of 80 for a count that was not named.
             EXPECT_EQ(fx.specularGlareCount, 2);
             EXPECT_EQ(fx.sandstormCount, 80);
         }},
        {"a count beyond reason is capped", "sandstorm-count = { size = 1.0e12 }\n",
         [](const ThemeEffects& fx) { EXPECT_EQ(fx.sandstormCount, kMaxEffectCount); }},
        {"colours: hex, palette reference, unreadable text",
         "shimmer-color = { color = \"#102030\" }\nedge-trace-color = { color = \"var(--accent)\" }\n"
         "sandstorm-color = { color = \"sand\" }\n",
         [](const ThemeEffects& fx) {
             // Hex text is read directly. var(--accent) is looked up in the palette that `loaded`
             // always adds. Text that is neither falls back to the per-field default, C8A060 for
             // the sandstorm.
             EXPECT_EQ(fx.shimmerColor, IM_COL32(0x10, 0x20, 0x30, 0xFF));
             EXPECT_EQ(fx.edgeTraceColor, IM_COL32(0x0A, 0x0B, 0x0C, 0xFF));
             EXPECT_EQ(fx.sandstormColor, IM_COL32(0xC8, 0xA0, 0x60, 0xFF));
         }},
        {"an absent glow colour is the load default, not the built-in white", "",
         [](const ThemeEffects& fx) { EXPECT_EQ(fx.glowPulseColor, IM_COL32(0xFF, 0xDA, 0x00, 0xFF)); }},
        {"positional hue: all-zero RGBA gives the fallback, #000000 opaque black",
         "positional-hue-top = { color = \"#00000000\" }\npositional-hue-bottom = { color = \"#000000\" }\n",
         [](const ThemeEffects& fx) {
             // An RGBA that is zero in every channel is treated as not given, so the top keeps its
             // fallback, whose red and alpha are 1.
             EXPECT_EQ(fx.positionalHueTop.x, 1.0f);
             EXPECT_EQ(fx.positionalHueTop.w, 1.0f);
             // #000000 is read as opaque black because six digits imply alpha FF. It is therefore
             // not the unset value, and the bottom becomes black with w 1.
             EXPECT_EQ(fx.positionalHueBottom.x, 0.0f);
             EXPECT_EQ(fx.positionalHueBottom.z, 0.0f);
             EXPECT_EQ(fx.positionalHueBottom.w, 1.0f);
         }},
    };
    // SCOPED_TRACE adds the case description to any failure the check reports.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(loaded(c.toml));
    }
}

TEST(EffectsLoad, ScaledValuesCarryTheUserAndDisplayScale) {
    // The two scales multiply: 1.25 x 2.0 = 2.5 for every scaled value.
    const Scales scales(1.25f, 2.0f);
    const ThemeEffects given = loaded("shimmer-width = { size = 100.0 }\nglow-pulse-radius = { size = 2.0 }\n");
    // 100 x 2.5 = 250, and 2.0 x 2.5 = 5.0 on the next line.
    EXPECT_FLOAT_EQ(given.shimmerWidth, 250.0f);
    EXPECT_FLOAT_EQ(given.glowPulseRadius, 5.0f);
    // Absent: the default, scaled too.
    const ThemeEffects absent = loaded("");
    // The unscaled shimmer-width default is 80, since 80 x 2.5 = 200. The thickness and size
    // defaults are 1.5, since 1.5 x 2.5 = 3.75.
    EXPECT_FLOAT_EQ(absent.shimmerWidth, 200.0f);
    EXPECT_FLOAT_EQ(absent.edgeTraceThickness, 3.75f);
    EXPECT_FLOAT_EQ(absent.emberRiseParticleSize, 3.75f);
    EXPECT_FLOAT_EQ(absent.sandstormParticleSize, 3.75f);
    EXPECT_FLOAT_EQ(absent.gradientBorderThickness, 3.75f);
    EXPECT_FLOAT_EQ(absent.hueCycleSpeed, 0.1f) << "unscaled numbers stay as they are";
}

// The same ThemeEffects is loaded from theme A and then from theme B, which names only
// shimmer-enabled. Some colours keep A's value, while others reset.
TEST(EffectsLoad, SomeColoursOutliveAThemeThatDoesNotNameThem) {
    UISchema schema;
    ThemeEffects fx;
    ASSERT_TRUE(schema.loadFromString("[effects]\n"
                                      "gradient-border-color-a = { color = \"#112233\" }\n"
                                      "viewport-wash-tl = { color = \"#010203\" }\n"
                                      "positional-hue-top = { color = \"#FF0000\" }\n"
                                      "shimmer-color = { color = \"#445566\" }\n",
                                      "A"));
    fx.loadFromSchema(schema);
    ASSERT_TRUE(schema.loadFromString("[effects]\nshimmer-enabled = { size = 1.0 }\n", "B"));
    fx.loadFromSchema(schema);
    // The first gradient-border colour keeps A's value although B does not name it.
    EXPECT_EQ(fx.gradientBorderColorA, IM_COL32(0x11, 0x22, 0x33, 0xFF));
    // Neither theme names the second colour, so it stays at the built-in 1A237E.
    EXPECT_EQ(fx.gradientBorderColorB, IM_COL32(0x1A, 0x23, 0x7E, 0xFF)) << "the built-in value";
    EXPECT_EQ(fx.viewportWashTl, IM_COL32(0x01, 0x02, 0x03, 0xFF));
    // A's #FF0000 gives x 1 and y 0, and survives the reload from B.
    EXPECT_EQ(fx.positionalHueTop.x, 1.0f);
    EXPECT_EQ(fx.positionalHueTop.y, 0.0f);
    // The shimmer colour does not carry over from A. It returns to its white default.
    EXPECT_EQ(fx.shimmerColor, kWhite) << "an ordinary colour goes back to its default";
}

TEST(EffectsLoad, RainbowStops) {
    struct Case {
        const char* what;
        std::string toml;
        std::vector<ImU32> stops;
    };
    // The rows pin down the stop rules. An absent index is skipped. A stop that has a size but no
    // colour ends the list. Stop text is read as hex only, so var() and short text give white.
    // With no stops, enabling the border supplies four built-in stops, and leaving it disabled
    // supplies none. At most eight stops, indices 0 to 7, are read.
    const std::vector<Case> cases = {
        {"stops 0 and 2, 1 absent",
         "rainbow-border-enabled = { size = 1.0 }\nrainbow-border-stop-0 = { color = \"#FF0000\" }\n"
         "rainbow-border-stop-2 = { color = \"#0000FF\" }\n",
         {kRed, kBlue}},
        {"a stop with a size and no colour ends the list",
         "rainbow-border-stop-0 = { color = \"#FF0000\" }\nrainbow-border-stop-1 = { size = 1.0 }\n"
         "rainbow-border-stop-2 = { color = \"#0000FF\" }\n",
         {kRed}},
        {"a palette reference and short text are white",
         "rainbow-border-stop-0 = { color = \"var(--accent)\" }\nrainbow-border-stop-1 = { color = \"#12\" }\n",
         {kWhite, kWhite}},
        {"enabled without stops: the four built-in ones", "rainbow-border-enabled = { size = 1.0 }\n",
         {IM_COL32(0xFF, 0x6B, 0x9D, 0xFF), IM_COL32(0xC0, 0x84, 0xFC, 0xFF), IM_COL32(0x67, 0xE8, 0xF9, 0xFF),
          IM_COL32(0xFC, 0xA5, 0xA5, 0xFF)}},
        {"disabled without stops: none", "", {}},
        {"a ninth stop is not read",
         "rainbow-border-stop-0 = { color = \"#000001\" }\nrainbow-border-stop-1 = { color = \"#000002\" }\n"
         "rainbow-border-stop-2 = { color = \"#000003\" }\nrainbow-border-stop-3 = { color = \"#000004\" }\n"
         "rainbow-border-stop-4 = { color = \"#000005\" }\nrainbow-border-stop-5 = { color = \"#000006\" }\n"
         "rainbow-border-stop-6 = { color = \"#000007\" }\nrainbow-border-stop-7 = { color = \"#000008\" }\n"
         "rainbow-border-stop-8 = { color = \"#000009\" }\n",
         {IM_COL32(0, 0, 1, 255), IM_COL32(0, 0, 2, 255), IM_COL32(0, 0, 3, 255), IM_COL32(0, 0, 4, 255),
          IM_COL32(0, 0, 5, 255), IM_COL32(0, 0, 6, 255), IM_COL32(0, 0, 7, 255), IM_COL32(0, 0, 8, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole vector is compared, so both the order of the stops and their count must match.
        EXPECT_EQ(loaded(c.toml).rainbowBorderStops, c.stops);
    }
}

TEST(EffectsLoad, OneLogLineWithElevenFlags) {
    test::LogCapture log;
    loaded("hue-cycle-enabled = { size = 1.0 }\nglow-pulse-enabled = { size = 1.0 }\n"
           "sandstorm-enabled = { size = 1.0 }\nviewport-vignette-enabled = { size = 1.0 }\n"
           "gradient-border-enabled = { size = 1.0 }\n");
    // The full text must match exactly, including the trailing newline and the fixed order of the
    // eleven names. Only the five flags enabled above print 1.
    EXPECT_TRUE(log.has("[ThemeEffects] Loaded \xE2\x80\x94 hue:1 rainbow:0 shimmer:0 pos_hue:0 glow:1 edge:0 ember:0 "
                        "glare:0 sand:1 wash:0 vignette:1\n"));
}

TEST(EffectsColorText, ParseHexColor) {
    struct Case {
        const char* text;
        ImU32 expected;
    };
    const ImU32 fb = IM_COL32(1, 2, 3, 4);
    // Only text that starts with '#' and has 6 or 8 digits after it is read; anything else gives
    // the fallback. The length is checked before the characters: '#12G456' has the right length,
    // reading stops at G with 0x12, and that value taken as RRGGBB puts 0x12 in blue with alpha
    // FF.
    const Case cases[] = {
        {"#FF8000", IM_COL32(0xFF, 0x80, 0x00, 0xFF)},
        {"#ff800040", IM_COL32(0xFF, 0x80, 0x00, 0x40)},
        {"FF8000", fb},
        {"#FFF", fb},
        {"#FF80000", fb},
        {"", fb},
        // Reading stops at the first non-digit: "12" is the whole number.
        {"#12G456", IM_COL32(0x00, 0x00, 0x12, 0xFF)},
    };
    // The fallback has alpha 4, which no parsed colour in the table has, so a fallback result
    // cannot pass for a parsed one.
    for (const Case& c : cases) EXPECT_EQ(ThemeEffects::parseHexColor(c.text, fb), c.expected) << c.text;
}

TEST(EffectsColorText, ParseHexColorVec4) {
    const ImVec4 fb(0.5f, 0.5f, 0.5f, 0.5f);
    // Exact float equality works here because every channel is a byte divided by 255, as with
    // 128.0f / 255.0f below.
    auto same = [](const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; };
    EXPECT_TRUE(same(ThemeEffects::parseHexColorVec4("#FF0000", fb), ImVec4(1, 0, 0, 1)));
    EXPECT_TRUE(same(ThemeEffects::parseHexColorVec4("#00FF0080", fb), ImVec4(0, 1, 0, 128.0f / 255.0f)));
    // As in the loader, an all-zero RGBA means not given and yields the fallback, while #000000 on
    // the next line is opaque black.
    EXPECT_TRUE(same(ThemeEffects::parseHexColorVec4("#00000000", fb), fb));
    EXPECT_TRUE(same(ThemeEffects::parseHexColorVec4("#000000", fb), ImVec4(0, 0, 0, 1)));
    EXPECT_TRUE(same(ThemeEffects::parseHexColorVec4("red", fb), fb));
}

// ---- Outline walk ------------------------------------------------------------------

TEST(EffectsOutline, PointOnRoundedRect) {
    const ImVec2 a(0, 0), b(200, 100);
    auto near = [](ImVec2 p, ImVec2 q) { return std::fabs(p.x - q.x) < 1e-3f && std::fabs(p.y - q.y) < 1e-3f; };
    struct Case {
        const char* what;
        float t;
        float rounding;
        ImVec2 expected;
    };
    // t is the fraction of the outline travelled clockwise, starting at the left end of the top
    // edge. With sharp corners the perimeter is 600. For t 0.9 that is 540: the top edge takes
    // 200, the right 100 and the bottom 200, leaving 40 up the left edge from (0, 100), which is
    // (0, 60). Rounding 80 is more than half the height of 100, so it is cut to 50 and the walk
    // starts at (50, 0).
    const Case cases[] = {
        {"t 0 is the left end of the top edge", 0.0f, 10.0f, ImVec2(10, 0)},
        {"rounding 0.4 counts as sharp", 0.0f, 0.4f, ImVec2(0, 0)},
        {"sharp: a third of the way is the top-right corner", 200.0f / 600.0f, 0.0f, ImVec2(200, 0)},
        {"sharp: half way is the bottom-right corner", 0.5f, 0.0f, ImVec2(200, 100)},
        {"sharp: on the left edge going up", 0.9f, 0.0f, ImVec2(0, 60)},
        {"rounding above half the height is cut to it", 0.0f, 80.0f, ImVec2(50, 0)},
    };
    for (const Case& c : cases) {
        const ImVec2 p = ThemeEffects::pointOnRoundedRect(a, b, c.t, c.rounding);
        EXPECT_TRUE(near(p, c.expected)) << c.what << ": " << p.x << "," << p.y;
    }
    // Whole turns wrap, also backwards; an empty rectangle gives its corner.
    EXPECT_TRUE(near(ThemeEffects::pointOnRoundedRect(a, b, 1.25f, 10.0f),
                     ThemeEffects::pointOnRoundedRect(a, b, 0.25f, 10.0f)));
    // -0.25 wraps to 0.75, just as 1.25 wraps to 0.25 above.
    EXPECT_TRUE(near(ThemeEffects::pointOnRoundedRect(a, b, -0.25f, 10.0f),
                     ThemeEffects::pointOnRoundedRect(a, b, 0.75f, 10.0f)));
    // A zero-width rectangle returns its min corner whatever t is.
    EXPECT_TRUE(near(ThemeEffects::pointOnRoundedRect(ImVec2(5, 5), ImVec2(5, 50), 0.3f, 4.0f), ImVec2(5, 5)));
    // A rounded corner: the middle of the top-right arc lies on its circle.
    const float w = 200 - 20, h = 100 - 20, q = 10 * 3.14159265f / 2;
    const float total = 2 * w + 2 * h + 4 * q;
    // This t is the end of the top straight edge plus half the top-right arc, which is centred at
    // (190, 10).
    const ImVec2 arc = ThemeEffects::pointOnRoundedRect(a, b, (w + 0.5f * q) / total, 10.0f);
    EXPECT_NEAR(std::hypot(arc.x - 190.0f, arc.y - 10.0f), 10.0f, 1e-3f);
    // The middle of that arc lies up and to the right of its centre.
    EXPECT_GT(arc.x, 190.0f);
    EXPECT_LT(arc.y, 10.0f);
}

// ---- Panel effects ---------------------------------------------------------------

// One panel 200 x 100 at (100, 100), at frame time 1 s unless a row says otherwise.
const ImVec2 kMin(100, 100);
const ImVec2 kMax(300, 200);

// Short names for the shared row setups, so the draw tables stay on one line each.
const auto kLowSpec = test::lowSpecOn;
const auto kDisabled = test::effectsOff;

// Each row gives a name, a change applied on top of the base setup (the last lambda), and two
// expected counts. Going by the four vertices per line checked in the rainbow segment test, the
// first count is vertices and the second is indices.
TEST(PanelEffects, EmberRise) {
    // Lives 0.4, 0.018 and 0.636: two bright embers with a halo, one dim.
    runDrawCases(
        {
            {"three embers, two with a halo", nullptr, 5 * 6, 5 * 12},
            {"no embers", [](ThemeEffects& fx) { fx.emberRiseCount = 0; }, 0, 0},
            {"alpha near zero", [](ThemeEffects& fx) { fx.emberRiseAlpha = 0.001f; }, 0, 0},
            {"low-spec mode still draws", kLowSpec, 5 * 6, 5 * 12},
            {"effects off", kDisabled, 0, 0},
        },
        [](const ThemeEffects& fx, ImDrawList* dl) { fx.drawEmberRise(dl, kMin, kMax); },
        [](ThemeEffects& fx) {
            fx.emberRiseEnabled = true;
            fx.emberRiseCount = 3;
        });
    // An empty rectangle draws nothing.
    EffectsCanvas canvas;
    ThemeEffects fx;
    fx.emberRiseEnabled = true;
    // A zero-width panel produces no geometry even though the effect is enabled.
    EXPECT_TRUE(canvas.draw([&](ImDrawList* dl) { fx.drawEmberRise(dl, kMin, ImVec2(kMin.x, kMax.y)); }).empty());
}

// Two spots of 16 drawn discs each, at 32 vertices and 90 indices per disc. The row with no change
// relies on the default count of two spots.
TEST(PanelEffects, SpecularGlare) {
    // Radius 50 px; discs 1..16 of 20 are bright enough at intensity 0.06.
    const int perSpot = 16;
    runDrawCases(
        {
            {"two soft spots", nullptr, 2 * perSpot * 32, 2 * perSpot * 90},
            {"one spot", [](ThemeEffects& fx) { fx.specularGlareCount = 1; }, perSpot * 32, perSpot * 90},
            {"no spots", [](ThemeEffects& fx) { fx.specularGlareCount = 0; }, 0, 0},
            {"alpha near zero", [](ThemeEffects& fx) { fx.specularGlareIntensity = 0.001f; }, 0, 0},
            {"highlights suppressed", [](ThemeEffects& fx) { fx.suppressHighlights = true; }, 0, 0},
            {"low-spec mode still draws", kLowSpec, 2 * perSpot * 32, 2 * perSpot * 90},
            {"effects off", kDisabled, 0, 0},
        },
        [](const ThemeEffects& fx, ImDrawList* dl) { fx.drawSpecularGlare(dl, kMin, kMax, 8.0f); },
        [](ThemeEffects& fx) { fx.specularGlareEnabled = true; });

    EffectsCanvas canvas;
    ThemeEffects fx;
    fx.specularGlareEnabled = true;
    // Too small: 20 wide or 10 high.
    EXPECT_TRUE(canvas.draw([&](ImDrawList* dl) { fx.drawSpecularGlare(dl, kMin, ImVec2(120, 200), 0); }).empty());
    EXPECT_TRUE(canvas.draw([&](ImDrawList* dl) { fx.drawSpecularGlare(dl, kMin, ImVec2(300, 110), 0); }).empty());
    // An alpha product above 1 saturates instead of wrapping.
    fx.specularGlareIntensity = 1.5f;
    // intensity 1.5 would push an alpha past 255; the result is clamped at 255 rather than
    // wrapping to a small value.
    EXPECT_EQ(canvas.draw([&](ImDrawList* dl) { fx.drawSpecularGlare(dl, kMin, kMax, 0); }).maxAlpha(), 255);
}

// A 200 x 100 panel has a 600 px perimeter, and one line per 8 px gives 75 lines of 4 vertices and
// 6 indices each.
TEST(PanelEffects, RainbowBorder) {
    // One line per 8 px of perimeter (600 px: 75), plus 4 ceil(1.5 r) for
    // rounded corners, limited to 48..256.
    runDrawCases(
        {
            {"sharp corners", nullptr, 75 * 4, 75 * 6},
            {"no stops", [](ThemeEffects& fx) { fx.rainbowBorderStops.clear(); }, 0, 0},
            {"alpha near zero", [](ThemeEffects& fx) { fx.rainbowBorderAlpha = 0.001f; }, 0, 0},
            {"low-spec mode still draws", kLowSpec, 75 * 4, 75 * 6},
            {"effects off", kDisabled, 0, 0},
        },
        [](const ThemeEffects& fx, ImDrawList* dl) { fx.drawRainbowBorder(dl, kMin, kMax, 0.0f, 1.0f); },
        [](ThemeEffects& fx) {
            fx.rainbowBorderEnabled = true;
            fx.rainbowBorderStops = {kRed, kBlue};
        });
}

TEST(PanelEffects, RainbowBorderSegmentsFollowTheOutline) {
    EffectsCanvas canvas;
    ThemeEffects fx;
    fx.rainbowBorderEnabled = true;
    fx.rainbowBorderStops = {kRed, kBlue};
    struct Case {
        const char* what;
        ImVec2 max;
        float rounding;
        int lines;
    };
    // Rounding 8 adds 4 x ceil(1.5 x 8) = 48 corner lines, for 123 in all. The 10 x 10 panel would
    // get 40 / 8 = 5 lines and is raised to 48. The 2000 x 2000 panel would get 8000 / 8 = 1000
    // and is capped at 256.
    const Case cases[] = {
        {"rounding 8: 48 corner segments more", kMax, 8.0f, 75 + 48},
        {"a small panel gets at least 48", ImVec2(110, 110), 0.0f, 48},
        {"a huge one at most 256", ImVec2(2100, 2100), 0.0f, 256},
    };
    for (const Case& c : cases) {
        const Drawn d = canvas.draw([&](ImDrawList* dl) { fx.drawRainbowBorder(dl, kMin, c.max, c.rounding, 1.0f); });
        EXPECT_EQ(d.vertices, c.lines * 4) << c.what;
        // Alpha 0.25 x 255 = 63.75 truncates to 63 on every vertex.
        EXPECT_EQ(d.alphas(), std::set<int>{63}) << c.what << ": rainbow-border-alpha 0.25";
    }
}

// Time 0.4 / 0.12 is about 3.33 s, which puts the shimmer phase at 0.4. The band is drawn as two
// gradient quads, 8 vertices and 12 indices in all.
TEST(PanelEffects, Shimmer) {
    // Speed 0.12: a pass every 8.33 s; at 3.33 s the band lies inside the
    // panel, at 0 s fully outside its left edge.
    runDrawCases(
        {
            {"band inside: two gradient halves", nullptr, 8, 12},
            {"band still outside", [](ThemeEffects& fx) { fx.time = 0.0f; }, 0, 0},
            {"alpha near zero", [](ThemeEffects& fx) { fx.shimmerAlpha = 0.001f; }, 0, 0},
            {"low-spec mode still draws", kLowSpec, 8, 12},
            {"effects off", kDisabled, 0, 0},
        },
        [](const ThemeEffects& fx, ImDrawList* dl) { fx.drawShimmer(dl, kMin, kMax, 10.0f); },
        [](ThemeEffects& fx) {
            fx.shimmerEnabled = true;
            fx.time = 0.4f / 0.12f;
        });

    EffectsCanvas canvas;
    ThemeEffects fx;
    fx.shimmerEnabled = true;
    fx.time = 0.4f / 0.12f;
    const Drawn d = canvas.draw([&](ImDrawList* dl) { fx.drawShimmer(dl, kMin, kMax, 10.0f); });
    // Clear at the band's edges, solid (alpha 0.06) in its middle, upright.
    EXPECT_EQ(d.alphas(), (std::set<int>{0, 15}));
    // The band runs from x 164 to 244, solid at 204.
    for (std::size_t i = 0; i < d.positions.size(); ++i) {
        const float x = d.positions[i].x;
        const unsigned alpha = d.colors[i] >> IM_COL32_A_SHIFT;
        // The band is 80 px wide, the default width, running from 164 to 244. Only vertices at its
        // centre line x 204 are solid, and every vertex has one of those three x values.
        EXPECT_EQ(alpha, std::fabs(x - 204.0f) < 0.01f ? 15u : 0u) << x;
        EXPECT_TRUE(std::fabs(x - 204.0f) < 0.01f || std::fabs(x - 164.0f) < 0.01f || std::fabs(x - 244.0f) < 0.01f)
            << x;
    }
}

TEST(PanelEffects, GlowPulseRingsFadeOutwards) {
    EffectsCanvas canvas;
    struct Case {
        const char* what;
        float lo, hi, radius;
        bool lowSpec;
        std::set<int> alphas;
    };
    // Radius 1: four rings (the least); base alpha 51 fading by exp(-3 s^2).
    const Case cases[] = {
        {"four rings", 0.2f, 0.2f, 1.0f, false, {42, 24, 9, 2}},
        {"low-spec mode still draws", 0.2f, 0.2f, 1.0f, true, {42, 24, 9, 2}},
        {"pulse below 0.001", 0.0005f, 0.0005f, 1.0f, false, {}},
        {"no glow at zero alpha", 0.0f, 0.0f, 4.0f, false, {}},
    };
    for (const Case& c : cases) {
        ThemeEffects fx;
        fx.glowPulseEnabled = true;
        fx.glowPulseMinAlpha = c.lo;
        fx.glowPulseMaxAlpha = c.hi;
        fx.glowPulseRadius = c.radius;
        fx.glowPulseColor = kRed;
        // The low-spec flag is static, shared by every instance, so the test sets it each time
        // round the loop and clears it at the end for the tests that follow.
        ThemeEffects::setLowSpecMode(c.lowSpec);
        const Drawn d = canvas.draw([&](ImDrawList* dl) { fx.drawGlowPulse(dl, kMin, kMax, 4.0f); });
        EXPECT_EQ(d.alphas(), c.alphas) << c.what;
        if (!d.empty()) {
            // Every ring uses the glow colour's RGB; only the alpha changes from ring to ring.
            EXPECT_EQ(d.rgbs(), std::set<ImU32>{kRed & ~IM_COL32_A_MASK}) << c.what;
        }
    }
    ThemeEffects::setLowSpecMode(false);
}

TEST(PanelEffects, GradientBorderSwingsBetweenItsColours) {
    EffectsCanvas canvas;
    struct Case {
        const char* what;
        float phase, alphaScale;
        ImU32 rgb;
        std::set<int> alphas;
    };
    // Speed 0: the phase alone places the colour; alpha 0.6 gives 153 and a
    // soft outer line of a third of it.
    const Case cases[] = {
        {"half way", 0.0f, 1.0f, IM_COL32(128, 0, 127, 0), {153, 51}},
        {"at the second colour", 0.25f, 1.0f, IM_COL32(0, 0, 255, 0), {153, 51}},
        {"at the first colour", 0.75f, 1.0f, IM_COL32(255, 0, 0, 0), {153, 51}},
        {"faint: no soft line", 0.0f, 0.01f, IM_COL32(128, 0, 127, 0), {1}},
    };
    for (const Case& c : cases) {
        ThemeEffects fx;
        fx.gradientBorderEnabled = true;
        fx.gradientBorderSpeed = 0.0f;
        fx.gradientBorderColorA = kRed;
        fx.gradientBorderColorB = kBlue;
        const Drawn d = canvas.draw([&](ImDrawList* dl) { fx.drawGradientBorder(dl, kMin, kMax, 6.0f, c.phase, c.alphaScale); });
        EXPECT_EQ(d.rgbs(), std::set<ImU32>{c.rgb}) << c.what;
        EXPECT_EQ(d.alphas(), c.alphas) << c.what;
    }
    // A default-constructed instance has the gradient border off.
    ThemeEffects off;
    EXPECT_TRUE(canvas.draw([&](ImDrawList* dl) { off.drawGradientBorder(dl, kMin, kMax, 6, 0, 1); }).empty());
}

// Of the 24 tail steps, 22 draw as quads (22 x 4 vertices). The head dot is a fan of 8 vertices
// and 18 indices, which is 6 triangles.
TEST(PanelEffects, EdgeTrace) {
    // Head at 0 (speed 0); 24 steps of which the first 22 are visible, then
    // the head dot of 8 segments.
    runDrawCases(
        {
            {"tail and head", nullptr, 22 * 4 + 8, 22 * 6 + 18},
            {"alpha near zero", [](ThemeEffects& fx) { fx.edgeTraceAlpha = 0.001f; }, 0, 0},
            {"low-spec mode still draws", kLowSpec, 22 * 4 + 8, 22 * 6 + 18},
            {"effects off", kDisabled, 0, 0},
        },
        [](const ThemeEffects& fx, ImDrawList* dl) { fx.drawEdgeTrace(dl, kMin, kMax, 0.0f); },
        [](ThemeEffects& fx) {
            fx.edgeTraceEnabled = true;
            fx.edgeTraceSpeed = 0.0f;
        });
}

// drawPanelEffects scales each effect down for glass panels: a shorter trace whose head dot has 6
// vertices and 12 indices, fewer embers for a given count, and no gradient border unless
// gradientBorderPanels is also set. Unlike the single draw calls above, it draws nothing in
// low-spec mode.
TEST(PanelEffects, GlassPanelShare) {
    runDrawCases(
        {
            {"a short edge trace: 8 visible steps and a head dot",
             [](ThemeEffects& fx) { fx.edgeTraceEnabled = true; }, 8 * 4 + 6, 8 * 6 + 12},
            {"count 8: two embers", [](ThemeEffects& fx) { fx.emberRiseEnabled = true; }, 2 * 6, 2 * 12},
            {"count 12: four embers",
             [](ThemeEffects& fx) {
                 fx.emberRiseEnabled = true;
                 fx.emberRiseCount = 12;
             },
             4 * 6, 4 * 12},
            {"gradient border without its panel switch", [](ThemeEffects& fx) { fx.gradientBorderEnabled = true; }, 0,
             0},
            {"low-spec mode draws nothing",
             [](ThemeEffects& fx) {
                 fx.edgeTraceEnabled = true;
                 fx.emberRiseEnabled = true;
                 ThemeEffects::setLowSpecMode(true);
             },
             0, 0},
        },
        [](const ThemeEffects& fx, ImDrawList* dl) { fx.drawPanelEffects(dl, kMin, kMax, 0.0f); },
        [](ThemeEffects& fx) {
            fx.time = 0.0f;
            fx.edgeTraceSpeed = 0.0f;
        });

    // A 100 x 30 panel is too small for all three.
    EffectsCanvas canvas;
    ThemeEffects fx;
    fx.edgeTraceEnabled = fx.emberRiseEnabled = fx.gradientBorderEnabled = fx.gradientBorderPanels = true;
    // At 100 x 30 the panel is too small for the trace, the embers and the border alike. The same
    // settings on the 200 x 100 panel do draw.
    EXPECT_TRUE(canvas.draw([&](ImDrawList* dl) { fx.drawPanelEffects(dl, kMin, ImVec2(200, 130), 4.0f); }).empty());
    EXPECT_FALSE(canvas.draw([&](ImDrawList* dl) { fx.drawPanelEffects(dl, kMin, kMax, 4.0f); }).empty());
}

TEST(PanelEffects, NothingAtAllWhileSwitchedOff) {
    EffectsCanvas canvas;
    ThemeEffects fx;
    // Every effect is switched on, so that the first draw proves the calls produce geometry and
    // the second proves the master switch alone suppresses all of it.
    fx.hueCycleEnabled = fx.rainbowBorderEnabled = fx.shimmerEnabled = fx.glowPulseEnabled = true;
    fx.edgeTraceEnabled = fx.emberRiseEnabled = fx.gradientBorderEnabled = fx.gradientBorderPanels = true;
    fx.specularGlareEnabled = fx.sandstormEnabled = fx.viewportWashEnabled = fx.viewportVignetteEnabled = true;
    fx.positionalHueEnabled = true;
    fx.rainbowBorderStops = {kRed, kBlue};
    fx.glowPulseMinAlpha = 0.5f;
    fx.time = 3.3f;
    const auto everything = [&](ImDrawList* dl) {
        fx.drawRainbowBorder(dl, kMin, kMax, 4, 1);
        fx.drawShimmer(dl, kMin, kMax, 4);
        fx.drawSpecularGlare(dl, kMin, kMax, 4);
        fx.drawGlowPulse(dl, kMin, kMax, 4);
        fx.drawGradientBorder(dl, kMin, kMax, 4, 0, 1);
        fx.drawEdgeTrace(dl, kMin, kMax, 4);
        fx.drawEmberRise(dl, kMin, kMax);
        fx.drawPanelEffects(dl, kMin, kMax, 4);
        fx.drawViewportEffects(dl);
    };
    EXPECT_FALSE(canvas.draw(everything).empty());
    fx.enabled = false;
    EXPECT_TRUE(canvas.draw(everything).empty());
    // With the master switch off, the colour queries return fixed neutral results: yellow FFDA00
    // for the hue cycle, white for the positional hue, and the input colour unchanged.
    EXPECT_EQ(fx.hueCycleColor(0.3f), IM_COL32(0xFF, 0xDA, 0x00, 0xFF));
    EXPECT_EQ(fx.positionalHueColor(50.0f), kWhite);
    EXPECT_EQ(fx.applyPositionalHue(IM_COL32(1, 2, 3, 4), 50.0f), IM_COL32(1, 2, 3, 4));
}

// ---- Colour queries ----------------------------------------------------------------

TEST(EffectsColours, RainbowColour) {
    ThemeEffects fx;
    // Without stops the result is white at alpha 128.
    EXPECT_EQ(fx.rainbowColor(0.3f), IM_COL32(255, 255, 255, 128)) << "no stops";
    fx.globalAlpha = 0.5f;
    fx.rainbowBorderStops = {IM_COL32(10, 20, 30, 40)};
    // A single stop is returned as is, including its own alpha; globalAlpha 0.5 does not scale it.
    EXPECT_EQ(fx.rainbowColor(0.3f), IM_COL32(10, 20, 30, 40)) << "one stop keeps its own alpha";
    fx.globalAlpha = 1.0f;
    fx.rainbowBorderStops = {kRed, kBlue};
    // The stops form a loop: half way from red to blue, then back.
    EXPECT_EQ(fx.rainbowColor(0.25f), IM_COL32(127, 0, 127, 63));
    EXPECT_EQ(fx.rainbowColor(0.75f), IM_COL32(127, 0, 127, 63));
    EXPECT_EQ(fx.rainbowColor(1.25f), fx.rainbowColor(0.25f));
    EXPECT_EQ(fx.rainbowColor(0.0f), IM_COL32(255, 0, 0, 63));
}

TEST(EffectsColours, HueCycle) {
    ThemeEffects fx;
    fx.hueCycleEnabled = true;
    fx.hueCycleSpeed = 0.0f;
    fx.hueCycleSaturation = 1.0f;
    fx.hueCycleValue = 1.0f;
    // Speed 0 makes the argument the hue itself, so 1/3 is green.
    EXPECT_EQ(fx.hueCycleColor(0.0f), IM_COL32(255, 0, 0, 255));
    EXPECT_EQ(fx.hueCycleColor(1.0f / 3.0f), IM_COL32(0, 255, 0, 255));
    // Half the circle: 0.75 folds back to 0.25 (yellow-green).
    fx.hueCycleRange = 0.5f;
    // With range 0.5 the hue swings back and forth over half the circle, so 0.75 reads as 0.25, a
    // 90 degree hue: red 127, green 255.
    EXPECT_EQ(fx.hueCycleColor(0.75f), IM_COL32(127, 255, 0, 255));
}

TEST(EffectsColours, PositionalHue) {
    ThemeEffects fx;
    fx.positionalHueEnabled = true;
    fx.positionalHueTop = ImVec4(1, 0, 0, 1);
    fx.positionalHueBottom = ImVec4(0, 0, 1, 1);
    fx.viewportTop = 0.0f;
    fx.viewportBottom = 100.0f;
    // y 50 is half way between top 0 and bottom 100, giving 127 of red and 127 of blue. Positions
    // outside the span clamp to the end colours.
    EXPECT_EQ(fx.positionalHueColor(50.0f), IM_COL32(127, 0, 127, 255));
    EXPECT_EQ(fx.positionalHueColor(-10.0f), kRed);
    EXPECT_EQ(fx.positionalHueColor(500.0f), kBlue);
    fx.positionalHueStrength = 0.5f;
    // Strength 0.5 mixes green half way toward the red of y 0, giving 127, 127, 0; the alpha of 77
    // is kept.
    EXPECT_EQ(fx.applyPositionalHue(IM_COL32(0, 255, 0, 77), 0.0f), IM_COL32(127, 127, 0, 77));
    fx.positionalHueStrength = 0.0f;
    EXPECT_EQ(fx.applyPositionalHue(IM_COL32(0, 255, 0, 77), 0.0f), IM_COL32(0, 255, 0, 77));
    // With top equal to bottom there is no span, and the query returns the mid colour.
    fx.viewportBottom = 0.0f;  // no span: the middle
    EXPECT_EQ(fx.positionalHueColor(0.0f), IM_COL32(127, 0, 127, 255));
}

// ---- Animation rule ----------------------------------------------------------------

TEST(EffectsAnimate, OnlyWhatMovesKeepsTheWindowAwake) {
    struct Case {
        const char* what;
        std::function<void(EffectMotionFacts&)> set;
        bool animates;
    };
    // Only effects that change over time keep the window redrawing. The wash counts only when it
    // pulses or rotates, a rotation counts only with the wash on, and the master switch off
    // overrides everything.
    const std::vector<Case> cases = {
        {"nothing on", [](EffectMotionFacts&) {}, false},
        {"glow pulse", [](EffectMotionFacts& f) { f.glowPulse = true; }, true},
        {"hue cycle", [](EffectMotionFacts& f) { f.hueCycle = true; }, true},
        {"sandstorm", [](EffectMotionFacts& f) { f.sandstorm = true; }, true},
        {"gradient border", [](EffectMotionFacts& f) { f.gradientBorder = true; }, true},
        {"still wash", [](EffectMotionFacts& f) { f.viewportWash = true; }, false},
        {"pulsing wash",
         [](EffectMotionFacts& f) {
             f.viewportWash = true;
             f.washPulse = 0.1f;
         },
         true},
        {"rotating wash",
         [](EffectMotionFacts& f) {
             f.viewportWash = true;
             f.washRotate = 0.25f;
         },
         true},
        {"a rotation without the wash", [](EffectMotionFacts& f) { f.washRotate = 0.25f; }, false},
        {"everything, but the effects are off",
         [](EffectMotionFacts& f) {
             f.enabled = false;
             f.glowPulse = f.sandstorm = f.emberRise = true;
         },
         false},
    };
    for (const Case& c : cases) {
        EffectMotionFacts f;
        // Each case starts from enabled = true, so a row has to clear it explicitly to test the
        // master switch.
        f.enabled = true;
        c.set(f);
        EXPECT_EQ(effectsAnimate(f), c.animates) << c.what;
    }
    // The positional hue and the vignette alone are still.
    ThemeEffects fx;
    fx.positionalHueEnabled = fx.viewportVignetteEnabled = true;
    // ThemeEffects::animates reaches the same answer from the instance's own flags.
    EXPECT_FALSE(fx.animates());
    fx.emberRiseEnabled = true;
    EXPECT_TRUE(fx.animates());
}

// ---- Wiring ----------------------------------------------------------------------

TEST(EffectsWiring, TheAppWidgetsAndSkinManagerReachTheOneInstance) {
    AppEffectsControl control;
    // After this call the control and the hooks act on the ThemeEffects::instance() singleton,
    // which the checks below read directly.
    installThemeEffects(control);
    ThemeEffects& fx = ThemeEffects::instance();

    // As the checks show, the first argument sets enabled and the second sets suppressHighlights.
    control.setEffects(false, true);
    EXPECT_FALSE(fx.enabled);
    EXPECT_TRUE(fx.suppressHighlights);
    EXPECT_FALSE(control.effectsEnabled());
    control.setEffects(true, false);
    EXPECT_TRUE(control.effectsEnabled());

    control.setLowSpecMode(true);
    EXPECT_TRUE(ThemeEffects::isLowSpecMode());
    EXPECT_TRUE(control.lowSpecMode());
    // The control, ThemeEffects and the widgets' LowSpecModeActive all read one flag. It is
    // cleared again below so that the draws that follow are not held back.
    EXPECT_TRUE(LowSpecModeActive()) << "the glass panels see the same flag";
    control.setLowSpecMode(false);

    const ThemeEffectsHooks& hooks = GetThemeEffectsHooks();
    fx.edgeTraceEnabled = true;
    // configured reads the singleton's flags at call time, so the edge trace enabled just above is
    // reported as configured.
    EXPECT_TRUE(hooks.configured(ThemeEffect::EdgeTrace));
    EXPECT_FALSE(hooks.configured(ThemeEffect::Shimmer));
    ASSERT_NE(hooks.drawGlowPulse, nullptr);
    ASSERT_NE(hooks.drawGradientBorder, nullptr);

    // A theme activation re-reads the effects through the refresh hook.
    ASSERT_TRUE(UISchema::instance().loadFromString("[effects]\nsandstorm-enabled = { size = 1.0 }\n", "wiring"));
    test::LogCapture log;
    ReloadThemeEffects();
    // The reload reads UISchema::instance(), so flags that the theme does not name go back off,
    // such as the edge trace enabled before it.
    EXPECT_TRUE(fx.sandstormEnabled);
    EXPECT_FALSE(fx.edgeTraceEnabled);
    EXPECT_TRUE(log.hasPrefix("[ThemeEffects] Loaded"));

    // The sidebar's glow through its hook, and the window-wide effects.
    EffectsCanvas canvas;
    fx.glowPulseEnabled = true;
    fx.glowPulseMinAlpha = fx.glowPulseMaxAlpha = 0.5f;
    EXPECT_FALSE(canvas.draw([&](ImDrawList* dl) { hooks.drawGlowPulse(dl, kMin, kMax, 4.0f); }).empty());
    // The sandstorm is on after the reload. Giving it a particle size makes the viewport draw
    // produce geometry.
    fx.sandstormParticleSize = 4.0f;
    int drawn = 0;
    // Viewport effects draw into ImGui's foreground list, which exists only inside a frame, so the
    // vertex count is read before the frame ends.
    canvas.harness().runFrame([&] {
        control.drawViewportEffects();
        drawn = ImGui::GetForegroundDrawList()->VtxBuffer.Size;
    });
    EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace quorvex::ui
