// The mining-control worker: one thread, tasks in posting order, a stop that
// drops what is queued, and no way to leave the thread joinable at teardown.
#include "app/app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

// What the tasks did, in order, from whichever thread ran them.
class Journal {
public:
    void add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(entry);
        threads_.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> entries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
    std::vector<std::thread::id> threads_;
};

TEST(MiningControl, TasksRunInOrderOneAtATimeOnOneThread) {
    App app;
    Journal journal;
    std::latch firstRunning(1);
    std::latch releaseFirst(1);
    std::latch allDone(1);
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};

    auto enter = [&] {
        if (running.fetch_add(1) != 0) overlapped = true;
    };
    auto leave = [&] { running.fetch_sub(1); };

    EXPECT_FALSE(app.isMiningControlThreadJoinable());
    app.postMiningControl([&] {
        enter();
        journal.add("start");
        firstRunning.count_down();
        releaseFirst.wait();
        leave();
    });
    EXPECT_TRUE(app.isMiningControlThreadJoinable());
    firstRunning.wait();
    // Queued behind a running task: must wait for it, never run beside it.
    app.postMiningControl([&] {
        enter();
        journal.add("stop");
        leave();
    });
    app.postMiningControl([&] {
        journal.add("third");
        allDone.count_down();
    });
    releaseFirst.count_down();
    allDone.wait();

    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"start", "stop", "third"}));
    EXPECT_FALSE(overlapped.load());
    const auto threads = journal.threads();
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[0], threads[1]);
    EXPECT_EQ(threads[1], threads[2]);

    app.stopMiningControlWorker();
    EXPECT_FALSE(app.isMiningControlThreadJoinable());
}

TEST(MiningControl, TaskMayPostAFollowUp) {
    App app;
    Journal journal;
    std::latch done(1);
    app.postMiningControl([&] {
        app.postMiningControl([&] {
            journal.add("follow-up");
            done.count_down();
        });
        journal.add("first");
    });
    done.wait();
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"first", "follow-up"}));
}

TEST(MiningControl, StopBeforeAnyPostStartsNothing) {
    App app;
    app.stopMiningControlWorker();
    std::atomic<bool> ran{false};
    app.postMiningControl([&] { ran = true; });
    EXPECT_FALSE(app.isMiningControlThreadJoinable());
    app.stopMiningControlWorker();  // a second stop only sets the flag again
    EXPECT_FALSE(app.isMiningControlThreadJoinable());
    EXPECT_FALSE(ran.load());
}

TEST(MiningControl, StopWaitsForTheRunningTaskAndDropsTheQueue) {
    App app;
    Journal journal;
    std::latch firstRunning(1);
    std::latch releaseFirst(1);
    std::atomic<int> droppedDestroyed{0};

    // Counts how many queued tasks were destroyed without running.
    struct Marker {
        std::atomic<int>* counter;
        bool ran = false;
        ~Marker() {
            if (!ran) counter->fetch_add(1);
        }
    };

    app.postMiningControl([&] {
        firstRunning.count_down();
        releaseFirst.wait();
        journal.add("running task finished");
    });
    firstRunning.wait();
    for (int i = 0; i < 2; ++i) {
        auto marker = std::shared_ptr<Marker>(new Marker{&droppedDestroyed});
        app.postMiningControl([&journal, marker] {
            marker->ran = true;
            journal.add("queued task ran");
        });
    }

    std::thread stopper([&] { app.stopMiningControlWorker(); });
    // The stop flag and the hand-over of the thread happen together: once the
    // App no longer holds a joinable thread, the stop is under way.
    while (app.isMiningControlThreadJoinable()) std::this_thread::yield();
    releaseFirst.count_down();
    stopper.join();

    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"running task finished"}));
    EXPECT_EQ(droppedDestroyed.load(), 2);

    std::atomic<bool> late{false};
    app.postMiningControl([&] { late = true; });
    app.stopMiningControlWorker();
    EXPECT_FALSE(late.load());
    EXPECT_FALSE(app.isMiningControlThreadJoinable());
}

TEST(MiningControl, TaskThatStopsTheWorker) {
    App app;
    Journal journal;
    std::latch stopped(1);
    app.postMiningControl([&] {
        app.stopMiningControlWorker();
        journal.add("stopped from inside");
        stopped.count_down();
    });
    app.postMiningControl([&] { journal.add("must not run"); });
    stopped.wait();
    app.stopMiningControlWorker();  // joins the thread the task could not join
    EXPECT_FALSE(app.isMiningControlThreadJoinable());
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"stopped from inside"}));
}

TEST(MiningControl, ThrowingTaskDoesNotEndTheWorker) {
    App app;
    Journal journal;
    std::latch done(1);
    app.postMiningControl([] { throw std::runtime_error("miner would not start"); });
    app.postMiningControl([] { throw 7; });
    app.postMiningControl([&] {
        journal.add("after the failures");
        done.count_down();
    });
    app.postMiningControl(std::function<void()>());  // nothing to run: ignored
    done.wait();
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"after the failures"}));
}

TEST(MiningControl, DestroyingTheAppStopsTheWorker) {
    Journal journal;
    std::latch firstRunning(1);
    std::atomic<bool> queuedRan{false};
    {
        App app;
        app.postMiningControl([&] {
            firstRunning.count_down();
            journal.add("running");
        });
        firstRunning.wait();
        app.postMiningControl([&] { queuedRan = true; });
        // No explicit stop: the destructor must join, not leave a joinable thread.
    }
    EXPECT_EQ(journal.entries().front(), "running");
}

TEST(MiningControl, FailedStartUpUnwindsCleanly) {
    // A start-up that throws after the worker began: unwinding the App must
    // stop and join the worker rather than end the process.
    std::latch running(1);
    std::latch release(1);
    std::thread releaser;
    bool caught = false;
    try {
        App app;
        app.postMiningControl([&] {
            running.count_down();
            release.wait();
        });
        running.wait();
        // Let the task finish while the destructor waits for it.
        releaser = std::thread([&] { release.count_down(); });
        throw std::runtime_error("start-up failed");
    } catch (const std::runtime_error&) {
        caught = true;
    }
    releaser.join();
    EXPECT_TRUE(caught);
}

} // namespace
} // namespace quorvex
