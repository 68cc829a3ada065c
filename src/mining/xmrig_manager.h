#pragma once
// The pool miner: an XMRig build started as an idle-priority child process
// in its own process group, configured through a fresh JSON file for every
// start, its output captured through a pipe, its local HTTP summary read
// every 2 s and the pool's public hash rate every 30 s by a monitor thread.
//
// start and stop run on the App's mining-control worker (stop also at
// shutdown); the main thread reads the state, figures and output; the
// monitor thread drains output and polls. The process id and the pipe are
// used only under one lock, so a stop never races a reader.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace quorvex::daemon {

// The miner's and the pool's figures; all zero after construction and at every start.
struct MinerStats {
    double hashrate10s = 0.0;  // H/s
    double hashrate60s = 0.0;
    double hashrate15m = 0.0;
    std::int64_t accepted = 0;
    std::int64_t rejected = 0;
    std::int64_t uptime = 0;  // seconds connected to the pool
    double difficulty = 0.0;
    std::string pool;
    std::string algorithm;
    std::string version;
    bool connected = false;  // uptime > 0
    std::int64_t memoryFree = 0;  // bytes, as the miner reports them
    std::int64_t memoryTotal = 0;
    std::int64_t residentMemory = 0;
    std::int32_t threads = 0;
    double poolHashrate = 0.0;  // the whole pool's, from its statistics

    bool operator==(const MinerStats&) const = default;
};

class XmrigManager {
public:
    enum class State : std::int32_t { Stopped = 0, Starting = 1, Running = 2, Stopping = 3, Error = 4 };

    struct PoolConfig {
        std::string url;        // as the user gives it, scheme optional
        std::string user;       // the payout address
        std::string password;   // the pool_worker setting as typed
        std::string algorithm;  // e.g. "rx/velmora"
        std::int32_t threads = 0;  // below 1: the configuration writer chooses
        bool tls = false;
        bool hugePages = true;

        bool operator==(const PoolConfig&) const = default;
    };

    // The output log keeps at most this much, from a line start when it can.
    static constexpr std::size_t kOutputLogMax = 1024 * 1024;
    // Largest summary or pool statistics answer read.
    static constexpr std::size_t kAnswerMax = 1024 * 1024;
    static constexpr const char* kConfigFileName = "xmrig-pool.json";

    XmrigManager();
    // Stops a running miner (3000 ms) and joins the monitor thread.
    ~XmrigManager();
    XmrigManager(const XmrigManager&) = delete;
    XmrigManager& operator=(const XmrigManager&) = delete;

    // Launches the miner; false with the reason in getLastError(). Refused
    // ("Already running") while Starting or Running.
    bool start(const PoolConfig& cfg);
    // SIGTERM to the miner's group, at most timeoutMs for it to end, then
    // SIGKILL; closes the pipe and joins the monitor. Nothing in Stopped or Stopping.
    void stop(int timeoutMs);

    // The miner process exists and has not ended (an ended one is reaped here).
    bool isRunning();
    State getState() const { return state_.load(); }
    std::string getLastError() const;
    // Replaces the text getLastError() returns. Any thread.
    void setStatusText(std::string text);
    MinerStats getStats() const;
    // Effective thread count of the last start.
    int getThreadCount() const { return threadCount_.load(); }
    // The miner's resident memory in MiB; 0 without a running miner.
    double memoryUsageMB();

    // Moves what the miner wrote into the output log; never blocks.
    void pollOutput();
    // The last n non-empty lines of the output log, oldest first.
    std::vector<std::string> recentOutputLines(int n) const;
    // The log from offset to its end (empty when offset is at or past the
    // end); offset becomes the log's length.
    std::string getOutputSince(std::size_t& offset) const;
    // Runs reader over the whole output log under its lock.
    void withOutput(const std::function<void(const std::string&)>& reader) const;

    // Once per process run, on a detached thread: the installed miner's
    // version from "<miner> --version"; detectedVersion() is empty until then.
    static void startVersionDetection();
    static std::string detectedVersion();
    // The detection has run to its end (found a version or not).
    static bool versionDetectionDone();
    // The extracted miner, else "xmrig" in an absolute folder of PATH; empty when none.
    static std::string findXmrigBinary();

    // One pool statistics request now, as the monitor makes every 30 s.
    void fetchPoolStatsForTesting() { fetchPoolStats(); }
    // The miner's process id while the manager holds one, else -1.
    pid_t processIdForTesting() const;
    // While held, the grace period after a launch does not run out, so a
    // test sees a miner that ends at once inside it however slow the machine.
    void holdGracePeriodForTesting(bool hold) { graceHeld_ = hold; }
    // How long a stop waits for a killed miner to end (a busy machine's slowness, made certain).
    void setKillWaitForTesting(int ms) { killWaitMs_ = ms; }

private:
    bool buildConfigJson(const PoolConfig& cfg, const std::string& path);
    bool launchProcess(const std::string& executable, const std::string& configPath, int threads);
    void monitorLoop();
    void pollStats();
    void fetchPoolStats();
    // Waits one monitor tick (100 ms) or until the stop flag is set.
    void sleepTick();
    // Under procMutex_: whether the process has ended, reaping it (and
    // killing what is left of its group) when it has.
    bool processEndedLocked();
    void reapStraysLocked();
    // SIGTERM to the miner's group, up to timeoutMs for the miner to end,
    // then SIGKILL; returns once it is reaped (or after a bounded wait).
    void terminateProcess(int timeoutMs);
    // Drains and closes the pipe and forgets the process (after it ended).
    void releaseProcess();
    void setLastError(std::string text);

    std::atomic<State> state_{State::Stopped};

    mutable std::mutex errorMutex_;
    std::string lastError_;

    mutable std::mutex outputMutex_;
    std::string output_;

    // Set by start before the launch; read by the monitor thread it starts.
    int apiPort_ = 0;
    std::string apiToken_;
    std::string poolHost_;
    std::atomic<int> threadCount_{0};

    mutable std::mutex statsMutex_;
    MinerStats stats_;

    // The process and the read end of its output pipe.
    mutable std::mutex procMutex_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitStatus_ = 0;
    int pipeFd_ = -1;
    // Killed miners that had not ended when the next one started: reaped as they end.
    std::vector<pid_t> strays_;
    std::atomic<int> killWaitMs_{2000};

    // start and stop one at a time.
    std::mutex lifecycleMutex_;
    std::thread monitor_;
    std::atomic<bool> stopFlag_{false};
    std::atomic<bool> graceHeld_{false};
    std::mutex wakeMutex_;
    std::condition_variable wakeCv_;
};

}  // namespace quorvex::daemon
