// Chat keys and message encryption: identities, the round trip between two
// wallets, every refusal, and the fixed values no release may change.
#include "chat/chat_crypto.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace quorvex::chat {
namespace {

// A fixed test secret. The known-answer key below is pinned to this exact text, so changing it
// breaks that test.
constexpr const char* kSecretA = "abandon ability able about above absent absorb abstract absurd abuse access accident";

// A derived identity together with the hex public key that other wallets address it by.
struct Wallet {
    std::unique_ptr<ChatIdentity> identity = std::make_unique<ChatIdentity>();
    std::string publicHex;
};

// Derivation must reach Ready; the resulting keys are loaded into the identity. publicHex is taken
// from the derivation result, so peers are addressed by exactly the text the library reports.
Wallet derive(const std::string& secret) {
    Wallet w;
    ChatKeyPair pair{};
    const ChatIdentityResult r = deriveChatIdentity(secret, pair, true);
    EXPECT_EQ(r.state, ChatIdentityState::Ready) << secret;
    w.identity->setKeys(pair);
    w.publicHex = r.publicKeyHex;
    return w;
}

// Upper-cases hex, to check that keys, headers and ciphertexts are read regardless of case.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// sodium_bin2hex writes 2n digits plus a terminating NUL, so the buffer has one extra byte.
// pop_back drops it, leaving exactly 2n lower-case digits.
std::string hexOf(const unsigned char* data, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}

TEST(ChatCrypto, KnownAnswerPinsTheIdentityLabel) {
    // Computed outside this code: BLAKE2b-256 keyed with the label, then
    // crypto_kx_seed_keypair. A changed label gives another key at once.
    ChatKeyPair pair{};
    // The pair starts with the public key: its first kChatKeyBytes bytes, hex-encoded, equal the
    // key the result reports.
    const ChatIdentityResult r = deriveChatIdentity(kSecretA, pair, true);
    ASSERT_EQ(r.state, ChatIdentityState::Ready);
    EXPECT_EQ(r.publicKeyHex, "17141bd4b0520e4392fff0dc4f3769df65eb32af2bdd8540c5497f6ab021c754");
    EXPECT_STREQ(r.stateName, "Ready");
    EXPECT_EQ(hexOf(pair.data(), kChatKeyBytes), r.publicKeyHex);
    // The label itself is asserted here as well, so changing it fails both this check and the
    // known answer.
    EXPECT_EQ(kIdentityLabel, "VelmoraChat identity seed v1");
}

TEST(ChatCrypto, DerivationStates) {
    ChatKeyPair pair{};
    ChatKeyPair zero{};
    // With the feature off, nothing is derived: the pair stays all zero and no hex is returned. An
    // empty secret gives SecretUnavailable with an empty key.
    const ChatIdentityResult off = deriveChatIdentity(kSecretA, pair, false);
    EXPECT_EQ(off.state, ChatIdentityState::FeatureDisabled);
    EXPECT_TRUE(off.publicKeyHex.empty());
    EXPECT_EQ(pair, zero);  // no key written
    EXPECT_EQ(deriveChatIdentity("", pair, true).state, ChatIdentityState::SecretUnavailable);
    EXPECT_EQ(deriveChatIdentity("", pair, true).publicKeyHex, "");

    // Derivation is deterministic per secret, and distinct secrets give distinct keys.
    EXPECT_EQ(derive(kSecretA).publicHex, derive(kSecretA).publicHex);
    EXPECT_NE(derive(kSecretA).publicHex, derive("another wallet").publicHex);
}

// Values outside each enum map to "Unknown": 4 for the identity state, and both −1 and 9 for the
// error.
TEST(ChatCrypto, NamesOutsideTheRangeAreUnknown) {
    EXPECT_STREQ(chatIdentityStateName(ChatIdentityState::DerivationFailed), "DerivationFailed");
    EXPECT_STREQ(chatIdentityStateName(static_cast<ChatIdentityState>(4)), "Unknown");
    EXPECT_STREQ(chatCryptoErrorName(ChatCryptoError::CiphertextTooShort), "CiphertextTooShort");
    EXPECT_STREQ(chatCryptoErrorName(static_cast<ChatCryptoError>(-1)), "Unknown");
    EXPECT_STREQ(chatCryptoErrorName(static_cast<ChatCryptoError>(9)), "Unknown");
}

// The header is 48 hex digits, which is the 24-byte secretstream header. The ciphertext is the
// plaintext plus 17 bytes, all hex-encoded. The text here is 13 ASCII bytes plus a 4-byte emoji,
// 17 bytes in all; sealed it is 34 bytes, or 68 digits.
TEST(ChatCrypto, RoundTripBetweenTwoWallets) {
    const Wallet a = derive(kSecretA);
    const Wallet b = derive("second wallet secret");
    std::string header, ciphertext, plain;
    ASSERT_EQ(encryptChatMessage(*a.identity, b.publicHex, "hello from A \xF0\x9F\x91\x8B", header, ciphertext),
              ChatCryptoError::Ok);
    EXPECT_EQ(header.size(), 48u);
    EXPECT_EQ(ciphertext.size(), 2 * (std::string("hello from A \xF0\x9F\x91\x8B").size() + 17));
    const auto lowerHex = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); });
    };
    EXPECT_TRUE(lowerHex(header));
    EXPECT_TRUE(lowerHex(ciphertext));
    ASSERT_EQ(decryptChatMessage(*b.identity, a.publicHex, header, ciphertext, plain), ChatCryptoError::Ok);
    EXPECT_EQ(plain, "hello from A \xF0\x9F\x91\x8B");

    // An empty text is 17 bytes sealed and opens to an empty text.
    ASSERT_EQ(encryptChatMessage(*a.identity, b.publicHex, "", header, ciphertext), ChatCryptoError::Ok);
    EXPECT_EQ(ciphertext.size(), 34u);
    // The output is preset so that a successful decryption has to overwrite it, here with an empty
    // text.
    plain = "stale";
    ASSERT_EQ(decryptChatMessage(*b.identity, a.publicHex, header, ciphertext, plain), ChatCryptoError::Ok);
    EXPECT_EQ(plain, "");
}

