#pragma once
// UTF-8 checks and cuts for text that arrives from outside or goes into a
// fixed buffer. Pure functions. The stores refuse text that is not valid
// UTF-8: their JSON writer throws on it, and one bad entry would fail every
// later save.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex::util {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// Bytes of text that fit in maxBytes, cut back to the start of the character
// that would be split.
std::size_t utf8CutLength(std::string_view text, std::size_t maxBytes);

// Where the last at most maxBytes of text begin, moved forward past the
// continuation bytes of a character that would be split.
std::size_t utf8TailStart(std::string_view text, std::size_t maxBytes);

// The text with every byte that does not belong to well-formed UTF-8
// replaced by U+FFFD; valid text comes back unchanged.
std::string repairUtf8(std::string_view text);

// The text as it may go into a log line or a label: bytes that are not
// UTF-8 read as U+FFFD, and control characters (C0, DEL, C1; an ESC that
// would start a terminal sequence) left out.
std::string withoutControlCharacters(std::string_view text);

// At most maxBytes of text, cut back to a whole character, with "…" after
// it when anything was cut (the ellipsis is not counted).
std::string cutUtf8(std::string_view text, std::size_t maxBytes);

// The text in capitals for the styles drawn upper case: ASCII, the Latin-1
// and Latin Extended-A letters and Cyrillic change; everything else (ß, CJK,
// bytes that are not UTF-8) passes unchanged. Never std::toupper, whose
// single-byte locale would change UTF-8 bytes.
std::string upperCaseText(std::string_view text);

// At most size - 1 bytes of text, cut back to a whole UTF-8 character, and a
// NUL. Nothing for a null buffer or size 0.
void copyToBuffer(char* buffer, std::size_t size, std::string_view text);
template <std::size_t N>
void copyToBuffer(char (&buffer)[N], std::string_view text) {
    copyToBuffer(buffer, N, text);
}

}  // namespace quorvex::util
