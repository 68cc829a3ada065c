#pragma once
// The PIN vault: the wallet passphrase kept on disk under a key derived from a
// short numeric PIN, one small file per wallet file in the program data
// folder. The object remembers only which file it is for; every operation
// reads or writes the file anew, and nothing secret stays in the object.
//
// File layout (n = passphrase length):
//   [0]       version, 1
//   [1..16]   salt (Argon2id), new on every store
//   [17..40]  nonce (XSalsa20), new on every store
//   [41..]    secret box: 16-byte tag, then the n encrypted bytes
//
// store, retrieve and changePin each run a 256 MiB Argon2id derivation: call
// them off the frame thread, one at a time per vault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex {

class SecureVault {
public:
    static constexpr std::uint8_t kVersion = 1;
    static constexpr std::size_t kSaltBytes = 16;
    static constexpr std::size_t kNonceBytes = 24;
    static constexpr std::size_t kKeyBytes = 32;
    static constexpr std::size_t kTagBytes = 16;
    static constexpr std::size_t kBoxOffset = 1 + kSaltBytes + kNonceBytes;  // 41
    static constexpr std::size_t kOverheadBytes = kBoxOffset + kTagBytes;    // 57
    // A vault holds a passphrase, not a document: anything larger is refused
    // unread.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static constexpr unsigned long long kOpsLimit = 3;
    static constexpr std::size_t kMemLimitBytes = 268435456;  // 256 MiB
    // The bare wallet file name the node uses by default.
    static constexpr const char* kDefaultWalletFile = "wallet.dat";

    explicit SecureVault(const std::string& walletFile);

    // Points the vault at another wallet file (start-up, wallet switch).
    void setWalletFile(const std::string& walletFile);
    const std::string& vaultId() const { return vaultId_; }
    // Program data folder + vault file name.
    std::string vaultPath() const;
    // Anything at all at the vault path. Never throws.
    bool exists() const;

    // 4 to 8 characters, each an ASCII digit.
    static bool isValidPin(const std::string& pin);
    // Argon2id13 (ops 3, 256 MiB) of the PIN's bytes and the first 16 salt
    // bytes into key. False for a short salt or a failed derivation.
    static bool deriveKey(const std::string& pin, const unsigned char* salt, std::size_t saltLength,
                          unsigned char* key, std::size_t keyLength);

    // Encrypts passphrase under pin and replaces the vault file whole.
    bool store(const std::string& pin, const std::string& passphrase);
    // Decrypts the vault into passphrase. False (passphrase untouched) for a
    // wrong PIN, a missing, short or foreign file.
    bool retrieve(const std::string& pin, std::string& passphrase);
    // Overwrites the file's bytes with zeros where they lie, then deletes it.
    // True when there was no file.
    bool remove();
    // Re-encrypts the stored passphrase under newPin; the vault stays as it
    // was when oldPin is wrong or the new store fails.
    bool changePin(const std::string& oldPin, const std::string& newPin);

    // The program's wipe for secrets in memory.
    static void secureZero(void* data, std::size_t length);

    // The naming rules. "" and exactly "wallet.dat" give the empty id; any
    // other name gives its first 48 bytes with everything but [A-Za-z0-9-]
    // turned into '_', a '-', and the low 32 bits of the FNV-1a of the whole
    // name as 8 lower-case hex digits.
    static std::string vaultIdFor(std::string_view walletFile);
    // "vault.dat" for the empty id, else "vault-" + id + ".dat".
    static std::string vaultFileNameFor(std::string_view vaultId);

private:
    std::string vaultId_;
};

}  // namespace quorvex
