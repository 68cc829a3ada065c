// The global allocator of the wipe test: plain malloc/free, plus a copy of a
// watched block taken at the moment it is freed. Kept in its own file so the
// compiler does not reason across the replaced functions.
#include "app_wipe_alloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace wipe_watch {
namespace {

// Fixed storage: the allocator hooks must not allocate.
struct Watched {
    std::atomic<const void*> block{nullptr};
    std::size_t length = 0;
    std::atomic<bool> freed{false};
    unsigned char copy[kMaxCopy];
};
Watched g_watched[kMaxWatched];

void captureIfWatched(void* p) noexcept {
    if (!p) return;
    for (auto& w : g_watched) {
        if (w.block.load() == p) {
            std::memcpy(w.copy, p, w.length);
            w.freed = true;
            w.block = nullptr;
        }
    }
}

} // namespace

bool watch(std::size_t slot, const void* p, std::size_t length) {
    if (slot >= kMaxWatched || length > kMaxCopy) return false;
    g_watched[slot].length = length;
    g_watched[slot].freed = false;
    g_watched[slot].block = p;
    return true;
}

bool freed(std::size_t slot) { return slot < kMaxWatched && g_watched[slot].freed.load(); }

const unsigned char* copyOf(std::size_t slot) { return g_watched[slot].copy; }

} // namespace wipe_watch

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept {
    wipe_watch::captureIfWatched(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    wipe_watch::captureIfWatched(p);
    std::free(p);
}
