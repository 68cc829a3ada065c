// The crash report of a dying child process and the redirection of its
// standard streams. Each case forks, so the handlers never touch the test
// process itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/crash_handler.h"
#include "platform/std_streams.h"
#include "test_support.h"
#include "util/signal_stack.h"

namespace quorvex::platform {
namespace {

void noCoreDumps() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

unsigned fileMode(const std::filesystem::path& p) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// Runs crash in a forked child with the crash handler on and its standard
// error in errLog; the child's pid and wait status (-1 when fork failed).
std::pair<pid_t, int> crashInChild(const std::filesystem::path& crashLog, const std::filesystem::path& errLog,
                                   const std::function<void()>& crash) {
    const pid_t child = fork();
    if (child == 0) {
        noCoreDumps();
        const int fd = ::open(errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        if (!installCrashHandler(crashLog.string())) _exit(3);
        crash();
        _exit(4);  // not reached
    }
    int status = -1;
    if (child > 0 && waitpid(child, &status, 0) != child) status = -1;
    return {child, status};
}

TEST(CrashReport, Format) {
    char buf[512];
    const std::size_t n = formatCrashReport(buf, sizeof(buf), false, 4242, SIGSEGV, 1,
                                            reinterpret_cast<const void*>(0xdeadbeefULL));
    EXPECT_EQ(std::string(buf, n),
              "\n=== CRASH at PID 4242 ===\nSignal: 11 (SIGSEGV), code 1\nFault address: 0xdeadbeef\n"
              "=== END CRASH INFO ===\n");
    const std::size_t m = formatCrashReport(buf, sizeof(buf), true, 1, SIGABRT, -6, nullptr);
    EXPECT_EQ(std::string(buf, m),
              "\n=== CRASH DETECTED ===\nSignal: 6 (SIGABRT), code -6\nFault address: 0x0\n=== END CRASH INFO ===\n");
    // A small buffer is cut, never overrun, and stays terminated.
    char tiny[8];
    EXPECT_EQ(formatCrashReport(tiny, sizeof(tiny), true, 1, SIGSEGV, 0, nullptr), 7u);
    EXPECT_EQ(std::string(tiny), "\n=== CR");
    EXPECT_STREQ(crashSignalName(SIGBUS), "SIGBUS");
    EXPECT_STREQ(crashSignalName(SIGUSR1), "signal");
}

TEST(CrashHandler, SegfaultIsReportedAndStillEndsTheProcess) {
    test::TempDir dir;
    const auto crashLog = dir / "quorvex-crash.log";
    const auto errLog = dir / "stderr.log";
    const auto [child, status] = crashInChild(crashLog, errLog, [] {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const std::string report = test::readFile(crashLog);
    EXPECT_NE(report.find("=== CRASH at PID " + std::to_string(child) + " ==="), std::string::npos) << report;
    EXPECT_NE(report.find("Signal: 11 (SIGSEGV)"), std::string::npos);
    EXPECT_NE(report.find("Fault address: 0x0\n"), std::string::npos);
    EXPECT_EQ(fileMode(crashLog), 0600u);
    EXPECT_NE(test::readFile(errLog).find("=== CRASH DETECTED ==="), std::string::npos);
}

TEST(CrashHandler, AbortAppendsToAnExistingLog) {
    test::TempDir dir;
    const auto crashLog = dir / "quorvex-crash.log";
    test::writeFile(crashLog, "earlier\n");
    const auto [child, status] = crashInChild(crashLog, dir / "stderr.log", [] { std::abort(); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::string report = test::readFile(crashLog);
    EXPECT_EQ(report.rfind("earlier\n", 0), 0u);
    EXPECT_NE(report.find("Signal: 6 (SIGABRT)"), std::string::npos) << report;
}

// Deep enough to overflow any thread's stack; the frame keeps the compiler
// from turning it into a loop.
int overflow(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) return 0;  // never: the count only grows
    return overflow(depth + 1) + frame[0];
}

// A stack overflow on a thread we started, and on the main thread, each
// leave a report: every thread has an alternate stack for the handler.
TEST(CrashHandler, StackOverflowOnAnyThreadIsReported) {
    for (const bool worker : {true, false}) {
        SCOPED_TRACE(worker ? "worker thread" : "main thread");
        test::TempDir dir;
        const auto crashLog = dir / "quorvex-crash.log";
        const auto [child, status] = crashInChild(crashLog, dir / "stderr.log", [worker] {
            if (worker) {
                std::thread t = util::startThread([] { overflow(0); });
                t.join();
            } else {
                overflow(0);
            }
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        const std::string report = test::readFile(crashLog);
        EXPECT_NE(report.find("=== CRASH at PID " + std::to_string(child) + " ==="), std::string::npos) << report;
        EXPECT_NE(report.find("Signal: 11 (SIGSEGV)"), std::string::npos) << report;
    }
}

// Each started thread gets a stack of its own, gone with the thread.
TEST(CrashHandler, EveryStartedThreadHasItsOwnSignalStack) {
    auto stackOf = [] {
        stack_t ss{};
        sigaltstack(nullptr, &ss);
        return ss;
    };
    stack_t a{}, b{};
    util::startThread([&] { a = stackOf(); }).join();
    std::thread second = util::startThread([&] { b = stackOf(); });
    second.join();
    EXPECT_FALSE(a.ss_flags & SS_DISABLE);
    EXPECT_FALSE(b.ss_flags & SS_DISABLE);
    EXPECT_GE(a.ss_size, 64u * 1024u);
    // A plain thread has none: the helper is what gives it one.
    stack_t plain{};
    std::thread([&] { plain = stackOf(); }).join();
    EXPECT_TRUE(plain.ss_flags & SS_DISABLE);
}

TEST(CrashHandler, CoreDumpsCanBeSwitchedOff) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit some{1 << 20, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &some);
        if (!disableCoreDumps()) _exit(3);
        rlimit now{};
        getrlimit(RLIMIT_CORE, &now);
        _exit(now.rlim_cur == 0 && now.rlim_max == 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CrashHandler, RefusesAnOverlongPath) { EXPECT_FALSE(installCrashHandler(std::string(2000, 'x'))); }

TEST(StdStreams, BothStreamsLandInOnePrivateFile) {
    test::TempDir dir;
    const auto log = dir / "quorvex-stdout.log";
    test::writeFile(log, "old contents that must go\n");
    ::chmod(log.c_str(), 0644);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!redirectStdStreams(log.string())) _exit(3);
        std::printf("from stdout\n");
        std::fflush(stdout);
        std::fprintf(stderr, "from stderr\n");
        std::printf("stdout again\n");
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::readFile(log), "from stdout\nfrom stderr\nstdout again\n");
    EXPECT_EQ(fileMode(log), 0600u);
}

// The log's lines on standard output and a second writer's on standard
// error, from two threads at once: every line of the file is one of them,
// whole, however long (the logger's lines reach 4 KiB and more).
TEST(StdStreams, TwoWritersLeaveEveryLineWhole) {
    test::TempDir dir;
    const auto log = dir / "quorvex-stdout.log";
    constexpr int kLines = 400;
    const auto logLine = [](int i) {
        return "A" + std::to_string(i) + ":" + std::string(static_cast<std::size_t>((i * 997) % 6000 + 1),
                                                          static_cast<char>('a' + i % 26));
    };
    const auto otherLine = [](int i) { return "[WINLOG] B" + std::to_string(i); };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!redirectStdStreams(log.string())) _exit(3);
        std::thread logger([&] {
            for (int i = 0; i < kLines; ++i) std::printf("%s\n", logLine(i).c_str());
        });
        std::thread other([&] {
            for (int i = 0; i < kLines; ++i) {
                std::fprintf(stderr, "%s\n", otherLine(i).c_str());
                std::fflush(stderr);
            }
        });
        logger.join();
        other.join();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const std::string text = test::readFile(log);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> expectedA, expectedB, seenA, seenB;
    for (int i = 0; i < kLines; ++i) {
        expectedA.push_back(logLine(i));
        expectedB.push_back(otherLine(i));
    }
    std::size_t start = 0;
    int broken = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("[WINLOG] ", 0) == 0) {
            seenB.push_back(line);
        } else {
            seenA.push_back(line);
        }
        const bool whole = std::find(expectedA.begin(), expectedA.end(), line) != expectedA.end() ||
                           std::find(expectedB.begin(), expectedB.end(), line) != expectedB.end();
        if (!whole && ++broken <= 3) ADD_FAILURE() << "a broken line: " << line.substr(0, 80);
    }
    EXPECT_EQ(broken, 0);
    // Each writer's lines in its own order.
    EXPECT_EQ(seenA, expectedA);
    EXPECT_EQ(seenB, expectedB);
}

TEST(StdStreams, UnopenableFileLeavesTheStreams) {
    test::TempDir dir;
    EXPECT_FALSE(redirectStdStreams((dir / "no" / "such" / "dir.log").string()));
}

}  // namespace
}  // namespace quorvex::platform
