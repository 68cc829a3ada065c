// The mining page's row and statistics rules, by tables: the two-click
// delete with an injected clock, what may be saved, the field widths, the
// payout tooltip, uptime and pool-row texts, the trend arrow, the chart's
// bounds, steps, clamps and labels, and the log text.
#include "ui/pages/mining/mining_panel_rules.h"
#include "mining/known_pools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

namespace r = mining_panel_rules;
using Outcome = r::SavedRowOutcome;

// savedRowStep keeps at most one armed row, and pending.row is -1 when none is armed. A click on a
// zone arms that row, and a second click on the same armed zone deletes it. Hovering another row's
// zone, or selecting a row by its text, disarms. A click while no row is hovered does nothing.
TEST(MiningPanelRules, SavedRowDeleteArmsDisarmsAndConfirms) {
    struct Step {
        const char* what;
        r::SavedRowInput in;
        Outcome want;
        int armedAfter;
    };
    // row, rowHovered, zoneHovered, clicked, now
    const std::vector<Step> steps = {
        {"hover A's zone arms nothing", {0, true, true, false, 1.0}, Outcome::None, -1},
        {"click A's zone arms A", {0, true, true, true, 1.0}, Outcome::Armed, 0},
        {"hover A's zone again keeps A", {0, true, true, false, 1.5}, Outcome::None, 0},
        {"hover B's zone disarms A", {1, true, true, false, 2.0}, Outcome::None, -1},
        {"click B's zone arms B", {1, true, true, true, 2.1}, Outcome::Armed, 1},
        {"hover B's text keeps B", {1, true, false, false, 2.2}, Outcome::None, 1},
        {"confirm on B's zone deletes", {1, true, true, true, 2.5}, Outcome::Delete, -1},
        {"click A's zone arms A", {0, true, true, true, 3.0}, Outcome::Armed, 0},
        {"select B disarms A", {1, true, false, true, 3.1}, Outcome::Select, -1},
        {"a click off every row does nothing", {1, false, false, true, 3.2}, Outcome::None, -1},
    };
    // One pending value runs through all the steps, so each step's result depends on the ones
    // before it.
    r::PendingDelete pending;
    for (const Step& s : steps) {
        EXPECT_EQ(r::savedRowStep(pending, s.in), s.want) << s.what;
        EXPECT_EQ(pending.row, s.armedAfter) << s.what;
    }
}

// Armed at 10.0, a row stays armed through 13.0 inclusive and is cleared at 13.01. A default
// PendingDelete stays at -1 whatever the time.
TEST(MiningPanelRules, AnArmedDeleteLastsThreeSecondsOfUiTime) {
    struct Case {
        double now;
        int want;
    };
    // Each case starts from a fresh row 2 armed at 10.0, so the cases do not affect one another.
    for (const Case c : {Case{10.0, 2}, Case{12.9, 2}, Case{13.0, 2}, Case{13.01, -1}, Case{40.0, -1}}) {
        r::PendingDelete pending{2, 10.0};
        r::expirePendingDelete(pending, c.now);
        EXPECT_EQ(pending.row, c.want) << c.now;
    }
    r::PendingDelete none;
    r::expirePendingDelete(none, 100.0);
    EXPECT_EQ(none.row, -1);
}

// The comparison is exact: "A:1" and " a:1" survive. The return value is the number removed, here
// 3 out of six, and 0 when nothing matches.
TEST(MiningPanelRules, ConfirmRemovesEveryDuplicate) {
    std::vector<std::string> list = {"a:1", "b:2", "a:1", "A:1", " a:1", "a:1"};
    EXPECT_EQ(r::removeAllEqual(list, "a:1"), 3u);
    EXPECT_EQ(list, (std::vector<std::string>{"b:2", "A:1", " a:1"}));
    EXPECT_EQ(r::removeAllEqual(list, "zz"), 0u);
}

