/*
 * Derives the simulator's keys, addresses and seed phrases from BLAKE2b hashes and encodes them in
 * Base58Check and Bech32 shapes. A phrase hashes to a 64-byte seed, the seed plus a kind and an
 * index gives a private or spending key, and that key gives the public values and the address. The
 * same phrase therefore always yields the same keys. Each step hashes with its own personalization
 * text, keeping the outputs of different steps apart.
 */
#include "node/keys.h"

#include "common/encoding.h"

#include <algorithm>
#include <sstream>

namespace quorvex::simnode {

namespace {

// Appends the tag's bytes after a copy of a.
Bytes concat(const Bytes& a, const std::string& tag) {
    Bytes out = a;
    out.insert(out.end(), tag.begin(), tag.end());
    return out;
}

// A fixed list of 2048 pronounceable words: consonant-vowel-consonant-vowel.
const std::vector<std::string>& wordList() {
    // 16 × 4 × 16 × 2 = 2048 words, where the word at index a·128 + b·32 + c·2 + d is c1[a] v1[b]
    // c2[c] v2[d]. Index 0 is "baba" and index 1 is "babo". Every index gives a different word, so
    // wordIndex finds at most one match.
    static const std::vector<std::string> words = [] {
        const char* c1 = "bcdfghjklmnprstv";
        const char* v1 = "aeiu";
        const char* c2 = "bdfgklmnprstvxyz";
        const char* v2 = "ao";
        std::vector<std::string> w;
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 4; ++b)
                for (int c = 0; c < 16; ++c)
                    for (int d = 0; d < 2; ++d) w.push_back({c1[a], v1[b], c2[c], v2[d]});
        return w;
    }();
    return words;
}

// Linear search; an unknown word gives -1.
int wordIndex(const std::string& w) {
    const auto& list = wordList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == w) return static_cast<int>(i);
    return -1;
}

} // namespace

// One version byte plus a 20-byte hash gives the 21-byte payload that isTransparentAddress checks
// for.
std::string transparentAddressFromPub(const Bytes& pub) {
    Bytes payload = {kTaddrVersion};
    Bytes h = blake2b(pub, 20, "QrvxTAdr");
    payload.insert(payload.end(), h.begin(), h.end());
    return base58CheckEncode(payload);
}

TransparentKey transparentFromPrivate(const Bytes& priv) {
    TransparentKey k;
    k.priv = priv;
    k.pub = blake2b(priv, 33, "QrvxTPub");
    // Forces the first byte to 0x02 or 0x03 according to its low bit, the prefix form of a
    // compressed public key.
    k.pub[0] = static_cast<uint8_t>(0x02 | (k.pub[0] & 1));
    k.address = transparentAddressFromPub(k.pub);
    return k;
}

TransparentKey newTransparentKey() { return transparentFromPrivate(randomBytes(32)); }

// The payload is 0x80, then up to 32 key bytes, then 0x01. A shorter key leaves its missing bytes
// as zeros.
std::string encodeWif(const Bytes& priv) {
    Bytes payload(34, 0);
    payload[0] = 0x80;
    std::copy(priv.begin(), priv.begin() + std::min<size_t>(priv.size(), 32), payload.begin() + 1);
    payload[33] = 0x01;
    return base58CheckEncode(payload);
}

// Accepts a 33-byte payload (no trailing flag) or a 34-byte payload (with flag). The flag byte is
// ignored and exactly 32 key bytes are taken.
bool decodeWif(const std::string& wif, Bytes& priv) {
    Bytes payload;
    if (!base58CheckDecode(wif, payload)) return false;
    if (payload.size() != 33 && payload.size() != 34) return false;
    if (payload[0] != 0x80) return false;
    priv.assign(payload.begin() + 1, payload.begin() + 33);
    return true;
}

std::string saplingAddressFromIvk(const Bytes& ivk) {
    return bech32Encode("zs", blake2b(ivk, 43, "QrvxZAdr"));
}

SaplingKey saplingFromSpending(const Bytes& spending) {
    SaplingKey k;
    k.spending = spending;
    k.ivk = blake2b(spending, 32, "QrvxZIvk");
    k.address = saplingAddressFromIvk(k.ivk);
    return k;
}

