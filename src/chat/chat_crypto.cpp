/*
 * Derives a wallet's chat key pair, and seals or opens single chat messages, with libsodium.
 * deriveChatIdentity hashes the secret under a fixed label into a key-exchange seed and returns
 * the public key as hex; the caller then passes the pair to ChatIdentity::setKeys.
 * encryptChatMessage and decryptChatMessage each decode the peer's hex key, derive session keys in
 * opposite roles so the sender's transmit key equals the recipient's receive key, and run a
 * one-chunk secretstream. Every call initialises libsodium itself, so no set-up order is needed,
 * and all temporary secrets live in SessionSecrets or are wiped before return.
 */
#include "chat/chat_crypto.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace quorvex::chat {

namespace {

using SessionKey = std::array<unsigned char, crypto_kx_SESSIONKEYBYTES>;
using StreamState = crypto_secretstream_xchacha20poly1305_state;

// These checks tie the header's size constants to libsodium's, so a library whose sizes differ
// fails to compile instead of giving mismatched buffers.
static_assert(crypto_kx_PUBLICKEYBYTES == kChatKeyBytes && crypto_kx_SECRETKEYBYTES == kChatKeyBytes);
static_assert(crypto_kx_SEEDBYTES == kChatKeyBytes);
static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == kStreamHeaderBytes);
static_assert(crypto_secretstream_xchacha20poly1305_ABYTES == kCiphertextOverhead);

// The session keys and the stream state of one call, wiped however it ends.
struct SessionSecrets {
    SessionKey rx{};
    SessionKey tx{};
    StreamState state{};
    SessionSecrets() = default;
    // Copies are deleted so no second object holds the secrets outside the wipe in the destructor.
    SessionSecrets(const SessionSecrets&) = delete;
    SessionSecrets& operator=(const SessionSecrets&) = delete;
    // Runs on every return of the calling function, including early error returns, so each path
    // wipes both session keys and the stream state.
    ~SessionSecrets() {
        sodium_memzero(rx.data(), rx.size());
        sodium_memzero(tx.data(), tx.size());
        sodium_memzero(&state, sizeof state);
    }
};

// sodium_bin2hex writes a terminating NUL, so the buffer needs one byte beyond two digits per
// byte; pop_back then drops it, e.g. 32 bytes use a 65-byte buffer and return 64 lower-case
// digits.
std::string toHex(const unsigned char* data, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

// A 32-byte key needs exactly 64 digits; a string of any other length is rejected here as
// BadPeerKey without decoding.
bool decodePeerKey(std::string_view hex, std::array<unsigned char, kChatKeyBytes>& key) {
    return hex.size() == 2 * kChatKeyBytes && decodeHexExact(hex, key);
}

}  // namespace

// A value outside the enum falls through the switch to Unknown.
const char* chatIdentityStateName(ChatIdentityState state) {
    switch (state) {
    case ChatIdentityState::Ready: return "Ready";
    case ChatIdentityState::FeatureDisabled: return "FeatureDisabled";
    case ChatIdentityState::SecretUnavailable: return "SecretUnavailable";
    case ChatIdentityState::DerivationFailed: return "DerivationFailed";
    }
    return "Unknown";
}

const char* chatCryptoErrorName(ChatCryptoError error) {
    switch (error) {
    case ChatCryptoError::Ok: return "Ok";
    case ChatCryptoError::SodiumInitFailed: return "SodiumInitFailed";
    case ChatCryptoError::BadPeerKey: return "BadPeerKey";
    case ChatCryptoError::BadHeaderHex: return "BadHeaderHex";
    case ChatCryptoError::BadCiphertextHex: return "BadCiphertextHex";
    case ChatCryptoError::CiphertextTooShort: return "CiphertextTooShort";
    case ChatCryptoError::SessionKeyFailed: return "SessionKeyFailed";
    case ChatCryptoError::EncryptFailed: return "EncryptFailed";
    case ChatCryptoError::DecryptFailed: return "DecryptFailed";
    }
    return "Unknown";
}

// The span holds the public key in bytes 0 to 31 and the secret key in bytes 32 to 63, the layout
// deriveChatIdentity writes.
void ChatIdentity::setKeys(std::span<const unsigned char, kChatKeyPairBytes> keyPair) {
    std::copy(keyPair.begin(), keyPair.begin() + kChatKeyBytes, publicKey.begin());
    std::copy(keyPair.begin() + kChatKeyBytes, keyPair.end(), secretKey.begin());
    ready = true;
}

