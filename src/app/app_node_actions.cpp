// The App's actions on the node: start, polite stop, and the maintenance
// requests (restart, rescan, wallet repair, reinstall, chain-data deletion,
// reindex) with the stops that the bootstrap download and the wallet switch
// need. Requests are checked and announced on the main thread; the slow part
// runs as a named background task through DaemonController::runLifecycle.
#include "app/app.h"

#include "daemon/bundled_sapling_params.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "daemon/embedded_resources.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"
#include "updates/bootstrap.h"
#include "util/platform.h"
#include "util/settings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace quorvex {

namespace {

namespace fs = std::filesystem;
using daemon::DaemonController;
using daemon::EmbeddedDaemon;
using Action = DaemonController::LifecycleAction;
using node_rules::Maintenance;

using util::tr;

ui::NotificationManager& toasts() { return ui::NotificationManager::instance(); }

// Blocks the calling thread; it is used only inside the stop waits below, each bounded by a poll
// count.
void pauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// How long a bootstrap gives the node to flush and exit before it is forced.
constexpr int kBootstrapNodeStopMs = 20000;

bool nodePortInUse() { return EmbeddedDaemon::isDefaultPortInUse(); }

// A node that has closed its port but whose process has not yet exited still counts as up here,
// unlike in nodePortInUse.
bool nodeStillUp() { return EmbeddedDaemon::isDefaultPortInUse() || EmbeddedDaemon::isDaemonProcessRunning(); }

// The requests the App runs, one per maintenance action.
DaemonController::LifecycleRequest makeRequest(Action action, bool wasRunning) {
    // Every request is managed and records whether the node ran before. The switch then adds each
    // action's task name, status text, options and wait.
    DaemonController::LifecycleRequest r;
    r.action = action;
    r.managed = true;
    r.wasRunning = wasRunning;
    r.unavailableMessage = "";
    switch (action) {
    case Action::Restart:
        r.taskName = "daemon-restart";
        r.statusText = "Restarting daemon...";
        // Only the restart resets the crash count. It and the bootstrap stop are the two actions
        // that disconnect before the lifecycle runs.
        r.resetCrashCount = true;
        r.disconnectFirst = true;
        r.waitMs = 500;
        break;
    case Action::Rescan:
        r.taskName = "rescan-blockchain";
        r.statusText = "Starting rescan...";
        // Rescan and repair differ here only in the start option they set: setRescan here, setZap
        // for repair.
        r.setRescan = true;
        r.waitMs = 3000;
        break;
    case Action::RepairWallet:
        r.taskName = "repair-wallet";
        r.statusText = "Repairing wallet...";
        r.setZap = true;
        r.waitMs = 3000;
        break;
    case Action::DeleteBlockchain:
        r.taskName = "delete-blockchain-data";
        r.statusText = "Deleting blockchain data...";
        r.waitMs = 3000;
        break;
    case Action::StopForBootstrap:
        r.taskName = "bootstrap-stop-daemon";
        r.statusText = "Stopping daemon for bootstrap...";
        r.disconnectFirst = true;
        // The bootstrap stop runs synchronously in stopDaemonForBootstrap; waiting for the process
        // to exit is left to bootstrapNodeExitWait.
        r.waitMs = 0;
        break;
    }
    return r;
}

// What the refusal rules look at, for one task name.
node_rules::MaintenanceFacts maintenanceFacts(App& app, const char* taskName) {
    // Only collects the facts; maintenanceRefusal decides whether a request goes ahead.
    node_rules::MaintenanceFacts f;
    f.hasController = app.daemonController != nullptr;
    if (f.hasController) {
        const bool stopExternal = app.settings && app.settings->stop_external_daemon;
        // An external node counts as kept when the disconnect plan would leave it running (action
        // 0). This is the same test that makes stopEmbeddedDaemon skip a node.
        f.keptExternalNode = app.daemonController->isExternalDaemon() &&
                             app.daemonController->planDisconnect(false, stopExternal).action == 0;
    }
    f.rescanMarked = app.walletState.rescanning;
    // The task is looked up by its name, so a second request of the same kind can be seen while
    // the first still runs.
    f.taskRunning = app.tasks.isRunning(taskName);
    f.restartInProgress = app.daemonRestartInProgress.load();
    return f;
}

// Shows the refusal's warning; true when the request goes no further.
bool refused(const node_rules::Refusal& r) {
    if (!r.refused) return false;
    // The refusal says whether its message is a translation key or literal text. A refusal without
    // a message is silent but still stops the request.
    if (r.message) toasts().warning(r.translate ? tr(r.message) : r.message);
    return true;
}

// Credentials only travel in the clear to this machine, or where the node's
// configuration explicitly allows it.
bool mayConnect(const rpc::ConnectionConfig& config) {
    // Local and non-plaintext connections always pass. A plaintext remote one passes only when its
    // configuration allows it; otherwise the refusal is logged and the caller sends no stop.
    if (!config.isPlaintextRemote() || config.allowsPlaintext()) return true;
    QLOG("[App] Not sending RPC credentials in plain text to %s\n", config.host.c_str());
    return false;
}

}  // namespace

