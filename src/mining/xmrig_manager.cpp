#include "mining/xmrig_manager.h"

#include "daemon/embedded_resources.h"
#include "mining/xmrig_rules.h"
#include "util/bounded_json.h"
#include "util/http.h"
#include "mining/known_pools.h"
#include "util/logger.h"
#include "util/platform.h"
#include "mining/pool_stats.h"
#include "util/port_probe.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sched.h>
#include <pthread.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvex::daemon {

namespace {

constexpr int kTickMs = 100;
constexpr int kGraceTicks = 30;          // 3 s of output only after the launch
constexpr int kStatsEveryTicks = 20;     // 2 s
constexpr int kPoolStatsEveryTicks = 300;  // 30 s
constexpr int kStopPollMs = 20;
constexpr long kStatsTotalMs = 2000;
constexpr long kStatsConnectMs = 1000;
constexpr long kPoolTotalMs = 5000;
constexpr long kPoolConnectMs = 3000;
// "--version" prints one short banner; a miner that hangs or floods gives none.
constexpr util::CommandLimits kVersionProbeLimits{10000, 64 * 1024};

// Failed summary polls of this process run, across all miners.
std::atomic<std::uint64_t> gFailedPolls{0};

// The version found once per process run; never destroyed, since the
// detection thread is detached.
struct VersionCache {
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::string version;
};
VersionCache& versionCache() {
    static VersionCache* cache = new VersionCache();
    return *cache;
}

std::mt19937 seededGenerator() {
    std::random_device device;
    return std::mt19937(device());
}

// Starts the miner: stdin /dev/null, stdout and stderr into writeFd, no other
// descriptor of ours, its own process group, the idle scheduling policy (and
// the lowest ordinary priority should that policy be refused). fork and exec
// by hand: posix_spawn here ignores its scheduler attribute. The child only
// makes async-signal-safe calls. Returns 0 or the error number.
int spawnMiner(pid_t& pid, const std::vector<std::string>& args, int writeFd) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int report[2];  // the exec failure's errno; closes unread on success
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;

    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);  // no handler of ours runs in the child
    const pid_t child = ::fork();
    if (child == 0) {
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setpgid(0, 0);
        // Runs only when nothing else wants the processor; its threads inherit it.
        sched_param param{};
        if (::sched_setscheduler(0, SCHED_IDLE, &param) != 0) ::setpriority(PRIO_PROCESS, 0, 19);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(writeFd, STDOUT_FILENO) < 0 ||
            ::dup2(writeFd, STDERR_FILENO) < 0) {
            const int err = errno;
            (void)!::write(report[1], &err, sizeof err);
            ::_exit(127);
        }
        // Nothing of ours (sockets, the wallet's files, the log) reaches the miner.
        if (::syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            for (int fd = STDERR_FILENO + 1; fd < 4096; ++fd) {
                if (fd != report[1]) ::close(fd);
            }
        }
        ::execve(argv[0], argv.data(), environ);
        const int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    const int forkError = child < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return forkError;
    }
    ::setpgid(child, child);  // also from here, so the group exists at once
    int err = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return err != 0 ? err : ECHILD;
    }
    pid = child;
    return 0;
}

}  // namespace

XmrigManager::XmrigManager() = default;

XmrigManager::~XmrigManager() {
    stopFlag_ = true;
    wakeCv_.notify_all();
    if (isRunning()) stop(3000);
    if (monitor_.joinable()) monitor_.join();
    releaseProcess();
}

// ---- Small accessors ----

std::string XmrigManager::getLastError() const {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastError_;
}

void XmrigManager::setStatusText(std::string text) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    lastError_ = std::move(text);
}

void XmrigManager::setLastError(std::string text) { setStatusText(std::move(text)); }

MinerStats XmrigManager::getStats() const {
    std::lock_guard<std::mutex> lock(statsMutex_);
    return stats_;
}

pid_t XmrigManager::processIdForTesting() const {
    std::lock_guard<std::mutex> lock(procMutex_);
    return pid_;
}

// ---- Process ----

void XmrigManager::reapStraysLocked() {
    std::erase_if(strays_, [](pid_t stray) {
        const pid_t rc = ::waitpid(stray, nullptr, WNOHANG);
        return rc == stray || (rc < 0 && errno == ECHILD);
    });
}

