// Unlocking, locking and the idle auto-lock: the node calls on the security
// lane, their main-thread steps with the failed-attempt lockout, the wallet's
// encryption state and the idle clock. The lock screen that collects the
// input is app_lock_screen.cpp.
#include "app/app.h"

#include "app/app_refresh_gateway.h"
#include "app/app_security_adapters.h"
#include "app/unlock_tasks.h"
#include "mining/xmrig_manager.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "services/core_refresh_rules.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/secret_input.h"
#include "util/logger.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"
#include "util/error_text.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace quorvex {

namespace {

using rpc::json;
using util::tr;

// How long a failed attempt's text stays on the lock screen; the screen takes each frame's delta
// time off unlockErrorTimer.
constexpr float kUnlockErrorSeconds = 3.0f;
// The warning toast is pushed only for the first failed lock in a run; lockFailureNotified clears
// only when a lock succeeds.
constexpr float kLockFailureToastSeconds = 12.0f;
constexpr float kEncryptionIncompleteToastSeconds = 30.0f;

using TaskSecret = rpc::SecretString;

// Without settings the rules get no timeout value at all rather than a default number.
std::optional<int> autoLockSetting(const Settings* settings) {
    if (!settings) return std::nullopt;
    return settings->auto_lock_timeout;
}

// Elapsed time in seconds as a float, negative if to comes before from; 1'500'000'000 ns gives
// 1.5f.
float secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    return static_cast<float>(ns) / 1.0e9f;
}

// The keys and characters the idle clock sees this frame.
lock_rules::ActivityFacts frameActivity(ImGuiContext& g) {
    // Each field is a yes or no for this frame; lock_rules decides which of them count as
    // activity.
    const ImGuiIO& io = g.IO;
    lock_rules::ActivityFacts facts;
    facts.mouseMoved = io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f;
    facts.mouseClicked = io.MouseClicked[0] || io.MouseClicked[1] || io.MouseClicked[2];
    facts.wheelTurned = io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f;
    facts.charactersTyped = io.InputQueueCharacters.Size > 0;
    // Any key-down event in ImGui's input trail marks a key press, whatever the key.
    for (const ImGuiInputEvent& e : g.InputEventsTrail) {
        if (e.Type == ImGuiInputEventType_Key && e.Key.Down) facts.keyPressed = true;
    }
    // Held modifiers are reported apart from presses, so the rules can tell a held Ctrl or Shift
    // from a new key.
    facts.modifierHeld = io.KeyCtrl || io.KeyShift;
    facts.itemActive = g.ActiveId != 0;
    // The active item is the text field when its id is the one ImGui's text-edit state belongs to.
    facts.activeItemIsTextField = g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
    return facts;
}

}  // namespace

// ---- Lanes and rules ----

bool App::isPoolMinerRunning() const { return mining.manager && mining.manager->isRunning(); }

// The fast worker is used only when the lane rule picks it; otherwise the main worker, which may
// be null, so callers check.
rpc::RPCWorker* App::securityWorker() const {
    lock_rules::LaneFacts facts;
    facts.fastWorkerExists = fastRpcWorker != nullptr;
    facts.fastWorkerRunning = fastRpcWorker && fastRpcWorker->isRunning();
    return lock_rules::chooseSecurityLane(facts).fastWorker ? fastRpcWorker.get() : rpcWorker.get();
}

// Same lane choice for the client, judged by whether the fast client exists and is connected.
rpc::RPCClient* App::securityClient() const {
    lock_rules::LaneFacts facts;
    facts.fastClientExists = fastRpcClient != nullptr;
    facts.fastClientConnected = fastRpcClient && fastRpcClient->isConnected();
    return lock_rules::chooseSecurityLane(facts).fastClient ? fastRpcClient.get() : rpcClient.get();
}

int App::unlockDurationSeconds() const { return lock_rules::unlockDurationSeconds(autoLockSetting(settings.get())); }

// Both lockout numbers come from the UI schema's security entries, read each time the policy is
// asked for.
lock_rules::LockoutPolicy App::lockoutPolicy() {
    ui::UISchema& schema = ui::UISchema::instance();
    return lock_rules::lockoutPolicyFromSchema(schema.get("security", "max-attempts-before-lockout").size,
                                               schema.get("security", "lockout-base-delay").size);
}

