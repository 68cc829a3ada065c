/*
 * Reads a whole regular file into a string under a byte cap, and lets tests mark particular files
 * as unreadable by their identity. readFileBounded checks the simulated list first. It then opens
 * the path without blocking and uses fstat on the descriptor to require a regular file no larger
 * than the cap. It reads into a buffer sized from st_size, and one extra byte past that size shows
 * whether the file grew, in which case the buffer grows toward maxBytes and reading goes on. The
 * test list is guarded by a mutex, and an atomic flag lets ordinary reads skip that lock while the
 * list is empty.
 */
#include "util/bounded_read.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <utility>
#include <vector>

namespace quorvex::util {

namespace {

ReadStatus fail(ReadStatus status, std::string* error, const std::string& text) {
    if (error) *error = text;
    return status;
}

// True only while gUnreadable holds at least one entry, so normal reads skip the stat and the
// lock.
std::atomic<bool> gAnyUnreadable{false};
std::mutex gUnreadableMutex;
std::vector<std::pair<dev_t, ino_t>> gUnreadable;

// Stats the path the way the later open will treat it (lstat when links are not followed) and
// looks for its device and inode pair. A path that cannot be stat'd is never reported as
// simulated, so the real open reports its own error.
bool simulatedUnreadable(const std::string& path, bool followLinks) {
    if (!gAnyUnreadable.load()) return false;
    struct stat st{};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
    std::lock_guard<std::mutex> lock(gUnreadableMutex);
    return std::find(gUnreadable.begin(), gUnreadable.end(), std::make_pair(st.st_dev, st.st_ino)) !=
           gUnreadable.end();
}

} // namespace

void simulateUnreadableForTesting(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return;
    std::lock_guard<std::mutex> lock(gUnreadableMutex);
    gUnreadable.emplace_back(st.st_dev, st.st_ino);
    gAnyUnreadable.store(true);
}

void clearUnreadableForTesting() {
    std::lock_guard<std::mutex> lock(gUnreadableMutex);
    gUnreadable.clear();
    gAnyUnreadable.store(false);
}

ReadStatus readFileBounded(const std::string& path, std::size_t maxBytes, std::string& out, std::string* error,
                           bool followLinks) {
    if (simulatedUnreadable(path, followLinks))
        return fail(ReadStatus::Unreadable, error, path + ": " + std::strerror(EACCES));
    // O_NONBLOCK keeps the open of a FIFO with no writer from hanging. O_NOFOLLOW makes open fail
    // with ELOOP on a link, which is reported below as a symbolic link.
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!followLinks) flags |= O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return fail(ReadStatus::Missing, error, path + ": no such file");
        if (err == ELOOP) return fail(ReadStatus::Unreadable, error, path + " is a symbolic link");
        return fail(ReadStatus::Unreadable, error, path + ": " + std::strerror(err));
    }
    struct stat st{};
    // Checked on the descriptor rather than the path, so the test applies to the file actually
    // opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(ReadStatus::Unreadable, error, path + " is not a regular file");
    }
    const std::string tooLarge = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail(ReadStatus::TooLarge, error, tooLarge);
    }
    std::string content;
    content.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    // One byte beyond the cap tells a file that grew while it was read.
    char extra[1];
    for (;;) {
        // Example with st_size 10 and maxBytes 100: reads fill content[0..10), then a one-byte
        // read goes into extra. If it returns 0, the file ends at 10 bytes. If it returns a byte,
        // the byte is appended and the buffer is resized to min(100, 11*2+4096) = 100, so reading
        // continues into the new room.
        char* into = have < content.size() ? content.data() + have : extra;
        std::size_t want = have < content.size() ? content.size() - have : sizeof(extra);
        ssize_t n = ::read(fd, into, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return fail(ReadStatus::Unreadable, error, path + ": " + std::strerror(err));
        }
        if (n == 0) break;
        if (into == extra) {
            // content.size() is the buffer's current size here; once it has reached maxBytes, any
            // further byte means the file is over the cap.
            if (content.size() >= maxBytes) {
                ::close(fd);
                return fail(ReadStatus::TooLarge, error, tooLarge);
            }
            content.push_back(extra[0]);
            have = content.size();
            content.resize(std::min(maxBytes, content.size() * 2 + 4096));
            continue;
        }
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Trims the buffer to the bytes actually read, since the file may have shrunk or the growth
    // resize may have left slack.
    content.resize(have);
    out = std::move(content);
    return ReadStatus::Ok;
}

} // namespace quorvex::util
