// Processes and system information on Linux: /proc for memory, the X11
// screen-saver extension for idle time, posix_spawn for short-lived commands
// (each under a time limit and an output cap).
#include "util/platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to posix_spawnp below, so each child gets this process's current environment.
extern char** environ;

namespace quorvex::util {

namespace {

// Scale from bytes to MiB. A kB count times 1024 times this equals kB / 1024, so 2048 kB gives
// 2.0.
constexpr double kMiB = 1.0 / (1024.0 * 1024.0);

// Total RAM, cached after the first positive read. 0.0 means it has not been read yet, so a failed
// read is tried again on the next call.
double gTotalRamMB = 0.0;

// Guards gGpuProbed and gNvidiaSmi, so the PATH search for the GPU tool runs once however many
// threads ask.
std::mutex gGpuLock;
bool gGpuProbed = false;
std::string gNvidiaSmi;  // found path; empty when absent

// Value in kB of a "Key:   123 kB" line of a /proc status-style file, or -1.
long long readKbField(const std::string& file, const char* key) {
    // Scans line by line and returns the first match. strtoll skips the spaces after the colon and
    // stops at " kB", so "VmRSS:     5120 kB" gives 5120. A value with no digits reads as 0; -1
    // means the file or the key is missing.
    std::ifstream in(file);
    if (!in) return -1;
    const std::size_t keyLen = std::strlen(key);
    std::string line;
    while (std::getline(in, line)) {
        // The colon must follow the key directly, so asking for "VmRSS" does not match a longer
        // key that only starts with it.
        if (line.size() > keyLen && line.compare(0, keyLen, key) == 0 && line[keyLen] == ':') {
            return std::strtoll(line.c_str() + keyLen + 1, nullptr, 10);
        }
    }
    return -1;
}

struct MemInfo {
    long long totalKb = -1;
    long long availableKb = -1;
};

// totalKb and availableKb stay -1 when their lines are absent. Buffers and Cached start at 0, so
// the estimate below still works without them.
MemInfo readMemInfo() {
    MemInfo info;
    std::ifstream in("/proc/meminfo");
    if (!in) return info;
    long long freeKb = -1, buffersKb = 0, cachedKb = 0;
    std::string key;
    long long value = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // The key keeps its trailing colon, which is why the comparisons below include it. A line
        // whose second field is not a number is skipped.
        if (!(fields >> key >> value)) continue;
        if (key == "MemTotal:") info.totalKb = value;
        else if (key == "MemAvailable:") info.availableKb = value;
        else if (key == "MemFree:") freeKb = value;
        else if (key == "Buffers:") buffersKb = value;
        else if (key == "Cached:") cachedKb = value;
    }
    // Kernels before 3.14 have no MemAvailable: estimate it.
    if (info.availableKb < 0 && freeKb >= 0) info.availableKb = freeKb + buffersKb + cachedKb;
    return info;
}

// Folds only ASCII A–Z; all other bytes must match exactly. Strings of different lengths never
// match.
bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool isExecutableFile(const std::string& path) {
    struct stat st{};
    // stat follows a symbolic link, so a link to an executable regular file counts. A directory
    // with the execute bit does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The screen-saver extension, loaded at run time so that the foundation (and
// every program and test linking it) has no link-time dependency on X11.
struct XssInfo {  // layout of XScreenSaverInfo
    unsigned long window;
    int state;
    int kind;
    unsigned long tilOrSince;
    // Idle time in milliseconds; idleSeconds divides it by 1000.
    unsigned long idle;
    unsigned long eventMask;
};

class IdleProbe {
public:
    // Returns 0 whenever idle time can't be had: no DISPLAY, missing libraries or symbols, an
    // unreachable display, or no screen-saver extension. The lock lets callers share the cached
    // connection and the failure stamp.
    int idleSeconds() {
        std::lock_guard<std::mutex> guard(lock_);
        const char* env = std::getenv("DISPLAY");
        if (!env || !*env) return 0;
        if (!loadLibraries()) return 0;
        const std::string name = env;
        // DISPLAY changed since the last open, so the old connection is closed and the new name is
        // opened below.
        if (display_ && name != displayName_) closeDisplay();
        if (!display_) {
            auto now = std::chrono::steady_clock::now();
            // An unreachable display is not asked again on every frame.
            if (name == failedName_ && now - failedAt_ < std::chrono::seconds(10)) return 0;
            // Reached for a new name, or once ten seconds have passed since the same name failed.
            // A failure records the name and the time for that check.
            display_ = openDisplay_(name.c_str());
            if (!display_) {
                failedName_ = name;
                failedAt_ = now;
                return 0;
            }
            displayName_ = name;
            int eventBase = 0, errorBase = 0;
            // Asked once per opened display; the answer stays until closeDisplay resets it.
            hasExtension_ = queryExtension_(display_, &eventBase, &errorBase) != 0;
        }
        if (!hasExtension_) return 0;
        // Allocated by the library and released with its own free function after the query,
        // whatever the query returns.
        XssInfo* info = allocInfo_();
        if (!info) return 0;
        int seconds = 0;
        // A nonzero return means success. For example, idle 125400 ms becomes 125 s, with the
        // fraction dropped.
        if (queryInfo_(display_, defaultRoot_(display_), info) != 0) seconds = static_cast<int>(info->idle / 1000);
        free_(info);
        return seconds;
    }

private:
    // The body runs once per process. loaded_ is set before any dlopen, so a failure is never
    // retried and later calls return the cached ready_.
    bool loadLibraries() {
        if (loaded_) return ready_;
        loaded_ = true;
        x11_ = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xss_ = ::dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!x11_ || !xss_) return false;
        openDisplay_ = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11_, "XOpenDisplay"));
        closeDisplay_ = reinterpret_cast<int (*)(void*)>(::dlsym(x11_, "XCloseDisplay"));
        defaultRoot_ = reinterpret_cast<unsigned long (*)(void*)>(::dlsym(x11_, "XDefaultRootWindow"));
        free_ = reinterpret_cast<int (*)(void*)>(::dlsym(x11_, "XFree"));
        queryExtension_ = reinterpret_cast<int (*)(void*, int*, int*)>(::dlsym(xss_, "XScreenSaverQueryExtension"));
        allocInfo_ = reinterpret_cast<XssInfo* (*)()>(::dlsym(xss_, "XScreenSaverAllocInfo"));
        queryInfo_ = reinterpret_cast<int (*)(void*, unsigned long, XssInfo*)>(::dlsym(xss_, "XScreenSaverQueryInfo"));
        // All seven symbols must resolve; otherwise every later idleSeconds call returns 0.
        ready_ = openDisplay_ && closeDisplay_ && defaultRoot_ && free_ && queryExtension_ && allocInfo_ && queryInfo_;
        return ready_;
    }

    // Also clears the extension flag, so the next display opened is queried afresh.
    void closeDisplay() {
        closeDisplay_(display_);
        display_ = nullptr;
        displayName_.clear();
        hasExtension_ = false;
    }

    std::mutex lock_;
    bool loaded_ = false, ready_ = false, hasExtension_ = false;
    void* x11_ = nullptr;
    void* xss_ = nullptr;
    void* display_ = nullptr;
    std::string displayName_, failedName_;
    std::chrono::steady_clock::time_point failedAt_{};
    void* (*openDisplay_)(const char*) = nullptr;
    int (*closeDisplay_)(void*) = nullptr;
    unsigned long (*defaultRoot_)(void*) = nullptr;
    int (*free_)(void*) = nullptr;
    int (*queryExtension_)(void*, int*, int*) = nullptr;
    XssInfo* (*allocInfo_)() = nullptr;
    int (*queryInfo_)(void*, unsigned long, XssInfo*) = nullptr;
};

