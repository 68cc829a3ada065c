/*
 * Launches the node program as a child with posix_spawn, watches it on a monitor thread and stops
 * it again, keeping its pid under procLock_ so that a signal only ever reaches a process that has
 * not been reaped. The node's output is gathered by tailing the debug.log it writes, starting at
 * the size the file had at launch, into a bounded buffer that crash reports and recent-line
 * queries read. start checks three things in turn before launching: an external node on the RPC
 * port, a leftover main node holding the data folder, and a usable binary. stop asks for the end,
 * waits, then sends SIGTERM and then SIGKILL; it also handles a leftover node that is not our
 * child, found by scanning processes. Every state change goes through setState, which keeps the
 * error text and calls the state callback, sometimes from the monitor thread.
 */
#include "daemon/embedded_daemon.h"
#include "util/port_probe.h"

#include "daemon/proc_scan.h"
#include "rpc/node_hosts.h"
#include "updates/installed_updates.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/signal_stack.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

// Handed to posix_spawn, so the node inherits the wallet's environment as it stands.
extern char** environ;

namespace quorvex::daemon {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Shown as the Error message when no binary is found, either by the search or at the path the
// caller passed.
constexpr const char* kNotFoundText =
    "quorvexd binary not found.\n\nTo use embedded daemon, place quorvexd in the same directory as the wallet.\n\n"
    "Alternatively, start quorvexd manually and the wallet will connect to it.";
// Set as the Error message when a node on the main data folder is still present after start's
// retries.
constexpr const char* kPreviousNodeText =
    "A previous quorvexd is still shutting down and holding the data directory lock. Retrying shortly\xE2\x80\xA6";
// Checked last by findDaemonBinary, and counted in ourNodePrograms so that a node started from
// here can be recognised as ours.
constexpr const char* kInstalledDaemonPath = "/opt/quorvex/quorvexd";

// Guards gLocator. extractedDaemonPath copies the function out first, so the lock is not held
// while the locator runs.
std::mutex gLocatorLock;
std::function<std::string()> gLocator;

// True only for a nonempty path naming a regular file. stat follows symlinks, so a link to a file
// also counts.
bool isRegularFile(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where an extracted node is looked for when no locator has been set.
std::string defaultExtractedPath() { return util::Platform::getAppDataPath() + "/quorvex/" + EmbeddedDaemon::kDaemonName; }

// The program folder when it could be read.
std::string programFolder() {
    // getExecutableDir yields "." when the folder is unknown. That case becomes an empty string,
    // and every caller then skips the folder-based candidates.
    std::string dir = util::Platform::getExecutableDir();
    return dir == "." ? std::string() : dir;
}

// Raw pidfd_open syscall. Where the syscall number is not defined it fails with ENOSYS, and
// callers fall back: the monitor sleeps instead of polling, and stop gives up on the leftover
// node.
int pidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// A signal sent through a pidfd reaches exactly the process the fd was opened on, even if its pid
// has since been reused.
int pidfdSignal(int fd, int sig) {
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
#else
    (void)fd;
    (void)sig;
    errno = ENOSYS;
    return -1;
#endif
}

// Waits up to ms for the process behind a pidfd to end; true when it has.
bool pidfdWait(int fd, int ms) {
    // The deadline is fixed once, so retries after EINTR do not stretch the total wait. A pidfd
    // becomes readable when its process ends.
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        // The time left is clamped to zero, so a retry past the deadline polls once without
        // blocking.
        int rc = ::poll(&p, 1, static_cast<int>(left > 0 ? left : 0));
        if (rc > 0) return true;
        if (rc == 0) return false;
        // Any error other than EINTR is reported as "not ended".
        if (errno != EINTR) return false;
    }
}

// On success, returns the size as decimal text with *ok true. Otherwise it returns the strerror
// text with *ok false, and crashReport prints that as the reason.
std::string fileSizeOrReason(const std::string& path, bool* ok) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        *ok = true;
        return std::to_string(static_cast<unsigned long long>(st.st_size));
    }
    *ok = false;
    return std::strerror(errno);
}

// The node programs of ours, resolved: only processes running one of these
// are ever waited for or stopped as a leftover node.
std::vector<std::string> ourNodePrograms() {
    // Order: wallet folder, default extracted path, parent folder, fixed install path. Entries
    // whose normalised form is empty are dropped; duplicates are kept.
    std::vector<std::string> out;
    auto add = [&out](const std::string& p) {
        std::string n = proc::normalizePath(p);
        if (!n.empty()) out.push_back(n);
    };
    std::string dir = programFolder();
    if (!dir.empty()) add(dir + "/" + EmbeddedDaemon::kDaemonName);
    add(defaultExtractedPath());
    if (!dir.empty()) add(dir + "/../" + EmbeddedDaemon::kDaemonName);
    add(kInstalledDaemonPath);
    return out;
}

