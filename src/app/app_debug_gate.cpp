// The debug-options gate: the typed PIN opens the vault, or the typed
// passphrase unlocks the node's wallet, on the main worker. The answer is a
// plain yes or no; the caller shows its own texts.
#include "app/app.h"

#include "app/app_security_adapters.h"
#include "app/debug_gate.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc/wipe.h"
#include "wallet/secure_vault.h"

#include <memory>
#include <utility>

namespace quorvex {

void App::verifyDebugCredential(const std::string& credential, std::function<void(bool)> callback) {
    debug_gate::Facts facts;
    facts.hasCallback = static_cast<bool>(callback);
    facts.lockedOut = debug_gate::lockedOut(debugGateLockout, steadyNowNs());
    facts.vaultExists = vault && vault->exists();
    facts.encrypted = walletState.encrypted;
    facts.hasWorker = rpcWorker != nullptr;
    facts.hasClient = rpcClient != nullptr;

    switch (debug_gate::choosePath(facts)) {
    case debug_gate::Path::Nothing:
        return;
    case debug_gate::Path::Refuse:
        callback(false);
        return;
    case debug_gate::Path::AnswerTrue:
        callback(true);
        return;
    case debug_gate::Path::Pin: {
        auto secret = std::make_shared<rpc::SecretString>();
        secret->text = credential;
        // The worker reads through its own copy of the vault, so a wallet
        // switch meanwhile cannot change the file under it.
        auto reader = std::make_shared<SecureVaultReader>(*vault);
        rpcWorker->post([this, secret, reader, callback = std::move(callback)]() -> rpc::RPCWorker::MainThreadCallback {
            const bool ok = debug_gate::checkPin(secret->text, reader.get());
            return [this, ok, callback] { applyDebugCredentialAnswer(ok, false, callback); };
        });
        return;
    }
    case debug_gate::Path::Passphrase: {
        auto secret = std::make_shared<rpc::SecretString>();
        secret->text = credential;
        rpc::RPCClient* client = rpcClient.get();
        const int timeout = unlockDurationSeconds();
        const bool wasLocked = walletState.locked;
        rpcWorker->post([this, secret, client, timeout, wasLocked,
                         callback = std::move(callback)]() -> rpc::RPCWorker::MainThreadCallback {
            // No call-source label of its own: the trace shows the caller's.
            WalletSecurityRpcAdapter node(client, "");
            const bool ok = debug_gate::checkPassphrase(secret->text, timeout, client && client->isConnected(), node);
            return [this, ok, wasLocked, callback] { applyDebugCredentialAnswer(ok, true, callback, wasLocked); };
        });
        return;
    }
    }
}

void App::applyDebugCredentialAnswer(bool ok, bool passphrasePath, const std::function<void(bool)>& callback,
                                     bool lockAgain) {
    debug_gate::recordAnswer(debugGateLockout, ok, steadyNowNs(), lockoutPolicy());
    // A right passphrase left the node's wallet unlocked for a long time. A
    // wallet that was locked before the check is locked again at once; when a
    // lock cannot be sent now, the state is read so the idle auto-lock covers it.
    if (ok && passphrasePath) {
        const bool canLock = lockAgain && rpcClient && rpcClient->isConnected() && rpcWorker && !lockUnlockBusy;
        if (canLock) lockWallet();
        else refreshEncryptionState();
    }
    callback(ok);
}

}  // namespace quorvex
