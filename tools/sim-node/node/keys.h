#pragma once
// The simulated node's own keys and their texts. The shapes match what the
// wallet checks (Base58Check with a 21-byte payload, "zs" Bech32 of 43 bytes,
// "secret-extended-key-main" spending keys, "zivks" viewing keys, WIF with 0x80);
// the mathematics behind them is a hash chain, not real elliptic curves.
#include "common/util.h"

#include <string>
#include <vector>

namespace quorvex::simnode {

constexpr uint8_t kTaddrVersion = 0x3c;
constexpr size_t kSaplingKeySize = 169;

struct TransparentKey {
    Bytes priv; // 32 bytes
    Bytes pub;  // 33 bytes
    std::string address;
};

struct SaplingKey {
    Bytes spending; // 169-byte extended spending key
    Bytes ivk;      // 32-byte incoming viewing key
    std::string address;
};

TransparentKey transparentFromPrivate(const Bytes& priv);
std::string transparentAddressFromPub(const Bytes& pub);
TransparentKey newTransparentKey();
std::string encodeWif(const Bytes& priv);
bool decodeWif(const std::string& wif, Bytes& priv);

SaplingKey saplingFromSpending(const Bytes& spending);
SaplingKey newSaplingKey();
// Derives the extended spending key from a 32-byte seed.
Bytes saplingSpendingFromSeed(const Bytes& seed32);
std::string saplingAddressFromIvk(const Bytes& ivk);
std::string encodeSpendingKey(const Bytes& spending);
bool decodeSpendingKey(const std::string& text, Bytes& spending);
std::string encodeViewingKey(const Bytes& ivk);
bool decodeViewingKey(const std::string& text, Bytes& ivk);

bool isTransparentAddress(const std::string& a);
bool isSaplingAddress(const std::string& a);

// Seed phrases: 24 words of the simulator's own 2048-word list (256 bits + an 8-bit check).
std::string newMnemonic();
bool mnemonicValid(const std::string& phrase);
Bytes seedFromMnemonic(const std::string& phrase);
// Keys of a seed wallet: the i-th of each kind.
Bytes hdTransparentPrivate(const Bytes& seed, uint32_t i);
Bytes hdSaplingSpending(const Bytes& seed, uint32_t i);

} // namespace quorvex::simnode
