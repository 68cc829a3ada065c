#pragma once
// Wallet security services, kept apart from the App: they reach the node and
// the PIN vault only through the gateway interfaces below, which the App
// implements with small adapters built for one operation.
#include "services/wallet_security_workflow.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvex::services {

// An encryption chosen in the first-run wizard, carried out once the node is
// reachable. The secrets are wiped whenever replaced, cleared or destroyed.
struct PendingEncryption {
    std::string passphrase;
    std::string pin;  // empty: no PIN vault wanted
    bool pending = false;
    double lastAttempt = -10.0;  // seconds of interface time; -10 = never

    PendingEncryption() = default;
    ~PendingEncryption();
    PendingEncryption(const PendingEncryption&) = delete;
    PendingEncryption& operator=(const PendingEncryption&) = delete;
};

// One encryption to carry out. encryptWallet consumes it: both strings are
// wiped and empty afterwards, whatever the outcome. Copies wipe themselves
// when they die, so a request that never reached encryptWallet leaves nothing.
struct EncryptRequest {
    std::string passphrase;
    std::string pin;  // empty: no PIN vault wanted

    EncryptRequest() = default;
    EncryptRequest(std::string passphraseIn, std::string pinIn);
    EncryptRequest(const EncryptRequest&) = default;
    EncryptRequest(EncryptRequest&& other) noexcept;
    EncryptRequest& operator=(const EncryptRequest& other);
    EncryptRequest& operator=(EncryptRequest&& other) noexcept;
    ~EncryptRequest();
};

struct EncryptResult {
    bool ok = false;            // the node accepted the encryption
    bool pinRequested = false;  // the request carried a PIN
    bool pinStored = false;     // the PIN vault was written
    bool encrypted = false;     // set together with ok
    std::string error;          // empty on success
};

struct PinValidation {
    bool ok = false;
    int code = 0;  // 0 valid, 1 required, 2 mismatch, 3 too short, 4 not digits
    const char* message = "";
};

class WalletSecurityController {
public:
    // The node calls of encryption and unlock. Implementations fill error on
    // failure and leave it alone on success.
    class RpcGateway {
    public:
        virtual ~RpcGateway() = default;
        virtual bool encryptWallet(const std::string& passphrase, std::string& error) = 0;
        virtual bool unlockWallet(const std::string& passphrase, int timeoutSeconds, std::string& error) = 0;
        virtual bool exportWallet(const std::string& fileName, int timeoutSeconds, std::string& error) = 0;
        virtual bool importWallet(const std::string& path, int timeoutSeconds, std::string& error) = 0;
        // The last failed call was the node's refusal of the passphrase.
        virtual bool lastFailureWasWrongPassphrase() const { return false; }
    };

    class VaultGateway {
    public:
        virtual ~VaultGateway() = default;
        virtual bool storePassphrase(const std::string& pin, const std::string& passphrase) = 0;
    };

    static constexpr const char* kEncryptFailed = "encryptwallet failed";

    // ---- Pending encryption (main thread) ----
    // Wipes any previous request and takes the new one; due at once.
    void setPendingEncryption(std::string passphrase, std::string pin);
    EncryptRequest copyPendingEncryption() const;
    // False when nothing is pending or the last attempt is less than
    // retryInterval ago; otherwise records now as the attempt and says yes.
    bool shouldAttemptPendingEncryption(double now, double retryInterval);
    void clearPendingEncryption();
    bool hasPendingEncryption() const { return pending_.pending; }
    const PendingEncryption& pendingEncryption() const { return pending_; }

    // ---- Encryption (RPC worker) ----
    // Sends the encryption, then stores the PIN vault when the request has a
    // PIN and a vault gateway is given. The request is wiped in every case.
    EncryptResult encryptWallet(EncryptRequest& request, RpcGateway& rpc, VaultGateway* vault);

    // ---- Decrypt workflow state (main thread) ----
    const DecryptWorkflowState& decryptState() const { return decrypt_; }
    void resetDecryptState();
    void beginDecrypt(std::int64_t now);
    void setDecryptStep(DecryptStep step, std::string message, std::int64_t now);
    void returnDecryptToPrompt(std::string message);
    void failDecrypt(std::string message);
    void markImportRescanning();
    void clearImportRescanning();

    // ---- PIN entry rules ----
    // Checks a typed PIN and its confirmation: empty (allowed or required),
    // mismatch, length, digits, in that order. No upper length limit here.
    static PinValidation validatePin(const std::string& pin, const std::string& confirm, bool allowEmpty,
                                     std::size_t minLength);

private:
    PendingEncryption pending_;
    DecryptWorkflowState decrypt_;
};

// ---- Key kinds (key import and export) ----

// Non-empty and starting with 'z'.
bool isShieldedAddress(const std::string& address);
// "secret-extended-key-" prefix, "SK" prefix, or a leading 'z' or 's'.
bool looksLikeShieldedKey(const std::string& key);
// Valid bech32 with the prefix "zivks", "zivktestsapling" or "zivkregtestsapling".
bool isViewingKey(const std::string& key);
// A shielded spending key by prefix, or a transparent key in wallet import
// format (Base58Check payload of 33 or 34 bytes starting with 0x80 or 0xbc).
bool isSpendingKey(const std::string& key);
bool isRecognizedKey(const std::string& key);

// The result line of a key import: kind 1 is shielded, anything else transparent.
const char* importSuccessMessage(int keyKind);

}  // namespace quorvex::services
