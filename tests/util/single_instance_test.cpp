// Single-instance lock: refusal of a second holder, release, and the lock
// going away with the process that held it (children it left included).
#include "util/single_instance.h"

#include "log_capture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process environment, passed to posix_spawnp so the spawned child inherits it.
extern char** environ;

using quorvex::util::SingleInstance;
namespace fs = std::filesystem;
namespace qt = quorvex::test;

namespace {

// Each test gets a temporary home folder and a log capture; tmp_ is declared before home_, so it
// exists when home_ is built from its path.
class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() : home_(tmp_.path()) {}

    int count(const std::string& line) { return log_.count(line); }

    qt::TempDir tmp_;
    qt::ScopedHome home_;
    qt::LogCapture log_;
};

// Reaps pid, retrying when a signal interrupts waitpid; any other error ends the loop, and the
// status is never looked at.
void waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

// A second tryAcquire on the object that already holds the lock returns true without logging
// again.
TEST_F(SingleInstanceTest, AcquireTwiceOnTheHolderLogsOnce) {
    SingleInstance instance("corvalune");
    EXPECT_FALSE(instance.isLocked());
    EXPECT_TRUE(instance.tryAcquire());
    EXPECT_TRUE(instance.tryAcquire());
    EXPECT_EQ(count("Single instance lock acquired (mutex)\n"), 1);
    // The lock file sits in the program folder under the home's .config, is named after the
    // instance name, and is readable and writable by its owner only.
    EXPECT_EQ(instance.lockPath(), tmp_.str() + "/.config/Corvalune/corvalune.lock");
    EXPECT_EQ(fs::status(instance.lockPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SingleInstanceTest, SecondHolderIsRefusedUntilRelease) {
    SingleInstance first("corvalune"), second("corvalune");
    ASSERT_TRUE(first.tryAcquire());
    // The refusal holds between two objects in one process, not only between processes.
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isLocked());
    EXPECT_EQ(count("Another instance of corvalune is already running (mutex exists)\n"), 1);

    first.release();
    EXPECT_EQ(count("Single instance lock released (mutex)\n"), 1);
    EXPECT_TRUE(second.tryAcquire());
    // Another name is another lock.
    SingleInstance other("other-program");
    EXPECT_TRUE(other.tryAcquire());
}

// release does nothing without the lock and logs nothing; released twice after one acquisition, it
// logs once.
TEST_F(SingleInstanceTest, ReleaseWithoutTheLockLogsNothing) {
    {
        SingleInstance never("corvalune");
        never.release();
        never.release();
    }
    EXPECT_EQ(count("Single instance lock released (mutex)\n"), 0);
    {
        SingleInstance held("corvalune");
        ASSERT_TRUE(held.tryAcquire());
        held.release();
        held.release();
    }  // the destructor has nothing left to give back
    EXPECT_EQ(count("Single instance lock released (mutex)\n"), 1);
}

TEST_F(SingleInstanceTest, DestructorReleases) {
    {
        SingleInstance held("corvalune");
        ASSERT_TRUE(held.tryAcquire());
    }
    SingleInstance next("corvalune");
    EXPECT_TRUE(next.tryAcquire());
}

TEST_F(SingleInstanceTest, AnotherProcessIsRefused) {
    SingleInstance holder("corvalune");
    ASSERT_TRUE(holder.tryAcquire());
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child tries its own object and reports through its exit code, 1 meaning refused; _exit
    // skips the test framework's exit handlers in the forked copy.
    if (pid == 0) {
        SingleInstance copy("corvalune");
        ::_exit(copy.tryAcquire() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(SingleInstanceTest, LockGoesAwayWithAProcessThatDiesHoldingIt) {
    // The holder starts a long-lived child (as the wallet starts its node) and
    // dies without releasing: the child must not keep the lock alive.
    int ready[2];
    // The pipe carries the spawned child's pid back to the test.
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        SingleInstance lock("corvalune");
        if (!lock.tryAcquire()) ::_exit(2);
        char arg0[] = "sleep", arg1[] = "600";
        char* argv[] = {arg0, arg1, nullptr};
        pid_t child = 0;
        if (posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ) != 0) ::_exit(3);
        // The holder calls _exit right after this, so neither release nor the destructor runs.
        ssize_t n = ::write(ready[1], &child, sizeof(child));
        ::_exit(n == sizeof(child) ? 0 : 4);  // no release, no destructors
    }
    ::close(ready[1]);
    pid_t child = 0;
    ssize_t n = ::read(ready[0], &child, sizeof(child));
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_EQ(n, static_cast<ssize_t>(sizeof(child)));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // The lock is free even though the spawned sleep, started while the lock was held, is still
    // running.
    SingleInstance next("corvalune");
    EXPECT_TRUE(next.tryAcquire());
    // The orphaned child was started by the holder and is reparented, not ours
    // to wait for; end it by its id.
    ::kill(child, SIGKILL);
}

TEST_F(SingleInstanceTest, KilledHolderFreesTheLock) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        SingleInstance lock("corvalune");
        char ok = lock.tryAcquire() ? 1 : 0;
        if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
        // The holder keeps the lock and blocks forever; only the signal below ends it.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 1);

    SingleInstance mine("corvalune");
    EXPECT_FALSE(mine.tryAcquire());
    ::kill(holder, SIGKILL);
    // The same object that was refused can acquire the lock once the holder is killed and reaped.
    waitFor(holder);
    EXPECT_TRUE(mine.tryAcquire());
}

TEST_F(SingleInstanceTest, RefusesALinkInPlaceOfTheLockFile) {
    SingleInstance instance("corvalune");
    fs::create_directories(fs::path(instance.lockPath()).parent_path());
    const fs::path target = tmp_.path() / "elsewhere";
    // A symlink stands where the lock file goes; tryAcquire refuses it without creating the target
    // and logs the error number ELOOP.
    fs::create_symlink(target, instance.lockPath());
    EXPECT_FALSE(instance.tryAcquire());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(count("Failed to create mutex: " + std::to_string(ELOOP) + "\n"), 1);
}

TEST_F(SingleInstanceTest, NameCannotLeaveTheFolder) {
    // Empty names, a parent reference and names with a slash are all refused, so the lock file
    // cannot land outside the program folder.
    for (const char* name : {"", "..", "../escape", "a/b"}) {
        SingleInstance instance(name);
        EXPECT_FALSE(instance.tryAcquire()) << name;
    }
}
