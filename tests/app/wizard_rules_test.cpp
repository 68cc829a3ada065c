// The first-run wizard's decisions: the active card for every phase, the
// wheel scrolling and centring, the column balancing and the Appearance
// step's slider values.
#include "app/wizard_rules.h"
#include "ui/widgets/wizard_step_indicator.h"

#include <gtest/gtest.h>

namespace quorvex::wizard_rules {
namespace {

// The phase is first turned into a step index, and each card's state is then asked for with that
// step alone, never the phase. So phases that share a step must give identical cards. The table
// has phases 1–3 on step 1 and phases 5–7 on step 2. In every row, cards before the step read Done
// and cards after it read Upcoming.
TEST(WizardRules, PhaseGivesStepAndCardStates) {
    using S = CardState;
    // One row per phase number: the step it should map to, the expected state of the Appearance,
    // Bootstrap and Encryption cards, and whether the wizard is drawn at all.
    struct Case {
        int phase, step;
        S appearance, bootstrap, encryption;
        bool shown;
    };
    // Phases 0 and 8 both sit on step 0 but are not shown. Phase 4 returns to step 0 although it
    // is numbered after the bootstrap phases, so the step does not grow with the phase.
    const Case cases[] = {
        {0, 0, S::Active, S::Upcoming, S::Upcoming, false},  // None
        {1, 1, S::Done, S::Active, S::Upcoming, true},       // BootstrapOffer
        {2, 1, S::Done, S::Active, S::Upcoming, true},       // BootstrapRunning
        {3, 1, S::Done, S::Active, S::Upcoming, true},       // BootstrapFailed
        {4, 0, S::Active, S::Upcoming, S::Upcoming, true},   // Appearance
        {5, 2, S::Done, S::Done, S::Active, true},           // Encryption
        {6, 2, S::Done, S::Done, S::Active, true},           // drawn as Encryption
        {7, 2, S::Done, S::Done, S::Active, true},           // PinSetup
        {8, 0, S::Active, S::Upcoming, S::Upcoming, false},  // Done
    };
    // The phase number is streamed into each expectation, so a failing row names itself.
    for (const Case& c : cases) {
        const int step = stepIndex(c.phase);
        EXPECT_EQ(step, c.step) << c.phase;
        EXPECT_EQ(cardState(Card::Appearance, step), c.appearance) << c.phase;
        EXPECT_EQ(cardState(Card::Bootstrap, step), c.bootstrap) << c.phase;
        EXPECT_EQ(cardState(Card::Encryption, step), c.encryption) << c.phase;
        EXPECT_EQ(wizardShown(c.phase), c.shown) << c.phase;
    }
}

// The ScrollFacts fields are positional. Going by the case names, they are: offset, content
// height, window height, wheel delta, scroll unit, appearing, popup open and hovered. A negative
// delta scrolls down by delta times the unit. The result is clamped to [0, content minus window],
// which is [0, 400] here.
TEST(WizardRules, WheelScrollsSixtyUnitsAndStopsAtBothEnds) {
    struct Case {
        const char* what;
        ScrollFacts f;
        float expected;
    };
    // Content 1000 in a 600 window: overflow 400.
    const Case cases[] = {
        {"wheel down one unit", {0, 1000, 600, -1, 60, false, false, true}, 60},
        {"wheel up past the top", {30, 1000, 600, 1, 60, false, false, true}, 0},
        {"wheel down past the end", {380, 1000, 600, -2, 60, false, false, true}, 400},
        {"an open popup keeps the wizard still", {100, 1000, 600, -1, 60, false, true, true}, 100},
        {"not hovered", {100, 1000, 600, -1, 60, false, false, false}, 100},
        {"appearing starts at the top", {100, 1000, 600, 0, 60, true, false, true}, 0},
        {"no overflow resets", {100, 500, 600, -1, 60, false, false, true}, 0},
        {"content shrank: clamped", {350, 800, 600, 0, 60, false, false, true}, 200},
        {"doubled unit", {0, 1000, 600, -1, 120, false, false, true}, 120},
    };
    // Traces through the rows: 30 plus one unit up gives −30, which is clamped to 0. 380 plus two
    // units down gives 500, which is clamped to 400. Content of 800 leaves an overflow of 200, so
    // 350 drops to 200. Content of 500 fits the window, so the offset resets to 0.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(nextScrollOffset(c.f), c.expected) << c.what;
}

// The spare height is split evenly above and below: (600 − 400) / 2 = 100. Content as tall as or
// taller than the window gets no offset.
TEST(WizardRules, ShortContentIsCentredOnceMeasured) {
    EXPECT_FLOAT_EQ(centringOffset(400, 600), 100);
    EXPECT_FLOAT_EQ(centringOffset(0, 600), 0);  // first frame: not measured yet
    EXPECT_FLOAT_EQ(centringOffset(600, 600), 0);
    EXPECT_FLOAT_EQ(centringOffset(900, 600), 0);
}

// The margin and the cap both scale. At scale 1: 900 − 40 = 860, and 960 − 40 = 920, which meets
// the cap. At scale 1.5 the margin is 60 and the cap is 1380, so 1280 − 60 = 1220 stays under the
// cap.
TEST(WizardRules, CardAreaIsFortyNarrowerThanTheWindowUpToNineHundredTwenty) {
    EXPECT_FLOAT_EQ(cardAreaWidth(900, 1), 860);
    EXPECT_FLOAT_EQ(cardAreaWidth(960, 1), 920);
    EXPECT_FLOAT_EQ(cardAreaWidth(1280, 1), 920);
    EXPECT_FLOAT_EQ(cardAreaWidth(1280, 1.5f), 1220);
}

// The first argument is the left column, holding Appearance, and the second is the right, holding
// Encryption. When the right column is shorter, the Encryption bottom is raised in every row. When
// the left is shorter, the Appearance bottom is raised only while that card is active. Equal
// columns are left as they are.
TEST(WizardRules, ShorterColumnIsPaintedDownToTheLonger) {
    struct Case {
        float l, r;
        bool appearanceActive;
        float appearance, encryption;
    };
    const Case cases[] = {
        {700, 500, true, 700, 700},   // left longer: the encryption card grows
        {700, 500, false, 700, 700},
        {500, 700, true, 700, 700},   // right longer: the active appearance card grows
        {300, 700, false, 300, 700},  // a done appearance card keeps its height
        {600, 600, true, 600, 600},
    };
    for (const Case& c : cases) {
        const ColumnBottoms b = balanceColumns(c.l, c.r, c.appearanceActive);
        EXPECT_FLOAT_EQ(b.appearance, c.appearance) << c.l << "/" << c.r;
        EXPECT_FLOAT_EQ(b.encryption, c.encryption) << c.l << "/" << c.r;
    }
}

// The thumb height is track × window / content = 592 × 600 / 1200 = 296. At offset 0 it sits at
// the track top, 4. At the full offset of 600 its top is 4 + 296, so its bottom meets the track
// end at 596.
TEST(WizardRules, ScrollThumbFollowsTheOffset) {
    // Track 592 from 4, window 600, content 1200: thumb 296 tall.
    Thumb t = scrollThumb(4, 592, 600, 1200, 0, 600, 32);
    EXPECT_FLOAT_EQ(t.height, 296);
    EXPECT_FLOAT_EQ(t.top, 4);
    t = scrollThumb(4, 592, 600, 1200, 600, 600, 32);
    EXPECT_FLOAT_EQ(t.top, 4 + 296);
    // Very long content: at least 32.
    EXPECT_FLOAT_EQ(scrollThumb(4, 592, 600, 100000, 0, 99400, 32).height, 32);
}

// Inputs below 0.15 snap to 0 and read Off. From 0.15 up the value is kept, and the label is the
// value as a share of 4, rounded to a whole percent: 0.15 → 3.75 → 4%, and 2.5 → 62.5 → 62%.
// acrylicOn is true exactly for the non-zero snapped values.
TEST(WizardRules, AcrylicSliderSnapsAndLabels) {
    struct Case {
        float in, snapped;
        const char* label;
        bool on;
    };
    const Case cases[] = {
        {0.0f, 0.0f, "Off", false},   {0.1f, 0.0f, "Off", false},  {0.149f, 0.0f, "Off", false},
        {0.15f, 0.15f, "4%", true},   {1.0f, 1.0f, "25%", true},   {2.5f, 2.5f, "62%", true},
        {4.0f, 4.0f, "100%", true},
    };
    for (const Case& c : cases) {
        const float s = snapAcrylic(c.in);
        EXPECT_FLOAT_EQ(s, c.snapped) << c.in;
        EXPECT_EQ(acrylicLabel(s, "Off"), c.label) << c.in;
        EXPECT_EQ(acrylicOn(s), c.on) << c.in;
    }
    // An unsnapped value that is not zero but comes to 0% still reads Off.
    EXPECT_EQ(acrylicLabel(0.005f, "Off"), "Off");
}

// Opacity is kept within [0.3, 1.0]. Values already inside the range, including the lower bound,
// pass through unchanged.
TEST(WizardRules, OpacityIsClampedToItsRange) {
    EXPECT_FLOAT_EQ(clampOpacity(0.1f), 0.3f);
    EXPECT_FLOAT_EQ(clampOpacity(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(clampOpacity(0.75f), 0.75f);
    EXPECT_FLOAT_EQ(clampOpacity(1.4f), 1.0f);
}

// Alpha starts at 34 at the edge and falls with distance. At 6 it is 34·e^−3.125 ≈ 1.49, which
// comes out as 1. Doubling both the distance and the scale gives the same alpha, so distance
// counts in scaled units.
TEST(WizardRules, ShadowFadesOutward) {
    EXPECT_EQ(ui::wizardShadowAlpha(0, 1), 34);
    EXPECT_LT(ui::wizardShadowAlpha(2.4f, 1), 34);
    EXPECT_EQ(ui::wizardShadowAlpha(6, 1), 1);  // 34 * exp(-3.125)
    EXPECT_EQ(ui::wizardShadowAlpha(12, 2), ui::wizardShadowAlpha(6, 1));
}

}  // namespace
}  // namespace quorvex::wizard_rules