// A process counts only when both its executable and the data folder it runs on match. A process
// whose executable cannot be read never counts.
bool isMainNodeProcess(pid_t pid, const std::vector<std::string>& programs, const std::string& mainDataDir) {
    // Excludes invalid pids and the wallet's own process.
    if (pid <= 0 || pid == ::getpid()) return false;
    std::string exe = proc::processExecutable(pid);
    if (exe.empty()) return false;
    exe = proc::normalizePath(exe);
    bool ours = false;
    for (const auto& p : programs)
        if (p == exe) ours = true;
    if (!ours) return false;
    std::string cwd;
    {
        // readlink does not null-terminate. A result that fills the whole buffer may be truncated,
        // so cwd is then left empty.
        char buf[4096];
        std::string link = "/proc/" + std::to_string(pid) + "/cwd";
        ssize_t n = ::readlink(link.c_str(), buf, sizeof(buf));
        if (n > 0 && n < static_cast<ssize_t>(sizeof(buf))) cwd.assign(buf, static_cast<std::size_t>(n));
    }
    // A node on another data folder (the isolated seed node, a test node)
    // holds no lock of the main node and is not ours to stop.
    std::string dir = proc::nodeDataDirFor(proc::processArguments(pid), proc::processEnvironment(pid, "XDG_CONFIG_HOME"),
                                           proc::processEnvironment(pid, "HOME"), cwd);
    // An empty data folder never matches, even against an empty mainDataDir.
    return !dir.empty() && dir == mainDataDir;
}

// sigabbrev_np gives the name without its "SIG" prefix, or null for an unknown number. For
// example, 11 becomes "SIGSEGV", and an unknown number gives an empty string.
std::string signalAbbrev(int sig) {
    const char* abbrev = ::sigabbrev_np(sig);
    return abbrev ? std::string("SIG") + abbrev : std::string();
}

} // namespace

// ---------------------------------------------------------------- life cycle

EmbeddedDaemon::EmbeddedDaemon() = default;

// The destructor uses kDestructorTimeoutMs and skips the leftover-node search. Any exception is
// swallowed, because a destructor must not throw.
EmbeddedDaemon::~EmbeddedDaemon() {
    try {
        stopImpl(kDestructorTimeoutMs, false);
    } catch (...) {
    }
}

void EmbeddedDaemon::setState(State state, const std::string& message) {
    // The new state is stored before the callback runs, so getState inside the callback already
    // sees it. Only an Error with text replaces lastError_; any other state leaves the previous
    // error in place.
    state_.exchange(state);
    if (state == State::Error && !message.empty()) {
        std::lock_guard<std::mutex> guard(errorLock_);
        lastError_ = message;
    }
    if (stateCallback_) stateCallback_(state, message);
}

std::string EmbeddedDaemon::getLastError() const {
    std::lock_guard<std::mutex> guard(errorLock_);
    return lastError_;
}

// Caller holds procLock_. waitid with WNOWAIT only peeks, leaving the reap to the monitor. ECHILD
// means the child was already reaped elsewhere, and counts as ended. Under WNOHANG, si_pid stays 0
// while the process still runs.
bool EmbeddedDaemon::heldProcessEndedLocked() const {
    if (pid_ <= 0) return false;
    if (exited_) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
    return info.si_pid == pid_;
}

bool EmbeddedDaemon::heldProcessEnded() const {
    std::lock_guard<std::mutex> guard(procLock_);
    return heldProcessEndedLocked();
}

bool EmbeddedDaemon::isRunning() const {
    std::lock_guard<std::mutex> guard(procLock_);
    return pid_ > 0 && !heldProcessEndedLocked();
}

// Only the first request after a launch can set endedBeforeStopRequest_. It marks a process that
// was already gone before anyone asked it to stop, so the monitor does not treat that end as a
// wanted one.
void EmbeddedDaemon::markStopRequested() {
    std::lock_guard<std::mutex> guard(procLock_);
    if (!stopRequested_.load() && heldProcessEndedLocked()) endedBeforeStopRequest_ = true;
    stopRequested_.store(true);
}

pid_t EmbeddedDaemon::processId() const {
    std::lock_guard<std::mutex> guard(procLock_);
    return pid_;
}

std::string EmbeddedDaemon::lastCommandLine() const {
    std::lock_guard<std::mutex> guard(launchInfoLock_);
    return commandLine_;
}

std::string EmbeddedDaemon::lastTailPath() const {
    std::lock_guard<std::mutex> guard(launchInfoLock_);
    return tailPathCopy_;
}

// The pid is copied under the lock and the memory is read outside it. The result is 0 when there
// is no live child. For example, 524288000 resident bytes give 500.0.
double EmbeddedDaemon::getMemoryUsageMB() const {
    pid_t pid;
    {
        std::lock_guard<std::mutex> guard(procLock_);
        if (pid_ <= 0 || exited_) return 0.0;
        pid = pid_;
    }
    long long bytes = proc::processResidentBytes(pid);
    return bytes > 0 ? static_cast<double>(bytes) / 1048576.0 : 0.0;
}

