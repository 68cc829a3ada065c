// One-line address fields never show a glyph cut at their edge: a long text
// shows with an ellipsis in its middle, whole while it is edited or selected.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cstring>
#include <string>

#include "ui/widgets/read_only_field.h"
#include "widget_test_util.h"

namespace {

using namespace quorvex;
using quorvex::test::ImGuiHarness;

constexpr const char* kAddress = "zs1qyrxg7c2m5e0wvd8j3s4ntk9h6la2fzpqu7r3x8e5dm0c9vwk4jn2s6tgh3yla7fqpe8z5x0d";

// The left and right ends of the glyphs drawn in a visible colour (fills and
// lines sample the white pixel).
struct Ink {
    float left = 1e9f;
    float right = -1e9f;
    int vertices = 0;
};

Ink inkOf(const char* window) {
    Ink ink;
    ImGuiWindow* w = quorvex::test::drawnWindow(window);
    if (!w) return ink;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
        if ((v.col >> IM_COL32_A_SHIFT) == 0) continue;
        if (v.uv.x == white.x && v.uv.y == white.y) continue;
        ink.left = std::min(ink.left, v.pos.x);
        ink.right = std::max(ink.right, v.pos.x);
        ++ink.vertices;
    }
    return ink;
}

struct FieldCase {
    const char* name;
    bool editable;
};

class AddressField : public ::testing::TestWithParam<FieldCase> {
protected:
    void SetUp() override {
        quorvex::test::resetWidgetGlobals();
        std::strcpy(buffer, kAddress);
        // Lines from the white pixel too, so only glyphs sample the font.
        ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    }

    ImGuiHarness h;
    char buffer[128] = {};
    bool active = false;
    ImGuiHarness::Ui ui = [this] {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(300, 120));
        ImGui::Begin("form", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetNextItemWidth(220.0f);
        if (GetParam().editable)
            ui::EditableField("##address", buffer, sizeof buffer);
        else
            ui::ReadOnlyField("##address", buffer, 220.0f);
        h.markLastItem("field");
        active = ImGui::IsItemActive();
        ImGui::End();
    };
};

TEST_P(AddressField, ALongTextEndsInsideTheFieldAndIsWholeWhileInUse) {
    h.runFrames(3, ui);
    ImVec2 min, max;
    ASSERT_TRUE(h.itemRect("field", min, max));
    const float pad = ImGui::GetStyle().FramePadding.x;
    const Ink shown = inkOf("form");
    ASSERT_GT(shown.vertices, 0) << "the text is drawn";
    EXPECT_GE(shown.left, min.x + pad - 0.5f);
    EXPECT_LE(shown.right, max.x - pad + 0.5f) << "no glyph reaches the frame's edge";

    // In use, the field holds and scrolls the whole text.
    h.click(h.itemCenter("field"), ui);
    h.runFrames(2, ui);
    EXPECT_TRUE(active);
    EXPECT_STREQ(buffer, kAddress) << "the buffer keeps the whole address";
    if (GetParam().editable) {
        h.pressKey(ImGuiKey_End, ui);
        h.typeText("q", ui);
        EXPECT_EQ(std::string(buffer), std::string(kAddress) + "q");
    }
}

TEST_P(AddressField, AShortTextShowsAsItIs) {
    std::strcpy(buffer, "t1Hx4u");
    h.runFrames(3, ui);
    const Ink shown = inkOf("form");
    ASSERT_GT(shown.vertices, 0);
    // Six glyphs, four corners each: nothing was elided or hidden.
    EXPECT_EQ(shown.vertices, 6 * 4);
}

INSTANTIATE_TEST_SUITE_P(Fields, AddressField,
                         ::testing::Values(FieldCase{"ReadOnly", false}, FieldCase{"Editable", true}),
                         [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

}  // namespace
