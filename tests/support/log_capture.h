#pragma once
// Records every log message while it lives. Worker threads log too, so every
// read takes the lock.
#include "util/logger.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace quorvex::test {

class LogCapture {
public:
    LogCapture() {
        util::Logger::instance().setSink([this](const std::string& m) {
            std::lock_guard<std::mutex> g(lock_);
            lines_.push_back(m);
        });
    }
    ~LogCapture() { util::Logger::instance().setSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> g(lock_);
        return lines_;
    }
    // How many messages equal line exactly.
    int count(const std::string& line) const {
        std::lock_guard<std::mutex> g(lock_);
        return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
    }
    bool has(const std::string& line) const { return count(line) > 0; }
    bool hasPrefix(const std::string& prefix) const {
        return any([&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    // True when some message holds text anywhere.
    bool containsText(const std::string& text) const {
        return any([&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    void clear() {
        std::lock_guard<std::mutex> g(lock_);
        lines_.clear();
    }

private:
    template <typename Pred>
    bool any(Pred pred) const {
        std::lock_guard<std::mutex> g(lock_);
        return std::any_of(lines_.begin(), lines_.end(), pred);
    }

    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

} // namespace quorvex::test
