#pragma once
// Encoders the tests use to make well-formed addresses of their own.
#include <sodium.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::test {

inline std::string base58Encode(const std::vector<std::uint8_t>& bytes) {
    static const char* kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    std::vector<std::uint8_t> digits; // little-endian base 58
    for (std::uint8_t b : bytes) {
        unsigned carry = b;
        for (auto& d : digits) {
            carry += static_cast<unsigned>(d) << 8;
            d = static_cast<std::uint8_t>(carry % 58);
            carry /= 58;
        }
        while (carry) {
            digits.push_back(static_cast<std::uint8_t>(carry % 58));
            carry /= 58;
        }
    }
    std::string out;
    for (std::uint8_t b : bytes) {
        if (b != 0) break;
        out.push_back('1');
    }
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) out.push_back(kAlphabet[*it]);
    return out;
}

inline std::string base58CheckEncode(std::vector<std::uint8_t> payload) {
    unsigned char h1[32], h2[32];
    crypto_hash_sha256(h1, payload.data(), payload.size());
    crypto_hash_sha256(h2, h1, 32);
    payload.insert(payload.end(), h2, h2 + 4);
    return base58Encode(payload);
}

inline std::uint32_t bech32Polymod(const std::vector<std::uint8_t>& v) {
    static const std::uint32_t gen[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    std::uint32_t chk = 1;
    for (auto x : v) {
        std::uint32_t top = chk >> 25;
        chk = ((chk & 0x1ffffff) << 5) ^ x;
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1) chk ^= gen[i];
    }
    return chk;
}

// Encodes 5-bit values under hrp; constant 1 gives Bech32, 0x2bc830a3 Bech32m.
inline std::string bech32Encode(const std::string& hrp, const std::vector<std::uint8_t>& data,
                                std::uint32_t constant = 1) {
    static const char* kCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
    std::vector<std::uint8_t> v;
    for (char c : hrp) v.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(c) >> 5));
    v.push_back(0);
    for (char c : hrp) v.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(c) & 31));
    v.insert(v.end(), data.begin(), data.end());
    v.insert(v.end(), 6, 0);
    std::uint32_t mod = bech32Polymod(v) ^ constant;
    std::string out = hrp + "1";
    for (auto d : data) out.push_back(kCharset[d]);
    for (int i = 0; i < 6; ++i) out.push_back(kCharset[(mod >> (5 * (5 - i))) & 31]);
    return out;
}

// A Sapling-sized address: 43 payload bytes as 69 five-bit groups.
inline std::string saplingLike(const std::string& hrp, std::uint8_t seed = 7, std::size_t groups = 69) {
    std::vector<std::uint8_t> data(groups);
    for (std::size_t i = 0; i < groups; ++i) data[i] = static_cast<std::uint8_t>((i * 13 + seed) & 31);
    return bech32Encode(hrp, data);
}

inline std::string transparentLike(std::uint8_t version = 0x1c, std::size_t payloadSize = 21) {
    std::vector<std::uint8_t> payload(payloadSize);
    payload[0] = version;
    for (std::size_t i = 1; i < payloadSize; ++i) payload[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return base58CheckEncode(payload);
}

} // namespace quorvex::test
