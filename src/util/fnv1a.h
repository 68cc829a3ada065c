#pragma once
// The program's one 64-bit FNV-1a. Its start value is not the usual offset
// basis, so values are comparable only with other values of this function
// (clipboard checks, vault file names).
#include <cstdint>
#include <string_view>

namespace quorvex::util {

inline constexpr std::uint64_t kFnv1aStart = 0x14650fb0739d0383ULL;
inline constexpr std::uint64_t kFnv1aPrime = 0x100000001b3ULL;

constexpr std::uint64_t fnv1a64(std::string_view text) {
    std::uint64_t h = kFnv1aStart;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= kFnv1aPrime;
    }
    return h;
}

}  // namespace quorvex::util
