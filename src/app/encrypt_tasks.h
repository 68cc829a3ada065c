#pragma once
// The worker-thread and background halves of encryption, the PIN dialogs and
// the restart after encryption. Each takes the secrets it is given and wipes
// them before it returns; the node, the vault and the node process are
// reached only through the small interfaces below, so tests can stand in.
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

enum class PinSetupResult { WrongPassphrase, Stored, NotStored };

inline constexpr int kPinSetupUnlockSeconds = 5;

// Proves the passphrase with a short unlock, stores the vault (when there is
// one) and locks the wallet again. Wipes pin and passphrase.
PinSetupResult runPinSetup(std::string& pin, std::string& passphrase, PinSetupNode& node, PinVaultWriter* vault);
// The encrypt dialog's PIN step: the vault only. Wipes both.
bool runPinStore(std::string& pin, std::string& passphrase, PinVaultWriter* vault);
// Wipes both PINs.
bool runPinChange(std::string& oldPin, std::string& newPin, PinVaultWriter& vault);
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
