#pragma once
// One background thread that runs posted node tasks in order; each task
// returns a callback that the main thread runs when it drains the worker.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvex::rpc {

class RPCWorker {
public:
    // Runs on the main thread; empty when the task has nothing to report.
    using MainThreadCallback = std::function<void()>;
    // Runs on the worker thread; reports its own failures through its callback.
    using Task = std::function<MainThreadCallback()>;

    RPCWorker() = default;
    ~RPCWorker();
    RPCWorker(const RPCWorker&) = delete;
    RPCWorker& operator=(const RPCWorker&) = delete;

    // Owner only. Does nothing while running.
    void start();
    // Accepted in every state; the argument is left empty.
    void post(Task&& task);
    // Owner only: the worker finishes its queue, then ends; returns at once.
    void requestStop();
    // Owner only, never from a task: finishes the queue, joins the thread and
    // discards tasks posted after the worker ended. Callbacks stay queued.
    void stop();

    // Main thread: runs the queued callbacks; returns how many ran (also those
    // that threw). Callbacks queued meanwhile wait for the next drain.
    std::size_t drainResults();

    // Owner only: started and not asked to stop.
    bool isRunning() const { return running_; }

    bool hasPendingResults() const;
    std::size_t pendingTaskCount() const;
    std::size_t pendingResultCount() const;

private:
    void run();

    std::thread thread_;
    bool running_ = false;
    mutable std::mutex taskMutex_;
    std::condition_variable taskSignal_;
    std::deque<Task> tasks_;
    mutable std::mutex callbackMutex_;
    std::deque<MainThreadCallback> callbacks_;
};

} // namespace quorvex::rpc
