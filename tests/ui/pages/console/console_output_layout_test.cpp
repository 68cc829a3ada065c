// The console output view without ImGui: layout with a fixed-width measure,
// hit testing, the copied selection over hidden lines, the selection when old
// lines drop out, the rebuild keys, folding, the context word and the
// geometry of the fade and the stripes.
#include "ui/pages/console/console_output_layout.h"
#include "ui/pages/console/console_tab.h"

#include "rpc/rpc_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace quorvex::ui {
namespace {

// Checks the console output view's pure logic without ImGui, using a measure in which every byte
// is 10 units wide and every row 16 high, so each row break, height and hit position comes out as
// a round number that can be traced by hand. Free functions for layout, rebuild keys, context
// word, fold suffix, fade and stripes are called directly. The ConsoleView fixture drives a real
// ConsoleTab in a fixed order: push lines, syncVisibleLines to drain them, then
// rebuildVisibleLines and rebuildConsoleLayout before any hit test or selection. The global
// console flags are shared by every tab and are reset around each fixture test.
constexpr float kCharWidth = 10.0f;
constexpr float kLineHeight = 16.0f;

// Every byte 10 units wide; wraps like the font does: after the last blank
// that fits, else inside a word too long for a row.
class FixedMeasure final : public ConsoleTextMeasure {
public:
    float textWidth(const char* begin, const char* end) const override {
        return static_cast<float>(end - begin) * kCharWidth;
    }
    // The cast truncates, so a wrap width of 45 fits 4 bytes. When the text is too long, it scans
    // back from the first byte that does not fit and returns the pointer to that blank, so the
    // next row starts with it: "aa bb cc" at width 50 breaks at index 5. With no blank it cuts
    // mid-word, and at width 0 it returns begin, leaving the layout to advance by at least one
    // character.
    const char* wrapPosition(const char* begin, const char* end, float wrapWidth) const override {
        const auto fit = static_cast<std::ptrdiff_t>(wrapWidth / kCharWidth);
        if (end - begin <= fit) return end;
        for (const char* p = begin + fit; p > begin; --p) {
            if (*p == ' ') return p;
        }
        return begin + fit;
    }
};

using Row = std::tuple<std::uint32_t, std::uint32_t, float>;

// Lays out a single text, checks that every row has the fixed height, and reduces each row to
// (start, end, top) for comparison.
std::vector<Row> rowsOf(const std::string& text, float wrapWidth) {
    std::vector<ConsoleLayoutRow> rows;
    layoutConsoleText(text, FixedMeasure{}, wrapWidth, kLineHeight, rows);
    std::vector<Row> out;
    for (const ConsoleLayoutRow& r : rows) {
        EXPECT_EQ(r.height, kLineHeight);
        out.emplace_back(r.start, r.end, r.top);
    }
    return out;
}

TEST(ConsoleLayout, RowsOfOneText) {
    const float h = kLineHeight;
    struct Case {
        const char* name;
        std::string text;
        float wrap;
        std::vector<Row> rows;
    };
    // An empty text and a text of only newlines both give one empty row at 0; runs of newlines and
    // leading or trailing ones add no rows. "abcdef\ngh" at width 40 cuts at 4, ends its second
    // row at 6, and resumes at 7, past the newline byte.
    const Case cases[] = {
        {"empty text", "", 500, {{0, 0, 0}}},
        {"fits", "getinfo", 500, {{0, 7, 0}}},
        {"embedded newline", "ab\ncd", 500, {{0, 2, 0}, {3, 5, h}}},
        {"newline run makes no empty rows", "ab\n\n\ncd", 500, {{0, 2, 0}, {5, 7, h}}},
        {"newlines only", "\n\n", 500, {{0, 0, 0}}},
        {"leading and trailing newline", "\nab\n", 500, {{1, 3, 0}}},
        {"wrap width 0: a byte per row", "abc", 0, {{0, 1, 0}, {1, 2, h}, {2, 3, 2 * h}}},
        {"long word cut", "abcdefghij", 40, {{0, 4, 0}, {4, 8, h}, {8, 10, 2 * h}}},
        {"wraps at a blank", "aa bb cc", 50, {{0, 5, 0}, {5, 8, h}}},
        {"wrapping stops at a newline", "abcdef\ngh", 40, {{0, 4, 0}, {4, 6, h}, {7, 9, 2 * h}}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowsOf(c.text, c.wrap), c.rows) << c.name;
}

// At width 0 the measure returns begin, and the layout steps over a whole two-byte UTF-8 sequence
// rather than one byte.
TEST(ConsoleLayout, ARowHoldsAWholeCharacterWhenNothingFits) {
    // "ü" is two bytes: never split across rows.
    EXPECT_EQ(rowsOf("\xc3\xbcx", 0), (std::vector<Row>{{0, 2, 0}, {2, 3, kLineHeight}}));
}

// A tab holding exactly the given lines, drained, with the trace hook quiet.
class ConsoleView : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Called from both SetUp and TearDown so that a flag changed here cannot alter which lines
    // pass the filter in a later test.
    static void reset() {
        consoleShowDaemonOutput = true;
        consoleErrorsOnly = false;
        consoleShowRpcTrace = false;
        consoleShowAppOutput = true;
        rpc::RPCClient::setTraceEnabled(false);
    }

    // Pushing and then syncing leaves nothing pending, so a later sync only sees lines the test
    // adds afterwards.
    void fill(const std::vector<std::string>& texts, ConsoleChannel channel = ConsoleChannel::Plain) {
        for (const std::string& t : texts) tab.output.push(t, channel);
        tab.syncVisibleLines();
    }
    // Spacing is added to every line's height; wrap is the row width handed to the measure.
    void relayout(float wrap = 1000.0f, float spacing = 0.0f) {
        tab.rebuildVisibleLines();
        rebuildConsoleLayout(tab.layout, tab.output, tab.visibleLines, measure, wrap, kLineHeight, spacing);
    }
    // screenToTextPos takes screen coordinates, so output-relative x and y are shifted by the
    // frame origin first.
    ConsoleTextPos at(float x, float y) const {
        return tab.screenToTextPos(tab.outputFrame.originX + x, tab.outputFrame.originY + y, measure);
    }

    ConsoleTab tab;
    FixedMeasure measure;

    // The constructor's welcome lines go first.
    void clearStore() {
        // Syncing first drains the constructor's lines; the generation bump makes the next rebuild
        // treat the store as changed rather than reuse its cached visible lines.
        tab.syncVisibleLines();
        tab.output.lines.clear();
        ++tab.output.generation;
    }
};

// "a long line that wraps" at width 100 (10 bytes) breaks at the blanks at 6 and 16, giving 3
// rows: 3 × 16 + 2 = 50. The empty line still takes one row, 18. firstRow counts rows before each
// line (0, 1, 4). consoleFirstLineReaching returns the first line whose span reaches y, and the
// line count, 3, once y is past the total 86.
TEST_F(ConsoleView, LayoutOfTheVisibleLines) {
    clearStore();
    fill({"short", "a long line that wraps", ""});
    relayout(100.0f, 2.0f);
    ASSERT_EQ(tab.layout.size(), 3u);
    EXPECT_EQ(tab.layout.rows[1].size(), 3u);
    EXPECT_EQ(tab.layout.heights, (std::vector<float>{18.0f, 50.0f, 18.0f}));
    EXPECT_EQ(tab.layout.tops, (std::vector<float>{0.0f, 18.0f, 68.0f}));
    EXPECT_EQ(tab.layout.firstRow, (std::vector<std::uint32_t>{0, 1, 4}));
    EXPECT_EQ(tab.layout.totalHeight, 86.0f);
    EXPECT_EQ(consoleFirstLineReaching(tab.layout, 0.0f), 0u);
    EXPECT_EQ(consoleFirstLineReaching(tab.layout, 19.0f), 1u);
    EXPECT_EQ(consoleFirstLineReaching(tab.layout, 69.0f), 2u);
    EXPECT_EQ(consoleFirstLineReaching(tab.layout, 87.0f), 3u);
}

TEST_F(ConsoleView, ScreenToTextPos) {
    clearStore();
    relayout();
    tab.outputFrame.originX = 100.0f;
    tab.outputFrame.originY = 50.0f;
    const auto pos = [](std::int32_t line, std::int32_t column) { return std::make_tuple(line, column); };
    const auto of = [](ConsoleTextPos p) { return std::make_tuple(p.line, p.column); };
    EXPECT_EQ(of(at(30.0f, 5.0f)), pos(0, 0)) << "no visible lines";

    fill({"hidden", "abcdefgh", "wrapped row two"}, ConsoleChannel::Plain);
    tab.output.lineAt(0).channel = ConsoleChannel::RpcTrace;  // filtered out by default
    relayout(80.0f);  // "wrapped row two": rows "wrapped" (0-7) and " row two" (7-15)
    ASSERT_EQ(tab.visibleLines, (std::vector<std::uint32_t>{1, 2}));
    struct Case {
        const char* name;
        float x;
        float y;
        std::tuple<std::int32_t, std::int32_t> expected;
    };
    const float line2 = kLineHeight;
    const Case cases[] = {
        {"left of the origin", -20.0f, 5.0f, pos(1, 0)},
        {"at the origin", 0.0f, 5.0f, pos(1, 0)},
        {"before a byte's midpoint", 14.9f, 5.0f, pos(1, 1)},
        {"at a byte's midpoint", 15.0f, 5.0f, pos(1, 2)},
        {"past the row", 500.0f, 5.0f, pos(1, 8)},
        {"above the first line", 24.0f, -40.0f, pos(1, 2)},
        {"second row of a wrapped line", 12.0f, line2 + kLineHeight + 3.0f, pos(2, 8)},
        {"left of a wrapped row", -5.0f, line2 + kLineHeight + 3.0f, pos(2, 7)},
        {"below everything", 500.0f, 900.0f, pos(2, 15)},
    };
    for (const Case& c : cases) EXPECT_EQ(of(at(c.x, c.y)), c.expected) << c.name;
}

// Selection positions are store line indices, not visible ones. "LINE" keeps "first line long" and
// "last line", so the filter ignores case. Reversing the ends gives the same text, so they are
// ordered before cutting.
TEST_F(ConsoleView, SelectedTextSkipsFilteredAndFoldedLines) {
    clearStore();
    fill({"first line long", "hidden x", "hidden y", "last line"});
    tab.selection.start = {0, 6};
    tab.selection.end = {3, 4};
    tab.selection.active = true;
    std::snprintf(tab.filterBuffer, sizeof(tab.filterBuffer), "LINE");
    relayout();
    EXPECT_EQ(tab.selectedText(), "line long\nlast");
    // Drawn backwards, the same.
    std::swap(tab.selection.start, tab.selection.end);
    EXPECT_EQ(tab.selectedText(), "line long\nlast");
    tab.filterBuffer[0] = '\0';
    relayout();
    // With no filter the two hidden lines come back between the ends, each whole.
    EXPECT_EQ(tab.selectedText(), "line long\nhidden x\nhidden y\nlast");

    clearStore();
    tab.appendCommandResult("{\n  \"a\": 1\n}", false);
    tab.output.push("tail", ConsoleChannel::Plain);
    tab.syncVisibleLines();
    consoleShowRpcTrace = true;  // unfiltered: folding on
    tab.output.lineAt(0).collapsed = true;
    ++tab.output.generation;
    relayout();
    ASSERT_EQ(tab.visibleLines, (std::vector<std::uint32_t>{0, 3}));
    tab.selection.start = {0, 0};
    tab.selection.end = {3, 2};
    tab.selection.active = true;
    EXPECT_EQ(tab.selectedText(), "{\nta");
    // An empty part of a line still adds its line break; columns are cut to the line.
    tab.selection.start = {0, 1};
    tab.selection.end = {3, 99};
    EXPECT_EQ(tab.selectedText(), "\ntail");
    tab.selection.active = false;
    EXPECT_EQ(tab.selectedText(), "");
}

// The store keeps 200 lines; pushing 100 more drops the 100 oldest, so surviving line indices fall
// by 100. An end whose line was dropped moves to (0, 0), whichever end it is; when both were
// dropped the selection turns off and both lines become -1.
TEST_F(ConsoleView, SelectionFollowsDroppedLines) {
    struct Case {
        const char* name;
        ConsoleTextPos start;
        ConsoleTextPos end;
        bool active;
        ConsoleTextPos movedStart;
        ConsoleTextPos movedEnd;
    };
    const Case cases[] = {
        {"both ends move up", {150, 2}, {180, 3}, true, {50, 2}, {80, 3}},
        {"start dropped", {50, 1}, {150, 4}, true, {0, 0}, {50, 4}},
        {"end dropped, drawn backwards", {150, 4}, {50, 1}, true, {50, 4}, {0, 0}},
        {"both dropped", {10, 1}, {99, 4}, false, {-1, 0}, {-1, 0}},
    };
    for (const Case& c : cases) {
        ConsoleTab t;
        t.output.maxLines = 200;
        for (int i = 0; i < 200; ++i) t.output.push("line " + std::to_string(i), ConsoleChannel::Plain);
        t.syncVisibleLines();
        t.selection.start = c.start;
        t.selection.end = c.end;
        t.selection.active = true;
        for (int i = 0; i < 100; ++i) t.output.push("new " + std::to_string(i), ConsoleChannel::Plain);
        t.syncVisibleLines();
        EXPECT_EQ(t.selection.active, c.active) << c.name;
        EXPECT_EQ(t.selection.start.line, c.movedStart.line) << c.name;
        EXPECT_EQ(t.selection.start.column, c.movedStart.column) << c.name;
        EXPECT_EQ(t.selection.end.line, c.movedEnd.line) << c.name;
        EXPECT_EQ(t.selection.end.column, c.movedEnd.column) << c.name;
    }
}

// While not following, only lines that pass the current filter are counted: "a" and the error line
// pass, the hidden daemon line does not (2); under filter "x" only "x marks" adds (3). Once
// following, the count no longer grows.
TEST_F(ConsoleView, NewLineCountHoldsOnlyPassingLinesWhileNotFollowing) {
    tab.syncVisibleLines();
    consoleShowDaemonOutput = false;
    tab.following = false;
    tab.output.push("a", ConsoleChannel::Plain);
    tab.output.push("node", ConsoleChannel::Daemon);
    tab.output.push("b", ConsoleChannel::Error);
    tab.syncVisibleLines();
    EXPECT_EQ(tab.newLineCount, 2);
    std::snprintf(tab.filterBuffer, sizeof(tab.filterBuffer), "x");
    tab.output.push("x marks", ConsoleChannel::Plain);
    tab.output.push("other", ConsoleChannel::Plain);
    tab.syncVisibleLines();
    EXPECT_EQ(tab.newLineCount, 3);
    tab.following = true;
    tab.output.push("x again", ConsoleChannel::Plain);
    tab.syncVisibleLines();
    EXPECT_EQ(tab.newLineCount, 3);
}

// Every line count, filter text (case included, "get" against "gEt") and single flag flip must
// give a different key, while equal inputs give equal keys.
TEST(ConsoleKeys, FilterKeyChangesWithEveryInput) {
    const ConsoleLineFilter base{};
    std::set<std::int64_t> keys;
    const auto add = [&](std::int64_t k) { EXPECT_TRUE(keys.insert(k).second) << "repeated key " << keys.size(); };
    add(consoleFilterKey(7, "", base));
    add(consoleFilterKey(8, "", base));
    for (const char* text : {"g", "ge", "get", "gEt", "getx"}) add(consoleFilterKey(7, text, base));
    for (int toggle = 0; toggle < 4; ++toggle) {
        ConsoleLineFilter f = base;
        bool* flags[] = {&f.showDaemonOutput, &f.errorsOnly, &f.showRpcTrace, &f.showAppOutput};
        *flags[toggle] = !*flags[toggle];
        add(consoleFilterKey(7, "", f));
    }
    EXPECT_EQ(consoleFilterKey(7, "get", base), consoleFilterKey(7, "get", base));
}

// A change in any one of the five arguments must change the layout key.
TEST(ConsoleKeys, LayoutKeyAndWrapWidth) {
    const std::int64_t k = consoleLayoutKey(3, 800.0f, 16.0f, 1.0f, 1.0f);
    EXPECT_EQ(k, consoleLayoutKey(3, 800.0f, 16.0f, 1.0f, 1.0f));
    const std::int64_t changed[] = {
        consoleLayoutKey(4, 800.0f, 16.0f, 1.0f, 1.0f), consoleLayoutKey(3, 799.0f, 16.0f, 1.0f, 1.0f),
        consoleLayoutKey(3, 800.0f, 17.0f, 1.0f, 1.0f), consoleLayoutKey(3, 800.0f, 16.0f, 2.0f, 1.0f),
        consoleLayoutKey(3, 800.0f, 16.0f, 1.0f, 1.1f),
    };
    for (std::int64_t c : changed) EXPECT_NE(c, k);

    // Twice the padding is taken off: 800 − 16 = 784 and 67 − 16 = 51. At 66 the remainder of 50
    // comes back as 0, as does the negative remainder at 10.
    EXPECT_EQ(consoleWrapWidth(800.0f, 8.0f), 784.0f);
    EXPECT_EQ(consoleWrapWidth(67.0f, 8.0f), 51.0f);
    EXPECT_EQ(consoleWrapWidth(66.0f, 8.0f), 0.0f);
    EXPECT_EQ(consoleWrapWidth(10.0f, 8.0f), 0.0f);
}

TEST_F(ConsoleView, FoldSkippingOnlyWhileUnfiltered) {
    clearStore();
    tab.appendCommandResult("{\n  \"list\": [\n    1,\n    2\n  ],\n  \"n\": 3\n}", false);
    tab.output.push("after", ConsoleChannel::Plain);
    tab.syncVisibleLines();
    consoleShowRpcTrace = true;
    tab.output.lineAt(1).collapsed = true;  // "list": [ ... ]
    ++tab.output.generation;
    relayout();
    EXPECT_TRUE(tab.foldingEnabled);
    EXPECT_EQ(tab.visibleLines, (std::vector<std::uint32_t>{0, 1, 5, 6, 7}));
    tab.output.lineAt(0).collapsed = true;  // the whole result
    ++tab.output.generation;
    relayout();
    EXPECT_EQ(tab.visibleLines, (std::vector<std::uint32_t>{0, 7}));

    // Any filter turns folding off and shows the folded lines again.
    consoleShowRpcTrace = false;
    relayout();
    EXPECT_FALSE(tab.foldingEnabled);
    // With folding off every line shows again; matchCount stays 0 because no text filter is set.
    EXPECT_EQ(tab.visibleLines.size(), 8u);
    EXPECT_EQ(tab.matchCount, 0);
}

// Columns on or just past a word pick that word, a column on "=" right after a word picks the word
// before it, a column between blanks gives nothing, and a column past the end clamps to the last
// word.
TEST(ConsoleText, ContextWord) {
    struct Case {
        const char* text;
        std::size_t column;
        const char* word;
    };
    const Case cases[] = {
        {"height=4211 hash", 9, "4211"},
        {"height=4211 hash", 7, "4211"},
        {"height=4211 hash", 11, "4211"},  // just after the word
        {"height=4211 hash", 6, "height"},  // on the "=", after a word
        {"a = b", 2, ""},
        {"tail", 99, "tail"},
        {"", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(consoleContextWord(c.text, c.column), c.word) << c.text << " @" << c.column;

    // Words of up to 22 bytes are shown whole; at 23 the first 12 and the last 6 bytes are kept
    // around a three-byte UTF-8 ellipsis.
    const std::string w22(22, 'a');
    const std::string w23 = "0123456789ab" + std::string(5, 'x') + "uvwxyz";
    ASSERT_EQ(w23.size(), 23u);
    EXPECT_EQ(consoleContextWordShown(w22), w22);
    EXPECT_EQ(consoleContextWordShown(w23), "0123456789ab\xe2\x80\xa6uvwxyz");
}

// The suffix closes the bracket that ends the line, with trailing blanks ignored.
TEST(ConsoleText, CollapsedSuffixAndIndent) {
    EXPECT_EQ(consoleCollapsedSuffix("{"), " ... }");
    EXPECT_EQ(consoleCollapsedSuffix("    \"tx\": [  "), " ... ]");
    EXPECT_EQ(consoleCollapsedSuffix("    \"obj\": {"), " ... }");
    EXPECT_EQ(consoleLeadingSpaces("    \"a\": 1"), 4u);
    EXPECT_EQ(consoleLeadingSpaces("   "), 3u);
    EXPECT_EQ(consoleLeadingSpaces("x"), 0u);
}

// A zone of 0.18 of the view height (72 for 400) is capped at three times the font size (30).
// factor rises from 0 at the view's top to 1 over the zone: 115 is 15/30 = 0.5, the bottom edge at
// 500 gives 494 → 6/30 = 0.2, and points above the view clamp to 0.
TEST(ConsoleEffects, EdgeFade) {
    ConsoleFadeInput in;
    in.viewTop = 100.0f;
    in.viewHeight = 400.0f;
    in.fontSize = 10.0f;  // zone = min(72, 30) = 30
    in.scrollMaxY = 1000.0f;

    in.scrollY = 1000.0f;  // at the bottom, following: only the top fades
    EXPECT_TRUE(consoleFade(in).fadeTop);
    EXPECT_FALSE(consoleFade(in).fadeBottom);
    in.following = false;  // reading back: the bottom fades anyway
    ConsoleFade f = consoleFade(in);
    EXPECT_TRUE(f.fadeTop);
    EXPECT_TRUE(f.fadeBottom);
    EXPECT_FLOAT_EQ(f.zone, 30.0f);
    EXPECT_FLOAT_EQ(f.factor(100.0f), 0.0f);
    EXPECT_FLOAT_EQ(f.factor(115.0f), 0.5f);
    EXPECT_FLOAT_EQ(f.factor(300.0f), 1.0f);
    EXPECT_FLOAT_EQ(f.factor(494.0f), 0.2f);
    EXPECT_FLOAT_EQ(f.factor(50.0f), 0.0f);

    in.following = true;
    // A scroll of half a unit still counts as the top, so only the bottom fades there.
    in.scrollY = 0.5f;  // at the top
    f = consoleFade(in);
    EXPECT_FALSE(f.fadeTop);
    EXPECT_TRUE(f.fadeBottom);
    EXPECT_FLOAT_EQ(f.factor(100.0f), 1.0f);

    // A short view: the zone shrinks with it.
    in.viewHeight = 40.0f;  // zone = 7.2
    // The zone is 7.2 here; 102 is 2 units below the top and 137 is 3 units above the bottom at
    // 140.
    in.scrollY = 20.0f;
    f = consoleFade(in);
    EXPECT_FLOAT_EQ(f.factor(102.0f), 2.0f / f.zone);
    EXPECT_FLOAT_EQ(f.factor(137.0f), 3.0f / f.zone);
    EXPECT_FLOAT_EQ(consoleFadeZone(400.0f, 10.0f), 30.0f);
}

// With every key absent the defaults apply: row height from the text line, alphas 20, 10 and 8, a
// band two rows high, and speed 40. The band top is fmod(speed × time, viewHeight + bandHeight) +
// viewTop − bandHeight, so the band enters from above the view: fmod(80, 332) = 80 gives 148.
TEST(ConsoleEffects, Stripes) {
    ConsoleStripeInput in;
    in.textLineHeight = 16.0f;
    in.viewTop = 100.0f;
    in.viewHeight = 300.0f;
    in.time = 2.0;

    ConsoleStripes s = consoleStripes(in);  // every key absent
    EXPECT_EQ(s.rowHeight, 16.0f);
    EXPECT_EQ(s.oddAlpha, 20);
    EXPECT_EQ(s.evenAlpha, 10);
    EXPECT_EQ(s.bandAlpha, 8);
    ASSERT_TRUE(s.band);
    EXPECT_FLOAT_EQ(s.bandHeight, 32.0f);                      // 2 h
    EXPECT_FLOAT_EQ(s.bandTop, 80.0f + 100.0f - 32.0f);        // fmod(40 * 2, 332)

    in.lineAlpha = 250.0f;
    in.alpha = 400.0f;
    in.height = 4.0f;  // rounds to no whole row: one row high
    in.speed = 100.0f;
    in.time = 5.0;
    // Alphas are clamped to 255, a band height of 4 rounds to zero rows and is raised to one, and
    // fmod(500, 316) = 184 places the band.
    s = consoleStripes(in);
    EXPECT_EQ(s.evenAlpha, 250);
    EXPECT_EQ(s.oddAlpha, 255);
    EXPECT_EQ(s.bandAlpha, 255);
    EXPECT_FLOAT_EQ(s.bandHeight, 16.0f);
    EXPECT_FLOAT_EQ(s.bandTop, 184.0f + 100.0f - 16.0f);  // fmod(500, 316)

    in.height = 50.0f;  // three rows
    EXPECT_FLOAT_EQ(consoleStripes(in).bandHeight, 48.0f);

    // With no recorded line height the row is font size × zoom + 2: 13 × 2 + 2 = 28.
    in.textLineHeight = 0.0f;  // nothing recorded: font size x zoom + 2
    in.fontSize = 13.0f;
    in.zoom = 2.0f;
    EXPECT_FLOAT_EQ(consoleStripes(in).rowHeight, 28.0f);

    // A zero speed, a zero alpha or a one-unit-high view each leave no band.
    in.speed = 0.0f;
    EXPECT_FALSE(consoleStripes(in).band);
    in.speed = 40.0f;
    in.alpha = 0.0f;
    EXPECT_FALSE(consoleStripes(in).band);
    in.alpha = 8.0f;
    in.viewHeight = 1.0f;
    EXPECT_FALSE(consoleStripes(in).band);
}

}  // namespace
}  // namespace quorvex::ui
