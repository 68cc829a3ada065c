// The toast pill's geometry and fade as plain functions.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "ui/widgets/notifications.h"

namespace {

using namespace quorvex;

// Elapsed and total time, with the progress and fade expected back.
struct FadeCase {
    float elapsed;
    float duration;
    float progress;
    float fade;
};

void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.elapsed << "of" << c.duration; }

class ToastFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(ToastFade, OpaqueForSeventyPercentThenLinearToNothing) {
    const FadeCase& c = GetParam();
    const ui::ToastFade f = ui::computeToastFade(c.elapsed, c.duration);
    EXPECT_NEAR(f.progress, c.progress, 1e-5f);
    EXPECT_NEAR(f.fade, c.fade, 1e-5f);
}

// Time past the end clamps to progress 1 and fade 0; a zero or NaN duration is treated as already
// finished.
INSTANTIATE_TEST_SUITE_P(Table, ToastFade, ::testing::Values(
    FadeCase{0.0f, 4.0f, 0.0f, 1.0f},
    FadeCase{2.8f, 4.0f, 0.7f, 1.0f},
    FadeCase{3.4f, 4.0f, 0.85f, 0.5f},
    FadeCase{3.7f, 4.0f, 0.925f, 0.25f},
    FadeCase{4.0f, 4.0f, 1.0f, 0.0f},
    FadeCase{9.0f, 4.0f, 1.0f, 0.0f},
    FadeCase{0.0f, 0.0f, 1.0f, 0.0f},
    FadeCase{1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f}));

TEST(ToastBar, ShrinksFromTheRight) {
    EXPECT_FLOAT_EQ(ui::toastProgressBarWidth(200.0f, 0.0f), 200.0f);
    // The bar keeps width times (1 - progress): 200 * 0.15 = 30.
    EXPECT_NEAR(ui::toastProgressBarWidth(200.0f, 0.85f), 30.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ui::toastProgressBarWidth(200.0f, 1.0f), 0.0f);
}

struct PillCase {
    ImVec2 workPos;
    ImVec2 workSize;
    ui::ToastPillMetrics metrics;
    ImVec2 min;
    ImVec2 max;
};

void PrintTo(const PillCase& c, std::ostream* os) {
    *os << "w" << c.workSize.x << "_s" << c.metrics.scale << "_bar" << c.metrics.statusBarHeight << "_text"
        << c.metrics.textWidth;
}

// Fields not set here, such as rounding and progressBarHeight, keep their defaults.
ui::ToastPillMetrics metrics(float scale, float statusBar, float icon, float text) {
    ui::ToastPillMetrics m;
    m.scale = scale;
    m.statusBarHeight = statusBar;
    m.iconWidth = icon;
    m.textWidth = text;
    return m;
}

class ToastPill : public ::testing::TestWithParam<PillCase> {};

TEST_P(ToastPill, CentredInTheStatusBarStrip) {
    const PillCase& c = GetParam();
    const ui::ToastPill p = ui::computeToastPill(c.workPos, c.workSize, c.metrics);
    EXPECT_FLOAT_EQ(p.min.x, c.min.x);
    EXPECT_FLOAT_EQ(p.min.y, c.min.y);
    EXPECT_FLOAT_EQ(p.max.x, c.max.x);
    EXPECT_FLOAT_EQ(p.max.y, c.max.y);
    // Whatever the message, the pill is never wider than half the work area.
    EXPECT_LE(p.width(), 0.5f * c.workSize.x);
}

// Last row: 12 + 0 + 4 + 100 + 12 = 128 wide, the 4-pixel gap counted even with no icon, centred
// on 10 + 500 = 510 to give 446..574; the 40-high strip ends at 620 and the inset stays 3, giving
// 583..617.
INSTANTIATE_TEST_SUITE_P(Table, ToastPill, ::testing::Values(
    // 12 + 16 + 4 + 200 + 12 = 244 wide; strip 30 high, inset 3.
    PillCase{{0, 0}, {1280, 720}, metrics(1.0f, 30.0f, 16.0f, 200.0f), {518, 693}, {762, 717}},
    // Scale 1.5: strip 45, inset 4.5, padding 18, gap 6.
    PillCase{{0, 0}, {1280, 720}, metrics(1.5f, 30.0f, 16.0f, 200.0f), {511, 679.5f}, {769, 715.5f}},
    // No status-bar height in the schema counts as 30.
    PillCase{{0, 0}, {1280, 720}, metrics(1.0f, 0.0f, 16.0f, 200.0f), {518, 693}, {762, 717}},
    PillCase{{0, 0}, {1280, 720}, metrics(1.0f, -1.0f, 16.0f, 200.0f), {518, 693}, {762, 717}},
    // A long message caps the pill at half the work area.
    PillCase{{0, 0}, {1280, 720}, metrics(1.0f, 30.0f, 16.0f, 5000.0f), {320, 693}, {960, 717}},
    // The work area's own origin.
    PillCase{{10, 20}, {1000, 600}, metrics(1.0f, 40.0f, 0.0f, 100.0f), {446, 583}, {574, 617}}));

TEST(ToastPillScaled, LengthsCarryTheScale) {
    // Scale 2 doubles every length: rounding 24, padding 24, gap 8, bar 4, and a 60-high strip
    // less twice the 6-pixel inset gives height 48.
    ui::ToastPillMetrics m = metrics(2.0f, 30.0f, 0.0f, 0.0f);
    m.rounding = 12.0f;
    m.progressBarHeight = 2.0f;
    const ui::ToastPill p = ui::computeToastPill({0, 0}, {1280, 720}, m);
    EXPECT_FLOAT_EQ(p.rounding, 24.0f);
    EXPECT_FLOAT_EQ(p.paddingX, 24.0f);
    EXPECT_FLOAT_EQ(p.gap, 8.0f);
    EXPECT_FLOAT_EQ(p.progressBarHeight, 4.0f);
    EXPECT_FLOAT_EQ(p.height(), 60.0f - 12.0f);
}

}  // namespace
