#pragma once
// Keeps a second copy of the program from running for the same user: an
// exclusive flock on "<name>.lock" in the program data folder. The kernel
// frees the lock when the owning process ends, however it ends.
#include <string>

namespace quorvex::util {

class SingleInstance {
public:
    explicit SingleInstance(std::string name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this object holds the lock afterwards (also when it already did).
    bool tryAcquire();
    // Gives the lock back if held; a second call does nothing.
    void release();

    bool isLocked() const { return locked_; }
    // After a refused tryAcquire: another process holds the lock (true), or
    // the lock file could not be had at all (false; failure() says why).
    bool heldElsewhere() const { return heldElsewhere_; }
    // The errno of the last failed tryAcquire; 0 after a success.
    int failure() const { return failure_; }
    // The lock file: the program data folder joined with name + ".lock".
    std::string lockPath() const;

private:
    std::string name_;
    bool locked_ = false;
    bool heldElsewhere_ = false;
    int failure_ = 0;
    int fd_ = -1;
};

} // namespace quorvex::util
