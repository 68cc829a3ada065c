// The sidebar's decisions: rows and keys, expansion, the vertical plan, the
// bevel and inset-shadow strengths and the badge text.
#include "app/sidebar_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace sr = sidebar_rules;

// ConsoleAlias and LiteServers are never shown as rows; LiteServers still counts as a wallet page.
// Console, Network and Settings are the pages the lock leaves open.
TEST(SidebarRules, ShownAndWalletPages) {
    struct Case {
        NavPage page;
        bool shown;
        bool wallet;
    };
    const std::vector<Case> cases = {
        {NavPage::Overview, true, true},      {NavPage::Send, true, true},
        {NavPage::History, true, true},       {NavPage::Chat, true, true},
        {NavPage::Mining, true, true},        {NavPage::Market, true, true},
        {NavPage::Console, true, false},      {NavPage::ConsoleAlias, false, false},
        {NavPage::Network, true, false},      {NavPage::LiteServers, false, true},
        {NavPage::Explorer, true, true},      {NavPage::Settings, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sr::isShownPage(c.page), c.shown) << static_cast<int>(c.page);
        EXPECT_EQ(sr::isWalletPage(c.page), c.wallet) << static_cast<int>(c.page);
    }
}

// Moves skip the hidden rows and stop at both ends instead of wrapping; a hidden page reached
// directly moves to the shown rows on either side of it.
TEST(SidebarRules, NextAndPreviousSkipTheHiddenRows) {
    struct Case {
        NavPage from;
        NavPage next;
        NavPage previous;
    };
    const std::vector<Case> cases = {
        {NavPage::Overview, NavPage::Send, NavPage::Overview},  // nothing before the first
        {NavPage::Market, NavPage::Console, NavPage::Mining},
        {NavPage::Console, NavPage::Network, NavPage::Market},
        {NavPage::Network, NavPage::Explorer, NavPage::Console},
        {NavPage::Explorer, NavPage::Settings, NavPage::Network},
        {NavPage::Settings, NavPage::Settings, NavPage::Explorer},  // nothing after the last
        // Reached directly, the aliases move to their neighbours.
        {NavPage::ConsoleAlias, NavPage::Network, NavPage::Console},
        {NavPage::LiteServers, NavPage::Explorer, NavPage::Network},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sr::nextShownPage(c.from), c.next) << static_cast<int>(c.from);
        EXPECT_EQ(sr::previousShownPage(c.from), c.previous) << static_cast<int>(c.from);
    }
}

TEST(SidebarRules, Keys) {
    struct Case {
        const char* name;
        NavPage from;
        sr::KeyFacts keys;
        NavPage page;
        bool toggle;
    };
    // As the case names show, the five KeyFacts flags are in turn: a text field has the keys, Ctrl
    // held, up, down and bracket. Either of the first two cancels every move and the toggle.
    const std::vector<Case> cases = {
        {"down", NavPage::Overview, {false, false, false, true, false}, NavPage::Send, false},
        {"up", NavPage::Network, {false, false, true, false, false}, NavPage::Console, false},
        {"bracket", NavPage::Chat, {false, false, false, false, true}, NavPage::Chat, true},
        {"text field has the keys", NavPage::Overview, {true, false, false, true, true}, NavPage::Overview, false},
        {"ctrl held", NavPage::Overview, {false, true, false, true, true}, NavPage::Overview, false},
    };
    for (const auto& c : cases) {
        const sr::KeyOutcome out = sr::applyKeys(c.from, c.keys);
        EXPECT_EQ(out.page, c.page) << c.name;
        EXPECT_EQ(out.toggleCollapsed, c.toggle) << c.name;
    }
}

