#pragma once
// debug.log: one time-stamped line per message, flushed at once so that the
// wallet's tail sees it immediately.
#include <cstdio>
#include <mutex>
#include <string>

namespace quorvex::simnode {

class DebugLog {
public:
    ~DebugLog();
    bool open(const std::string& path, bool printToConsole);
    void line(const std::string& msg);
    template <typename... A>
    void logf(const char* fmt, A... a) {
        char buf[4096];
        std::snprintf(buf, sizeof buf, fmt, a...);
        line(buf);
    }

private:
    std::mutex mu_;
    std::FILE* f_ = nullptr;
    bool console_ = false;
};

} // namespace quorvex::simnode
