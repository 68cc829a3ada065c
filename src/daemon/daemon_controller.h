#pragma once
// The App's handle on the node process: owns the one EmbeddedDaemon, feeds it
// the node settings before each start, hands the node's output out through a
// cursor, and runs the maintenance sequences (restart, rescan, repair, chain
// data deletion, stop before a bootstrap) without knowing the App.
#include "daemon/embedded_daemon.h"
#include "util/async_task_manager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvex {
class Settings;
}

namespace quorvex::daemon {

class DaemonController {
public:
    enum class LifecycleAction : std::int32_t {
        Restart = 0,
        Rescan = 1,
        RepairWallet = 2,
        DeleteBlockchain = 3,
        StopForBootstrap = 4,
    };

    struct LifecycleRequest {
        LifecycleAction action = LifecycleAction::Restart;
        bool managed = false;
        bool wasRunning = false;
        const char* taskName = "";
        const char* statusText = "";
        const char* unavailableMessage = "";
        bool resetCrashCount = false;
        bool setRescan = false;
        bool disconnectFirst = false;
        std::int32_t waitMs = 0;
        bool setZap = false;
    };

    struct LifecycleResult {
        bool completed = false;
        bool cancelled = false;
        bool stopped = false;
        bool started = false;
        std::int32_t removedCount = 0;
    };

    struct DisconnectPlan {
        std::int32_t action = 0;  // 0 disconnect only, 1 stop the managed node
        const char* reason = "";
        const char* statusText = "";
    };

    // What a maintenance run does to the node, supplied by the App.
    class LifecycleRuntime {
    public:
        virtual ~LifecycleRuntime() = default;
        virtual void stopDaemon() = 0;
        virtual bool startDaemon() = 0;
        virtual int deleteChainData() = 0;
        virtual void resetOutputCursor() = 0;
        virtual void stopViaRpc(const char* stopLabel, const char* resetLabel) = 0;
    };

    class LifecycleTaskContext {
    public:
        virtual ~LifecycleTaskContext() = default;
        virtual bool isCancelled() = 0;
        virtual bool isShuttingDown() = 0;
        virtual void sleepMs(int ms) = 0;
    };

    DaemonController();
    ~DaemonController();
    DaemonController(const DaemonController&) = delete;
    DaemonController& operator=(const DaemonController&) = delete;

    void setStateCallback(EmbeddedDaemon::StateCallback callback);
    void applySettings(const Settings* settings);
    bool start(const Settings* settings);
    void stop(int timeoutMs);
    // Before any stop request goes out (see EmbeddedDaemon::markStopRequested).
    void markStopRequested();

    bool isRunning() const;
    bool isExternalDaemon() const;
    bool clearExternalDaemonFlag();
    EmbeddedDaemon::State getState() const;
    std::string getLastError() const;
    int getCrashCount() const;
    // Whether the last node process ended cleanly (EmbeddedDaemon::lastExitWasClean).
    bool lastExitWasClean() const;
    void resetCrashCount();

    int getLastReportedHeight() const;
    std::string getOutputSince(std::size_t& cursor) const;
    double getMemoryUsageMB() const;
    std::vector<std::string> getRecentLines(int count) const;

    void setRescanOnNextStart(bool v);
    bool isRescanOnNextStart() const;
    void setZapOnNextStart(bool v);
    bool isZapOnNextStart() const;
    void setSalvageOnNextStart(bool v);
    void setReindexOnNextStart(bool v);
    bool isReindexOnNextStart() const;

    void prepareLifecycle(const LifecycleRequest& request, const Settings* settings);
    DisconnectPlan planDisconnect(bool keepDaemonRunning, bool stopExternal) const;
    static LifecycleResult runLifecycle(const LifecycleRequest& request, LifecycleRuntime& runtime,
                                        LifecycleTaskContext& context);

    // The owned process object (null only after releaseDaemonForTesting).
    EmbeddedDaemon* daemon() { return daemon_.get(); }
    void releaseDaemonForTesting() { daemon_.reset(); }

    // ---- pure rules ----
    static DisconnectPlan planDisconnectFor(bool hasDaemon, bool keepDaemonRunning, bool externalNode,
                                            bool stopExternal);
    // Value after the last "height=" in the output; -1 when there is none or
    // it is 0. Read as 64-bit and clamped to the 32-bit range.
    static int parseLastReportedHeight(const std::string& output);
    static std::string takeOutputSince(const std::string& output, std::size_t& cursor);
    // The wallet file the node is started with for the active_wallet_file setting.
    static std::string resolveWalletFile(const std::string& activeWalletFile, const std::string& nodeDataDir);

private:
    std::unique_ptr<EmbeddedDaemon> daemon_;
};

// A sequence run inline: never cancelled, never waits.
class ImmediateLifecycleTaskContext : public DaemonController::LifecycleTaskContext {
public:
    bool isCancelled() override { return false; }
    bool isShuttingDown() override { return false; }
    void sleepMs(int) override {}
};

// A sequence run as a background task: the task's cancel flag and the App's
// shutting-down flag.
class AsyncLifecycleTaskContext : public DaemonController::LifecycleTaskContext {
public:
    AsyncLifecycleTaskContext(const util::AsyncTaskManager::Token* token, const std::atomic<bool>* shuttingDown)
        : token_(token), shuttingDown_(shuttingDown) {}
    bool isCancelled() override;
    bool isShuttingDown() override;
    void sleepMs(int ms) override;

private:
    const util::AsyncTaskManager::Token* token_;
    const std::atomic<bool>* shuttingDown_;
};

namespace DaemonLifecycle {
// Removes the chain data of a node data folder (never wallets, the
// configuration or debug.log); returns the number of entries removed. The
// wallet's database logs ("database") are never deleted: after a clean stop
// they are moved aside under a dated name, after any other end they stay
// where the node will replay them.
int removeChainData(const std::filesystem::path& dataDir, bool nodeStoppedCleanly);
// "database.pre-delete-<stamp>.bak"; the stamp is the local time "%Y%m%d-%H%M%S".
std::string databaseAsideName(std::time_t when);
} // namespace DaemonLifecycle

} // namespace quorvex::daemon
