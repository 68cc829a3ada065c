// The shared buttons in a headless ImGui: pill width and colours, the
// segmented control, the button rows of dialogs and the flat button.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ui/widgets/buttons.h"
#include "widget_test_util.h"

namespace {

using namespace quorvex;
using quorvex::test::alphaOf;
using quorvex::test::ImGuiHarness;
using quorvex::test::visibleColors;
using quorvex::test::withAlpha;

// Each test starts from reset widget globals with a fresh headless harness h.
class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override { quorvex::test::resetWidgetGlobals(); }

    // What ui drew into a window covering the display.
    std::vector<ImDrawVert> inWindow(const std::function<void()>& ui) {
        // drawIn passes a draw list, but ui ignores it and draws with ordinary ImGui calls; only
        // the vertices are kept.
        return quorvex::test::drawIn(h, [&](ImDrawList*) { ui(); }).verts;
    }

    ImGuiHarness h;
};

// A null icon and an empty icon both count as no icon in the width check.
struct PillWidthCase {
    const char* name;
    const char* label;
    const char* icon;
    float minWidth;
};

void PrintTo(const PillWidthCase& c, std::ostream* os) { *os << c.name; }

class PillWidth : public ButtonsTest, public ::testing::WithParamInterface<PillWidthCase> {};

// pillButtonWidth must predict exactly the width PillButton lays out, both measured in the same
// frame with the same font.
TEST_P(PillWidth, MeasuredWidthIsTheDrawnWidth) {
    const PillWidthCase& c = GetParam();
    float measured = 0.0f;
    float drawn = 0.0f;
    inWindow([&] {
        measured = ui::pillButtonWidth(c.label, c.icon, c.minWidth);
        ui::PillButton("##pill", c.label, c.icon, ui::PillNeutral, c.minWidth);
        drawn = ImGui::GetItemRectSize().x;
    });
    EXPECT_FLOAT_EQ(measured, drawn);
    EXPECT_GE(drawn, c.minWidth);
    const float plain = ImGui::CalcTextSize(c.label).x + 18.0f;
    // Only checked when the minimum is smaller than label plus 18 and there is no icon: the width
    // is then the label plus 18 within a pixel, with no gap for an icon.
    if (c.minWidth < plain && (!c.icon || !*c.icon)) {
        EXPECT_NEAR(drawn, plain, 1.0f) << "no gap without an icon";
    }
}

// minimum_wins expects 150 over a short label; label_wins_over_minimum expects a long label to go
// past a minimum of 20.
INSTANTIATE_TEST_SUITE_P(
    Table, PillWidth,
    ::testing::Values(PillWidthCase{"label", "Send", nullptr, 0.0f}, PillWidthCase{"empty_icon", "Send", "", 0.0f},
                      // A carriage return measures nothing in any font.
                      PillWidthCase{"zero_width_icon", "Send", "\r", 0.0f},
                      PillWidthCase{"icon", "Send", "\xee\x85\x83", 0.0f},
                      PillWidthCase{"minimum_wins", "OK", nullptr, 150.0f},
                      PillWidthCase{"label_wins_over_minimum", "A much longer label", "\xee\x85\x83", 20.0f}),
    [](const ::testing::TestParamInfo<PillWidthCase>& info) { return std::string(info.param.name); });

// Expected alpha bytes at style alpha 1 for one variant in one hover state; -1 means the whole
// colour is 0.
struct PillColourCase {
    int variant;
    bool hovered;
    int fillAlpha;     // -1: no fill
    int outlineAlpha;  // -1: no outline
    bool stateLayer;
};

void PrintTo(const PillColourCase& c, std::ostream* os) { *os << c.variant << (c.hovered ? "_hovered" : ""); }

class PillColours : public ::testing::TestWithParam<PillColourCase> {};