// ---- Unlock ----

void App::unlockWallet(const std::string& passphrase, int timeoutSeconds) {
    // Checks the main client and worker even though the call may run on the fast lane; on return
    // here lockUnlockBusy is left unchanged.
    if (!rpcClient || !rpcClient->isConnected() || !rpcWorker) return;
    rpc::RPCWorker* worker = securityWorker();
    rpc::RPCClient* client = securityClient();
    lockUnlockBusy = true;
    // The passphrase is copied into a shared holder so only the task keeps it once this frame
    // ends.
    auto secret = std::make_shared<TaskSecret>();
    secret->text = passphrase;
    // The task runs on the worker; the callback it returns does the main-thread step with the
    // outcome.
    worker->post([this, client, secret, timeoutSeconds]() -> rpc::RPCWorker::MainThreadCallback {
        auto outcome = std::make_shared<PassphraseUnlockOutcome>();
        WalletSecurityRpcAdapter node(client, security_tags::kSettings);
        runPassphraseUnlock(secret->text, timeoutSeconds, node, *outcome);
        return [this, outcome] { applyPassphraseUnlock(*outcome); };
    });
}

// The PIN is copied with strnlen, so a buffer without a terminator is still read only to its size,
// and the field is wiped before anything else happens.
void App::startPinUnlock(int timeoutSeconds) {
    auto pin = std::make_shared<TaskSecret>();
    pin->text.assign(lockPinInput, strnlen(lockPinInput, sizeof(lockPinInput)));
    ui::WipeSecretInput(lockPinInput, sizeof(lockPinInput));
    // Busy is set before the lane check; the no-worker path clears it again through
    // recordUnlockFailure.
    lockUnlockBusy = true;

    rpc::RPCWorker* worker = securityWorker();
    if (!worker) {
        // No lane at all: the same answer a task finds without a connection.
        PinUnlockOutcome outcome;
        outcome.status = PinUnlockStatus::NotConnected;
        outcome.timeoutSeconds = timeoutSeconds;
        applyPinUnlock(outcome);
        return;
    }
    rpc::RPCClient* client = securityClient();
    // Without a vault the task gets a null reader.
    std::shared_ptr<PinVaultReader> reader;
    if (vault) reader = std::make_shared<SecureVaultReader>(*vault);
    worker->post([this, client, pin, reader, timeoutSeconds]() -> rpc::RPCWorker::MainThreadCallback {
        auto outcome = std::make_shared<PinUnlockOutcome>();
        WalletSecurityRpcAdapter node(client, security_tags::kSettings);
        // Connection is judged on the worker when the task runs, not when it was posted.
        const bool connected = client && client->isConnected();
        runPinUnlock(pin->text, timeoutSeconds, reader.get(), connected, node, *outcome);
        return [this, outcome] { applyPinUnlock(*outcome); };
    });
}

// Both branches end by wiping the outcome's passphrase, after a success has used it to unlock the
// history cache.
void App::applyPassphraseUnlock(PassphraseUnlockOutcome& outcome) {
    if (outcome.ok) {
        onWalletUnlocked(outcome.timeoutSeconds, outcome.passphrase);
    } else {
        // The node's words stay in the log; the user learns only that it failed.
        QLOG("[App] Passphrase unlock RPC error: %s", outcome.error.c_str());
        recordUnlockFailure(tr("incorrect_passphrase"));
    }
    rpc::wipeString(outcome.passphrase);
}

