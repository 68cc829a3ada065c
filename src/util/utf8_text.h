#pragma once
// UTF-8 text cut to a byte limit without splitting a character, and the test
// for well-formed UTF-8. The stores refuse text that fails it: their JSON
// writer throws on it, and one bad entry would fail every later save.
#include <cstddef>
#include <string_view>

namespace quorvex::util {

// Bytes of text that fit in maxBytes, cut back to the start of the character
// that would be split.
std::size_t utf8CutLength(std::string_view text, std::size_t maxBytes);
// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates
// or code points above U+10FFFF.
bool isValidUtf8(std::string_view text);
// At most size - 1 bytes of text, cut back to a whole UTF-8 character, and a
// NUL. Nothing for a null buffer or size 0.
void copyToBuffer(char* buffer, std::size_t size, std::string_view text);
template <std::size_t N>
void copyToBuffer(char (&buffer)[N], std::string_view text) {
    copyToBuffer(buffer, N, text);
}

}  // namespace quorvex::util
