// normalizeSeedPhrase leaves no copy of the phrase in freed memory: the
// first-run restore step runs it every frame over what the user typed. This
// program's allocator looks into every block as it is freed.
#include "util/seed_phrase.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sodium.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr char kMarker[] = "zebracornquill";
std::atomic<bool> g_armed{false};
std::atomic<int> g_leaks{0};

void inspect(void* p) noexcept {
    if (!p || !g_armed.load()) return;
    const std::size_t size = malloc_usable_size(p);
    if (memmem(p, size, kMarker, sizeof kMarker - 1) != nullptr) ++g_leaks;
}

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept {
    inspect(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    inspect(p);
    std::free(p);
}

namespace {

TEST(SeedPhraseWipe, NoWorkingCopyIsFreedUnwiped) {
    // Zero-width characters, a byte-order mark and Unicode spaces take every
    // pass of the normaliser; the text is far longer than a small string.
    std::string typed = "\xEF\xBB\xBF  abandon\xE2\x80\x8B ability\xC2\xA0";
    typed += kMarker;
    typed += "\xE3\x80\x80 able\xE2\x80\x83 about  above\tabsent absorb abstract absurd abuse access accident  ";
    g_armed = true;
    for (int frame = 0; frame < 3; ++frame) {
        std::string normalized = quorvex::util::normalizeSeedPhrase(typed);
        ASSERT_NE(normalized.find(kMarker), std::string::npos);
        // The caller wipes what it was given.
        normalized.resize(normalized.capacity());
        sodium_memzero(normalized.data(), normalized.size());
    }
    g_armed = false;
    EXPECT_EQ(g_leaks.load(), 0);
}

}  // namespace
