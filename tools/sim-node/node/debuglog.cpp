/*
 * Appends time-stamped lines to a log file and optionally echoes them to stdout. The file receives
 * nothing until open has succeeded. The mutex keeps whole lines from concurrent threads apart.
 */
#include "node/debuglog.h"

#include "common/util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::simnode {

DebugLog::~DebugLog() {
    if (f_) std::fclose(f_);
}

// O_NOFOLLOW refuses a symlink at path. fchmod is needed because the mode given to open applies
// only when the file is created. The blank lines separate this run from earlier output in the
// file.
bool DebugLog::open(const std::string& path, bool printToConsole) {
    std::lock_guard<std::mutex> lk(mu_);
    console_ = printToConsole;
    // Private, as a real node keeps it; an older, wider file is tightened.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    f_ = ::fdopen(fd, "a");
    if (!f_) {
        ::close(fd);
        return false;
    }
    std::fputs("\n\n\n\n\n\n\n\n\n\n", f_);
    return true;
}

// The text is built before taking the mutex, to keep the lock short. A newline is added only when
// missing, so "msg\n" is not doubled.
void DebugLog::line(const std::string& msg) {
    std::string text = formatTime(nowSeconds()) + " " + msg;
    if (text.empty() || text.back() != '\n') text.push_back('\n');
    std::lock_guard<std::mutex> lk(mu_);
    if (f_) {
        std::fputs(text.c_str(), f_);
        std::fflush(f_);
    }
    if (console_) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }
}

} // namespace quorvex::simnode