// Only WrongPin, NotConnected and NodeFailed count toward the lockout; the two vault cases switch
// the screen to the passphrase field without counting.
void App::applyPinUnlock(PinUnlockOutcome& outcome) {
    switch (outcome.status) {
    case PinUnlockStatus::Unlocked:
        onWalletUnlocked(outcome.timeoutSeconds, outcome.passphrase);
        break;
    case PinUnlockStatus::VaultMissing:
        // Nothing was tried against the wallet: not a failed attempt.
        lockUnlockBusy = false;
        unlockErrorText = tr("pin_not_set");
        lockScreenPinMode = false;
        unlockErrorTimer = kUnlockErrorSeconds;
        lockInputFocused = false;  // the passphrase field takes the keys
        break;
    case PinUnlockStatus::VaultStale:
        // The PIN was right: nobody guessed. The vault can never unlock this
        // wallet again, so it goes and the passphrase is asked for.
        lockUnlockBusy = false;
        // removePinVault also turns pin_enabled off and saves the settings.
        removePinVault();
        unlockErrorText = tr("pin_vault_stale");
        lockScreenPinMode = false;
        unlockErrorTimer = kUnlockErrorSeconds;
        lockInputFocused = false;  // the passphrase field takes the keys
        QLOG("[App] PIN vault held an old passphrase; removed\n");
        break;
    case PinUnlockStatus::WrongPin:
        recordUnlockFailure(tr("incorrect_pin"));
        break;
    case PinUnlockStatus::NotConnected:
        recordUnlockFailure(std::string(tr("sec_unlock_failed_prefix")) + tr("sec_not_connected_to_daemon"));
        break;
    case PinUnlockStatus::NodeFailed:
        recordUnlockFailure(util::prefixedError(tr("sec_unlock_failed_prefix"), outcome.error));
        break;
    }
    rpc::wipeString(outcome.passphrase);
}

// Clears the failure count and error, restarts the idle clock and sets unlockedUntil on the wall
// clock: now 1000 with a 300 s timeout gives 1300.
void App::onWalletUnlocked(int timeoutSeconds, const std::string& passphrase) {
    lockUnlockBusy = false;
    unlockErrorText.clear();
    failedUnlockAttempts = 0;
    ui::WipeSecretInput(lockPassphraseInput, sizeof(lockPassphraseInput));
    lastActivityTime = std::chrono::steady_clock::now();
    walletState.encrypted = true;
    walletState.locked = false;
    walletState.unlockedUntil = static_cast<std::int64_t>(std::time(nullptr)) + timeoutSeconds;
    // The cache is unlocked before the waiting sends resume.
    unlockTransactionCacheWithPassphrase(passphrase);
    resumeSendsAwaitingUnlock();
}

// The count is raised before the lockout rule runs, so the n-th failure is judged with n; when the
// rule returns nothing the lockout already running is kept.
void App::recordUnlockFailure(const std::string& message) {
    ++failedUnlockAttempts;
    lockUnlockBusy = false;
    unlockErrorText = message;
    unlockErrorTimer = kUnlockErrorSeconds;
    ui::WipeSecretInput(lockPassphraseInput, sizeof(lockPassphraseInput));
    // The next try is typed straight away.
    lockInputFocused = false;
    if (const auto lockout = lock_rules::lockoutAfterFailure(lockoutPolicy(), failedUnlockAttempts))
        unlockLockoutRemaining = *lockout;
    QLOG("[App] Wallet unlock failed (attempt %d)", failedUnlockAttempts);
}

// Used when the mode link switches between PIN and passphrase, so neither field keeps text across
// the switch.
void App::wipeLockInputs() {
    ui::WipeSecretInput(lockPinInput, sizeof(lockPinInput));
    ui::WipeSecretInput(lockPassphraseInput, sizeof(lockPassphraseInput));
}

// ---- Lock ----

void App::lockWallet() {
    // No lock is posted while a lock or unlock is in flight; lockUnlockBusy stays set until
    // applyLockResult.
    if (!rpcClient || !rpcClient->isConnected() || !rpcWorker || lockUnlockBusy) return;
    rpc::RPCWorker* worker = securityWorker();
    rpc::RPCClient* client = securityClient();
    lockUnlockBusy = true;
    worker->post([this, client]() -> rpc::RPCWorker::MainThreadCallback {
        bool ok = false;
        // A null client or any std::exception from walletlock counts as a failed lock; the reply's
        // contents are not read.
        if (client) {
            try {
                client->call("walletlock", json::array());
                ok = true;
            } catch (const std::exception&) {
            }
        }
        return [this, ok] { applyLockResult(ok); };
    });
}