// A text can be saved only if it is non-empty and not already in the list by exact, case- and
// blank-sensitive match. As a payout, "x" is refused even with an empty list.
TEST(MiningPanelRules, AlreadySavedIsExact) {
    const std::vector<std::string> saved = {"pool.example:3433", "zs1abc", "x"};
    struct Case {
        const char* text;
        bool payout;
        bool canSave;
    };
    const std::vector<Case> cases = {
        {"pool.example:3433", false, false},   // saved as it stands
        {"POOL.example:3433", false, true},    // case differs
        {" pool.example:3433", false, true},   // blanks differ
        {"pool.example:3433 ", false, true},
        {"", false, false},                    // empty is never saved
        {"", true, false},
        {"x", true, false},                    // the placeholder never joins the addresses
        {"x", false, false},                   // already in this list
        {"zs1abd", true, true},
        {"zs1abc", true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(r::canSaveText(saved, c.text, c.payout), c.canSave) << '"' << c.text << '"';
    EXPECT_TRUE(r::canSaveText({}, "y", true));
    EXPECT_FALSE(r::canSaveText({}, "x", true));
}

// The copy is cut to the buffer size minus one and terminated, so 300 characters become 255.
TEST(MiningPanelRules, CopyToBufferCutsAt255) {
    char buf[256];
    r::copyToBuffer(buf, sizeof buf, std::string(300, 'q'));
    EXPECT_EQ(std::string(buf).size(), 255u);
    r::copyToBuffer(buf, sizeof buf, "short");
    EXPECT_STREQ(buf, "short");
}

TEST(MiningPanelRules, FieldWidths) {
    struct Case {
        float rowWidth, sm, frame, s;
        float pool, payout;
    };
    const std::vector<Case> cases = {
        // R = 1000 - 8 - 100 = 892: 0.3 R = 267.6, 0.7 R = 624.4 capped at 560.
        {1000.0f, 4.0f, 20.0f, 1.0f, 267.6f, 560.0f},
        // R = 2008 - 8 - 100 = 1900: both capped.
        {2008.0f, 4.0f, 20.0f, 1.0f, 420.0f, 560.0f},
        // Twice the scale doubles the caps: R = 1900, 570 and 1120 (capped at 1120).
        {2008.0f, 4.0f, 20.0f, 2.0f, 570.0f, 1120.0f},
        // Narrow: the floors of 60 and 40.
        {150.0f, 4.0f, 20.0f, 1.0f, 60.0f, 40.0f},
        // R = 300 - 8 - 100 = 192: 57.6 -> 60, 134.4.
        {300.0f, 4.0f, 20.0f, 1.0f, 60.0f, 134.4f},
    };
    for (const Case& c : cases) {
        // EXPECT_NEAR allows for float rounding in the 0.3 and 0.7 products.
        const r::ConfigFieldWidths w = r::configFieldWidths(c.rowWidth, c.sm, c.frame, c.s);
        EXPECT_NEAR(w.pool, c.pool, 1e-3) << c.rowWidth << " s " << c.s;
        EXPECT_NEAR(w.payout, c.payout, 1e-3) << c.rowWidth << " s " << c.s;
    }
}

// Empty text asks for a new z-address and lowercase "x" gets the normal tooltip. Any other text
// that is not an address, even uppercase "X", is marked invalid.
TEST(MiningPanelRules, PayoutTooltip) {
    EXPECT_STREQ(r::payoutTooltipKey(""), "mining_generate_z_address_hint");
    EXPECT_STREQ(r::payoutTooltipKey("x"), "mining_payout_tooltip");
    EXPECT_STREQ(r::payoutTooltipKey("not-an-address"), "mining_payout_invalid");
    EXPECT_STREQ(r::payoutTooltipKey("X"), "mining_payout_invalid");
}

// Zero and negative uptimes give "N/A". Under an hour the text shows minutes and seconds. From
// 3600 it shows hours and minutes, drops the seconds and never rolls over into days, so 90061 s is
// "25h 1m".
TEST(MiningPanelRules, UptimeTexts) {
    struct Case {
        long long seconds;
        const char* want;
    };
    for (const Case& c : {Case{-5, "N/A"}, Case{0, "N/A"}, Case{1, "0m 1s"}, Case{59, "0m 59s"}, Case{60, "1m 0s"},
                          Case{3599, "59m 59s"}, Case{3600, "1h 0m"}, Case{3661, "1h 1m"},
                          Case{90061, "25h 1m"}}) {
        EXPECT_EQ(r::formatUptime(c.seconds), c.want) << c.seconds;
    }
}

// The hashrate comes only from the snapshot entry with this pool's id, and an em dash stands in
// when it is missing or not known. A stats fee of 0 or more wins; otherwise the pool's own fee is
// used. With no fee at all, as for a user pool, the fee part is left out. Trailing zeros are
// dropped, so 1.0 prints as "1".
TEST(MiningPanelRules, PoolRowText) {
    const char* fmt = "%s  %s%% fee";
    const util::KnownPool& builtin = util::knownPools().front();
    // The built-in pool's own 1% and the user pool's negative fee are the fallbacks the cases
    // below depend on.
    ASSERT_DOUBLE_EQ(builtin.feePercent, 1.0);
    const util::KnownPool user = util::knownPoolFromUrl("stratum+tcp://mine.example.org:4444");
    ASSERT_LT(user.feePercent, 0.0);

    struct Case {
        const char* what;
        const util::KnownPool* pool;
        std::vector<util::PoolStats> stats;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"built-in without statistics: dash and its own 1% fee", &builtin, {}, "\xE2\x80\x94  1% fee"},
        {"user pool without statistics: the dash alone", &user, {}, "\xE2\x80\x94"},
        {"known hashrate and fee", &builtin, {{builtin.id, 12500.0, true, 2.5}}, "12.50 KH/s  2.5% fee"},
        {"a fee of 0 is shown", &builtin, {{builtin.id, 12500.0, true, 0.0}}, "12.50 KH/s  0% fee"},
        {"fee -1 falls back to the pool's own", &builtin, {{builtin.id, 12500.0, true, -1.0}}, "12.50 KH/s  1% fee"},
        {"unknown hashrate keeps the dash", &builtin, {{builtin.id, 0.0, false, 0.5}}, "\xE2\x80\x94  0.5% fee"},
        {"user pool with its own statistics", &user, {{user.id, 3.0e6, true, -1.0}}, "3.00 MH/s"},
        {"another pool's statistics do not count", &user, {{builtin.id, 3.0e6, true, 1.0}}, "\xE2\x80\x94"},
    };
    for (const Case& c : cases) {
        util::PoolStatsSnapshot snap;
        // The snapshot is keyed by pool id and marks hasData whenever any statistics are given.
        for (const util::PoolStats& s : c.stats) snap.stats[s.poolId] = s;
        snap.hasData = !c.stats.empty();
        EXPECT_EQ(r::poolRowRightText(*c.pool, snap, fmt), c.want) << c.what;
    }
}

// Only the last six samples count, and fewer than six give None. With an older level of 100, a
// newer level above 102 is Up and one below 98 is Down; both bounds are exclusive. All-zero
// samples give None.
TEST(MiningPanelRules, TrendArrow) {
    struct Case {
        std::vector<double> samples;
        r::Trend want;
    };
    const std::vector<Case> cases = {
        {{100, 100, 100, 103, 103, 103}, r::Trend::Up},           // 103 > 102
        {{50, 100, 100, 100, 103, 103, 103}, r::Trend::Up},       // only the last six count
        {{100, 100, 100, 98.5, 98.5, 98.5}, r::Trend::None},      // 98.5 is not below 98
        {{100, 100, 100, 97, 97, 97}, r::Trend::Down},
        {{100, 100, 100, 102, 102, 102}, r::Trend::None},         // not above 102
        {{100, 103, 103, 103, 103}, r::Trend::None},              // five samples never
        {{}, r::Trend::None},
        {{0, 0, 0, 0, 0, 0}, r::Trend::None},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(r::hashrateTrend(cases[i].samples), cases[i].want) << i;
}

// A range of 50 to 150 gains 10 (a tenth of the range) on each side, giving 40 to 160. A flat
// series still gets a non-empty band. The 0 to 800 case would reach -80 but is floored at 0.
TEST(MiningPanelRules, ChartBounds) {
    const r::ChartBounds flat = r::chartBounds(std::vector<double>(10, 100.0));
    EXPECT_NEAR(flat.top, 101.1, 1e-9);
    EXPECT_NEAR(flat.bottom, 99.9, 1e-9);
    const r::ChartBounds spread = r::chartBounds({50.0, 150.0, 100.0});
    EXPECT_NEAR(spread.top, 160.0, 1e-9);
    EXPECT_NEAR(spread.bottom, 40.0, 1e-9);
    const r::ChartBounds fromIdle = r::chartBounds({0.0, 0.0, 800.0});
    EXPECT_NEAR(fromIdle.top, 880.0, 1e-9);
    EXPECT_EQ(fromIdle.bottom, 0.0) << "no negative hash rate on the axis";
}

// The distance is divided by three, rounded down and held between 1 and 16. So 6 and 8.9 give 2,
// 30 gives 10, 48 and above give 16, and 0, 2.9 or negatives give 1.
TEST(MiningPanelRules, CatmullRomStepsStayWithinOneToSixteen) {
    struct Case {
        float distance;
        int want;
    };
    for (const Case c : {Case{0.0f, 1}, Case{2.9f, 1}, Case{3.0f, 1}, Case{6.0f, 2}, Case{8.9f, 2}, Case{30.0f, 10},
                         Case{48.0f, 16}, Case{500.0f, 16}, Case{-4.0f, 1}}) {
        EXPECT_EQ(r::catmullRomSteps(c.distance), c.want) << c.distance;
    }
}

TEST(MiningPanelRules, ChartGeometry) {
    const ImVec2 tl(10.0f, 20.0f);
    const ImVec2 br(310.0f, 220.0f);
    const float c = 12.0f;
    const float s = 1.0f;
    // Plot from 20 + 12 + 4 = 36 down to 220 - 24 - 16 = 180.
    EXPECT_TRUE(r::chartGeometry({5.0}, tl, br, c, s).polyline.empty()) << "one sample draws nothing";

    const r::ChartGeometry two = r::chartGeometry({0.0, 100.0}, tl, br, c, s);
    EXPECT_FLOAT_EQ(two.plotTop, 36.0f);
    EXPECT_FLOAT_EQ(two.plotBottom, 180.0f);
    ASSERT_EQ(two.polyline.size(), 2u) << "two samples: the straight line";
    EXPECT_FLOAT_EQ(two.polyline[0].x, 10.0f);
    EXPECT_FLOAT_EQ(two.polyline[1].x, 310.0f);
    // 0 and 100 with a 10 margin above; the axis stops at 0, so 0 sits on the bottom.
    EXPECT_NEAR(two.polyline[0].y, 180.0f, 1e-3);
    // The axis runs from 0 to 110 over a 144-pixel band (180 - 36), so 100 lands 144 x 100/110
    // above the bottom.
    EXPECT_NEAR(two.polyline[1].y, 180.0f - 144.0f * (100.0f / 110.0f), 1e-3);

    // A plateau between two lows overshoots the margin: it is held at the top.
    const r::ChartGeometry peak = r::chartGeometry({0.0, 100.0, 100.0, 0.0}, tl, br, c, s);
    ASSERT_GT(peak.polyline.size(), 4u);
    bool touchesTop = false;
    for (const ImVec2& p : peak.polyline) {
        EXPECT_GE(p.y, peak.plotTop);
        EXPECT_LE(p.y, peak.plotBottom);
        touchesTop |= p.y == peak.plotTop;
    }
    EXPECT_TRUE(touchesTop) << "the spline's overshoot is clamped, not drawn past the plot";
    EXPECT_FLOAT_EQ(peak.polyline.back().x, peak.points.back().x);
    EXPECT_FLOAT_EQ(peak.polyline.back().y, peak.points.back().y);
    // Segments of 100 px are cut into 16 points each, plus the last point.
    EXPECT_EQ(peak.polyline.size(), 3u * 16u + 1u);

    // A squeezed plot (labels take more than the height) still clamps the
    // spline's points into the band between the labels.
    const r::ChartGeometry squeezed = r::chartGeometry({1.0, 5.0, 2.0}, ImVec2(0, 0), ImVec2(100, 30), c, s);
    ASSERT_GT(squeezed.polyline.size(), 2u);
    for (std::size_t i = 0; i + 1 < squeezed.polyline.size(); ++i) {
        const ImVec2& p = squeezed.polyline[i];
        EXPECT_GE(p.y, std::min(squeezed.plotTop, squeezed.plotBottom));
        EXPECT_LE(p.y, std::max(squeezed.plotTop, squeezed.plotBottom));
    }
}

// The key changes at 60 and at 300 samples; anything under 60 reads as the chart's start.
TEST(MiningPanelRules, ChartLeftLabel) {
    struct Case {
        std::size_t samples;
        const char* want;
    };
    for (const Case& c : {Case{2, "mining_chart_start"}, Case{59, "mining_chart_start"}, Case{60, "mining_chart_1m_ago"},
                          Case{299, "mining_chart_1m_ago"}, Case{300, "mining_chart_5m_ago"},
                          Case{301, "mining_chart_5m_ago"}}) {
        EXPECT_STREQ(r::chartLeftLabelKey(c.samples), c.want) << c.samples;
    }
}

TEST(MiningPanelRules, StatsCardHeight) {
    r::StatsBlockMetrics m;
    m.logHeight = 100.0f;
    m.xs = 2.0f;
    m.sm = 4.0f;
    m.overlineSize = 10.0f;
    m.subtitleSize = 16.0f;
    m.captionSize = 12.0f;
    m.pad = 12.0f;
    m.gap = 8.0f;
    m.s = 1.0f;
    EXPECT_FLOAT_EQ(r::figuresBandHeight(m), 32.0f);
    // The card grows one for one with the log: a 100 log gives 144 and a 300 log gives 344.
    EXPECT_FLOAT_EQ(r::statsCardHeight(m, false), 144.0f);
    // Pool list: 2.6 x 22 + 4 x 23 + 26 + 18 + 12 + 4 + 10 = 219.2.
    EXPECT_NEAR(r::statsCardHeight(m, true), 219.2f, 1e-3);
    m.logHeight = 300.0f;
    // The 219.2 pool-list height is below 344, so the log decides here.
    EXPECT_FLOAT_EQ(r::statsCardHeight(m, true), 344.0f) << "a tall log wins";
    // The width is not proportional to the row: 500, 1000 and 2000 give 210, 300 and 440.
    EXPECT_FLOAT_EQ(r::poolListCardWidth(500.0f, 1.0f), 210.0f);
    EXPECT_FLOAT_EQ(r::poolListCardWidth(1000.0f, 1.0f), 300.0f);
    EXPECT_FLOAT_EQ(r::poolListCardWidth(2000.0f, 1.0f), 440.0f);
}

// The output is overwritten, not appended. Empty lines are dropped and each kept line ends with a
// newline, so no lines, or only empty ones, give an empty string.
TEST(MiningPanelRules, LogJoiningSkipsEmptyLines) {
    std::string out = "stale";
    r::joinLogLines({"one", "", "two", "", ""}, out);
    EXPECT_EQ(out, "one\ntwo\n");
    r::joinLogLines({}, out);
    EXPECT_EQ(out, "");
    r::joinLogLines({"", ""}, out);
    EXPECT_EQ(out, "");
}

// The log follows when the position is within a pixel of the end. A following log also keeps
// following unless the position dropped by more than a pixel since last time. That is why a log
// cut shorter, with the end now at the position, still follows.
TEST(MiningPanelRules, LogFollowsTheNewestLineUnlessScrolledUp) {
    struct Case {
        const char* what;
        bool following;
        float last, now, max;
        bool follows;
    };
    const Case cases[] = {
        {"at the end", true, 100, 100, 100, true},
        {"new lines pushed the end further", true, 100, 100, 140, true},
        {"scrolled up", true, 100, 60, 140, false},
        {"less than a pixel up is no scroll", true, 100, 99.7f, 140, true},
        {"not following, still up", false, 60, 60, 180, false},
        {"not following, scrolled further up", false, 60, 20, 180, false},
        {"not following, scrolled down but not to the end", false, 60, 120, 180, false},
        {"not following, back at the end", false, 60, 180, 180, true},
        {"within a pixel of the end counts as the end", false, 60, 179.2f, 180, true},
        {"nothing to scroll", false, 0, 0, 0, true},
        {"the log was cut and the end came closer", true, 180, 120, 120, true},
    };
    for (const Case& c : cases) EXPECT_EQ(r::logFollowsNewest(c.following, c.last, c.now, c.max), c.follows) << c.what;
}

}  // namespace
}  // namespace quorvex::ui