bool XmrigManager::processEndedLocked() {
    if (!strays_.empty()) reapStraysLocked();
    if (pid_ <= 0 || exited_) return true;
    siginfo_t info{};
    const int rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (rc == 0 && info.si_pid != pid_) return false;
    if (rc == 0) {
        // The ended leader still holds its id, so the group id cannot be
        // anyone else's yet: whatever it left behind goes with it.
        ::kill(-pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exitStatus_ = status;
    } else if (errno == EINTR) {
        return false;
    }
    exited_ = true;
    return true;
}

bool XmrigManager::isRunning() {
    std::lock_guard<std::mutex> lock(procMutex_);
    return pid_ > 0 && !processEndedLocked();
}

double XmrigManager::memoryUsageMB() {
    std::lock_guard<std::mutex> lock(procMutex_);
    if (pid_ <= 0 || processEndedLocked()) return 0.0;
    return util::Platform::getProcessMemoryMB(static_cast<int>(pid_));
}

void XmrigManager::releaseProcess() {
    pollOutput();
    std::lock_guard<std::mutex> lock(procMutex_);
    if (pid_ > 0 && !processEndedLocked()) return;  // still alive: stop() deals with it
    if (pipeFd_ >= 0) ::close(pipeFd_);
    pipeFd_ = -1;
    pid_ = -1;
    exited_ = false;
}

// ---- Output ----

void XmrigManager::pollOutput() {
    // The process lock is held over the whole drain, so two drains never
    // interleave their chunks and the pipe cannot be closed meanwhile.
    std::lock_guard<std::mutex> lock(procMutex_);
    if (pipeFd_ < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // nothing more now, or the miner closed its end
        std::lock_guard<std::mutex> out(outputMutex_);
        output_.append(buf, static_cast<std::size_t>(n));
        xmrig::trimOutputLog(output_, kOutputLogMax);
    }
}

std::vector<std::string> XmrigManager::recentOutputLines(int n) const {
    std::lock_guard<std::mutex> lock(outputMutex_);
    return xmrig::lastLines(output_, n);
}

std::string XmrigManager::getOutputSince(std::size_t& offset) const {
    std::lock_guard<std::mutex> lock(outputMutex_);
    return xmrig::takeOutputSince(output_, offset);
}

void XmrigManager::withOutput(const std::function<void(const std::string&)>& reader) const {
    std::lock_guard<std::mutex> lock(outputMutex_);
    reader(output_);
}

// ---- Start ----

bool XmrigManager::start(const PoolConfig& cfg) {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    const State now = state_.load();
    if (now == State::Running || now == State::Starting) {
        setLastError("Already running");
        QLOG("[WARN] XmrigManager: %s\n", getLastError().c_str());
        return false;
    }
    // After a miner that ended by itself: its monitor has finished; its pipe goes now.
    if (monitor_.joinable()) monitor_.join();
    releaseProcess();

    state_ = State::Starting;
    stopFlag_ = false;
    setLastError({});
    {
        std::lock_guard<std::mutex> lock(outputMutex_);
        output_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(statsMutex_);
        stats_ = MinerStats{};
    }
    poolHost_ = xmrig::poolHostOf(cfg.url);

    const std::string executable = findXmrigBinary();
    if (executable.empty()) {
        setLastError("xmrig binary not found");
        state_ = State::Error;
        QLOG("[ERROR] XmrigManager: xmrig binary not found\n");
        return false;
    }
    QLOG("[INFO] XmrigManager: found binary at %s\n", executable.c_str());

    std::string folder = util::Platform::getConfigDir();
    if (folder.empty()) folder = "./";
    const std::string configPath = folder + kConfigFileName;
    if (!buildConfigJson(cfg, configPath)) {
        state_ = State::Error;
        QLOG("[ERROR] XmrigManager: failed to generate config\n");
        return false;
    }
    QLOG("[INFO] XmrigManager: config written to %s (API port %d, threads %d)\n", configPath.c_str(), apiPort_,
         threadCount_.load());

    if (!launchProcess(executable, configPath, threadCount_.load())) {
        state_ = State::Error;
        return false;
    }
    try {
        monitor_ = std::thread([this] { monitorLoop(); });
    } catch (const std::system_error& e) {
        // No thread to watch it: the miner must not run unwatched.
        setLastError(std::string("Cannot start the xmrig monitor: ") + e.what());
        QLOG("[ERROR] XmrigManager: %s\n", getLastError().c_str());
        terminateProcess(0);
        releaseProcess();
        state_ = State::Error;
        return false;
    }
    state_ = State::Running;
    QLOG("[INFO] XmrigManager: started\n");
    return true;
}

bool XmrigManager::buildConfigJson(const PoolConfig& cfg, const std::string& path) {
    try {
        const int threads = xmrig::effectiveThreadCount(cfg.threads, std::thread::hardware_concurrency());
        std::mt19937 portRng = seededGenerator();
        const int port = xmrig::chooseApiPort(portRng, [](int p) { return util::isLoopbackPortOpen(p); });
        if (port < 0) {
            setLastError("No free port for the xmrig API");
            QLOG("[ERROR] XmrigManager: %s\n", getLastError().c_str());
            return false;
        }
        std::mt19937 tokenRng = seededGenerator();
        std::string token = xmrig::drawAccessToken(tokenRng);
        apiPort_ = port;
        apiToken_ = token;
        threadCount_ = threads;

        // Built before anything is written: a failure leaves the old file alone.
        const std::string text = xmrig::buildConfigText(cfg, port, token);
        // Holds the access token: written private (0600) and whole.
        if (!util::Platform::writeFileAtomic(path, text)) {
            setLastError("Cannot write xmrig config: " + path);
            QLOG("[ERROR] XmrigManager: %s\n", getLastError().c_str());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        setStatusText(std::string("Config write error: ") + e.what());
        QLOG("[ERROR] XmrigManager: %s\n", getLastError().c_str());
        return false;
    }
}

bool XmrigManager::launchProcess(const std::string& executable, const std::string& configPath, int threads) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        setLastError("CreatePipe failed");
        QLOG("[ERROR] XmrigManager: %s\n", getLastError().c_str());
        return false;
    }
    // The wallet's end never blocks a drain.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);

    const std::vector<std::string> args = {executable, "--config=" + configPath,
                                           "--threads=" + std::to_string(threads)};
    pid_t pid = 0;
    const int rc = spawnMiner(pid, args, fds[1]);
    ::close(fds[1]);

    if (rc != 0) {
        ::close(fds[0]);
        setLastError("CreateProcess failed for xmrig (error " + std::to_string(rc) + "): " + std::strerror(rc));
        QLOG("[ERROR] XmrigManager: %s\nCommand: %s\n", getLastError().c_str(),
             xmrig::commandLineText(executable, configPath, threads).c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(procMutex_);
    // A killed miner that outlived the stop's wait keeps its id until it ends.
    if (pid_ > 0 && !processEndedLocked()) strays_.push_back(pid_);
    if (pipeFd_ >= 0) ::close(pipeFd_);
    pid_ = pid;
    exited_ = false;
    exitStatus_ = 0;
    pipeFd_ = fds[0];
    return true;
}

// ---- Monitor ----

void XmrigManager::sleepTick() {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wakeCv_.wait_for(lock, std::chrono::milliseconds(kTickMs), [this] { return stopFlag_.load(); });
}

void XmrigManager::monitorLoop() {
    // Grace period: output only (an ended miner is reaped, not yet reported).
    for (int i = 0; i < kGraceTicks && !stopFlag_;) {
        pollOutput();
        {
            std::lock_guard<std::mutex> lock(procMutex_);
            (void)processEndedLocked();
        }
        sleepTick();
        if (!graceHeld_) ++i;
    }
    long tick = 0;
    while (!stopFlag_) {
        pollOutput();
        bool ended = false;
        int status = 0;
        {
            std::lock_guard<std::mutex> lock(procMutex_);
            ended = pid_ > 0 && processEndedLocked();
            status = exitStatus_;
        }
        if (ended) {
            // Only a running miner ends "unexpectedly": a stop already under
            // way has moved the state on. The text goes in under the lock it
            // is read with, so whoever sees Error reads why.
            bool unexpected = false;
            {
                std::lock_guard<std::mutex> lock(errorMutex_);
                State expected = State::Running;
                unexpected = state_.compare_exchange_strong(expected, State::Error);
                if (unexpected) lastError_ = "xmrig process exited unexpectedly";
            }
            if (unexpected) QLOG("[ERROR] XmrigManager: process exited (code %d)\n", xmrig::exitCodeOf(status));
            break;
        }
        ++tick;
        if (tick % kStatsEveryTicks == 0) pollStats();
        if (tick % kPoolStatsEveryTicks == 0) fetchPoolStats();
        sleepTick();
    }
    pollOutput();
}

void XmrigManager::pollStats() {
    if (state_.load() != State::Running) return;
    pollOutput();
    CURL* curl = curl_easy_init();
    if (!curl) {
        QLOG("[WARN] XmrigManager::pollStats: curl_easy_init failed\n");
        return;
    }
    char url[256];
    std::snprintf(url, sizeof url, "http://127.0.0.1:%d/2/summary", apiPort_);
    const std::string auth = "Authorization: Bearer " + apiToken_;
    curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
    util::HttpCappedBody sink;
    sink.limit = kAnswerMax;
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");  // the miner is on this machine
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kStatsTotalMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kStatsConnectMs);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, util::httpWriteCapped);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    if (rc != CURLE_OK) {
        const std::uint64_t failures = ++gFailedPolls;
        if (xmrig::shouldLogFailedPoll(failures)) {
            QLOG("[WARN] XmrigManager::pollStats: curl failed (%d): %s  url=%s\n", static_cast<int>(failures),
                 curl_easy_strerror(rc), url);
        }
        return;
    }
    // Outside text like any other: capped above, bounded in nesting here.
    const nlohmann::json doc = util::parseJsonBoundedOrDiscarded(sink.body);
    if (!doc.is_object()) return;
    std::lock_guard<std::mutex> lock(statsMutex_);
    (void)xmrig::applySummary(doc, stats_);
}

