#include "platform/std_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace quorvex::platform {

bool redirectStdStreams(const std::string& path) {
    std::fflush(stdout);
    std::fflush(stderr);
    // O_NOFOLLOW: a link planted in the data folder must not redirect our output.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // An existing file keeps its old mode through open(): tighten it.
    ::fchmod(fd, 0600);
    bool ok = ::dup2(fd, STDOUT_FILENO) >= 0;
    ok = ::dup2(fd, STDERR_FILENO) >= 0 && ok;
    ::close(fd);
    // Fully buffered, a stream written to a file flushes wherever its buffer
    // happens to fill, mid-line; unbuffered, a line may leave in pieces.
    // Line-buffered with a buffer above the longest line, every line leaves
    // whole in one write. The buffers live as long as the streams.
    static char outBuffer[kStdStreamLineBytes];
    static char errBuffer[kStdStreamLineBytes];
    std::setvbuf(stdout, outBuffer, _IOLBF, sizeof(outBuffer));
    std::setvbuf(stderr, errBuffer, _IOLBF, sizeof(errBuffer));
    return ok;
}

}  // namespace quorvex::platform