// What a maintenance run does to the node, done through the App.
class AppDaemonLifecycleRuntime : public DaemonController::LifecycleRuntime {
public:
    // Adapts the App to the runtime interface that runLifecycle drives. It holds a plain App
    // pointer and lives on the stack for one run.
    explicit AppDaemonLifecycleRuntime(App* app) : app_(app) {}

    void stopDaemon() override { app_->stopEmbeddedDaemon(); }
    bool startDaemon() override { return app_->startEmbeddedDaemon(); }
    int deleteChainData() override {
        // The node was just stopped: whether it closed its wallet cleanly decides about its database logs.
        const bool clean = app_->daemonController && app_->daemonController->lastExitWasClean();
        return daemon::DaemonLifecycle::removeChainData(fs::path(util::Platform::getDaemonDataDir()), clean);
    }
    void resetOutputCursor() override { app_->daemonOutputCursor = 0; }
    void stopViaRpc(const char* stopLabel, const char* resetLabel) override {
        // The stop is marked before it is sent, so the node ending is expected rather than taken
        // for a crash; sendDaemonStop marks it too.
        if (app_->daemonController) app_->daemonController->markStopRequested();
        if (app_->rpcClient && app_->rpcClient->isConnected()) {
            app_->sendDaemonStop(app_->rpcClient.get(), stopLabel);
            app_->rpcClient->disconnect();
        }
        // The connection state is reset even when no connected client existed, under the given
        // label or the default one.
        app_->resetConnectionState(resetLabel ? resetLabel : "Daemon lifecycle");
    }

private:
    App* app_;
};

// ---- Start and stop ----

