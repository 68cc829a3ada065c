// The home layouts beyond the classic one: the shared frame's and the
// layouts' rules by tables, then each layout through the registry in the
// headless harness with and without a price, syncing, with a zero total and
// a header logo, and the dashboard's tiles under the pointer.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "home_modal_check.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/pages/balance/frame_rules.h"
#include "ui/pages/balance/layout_frame.h"
#include "ui/pages/balance_layouts.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "util/settings.h"
#include "test_support.h"
#include "widgets/widget_test_util.h"

namespace quorvex::ui {
namespace {

namespace br = balance_rules;

// Loads theme text into the schema singleton, then drops the cached layouts and rebuilds the
// layout tokens at scale 1, in that order, so the next frame reads the new keys and not stale
// ones. A failed load stops this helper through its fatal assertion.
void loadSchema(const std::string& text) {
    ASSERT_TRUE(UISchema::instance().loadFromString(text, "layouts-test"));
    invalidateBalanceLayouts();
    Layout::resetTokens();
    Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
}

// Restores the built-in theme. The tests that edit a key call this at their end so later tests see
// the stock values again.
void loadBuiltinSchema() { loadSchema(std::string(builtinUiSchemaText())); }

// ---- rules ----------------------------------------------------------------

TEST(FrameRules, ShieldedShareAndRingSegments) {
    // zeroShare is the share used when the total counts as zero. The two flags say whether the
    // ring gets a shielded and a transparent segment for that share.
    struct Case {
        const char* what;
        double shielded;
        double total;
        double zeroShare;
        double share;
        bool shieldedSegment;
        bool transparentSegment;
    };
    // Worked numbers: 3 of 4 gives 0.75. A zero total gives zeroShare (0.5 for the ring, 0 for the
    // gauge). The cases also show the segment limit: a part of 1 % or less gets no segment, so
    // 0.01 and 0.005 lose the shielded one and 0.995 loses the transparent one.
    const std::vector<Case> cases = {
        {"three quarters", 3.0, 4.0, 0.5, 0.75, true, true},
        {"a zero total: two halves", 0.0, 0.0, 0.5, 0.5, true, true},
        {"a total 0 in single precision counts as zero", 1e-10, 1.000000001e-9, 0.5, 0.5, true, true},
        {"just above the limit in single precision", 1e-9, 2e-9, 0.5, 0.5, true, true},
        {"the gauge's zero total is 0", 0.0, 0.0, 0.0, 0.0, false, true},
        {"0.5 %: no shielded segment", 0.005, 1.0, 0.5, 0.005, false, true},
        {"99.5 %: no transparent segment", 0.995, 1.0, 0.5, 0.995, true, false},
        {"exactly 1 %: still no shielded segment", 0.01, 1.0, 0.5, 0.01, false, true},
        {"all shielded", 5.0, 5.0, 0.5, 1.0, true, false},
    };
    // Each case runs through three steps: the share itself, the segments drawn for it, and the
    // split drawn with the figures known or unknown.
    for (const Case& c : cases) {
        const double share = br::frameShieldedShare(c.shielded, c.total, c.zeroShare);
        EXPECT_DOUBLE_EQ(share, c.share) << c.what;
        const br::DonutSegments seg = br::donutSegments(share);
        EXPECT_EQ(seg.shielded, c.shieldedSegment) << c.what;
        EXPECT_EQ(seg.transparent, c.transparentSegment) << c.what;
        // Known, the drawn split is that share; unknown, there is none.
        EXPECT_EQ(br::drawnShieldedShare(c.shielded, c.total, true, c.zeroShare), std::optional<double>(share)) << c.what;
        // With the figures unknown there is no split at all, whatever balances the case holds, so
        // no layout can draw a ring or bar from them.
        EXPECT_EQ(br::drawnShieldedShare(c.shielded, c.total, false, c.zeroShare), std::nullopt) << c.what;
    }
}

TEST(FrameRules, MarketTexts) {
    struct Case {
        double price;
        int decimals;
        const char* text;
    };
    // Prices of 0.01 and above get 4 decimals and smaller ones get 8. Zero or a negative price
    // gets 0 decimals and the placeholder text instead of an amount.
    const std::vector<Case> cases = {
        {0.25, 4, "$0.2500"},     {0.01, 4, "$0.0100"}, {0.004, 8, "$0.00400000"},
        {0.0000001, 8, "$0.00000010"}, {0.0, 0, "$--.--"}, {-1.0, 0, "$--.--"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(br::framePriceDecimals(c.price), c.decimals) << c.price;
        EXPECT_EQ(br::framePriceText(c.price), c.text) << c.price;
    }
    // The change keeps one decimal and a leading sign. A value that rounds to 0.0, such as -0.04,
    // is printed with no sign.
    EXPECT_EQ(br::frameChangeText(-3.21), "-3.2%");
    EXPECT_EQ(br::frameChangeText(0.0), "0.0%") << "no sign on nothing";
    EXPECT_EQ(br::frameChangeText(-0.04), "0.0%");
    EXPECT_EQ(br::frameChangeText(12.345), "+12.3%");
}

TEST(FrameRules, CardHeightFromFixedMinimumAndRatioKeys) {
    struct Case {
        const char* what;
        float budget;
        float fixed;
        float minimum;
        float ratio;
        float availHeight;
        float s;
        int rows;
        float height;
    };
    // Reading of the keys: a fixed height of 0 or more wins, is scaled by s, and is raised to the
    // budget (60 becomes 75). A negative fixed means none; then the largest of budget, minimum
    // times s and ratio times height over rows wins, e.g. 0.2 x 700 = 140 beats 80 and 0.16 x 1000
    // / 2 = 80 beats 70.
    const std::vector<Case> cases = {
        {"fixed wins over ratio and minimum", 50, 60, 70, 0.16f, 700, 1, 1, 60},
        {"fixed, but the content needs more", 75, 60, 70, 0.16f, 700, 1, 1, 75},
        {"fixed is scaled", 50, 60, 70, 0.16f, 700, 2, 1, 120},
        {"fixed 0 is present: the budget", 50, 0, 70, 0.16f, 700, 1, 1, 50},
        {"no fixed: the ratio of the height", 50, -1, 80, 0.2f, 700, 1, 1, 140},
        {"no fixed: the minimum, scaled", 50, -1, 80, 0.05f, 700, 1.5f, 1, 120},
        {"no fixed: the budget", 200, -1, 80, 0.2f, 700, 1, 1, 200},
        {"the ratio shared among two rows", 50, -1, 70, 0.16f, 1000, 1, 2, 80},
    };
    for (const Case& c : cases) {
        br::CardHeightKeys k;
        k.budget = c.budget;
        k.fixed = c.fixed;
        k.minimum = c.minimum;
        k.ratio = c.ratio;
        k.availHeight = c.availHeight;
        k.s = c.s;
        k.rows = c.rows;
        // EXPECT_FLOAT_EQ is used because the inputs are floats and the results are products of
        // them, such as 0.16f times 1000.
        EXPECT_FLOAT_EQ(br::frameCardHeight(k), c.height) << c.what;
    }
}

TEST(FrameRules, TilePlacement) {
    struct Case {
        const char* what;
        float width;
        float height;
        float numCols;
        float compactCols;
        int columns;
        int rows;
        float reserved;  // tile height 70, gap 8
    };
    // The column count is cut to a whole number and raised to at least 1. The compact count is
    // used only when the width is small; a short page alone keeps four columns. The reserved
    // height covers one row, or two rows plus a gap: 70 + 8 + 70 = 148.
    const std::vector<Case> cases = {
        {"wide: four in a row", 1000, 700, 4, 2, 4, 1, 70},
        {"compact and narrow: two by two, two tiles and a gap", 480, 700, 4, 2, 2, 2, 148},
        {"compact by height only keeps four", 1000, 400, 4, 2, 4, 1, 70},
        {"a theme's three columns reserve one row", 1000, 700, 3, 2, 3, 1, 70},
        {"fractions are cut", 1000, 700, 4.9f, 2, 4, 1, 70},
        {"a theme's 0 is raised to one column", 1000, 700, 0, 2, 1, 1, 70},
    };
    for (const Case& c : cases) {
        br::TileFacts f;
        f.availWidth = c.width;
        f.availHeight = c.height;
        f.numCols = c.numCols;
        f.compactCols = c.compactCols;
        const br::TileGrid g = br::tileGrid(f);
        EXPECT_EQ(g.columns, c.columns) << c.what;
        EXPECT_EQ(g.rows, c.rows) << c.what;
        EXPECT_FLOAT_EQ(br::tileReservedHeight(g, 70.0f, 8.0f), c.reserved) << c.what;
    }
    struct Cell {
        int index;
        int columns;
        int column;
        int row;
    };
    // The expected cells follow column = index % columns and row = index / columns, e.g. index 3
    // of 2 columns sits at column 1, row 1.
    for (const Cell c : {Cell{3, 4, 3, 0}, Cell{1, 2, 1, 0}, Cell{2, 2, 0, 1}, Cell{3, 2, 1, 1}, Cell{2, 3, 0, 1},
                         Cell{3, 3, 1, 1}}) {
        const br::TileCell cell = br::tileCell(c.index, c.columns);
        EXPECT_EQ(cell.column, c.column) << c.index << " of " << c.columns;
        EXPECT_EQ(cell.row, c.row) << c.index << " of " << c.columns;
    }
}

TEST(FrameRules, DashedSeparator) {
    // The second argument reads as a length from the start. With a dash of 6 and a gap of 4 the
    // period is 10, so 100 holds dashes starting at 0, 10, ... 90.
    const auto dashes = br::dashSegments(0.0f, 100.0f, 6.0f, 4.0f);
    ASSERT_EQ(dashes.size(), 10u);
    for (std::size_t i = 0; i < dashes.size(); ++i) {
        EXPECT_FLOAT_EQ(dashes[i].x0, 10.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(dashes[i].x1, 10.0f * static_cast<float>(i) + 6.0f);
    }
    // A length of 95 still starts a tenth dash at 90, and that dash is clipped to end at 95.
    const auto cut = br::dashSegments(0.0f, 95.0f, 6.0f, 4.0f);
    ASSERT_EQ(cut.size(), 10u);
    EXPECT_FLOAT_EQ(cut.back().x0, 90.0f);
    EXPECT_FLOAT_EQ(cut.back().x1, 95.0f) << "the last dash is cut at the edge";
    // Starting at 20 with a length of 40 and a period of 20, dashes start at 20 and 40. The second
    // ends at 52, inside 60.
    const auto scaled = br::dashSegments(20.0f, 40.0f, 12.0f, 8.0f);
    ASSERT_EQ(scaled.size(), 2u);
    EXPECT_FLOAT_EQ(scaled[1].x0, 40.0f);
    EXPECT_FLOAT_EQ(scaled[1].x1, 52.0f);
    // A zero length gives no dashes, and a zero-width dash also gives none instead of stepping
    // forever.
    EXPECT_TRUE(br::dashSegments(0.0f, 0.0f, 6.0f, 4.0f).empty());
    EXPECT_TRUE(br::dashSegments(0.0f, 100.0f, 0.0f, 4.0f).empty()) << "no endless loop on a zero dash";
}

TEST(FrameRules, TwoRowCardValues) {
    // The amount uses the theme's decimals; a negative count prints no fraction, so 3.25 reads
    // "3". The share is the part over the total, 10 / 12.5 = 80 %, and a zero total reads 0 %
    // rather than dividing by zero.
    EXPECT_EQ(br::miniCardAmount(12.5, 2), "12.50");
    EXPECT_EQ(br::miniCardAmount(3.25, 2), "3.25");
    EXPECT_EQ(br::miniCardAmount(3.25, 4), "3.2500");
    EXPECT_EQ(br::miniCardAmount(3.25, -1), "3");
    EXPECT_EQ(br::miniCardShare(10.0, 12.5), "80%");
    EXPECT_EQ(br::miniCardShare(0.0, 0.0), "0%") << "a zero total reads 0 %";
}

TEST(FrameRules, GaugeColourByThemeVerdictByFixedLimits) {
    using L = br::GaugeLevel;
    struct Case {
        const char* what;
        double percent;
        double good;
        L colour;
        L verdict;
    };
    // The colour follows the theme's thresholds (good, and 50 for medium), while the verdict uses
    // its own fixed limits. So 85 % is a Medium colour when the good threshold is 90, yet gets a
    // Good verdict. Both compare the exact percent, so 49.6 is still Low though it displays as 50
    // %.
    const std::vector<Case> cases = {
        {"0 %", 0.0, 80, L::Low, L::Low},
        {"49.6 % reads 50 % but is still low", 49.6, 80, L::Low, L::Low},
        {"50 %", 50.0, 80, L::Medium, L::Medium},
        {"65 %", 65.0, 80, L::Medium, L::Medium},
        {"85 % under a raised good-threshold", 85.0, 90, L::Medium, L::Good},
        {"100 %", 100.0, 80, L::Good, L::Good},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(br::gaugeLevel(c.percent, c.good, 50.0), c.colour) << c.what;
        EXPECT_EQ(br::privacyVerdict(c.percent), c.verdict) << c.what;
    }
    // Each verdict level maps to a text key, which the layouts look up to get the verdict shown on
    // the shield.
    EXPECT_STREQ(br::privacyVerdictKey(L::Good), "privacy_great");
    EXPECT_STREQ(br::privacyVerdictKey(L::Medium), "privacy_medium");
    EXPECT_STREQ(br::privacyVerdictKey(L::Low), "privacy_low");
    // Timeline chart height: a fixed 100 is scaled, 100 x 1.5 = 150. With none (-1), the ratio of
    // the page wins, 0.2 x 700 = 140, unless it falls under the minimum: 0.2 x 300 = 60 gives 80.
    EXPECT_FLOAT_EQ(br::timelineChartHeight(100.0f, 0.2f, 80.0f, 700.0f, 1.5f), 150.0f);
    EXPECT_FLOAT_EQ(br::timelineChartHeight(-1.0f, 0.2f, 80.0f, 700.0f, 1.0f), 140.0f);
    EXPECT_FLOAT_EQ(br::timelineChartHeight(-1.0f, 0.2f, 80.0f, 300.0f, 1.0f), 80.0f);
}

// ---- figures the node refused, in the App's own frame ----------------------

// The colours of every vertex the frame drew (a fill, a line, a glyph), the
// fully transparent edges left out.
std::set<ImU32> drawnColours() {
    // Reads the last rendered frame's draw data. With none there, the result is empty, and every
    // colour check then passes trivially.
    std::set<ImU32> out;
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data) return out;
    for (const ImDrawList* list : data->CmdLists) {
        for (const ImDrawVert& v : list->VtxBuffer) {
            // Vertices with zero alpha are left out, so they cannot count as a drawn colour.
            if ((v.col & IM_COL32_A_MASK) != 0) out.insert(v.col);
        }
    }
    return out;
}

// The wallet's own fonts, built in a harness's atlas and forgotten before the
// harness goes, so no later test draws with fonts of a context now gone.
struct WalletFonts {
    // The harness member is declared before loaded, so it is set before the typography load runs
    // against its io at scale 1.
    explicit WalletFonts(test::ImGuiHarness& h) : harness(h), loaded(Typography::instance().load(h.io(), 1.0f)) {}
    // Forgets the atlas while the harness and its context still exist. This is why the fixture
    // declares the fonts after the harness, so they are destroyed first.
    ~WalletFonts() { Typography::instance().forgetAtlas(harness.io().Fonts); }
    WalletFonts(const WalletFonts&) = delete;
    WalletFonts& operator=(const WalletFonts&) = delete;
    test::ImGuiHarness& harness;
    const bool loaded;
};

// The App drawing the Overview at 1280x800 in the wallet's own fonts (which
// hold the dash), connected, motion reduced so the displayed figures land at
// once.
class OverviewFrame : public ::testing::Test {
protected:
    // Runs after all members are built. The fonts must have loaded, or every drawn text run and
    // dash count below would mean nothing.
    void SetUp() override {
        ASSERT_TRUE(fonts.loaded);
        app.settings = std::make_unique<Settings>();
        app.settings->reduce_motion = true;
        app.walletState.connected = true;
        app.walletState.encryptionStateKnown = true;
    }

    // Declared after the HOME redirect and before the harness and App, so the main window's
    // globals and the cached layouts are reset before anything draws.
    struct FreshGlobals {
        FreshGlobals() {
            test::resetMainWindowGlobals();
            invalidateBalanceLayouts();
        }
    };

    test::TempDir home;
    test::ScopedHome scopedHome{home.path()};
    FreshGlobals fresh;
    // The harness is built without its default font, so the only font atlas in use is the wallet's
    // own, which holds the em dash.
    test::ImGuiHarness harness{test::ImGuiHarnessOptions{.displaySize = ImVec2(1280, 800), .defaultFont = false}};
    const WalletFonts fonts{harness};
    App app;
};
using RefusedFigures = OverviewFrame;
using ClassicBadge = OverviewFrame;

// With no balance the node's figures allowed, every layout draws a dash for
// each balance figure and no number in its place: no zero amount, and no
// share of a total nobody knows, neither in words nor drawn (no ring split,
// no filled share bar, no gauge arc or needle in a level's colour).
TEST_F(RefusedFigures, EveryLayoutDrawsADashForEachBalanceFigure) {
    // Refused figures are set once here. The splitColours lambda clears the flag while it renders,
    // then sets it again before it returns.
    app.walletState.balanceFiguresRefused = true;
    // Matches an amount made only of zeros after "0.", such as "0.0000 QRVX". It needs no digit or
    // dot before it, so "10.00" does not match.
    const std::regex zeroFigure("(^|[^0-9.])0\\.0+( |$|[^0-9])");
    struct Case {
        const char* layout;
        int dashes;  // its balance figures and its share (donut, shield)
    };
    // The timeline's chart says "Balance history — collecting data..." too.
    const Case cases[] = {{"classic", 3},        {"donut", 4},        {"consolidated", 3}, {"dashboard", 3},
                          {"vertical-stack", 3}, {"vertical-2x2", 3}, {"shield", 4},       {"timeline", 3 + 1},
                          {"two-row", 3},        {"minimal", 3}};
    // The colours that tell one split of the total from another: those drawn
    // for an all-shielded wallet or for an all-transparent one, not for both.
    const auto splitColours = [&] {
        // Draws the same layout twice at a total of 4, once fully shielded and once fully
        // transparent. The symmetric difference keeps only the colours seen in one of the two,
        // that is, the colours that show a split.
        WalletState& w = app.walletState;
        w.balanceFiguresRefused = false;
        std::set<ImU32> seen[2];
        for (int k = 0; k < 2; ++k) {
            w.shieldedBalance = k == 0 ? 4.0 : 0.0;
            w.transparentBalance = k == 0 ? 0.0 : 4.0;
            w.totalBalance = 4.0;
            harness.runFrames(3, [&] { app.render(); });
            seen[k] = drawnColours();
        }
        std::set<ImU32> split;
        std::set_symmetric_difference(seen[0].begin(), seen[0].end(), seen[1].begin(), seen[1].end(),
                                      std::inserter(split, split.end()));
        // Puts back the refused state with zero balances, so the frame drawn next is the one under
        // test.
        w.balanceFiguresRefused = true;
        w.shieldedBalance = w.transparentBalance = w.totalBalance = 0.0;
        return split;
    };
    // The split colours are gathered per layout because each layout draws its share in its own
    // colours.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        app.settings->balance_layout = c.layout;
        const std::set<ImU32> split = splitColours();
        harness.runFrames(3, [&] { app.render(); });
        ASSERT_EQ(app.currentPage, NavPage::Overview);
        // No colour that marks a split may appear in the refused frame, whether in a ring, a bar
        // or a gauge needle.
        for (const ImU32 colour : drawnColours()) {
            EXPECT_EQ(split.count(colour), 0u) << "a split of an unknown total, drawn in " << std::hex << colour;
        }
        const std::vector<std::string> runs = test::drawnTextRuns();
        int dashes = 0;
        for (const std::string& run : runs) {
            // The dash is the three-byte UTF-8 em dash, so the search resumes 3 bytes on to count
            // each one once per run.
            for (std::size_t at = run.find("\xE2\x80\x94"); at != std::string::npos; at = run.find("\xE2\x80\x94", at + 3))
                ++dashes;
            EXPECT_FALSE(std::regex_search(run, zeroFigure)) << "a zero stands in for a refused figure: " << run;
            EXPECT_EQ(run.find('%'), std::string::npos) << "a share of an unknown total: " << run;
        }
        std::string all;
        for (const std::string& run : runs) all += "[" + run + "]";
        // All runs are joined in brackets so that a wrong count shows every text that was drawn.
        EXPECT_EQ(dashes, c.dashes) << all;
    }
}

// The classic shielded card's unconfirmed badge, in the App's own frame:
// what is still coming in with its sign, and no sign on an amount too small
// to read (never "+0.0000").
TEST_F(ClassicBadge, TheUnconfirmedBadgeSignsOnlyWhatReads) {
    // The shielded balance of 2.5 fills the classic card. Only the unconfirmed amount varies from
    // case to case.
    app.settings->balance_layout = "classic";
    app.walletState.totalBalance = app.walletState.shieldedBalance = 2.5;
    struct Case {
        double unconfirmed;
        const char* badge;     // as drawn; empty: none
        const char* notDrawn;  // never drawn
    };
    // 0.5 reads "+0.5000". 0.00004 and 0.00000001 round to four zero decimals and are drawn
    // unsigned. Zero draws no badge, and "+0.0000" is never drawn in any case.
    const Case cases[] = {
        {0.5, "+0.5000", "0.5000"},
        {0.00004, "0.0000", "+0.0000"},
        {0.00000001, "0.0000", "+0.0000"},
        {0.0, "", "+0.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unconfirmed);
        app.walletState.unconfirmedBalance = c.unconfirmed;
        harness.runFrames(3, [&] { app.render(); });
        ASSERT_EQ(app.currentPage, NavPage::Overview);
        const std::vector<std::string> runs = test::drawnTextRuns();
        std::string all;
        for (const std::string& run : runs) all += "[" + run + "]";
        if (*c.badge) {
            EXPECT_EQ(std::count(runs.begin(), runs.end(), std::string(c.badge)), 1) << all;
        }
        EXPECT_EQ(std::count(runs.begin(), runs.end(), std::string(c.notDrawn)), 0) << all;
        // The unsigned zero text must be drawn exactly once when the badge is that text, and never
        // otherwise, so no other figure on the card reads "0.0000".
        EXPECT_EQ(std::count(runs.begin(), runs.end(), std::string("0.0000")), *c.badge == '0' ? 1 : 0) << all;
    }
}

// ---- the layouts in the harness -------------------------------------------

class Layouts : public ::testing::Test {
protected:
    // Re-run inside the loop of the all-states test, so each state starts from these figures. It
    // resets only the schema, settings and wallet state, not other App fields.
    void SetUp() override {
        loadBuiltinSchema();
        app.settings = std::make_unique<Settings>();
        app.settings->reduce_motion = true;  // the eased balances land at once
        app.walletState = WalletState{};
        WalletState& w = app.walletState;
        // The total is 10 + 2.5, so the shielded share is 80 %. The 0.25 price reads "$0.2500" at
        // 4 decimals, and three history points allow a sparkline.
        w.totalBalance = 12.5;
        w.shieldedBalance = 10.0;
        w.transparentBalance = 2.5;
        w.market.usd = 0.25;
        w.market.change24h = -3.21;
        w.market.priceHistory = {0.2, 0.22, 0.25};
        TransactionInfo tx;
        tx.txid = "t1";
        tx.type = "receive";
        tx.amount = 1.25;
        tx.timestamp = 1'700'000'000;
        tx.address = "zs1qv8exampleshieldedpaymentaddress0f3k9";
        w.transactions = {tx};
    }

    // The page window sits at 0,0 with the chosen size. Its padding is zero, and the style is
    // popped right after Begin so only this window gets it; the layout content therefore starts at
    // the window edge, and the last tile can end at the page's 1000 px.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(pageSize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::PopStyleVar();
        RenderBalanceTab(&app);
        ImGui::End();
    }

    // Draws the layout a few frames; true when it drew its summary and the
    // tail below it.
    void drawLayout(const char* id) {
        // Three frames are drawn so the layout settles. The record must then name the layout that
        // was asked for, so a fallback to another layout fails here.
        app.settings->balance_layout = id;
        imgui.runFrames(3, ui);
        const FrameLayoutRecord& rec = frameLayoutRecord();
        ASSERT_EQ(rec.layout, id);
        ASSERT_NE(imgui.drawData(), nullptr);
        EXPECT_GT(imgui.drawData()->TotalVtxCount, 0);
        EXPECT_GT(rec.listHeight, 0.0f) << id;
    }


    test::ImGuiHarness imgui;
    App app;
    ImVec2 pageSize{1000, 700};
    // Captures this so each frame reads the current pageSize and app, which a test may change
    // between draws.
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(Layouts, EachLayoutDrawsThroughTheRegistryInEveryState) {
    struct State {
        const char* what;
        std::function<void(App&)> set;
    };
    // Each state changes one thing from the SetUp figures. The price history stays at three points
    // unless a state replaces it.
    const std::vector<State> states = {
        {"with a price", [](App&) {}},
        {"without a price", [](App& a) { a.walletState.market = {}; }},
        {"syncing", [](App& a) {
             a.walletState.syncing = true;
             a.walletState.headers = 1000;
             a.walletState.verificationProgress = 0.425;
         }},
        {"a zero total", [](App& a) {
             a.walletState.totalBalance = a.walletState.shieldedBalance = a.walletState.transparentBalance = 0.0;
         }},
        {"a header logo", [](App& a) { a.headerLogoTexture = static_cast<ImTextureID>(7); }},
        {"syncing and mining", [](App& a) {
             a.walletState.syncing = true;
             a.walletState.headers = 1000;
             a.walletState.generate = true;
             a.walletState.localHashrate = 1500.0;
         }},
        {"a one-price history", [](App& a) { a.walletState.market.priceHistory = {0.25}; }},
    };
    for (const char* id : {"donut", "consolidated", "dashboard", "vertical-stack", "vertical-2x2", "shield", "timeline",
                           "two-row", "minimal"}) {
        for (const State& st : states) {
            SCOPED_TRACE(std::string(id) + ", " + st.what);
            SetUp();
            // SetUp does not touch the logo, so it is cleared here; otherwise the logo state would
            // carry on into later states.
            app.headerLogoTexture = ImTextureID_Invalid;
            st.set(app);
            ASSERT_NO_FATAL_FAILURE(drawLayout(id));
        }
    }
}

// The layouts that size their address list from the space left: the list,
// its count line and all four recent rows fit the page, short or tall.
TEST_F(Layouts, TheRecentRowsStayOnThePageAtEveryHeight) {
    // Four copies of the one demo transaction fill the four recent rows.
    app.walletState.transactions.assign(4, app.walletState.transactions.front());
    for (const float height : {700.0f, 1000.0f, 1400.0f}) {
        for (const char* id : {"donut", "shield", "vertical-stack"}) {
            pageSize = ImVec2(1000.0f, height);
            drawLayout(id);
            const ImGuiWindow* page = ImGui::FindWindowByName("page");
            ASSERT_NE(page, nullptr);
            // The content height may pass the page height by at most half a pixel, so the list and
            // the rows stay on the page at every height tried.
            EXPECT_LE(page->ContentSize.y, height + 0.5f) << id << " at " << height;
        }
    }
}

// A short page leaves the card at its content budget: the legend, the price
// line included, still ends inside the card.
TEST_F(Layouts, LegendsEndInsideTheirCard) {
    // 360 px is short enough that the card falls back to its content budget.
    for (const float height : {360.0f, 700.0f}) {
        for (const char* id : {"donut", "shield"}) {
            pageSize = ImVec2(1000.0f, height);
            drawLayout(id);
            const FrameLayoutRecord& rec = frameLayoutRecord();
            ASSERT_TRUE(rec.priceShown) << id;
            // The legend may end at most half a pixel below the card, with the price line drawn,
            // as asserted just above.
            EXPECT_LE(rec.legendBottom, rec.cardMax.y + 0.5f) << id << " at " << height;
        }
    }
}

// "15.75000000 QRVX", never "15.75000000QRVX": every total line leaves room
// between the amount and its ticker.
TEST_F(Layouts, TheTickerStandsApartFromTheAmount) {
    for (const char* id : {"donut", "dashboard", "shield", "timeline", "two-row"}) {
        drawLayout(id);
        const FrameLayoutRecord& rec = frameLayoutRecord();
        ASSERT_GT(rec.amountRight, 0.0f) << id;
        // There must be at least 3.5 px between the amount's right edge and the ticker's left
        // edge.
        EXPECT_GE(rec.tickerLeft - rec.amountRight, 3.5f) << id;
    }
}

// Declared here because the overload below, which walks every window, calls it before its
// definition.
int trianglesInTheHole(const ImDrawList* dl, const std::vector<ImU32>& colours, const FrameLayoutRecord& rec,
                       bool upperHalf);

// Shapes of the given colours (plain fills, not text) that lie over the hole
// of the recorded ring (of its upper half: the gauge), in every window drawn.
int trianglesInTheHole(const std::vector<ImU32>& colours, bool upperHalf = false) {
    // Only active windows count, so windows left over from earlier frames add nothing.
    const FrameLayoutRecord& rec = frameLayoutRecord();
    int inHole = 0;
    for (const ImGuiWindow* window : GImGui->Windows) {
        if (window->Active) inHole += trianglesInTheHole(window->DrawList, colours, rec, upperHalf);
    }
    return inHole;
}

int trianglesInTheHole(const ImDrawList* dl, const std::vector<ImU32>& colours, const FrameLayoutRecord& rec,
                       bool upperHalf) {
    // Plain fills sample the atlas's white pixel, while glyphs use other UVs. Matching this UV
    // keeps text out of the count.
    const ImVec2 white = dl->_Data->TexUvWhitePixel;
    const auto ringShape = [&](const ImDrawVert& v) {
        if (v.uv.x != white.x || v.uv.y != white.y) return false;
        return std::find(colours.begin(), colours.end(), v.col) != colours.end();
    };
    int inHole = 0;
    // Walks the index buffer three at a time. Each triple is one triangle, and every one of its
    // vertices must be a ring shape.
    for (int i = 0; i + 2 < dl->IdxBuffer.Size; i += 3) {
        const ImDrawVert& a = dl->VtxBuffer[dl->IdxBuffer[i]];
        const ImDrawVert& b = dl->VtxBuffer[dl->IdxBuffer[i + 1]];
        const ImDrawVert& c = dl->VtxBuffer[dl->IdxBuffer[i + 2]];
        if (!ringShape(a) || !ringShape(b) || !ringShape(c)) continue;
        // The centroid is taken relative to the ring's centre. Screen y grows downward, so
        // negative y is above the centre.
        const float x = (a.pos.x + b.pos.x + c.pos.x) / 3.0f - rec.ringCentre.x;
        const float y = (a.pos.y + b.pos.y + c.pos.y) / 3.0f - rec.ringCentre.y;
        // For the gauge, only centroids at least 1 px above the centre count, so its lower half is
        // ignored.
        if (upperHalf && y > -1.0f) continue;
        // The 1 px margin inside the inner radius keeps triangles that only touch the hole's edge
        // from being counted.
        if (std::sqrt(x * x + y * y) < rec.ringInner - 1.0f) ++inHole;
    }
    return inHole;
}

// A segment of more than half the ring is a band, not a filled pie: nothing
// of the ring's colours covers its hole, whatever the share.
TEST_F(Layouts, RingsLeaveTheirHoleOpen) {
    const ColorScheme& cs = GetColorScheme();
    // Shares of 80 %, 20 % and 50 % test a segment above half the ring, below it, and at exactly
    // half.
    for (const double shielded : {10.0, 2.5, 6.25}) {
        app.walletState.shieldedBalance = shielded;
        app.walletState.transparentBalance = 12.5 - shielded;
        drawLayout("donut");
        ASSERT_GT(frameLayoutRecord().ringInner, 0.0f);
        // These are the two ring segment colours at alpha 180. None of them may fill the hole.
        EXPECT_EQ(trianglesInTheHole({withAlpha(cs.success, 180), withAlpha(cs.warning, 180)}), 0) << shielded;

        drawLayout("shield");
        // The gauge track is white at alpha 20. It must leave the upper half of the hole open.
        EXPECT_EQ(trianglesInTheHole({IM_COL32(255, 255, 255, 20)}, true), 0)
            << "the gauge's track, " << shielded;
    }
}

TEST_F(Layouts, DonutRingAndLegend) {
    drawLayout("donut");
    const FrameLayoutRecord& rec = frameLayoutRecord();
    EXPECT_EQ(rec.centreText, "80%");
    EXPECT_TRUE(rec.shieldedSegment);
    EXPECT_TRUE(rec.transparentSegment);
    EXPECT_EQ(rec.legendLines, 4) << "two amounts, the price and its change";
    // 0.2 x 700 = 140 beats the 80 minimum.
    EXPECT_NEAR(rec.cardMax.y - rec.cardMin.y, 140.0f, 0.5f) << "0.2 of the page height beats the 80 minimum";

    app.walletState.market.usd = 0.0;
    drawLayout("donut");
    EXPECT_EQ(frameLayoutRecord().legendLines, 2) << "no price: the amounts only";

    app.walletState.totalBalance = app.walletState.shieldedBalance = app.walletState.transparentBalance = 0.0;
    drawLayout("donut");
    // A zero total falls back to an even 50/50 split, so both segments are drawn.
    EXPECT_EQ(frameLayoutRecord().centreText, "50%");
    EXPECT_TRUE(frameLayoutRecord().shieldedSegment && frameLayoutRecord().transparentSegment);

    app.walletState.totalBalance = 1000.0;
    app.walletState.shieldedBalance = 5.0;
    app.walletState.transparentBalance = 995.0;
    drawLayout("donut");
    // 5 of 1000 is 0.5 %, at or below the 1 % limit, so there is no shielded segment.
    EXPECT_FALSE(frameLayoutRecord().shieldedSegment) << "0.5 % is below the 1 % limit";
    EXPECT_TRUE(frameLayoutRecord().transparentSegment);
}

TEST_F(Layouts, ConsolidatedLogoPriceAndSyncStrip) {
    drawLayout("consolidated");
    const FrameLayoutRecord plain = frameLayoutRecord();
    EXPECT_TRUE(plain.priceShown);
    EXPECT_FALSE(plain.syncStrip);
    EXPECT_GE(plain.cardMax.y - plain.cardMin.y, 120.0f) << "card-height 120, or more for the content";
    // The left padding is the large spacing token scaled for a 700 px page. Without a logo the
    // content starts exactly that far in.
    const float pad = LayoutTokens::spacingLg * Layout::densityScale(700.0f);
    EXPECT_NEAR(plain.contentLeft, plain.cardMin.x + pad, 0.5f);

    app.headerLogoTexture = static_cast<ImTextureID>(7);
    drawLayout("consolidated");
    EXPECT_GT(frameLayoutRecord().contentLeft, plain.contentLeft + pad) << "the total moves right of the logo";

    app.walletState.market.usd = 0.0;
    app.walletState.syncing = true;
    // With headers at 0 the strip stays hidden. With headers at 500 it shows, even for a progress
    // above 1.
    app.walletState.headers = 0;
    drawLayout("consolidated");
    EXPECT_FALSE(frameLayoutRecord().priceShown);
    EXPECT_FALSE(frameLayoutRecord().syncStrip) << "no headers yet: no strip";
    app.walletState.headers = 500;
    app.walletState.verificationProgress = 1.4;
    drawLayout("consolidated");
    EXPECT_TRUE(frameLayoutRecord().syncStrip);
}

TEST_F(Layouts, RightFromClassicReachesTheConsolidatedCard) {
    // Two frames are drawn before the key press, so the classic layout is on screen when the arrow
    // arrives.
    app.settings->balance_layout = "classic";
    imgui.runFrames(2, ui);
    imgui.pressKey(ImGuiKey_RightArrow, ui);
    EXPECT_EQ(app.settings->balance_layout, "consolidated");
    EXPECT_EQ(frameLayoutRecord().layout, "consolidated");
    // The walk skips donut, which is not in the arrow order (see the walk test below).
    imgui.pressKey(ImGuiKey_RightArrow, ui);
    EXPECT_EQ(frameLayoutRecord().layout, "dashboard");
}

TEST_F(Layouts, DashboardTilesLeadToReceiveAndSend) {
    drawLayout("dashboard");
    const FrameLayoutRecord& rec = frameLayoutRecord();
    ASSERT_EQ(rec.tileColumns, 4);
    EXPECT_EQ(rec.tileRows, 1);
    EXPECT_FLOAT_EQ(rec.reservedHeight, rec.tileHeight);
    // All four tiles share the first tile's top, and the last one ends at the page's right edge.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rec.tileMin[i].y, rec.tileMin[0].y) << "one row";
    EXPECT_NEAR(rec.tileMax[3].x, 1000.0f, 0.5f);

    struct Case {
        int tile;
        NavPage page;
    };
    // Tiles 0, 1 and 3 open Receive and tile 2 opens Send. Each click starts from the Overview so
    // every tile is tested on its own.
    for (const Case c : {Case{0, NavPage::Receive}, Case{1, NavPage::Receive}, Case{2, NavPage::Send},
                         Case{3, NavPage::Receive}}) {
        app.currentPage = NavPage::Overview;
        imgui.click(test::centreOf(rec.tileMin[c.tile], rec.tileMax[c.tile]), ui);
        EXPECT_EQ(app.currentPage, c.page) << "tile " << c.tile;
    }
}

TEST_F(Layouts, DashboardTilesAreInertUnderAModal) {
    drawLayout("dashboard");
    // The Send tile's centre is where a click must do nothing while a modal is open.
    const ImVec2 send = test::centreOf(frameLayoutRecord().tileMin[2], frameLayoutRecord().tileMax[2]);
    test::expectInertUnderAModal(imgui, ui, app, send, ImVec2(700, 600), NavPage::Send);
}

TEST_F(Layouts, DashboardGridFollowsTheWindow) {
    // 480 px is narrow, so the compact two-column count applies, and two rows reserve two tiles
    // plus the card gap.
    pageSize = ImVec2(480, 700);
    drawLayout("dashboard");
    {
        const FrameLayoutRecord& rec = frameLayoutRecord();
        EXPECT_EQ(rec.tileColumns, 2);
        EXPECT_EQ(rec.tileRows, 2);
        EXPECT_FLOAT_EQ(rec.reservedHeight, 2.0f * rec.tileHeight + Layout::cardGap());
        EXPECT_FLOAT_EQ(rec.tileMin[2].x, rec.tileMin[0].x);
        EXPECT_GT(rec.tileMin[2].y, rec.tileMax[0].y);
    }
    // A short but wide page keeps four columns, since only the width switches to the compact
    // count.
    pageSize = ImVec2(1000, 400);
    drawLayout("dashboard");
    EXPECT_EQ(frameLayoutRecord().tileColumns, 4) << "compact by height only";
}

TEST_F(Layouts, ThreeDashboardColumnsOverlapTheContentBelowAsDesigned) {
    // Edits the built-in theme text in place. The exact key text must be found, or the test stops
    // before changing anything.
    std::string schema(builtinUiSchemaText());
    const std::string key = "tile-num-cols = { size = 4.0 }";
    const auto at = schema.find(key);
    ASSERT_NE(at, std::string::npos);
    schema.replace(at, key.size(), "tile-num-cols = { size = 3.0 }");
    loadSchema(schema);
    drawLayout("dashboard");
    const FrameLayoutRecord& rec = frameLayoutRecord();
    EXPECT_EQ(rec.tileColumns, 3);
    EXPECT_EQ(rec.tileRows, 1);
    EXPECT_FLOAT_EQ(rec.reservedHeight, rec.tileHeight);
    // With three columns, tile 3 wraps to a second row that the one reserved row does not cover.
    EXPECT_GT(rec.tileMin[3].y, rec.tileMax[0].y) << "the second row stands below the reserved one";
    // Restores the stock theme so the next tests see four columns again.
    loadBuiltinSchema();
}

TEST_F(Layouts, RightFromClassicWalksTheEightEnabledLayoutsAndWraps) {
    app.settings->balance_layout = "classic";
    imgui.runFrames(2, ui);
    // Seven presses after classic, plus classic itself, make the eight layouts the arrow reaches.
    // The eighth press wraps back to classic.
    for (const char* id :
         {"consolidated", "dashboard", "vertical-stack", "vertical-2x2", "timeline", "two-row", "minimal"}) {
        imgui.pressKey(ImGuiKey_RightArrow, ui);
        EXPECT_EQ(app.settings->balance_layout, id);
        EXPECT_EQ(frameLayoutRecord().layout, id) << "drawn in the same frame";
    }
    imgui.pressKey(ImGuiKey_RightArrow, ui);
    EXPECT_EQ(app.settings->balance_layout, "classic");
    // Donut and shield are not in the arrow order, yet they still draw when set directly.
    for (const char* id : {"donut", "shield"}) drawLayout(id);  // disabled, but drawn when chosen
}

TEST_F(Layouts, MinimalPriceAndSeparator) {
    drawLayout("minimal");
    EXPECT_TRUE(frameLayoutRecord().priceShown);
    // On a 1000 px page a dash every 10 px gives 100 dashes.
    EXPECT_EQ(frameLayoutRecord().dashCount, 100) << "1000 wide, a dash every 10";
    app.walletState.market.usd = 0.0;
    drawLayout("minimal");
    EXPECT_FALSE(frameLayoutRecord().priceShown);
}

TEST_F(Layouts, TwoRowStatusCardsAndButtons) {
    app.walletState.syncing = true;
    app.walletState.headers = 1000;
    app.walletState.verificationProgress = 0.425;
    app.walletState.generate = true;
    app.walletState.localHashrate = 1500.0;
    drawLayout("two-row");
    const FrameLayoutRecord& rec = frameLayoutRecord();
    // A progress of 0.425 reads "Syncing 42.5%", and 1500 H/s reads "1.50 KH/s".
    EXPECT_EQ(rec.statusTexts, (std::vector<std::string>{"Syncing 42.5%", "Mining 1.50 KH/s"}));
    // The built-in balance decimals are 4, so the cards read 10.0000 and 2.5000.
    EXPECT_EQ(rec.cardTexts, (std::vector<std::string>{"10.0000", "2.5000"}));
    EXPECT_TRUE(rec.sparkline);
    EXPECT_GT(rec.sendMin.x, 700.0f) << "the buttons stand at the right";

    struct Case {
        bool send;
        NavPage page;
    };
    for (const Case c : {Case{true, NavPage::Send}, Case{false, NavPage::Receive}}) {
        app.currentPage = NavPage::Overview;
        const FrameLayoutRecord now = frameLayoutRecord();
        // The record is copied before the click, because the click draws a new frame that rewrites
        // it.
        imgui.click(c.send ? test::centreOf(now.sendMin, now.sendMax) : test::centreOf(now.receiveMin, now.receiveMax), ui);
        EXPECT_EQ(app.currentPage, c.page);
    }

    std::string schema(builtinUiSchemaText());
    const std::string key = "balance-decimals = { size = 4.0 }";
    const auto at = schema.find(key);
    ASSERT_NE(at, std::string::npos);
    // With two decimals the same balances read 10.00 and 2.50.
    schema.replace(at, key.size(), "balance-decimals = { size = 2.0 }");
    loadSchema(schema);
    app.walletState.market.priceHistory = {0.25};
    drawLayout("two-row");
    EXPECT_EQ(frameLayoutRecord().cardTexts, (std::vector<std::string>{"10.00", "2.50"}));
    // A history of a single price draws no sparkline.
    EXPECT_FALSE(frameLayoutRecord().sparkline) << "one price: no sparkline";
    loadBuiltinSchema();
}

TEST_F(Layouts, VerticalShareBars) {
    drawLayout("vertical-stack");
    EXPECT_EQ(frameLayoutRecord().shareBars, 2);
    EXPECT_GE(frameLayoutRecord().rowHeight, 20.0f);
    drawLayout("vertical-2x2");
    EXPECT_EQ(frameLayoutRecord().shareBars, 2);

    // At 180 px wide the stack has no room for its bars, but the 2x2 layout draws them anyway.
    pageSize = ImVec2(180, 700);
    drawLayout("vertical-stack");
    EXPECT_EQ(frameLayoutRecord().shareBars, 0) << "no room between label and amount";
    drawLayout("vertical-2x2");
    EXPECT_EQ(frameLayoutRecord().shareBars, 2) << "drawn whatever the room, as designed";
}

TEST_F(Layouts, ShieldGauge) {
    struct Case {
        const char* what;
        double shielded;
        double total;
        const char* percent;
        bool arc;
        const char* verdict;
        int level;
    };
    // Level 0 is good, 1 medium and 2 low. A zero total uses the gauge's zero share of 0, so it
    // draws no value arc and gives the low verdict.
    const std::vector<Case> cases = {
        {"zero total", 0.0, 0.0, "0%", false, "Low privacy \xE2\x80\x94 shield funds", 2},
        {"fully shielded", 5.0, 5.0, "100%", true, "Great privacy!", 0},
        {"65 %", 6.5, 10.0, "65%", true, "Consider shielding more", 1},
        {"49.6 % reads 50 %", 4.96, 10.0, "50%", true, "Low privacy \xE2\x80\x94 shield funds", 2},
    };
    for (const Case& c : cases) {
        app.walletState.totalBalance = c.total;
        app.walletState.shieldedBalance = c.shielded;
        app.walletState.transparentBalance = c.total - c.shielded;
        drawLayout("shield");
        const FrameLayoutRecord& rec = frameLayoutRecord();
        EXPECT_EQ(rec.centreText, c.percent) << c.what;
        EXPECT_EQ(rec.valueArc, c.arc) << c.what;
        EXPECT_EQ(rec.verdict, c.verdict) << c.what;
        EXPECT_EQ(rec.gaugeLevel, c.level) << c.what;
    }
    // This reads the last case drawn, with the price present: five legend lines.
    EXPECT_EQ(frameLayoutRecord().legendLines, 5);
    app.walletState.market.usd = 0.0;
    drawLayout("shield");
    EXPECT_EQ(frameLayoutRecord().legendLines, 4) << "no price: the legend ends after the transparent amount";
}

TEST_F(Layouts, TimelineChartAndSummaryHeights) {
    drawLayout("timeline");
    const FrameLayoutRecord& rec = frameLayoutRecord();
    // 100 is the chart height under the built-in theme at this page size. The summary keeps at
    // least 46 px.
    EXPECT_FLOAT_EQ(rec.chartHeight, 100.0f);
    EXPECT_GE(rec.summaryHeight, 46.0f);
    EXPECT_TRUE(rec.sparkline);
    EXPECT_EQ(rec.centreText, "") << "no collecting text over a drawn line";
    // The shielded and transparent amounts use 8 decimals here, and the price uses 4.
    EXPECT_EQ(rec.cardTexts, (std::vector<std::string>{"10.00000000", "2.50000000", "$0.2500"}));
    app.walletState.market.priceHistory = {0.25};
    app.walletState.market.usd = 0.0;
    // With one price point and no price, the chart shows the collecting text in place of a line,
    // and the price card shows the placeholder.
    drawLayout("timeline");
    EXPECT_FALSE(frameLayoutRecord().sparkline);
    EXPECT_EQ(frameLayoutRecord().centreText, "Balance history \xE2\x80\x94 collecting data...");
    EXPECT_EQ(frameLayoutRecord().cardTexts.back(), "$--.--");
}

}  // namespace
}  // namespace quorvex::ui
