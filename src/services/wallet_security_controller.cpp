/*
 * Keeps two pieces of main-thread state: a pending encryption that is retried at intervals, and
 * the decrypt workflow's status, step and message. The usual order for the pending encryption is
 * setPendingEncryption, then shouldAttemptPendingEncryption on each check, copyPendingEncryption
 * for the worker, and clearPendingEncryption to end it. encryptWallet calls the node through
 * RpcGateway and then, only when the request carries a PIN and a vault gateway is given, stores
 * the passphrase under that PIN. Secret strings are wiped with secureClear whenever they are
 * replaced, moved from or destroyed. Free functions sort imported keys by prefix, bech32 prefix or
 * Base58Check payload.
 */
#include "services/wallet_security_controller.h"

#include "util/amount_address.h"
#include "wallet/secure_clear.h"
#include "wallet/secure_vault.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex::services {

using wallet::secureClear;

namespace {

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kSaplingSpendingKeyPrefix = "secret-extended-key-";

}  // namespace

// ---- Records ----

PendingEncryption::~PendingEncryption() {
    secureClear(passphrase);
    secureClear(pin);
}

EncryptRequest::EncryptRequest(std::string passphraseIn, std::string pinIn)
    : passphrase(std::move(passphraseIn)), pin(std::move(pinIn)) {}

EncryptRequest::EncryptRequest(EncryptRequest&& other) noexcept
    : passphrase(std::move(other.passphrase)), pin(std::move(other.pin)) {
    // A short string moves by copy: its bytes are still in the source.
    secureClear(other.passphrase);
    secureClear(other.pin);
}

// The old secrets are wiped first, because assigning a longer string can move to a new buffer and
// leave the old bytes behind.
EncryptRequest& EncryptRequest::operator=(const EncryptRequest& other) {
    if (this != &other) {
        secureClear(passphrase);
        secureClear(pin);
        passphrase = other.passphrase;
        pin = other.pin;
    }
    return *this;
}

EncryptRequest& EncryptRequest::operator=(EncryptRequest&& other) noexcept {
    if (this != &other) {
        secureClear(passphrase);
        secureClear(pin);
        passphrase = std::move(other.passphrase);
        pin = std::move(other.pin);
        // The moved-from strings are wiped too, for the same short-string reason as in the move
        // constructor.
        secureClear(other.passphrase);
        secureClear(other.pin);
    }
    return *this;
}

EncryptRequest::~EncryptRequest() {
    secureClear(passphrase);
    secureClear(pin);
}

// ---- Pending encryption ----

void WalletSecurityController::setPendingEncryption(std::string passphrase, std::string pin) {
    secureClear(pending_.passphrase);
    secureClear(pending_.pin);
    pending_.passphrase = std::move(passphrase);
    pending_.pin = std::move(pin);
    pending_.pending = true;
    // Starting at -10.0 makes the request due at once: at now = 0 with retryInterval 5, 0 - (-10)
    // = 10 is not below 5, so the first check says yes.
    pending_.lastAttempt = -10.0;
}

EncryptRequest WalletSecurityController::copyPendingEncryption() const {
    // The copy holds its own strings, and pending_ keeps its secrets until clearPendingEncryption,
    // so a failed attempt can be tried again.
    return EncryptRequest(pending_.passphrase, pending_.pin);
}

bool WalletSecurityController::shouldAttemptPendingEncryption(double now, double retryInterval) {
    if (!pending_.pending) return false;
    // Example: with a last attempt at 12.0 and an interval of 5, a check at 15.0 gives false,
    // while one at 17.0 gives true and moves lastAttempt to 17.0. A true answer already counts as
    // an attempt.
    if (now - pending_.lastAttempt < retryInterval) return false;
    pending_.lastAttempt = now;
    return true;
}

void WalletSecurityController::clearPendingEncryption() {
    secureClear(pending_.passphrase);
    secureClear(pending_.pin);
    pending_.pending = false;
    pending_.lastAttempt = -10.0;
}

// ---- Encryption ----

EncryptResult WalletSecurityController::encryptWallet(EncryptRequest& request, RpcGateway& rpc,
                                                      VaultGateway* vault) {
    EncryptResult result;
    // Read before the wipe at the end, which empties the PIN.
    result.pinRequested = !request.pin.empty();
    std::string error;
    if (rpc.encryptWallet(request.passphrase, error)) {
        result.ok = true;
        result.encrypted = true;
        // The node's encryption stands even when the vault cannot be written.
        if (vault && result.pinRequested) result.pinStored = vault->storePassphrase(request.pin, request.passphrase);
    } else {
        // An empty error from the gateway falls back to kEncryptFailed, so every failure carries a
        // non-empty error.
        result.error = error.empty() ? std::string(kEncryptFailed) : std::move(error);
    }
    secureClear(request.passphrase);
    secureClear(request.pin);
    return result;
}