bool App::startEmbeddedDaemon() {
    namespace res = EmbeddedResources;
    // Sapling parameters come first. A failed extraction, or parameters still missing after it,
    // ends the start with a status text before any file is copied or the node runs.
    if (!rpc::Connection::verifyBundledSaplingParams()) {
        QLOG("Sapling params not found, checking for embedded resources...\n");
        QLOG("Extracting embedded Sapling params...\n");
        setDaemonStatusText(tr("sb_extracting_sapling"));
        if (!res::extractEmbeddedResources()) {
            setDaemonStatusText(tr("sb_daemon_extract_failed"));
            QLOG("[ERROR] extractEmbeddedResources() failed \xE2\x80\x94 disk full or permission denied?\n");
            return false;
        }
        if (!rpc::Connection::verifyBundledSaplingParams()) {
            setDaemonStatusText(tr("sb_sapling_failed"));
            QLOG("Sapling params still not found after extraction!\n");
            QLOG("Expected location: %s\n", rpc::Connection::getSaplingParamsDir().c_str());
            return false;
        }
        QLOG("Sapling params extracted successfully\n");
    }

    // Node programs shipped beside the wallet go where the node looks for
    // its files, unless a copy is there already.
    const std::string programDir = util::Platform::getExecutableDir();
    const std::string filesDir = res::getDaemonDirectory();
    // With no known program directory the copy step is skipped entirely and the start goes on.
    if (!programDir.empty()) {
        std::string error;
        if (!util::Platform::ensureDirectory(filesDir, &error)) {
            setDaemonStatusText(error);
            QLOG("[ERROR] %s\n", error.c_str());
            return false;
        }
        bool copyFailed = false;
        for (const char* name : {res::kAsmapName, res::kDaemonName, res::kCliName, res::kTxName}) {
            const fs::path target = fs::path(filesDir) / name;
            const fs::path source = fs::path(programDir) / name;
            std::error_code ec;
            // An existing target is left in place. symlink_status makes even a link that points
            // nowhere count as present. A missing source is skipped silently.
            if (fs::exists(fs::symlink_status(target, ec))) continue;
            ec.clear();
            if (!fs::is_regular_file(source, ec)) continue;
            QLOG("Copying bundled %s from %s to %s\n", name, programDir.c_str(), filesDir.c_str());
            // Through a temporary name, so the node never finds half a file.
            const fs::path temp = target.string() + ".tmp";
            fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
            if (!ec) fs::rename(temp, target, ec);
            // A failed copy or rename removes the temporary file and marks the step failed, but
            // the loop goes on. For example, one of four files failing still leaves the other
            // three copied.
            if (ec) {
                std::error_code ignored;
                fs::remove(temp, ignored);
                QLOG("[ERROR] Failed to copy %s: %s\n", name, ec.message().c_str());
                copyFailed = true;
            }
        }
        // A single failed file ends the start, with the files directory filled into the translated
        // status text.
        if (copyFailed) {
            char text[512];
            std::snprintf(text, sizeof(text), tr("sb_daemon_files_failed"), filesDir.c_str());
            setDaemonStatusText(text);
            QLOG("[ERROR] One or more daemon files failed to copy to %s\n", filesDir.c_str());
            return false;
        }
    }

    // A node that finds no configuration writes one with credentials nobody
    // else knows; the one the wallet reads must be there before it starts.
    const std::string confPath = rpc::Connection::getDefaultConfPath();
    std::error_code confError;
    // Only a configuration that does not exist yet is created; the result is ignored and the start
    // goes on either way.
    if (!confPath.empty() && !fs::exists(fs::symlink_status(confPath, confError))) {
        (void)rpc::Connection::createDefaultConfig(confPath);
    }

    // A chain swap that a stop of the wallet or the machine cut short is
    // undone before the node reads its folder.
    if (!bootstrapInProgress) util::Bootstrap::recoverInterruptedSwap(util::Platform::getDaemonDataDir());

    // The controller is created on demand, right before the start and after all files are in
    // place.
    ensureDaemonController();
    return daemonController->start(settings.get());
}

void App::ensureDaemonController() {
    if (!daemonController) {
        daemonController = std::make_unique<DaemonController>();
        // Runs on whichever thread changes the node's state, the controller's
        // own destruction included: through the gate, never into a torn-down App.
        daemonController->setStateCallback(
            [this, gate = daemonStatusGate.pass()](EmbeddedDaemon::State state, const std::string& message) {
                // The text is built on whichever thread calls; only setting it goes through the
                // gate. The Error state shows the controller's message untranslated after "Error:
                // ".
                std::string text;
                switch (state) {
                case EmbeddedDaemon::State::Stopped: text = tr("sb_quorvexd_stopped"); break;
                case EmbeddedDaemon::State::Starting: text = tr("sb_starting_daemon"); break;
                case EmbeddedDaemon::State::Running: text = tr("sb_quorvexd_running"); break;
                case EmbeddedDaemon::State::Stopping: text = tr("sb_quorvexd_stopping"); break;
                case EmbeddedDaemon::State::Error: text = "Error: " + message; break;
                }
                gate.run([&] { setDaemonStatusText(std::move(text)); });
            });
    }
}

