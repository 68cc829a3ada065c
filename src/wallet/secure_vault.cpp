/*
 * Keeps a passphrase on disk, sealed with libsodium's secret box under an Argon2id key derived
 * from a numeric PIN, in one file per wallet named from a sanitised, hashed id. store builds the
 * whole image in memory (version, fresh salt, fresh nonce, box), swaps it in atomically, then
 * zeroes the old file's blocks through a descriptor opened before the swap. retrieve checks the
 * file's size and version before deriving the key and opening the box. Keys and decrypted bytes
 * are zeroed by scope guards on every return. changePin is retrieve then store, so it runs two
 * derivations.
 */
#include "wallet/secure_vault.h"

#include "util/fnv1a.h"
#include "util/logger.h"
#include "util/platform.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quorvex {

namespace {

// Only this many bytes of a name enter the id, but the hash suffix covers the whole name, so two
// long names with the same 48-byte head still get different ids.
constexpr std::size_t kIdNameBytes = 48;

// Any other byte, including each byte of a multibyte UTF-8 character, becomes '_' in an id.
bool isIdByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Wipes a byte buffer when the scope ends, whichever way it ends.
struct BytesWiper {
    std::vector<unsigned char>& bytes;
    ~BytesWiper() {
        if (!bytes.empty()) SecureVault::secureZero(bytes.data(), bytes.size());
    }
};

// Zeroes a fixed key array on scope exit, so the early returns after a failed derivation or
// encryption leave no key bytes on the stack.
struct KeyWiper {
    unsigned char* key;
    std::size_t length;
    ~KeyWiper() { SecureVault::secureZero(key, length); }
};

// Zeroes a string's whole buffer and leaves it empty.
void wipeText(std::string& s) {
    s.resize(s.capacity());
    if (!s.empty()) SecureVault::secureZero(s.data(), s.size());
    s.clear();
}

// close() releases the descriptor early and reports whether closing worked, after which the
// destructor does nothing; copying is deleted so one descriptor is never closed twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// read may return fewer bytes than asked, hence the loop; an interrupted read is retried, while an
// error or an end of file before length bytes (n == 0) gives false.
bool readAll(int fd, unsigned char* out, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, out + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes from the descriptor's current offset, which for the freshly opened descriptors of the
// callers is byte 0; a partial write only subtracts what went out, e.g. 5000 bytes go as 4096 then
// 904.
bool writeZeros(int fd, std::uint64_t length) {
    static const unsigned char zeros[4096] = {};
    while (length > 0) {
        const std::size_t chunk = length < sizeof(zeros) ? static_cast<std::size_t>(length) : sizeof(zeros);
        const ssize_t n = ::write(fd, zeros, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        length -= static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

SecureVault::SecureVault(const std::string& walletFile) {
    // A failed initialisation shows in the first operation that needs it.
    if (sodium_init() < 0) QLOG("[SecureVault] libsodium did not initialise");
    setWalletFile(walletFile);
}

void SecureVault::setWalletFile(const std::string& walletFile) { vaultId_ = vaultIdFor(walletFile); }

// Example: "" and "wallet.dat" give the empty id, hence "vault.dat"; "my wallet.dat" gives
// "my_wallet_dat-" plus eight hex digits, the '.' and the space both turning into '_'.
std::string SecureVault::vaultIdFor(std::string_view walletFile) {
    if (walletFile.empty() || walletFile == kDefaultWalletFile) return {};
    std::string id;
    const std::string_view head = walletFile.substr(0, kIdNameBytes);
    id.reserve(head.size() + 9);
    for (const char c : head) id.push_back(isIdByte(static_cast<unsigned char>(c)) ? c : '_');
    char hash[16];
    // The mask keeps the value within 32 bits, so %08x prints exactly eight digits; with the '-'
    // and the terminator that fits the 16-byte buffer, and the reserve of 9 above covers the '-'
    // and the digits.
    std::snprintf(hash, sizeof(hash), "-%08x", static_cast<unsigned>(util::fnv1a64(walletFile) & 0xffffffffu));
    id += hash;
    return id;
}

std::string SecureVault::vaultFileNameFor(std::string_view vaultId) {
    if (vaultId.empty()) return "vault.dat";
    return "vault-" + std::string(vaultId) + ".dat";
}

std::string SecureVault::vaultPath() const { return util::Platform::getConfigDir() + vaultFileNameFor(vaultId_); }

bool SecureVault::exists() const {
    struct stat st{};
    // lstat does not follow a link, so even a dangling link at the path counts as existing.
    return ::lstat(vaultPath().c_str(), &st) == 0;
}

bool SecureVault::isValidPin(const std::string& pin) {
    if (pin.size() < 4 || pin.size() > 8) return false;
    for (const char c : pin) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool SecureVault::deriveKey(const std::string& pin, const unsigned char* salt, std::size_t saltLength,
                            unsigned char* key, std::size_t keyLength) {
    // A salt shorter than 16 bytes is refused; crypto_pwhash reads a fixed 16 salt bytes, so any
    // bytes past them are ignored.
    if (!salt || saltLength < kSaltBytes || !key) return false;
    return crypto_pwhash(key, keyLength, pin.data(), pin.size(), salt, kOpsLimit, kMemLimitBytes,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

bool SecureVault::store(const std::string& pin, const std::string& passphrase) {
    if (!isValidPin(pin)) {
        QLOG("[SecureVault] Invalid PIN format");
        return false;
    }
    if (passphrase.empty()) {
        QLOG("[SecureVault] Empty passphrase");
        return false;
    }

    // Sized exactly: 41 header bytes, 16 tag bytes and the passphrase, e.g. a 20-byte passphrase
    // gives a 77-byte file.
    std::string image(kBoxOffset + kTagBytes + passphrase.size(), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(image.data());
    bytes[0] = kVersion;
    unsigned char* salt = bytes + 1;
    unsigned char* nonce = salt + kSaltBytes;
    // A new salt and nonce on each store mean that storing the same passphrase under the same PIN
    // twice still gives different files.
    randombytes_buf(salt, kSaltBytes);
    randombytes_buf(nonce, kNonceBytes);

    unsigned char key[kKeyBytes];
    {
        KeyWiper keyWiper{key, sizeof(key)};
        if (!deriveKey(pin, salt, kSaltBytes, key, sizeof(key))) {
            QLOG("[SecureVault] Key derivation failed");
            return false;
        }
        // The box is written as the 16-byte tag followed by the ciphertext from offset 41, filling
        // the rest of the image exactly.
        if (crypto_secretbox_easy(bytes + kBoxOffset, reinterpret_cast<const unsigned char*>(passphrase.data()),
                                  passphrase.size(), nonce, key) != 0) {
            QLOG("[SecureVault] Encryption failed");
            return false;
        }
    }

    // The vault being replaced is held open: once the new one is in place
    // its blocks are zeroed, as a removal does, so the old sealed passphrase
    // does not linger on the disk.
    const std::string path = vaultPath();
    // Opened before the atomic write, so it still refers to the old file once the path names the
    // new one; with no old vault, or a link at the path (O_NOFOLLOW), the open fails and zeroing
    // is skipped.
    Fd previous(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!util::Platform::writeFileAtomic(path, image)) {
        QLOG("[SecureVault] Write failed");
        return false;
    }
    struct stat old{};
    // Neither a failed zero write nor a skipped fsync changes the result, since the new vault is
    // already in place.
    if (previous.get() >= 0 && ::fstat(previous.get(), &old) == 0 && S_ISREG(old.st_mode) && old.st_size > 0) {
        if (writeZeros(previous.get(), static_cast<std::uint64_t>(old.st_size))) (void)::fsync(previous.get());
    }
    // The size would tell the passphrase's length: the line says only that it worked.
    QLOG("[SecureVault] Vault saved");
    return true;
}

bool SecureVault::retrieve(const std::string& pin, std::string& passphrase) {
    // A badly formed PIN is refused before the file is opened or any derivation runs.
    if (!isValidPin(pin)) return false;

    Fd fd(::open(vaultPath().c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    // The size comes from the open descriptor, so it matches the file readAll reads, and the
    // rewind to 0 lets readAll start at the version byte.
    const off_t end = ::lseek(fd.get(), 0, SEEK_END);
    if (end < 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) return false;
    const auto size = static_cast<std::uint64_t>(end);
    // At least 58 bytes: the 57 overhead bytes plus one passphrase byte, matching store's refusal
    // of an empty passphrase.
    if (size < kOverheadBytes + 1) {
        QLOG("[SecureVault] Vault file too small");
        return false;
    }
    if (size > kMaxFileBytes) {
        QLOG("[SecureVault] Vault file too large");
        return false;
    }

    std::vector<unsigned char> file(static_cast<std::size_t>(size));
    if (!readAll(fd.get(), file.data(), file.size())) return false;
    fd.close();
    if (file[0] != kVersion) {
        QLOG("[SecureVault] Unknown vault version: %d", static_cast<int>(file[0]));
        return false;
    }

    // Plaintext length is the file size minus 57, e.g. a 77-byte file holds a 20-byte passphrase.
    std::vector<unsigned char> plain(file.size() - kOverheadBytes);
    BytesWiper plainWiper{plain};
    bool opened = false;
    {
        unsigned char key[kKeyBytes];
        KeyWiper keyWiper{key, sizeof(key)};
        if (!deriveKey(pin, file.data() + 1, kSaltBytes, key, sizeof(key))) {
            QLOG("[SecureVault] Key derivation failed during retrieve");
            return false;
        }
        // The nonce sits right after the salt, at offset 17; a wrong PIN derives a different key,
        // the tag check fails and passphrase is left untouched.
        opened = crypto_secretbox_open_easy(plain.data(), file.data() + kBoxOffset, file.size() - kBoxOffset,
                                            file.data() + 1 + kSaltBytes, key) == 0;
    }
    if (!opened) return false;

    // The old contents go first, so no copy of them outlives a reallocation.
    wipeText(passphrase);
    passphrase.assign(reinterpret_cast<const char*>(plain.data()), plain.size());
    return true;
}

bool SecureVault::remove() {
    const std::string path = vaultPath();
    struct stat st{};
    // No file at the path means nothing to remove, reported as success.
    if (::lstat(path.c_str(), &st) != 0) return true;

    // Zero the blocks the file owns now: truncating first would hand them back
    // to the filesystem still holding the old bytes. A link is not followed.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        // The file type is checked again through the descriptor because the path may have changed
        // between lstat and open; zeroing covers the size seen after opening.
        Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        struct stat opened{};
        if (fd.get() >= 0 && ::fstat(fd.get(), &opened) == 0 && S_ISREG(opened.st_mode)) {
            if (writeZeros(fd.get(), static_cast<std::uint64_t>(opened.st_size))) (void)::fsync(fd.get());
        }
    }
    // Runs whether or not zeroing worked; the result says only whether the name was removed.
    return ::unlink(path.c_str()) == 0;
}

bool SecureVault::changePin(const std::string& oldPin, const std::string& newPin) {
    std::string passphrase;
    if (!retrieve(oldPin, passphrase)) return false;
    // The recovered passphrase is wiped on both outcomes of the store.
    const bool stored = store(newPin, passphrase);
    wipeText(passphrase);
    return stored;
}

void SecureVault::secureZero(void* data, std::size_t length) {
    // Null or zero length does nothing; sodium_memzero is used because the compiler may drop a
    // plain memset on a buffer that is about to die.
    if (data && length > 0) sodium_memzero(data, length);
}

}  // namespace quorvex
