// The notification queue with an injected clock: caps, history, counters,
// the log and the sink, durations, and what render draws over time.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "ui/widgets/notifications.h"
#include "widget_test_util.h"

namespace {

using namespace quorvex;
using quorvex::test::alphaOf;
using quorvex::test::ImGuiHarness;
using quorvex::test::LogCapture;
using quorvex::test::resetWidgetGlobals;
using quorvex::test::visibleColors;
using ui::NotificationType;

// Drives a NotificationManager whose clock is two lambdas that return the fixture's fields nowNs
// and wallSec, so a test moves time only by calling advance and never sleeps. The plain tests
// check the cap of five queued toasts, the holding toast that survives that cap, the hundred-entry
// history, the running push counter, and which types reach the log and the sink. The parameterised
// suites run one check over a table of types or shortcut methods. ToastRender adds a headless
// ImGui frame and reads the vertices and clip rectangles that render leaves in the foreground draw
// list.
class Notifications : public ::testing::Test {
protected:
    // Globals are reset before the clock is installed. Both lambdas capture this, so any later
    // change to nowNs or wallSec is seen the next time the manager reads its clock.
    void SetUp() override {
        resetWidgetGlobals();
        mgr.setClock({[this] { return nowNs; }, [this] { return wallSec; }});
    }

    // Converts seconds to whole nanoseconds by truncation, so advance(0.5) adds 500000000 to
    // nowNs.
    void advance(double seconds) { nowNs += static_cast<std::int64_t>(seconds * 1e9); }

    // Lists the queued toasts' messages front first, so a test can compare the whole queue against
    // one vector.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& t : mgr.toasts()) out.push_back(t.message);
        return out;
    }

    ui::NotificationManager mgr;
    // Monotonic time in nanoseconds, read by the first clock function; a pushed toast stores it as
    // createdNs.
    std::int64_t nowNs = 5'000'000'000;
    // Wall time in seconds, read by the second clock function; a pushed toast's history entry
    // stores it as time.
    std::int64_t wallSec = 1'700'000'000;
};

TEST_F(Notifications, SixPushesKeepFiveToastsAndSixHistoryEntries) {
    for (int i = 1; i <= 6; ++i) mgr.info("m" + std::to_string(i));
    // The sixth push drops m1 from the front of the five-slot queue, while history still holds all
    // six entries with m1 first.
    EXPECT_EQ(messages(), (std::vector<std::string>{"m2", "m3", "m4", "m5", "m6"}));
    ASSERT_EQ(mgr.history().size(), 6u);
    EXPECT_EQ(mgr.history().front().message, "m1");
    EXPECT_EQ(mgr.totalPushed(), 6u);
    EXPECT_EQ(mgr.maxVisible(), 5u);
}

// A notice about the user's files is not pushed off the screen queue by a
// burst of other toasts.
TEST_F(Notifications, AHoldingToastOutlastsTheCap) {
    mgr.fileWarning("kept as /home/u/settings.json.corrupt-1", 20.0f);
    for (int i = 1; i <= 6; ++i) mgr.info("m" + std::to_string(i));
    // The holding warning keeps its place at the front. With the cap of five it leaves room for
    // four infos, so both m1 and m2 are pushed out.
    EXPECT_EQ(messages(), (std::vector<std::string>{"kept as /home/u/settings.json.corrupt-1", "m3", "m4", "m5", "m6"}));
    EXPECT_TRUE(mgr.toasts().front().holds);
    EXPECT_EQ(mgr.toasts().front().type, NotificationType::Warning);
}

TEST_F(Notifications, HistoryKeepsTheNewestHundredWhileTheCounterGoesOn) {
    // 101 pushes overflow the history by one entry, so m1 is dropped and m2 becomes the front.
    for (int i = 1; i <= 101; ++i) mgr.success("m" + std::to_string(i));
    ASSERT_EQ(mgr.history().size(), 100u);
    EXPECT_EQ(mgr.history().front().message, "m2");
    EXPECT_EQ(mgr.history().back().message, "m101");
    EXPECT_EQ(mgr.totalPushed(), 101u);
    // Once the history is full, each further push keeps its size at 100 while totalPushed goes on
    // counting.
    mgr.info("m102");
    EXPECT_EQ(mgr.history().size(), 100u);
    EXPECT_EQ(mgr.totalPushed(), 102u);
}