bool EmbeddedDaemon::start(const std::string& binaryPath) {
    // A node that has ended is not running, also in the moment before its
    // monitor reaps it and reports the exit: that report comes first.
    if (monitor_.joinable() && heldProcessEnded()) {
        QLOG("[INFO] The previous quorvexd process has ended; waiting for its exit to be reported");
        joinMonitor();
    }
    State current = state_.load();
    // Already Starting or Running counts as success without a second launch.
    if (current == State::Starting || current == State::Running) {
        QLOG("[INFO] Daemon already %s", current == State::Starting ? "starting" : "running");
        return true;
    }
    if (isRunning()) {
        QLOG("[INFO] Daemon process already running");
        return true;
    }

    // Isolated starts skip the probe. A listener on the RPC port marks the node as external and
    // returns false with state Stopped, so the caller connects to that node instead.
    if (!isolated_ && probeLocalPort(kDefaultRpcPort)) {
        std::string owner = describePortOwner(kDefaultRpcPort);
        if (util::Logger::instance().verbose)
            QLOG("[INFO] Port %d is already in use by %s \xE2\x80\x94 external daemon detected, will connect to it.",
                 kDefaultRpcPort, owner.c_str());
        externalDaemon_.store(true);
        setState(State::Stopped,
                 std::string("External daemon detected on port ") + kDefaultRpcPortText + " (owned by " + owner + ")");
        return false;
    }
    externalDaemon_.store(false);

    // Only a start on the main folder looks for a leftover node. It looks up to four times, 100 ms
    // apart, so the retries take about 300 ms before giving up.
    if (!isolated_ && isolatedDataDir_.empty()) {
        std::uint32_t previous = findDaemonProcessId();
        for (int i = 0; previous != 0 && i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            previous = findDaemonProcessId();
        }
        if (previous != 0) {
            if (util::Logger::instance().verbose) QLOG("[INFO] %s", kPreviousNodeText);
            setState(State::Error, kPreviousNodeText);
            return false;
        }
    }

    setState(State::Starting, "Looking for quorvexd binary...");
    // An empty binaryPath means search with findDaemonBinary.
    std::string executable = binaryPath.empty() ? findDaemonBinary() : binaryPath;
    if (!isRegularFile(executable)) {
        QLOG("[ERROR] quorvexd binary not found");
        setState(State::Error, kNotFoundText);
        return false;
    }

    QLOG("[INFO] Starting quorvexd from: %s", executable.c_str());
    std::string dataDir;
    // buildArguments clears the one-shot folder and the extra arguments, so the folder must be
    // captured through dataDir here, in this call.
    std::vector<std::string> args = buildArguments(&dataDir);
    // The node writes debug.log into the folder it runs on: the main node's
    // folder, or the one-shot folder of this start.
    std::string tailPath = dataDir.empty() ? util::Platform::getDaemonDataDir() + "debug.log"
                                           : (fs::path(dataDir) / "debug.log").string();

    // A monitor that already reaped an earlier process is finished (or
    // finishing its report); it must not outlive the launch details it reads.
    joinMonitor();

    // State becomes Running before the monitor exists. stopRequested_ is cleared before the
    // monitor thread starts, so a stop request left over from the previous run does not make this
    // run's end look wanted.
    if (launchProcess(executable, args, tailPath)) {
        setState(State::Running, "quorvexd started");
        QLOG("[INFO] quorvexd process started successfully");
        stopRequested_.store(false);
        monitor_ = util::startThread([this] { monitorProcess(); });
        return true;
    }

    // Uses the spawn failure text that launchProcess stored in lastError_. If that is empty, a
    // generic text is used.
    std::string message = getLastError();
    if (message.empty()) message = "Failed to start quorvexd process";
    QLOG("[ERROR] %s", message.c_str());
    setState(State::Error, message);
    return false;
}

// Consumes the one-shot settings exactly as a start would: the isolated folder and extras are
// cleared, and so are the next-start flags.
std::vector<std::string> EmbeddedDaemon::takeLaunchArguments() { return buildArguments(nullptr); }

// Arguments come in this order: base, debug categories, connections, stratum, wallet, one repair
// flag, reindex, data folder, extras. Every one-shot flag is cleared by the exchange that reads
// it.
std::vector<std::string> EmbeddedDaemon::buildArguments(std::string* dataDirOut) {
    std::vector<std::string> args = buildBaseArguments();
    for (const auto& category : debugCategories_) args.push_back("-debug=" + category);
    if (maxConnections_ > 0) args.push_back("-maxconnections=" + std::to_string(maxConnections_));
    if (stratum_) {
        args.push_back("-stratum");
        if (!stratumAllowIp_.empty()) args.push_back("-stratumallowip=" + stratumAllowIp_);
    }
    // The wallet argument is added only for a non-default wallet file, and never for a one-shot
    // folder start.
    if (!walletFile_.empty() && walletFile_ != "wallet.dat" && isolatedDataDir_.empty()) {
        QLOG("[INFO] Loading wallet file: %s", walletFile_.c_str());
        args.push_back("-wallet=" + walletFile_);
    }
    // Salvage beats zap, and zap beats rescan. The flag chosen also clears the weaker ones, so
    // they do not linger into the next start. For example, zap and rescan both set give only
    // -zapwallettxes=2, and both flags end up false.
    if (salvageNext_.exchange(false)) {
        QLOG("[INFO] Adding -salvagewallet flag to recover a corrupt wallet");
        args.push_back("-salvagewallet");
        zapNext_.store(false);
        rescanNext_.store(false);
    } else if (zapNext_.exchange(false)) {
        QLOG("[INFO] Adding -zapwallettxes=2 flag for wallet repair (zap & rebuild)");
        args.push_back("-zapwallettxes=2");
        rescanNext_.store(false);
    } else if (rescanNext_.exchange(false)) {
        QLOG("[INFO] Adding -rescan flag for blockchain rescan");
        args.push_back("-rescan");
    }
    // Reindex is independent of the repair flags and can be combined with any of them.
    if (reindexNext_.exchange(false)) {
        QLOG("[INFO] Adding -reindex flag to rebuild the block database from raw blocks");
        args.push_back("-reindex");
    }
    if (!isolatedDataDir_.empty()) {
        QLOG("[INFO] Isolated start override: -datadir=%s", isolatedDataDir_.c_str());
        args.push_back("-datadir=" + isolatedDataDir_);
    }
    for (const auto& extra : extraArgs_) args.push_back(extra);
    // The one-shot folder is reported to the caller first and cleared afterwards, so a later start
    // falls back to the main folder.
    if (dataDirOut) *dataDirOut = isolatedDataDir_;
    isolatedDataDir_.clear();
    extraArgs_.clear();
    return args;
}

