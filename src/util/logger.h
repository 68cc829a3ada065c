#pragma once
// The program's one log: time-stamped lines to quorvex-debug.log and standard
// output, the bare message to an optional sink (the console page).
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::util {

class Logger {
public:
    static Logger& instance();

    // Opens (appending) the debug log at path, rolling a file above 10 MiB over
    // to path + ".1" first. Returns whether the file is open.
    bool init(const std::string& path);

    void log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void writeLine(const std::string& message);

    // Replaces the sink; an empty function removes it. The sink runs under the
    // logger's lock and must not log.
    void setSink(std::function<void(const std::string&)> sink);
    // Listeners get every message like the sink, after it and under the same
    // lock, and never replace each other: the console's mirror is one, so a
    // sink set by a test still sees the log. removeListener waits for a call
    // in flight; an unknown id does nothing.
    int addListener(std::function<void(const std::string&)> listener);
    void removeListener(int id);

    // Read by callers before they write detailed lines; never by the logger.
    bool verbose = false;

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    static constexpr unsigned long long kRolloverBytes = 10ULL * 1024 * 1024;
    static constexpr std::size_t kBufferSize = 4096;

    // "%Y-%m-%d %H:%M:%S.mmm" for a point in time (local time).
    static std::string timestamp(long long secondsSinceEpoch, int millis);
    // A message as its one line of the log: line ends at its end dropped,
    // line breaks inside written as "\n".
    static std::string oneLine(const std::string& message);

private:
    Logger() = default;
    ~Logger();
    void printToStdout(const std::string& line);

    std::ofstream file_;
    std::mutex lock_;
    bool fileOpen_ = false;
    std::function<void(const std::string&)> sink_;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> listeners_;
    int nextListenerId_ = 1;
};

} // namespace quorvex::util

// Shorthand used across the program.
#define QLOG(...) ::quorvex::util::Logger::instance().log(__VA_ARGS__)
