// The small widgets and text helpers: middle truncation, grouping, centred
// wrapping, the copy boxes and the empty-state block.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <ostream>
#include <string>
#include <vector>

#include "ui/widgets/small_widgets.h"
#include "widget_test_util.h"

namespace {

using namespace quorvex;
using quorvex::test::ImGuiHarness;

class SmallWidgetsTest : public ::testing::Test {
protected:
    // Clears widget globals before each test so state left by earlier tests cannot affect the
    // results.
    void SetUp() override { quorvex::test::resetWidgetGlobals(); }

    // What ui drew into a window of the given size at the top left.
    std::vector<ImDrawVert> inWindow(ImVec2 size, const std::function<void()>& ui) {
        // Returns only the vertices that ui drew into a window of the given size.
        return quorvex::test::drawIn(h, [&](ImDrawList*) { ui(); }, size).verts;
    }

    ImGuiHarness h;
};

struct TruncateCase {
    const char* name;
    const char* text;
    int widthInChars;  // the maximum, in widths of that many bytes of text; -1: no font
    const char* expected;
};

void PrintTo(const TruncateCase& c, std::ostream* os) { *os << c.name; }

class TruncateMiddle : public SmallWidgetsTest, public ::testing::WithParamInterface<TruncateCase> {};

// The allowed width is that of widthInChars 'x' characters; 0 or less becomes 1 px, and -1 also
// passes no font.
TEST_P(TruncateMiddle, KeepsBothEnds) {
    const TruncateCase& c = GetParam();
    std::string result;
    h.runFrame([&] {
        ImFont* font = ImGui::GetFont();
        const float size = ImGui::GetFontSize();
        const float width =
            c.widthInChars <= 0 ? 1.0f
                                : font->CalcTextSizeA(size, FLT_MAX, 0.0f, std::string(c.widthInChars, 'x').c_str()).x;
        result = ui::truncateMiddle(c.text, c.widthInChars < 0 ? nullptr : font, size, width);
    });
    EXPECT_EQ(result, c.expected);
}

// A text of six bytes or fewer comes back whole even when it does not fit; seven bytes in 1 px
// keep three bytes at each end. At width 10 the head is 4 bytes and the tail keeps its minimum of
// 3, since 4 + 3 + 3 = 10.
INSTANTIATE_TEST_SUITE_P(
    Table, TruncateMiddle,
    ::testing::Values(
        TruncateCase{"fits", "zs1abc", 10, "zs1abc"},
        TruncateCase{"six_bytes_kept_though_too_wide", "abcdef", 0, "abcdef"},
        TruncateCase{"seven_bytes_fitting_nothing", "abcdefg", 0, "abc...efg"},
        // 20 bytes in 13: k = 6 is the first whose k + 3 + (k - 2) bytes fit.
        TruncateCase{"first_fitting_candidate", "ABCDEFGHIJKLMNOPQRST", 13, "ABCDEF...QRST"},
        TruncateCase{"short_heads_keep_three_tail_bytes", "ABCDEFGHIJKLMNOPQRST", 10, "ABCD...RST"},
        TruncateCase{"no_font_unchanged", "ABCDEFGHIJKLMNOPQRST", -1, "ABCDEFGHIJKLMNOPQRST"}),
    [](const ::testing::TestParamInfo<TruncateCase>& info) { return std::string(info.param.name); });

TEST(TruncateMiddleBounds, EmptyTextAndNoWidthAreUnchanged) {
    // Empty text comes back empty even with no font.
    EXPECT_EQ(ui::truncateMiddle("", nullptr, 13.0f, 10.0f), "");
    ImGuiHarness h;
    h.runFrame([&] {
        // A width of 0 leaves the text unchanged.
        EXPECT_EQ(ui::truncateMiddle("ABCDEFGHIJKLMNOPQRST", ImGui::GetFont(), 13.0f, 0.0f), "ABCDEFGHIJKLMNOPQRST");
    });
}

struct SpacesCase {
    const char* text;
    std::size_t n;
    const char* expected;
};

// Case names such as "abc_1" combine the text and the group size.
void PrintTo(const SpacesCase& c, std::ostream* os) { *os << c.text << "_" << c.n; }

class InsertSpaces : public ::testing::TestWithParam<SpacesCase> {};

TEST_P(InsertSpaces, GroupsWithoutATrailingSpace) {
    EXPECT_EQ(ui::insertSpacesEvery(GetParam().text, GetParam().n), GetParam().expected);
}

// Groups of n with no trailing space ("abcd" at 4 stays as it is); n = 0 and the empty text come
// back unchanged; n = 1 spaces every byte.
INSTANTIATE_TEST_SUITE_P(Table, InsertSpaces,
                         ::testing::Values(SpacesCase{"abcd", 4, "abcd"}, SpacesCase{"abcde", 4, "abcd e"},
                                           SpacesCase{"abcdefgh", 4, "abcd efgh"},
                                           SpacesCase{"abcdefghi", 4, "abcd efgh i"},
                                           SpacesCase{"abcdef", 0, "abcdef"}, SpacesCase{"", 4, ""},
                                           SpacesCase{"abc", 1, "a b c"}));

struct WrapCase {
    const char* name;
    const char* text;
    int widthInChars;
    std::vector<std::string> lines;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapLines : public SmallWidgetsTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapLines, BreaksBetweenWordsAndDropsTheGaps) {
    const WrapCase& c = GetParam();
    std::vector<std::string> lines;
    h.runFrame([&] {
        ImFont* font = ImGui::GetFont();
        const float size = ImGui::GetFontSize();
        const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, std::string(c.widthInChars, 'x').c_str()).x;
        const std::string_view text(c.text);
        // Each TextLine gives byte offsets into text, so lines are cut straight from the source
        // view.
        for (const ui::TextLine& l : ui::wrapTextLines(text, font, size, width))
            lines.emplace_back(text.substr(l.begin, l.end - l.begin));
    });
    EXPECT_EQ(lines, c.lines);
}