// Each refusal leaves the output text as it was. The length cases mark the bounds. 46 header
// digits are rejected. An odd count of 33 ciphertext digits is bad hex. 32 digits, 16 bytes, is
// too short. 34 digits, 17 bytes, passes the length check but fails authentication. Decrypting
// with the sender's own identity also fails.
TEST(ChatCrypto, RefusalsLeaveTheOutputAlone) {
    const Wallet a = derive(kSecretA);
    const Wallet b = derive("second wallet secret");
    const Wallet c = derive("third party");
    std::string header, ciphertext;
    ASSERT_EQ(encryptChatMessage(*a.identity, b.publicHex, "secret words", header, ciphertext), ChatCryptoError::Ok);

    struct Case {
        const char* name;
        const ChatIdentity* reader;
        std::string peer, header, ciphertext;
        ChatCryptoError expected;
    };
    const std::vector<Case> cases = {
        {"63-digit peer key", b.identity.get(), a.publicHex.substr(1), header, ciphertext, ChatCryptoError::BadPeerKey},
        {"peer key not hex", b.identity.get(), "x" + a.publicHex.substr(1), header, ciphertext, ChatCryptoError::BadPeerKey},
        {"46-digit header", b.identity.get(), a.publicHex, header.substr(2), ciphertext, ChatCryptoError::BadHeaderHex},
        {"header with a separator", b.identity.get(), a.publicHex, header.substr(1) + ":", ciphertext,
         ChatCryptoError::BadHeaderHex},
        {"33 digits", b.identity.get(), a.publicHex, header, ciphertext.substr(0, 33), ChatCryptoError::BadCiphertextHex},
        {"empty ciphertext", b.identity.get(), a.publicHex, header, "", ChatCryptoError::BadCiphertextHex},
        {"32 digits", b.identity.get(), a.publicHex, header, ciphertext.substr(0, 32), ChatCryptoError::CiphertextTooShort},
        {"34 unrelated digits", b.identity.get(), a.publicHex, header, std::string(34, 'a'), ChatCryptoError::DecryptFailed},
        {"a third party's key", b.identity.get(), c.publicHex, header, ciphertext, ChatCryptoError::DecryptFailed},
        {"the sender reading its own message", a.identity.get(), b.publicHex, header, ciphertext,
         ChatCryptoError::DecryptFailed},
        {"upper-case hex", b.identity.get(), upper(a.publicHex), upper(header), upper(ciphertext), ChatCryptoError::Ok},
    };
    for (const Case& k : cases) {
        std::string plain = "untouched";
        EXPECT_EQ(decryptChatMessage(*k.reader, k.peer, k.header, k.ciphertext, plain), k.expected) << k.name;
        EXPECT_EQ(plain, k.expected == ChatCryptoError::Ok ? "secret words" : "untouched") << k.name;
    }

    // Encryption applies the same peer-key check as decryption: 63 digits are refused and upper
    // case is accepted.
    std::string h = "h", t = "t";
    EXPECT_EQ(encryptChatMessage(*a.identity, b.publicHex.substr(1), "x", h, t), ChatCryptoError::BadPeerKey);
    EXPECT_EQ(encryptChatMessage(*a.identity, upper(b.publicHex), "x", h, t), ChatCryptoError::Ok);
}

