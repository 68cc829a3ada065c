// The main window's decisions by tables: schema defaults, header band,
// collapse rule, width step, History badge, page change, edge fade, page
// gate, overlay latch, wizard hand-over and console options.
#include "app/main_window_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace mw = main_window_rules;

TEST(MainWindowRules, AbsentOrNegativeSchemaEntriesTakeTheFrameDefaults) {
    // Everything absent: the lookups give -1 for sizes and 0 for window values.
    const mw::FrameMetrics d = mw::resolveFrameMetrics(mw::FrameSchema{}, 2.0f, 8.0f, 6.0f);
    EXPECT_FLOAT_EQ(d.windowPadX, 32.0f);
    EXPECT_FLOAT_EQ(d.windowPadXUnscaled, 16.0f);
    EXPECT_FLOAT_EQ(d.windowPadY, 84.0f);
    EXPECT_FLOAT_EQ(d.collapseHysteresis, 120.0f);
    EXPECT_FLOAT_EQ(d.pageFadeSpeed, 8.0f);  // a speed, not scaled
    EXPECT_FLOAT_EQ(d.statusBarHeight, 48.0f);
    EXPECT_FLOAT_EQ(d.contentPadX, 8.0f);  // ImGui's own, not scaled
    EXPECT_FLOAT_EQ(d.contentPadY, 6.0f);
    EXPECT_FLOAT_EQ(d.contentMaxWidth, 0.0f);
    EXPECT_LE(d.edgeFadeZone, 0.0f);  // no fade
    // Entries without a default are used as read.
    EXPECT_FLOAT_EQ(d.paddingBottom, -2.0f);
    EXPECT_FLOAT_EQ(d.contentMarginTop, -1.0f);

    // Negative values fall back too; zero counts only where "not > 0" rules.
    mw::FrameSchema negative;
    negative.windowPadX = -3.0f;
    negative.collapseHysteresis = -5.0f;
    negative.pageFadeSpeed = -0.5f;
    negative.statusBarHeight = -1.0f;
    negative.contentMaxWidth = -7.0f;
    const mw::FrameMetrics n = mw::resolveFrameMetrics(negative, 1.0f, 8.0f, 6.0f);
    EXPECT_FLOAT_EQ(n.windowPadX, 16.0f);
    EXPECT_FLOAT_EQ(n.collapseHysteresis, 60.0f);
    EXPECT_FLOAT_EQ(n.pageFadeSpeed, 8.0f);
    EXPECT_FLOAT_EQ(n.statusBarHeight, 24.0f);
    EXPECT_FLOAT_EQ(n.contentMaxWidth, 0.0f);
    mw::FrameSchema zeros;
    zeros.collapseHysteresis = 0.0f;
    zeros.pageFadeSpeed = 0.0f;
    EXPECT_FLOAT_EQ(mw::resolveFrameMetrics(zeros, 1.0f, 8.0f, 6.0f).collapseHysteresis, 0.0f);
    EXPECT_FLOAT_EQ(mw::resolveFrameMetrics(zeros, 1.0f, 8.0f, 6.0f).pageFadeSpeed, 0.0f);

    // The built-in schema's values.
    mw::FrameSchema builtIn;
    builtIn.windowPadX = 12.0f;
    builtIn.windowPadY = 36.0f;
    builtIn.paddingBottom = 0.0f;
    builtIn.collapseHysteresis = 60.0f;
    builtIn.pageFadeSpeed = 8.0f;
    builtIn.statusBarHeight = 30.0f;
    builtIn.contentPadY = 12.0f;
    builtIn.contentMarginTop = 6.0f;
    builtIn.contentMarginBottom = -39.0f;
    builtIn.edgeFadeZone = 0.0f;
    const mw::FrameMetrics b = mw::resolveFrameMetrics(builtIn, 1.5f, 8.0f, 6.0f);
    EXPECT_FLOAT_EQ(b.windowPadX, 18.0f);
    EXPECT_FLOAT_EQ(b.windowPadY, 54.0f);
    EXPECT_FLOAT_EQ(b.statusBarHeight, 45.0f);
    EXPECT_FLOAT_EQ(b.contentPadX, 8.0f);
    EXPECT_FLOAT_EQ(b.contentPadY, 12.0f);
    EXPECT_FLOAT_EQ(b.contentMarginBottom, -39.0f);  // margins are not scaled
}