// Nine zero bytes followed by 32-byte blocks until there are at least 169 bytes: 9 + 5 × 32 = 169,
// so blocks i = 0 to 4 fill it exactly.
Bytes saplingSpendingFromSeed(const Bytes& seed32) {
    // depth, parent tag and child index (9 bytes), then chain code, ask, nsk, ovk and dk.
    Bytes out(9, 0);
    for (int i = 0; out.size() < kSaplingKeySize; ++i) {
        Bytes part = blake2b(concat(seed32, "sk" + std::to_string(i)), 32, "QrvxZExp");
        out.insert(out.end(), part.begin(), part.end());
    }
    out.resize(kSaplingKeySize);
    return out;
}

SaplingKey newSaplingKey() { return saplingFromSpending(saplingSpendingFromSeed(randomBytes(32))); }

std::string encodeSpendingKey(const Bytes& spending) { return bech32Encode("secret-extended-key-main", spending); }

bool decodeSpendingKey(const std::string& text, Bytes& spending) {
    std::string hrp;
    Bytes data;
    if (!bech32Decode(text, hrp, data) || hrp != "secret-extended-key-main" || data.size() != kSaplingKeySize)
        return false;
    spending = data;
    return true;
}

std::string encodeViewingKey(const Bytes& ivk) { return bech32Encode("zivks", ivk); }

bool decodeViewingKey(const std::string& text, Bytes& ivk) {
    std::string hrp;
    Bytes data;
    if (!bech32Decode(text, hrp, data) || hrp != "zivks" || data.size() != 32) return false;
    ivk = data;
    return true;
}

bool isTransparentAddress(const std::string& a) {
    Bytes payload;
    return a.size() >= 26 && a.size() <= 36 && base58CheckDecode(a, payload) && payload.size() == 21;
}

bool isSaplingAddress(const std::string& a) {
    std::string hrp;
    Bytes data;
    return bech32Decode(a, hrp, data) && hrp == "zs" && data.size() == 43;
}

// 32 random bytes plus the first byte of their SHA-256 make 264 bits, which is 24 × 11. Word w
// takes bits 11w to 11w+10, most significant first. Word 0 uses all of byte 0 and the top three
// bits of byte 1.
std::string newMnemonic() {
    Bytes entropy = randomBytes(32);
    Bytes check = sha256(entropy);
    entropy.push_back(check[0]);
    std::string out;
    for (int w = 0; w < 24; ++w) {
        int idx = 0;
        for (int b = 0; b < 11; ++b) {
            int bit = w * 11 + b;
            idx = (idx << 1) | ((entropy[bit / 8] >> (7 - bit % 8)) & 1);
        }
        out += (w ? " " : "") + wordList()[idx];
    }
    return out;
}

// Splits on whitespace and refuses unknown words and any count other than 24. The 33rd rebuilt
// byte must equal the first SHA-256 byte of the first 32.
bool mnemonicValid(const std::string& phrase) {
    std::istringstream in(phrase);
    std::string w;
    Bytes bits(33, 0);
    int n = 0;
    while (in >> w) {
        int idx = wordIndex(w);
        if (idx < 0 || n >= 24) return false;
        for (int b = 0; b < 11; ++b) {
            int bit = n * 11 + b;
            if ((idx >> (10 - b)) & 1) bits[bit / 8] |= static_cast<uint8_t>(1 << (7 - bit % 8));
        }
        ++n;
    }
    if (n != 24) return false;
    Bytes entropy(bits.begin(), bits.begin() + 32);
    return sha256(entropy)[0] == bits[32];
}

// Hashes the phrase exactly as given, so extra spaces that mnemonicValid accepts still lead to a
// different seed.
Bytes seedFromMnemonic(const std::string& phrase) { return blake2b(toBytes(phrase), 64, "QrvxSeed"); }

// The "t/" and "z/" prefixes and separate personalization texts keep the transparent and shielded
// keys at the same index unrelated.
Bytes hdTransparentPrivate(const Bytes& seed, uint32_t i) {
    return blake2b(concat(seed, "t/" + std::to_string(i)), 32, "QrvxHDT_");
}

Bytes hdSaplingSpending(const Bytes& seed, uint32_t i) {
    return saplingSpendingFromSeed(blake2b(concat(seed, "z/" + std::to_string(i)), 32, "QrvxHDZ_"));
}

} // namespace quorvex::simnode
