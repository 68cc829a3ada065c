// Background task runner: waits, cancels, exceptions and reaping. Every
// ordering is driven by latches; nothing waits on the clock.
#include "util/async_task_manager.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using quorvex::util::AsyncTaskManager;

namespace {

// Spins with yield, not sleep, until isRunning reports false for name. The tests rely on isRunning
// turning false as soon as the body returns, before any reap. It never returns if the task never
// ends.
void waitUntilFinished(AsyncTaskManager& mgr, const std::string& name) {
    while (mgr.isRunning(name)) std::this_thread::yield();
}

} // namespace

TEST(AsyncTaskManager, DefaultTokenIsNeverCancelled) {
    AsyncTaskManager::Token token;
    EXPECT_FALSE(token.isCancelled());
}

TEST(AsyncTaskManager, EmptyFunctionStartsNothing) {
    AsyncTaskManager mgr;
    // An empty std::function registers no task, so nothing is reported running and joinAll has
    // nothing to wait for.
    mgr.submit("x", {});
    EXPECT_FALSE(mgr.isRunning("x"));
    mgr.joinAll();
}

TEST(AsyncTaskManager, RunsTaskAndReportsRunningUntilItReturns) {
    AsyncTaskManager mgr;
    // started tells the test the body has begun; gate holds the body there, so isRunning is
    // checked while the task is certainly alive.
    std::latch started(1), gate(1);
    std::atomic<bool> ran{false};
    mgr.submit("job", [&](const AsyncTaskManager::Token&) {
        started.count_down();
        gate.wait();
        ran = true;
    });
    started.wait();
    EXPECT_TRUE(mgr.isRunning("job"));
    EXPECT_FALSE(mgr.isRunning("other"));
    gate.count_down();
    // Returned but not reaped yet: no longer running.
    waitUntilFinished(mgr, "job");
    EXPECT_TRUE(ran);
    // Reaping a task that has already returned leaves isRunning false.
    mgr.reapFinished();
    EXPECT_FALSE(mgr.isRunning("job"));
}

TEST(AsyncTaskManager, SameNameSubmitWaitsForRunningTaskWithoutCancellingIt) {
    AsyncTaskManager mgr;
    std::latch started(1), gate(1), secondDone(1);
    // firstSawCancel starts true, so the check below fails unless the first task really ran and
    // stored false.
    std::atomic<bool> firstReturned{false}, firstSawCancel{true}, secondSawFirstDone{false};

    mgr.submit("x", [&](const AsyncTaskManager::Token& t) {
        started.count_down();
        gate.wait();
        firstSawCancel = t.isCancelled();
        firstReturned = true;
    });
    started.wait();

    // The second submit runs on its own thread because a same-name submit blocks until the running
    // task ends. On the test thread it would wait for ever, since gate is only opened afterwards.
    std::thread submitter([&] {
        mgr.submit("x", [&](const AsyncTaskManager::Token&) {
            secondSawFirstDone = firstReturned.load();
            secondDone.count_down();
        });
    });
    gate.count_down();
    submitter.join();
    secondDone.wait();

    EXPECT_FALSE(firstSawCancel);
    // The second body ran only after the first one had returned.
    EXPECT_TRUE(secondSawFirstDone);
    mgr.join("x");
    EXPECT_FALSE(mgr.isRunning("x"));
}

TEST(AsyncTaskManager, ExceptionsAreLoggedWithTheTaskName) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::string expected;
    };
    // The first case throws a std::exception, whose what() text is logged. The second throws an
    // int, which is logged as an unknown exception.
    const std::vector<Case> cases = {
        {"x", [] { throw std::runtime_error("boom"); }, "[AsyncTask:x] failed: boom\n"},
        {"y", [] { throw 42; }, "[AsyncTask:y] failed with unknown exception\n"},
    };
    for (const auto& c : cases) {
        quorvex::test::LogCapture capture;
        AsyncTaskManager mgr;
        mgr.submit(c.name, [&](const AsyncTaskManager::Token&) { c.thrower(); });
        waitUntilFinished(mgr, c.name);
        mgr.reapFinished();
        EXPECT_FALSE(mgr.isRunning(c.name));
        auto lines = capture.lines();
        // Matches a whole captured line, trailing newline included.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected), lines.end()) << c.expected;
    }
}