bool EmbeddedDaemon::launchProcess(const std::string& executable, const std::vector<std::string>& args,
                                   const std::string& tailPath) {
    std::string commandLine = buildCommandText(executable, args);
    QLOG("[INFO] Starting daemon: %s", commandLine.c_str());
    // The node runs in its binary's folder. A bare file name has no parent, so "." is used.
    std::string workingDir = fs::path(executable).parent_path().string();
    if (workingDir.empty()) workingDir = ".";
    QLOG("[INFO] Working directory: %s", workingDir.c_str());
    {
        // Stored under launchInfoLock_ for crashReport, lastCommandLine and lastTailPath.
        std::lock_guard<std::mutex> guard(launchInfoLock_);
        commandLine_ = commandLine;
        executablePath_ = executable;
        workingDir_ = workingDir;
        tailPathCopy_ = tailPath;
    }
    struct stat st{};
    if (::stat(executable.c_str(), &st) == 0)
        QLOG("[INFO] Daemon binary size: %llu bytes", static_cast<unsigned long long>(st.st_size));

    {
        std::lock_guard<std::mutex> guard(tailLock_);
        tailPath_ = tailPath;
        struct stat ts{};
        // Tailing starts at the file's current size, so output from earlier runs is not read
        // again. A missing file starts at 0.
        tailOffset_ = ::stat(tailPath.c_str(), &ts) == 0 ? static_cast<std::uint64_t>(ts.st_size) : 0;
        tailPending_.clear();
        QLOG("[INFO] Will tail daemon output from: %s (offset %zu)", tailPath_.c_str(),
             static_cast<std::size_t>(tailOffset_));
    }
    // outputThisRun_ counts the bytes appended since this launch. The monitor uses it to judge
    // only this run's output.
    outputThisRun_.store(0);

    // The child changes folder before exec, so a relative program path must
    // not be resolved against the new folder.
    std::error_code ec;
    // Resolved against the wallet's working folder. If resolving fails, the path is used as given.
    std::string program = fs::absolute(executable, ec).string();
    if (ec) program = executable;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin and stdout go to /dev/null, and stderr is a copy of stdout, so the node's output is
    // seen only through its debug.log.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    // Nothing of ours (sockets, the wallet's files, the log) reaches the node.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // An empty signal mask keeps the child from inheriting signals the wallet blocks. The listed
    // signals are reset to their defaults, because ignored dispositions would otherwise carry
    // across exec.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Its own session: a Ctrl-C in the wallet's terminal does not reach the node.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    // argv holds pointers into program and args, which outlive the spawn call. argv[0] is the
    // program path, and the list ends with nullptr.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno.
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);

    // On failure no pid is stored, and start sets the Error state.
    if (rc != 0) {
        std::string reason = std::strerror(rc);
        {
            std::lock_guard<std::mutex> guard(errorLock_);
            lastError_ = "posix_spawn failed with error " + std::to_string(rc) + ": " + reason;
        }
        QLOG("[ERROR] posix_spawn failed: error %d - %s\nCommand: %s", rc, reason.c_str(), commandLine.c_str());
        return false;
    }
    // The new child is recorded under procLock_ with its exit flags reset. lastExitClean_ stays
    // false until the monitor decides.
    std::lock_guard<std::mutex> guard(procLock_);
    pid_ = pid;
    exited_ = false;
    exitStatus_ = 0;
    lastExitClean_.store(false);
    endedBeforeStopRequest_ = false;
    return true;
}