// Forcing onSurfaceMedium to alpha 180 keeps the expectations independent of the scheme's default
// for that colour.
TEST_P(PillColours, HalfStyleAlphaHalvesEveryAlpha) {
    const PillColourCase& c = GetParam();
    ui::ColorScheme scheme = ui::QuorvexColorScheme();
    scheme.onSurfaceMedium = withAlpha(scheme.onSurfaceMedium, 180);
    const ui::PillColors full = ui::pillButtonColors(c.variant, c.hovered, 1.0f, scheme);
    const ui::PillColors half = ui::pillButtonColors(c.variant, c.hovered, 0.5f, scheme);
    if (c.fillAlpha < 0) {
        EXPECT_EQ(full.fill, 0u);
    } else {
        EXPECT_EQ(alphaOf(full.fill), c.fillAlpha);
        // Halving truncates: 0x26 expects 0x13 and 0x6e expects 0x37.
        EXPECT_EQ(alphaOf(half.fill), c.fillAlpha / 2);
    }
    if (c.outlineAlpha < 0) {
        EXPECT_EQ(full.outline, 0u);
    } else {
        EXPECT_EQ(alphaOf(full.outline), c.outlineAlpha);
        EXPECT_EQ(alphaOf(half.outline), c.outlineAlpha / 2);
    }
    EXPECT_EQ(alphaOf(half.label), alphaOf(full.label) / 2);
    // Only the alpha byte may change with style alpha; the colour bits must match.
    EXPECT_EQ(half.label & ~IM_COL32_A_MASK, full.label & ~IM_COL32_A_MASK);
    EXPECT_EQ(full.stateLayer, c.stateLayer);
}

// Variant 2 has nothing unhovered and only a 0x12 fill when hovered; variant 1 keeps outline 0x30
// either way; variant 7, beyond the others, draws neither fill nor outline even when hovered.
INSTANTIATE_TEST_SUITE_P(Table, PillColours,
                         ::testing::Values(PillColourCase{0, false, 0x26, 0x6e, false},
                                           PillColourCase{0, true, 0x34, 0x96, false},
                                           PillColourCase{1, false, 0x14, 0x30, true},
                                           PillColourCase{1, true, 0x1e, 0x30, true},
                                           PillColourCase{2, false, -1, -1, false},
                                           PillColourCase{2, true, 0x12, -1, false},
                                           PillColourCase{3, false, 0x0c, 0x5a, false},
                                           PillColourCase{3, true, 0x20, 0x5a, false},
                                           PillColourCase{7, true, -1, -1, false}));

TEST_F(ButtonsTest, PillInsideADisabledBlockDrawsAtHalfAlpha) {
    const std::vector<ImDrawVert> verts = inWindow([&] {
        // A style alpha of 0.5 stands in for a disabled block; the colours expected below are
        // computed with the same 0.5 and the live scheme.
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);
        ui::PillButton("##pill", "Send", nullptr, ui::PillPrimary);
        ImGui::PopStyleVar();
    });
    const ui::PillColors expected = ui::pillButtonColors(ui::PillPrimary, false, 0.5f, ui::GetColorScheme());
    // Each expected colour must appear among the drawn vertices.
    const std::set<ImU32> drawn = visibleColors(verts);
    EXPECT_TRUE(drawn.count(expected.fill));
    EXPECT_TRUE(drawn.count(expected.outline));
    EXPECT_TRUE(drawn.count(expected.label));
}

TEST_F(ButtonsTest, SegmentedControlOutOfRangeHighlightsNothingAndStillClicks) {
    const char* labels[] = {"Day", "Week", "Month"};
    // The selected segment is recognised by the primary colour at alpha 0xd2.
    const ImU32 highlight = withAlpha(ui::GetColorScheme().primary, 0xd2);
    int clicked = -1;
    int selected = 1;
    // The control spans x 100..400, three segments 100 wide, so x 250 hits segment 1 and x 390
    // hits segment 2.
    auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(h.displaySize());
        ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        const int c = ui::SegmentedControl(ImGui::GetWindowDrawList(), ImVec2(100, 100), 300, 30, labels, 3,
                                           selected, nullptr, "##seg", 1.0f);
        // A negative return means no click this frame, so clicked keeps the last real click.
        if (c >= 0) clicked = c;
        ImGui::End();
    };
    // Copies the canvas window's vertices inside the same frame, before the next frame clears
    // them.
    auto highlighted = [&] {
        std::vector<ImDrawVert> verts;
        h.runFrame([&] {
            ui();
            ImDrawList* dl = ImGui::FindWindowByName("canvas")->DrawList;
            verts.assign(dl->VtxBuffer.Data, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
        });
        return visibleColors(verts).count(highlight) > 0;
    };
    EXPECT_TRUE(highlighted());
    // 3, -1 and 99 all lie outside the three segments and must draw no highlight.
    for (int outOfRange : {3, -1, 99}) {
        selected = outOfRange;
        EXPECT_FALSE(highlighted()) << outOfRange;
    }
    // Clicks still reach the segments while selected is out of range.
    h.click(ImVec2(250, 115), ui);
    EXPECT_EQ(clicked, 1);
    h.click(ImVec2(390, 115), ui);
    EXPECT_EQ(clicked, 2);
}

