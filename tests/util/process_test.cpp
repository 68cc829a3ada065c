// Processes and system information: command capture without a shell, PATH
// lookup, the GPU probe with a stand-in nvidia-smi, /proc memory figures and
// the idle time.
#include "util/platform.h"

#include "../main/shell_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// posix_spawn takes the environment explicitly; passing environ lets children see the variables
// the tests set with ScopedEnv.
extern char** environ;

using quorvex::util::Platform;
namespace fs = std::filesystem;
namespace qt = quorvex::test;

namespace {

void writeScript(const fs::path& p, const std::string& body) {
    qt::writeFile(p, "#!/bin/sh\n" + body);
    // owner_all replaces the permission bits, giving 0700, so the script can be run.
    fs::permissions(p, fs::perms::owner_all);
}

// A child started and ended by the test itself, by its id.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // posix_spawn, not posix_spawnp, does no PATH search, so program must be a path. On
        // failure pid_ becomes -1 and the destructor does nothing.
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

std::string procText(pid_t pid, const char* what) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
    std::string s;
    // Only the first line is read, which is all that "comm" and "stat" have.
    std::getline(in, s);
    return s;
}

double rssMB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

} // namespace

TEST(RunCommand, CapturesOutputAndExitCode) {
    struct Case {
        bool merge;
        std::string output;
    };
    // Without merging, only stdout is kept ("out"). With merging, stderr is added too, giving
    // "outerr" in the order the script writes. The exit status 3 is reported either way.
    for (const auto& c : {Case{false, "out"}, Case{true, "outerr"}}) {
        int code = 0;
        std::string out = Platform::runCommand({"sh", "-c", "printf out; printf err >&2; exit 3"}, c.merge, &code);
        EXPECT_EQ(out, c.output);
        EXPECT_EQ(code, 3);
    }
    int code = 0;
    // Output only on stderr and no merging gives empty output, yet the exit code is still 0.
    EXPECT_EQ(Platform::runCommand({"sh", "-c", "printf only-err >&2"}, false, &code), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Platform::runCommand({"sh", "-c", "printf only-err >&2"}, true, &code), "only-err");
    // The exit-code pointer may be left out.
    EXPECT_EQ(Platform::runCommand(std::vector<std::string>{"true"}, false), "");
}

TEST(RunCommand, ProgramThatCannotStart) {
    // An absolute path that does not exist, a name not on PATH, an empty argv and an empty program
    // name each give empty output. Each also sets the code to -1, overwriting the 7.
    const std::vector<std::vector<std::string>> cases = {
        {"/nonexistent/program"}, {"no-such-program-quorvex-test"}, {}, {""}};
    for (const auto& argv : cases) {
        int code = 7;
        EXPECT_EQ(Platform::runCommand(argv, true, &code), "");
        EXPECT_EQ(code, -1);
    }
    int code = 7;
    EXPECT_EQ(Platform::runCommand(std::string("no-such-program-quorvex-test --x"), false, &code), "");
    EXPECT_EQ(code, -1);
    // A command string of blanks alone has no program, so the code is set to -1.
    EXPECT_EQ(Platform::runCommand(std::string("   "), false, &code), "");
    EXPECT_EQ(code, -1);
}

TEST(RunCommand, NoShellIsInvolved) {
    // Shell syntax reaches the program as plain text.
    EXPECT_EQ(Platform::runCommand(std::string("echo $HOME;id `x` | y"), false), "$HOME;id `x` | y\n");
    // Tabs and runs of blanks are all separators, so printf gets "%s-%s", "a" and "b" and prints
    // "a-b".
    EXPECT_EQ(Platform::runCommand(std::string("  printf \t%s-%s  a   b "), false), "a-b");
    EXPECT_EQ(Platform::runCommand({"printf", "%s", "a path with blanks; rm -rf /"}, false),
              "a path with blanks; rm -rf /");
}

TEST(RunCommand, ReadsOutputLargerThanThePipe) {
    int code = -5;
    // 1 MiB is larger than the usual pipe buffer, so runCommand must read while the child runs.
    // Otherwise the child would block on a full pipe and never exit.
    std::string out = Platform::runCommand({"head", "-c", "1048576", "/dev/zero"}, false, &code);
    EXPECT_EQ(out.size(), 1048576u);
    EXPECT_EQ(code, 0);
}

