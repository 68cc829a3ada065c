// Encrypting the wallet (from the dialog and the wizard's deferred request),
// the node restart that makes it take effect, and the passphrase change. The
// dialogs that start them are app_encrypt_dialogs.cpp.
#include "app/app.h"

#include "app/app_security_adapters.h"
#include "app/encrypt_rules.h"
#include "app/encrypt_tasks.h"
#include "daemon/daemon_controller.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/secret_input.h"
#include "util/logger.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"
#include "util/error_text.h"

#include <imgui.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace quorvex {

namespace {

using util::tr;

// The minimum gap between reconnect attempts for a pending deferred encryption; it is passed to
// shouldAttemptPendingEncryption.
constexpr double kDeferredRetrySeconds = 3.0;
constexpr float kEncryptedToastSeconds = 5.0f;

// The controller appears with the first start; until then a managed node
// is simply not running yet.
bool managesEmbeddedNode(const App& app) {
    // True for the embedded node unless the controller reports an external daemon. A missing
    // controller still counts as managed.
    return app.useEmbeddedDaemon && !(app.daemonController && app.daemonController->isExternalDaemon());
}

// Lets runPassphraseChange drive the RPC client. With no client, change fails with
// kRpcClientUnavailable.
class ClientPassphraseChange final : public PassphraseChangeNode {
public:
    explicit ClientPassphraseChange(rpc::RPCClient* client) : client_(client) {}
    bool change(const std::string& oldPassphrase, const std::string& newPassphrase, std::string& error) override {
        if (!client_) {
            error = kRpcClientUnavailable;
            return false;
        }
        // Only the success callback sets ok. If no callback has run by the time
        // walletPassphraseChange returns, the change is reported as failed.
        bool ok = false;
        // The sensitive path wipes its copies of both passphrases.
        client_->walletPassphraseChange(
            oldPassphrase, newPassphrase, [&ok](const rpc::json&) { ok = true; },
            [&error](const std::string& e) { error = e; });
        return ok;
    }

private:
    rpc::RPCClient* client_;
};

}  // namespace

// ---- Encryption from the dialog ----

void App::encryptWalletWithPassphrase(const std::string& passphrase) {
    // Without a connection or a worker it returns silently, and the busy flag and status text stay
    // as they were.
    if (!rpcClient || !rpcClient->isConnected() || !rpcWorker) return;
    securityOperationBusy = true;
    securityStatusText = tr("sec_encrypting_wallet");
    // The passphrase is copied into a shared request so it outlives this call while the worker
    // thread uses it.
    auto request = std::make_shared<services::EncryptRequest>(passphrase, std::string());
    rpc::RPCClient* client = rpcClient.get();
    // The body runs on the worker thread. Only the ok flag and the error text are carried into the
    // callback that runs on the main thread.
    rpcWorker->post([this, client, request]() -> rpc::RPCWorker::MainThreadCallback {
        WalletSecurityRpcAdapter node(client, security_tags::kSettings);
        const services::EncryptResult result = securityController.encryptWallet(*request, node, nullptr);
        return [this, ok = result.ok, error = result.error] { applyEncryptResult(ok, error); };
    });
}

// On success, the wallet is marked encrypted and locked locally before the next refresh, the
// dialog moves from step 1 to the PIN step 2, and the node is restarted. On failure, step 1 goes
// back to step 0.
void App::applyEncryptResult(bool ok, const std::string& error) {
    securityOperationBusy = false;
    if (ok) {
        securityStatusText = tr("sec_wallet_encrypted_restarting_daemon");
        QLOG("[App] Wallet encrypted \xE2\x80\x94 restarting daemon");
        walletState.encrypted = true;
        walletState.locked = true;
        walletState.unlockedUntil = 0;
        walletState.encryptionStateKnown = true;
        // The step changes only if the dialog is still open at step 1; a dialog closed in the
        // meantime is left alone.
        if (encryptDialogOpen && encryptDialogStep == 1) {
            encryptDialogStep = 2;
            securityDialogFocus.encrypt = 0;  // the PIN field
        }
        ui::NotificationManager::instance().info(tr("sec_wallet_encrypted_successfully"), kEncryptedToastSeconds);
        restartDaemonAfterEncryption("encrypt-daemon-restart", true);
        return;
    }
    securityStatusText = util::prefixedError(tr("sec_encryption_failed_prefix"), error);
    QLOG("[App] encryptwallet failed: %s", error.c_str());
    ui::NotificationManager::instance().error(securityStatusText, ui::notificationDuration("duration-error", 4.0f));
    if (encryptDialogOpen && encryptDialogStep == 1) {
        encryptDialogStep = 0;
        securityDialogFocus.encrypt = 0;
    }
}