bool App::sendDaemonStop(rpc::RPCClient* client, const char* label) {
    // The label only names the caller in the log; a null label logs as App.
    const char* who = label ? label : "App";
    if (!client) {
        QLOG("[%s] Stop RPC failed: no RPC client\n", who);
        return false;
    }
    // Our node may be gone before the answer comes: its end is no crash.
    if (daemonController) daemonController->markStopRequested();
    rpc::ScopedCallSource source("Daemon lifecycle / Stop command");
    try {
        // Success means only that the call returned without throwing; the caller still has to wait
        // for the process to exit.
        client->call("stop", rpc::json::array());
        QLOG("[%s] Stop command sent\n", who);
        return true;
    } catch (const std::exception& e) {
        QLOG("[%s] Stop RPC failed: %s\n", who, e.what());
    } catch (...) {
        QLOG("[%s] Stop RPC failed with unknown exception\n", who);
    }
    return false;
}

void App::stopEmbeddedDaemon() {
    if (!daemonController) return;
    const bool stopExternal = settings && settings->stop_external_daemon;
    // An action of 0 means the plan leaves the node running: its reason is logged and nothing is
    // sent or waited for.
    const auto plan = daemonController->planDisconnect(false, stopExternal);
    if (plan.action == 0) {
        QLOG("stopEmbeddedDaemon: %s \xE2\x80\x94 skipping\n", plan.reason);
        return;
    }
    // Taken before the stop, so the tail below can tell our own node, which stop() already waited
    // on, from an external one.
    const bool ownedRunning = daemonController->isRunning();
    // Whatever way the stop goes out, the node may be gone before the answer.
    daemonController->markStopRequested();

    bool stopSent = false;
    if (rpcClient && rpcClient->isConnected()) {
        QLOG("Sending stop command via existing RPC connection...\n");
        rpcClient->clearAbort();
        stopSent = sendDaemonStop(rpcClient.get(), "existing connection stop");
    }
    if (!stopSent) {
        QLOG("Main RPC not connected \xE2\x80\x94 creating temporary connection for stop...\n");
        // Falls back to credentials from autoDetectConfig. If the user or password is missing, or
        // the connection is a plaintext remote that is not allowed, no stop is sent.
        const rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
        if (config.rpcuser.empty() || config.rpcpassword.empty()) {
            QLOG("No RPC credentials available (QUORVEX.conf missing?)\n");
        } else if (mayConnect(config)) {
            // The temporary client exists only for this one stop and is disconnected right after
            // it.
            rpc::RPCClient temporary;
            if (temporary.connect(config.host, config.port, config.rpcuser, config.rpcpassword, config.useTls)) {
                QLOG("Temporary RPC connected, sending stop...\n");
                stopSent = sendDaemonStop(&temporary, "Temporary daemon stop");
                temporary.disconnect();
            } else {
                QLOG("Could not establish temporary RPC connection\n");
            }
        }
    }

    if (stopSent) {
        QLOG("Waiting for daemon to flush block index and shut down...\n");
        setShutdownStatusText("Waiting for daemon to flush block index...");
    }
    setShutdownStatusText("Waiting for quorvexd process to exit...");
    // Called even when no stop could be sent, with up to 20000 ms for the process, the same limit
    // the bootstrap uses.
    daemonController->stop(20000);

    if (ownedRunning) return;
    // The external wait runs only while the app shuts down and after a stop actually went out;
    // otherwise the method returns here.
    if (!stopSent || !shuttingDown.load()) return;
    // Someone else's node was asked to stop while we close: give it time to
    // let go of the port, unless the user force-quits.
    setShutdownStatusText("Waiting for the external node to stop...");
    // Up to 1200 polls of 100 ms, about two minutes. It ends early once the node is gone or the
    // shutdown is marked done.
    for (int i = 0; i < 1200 && nodeStillUp() && !shutdownDone.load(); ++i) pauseMs(100);
    const bool stillUp = nodeStillUp();
    setShutdownStatusText(stillUp ? "External node still stopping \xE2\x80\x94 closing anyway..."
                                  : "External node stopped");
    QLOG("stopEmbeddedDaemon: external node %s\n", stillUp ? "still up (timed out)" : "confirmed stopped");
}

