#pragma once
// The worker-thread and background halves of encryption, the PIN dialogs and
// the restart after encryption. Each takes the secrets it is given and wipes
// them before it returns; the node, the vault and the node process are
// reached only through the small interfaces below, so tests can stand in.
#include "wallet/secure_vault.h"

#include <atomic>
#include <functional>
#include <string>

namespace quorvex {

// walletpassphrase [passphrase, seconds] and walletlock on the main client.
class PinSetupNode {
public:
    virtual ~PinSetupNode() = default;
    virtual bool unlock(const std::string& passphrase, int seconds) = 0;  // false on any failure
    virtual void lock() = 0;                                              // failure ignored
};

// The vault operations of the PIN dialogs (SecureVault's, Argon2id inside).
class PinVaultWriter {
public:
    virtual ~PinVaultWriter() = default;
    virtual bool store(const std::string& pin, const std::string& passphrase) = 0;
    virtual bool changePin(const std::string& oldPin, const std::string& newPin) = 0;
    virtual bool retrieve(const std::string& pin, std::string& passphrase) = 0;
};

// The App's vault for a task: a copy, so a wallet switch on the main thread
// never races the worker for the file name.
class SecureVaultWriter final : public PinVaultWriter {
public:
    explicit SecureVaultWriter(const SecureVault& vault) : vault_(vault) {}
    bool store(const std::string& pin, const std::string& passphrase) override { return vault_.store(pin, passphrase); }
    bool changePin(const std::string& oldPin, const std::string& newPin) override {
        return vault_.changePin(oldPin, newPin);
    }
    bool retrieve(const std::string& pin, std::string& passphrase) override { return vault_.retrieve(pin, passphrase); }

private:
    SecureVault vault_;
};

enum class PinSetupResult { WrongPassphrase, Stored, NotStored };

inline constexpr int kPinSetupUnlockSeconds = 5;

// Proves the passphrase with a short unlock, stores the vault (when there is
// one) and locks the wallet again. Wipes pin and passphrase.
PinSetupResult runPinSetup(std::string& pin, std::string& passphrase, PinSetupNode& node, PinVaultWriter* vault);
// The encrypt dialog's PIN step: the vault only. Wipes both.
bool runPinStore(std::string& pin, std::string& passphrase, PinVaultWriter* vault);
// Wipes both PINs.
bool runPinChange(std::string& oldPin, std::string& newPin, PinVaultWriter& vault);
// walletpassphrasechange on the main client.
class PassphraseChangeNode {
public:
    virtual ~PassphraseChangeNode() = default;
    virtual bool change(const std::string& oldPassphrase, const std::string& newPassphrase, std::string& error) = 0;
};

// What became of the PIN vault in a passphrase change.
enum class VaultAfterChange {
    NoVault,      // there was none
    Unchanged,    // the node refused the change: the vault is as it was
    Resealed,     // it holds the new passphrase under the same PIN
    NotResealed,  // it still holds the old one: the caller removes it
    WrongPin,     // the PIN did not open it: nothing was changed at all
};

struct PassphraseChangeOutcome {
    bool ok = false;
    std::string error;
    VaultAfterChange vault = VaultAfterChange::NoVault;
    std::string newPassphrase;  // secret: for the history cache on success

    PassphraseChangeOutcome() = default;
    ~PassphraseChangeOutcome();
    PassphraseChangeOutcome(const PassphraseChangeOutcome&) = delete;
    PassphraseChangeOutcome& operator=(const PassphraseChangeOutcome&) = delete;
};

// The passphrase change with its vault. With a vault and a PIN the PIN is
// proved on the vault first (a wrong one changes nothing) and the vault is
// sealed again with the new passphrase after the node took it; without a PIN
// the vault is left to the caller to remove. Wipes every secret it is given.
void runPassphraseChange(std::string& oldPassphrase, std::string& newPassphrase, std::string& pin, bool vaultExists,
                         PassphraseChangeNode& node, PinVaultWriter* vault, PassphraseChangeOutcome& out);

// Proves the PIN by opening the vault; the passphrase read is wiped at once.
bool runPinProof(std::string& pin, PinVaultWriter& vault);

// The node restart after an encryption. The node must restart for the
// encryption to take effect; the restart gives way to a cancel or shutdown.
struct EncryptionRestartSteps {
    std::function<bool()> cancelled;
    std::function<bool()> shuttingDown;
    std::function<void(int ms)> sleepMs;
    std::function<void()> stopNode;
    std::function<void()> startNode;
};
inline constexpr int kRestartWaitSteps = 20;
inline constexpr int kRestartWaitStepMs = 100;
// Clears busy whatever happens (also when a step throws).
void runEncryptionRestart(const EncryptionRestartSteps& steps, std::atomic<bool>& busy);

}  // namespace quorvex