// Runs on the monitor thread for the child recorded at launch, until that child ends.
void EmbeddedDaemon::monitorProcess() {
    pid_t pid;
    {
        std::lock_guard<std::mutex> guard(procLock_);
        pid = pid_;
    }
    // If the pidfd cannot be opened, the loop sleeps each period instead of waking on exit.
    int pidfd = pidfdOpen(pid);
    int status = 0;
    bool codeKnown = true;
    // Decided when the exit is seen, not when it is reported: a stop asked
    // for after the node had ended does not make its end a wanted one.
    bool wanted = false;
    for (;;) {
        // Look without reaping, then reap under the lock: while exited_ is
        // false the pid cannot belong to anyone else, so stop() may signal it.
        siginfo_t info{};
        int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (rc == 0 && info.si_pid == pid) {
            std::lock_guard<std::mutex> guard(procLock_);
            // The waitpid is retried on EINTR. It reaps the exit the peek above has already seen,
            // so it does not block for long.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            exited_ = true;
            exitStatus_ = status;
            wanted = stopRequested_.load() && !endedBeforeStopRequest_;
            break;
        }
        // For example ECHILD, meaning the child is no longer ours to wait for.
        if (rc != 0 && errno != EINTR) {
            // Reaped elsewhere: the code is lost.
            std::lock_guard<std::mutex> guard(procLock_);
            exited_ = true;
            exitStatus_ = 0;
            codeKnown = false;
            wanted = stopRequested_.load() && !endedBeforeStopRequest_;
            break;
        }
        // The debug.log is tailed only while no stop is pending; during a stop, stop() tails it
        // itself. Both paths take tailLock_.
        if (!stopRequested_.load()) pollDebugLog();
        // Returns as soon as the process ends; otherwise it wakes every kMonitorPeriodMs.
        if (pidfd >= 0) pidfdWait(pidfd, kMonitorPeriodMs);
        else std::this_thread::sleep_for(std::chrono::milliseconds(kMonitorPeriodMs));
    }
    if (pidfd >= 0) ::close(pidfd);
    // Clean means the exit code is known, a stop was requested, and the process exited normally
    // with status 0. A node that exits with 0 on its own is therefore not a clean exit here.
    lastExitClean_.store(codeKnown && stopRequested_.load() && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Wakes stop() waiting in waitForExit.
    procCv_.notify_all();
    // A final read picks up the node's last lines.
    pollDebugLog();

    bool announced = false;
    if (!wanted) {
        std::lock_guard<std::mutex> guard(outputLock_);
        // run is clamped because appendBounded may have trimmed the buffer. For example, 2000
        // bytes this run in a 1500-byte buffer means the whole buffer is searched.
        const std::size_t run = std::min(outputThisRun_.load(), output_.size());
        announced = announcedShutdown(status, std::string_view(output_).substr(output_.size() - run));
    }
    // An unwanted end without the node's own shutdown words counts as a crash: the count goes up
    // and the state becomes Error with the report. The state is not set to Stopped.
    if (!wanted && !announced) {
        crashCount_.fetch_add(1);
        setState(State::Error, crashReport(status));
        return;
    }
    if (announced) QLOG("[INFO] quorvexd shut down on its own after announcing it");
    // If stop() is waiting, the state is Stopping, and stop() sets Stopped itself.
    if (state_.load() == State::Running) {
        // Asked to end another way (the RPC stop), or ended in order by
        // itself, with nobody waiting in stop(): the node is down, and a
        // later start may launch.
        setState(State::Stopped, "quorvexd stopped");
    }
}

// Builds the message in this order: exit hint, launch details, binary size, new debug.log bytes
// since launch, then the buffered output.
std::string EmbeddedDaemon::crashReport(int waitStatus) {
    std::string executable, workingDir, commandLine;
    {
        std::lock_guard<std::mutex> guard(launchInfoLock_);
        executable = executablePath_;
        workingDir = workingDir_;
        commandLine = commandLine_;
    }
    std::string msg = "quorvexd exited unexpectedly (" + exitHint(waitStatus) + ")";
    msg += "\n\nLaunch details:";
    msg += "\n  Binary: " + executable;
    msg += "\n  Working dir: " + workingDir;
    msg += "\n  Command: " + commandLine;
    bool ok = false;
    std::string size = fileSizeOrReason(executable, &ok);
    msg += ok ? "\n  Binary size: " + size + " bytes" : "\n  Binary size: could not read (" + size + ")";
    {
        std::lock_guard<std::mutex> guard(tailLock_);
        struct stat st{};
        if (!tailPath_.empty() && ::stat(tailPath_.c_str(), &st) == 0) {
            auto fileSize = static_cast<std::uint64_t>(st.st_size);
            // A file that shrank below the launch offset reports 0 new bytes.
            msg += "\n  debug.log new bytes: " + std::to_string(fileSize > tailOffset_ ? fileSize - tailOffset_ : 0);
        }
    }
    std::lock_guard<std::mutex> guard(outputLock_);
    if (!output_.empty()) {
        msg += "\n\nDaemon output:\n";
        // Output of 501 bytes or more is shortened to "..." plus its last 500 bytes.
        msg += output_.size() >= 501 ? "..." + output_.substr(output_.size() - 500) : output_;
    }
    return msg;
}

// Waits on procCv_ until no pid is held or the child has been reaped. It returns the predicate, so
// true means ended, and a negative wait counts as 0.
bool EmbeddedDaemon::waitForExit(int ms) {
    std::unique_lock<std::mutex> lock(procLock_);
    return procCv_.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0),
                            [this] { return pid_ <= 0 || exited_; });
}

void EmbeddedDaemon::joinMonitor() {
    if (!monitor_.joinable()) return;
    // A thread cannot join itself. A joinMonitor reached through the state callback on the monitor
    // thread therefore detaches it instead.
    if (monitor_.get_id() == std::this_thread::get_id()) {
        // Called from the state callback on the monitor thread: it ends by itself.
        monitor_.detach();
        return;
    }
    monitor_.join();
}

void EmbeddedDaemon::stop(int timeoutMs) { stopImpl(timeoutMs, true); }

