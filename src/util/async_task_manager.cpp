/*
 * Keeps a list of named threads, each with a shared cancel flag and a done flag that its thread
 * sets when the body returns or throws. submit reaps finished threads and waits for any same-named
 * task before it starts the new one. join, joinAll and reapFinished take tasks out under lock_ and
 * join them after releasing it, so a waiting caller does not hold the lock other calls need.
 * Cancellation is cooperative: cancelAll only sets flags that tasks read through their Token.
 */
#include "util/async_task_manager.h"

#include "util/logger.h"
#include "util/signal_stack.h"

#include <exception>

namespace quorvex::util {

// Cancels first so cooperative tasks see their flag and return, then joins; joining alone would
// wait for each task to end on its own.
AsyncTaskManager::~AsyncTaskManager() {
    cancelAll();
    joinAll();
}

// Called without lock_ held; every caller moves its tasks out of tasks_ first.
void AsyncTaskManager::joinAndDrop(std::vector<Task>& taken) {
    for (auto& task : taken)
        if (task.thread.joinable()) task.thread.join();
    taken.clear();
}

void AsyncTaskManager::submit(std::string name, std::function<void(const Token&)> fn) {
    if (!fn) return;
    reapFinished();
    join(name);

    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The lambda owns the task's name, flags and body and catches every exception, so none leaves
    // the thread and done is set whether the body returned or threw.
    std::thread thread = startThread([taskName = name, cancel, done, body = std::move(fn)]() mutable {
        const Token token(cancel);
        try {
            body(token);
        } catch (const std::exception& e) {
            QLOG("[AsyncTask:%s] failed: %s\n", taskName.c_str(), e.what());
        } catch (...) {
            QLOG("[AsyncTask:%s] failed with unknown exception\n", taskName.c_str());
        }
        // Captures of the task go with the thread, after it is marked done.
        done->store(true, std::memory_order_release);
    });

    // The thread is already running before it is listed, so isRunning does not see it until this
    // push.
    std::lock_guard<std::mutex> guard(lock_);
    tasks_.push_back(Task{std::move(name), std::move(cancel), std::move(done), std::move(thread)});
}

bool AsyncTaskManager::isRunning(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    // A task that finished but has not been reaped yet counts as not running.
    for (const auto& task : tasks_)
        if (task.name == name && !task.done->load(std::memory_order_acquire)) return true;
    return false;
}

void AsyncTaskManager::reapFinished() {
    std::vector<Task> finished;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            if (it->done->load(std::memory_order_acquire)) {
                finished.push_back(std::move(*it));
                it = tasks_.erase(it);
            } else {
                ++it;
            }
        }
    }
    joinAndDrop(finished);
}

void AsyncTaskManager::join(const std::string& name) {
    std::vector<Task> taken;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            if (it->name == name) {
                taken.push_back(std::move(*it));
                it = tasks_.erase(it);
            } else {
                ++it;
            }
        }
    }
    joinAndDrop(taken);
}

void AsyncTaskManager::cancelAll() {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& task : tasks_) task.cancel->store(true, std::memory_order_release);
}

void AsyncTaskManager::joinAll() {
    std::vector<Task> taken;
    {
        std::lock_guard<std::mutex> guard(lock_);
        taken.swap(tasks_);
    }
    joinAndDrop(taken);
}

} // namespace quorvex::util
