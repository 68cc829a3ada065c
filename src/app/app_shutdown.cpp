// Closing the wallet: beginShutdown stops what the App started without
// freezing the window (the node stop runs on the shutdown thread while the
// overlay is drawn), and shutdownSynchronously joins what is left once the
// frame loop has ended. A node busy rebuilding its witness cache is only
// stopped after the user has said so.
#include "app/app.h"

#include "daemon/daemon_controller.h"
#include "mining/xmrig_manager.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/downloads/bootstrap_dialog.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"
#include "util/signal_stack.h"

#include <chrono>
#include <exception>

namespace quorvex {

namespace {

using util::tr;

// Nodes up to this version lose a running witness rebuild when stopped.
constexpr std::int32_t kLastVersionRestartingRebuild = 1029999;

}  // namespace

// ---- The node log ----

std::vector<std::string> App::readDebugLogTail(int maxLines) {
    if (maxLines <= 0) return {};
    return node_rules::readLogTail(util::Platform::getDaemonDataDir() + "debug.log", maxLines);
}

bool App::isWitnessRebuildInProgress() const { return node_rules::witnessRebuildInProgress(readDebugLogTail(120)); }

bool App::shouldConfirmDaemonStop() const {
    if (!daemonController) return false;
    const bool keep = settings && settings->keep_daemon_running;
    const bool stopExternal = settings && settings->stop_external_daemon;
    if (daemonController->planDisconnect(keep, stopExternal).action != 1) return false;
    if (walletState.version > kLastVersionRestartingRebuild) return false;
    return isWitnessRebuildInProgress();
}

// ---- Shutdown ----

void App::beginShutdown() {
    if (shuttingDown.load()) return;
    if (!daemonStopConfirmAnswered && shouldConfirmDaemonStop()) {
        // Asked first; the answer calls back in here.
        daemonStopConfirmRequested = true;
        return;
    }

    shuttingDown.store(true);
    shutdownRequested = true;
    shutdownElapsed = 0.0f;
    shutdownStartTime = std::chrono::steady_clock::now();

    tasks.cancelAll();
    // These two change which wallet file the node uses: never cut them off.
    for (const char* name : {"Adopt seed wallet", "Switch wallet"}) {
        if (tasks.isRunning(name)) tasks.join(name);
    }
    // A decrypt that has moved the encrypted wallet aside and not yet begun
    // the import puts it back before the node stops for good.
    int restarting = kDecryptRestarting;
    if (decryptRestartPhase.compare_exchange_strong(restarting, kDecryptClosing) &&
        tasks.isRunning("decrypt-restart-import")) {
        tasks.join("decrypt-restart-import");
    }
    if (rpcClient) rpcClient->requestAbort();
    if (fastRpcClient) fastRpcClient->requestAbort();
    if (rpcWorker) rpcWorker->requestStop();
    if (fastRpcWorker) fastRpcWorker->requestStop();
    stopMiningControlWorker();
    if (mining.manager && mining.manager->isRunning()) {
        setShutdownStatusText(tr("appx_stopping_pool_miner"));
        mining.manager->stop(3000);
    }
    // The dialog's run ends at its next cancel point; its partial archive stays for a resume.
    ui::BootstrapDialog::cancelRun();

    QLOG("beginShutdown: starting (daemon_controller_=%s)\n", daemonController ? "yes" : "no");
    if (!daemonController) {
        QLOG("beginShutdown: no embedded daemon, disconnecting only\n");
        setShutdownStatusText(tr("appx_disconnecting"));
        if (settings) settings->save();
        shutdownDone.store(true);
        return;
    }

    if (settings) settings->save();
    const bool keepRunning = (settings && settings->keep_daemon_running) || keepDaemonRunningOnQuit;
    const bool stopExternal = settings && settings->stop_external_daemon;
    const auto plan = daemonController->planDisconnect(keepRunning, stopExternal);
    if (plan.action == 1) {
        setShutdownStatusText(plan.statusText);
        QLOG("beginShutdown: spawning shutdown thread for daemon stop\n");
        shutdownThread = util::startThread<std::jthread>([this] {
            QLOG("shutdown thread: calling stopEmbeddedDaemon()\n");
            setShutdownStatusText(tr("appx_sending_stop_command_to_daemon"));
            // Whatever happens, the window must be allowed to close.
            try {
                stopEmbeddedDaemon();
            } catch (const std::exception& e) {
                QLOG("[ERROR] shutdown thread: stopping the node failed: %s\n", e.what());
            } catch (...) {
                QLOG("[ERROR] shutdown thread: stopping the node failed\n");
            }
            QLOG("shutdown thread: daemon stopped, disconnecting RPC\n");
            setShutdownStatusText(tr("appx_cleaning_up"));
            QLOG("shutdown thread: complete\n");
            setShutdownStatusText(tr("appx_shutdown_complete"));
            shutdownDone.store(true);
        });
        return;
    }
    QLOG("beginShutdown: %s, skipping daemon stop\n", plan.reason);
    setShutdownStatusText(plan.statusText);
    shutdownDone.store(true);
}

bool App::isShutdownComplete() const {
    if (!shutdownRequested || !shutdownDone.load()) return false;
    return std::chrono::steady_clock::now() - shutdownStartTime > std::chrono::nanoseconds(999'999'999);
}

void App::shutdownSynchronously() {
    stopMiningControlWorker();
    if (clipboardHash != 0) clearClipboardIfUnchanged();

    if (shuttingDown.load()) {
        if (shutdownThread.joinable()) shutdownThread.join();
        tasks.joinAll();
        if (rpcWorker) rpcWorker->stop();
        if (fastRpcWorker) fastRpcWorker->stop();
    } else {
        QLOG("Synchronous shutdown fallback...\n");
        tasks.cancelAll();
        tasks.joinAll();
        if (rpcClient) rpcClient->requestAbort();
        if (fastRpcClient) fastRpcClient->requestAbort();
        if (rpcWorker) rpcWorker->stop();
        if (fastRpcWorker) fastRpcWorker->stop();
        if (settings) settings->save();
        if (daemonController) stopEmbeddedDaemon();
    }
    if (rpcClient) rpcClient->disconnect();
    if (fastRpcClient) fastRpcClient->disconnect();
    // The last change to the contacts reaches the disk before the end.
    (void)addressBook.finishWrites();
}

}  // namespace quorvex