void EmbeddedDaemon::stopImpl(int timeoutMs, bool searchOrphans) {
    // The request is marked first, so the monitor judges the coming end as wanted.
    markStopRequested();
    setState(State::Stopping, "Stopping quorvexd...");

    bool alive;
    {
        std::lock_guard<std::mutex> guard(procLock_);
        alive = pid_ > 0 && !exited_;
    }
    // exited_ is checked under procLock_, so a pid that has already been reaped is never
    // signalled.
    auto signalChild = [this](int sig) {
        std::lock_guard<std::mutex> guard(procLock_);
        if (pid_ > 0 && !exited_) ::kill(pid_, sig);
    };

    // Waits in kStopStepMs steps, tailing the log between them. Once timeoutMs has passed, it
    // sends SIGTERM, waits kTerminateGraceMs, then sends SIGKILL with the same grace. With
    // timeoutMs 0, the first step is the only wait before SIGTERM.
    if (alive) {
        QLOG("Waiting up to %d ms for tracked daemon process to exit...", timeoutMs);
        auto begin = Clock::now();
        for (;;) {
            pollDebugLog();
            if (waitForExit(kStopStepMs)) break;
            auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
            if (elapsed >= timeoutMs) {
                QLOG("Timeout \xE2\x80\x94 forcing daemon termination...");
                signalChild(SIGTERM);
                if (!waitForExit(kTerminateGraceMs)) {
                    signalChild(SIGKILL);
                    waitForExit(kTerminateGraceMs);
                }
                break;
            }
        }
        pollDebugLog();
    } else if (searchOrphans && !isolated_) {
        std::uint32_t orphan = findDaemonProcessId();
        if (orphan != 0) {
            QLOG("Found orphaned quorvexd (PID %lu) \xE2\x80\x94 waiting for RPC stop to take effect...",
                 static_cast<unsigned long>(orphan));
            // The pidfd is opened before the identity is checked again, so every later wait and
            // signal targets the process that was checked.
            int fd = pidfdOpen(static_cast<pid_t>(orphan));
            if (fd < 0) {
                QLOG("Could not open quorvexd process (PID %lu), error %d", static_cast<unsigned long>(orphan), errno);
            } else if (!isMainNodeProcess(static_cast<pid_t>(orphan), ourNodePrograms(),
                                          proc::normalizePath(util::Platform::getDaemonDataDir()))) {
                // The pid changed hands between the lookup and the open.
                ::close(fd);
                QLOG("No quorvexd process found \xE2\x80\x94 daemon may have already exited");
            } else {
                auto begin = Clock::now();
                // Not our child: its exit code is out of sight; an end we did not force counts as clean.
                bool forced = false;
                for (;;) {
                    pollDebugLog();
                    if (pidfdWait(fd, kStopStepMs)) break;
                    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
                    if (elapsed >= timeoutMs) {
                        forced = true;
                        QLOG("Timeout \xE2\x80\x94 forcing quorvexd (PID %lu) termination...",
                             static_cast<unsigned long>(orphan));
                        pidfdSignal(fd, SIGTERM);
                        if (!pidfdWait(fd, kTerminateGraceMs)) {
                            pidfdSignal(fd, SIGKILL);
                            pidfdWait(fd, kTerminateGraceMs);
                        }
                        break;
                    }
                }
                pollDebugLog();
                ::close(fd);
                // The leftover node's exit counts as clean when the timeout never forced it.
                lastExitClean_.store(!forced);
                QLOG("quorvexd stopped");
            }
        } else {
            QLOG("No quorvexd process found \xE2\x80\x94 daemon may have already exited");
        }
    }

    pollDebugLog();
    // The monitor has reaped the child or is finishing; joining it comes before pid_ is cleared,
    // so the monitor reads a stable pid_ to the end.
    joinMonitor();
    {
        std::lock_guard<std::mutex> guard(procLock_);
        // From here, isRunning and heldProcessEnded report no process until the next launch.
        pid_ = 0;
        exited_ = false;
    }
    // The state ends as Stopped in every branch, including after a forced kill.
    setState(State::Stopped, "quorvexd stopped");
}

// ---------------------------------------------------------------- output

void EmbeddedDaemon::pollDebugLog() {
    // Reads everything appended since tailOffset_ in kTailChunk pieces. tailLock_ is taken before
    // outputLock_; other code that takes both must keep that order.
    std::lock_guard<std::mutex> guard(tailLock_);
    if (tailPath_.empty()) return;
    // The file is opened fresh on each poll, so a replaced or recreated log is picked up. A
    // missing file reads nothing.
    int fd = ::open(tailPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    auto size = static_cast<std::uint64_t>(st.st_size);
    // A smaller file is a new log: read it from its start.
    if (size < tailOffset_) {
        tailOffset_ = 0;
        tailPending_.clear();
    }
    char buf[kTailChunk];
    while (tailOffset_ < size) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kTailChunk, size - tailOffset_));
        ssize_t n = ::pread(fd, buf, want, static_cast<off_t>(tailOffset_));
        // A read that returns 0 or fails leaves the offset in place for the next poll.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        {
            std::lock_guard<std::mutex> out(outputLock_);
            appendOutput(buf, static_cast<std::size_t>(n));
        }
        // A read ends wherever the node's writing stood: only finished lines
        // reach our log, one entry each.
        const std::vector<std::string> lines =
            takeWholeLines(tailPending_, std::string_view(buf, static_cast<std::size_t>(n)));
        if (util::Logger::instance().verbose) {
            for (const std::string& line : lines) QLOG("[quorvexd] %s", line.c_str());
        }
        // The offset moves only by bytes actually read and appended.
        tailOffset_ += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
}

std::vector<std::string> EmbeddedDaemon::takeWholeLines(std::string& pending, std::string_view bytes) {
    // Example: pending "ab" and bytes "c\r\nde" give {"abc"}, with "de" left pending. Each "\n"
    // ends a line, so "\n\n" gives two empty strings.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            pending.append(bytes.substr(start));
            break;
        }
        pending.append(bytes.substr(start, end - start));
        // A trailing CR is removed from each finished line.
        if (!pending.empty() && pending.back() == '\r') pending.pop_back();
        lines.push_back(std::move(pending));
        pending.clear();
        start = end + 1;
    }
    // A line that never ends is let go in pieces of the longest size.
    while (pending.size() > kNodeLineMax) {
        lines.push_back(pending.substr(0, kNodeLineMax));
        pending.erase(0, kNodeLineMax);
    }
    return lines;
}

