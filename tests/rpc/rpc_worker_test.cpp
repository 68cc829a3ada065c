// The RPC worker: task order, callback hand-over, stop and drain rules.
#include "rpc/rpc_worker.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::rpc {
namespace {

using quorvex::test::LogCapture;
using Callback = RPCWorker::MainThreadCallback;

// A trail of labels, appended from any thread.
class Trail {
public:
    // Locks so that tasks on the worker and callbacks on the test thread can append at once.
    void add(const std::string& s) {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(s);
    }
    // Returns a copy taken under the lock, so callers compare a snapshot while other threads may
    // still add.
    std::vector<std::string> items() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_;
    }

private:
    // mutable so the const items() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> items_;
};

// The task records "task <name>" and returns a callback that records "callback <name>". trail is
// captured by reference and must outlive every queued task and callback. name is copied.
RPCWorker::Task recordingTask(Trail& trail, const std::string& name) {
    return [&trail, name]() -> Callback {
        trail.add("task " + name);
        return [&trail, name] { trail.add("callback " + name); };
    };
}

// Blocks the worker until the returned promise is set; latch counts the entry.
RPCWorker::Task gateTask(std::latch& entered, std::shared_future<void> gate) {
    // Counts down first, so the test knows the worker is inside this task, then blocks until the
    // gate is set. It returns nullptr, so no callback is queued.
    return [&entered, gate]() -> Callback {
        entered.count_down();
        gate.wait();
        return nullptr;
    };
}

// Three tasks posted before start wait in the queue, and stop runs them all. Their callbacks are
// held as pending results until drainResults runs them in posting order and returns 3.
TEST(RpcWorker, TasksPostedBeforeStartRunInOrderAndCallbacksFollow) {
    Trail trail;
    RPCWorker worker;
    for (const char* name : {"a", "b", "c"}) worker.post(recordingTask(trail, name));
    EXPECT_EQ(worker.pendingTaskCount(), 3u);
    worker.start();
    worker.stop();  // runs the whole queue first
    EXPECT_EQ(trail.items(), (std::vector<std::string>{"task a", "task b", "task c"}));
    EXPECT_EQ(worker.pendingResultCount(), 3u);
    EXPECT_TRUE(worker.hasPendingResults());
    EXPECT_EQ(worker.drainResults(), 3u);
    EXPECT_EQ(trail.items(), (std::vector<std::string>{"task a", "task b", "task c", "callback a", "callback b",
                                                       "callback c"}));
    EXPECT_FALSE(worker.hasPendingResults());
}

// post takes the task by rvalue, and the moved-from function must be empty afterwards.
TEST(RpcWorker, PostLeavesTheArgumentEmpty) {
    RPCWorker worker;
    RPCWorker::Task task = [] { return Callback(); };
    worker.post(std::move(task));
    EXPECT_FALSE(task);
}

// An empty Task is skipped and a nullptr callback is not queued, so only "after" leaves a result:
// one pending, and a second drain returns 0. Neither case writes a "[RPCWorker]" log line.
TEST(RpcWorker, EmptyTaskAndEmptyCallbackLeaveNoTrace) {
    Trail trail;
    LogCapture log;
    RPCWorker worker;
    worker.post(RPCWorker::Task());
    worker.post([&trail]() -> Callback {
        trail.add("nothing to report");
        return nullptr;
    });
    worker.post(recordingTask(trail, "after"));
    worker.start();
    worker.stop();
    EXPECT_EQ(trail.items(), (std::vector<std::string>{"nothing to report", "task after"}));
    EXPECT_EQ(worker.pendingResultCount(), 1u);
    EXPECT_EQ(worker.drainResults(), 1u);
    EXPECT_EQ(worker.drainResults(), 0u);
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("[RPCWorker]"), std::string::npos) << line;
}

// A throwing task is logged, with what() for std::exception and "unknown exception" otherwise, and
// queues no callback. The worker goes on to "next".
TEST(RpcWorker, ThrowingTaskIsLoggedAndTheNextOneRuns) {
    Trail trail;
    LogCapture log;
    RPCWorker worker;
    worker.start();
    worker.post([]() -> Callback { throw std::runtime_error("node unreachable"); });
    worker.post([]() -> Callback { throw 7; });
    worker.post(recordingTask(trail, "next"));
    worker.stop();
    EXPECT_EQ(trail.items(), (std::vector<std::string>{"task next"}));
    EXPECT_EQ(worker.pendingResultCount(), 1u);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[RPCWorker] Task threw: node unreachable"), std::string::npos);
    EXPECT_NE(lines[1].find("[RPCWorker] Task threw unknown exception"), std::string::npos);
}

// A throwing callback is logged, and the drain carries on. The count of 3 includes the two
// callbacks that threw.
TEST(RpcWorker, ThrowingCallbackDoesNotStopTheDrain) {
    Trail trail;
    LogCapture log;
    RPCWorker worker;
    worker.post([]() -> Callback { return [] { throw std::runtime_error("bad state"); }; });
    worker.post([]() -> Callback { return [] { throw 42; }; });
    worker.post(recordingTask(trail, "last"));
    worker.start();
    worker.stop();
    EXPECT_EQ(worker.drainResults(), 3u);
    EXPECT_EQ(trail.items(), (std::vector<std::string>{"task last", "callback last"}));
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[RPCWorker] Main-thread callback threw: bad state"), std::string::npos);
    EXPECT_NE(lines[1].find("[RPCWorker] Main-thread callback threw unknown exception"), std::string::npos);
}