TEST(RunCommand, ChildGetsNoTerminalInput) {
    int code = -5;
    // cat ends at once with empty output, so the child's standard input ends immediately instead
    // of waiting on a terminal.
    EXPECT_EQ(Platform::runCommand(std::vector<std::string>{"cat"}, false, &code), "");
    EXPECT_EQ(code, 0);
}

TEST(RunCommand, ChildEndedBySignalHasNoExitCode) {
    int code = 0;
    // Output written before the signal is kept, but a process killed by a signal has no exit code,
    // so -1 is reported.
    EXPECT_EQ(Platform::runCommand({"sh", "-c", "printf before; kill -9 $$"}, false, &code), "before");
    EXPECT_EQ(code, -1);
}

// Gone, or a zombie about to be reaped by whoever adopted it. Waits for the
// outcome; the bound only keeps a broken build from hanging.
bool processGone(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        // ESRCH means no such process. Any other result falls through to the /proc check.
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The state letter sits two characters after the last ')', since the command name in
        // parentheses may itself contain ')'. A 'Z' means the process has already ended.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
        // 1000 checks × 10 ms bound the wait at about 10 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// atoi reads the leading digits of the output, the pid printed by "echo $$" or "echo $!", and
// gives 0 if there are none.
pid_t leadingPid(const std::string& output) { return static_cast<pid_t>(std::atoi(output.c_str())); }

TEST(RunCommand, EndsAtItsLimits) {
    using quorvex::util::CommandEnd;
    using quorvex::util::CommandLimits;
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        CommandLimits limits;
        CommandEnd end;
        std::size_t outputSize;  // of what was kept; npos: not checked
    };
    // Each limits pair is the time bound followed by maxOutputBytes. Every case that is cut off
    // prints the pid of the process to be ended first. "leaves a child" prints the background
    // sleep's pid: that sleep holds the pipe open after sh exits, so it must be ended as well.
    // "closes its output" shuts the pipe at once while still running, so the time bound must cover
    // waiting for exit, not just reading. "exactly the cap" shows that output reaching the cap
    // without going over still counts as Exited.
    const std::vector<Case> cases = {
        {"never exits", {"sh", "-c", "echo $$; exec sleep 100000"}, {300, 4096}, CommandEnd::TimedOut,
         std::string::npos},
        {"prints without end", {"yes", "quorvex"}, {60000, 65536}, CommandEnd::OutputCapped, 65536},
        {"prints without end, in one go", {"head", "-c", "100000000", "/dev/zero"}, {60000, 100}, CommandEnd::OutputCapped,
         100},
        {"leaves a child holding its output", {"sh", "-c", "sleep 100000 & echo $!"}, {300, 4096},
         CommandEnd::TimedOut, std::string::npos},
        {"closes its output and keeps running", {"sh", "-c", "echo $$; exec sleep 100000 >/dev/null"}, {300, 4096},
         CommandEnd::TimedOut, std::string::npos},
        {"ends in time", {"sh", "-c", "printf done; exit 4"}, {60000, 4096}, CommandEnd::Exited, 4},
        {"exactly the cap", {"head", "-c", "4096", "/dev/zero"}, {60000, 4096}, CommandEnd::Exited, 4096},
    };
    for (const Case& c : cases) {
        const quorvex::util::CommandResult r = Platform::runCommandBounded(c.argv, false, c.limits);
        EXPECT_EQ(r.end, c.end) << c.what;
        if (c.outputSize != std::string::npos) {
            EXPECT_EQ(r.output.size(), c.outputSize) << c.what;
        }
        EXPECT_LE(r.output.size(), c.limits.maxOutputBytes) << c.what;
        if (c.end == CommandEnd::Exited) {
            // Among the Exited cases, only the sh script exits with 4; head exits with 0.
            EXPECT_EQ(r.exitCode, c.argv[0] == "sh" ? 4 : 0) << c.what;
        } else {
            EXPECT_EQ(r.exitCode, -1) << c.what;
        }
        // What was cut off is ended with everything it started.
        if (c.end == CommandEnd::TimedOut) {
            const pid_t pid = leadingPid(r.output);
            ASSERT_GT(pid, 0) << c.what << ": " << r.output;
            // Checks that the process whose pid was printed has ended, not just that the command
            // returned.
            EXPECT_TRUE(processGone(pid)) << c.what;
        }
    }
    // The plain form reports the same as "no exit code".
    int code = 5;
    // When the limits are hit, the plain runCommand form gives empty output and code -1.
    EXPECT_EQ(Platform::runCommand(std::vector<std::string>{"sleep", "100000"}, false, &code, CommandLimits{200, 16}),
              "");
    EXPECT_EQ(code, -1);
}