// A theme may name any size a window holds; the frame's bands then take at
// most an eighth of the window each and the sidebar a third of its width, so
// the sidebar keeps its room on screen.
TEST(MainWindowRules, TheFramesBandsFitTheWindow) {
    struct Case {
        const char* name;
        float pad, padBottom, bar;  // scaled, as the theme gives them
        float padX, padY, bottom, barH;
    };
    const Case cases[] = {
        {"the built-in sizes", 12.0f, 0.0f, 30.0f, 12.0f, 12.0f, 0.0f, 30.0f},
        {"an eighth of the window", 160.0f, 100.0f, 100.0f, 160.0f, 100.0f, 100.0f, 100.0f},
        {"a window's size", 1280.0f, 1280.0f, 1280.0f, 160.0f, 100.0f, 100.0f, 100.0f},
        {"far below", 12.0f, -1280.0f, 30.0f, 12.0f, 12.0f, -100.0f, 30.0f},
    };
    for (const Case& c : cases) {
        mw::FrameMetrics m;
        m.windowPadX = m.windowPadY = c.pad;
        m.windowPadXUnscaled = c.pad / 2.0f;
        m.paddingBottom = c.padBottom;
        m.statusBarHeight = c.bar;
        m.pageFadeSpeed = 8.0f;
        const mw::FrameMetrics f = mw::fitFrameToWindow(m, 1280.0f, 800.0f);
        EXPECT_FLOAT_EQ(f.windowPadX, c.padX) << c.name;
        EXPECT_FLOAT_EQ(f.windowPadXUnscaled, c.padX / 2.0f) << c.name << ": the same share unscaled";
        EXPECT_FLOAT_EQ(f.windowPadY, c.padY) << c.name;
        EXPECT_FLOAT_EQ(f.paddingBottom, c.bottom) << c.name;
        EXPECT_FLOAT_EQ(f.statusBarHeight, c.barH) << c.name;
        EXPECT_FLOAT_EQ(f.pageFadeSpeed, 8.0f) << c.name << ": the rest as it was";
    }
    EXPECT_FLOAT_EQ(mw::sidebarWidthInWindow(140.0f, 1280.0f), 140.0f);
    EXPECT_FLOAT_EQ(mw::sidebarWidthInWindow(1280.0f, 1280.0f), 1280.0f / 3.0f);
    EXPECT_FLOAT_EQ(mw::sidebarWidthInWindow(140.0f, 0.0f), 0.0f);
}

