/*
 * Worker-side halves of the PIN setup, PIN change, PIN proof and passphrase change, plus the
 * restart after encryption. All of them reach the node and the vault only through the interfaces
 * they are handed. Each one clears its secret arguments before it returns, either with direct
 * wipeString calls or through rpc::StringWiper objects held for the whole call. The restart polls
 * its cancel and shutdown callbacks between its steps and clears the shared busy flag on every
 * exit.
 */
#include "app/encrypt_tasks.h"

#include "app/encrypt_rules.h"
#include "rpc/wipe.h"

namespace quorvex {

PinSetupResult runPinSetup(std::string& pin, std::string& passphrase, PinSetupNode& node, PinVaultWriter* vault) {
    // A refused unlock returns early with both secrets wiped, and no lock is sent.
    if (!node.unlock(passphrase, kPinSetupUnlockSeconds)) {
        rpc::wipeString(pin);
        rpc::wipeString(passphrase);
        return PinSetupResult::WrongPassphrase;
    }
    // A null vault counts as not stored, but the wallet is still locked again below.
    const bool stored = vault && vault->store(pin, passphrase);
    rpc::wipeString(pin);
    rpc::wipeString(passphrase);
    // Locked afterwards whether or not it was unlocked before.
    node.lock();
    return stored ? PinSetupResult::Stored : PinSetupResult::NotStored;
}

bool runPinStore(std::string& pin, std::string& passphrase, PinVaultWriter* vault) {
    const bool stored = vault && vault->store(pin, passphrase);
    rpc::wipeString(pin);
    rpc::wipeString(passphrase);
    return stored;
}

bool runPinChange(std::string& oldPin, std::string& newPin, PinVaultWriter& vault) {
    const bool changed = vault.changePin(oldPin, newPin);
    rpc::wipeString(oldPin);
    rpc::wipeString(newPin);
    return changed;
}

PassphraseChangeOutcome::~PassphraseChangeOutcome() { rpc::wipeString(newPassphrase); }

void runPassphraseChange(std::string& oldPassphrase, std::string& newPassphrase, std::string& pin, bool vaultExists,
                         PassphraseChangeNode& node, PinVaultWriter* vault, PassphraseChangeOutcome& out) {
    // Declared before any work, so they are held across both early returns below.
    rpc::StringWiper oldWiper(oldPassphrase);
    rpc::StringWiper newWiper(newPassphrase);
    rpc::StringWiper pinWiper(pin);
    // Without a PIN or a vault object no reseal is tried, so a successful change with an existing
    // vault ends as NotResealed.
    const bool reseal = vaultExists && vault && !pin.empty();
    if (reseal) {
        std::string held;
        // This retrieve only proves the PIN before the node is touched, and the passphrase it
        // reads is discarded at once; a wrong PIN returns with ok still false.
        const bool opened = vault->retrieve(pin, held);
        rpc::wipeString(held);
        if (!opened) {
            out.vault = VaultAfterChange::WrongPin;
            return;
        }
    }
    out.ok = node.change(oldPassphrase, newPassphrase, out.error);
    if (!out.ok) {
        out.vault = vaultExists ? VaultAfterChange::Unchanged : VaultAfterChange::NoVault;
        return;
    }
    // Copied while newPassphrase still holds its value; the outcome's destructor wipes this copy
    // later.
    out.newPassphrase = newPassphrase;
    // Resealed needs both the proved PIN and a successful store; a failed store leaves the vault
    // holding the old passphrase.
    if (!vaultExists) out.vault = VaultAfterChange::NoVault;
    else if (reseal && vault->store(pin, newPassphrase)) out.vault = VaultAfterChange::Resealed;
    else out.vault = VaultAfterChange::NotResealed;
}

bool runPinProof(std::string& pin, PinVaultWriter& vault) {
    std::string passphrase;
    const bool proved = vault.retrieve(pin, passphrase);
    rpc::wipeString(passphrase);
    rpc::wipeString(pin);
    return proved;
}

void runEncryptionRestart(const EncryptionRestartSteps& steps, std::atomic<bool>& busy) {
    // Clearing busy in a destructor covers the normal returns and any exception thrown by a step.
    struct ClearOnExit {
        std::atomic<bool>& flag;
        ~ClearOnExit() { flag.store(false); }
    } clear{busy};
    auto mayProceed = [&] { return encrypt_rules::restartMayProceed(steps.cancelled(), steps.shuttingDown()); };
    // Waits up to 20 steps of 100 ms, about two seconds, and stops early once a cancel or shutdown
    // is seen; the check after the loop then returns.
    for (int i = 0; i < kRestartWaitSteps && mayProceed(); ++i) steps.sleepMs(kRestartWaitStepMs);
    if (!mayProceed()) return;
    steps.stopNode();
    // Checked again so that a cancel arriving during the stop leaves the node stopped instead of
    // starting it.
    if (!mayProceed()) return;
    steps.startNode();
}

}  // namespace quorvex