TEST(Gpu, ToolThatHangsOrBabblesGivesNoAnswer) {
    qt::TempDir dir;
    qt::ScopedEnv path("PATH", (dir.str() + ":/usr/bin:/bin").c_str());
    // The script runs first on PATH. "hang" prints 5 and never exits, "flood" prints 7 without
    // end, and otherwise it prints 3.
    writeScript(dir / "nvidia-smi", "case \"$FAKE_GPU_MODE\" in hang) printf 5; exec sleep 100000;; "
                                    "flood) exec yes 7;; esac\nprintf 3\n");
    // Resetting the probe makes getGpuUtilization look up the tool again on this PATH; the second
    // reset clears that state for later tests.
    Platform::resetGpuProbeForTesting();
    {
        qt::ScopedEnv mode("FAKE_GPU_MODE", "hang");
        // The partial "5" would parse as a valid value, yet a reading cut off by the time bound is
        // discarded as a whole.
        EXPECT_EQ(Platform::getGpuUtilization(), -1) << "a reading cut off at the limit is no reading";
    }
    {
        qt::ScopedEnv mode("FAKE_GPU_MODE", "flood");
        EXPECT_EQ(Platform::getGpuUtilization(), -1);
    }
    {
        qt::ScopedEnv mode("FAKE_GPU_MODE", "");
        EXPECT_EQ(Platform::getGpuUtilization(), 3);
    }
    Platform::resetGpuProbeForTesting();
}

TEST(RunCommand, SeveralThreadsAtOnce) {
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([i, &results] {
            // Eight commands run at once, and each must get only its own output, with no mixing
            // between pipes.
            results[i] = Platform::runCommand({"printf", "%s", "thread-" + std::to_string(i)}, false);
        });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], "thread-" + std::to_string(i));
}

TEST(FindExecutable, SearchesPathOnly) {
    qt::TempDir dir;
    writeScript(dir / "tool-a", "exit 0\n");
    qt::writeFile(dir / "not-exec", "x");
    fs::create_directories(dir / "a-folder");
    // The empty entries and the missing folder are skipped. "sh" is not found because neither /bin
    // nor /usr/bin is on this PATH.
    qt::ScopedEnv path("PATH", (":" + dir.str() + "::/nonexistent").c_str());
    EXPECT_EQ(Platform::findExecutableOnPath("tool-a"), (dir / "tool-a").string());
    // Entries that are not executable, or are folders, are passed over.
    EXPECT_EQ(Platform::findExecutableOnPath("not-exec"), "");
    EXPECT_EQ(Platform::findExecutableOnPath("a-folder"), "");
    EXPECT_EQ(Platform::findExecutableOnPath("sh"), "");
    EXPECT_EQ(Platform::findExecutableOnPath(""), "");
    // A name that contains a slash comes back as given.
    EXPECT_EQ(Platform::findExecutableOnPath((dir / "tool-a").string()), (dir / "tool-a").string());
}

TEST(FindExecutable, SkipsRelativeFolders) {
    qt::TempDir dir;
    fs::create_directories(dir / "rel");
    writeScript(dir / "rel" / "tool-b", "exit 0\n");
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    {
        qt::ScopedEnv path("PATH", "rel:./rel");
        // The working folder contains "rel", yet relative entries, "./rel" included, are never
        // searched.
        EXPECT_EQ(Platform::findExecutableOnPath("tool-b"), "") << "a relative entry is never searched";
    }
    qt::ScopedEnv path("PATH", ("rel:" + (dir / "rel").string()).c_str());
    EXPECT_EQ(Platform::findExecutableOnPath("tool-b"), (dir / "rel" / "tool-b").string());
    // The old working folder is restored; the checks above use EXPECT, so this line always runs.
    fs::current_path(old);
}

