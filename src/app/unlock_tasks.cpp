/*
 * Runs the worker-thread half of each unlock so that a secret ends up either in the outcome handed
 * to the main thread or nowhere. The passphrase unlock always moves its argument into the outcome.
 * The PIN unlock keeps the vault's passphrase only when the node accepted it.
 */
#include "app/unlock_tasks.h"

#include "rpc/wipe.h"

#include <utility>

namespace quorvex {

PassphraseUnlockOutcome::~PassphraseUnlockOutcome() { rpc::wipeString(passphrase); }

PinUnlockOutcome::~PinUnlockOutcome() { rpc::wipeString(passphrase); }

void runPassphraseUnlock(std::string& passphrase, int timeoutSeconds,
                         services::WalletSecurityController::RpcGateway& node, PassphraseUnlockOutcome& out) {
    out.timeoutSeconds = timeoutSeconds;
    out.ok = node.unlockWallet(passphrase, timeoutSeconds, out.error);
    // Clears whatever the outcome held before, so the old bytes are not left in freed memory when
    // the move replaces them.
    rpc::wipeString(out.passphrase);
    out.passphrase = std::move(passphrase);
    // A short passphrase lives in the string itself: moving copied its bytes.
    rpc::wipeString(passphrase);
}

void runPinUnlock(std::string& pin, int timeoutSeconds, PinVaultReader* vault, bool clientConnected,
                  services::WalletSecurityController::RpcGateway& node, PinUnlockOutcome& out) {
    // Wipes the PIN on every return path below, including the early ones.
    rpc::StringWiper pinWiper(pin);
    out.timeoutSeconds = timeoutSeconds;
    rpc::wipeString(out.passphrase);
    if (!vault) {
        out.status = PinUnlockStatus::VaultMissing;
        return;
    }
    if (!vault->retrieve(pin, out.passphrase)) {
        rpc::wipeString(out.passphrase);
        // A false retrieve can mean a wrong PIN or a missing or unreadable vault, and exists()
        // tells them apart. A file that exists but cannot be read therefore counts as WrongPin.
        out.status = vault->exists() ? PinUnlockStatus::WrongPin : PinUnlockStatus::VaultMissing;
        return;
    }
    if (!clientConnected) {
        out.status = PinUnlockStatus::NotConnected;
    } else if (node.unlockWallet(out.passphrase, timeoutSeconds, out.error)) {
        // The only path that returns with the passphrase still in the outcome.
        out.status = PinUnlockStatus::Unlocked;
        return;
    } else {
        out.status = node.lastFailureWasWrongPassphrase() ? PinUnlockStatus::VaultStale : PinUnlockStatus::NodeFailed;
    }
    // Only an unlock needs the passphrase on the main thread.
    rpc::wipeString(out.passphrase);
}

}  // namespace quorvex
