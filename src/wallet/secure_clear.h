#pragma once
// Wiping texts that held a secret (seed phrases, passphrases, keys).
#include <string>

namespace quorvex::wallet {

// Zeroes every byte the string's buffer holds (the spare capacity too, where
// a longer earlier content may linger) and empties it; the buffer stays.
void secureClear(std::string& text);

}  // namespace quorvex::wallet
