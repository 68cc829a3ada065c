#include "util/sha256_hex.h"

#include <sodium.h>

namespace quorvex::util {

std::string sha256FileHex(const void* data, std::size_t length) {
    if (data == nullptr && length != 0) return {};
    if (sodium_init() < 0) return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    if (crypto_hash_sha256(digest, static_cast<const unsigned char*>(data),
                           static_cast<unsigned long long>(length)) != 0) {
        return {};
    }
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(sizeof(digest) * 2);
    for (unsigned char b : digest) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0f]);
    }
    return out;
}

}  // namespace quorvex::util