TEST(RpcWorker, RunningTaskIsNotCounted) {
    std::latch entered(1);
    std::promise<void> gate;
    RPCWorker worker;
    worker.start();
    worker.post(gateTask(entered, gate.get_future().share()));
    // Once entered is counted down, the worker has taken the gate task off the queue, so
    // pendingTaskCount no longer includes it.
    entered.wait();
    EXPECT_EQ(worker.pendingTaskCount(), 0u);
    worker.post([] { return Callback(); });
    EXPECT_EQ(worker.pendingTaskCount(), 1u);
    // The gate is opened before stop, because stop waits for the queue to finish and the gate task
    // would otherwise block forever.
    gate.set_value();
    worker.stop();
    EXPECT_EQ(worker.pendingTaskCount(), 0u);
}

// requestStop does not drop queued tasks. With the worker held in the gate task, b, c and the
// later d all stay queued and all run.
TEST(RpcWorker, RequestStopFinishesTheQueue) {
    Trail trail;
    std::latch entered(1);
    std::promise<void> gate;
    RPCWorker worker;
    worker.start();
    worker.post(gateTask(entered, gate.get_future().share()));
    entered.wait();
    worker.post(recordingTask(trail, "b"));
    worker.post(recordingTask(trail, "c"));
    worker.requestStop();
    worker.post(recordingTask(trail, "d"));  // the worker hasn't found its queue empty yet
    gate.set_value();
    worker.stop();
    EXPECT_EQ(trail.items(), (std::vector<std::string>{"task b", "task c", "task d"}));
    EXPECT_EQ(worker.drainResults(), 3u);
}

// stop on a worker that never started does nothing. A task posted after stop waits without running
// until start gives it a thread again.
TEST(RpcWorker, StoppedWorkerKeepsPostedTasksUntilRestarted) {
    Trail trail;
    RPCWorker worker;
    worker.stop();  // never started: nothing happens
    worker.start();
    worker.stop();
    worker.post(recordingTask(trail, "late"));
    worker.stop();  // no thread: returns at once, the task stays
    EXPECT_EQ(worker.pendingTaskCount(), 1u);
    EXPECT_TRUE(trail.items().empty());
    worker.start();
    worker.stop();
    EXPECT_EQ(trail.items(), (std::vector<std::string>{"task late"}));
}

// token is copied into the task and its callback. watch shows when the last copy is gone.
TEST(RpcWorker, DestructionDropsQueuedTasksAndCallbacksUnrun) {
    Trail trail;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    {
        RPCWorker worker;
        worker.post([&trail, token]() -> Callback {
            trail.add("task ran");
            return [&trail, token] { trail.add("callback ran"); };
        });
        worker.start();
        worker.stop();
        worker.post([&trail, token]() -> Callback {
            trail.add("late task ran");
            return nullptr;
        });
        // After stop, the first callback is still pending and the late task is still queued. Each
        // holds a copy, so watch stays alive.
        token.reset();
        EXPECT_FALSE(watch.expired());  // held by the queued callback and task
    }
    // Leaving scope destroyed both without running them: the trail has neither "callback ran" nor
    // "late task ran".
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(trail.items(), (std::vector<std::string>{"task ran"}));
}

// A callback that posts work during a drain must not be blocked by the drain, and a callback
// queued mid-drain is left for the next drain.
TEST(RpcWorker, CallbackQueuedDuringADrainWaitsForTheNext) {
    Trail trail;
    RPCWorker worker;
    worker.start();
    std::latch firstQueued(1);
    worker.post([&]() -> Callback {
        return [&] {
            trail.add("first callback");
            // Posted from a callback: runs on the worker while this drain is on.
            std::latch queued(1);
            worker.post(recordingTask(trail, "second"));
            // Tasks run in posting order, so when this marker counts down, "second" has run and
            // queued its callback.
            worker.post([&queued]() -> Callback {
                queued.count_down();  // tasks run in order: "second" is queued by now
                return nullptr;
            });
            queued.wait();
        };
    });
    // This marker runs after the first task has returned its callback, so the first drain below
    // finds it queued.
    worker.post([&firstQueued]() -> Callback {
        firstQueued.count_down();
        return nullptr;
    });
    firstQueued.wait();
    // That drain returns 1: "callback second" was queued while it ran and is not included.
    EXPECT_EQ(worker.drainResults(), 1u);
    EXPECT_EQ(worker.pendingResultCount(), 1u);
    EXPECT_EQ(worker.drainResults(), 1u);
    worker.stop();
    EXPECT_EQ(trail.items(),
              (std::vector<std::string>{"first callback", "task second", "callback second"}));
}

// Four threads post 50 tasks each. Each thread's tasks must run in its own order, whatever the
// interleaving between threads.
TEST(RpcWorker, PostFromManyThreadsKeepsEachThreadsOrder) {
    constexpr int kThreads = 4, kPerThread = 50;
    std::mutex m;
    std::vector<std::vector<int>> seen(kThreads);
    RPCWorker worker;
    worker.start();
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                worker.post([&, t, i]() -> Callback {
                    // m guards seen. The test reads seen only after stop.
                    std::lock_guard<std::mutex> lock(m);
                    seen[t].push_back(i);
                    return nullptr;
                });
        });
    // Joining every poster before stop ensures all 200 tasks are queued when stop drains the
    // queue.
    for (auto& p : posters) p.join();
    worker.stop();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(seen[t][i], i);
    }
}

} // namespace
} // namespace quorvex::rpc
