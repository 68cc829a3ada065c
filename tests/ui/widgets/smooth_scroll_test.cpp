// Eased wheel scrolling: the step rule as a table, then a real child window
// driven by injected wheel events at a fixed frame time.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ui/widgets/overlay_dialog.h"
#include "widget_test_util.h"

namespace {

using namespace quorvex;

// One row of the step table: the state before the step, the input, the scroll the step must
// return, the target it must leave behind, and whether it must report that it is still animating.
struct StepCase {
    const char* name;
    ui::SmoothScrollState before;
    ui::SmoothScrollInput in;
    float result;
    float target;
    bool animating;
};

// gtest prints just the row name in failure messages and test listings, not the struct's bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

// Builds a state that is already initialised; rows that start from {} instead cover first use,
// when the state is not yet initialised.
ui::SmoothScrollState state(float target, float current) { return ui::SmoothScrollState{target, current, true}; }

// Every row shares line height 17, speed 12 and a 60 Hz step, so one wheel notch moves the target
// 51 pixels (3 lines of 17).
ui::SmoothScrollInput input(float scrollY, float maxY, float wheel, bool applies) {
    ui::SmoothScrollInput in;
    in.scrollY = scrollY;
    in.scrollMaxY = maxY;
    in.wheel = wheel;
    in.wheelApplies = applies;
    in.lineHeight = 17.0f;
    in.speed = 12.0f;
    in.deltaTime = 1.0f / 60.0f;
    return in;
}

// The share of the distance one 60 Hz step covers at speed 12.
const float kStep = 1.0f - std::exp(-12.0f / 60.0f);

// Parameterised over StepCase; each row below becomes one OneStep test.
class SmoothScrollRule : public ::testing::TestWithParam<StepCase> {};

TEST_P(SmoothScrollRule, OneStep) {
    const StepCase& c = GetParam();
    ui::SmoothScrollState s = c.before;
    // Seeded with the opposite of the expected value, so the flag check fails unless
    // SmoothScrollStep writes the flag itself.
    bool animating = !c.animating;
    // Returns the new scroll and updates s in place; the checks below test both.
    const float y = ui::SmoothScrollStep(s, c.in, animating);
    EXPECT_NEAR(y, c.result, 1e-3f);
    EXPECT_NEAR(s.target, c.target, 1e-3f);
    // The state's current position must be exactly the value handed back.
    EXPECT_FLOAT_EQ(s.current, y);
    EXPECT_EQ(animating, c.animating);
    // Every row, including first use, leaves the state initialised.
    EXPECT_TRUE(s.initialised);
}

// Traced rows: wheel -10 asks for 510 but the target clamps to the maximum 100, and the first step
// covers 100 * kStep (about 18.1); wheel +3 from 10 clamps to 0; 0.3 pixels from the target snaps
// and stops; a scroll of 300 that differs from current is adopted without easing; content shrunk
// to a maximum of 120 pulls the target in and eases across the 180 gap. The name lambda turns each
// row name into the test suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, SmoothScrollRule,
    ::testing::Values(
        StepCase{"first_use_takes_the_scroll", {}, input(40, 500, 0, false), 40, 40, false},
        StepCase{"one_notch_down_eases", state(0, 0), input(0, 1000, -1, true), 51 * kStep, 51, true},
        StepCase{"wheel_outside_the_window_is_ignored", state(0, 0), input(0, 1000, -1, false), 0, 0, false},
        StepCase{"target_stops_at_the_maximum", state(0, 0), input(0, 100, -10, true), 100 * kStep, 100, true},
        StepCase{"target_stops_at_the_top", state(10, 10), input(10, 100, 3, true), 10 - 10 * kStep, 0, true},
        StepCase{"scrollbar_moves_are_followed", state(0, 0), input(300, 1000, 0, true), 300, 300, false},
        StepCase{"half_a_pixel_away_snaps", state(51, 50.7f), input(50.7f, 1000, 0, true), 51, 51, false},
        StepCase{"shrunk_content_pulls_the_target_in", state(300, 300), input(300, 120, 0, true),
                 300 - 180 * kStep, 120, true}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// A real 300x200 child holding 2000 pixels of content; NoScrollWithMouse turns off ImGui's own
// wheel handling, so only SmoothScrollCurrentWindow moves the list.
class SmoothScrollWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears widget and overlay globals so no state carries over from an earlier test;
        // TearDown clears the overlay state again.
        quorvex::test::resetWidgetGlobals();
        ui::detail::ResetOverlayState();
    }
    void TearDown() override { ui::detail::ResetOverlayState(); }

