#pragma once
// Watches heap blocks and keeps a copy of their bytes as they are freed.
#include <cstddef>

namespace wipe_watch {

constexpr std::size_t kMaxWatched = 4;
constexpr std::size_t kMaxCopy = 65536;  // room for a whole App

// Starts watching length bytes at p under slot; false when out of range.
bool watch(std::size_t slot, const void* p, std::size_t length);
// Whether the block of slot has been freed since watch().
bool freed(std::size_t slot);
// The bytes the block held when it was freed.
const unsigned char* copyOf(std::size_t slot);

} // namespace wipe_watch