// ---- Deferred encryption ----

void App::processDeferredEncryption() {
    // With a pending request there are three outcomes: wait, send now, or try to get a connection
    // so that a later call can send.
    if (!securityController.hasPendingEncryption()) return;
    encrypt_rules::DeferredEncryptionFacts facts;
    // The cached wallet state and the live client must both report a connection.
    facts.connected = walletState.connected && rpcClient && rpcClient->isConnected();
    facts.warmingUp = walletState.warmingUp;
    // A missing worker counts as busy, so nothing is sent.
    facts.busy = securityOperationBusy || !rpcWorker;
    const encrypt_rules::DeferredEncryptionStep step = encrypt_rules::deferredEncryptionStep(facts);
    if (step == encrypt_rules::DeferredEncryptionStep::Wait) return;
    if (step == encrypt_rules::DeferredEncryptionStep::Send) {
        // The request is copied, not taken, so it stays pending until the result is applied.
        auto request = std::make_shared<services::EncryptRequest>(securityController.copyPendingEncryption());
        securityOperationBusy = true;
        encryptionRunning = true;
        securityStatusText = tr("sec_encrypting_wallet");
        rpc::RPCClient* client = rpcClient.get();
        SecureVault* vaultPtr = vault.get();
        rpcWorker->post([this, client, vaultPtr, request]() -> rpc::RPCWorker::MainThreadCallback {
            WalletSecurityRpcAdapter node(client, security_tags::kSettings);
            WalletSecurityVaultAdapter vaultGateway(vaultPtr);
            const services::EncryptResult r =
                securityController.encryptWallet(*request, node, vaultPtr ? &vaultGateway : nullptr);
            return [this, r] { applyDeferredEncryptResult(r.ok, r.pinRequested, r.pinStored, r.error); };
        });
        return;
    }
    // Reconnect attempts are throttled to one every kDeferredRetrySeconds and skipped while a
    // connect is in flight. The embedded node is started only if it is not running and the app
    // manages it.
    if (!securityController.shouldAttemptPendingEncryption(ImGui::GetTime(), kDeferredRetrySeconds)) return;
    if (connectInFlight) return;
    tryConnect();
    if (!isDaemonRunning() && managesEmbeddedNode(*this)) (void)startEmbeddedDaemon();
}

// Clears the busy flags first. On success it picks one of three toasts from the PIN flags, clears
// the pending request so it is not sent again, and restarts the node.
void App::applyDeferredEncryptResult(bool ok, bool pinRequested, bool pinStored, const std::string& error) {
    securityOperationBusy = false;
    encryptionRunning = false;
    auto& toasts = ui::NotificationManager::instance();
    if (ok) {
        securityStatusText.clear();
        QLOG("[App] Wallet encrypted (deferred)");
        // pin_enabled is saved and PIN mode is set on the lock screen only when a PIN was both
        // requested and stored in the vault.
        if (pinRequested && pinStored) {
            if (settings) {
                settings->pin_enabled = true;
                (void)settings->save();
            }
            lockScreenPinMode = true;
            toasts.info(tr("sec_wallet_encrypted_and_pin_set"), kEncryptedToastSeconds);
        } else if (pinRequested) {
            toasts.warning(tr("sec_wallet_encrypted_but_pin_vault_failed"),
                           ui::notificationDuration("duration-warning", 3.5f));
        } else {
            toasts.info(tr("sec_wallet_encrypted_successfully"), kEncryptedToastSeconds);
        }
        securityController.clearPendingEncryption();
        if (managesEmbeddedNode(*this)) {
            // The node stops by itself and comes back encrypted and locked;
            // the connection made after its restart reads that.
            if (rpcClient && rpcClient->isConnected()) rpcClient->disconnect();
            resetConnectionState(tr("restarting_after_encryption"));
        }
        // Passes false for the status because resetConnectionState has already set it for a
        // managed node.
        restartDaemonAfterEncryption("deferred-encrypt-daemon-restart", false);
        return;
    }
    securityStatusText = util::prefixedError(tr("sec_encryption_failed_prefix"), error);
    QLOG("[App] Deferred encryptwallet failed: %s", error.c_str());
    toasts.error(securityStatusText);
    // A node's refusal is final; only a missing connection is retried.
    securityController.clearPendingEncryption();
}

// ---- Restart after encryption ----