// The content area's margins are bands too: a theme's margin of a window's
// height (or 700) once pushed every page, Settings included, below the
// window, and one of minus that pulled it above. Each now takes at most an
// eighth of the window, a margin above never lifts the page past the
// window's top, and the page between them never reaches under the status
// bar nor has a negative height.
TEST(MainWindowRules, TheContentAreasMarginsFitTheWindow) {
    struct Case {
        const char* name;
        float top, bottom;        // as the theme gives them
        float fitTop, fitBottom;  // in a 1280 x 800 window with a 36 px band
    };
    const Case cases[] = {
        {"the built-in margins", 6.0f, -39.0f, 6.0f, -39.0f},
        {"an eighth of the window", 100.0f, 100.0f, 100.0f, 100.0f},
        {"700", 700.0f, 700.0f, 100.0f, 100.0f},
        {"a window's height", 800.0f, 1280.0f, 100.0f, 100.0f},
        {"minus a window's height: the page up to the window's top", -800.0f, -1280.0f, -36.0f, -100.0f},
        {"below zero", -1.0f, -1.0f, -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        mw::FrameMetrics m;
        m.windowPadY = 36.0f;
        m.contentMarginTop = c.top;
        m.contentMarginBottom = c.bottom;
        const mw::FrameMetrics f = mw::fitFrameToWindow(m, 1280.0f, 800.0f);
        EXPECT_FLOAT_EQ(f.contentMarginTop, c.fitTop) << c.name;
        EXPECT_FLOAT_EQ(f.contentMarginBottom, c.fitBottom) << c.name;
    }
    // A window of no height holds no margin at all.
    mw::FrameMetrics m;
    m.contentMarginTop = 50.0f;
    m.contentMarginBottom = -50.0f;
    const mw::FrameMetrics none = mw::fitFrameToWindow(m, 1280.0f, -5.0f);
    EXPECT_FLOAT_EQ(none.contentMarginTop, 0.0f);
    EXPECT_FLOAT_EQ(none.contentMarginBottom, 0.0f);

    // The page from its top to the status bar's top, never below zero.
    EXPECT_FLOAT_EQ(mw::contentHeightAbove(715.0f, 48.0f, 770.0f), 715.0f) << "the built-in frame as it was";
    EXPECT_FLOAT_EQ(mw::contentHeightAbove(900.0f, 48.0f, 770.0f), 722.0f);
    EXPECT_FLOAT_EQ(mw::contentHeightAbove(-560.0f, 48.0f, 770.0f), 0.0f);
    EXPECT_FLOAT_EQ(mw::contentHeightAbove(100.0f, 800.0f, 770.0f), 0.0f);

    // Other bands (the status bar's, a banner's, a page's margin) the same way.
    EXPECT_FLOAT_EQ(mw::bandIn(30.0f, 800.0f), 30.0f);
    EXPECT_FLOAT_EQ(mw::bandIn(800.0f, 800.0f), 100.0f);
    EXPECT_FLOAT_EQ(mw::bandIn(-20.0f, 800.0f), 0.0f);
    EXPECT_FLOAT_EQ(mw::bandIn(30.0f, -1.0f), 0.0f);
}

TEST(MainWindowRules, HeightsAndContentWidth) {
    // 800-high window, 36 px bands: 728 available.
    EXPECT_FLOAT_EQ(mw::contentHeight(728.0f, 30.0f, 4.0f, 6.0f, -39.0f), 727.0f);
    // From the cursor to the status bar, in a short window too: a sidebar
    // reaching under the status bar had items no click could reach.
    EXPECT_FLOAT_EQ(mw::sidebarHeight(0.0f, 800.0f, 30.0f, 0.0f, 36.0f), 734.0f);
    EXPECT_FLOAT_EQ(mw::sidebarHeight(0.0f, 400.0f, 30.0f, 0.0f, 36.0f), 334.0f);
    // Never past the window's bottom, whatever the padding below.
    EXPECT_FLOAT_EQ(mw::sidebarHeight(0.0f, 800.0f, 30.0f, -100.0f, 36.0f), 764.0f);
    EXPECT_FLOAT_EQ(mw::sidebarHeight(0.0f, 100.0f, 30.0f, 0.0f, 136.0f), 0.0f);

    struct Case {
        float available, maxWidth, offset, width;
    };
    const std::vector<Case> cases = {
        {1000.0f, 0.0f, 0.0f, 0.0f},     // no limit
        {1000.0f, 800.0f, 100.0f, 800.0f},
        {1000.0f, 1000.0f, 0.0f, 0.0f},  // not narrower than what is there
        {600.0f, 800.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const mw::ContentSpan s = mw::contentSpan(c.available, c.maxWidth);
        EXPECT_FLOAT_EQ(s.offsetX, c.offset) << c.available << " " << c.maxWidth;
        EXPECT_FLOAT_EQ(s.width, c.width) << c.available << " " << c.maxWidth;
    }
}

TEST(MainWindowRules, HeaderBandPlacesLogoAndTitle) {
    mw::HeaderFacts f;
    f.scale = 1.0f;
    f.band = 36.0f;
    f.windowPadXUnscaled = 12.0f;
    f.fallbackTitleSize = 15.0f;
    // The built-in entry: size 12, pad-x 8, pad-y 10, logo-gap 4, opacity 0.7, offset-y -2.
    f.schema.padX = 8.0f;
    f.schema.padY = 10.0f;
    f.schema.logoGap = 4.0f;
    f.schema.offsetY = -2.0f;
    f.schema.opacity = 0.7f;
    f.schema.size = 12.0f;
    f.hasLogo = true;
    f.logoWidth = 200;
    f.logoHeight = 100;
    mw::HeaderLayout h = mw::layoutHeader(f);
    EXPECT_TRUE(h.drawLogo);
    EXPECT_FLOAT_EQ(h.logoH, 16.0f);  // max(16, 36 - 20)
    EXPECT_FLOAT_EQ(h.logoW, 32.0f);
    EXPECT_FLOAT_EQ(h.logoX, 8.0f);
    EXPECT_FLOAT_EQ(h.logoY, 8.0f);
    EXPECT_FLOAT_EQ(h.titleX, 8.0f + 32.0f + 4.0f);
    EXPECT_FLOAT_EQ(h.titleSize, 12.0f);
    EXPECT_FLOAT_EQ(h.titleY, (36.0f - 12.0f) / 2.0f - 2.0f);
    EXPECT_FLOAT_EQ(h.opacity, 0.7f);

    // An entry without its keys, no logo, scale 2: the defaults, scaled.
    f.schema = mw::HeaderSchema{};
    f.scale = 2.0f;
    f.band = 72.0f;
    f.hasLogo = false;
    h = mw::layoutHeader(f);
    EXPECT_FALSE(h.drawLogo);
    EXPECT_FLOAT_EQ(h.titleX, 24.0f);  // the main window's padding x, scaled
    EXPECT_FLOAT_EQ(h.titleSize, 15.0f);  // the label font's size
    EXPECT_FLOAT_EQ(h.titleY, (72.0f - 15.0f) / 2.0f);
    EXPECT_FLOAT_EQ(h.opacity, 0.7f);

    // A logo texture without height keeps a square box.
    f.hasLogo = true;
    f.logoWidth = 64;
    f.logoHeight = 0;
    f.schema.padY = 4.0f;
    h = mw::layoutHeader(f);
    EXPECT_FLOAT_EQ(h.logoH, 72.0f - 16.0f);
    EXPECT_FLOAT_EQ(h.logoW, h.logoH);
    EXPECT_FLOAT_EQ(h.titleX, 24.0f + h.logoW + 16.0f);  // logo-gap 8, scaled
}

TEST(MainWindowRules, CollapseRuleWithHysteresisAndOverride) {
    constexpr float T = 800.0f;
    constexpr float H = 60.0f;
    struct Case {
        const char* name;
        mw::CollapseState in;
        float width;
        mw::CollapseState out;
    };
    const std::vector<Case> cases = {
        {"auto, narrow: collapse", {false, false}, 799.0f, {true, false}},
        {"auto, band: collapsed stays", {true, false}, 800.0f, {true, false}},
        {"auto, band: expanded stays", {false, false}, 859.0f, {false, false}},
        {"auto, wide: expand", {true, false}, 860.0f, {false, false}},
        {"override collapsed, narrow: override dropped", {true, true}, 700.0f, {true, false}},
        {"override collapsed, band", {true, true}, 830.0f, {true, true}},
        {"override collapsed, wide: user keeps it collapsed", {true, true}, 1200.0f, {true, true}},
        {"override expanded, narrow: user keeps it open", {false, true}, 700.0f, {false, true}},
        {"override expanded, band", {false, true}, 830.0f, {false, true}},
        {"override expanded, wide: override dropped", {false, true}, 860.0f, {false, false}},
    };
    for (const Case& c : cases) {
        const mw::CollapseState s = mw::applyCollapseRule(c.in, c.width, T, H);
        EXPECT_EQ(s.collapsed, c.out.collapsed) << c.name;
        EXPECT_EQ(s.override, c.out.override) << c.name;
    }

    // The user opens the rail in a narrow window; once wide, a later
    // narrowing collapses it again.
    mw::CollapseState s{false, true};
    s = mw::applyCollapseRule(s, 700.0f, T, H);
    EXPECT_FALSE(s.collapsed);
    s = mw::applyCollapseRule(s, 900.0f, T, H);
    s = mw::applyCollapseRule(s, 700.0f, T, H);
    EXPECT_TRUE(s.collapsed);
}

TEST(MainWindowRules, SidebarWidthStep) {
    struct Case {
        const char* name;
        float width, target, scale, lastScale, speed, dt, expected;
    };
    const std::vector<Case> cases = {
        {"first frame jumps", 0.0f, 140.0f, 1.0f, 0.0f, 10.0f, 0.016f, 140.0f},
        {"exponential step", 140.0f, 64.0f, 1.0f, 1.0f, 10.0f, 0.05f, 140.0f - 76.0f * 0.5f},
        {"a long frame lands on the target", 140.0f, 64.0f, 1.0f, 1.0f, 10.0f, 0.2f, 64.0f},
        {"scale change above 0.01 jumps", 140.0f, 210.0f, 1.5f, 1.0f, 10.0f, 0.016f, 210.0f},
        {"scale change of 0.01 slides", 140.0f, 64.0f, 1.01f, 1.0f, 10.0f, 0.05f, 140.0f - 76.0f * 0.5f},
        {"no last scale slides", 140.0f, 64.0f, 2.0f, 0.0f, 10.0f, 0.05f, 140.0f - 76.0f * 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(mw::stepSidebarWidth(c.width, c.target, c.scale, c.lastScale, c.speed, c.dt), c.expected, 1e-3)
            << c.name;
    }
}

TransactionInfo tx(const char* txid, int confirmations) {
    TransactionInfo t;
    t.txid = txid;
    t.confirmations = confirmations;
    return t;
}

TEST(MainWindowRules, PendingBadgeCountsDistinctUnconfirmedTxids) {
    struct Case {
        const char* name;
        std::vector<TransactionInfo> list;
        int count;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0},
        {"one txid confirmed and unconfirmed", {tx("a", 0), tx("a", 3)}, 0},
        {"two unconfirmed rows of one txid", {tx("b", 0), tx("b", 0)}, 1},
        {"negative confirmations count nowhere", {tx("c", -1), tx("c", 0), tx("d", -2)}, 1},
        {"mixed", {tx("a", 1), tx("b", 0), tx("c", 0), tx("a", 0)}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(mw::countPendingTransactions(c.list), c.count) << c.name;

    EXPECT_FALSE(mw::pendingCountStale(0, 0, 0, 0));
    EXPECT_TRUE(mw::pendingCountStale(100, 3, 101, 3));  // the list was refreshed
    EXPECT_TRUE(mw::pendingCountStale(100, 3, 100, 4));  // a pending send appeared
    EXPECT_FALSE(mw::pendingCountStale(100, 3, 100, 3));
}

TEST(MainWindowRules, PageChangeStartsTheFadeAndItsSideSteps) {
    struct Case {
        const char* name;
        mw::PageChangeFacts facts;
        mw::PageChangePlan plan;
    };
    using P = NavPage;
    const std::vector<Case> cases = {
        {"same page: nothing", {P::Send, P::Send, false, true, false, true}, {false, 1.0f, false, false}},
        {"fades in", {P::Overview, P::Send, false, true, false, false}, {true, 0.0f, false, false}},
        {"reduce motion", {P::Overview, P::Send, false, true, true, false}, {true, 1.0f, false, false}},
        {"low spec", {P::Overview, P::Send, true, true, false, false}, {true, 1.0f, false, false}},
        {"no settings fades", {P::Overview, P::Send, false, false, true, true}, {true, 0.0f, false, false}},
        {"console with auto focus", {P::Overview, P::Console, false, true, false, true}, {true, 0.0f, true, false}},
        {"console alias, low spec", {P::Overview, P::ConsoleAlias, true, true, false, true}, {true, 1.0f, true, false}},
        {"console without auto focus", {P::Overview, P::Console, false, true, false, false}, {true, 0.0f, false, false}},
        {"leaving mining", {P::Mining, P::Market, false, true, false, false}, {true, 0.0f, false, true}},
        {"mining to console", {P::Mining, P::Console, false, true, true, true}, {true, 1.0f, true, true}},
        {"among other pages", {P::Market, P::Send, false, true, false, false}, {true, 0.0f, false, false}},
    };
    for (const Case& c : cases) {
        const mw::PageChangePlan p = mw::planPageChange(c.facts);
        EXPECT_EQ(p.changed, c.plan.changed) << c.name;
        EXPECT_FLOAT_EQ(p.pageAlpha, c.plan.pageAlpha) << c.name;
        EXPECT_EQ(p.focusConsole, c.plan.focusConsole) << c.name;
        EXPECT_EQ(p.cancelMiningBenchmark, c.plan.cancelMiningBenchmark) << c.name;
    }
    EXPECT_FLOAT_EQ(mw::advancePageAlpha(0.0f, 0.05f, 8.0f), 0.4f);
    EXPECT_FLOAT_EQ(mw::advancePageAlpha(0.9f, 0.05f, 8.0f), 1.0f);
    EXPECT_FLOAT_EQ(mw::advancePageAlpha(1.0f, 0.05f, 8.0f), 1.0f);
}

TEST(MainWindowRules, EdgeFadeAlpha) {
    struct Case {
        float y, zone, factor;
    };
    // Content from 100 to 500.
    const std::vector<Case> cases = {
        {300.0f, 20.0f, 1.0f},   // inside
        {120.0f, 20.0f, 1.0f},   // exactly at top + zone
        {110.0f, 20.0f, 0.5f},
        {100.0f, 20.0f, 0.0f},
        {50.0f, 20.0f, 0.0f},    // above the top: gone
        {490.0f, 20.0f, 0.5f},
        {530.0f, 20.0f, 0.0f},   // below the bottom: gone
        {50.0f, 0.0f, 1.0f},     // no zone, nothing touched
        {50.0f, -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(mw::edgeFadeFactor(c.y, 100.0f, 500.0f, c.zone), c.factor) << c.y << " zone " << c.zone;
    }
    // A zone larger than half the area: the smaller of both sides.
    EXPECT_FLOAT_EQ(mw::edgeFadeFactor(150.0f, 100.0f, 200.0f, 100.0f), 0.5f);
    EXPECT_EQ(mw::scaleAlpha(255, 0.5f), 127);  // truncated
    EXPECT_EQ(mw::scaleAlpha(200, 0.0f), 0);
    EXPECT_EQ(mw::scaleAlpha(200, 1.0f), 200);
}

TEST(MainWindowRules, PageGate) {
    using P = NavPage;
    using V = mw::PageView;
    struct Case {
        const char* name;
        mw::PageGateFacts facts;
        V view;
        float timer;
        bool timedOut;
        bool clearFocus;
    };
    auto facts = [](P page, bool miner, bool encrypted, bool locked, bool connected, bool warming, bool known,
                    float timer, float dt) {
        mw::PageGateFacts f;
        f.page = page;
        f.poolMinerRunning = miner;
        f.encrypted = encrypted;
        f.locked = locked;
        f.connected = connected;
        f.warmingUp = warming;
        f.encryptionStateKnown = known;
        f.encryptionCheckTimer = timer;
        f.dt = dt;
        return f;
    };
    const std::vector<Case> cases = {
        {"locked wallet, any page", facts(P::Settings, false, true, true, true, false, true, 3.0f, 0.1f), V::LockScreen,
         3.0f, false, false},
        {"locked wallet while the pool miner runs", facts(P::Overview, true, true, true, true, false, true, 0, 0.1f),
         V::Page, 0.0f, false, true},
        {"ready wallet page", facts(P::History, false, false, false, true, false, true, 0, 0.1f), V::Page, 0.0f,
         false, true},
        {"warming up", facts(P::Send, false, false, false, true, true, false, 4.0f, 0.1f), V::BlockingOverlays, 4.0f,
         false, true},
        {"disconnected puts the timer back", facts(P::Receive, false, false, false, false, false, false, 14.0f, 0.1f),
         V::BlockingOverlays, 0.0f, false, true},
        {"waiting for the encryption state", facts(P::Overview, false, false, false, true, false, false, 2.0f, 0.5f),
         V::BlockingOverlays, 2.5f, false, true},
        {"the wait runs out at 15 s", facts(P::Overview, false, false, false, true, false, false, 14.5f, 0.5f),
         V::BlockingOverlays, 0.0f, true, true},
        {"other pages draw disconnected", facts(P::Console, false, false, false, false, false, false, 5.0f, 0.1f),
         V::Page, 5.0f, false, true},
        {"page 4 is not a wallet page", facts(P::Contacts, false, false, false, false, true, false, 0, 0.1f), V::Page,
         0.0f, false, true},
        {"a page above 13", facts(static_cast<P>(20), false, false, false, false, false, false, 0, 0.1f), V::Page,
         0.0f, false, true},
    };
    for (const Case& c : cases) {
        const mw::PageGateOutcome o = mw::decidePageGate(c.facts);
        EXPECT_EQ(o.view, c.view) << c.name;
        EXPECT_NEAR(o.encryptionCheckTimer, c.timer, 1e-5) << c.name;
        EXPECT_EQ(o.encryptionCheckTimedOut, c.timedOut) << c.name;
        EXPECT_EQ(o.clearLockScreenFocus, c.clearFocus) << c.name;
    }
}

TEST(MainWindowRules, OverlayLatch) {
    // Start: effects off only while an overlay stood and they were on.
    EXPECT_TRUE(mw::overlayLatchStart(true, true).switchEffectsOff);
    EXPECT_FALSE(mw::overlayLatchStart(true, false).switchEffectsOff);
    EXPECT_FALSE(mw::overlayLatchStart(false, true).switchEffectsOff);
    EXPECT_TRUE(mw::overlayLatchStart(true, false).overlayThisFrame);
    EXPECT_FALSE(mw::overlayLatchStart(false, false).overlayThisFrame);
    // End: the capture goes stale only when the overlay falls.
    struct Case {
        bool wasActive, stands, active, invalidate;
    };
    for (const Case& c : std::vector<Case>{{false, false, false, false},
                                           {false, true, true, false},
                                           {true, true, true, false},
                                           {true, false, false, true}}) {
        const mw::LatchEnd e = mw::overlayLatchEnd(c.wasActive, c.stands);
        EXPECT_EQ(e.overlayActive, c.active) << c.wasActive << c.stands;
        EXPECT_EQ(e.invalidateCapture, c.invalidate) << c.wasActive << c.stands;
    }
}

TEST(MainWindowRules, WizardHandOver) {
    struct Case {
        const char* name;
        mw::HandOverFacts facts;
        bool startNode, tryConnect;
    };
    const std::vector<Case> cases = {
        {"connected: neither", {true, true, false, false}, false, false},
        {"own node, no controller", {false, true, false, false}, true, true},
        {"own node stopped", {false, true, true, false}, true, true},
        {"own node running", {false, true, true, true}, false, true},
        {"someone else's node", {false, false, false, false}, false, true},
    };
    for (const Case& c : cases) {
        const mw::HandOverPlan p = mw::planWizardHandOver(c.facts);
        EXPECT_EQ(p.startNode, c.startNode) << c.name;
        EXPECT_EQ(p.tryConnect, c.tryConnect) << c.name;
    }
}


}  // namespace
}  // namespace quorvex
