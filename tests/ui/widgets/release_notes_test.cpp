// Release notes: lines parsed into spans and laid out with a fake measure
// (10 px a byte in every font), as a table of what lands where; then one
// headless draw with the wallet's fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/release_notes.h"
#include "widget_test_util.h"

namespace {

using namespace quorvex;
using ui::ReleaseNoteFont;
using ui::ReleaseNoteItem;

// Four distinct colours, so that describe can tell text, bullet and code items apart by plain
// equality.
const ui::ReleaseNoteColors kColors{0xff101010u, 0xff202020u, 0xff303030u, 0x1a404040u};

// Line heights in the table are 1.4 times these sizes at scale 1: Body2 12 gives 16.8, Subtitle2
// 14 gives 19.6 and H6 20 gives 28.
ui::ReleaseNoteMetrics metrics() {
    ui::ReleaseNoteMetrics m;
    m.scale = 1.0f;
    m.fontSize[static_cast<int>(ReleaseNoteFont::H6)] = 20.0f;
    m.fontSize[static_cast<int>(ReleaseNoteFont::Subtitle2)] = 14.0f;
    m.fontSize[static_cast<int>(ReleaseNoteFont::Body2)] = 12.0f;  // b
    m.fontSize[static_cast<int>(ReleaseNoteFont::Mono)] = 11.0f;
    return m;
}

// The layout points into text, which must outlive it.
ui::ReleaseNoteLayout layout(std::string_view text, float width) {
    // The fake measure ignores the font and gives 10 px per byte, so "Velmora " (8 bytes) is 80 px
    // wide and the next word starts at x = 80.
    return ui::LayoutReleaseNotes(text, width, metrics(), kColors,
                                  [](ReleaseNoteFont, std::string_view s) { return 10.0f * static_cast<float>(s.size()); });
}

// "<font> <x>,<y> <colour> <text>" or "bg <x0>,<y0>-<x1>,<y1>".
std::vector<std::string> describe(const ui::ReleaseNoteLayout& l) {
    // Indexed by the numeric value of ReleaseNoteFont, so this order has to follow the order of
    // that enum.
    static const char* fonts[] = {"H6", "S2", "B2", "M"};
    std::vector<std::string> out;
    // snprintf truncates any description longer than 159 characters, which would then fail the
    // comparison.
    char buf[160];
    for (const ReleaseNoteItem& it : l.items) {
        // Background items carry a rectangle from pos to max and no text.
        if (it.kind == ReleaseNoteItem::Kind::CodeBackground) {
            std::snprintf(buf, sizeof buf, "bg %.1f,%.1f-%.1f,%.1f", it.pos.x, it.pos.y, it.max.x, it.max.y);
        } else {
            // Any colour other than the three shown becomes '?', which no expected row contains.
            const char colour = it.color == kColors.text ? 't' : it.color == kColors.bullet ? 'b'
                                : it.color == kColors.code ? 'c' : '?';
            // Uses %.*s with the length because the item's text is a view into the source and is
            // not null-terminated.
            std::snprintf(buf, sizeof buf, "%s %.1f,%.1f %c %.*s", fonts[static_cast<int>(it.font)], it.pos.x,
                          it.pos.y, colour, static_cast<int>(it.text.size()), it.text.data());
        }
        out.emplace_back(buf);
    }
    return out;
}

// One table row: markdown text, box width in px, the expected describe rows in order, and the
// total layout height.
struct NotesCase {
    const char* name;
    const char* text;
    float width;
    std::vector<std::string> items;
    float height;
};

// Gives the case's name in failure messages instead of a byte dump.
void PrintTo(const NotesCase& c, std::ostream* os) { *os << c.name; }

class ReleaseNotesLayout : public ::testing::TestWithParam<NotesCase> {};

TEST_P(ReleaseNotesLayout, PlacesWords) {
    const NotesCase& c = GetParam();
    const ui::ReleaseNoteLayout l = layout(c.text, c.width);
    EXPECT_EQ(describe(l), c.items);
    // Height is compared with a 1e-3 tolerance because it is a sum of float line heights.
    EXPECT_NEAR(l.height, c.height, 1e-3f);
}

// Worked rows: the bullet mark sits at 4.2 and its text, including wrapped lines, at 13.8; inline
// code gets a box 2 px wider on each side of the word without its space (40..50 becomes 38..52); a
// heading after text lands at 16.8 + 6 = 22.8, and at 23.4 after a blank line; a line with bold
// text takes the Subtitle2 height 19.6; an overlong word gets its own line.
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseNotesLayout,
    ::testing::Values(
        NotesCase{"two_hashes_subtitle2", "## Fixes", 400, {"S2 0.0,0.0 t Fixes"}, 19.6f},
        NotesCase{"one_hash_h6", "# Velmora 5.1", 400, {"H6 0.0,0.0 t Velmora ", "H6 80.0,0.0 t 5.1"}, 28.0f},
        NotesCase{"hashes_alone_body_line", "#", 400, {}, 16.8f},
        NotesCase{"leading_blanks_ignored", " \t##\t Deep", 400, {"S2 0.0,0.0 t Deep"}, 19.6f},
        NotesCase{"hyphen_text_paragraph", "-x", 400, {"B2 0.0,0.0 t -x"}, 16.8f},
        NotesCase{"hyphen_space_bullet", "- x", 400, {"B2 4.2,0.0 b \xE2\x80\xA2", "B2 13.8,0.0 t x"}, 16.8f},
        NotesCase{"star_and_plus_bullets", "* a\n+ b", 400,
                  {"B2 4.2,0.0 b \xE2\x80\xA2", "B2 13.8,0.0 t a", "B2 4.2,16.8 b \xE2\x80\xA2", "B2 13.8,16.8 t b"},
                  33.6f},
        NotesCase{"bold_subtitle2", "a **b** c", 400,
                  {"B2 0.0,0.0 t a ", "S2 20.0,0.0 t b", "B2 30.0,0.0 t  ", "B2 40.0,0.0 t c"}, 19.6f},
        NotesCase{"unclosed_bold_literal", "a **b", 400, {"B2 0.0,0.0 t a ", "B2 20.0,0.0 t **b"}, 16.8f},
        NotesCase{"markers_do_not_nest", "**a `b`**", 400, {"S2 0.0,0.0 t a ", "S2 20.0,0.0 t `b`"}, 19.6f},
        NotesCase{"inline_code_on_background", "use `x y`", 400,
                  {"B2 0.0,0.0 t use ", "bg 38.0,0.0-52.0,14.0", "M 40.0,0.0 c x ", "bg 58.0,0.0-72.0,14.0",
                   "M 60.0,0.0 c y"},
                  16.8f},
        NotesCase{"unclosed_backquote_literal", "a `b", 400, {"B2 0.0,0.0 t a ", "B2 20.0,0.0 t `b"}, 16.8f},
        NotesCase{"heading_after_text_gets_gap", "p\n# H", 400, {"B2 0.0,0.0 t p", "H6 0.0,22.8 t H"}, 50.8f},
        NotesCase{"heading_after_blank_no_gap", "p\n\n# H", 400, {"B2 0.0,0.0 t p", "H6 0.0,23.4 t H"}, 51.4f},
        NotesCase{"bullet_wraps_at_its_indent", "- aaaa bbbb", 100,
                  {"B2 4.2,0.0 b \xE2\x80\xA2", "B2 13.8,0.0 t aaaa ", "B2 13.8,16.8 t bbbb"}, 33.6f},
        NotesCase{"long_word_own_line_overflows", "ab averyveryverylongword x", 100,
                  {"B2 0.0,0.0 t ab ", "B2 0.0,16.8 t averyveryverylongword ", "B2 0.0,33.6 t x"}, 50.4f},
        NotesCase{"empty_text_nothing", "", 400, {}, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds the CRLF text by putting '\r' before every '\n' of the LF text.
TEST(ReleaseNotesLayoutCrlf, WindowsLineEndingsLayOutLikeLf) {
    const std::string lf = "# Corvalune 2.0.2\n\n## Changes\n- **faster** sync\n- new `getinfo` field\nThanks!\n";
    std::string crlf;
    for (char ch : lf) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    // Compares the described rows rather than the items, since each layout's text views point into
    // its own string.
    EXPECT_EQ(describe(layout(crlf, 300)), describe(layout(lf, 300)));
    EXPECT_FLOAT_EQ(layout(crlf, 300).height, layout(lf, 300).height);
}

// ---- drawn with the real fonts ----

class ReleaseNotesDraw : public ::testing::Test {
protected:
    // The harness starts without ImGui's default font; SetUp loads the typography fonts in its
    // place.
    ReleaseNotesDraw() : h_(test::ImGuiHarnessOptions{.defaultFont = false}) {}
    void SetUp() override {
        // Clears widget globals left by other tests before the fonts are reloaded at scale 1.0.
        test::resetWidgetGlobals();
        ASSERT_TRUE(ui::Typography::instance().reload(h_.io(), 1.0f));
    }
    test::ImGuiHarness h_;
};

TEST_F(ReleaseNotesDraw, FormattedBodyInTheWindow) {
    const char* body =
        "# Velmora 5.1.0\r\n\r\n## Highlights\r\n- **Faster** block validation\r\n- New `z_gettotalbalance` "
        "field\r\nPlain closing words.";
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    // Expected code background: the onSurface colour with its alpha replaced by 0x1a.
    const ImU32 codeBg = (scheme.onSurface & ~IM_COL32_A_MASK) | (0x1au << IM_COL32_A_SHIFT);
    ImVec2 start;
    ImVec2 after;
    test::Drawn drawn;
    h_.runFrame([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(500, 400));
        ImGui::Begin("notes", nullptr, ImGuiWindowFlags_NoDecoration);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Remembers the vertex count so that only the vertices added by RenderReleaseNotes are
        // captured.
        const int first = dl->VtxBuffer.Size;
        start = ImGui::GetCursorScreenPos();
        ui::RenderReleaseNotes(body, 0.0f);
        after = ImGui::GetCursorScreenPos();
        drawn.verts.assign(dl->VtxBuffer.Data + first, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
        ImGui::End();
    });
    // The set of colours found in the captured vertices, checked once for each role below.
    const std::set<ImU32> colours = test::visibleColors(drawn.verts);
    EXPECT_TRUE(colours.count(scheme.onSurface)) << "text";
    EXPECT_TRUE(colours.count(scheme.onSurfaceMedium)) << "bullet marks";
    EXPECT_TRUE(colours.count(scheme.primary)) << "inline code";
    EXPECT_TRUE(colours.count(codeBg)) << "code background";
    // Six lines and a blank: the spacer moved the cursor well down.
    EXPECT_FLOAT_EQ(after.x, start.x);
    // An advance of more than 80 px from the start position.
    EXPECT_GT(after.y - start.y, 80.0f);
}

TEST_F(ReleaseNotesDraw, NoRoomDrawsNothing) {
    ImVec2 start;
    ImVec2 after;
    // Starts at -1 so the check fails if the frame body never runs.
    int added = -1;
    h_.runFrame([&] {
        ImGui::Begin("narrow", nullptr, ImGuiWindowFlags_NoDecoration);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const int first = dl->VtxBuffer.Size;
        start = ImGui::GetCursorScreenPos();
        // With 1.0f as the second argument, the expectations are that no vertices are added and
        // the cursor does not move down.
        ui::RenderReleaseNotes("# Heading", 1.0f);
        after = ImGui::GetCursorScreenPos();
        added = dl->VtxBuffer.Size - first;
        ImGui::End();
    });
    EXPECT_EQ(added, 0);
    EXPECT_FLOAT_EQ(after.y, start.y);
}

}  // namespace
