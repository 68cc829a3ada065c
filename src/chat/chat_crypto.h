#pragma once
// Chat keys and message encryption. A wallet's chat identity is an X25519
// key pair derived from the wallet's secret, so the same wallet always gets
// the same identity. One message is sealed for one peer with key-exchange
// session keys and a secretstream that carries it as a single final chunk.
//
// Nothing here throws or logs; every failure is the returned state. Secrets
// (seeds, session keys, stream states, decrypted buffers) are wiped on every
// path.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quorvex::chat {

inline constexpr std::size_t kChatKeyBytes = 32;
inline constexpr std::size_t kChatKeyPairBytes = 2 * kChatKeyBytes;
inline constexpr std::size_t kStreamHeaderBytes = 24;
// What one final secretstream chunk adds to its plaintext.
inline constexpr std::size_t kCiphertextOverhead = 17;

// The BLAKE2b key that turns a wallet secret into the key-exchange seed.
// Every identity ever derived depends on it: never change it.
inline constexpr std::string_view kIdentityLabel = "VelmoraChat identity seed v1";
static_assert(kIdentityLabel.size() == 28);

enum class ChatIdentityState : int { Ready = 0, FeatureDisabled = 1, SecretUnavailable = 2, DerivationFailed = 3 };
const char* chatIdentityStateName(ChatIdentityState state);

struct ChatIdentityResult {
    ChatIdentityState state = ChatIdentityState::DerivationFailed;
    std::string publicKeyHex;  // 64 lower-case digits; empty unless Ready
    const char* stateName = "DerivationFailed";
};

enum class ChatCryptoError : int {
    Ok = 0,
    SodiumInitFailed = 1,
    BadPeerKey = 2,
    BadHeaderHex = 3,
    BadCiphertextHex = 4,
    CiphertextTooShort = 5,
    SessionKeyFailed = 6,
    EncryptFailed = 7,
    DecryptFailed = 8,
};
const char* chatCryptoErrorName(ChatCryptoError error);

// Public key, then secret key.
using ChatKeyPair = std::array<unsigned char, kChatKeyPairBytes>;

// The chat key pair. The secret key never leaves it except into libsodium.
class ChatIdentity {
public:
    ChatIdentity() = default;
    ~ChatIdentity() { wipe(); }
    ChatIdentity(const ChatIdentity&) = delete;
    ChatIdentity& operator=(const ChatIdentity&) = delete;

    // Copies both keys out of a derived key pair and marks the identity ready.
    void setKeys(std::span<const unsigned char, kChatKeyPairBytes> keyPair);
    // Wipes both keys and clears ready.
    void reset();
    // Wipes both keys; ready stays as it was.
    void wipe();

    std::array<unsigned char, kChatKeyBytes> publicKey{};
    std::array<unsigned char, kChatKeyBytes> secretKey{};
    bool ready = false;
};

// Derives the key pair from the secret's bytes into keyPair (public key,
// then secret key) when the result is Ready; on failure nothing usable is
// left in it.
ChatIdentityResult deriveChatIdentity(std::string_view secret, std::span<unsigned char, kChatKeyPairBytes> keyPair,
                                      bool enabled);

// Seals plaintext for the peer: the sender always takes the server role.
// The outputs are lower-case hex and are written only on Ok.
ChatCryptoError encryptChatMessage(const ChatIdentity& identity, std::string_view peerKeyHex,
                                   std::string_view plaintext, std::string& streamHeaderHex,
                                   std::string& ciphertextHex);
// Opens a message from the peer: the recipient always takes the client role.
// Hex of either case is read; plaintext is replaced only on Ok.
ChatCryptoError decryptChatMessage(const ChatIdentity& identity, std::string_view peerKeyHex,
                                   std::string_view streamHeaderHex, std::string_view ciphertextHex,
                                   std::string& plaintext);

// 64 lower-case hexadecimal digits.
std::string keyToHex(std::span<const unsigned char, kChatKeyBytes> key);

// Hex of either case, nothing else, decoding to exactly out.size() bytes.
bool decodeHexExact(std::string_view hex, std::span<unsigned char> out);

// Overwrites a text's whole buffer and empties it.
void wipeText(std::string& text) noexcept;

}  // namespace quorvex::chat
