// Moving a wallet without a seed phrase to a new seed wallet: the precheck,
// the new wallet made by an isolated node, the sweep of every coin into it,
// the wait for its confirmation and the adoption of the new wallet file; a
// migration in flight is carried across program runs by the settings. Also
// the per-frame seed-status probe and the one-time seed backup reminder.
#include "app/app.h"

#include "app/seed_dialog_rules.h"
#include "app/seed_migration_tasks.h"
#include "app/wallet_recovery_rules.h"
#include "daemon/daemon_controller.h"
#include "daemon/isolated_seed.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace quorvex {

namespace {

namespace fs = std::filesystem;
namespace rules = seed_migration_rules;
using json = nlohmann::json;
using Step = SeedMigrationStep;

bool canCallNode(const App& app) { return app.walletState.connected && app.rpcClient && app.rpcWorker; }

bool canProbe(const App& app) {
    // A light wallet keeps its seed with its backend: nothing to probe on a node.
    const WalletState& s = app.walletState;
    return !app.liteController && !app.sweepRunning && s.connected && s.encryptionStateKnown && !s.locked;
}

// The new wallet's folder, only where the isolated node makes it: the path
// may come from the settings file.
void removeFolder(const std::string& folder) {
    // The folder is removed only when pathWithin places it inside the isolated node's temp folder.
    // Any other path, including one edited into the settings file, stays in place and is logged.
    // An empty path stays without a log line.
    if (!seed_dialog_rules::pathWithin(folder, daemon::isolatedSeedTempFolder())) {
        if (!folder.empty()) QLOG("[Migrate] Left a folder outside the seed-migrate folder in place\n");
        return;
    }
    // The error_code overload turns a failed removal into a silent no-op rather than an exception,
    // so the callers go on to clear their state either way.
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// The settings forget the migration: nothing pending, nothing sent.
void clearPendingSettings(App& app) {
    // Without settings nothing happens here; the App's in-memory migration fields are left to the
    // caller.
    if (!app.settings) return;
    Settings& s = *app.settings;
    s.seed_migration_pending = false;
    s.seed_migration_dest.clear();
    s.seed_migration_temp_dir.clear();
    s.seed_migration_sweep_txid.clear();
    s.seed_migration_sweep_opid.clear();
    s.seed_migration_sweep_submitted = false;
    // Saved at once, so the next run's resumePendingSweepCheck reads pending as false and starts
    // over.
    s.save();
}

// The sweep transaction is known: follow its confirmations from the next frame.
void acceptSweepTxid(App& app, const std::string& txid) {
    // The txid is kept in memory and in the settings. The operation id is cleared because the
    // operation has resolved into this transaction, so a later resume sees a txid and no operation
    // to wait for.
    app.seedMigrationSweepTxid = txid;
    if (app.settings) {
        app.settings->seed_migration_sweep_txid = txid;
        app.settings->seed_migration_sweep_opid.clear();
        app.settings->save();
    }
    // Confirmations start at zero. The timer at zero makes the next stepSeedMigrationPoll fire at
    // once: 0 - 0.016 is not above zero. Remaining stays -1.0 until the first poll answer replaces
    // it.
    app.seedMigrationConfirmations = 0;
    app.seedMigrationPollTimer = 0.0f;
    app.seedMigrationRemaining = -1.0;
    app.seedMigrationMessage.clear();
    app.setSeedMigrationStep(Step::Confirming);
}

// Registers the completion for the sweep's operation and lets the poll follow it.
void followSweepOperation(App& app, const std::string& operationId, bool resumed) {
    // The callback goes into sendCallbacks under the operation id, and addPendingOperationId adds
    // the id to the operation poll. resumed is passed on to completionPlan.
    app.sendCallbacks[operationId] = app.makeSweepCompletionCallback(resumed);
    app.addPendingOperationId(operationId);
}

// Both flags are reset, so the Sweep step waits for a fresh balance answer and a new no-funds
// confirmation instead of reusing old ones.
void enterSweepStep(App& app) {
    app.setSeedMigrationStep(Step::Sweep);
    app.seedMigrationBalanceKnown = false;
    app.seedMigrationNoFundsConfirmed = false;
}

}  // namespace

void App::setSeedMigrationStep(SeedMigrationStep step) {
    // Every transition out of ShowSeed, whether forward, to Error or to Done, wipes the shown
    // phrase first. Staying in ShowSeed keeps it.
    if (seedMigrationStep == Step::ShowSeed && step != Step::ShowSeed) wipeMigrationSeedText();
    seedMigrationStep = step;
}

// ---- Precheck and creation ----

void App::beginSeedMigrationPrecheck() {
    // Started is set before the asynchronous export. Checking holds until the callback maps ok,
    // noSeed and the error through precheckAnswer.
    seedMigrationPrecheckStarted = true;
    seedMigrationPrecheck = SeedMigrationPrecheck::Checking;
    // The exported phrase parameter is unnamed and unused: only success and the no-seed answer
    // matter here.
    exportSeedPhrase([this](bool ok, bool noSeed, const std::string&, const std::string& error) {
        seedMigrationPrecheck = rules::precheckAnswer(ok, noSeed, error);
    });
}

void App::beginCreateSeedWallet() {
    // A second call while a creation runs does nothing. The flag is cleared only in
    // processSeedMigrationResults, once the result has been taken.
    if (seedMigrationCreateStarted) return;
    seedMigrationCreateStarted = true;
    setSeedMigrationStep(Step::Creating);
    {
        // These fields are shared with the task thread, hence the lock. Ready is reset so a result
        // left from an earlier run is not picked up.
        std::lock_guard<std::mutex> lock(seedMigrationMutex);
        seedMigrationCreateReady = false;
        seedMigrationProgress = rules::kStarting;
    }
    // The task runs off the main thread. Its progress callback writes under the same mutex, and
    // processSeedMigrationResults copies the progress into seedMigrationMessage each frame.
    tasks.submit(rules::kTaskCreate, [this](const util::AsyncTaskManager::Token&) {
        daemon::IsolatedSeedWalletResult r =
            daemon::createSeedWalletViaIsolatedNode(true, [this](const std::string& progress) {
                std::lock_guard<std::mutex> lock(seedMigrationMutex);
                seedMigrationProgress = progress;
            });
        {
            // The whole result is written under one lock with Ready set last, so the main thread
            // never sees Ready with half a result.
            std::lock_guard<std::mutex> lock(seedMigrationMutex);
            seedMigrationCreateOk = r.ok;
            seedMigrationCreateResult = {r.mnemonic, r.address, r.tempFolder, r.error};
            seedMigrationCreateReady = true;
        }
        // The task's own copy of the mnemonic is zeroed once the shared result holds it.
        SecureVault::secureZero(r.mnemonic.data(), r.mnemonic.size());
    });
}

void App::processSeedMigrationResults() {
    // While sweepRunning, adoption and creation results stay in their shared fields for a later
    // frame.
    if (sweepRunning) return;

    bool adoptReady = false;
    bool adoptOk = false;
    std::string adoptMessage;
    {
        std::lock_guard<std::mutex> lock(seedMigrationMutex);
        // Ready is reset under the lock, so each adoption result is handled exactly once.
        if (seedMigrationAdoptReady) {
            seedMigrationAdoptReady = false;
            adoptReady = true;
            adoptOk = seedMigrationAdoptOk;
            adoptMessage = seedMigrationAdoptMessage;
        }
    }
    // On success the temp folder is removed and the settings forget the migration. The done
    // message tells whether the old wallet had been encrypted, read before the reset.
    if (adoptReady && adoptOk) {
        removeFolder(seedMigrationTempDir);
        clearPendingSettings(*this);
        seedMigrationMessage =
            rules::doneMessage(adoptMessage, seedMigrationAdoptFromEncrypted, util::tr(rules::kNotEncryptedKey));
        setSeedMigrationStep(Step::Done);
    } else if (adoptReady) {
        // An empty failure message falls back to kAdoptFailed.
        seedMigrationMessage = adoptMessage.empty() ? rules::kAdoptFailed : adoptMessage;
        setSeedMigrationStep(Step::Error);
    }

    // The adoption part above runs every frame; the creation part only while a creation is under
    // way.
    if (!seedMigrationCreateStarted) return;
    bool createReady = false;
    bool createOk = false;
    SeedMigrationCreateResult created;
    {
        std::lock_guard<std::mutex> lock(seedMigrationMutex);
        // The progress line is copied on every frame, ready or not, so the dialog follows the
        // task.
        seedMigrationMessage = seedMigrationProgress;
        if (seedMigrationCreateReady) {
            seedMigrationCreateReady = false;
            createReady = true;
            createOk = seedMigrationCreateOk;
            // Moved out: the shared copy of the phrase is gone with it.
            created = std::move(seedMigrationCreateResult);
            seedMigrationCreateResult = {};
        }
    }
    // Not ready yet: keep waiting. Once taken, Started is cleared and beginCreateSeedWallet may
    // run again.
    if (!createReady) return;
    seedMigrationCreateStarted = false;
    if (createOk) {
        // Any earlier phrase text is wiped before the new phrase is stored.
        wipeMigrationSeedText();
        seedMigrationPhrase = created.seedPhrase;
        seedMigrationAddress = created.address;
        seedMigrationTempDir = created.folder;
        seedMigrationBackedUp = false;
        // The last progress line is done with; ShowSeed shows its save result here.
        seedMigrationMessage.clear();
        setSeedMigrationStep(Step::ShowSeed);
        // The pending flag, destination and temp folder are saved so a restart can resume. The
        // sweep fields are reset because no sweep has been sent to this wallet yet.
        if (settings) {
            settings->seed_migration_pending = true;
            settings->seed_migration_dest = created.address;
            settings->seed_migration_temp_dir = created.folder;
            settings->seed_migration_sweep_txid.clear();
            settings->seed_migration_sweep_opid.clear();
            settings->seed_migration_sweep_submitted = false;
            settings->save();
        }
    } else {
        // An empty creation error falls back to kCreateFailed.
        seedMigrationMessage = created.error.empty() ? rules::kCreateFailed : created.error;
        setSeedMigrationStep(Step::Error);
    }
    // The local copy of the phrase is wiped on both the success and failure paths.
    rpc::wipeString(created.seedPhrase);
}

// ---- Dialog transitions ----

void App::continueSeedMigrationToSweep() {
    // Nothing happens until the user has marked the phrase as backed up.
    if (!seedMigrationBackedUp) return;
    wipeMigrationSeedText();
    enterSweepStep(*this);
    // The balance arrives later through the worker's main-thread callback; until then
    // seedMigrationBalanceKnown stays false.
    refreshSeedMigrationBalance();
}

void App::discardSeedMigration() {
    // The folder goes first, while seedMigrationTempDir still names it; then the settings and the
    // fields are cleared.
    removeFolder(seedMigrationTempDir);
    if (settings) {
        settings->seed_migration_pending = false;
        settings->seed_migration_dest.clear();
        settings->seed_migration_temp_dir.clear();
        settings->save();
    }
    seedMigrationTempDir.clear();
    seedMigrationAddress.clear();
    wipeMigrationSeedText();
    seedMigrationDialogOpen = false;
}

void App::closeSeedMigrationDialog() {
    // Only the phrase and the open flag change. The pending migration in the settings is kept for
    // resumePendingSweepCheck.
    wipeMigrationSeedText();
    seedMigrationDialogOpen = false;
}

// ---- Balance, sweep and confirmation ----

void App::refreshSeedMigrationBalance() {
    // Without a connection nothing is posted and the balance stays unknown.
    if (!canCallNode(*this)) return;
    rpc::RPCClient* client = rpcClient.get();
    // The call runs on the worker thread. The returned callback runs on the main thread, which
    // owns the App fields it sets.
    rpcWorker->post([this, client]() -> rpc::RPCWorker::MainThreadCallback {
        try {
            rpc::ScopedCallSource source(rules::kLabelBalance);
            const double balance = rules::balanceOf(client->call("z_gettotalbalance", json::array()));
            return [this, balance] {
                seedMigrationBalance = balance;
                seedMigrationBalanceKnown = true;
            };
        } catch (const std::exception& e) {
            QLOG("[Migrate] Balance failed: %s\n", e.what());
            // A null callback means nothing runs on the main thread, so BalanceKnown keeps its
            // false value.
            return nullptr;
        }
    });
}

void App::beginSweepToSeedWallet() {
    if (!canCallNode(*this)) {
        seedMigrationMessage = rules::kNotConnected;
        setSeedMigrationStep(Step::Error);
        return;
    }
    if (seedMigrationAddress.empty()) {
        seedMigrationMessage = rules::kNoDestination;
        setSeedMigrationStep(Step::Error);
        return;
    }
    setSeedMigrationStep(Step::Sweeping);
    seedMigrationMessage = rules::kBuildingSweep;
    // Submitted is saved before the call is posted, so a run that ends before the answer still
    // knows a sweep may have gone out.
    if (settings) {
        settings->seed_migration_sweep_submitted = true;
        settings->save();
    }
    rpc::RPCClient* client = rpcClient.get();
    // The address is captured by value for the worker thread.
    rpcWorker->post([this, client, address = seedMigrationAddress]() -> rpc::RPCWorker::MainThreadCallback {
        std::string operationId;
        std::string error;
        try {
            rpc::ScopedCallSource source(rules::kLabelSweep);
            const json reply = client->call("z_mergetoaddress", rules::sweepParams(address));
            // The opid is read only from an object reply whose opid is a string. Any other reply
            // leaves the id empty and gives kNoOperationId.
            const auto it = reply.is_object() ? reply.find("opid") : reply.end();
            if (it != reply.end() && it->is_string()) operationId = it->get<std::string>();
            if (operationId.empty()) error = rules::kNoOperationId;
        } catch (const std::exception& e) {
            error = e.what();
        }
        return [this, operationId, error] {
            switch (rules::sweepStartOutcome(error, operationId)) {
            case rules::SweepStart::Accepted:
                // Accepted: the operation id is saved and any older txid forgotten. The completion
                // is registered with resumed false, and its result later decides the step.
                seedMigrationSweepTxid.clear();
                if (settings) {
                    settings->seed_migration_sweep_txid.clear();
                    settings->seed_migration_sweep_opid = operationId;
                    settings->save();
                }
                followSweepOperation(*this, operationId, false);
                seedMigrationMessage = rules::kWaitingAccept;
                return;
            case rules::SweepStart::Failed:
            case rules::SweepStart::NotStarted:
                // Failed or not started: Submitted is cleared so a restart does not treat a sweep
                // as sent.
                if (settings) {
                    settings->seed_migration_sweep_submitted = false;
                    settings->save();
                }
                seedMigrationMessage = error.empty() ? rules::kSweepNotStarted : error;
                setSeedMigrationStep(Step::Error);
                return;
            }
        };
    });
}

App::SendCompletion App::makeSweepCompletionCallback(bool resumed) {
    return [this, resumed](bool ok, const std::string& text) {
        // With takeTxid set, the completion's text is the sweep transaction id and is followed
        // into Confirming.
        const rules::CompletionPlan plan = rules::completionPlan(ok, resumed, text);
        if (plan.takeTxid) {
            acceptSweepTxid(*this, text);
            return;
        }
        // Every other outcome forgets the operation id in the settings, since the operation has
        // ended.
        if (settings) {
            settings->seed_migration_sweep_opid.clear();
            settings->save();
        }
        seedMigrationMessage = plan.message;
        // The Sweep step goes through enterSweepStep so the balance flags are reset as well.
        if (plan.step == Step::Sweep) {
            seedMigrationSweepTxid.clear();
            enterSweepStep(*this);
        } else {
            setSeedMigrationStep(plan.step);
        }
        if (plan.refreshBalance) refreshSeedMigrationBalance();
    };
}

void App::pollSweepStatus() {
    // seedMigrationPollInFlight is shared with locateSweepTxid, so at most one of the two calls is
    // in flight at a time.
    if (sweepRunning || !canCallNode(*this) || seedMigrationPollInFlight || seedMigrationSweepTxid.empty()) return;
    seedMigrationPollInFlight = true;
    rpc::RPCClient* client = rpcClient.get();
    rpcWorker->post([this, client, txid = seedMigrationSweepTxid]() -> rpc::RPCWorker::MainThreadCallback {
        try {
            rpc::ScopedCallSource source(rules::kLabelConfirm);
            // The two calls run in sequence. If either throws, neither value reaches the main
            // thread.
            const int confirmations = rules::confirmationsOf(client->call("gettransaction", json::array({txid})));
            const double remaining = rules::remainingOf(client->call("z_gettotalbalance", json::array()));
            return [this, confirmations, remaining] {
                seedMigrationPollInFlight = false;
                seedMigrationConfirmations = confirmations;
                seedMigrationRemaining = remaining;
            };
        } catch (const std::exception& e) {
            QLOG("[Migrate] Confirmation poll failed: %s\n", e.what());
            // The failure callback still clears the in-flight flag so the next timer tick can try
            // again.
            return [this] { seedMigrationPollInFlight = false; };
        }
    });
}

void App::stepSeedMigrationPoll(float dt) {
    // It counts down only while the dialog is open in Confirming.
    if (!seedMigrationDialogOpen || seedMigrationStep != Step::Confirming) return;
    seedMigrationPollTimer -= dt;
    if (seedMigrationPollTimer > 0.0f) return;
    // The timer is reloaded before the poll, so the countdown restarts even when pollSweepStatus
    // returns early.
    seedMigrationPollTimer = rules::kPollSeconds;
    pollSweepStatus();
}

void App::locateSweepTxid() {
    // Lookup runs only when no txid is known yet and a destination exists.
    if (sweepRunning || !canCallNode(*this) || seedMigrationPollInFlight || !seedMigrationSweepTxid.empty() ||
        seedMigrationAddress.empty()) {
        return;
    }
    seedMigrationPollInFlight = true;
    rpc::RPCClient* client = rpcClient.get();
    rpcWorker->post([this, client, address = seedMigrationAddress]() -> rpc::RPCWorker::MainThreadCallback {
        std::string txid;
        try {
            rpc::ScopedCallSource source(rules::kLabelLocate);
            // The z_listsentbyaddress reply is searched by sweepTxidIn for a transaction sent to
            // the destination address.
            txid = rules::sweepTxidIn(client->call("z_listsentbyaddress", json::array({address, 0})), address);
        } catch (const std::exception& e) {
            QLOG("[Migrate] Sweep lookup failed: %s\n", e.what());
        }
        return [this, txid] {
            seedMigrationPollInFlight = false;
            // A txid set meanwhile, for example by the sweep completion, is not overwritten.
            if (txid.empty() || !seedMigrationSweepTxid.empty()) return;
            acceptSweepTxid(*this, txid);
        };
    });
}

// ---- Adoption ----

void App::beginAdoptSeedWallet() {
    // One node restart at a time: a switch, restore or rebuild is under way.
    if (daemonRestartInProgress.load()) {
        // A warning only: no state changes and the step stays as it was.
        ui::NotificationManager::instance().warning(util::tr("appx_node_busy_restarting"));
        return;
    }
    setSeedMigrationStep(Step::Adopting);
    seedMigrationMessage = rules::kAdoptingMessage;
    {
        std::lock_guard<std::mutex> lock(seedMigrationMutex);
        // Ready is reset before the task starts, so an earlier outcome cannot be read as this one.
        seedMigrationAdoptReady = false;
    }
    // Read before the reset forgets it: the new wallet is not encrypted.
    seedMigrationAdoptFromEncrypted = walletState.encrypted;
    // Set on the main thread before the disconnect, and cleared by the task. The check above reads
    // it.
    daemonRestartInProgress.store(true);
    if (rpcClient && rpcClient->isConnected()) rpcClient->disconnect();
    resetConnectionState(rules::kAdoptReason);
    resetChatState();
    // The vault's passphrase belongs to the old wallet.
    if (vault) vault->remove();
    // The task sets the one-shot rescan on it.
    ensureDaemonController();

    // The wallet name comes from the settings' active_wallet_file when settings exist;
    // activeWalletName is told when they do not.
    const std::string wallet = wallet_recovery_rules::activeWalletName(
        settings != nullptr, settings ? settings->active_wallet_file : std::string());
    // tempDir and wallet are copied by value, so the task does not read App fields the main thread
    // may change.
    tasks.submit(rules::kTaskAdopt, [this, tempDir = seedMigrationTempDir, wallet](const util::AsyncTaskManager::Token&) {
        // The four operations are: stop a node this App does not own, arm the one-shot rescan and
        // its toast, report shutdown, and start the embedded node after clearing the external-node
        // flag.
        const seed_migration::AdoptOps ops = seed_migration::realAdoptOps(
            [this] { return stopUnownedNodeForWalletSwitch(); },
            [this] {
                if (daemonController) daemonController->setRescanOnNextStart(true);
                rescanCompletionToastPending.store(true);
            },
            [this] { return shuttingDown.load(); },
            [this] {
                if (daemonController) daemonController->clearExternalDaemonFlag();
                return startEmbeddedDaemon();
            });
        const seed_migration::AdoptOutcome outcome =
            seed_migration::adoptSeedWallet(util::Platform::getDaemonDataDir(), wallet, tempDir,
                                            wallet_recovery_rules::stampText(std::time(nullptr)), ops);
        // The restart flag is cleared before the outcome is published. Ready is written last,
        // under the lock.
        daemonRestartInProgress.store(false);
        std::lock_guard<std::mutex> lock(seedMigrationMutex);
        seedMigrationAdoptOk = outcome.ok;
        seedMigrationAdoptMessage = outcome.message;
        seedMigrationAdoptReady = true;
    });
}

// ---- Opening and resuming ----

void App::resumePendingSweepCheck() {
    // The dialog opens whatever the plan turns out to be.
    seedMigrationDialogOpen = true;
    rules::ResumeFacts facts;
    if (settings) {
        facts.pending = settings->seed_migration_pending;
        facts.destination = settings->seed_migration_dest;
        facts.txid = settings->seed_migration_sweep_txid;
        facts.operationId = settings->seed_migration_sweep_opid;
        facts.sweepSubmitted = settings->seed_migration_sweep_submitted;
    }
    // resumePlan decides from the saved facts and whether the node can be called now.
    facts.connected = canCallNode(*this);
    const rules::ResumePlan plan = rules::resumePlan(facts);
    if (plan.action == rules::ResumeAction::StartOver) {
        // Starting over resets the precheck so it runs again from the Intro step.
        setSeedMigrationStep(Step::Intro);
        seedMigrationPrecheck = SeedMigrationPrecheck::Checking;
        seedMigrationPrecheckStarted = false;
        return;
    }
    seedMigrationAddress = facts.destination;
    seedMigrationTempDir = settings->seed_migration_temp_dir;
    switch (plan.action) {
    // Confirming resumes with the saved txid. A zero timer polls on the next frame.
    case rules::ResumeAction::Confirming:
        seedMigrationSweepTxid = facts.txid;
        seedMigrationConfirmations = 0;
        seedMigrationPollTimer = 0.0f;
        seedMigrationRemaining = -1.0;
        setSeedMigrationStep(Step::Confirming);
        break;
    case rules::ResumeAction::AwaitOperation:
        seedMigrationSweepTxid.clear();
        // The saved operation is followed with resumed true, which completionPlan is told.
        followSweepOperation(*this, facts.operationId, true);
        setSeedMigrationStep(Step::Sweeping);
        seedMigrationMessage = rules::kCheckingPrevious;
        break;
    case rules::ResumeAction::Sweep:
        // Back in Sweep with a fresh balance. When the plan asks, the sent list is searched for a
        // sweep whose txid was never saved.
        seedMigrationSweepTxid.clear();
        enterSweepStep(*this);
        refreshSeedMigrationBalance();
        if (plan.locate) locateSweepTxid();
        break;
    case rules::ResumeAction::StartOver: break;
    }
}

// ---- Seed status and the backup reminder ----

void App::probeWalletSeedStatus() {
    // The probe starts only while the status is NotProbed and no probe is in flight, so a
    // per-frame call sends at most one export.
    if (!canProbe(*this) || walletSeedStatus != WalletSeedStatus::NotProbed || walletSeedStatusInFlight) return;
    walletSeedStatusInFlight = true;
    exportSeedPhrase([this](bool ok, bool noSeed, const std::string&, const std::string& error) {
        walletSeedStatusInFlight = false;
        // The failure count carries over between calls. seedStatusAnswer returns both the new
        // count and the new status.
        const rules::ProbeAnswer a = rules::seedStatusAnswer(ok, noSeed, error, walletSeedStatusFailures);
        walletSeedStatusFailures = a.failures;
        walletSeedStatus = a.status;
    });
}

void App::maybeRemindSeedBackup() {
    // The reminder is tried only until it is saved as reminded, or until probeGaveUp says enough
    // exports have failed.
    if (!canProbe(*this) || !settings || settings->seed_backup_reminded || seedBackupReminderInFlight ||
        rules::probeGaveUp(seedBackupReminderFailures)) {
        return;
    }
    seedBackupReminderInFlight = true;
    exportSeedPhrase([this](bool ok, bool noSeed, const std::string&, const std::string& error) {
        seedBackupReminderInFlight = false;
        const rules::ReminderAnswer a = rules::reminderAnswer(ok, noSeed, error, seedBackupReminderFailures);
        seedBackupReminderFailures = a.failures;
        // Saving the reminded flag keeps the reminder from running again in later program runs.
        if (a.reminded && settings) {
            settings->seed_backup_reminded = true;
            settings->save();
        }
        // Whether a toast shows is decided by reminderAnswer separately from the reminded flag.
        if (a.toast) ui::NotificationManager::instance().info(util::tr("seed_backup_reminder"), rules::kReminderToastSeconds);
    });
}

}  // namespace quorvex
