// Switching the node to another wallet file: the request is judged on the
// main thread, the old node is stopped and the new one started by the task
// "Switch wallet", and a node that could not open the file is reverted to
// the previous wallet by the per-frame outcome step.
#include "app/app.h"

#include "daemon/daemon_controller.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace quorvex {

namespace {

namespace fs = std::filesystem;
namespace ws = wallet_switch_rules;
using Phase = ws::WalletSwitchPhase;

ui::NotificationManager& toasts() { return ui::NotificationManager::instance(); }

bool fileFound(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status);
}

void setPhase(App& app, Phase phase) { app.walletSwitchPhase.store(static_cast<std::int32_t>(phase)); }

// The background part. Touches only atomics, the controller and the App's
// node start and stop.
void runWalletSwitch(App& app, bool rescan, bool salvage, const util::AsyncTaskManager::Token& token) {
    auto interrupted = [&] { return app.shuttingDown.load() || token.isCancelled(); };
    auto pause = [&](int ms) {
        for (int left = ms; left > 0 && !interrupted(); left -= 100) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left < 100 ? left : 100));
        }
    };
    // The node runs on the new file, or the program closes: the connection
    // logic (or nobody) takes over from here, without a revert.
    auto leaveStarted = [&] {
        setPhase(app, Phase::Started);
        app.daemonRestartInProgress.store(false);
    };
    auto fail = [&] { app.walletSwitchDone.store(true); };

    daemon::DaemonController* controller = app.daemonController.get();
    // Only what the new node prints counts.
    std::size_t cursor = 0;
    if (controller) (void)controller->getOutputSince(cursor);

    if (!app.stopUnownedNodeForWalletSwitch()) {
        QLOG("[App] Wallet switch: the running node did not release the wallet in time\n");
        app.walletSwitchReleaseTimeout.store(true);
        fail();
        return;
    }

    setPhase(app, Phase::Starting);
    const ws::StartOptions options = ws::startOptions(salvage, rescan);
    if (controller) {
        controller->clearExternalDaemonFlag();
        if (options.salvage) controller->setSalvageOnNextStart(true);
        if (options.rescan) controller->setRescanOnNextStart(true);
    }
    if (options.rescanPending) app.rescanCompletionToastPending.store(true);
    if (interrupted()) {
        leaveStarted();
        return;
    }

    if (app.startEmbeddedDaemon()) {
        if (interrupted()) {
            leaveStarted();
            return;
        }
        pause(app.walletSwitchPauses.settleMs);
        if (app.isDaemonRunning()) {
            QLOG("[App] Wallet switch: node started, waiting for RPC\n");
            leaveStarted();
            return;
        }
    } else {
        // Not launched: the options must not reach the previous wallet's node.
        if (controller) {
            controller->setSalvageOnNextStart(false);
            controller->setRescanOnNextStart(false);
        }
        if (!app.daemonController) {
            fail();
            return;
        }
    }
    // Closing the program ends the switch where it stands: the new wallet
    // stays chosen and no revert is made.
    if (interrupted()) {
        leaveStarted();
        return;
    }

    // The node ended (or never ran): its last words say why.
    for (int i = 0; i < app.walletSwitchPauses.pollCount && !interrupted(); ++i) pause(app.walletSwitchPauses.pollMs);
    if (interrupted()) {
        leaveStarted();
        return;
    }
    const std::string output = app.daemonController->getOutputSince(cursor);
    if (ws::outputShowsCorruptWallet(output)) app.switchCorruptWallet.store(true);
    QLOG("[App] Wallet switch: the node did not come up on the new wallet%s\n",
         app.switchCorruptWallet.load() ? " (wallet file damaged)" : "");
    fail();
}

}  // namespace

