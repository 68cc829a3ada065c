#pragma once
// SHA-256 of a byte buffer as 64 lower-case hexadecimal digits.
#include <cstddef>
#include <string>

namespace quorvex::util {

// Empty when the hash can't be computed.
std::string sha256FileHex(const void* data, std::size_t length);

}  // namespace quorvex::util