// Unlike wipe, also clears ready, so the identity is no longer marked usable.
void ChatIdentity::reset() {
    wipe();
    ready = false;
}

void ChatIdentity::wipe() {
    sodium_memzero(publicKey.data(), publicKey.size());
    sodium_memzero(secretKey.data(), secretKey.size());
}

ChatIdentityResult deriveChatIdentity(std::string_view secret, std::span<unsigned char, kChatKeyPairBytes> keyPair,
                                      bool enabled) {
    const auto result = [](ChatIdentityState state, std::string hex = {}) {
        return ChatIdentityResult{state, std::move(hex), chatIdentityStateName(state)};
    };
    // Disabled is checked before a missing secret, and both are reported before libsodium is
    // touched; sodium_init returns 1 when already initialised, so only a negative value fails.
    if (!enabled) return result(ChatIdentityState::FeatureDisabled);
    if (secret.empty()) return result(ChatIdentityState::SecretUnavailable);
    if (sodium_init() < 0) return result(ChatIdentityState::DerivationFailed);

    // The seed is a 32-byte BLAKE2b hash of the secret keyed by kIdentityLabel, so the same secret
    // always yields the same seed and therefore the same key pair.
    std::array<unsigned char, crypto_kx_SEEDBYTES> seed{};
    const int hashed =
        crypto_generichash(seed.data(), seed.size(), reinterpret_cast<const unsigned char*>(secret.data()),
                           secret.size(), reinterpret_cast<const unsigned char*>(kIdentityLabel.data()),
                           kIdentityLabel.size());
    if (hashed != 0) {
        sodium_memzero(seed.data(), seed.size());
        return result(ChatIdentityState::DerivationFailed);
    }
    unsigned char* pk = keyPair.data();
    unsigned char* sk = keyPair.data() + kChatKeyBytes;
    const int made = crypto_kx_seed_keypair(pk, sk, seed.data());
    // The seed is wiped before the result is checked, so neither outcome leaves a copy of it.
    sodium_memzero(seed.data(), seed.size());
    if (made != 0) {
        // The whole pair is zeroed so no partial key is left for the caller.
        sodium_memzero(keyPair.data(), keyPair.size());
        return result(ChatIdentityState::DerivationFailed);
    }
    return result(ChatIdentityState::Ready, toHex(pk, kChatKeyBytes));
}

ChatCryptoError encryptChatMessage(const ChatIdentity& identity, std::string_view peerKeyHex,
                                   std::string_view plaintext, std::string& streamHeaderHex,
                                   std::string& ciphertextHex) {
    if (sodium_init() < 0) return ChatCryptoError::SodiumInitFailed;
    std::array<unsigned char, kChatKeyBytes> peer{};
    if (!decodePeerKey(peerKeyHex, peer)) return ChatCryptoError::BadPeerKey;

    // Taking the server role here and the client role in decryptChatMessage makes this tx key
    // equal to the recipient's rx key.
    SessionSecrets s;
    if (crypto_kx_server_session_keys(s.rx.data(), s.tx.data(), identity.publicKey.data(), identity.secretKey.data(),
                                      peer.data()) != 0) {
        return ChatCryptoError::SessionKeyFailed;
    }
    std::array<unsigned char, kStreamHeaderBytes> header{};
    // init_push fills header with a fresh random value that the recipient needs to open the
    // stream; it travels as streamHeaderHex.
    if (crypto_secretstream_xchacha20poly1305_init_push(&s.state, header.data(), s.tx.data()) != 0)
        return ChatCryptoError::EncryptFailed;
    // One final chunk adds exactly kCiphertextOverhead bytes, e.g. a 5-byte text gives 22 bytes of
    // ciphertext and 44 hex digits.
    std::vector<unsigned char> ciphertext(plaintext.size() + kCiphertextOverhead);
    unsigned long long written = 0;
    // TAG_FINAL marks this single chunk as the end of the stream; decryptChatMessage accepts no
    // other tag.
    if (crypto_secretstream_xchacha20poly1305_push(&s.state, ciphertext.data(), &written,
                                                   reinterpret_cast<const unsigned char*>(plaintext.data()),
                                                   plaintext.size(), nullptr, 0,
                                                   crypto_secretstream_xchacha20poly1305_TAG_FINAL) != 0 ||
        written != ciphertext.size()) {
        return ChatCryptoError::EncryptFailed;
    }
    // The outputs are assigned only after every step succeeded, so a failure leaves the caller's
    // strings untouched.
    streamHeaderHex = toHex(header.data(), header.size());
    ciphertextHex = toHex(ciphertext.data(), ciphertext.size());
    return ChatCryptoError::Ok;
}