IdleProbe& idleProbe() {
    // Allocated and never deleted, so no destructor runs at exit and a late call still finds a
    // live object and its open display.
    static IdleProbe* probe = new IdleProbe();  // kept until the process ends
    return *probe;
}

} // namespace

// Reads /proc/meminfo on the first successful call only. For example, MemTotal 16384000 kB gives
// 16000 MB, which later calls return without reading.
double Platform::getTotalRamMB() {
    if (gTotalRamMB > 0) return gTotalRamMB;
    MemInfo info = readMemInfo();
    // A failed read returns the cached 0.0 and leaves the next call to try again.
    if (info.totalKb <= 0) return gTotalRamMB;
    gTotalRamMB = static_cast<double>(info.totalKb) * 1024.0 * kMiB;
    return gTotalRamMB;
}

double Platform::getUsedRamMB() {
    MemInfo info = readMemInfo();
    if (info.totalKb <= 0 || info.availableKb < 0) return 0.0;
    // Total minus available, both converted from kB. For example, 16384000 kB total and 6144000 kB
    // available give 10240 MB. Returns 0.0 when either value is missing.
    return static_cast<double>(info.totalKb) * 1024.0 * kMiB - static_cast<double>(info.availableKb) * 1024.0 * kMiB;
}

double Platform::getSelfMemoryMB() {
    // Resident set size of this process; 0.0 when the line is missing or zero.
    long long kb = readKbField("/proc/self/status", "VmRSS");
    return kb > 0 ? static_cast<double>(kb) * 1024.0 * kMiB : 0.0;
}

double Platform::getDaemonMemoryMB() { return getProcessMemoryMBByName("quorvexd"); }

