/*
 * Helpers shared by the wallet's RPC methods: amount parsing into integer units and conversion
 * back to coins, the fixed-size memo encoding and its reading back as text, and the parsing of
 * operation id lists. Memos travel as hex of exactly 512 bytes; memoHex builds them, while
 * memoText and addMemo read them back.
 */
#pragma once
// Amount and memo rules shared by the wallet's methods.
#include "node/node.h"

#include <cmath>
#include <string>

namespace quorvex::simnode {

// The fee in integer units, the same units parseAmount returns.
constexpr int64_t kDefaultFee = 10000;

inline double coins(int64_t t) { return amountToDouble(t); }

// An amount given as a JSON number (exponent form too) or as a decimal string.
inline int64_t parseAmount(const json& v, const char* what) {
    if (v.is_number()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || d < 0 || d > 21e6) throw RpcError(RPC_TYPE_ERROR, "Amount out of range");
        // Rounds to the nearest unit: 0.1 gives 10000000.
        return std::llround(d * 1e8);
    }
    if (v.is_string()) {
        std::string s = trim(v.get<std::string>());
        if (!s.empty() && s[0] == '-') throw RpcError(RPC_TYPE_ERROR, "Amount out of range");
        size_t dot = s.find('.');
        std::string ip = s.substr(0, dot), fp = dot == std::string::npos ? "" : s.substr(dot + 1);
        // The string may have up to 8 integer and 8 fraction digits, no sign and at most one dot;
        // "1." passes, and ".5" fails for its empty integer part.
        bool ok = !ip.empty() && ip.size() <= 8 && fp.size() <= 8 &&
                  ip.find_first_not_of("0123456789") == std::string::npos &&
                  fp.find_first_not_of("0123456789") == std::string::npos;
        if (!ok) throw RpcError(RPC_TYPE_ERROR, "Invalid amount");
        // The fraction is padded to 8 digits, so "1.5" gives one kCoin plus 50000000.
        fp.resize(8, '0');
        return std::stoll(ip) * kCoin + std::stoll(fp);
    }
    throw RpcError(RPC_TYPE_ERROR, std::string("Invalid ") + what);
}

inline const std::string& noMemoHex() {
    // 512 bytes as 1024 hex characters: the byte 0xf6 followed by zeros.
    static const std::string s = "f6" + std::string(1022, '0');
    return s;
}

// "utf8:<text>" or hex; at most 512 bytes; returns the 512-byte memo as hex.
inline std::string memoHex(const std::string& memo) {
    if (memo.empty()) return noMemoHex();
    Bytes bytes;
    if (startsWith(memo, "utf8:")) {
        std::string t = memo.substr(5);
        bytes.assign(t.begin(), t.end());
    } else if (!hexDecode(memo, bytes)) {
        throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, expected memo data in hexadecimal format.");
    }
    if (bytes.size() > 512)
        throw RpcError(RPC_INVALID_PARAMETER, "Invalid parameter, memo is longer than the maximum allowed 512 bytes.");
    // Shorter memos are padded with zero bytes up to 512.
    bytes.resize(512, 0);
    return hexEncode(bytes);
}

inline bool validUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        // The lead byte gives the continuation count: in é (C3 A9), 0xC3 has 110 as its high bits,
        // so exactly one continuation byte starting with bits 10 must follow.
        if (c < 0x80) n = 0;
        else if ((c >> 5) == 6) n = 1;
        else if ((c >> 4) == 14) n = 2;
        else if ((c >> 3) == 30) n = 3;
        else return false;
        // A sequence cut off by the end of the string fails.
        if (i + n >= s.size() && n > 0) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

// The memo as text, when it is text.
inline bool memoText(const std::string& hex, std::string& out) {
    Bytes b;
    // A first byte of 0xf5 or higher is not text, which covers the no-memo value; trailing zero
    // padding is stripped before the UTF-8 check.
    if (!hexDecode(hex, b) || b.empty() || b[0] >= 0xf5) return false;
    while (!b.empty() && b.back() == 0) b.pop_back();
    out.assign(b.begin(), b.end());
    return validUtf8(out);
}

inline void addMemo(json& j, const std::string& hex) {
    // Empty hex is shown as the no-memo value; memoStr is added only when the memo reads as text.
    j["memo"] = hex.empty() ? noMemoHex() : hex;
    std::string text;
    if (memoText(j["memo"].get<std::string>(), text)) j["memoStr"] = text;
}

// Operation ids given flat ([a, b]) or nested ([[a, b]]).
inline json parseIds(const json& p) {
    // Non-string entries are ignored, and a non-array p gives an empty list, which the callers
    // treat as all operations.
    json ids = json::array();
    if (!p.is_array()) return ids;
    for (auto& v : p) {
        if (v.is_string()) ids.push_back(v);
        else if (v.is_array())
            for (auto& x : v)
                if (x.is_string()) ids.push_back(x);
    }
    return ids;
}

} // namespace quorvex::simnode
