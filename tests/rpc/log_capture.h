#pragma once
// Collects the program log's lines while it lives; the worker thread logs
// too, so every read takes the lock.
#include "util/logger.h"

#include <mutex>
#include <string>
#include <vector>

namespace quorvex::rpc::test {

class LogCapture {
public:
    LogCapture() {
        util::Logger::instance().setSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogCapture() { util::Logger::instance().setSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True when some line holds text anywhere.
    bool contains(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace quorvex::rpc::test