std::string App::shutdownStatusText() const {
    // Guarded by a mutex because maintenance tasks call stopEmbeddedDaemon, and so set this text,
    // from their own threads.
    std::lock_guard<std::mutex> lock(shutdownStatusMutex);
    return shutdownStatus;
}

void App::setShutdownStatusText(std::string text) {
    std::lock_guard<std::mutex> lock(shutdownStatusMutex);
    shutdownStatus = std::move(text);
}

// ---- Maintenance ----

void App::restartDaemon() {
    // Past a refusal check, daemonController is used without a null check. This relies on the
    // refusal rules turning away the case with no controller (hasController false).
    if (refused(node_rules::maintenanceRefusal(Maintenance::Restart, maintenanceFacts(*this, "daemon-restart"))))
        return;
    const auto request = makeRequest(Action::Restart, daemonController->isRunning());
    // Set before anything else, so the refusal facts of a second request see a restart in
    // progress. The task clears it when runLifecycle returns, whatever the outcome.
    daemonRestartInProgress.store(true);
    daemonController->prepareLifecycle(request, settings.get());
    QLOG("[App] Restarting embedded daemon...\n");
    // The main client is disconnected here on the main thread, before the task stops and restarts
    // the node.
    if (rpcClient && rpcClient->isConnected()) rpcClient->disconnect();
    resetConnectionState("Daemon restart");
    // After the reset, which shows its reason: the restart says what happens.
    connectionStatus = tr("sb_restarting_daemon");

    // The request is copied into the task. The token and shuttingDown give runLifecycle the cancel
    // and shutdown signals.
    tasks.submit(request.taskName, [this, request](const util::AsyncTaskManager::Token& token) {
        AppDaemonLifecycleRuntime runtime(this);
        daemon::AsyncLifecycleTaskContext context(&token, &shuttingDown);
        DaemonController::runLifecycle(request, runtime, context);
        daemonRestartInProgress.store(false);
        QLOG("[App] Daemon restart complete \xE2\x80\x94 waiting for RPC...\n");
    });
}

namespace {

// Rescan and wallet repair differ only in their texts and start option.
void restartForRescan(App& app, Action action) {
    // The action picks the log lines, the toast key and the start option that prepareLifecycle
    // sets.
    const bool repair = action == Action::RepairWallet;
    const auto request = makeRequest(action, app.daemonController->isRunning());
    QLOG(repair ? "[App] Starting wallet repair (-zapwallettxes=2) - stopping daemon first"
                : "[App] Starting blockchain rescan - stopping daemon first");
    toasts().info(tr(repair ? "appx_restarting_daemon_zapwallettxes" : "appx_restarting_daemon_rescan_flag"));

    // The rescan is shown as running before the node stops, at zero progress with the request's
    // status text. rescanObserved stays false until a poll sees the rescan or fails, so an early
    // answer cannot end it.
    app.walletState.rescanning = true;
    app.walletState.rescanProgress = 0.0f;
    app.walletState.rescanStatus = request.statusText;
    app.rescanObserved = false;
    // Armed here and consumed with exchange in onRescanProgress, so the completion toast appears
    // at most once per request.
    app.rescanCompletionToastPending.store(true);

    // The history is kept on disk before the node goes down and re-read in
    // full once it is back.
    app.fullTransactionRefreshRequested = true;
    // -1 is a count no real history has; it goes together with the full refresh request.
    app.lastTransactionCount = -1;
    // Saved now, on the main thread, because the node is about to go down.
    app.storeTransactionHistoryCacheNow(true);

    app.daemonController->prepareLifecycle(request, app.settings.get());
    if (repair) {
        QLOG("[App] Wallet-repair flag set, zapOnNextStart=%d\n", app.daemonController->isZapOnNextStart() ? 1 : 0);
    } else {
        QLOG("[App] Rescan flag set, rescanOnNextStart=%d\n", app.daemonController->isRescanOnNextStart() ? 1 : 0);
    }

    // A plain pointer, because the task outlives this helper's scope.
    App* self = &app;
    app.tasks.submit(request.taskName, [self, request, repair](const util::AsyncTaskManager::Token& token) {
        QLOG(repair ? "[App] Stopping daemon for wallet repair..." : "[App] Stopping daemon for rescan...");
        AppDaemonLifecycleRuntime runtime(self);
        daemon::AsyncLifecycleTaskContext context(&token, &self->shuttingDown);
        DaemonController::runLifecycle(request, runtime, context);
    });
}

}  // namespace

