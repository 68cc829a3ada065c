#pragma once
// Runs a wallet against light-wallet servers instead of a node. All backend
// work happens on background threads: a worker refreshes the picture every
// couple of seconds while a wallet is open, and one-shot threads run sync
// or rescan, broadcasts and console commands. Their outcomes wait in slots
// that the App's main thread takes once per frame; no background thread
// ever touches App state. The one-shot threads hold their own references to
// the bridge and to their slot, never to the controller, so destroying the
// controller may leave them to finish on their own.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wallet/activity_log.h"
#include "wallet/lite_bridge.h"
#include "wallet/lite_bundle.h"
#include "wallet/lite_console_result.h"
#include "wallet/lite_lifecycle.h"
#include "wallet/lite_refresh.h"
#include "wallet/lite_replies.h"
#include "wallet/lite_rollout.h"
#include "wallet/lite_servers.h"
#include "wallet/lite_wallet_port.h"
#include "wallet/lite_status.h"
#include "wallet/lite_sync.h"

namespace quorvex::wallet {

// What the controller passes on to the services it builds.
struct LiteControllerGate {
    bool bridgeCallsEnabled = true;
    bool rolloutDisabled = false;
    std::string rolloutMessage;
};

class LiteWalletController : public LiteWalletPort {
public:
    struct OpenOutcome {
        bool connected = false;  // a server accepted the create or open call
        bool warmingUp = false;  // a server failed while its node was warming up
        std::string server;
        std::string error;
    };

    // A broadcast task: self-contained, reports every failure in its result.
    using BroadcastTask = std::function<LiteBroadcastResult()>;
    // One refresh pass: a new picture, or none.
    using RefreshPass = std::function<std::optional<LiteWalletModel>()>;

    static constexpr std::chrono::milliseconds kWorkerPeriod{2000};

    // Starts nothing and calls nothing. The log outlives the controller and
    // every thread it starts (the program passes ActivityLog::instance()).
    LiteWalletController(LiteBuildInfo buildInfo, const LiteServerConfig& serverConfig, LiteClientBridge bridge,
                         LiteControllerGate gate, std::chrono::milliseconds workerPeriod = kWorkerPeriod,
                         ActivityLog& log = ActivityLog::instance());
    ~LiteWalletController();
    LiteWalletController(const LiteWalletController&) = delete;
    LiteWalletController& operator=(const LiteWalletController&) = delete;

    // ---- worker and hand-over ----
    void startWorker();
    void stopWorker();
    // Replaces the worker's pass (refreshOnce); only while the worker is stopped.
    void setRefreshPass(RefreshPass pass);
    bool walletExists() const override;
    bool save() const;
    bool takeRefreshUpdate(LiteWalletModel& out);
    bool takeBroadcastResult(LiteBroadcastResult& out);
    // Joins the console thread only after taking an outcome.
    bool takeConsoleResult(LiteConsoleResult& out);
    void setPendingPassphrase(const std::string& passphrase, int action);
    void clearPendingPassphrase();

    // ---- background operations ----
    bool startBroadcast(BroadcastTask task);
    bool shieldFunds(const std::string& address);
    void startSync();
    bool startRescan();
    bool runConsoleCommand(std::string line);
    void handleOpenResult();
    void applyLifecycleResult(const LiteWalletLifecycleResult& result);
    static void saveAfterStateChange(const LiteClientBridge* bridge, ActivityLog& log);

    // ---- wallet operations (the calling thread, except the two broadcasts) ----
    LiteNewAddressResult newAddress(bool shielded) const;
    bool sendTransaction(const LiteSendRequest& request);
    LiteBroadcastResult sendTransactionNow(const LiteSendRequest& request) const;
    LiteBroadcastResult shieldFundsNow(const std::string& address) const;
    // The key and passphrase arguments are wiped on every path.
    LiteImportResult importKey(std::string& key) const;
    LiteImportResult importKeyWith(const char* command, const std::string& key) const;
    LiteKeyResult exportKey(const std::string& address) const;
    LiteSeedResult exportSeed() const override;
    LiteEncryptionStatus encryptionStatus() const;
    LiteCommandOutcome encrypt(std::string& passphrase) const;
    LiteCommandOutcome decrypt(std::string& passphrase) const;
    bool unlock(std::string& passphrase) const;
    bool lock() const;

    // ---- refresh pass ----
    // One pass on the calling thread (the worker's): sync poll, encryption
    // status, then once the initial sync is done the six reads, the bundle
    // and the height correction. No model when there is nothing new.
    std::optional<LiteWalletModel> refreshOnce() const;

