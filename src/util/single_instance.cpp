#include "util/single_instance.h"

#include "util/logger.h"
#include "util/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::util {

SingleInstance::SingleInstance(std::string name) : name_(std::move(name)) {}

SingleInstance::~SingleInstance() { release(); }

std::string SingleInstance::lockPath() const { return Platform::getConfigDir() + name_ + ".lock"; }

bool SingleInstance::tryAcquire() {
    if (locked_) return true;
    heldElsewhere_ = false;
    failure_ = 0;
    // The name becomes a file name; nothing may lead it out of the folder.
    if (name_.empty() || name_.find('/') != std::string::npos || name_ == "." || name_ == "..") {
        failure_ = EINVAL;
        QLOG("Failed to create mutex: %lu\n", static_cast<unsigned long>(EINVAL));
        return false;
    }
    Platform::ensureDirectory(Platform::getAppDataPath());
    const std::string path = lockPath();
    // O_NOFOLLOW: a link planted in place of the lock file is refused, not followed.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A lock file left in a folder that can no longer be written still locks
    // (a lock needs no write access), so a copy already running is still seen.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        const int refused = errno;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) errno = refused;
    }
    if (fd < 0) {
        failure_ = errno;
        QLOG("Failed to create mutex: %lu\n", static_cast<unsigned long>(failure_));
        return false;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        failure_ = errno;
        ::close(fd);
        if (failure_ == EWOULDBLOCK) {
            heldElsewhere_ = true;
            QLOG("Another instance of %s is already running (mutex exists)\n", name_.c_str());
        } else {
            QLOG("Failed to create mutex: %lu\n", static_cast<unsigned long>(failure_));
        }
        return false;
    }
    fd_ = fd;
    locked_ = true;
    QLOG("Single instance lock acquired (mutex)\n");
    return true;
}

void SingleInstance::release() {
    if (!locked_) return;
    if (fd_ >= 0) {
        // The file stays: removing it would let a starting copy lock a new
        // file while another still holds the old one.
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
        QLOG("Single instance lock released (mutex)\n");
    }
    locked_ = false;
}

} // namespace quorvex::util
