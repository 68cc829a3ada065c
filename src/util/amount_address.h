#pragma once
// Amount text and address checks. Pure functions: no state, no logging, no
// exceptions (beyond out-of-memory); safe on any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::util {

// Base units per coin (the tandrel is one hundred-millionth of a QRVX), and
// the most coins that can ever exist (the money limit of the Sapling lineage).
inline constexpr std::int64_t kTandrelsPerCoin = 100'000'000;
inline constexpr std::int64_t kMaxMoneyTandrels = 21'000'000 * kTandrelsPerCoin;

// Coins as whole base units, rounded to the nearest; nothing for a value that
// is not finite or lies beyond what 64 bits hold.
std::optional<std::int64_t> coinsToTandrels(double coins);

// Fixed-point text with exactly `decimals` digits after '.', independent of
// the locale (a negative count counts as 0, which prints no decimal point).
std::string formatAmount(double value, int decimals);

// ---- Money in whole base units ----
// Every money decision (enough funds, the most that can be sent, what is left)
// converts its coin figures here once and compares and subtracts integers:
// doubles such as 2.01 - 0.0001 miss the exact sum by a rounding step.
inline constexpr std::int64_t kBaseUnitsPerCoin = 100000000;
// Coins to base units, half away from zero. Not a number gives 0; figures
// beyond +-9e10 coins (far above any supply) stop there.
std::int64_t toBaseUnits(double coins);
// Base units back to coins; exact for every amount the coin can hold.
double fromBaseUnits(std::int64_t units);
// Coins rounded to whole base units.
double roundToBaseUnits(double coins);
// "%d.%08d" of base units, as the node takes amounts.
std::string formatBaseUnits(std::int64_t units);
// A node's amount text ("12.50000000", blanks around it allowed, a sign, an
// exponent) in base units, digit by digit for plain decimals (a ninth
// decimal rounds half away from zero), whatever the locale. Figures beyond
// +-9e10 coins stop there. Nothing for text that is no whole number: empty,
// trailing text, "nan", "inf".
std::optional<std::int64_t> parseCoinText(std::string_view text);

// Plain Base58; a leading '1' is a zero byte. On failure `out` is untouched.
bool base58Decode(std::string_view text, std::vector<std::uint8_t>& out);
// Base58Check (5 to 256 characters, double SHA-256 checksum); gives the payload.
bool base58CheckDecode(std::string_view text, std::vector<std::uint8_t>& payload);
bool base58CheckValid(std::string_view text);

// Base58Check text with a 21-byte payload; the version byte is not examined.
bool isTransparentAddress(std::string_view text);

// BIP-173 Bech32 (not Bech32m), 8 to 200 characters.
bool isValidBech32(std::string_view text);
// The human-readable part in lower case, or "" when the text is not valid Bech32.
std::string getBech32Hrp(std::string_view text);

// Sapling address of any network: HRP "zs", "ztestsapling" or "zregtestsapling".
bool isShieldedAddress(std::string_view text);
// Transparent or shielded.
bool isValidAddress(std::string_view text);

} // namespace quorvex::util
