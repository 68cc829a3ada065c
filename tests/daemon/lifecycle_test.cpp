// runLifecycle against a recording runtime and a scripted context.
#include "daemon/daemon_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using quorvex::daemon::AsyncLifecycleTaskContext;
using quorvex::daemon::DaemonController;
using quorvex::daemon::ImmediateLifecycleTaskContext;
using Action = DaemonController::LifecycleAction;
using Request = DaemonController::LifecycleRequest;

namespace {

// Records every runtime call as a short string in calls, in call order, so a test can compare the
// exact sequence runLifecycle drove; startResult and removed fix what startDaemon and
// deleteChainData return.
class FakeRuntime : public DaemonController::LifecycleRuntime {
public:
    std::vector<std::string> calls;
    bool startResult = true;
    int removed = 7;
    // Runs inside deleteChainData after "delete" is recorded and before the count is returned, so
    // a test can cancel between the delete and the next step.
    std::function<void()> onDelete;

    void stopDaemon() override { calls.push_back("stop"); }
    bool startDaemon() override {
        calls.push_back("start");
        return startResult;
    }
    int deleteChainData() override {
        calls.push_back("delete");
        if (onDelete) onDelete();
        return removed;
    }
    void resetOutputCursor() override { calls.push_back("cursor"); }
    void stopViaRpc(const char* stopLabel, const char* resetLabel) override {
        // Both labels are joined with "|", giving for example "rpcstop:Bootstrap daemon
        // stop|Bootstrap".
        calls.push_back(std::string("rpcstop:") + stopLabel + "|" + resetLabel);
    }
};

class FakeContext : public DaemonController::LifecycleTaskContext {
public:
    int sleeps = 0;
    // At -1 no cancellation comes from sleeping; at 3, isCancelled turns true once the third sleep
    // has run.
    int cancelAfterSleeps = -1;  // cancel once this many sleeps happened
    bool cancelled = false;
    bool shuttingDown = false;

    // Cancellation is either the plain flag or the sleep count reaching cancelAfterSleeps,
    // whichever comes first.
    bool isCancelled() override { return cancelled || (cancelAfterSleeps >= 0 && sleeps >= cancelAfterSleeps); }
    bool isShuttingDown() override { return shuttingDown; }
    void sleepMs(int ms) override {
        // Every wait step is expected to be 100 ms; any other size fails the test.
        EXPECT_EQ(ms, 100);
        ++sleeps;
    }
};

// Every request built here is managed; a test that needs an unmanaged one clears the flag
// afterwards.
Request request(Action action, bool wasRunning, int waitMs) {
    Request r;
    r.action = action;
    r.managed = true;
    r.wasRunning = wasRunning;
    r.waitMs = waitMs;
    return r;
}

using Calls = std::vector<std::string>;

} // namespace

TEST(Lifecycle, UnmanagedDoesNothing) {
    FakeRuntime rt;
    FakeContext ctx;
    Request r = request(Action::DeleteBlockchain, true, 3000);
    // An unmanaged request leaves every result flag false, removes nothing, calls no runtime
    // method and never sleeps.
    r.managed = false;
    auto res = DaemonController::runLifecycle(r, rt, ctx);
    EXPECT_FALSE(res.completed || res.cancelled || res.stopped || res.started);
    EXPECT_EQ(res.removedCount, 0);
    EXPECT_TRUE(rt.calls.empty());
    EXPECT_EQ(ctx.sleeps, 0);
}

TEST(Lifecycle, SequencesPerAction) {
    struct Case {
        Action action;
        bool wasRunning;
        int waitMs;
        Calls calls;
        int sleeps;
        int removed;
    };
    // Sleeps are waitMs divided by 100, rounded down: 3000 gives 30, 150 gives 1 and 99 gives 0.
    // Restart stops only a running node, while Rescan, RepairWallet and DeleteBlockchain always
    // stop, and delete comes before the cursor reset.
    const std::vector<Case> cases = {
        {Action::Restart, true, 500, {"stop", "start"}, 5, 0},
        {Action::Restart, false, 500, {"start"}, 5, 0},
        {Action::Rescan, false, 3000, {"stop", "cursor", "start"}, 30, 0},
        {Action::RepairWallet, true, 3000, {"stop", "cursor", "start"}, 30, 0},
        {Action::DeleteBlockchain, true, 3000, {"stop", "delete", "cursor", "start"}, 30, 7},
        {Action::Rescan, true, 99, {"stop", "cursor", "start"}, 0, 0},
        {Action::Rescan, true, 150, {"stop", "cursor", "start"}, 1, 0},
    };
    for (const auto& c : cases) {
        FakeRuntime rt;
        FakeContext ctx;
        auto res = DaemonController::runLifecycle(request(c.action, c.wasRunning, c.waitMs), rt, ctx);
        // The action's integer value is printed with any failure, so the failing case can be
        // identified.
        EXPECT_EQ(rt.calls, c.calls) << static_cast<int>(c.action);
        EXPECT_EQ(ctx.sleeps, c.sleeps);
        EXPECT_TRUE(res.completed);
        EXPECT_FALSE(res.cancelled);
        EXPECT_TRUE(res.started);
        // stopped is expected to be true exactly when the recorded sequence begins with "stop".
        EXPECT_EQ(res.stopped, c.calls.front() == "stop");
        EXPECT_EQ(res.removedCount, c.removed);
    }
}