TEST_F(Notifications, ClearingHistoryLeavesToastsAndCounter) {
    mgr.info("a");
    mgr.error("b");
    // clearHistory only empties the history; the queued toasts and the counter keep their values.
    mgr.clearHistory();
    EXPECT_TRUE(mgr.history().empty());
    EXPECT_EQ(messages(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(mgr.totalPushed(), 2u);
}

TEST_F(Notifications, HistoryEntryCarriesWallTimeActionAndLabel) {
    int ran = 0;
    // The full push form takes the message, type, duration, an action and the action's label. The
    // action is stored as a callable, and the test calls it through the history entry.
    mgr.push("Tx failed", NotificationType::Error, 4.0f, [&] { ++ran; }, "Retry");
    const auto& e = mgr.history().back();
    EXPECT_EQ(e.message, "Tx failed");
    EXPECT_EQ(e.type, NotificationType::Error);
    // The entry's time comes from the wall clock in seconds, while the toast's createdNs below
    // comes from the monotonic clock in nanoseconds.
    EXPECT_EQ(e.time, wallSec);
    EXPECT_EQ(e.actionLabel, "Retry");
    ASSERT_TRUE(e.action);
    e.action();
    EXPECT_EQ(ran, 1);
    const auto& t = mgr.toasts().back();
    EXPECT_EQ(t.createdNs, nowNs);
    EXPECT_EQ(t.durationSec, 4.0f);
}

// One row of the log and sink table: the type to push, the exact log and sink lines expected, and
// the error flag expected at the sink.
struct ReportCase {
    NotificationType type;
    const char* logLine;   // "" when nothing is logged
    const char* sinkLine;  // "" when the sink is not called
    bool isError;
};

// Prints only the type's integer, so a failing row is named briefly and the out-of-range row shows
// as type7.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << "type" << static_cast<int>(c.type); }

class NotificationReports : public Notifications, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(NotificationReports, OnlyWarningsAndErrorsReachLogAndSink) {
    const ReportCase& c = GetParam();
    std::vector<std::pair<std::string, bool>> sunk;
    mgr.setSink([&](const std::string& line, bool isError) { sunk.emplace_back(line, isError); });
    LogCapture log;
    // The message contains a percent sign, and every expected line keeps it verbatim.
    mgr.push("Disk 100% full", c.type, 1.0f);
    // An empty expected string in the row means no output at all, not an output of one empty line.
    if (std::string(c.logLine).empty()) {
        EXPECT_TRUE(log.lines().empty());
    } else {
        // The log line carries a "Notification: " prefix and a trailing newline; the sink line has
        // neither.
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.logLine});
    }
    if (std::string(c.sinkLine).empty()) {
        EXPECT_TRUE(sunk.empty());
    } else {
        ASSERT_EQ(sunk.size(), 1u);
        EXPECT_EQ(sunk[0].first, c.sinkLine);
        // Only the Error row expects true, so a warning reaches the sink flagged as not an error.
        EXPECT_EQ(sunk[0].second, c.isError);
    }
}

// The last row casts 7 to NotificationType, a value outside the four named types, and expects
// neither a log line nor a sink call.
INSTANTIATE_TEST_SUITE_P(Table, NotificationReports, ::testing::Values(
    ReportCase{NotificationType::Info, "", "", false},
    ReportCase{NotificationType::Success, "", "", false},
    ReportCase{NotificationType::Warning, "[WARN] Notification: Disk 100% full\n", "[WARN] Disk 100% full", false},
    ReportCase{NotificationType::Error, "[ERROR] Notification: Disk 100% full\n", "[ERROR] Disk 100% full", true},
    ReportCase{static_cast<NotificationType>(7), "", "", false}));

