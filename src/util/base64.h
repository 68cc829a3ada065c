#pragma once
// Standard padded Base64 (RFC 4648 alphabet, not URL-safe). Pure functions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::util {

std::string base64Encode(const std::uint8_t* data, std::size_t length);
std::string base64Encode(std::string_view bytes);

// Never fails: decoding stops at the first '=' or foreign character, padding is
// optional and a lone trailing character is ignored.
std::vector<std::uint8_t> base64Decode(std::string_view text);

} // namespace quorvex::util