// A translation longer than the button's fixed width widens the button
// instead of being cut; a label that fits keeps the width.
TEST_F(ButtonsTest, AFixedWidthButtonIsNeverNarrowerThanItsLabel) {
    struct Case {
        const char* label;
        float width;
        bool widened;
    };
    // OK fits in 130 and keeps that width; the other two are given widths too small for their text
    // and must widen.
    for (const Case& c : {Case{"OK", 130.0f, false}, Case{"Guthaben zusammenf\xC3\xBChren", 60.0f, true},
                          Case{"Rebuild block database##rebuild", 40.0f, true}}) {
        float measured = 0.0f;
        float drawn = 0.0f;
        float text = 0.0f;
        inWindow([&] {
            measured = ui::GlassButtonWidth(c.label, c.width);
            ui::GlassButton(c.label, ImVec2(c.width, 0.0f));
            drawn = ImGui::GetItemRectSize().x;
            // true hides the text after "##", so the third label is measured without its id part.
            text = ImGui::CalcTextSize(c.label, nullptr, true).x;
        });
        EXPECT_FLOAT_EQ(drawn, measured) << c.label;
        if (c.widened) {
            // A widened button must hold the visible text plus frame padding on both sides.
            EXPECT_GE(drawn, text + 2.0f * ImGui::GetStyle().FramePadding.x) << c.label;
        } else {
            EXPECT_FLOAT_EQ(drawn, c.width) << c.label;
        }
    }
}

// A label wider than its segment is set smaller, centred, and stays inside it.
TEST_F(ButtonsTest, SegmentedLabelTooWideForItsSegmentIsSetSmaller) {
    // One segment spans x 100..160; selected is 1, which lies outside this one-item control.
    const char* labels[] = {"Hervorgehoben und noch l\xC3\xA4nger"};
    const std::vector<ImDrawVert> verts = quorvex::test::drawIn(h, [&](ImDrawList* dl) {
        ui::SegmentedControl(dl, ImVec2(100, 100), 60, 24, labels, 1, 1, nullptr, "##narrow", 1.0f);
    }).verts;
    // Vertices in onSurfaceMedium are taken as the label's glyphs.
    const ImU32 medium = ui::GetColorScheme().onSurfaceMedium;
    int glyphVerts = 0;
    float least = 1e9f;
    float most = -1e9f;
    for (const ImDrawVert& v : verts) {
        if (v.col != medium) continue;
        ++glyphVerts;
        least = std::min(least, v.pos.x);
        most = std::max(most, v.pos.x);
    }
    ASSERT_GT(glyphVerts, 0) << "the label is drawn";
    // Glyphs must stay 4 pixels inside each edge, with half a pixel of tolerance, and their
    // midpoint within a pixel of 130, the segment's centre.
    EXPECT_GE(least, 100.0f + 4.0f - 0.5f);
    EXPECT_LE(most, 160.0f - 4.0f + 0.5f);
    EXPECT_NEAR((least + most) * 0.5f, 130.0f, 1.0f) << "centred";
}

TEST_F(ButtonsTest, SegmentedControlWithoutSegmentsIsOnlyATrack) {
    int result = 0;
    inWindow([&] {
        // Null labels with a count of 0 must draw only the track and report no click.
        result = ui::SegmentedControl(ImGui::GetWindowDrawList(), ImVec2(0, 0), 100, 20, nullptr, 0, 0, nullptr,
                                      "##none", 1.0f);
    });
    EXPECT_EQ(result, -1);
}