void App::rescanBlockchain() {
    if (refused(node_rules::maintenanceRefusal(Maintenance::Rescan, maintenanceFacts(*this, "rescan-blockchain"))))
        return;
    restartForRescan(*this, Action::Rescan);
}

void App::repairWallet() {
    if (refused(node_rules::maintenanceRefusal(Maintenance::RepairWallet, maintenanceFacts(*this, "repair-wallet"))))
        return;
    restartForRescan(*this, Action::RepairWallet);
}

void App::deleteBlockchainData() {
    if (refused(node_rules::maintenanceRefusal(Maintenance::DeleteBlockchain,
                                               maintenanceFacts(*this, "delete-blockchain-data"))))
        return;
    const auto request = makeRequest(Action::DeleteBlockchain, daemonController->isRunning());
    QLOG("[App] Deleting blockchain data - stopping daemon first\n");
    toasts().info(tr("appx_stopping_daemon_deleting_blockchain"));
    daemonController->prepareLifecycle(request, settings.get());

    tasks.submit(request.taskName, [this, request](const util::AsyncTaskManager::Token& token) {
        QLOG("[App] Stopping daemon for blockchain deletion...\n");
        AppDaemonLifecycleRuntime runtime(this);
        daemon::AsyncLifecycleTaskContext context(&token, &shuttingDown);
        const auto result = DaemonController::runLifecycle(request, runtime, context);
        // Whatever the outcome, also when cancelled: the count is announced.
        QLOG("[App] Blockchain data deleted (%d items removed), restarting daemon...\n",
             static_cast<int>(result.removedCount));
        // Stored for the main thread; announceDeletedChainEntries reads and resets it.
        deletedChainEntries.store(result.removedCount);
    });
}

void App::announceDeletedChainEntries() {
    // -1 means nothing to announce. For example, a task stores 42; the next call swaps in -1 and
    // toasts 42 once, and later calls return at once.
    const std::int32_t removed = deletedChainEntries.exchange(-1);
    if (removed < 0) return;
    char text[160];
    std::snprintf(text, sizeof(text), tr("appx_blockchain_data_deleted"), static_cast<int>(removed));
    toasts().success(text);
}

void App::reinstallBundledDaemon() {
    auto facts = maintenanceFacts(*this, "reinstall-daemon");
    // Reinstall alone adds whether a bundled daemon exists to its facts, for its refusal rules to
    // judge.
    facts.bundledDaemon = EmbeddedResources::getBundledDaemonInfo().available;
    if (refused(node_rules::maintenanceRefusal(Maintenance::Reinstall, facts))) return;
    QLOG("[App] Reinstalling bundled daemon binary \xE2\x80\x94 stopping daemon first\n");
    toasts().info(tr("appx_installing_bundled_daemon"));

    tasks.submit("reinstall-daemon", [this](const util::AsyncTaskManager::Token& token) {
        daemon::AsyncLifecycleTaskContext context(&token, &shuttingDown);
        // The task counts as interrupted when it is cancelled or the app shuts down.
        auto interrupted = [&context] { return context.isCancelled() || context.isShuttingDown(); };
        // With no controller, stopEmbeddedDaemon below returns at once, so a connected node is
        // asked to stop over the main client here.
        if (!daemonController && rpcClient && rpcClient->isConnected()) {
            sendDaemonStop(rpcClient.get(), "reinstall-daemon");
        }
        stopEmbeddedDaemon();
        // Waits up to 120 polls of 100 ms, about 12 seconds, for the port to close; the reinstall
        // goes ahead even if it has not.
        for (int i = 0; i < 120 && nodePortInUse() && !interrupted(); ++i) context.sleepMs(100);
        const bool ok = EmbeddedResources::reextractBundledDaemon();
        QLOG("[App] Reinstall bundled daemon: %s\n", ok ? "ok" : "FAILED");
        daemonOutputCursor = 0;
        // The node is started again whether or not the reinstall succeeded, unless the task was
        // interrupted.
        if (!interrupted()) startEmbeddedDaemon();
    });
}

