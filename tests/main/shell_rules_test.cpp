// The window shell's decisions as tables: start-up geometry, the frame
// loop's sleep and busy rules, the cursor hold, the hit test, the font zoom
// timing with an injected clock, and the display-scale change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "main/shell_rules.h"

namespace quorvex::shell {
namespace {

// The parse returns true only when both numbers are read; each case starts from 0x0, so a
// dimension that was not read stays 0.
TEST(ShellGeometry, ParsesLikeScanfAndKeepsUnreadOutputs) {
    struct Case {
        const char* text;
        bool both;
        int w, h;
    } cases[] = {
        {"800x600", true, 800, 600},
        {" 800x 600", true, 800, 600},   // %d skips blanks before each number
        {"+800x-600", true, 800, -600},  // signs are read; main wants both > 0
        {"800", false, 800, 0},          // width read, height stays 0
        {"0x600", true, 0, 600},
        {"800 x600", false, 800, 0},     // the literal x must follow at once
        {"800X600", false, 800, 0},
        {"x600", false, 0, 0},
        {"", false, 0, 0},
        {"abc", false, 0, 0},
        {"1920x1080junk", true, 1920, 1080},
        {"99999999999x600", false, 0, 0},  // out of int range: nothing read
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(parseWindowGeometry(c.text, &w, &h), c.both) << c.text;
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
    // Null text must fail without touching outputs that already hold 7 and 9.
    int w = 7, h = 9;
    EXPECT_FALSE(parseWindowGeometry(nullptr, &w, &h));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
}

// 1024x720 is the smallest size restored and 1200x720 is the fallback; 0x0 and -5x-5 count as no
// saved size, while one side below the minimum is reported as too small.
TEST(ShellGeometry, SavedSizeRule) {
    struct Case {
        bool loaded;
        int w, h;
        Size expect;
        SavedSizeOutcome outcome;
    } cases[] = {
        {true, 1024, 720, {1024, 720}, SavedSizeOutcome::Restored},
        {true, 1600, 900, {1600, 900}, SavedSizeOutcome::Restored},
        {true, 1023, 720, {1200, 720}, SavedSizeOutcome::IgnoredTooSmall},
        {true, 1500, 500, {1200, 720}, SavedSizeOutcome::IgnoredTooSmall},
        {true, 0, 5, {1200, 720}, SavedSizeOutcome::IgnoredTooSmall},
        {true, 0, 0, {1200, 720}, SavedSizeOutcome::Default},
        {true, -5, -5, {1200, 720}, SavedSizeOutcome::Default},
        {false, 1600, 900, {1200, 720}, SavedSizeOutcome::Default},
    };
    for (const Case& c : cases) {
        const SavedSizeChoice got = chooseStartupWindowSize(c.loaded, c.w, c.h);
        EXPECT_EQ(got.size, c.expect) << c.w << "x" << c.h;
        EXPECT_EQ(got.outcome, c.outcome) << c.w << "x" << c.h;
    }
}

// A hand-edited settings.json may hold any number: the display the wallet
// starts on bounds the window it opens (the case 2147483647 crashed it).
TEST(ShellGeometry, SavedSizeNeverExceedsTheDisplay) {
    // Rect here holds x, y, width, height, and its width and height bound each side of the
    // restored size separately.
    const Rect fullHd{0, 0, 1920, 1050};
    const Rect small{0, 0, 1000, 700};
    struct Case {
        int w, h;
        const Rect* usable;
        Size expect;
        SavedSizeOutcome outcome;
        bool clamped;
    } cases[] = {
        {2147483647, 2147483647, &fullHd, {1920, 1050}, SavedSizeOutcome::Restored, true},
        {100000, 100000, &fullHd, {1920, 1050}, SavedSizeOutcome::Restored, true},
        {100000, 800, &fullHd, {1920, 800}, SavedSizeOutcome::Restored, true},
        {1280, 2147483647, &fullHd, {1280, 1050}, SavedSizeOutcome::Restored, true},
        {1600, 900, &fullHd, {1600, 900}, SavedSizeOutcome::Restored, false},
        {1920, 1050, &fullHd, {1920, 1050}, SavedSizeOutcome::Restored, false},
        {1600, 900, &small, {1000, 700}, SavedSizeOutcome::Restored, true},
        {-2147483647 - 1, -2147483647 - 1, &fullHd, {1200, 720}, SavedSizeOutcome::Default, false},
        {-1, 800, &fullHd, {1200, 720}, SavedSizeOutcome::IgnoredTooSmall, false},
        {2147483647, -5, &fullHd, {1200, 720}, SavedSizeOutcome::IgnoredTooSmall, false},
        // No display could be measured: only a size a display could have.
        {2147483647, 2147483647, nullptr, {1200, 720}, SavedSizeOutcome::IgnoredTooLarge, false},
        {100000, 900, nullptr, {1200, 720}, SavedSizeOutcome::IgnoredTooLarge, false},
        {8192, 8192, nullptr, {8192, 8192}, SavedSizeOutcome::Restored, false},
        {1600, 900, nullptr, {1600, 900}, SavedSizeOutcome::Restored, false},
    };
    for (const Case& c : cases) {
        // Each side is clamped to the usable area on its own, so 100000x800 becomes 1920x800 and
        // is flagged as clamped; without a usable area, 8192x8192 is still restored but 100000 on
        // either side is rejected as too large.
        const SavedSizeChoice got = chooseStartupWindowSize(true, c.w, c.h, c.usable);
        EXPECT_EQ(got.size, c.expect) << c.w << "x" << c.h;
        EXPECT_EQ(got.outcome, c.outcome) << c.w << "x" << c.h;
        EXPECT_EQ(got.clamped, c.clamped) << c.w << "x" << c.h;
    }
}

// The result is the index of the readable display with the smallest area that holds the whole
// size, or else the largest one, or -1 when no display is readable.
TEST(ShellGeometry, DisplayChoicePrefersSmallestThatFitsElseLargest) {
    const DisplayArea small{true, {0, 0, 1024, 768}};
    const DisplayArea mid{true, {1024, 0, 1920, 1080}};
    const DisplayArea big{true, {2944, 0, 3840, 2160}};
    const DisplayArea unreadable{false, {0, 0, 99999, 99999}};
    const DisplayArea midTwin{true, {5000, 0, 1920, 1080}};
    struct Case {
        std::vector<DisplayArea> displays;
        int w, h;
        int expect;
    } cases[] = {
        {{big, mid, small}, 800, 600, 2},       // all fit: the smallest
        {{big, mid, small}, 1600, 900, 1},      // small is too small
        {{small, mid}, 5000, 3000, 1},          // none fits: the largest
        {{mid, midTwin}, 800, 600, 0},          // equal areas keep the earlier
        {{unreadable, small}, 800, 600, 1},     // unreadable bounds are skipped
        {{unreadable}, 800, 600, -1},
        {{}, 800, 600, -1},
        {{small, big}, 1024, 768, 0},           // exactly fitting counts
    };
    for (const Case& c : cases) EXPECT_EQ(chooseDisplayForGeometry(c.displays, c.w, c.h), c.expect);
}

TEST(ShellGeometry, ScaledStartupAndMinimum) {
    // 1.25 scales 1200x720 to 1500x900, and the minimum scales 1024x720 the same way, giving
    // 1280x900 at 1.25 and 1536x1080 at 1.5.
    EXPECT_EQ(scaleForDisplay({1200, 720}, 1.01f), (Size{1200, 720}));  // 1.01 is not above the threshold
    EXPECT_EQ(scaleForDisplay({1200, 720}, 1.25f), (Size{1500, 900}));
    EXPECT_EQ(minimumWindowSize(1.25f), (Size{1280, 900}));
    EXPECT_EQ(minimumWindowSize(1.5f), (Size{1536, 1080}));
    const Rect usable{0, 0, 1366, 728};
    // Clamping takes the smaller value on each side, and with no usable area the size passes
    // through unchanged.
    EXPECT_EQ(clampToUsable({1500, 900}, &usable), (Size{1366, 728}));
    EXPECT_EQ(clampToUsable({1500, 900}, nullptr), (Size{1500, 900}));
}

TEST(ShellGeometry, ShutdownSavesLogicalSizeOfAtLeastMinimum) {
    // The physical size is divided by the scale and rounded, so 1025 / 2 = 512.5 becomes 513, and
    // a scale of 0 leaves the size as it is; a size is savable only when it is at least 1024x720.
    EXPECT_EQ(logicalWindowSize({2880, 1620}, 1.5f), (Size{1920, 1080}));
    EXPECT_TRUE(isSavableWindowSize(logicalWindowSize({2880, 1620}, 1.5f)));
    EXPECT_EQ(logicalWindowSize({1500, 1000}, 2.0f), (Size{750, 500}));
    EXPECT_FALSE(isSavableWindowSize(logicalWindowSize({1500, 1000}, 2.0f)));
    EXPECT_EQ(logicalWindowSize({1025, 721}, 2.0f), (Size{513, 361}));  // halves round away from zero
    EXPECT_EQ(logicalWindowSize({1200, 720}, 0.0f), (Size{1200, 720}));
    EXPECT_TRUE(isSavableWindowSize({1024, 720}));
    EXPECT_FALSE(isSavableWindowSize({1024, 719}));
}

TEST(ShellFrameLoop, IdleDecision) {
    const PendingWork none;
    // With no pending work, an idle frame is wanted after 2000 ms, or after 5000 ms when the third
    // argument is true.
    EXPECT_FALSE(idleWantsFrame(none, 200, false));
    EXPECT_FALSE(idleWantsFrame(none, 1999, false));
    EXPECT_TRUE(idleWantsFrame(none, 2000, false));
    EXPECT_FALSE(idleWantsFrame(none, 4999, true));
    EXPECT_TRUE(idleWantsFrame(none, 5000, true));

    // Any single kind of pending work asks for a frame at once, even at 0 ms and whatever the
    // third argument is.
    PendingWork w;
    w.rpcWork = true;
    EXPECT_TRUE(idleWantsFrame(w, 0, true));
    w = {};
    w.pendingSends = 1;
    EXPECT_TRUE(idleWantsFrame(w, 0, false));
    w = {};
    w.pendingOperations = true;
    EXPECT_TRUE(idleWantsFrame(w, 0, false));
    w = {};
    w.transactionRefresh = true;
    EXPECT_TRUE(idleWantsFrame(w, 0, false));
    w = {};
    w.activeToasts = true;
    EXPECT_TRUE(idleWantsFrame(w, 0, false));
    w = {};
    w.sendSubmitting = true;
    EXPECT_TRUE(idleWantsFrame(w, 0, false));
    w = {};
    w.storeResults = true;
    EXPECT_TRUE(idleWantsFrame(w, 0, false)) << "a loaded address book is shown without waiting for input";
}

TEST(ShellFrameLoop, TranslucencyAndClearAlpha) {
    // lowSpec, hasSettings, opacity, translucent, background
    EXPECT_TRUE(translucentDrawing(false, true, 0.98f, true, false));
    EXPECT_FALSE(translucentDrawing(false, true, 0.99f, true, false));
    EXPECT_TRUE(translucentDrawing(false, true, 0.5f, false, true));
    EXPECT_FALSE(translucentDrawing(false, true, 0.5f, false, false));
    EXPECT_FALSE(translucentDrawing(true, true, 0.5f, true, true));
    EXPECT_FALSE(translucentDrawing(false, false, 0.5f, true, true));
    // The clear alpha is 0 when drawing translucently and 1 otherwise.
    EXPECT_EQ(clearAlpha(false, true, 0.98f, true, false), 0.0f);
    EXPECT_EQ(clearAlpha(false, true, 0.99f, true, false), 1.0f);
    EXPECT_EQ(clearAlpha(false, false, 0.5f, true, true), 1.0f);
}

TEST(ShellFrameLoop, InteractionAndBusyRules) {
    // Mouse movement, wheel input, queued characters or a window being moved each count as
    // interaction on their own.
    EXPECT_FALSE(isInteracting({}));
    Interaction in;
    in.mouseDeltaY = 1.0f;
    EXPECT_TRUE(isInteracting(in));
    in = {};
    in.wheelH = -1.0f;
    EXPECT_TRUE(isInteracting(in));
    in = {};
    in.charactersQueued = true;
    EXPECT_TRUE(isInteracting(in));
    in = {};
    in.movingWindow = true;
    EXPECT_TRUE(isInteracting(in));

    // Counts how often the contacts callback is asked, to show that isBusy consults it only when
    // no flag is set.
    int asked = 0;
    auto contacts = [&] {
        ++asked;
        return true;
    };
    BusyState b;
    EXPECT_TRUE(isBusy(b, contacts));  // only the contacts page wants a frame
    EXPECT_EQ(asked, 1);

    // Each setter turns on one busy flag in an otherwise empty state, so every flag is tested on
    // its own.
    const auto flags = std::vector<void (*)(BusyState&)>{
        [](BusyState& s) { s.shuttingDown = true; },       [](BusyState& s) { s.walletSwitch = true; },
        [](BusyState& s) { s.translucentDrawing = true; }, [](BusyState& s) { s.sendSubmitting = true; },
        [](BusyState& s) { s.pendingSends = 2; },          [](BusyState& s) { s.pendingOperations = true; },
        [](BusyState& s) { s.transactionRefresh = true; }, [](BusyState& s) { s.themeEffectAnimating = true; },
        [](BusyState& s) { s.activeToasts = true; },       [](BusyState& s) { s.animationActive = true; },
        [](BusyState& s) { s.sweepRunning = true; },
    };
    for (auto set : flags) {
        BusyState s;
        set(s);
        asked = 0;
        EXPECT_TRUE(isBusy(s, contacts));
        EXPECT_EQ(asked, 0);  // its request stays for a quiet frame
    }
    EXPECT_FALSE(isBusy({}, [] { return false; }));
    // An empty callback counts as not busy instead of being called.
    EXPECT_FALSE(isBusy({}, {}));
}

TEST(ShellFrameLoop, MinimisedDelta) {
    // The delta is the millisecond gap in seconds, so 5200 after 5000 gives 0.2; a zero previous
    // time, an equal time or a backwards time all fall back to 0.001.
    EXPECT_DOUBLE_EQ(minimizedDeltaSeconds(5000, 0), 0.001);
    EXPECT_DOUBLE_EQ(minimizedDeltaSeconds(5200, 5000), 0.2);
    EXPECT_DOUBLE_EQ(minimizedDeltaSeconds(5000, 5000), 0.001);
    EXPECT_DOUBLE_EQ(minimizedDeltaSeconds(4000, 5000), 0.001);
}

TEST(ShellFramePacing, IntervalFromTheDisplayRate) {
    const struct {
        double hz;
        std::int64_t ns;
    } cases[] = {
        {60.0, 16'666'667}, {144.0, 6'944'444}, {59.94, 16'683'350}, {30.0, 33'333'333},
        {0.0, 16'666'667},  // Xvfb and other displays that report no rate
        {-1.0, 16'666'667}, {std::nan(""), 16'666'667}, {5000.0, 16'666'667},
    };
    for (const auto& c : cases) EXPECT_EQ(displayFrameIntervalNs(c.hz), c.ns) << c.hz;
}

// A refresh in flight while the unfocused window rests: the pace goes to
// the display's rate for its frames, the log stays as it was.
TEST(ShellFramePacing, TheRestingLineFollowsTheWindowNotEachRefresh) {
    const struct {
        FramePace pace;
        bool logged, othersBusy, logs;
    } cases[] = {
        {FramePace::Resting, false, false, true},   // the window lost focus: one line
        {FramePace::Resting, true, false, true},
        {FramePace::Display, true, true, true},     // a refresh, still unfocused: no line
        {FramePace::Display, true, false, false},   // focused again: one line
        {FramePace::Display, false, true, false},
        {FramePace::Display, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logsAsResting(c.pace, c.logged, c.othersBusy), c.logs)
            << static_cast<int>(c.pace) << c.logged << c.othersBusy;
    }
}

TEST(ShellFramePacing, AnimatedThemeRestsWhileNobodyWatches) {
    const struct {
        const char* what;
        PaceFacts facts;
        FramePace pace;
    } cases[] = {
        {"effects, focused", {false, false, true, true, false}, FramePace::Display},
        {"effects, unfocused", {false, false, true, false, false}, FramePace::Resting},
        {"effects, covered", {false, false, true, true, true}, FramePace::Resting},
        {"effects, unfocused, but the mouse moves", {true, false, true, false, false}, FramePace::Display},
        {"effects, unfocused, but a send is in flight", {false, true, true, false, false}, FramePace::Display},
        {"unfocused, something else busy", {false, true, false, false, false}, FramePace::Display},
    };
    for (const auto& c : cases) EXPECT_EQ(chooseFramePace(c.facts), c.pace) << c.what;
    EXPECT_EQ(paceIntervalNs(FramePace::Display, 16'666'667), 16'666'667);
    // Resting uses 100 ms unless the display interval is longer, so a 200 ms display interval is
    // kept.
    EXPECT_EQ(paceIntervalNs(FramePace::Resting, 16'666'667), 100'000'000);
    EXPECT_EQ(paceIntervalNs(FramePace::Resting, 200'000'000), 200'000'000) << "never faster than the display";
}

TEST(ShellFramePacing, DeadlinesKeepTheGridAndNeverBurst) {
    constexpr std::int64_t kInterval = 16'000'000;
    // On time or a little late: the next deadline stays on the grid.
    EXPECT_EQ(nextFrameDeadline(100'000'000, 105'000'000, kInterval), 116'000'000);
    EXPECT_EQ(nextFrameDeadline(100'000'000, 115'900'000, kInterval), 116'000'000);
    // A frame that overran its interval: start again from now, no catching up.
    EXPECT_EQ(nextFrameDeadline(100'000'000, 150'000'000, kInterval), 150'000'000);
    // Whatever the frame times, never more frames than intervals.
    std::int64_t deadline = 0, now = 0;
    int frames = 0;
    while (now < 1'000'000'000) {
        // The frame starts no earlier than its deadline, and every seventh frame takes 20 ms
        // instead of 3 ms, so some frames overrun.
        now = std::max(now, deadline) + (frames % 7 == 0 ? 20'000'000 : 3'000'000);  // start, draw
        ++frames;
        deadline = nextFrameDeadline(deadline, now, kInterval);
    }
    // Over one second at 16 ms intervals, at most 1e9 / 16e6 + 1 = 63 frames may start.
    EXPECT_LE(frames, 1'000'000'000 / kInterval + 1);
}

// A hovered item shows the hand, which is then kept for two more arrow frames after the hover
// ends; a cursor other than the arrow that ImGui picks is shown as it is and is not held.
TEST(ShellCursor, HandHoldsForTwoFramesOfArrow) {
    CursorHold hold;
    // frame: ImGui's cursor, enabled item hovered -> shown
    struct Step {
        int cursor;
        bool hovered;
        int shown;
    } steps[] = {
        {kCursorArrow, false, kCursorArrow},
        {kCursorArrow, true, kCursorHand},   // hovered item: hand
        {kCursorArrow, false, kCursorHand},  // hover lost: held
        {kCursorArrow, false, kCursorHand},  // held once more
        {kCursorArrow, false, kCursorArrow},
        {1, true, 1},                        // ImGui's own cursor wins (text input)
        {kCursorArrow, false, kCursorArrow}, // a non-hand cursor is not held
        {4, false, 4},
    };
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(applyCursorHold(hold, s.cursor, s.hovered), s.shown) << "step " << i;
        ++i;
    }
}

// With a 32 px title bar and caption buttons from x 1062, resize borders are about 5 px at scale
// 1.0 (x 1195 is right border, 1194 is client) and 7 px at 1.5; a maximised window has no borders.
TEST(ShellHitTest, BordersCaptionAndClient) {
    HitTestInput base;
    base.width = 1200;
    base.height = 720;
    base.titleBarHeight = 32.0f;
    base.buttonsLeft = 1062.0f;
    struct Case {
        int x, y;
        float dpi;
        bool maximized;
        bool itemHovered;
        HitArea expect;
    } cases[] = {
        {3, 3, 1.0f, false, false, HitArea::TopLeft},
        {3, 300, 1.0f, false, false, HitArea::Left},
        {1195, 300, 1.0f, false, false, HitArea::Right},  // width - 5
        {1194, 300, 1.0f, false, false, HitArea::Client},
        {1199, 0, 1.0f, false, false, HitArea::TopRight},
        {0, 719, 1.0f, false, false, HitArea::BottomLeft},
        {1199, 719, 1.0f, false, false, HitArea::BottomRight},
        {600, 2, 1.0f, false, false, HitArea::Top},
        {600, 716, 1.0f, false, false, HitArea::Bottom},
        {7, 300, 1.5f, false, false, HitArea::Left},      // border 7 at 1.5
        {8, 300, 1.5f, false, false, HitArea::Client},
        {3, 3, 1.0f, true, false, HitArea::Caption},      // maximised: no borders
        {600, 32, 1.0f, false, false, HitArea::Client},   // y = bar height is client
        {600, 31, 1.0f, false, false, HitArea::Caption},
        {600, 31, 1.0f, false, true, HitArea::Client},    // an ImGui item in the strip
        {1062, 20, 1.0f, false, false, HitArea::Client},  // caption buttons
        {1061, 20, 1.0f, false, false, HitArea::Caption},
    };
    for (const Case& c : cases) {
        HitTestInput in = base;
        in.x = c.x;
        in.y = c.y;
        in.borderlessDpi = c.dpi;
        in.maximized = c.maximized;
        in.itemHovered = c.itemHovered;
        EXPECT_EQ(hitTest(in), c.expect) << c.x << "," << c.y << " dpi " << c.dpi;
    }
    // Before the first frame the buttons start at 0: the whole strip is client.
    HitTestInput first;
    first.x = 600;
    first.y = 10;
    first.width = 1200;
    first.height = 720;
    EXPECT_EQ(hitTest(first), HitArea::Client);
}

TEST(ShellCaption, ButtonLayout) {
    // Each button is 46 * 1.25 * 1.2 = 69 wide; close, maximise and minimise sit right to left,
    // one width apart, from right = left + width.
    const CaptionLayout l = captionLayout(0.0f, 1200.0f, 1.25f, 1.2f);
    EXPECT_FLOAT_EQ(l.buttonWidth, 69.0f);
    EXPECT_FLOAT_EQ(l.right, 1200.0f);
    EXPECT_FLOAT_EQ(l.closeX, 1200.0f - 69.0f);
    EXPECT_FLOAT_EQ(l.maximizeX, 1200.0f - 138.0f);
    EXPECT_FLOAT_EQ(l.minimizeX, 1200.0f - 207.0f);
    const CaptionLayout m = captionLayout(100.0f, 1000.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(m.minimizeX, 1100.0f - 138.0f);
}

TEST(ShellZoom, StepsClampAndMoveTheDeadline) {
    float scale = 1.0f;
    std::uint64_t deadline = 0;
    // Each notch moves the scale by 0.05 within 1.0 to 1.5 and sets the deadline to 200 ms after
    // the current time; -3 from 1.05 is clamped to 1.0, which is still a change, so it returns
    // true.
    EXPECT_TRUE(applyWheelZoom(scale, deadline, 1.0f, 1000));
    EXPECT_FLOAT_EQ(scale, 1.05f);
    EXPECT_EQ(deadline, 1200u);
    EXPECT_TRUE(applyWheelZoom(scale, deadline, -3.0f, 1100));  // clamped at 1.0
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_EQ(deadline, 1300u);

    scale = 1.5f;
    deadline = 0;
    // When clamping leaves the scale unchanged, the call returns false and the deadline is not
    // touched.
    EXPECT_FALSE(applyWheelZoom(scale, deadline, 2.0f, 5000));  // at the limit
    EXPECT_FLOAT_EQ(scale, 1.5f);
    EXPECT_EQ(deadline, 0u);
    scale = 1.0f;
    EXPECT_FALSE(applyWheelZoom(scale, deadline, -1.0f, 5000));
    EXPECT_EQ(deadline, 0u);
}

TEST(ShellZoom, CommitsOnceOnTheFirstFrameAfterTheDelay) {
    // Wheel steps at 0, 100 and 250 ms; frames every 16 ms.
    float scale = 1.0f;
    std::uint64_t deadline = 0;
    const float atlasScale = 1.0f;
    int commits = 0, rebuilds = 0;
    std::uint64_t committedAt = 0;
    const std::uint64_t wheelAt[] = {0, 100, 250};
    std::size_t next = 0;
    for (std::uint64_t now = 0; now <= 1000; now += 16) {
        while (next < 3 && wheelAt[next] <= now) applyWheelZoom(scale, deadline, 1.0f, wheelAt[next++]);
        const ZoomCommit c = commitFontScale(scale, deadline, atlasScale, now);
        if (c.committed) {
            ++commits;
            committedAt = now;
            if (c.rebuildAtlas) ++rebuilds;
            EXPECT_NEAR(c.value, 1.15f, 1e-5f);
        }
    }
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(rebuilds, 1);
    // The frame at 448 ms is still before 450, so the commit happens at 464 ms and clears the
    // deadline, which prevents a second commit.
    EXPECT_EQ(committedAt, 464u);  // first frame at or after 250 + 200
    EXPECT_EQ(deadline, 0u);
}

TEST(ShellZoom, CommitWithoutChangeAsksNoRebuild) {
    float scale = 1.2f;
    std::uint64_t deadline = 300;
    // The commit waits until the current time reaches the deadline; an atlas rebuild is asked for
    // only when the committed scale differs from the atlas scale, and once the deadline is cleared
    // a later call finds nothing pending.
    EXPECT_FALSE(commitFontScale(scale, deadline, 1.2f, 299).committed);
    const ZoomCommit c = commitFontScale(scale, deadline, 1.2f, 300);
    EXPECT_TRUE(c.committed);
    EXPECT_FALSE(c.rebuildAtlas);
    EXPECT_FALSE(commitFontScale(scale, deadline, 1.0f, 10000).committed);  // nothing pending
}

TEST(ShellZoom, WindowFollowsTheZoom) {
    // The base size divides by the zoom, 1320 / 1.1 = 1200, and the zoomed size multiplies by it;
    // only the width of 1500 is cut to the usable 1400.
    EXPECT_EQ(zoomBaseSize({1320, 792}, 1.1f), (Size{1200, 720}));
    EXPECT_EQ(zoomedWindowSize({1200, 720}, 1.25f, nullptr), (Size{1500, 900}));
    const Rect usable{0, 0, 1400, 1000};
    EXPECT_EQ(zoomedWindowSize({1200, 720}, 1.25f, &usable), (Size{1400, 900}));
}

TEST(ShellScaleChange, ProportionalThenRestoredPerScale) {
    std::map<int, Size> sizes;
    const Rect usable{0, 0, 2560, 1400};
    // The current size is stored under the old percent and scaled by 1.5 / 1.0 to 1800x1080, which
    // already meets the 1536x1080 minimum.
    ScaleChangePlan p = planDisplayScaleChange(sizes, {1200, 720}, 1.0f, 1.5f, &usable);
    EXPECT_EQ(p.oldPercent, 100);
    EXPECT_EQ(p.newPercent, 150);
    EXPECT_FALSE(p.restored);
    EXPECT_EQ(p.proposed, (Size{1800, 1080}));
    EXPECT_EQ(p.minimum, (Size{1536, 1080}));
    EXPECT_EQ(p.afterMinimum, (Size{1800, 1080}));
    EXPECT_EQ(p.target, (Size{1800, 1080}));
    EXPECT_EQ(sizes[100], (Size{1200, 720}));

    // Back to 1.0: the size saved under 100 returns.
    p = planDisplayScaleChange(sizes, {1800, 1080}, 1.5f, 1.0f, &usable);
    EXPECT_TRUE(p.restored);
    EXPECT_EQ(p.target, (Size{1200, 720}));
    EXPECT_EQ(sizes[150], (Size{1800, 1080}));
}

TEST(ShellScaleChange, MinimumThenDisplayClamp) {
    std::map<int, Size> sizes;
    const Rect laptop{0, 0, 1366, 728};
    // 1024x720 * 1.25 = 1280x900 equals the minimum, then the usable height of 728 cuts the
    // height.
    const ScaleChangePlan p = planDisplayScaleChange(sizes, {1024, 720}, 1.0f, 1.25f, &laptop);
    EXPECT_EQ(p.proposed, (Size{1280, 900}));
    EXPECT_EQ(p.afterMinimum, (Size{1280, 900}));
    EXPECT_EQ(p.target, (Size{1280, 728}));  // the display wins over the minimum
    // 1000x600 * 2 = 2000x1200 is raised on each side to the 2048x1440 minimum, and with no usable
    // area that becomes the target.
    const ScaleChangePlan q = planDisplayScaleChange(sizes, {1000, 600}, 1.0f, 2.0f, nullptr);
    EXPECT_EQ(q.afterMinimum, (Size{2048, 1440}));
    EXPECT_EQ(q.target, q.afterMinimum);
}

TEST(ShellScaleChange, WhichResizesAreRecorded) {
    // A resize is recorded only when the first argument is 0, it was not caused by the shell, and
    // both scales match; 1.005 against 1.0 counts as a match, 1.25 against 1.0 does not.
    EXPECT_TRUE(shouldRecordResize(0, false, 1.5f, 1.5f));
    EXPECT_TRUE(shouldRecordResize(0, false, 1.005f, 1.0f));
    EXPECT_FALSE(shouldRecordResize(1, false, 1.5f, 1.5f));   // settling
    EXPECT_FALSE(shouldRecordResize(0, true, 1.5f, 1.5f));    // caused by us
    EXPECT_FALSE(shouldRecordResize(0, false, 1.25f, 1.0f));  // scale not yet applied
    EXPECT_EQ(scalePercent(1.5f), 150);
    // The percent is rounded rather than truncated, because 1.15f * 100 is just under 115 in
    // float.
    EXPECT_EQ(scalePercent(1.15f), 115);
}

}  // namespace
}  // namespace quorvex::shell