// "hi" sealed by hand from `from` to `to`: with the server role's transmit
// key (what the sender must use) or the client role's, and the given tag.
void sealByHand(const ChatIdentity& from, const ChatIdentity& to, bool serverRole, unsigned char tag,
                std::string& headerHex, std::string& cipherHex) {
    // crypto_kx produces a receive and a transmit key. Only tx is used here, since this helper
    // only seals.
    unsigned char rx[32], tx[32];
    // Both roles take the sender's own key pair and the recipient's public key. They differ only
    // in which of the two derived keys comes back as tx.
    const int made = serverRole ? crypto_kx_server_session_keys(rx, tx, from.publicKey.data(), from.secretKey.data(),
                                                                 to.publicKey.data())
                                : crypto_kx_client_session_keys(rx, tx, from.publicKey.data(), from.secretKey.data(),
                                                                 to.publicKey.data());
    ASSERT_EQ(made, 0);
    crypto_secretstream_xchacha20poly1305_state st;
    unsigned char header[24];
    // init_push writes a fresh header and binds the stream state to tx. The header has to travel
    // with the ciphertext for the recipient to open it.
    crypto_secretstream_xchacha20poly1305_init_push(&st, header, tx);
    // Two plaintext bytes plus the 17 bytes secretstream adds for tag and MAC.
    unsigned char c[2 + 17];
    crypto_secretstream_xchacha20poly1305_push(&st, c, nullptr, reinterpret_cast<const unsigned char*>("hi"), 2,
                                               nullptr, 0, tag);
    headerHex = hexOf(header, sizeof header);
    cipherHex = hexOf(c, sizeof c);
}

// The sender seals with the server role's transmit key, the recipient opens
// with the client role's receive key; sealing with the swapped roles, or in
// a chunk that is not the final one, does not open.
TEST(ChatCrypto, RolesAreFixedByDirectionAndTheChunkIsFinal) {
    const Wallet a = derive(kSecretA);
    const Wallet b = derive("second wallet secret");
    constexpr unsigned char kFinal = crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    std::string header, cipher, plain = "untouched";
    // Sealed under the client role's transmit key, the message does not open for the recipient.
    sealByHand(*a.identity, *b.identity, false, kFinal, header, cipher);
    EXPECT_EQ(decryptChatMessage(*b.identity, a.publicHex, header, cipher, plain), ChatCryptoError::DecryptFailed);
    // Right role but a MESSAGE tag: the recipient accepts only a FINAL chunk, so this is refused
    // as well and the output stays untouched.
    sealByHand(*a.identity, *b.identity, true, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE, header, cipher);
    EXPECT_EQ(decryptChatMessage(*b.identity, a.publicHex, header, cipher, plain), ChatCryptoError::DecryptFailed);
    EXPECT_EQ(plain, "untouched");
    sealByHand(*a.identity, *b.identity, true, kFinal, header, cipher);
    EXPECT_EQ(decryptChatMessage(*b.identity, a.publicHex, header, cipher, plain), ChatCryptoError::Ok);
    EXPECT_EQ(plain, "hi");
}

// wipe clears the secret key but keeps ready set and the public key. reset zeroes both keys and
// clears ready.
TEST(ChatCrypto, ResetWipesTheKeys) {
    Wallet a = derive(kSecretA);
    const std::array<unsigned char, 32> zero{};
    a.identity->wipe();
    EXPECT_TRUE(a.identity->ready);
    EXPECT_EQ(a.identity->secretKey, zero);
    // The identity is derived again because wipe had left the public key in place.
    a = derive(kSecretA);
    a.identity->reset();
    EXPECT_FALSE(a.identity->ready);
    EXPECT_EQ(a.identity->publicKey, zero);
    EXPECT_EQ(a.identity->secretKey, zero);
}

// keyToHex writes 64 lower-case digits. decodeHexExact needs exactly two digits per output byte
// and accepts mixed case; a missing digit, a space or a non-hex character makes it return false.
TEST(ChatCrypto, HexHelpers) {
    const std::array<unsigned char, 32> key{0xAB, 0x01};
    const std::string hex = keyToHex(key);
    EXPECT_EQ(hex.substr(0, 4), "ab01");
    EXPECT_EQ(hex.size(), 64u);
    std::array<unsigned char, 2> out{};
    EXPECT_TRUE(decodeHexExact("aB01", out));
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_FALSE(decodeHexExact("ab0", out));
    EXPECT_FALSE(decodeHexExact("ab 1", out));
    EXPECT_FALSE(decodeHexExact("ab0g", out));
    // The text is long enough to sit outside the small-string buffer. wipeText leaves it empty.
    std::string text = "a secret that is long enough to live on the heap";
    wipeText(text);
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace quorvex::chat