// On success the waiting secrets go and the failure bookkeeping resets, so a later failure toasts
// again; on failure its time feeds checkAutoLock's sinceLockFailure.
void App::applyLockResult(bool ok) {
    lockUnlockBusy = false;
    if (ok) {
        walletState.locked = true;
        walletState.unlockedUntil = 0;
        forgetUnlockSecrets();
        lockFailureNotified = false;
        lastLockFailure.reset();
        QLOG("[App] Wallet locked");
        return;
    }
    QLOG("[App] walletlock failed — wallet remains unlocked");
    lastLockFailure = std::chrono::steady_clock::now();
    if (!lockFailureNotified) {
        lockFailureNotified = true;
        ui::NotificationManager::instance().push(tr("sec_couldnt_lock_wallet"), ui::NotificationType::Warning,
                                                 kLockFailureToastSeconds);
    }
}

void App::forgetUnlockSecrets() {
    // The history cache's key, loaded flag and scan marks go with the
    // waiting passphrase.
    lockDownTransactionHistoryCache();
    // A seed phrase or key revealed in the console leaves with the lock.
    forgetConsoleSecrets();
}

// Only a non-empty passphrase is wiped.
void App::wipeCachedPassphrase() {
    if (!cachedPassphrase.empty()) rpc::wipeString(cachedPassphrase);
}

// ---- Encryption state ----

void App::applyWalletEncryptionState(const EncryptionInfo& info) {
    // A reading that is not known changes nothing.
    if (!info.known) return;
    walletState.applyEncryptionInfo(info);
    if (info.encrypted) {
        if (settings && settings->encryption_pending) {
            settings->encryption_pending = false;
            settings->save();
        }
        // Locked: the secrets go and the cache and waiting sends are left alone until an unlock.
        if (walletState.locked) {
            forgetUnlockSecrets();
            return;
        }
        // With no transactions in memory the cache is loaded; otherwise the current list is stored
        // into it.
        if (walletState.transactions.empty()) {
            loadTransactionHistoryCache();
        } else {
            storeTransactionHistoryCache();
        }
        // Unlocked elsewhere: what waited for the unlock goes out.
        resumeSendsAwaitingUnlock();
        return;
    }

    // An unencrypted wallet while encryption_pending is set and no encryption is running or
    // pending means the encryption stopped short; the toast shows once per
    // encryptionIncompleteNotified.
    if (settings && settings->encryption_pending && !securityController.hasPendingEncryption() &&
        !securityOperationBusy && !encryptionIncompleteNotified) {
        encryptionIncompleteNotified = true;
        ui::NotificationManager::instance().push(tr("sec_encryption_did_not_complete"),
                                                 ui::NotificationType::Warning, kEncryptionIncompleteToastSeconds);
    }
    if (walletState.transactions.empty()) loadTransactionHistoryCache();
    else storeTransactionHistoryCache();
    // The log line needs an existing vault, but removePinVault runs either way and also clears
    // pin_enabled.
    if (vault && vault->exists()) QLOG("[App] Wallet unencrypted but PIN vault exists — removing stale vault");
    removePinVault();
}

// A reading that changes encrypted or locked goes through the full apply; otherwise an encrypted
// wallet only takes the node's new unlockedUntil.
void App::applyCoreLockReading(const EncryptionInfo& info) {
    if (!info.known) return;
    if (lock_rules::lockReadingChangesState(walletState.encrypted, walletState.locked, info.encrypted,
                                            info.unlockedUntil)) {
        // An encrypted reading with unlockedUntil 0 is the node's locked state.
        if (info.encrypted && info.unlockedUntil == 0) QLOG("[App] The node has locked the wallet");
        applyWalletEncryptionState(info);
        return;
    }
    if (info.encrypted) walletState.unlockedUntil = info.unlockedUntil;
}

// When the app believes the wallet unencrypted it asks the node again instead of assuming a lock.
void App::noteWalletLockedByNode() {
    if (!walletState.encrypted) {
        // Encrypted after all, or not: the node says which.
        refreshEncryptionState();
        return;
    }
    if (walletState.locked) return;
    QLOG("[App] The node asked for the wallet passphrase: the wallet is locked");
    // A made-up reading of encrypted and locked, applied as if the node had sent it.
    EncryptionInfo locked;
    locked.known = true;
    locked.encrypted = true;
    locked.unlockedUntil = 0;
    applyWalletEncryptionState(locked);
}

