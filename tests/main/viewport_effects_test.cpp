// The window-wide effects over a 1200 x 700 work area: embers, sandstorm,
// wash and vignette, drawn without a GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "effects_test_support.h"
#include "main/theme_effects.h"

namespace quorvex::ui {
namespace {

using test::Drawn;
using test::EffectsCanvas;

// Shared base tweaks from the test support: one turns low-spec mode on, the other switches the
// effects off.
const auto kLowSpec = test::lowSpecOn;
const auto kDisabled = test::effectsOff;

// Every row also on a window without width (as when minimised).
void run(const std::vector<test::DrawCase>& cases, const std::function<void(ThemeEffects&)>& base,
         const std::function<void(const ThemeEffects&, ImDrawList*)>& op) {
    // A 0 × 700 canvas handed to runDrawCases, so each row's expectations are also checked against
    // a window with no width.
    EffectsCanvas empty(ImVec2(0.0f, 700.0f));
    test::runDrawCases(cases, op, base, &empty);
}

// Expected totals grow by 6 and 12 per drawn shape. 24 embers with a halo each make 48 shapes, and
// count 2 gives six embers, so twelve shapes. Low-spec mode still draws the full set, unlike the
// sandstorm and the overlay below.
TEST(ViewportEffects, Embers) {
    // Count 8: 24 embers, every one bright enough for a halo at this alpha.
    run(
        {
            {"24 embers with halos", nullptr, 48 * 6, 48 * 12},
            {"count 2: six", [](ThemeEffects& fx) { fx.emberRiseCount = 2; }, 12 * 6, 12 * 12},
            {"no embers", [](ThemeEffects& fx) { fx.emberRiseCount = 0; }, 0, 0},
            {"alpha near zero", [](ThemeEffects& fx) { fx.emberRiseAlpha = 0.001f; }, 0, 0},
            {"low-spec mode still draws", kLowSpec, 48 * 6, 48 * 12},
            {"effects off", kDisabled, 0, 0},
        },
        [](ThemeEffects& fx) {
            fx.emberRiseEnabled = true;
            fx.emberRiseCount = 8;
            fx.emberRiseSpeed = 1.0f;
            // Alpha 100 is high enough that every ember gets its halo; the near-zero row shows a
            // faint alpha draws nothing at all.
            fx.emberRiseAlpha = 100.0f;
        },
        [](const ThemeEffects& fx, ImDrawList* dl) { fx.drawViewportEmbers(dl); });
}

TEST(ViewportEffects, EmbersRiseFromTheBottomInTheirColour) {
    EffectsCanvas canvas;
    ThemeEffects fx;
    fx.emberRiseEnabled = true;
    fx.emberRiseCount = 1;
    fx.emberRiseSpeed = 0.0f;  // lives 0, 0.618, 0.236
    fx.emberRiseColor = IM_COL32(255, 120, 20, 255);
    const Drawn d = canvas.draw([&](ImDrawList* dl) { fx.drawViewportEmbers(dl); });
    ASSERT_FALSE(d.empty());
    // rgbs() compares colours with alpha masked to zero, so every vertex must carry the ember
    // colour whatever its fade.
    EXPECT_EQ(d.rgbs(), std::set<ImU32>{IM_COL32(255, 120, 20, 0)});
    // The ember at life 0 has faded out; the others sit at 700 (1 - life).
    float lowest = 0.0f;
    // The lowest point on screen is the largest y.
    for (const ImVec2& p : d.positions) lowest = std::max(lowest, p.y);
    // Worked value: 700 × (1 − 0.236068) ≈ 534.8. The 4-pixel tolerance leaves room for the
    // ember's own extent.
    EXPECT_NEAR(lowest, 700.0f * (1.0f - 0.236068f), 4.0f);
}

// Round grains cost 6 and 12 each, and the two halos 8 and 18. A streak length swaps each grain's
// dot for a line plus a head, 4 + 5 and 6 + 9, while the halos stay. Low-spec mode drops the
// sandstorm entirely.
TEST(ViewportEffects, Sandstorm) {
    // Sixteen grains; grains 0 and 8 carry a dust halo of 8 segments.
    run(
        {
            {"round grains", nullptr, 16 * 6 + 2 * 8, 16 * 12 + 2 * 18},
            {"streaks with a head", [](ThemeEffects& fx) { fx.sandstormStreakLength = 100.0f; }, 16 * (4 + 5) + 2 * 8,
             16 * (6 + 9) + 2 * 18},
            {"no grains", [](ThemeEffects& fx) { fx.sandstormCount = 0; }, 0, 0},
            {"alpha near zero", [](ThemeEffects& fx) { fx.sandstormAlpha = 0.001f; }, 0, 0},
            {"low-spec mode draws none", kLowSpec, 0, 0},
            {"effects off", kDisabled, 0, 0},
        },
        [](ThemeEffects& fx) {
            fx.sandstormEnabled = true;
            fx.sandstormCount = 16;
            fx.sandstormParticleSize = 4.0f;
            fx.sandstormAlpha = 100.0f;
            // Streak length 0 gives round grains; the streak row sets 100.
            fx.sandstormStreakLength = 0.0f;
        },
        [](const ThemeEffects& fx, ImDrawList* dl) { fx.drawSandstorm(dl); });
}

// Wind at 90 degrees with a 1000-pixel streak and time 1. The streak's quad should be under 5 wide
// for a 4-pixel grain and over 50 tall, so it points along the wind.
TEST(ViewportEffects, StreaksPointUpInAVerticalWind) {
    EffectsCanvas canvas;
    ThemeEffects fx;
    fx.sandstormEnabled = true;
    fx.sandstormCount = 1;
    fx.sandstormWindAngle = 90.0f;
    fx.sandstormParticleSize = 4.0f;
    fx.sandstormAlpha = 100.0f;
    fx.sandstormStreakLength = 1000.0f;
    fx.time = 1.0f;
    const Drawn d = canvas.draw([&](ImDrawList* dl) { fx.drawSandstorm(dl); });
    ASSERT_GE(d.vertices, 4);
    // The line's quad: as wide as its thickness, much taller.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // Only the first four vertices are checked; the quad is drawn before the head.
    for (int i = 0; i < 4; ++i) {
        minX = std::min(minX, d.positions[i].x);
        maxX = std::max(maxX, d.positions[i].x);
        minY = std::min(minY, d.positions[i].y);
        maxY = std::max(maxY, d.positions[i].y);
    }
    EXPECT_LT(maxX - minX, 5.0f);
    EXPECT_GT(maxY - minY, 50.0f);
}

// Each rectangle costs 4 and 6, so five make 20 and 30. Dropping either layer leaves its own
// share, and low-spec mode draws neither.
TEST(ViewportEffects, WashAndVignette) {
    // Wash: one rectangle; vignette: four bands.
    run(
        {
            {"wash and vignette", nullptr, 5 * 4, 5 * 6},
            {"wash alpha 0.001 rounds to nothing; the vignette stays",
             [](ThemeEffects& fx) { fx.viewportWashAlpha = 0.001f; }, 4 * 4, 4 * 6},
            {"vignette alpha near zero", [](ThemeEffects& fx) { fx.viewportVignetteAlpha = 0.001f; }, 4, 6},
            {"wash only", [](ThemeEffects& fx) { fx.viewportVignetteEnabled = false; }, 4, 6},
            {"low-spec mode draws none", kLowSpec, 0, 0},
            {"effects off", kDisabled, 0, 0},
        },
        [](ThemeEffects& fx) {
            fx.viewportWashEnabled = true;
            // Only the switches are set; the default alphas are enough for both layers to draw.
            fx.viewportVignetteEnabled = true;
        },
        [](const ThemeEffects& fx, ImDrawList* dl) { fx.drawViewportOverlay(dl); });
}

// Corner colours of the wash, clockwise from the upper left.
std::vector<ImU32> washCorners(EffectsCanvas& canvas, const ThemeEffects& fx) {
    const Drawn d = canvas.draw([&](ImDrawList* dl) { fx.drawViewportOverlay(dl); });
    std::vector<ImU32> out;
    // Fewer than four vertices gives an empty list, so a missing wash fails the comparison instead
    // of reading past the buffer.
    if (d.vertices < 4) return out;
    // The wash is drawn before the vignette bands, so the first four vertices are its corners.
    for (int i = 0; i < 4; ++i) out.push_back(d.colors[static_cast<std::size_t>(i)]);
    return out;
}

TEST(ViewportEffects, WashRotatesAndPulses) {
    EffectsCanvas canvas;
    ThemeEffects fx;
    fx.viewportWashEnabled = true;
    fx.viewportWashAlpha = 0.05f;  // 255 x 0.05 + 0.5: alpha 13
    fx.viewportWashTl = IM_COL32(200, 0, 0, 255);
    fx.viewportWashTr = IM_COL32(0, 200, 0, 255);
    fx.viewportWashBr = IM_COL32(0, 0, 200, 255);
    fx.viewportWashBl = IM_COL32(200, 200, 200, 255);
    const std::vector<ImU32> own = {IM_COL32(200, 0, 0, 13), IM_COL32(0, 200, 0, 13), IM_COL32(0, 0, 200, 13),
                                    IM_COL32(200, 200, 200, 13)};

    fx.time = 1.0f;
    // With rotate and pulse left at zero, the time has no effect on the corners.
    EXPECT_EQ(washCorners(canvas, fx), own) << "no rotation: each colour at its corner";

    // A quarter turn per second: after 1 s each corner shows its clockwise
    // neighbour's colour, after 4 s its own again.
    fx.viewportWashRotate = 0.25f;
    EXPECT_EQ(washCorners(canvas, fx), (std::vector<ImU32>{own[1], own[2], own[3], own[0]}));
    // 4 s makes a full turn, back to the starting corners.
    fx.time = 4.0f;
    EXPECT_EQ(washCorners(canvas, fx), own);
    // Half way between two corners the colour is half way too.
    fx.time = 0.5f;
    // Time 0.5 is an eighth turn, so corner 0 sits half way from (200,0,0) to (0,200,0), giving
    // (100,100,0). Alpha stays 13.
    EXPECT_EQ(washCorners(canvas, fx)[0], IM_COL32(100, 100, 0, 13));

    // Pulse depth 0.3: the brightness swings between 0.7 and 1.0.
    fx.viewportWashRotate = 0.0f;
    // Pulse 0.25 gives a 4 s period, with the crest at 1 s and the trough at 3 s.
    fx.viewportWashPulse = 0.25f;
    fx.viewportWashPulseDepth = 0.3f;
    fx.time = 1.0f;  // the crest
    EXPECT_EQ(washCorners(canvas, fx), own);
    fx.time = 3.0f;  // the trough
    // At the trough the brightness is 1 − 0.3 = 0.7, so 200 × 0.7 = 140 on each lit channel; alpha
    // is untouched.
    EXPECT_EQ(washCorners(canvas, fx)[0], IM_COL32(140, 0, 0, 13));
    EXPECT_EQ(washCorners(canvas, fx)[3], IM_COL32(140, 140, 140, 13));
}

TEST(ViewportEffects, VignetteBandsAreSolidAtTheEdges) {
    EffectsCanvas canvas;
    ThemeEffects fx;
    fx.viewportVignetteEnabled = true;
    // Each band reaches a quarter of its side: the top band is 700 × 0.25 = 175 high and the
    // bottom starts at 525. The left band is 1200 × 0.25 = 300 wide and the right starts at 900.
    fx.viewportVignetteRadius = 0.25f;
    fx.viewportVignetteAlpha = 0.3f;  // 76
    fx.viewportVignetteColor = IM_COL32(10, 20, 30, 255);
    const Drawn d = canvas.draw([&](ImDrawList* dl) { fx.drawViewportOverlay(dl); });
    // Four bands of four vertices; the wash is off, so it adds none.
    ASSERT_EQ(d.vertices, 16);
    // Top band: solid along y 0, clear at y 175; then bottom, left, right.
    const std::vector<ImVec2> expected = {{0, 0},   {1200, 0},   {1200, 175}, {0, 175},  {0, 525},   {1200, 525},
                                          {1200, 700}, {0, 700}, {0, 0},      {300, 0},  {300, 700}, {0, 700},
                                          {900, 0},   {1200, 0},  {1200, 700}, {900, 700}};
    // Each band is opaque on its outer edge and clear on its inner edge.
    const std::vector<int> alphas = {76, 76, 0, 0, 0, 0, 76, 76, 76, 0, 0, 76, 0, 76, 76, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(d.positions[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(d.positions[i].y, expected[i].y) << i;
        EXPECT_EQ(static_cast<int>(d.colors[i] >> IM_COL32_A_SHIFT), alphas[i]) << i;
        // Only alpha varies; the RGB is always the vignette colour.
        EXPECT_EQ(d.colors[i] & ~IM_COL32_A_MASK, IM_COL32(10, 20, 30, 0)) << i;
    }
}

// The frame cache keeps still window-wide rectangles in its picture and
// blends a moving one while copying: each is marked where it was drawn.
TEST(ViewportEffects, WindowWideRectanglesAreMarkedStillOrMoving) {
    EffectsCanvas canvas;
    ThemeEffects fx;
    fx.viewportWashEnabled = true;
    fx.viewportWashAlpha = 0.05f;
    fx.viewportVignetteEnabled = true;
    std::vector<int> starts;
    std::vector<bool> still;
    // Each draw runs a full frame and rebuilds starts and still from the marks left by that frame.
    const auto draw = [&] {
        canvas.harness().runFrame([&] {
            fx.beginFrame();
            ImDrawList* dl = ImGui::GetForegroundDrawList();
            dl->AddCircleFilled(ImVec2(5, 5), 2.0f, IM_COL32_WHITE, 6);  // whatever came before
            // Index count before the overlay, so the recorded starts exclude the circle's indices.
            const int first = dl->IdxBuffer.Size;
            fx.drawViewportOverlay(dl);
            const ScreenOverlayMarks& m = fx.screenOverlayMarks();
            // The marks must name the list they were drawn into.
            EXPECT_EQ(m.list, dl);
            starts.clear();
            still.clear();
            for (int i = 0; i < m.count; ++i) {
                starts.push_back(m.indexStarts[i] - first);
                still.push_back(m.still[i]);
            }
        });
    };
    draw();
    // Each rectangle takes 6 indices, so the starts step by 6.
    EXPECT_EQ(starts, (std::vector<int>{0, 6, 12, 18, 24})) << "the wash, then four bands";
    EXPECT_EQ(still, (std::vector<bool>{true, true, true, true, true})) << "a wash that neither turns nor pulses";
    // A pulse makes the wash a moving rectangle, so only its mark turns false; the bands stay
    // still.
    fx.viewportWashPulse = 0.2f;
    draw();
    EXPECT_EQ(still, (std::vector<bool>{false, true, true, true, true}));
    fx.viewportWashAlpha = 0.0f;  // no wash drawn, none marked
    draw();
    // With the wash gone, the four bands start at 0.
    EXPECT_EQ(starts, (std::vector<int>{0, 6, 12, 18}));
}

TEST(ViewportEffects, TheMainWindowDrawsEachWhenItsSwitchIsOn) {
    EffectsCanvas canvas;
    ThemeEffects fx;
    fx.time = 1.0f;
    // A fresh ThemeEffects has every window-wide switch off, so nothing is drawn.
    EXPECT_TRUE(canvas.draw([&](ImDrawList* dl) { fx.drawViewportEffects(dl); }).empty());
    fx.viewportVignetteEnabled = true;
    // The vignette alone gives its four bands of four vertices.
    EXPECT_EQ(canvas.draw([&](ImDrawList* dl) { fx.drawViewportEffects(dl); }).vertices, 16);
    fx.emberRiseEnabled = true;
    fx.sandstormEnabled = true;
    fx.sandstormParticleSize = 4.0f;
    // Embers and sandstorm are added, and the grains get a size so they draw.
    const int all = canvas.draw([&](ImDrawList* dl) { fx.drawViewportEffects(dl); }).vertices;
    EXPECT_GT(all, 16 + 24);
    // The master switch overrides every individual switch, so nothing is drawn with all of them
    // on.
    fx.enabled = false;
    EXPECT_TRUE(canvas.draw([&](ImDrawList* dl) { fx.drawViewportEffects(dl); }).empty());
}

}  // namespace
}  // namespace quorvex::ui