TEST(SidebarRules, Expansion) {
    struct Case {
        float width;
        float expanded;
        float collapsed;
        float e;
        bool labelled;
    };
    // The expansion is (width − collapsed) / (expanded − collapsed), clamped to 0..1: 102 gives 38
    // / 76 = 0.5, and 30 with 100 and 0 gives 0.3. With no difference between the two widths it is
    // 1. It is labelled at 0.5 and above but not at 0.3.
    const std::vector<Case> cases = {
        {140.0f, 140.0f, 64.0f, 1.0f, true},
        {102.0f, 140.0f, 64.0f, 0.5f, true},   // halfway: labels at half alpha
        {30.0f, 100.0f, 0.0f, 0.3f, false},    // 0.3 is already the rail
        {64.0f, 140.0f, 64.0f, 0.0f, false},
        {40.0f, 140.0f, 64.0f, 0.0f, false},   // clamped
        {200.0f, 140.0f, 64.0f, 1.0f, true},
        {50.0f, 64.0f, 64.0f, 1.0f, true},     // no room to collapse into
    };
    for (const auto& c : cases) {
        const float e = sr::expansion(c.width, c.expanded, c.collapsed);
        EXPECT_NEAR(e, c.e, 1e-4f) << c.width;
        EXPECT_EQ(sr::isLabelled(e), c.labelled) << c.width;
    }
}

// Built-in sizes at 100 %: fixed part 80 (labelled) / 44 (rail), shrinkable
// part 534 / 530.8.
sr::PlanInput builtinPlan(float height, bool labelled, float minHeight = 360.0f) {
    sr::PlanInput in;
    in.height = height;
    in.labelled = labelled;
    in.itemHeight = 36.0f;
    in.buttonSpacing = 6.0f;
    in.sectionGap = 8.0f;
    in.navGap = 14.0f;
    in.stripHeight = 20.0f;
    in.bottomPadding = 4.0f;
    in.sectionLabelHeight = 18.0f;
    in.minHeight = minHeight;
    return in;
}

TEST(SidebarRules, VerticalPlanShrink) {
    struct Case {
        const char* name;
        sr::PlanInput in;
        float shrink;
        float panelHeight;
    };
    // The shrink is (height − fixed) / shrinkable, at most 1 and at least 0.55: 500 gives 420 /
    // 534, 300 would give 0.41 and is held at 0.55, so the panel, 80 + 0.55 × 534 ≈ 373.7, exceeds
    // the height. A larger minHeight is fitted instead of the height: 320 / 534 for 400.
    const std::vector<Case> cases = {
        {"tall", builtinPlan(800.0f, true), 1.0f, 614.0f},
        {"exactly fits", builtinPlan(614.0f, true), 1.0f, 614.0f},
        {"a little short: fills the height", builtinPlan(500.0f, true), 420.0f / 534.0f, 500.0f},
        {"short: floor 0.55", builtinPlan(300.0f, true), 0.55f, 80.0f + 0.55f * 534.0f},
        {"held by the min-height", builtinPlan(300.0f, true, 400.0f), 320.0f / 534.0f, 400.0f},
        {"rail, tall", builtinPlan(800.0f, false), 1.0f, 574.8f},
        {"rail, short", builtinPlan(400.0f, false), 356.0f / 530.8f, 400.0f},
    };
    for (const auto& c : cases) {
        const sr::Plan plan = sr::planVertical(c.in);
        EXPECT_NEAR(plan.shrink, c.shrink, 1e-4f) << c.name;
        EXPECT_NEAR(plan.panelHeight, c.panelHeight, 1e-2f) << c.name;
        EXPECT_NEAR(plan.itemHeight, 36.0f * c.shrink, 1e-3f) << c.name;
    }
}

