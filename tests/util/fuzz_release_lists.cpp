// libFuzzer entry: any byte string is a release server's answer or a
// release's notes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updates/release_list.h"

// Each parser reads the same bytes; __builtin_trap turns a broken invariant into a crash the
// fuzzer records, and results cast to void are checked only for crashing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvex::util;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const Release& r : parseReleaseList(text)) {
        if (!r.valid || r.tagName.empty()) __builtin_trap();
        (void)pickPlatformAsset(r, daemonPlatformTag());
        if (!r.assets.empty()) (void)findSignatureAsset(r, r.assets.front());
    }
    const Release one = parseReleaseJson(text);
    // A single parse must be valid exactly when its tag name is non-empty; a mismatch either way
    // traps.
    if (one.valid == one.tagName.empty()) __builtin_trap();
    for (const auto& [name, digest] : parseChecksumList(text)) {
        if (digest.size() != 64 || name.empty()) __builtin_trap();
    }
    // Daemon checksum entries also need a name of at least four characters.
    for (const auto& [name, digest] : parseDaemonChecksumList(text)) {
        if (digest.size() != 64 || name.size() < 4) __builtin_trap();
    }
    (void)normalizeVersion(text);
    return 0;
}