// ---- PIN entry rules ----

// ---- Decrypt workflow state ----

void WalletSecurityController::resetDecryptState() { decrypt_ = DecryptWorkflowState{}; }

void WalletSecurityController::beginDecrypt(std::int64_t now) {
    decrypt_.status = DecryptWorkflowState::kRunning;
    decrypt_.step = static_cast<int>(DecryptStep::Unlock);
    decrypt_.message = decryptStepProgressText(decrypt_.step);
    decrypt_.active = true;
    decrypt_.stepStartedAt = now;
    // Both times start here; setDecryptStep moves only stepStartedAt, so startedAt keeps the start
    // of the whole run.
    decrypt_.startedAt = now;
}

void WalletSecurityController::setDecryptStep(DecryptStep step, std::string message, std::int64_t now) {
    decrypt_.status = DecryptWorkflowState::kRunning;
    decrypt_.step = static_cast<int>(step);
    decrypt_.message = std::move(message);
    decrypt_.active = true;
    decrypt_.stepStartedAt = now;
}

// Unlike failDecrypt, this goes back to the Unlock step, and the status is a prompt rather than a
// failure.
void WalletSecurityController::returnDecryptToPrompt(std::string message) {
    decrypt_.status = DecryptWorkflowState::kPrompt;
    decrypt_.step = static_cast<int>(DecryptStep::Unlock);
    decrypt_.message = std::move(message);
    decrypt_.active = false;
}

// The step stays where the run stopped.
void WalletSecurityController::failDecrypt(std::string message) {
    decrypt_.status = DecryptWorkflowState::kFailed;
    decrypt_.message = std::move(message);
    decrypt_.active = false;
}

void WalletSecurityController::markImportRescanning() {
    decrypt_.active = false;
    decrypt_.rescanning = true;
}

void WalletSecurityController::clearImportRescanning() { decrypt_.rescanning = false; }

PinValidation WalletSecurityController::validatePin(const std::string& pin, const std::string& confirm,
                                                    bool allowEmpty, std::size_t minLength) {
    static constexpr const char* kMessages[] = {"", "PIN is required", "PINs do not match", "PIN is too short",
                                                "PIN must contain only digits"};
    // The code doubles as the index into kMessages, so the two must stay in the same order.
    auto verdict = [](int code) { return PinValidation{code == 0, code, kMessages[code]}; };
    if (pin.empty()) {
        // A confirmation typed without a PIN counts as a mismatch before the required check: pin
        // "" with confirm "1" gives code 2.
        if (!confirm.empty()) return verdict(2);
        return verdict(allowEmpty ? 0 : 1);
    }
    if (pin != confirm) return verdict(2);
    if (pin.size() < minLength) return verdict(3);
    for (const char c : pin) {
        // Only the ASCII digits 0 to 9 pass.
        if (c < '0' || c > '9') return verdict(4);
    }
    return verdict(0);
}

// ---- Key kinds ----

bool isShieldedAddress(const std::string& address) { return !address.empty() && address[0] == 'z'; }

bool looksLikeShieldedKey(const std::string& key) {
    return startsWith(key, kSaplingSpendingKeyPrefix) || startsWith(key, "SK") || startsWith(key, "z") ||
           startsWith(key, "s");
}

bool isViewingKey(const std::string& key) {
    const std::string hrp = util::getBech32Hrp(key);
    return hrp == "zivks" || hrp == "zivktestsapling" || hrp == "zivkregtestsapling";
}

bool isSpendingKey(const std::string& key) {
    if (startsWith(key, kSaplingSpendingKeyPrefix) || startsWith(key, "SK")) return true;
    std::vector<std::uint8_t> payload;
    if (!util::base58CheckDecode(key, payload)) return false;
    const bool wif = (payload.size() == 33 || payload.size() == 34) && (payload[0] == 0x80 || payload[0] == 0xbc);
    // The decoded payload holds key bytes, so it is zeroed before returning, whatever the verdict.
    SecureVault::secureZero(payload.data(), payload.size());
    return wif;
}

bool isRecognizedKey(const std::string& key) { return isSpendingKey(key) || isViewingKey(key); }

const char* importSuccessMessage(int keyKind) {
    return keyKind == 1 ? "Z-address key imported successfully. Wallet is rescanning."
                        : "T-address key imported successfully. Wallet is rescanning.";
}

}  // namespace quorvex::services
