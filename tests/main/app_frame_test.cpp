// The App's side of the frame loop in its minimal form: the shutdown flags
// and where the screenshot sweep's frame loop capture goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "test_support.h"
#include "util/settings.h"

namespace quorvex {
namespace {

TEST(AppFrame, ShutdownStartsOnceAndIsNotCompleteAtOnce) {
    App app;
    EXPECT_FALSE(app.isShuttingDown());
    EXPECT_FALSE(app.isShutdownComplete());
    app.beginShutdown();
    EXPECT_TRUE(app.isShuttingDown());
    const auto started = app.shutdownStartTime;
    app.beginShutdown();  // a second close request changes nothing
    EXPECT_EQ(app.shutdownStartTime, started);
    // Complete only after more than a second: the overlay gets its frames.
    EXPECT_FALSE(app.isShutdownComplete());
    app.shutdownStartTime -= std::chrono::milliseconds(1001);
    EXPECT_TRUE(app.isShutdownComplete());
    app.shutdownSynchronously();
    app.shutdownSynchronously();  // harmless to repeat
}

TEST(AppFrame, SweepCapturePathKeepsTheThemeToOneSegment) {
    test::TempDir home;
    const test::ScopedHome scoped(home.path());
    const test::ScopedEnv only("QUORVEX_SWEEP_ONLY", nullptr);
    App app;
    // A theme id from a user's theme file must not climb out of the folder.
    SweepSkinSource skins;
    skins.catalogue = [] { return std::vector<sweep_rules::SkinEntry>{{"../dark/../x", true}}; };
    skins.activeId = [] { return std::string("../dark/../x"); };
    skins.activate = [](const std::string&) {};
    app.setSweepSkinSourceForTesting(skins);
    EXPECT_FALSE(app.sweepRunning);
    app.startTabsSweep();
    ASSERT_TRUE(app.sweepRunning);
    EXPECT_FALSE(app.sweepCaptureReady);
    EXPECT_EQ(app.sweepCapturePath,
              (home.path() / ".config" / "Corvalune" / "screenshots" / "overview" / "___dark____x.png").string());
}

TEST(AppFrame, BusyAccessorsFollowTheSendState) {
    App app;
    EXPECT_FALSE(app.isSendSubmitting());
    EXPECT_EQ(app.pendingSendCount(), 0);
    EXPECT_FALSE(app.hasPendingOperations());
    app.sendSubmitting = true;
    app.pendingOperations = 2;
    app.pendingOperationIds.push_back("opid-1");
    EXPECT_TRUE(app.isSendSubmitting());
    EXPECT_EQ(app.pendingSendCount(), 2);
    EXPECT_TRUE(app.hasPendingOperations());
    EXPECT_FALSE(app.isTransactionRefreshInFlight());
}

TEST(AppFrame, RenderDrawsTheWindowWideEffectsOncePerFrame) {
    test::ImGuiHarness h;
    App app;
    int calls = 0;
    app.effects.drawViewportEffects = [&] { ++calls; };
    h.runFrame([&] { app.render(); });
    h.runFrame([&] { app.render(); });
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace quorvex