void XmrigManager::fetchPoolStats() {
    if (state_.load() != State::Running || poolHost_.empty()) return;
    const std::optional<util::PoolStatsEndpoint> endpoint = util::poolStatsEndpoint(poolHost_);
    if (!endpoint) return;  // a local or private host is never asked
    util::PoolStatsFetch how;
    how.totalTimeoutMs = kPoolTotalMs;
    how.connectTimeoutMs = kPoolConnectMs;
    how.acceptJson = false;
    how.anyStatus = true;
    how.refusePrivatePeers = endpoint->derived;
    how.abort = &stopFlag_;
    const std::string body = util::fetchPoolStatsBody(endpoint->url, how);
    if (body.empty()) return;
    bool found = false;
    const double rate = util::readPoolHashrate(endpoint->format, body, endpoint->poolId, found);
    if (!found) return;
    std::lock_guard<std::mutex> lock(statsMutex_);
    stats_.poolHashrate = rate;
}

// ---- Stop ----

void XmrigManager::terminateProcess(int timeoutMs) {
    {
        std::lock_guard<std::mutex> lock(procMutex_);
        if (pid_ > 0 && !processEndedLocked()) ::kill(-pid_, SIGTERM);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(procMutex_);
            if (processEndedLocked()) break;
            if (std::chrono::steady_clock::now() >= deadline) {
                QLOG("[WARN] XmrigManager: the miner did not end on SIGTERM; killing it\n");
                ::kill(-pid_, SIGKILL);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
    }
    // After SIGKILL the end is near: wait for it (bounded) so nothing is left unreaped.
    const auto killDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(killWaitMs_.load());
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(procMutex_);
            if (processEndedLocked()) break;
        }
        if (std::chrono::steady_clock::now() >= killDeadline) {
            QLOG("[WARN] XmrigManager: the miner did not end after SIGKILL\n");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
    }
}