void App::requestBlockDatabaseReindex() {
    if (!daemonController) return;
    // Only flags a reindex for the node's next start and resets the crash count; no stop or start
    // is issued here. The completion toast is armed for the reindex's end, and the
    // unreadable-database prompt closes.
    daemonController->setReindexOnNextStart(true);
    rescanCompletionToastPending.store(true);
    daemonController->resetCrashCount();
    blockDatabaseUnreadable = false;
    reindexPromptOpen = false;
    connectionStatus = tr("sb_starting_daemon");
    toasts().push(tr("block_db_reindex_started"), ui::NotificationType::Info, 12.0f);
    QLOG("[App] Block-database reindex requested \xE2\x80\x94 restarting node with -reindex\n");
}

bool App::stopDaemonForBootstrap() {
    // Returns false, having done nothing, when no node of ours is running.
    if (!daemonController || !daemonController->isRunning()) return false;
    const auto request = makeRequest(Action::StopForBootstrap, true);
    QLOG("[App] Stopping embedded daemon for bootstrap download...\n");
    daemonController->prepareLifecycle(request, settings.get());
    AppDaemonLifecycleRuntime runtime(this);
    // Runs synchronously on the caller's thread with an immediate context; waiting for the process
    // to exit is left to bootstrapNodeExitWait.
    daemon::ImmediateLifecycleTaskContext context;
    DaemonController::runLifecycle(request, runtime, context);
    return true;
}

std::function<bool()> App::bootstrapNodeExitWait() {
    // The returned function works through the bootstrap gate. gone starts true and stays true if
    // the body does not run or no node of ours runs. Otherwise it reports whether the node exited
    // within kBootstrapNodeStopMs.
    return [this, pass = bootstrapNodeGate.pass()] {
        bool gone = true;
        pass.run([&] {
            if (!daemonController || !daemonController->isRunning()) return;
            QLOG("[App] Bootstrap: waiting for the node process to exit...\n");
            daemonController->stop(kBootstrapNodeStopMs);
            gone = !daemonController->isRunning();
            QLOG("[App] Bootstrap: the node %s\n", gone ? "has exited" : "is still running");
        });
        return gone;
    };
}

bool App::stopUnownedNodeForWalletSwitch() {
    // The frame keeps drawing (and shows the switch as busy) while this runs.
    struct Counted {
        std::atomic<int>& n;
        // Scoped counter: walletSwitchStops is raised for the whole call and lowered again on
        // every return path.
        explicit Counted(std::atomic<int>& c) : n(c) { ++n; }
        ~Counted() { --n; }
    } counted(walletSwitchStops);
    // 100 ms unless a test shortens it.
    const int step = walletSwitchPauses.stopPollMs;
    // For our own node: stop it, then poll the port up to 200 times, about 20 seconds at the
    // default step.
    if (daemonController && daemonController->isRunning()) {
        stopEmbeddedDaemon();
        for (int i = 0; i < 200 && nodePortInUse() && !shuttingDown.load(); ++i) pauseMs(step);
        // During shutdown the switch is reported as done regardless of the node.
        if (shuttingDown.load()) return true;
        return !nodePortInUse();
    }

    // No node of ours runs, yet one may listen: ask it with what we last
    // connected with.
    int allowedPolls = 50;
    {
        // Uses a copy of the last connection config. If it may not be used or the connect fails,
        // no stop is sent.
        const rpc::ConnectionConfig config = connectionConfig;
        bool sent = false;
        if (mayConnect(config)) {
            rpc::RPCClient temporary;
            if (temporary.connect(config.host, config.port, config.rpcuser, config.rpcpassword, config.useTls)) {
                sent = sendDaemonStop(&temporary, "wallet-switch stop");
                temporary.disconnect();
            }
        }
        // A sent stop allows up to 1200 polls, about two minutes at 100 ms; without one, only 50,
        // about 5 seconds.
        if (sent) allowedPolls = 1200;
        QLOG("[App] wallet-switch stop of unowned node (saved_config_): %s\n", sent ? "sent" : "FAILED");
    }
    for (int i = 0; i < allowedPolls && nodeStillUp() && !shuttingDown.load(); ++i) pauseMs(step);
    if (shuttingDown.load()) return true;
    // Success needs both a free port and no node process left.
    if (nodePortInUse()) return false;
    return !EmbeddedDaemon::isDaemonProcessRunning();
}

