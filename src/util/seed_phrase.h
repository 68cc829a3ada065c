#pragma once
// Recovery-phrase text: canonical spacing and the word count. Pure functions,
// safe on any thread.
#include <string>
#include <string_view>

namespace quorvex::util {

// Drops zero-width characters and the byte-order mark, turns Unicode spaces
// into ASCII spaces and collapses whitespace into single spaces, trimmed.
std::string normalizeSeedPhrase(std::string_view text);
// Number of maximal runs of non-whitespace bytes.
int countSeedWords(std::string_view text);
// Only 24-word phrases are accepted.
bool isValidSeedWordCount(int count);

} // namespace quorvex::util
