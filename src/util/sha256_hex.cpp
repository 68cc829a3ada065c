/*
 * Computes SHA-256 with libsodium, either over a file streamed in 64 KiB chunks or over a buffer
 * in memory, and turns the 32-byte digest into lower-case hex through one shared helper; every
 * failure returns an empty string.
 */
#include "util/sha256_hex.h"

#include <sodium.h>

#include <cstdio>
#include <vector>

namespace quorvex::util {

namespace {

std::string hexOf(const unsigned char* digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(crypto_hash_sha256_BYTES * 2);
    for (std::size_t i = 0; i < crypto_hash_sha256_BYTES; ++i) {
        // The high nibble comes first, so the byte 0xa5 becomes "a5".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0f]);
    }
    return out;
}

}  // namespace

std::string sha256OfFile(const std::string& path) {
    if (sodium_init() < 0) return {};
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // One buffer is reused for every read; a short last read hashes only its n bytes.
    std::vector<unsigned char> chunk(1 << 16);
    std::size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) crypto_hash_sha256_update(&state, chunk.data(), n);
    // A zero from fread means either end of file or an error; ferror tells them apart, so a read
    // error never gives the digest of a cut-off file.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return hexOf(digest);
}

std::string sha256FileHex(const void* data, std::size_t length) {
    // A null pointer is accepted only with length zero.
    if (data == nullptr && length != 0) return {};
    if (sodium_init() < 0) return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    if (crypto_hash_sha256(digest, static_cast<const unsigned char*>(data),
                           static_cast<unsigned long long>(length)) != 0) {
        return {};
    }
    return hexOf(digest);
}

}  // namespace quorvex::util