void App::restartDaemonAfterEncryption(const char* taskName, bool setStatus) {
    // For a node the app does not manage, the user is only warned to restart it themselves.
    if (!managesEmbeddedNode(*this)) {
        ui::NotificationManager::instance().warning(tr("sec_restart_daemon_for_encryption"),
                                                    ui::notificationDuration("duration-warning", 3.5f));
        return;
    }
    if (setStatus) connectionStatus = tr("restarting_after_encryption");
    // Set on the main thread before the task is submitted, so it is visible at once.
    // runEncryptionRestart receives the same flag.
    daemonRestartInProgress.store(true);
    tasks.submit(taskName, [this](const util::AsyncTaskManager::Token& token) {
        // The restart runs as callbacks. The cancel token and the shutdown flag are read each time
        // they are asked, and the stop and start hooks replace the embedded daemon calls when they
        // are set.
        EncryptionRestartSteps steps;
        steps.cancelled = [&token] { return token.isCancelled(); };
        steps.shuttingDown = [this] { return shuttingDown.load(); };
        steps.sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        steps.stopNode = [this] {
            if (encryptionRestartHooks.stopNode) encryptionRestartHooks.stopNode();
            else stopEmbeddedDaemon();
        };
        steps.startNode = [this] {
            if (encryptionRestartHooks.startNode) encryptionRestartHooks.startNode();
            else (void)startEmbeddedDaemon();
        };
        runEncryptionRestart(steps, daemonRestartInProgress);
    });
}

// ---- Passphrase change ----

void App::changePassphrase(const std::string& oldPass, const std::string& newPass, const std::string& pin) {
    // The guard checks rpcClient and rpcWorker, while the work below is posted through
    // securityWorker() and securityClient().
    if (!rpcClient || !rpcClient->isConnected() || !rpcWorker) return;
    rpc::RPCWorker* worker = securityWorker();
    rpc::RPCClient* client = securityClient();
    securityOperationBusy = true;
    securityStatusText = tr("sec_changing_passphrase");
    // Each secret is copied into a shared SecretString owned by the posted task, so it outlives
    // the caller's strings.
    auto oldCopy = std::make_shared<rpc::SecretString>(oldPass);
    auto newCopy = std::make_shared<rpc::SecretString>(newPass);
    auto pinCopy = std::make_shared<rpc::SecretString>(pin);
    // Whether the vault exists is read here on the main thread, before posting. The writer exists
    // only when there is a vault.
    const bool vaultExists = vault && vault->exists();
    std::shared_ptr<SecureVaultWriter> writer = vault ? std::make_shared<SecureVaultWriter>(*vault) : nullptr;
    worker->post([this, client, oldCopy, newCopy, pinCopy, vaultExists,
                  writer]() -> rpc::RPCWorker::MainThreadCallback {
        ClientPassphraseChange node(client);
        // The outcome is shared so the same object reaches the main-thread callback after the
        // worker fills it.
        auto outcome = std::make_shared<PassphraseChangeOutcome>();
        runPassphraseChange(oldCopy->text, newCopy->text, pinCopy->text, vaultExists, node, writer.get(), *outcome);
        return [this, outcome] { applyPassphraseChange(*outcome); };
    });
}

// Handles three outcomes: a wrong PIN, a failure, or success. On success, a vault that was not
// resealed with the new passphrase is removed.
void App::applyPassphraseChange(PassphraseChangeOutcome& outcome) {
    securityOperationBusy = false;
    if (outcome.vault == VaultAfterChange::WrongPin) {
        // Only the PIN was checked, against the vault: the lock screen's
        // attempts are not touched.
        securityStatusText = tr("incorrect_pin");
        ui::WipeSecretInput(changePinInput, sizeof(changePinInput));
        // Focus 3 goes to the PIN field, the only one that was wiped. On a plain failure, focus 0
        // goes back to the first field.
        securityDialogFocus.changePass = 3;  // the PIN field, the only one wiped
        return;
    }
    if (!outcome.ok) {
        securityStatusText = util::prefixedError(tr("sec_failed_prefix"), outcome.error);
        securityDialogFocus.changePass = 0;
        return;
    }
    securityStatusText.clear();
    changePassDialogOpen = false;
    wipeChangePassInputs();
    // The encrypted history cache follows the new passphrase.
    unlockTransactionCacheWithPassphrase(outcome.newPassphrase);
    storeTransactionHistoryCache();
    rpc::wipeString(outcome.newPassphrase);
    // A vault still sealed with the old passphrase is removed, and the user is warned to set the
    // PIN again.
    if (outcome.vault == VaultAfterChange::NotResealed) {
        // A vault with the old passphrase could only ever fail to unlock.
        removePinVault();
        ui::NotificationManager::instance().warning(tr("sec_pin_removed_set_again"));
        return;
    }
    ui::NotificationManager::instance().info(tr("sec_passphrase_changed_successfully"));
}

}  // namespace quorvex