// The caller holds outputLock_. The count includes bytes that the trim may drop right away.
void EmbeddedDaemon::appendOutput(const char* data, std::size_t length) {
    appendBounded(output_, data, length);
    outputThisRun_.fetch_add(length);
}

std::string EmbeddedDaemon::getOutput() const {
    std::lock_guard<std::mutex> guard(outputLock_);
    return output_;
}

// fn runs with outputLock_ held, so it must not call getOutput or getRecentLines, which lock the
// same mutex.
void EmbeddedDaemon::withOutput(const std::function<void(const std::string&)>& fn) const {
    std::lock_guard<std::mutex> guard(outputLock_);
    fn(output_);
}

std::vector<std::string> EmbeddedDaemon::getRecentLines(int count) const {
    std::lock_guard<std::mutex> guard(outputLock_);
    return recentLines(output_, count);
}

// ---------------------------------------------------------------- statics

void EmbeddedDaemon::setExtractedDaemonLocator(std::function<std::string()> locator) {
    // Replacing the locator changes what later extractedDaemonPath calls return.
    std::lock_guard<std::mutex> guard(gLocatorLock);
    gLocator = std::move(locator);
}

std::string EmbeddedDaemon::extractedDaemonPath() {
    std::function<std::string()> locator;
    {
        std::lock_guard<std::mutex> guard(gLocatorLock);
        locator = gLocator;
    }
    // The locator's path is returned unchecked. Without a locator, the default path is returned
    // only when it is a regular file.
    if (locator) return locator();
    std::string path = defaultExtractedPath();
    return isRegularFile(path) ? path : std::string();
}

std::string EmbeddedDaemon::findDaemonBinary() {
    // A node update the user installed is what they asked to run, even where
    // a node ships beside the wallet.
    const std::string installed = extractedDaemonPath();
    // The extracted path wins only when it holds an update recorded for that folder and file name.
    if (!installed.empty() && isRegularFile(installed)) {
        const fs::path path(installed);
        if (util::installed_updates::holdsRecordedUpdate(path.parent_path().string(), path.filename().string())) {
            QLOG("[INFO] Using the installed node update at: %s", installed.c_str());
            return installed;
        }
    }
    // Otherwise the search order is: wallet folder, extracted path, parent folder, fixed install
    // path. It returns empty when none of them is a regular file.
    std::string dir = programFolder();
    if (!dir.empty()) {
        std::string candidate = dir + "/" + kDaemonName;
        if (isRegularFile(candidate)) {
            QLOG("[INFO] Found daemon in wallet directory: %s", candidate.c_str());
            return candidate;
        }
    }
    std::string extracted = extractedDaemonPath();
    if (isRegularFile(extracted)) {
        QLOG("[INFO] Using extracted daemon at: %s", extracted.c_str());
        return extracted;
    }
    std::vector<std::string> launchers;
    if (!dir.empty()) launchers.push_back(dir + "/../" + kDaemonName);
    launchers.push_back(kInstalledDaemonPath);
    for (const auto& candidate : launchers) {
        if (isRegularFile(candidate)) {
            QLOG("[INFO] Found daemon launcher at: %s", candidate.c_str());
            return candidate;
        }
    }
    QLOG("[ERROR] Daemon launcher not found in any standard location");
    return {};
}

int EmbeddedDaemon::dbcacheForMemoryMB(long long memoryMB) {
    // Unknown memory gives 450, and more than 32767 MB gives 4096. Between 3608 and 32767 the
    // value is an eighth: 16000 gives 2000, and 3608 gives 451. Anything up to 3607 gives 450.
    if (memoryMB < 0) return 450;
    if (memoryMB > 32767) return 4096;
    if (memoryMB > 3607) return static_cast<int>(memoryMB / 8);
    return 450;
}

std::vector<std::string> EmbeddedDaemon::buildBaseArguments() {
    std::vector<std::string> args = {
        "-tls=only",        "-clientname=Corvalune", "-ac_name=QUORVEX",    "-ac_algo=randomx",
        "-ac_halving=3500000", "-ac_reward=300000000", "-ac_blocktime=36", "-ac_private=1",
    };
    for (auto host : rpc::kAddNodeHosts) args.push_back("-addnode=" + std::string(host));
    args.push_back("-experimentalfeatures");
    args.push_back("-developerencryptwallet");
    args.push_back("-usemnemonic=1");
    // A total of 0 or less is treated as unknown (-1), which gives 450.
    double totalMB = util::Platform::getTotalRamMB();
    long long memoryMB = totalMB > 0 ? static_cast<long long>(totalMB) : -1;
    args.push_back("-dbcache=" + std::to_string(dbcacheForMemoryMB(memoryMB)));
    QLOG("[INFO] Using %s", args.back().c_str());
    return args;
}

// Only a listener on the loopback address counts.
bool EmbeddedDaemon::probeLocalPort(int port) { return util::isLoopbackPortOpen(port); }

// Returns the first process in the listing that matches, as an unsigned pid, or 0 when none
// matches.
std::uint32_t EmbeddedDaemon::findDaemonProcessId() {
    const std::vector<std::string> programs = ourNodePrograms();
    const std::string mainDir = proc::normalizePath(util::Platform::getDaemonDataDir());
    for (pid_t pid : proc::listProcesses()) {
        if (isMainNodeProcess(pid, programs, mainDir)) return static_cast<std::uint32_t>(pid);
    }
    return 0;
}