ChatCryptoError decryptChatMessage(const ChatIdentity& identity, std::string_view peerKeyHex,
                                   std::string_view streamHeaderHex, std::string_view ciphertextHex,
                                   std::string& plaintext) {
    if (sodium_init() < 0) return ChatCryptoError::SodiumInitFailed;
    std::array<unsigned char, kChatKeyBytes> peer{};
    if (!decodePeerKey(peerKeyHex, peer)) return ChatCryptoError::BadPeerKey;
    std::array<unsigned char, kStreamHeaderBytes> header{};
    // The stream header must be exactly 48 hex digits.
    if (streamHeaderHex.size() != 2 * kStreamHeaderBytes || !decodeHexExact(streamHeaderHex, header))
        return ChatCryptoError::BadHeaderHex;
    // Empty or odd-length hex is rejected before allocating, since an odd count cannot decode to
    // whole bytes.
    if (ciphertextHex.empty() || ciphertextHex.size() % 2 != 0) return ChatCryptoError::BadCiphertextHex;
    std::vector<unsigned char> ciphertext(ciphertextHex.size() / 2);
    if (!decodeHexExact(ciphertextHex, ciphertext)) return ChatCryptoError::BadCiphertextHex;
    // Fewer than 17 bytes cannot hold the chunk's overhead; exactly 17 bytes decrypt to an empty
    // text.
    if (ciphertext.size() < kCiphertextOverhead) return ChatCryptoError::CiphertextTooShort;

    SessionSecrets s;
    if (crypto_kx_client_session_keys(s.rx.data(), s.tx.data(), identity.publicKey.data(), identity.secretKey.data(),
                                      peer.data()) != 0) {
        return ChatCryptoError::SessionKeyFailed;
    }
    if (crypto_secretstream_xchacha20poly1305_init_pull(&s.state, header.data(), s.rx.data()) != 0)
        return ChatCryptoError::DecryptFailed;
    // The plaintext buffer is sized from the ciphertext, e.g. 22 bytes leave room for 5.
    std::vector<unsigned char> message(ciphertext.size() - kCiphertextOverhead);
    unsigned long long length = 0;
    unsigned char tag = 0;
    const int pulled = crypto_secretstream_xchacha20poly1305_pull(&s.state, message.data(), &length, &tag,
                                                                  ciphertext.data(), ciphertext.size(), nullptr, 0);
    ChatCryptoError outcome = ChatCryptoError::DecryptFailed;
    // Success also requires the final tag, so a chunk pushed with any other tag fails even when it
    // authenticates.
    if (pulled == 0 && tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL && length <= message.size()) {
        // The old contents are wiped and replaced only on success, so a failed decrypt leaves
        // plaintext as it was.
        wipeText(plaintext);
        plaintext.assign(reinterpret_cast<const char*>(message.data()), static_cast<std::size_t>(length));
        outcome = ChatCryptoError::Ok;
    }
    // The decrypted buffer is zeroed on both outcomes; an empty vector is skipped because it has
    // no bytes to clear.
    if (!message.empty()) sodium_memzero(message.data(), message.size());
    return outcome;
}

std::string keyToHex(std::span<const unsigned char, kChatKeyBytes> key) { return toHex(key.data(), key.size()); }

// Two digits are needed per output byte. With no ignore set, sodium_hex2bin stops at the first
// non-hex character, so the end-pointer check rejects input such as a space in the middle, and the
// length check rejects a short decode.
bool decodeHexExact(std::string_view hex, std::span<unsigned char> out) {
    if (hex.size() != 2 * out.size()) return false;
    // An empty output with empty input succeeds without calling libsodium.
    if (out.empty()) return true;
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &length, &end) != 0) return false;
    return length == out.size() && end == hex.data() + hex.size();
}

void wipeText(std::string& text) noexcept {
    // Growing to the capacity never reallocates and reaches the leftovers
    // of earlier, longer contents too.
    text.resize(text.capacity());
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    // clear keeps the now-zeroed buffer allocated for reuse.
    text.clear();
}

}  // namespace quorvex::chat
