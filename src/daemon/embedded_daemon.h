#pragma once
// The wallet's handle on one node daemon process: finds the program, refuses
// to start a second node on the RPC port, launches it without a shell, watches
// it from one monitor thread (which alone reaps it), collects its output from
// debug.log and explains unexpected exits. It never speaks JSON-RPC: asking
// the node to stop politely is the caller's job.
#include "util/port_probe.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvex::daemon {

class EmbeddedDaemon {
public:
    enum class State : std::int32_t {
        Stopped = 0,
        Starting = 1,
        Running = 2,
        Stopping = 3,
        Error = 4,
    };

    using StateCallback = std::function<void(State, const std::string&)>;

    static constexpr int kDefaultRpcPort = util::kNodeRpcPort;
    static constexpr const char* kDefaultRpcPortText = "21769";
    static constexpr const char* kDaemonName = "quorvexd";
    static constexpr int kMonitorPeriodMs = 250;
    static constexpr int kStopStepMs = 200;
    static constexpr int kTerminateGraceMs = 2000;
    static constexpr int kDestructorTimeoutMs = 3000;
    static constexpr std::size_t kOutputCap = 1310720;    // 1.25 MiB
    static constexpr std::size_t kOutputKeep = 1048576;   // 1 MiB
    static constexpr std::size_t kTailChunk = 4095;
    // Longest node line our log takes as one entry; a longer one is split.
    static constexpr std::size_t kNodeLineMax = 4000;

    EmbeddedDaemon();
    // Stops only a process this object launched (3000 ms, then terminated).
    ~EmbeddedDaemon();
    EmbeddedDaemon(const EmbeddedDaemon&) = delete;
    EmbeddedDaemon& operator=(const EmbeddedDaemon&) = delete;

    // Launches the node; an empty path lets findDaemonBinary choose. True when
    // launched or already starting/running.
    bool start(const std::string& binaryPath = std::string());
    // Waits for the node to end (SIGTERM after timeoutMs, SIGKILL after a
    // further grace) and joins the monitor thread. Sends nothing over RPC.
    void stop(int timeoutMs);
    // Tells the monitor that the exit that follows is wanted. Callers that ask
    // the node to end some other way (the RPC stop) call this first, so a node
    // that ends before stop() runs is not taken for a crash. A node that had
    // already ended when this was called still counts as crashed.
    void markStopRequested();

    bool isRunning() const;
    // Resident set of the launched process in MiB; 0 without one.
    double getMemoryUsageMB() const;
    std::vector<std::string> getRecentLines(int count) const;
    std::string getOutput() const;
    // Runs fn with the output buffer under the output lock.
    void withOutput(const std::function<void(const std::string&)>& fn) const;

    State getState() const { return state_.load(); }
    std::string getLastError() const;
    bool isExternalDaemon() const { return externalDaemon_.load(); }
    bool clearExternalDaemonFlag() { return externalDaemon_.exchange(false); }
    int getCrashCount() const { return crashCount_.load(); }
    // The last node process this object ran ended by itself, after a stop
    // request, with exit code 0: it closed its wallet database cleanly.
    // False before any ended, after a crash, a forced end or another code.
    bool lastExitWasClean() const { return lastExitClean_.load(); }
    void resetCrashCount() { crashCount_.store(0); }

    void setRescanOnNextStart(bool v) { rescanNext_.store(v); }
    bool isRescanOnNextStart() const { return rescanNext_.load(); }
    void setZapOnNextStart(bool v) { zapNext_.store(v); }
    bool isZapOnNextStart() const { return zapNext_.load(); }
    void setSalvageOnNextStart(bool v) { salvageNext_.store(v); }
    bool isSalvageOnNextStart() const { return salvageNext_.load(); }
    void setReindexOnNextStart(bool v) { reindexNext_.store(v); }
    bool isReindexOnNextStart() const { return reindexNext_.load(); }

    // Runs on the thread making the transition, the monitor thread included
    // (also from the destructor): it must not call start() or stop() here.
    void setStateCallback(StateCallback callback) { stateCallback_ = std::move(callback); }

    // Node settings, written before start on the caller's thread.
    void setDebugCategories(const std::set<std::string>& categories) { debugCategories_ = categories; }
    const std::set<std::string>& debugCategories() const { return debugCategories_; }
    void setMaxConnections(int n) { maxConnections_ = n; }
    int maxConnections() const { return maxConnections_; }
    void setStratum(bool enabled, const std::string& allowIp) {
        stratum_ = enabled;
        stratumAllowIp_ = allowIp;
    }
    void setWalletFile(const std::string& name) { walletFile_ = name; }
    const std::string& walletFile() const { return walletFile_; }

    // The isolated node: never looks at other node processes; the data folder
    // and extra arguments serve the next start only.
    void setIsolated(bool isolated) { isolated_ = isolated; }
    bool isIsolated() const { return isolated_; }
    void setIsolatedDataDir(const std::string& dir) { isolatedDataDir_ = dir; }
    void setExtraArguments(const std::vector<std::string>& args) { extraArgs_ = args; }