// ---- Rescan progress ----

void App::onRescanProgress(bool rescanning, float percent) {
    // Every poll result clears the in-flight flag first, so the next tick may poll again.
    rescanPollInFlight = false;
    if (rescanning) {
        walletState.rescanning = true;
        rescanObserved = true;
        // percent arrives as 0 to 100 and is stored as a fraction, so 37.5 becomes 0.375. A 0
        // leaves the previous progress in place.
        if (percent > 0.0f) walletState.rescanProgress = percent / 100.0f;
        return;
    }
    // The end counts only once the rescan was seen or a poll failed, so a poll answered before the
    // restarted node begins rescanning does not end it.
    if (walletState.rescanning && rescanObserved) {
        if (rescanCompletionToastPending.exchange(false)) toasts().success(tr("appx_blockchain_rescan_complete"));
        resetRescanState();
        walletState.rescanProgress = 1.0f;
        onRescanEndedForKeyImport();
    }
}

void App::onRescanPollError(const std::string& text) {
    rescanPollInFlight = false;
    if (!walletState.rescanning) return;
    // A failed poll counts as seeing the rescan, and its error text replaces the status while the
    // rescan stays shown.
    rescanObserved = true;
    walletState.rescanStatus = text;
}

void App::pollRescanProgress() {
    // Only one poll at a time, and only while a rescan is shown.
    if (!walletState.rescanning || rescanPollInFlight) return;
    rpc::RPCWorker* worker = pollWorker();
    rpc::RPCClient* client = interactiveRpc();
    // A client that is not connected could not answer.
    if (!client || !worker || !client->isConnected()) return;

    rescanPollInFlight = true;
    worker->post([this, client]() -> rpc::RPCWorker::MainThreadCallback {
        rpc::ScopedCallSource source("Startup / Rescan monitor");
        try {
            const rpc::json reply = client->call("getrescaninfo", rpc::json::array());
            // A malformed answer throws into the error path below rather than ending the rescan.
            if (!reply.is_object()) throw std::runtime_error("getrescaninfo: the answer is not an object");
            bool rescanning = false;
            // A missing or non-boolean rescanning field reads as false, which means not
            // rescanning.
            if (auto it = reply.find("rescanning"); it != reply.end() && it->is_boolean()) rescanning = it->get<bool>();
            // The node reports a fraction, as text or as a number.
            float percent = 0.0f;
            if (auto it = reply.find("rescan_progress"); it != reply.end()) {
                if (it->is_string()) {
                    const std::string text = it->get<std::string>();
                    char* end = nullptr;
                    // A text fraction such as "0.42" gives 42 percent; text with no leading number
                    // throws.
                    const float fraction = std::strtof(text.c_str(), &end);
                    if (end == text.c_str()) throw std::runtime_error("getrescaninfo: progress is not a number");
                    percent = fraction * 100.0f;
                } else if (it->is_number()) {
                    percent = it->get<float>() * 100.0f;
                }
            }
            return [this, rescanning, percent] { onRescanProgress(rescanning, percent); };
        } catch (const std::exception& e) {
            // The node may be restarting: the rescan stays shown and counts
            // as seen, so its end is announced once the node answers again.
            std::string text = e.what();
            return [this, text] { onRescanPollError(text); };
        } catch (...) {
            // An unknown exception only clears the in-flight flag, leaving the status and
            // rescanObserved unchanged.
            return [this] { rescanPollInFlight = false; };
        }
    });
}

}  // namespace quorvex
