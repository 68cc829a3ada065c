#pragma once
// The worker-thread halves of the lock screen's two unlocks. Each takes the
// secret it is given (and wipes the caller's copy), talks to the node and the
// PIN vault only through the gateways below, and hands an outcome to the main
// thread. An outcome owns the passphrase it carries and wipes it when it dies.
#include "services/wallet_security_controller.h"
#include "wallet/secure_vault.h"

#include <string>

namespace quorvex {

// The two vault operations a PIN unlock needs.
class PinVaultReader {
public:
    virtual ~PinVaultReader() = default;
    virtual bool exists() = 0;
    // False for a wrong PIN or a missing or unreadable vault.
    virtual bool retrieve(const std::string& pin, std::string& passphrase) = 0;
};

// Reads through a copy of the App's vault, so a wallet switch on the main
// thread never races the worker for the file name.
class SecureVaultReader final : public PinVaultReader {
public:
    explicit SecureVaultReader(const SecureVault& vault) : vault_(vault) {}
    bool exists() override { return vault_.exists(); }
    bool retrieve(const std::string& pin, std::string& passphrase) override {
        return vault_.retrieve(pin, passphrase);
    }

private:
    SecureVault vault_;
};

struct PassphraseUnlockOutcome {
    bool ok = false;
    std::string error;       // the node's or the transport's text; never shown to the user
    std::string passphrase;  // secret, for the history cache on success
    int timeoutSeconds = 0;

    PassphraseUnlockOutcome() = default;
    ~PassphraseUnlockOutcome();
    PassphraseUnlockOutcome(const PassphraseUnlockOutcome&) = delete;
    PassphraseUnlockOutcome& operator=(const PassphraseUnlockOutcome&) = delete;
};

enum class PinUnlockStatus : int {
    Unlocked = 0,
    VaultMissing = 1,  // no vault file for the wallet: not a failed attempt
    WrongPin = 2,
    NotConnected = 3,  // the PIN was right, the node is not reachable
    NodeFailed = 4,    // the PIN was right, walletpassphrase failed
    // The PIN was right, the node refused the passphrase it opened: the vault
    // holds an old passphrase. Not a failed attempt; the vault is of no use.
    VaultStale = 5,
};

struct PinUnlockOutcome {
    PinUnlockStatus status = PinUnlockStatus::VaultMissing;
    std::string error;       // with NodeFailed
    std::string passphrase;  // secret: from the vault once the PIN was right
    int timeoutSeconds = 0;

    PinUnlockOutcome() = default;
    ~PinUnlockOutcome();
    PinUnlockOutcome(const PinUnlockOutcome&) = delete;
    PinUnlockOutcome& operator=(const PinUnlockOutcome&) = delete;
};

// walletpassphrase with the passphrase, which moves into the outcome (the
// argument is wiped).
void runPassphraseUnlock(std::string& passphrase, int timeoutSeconds,
                         services::WalletSecurityController::RpcGateway& node, PassphraseUnlockOutcome& out);

// Opens the vault with the PIN (no vault: VaultMissing), then unlocks the
// node with the passphrase found there when the client is connected. The PIN
// is wiped whatever happens.
void runPinUnlock(std::string& pin, int timeoutSeconds, PinVaultReader* vault, bool clientConnected,
                  services::WalletSecurityController::RpcGateway& node, PinUnlockOutcome& out);

}  // namespace quorvex