TEST(SidebarRules, VerticalPlanRowsAndSections) {
    const sr::Plan labelled = sr::planVertical(builtinPlan(800.0f, true));
    // Row 1 is 36 + 6 lower; rows 0–5 end at 280, then spacing 6 and section gap 8 give the mark
    // at 294, and the 18 px label puts Mining at 312. Rows 6–7 end at 390, so the second mark is
    // 396 + 8 = 404 and Console starts at 422. Rows 12 and 13 follow at 506 and 548, and endY is
    // 584 + 6.
    EXPECT_FLOAT_EQ(labelled.rowTop[0], 34.0f);  // strip + nav gap
    EXPECT_FLOAT_EQ(labelled.rowTop[1], 76.0f);
    ASSERT_EQ(labelled.markCount, 2);
    EXPECT_FLOAT_EQ(labelled.marks[0], 294.0f);     // TOOLS after a section gap
    EXPECT_FLOAT_EQ(labelled.rowTop[6], 312.0f);    // Mining under its label
    EXPECT_FLOAT_EQ(labelled.marks[1], 404.0f);     // ADVANCED
    EXPECT_FLOAT_EQ(labelled.rowTop[8], 422.0f);    // Console
    EXPECT_FLOAT_EQ(labelled.rowTop[10], 464.0f);   // Network follows Console directly
    EXPECT_FLOAT_EQ(labelled.rowTop[9], 0.0f);      // hidden rows take no room
    EXPECT_FLOAT_EQ(labelled.rowTop[11], 0.0f);
    EXPECT_FLOAT_EQ(labelled.rowTop[13], 548.0f);
    EXPECT_FLOAT_EQ(labelled.endY, 590.0f);

    const sr::Plan rail = sr::planVertical(builtinPlan(800.0f, false));
    ASSERT_EQ(rail.markCount, 2);
    // In the rail each section takes 0.8 × 8 = 6.4 and the divider sits at its middle, 3.2 below
    // where the label would start.
    EXPECT_NEAR(rail.marks[0], 286.0f + 3.2f, 1e-4f);         // divider in the middle of 0.8 gaps
    EXPECT_NEAR(rail.rowTop[6], 286.0f + 6.4f, 1e-4f);
}

TEST(SidebarRules, PanelSpan) {
    struct Case {
        const char* name;
        float height;
        float panelHeight;
        float top;
        float bottom;
    };
    // With the room starting at 100 and a 6 margin: 800 of room and a 600 panel centre it at
    // 200..800; at 606 the top moves to 106 and the bottom ends 6 above the room's end, at 700; a
    // panel as tall as the room or taller keeps its top at 100 and its bottom 6 above the end
    // (594, 494).
    const std::vector<Case> cases = {
        {"centred", 800.0f, 600.0f, 100.0f + 100.0f, 100.0f + 700.0f},
        {"margin above", 606.0f, 600.0f, 106.0f, 100.0f + 600.0f},
        {"filled by a shrunk plan: at the top, margin below", 500.0f, 500.0f, 100.0f, 100.0f + 494.0f},
        {"taller than the space: bottom held by the margin", 400.0f, 450.0f, 100.0f, 100.0f + 394.0f},
    };
    for (const auto& c : cases) {
        const sr::PanelSpan span = sr::panelSpan(100.0f, c.height, c.panelHeight, 6.0f);
        EXPECT_FLOAT_EQ(span.top, c.top) << c.name;
        EXPECT_FLOAT_EQ(span.bottom, c.bottom) << c.name;
    }
}

