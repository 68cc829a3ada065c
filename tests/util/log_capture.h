/*
 * Points the process-wide logger's sink at a mutex-guarded list for as long as one LogCapture
 * lives, then lets a test read copies of the lines or search them for an exact line or a prefix.
 * The constructor installs the sink and the destructor sets an empty one.
 */
#pragma once
// Records every log line while it lives; the sink may be called from worker
// threads, so every read takes the lock.
#include "util/logger.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace quorvex::test {

class LogCapture {
public:
    LogCapture() {
        // The sink captures this, so a copy or move would leave it pointing at the old object;
        // that is why copying is deleted.
        util::Logger::instance().setSink([this](const std::string& m) {
            std::lock_guard<std::mutex> g(lock_);
            lines_.push_back(m);
        });
    }
    ~LogCapture() { util::Logger::instance().setSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> g(lock_);
        return lines_;
    }
    int count(const std::string& line) {
        std::lock_guard<std::mutex> g(lock_);
        return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
    }
    bool has(const std::string& line) { return count(line) > 0; }
    // rfind(prefix, 0) == 0 is a starts-with test that never searches past position 0.
    bool hasPrefix(const std::string& prefix) {
        std::lock_guard<std::mutex> g(lock_);
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    void clear() {
        std::lock_guard<std::mutex> g(lock_);
        lines_.clear();
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

} // namespace quorvex::test