TEST(ProcessMemory, OwnResidentSetAndNoProcess) {
    EXPECT_GT(Platform::getProcessMemoryMB(static_cast<int>(::getpid())), 0.0);
    // Pid 0 and -1 give 0; they do not mean the own process or all processes.
    EXPECT_EQ(Platform::getProcessMemoryMB(0), 0.0);
    EXPECT_EQ(Platform::getProcessMemoryMB(-1), 0.0);
}

TEST(Gpu, ParsesTheLeadingNumberOfTheFirstLine) {
    struct Case {
        const char* output;
        int expected;
    };
    // The leading integer of the first line is read after blanks. Values above 100, negatives and
    // empty output give -1, while text with no digits, such as "abc" or "[N/A]", gives 0.
    const Case cases[] = {{"37\n", 37}, {"100", 100}, {"101", -1}, {"-3\n", -1},    {"abc", 0},
                          {"[N/A]", 0}, {"12\n85\n", 12}, {"", -1}, {"  42 %", 42}, {"0", 0}};
    for (const auto& c : cases) EXPECT_EQ(Platform::parseGpuUtilization(c.output), c.expected) << c.output;
}

TEST(Gpu, UsesNvidiaSmiFoundOnPathAndProbesOnce) {
    qt::TempDir dir;
    qt::ScopedEnv path("PATH", (dir.str() + ":/usr/bin:/bin").c_str());
    Platform::resetGpuProbeForTesting();
    // No nvidia-smi is on PATH yet, so -1.
    EXPECT_EQ(Platform::getGpuUtilization(), -1);

    // Appearing later changes nothing: the probe is not repeated.
    writeScript(dir / "nvidia-smi",
                "[ \"$1 $2\" = \"--query-gpu=utilization.gpu --format=csv,noheader,nounits\" ] || { echo 99; exit; }\n"
                "printf '%s' \"$FAKE_GPU_LOAD\"\n");
    qt::ScopedEnv load("FAKE_GPU_LOAD", "37\n");
    // The script now exists, but the cached result of the first lookup still answers -1.
    EXPECT_EQ(Platform::getGpuUtilization(), -1);

    Platform::resetGpuProbeForTesting();
    EXPECT_EQ(Platform::getGpuUtilization(), 37);
    {
        qt::ScopedEnv two("FAKE_GPU_LOAD", "12\n85\n");
        // After the reset, each call runs the tool again with the current environment: only the
        // lookup is cached, not the reading.
        EXPECT_EQ(Platform::getGpuUtilization(), 12);
    }
    {
        qt::ScopedEnv high("FAKE_GPU_LOAD", "101");
        EXPECT_EQ(Platform::getGpuUtilization(), -1);
    }
    {
        qt::ScopedEnv none("FAKE_GPU_LOAD", "");
        EXPECT_EQ(Platform::getGpuUtilization(), -1);
    }
    Platform::resetGpuProbeForTesting();
}

TEST(Memory, SystemAndOwnFigures) {
    double total = Platform::getTotalRamMB();
    EXPECT_GT(total, 0.0);
    // The total must be the same on repeated calls.
    EXPECT_EQ(Platform::getTotalRamMB(), total);
    double used = Platform::getUsedRamMB();
    EXPECT_GT(used, 0.0);
    EXPECT_LE(used, total);
    double self = Platform::getSelfMemoryMB();
    EXPECT_GT(self, 0.0);
    EXPECT_LT(self, total);
    EXPECT_GE(Platform::getDaemonMemoryMB(), 0.0);
}

