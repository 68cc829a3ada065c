#pragma once
// UTF-8 checks for text that arrives from outside. Pure functions.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex::util {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// The length of the longest start of text of at most maxBytes that ends
// between two characters (text.size() when it fits whole).
std::size_t utf8BoundaryAtMost(std::string_view text, std::size_t maxBytes);

// At most maxBytes of text, cut back to a whole character, with "…" after
// it when anything was cut (the ellipsis is not counted).
std::string cutUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace quorvex::util