TEST(AsyncTaskManager, CancelAllSetsFlagsButTasksRunUntilTheyReturn) {
    AsyncTaskManager mgr;
    std::latch started(2), gate(1);
    std::atomic<int> sawCancel{0};
    for (const char* name : {"a", "b"}) {
        mgr.submit(name, [&](const AsyncTaskManager::Token& t) {
            started.count_down();
            gate.wait();
            if (t.isCancelled()) ++sawCancel;
        });
    }
    started.wait();
    // cancelAll only sets the tokens. Both tasks stay running while blocked on gate, and each sees
    // the flag once gate opens, which gives the count of 2.
    mgr.cancelAll();
    EXPECT_TRUE(mgr.isRunning("a"));
    EXPECT_TRUE(mgr.isRunning("b"));
    gate.count_down();
    mgr.joinAll();
    EXPECT_EQ(sawCancel, 2);
    EXPECT_FALSE(mgr.isRunning("a"));
}

TEST(AsyncTaskManager, JoinAllWaitsWithoutCancelling) {
    AsyncTaskManager mgr;
    std::latch started(2), gate(1);
    std::atomic<int> ended{0}, sawCancel{0};
    for (const char* name : {"a", "b"}) {
        mgr.submit(name, [&](const AsyncTaskManager::Token& t) {
            started.count_down();
            gate.wait();
            if (t.isCancelled()) ++sawCancel;
            ++ended;
        });
    }
    started.wait();
    // The gate is opened from another thread, so the test thread's joinAll is what waits for both
    // tasks to end.
    std::thread releaser([&] { gate.count_down(); });
    mgr.joinAll();
    releaser.join();
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(sawCancel, 0);
}

TEST(AsyncTaskManager, NamesAreCaseSensitive) {
    AsyncTaskManager mgr;
    std::latch started(2), gate(1);
    auto body = [&](const AsyncTaskManager::Token&) {
        started.count_down();
        gate.wait();
    };
    mgr.submit("Rescan", body);
    // Would block for ever if the names were taken as equal.
    mgr.submit("rescan", body);
    // Reaches zero only if both tasks started side by side.
    started.wait();
    EXPECT_TRUE(mgr.isRunning("Rescan"));
    EXPECT_TRUE(mgr.isRunning("rescan"));
    gate.count_down();
    mgr.joinAll();
}

TEST(AsyncTaskManager, JoinWaitsForOnlyThatName) {
    AsyncTaskManager mgr;
    std::latch started(2), gateA(1), gateB(1);
    std::atomic<bool> aEnded{false};
    mgr.submit("a", [&](const AsyncTaskManager::Token&) {
        started.count_down();
        gateA.wait();
        aEnded = true;
    });
    mgr.submit("b", [&](const AsyncTaskManager::Token&) {
        started.count_down();
        gateB.wait();
    });
    started.wait();
    gateA.count_down();
    // Returns once "a" has ended, while "b" is still blocked on gateB.
    mgr.join("a");
    EXPECT_TRUE(aEnded);
    EXPECT_TRUE(mgr.isRunning("b"));
    gateB.count_down();
    mgr.joinAll();
}

TEST(AsyncTaskManager, DestructorCancelsAndJoinsRunningTasks) {
    std::latch started(3);
    std::atomic<int> ended{0};
    {
        AsyncTaskManager mgr;
        for (const char* name : {"a", "b", "c"}) {
            // The body spins until its token is cancelled. Leaving the scope therefore finishes
            // only if the destructor cancels every task and waits for it, which ended == 3
            // confirms.
            mgr.submit(name, [&](const AsyncTaskManager::Token& t) {
                started.count_down();
                while (!t.isCancelled()) std::this_thread::yield();
                ++ended;
            });
        }
        started.wait();
    }
    EXPECT_EQ(ended, 3);
}

TEST(AsyncTaskManager, ManySubmitsAndReapsFromTheOwnerThread) {
    AsyncTaskManager mgr;
    std::atomic<int> runs{0};
    for (int i = 0; i < 200; ++i) {
        // 200 submits over the four names job0 to job3, interleaved with reaps and queries on one
        // thread. A submit may wait for the earlier task of its name. runs == 200 shows no task
        // was cancelled or dropped.
        mgr.submit("job" + std::to_string(i % 4), [&](const AsyncTaskManager::Token& t) {
            if (!t.isCancelled()) ++runs;
        });
        mgr.reapFinished();
        (void)mgr.isRunning("job0");
    }
    mgr.joinAll();
    EXPECT_EQ(runs, 200);
}