    // ---- opening, creating and restoring over the server list ----
    using LifecycleOperation = std::function<LiteWalletLifecycleResult(const LiteWalletLifecycleService&, const std::string&)>;
    // The selected server first when usable, then the other enabled, usable
    // servers in stored order; no URL twice. May be empty.
    std::vector<std::string> candidateServers() const;
    // The backend's create or open entry, one server after another, on a
    // thread; its outcome is applied by handleOpenResult.
    bool beginAsyncLifecycle(bool create);
    bool beginOpenLifecycle() { return beginAsyncLifecycle(false); }
    bool beginCreateLifecycle() override { return beginAsyncLifecycle(true); }
    // A lifecycle-service operation, one server after another, on a thread;
    // onDone (which wipes the request's secrets) runs on every path, a
    // refusal included. Applied by applyPendingLifecycleResult.
    bool beginLifecycleRequestAsync(const std::string& label, LifecycleOperation operation,
                                    std::function<void()> onDone);
    bool beginCreateWalletAsync(LiteWalletCreateRequest request);
    bool beginOpenWalletAsync(LiteWalletOpenRequest request);
    bool beginRestoreWalletAsync(LiteWalletRestoreRequest request) override;
    void applyPendingLifecycleResult();
    void runPendingPostOpenStep();
    // One request against the server it names, on the calling thread; the
    // request's secrets are wiped on every path.
    LiteWalletLifecycleResult createWallet(LiteWalletCreateRequest& request);
    LiteWalletLifecycleResult restoreWallet(LiteWalletRestoreRequest& request);
    LiteWalletLifecycleResult openWallet(LiteWalletOpenRequest& request);
    bool requesting() const { return requestSlot->busy.load(); }

    // ---- observable state ----
    bool walletOpen() const override { return hasOpenWallet.load(); }
    std::string lifecycleStatusText() const override {
        return opening() ? "Opening wallet" : requesting() ? "Running a wallet request" : "";
    }
    std::string lastErrorText() const override { return lastOpenError; }
    bool opening() const { return openSlot->busy.load(); }
    bool consoleRunning() const { return consoleSlot->busy.load(); }
    bool syncDone() const { return syncComplete->load(); }
    bool broadcasting() const { return broadcastSlot->busy.load(); }
    const std::string& openError() const { return lastOpenError; }
    bool openErrorIsWarmup() const { return lastOpenErrorIsWarmup; }
    const LiteWalletLifecycleResult& lastLifecycle() const { return lastLifecycleResult; }

    ActivityLog& log;
    const std::shared_ptr<LiteClientBridge> bridge;
    const std::string chainName;
    const LiteServerConfig serverConfig;
    const LiteBuildInfo buildInfo;
    const bool bridgeCallsEnabled;
    const bool rolloutDisabled;
    const std::string rolloutMessage;
    const LiteWalletLifecycleService lifecycle;
    const LiteWalletGateway gateway;
    const LiteSyncDriver syncDriver;

private:
    // A busy flag and the outcome of the last run, shared with the thread
    // doing the run. The outcome is stored before the flag clears.
    template <typename T>
    struct Slot {
        std::atomic<bool> busy{false};
        std::mutex mutex;
        std::optional<T> value;

        void put(T v) {
            {
                std::lock_guard<std::mutex> g(mutex);
                value = std::move(v);
            }
            busy.store(false);
        }
        bool take(T& out) {
            std::lock_guard<std::mutex> g(mutex);
            if (!value) return false;
            out = std::move(*value);
            value.reset();
            return true;
        }
        void discard() {
            std::lock_guard<std::mutex> g(mutex);
            value.reset();
        }
    };

    bool gateOpen() const { return hasOpenWallet.load() && bridge != nullptr; }
    LiteCommandOutcome encryptOrDecrypt(const char* command, std::string& passphrase, const char* saveFailed) const;
    void workerLoop();
    // The wallet became open: the initial sync once, then the worker.
    void becomeOpen();

    std::atomic<bool> hasOpenWallet{false};
    std::thread syncThread;
    std::atomic<bool> syncStarted{false};
    std::shared_ptr<std::atomic<bool>> syncComplete;
    std::thread broadcastThread;
    std::shared_ptr<Slot<LiteBroadcastResult>> broadcastSlot;
    std::thread consoleThread;
    std::shared_ptr<Slot<LiteConsoleResult>> consoleSlot;
    std::thread openThread;
    std::shared_ptr<Slot<OpenOutcome>> openSlot;
    std::string lastOpenError;
    bool lastOpenErrorIsWarmup = false;
    std::thread requestThread;
    std::shared_ptr<Slot<LiteWalletLifecycleResult>> requestSlot;
    LiteWalletLifecycleResult lastLifecycleResult;
    std::string pendingPassphrase;
    int pendingPostOpenStep = 0;  // 0 nothing, 1 encrypt after create or restore, 2 unlock after open

    const std::chrono::milliseconds workerPeriod;
    RefreshPass refreshPass;
    std::thread workerThread;
    std::atomic<bool> workerRunning{false};
    std::mutex workerMutex;
    std::condition_variable workerWake;
    std::mutex modelMutex;
    std::optional<LiteWalletModel> pendingModel;

    friend struct LiteControllerTestAccess;
};

// The program links no backend: the controller it builds answers every call
// with "lite backend is not linked".
std::unique_ptr<LiteWalletController> makeLiteWalletController(LiteBuildInfo buildInfo, LiteServerConfig serverConfig,
                                                               const LiteRolloutResult& rollout);

// The words whose arguments carry a secret; their console lines are stored
// as the word and "<redacted>".
bool isSecretLiteConsoleCommand(const std::string& command);

// For the controller's threads, which must end in order whatever a call
// throws: one activity-log line that cannot itself throw, and the line for
// what was caught: "out of memory" or "unexpected error", and the line
// "<what> failed: " and that reason.
void appendQuietly(ActivityLog& log, const std::string& line) noexcept;
const char* exceptionReason(std::exception_ptr error) noexcept;
std::string exceptionLine(const char* what, std::exception_ptr error) noexcept;

}  // namespace quorvex::wallet