    // One frame as the frame loop runs it: the flag cleared first.
    void frame() {
        ui::ClearAnimationFlag();
        h.runFrame(ui);
        // animating and scrolls get one entry per frame, so the same index in both refers to the
        // same frame.
        animating.push_back(ui::AnimationFlagSet());
        scrolls.push_back(scrollY);
        // Runs every frame, so the whole path, not just the end, must stay within the maximum.
        EXPECT_LE(scrollY, scrollMaxY) << "frame " << scrolls.size();
    }

    quorvex::test::ImGuiHarness h;
    // The ui lambda reads this every frame, so changing it between frames shrinks the list while
    // it is scrolled.
    float contentHeight = 2000.0f;
    // scrollY, scrollMaxY and line are written by the ui lambda during each frame and read by the
    // tests afterwards.
    float scrollY = 0.0f;
    float scrollMaxY = 0.0f;
    float line = 0.0f;
    std::vector<float> scrolls;
    std::vector<bool> animating;
    quorvex::test::ImGuiHarness::Ui ui = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 400));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::BeginChild("list", ImVec2(300, 200), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollWithMouse);
        // Read before SmoothScrollCurrentWindow runs in this frame.
        scrollY = ImGui::GetScrollY();
        scrollMaxY = ImGui::GetScrollMaxY();
        line = ImGui::GetTextLineHeightWithSpacing();
        ui::SmoothScrollCurrentWindow(12.0f);
        // The dummy sets the child's content height and with it the scroll maximum.
        ImGui::Dummy(ImVec2(10, contentHeight));
        ImGui::EndChild();
        ImGui::End();
    };
};

TEST_F(SmoothScrollWindow, ConvergesOnTheTargetAndSnaps) {
    // (100, 100) lies inside the child, so the wheel event applies to it.
    h.moveMouse(ImVec2(100, 100), ui);
    // One notch down; the window's line height decides the distance, as the target below shows.
    h.io().AddMouseWheelEvent(0.0f, -1.0f);
    for (int i = 0; i < 40; ++i) frame();

    // Three lines per notch, the same rule as the 51-pixel target in the table.
    const float target = 3.0f * line;
    // Eased: every frame closer, never past the target, then exactly on it.
    for (std::size_t i = 2; i < scrolls.size(); ++i) EXPECT_GE(scrolls[i], scrolls[i - 1]);
    // Still short of the target on the third frame, so the move is eased and not a jump.
    EXPECT_LT(scrolls[2], target);
    EXPECT_FLOAT_EQ(scrolls.back(), target);
    EXPECT_TRUE(animating[1]) << "keeps the frame loop drawing while it moves";
    EXPECT_FALSE(animating.back());
}

TEST_F(SmoothScrollWindow, NeverPassesTheMaximumAfterTheContentShrinks) {
    h.moveMouse(ImVec2(100, 100), ui);
    // Eight notches is 24 lines, well past 300.
    h.io().AddMouseWheelEvent(0.0f, -8.0f);
    for (int i = 0; i < 40; ++i) frame();
    // The scroll must be past 300 before the shrink, so the new, much smaller maximum has to pull
    // the target in.
    ASSERT_GT(scrolls.back(), 300.0f);

    contentHeight = 300.0f;  // the list loses rows
    // frame() checks every one of these frames against the shrinking maximum; the scroll must end
    // exactly on it and the animation must stop.
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_FLOAT_EQ(scrolls.back(), scrollMaxY);
    EXPECT_FALSE(animating.back());

    // Wheeling further down stays at the new end.
    h.io().AddMouseWheelEvent(0.0f, -3.0f);
    // The new wheel target lies past the end and must clamp there.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FLOAT_EQ(scrolls.back(), scrollMaxY);
}

}  // namespace
