#pragma once
// SHA-256 of a byte buffer as 64 lower-case hexadecimal digits.
#include <cstddef>
#include <string>

namespace quorvex::util {

// Empty when the hash can't be computed.
std::string sha256FileHex(const void* data, std::size_t length);

// The same for the file at path, read in pieces; empty when it cannot be read.
std::string sha256OfFile(const std::string& path);

}  // namespace quorvex::util