TEST(Memory, SumsProcessesByNameIgnoringCase) {
    const std::string sleep = Platform::findExecutableOnPath("sleep");
    ASSERT_FALSE(sleep.empty());
    qt::TempDir dir;
    // Names of this run only, so a parallel run of the same test can't count.
    const std::string lower = "qvxm" + std::to_string(::getpid());
    const std::string upper = "QVXM" + std::to_string(::getpid());
    const std::string mixed = "QvXm" + std::to_string(::getpid());
    // The symlink names become the children's comm values. The lower- and upper-case names differ
    // only in case, and the query with the mixed-case name must match both.
    fs::create_symlink(sleep, dir / lower);
    fs::create_symlink(sleep, dir / upper);
    // No process has this name yet, so the sum is 0.
    EXPECT_EQ(Platform::getProcessMemoryMBByName(lower), 0.0);

    Child a((dir / lower).string(), {"600"});
    Child b((dir / upper).string(), {"600"});
    ASSERT_GT(a.pid(), 0);
    ASSERT_GT(b.pid(), 0);
    // The name shows once each child has replaced its image; while the loader
    // still maps and unmaps, the resident set moves both ways, so measure
    // only once both children sleep and two readings in a row agree.
    auto settled = [&](pid_t pid) {
        const std::string stat = procText(pid, "stat");
        const std::size_t paren = stat.rfind(')');
        return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'S';
    };
    double before = -1, after = -2, sum = 0;
    // The readings start unequal, so the loop runs at least once and stops only when the RSS sum
    // before and after the query agree.
    while (before != after) {
        while (procText(a.pid(), "comm") != lower || procText(b.pid(), "comm") != upper || !settled(a.pid()) ||
               !settled(b.pid()))
            std::this_thread::yield();
        before = rssMB(a.pid()) + rssMB(b.pid());
        sum = Platform::getProcessMemoryMBByName(mixed);
        after = rssMB(a.pid()) + rssMB(b.pid());
    }
    EXPECT_GT(sum, 0.0);
    EXPECT_NEAR(sum, after, 0.01);
    // A name one character shorter matches neither child, so a prefix of a name does not count.
    EXPECT_EQ(Platform::getProcessMemoryMBByName(lower.substr(0, lower.size() - 1)), 0.0);
}

TEST(Idle, NoDisplayGivesZero) {
    {
        qt::ScopedEnv display("DISPLAY", nullptr);
        // With no DISPLAY, or a display that cannot be reached, the idle time is 0. Calling again
        // at once still gives 0.
        EXPECT_EQ(Platform::getIdleSeconds(), 0);
    }
    {
        qt::ScopedEnv display("DISPLAY", ":65000");
        EXPECT_EQ(Platform::getIdleSeconds(), 0);
        EXPECT_EQ(Platform::getIdleSeconds(), 0);
    }
}

// Tells the X server that the user did something, as input would.
bool reportActivity(const std::string& display) {
    // libX11 is loaded at run time, so the test binary does not link against it. Without the
    // library or any of the four symbols, the function returns false.
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return false;
    auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    auto force = reinterpret_cast<int (*)(void*, int)>(::dlsym(x11, "XForceScreenSaver"));
    auto sync = reinterpret_cast<int (*)(void*, int)>(::dlsym(x11, "XSync"));
    auto close = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XCloseDisplay"));
    void* d = open && force && sync && close ? open(display.c_str()) : nullptr;
    if (!d) return false;
    force(d, 0);  // ScreenSaverReset
    sync(d, 0);
    close(d);
    return true;
}

// On a display of its own: the idle time grows while nothing happens and
// falls back when activity is reported.
TEST(Idle, GrowsWithoutInputAndFallsBackOnActivity) {
    // Skips when there is no X display or Xvfb to run on.
    const std::string display = qt::XDisplay::instance().name();
    if (display.empty()) GTEST_SKIP() << "no X display and no Xvfb";
    qt::ScopedEnv env("DISPLAY", display.c_str());
    bool grew = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 100 ms for up to 60 s until the idle time reaches 2 s, with no input sent
    // meanwhile.
    while (!(grew = Platform::getIdleSeconds() >= 2) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(grew) << "the idle time never grew";
    ASSERT_TRUE(reportActivity(display));
    // Right after the reset, the idle time must drop below 2 s.
    EXPECT_LT(Platform::getIdleSeconds(), 2);
}
