/*
 * Runs posted tasks one at a time, in posting order, on a single background thread, and moves each
 * task's non-empty returned callback into a second queue that the main thread empties with
 * drainResults. The task queue and the running flag are guarded by taskMutex_, and taskSignal_
 * wakes the worker. The callback queue has its own mutex, so draining never waits on a running
 * task. The destructor stops and joins the thread before it clears the callback queue, so no task
 * can still be adding to it.
 */
#include "rpc/rpc_worker.h"

#include "util/logger.h"
#include "util/signal_stack.h"

#include <exception>
#include <utility>

namespace quorvex::rpc {

RPCWorker::~RPCWorker() {
    stop();
    std::deque<MainThreadCallback> dropped;
    {
        std::lock_guard<std::mutex> lock(callbackMutex_);
        // Swapping into a local lets the dropped callbacks, and whatever they capture, be
        // destroyed after the lock is released.
        dropped.swap(callbacks_);
    }
}

void RPCWorker::start() {
    if (running_) return;
    running_ = true;
    thread_ = util::startThread([this] { run(); });
}

void RPCWorker::post(Task&& task) {
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        tasks_.push_back(std::move(task));
        task = nullptr;
    }
    taskSignal_.notify_one();
}

void RPCWorker::requestStop() {
    if (!running_) return;
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        // The flag changes under the same mutex the worker waits on, so the change cannot fall
        // between the worker's predicate check and its sleep.
        running_ = false;
    }
    taskSignal_.notify_one();
}

void RPCWorker::stop() {
    // A second stop, or a stop before start, returns here.
    if (!running_ && !thread_.joinable()) return;
    if (running_) {
        {
            std::lock_guard<std::mutex> lock(taskMutex_);
            running_ = false;
        }
        taskSignal_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    // Tasks that arrived after the worker found its queue empty are dropped;
    // destroy them outside the lock, their captures may do anything.
    std::deque<Task> leftover;
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        leftover.swap(tasks_);
    }
}

void RPCWorker::run() {
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(taskMutex_);
            // After running_ turns false, the worker keeps taking tasks until the queue is empty,
            // and only then returns.
            taskSignal_.wait(lock, [this] { return !running_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // An empty task is skipped without touching the callback queue.
        if (!task) continue;
        try {
            MainThreadCallback callback = task();
            if (callback) {
                std::lock_guard<std::mutex> lock(callbackMutex_);
                callbacks_.push_back(std::move(callback));
            }
        } catch (const std::exception& e) {
            QLOG("[RPCWorker] Task threw: %s\n", e.what());
        } catch (...) {
            // Keep serving the queue whatever the task threw.
            QLOG("[RPCWorker] Task threw unknown exception\n");
        }
    }
}

std::size_t RPCWorker::drainResults() {
    std::deque<MainThreadCallback> local;
    {
        std::lock_guard<std::mutex> lock(callbackMutex_);
        // Callbacks run after the lock is released, so the worker can keep queueing results while
        // they run.
        local.swap(callbacks_);
    }
    std::size_t count = 0;
    for (auto& callback : local) {
        // Empty entries are neither run nor counted.
        if (!callback) continue;
        ++count;
        try {
            callback();
        } catch (const std::exception& e) {
            QLOG("[RPCWorker] Main-thread callback threw: %s\n", e.what());
        } catch (...) {
            QLOG("[RPCWorker] Main-thread callback threw unknown exception\n");
        }
    }
    return count;
}

bool RPCWorker::hasPendingResults() const {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    return !callbacks_.empty();
}

std::size_t RPCWorker::pendingTaskCount() const {
    std::lock_guard<std::mutex> lock(taskMutex_);
    return tasks_.size();
}

std::size_t RPCWorker::pendingResultCount() const {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    return callbacks_.size();
}

} // namespace quorvex::rpc