struct PairCase {
    const char* name;
    float regionWidth;
    bool centred;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class ButtonPair : public ButtonsTest, public ::testing::WithParamInterface<PairCase> {};

// The test takes each button as 130 wide, so the first button's left edge is the second's right
// edge minus two widths and one item spacing.
TEST_P(ButtonPair, CentredOnlyWhenBothFit) {
    const PairCase& c = GetParam();
    float start = 0.0f;
    float firstX = 0.0f;
    float secondRight = 0.0f;
    inWindow([&] {
        ImGui::BeginChild("region", ImVec2(c.regionWidth, 100));
        start = ImGui::GetCursorScreenPos().x;
        bool a = false, b = false;
        ui::CenteredButtonPair("Cancel", true, "OK", &a, &b);
        secondRight = ImGui::GetItemRectMax().x;
        firstX = secondRight - 2.0f * 130.0f - ImGui::GetStyle().ItemSpacing.x;
        ImGui::EndChild();
    });
    if (c.centred) {
        // Centred means equal margins on the left and right of the pair.
        EXPECT_NEAR(firstX - start, start + c.regionWidth - secondRight, 1.0f);
    } else {
        // In a region too narrow for both, the pair must start at the cursor and not be pushed
        // left past it.
        EXPECT_FLOAT_EQ(firstX, start) << "starts at the cursor instead of shifting left";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonPair,
                         ::testing::Values(PairCase{"wide_region", 600.0f, true},
                                           PairCase{"narrower_than_both", 200.0f, false}),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

TEST_F(ButtonsTest, PairFlagsAreOnlySetAndADisabledFirstIgnoresClicks) {
    bool first = false;
    bool second = false;
    bool enabled = false;
    ImVec2 firstCentre;
    ImVec2 secondCentre;
    // Buttons are 100 wide here, so the first centre lies 100 plus one item spacing left of the
    // second's.
    auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 200));
        ImGui::Begin("row", nullptr, ImGuiWindowFlags_NoDecoration);
        ui::CenteredButtonPair("Import", enabled, "Close", &first, &second, 100.0f);
        secondCentre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                              (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
        firstCentre = ImVec2(secondCentre.x - 100.0f - ImGui::GetStyle().ItemSpacing.x, secondCentre.y);
        ImGui::End();
    };
    // One frame lays out the buttons so their centres are known before clicking.
    h.runFrame(ui);
    h.click(firstCentre, ui);
    // The first button is disabled, so the click must leave its flag false.
    EXPECT_FALSE(first);
    enabled = true;
    h.click(firstCentre, ui);
    EXPECT_TRUE(first);
    h.runFrames(2, ui);
    // The widget only sets flags; the caller clears them.
    EXPECT_TRUE(first) << "never cleared by the widget";
    h.click(secondCentre, ui);
    EXPECT_TRUE(second);
}

TEST_F(ButtonsTest, ConfirmButtonsTakeTheSchemaHeightAndShareTheRow) {
    float height = 0.0f;
    float width = 0.0f;
    float avail = 0.0f;
    inWindow([&] {
        avail = ImGui::GetContentRegionAvail().x;
        bool a = false, b = false;
        // The last item is the second button, so its size is what is measured.
        ui::OverlayConfirmButtons("Cancel", "Delete", true, &a, &b);
        height = ImGui::GetItemRectSize().y;
        width = ImGui::GetItemRectSize().x;
    });
    EXPECT_FLOAT_EQ(height, 40.0f);
    // Each button takes half of the row left after one item spacing.
    EXPECT_FLOAT_EQ(width, (avail - ImGui::GetStyle().ItemSpacing.x) * 0.5f);
}

TEST_F(ButtonsTest, FlatButtonActsOnALeftClickOverIt) {
    int clicks = 0;
    ImVec2 centre;
    auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("flat", nullptr, ImGuiWindowFlags_NoDecoration);
        ui::FlatButtonStyle style;
        style.hoverBackground = IM_COL32(255, 255, 255, 30);
        // Rounding is set to -1 here.
        style.rounding = -1.0f;
        if (ui::FlatButton("##reveal", "x", nullptr, ImVec2(40, 20), style)) ++clicks;
        centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                        (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
        ImGui::End();
    };
    h.runFrame(ui);
    // The third argument selects mouse button 1, a right click; the next click uses the default
    // left button.
    h.click(centre, ui, 1);
    EXPECT_EQ(clicks, 0) << "a right click does nothing";
    h.click(centre, ui);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