TEST_F(Notifications, WithoutASinkWarningsAreStillLogged) {
    LogCapture log;
    mgr.warning("careful");
    // A warning is logged even though no sink was set.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[WARN] Notification: careful\n"});
}

struct DurationCase {
    // Points to one of the info, success, warning or error shortcuts, each of which takes a
    // message and a duration.
    void (ui::NotificationManager::*shortcut)(const std::string&, float);
    NotificationType type;
    // Default in seconds expected when the caller passes no explicit duration and the schema sets
    // no positive value for the type.
    float builtin;
};

void PrintTo(const DurationCase& c, std::ostream* os) { *os << "type" << static_cast<int>(c.type); }

class DefaultDurations : public Notifications, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(DefaultDurations, ComeFromTheSchemaElseTheTable) {
    const DurationCase& c = GetParam();
    (mgr.*c.shortcut)("x", -1.0f);
    EXPECT_EQ(mgr.toasts().back().type, c.type);
    EXPECT_FLOAT_EQ(mgr.toasts().back().durationSec, c.builtin);

    // A schema value of 0 or less falls back to the table.
    resetWidgetGlobals(
        "[components.notifications]\nduration-info = { size = 0.0 }\nduration-success = { size = -2.0 }\n"
        "duration-warning = { size = 0.0 }\nduration-error = { size = 0.0 }\n");
    (mgr.*c.shortcut)("y", -1.0f);
    EXPECT_FLOAT_EQ(mgr.toasts().back().durationSec, c.builtin);

    resetWidgetGlobals(
        "[components.notifications]\nduration-info = { size = 7.5 }\nduration-success = { size = 7.5 }\n"
        "duration-warning = { size = 7.5 }\nduration-error = { size = 7.5 }\n");
    (mgr.*c.shortcut)("z", -1.0f);
    // Every key is set to 7.5, so the same check holds for each row whichever key its shortcut
    // reads.
    EXPECT_FLOAT_EQ(mgr.toasts().back().durationSec, 7.5f);

    (mgr.*c.shortcut)("explicit", 0.0f);
    // An explicit 0 is kept exactly as given, whereas -1 above was replaced by a default.
    EXPECT_EQ(mgr.toasts().back().durationSec, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DefaultDurations, ::testing::Values(
    DurationCase{&ui::NotificationManager::info, NotificationType::Info, 1.0f},
    DurationCase{&ui::NotificationManager::success, NotificationType::Success, 2.5f},
    DurationCase{&ui::NotificationManager::warning, NotificationType::Warning, 3.5f},
    DurationCase{&ui::NotificationManager::error, NotificationType::Error, 4.0f}));

TEST_F(Notifications, NotificationDurationReadsTheSection) {
    // With the default globals, duration-error resolves to 4. A key that does not exist returns
    // the caller's fallback of 9.
    EXPECT_FLOAT_EQ(ui::notificationDuration("duration-error", 9.0f), 4.0f);
    EXPECT_FLOAT_EQ(ui::notificationDuration("no-such-key", 9.0f), 9.0f);
}

TEST_F(Notifications, ActiveWhileAnyToastRuns) {
    EXPECT_FALSE(mgr.hasActiveToasts());
    mgr.info("a", 1.0f);
    // Half of the one-second toast has run, so the toast still counts as active.
    advance(0.5);
    EXPECT_TRUE(mgr.hasActiveToasts());
    advance(0.5);
    EXPECT_FALSE(mgr.hasActiveToasts()) << "a toast is done once its time is reached";
    // A NaN duration never lets the toast end: even 1000 s later it still counts as active.
    mgr.push("nan", NotificationType::Info, std::numeric_limits<float>::quiet_NaN());
    advance(1000);
    EXPECT_TRUE(mgr.hasActiveToasts());
}

// --- rendering ------------------------------------------------------------------------

// No toast colours in the palette: the type table's fallbacks apply.
constexpr const char* kBareSchema = "[theme]\nname = \"Bare\"\n[theme.palette]\n";
// Text and accent colours that the type table falls back to under kBareSchema; shows compares them
// with the alpha masked off.
constexpr ImU32 kInfoText = IM_COL32(215, 235, 255, 255);
constexpr ImU32 kErrorText = IM_COL32(255, 153, 153, 255);
constexpr ImU32 kInfoAccent = IM_COL32(100, 160, 220, 255);

// What one render call produced: the vertices it appended to the foreground list, and the clip
// rectangle of every command in that list.
struct Frame {
    std::vector<ImDrawVert> verts;
    std::vector<ImVec4> clips;
};

class ToastRender : public Notifications {
protected:
    void SetUp() override {
        Notifications::SetUp();
        // The bare theme is loaded after the base SetUp's reset, so its palette, which has no
        // toast colours, is the one in effect.
        resetWidgetGlobals(kBareSchema);
    }

