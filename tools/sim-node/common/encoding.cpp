/*
 * Implements the Bech32 and Base58Check text encodings. Bech32 encoding regroups bytes into 5-bit
 * values, then appends six checksum symbols computed by polymod over the expanded prefix, the data
 * and six zeros. Decoding checks case, the separator and the alphabet, then requires polymod over
 * the expanded prefix and all symbols to equal 1 before regrouping to bytes without padding.
 * Base58Check appends the first 4 bytes of a double SHA-256 and converts between bases by
 * schoolbook multiply-and-add over a big-endian digit buffer, writing each leading zero byte as
 * '1'.
 */
#include "common/encoding.h"

#include <algorithm>
#include <cstring>

namespace quorvex::simnode {

namespace {

const char* kCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// Keeps a 30-bit remainder starting at 1. The five bits shifted out at each step choose which
// generator constants are XORed back in.
uint32_t polymod(const std::vector<uint8_t>& values) {
    static const uint32_t gen[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    uint32_t chk = 1;
    for (uint8_t v : values) {
        uint8_t top = static_cast<uint8_t>(chk >> 25);
        chk = ((chk & 0x1ffffff) << 5) ^ v;
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1) chk ^= gen[i];
    }
    return chk;
}

// For each character, the high 3 bits come first, then a 0, then the low 5 bits; "a" (0x61) gives
// 3, 0, 1.
std::vector<uint8_t> hrpExpand(const std::string& hrp) {
    std::vector<uint8_t> out;
    for (char c : hrp) out.push_back(static_cast<uint8_t>(c) >> 5);
    out.push_back(0);
    for (char c : hrp) out.push_back(static_cast<uint8_t>(c) & 31);
    return out;
}

// Collects input bits in acc and emits toBits-wide groups, most significant first. For 0xff from 8
// to 5 bits, it emits 31; with padding, the 3 leftover bits 111 become 11100 = 28. Without
// padding, leftover bits must be fewer than fromBits and all zero.
bool convertBits(const std::vector<uint8_t>& in, int fromBits, int toBits, bool pad, std::vector<uint8_t>& out) {
    uint32_t acc = 0;
    int bits = 0;
    const uint32_t maxv = (1u << toBits) - 1;
    for (uint8_t v : in) {
        // Rejects any input value wider than fromBits.
        if (v >> fromBits) return false;
        acc = (acc << fromBits) | v;
        bits += fromBits;
        while (bits >= toBits) {
            bits -= toBits;
            out.push_back(static_cast<uint8_t>((acc >> bits) & maxv));
        }
    }
    if (pad) {
        if (bits) out.push_back(static_cast<uint8_t>((acc << (toBits - bits)) & maxv));
    } else if (bits >= fromBits || ((acc << (toBits - bits)) & maxv)) {
        return false;
    }
    return true;
}

const char* kB58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

} // namespace

std::string bech32Encode(const std::string& hrp, const Bytes& data) {
    std::vector<uint8_t> five;
    // The result is not checked; bytes always fit in 8 bits.
    convertBits(data, 8, 5, true, five);
    std::vector<uint8_t> values = hrpExpand(hrp);
    values.insert(values.end(), five.begin(), five.end());
    // The six zeros stand in for the checksum positions, and the XOR with 1 is the Bech32
    // constant, so a valid string later gives polymod 1.
    values.insert(values.end(), 6, 0);
    uint32_t mod = polymod(values) ^ 1;
    std::string out = hrp + "1";
    for (uint8_t v : five) out.push_back(kCharset[v]);
    // The 30 checksum bits go out 5 at a time, highest group first.
    for (int i = 0; i < 6; ++i) out.push_back(kCharset[(mod >> (5 * (5 - i))) & 31]);
    return out;
}

bool bech32Decode(const std::string& text, std::string& hrp, Bytes& data) {
    bool lower = false, upper = false;
    for (char c : text) {
        // Only printable ASCII from 33 to 126 is allowed, and a mix of upper and lower case is
        // refused.
        if (c < 33 || c > 126) return false;
        if (c >= 'a' && c <= 'z') lower = true;
        if (c >= 'A' && c <= 'Z') upper = true;
    }
    if (lower && upper) return false;
    std::string s = toLower(text);
    size_t pos = s.rfind('1');
    // The last '1' is the separator, since '1' is not in the data alphabet. The prefix needs at
    // least one character, and at least six checksum characters must follow.
    if (pos == std::string::npos || pos < 1 || pos + 7 > s.size()) return false;
    hrp = s.substr(0, pos);
    std::vector<uint8_t> values;
    for (size_t i = pos + 1; i < s.size(); ++i) {
        const char* p = std::strchr(kCharset, s[i]);
        // strchr matches the terminator when searching for '\0', so !*p rejects that as well as a
        // character not found.
        if (!p || !*p) return false;
        values.push_back(static_cast<uint8_t>(p - kCharset));
    }
    std::vector<uint8_t> check = hrpExpand(hrp);
    check.insert(check.end(), values.begin(), values.end());
    if (polymod(check) != 1) return false;
    // Drops the six checksum symbols before regrouping.
    values.resize(values.size() - 6);
    data.clear();
    return convertBits(values, 5, 8, false, data);
}

std::string base58CheckEncode(const Bytes& payload) {
    Bytes full = payload;
    Bytes chk = sha256d(payload);
    full.insert(full.end(), chk.begin(), chk.begin() + 4);
    size_t zeros = 0;
    while (zeros < full.size() && full[zeros] == 0) ++zeros;
    // 138/100 is a little above log(256)/log(58), so the buffer holds every base-58 digit; digits
    // fill it from the end.
    std::vector<uint8_t> b58((full.size() - zeros) * 138 / 100 + 1, 0);
    size_t length = 0;
    for (size_t i = zeros; i < full.size(); ++i) {
        int carry = full[i];
        size_t j = 0;
        // Multiplies the number so far by 256 and adds the byte, walking from the least
        // significant digit; length counts the digits in use.
        for (auto it = b58.rbegin(); (carry != 0 || j < length) && it != b58.rend(); ++it, ++j) {
            carry += 256 * (*it);
            *it = static_cast<uint8_t>(carry % 58);
            carry /= 58;
        }
        length = j;
    }
    auto it = b58.begin() + static_cast<long>(b58.size() - length);
    while (it != b58.end() && *it == 0) ++it;
    std::string out(zeros, '1');
    for (; it != b58.end(); ++it) out.push_back(kB58[*it]);
    return out;
}

bool base58CheckDecode(const std::string& text, Bytes& payload) {
    size_t zeros = 0;
    while (zeros < text.size() && text[zeros] == '1') ++zeros;
    // 733/1000 is a little above log(58)/log(256), enough bytes for the decoded value.
    std::vector<uint8_t> b256(text.size() * 733 / 1000 + 1, 0);
    size_t length = 0;
    for (size_t i = zeros; i < text.size(); ++i) {
        const char* p = std::strchr(kB58, text[i]);
        // Rejects characters outside the alphabet, including '\0', which strchr would match as the
        // terminator.
        if (!p || !*p) return false;
        int carry = static_cast<int>(p - kB58);
        size_t j = 0;
        for (auto it = b256.rbegin(); (carry != 0 || j < length) && it != b256.rend(); ++it, ++j) {
            carry += 58 * (*it);
            *it = static_cast<uint8_t>(carry % 256);
            carry /= 256;
        }
        length = j;
    }
    auto it = b256.begin() + static_cast<long>(b256.size() - length);
    Bytes full(zeros, 0);
    full.insert(full.end(), it, b256.end());
    // Fewer than 4 bytes cannot hold the checksum.
    if (full.size() < 4) return false;
    Bytes body(full.begin(), full.end() - 4);
    Bytes chk = sha256d(body);
    // The last 4 bytes must equal the start of the double SHA-256 of the body; payload is left
    // untouched on any failure.
    if (!std::equal(chk.begin(), chk.begin() + 4, full.end() - 4)) return false;
    payload = body;
    return true;
}

} // namespace quorvex::simnode
