#include "util/seed_phrase.h"

#include <sodium.h>

namespace quorvex::util {

namespace {

// Removed outright, in this order.
constexpr std::string_view kRemoved[] = {
    "\xE2\x80\x8B", // zero width space
    "\xE2\x80\x8C", // zero width non-joiner
    "\xE2\x80\x8D", // zero width joiner
    "\xEF\xBB\xBF", // byte-order mark
};

// Each becomes one ASCII space, in this order.
constexpr std::string_view kSpaces[] = {
    "\xC2\xA0",     "\xC2\x85",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// The "C" locale's whitespace; no byte of 0x80 or above counts.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The working copies hold the phrase: zeroed, spare room included, before
// their storage goes (the caller may run this every frame).
void wipe(std::string& t) {
    t.resize(t.capacity());
    sodium_memzero(t.data(), t.size());
    t.clear();
}

} // namespace

std::string normalizeSeedPhrase(std::string_view text) {
    std::string s(text);
    for (std::string_view seq : kRemoved) {
        std::size_t pos = 0;
        while ((pos = s.find(seq, pos)) != std::string::npos) s.erase(pos, seq.size());
    }
    // No sequence starts with a space, so one left-to-right pass replaces
    // exactly what a search resuming behind each inserted space would.
    for (std::string_view seq : kSpaces) {
        if (s.find(seq) == std::string::npos) continue;
        std::string next;
        next.reserve(s.size());
        std::size_t from = 0, pos = 0;
        while ((pos = s.find(seq, from)) != std::string::npos) {
            next.append(s, from, pos - from);
            next.push_back(' ');
            from = pos + seq.size();
        }
        next.append(s, from, std::string::npos);
        wipe(s);
        s.swap(next);
        wipe(next);
    }
    std::string out;
    out.reserve(s.size());
    bool pending = false;
    for (char c : s) {
        if (isSpace(c)) {
            if (!out.empty()) pending = true;
            continue;
        }
        if (pending) out.push_back(' ');
        pending = false;
        out.push_back(c);
    }
    wipe(s);
    return out;
}

int countSeedWords(std::string_view text) {
    int words = 0;
    bool prevSpace = true;
    for (char c : text) {
        const bool space = isSpace(c);
        if (!space && prevSpace) ++words;
        prevSpace = space;
    }
    return words;
}

bool isValidSeedWordCount(int count) { return count == 24; }

} // namespace quorvex::util