std::string EmbeddedDaemon::describePortOwner(int port) {
    std::vector<proc::TcpRow> rows;
    bool readAny = false;
    // Reads both the IPv4 and IPv6 tables. Only when neither can be opened is the owner given as
    // unreadable.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        if (!in) continue;
        readAny = true;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto part = proc::parseProcNetTcp(text);
        rows.insert(rows.end(), part.begin(), part.end());
    }
    if (!readAny) return "unknown (/proc/net/tcp could not be read)";
    // The first socket whose owning process can be found decides the answer.
    for (unsigned long inode : proc::socketInodesForPort(rows, static_cast<unsigned>(port))) {
        pid_t owner = proc::findSocketOwner(inode);
        if (owner <= 0) continue;
        std::string name = proc::processName(owner);
        if (name.empty()) name = "<unknown>";
        return "PID " + std::to_string(owner) + " (" + name + ")";
    }
    return "unknown (no PID found for port " + std::to_string(port) + ")";
}

// ---------------------------------------------------------------- text rules

std::string EmbeddedDaemon::quoteArgument(const std::string& arg) {
    // A nonempty argument with no whitespace or quote is returned as it is. An empty one becomes a
    // pair of quotes.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Backslashes are doubled only before a quote, where one more escapes the quote, and
            // at the very end. For example, a"b becomes "a\"b", and `x y\` becomes "x y\\".
            out.append(backslashes * 2 + 1, '\\');
            out.push_back('"');
        } else {
            out.append(backslashes, '\\');
            out.push_back(c);
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

std::string EmbeddedDaemon::buildCommandText(const std::string& executable, const std::vector<std::string>& args) {
    // The executable is always quoted. The text is only logged and shown in crash reports; it is
    // never used to spawn.
    std::string text = "\"" + executable + "\"";
    for (const auto& a : args) text += " " + quoteArgument(a);
    return text;
}

std::string EmbeddedDaemon::exitHint(int waitStatus) {
    // A signalled end gives the signal's name and number, followed by a description for the common
    // crash signals.
    if (WIFSIGNALED(waitStatus)) {
        int sig = WTERMSIG(waitStatus);
        std::string name = signalAbbrev(sig);
        std::string head = name.empty() ? "signal " + std::to_string(sig)
                                        : name + " (signal " + std::to_string(sig) + ")";
        const char* what = nullptr;
        switch (sig) {
        case SIGSEGV: what = "memory access violation"; break;
        case SIGABRT: what = "aborted (failed check or heap corruption detected)"; break;
        case SIGBUS: what = "bus error (truncated or corrupt binary or mapped file)"; break;
        case SIGILL: what = "illegal instruction (wrong CPU architecture or corrupt binary)"; break;
        case SIGFPE: what = "arithmetic exception"; break;
        case SIGKILL: what = "killed (possibly by the out-of-memory killer)"; break;
        case SIGTRAP: what = "trace or breakpoint trap"; break;
        default: break;
        }
        return what ? head + " \xE2\x80\x94 " + what : head;
    }
    // A status that is neither a normal exit nor a signal reports exit code 0.
    int code = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 0;
    std::string hint = "exit code: " + std::to_string(code);
    // 127 and 126 get the shell's meanings of program not found and not executable.
    if (code == 127) hint += " \xE2\x80\x94 program or a required shared library not found";
    else if (code == 126) hint += " \xE2\x80\x94 program could not be executed";
    return hint;
}

bool EmbeddedDaemon::announcedShutdown(int waitStatus, std::string_view outputOfThisRun) {
    // Only a normal exit with status 0 can count as announced.
    if (!WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0) return false;
    // The node's own words as it begins or ends an orderly shutdown.
    for (std::string_view mark : {"shutting down", "Shutdown requested", "Shutdown: In progress", "Shutdown: done"}) {
        if (outputOfThisRun.find(mark) != std::string_view::npos) return true;
    }
    return false;
}

// Once the buffer passes kOutputCap, about kOutputKeep bytes are kept. The cut moves forward to
// the next line start, unless the only newline after it is the last byte or there is none; then it
// cuts exactly at the mark.
void EmbeddedDaemon::appendBounded(std::string& buffer, const char* data, std::size_t length) {
    buffer.append(data, length);
    if (buffer.size() <= kOutputCap) return;
    std::size_t cut = buffer.size() - kOutputKeep;
    std::size_t lineFeed = buffer.find('\n', cut);
    if (lineFeed != std::string::npos && lineFeed != buffer.size() - 1) buffer.erase(0, lineFeed + 1);
    else buffer.erase(0, cut);
}

std::vector<std::string> EmbeddedDaemon::recentLines(const std::string& buffer, int count) {
    // Example: "a\nb\nc\n" with count 2 gives {"b","c"}. An empty line uses up one of the count
    // without being returned, so "a\n\nb" with count 2 gives {"b"}.
    std::vector<std::string> out;
    if (count <= 0 || buffer.empty()) return out;
    std::size_t end = buffer.size();
    // A single trailing newline does not make an empty last line.
    if (buffer[end - 1] == '\n') --end;
    int taken = 0;
    while (taken < count) {
        std::size_t lineFeed = end == 0 ? std::string::npos : buffer.rfind('\n', end - 1);
        std::size_t begin = lineFeed == std::string::npos ? 0 : lineFeed + 1;
        ++taken;
        if (end > begin) out.push_back(buffer.substr(begin, end - begin));
        if (lineFeed == std::string::npos) break;
        end = lineFeed;
    }
    // Lines are collected newest first and returned oldest first.
    return std::vector<std::string>(out.rbegin(), out.rend());
}

} // namespace quorvex::daemon
