#include "wallet/wallet_file_probe.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <string_view>
#include <vector>

namespace quorvex::wallet {

namespace {

constexpr std::uint32_t kBtreeMagic = 0x00053162;
constexpr std::size_t kHeadBytes = 16;
constexpr std::size_t kMagicOffset = 12;
constexpr std::uint64_t kChunk = 0x100000; // 1 MiB
// One byte short of the longest pattern, so a pattern across a chunk border is still whole in one window.
constexpr std::size_t kCarry = 8;

enum Group { Encrypted, HdSeed, ShieldedKeys };

struct Pattern {
    std::string_view bytes; // the name's length byte, then the name
    Group group;
};

// Tried in this order; a group's flag, once set, ends the search for the rest of it.
constexpr Pattern kPatterns[] = {
    {"\x04mkey", Encrypted},      {"\x06hdseed", HdSeed},         {"\x07" "chdseed", HdSeed},
    {"\x07hdchain", HdSeed},      {"\x04zkey", ShieldedKeys},     {"\x05" "czkey", ShieldedKeys},
    {"\x07sapzkey", ShieldedKeys}, {"\x08" "csapzkey", ShieldedKeys},
};

bool& flagOf(WalletFileProbe& probe, Group g) {
    switch (g) {
    case Encrypted: return probe.encrypted;
    case HdSeed: return probe.hasHdSeed;
    default: return probe.hasShieldedKeys;
    }
}

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t swapped(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

} // namespace

WalletFileProbe probeWalletFile(const std::string& path, std::uint64_t maxBytes) {
    WalletFileProbe probe;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return probe;
        unsigned char head[kHeadBytes];
        in.read(reinterpret_cast<char*>(head), kHeadBytes);
        if (std::size_t(in.gcount()) < kHeadBytes) return probe;
        std::uint32_t magic = le32(head + kMagicOffset);
        if (magic != kBtreeMagic && swapped(magic) != kBtreeMagic) return probe;
        probe.isBerkeleyDb = true;

        in.clear();
        in.seekg(0);
        // The file ended exactly where the scan stopped.
        auto atEnd = [&] { return in.good() && in.peek() == std::ifstream::traits_type::eof(); };
        if (maxBytes == 0) {
            probe.complete = atEnd();
            return probe;
        }

        // The carry sits right before each new chunk, so the window is one run of bytes.
        std::vector<char> buffer(kCarry + kChunk);
        char* const chunk = buffer.data() + kCarry;
        std::size_t carry = 0;
        for (;;) {
            std::uint64_t want = std::min(maxBytes - probe.bytesScanned, kChunk);
            in.read(chunk, std::streamsize(want));
            std::size_t got = std::size_t(in.gcount());
            if (got == 0) {
                probe.complete = true;
                break;
            }
            probe.bytesScanned += got;
            const char* window = chunk - carry;
            const std::size_t length = carry + got;
            for (const Pattern& p : kPatterns) {
                bool& flag = flagOf(probe, p.group);
                if (!flag && ::memmem(window, length, p.bytes.data(), p.bytes.size())) flag = true;
            }
            if (probe.encrypted && probe.hasHdSeed && probe.hasShieldedKeys) {
                probe.complete = true;
                break;
            }
            carry = std::min(length, kCarry);
            std::memmove(chunk - carry, window + length - carry, carry);
            if (got < want) {
                probe.complete = true;
                break;
            }
            if (probe.bytesScanned >= maxBytes) {
                probe.complete = atEnd();
                break;
            }
        }
    } catch (const std::exception&) {
        // The flags found so far stand.
    }
    return probe;
}

} // namespace quorvex::wallet