    Frame render() {
        Frame f;
        h.runFrame([&] {
            ImDrawList* fg = ImGui::GetForegroundDrawList();
            // Vertices already in the foreground list are skipped, so the frame holds only what
            // mgr.render added.
            const int first = fg->VtxBuffer.Size;
            mgr.render();
            f.verts.assign(fg->VtxBuffer.Data + first, fg->VtxBuffer.Data + fg->VtxBuffer.Size);
            for (const ImDrawCmd& cmd : fg->CmdBuffer) f.clips.push_back(cmd.ClipRect);
        });
        return f;
    }

    // Masks off alpha on both sides, so a colour counts as shown at any opacity, provided
    // visibleColors reports it.
    static bool shows(const Frame& f, ImU32 rgb) {
        for (ImU32 c : visibleColors(f.verts))
            if ((c & ~IM_COL32_A_MASK) == (rgb & ~IM_COL32_A_MASK)) return true;
        return false;
    }

    ImGuiHarness h;
};

TEST_F(ToastRender, NothingQueuedDrawsNothing) {
    EXPECT_TRUE(render().verts.empty());
    EXPECT_FALSE(mgr.hasActiveToasts());
}

TEST_F(ToastRender, ZeroDurationLeavesBeforeDrawingButStaysInHistory) {
    // A zero duration has already run out when render runs. The toast is removed without being
    // drawn, but the push had already added it to history.
    mgr.info("gone", 0.0f);
    EXPECT_TRUE(render().verts.empty());
    EXPECT_TRUE(mgr.toasts().empty());
    ASSERT_EQ(mgr.history().size(), 1u);
    EXPECT_EQ(mgr.history().back().message, "gone");
}

TEST_F(ToastRender, ToastsLeaveFromTheFrontOnly) {
    // Timeline: the error is pushed at t=0 for 4 s, and the info at t=1 for 1 s. The render below
    // runs at t=1.5.
    mgr.error("broke", 4.0f);
    advance(1.0);
    mgr.info("copied", 1.0f);

    advance(0.5);
    Frame f = render();
    EXPECT_TRUE(shows(f, kInfoText)) << "the newest toast replaces the error at once";
    EXPECT_FALSE(shows(f, kErrorText));

    // The info is done, the error ahead of it has 1.5 s left: the info stays
    // the one drawn, faded out, and both wait in the queue.
    advance(1.0);
    f = render();
    EXPECT_EQ(mgr.toasts().size(), 2u);
    EXPECT_FALSE(shows(f, kInfoText));
    EXPECT_FALSE(shows(f, kErrorText));
    EXPECT_FALSE(shows(f, kInfoAccent)) << "no outline and no progress bar";
    EXPECT_TRUE(mgr.hasActiveToasts());

    // Once the error runs out, both leave.
    advance(1.5);
    // At t=4 the error's 4 s are up, so both toasts leave together.
    EXPECT_TRUE(render().verts.empty());
    EXPECT_TRUE(mgr.toasts().empty());
    EXPECT_FALSE(mgr.hasActiveToasts());
}

// A newer toast is drawn above a holding one instead of over it; once the
// newer one is done the holding one is still there for the rest of its time.
TEST_F(ToastRender, AHoldingToastStaysDrawnUnderTheNewestOne) {
    // Warning text colour from the type table's fallbacks under kBareSchema.
    constexpr ImU32 kWarningText = IM_COL32(255, 230, 130, 255);
    mgr.fileWarning("kept", 20.0f);
    advance(0.5);
    mgr.info("copied", 1.0f);
    Frame f = render();
    // At t=0.5 both toasts are drawn: the info above the holding warning.
    EXPECT_TRUE(shows(f, kWarningText));
    EXPECT_TRUE(shows(f, kInfoText));
    advance(2.0);
    f = render();
    EXPECT_TRUE(shows(f, kWarningText)) << "its time is not up";
    EXPECT_FALSE(shows(f, kInfoText));
    // This brings the time to t=20.5, past the warning's 20 s, so nothing is left to draw.
    advance(18.0);
    EXPECT_TRUE(render().verts.empty());
}

TEST_F(ToastRender, FadesAndShrinksItsBarNearTheEnd) {
    mgr.info("saved", 4.0f);
    advance(3.4);  // 85 %
    const Frame f = render();
    int accentAlpha = -1;
    for (const auto& v : f.verts)
        if ((v.col & ~IM_COL32_A_MASK) == (kInfoAccent & ~IM_COL32_A_MASK))
            accentAlpha = std::max(accentAlpha, alphaOf(v.col));
    // At 85 % of its time the toast's accent is drawn at about half opacity: the brightest accent
    // vertex has alpha 128, give or take 1.
    EXPECT_NEAR(accentAlpha, 128, 1);

    // The bar's clip: from the pill's left edge, 15 % of its width, 2 px high.
    const ImVec4* bar = nullptr;
    const ImVec4* text = nullptr;
    // The bar is the only clip exactly 2 px tall. The text clip is the one that starts below y 600
    // and is between 20 and 30 px tall.
    for (const ImVec4& c : f.clips) {
        if (std::abs((c.w - c.y) - 2.0f) < 1e-3f) bar = &c;
        if (c.y > 600 && c.w - c.y > 20.0f && c.w - c.y < 30.0f) text = &c;
    }
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(text, nullptr);
    const float x0 = bar->x;
    // The pill's right edge x1 is taken as 12 px past the right side of the text clip.
    const float x1 = text->z + 12.0f;
    // The pill is centred on x 640.
    EXPECT_NEAR(0.5f * (x0 + x1), 640.0f, 1e-3f);
    // The bar's width is 15 % of the pill's width, which is the share of the toast's time still
    // left at 85 %.
    EXPECT_NEAR(bar->z - x0, 0.15f * (x1 - x0), 0.05f);
    // The bar and the text clip both end at y 717.
    EXPECT_FLOAT_EQ(bar->w, 717.0f);
    EXPECT_FLOAT_EQ(text->y, 693.0f);
    EXPECT_FLOAT_EQ(text->w, 717.0f);
}

TEST_F(ToastRender, PillFollowsTheSchemaAndNeverExceedsHalfTheWidth) {
    resetWidgetGlobals(
        "[components.notifications]\npill-margin-y = { size = 5.0 }\npadding-x = { size = 20.0 }\n"
        "[components.status-bar]\nwindow = { height = 40.0 }\n");
    mgr.warning(std::string(400, 'W'), 2.0f);
    const Frame f = render();
    const ImVec4* text = nullptr;
    for (const ImVec4& c : f.clips)
        if (c.y > 600 && std::abs((c.w - c.y) - 30.0f) < 1e-3f) text = &c;
    ASSERT_NE(text, nullptr);
    // The text clip starts at the display height 720, minus the 40 px status bar, plus the 5 px
    // margin: y 685.
    EXPECT_FLOAT_EQ(text->y, 720.0f - 40.0f + 5.0f);
    // 400 'W' glyphs are wider than half the display, so the pill is capped at half width: centred
    // on 640, it ends at 960. The text then stops at the 20 px right padding, at 940.
    EXPECT_FLOAT_EQ(text->z, 960.0f - 20.0f) << "the text is cut at the right padding of a half-width pill";
}

}  // namespace