// Sums resident memory over every process whose name matches, so several instances add up. Returns
// 0.0 when /proc can't be opened or nothing matches.
double Platform::getProcessMemoryMBByName(const std::string& name) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0.0;
    double sum = 0.0;
    while (dirent* e = ::readdir(proc)) {
        const char* pid = e->d_name;
        // Only all-digit entries are process directories; entries such as self or meminfo are
        // skipped.
        if (!*pid || std::strspn(pid, "0123456789") != std::strlen(pid)) continue;
        const std::string base = std::string("/proc/") + pid;
        std::ifstream commFile(base + "/comm");
        std::string comm;
        if (!commFile || !std::getline(commFile, comm)) continue;
        // Compared, ignoring ASCII case, with the kernel's short process name. Linux truncates
        // that name to 15 bytes, so a longer name never matches.
        if (!equalsNoCase(comm, name)) continue;
        // A process that ended or can't be read adds nothing.
        long long kb = readKbField(base + "/status", "VmRSS");
        if (kb > 0) sum += static_cast<double>(kb) * 1024.0 * kMiB;
    }
    ::closedir(proc);
    return sum;
}

double Platform::getProcessMemoryMB(int pid) {
    // Zero and negatives are refused before a /proc path is built from them.
    if (pid <= 0) return 0.0;
    const long long kb = readKbField("/proc/" + std::to_string(pid) + "/status", "VmRSS");
    return kb > 0 ? static_cast<double>(kb) * 1024.0 * kMiB : 0.0;
}

// All callers share the one probe and, with it, its cached display connection.
int Platform::getIdleSeconds() { return idleProbe().idleSeconds(); }

