/*
 * Implements the process-wide log. log() formats into a fixed buffer and passes the text to
 * writeLine(). Under one mutex, writeLine() stamps the time and flattens the text to a single
 * line. It appends that line to the file and prints it, then hands the bare message to the sink
 * and to each listener. A thread-local flag reroutes any logging done inside those callbacks to
 * standard output only. setSink, addListener and removeListener take the same mutex, so each of
 * them waits for a line that is being written.
 */
#include "util/logger.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::util {

namespace {
// Set while this thread is inside the sink, so a sink that logs by mistake
// cannot deadlock on the non-recursive lock.
thread_local bool tInSink = false;
}

Logger& Logger::instance() {
    // The object is never deleted, so ~Logger never runs through this path.
    static Logger* logger = new Logger();  // lives until the process ends
    return *logger;
}

Logger::~Logger() {
    if (file_.is_open()) file_.close();
}

bool Logger::init(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    // Calling init again closes the earlier file, so the log can move to a new path.
    if (file_.is_open()) file_.close();

    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing file gives an error here and skips the rollover. A file larger than 10485760 bytes
    // is renamed to path + ".1", which replaces any earlier one. If the rename fails, the large
    // file is removed so that the log starts afresh.
    auto size = fs::file_size(path, ec);
    if (!ec && size > kRolloverBytes) {
        fs::rename(path, path + ".1", ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }

    // Create the file private before the stream opens it for appending.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Because of O_NOFOLLOW the open fails when path is a symbolic link, and the log then stays
    // closed. fchmod also narrows a file that already existed with a wider mode, since the create
    // mode applies only to a new file.
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
        file_.open(path, std::ios::out | std::ios::app);
    }
    fileOpen_ = file_.is_open();
    if (fileOpen_) {
        file_ << "=== Logger initialized ===" << '\n';
        file_.flush();
    }
    return fileOpen_;
}

void Logger::log(const char* fmt, ...) {
    char buffer[kBufferSize];
    va_list args;
    va_start(args, fmt);
    // Output longer than 4095 characters is cut off by vsnprintf; only a format error (a negative
    // result) empties the message.
    int n = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (n < 0) buffer[0] = '\0';
    writeLine(std::string(buffer));
}

std::string Logger::oneLine(const std::string& message) {
    // Worked example: for "a\r\nb\n" the trailing newline is dropped. The "\r" before "\n" is
    // skipped, and the "\n" becomes the two characters backslash and n, giving a\nb. A lone "\r"
    // is also written as \n.
    std::size_t end = message.size();
    while (end > 0 && (message[end - 1] == '\n' || message[end - 1] == '\r')) --end;
    std::string out;
    out.reserve(end);
    for (std::size_t i = 0; i < end; ++i) {
        const char c = message[i];
        if (c == '\r' && i + 1 < end && message[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r') out += "\\n";
        else out += c;
    }
    return out;
}

std::string Logger::timestamp(long long secondsSinceEpoch, int millis) {
    std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    char date[32];
    std::strftime(date, sizeof(date), "%Y-%m-%d %H:%M:%S", &tmv);
    char out[48];
    // Milliseconds are padded to three digits, so 7 becomes ".007".
    std::snprintf(out, sizeof(out), "%s.%03d", date, millis);
    return out;
}

void Logger::writeLine(const std::string& message) {
    // The flag is checked before locking, because a sink already runs while this thread holds
    // lock_, and taking the lock again would deadlock.
    if (tInSink) {
        // A sink that logs: keep the text on standard output, nothing else.
        printToStdout(message);
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    int millis = static_cast<int>((nanos / 1000000) % 1000);

    std::ostringstream line;
    line << timestamp(secs, millis) << " | " << oneLine(message);
    const std::string text = line.str();

    if (file_.is_open()) {
        // The file is flushed after every line, so lines written before a crash stay in it.
        file_ << text << '\n';
        file_.flush();
        file_.flush();
    }
    // Standard output gets every line, even when the file could not be opened.
    printToStdout(text);
    if (sink_ || !listeners_.empty()) {
        // The sink and listeners receive the raw message, with no time stamp and no flattening.
        tInSink = true;
        if (sink_) {
            // Exceptions are swallowed so that one throwing callback cannot skip the others or
            // leave tInSink set.
            try {
                sink_(message);
            } catch (...) {
            }
        }
        for (auto& [id, listener] : listeners_) {
            try {
                listener(message);
            } catch (...) {
            }
        }
        tInSink = false;
    }
}

void Logger::setSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> guard(lock_);
    sink_ = std::move(sink);
}

int Logger::addListener(std::function<void(const std::string&)> listener) {
    std::lock_guard<std::mutex> guard(lock_);
    // Ids start at 1 and only go up, so an id that was removed is not handed out again.
    const int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void Logger::removeListener(int id) {
    // Holding the function here lets it be destroyed after the guard is released, so a capture
    // whose destructor logs does not try to take the lock this thread already holds.
    std::function<void(const std::string&)> removed;  // destroyed outside the lock
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
            if (it->first == id) {
                removed = std::move(it->second);
                listeners_.erase(it);
                break;
            }
        }
    }
}

void Logger::printToStdout(const std::string& line) { std::printf("%s\n", line.c_str()); }

} // namespace quorvex::util