    // The full argument list of the next start (fixed options first). Consumes
    // the one-shot inputs exactly like a start that gets this far.
    std::vector<std::string> takeLaunchArguments();

    // Launch details of the last start.
    std::string lastCommandLine() const;
    std::string lastTailPath() const;
    pid_t processId() const;

    // ---- static operations ----
    static std::string findDaemonBinary();
    // Where the extracted node program is looked for (second candidate). The
    // default checks <program data>/quorvex/quorvexd; the resource code may
    // install one that extracts on demand.
    static void setExtractedDaemonLocator(std::function<std::string()> locator);
    static std::string extractedDaemonPath();

    static std::vector<std::string> buildBaseArguments();
    static bool probeLocalPort(int port);
    static bool isDefaultPortInUse() { return probeLocalPort(kDefaultRpcPort); }
    static bool isPortInUse(int port) { return probeLocalPort(port); }
    // First running node process that is our own node program and uses the
    // main node data folder; 0 when none.
    static std::uint32_t findDaemonProcessId();
    static bool isDaemonProcessRunning() { return findDaemonProcessId() != 0; }
    static std::string describePortOwner(int port);

    // ---- text rules (pure) ----
    // One argument as it appears in the logged command text.
    static std::string quoteArgument(const std::string& arg);
    // "<quoted path> arg arg ..."
    static std::string buildCommandText(const std::string& executable, const std::vector<std::string>& args);
    // Plain-words explanation of a wait status.
    static std::string exitHint(int waitStatus);
    // Appends and trims to about the last MiB, starting at a line start.
    static void appendBounded(std::string& buffer, const char* data, std::size_t length);
    static std::vector<std::string> recentLines(const std::string& buffer, int count);
    // Bytes read from the node's log as whole lines: appended to pending,
    // the finished lines taken out (without their line end or a carriage
    // return before it); an unfinished line stays in pending until its end
    // comes, or leaves in kNodeLineMax pieces when it grows past that.
    static std::vector<std::string> takeWholeLines(std::string& pending, std::string_view bytes);
    // Whether a node that ended with waitStatus, having written output in this
    // run, shut down in order on its own (after an RPC stop from elsewhere,
    // the wallet's encryption, a signal): no crash.
    static bool announcedShutdown(int waitStatus, std::string_view outputOfThisRun);
    // The -dbcache value for installed memory in MiB; a negative value means
    // the memory query failed.
    static int dbcacheForMemoryMB(long long memoryMB);

private:
    bool launchProcess(const std::string& executable, const std::vector<std::string>& args,
                       const std::string& tailPath);
    void monitorProcess();
    void pollDebugLog();
    void appendOutput(const char* data, std::size_t length);
    void setState(State state, const std::string& message);
    void stopImpl(int timeoutMs, bool searchOrphans);
    std::vector<std::string> buildArguments(std::string* dataDirOut);
    std::string crashReport(int waitStatus);
    void joinMonitor();
    // Waits until the child was reaped or ms passed; true when reaped.
    bool waitForExit(int ms);
    // The held child has ended: reaped, or a zombie not reaped yet. Caller
    // holds procLock_, under which only the monitor reaps.
    bool heldProcessEndedLocked() const;
    bool heldProcessEnded() const;

    std::atomic<State> state_{State::Stopped};
    std::atomic<bool> externalDaemon_{false};
    mutable std::mutex errorLock_;
    std::string lastError_;
    mutable std::mutex outputLock_;
    std::string output_;
    // Bytes appended since the last launch; reset by the launch, when nobody appends.
    std::atomic<std::size_t> outputThisRun_{0};
    StateCallback stateCallback_;

    // The child: pid 0 when none is held. Only the monitor thread reaps it.
    mutable std::mutex procLock_;
    std::condition_variable procCv_;
    pid_t pid_ = 0;
    bool exited_ = false;
    int exitStatus_ = 0;
    // The child had ended before the stop request came: its exit was no stop.
    bool endedBeforeStopRequest_ = false;

    std::mutex tailLock_;  // one tail read at a time
    std::string tailPath_;
    std::uint64_t tailOffset_ = 0;
    std::string tailPending_;  // the node's unfinished last line

    mutable std::mutex launchInfoLock_;  // launch details for crash reports
    std::string commandLine_;
    std::string executablePath_;
    std::string workingDir_;
    std::string tailPathCopy_;

    std::thread monitor_;
    std::atomic<bool> stopRequested_{false};

    std::set<std::string> debugCategories_;
    int maxConnections_ = 0;
    bool stratum_ = false;
    std::string stratumAllowIp_;
    std::string walletFile_;
    std::atomic<int> crashCount_{0};
    std::atomic<bool> lastExitClean_{false};
    std::atomic<bool> rescanNext_{false};
    std::atomic<bool> zapNext_{false};
    std::atomic<bool> salvageNext_{false};
    std::atomic<bool> reindexNext_{false};
    std::string isolatedDataDir_;
    std::vector<std::string> extraArgs_;
    bool isolated_ = false;
};

} // namespace quorvex::daemon