// A theme's sizes on a sidebar of 140 x 700: what fits stays as it is; the
// margins, insets, strips and padding give way to an eighth of the sidebar,
// the gaps to an item's height, and a plan still taller than the sidebar
// shrinks whole until it fits, so every item stays on the sidebar.
TEST(SidebarRules, AThemesSizesFitTheSidebar) {
    struct Case {
        const char* name;
        float size;  // every size of the theme; 0: the built-in ones
    };
    const Case cases[] = {{"built-in", 0.0f}, {"a window's size", 1280.0f}, {"larger yet", 99999.0f}};
    for (const Case& c : cases) {
        sr::PlanInput in = builtinPlan(700.0f, true);
        sr::SidebarMargins margins{6.0f, 2.0f, 6.0f, 8.0f, 14.0f};
        if (c.size > 0.0f) {
            // Every size of the plan, min-height included, is set to the case's value.
            for (float* v : {&in.itemHeight, &in.buttonSpacing, &in.sectionGap, &in.navGap, &in.stripHeight,
                             &in.bottomPadding, &in.sectionLabelHeight, &in.minHeight})
                *v = c.size;
            margins = {c.size, c.size, c.size, c.size, c.size};
        }
        const sr::SidebarRoom room = sr::fitSidebar(in, 140.0f, margins);
        const sr::Plan plan = sr::planVertical(room.plan);
        if (c.size == 0.0f) {
            EXPECT_FLOAT_EQ(room.plan.itemHeight, 36.0f) << "as it was";
            EXPECT_FLOAT_EQ(room.margins.padExpanded, 14.0f);
            EXPECT_FLOAT_EQ(plan.panelHeight, 614.0f);
            continue;
        }
        SCOPED_TRACE(c.name);
        // Horizontal margins and paddings are capped at an eighth of the width (17.5) and the
        // vertical margin at an eighth of the height (87.5), leaving 700 − 2 × 87.5 = 525 for the
        // panel.
        for (float v : {room.margins.left, room.margins.right, room.margins.padCollapsed, room.margins.padExpanded})
            EXPECT_FLOAT_EQ(v, 140.0f / 8.0f);
        EXPECT_FLOAT_EQ(room.margins.vertical, 700.0f / 8.0f);
        EXPECT_LE(room.plan.stripHeight, 700.0f / 8.0f);
        EXPECT_LE(room.plan.bottomPadding, 700.0f / 8.0f);
        EXPECT_NEAR(plan.panelHeight, 700.0f - 2.0f * 700.0f / 8.0f, 0.05f) << "the whole plan between the margins";
        EXPECT_LE(plan.rowTop[static_cast<std::size_t>(NavPage::Settings)] + plan.itemHeight, plan.panelHeight);
        EXPECT_GT(plan.itemHeight, 10.0f) << "items that can still be hit";
    }

    // Gaps (and section labels) of a window's width beside the built-in
    // items once left the items a pixel or two; gaps below zero laid them
    // over each other. A gap now lies between 0 and an item's height.
    for (const float gap : {1280.0f, 800.0f, -1.0f, -1280.0f}) {
        SCOPED_TRACE(gap);
        sr::PlanInput in = builtinPlan(700.0f, true);
        // The chained assignment gives all four gaps the same value.
        in.buttonSpacing = in.sectionGap = in.navGap = in.sectionLabelHeight = gap;
        const sr::SidebarRoom room = sr::fitSidebar(in, 140.0f, {6.0f, 2.0f, 6.0f, 8.0f, 14.0f});
        const sr::Plan plan = sr::planVertical(room.plan);
        for (float v : {room.plan.buttonSpacing, room.plan.sectionGap, room.plan.navGap, room.plan.sectionLabelHeight}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, room.plan.itemHeight);
        }
        EXPECT_GE(plan.itemHeight, 12.0f) << "items that can still be hit";
        EXPECT_LE(plan.rowTop[static_cast<std::size_t>(NavPage::Settings)] + plan.itemHeight, plan.panelHeight);
        // Hidden rows have a top of 0 and are skipped; each pair of shown neighbours must be at
        // least an item apart.
        for (std::size_t i = 1; i < plan.rowTop.size(); ++i) {
            if (plan.rowTop[i] > 0.0f && plan.rowTop[i - 1] > 0.0f) {
                EXPECT_GE(plan.rowTop[i] - plan.rowTop[i - 1], plan.itemHeight) << "row " << i << " overlaps no other";
            }
        }
    }
}

TEST(SidebarRules, BevelRingAlphasPerDepth) {
    struct Case {
        bool selected;
        bool hovered;
        float depth;
        sr::RingAlphas outerNear;  // 0.5 px out
        sr::RingAlphas outerFar;   // 1.5 px out
        sr::RingAlphas edge;
    };
    // Depth is 0 at rest, 0.5 hovered and 1 selected, hovered or not. The outer rings scale with 1
    // − depth, the far ring at two thirds of the near one; the edge ring moves linearly from 40 /
    // 45 to 15 / 60, so depth 0.5 gives 27.5 / 52.5.
    const std::vector<Case> cases = {
        {false, false, 0.0f, {18.0f, 30.0f}, {12.0f, 20.0f}, {40.0f, 45.0f}},
        {false, true, 0.5f, {9.0f, 15.0f}, {6.0f, 10.0f}, {27.5f, 52.5f}},
        {true, true, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, {15.0f, 60.0f}},
        {true, false, 1.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, {15.0f, 60.0f}},
    };
    for (const auto& c : cases) {
        const float depth = sr::itemDepth(c.selected, c.hovered);
        EXPECT_FLOAT_EQ(depth, c.depth);
        const sr::RingAlphas near = sr::outerRingAlphas(depth, 0.5f);
        const sr::RingAlphas far = sr::outerRingAlphas(depth, 1.5f);
        const sr::RingAlphas edge = sr::edgeRingAlphas(depth);
        EXPECT_FLOAT_EQ(near.lit, c.outerNear.lit) << depth;
        EXPECT_FLOAT_EQ(near.shade, c.outerNear.shade) << depth;
        EXPECT_FLOAT_EQ(far.lit, c.outerFar.lit) << depth;
        EXPECT_FLOAT_EQ(far.shade, c.outerFar.shade) << depth;
        EXPECT_FLOAT_EQ(edge.lit, c.edge.lit) << depth;
        EXPECT_FLOAT_EQ(edge.shade, c.edge.shade) << depth;
    }
}