// A newline breaks the line, and blank lines and leading spaces are dropped. A word longer than
// the width is cut, and even with no room each line takes at least one byte. Text made only of
// spaces and newlines gives no lines. Two-byte sequences are never split.
INSTANTIATE_TEST_SUITE_P(
    Table, WrapLines,
    ::testing::Values(WrapCase{"one_line", "abcd efgh", 20, {"abcd efgh"}},
                      WrapCase{"between_words", "abcd efgh ijkl", 10, {"abcd efgh", "ijkl"}},
                      WrapCase{"newline_breaks", "ab\n\n  cd", 20, {"ab", "cd"}},
                      WrapCase{"long_word_is_cut", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
                      WrapCase{"no_room_still_one_byte", "abc", 0, {"a", "b", "c"}},
                      WrapCase{"only_gaps", "  \n ", 10, {}},
                      // ImGui would break after a dot: "see mirror.quorvex." / "example".
                      WrapCase{"host_name_stays_whole", "see mirror.quorvex.example now", 24,
                               {"see", "mirror.quorvex.example", "now"}},
                      WrapCase{"after_a_comma_only_at_a_blank", "ab,cd ef", 4, {"ab,c", "d ef"}},
                      WrapCase{"multibyte_never_split", "\xC3\xA9\xC3\xA9\xC3\xA9", 2,
                               {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST_F(SmallWidgetsTest, WholeWordWrappingKeepsParagraphsAndHostNames) {
    std::string wide, narrow;
    h.runFrame([&] {
        ImFont* font = ImGui::GetFont();
        const float size = ImGui::GetFontSize();
        const auto chars = [&](int n) { return font->CalcTextSizeA(size, FLT_MAX, 0.0f, std::string(n, 'x').c_str()).x; };
        const char* text = "Download it.\n\nOnly from bootstrap.quorvex.example or mirror.quorvex.example.";
        // 200 characters of width leave every paragraph on one line.
        wide = ui::wrapWholeWords(text, font, size, chars(200));
        narrow = ui::wrapWholeWords(text, font, size, chars(30));
    });
    EXPECT_EQ(wide, "Download it.\n\nOnly from bootstrap.quorvex.example or mirror.quorvex.example.");
    // At 30 characters, breaks fall only at blanks; the blank line is kept and host names stay
    // whole.
    EXPECT_EQ(narrow, "Download it.\n\nOnly from\nbootstrap.quorvex.example or\nmirror.quorvex.example.");
}

TEST_F(SmallWidgetsTest, CopyValueFieldShowsGroupsAndCopiesTheValueItself) {
    ImVec2 centre;
    ImVec2 min, max;
    auto ui = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 200));
        ImGui::Begin("field", nullptr, ImGuiWindowFlags_NoDecoration);
        // Shows the value in groups of four and copies the ungrouped value.
        ui::CopyValueField("##txid", "abcdefgh1");
        min = ImGui::GetItemRectMin();
        max = ImGui::GetItemRectMax();
        centre = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
        ImGui::End();
    };
    h.runFrame(ui);
    // The box is as wide as the grouped text plus its padding, centred.
    const ImGuiStyle& style = ImGui::GetStyle();
    // Expected width: the grouped text plus FramePadding.x + 4 on each side, plus 2 more px.
    const float expected = ImGui::CalcTextSize("abcd efgh 1").x + 2.0f * (style.FramePadding.x + 4.0f) + 2.0f;
    EXPECT_NEAR(max.x - min.x, expected, 0.5f);
    // The space left of the box and right of it inside the window padding agree within 1 px, so
    // the box is centred.
    EXPECT_NEAR(min.x - style.WindowPadding.x, 600.0f - style.WindowPadding.x - max.x, 1.0f);

    h.click(centre, ui);
    // A click on the box centre copies the value without the group spaces.
    EXPECT_STREQ(ImGui::GetClipboardText(), "abcdefgh1");
}

TEST_F(SmallWidgetsTest, CopyableTextBoxCentresAShortTextInATallBox) {
    const ImU32 text = ui::GetColorScheme().onSurface;
    ImVec2 min, max;
    const std::vector<ImDrawVert> verts = inWindow(ImVec2(600, 400), [&] {
        // A 300 by 120 box for text much shorter than the box.
        ui::CopyableTextBox("##box", "short words here", 300.0f, 120.0f, true);
        min = ImGui::GetItemRectMin();
        max = ImGui::GetItemRectMax();
    });
    EXPECT_FLOAT_EQ(max.y - min.y, 120.0f);
    ImVec2 textMin, textMax;
    // Finds the vertices drawn in the text colour, which must be present.
    ASSERT_TRUE(quorvex::test::boundsOf(verts, text, textMin, textMax));
    // Both the vertical and the horizontal centre of the text lie within 3 px of the box centre.
    EXPECT_NEAR((textMin.y + textMax.y) * 0.5f, (min.y + max.y) * 0.5f, 3.0f);
    EXPECT_NEAR((textMin.x + textMax.x) * 0.5f, (min.x + max.x) * 0.5f, 3.0f);
}

struct EmptyCase {
    const char* name;
    ImVec2 window;
    const char* icon;
    const char* hint;
    bool centred;  // else it starts at the top
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class EmptyState : public SmallWidgetsTest, public ::testing::WithParamInterface<EmptyCase> {};

// The block is centred vertically when it fits the region and starts at the region's top when it
// is taller.
TEST_P(EmptyState, CentredInTheRegionNeverAboveIt) {
    const EmptyCase& c = GetParam();
    float top = 0.0f;
    float bottom = 0.0f;
    const std::vector<ImDrawVert> verts = inWindow(c.window, [&] {
        top = ImGui::GetCursorScreenPos().y;
        // The region's bottom is its top plus the height left in the content region.
        bottom = top + ImGui::GetContentRegionAvail().y;
        ui::RenderEmptyState(c.icon, "Nothing here", c.hint);
    });
    ASSERT_FALSE(verts.empty());
    // The vertical extent over every vertex drawn, including icon, title and hint.
    float minY = verts.front().pos.y;
    float maxY = minY;
    for (const ImDrawVert& v : verts) {
        minY = std::min(minY, v.pos.y);
        maxY = std::max(maxY, v.pos.y);
    }
    if (c.centred) {
        // The gaps above and below agree within 4 px.
        EXPECT_NEAR(minY - top, bottom - maxY, 4.0f);
    } else {
        // A block taller than the region starts within 2 px of its top instead of rising above it.
        EXPECT_NEAR(minY, top, 2.0f);
    }
}

// Tall regions with just a title and with all parts are centred; a 200 by 40 region with a
// wrapping hint cannot hold the block, so it starts at the top.
INSTANTIATE_TEST_SUITE_P(
    Table, EmptyState,
    ::testing::Values(EmptyCase{"title_in_a_tall_region", ImVec2(400, 600), nullptr, nullptr, true},
                      EmptyCase{"all_parts_in_a_tall_region", ImVec2(400, 600), "i", "A hint below the title", true},
                      EmptyCase{"taller_than_the_region", ImVec2(200, 40), "i",
                                "A hint that wraps over several lines in a narrow region", false}),
    [](const ::testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.name); });

}  // namespace