// A name containing a slash is checked as given, relative to the working directory when not
// absolute. A bare name is looked up in each absolute PATH entry in order, and the first
// executable file wins. Returns an empty string when nothing is found.
std::string Platform::findExecutableOnPath(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
    const char* env = std::getenv("PATH");
    // The fallback is used only when PATH is unset. An empty PATH is searched as it stands and
    // finds nothing.
    std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // Using <= lets the entry after a trailing colon be visited. For example, "/usr/bin:" yields
    // "/usr/bin" and then an empty entry, which is skipped.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        // An empty or relative entry would mean a folder below the current
        // one; it is not searched.
        if (!dir.empty() && dir.front() == '/') {
            // Avoids a doubled slash: "/opt/bin/" and "/opt/bin" both give "/opt/bin/" followed by
            // the name.
            std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Runs argv[0], found through PATH by posix_spawnp, with stdin on /dev/null. stdout goes to a
// pipe, and stderr too when mergeStderr is set. Collects up to limits.maxOutputBytes and stops at
// limits.timeoutMs. result.end tells how the command ended, and exitCode is set only after a
// normal exit.
CommandResult Platform::runCommandBounded(const std::vector<std::string>& argv, bool mergeStderr,
                                         const CommandLimits& limits) {
    CommandResult result;
    // Nothing is run for an empty argv or an empty program name; the result is returned as
    // constructed.
    if (argv.empty() || argv[0].empty()) return result;

    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of this and any other spawned program. The dup2 below
    // gives the child its own copy of the write end without the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // No terminal input for the child: it must not wait on the user's console.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Output goes to the pipe's write end as fd 1. Without mergeStderr, the child's errors go to
    // /dev/null rather than this process's stderr.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (mergeStderr)
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // The child starts with no blocked signals and with SIGPIPE at its default action, because a
    // signal mask and ignored signals carry across exec. A child that writes after the read end
    // has closed is then ended by SIGPIPE.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A group of its own: at a limit the child goes together with whatever it
    // started that still holds the pipe.
    posix_spawnattr_setpgroup(&attr, 0);
    // Without these flags, the three attribute settings above are not applied.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // posix_spawnp takes char* const[]; the strings are not modified, and argv outlives the call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    // If the spawn fails, for example because the program is not found, the empty result is
    // returned after the read end is closed.
    int rc = ::posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // By this point the parent's write end is closed, so the read loop sees end-of-file once every
    // copy held by the child and its descendants is gone.
    if (rc != 0) {
        ::close(fds[0]);
        return result;
    }

    // Read while the child runs, so a large output never fills the pipe; stop
    // at the time limit or once the output passes the cap.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(limits.timeoutMs, 0));
    // Stays Exited unless the deadline passes or the cap is hit. A poll or read error also leaves
    // the loop as Exited.
    CommandEnd cut = CommandEnd::Exited;
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            cut = CommandEnd::TimedOut;
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        // Waits at most one second at a time, so the deadline is checked again even while the
        // child is silent. For example, with 250 ms left it waits 250 ms.
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        // A read of 0 is end-of-file: every writer has closed the pipe.
        ssize_t n = ::read(fds[0], buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Bytes still allowed under the cap. For example, with a cap of 10000, 9000 held and 4096
        // read, 1000 are kept and the end is OutputCapped.
        const std::size_t room = limits.maxOutputBytes - result.output.size();
        if (static_cast<std::size_t>(n) > room) {
            result.output.append(buf, room);
            cut = CommandEnd::OutputCapped;
            break;
        }
        result.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // The negative pid signals the whole process group, which setpgroup(0) numbered with the
    // child's own pid.
    if (cut != CommandEnd::Exited) ::kill(-pid, SIGKILL);

    // The output is closed; the child ends now (or has been killed). A child
    // stuck where even SIGKILL waits (a hung driver call) is not waited for
    // here: a thread of its own reaps it whenever it ends.
    int status = 0;
    pid_t waited = 0;
    // A child whose output ended normally may run on until the original deadline. A killed child
    // gets two seconds to be reaped.
    const auto reapDeadline =
        cut == CommandEnd::Exited ? deadline : std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    for (;;) {
        waited = ::waitpid(pid, &status, WNOHANG);
        // WNOHANG is polled every 2 ms. Any error other than EINTR ends the wait; ECHILD means the
        // child was already reaped.
        if (waited == pid || (waited < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() >= reapDeadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // When the child is not reaped in time, the end is reported now and the pid is left to a
    // detached thread, so this call never blocks on a stuck child.
    if (waited != pid && !(waited < 0 && errno == ECHILD)) {
        if (cut == CommandEnd::Exited) {
            // Its output ended but it keeps running: the same as a time-out.
            cut = CommandEnd::TimedOut;
            ::kill(-pid, SIGKILL);
        }
        try {
            // Blocks until the child ends, retrying only on EINTR; the status is discarded.
            std::thread([pid] {
                int ignored = 0;
                while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (...) {
            // No thread to be had: the child stays a zombie until we exit.
        }
        result.end = cut;
        return result;
    }
    // A killed child reports why it was cut, not the signal that ended it.
    if (cut != CommandEnd::Exited) {
        result.end = cut;
    } else if (waited == pid && WIFEXITED(status)) {
        result.end = CommandEnd::Exited;
        result.exitCode = WEXITSTATUS(status);
    } else {
        // The child was ended by a signal, or was already reaped elsewhere (ECHILD) so no status
        // is known; exitCode keeps its initial value.
        result.end = CommandEnd::Signalled;
    }
    return result;
}

std::string Platform::runCommand(const std::vector<std::string>& argv, bool mergeStderr, int* exitCode,
                                 const CommandLimits& limits) {
    // Forwards to runCommandBounded and drops how the command ended. exitCode, when given,
    // receives result.exitCode whatever the end.
    CommandResult result = runCommandBounded(argv, mergeStderr, limits);
    if (exitCode) *exitCode = result.exitCode;
    return std::move(result.output);
}

std::string Platform::runCommand(const std::string& commandLine, bool mergeStderr, int* exitCode,
                                 const CommandLimits& limits) {
    std::vector<std::string> argv;
    std::string word;
    // Splits on spaces and tabs only, with no quoting or escapes. "ls  -l" followed by a tab and
    // "/tmp" gives three words, and an argument containing a space can't be passed.
    for (char c : commandLine) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) argv.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) argv.push_back(std::move(word));
    return runCommand(argv, mergeStderr, exitCode, limits);
}

// atoi reads only the leading integer, so output of "37" followed by a second line gives 37.
// Values outside 0–100 and empty output give -1.
int Platform::parseGpuUtilization(const std::string& output) {
    if (output.empty()) return -1;
    int value = std::atoi(output.c_str());
    return value >= 0 && value <= 100 ? value : -1;
}

// The tool path is looked up once under the lock and copied out, so the command itself runs
// without holding the lock. Returns -1 when the tool is absent, hangs, floods its output or
// answers out of range.
int Platform::getGpuUtilization() {
    std::string tool;
    {
        std::lock_guard<std::mutex> guard(gGpuLock);
        if (!gGpuProbed) {
            gGpuProbed = true;
            gNvidiaSmi = findExecutableOnPath("nvidia-smi");
        }
        tool = gNvidiaSmi;
    }
    if (tool.empty()) return -1;
    const CommandResult answer = runCommandBounded(
        std::vector<std::string>{tool, "--query-gpu=utilization.gpu", "--format=csv,noheader,nounits"}, false,
        kGpuQueryLimits);
    // A tool that hung or babbled gave no answer.
    if (answer.end == CommandEnd::TimedOut || answer.end == CommandEnd::OutputCapped) return -1;
    return parseGpuUtilization(answer.output);
}

// Makes the next getGpuUtilization call search PATH again.
void Platform::resetGpuProbeForTesting() {
    std::lock_guard<std::mutex> guard(gGpuLock);
    gGpuProbed = false;
    gNvidiaSmi.clear();
}

} // namespace quorvex::util