// The client counts answers asking for a passphrase; only a change from the last seen count acts,
// once per change.
void App::followNodeLockAnswers() {
    const std::uint64_t answers = rpc::RPCClient::unlockNeededAnswers();
    if (answers == unlockNeededAnswersSeen) return;
    // The seen count moves on even while disconnected, so those answers are not acted on later.
    unlockNeededAnswersSeen = answers;
    if (walletState.connected) noteWalletLockedByNode();
}

// The vault's remove result is ignored; settings are saved only when pin_enabled was set.
void App::removePinVault() {
    if (vault && vault->exists()) (void)vault->remove();
    if (settings && settings->pin_enabled) {
        settings->pin_enabled = false;
        (void)settings->save();
    }
}

// ---- Behind the lock screen ----

void App::refreshLockState() {
    // Runs on the main worker and client, not the security lane, and only while connected.
    if (!rpcWorker || !rpcClient || !walletState.connected) return;
    rpc::RPCClient* client = rpcClient.get();
    refreshService.enqueue(
        services::NetworkRefreshService::Job::Encryption, *rpcWorker,
        [this, client]() -> std::function<void()> {
            std::optional<EncryptionInfo> info;
            try {
                AppRefreshRpcGateway gateway(client, "Lock screen / Wallet encryption state");
                info = services::NetworkRefreshService::parseWalletInfo(gateway.call("getwalletinfo", json::array()));
            } catch (...) {
                info.reset();
            }
            return [this, info] {
                if (!info || !info->known) {
                    // No reading, as the core refresh sees a dead node: a few
                    // in a row end the connection, and the reconnect starts
                    // (or finds) the node again.
                    if (++coreRefreshFailures > services::kCoreFailuresBeforeTeardown) {
                        coreRefreshFailures = 0;
                        tearDownForReconnect("Lost connection to daemon");
                    }
                    return;
                }
                coreRefreshFailures = 0;
                // Unlocked elsewhere (or never locked after all): the lock
                // screen goes and the refreshes resume at the next ticks.
                applyWalletEncryptionState(*info);
            };
        },
        services::NetworkRefreshService::backlogLimit(services::NetworkRefreshService::Job::Encryption));
}

// ---- Idle auto-lock ----

void App::noteUserActivity() {
    // With no ImGui context there is no frame input to look at.
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g) return;
    if (lock_rules::showsUserActivity(frameActivity(*g))) lastActivityTime = std::chrono::steady_clock::now();
}

void App::checkAutoLock() {
    const auto now = std::chrono::steady_clock::now();
    lock_rules::AutoLockFacts facts;
    facts.demoData = sweepDemoActive;
    facts.encrypted = walletState.encrypted;
    facts.locked = walletState.locked;
    facts.soloMining = walletState.generate;
    facts.poolMinerRunning = isPoolMinerRunning();
    facts.autoLockTimeout = autoLockSetting(settings.get());
    facts.idleSeconds = secondsBetween(lastActivityTime, now);
    facts.requestInFlight = lockUnlockBusy;
    // -1 stands for no recorded lock failure.
    facts.sinceLockFailure = lastLockFailure ? secondsBetween(*lastLockFailure, now) : -1.0f;

    switch (lock_rules::decideAutoLock(facts)) {
    case lock_rules::AutoLockStep::Nothing:
        return;
    case lock_rules::AutoLockStep::KeepAwake:
        // The rules want the wallet kept awake, so the idle clock restarts now.
        lastActivityTime = now;
        return;
    case lock_rules::AutoLockStep::Lock:
        // The activity time stays: an unlock or new input re-arms the clock.
        if (liteController) {
            // The light wallet locks at once; its result is not checked.
            lockLiteWallet();
            return;
        }
        lockWallet();
        // lockWallet sets lockUnlockBusy only when it posted a request, so the log line appears
        // only for a lock actually sent.
        if (lockUnlockBusy)
            QLOG("[App] Auto-locked wallet after %d seconds idle",
                 lock_rules::autoLockTimeoutSeconds(facts.autoLockTimeout));
        return;
    }
}

}  // namespace quorvex
