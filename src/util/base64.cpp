/*
 * Converts bytes to and from the standard Base64 alphabet. Encoding packs each three bytes into
 * four six-bit indexes and pads the tail with '='. Decoding maps characters back through valueOf,
 * emits three bytes per group of four, and stops at the first character it does not know.
 */
#include "util/base64.h"

namespace quorvex::util {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for '=' as well, which is how padding ends decoding.
int valueOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string base64Encode(const std::uint8_t* data, std::size_t length) {
    std::string out;
    // Four output characters for each started three-byte group, e.g. 4 bytes reserve 8.
    out.reserve(4 * ((length + 2) / 3));
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned x = data[i], y = data[i + 1], z = data[i + 2];
        out.push_back(kAlphabet[x >> 2]);
        out.push_back(kAlphabet[((x & 3) << 4) | (y >> 4)]);
        out.push_back(kAlphabet[((y & 15) << 2) | (z >> 6)]);
        out.push_back(kAlphabet[z & 63]);
    }
    const std::size_t rest = length - i;
    // A one-byte tail, e.g. "M" (0x4D), gives "TQ==": 0x4D >> 2 is 19, and its low two bits
    // shifted up by four give 16.
    if (rest == 1) {
        const unsigned x = data[i];
        out.push_back(kAlphabet[x >> 2]);
        out.push_back(kAlphabet[(x & 3) << 4]);
        out.append("==");
    } else if (rest == 2) {
        const unsigned x = data[i], y = data[i + 1];
        out.push_back(kAlphabet[x >> 2]);
        out.push_back(kAlphabet[((x & 3) << 4) | (y >> 4)]);
        out.push_back(kAlphabet[(y & 15) << 2]);
        out.push_back('=');
    }
    return out;
}

std::string base64Encode(std::string_view bytes) {
    return base64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> base64Decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned group[4] = {0, 0, 0, 0};
    int count = 0;
    for (char ch : text) {
        const int v = valueOf(static_cast<unsigned char>(ch));
        if (v < 0) break; // '=' and anything foreign end the text
        group[count++] = static_cast<unsigned>(v);
        if (count == 4) {
            // The uint8_t cast drops any bits shifted above the low eight.
            out.push_back(static_cast<std::uint8_t>((group[0] << 2) | (group[1] >> 4)));
            out.push_back(static_cast<std::uint8_t>(((group[1] & 15) << 4) | (group[2] >> 2)));
            out.push_back(static_cast<std::uint8_t>(((group[2] & 3) << 6) | group[3]));
            count = 0;
        }
    }
    // A two-character tail yields one byte and a three-character tail yields two; a single
    // leftover character has too few bits and is dropped. e.g. "TQ" decodes to 0x4D.
    if (count >= 2) out.push_back(static_cast<std::uint8_t>((group[0] << 2) | (group[1] >> 4)));
    if (count == 3) out.push_back(static_cast<std::uint8_t>(((group[1] & 15) << 4) | (group[2] >> 2)));
    return out;
}

} // namespace quorvex::util