void App::switchToWallet(const std::string& walletFile, bool confirmed, bool salvage, bool create) {
    ws::RequestFacts facts;
    facts.walletFile = walletFile;
    facts.haveSettings = settings != nullptr;
    if (settings) {
        facts.activeWalletFile = settings->active_wallet_file;
        facts.migrationPending = settings->seed_migration_pending;
    }
    facts.confirmed = confirmed;
    facts.create = create;
    facts.restartInProgress = daemonRestartInProgress.load();
    facts.rescanRunning = walletState.rescanning;
    facts.migrationDialogOpen = seedMigrationDialogOpen;
    facts.usesEmbeddedNode = useEmbeddedDaemon;
    facts.sendSubmitting = sendSubmitting;
    facts.pendingSends = pendingOperations;
    facts.pendingOperationIds = !pendingOperationIds.empty();
    if (isBareFileName(walletFile)) {
        facts.fileFound = fileFound(joinFolderAndName(util::Platform::getDaemonDataDir(), walletFile));
    }
    facts.connected = walletState.connected;
    facts.ownNodeRunning = isDaemonRunning();

    const ws::RequestDecision decision = ws::decideRequest(facts);
    switch (decision.action) {
    case ws::RequestAction::Ignore: return;
    case ws::RequestAction::AlreadyOpen: toasts().info(decision.text); return;
    case ws::RequestAction::Refused: toasts().warning(decision.text); return;
    case ws::RequestAction::NotFound: toasts().warning(ws::notFoundText(walletFile), ws::kNotFoundSeconds); return;
    case ws::RequestAction::Park:
        pendingSwitchTarget = walletFile;
        pendingSwitchCreate = create;
        switchStopNodeConfirmOpen = true;
        return;
    case ws::RequestAction::Switch: break;
    }

    const WalletIndexEntry* entry = walletIndex.find(walletFile);
    const bool rescan = ws::needsRescan(entry != nullptr, entry && entry->syncedHere);

    // An empty setting means the default file: that is what a revert restores.
    switchFromWallet = ws::effectiveWalletFile(settings->active_wallet_file);
    switchCorruptWalletPath = walletFile;
    walletSwitchDone.store(false);
    walletSwitchReleaseTimeout.store(false);
    switchCorruptWallet.store(false);
    walletSwitchInProgress.store(true);

    settings->active_wallet_file = walletFile;
    settings->save();
    // The one-shot start options are set on it by the task.
    ensureDaemonController();
    daemonController->resetCrashCount();
    if (vault) vault->setWalletFile(walletFile);

    // The lock screen's state belonged to the old wallet.
    unlockErrorText.clear();
    unlockErrorTimer = 0.0f;
    failedUnlockAttempts = 0;
    unlockLockoutRemaining = 0.0f;
    lockUnlockBusy = false;
    wipeLockInputs();

    daemonRestartInProgress.store(true);
    if (rpcClient && rpcClient->isConnected()) rpcClient->disconnect();
    resetConnectionState("Switching wallet");
    resetChatState();

    switchFailureText.clear();
    switchStartTime = 0.0;
    setPhase(*this, Phase::Stopping);
    switchProgressVisible.store(true);

    QLOG("[App] Switching wallet from %s to %s%s\n", switchFromWallet.c_str(), walletFile.c_str(),
         salvage ? " (salvage)" : rescan ? " (rescan)" : "");
    tasks.submit("Switch wallet", [this, rescan, salvage](const util::AsyncTaskManager::Token& token) {
        runWalletSwitch(*this, rescan, salvage, token);
    });
}

void App::finishWalletSwitchOnConnection() {
    const bool switched = walletSwitchInProgress.exchange(false);
    if ((switched || switchProgressVisible.load()) &&
        walletSwitchPhase.load() != static_cast<std::int32_t>(Phase::Failed)) {
        switchProgressVisible.store(false);
        setPhase(*this, Phase::Idle);
    }
    if (switched && daemonController) daemonController->resetCrashCount();
}

void App::handleWalletSwitchOutcome() {
    if (!walletSwitchDone.exchange(false)) return;
    walletSwitchInProgress.store(false);

    if (settings && !switchFromWallet.empty() && switchFromWallet != settings->active_wallet_file) {
        settings->active_wallet_file = switchFromWallet;
        settings->save();
        if (vault) vault->setWalletFile(switchFromWallet);
    }
    // The connection logic starts the node again, on the previous wallet.
    if (daemonController) daemonController->resetCrashCount();

    std::string message;
    switch (ws::outcomeMessage(walletSwitchReleaseTimeout.exchange(false), switchCorruptWallet.load())) {
    case ws::OutcomeMessage::ReleaseTimeout: message = ws::kReleaseTimeout; break;
    case ws::OutcomeMessage::Corrupt: message = util::tr(ws::kCorruptKey); break;
    case ws::OutcomeMessage::CouldNotOpen: message = ws::kCouldNotOpen; break;
    }
    QLOG("[App] Wallet switch reverted to %s: %s\n", switchFromWallet.c_str(), message.c_str());
    if (switchProgressVisible.load()) {
        switchFailureText = message;
        setPhase(*this, Phase::Failed);
    } else {
        // Nothing shows the switch any more: it must not look under way.
        setPhase(*this, Phase::Idle);
        toasts().error(message);
    }
    daemonRestartInProgress.store(false);
}

}  // namespace quorvex
