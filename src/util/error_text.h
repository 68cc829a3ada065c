#pragma once
// Error texts as the user reads them: a node's message often starts with its
// own "Error: " (and the client's "RPC error: "), and a message we show adds
// a prefix of its own. The node's labels come off first, so a shown text
// carries one prefix: never "Error: Error: ..." or "Failed: Error: ...".
#include <string>
#include <string_view>

namespace quorvex::util {

// The text without the labels it starts with ("Error:", "RPC error:", in any
// letter case, each followed by blanks); the text itself when nothing but
// labels would be left.
std::string_view withoutErrorLabel(std::string_view text);

// prefix followed by the text without its labels.
std::string prefixedError(std::string_view prefix, std::string_view text);

// A printf format holding one %s (a translated "Error: %s") filled with the
// text without its labels; the format is used as a plain prefix when it holds
// no %s.
std::string formattedError(const char* format, std::string_view text);

}  // namespace quorvex::util