void XmrigManager::stop(int timeoutMs) {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    const State now = state_.load();
    if (now == State::Stopped || now == State::Stopping) return;
    stopFlag_ = true;
    state_ = State::Stopping;
    wakeCv_.notify_all();

    terminateProcess(timeoutMs);
    if (monitor_.joinable()) monitor_.join();
    releaseProcess();
    state_ = State::Stopped;
    QLOG("[INFO] XmrigManager: stopped\n");
}

// ---- Finding the miner and its version ----

std::string XmrigManager::findXmrigBinary() {
    try {
        const std::string path = EmbeddedResources::getXmrigPath();
        std::error_code ec;
        if (!path.empty() && std::filesystem::exists(path, ec)) return path;
    } catch (const std::exception& e) {
        QLOG("[WARN] XmrigManager: looking for the extracted miner failed: %s\n", e.what());
    }
    return util::Platform::findExecutableOnPath(EmbeddedResources::kXmrigName);
}

void XmrigManager::startVersionDetection() {
    VersionCache& cache = versionCache();
    if (cache.started.exchange(true)) return;
    try {
        std::thread([] {
            std::string version;
            try {
                const std::string path = findXmrigBinary();
                if (xmrig::isVersionProbeAllowed(path)) {
                    const util::CommandResult probe =
                        util::Platform::runCommandBounded({path, "--version"}, true, kVersionProbeLimits);
                    // Cut off at a limit, it gave no answer.
                    if (probe.end == util::CommandEnd::Exited || probe.end == util::CommandEnd::Signalled)
                        version = xmrig::parseMinerVersion(probe.output);
                }
            } catch (...) {
                // No version: the text stays empty.
            }
            VersionCache& c = versionCache();
            {
                std::lock_guard<std::mutex> lock(c.mutex);
                c.version = std::move(version);
            }
            c.done = true;
        }).detach();
    } catch (const std::system_error&) {
        cache.started = false;  // no thread to be had: the next call tries again
    }
}

bool XmrigManager::versionDetectionDone() { return versionCache().done.load(); }

std::string XmrigManager::detectedVersion() {
    VersionCache& cache = versionCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.version;
}

}  // namespace quorvex::daemon