TEST(Lifecycle, FailedStartIsReported) {
    FakeRuntime rt;
    // A failed start still completes the run; only started reports the failure.
    rt.startResult = false;
    FakeContext ctx;
    auto res = DaemonController::runLifecycle(request(Action::Restart, true, 0), rt, ctx);
    EXPECT_TRUE(res.completed);
    EXPECT_FALSE(res.started);
}

TEST(Lifecycle, CancelDuringWaitDeletesNothing) {
    FakeRuntime rt;
    FakeContext ctx;
    // Cancelling after the third of thirty waits means deleteChainData is never reached, so the
    // count stays 0.
    ctx.cancelAfterSleeps = 3;
    auto res = DaemonController::runLifecycle(request(Action::DeleteBlockchain, true, 3000), rt, ctx);
    EXPECT_EQ(rt.calls, Calls{"stop"});
    EXPECT_EQ(ctx.sleeps, 3);
    EXPECT_TRUE(res.cancelled);
    EXPECT_TRUE(res.stopped);
    EXPECT_FALSE(res.completed || res.started);
    EXPECT_EQ(res.removedCount, 0);
}

TEST(Lifecycle, CancelRightAfterStopSkipsTheWait) {
    FakeRuntime rt;
    FakeContext ctx;
    // shuttingDown counts as cancellation and is checked right after the stop, before any sleep.
    ctx.shuttingDown = true;
    auto res = DaemonController::runLifecycle(request(Action::Rescan, true, 3000), rt, ctx);
    EXPECT_EQ(rt.calls, Calls{"stop"});
    EXPECT_EQ(ctx.sleeps, 0);
    EXPECT_TRUE(res.cancelled && res.stopped);
}

TEST(Lifecycle, CancelAfterDeleteKeepsTheCount) {
    FakeRuntime rt;
    FakeContext ctx;
    // Cancelling from inside deleteChainData ends the run before the cursor reset, yet the 7
    // removed entries are still reported.
    rt.onDelete = [&ctx] { ctx.cancelled = true; };
    auto res = DaemonController::runLifecycle(request(Action::DeleteBlockchain, true, 0), rt, ctx);
    EXPECT_EQ(rt.calls, (Calls{"stop", "delete"}));
    EXPECT_TRUE(res.cancelled && res.stopped);
    EXPECT_EQ(res.removedCount, 7);
}

TEST(Lifecycle, ShutdownDuringStartEndsCancelled) {
    FakeContext ctx;
    // Shutdown is raised during startDaemon, so started is true while the run ends cancelled
    // rather than completed.
    struct StartingRuntime : FakeRuntime {
        FakeContext* ctx = nullptr;
        bool startDaemon() override {
            ctx->shuttingDown = true;
            return FakeRuntime::startDaemon();
        }
    } starting;
    starting.ctx = &ctx;
    auto res = DaemonController::runLifecycle(request(Action::Restart, true, 0), starting, ctx);
    EXPECT_TRUE(res.cancelled);
    EXPECT_FALSE(res.completed);
    EXPECT_TRUE(res.started && res.stopped);
}

TEST(Lifecycle, StopForBootstrap) {
    {
        FakeRuntime rt;
        ImmediateLifecycleTaskContext ctx;
        // StopForBootstrap on a node that was not running completes without any runtime call.
        auto res = DaemonController::runLifecycle(request(Action::StopForBootstrap, false, 0), rt, ctx);
        EXPECT_TRUE(res.completed);
        EXPECT_FALSE(res.stopped || res.started || res.cancelled);
        EXPECT_TRUE(rt.calls.empty());
    }
    {
        FakeRuntime rt;
        ImmediateLifecycleTaskContext ctx;
        // A running node is stopped only through stopViaRpc with the bootstrap labels; nothing is
        // started.
        auto res = DaemonController::runLifecycle(request(Action::StopForBootstrap, true, 5000), rt, ctx);
        EXPECT_TRUE(res.completed && res.stopped);
        EXPECT_FALSE(res.started);
        EXPECT_EQ(rt.calls, Calls{"rpcstop:Bootstrap daemon stop|Bootstrap"});
    }
}

TEST(Lifecycle, TaskContexts) {
    ImmediateLifecycleTaskContext immediate;
    EXPECT_FALSE(immediate.isCancelled());
    EXPECT_FALSE(immediate.isShuttingDown());
    immediate.sleepMs(100000);  // returns at once

    // The token reads its cancellation from this shared flag, so stores made after the context is
    // built are seen by isCancelled.
    auto flag = std::make_shared<std::atomic<bool>>(false);
    quorvex::util::AsyncTaskManager::Token token(flag);
    std::atomic<bool> shutting{false};
    AsyncLifecycleTaskContext ctx(&token, &shutting);
    EXPECT_FALSE(ctx.isCancelled());
    EXPECT_FALSE(ctx.isShuttingDown());
    flag->store(true);
    shutting.store(true);
    EXPECT_TRUE(ctx.isCancelled());
    EXPECT_TRUE(ctx.isShuttingDown());
    // Zero and negative durations are accepted.
    ctx.sleepMs(0);
    ctx.sleepMs(-5);

    // A default token and a null shutdown pointer both read as not cancelled and not shutting
    // down.
    quorvex::util::AsyncTaskManager::Token empty;
    AsyncLifecycleTaskContext none(&empty, nullptr);
    EXPECT_FALSE(none.isCancelled());
    EXPECT_FALSE(none.isShuttingDown());
}