TEST(SidebarRules, RampWeight) {
    struct Case {
        float t;
        float weight;
    };
    // Ramp 0.30 .. 0.55.
    const std::vector<Case> cases = {{-2.0f, 0.0f}, {0.3f, 0.0f}, {0.425f, 0.5f}, {0.55f, 1.0f}, {3.0f, 1.0f}};
    for (const auto& c : cases) EXPECT_NEAR(sr::rampWeight(c.t, 0.30f, 0.55f), c.weight, 1e-5f) << c.t;
}

TEST(SidebarRules, InsetShadowLayerAlphas) {
    struct Case {
        float depth;
        float maxAlpha;
        std::array<int, 8> alphas;
    };
    // Layer n gets A × (1 − n/7)², truncated, with A = depth × maxAlpha truncated first; each
    // layer is capped at 255 rather than A, so 400 gives 255, 255 (293.9), then 204 (400 × 25/49),
    // and layer 7 is always 0.
    const std::vector<Case> cases = {
        // Built-in 48: A = 48, falling with (1 - n/7)^2, truncated.
        {1.0f, 48.0f, {48, 35, 24, 15, 8, 3, 0, 0}},
        // Fallback 140 at the hover depth: A = 70.
        {0.5f, 140.0f, {70, 51, 35, 22, 12, 5, 1, 0}},
        // The depth's share is truncated before the falloff: 0.5 x 47 gives 23.
        {0.5f, 47.0f, {23, 16, 11, 7, 4, 1, 0, 0}},
        // Capped at 255.
        {1.0f, 400.0f, {255, 255, 204, 130, 73, 32, 8, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(sr::insetShadowAlphas(c.depth, c.maxAlpha), c.alphas) << c.maxAlpha;
}

TEST(SidebarRules, BadgeText) {
    struct Case {
        int count;
        bool labelled;
        std::string text;
    };
    // Only labelled items show a number; counts of zero or below give no text and anything above
    // 99 shows as 99.
    const std::vector<Case> cases = {
        {3, true, "3"}, {99, true, "99"}, {100, true, "99"}, {250, true, "99"},
        {0, true, ""},  {-4, true, ""},   {3, false, ""},    {250, false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sr::badgeText(c.count, c.labelled), c.text) << c.count << c.labelled;
}

TEST(SidebarRules, FittedFontSize) {
    // The size is scaled by room / width when the text is too wide, 14 × 50 / 100 = 7, and becomes
    // 0 when the room is negative.
    EXPECT_FLOAT_EQ(sr::fittedFontSize(14.0f, 80.0f, 100.0f), 14.0f);
    EXPECT_FLOAT_EQ(sr::fittedFontSize(14.0f, 100.0f, 50.0f), 7.0f);
    EXPECT_FLOAT_EQ(sr::fittedFontSize(14.0f, 100.0f, -5.0f), 0.0f);
}

// An item 104 wide with 4 of padding, an 18-wide icon and a gap of 8 (96 of
// room, 70 for the label); label widths proportional to the size.
TEST(SidebarRules, ItemLabelIsCentredMovedClearOfTheBadgeOrSetSmaller) {
    struct Case {
        const char* name;
        float reserve;       // the badge's corner
        float widthPerSize;  // label width per pixel of size
        float groupLeft;
        float size;
    };
    // Room is 104 − 2 × 4 = 96, of which 70 is left for the label after icon and gap. A 45 px
    // label makes a 71 group centred at (104 − 71) / 2 = 16.5. A 22 badge reserve ends the room at
    // 78, so the group moves to 78 − 71 = 7. At 4 per pixel the group starts at the padding and
    // the label gets 74 − 26 = 48, so the size is 12; at 6 per pixel 90 exceeds 70 and the size
    // becomes 15 × 70 / 90.
    const Case cases[] = {
        {"fits: centred", 0.0f, 3.0f, 16.5f, 15.0f},                  // 45 wide, group 71
        {"badge: moved left, same size", 22.0f, 3.0f, 7.0f, 15.0f},   // centred it would reach 87.5 > 78
        {"badge: smaller to fit beside it", 22.0f, 4.0f, 4.0f, 12.0f},  // 48 of room for 60
        {"too wide: smaller, from the padding", 0.0f, 6.0f, 4.0f, 15.0f * 70.0f / 90.0f},
    };
    for (const Case& c : cases) {
        sr::ItemLabelInput in;
        in.itemLeft = 0.0f;
        in.itemRight = 104.0f;
        in.sidePadding = 4.0f;
        in.badgeReserve = c.reserve;
        in.iconWidth = 18.0f;
        in.gap = 8.0f;
        in.fontSize = 15.0f;
        const sr::ItemLabelLayout out = sr::layoutItemLabel(in, [&](float size) { return c.widthPerSize * size; });
        EXPECT_NEAR(out.groupLeft, c.groupLeft, 1e-3f) << c.name;
        EXPECT_NEAR(out.fontSize, c.size, 1e-3f) << c.name;
        EXPECT_NEAR(out.labelWidth, c.widthPerSize * c.size, 1e-3f) << c.name;
        EXPECT_LE(out.groupLeft + in.iconWidth + in.gap + out.labelWidth, in.itemRight - 4.0f - c.reserve + 1e-3f)
            << c.name;
    }
}

// Widths that rounding keeps above the proportional share still end inside.
TEST(SidebarRules, ItemLabelFitsWhenWidthsAreRoundedUp) {
    sr::ItemLabelInput in;
    in.itemRight = 104.0f;
    in.sidePadding = 4.0f;
    in.iconWidth = 18.0f;
    in.gap = 8.0f;
    in.fontSize = 15.0f;
    // At 15 this measures 93. The proportional size, 15 × 70 / 93 ≈ 11.29, would measure 6 × 12 +
    // 3 = 75 and overrun, so the test only requires that the width at the chosen size fits 70 and
    // that the size stays above 9.
    const auto rounded = [](float size) { return 6.0f * std::ceil(size) + 3.0f; };
    const sr::ItemLabelLayout out = sr::layoutItemLabel(in, rounded);
    EXPECT_GT(out.fontSize, 9.0f);
    EXPECT_LE(rounded(out.fontSize), 70.0f);
    EXPECT_FLOAT_EQ(out.labelWidth, rounded(out.fontSize));
}

TEST(SidebarRules, HistoryBadgeCountsUnseenPendingTransactions) {
    const auto tx = [](const char* txid, int confirmations) {
        TransactionInfo t;
        t.txid = txid;
        t.confirmations = confirmations;
        return t;
    };
    // "b" is confirmed by another of its rows; only "a" and "c" are pending.
    const auto pending = sr::pendingTransactionIds({tx("a", 0), tx("b", 0), tx("b", 3), tx("c", 0), tx("d", 7)});
    EXPECT_EQ(pending, (std::unordered_set<std::string>{"a", "c"}));
    EXPECT_EQ(sr::unseenPendingCount(pending, {}), 2);
    EXPECT_EQ(sr::unseenPendingCount(pending, {"a"}), 1);
    EXPECT_EQ(sr::unseenPendingCount(pending, {"a", "c", "gone"}), 0);
}

}  // namespace
}  // namespace quorvex
