#pragma once
// Runs the program's long jobs, one thread each, keyed by a free-text name.
// Tasks report through their owner's state, never through the runner.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::util {

class AsyncTaskManager {
public:
    // What a task sees: its shared cancel flag. A token without a flag is never cancelled.
    class Token {
    public:
        Token() = default;
        explicit Token(std::shared_ptr<std::atomic<bool>> flag) : cancelled_(std::move(flag)) {}
        bool isCancelled() const { return cancelled_ && cancelled_->load(std::memory_order_acquire); }

    private:
        std::shared_ptr<std::atomic<bool>> cancelled_;
    };

    AsyncTaskManager() = default;
    ~AsyncTaskManager();
    AsyncTaskManager(const AsyncTaskManager&) = delete;
    AsyncTaskManager& operator=(const AsyncTaskManager&) = delete;

    // Starts fn on a new thread under name, after waiting (without cancelling)
    // for any task of the same name. An empty fn is ignored.
    void submit(std::string name, std::function<void(const Token&)> fn);
    // True while a listed task of exactly that name has not finished.
    bool isRunning(const std::string& name);
    // Removes and joins every finished task.
    void reapFinished();
    // Removes every task of that name and waits for it; sets no cancel flag.
    void join(const std::string& name);
    // Sets every listed task's cancel flag; does not wait.
    void cancelAll();
    // Removes all tasks and waits for every thread; sets no cancel flag.
    void joinAll();

private:
    struct Task {
        std::string name;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };

    static void joinAndDrop(std::vector<Task>& taken);

    std::mutex lock_;
    std::vector<Task> tasks_;
};

} // namespace quorvex::util
