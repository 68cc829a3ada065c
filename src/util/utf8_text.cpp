/*
 * Checks, repairs, cuts and upper-cases UTF-8 held in byte strings. wellFormedAt is the single
 * test of one character: isValidUtf8 stops at the first failure, repairUtf8 replaces each failing
 * byte, and withoutControlCharacters works on the repaired text. The cut helpers step only over
 * continuation bytes, so they never split a character of valid text. upperCaseText decodes
 * two-byte characters only and changes those that fall in upperOf's ranges.
 */
#include "util/utf8_text.h"

#include <cstring>

namespace quorvex::util {

namespace {

// Length of the well-formed character at text[i], or 0 when the bytes there
// do not start one.
std::size_t wellFormedAt(std::string_view text, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char c = p[i];
    if (c < 0x80) return 1;
    std::size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    // C0 and C1 could only start overlong two-byte forms, and F5..FF start no valid value, so all
    // of these fall to the final else.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) lo = 0xA0;       // overlong
        else if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) lo = 0x90;       // overlong
        else if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // Checked before any continuation byte is read, so a sequence cut short by the end of the text
    // fails instead of reading past it.
    if (n - i < length) return 0;
    if (p[i + 1] < lo || p[i + 1] > hi) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = wellFormedAt(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string repairUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = wellFormedAt(text, i);
        if (length == 0) {
            // Adds one fixed three-byte sequence per failing byte. Only the first byte is skipped
            // before retrying, so E2 82 at the end of the text yields two replacements.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string withoutControlCharacters(std::string_view text) {
    const std::string valid = repairUtf8(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto c = static_cast<unsigned char>(valid[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // U+0080..U+009F, the C1 controls, are C2 80..C2 9F.
        if (c == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
            ++i;
            continue;
        }
        out += valid[i];
    }
    return out;
}

std::size_t utf8TailStart(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return 0;
    std::size_t start = text.size() - maxBytes;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    return start;
}

std::size_t utf8CutLength(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

std::string cutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // The result can be up to three bytes longer than maxBytes because of the appended marker.
    return std::string(text.substr(0, utf8CutLength(text, maxBytes))) + "\xE2\x80\xA6";
}

void copyToBuffer(char* buffer, std::size_t size, std::string_view text) {
    if (!buffer || size == 0) return;
    // One byte is kept back for the terminator, and memmove allows text to overlap buffer.
    const std::size_t n = utf8CutLength(text, size - 1);
    if (n > 0) std::memmove(buffer, text.data(), n);
    buffer[n] = '\0';
}

namespace {

// The capital of a lower-case letter in the ranges above; the letter itself otherwise.
char32_t upperOf(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // In most of this block even values are capitals and odd ones small, so 0x101 becomes
        // 0x100. In the two oddUpper spans it is the other way round, so 0x13A becomes 0x139.
        const bool lower = oddUpper ? (c % 2 == 0) : (c % 2 == 1);
        return lower ? c - 1 : c;
    }
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    // 0x450..0x45F map down by 0x50; for example, 0x451 becomes 0x401.
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // No four-byte form is needed, because every value upperOf returns for a two-byte input
        // stays below 0x800.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string upperCaseText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<char>(upperOf(b0)));
            ++i;
            continue;
        }
        // Two-byte sequences hold every letter that changes; anything else is copied.
        if ((b0 & 0xE0) == 0xC0 && i + 1 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const char32_t c = (static_cast<char32_t>(b0 & 0x1F) << 6) | (b1 & 0x3F);
            // The c >= 0x80 test refuses the overlong C0 and C1 forms, whose bytes are then copied
            // unchanged. Example: C3 A9 decodes to 0xE9, which upper-cases to 0xC9 and is written
            // as C3 89.
            if ((b1 & 0xC0) == 0x80 && c >= 0x80) {
                appendUtf8(out, upperOf(c));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

}  // namespace quorvex::util
