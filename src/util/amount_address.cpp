/*
 * Checks coin amounts and addresses with plain functions and no shared state. Amounts come in as
 * doubles or node text and are turned into whole base units, clamped or refused when they fall
 * outside int64. Text is produced through std::to_chars or fixed "%llu.%08llu" formatting, so the
 * locale never changes it. Addresses are checked as Base58Check (a double SHA-256 checksum, then a
 * 21-byte payload) or as BIP-173 Bech32 with a Sapling HRP; isValidAddress accepts either.
 */
#include "util/amount_address.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quorvex::util {

namespace {

constexpr std::string_view kBase58Alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr std::string_view kBech32Alphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// These bounds are checked on the text before any decoding, so a very long string never reaches
// base58Decode's per-character loop over the whole number.
constexpr std::size_t kBase58CheckMin = 5;
constexpr std::size_t kBase58CheckMax = 256;
// The shortest Bech32 text accepted: one HRP character, the '1' separator and six checksum
// characters.
constexpr std::size_t kBech32Min = 8;
// Sapling addresses are longer than BIP-173's 90 characters.
constexpr std::size_t kBech32Max = 200;
// Digits after the point beyond which a double's expansion holds only zeros.
constexpr int kMaxSignificantDecimals = 1100;

// Each character's value in an alphabet; -1 for characters outside it.
constexpr std::array<int8_t, 256> makeDigitMap(std::string_view alphabet) {
    // Every entry starts at -1 so bytes outside the alphabet stay -1; each alphabet character then
    // gets its index, e.g. the alphabet's third character maps to 2.
    std::array<int8_t, 256> map{};
    for (auto& v : map) v = -1;
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        map[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return map;
}
// Both tables are built at compile time; lookups index them by the byte cast to unsigned char, so
// a negative char never indexes below 0.
constexpr auto kBase58Map = makeDigitMap(kBase58Alphabet);
constexpr auto kBech32Map = makeDigitMap(kBech32Alphabet);

// SHA-256 of the SHA-256 digest of data; Base58Check compares the first four bytes of this result
// with the stored checksum.
void doubleSha256(const std::uint8_t* data, std::size_t len, unsigned char out[crypto_hash_sha256_BYTES]) {
    unsigned char first[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(first, data, len);
    crypto_hash_sha256(out, first, sizeof(first));
}

// Runs steps 1 to 5 of the Base58Check decode; the payload is handed out only
// when the checksum matches.
bool base58CheckPayload(std::string_view text, std::vector<std::uint8_t>& payload) {
    if (text.size() < kBase58CheckMin || text.size() > kBase58CheckMax) return false;
    std::vector<std::uint8_t> decoded;
    if (!base58Decode(text, decoded)) return false;
    // At least one payload byte must come before the four checksum bytes.
    if (decoded.size() <= 4) return false;
    const std::size_t n = decoded.size() - 4;
    unsigned char digest[crypto_hash_sha256_BYTES];
    doubleSha256(decoded.data(), n, digest);
    // The checksum is the last four decoded bytes and must equal the first four bytes of the
    // double SHA-256 of everything before them.
    if (std::memcmp(digest, decoded.data() + n, 4) != 0) return false;
    decoded.resize(n);
    payload = std::move(decoded);
    return true;
}

// The BIP-173 checksum over 5-bit values: each value shifts the register's low 25 bits up by five
// and adds itself, and the five bits pushed out (bits 25 to 29) choose which generator words are
// folded back in.
std::uint32_t bech32Polymod(const std::vector<std::uint8_t>& values) {
    static constexpr std::uint32_t kGen[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    std::uint32_t chk = 1;
    for (std::uint8_t v : values) {
        std::uint32_t top = chk >> 25;
        chk = ((chk & 0x1ffffff) << 5) ^ v;
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1) chk ^= kGen[i];
    }
    return chk;
}

// Lower-cases only A to Z, whatever the locale; every other byte passes through unchanged.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

// NaN and infinities are refused first because they would pass through std::round unchanged; e.g.
// 1.25 coins gives 125000000.
std::optional<std::int64_t> coinsToTandrels(double coins) {
    if (!std::isfinite(coins)) return std::nullopt;
    const double units = std::round(coins * static_cast<double>(kTandrelsPerCoin));
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    // Written as a negated in-range test so that a NaN product also fails; the open range keeps
    // the int64 cast defined.
    if (!(units > -kLimit && units < kLimit)) return std::nullopt;
    return static_cast<std::int64_t>(units);
}

// std::to_chars ignores the locale; digits past kMaxSignificantDecimals are added as zeros
// instead, e.g. decimals 1200 converts with 1100 digits and appends 100 '0's.
std::string formatAmount(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    const int precision = decimals > kMaxSignificantDecimals ? kMaxSignificantDecimals : decimals;
    // Enough for the 309 integer digits of the largest double, sign and point.
    std::string buf(static_cast<std::size_t>(precision) + 330, '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, precision);
    buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
    // Pads only when the conversion succeeded and wrote a decimal point.
    if (decimals > precision && res.ec == std::errc() && buf.find('.') != std::string::npos)
        buf.append(static_cast<std::size_t>(decimals - precision), '0');
    return buf;
}

// Clamping to +-9e10 coins caps the product at 9e18, inside int64's range of about 9.22e18; e.g.
// 1e12 coins gives 9000000000000000000.
std::int64_t toBaseUnits(double coins) {
    constexpr double kLimit = 9e10;  // coins; times 1e8 stays inside int64
    if (std::isnan(coins)) return 0;
    const double clamped = coins < -kLimit ? -kLimit : coins > kLimit ? kLimit : coins;
    return std::llround(clamped * static_cast<double>(kBaseUnitsPerCoin));
}

double fromBaseUnits(std::int64_t units) {
    return static_cast<double>(units) / static_cast<double>(kBaseUnitsPerCoin);
}

// A round trip through whole base units, e.g. 0.123456789 coins comes back as 0.12345679.
double roundToBaseUnits(double coins) { return fromBaseUnits(toBaseUnits(coins)); }

// Prints whole coins and the eight-digit remainder, e.g. -150000000 gives "-1.50000000" and 5
// gives "0.00000005".
std::string formatBaseUnits(std::int64_t units) {
    const bool negative = units < 0;
    // Through unsigned: the magnitude of the most negative value still fits.
    const std::uint64_t magnitude =
        negative ? 0u - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    const std::uint64_t per = static_cast<std::uint64_t>(kBaseUnitsPerCoin);
    // The longest result is the most negative value, "-92233720368.54775808": 21 characters plus
    // the terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%llu.%08llu", negative ? "-" : "", static_cast<unsigned long long>(magnitude / per),
                  static_cast<unsigned long long>(magnitude % per));
    return buf;
}

// Trims blanks and takes one optional sign. Text of only digits and at most one point, with at
// least one digit, takes the exact digit path; anything else goes through std::from_chars and
// toBaseUnits.
std::optional<std::int64_t> parseCoinText(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    // Empty or all-blank text gives nothing.
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    bool negative = false;
    std::string_view body = text;
    if (body.front() == '-' || body.front() == '+') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // kLimit is 9e18 base units, the same cap toBaseUnits applies.
    constexpr std::int64_t kCoinLimit = 90'000'000'000LL;  // toBaseUnits' bound
    constexpr std::int64_t kLimit = kCoinLimit * kBaseUnitsPerCoin;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!body.empty() && body.find_first_not_of("0123456789.") == std::string_view::npos &&
        std::count(body.begin(), body.end(), '.') <= 1 && std::any_of(body.begin(), body.end(), isDigit)) {
        // Plain decimal: whole coins and up to eight decimals, exactly.
        const std::size_t point = body.find('.');
        const std::string_view whole = body.substr(0, point);
        const std::string_view fraction = point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
        std::int64_t coins = 0;
        for (const char c : whole) {
            coins = coins * 10 + (c - '0');
            // Checked after each digit, so coins stays under about 9e11 and cannot overflow; e.g.
            // "100000000000" reaches the limit on its last digit and returns kLimit.
            if (coins > kCoinLimit) return negative ? -kLimit : kLimit;
        }
        std::int64_t units = 0;
        // Takes exactly eight fraction digits and pads with zeros: "1.5" gives 50000000 and
        // ".00000001" gives 1.
        for (std::size_t i = 0; i < 8; ++i) units = units * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
        // Only the ninth digit decides the rounding: "0.999999999" gives units 100000000, which
        // the sum below carries into one whole coin.
        if (fraction.size() > 8 && fraction[8] >= '5') ++units;
        // coins is at most 9e10 here, so the product is at most 9e18 and adding fewer than 1e8+1
        // units cannot overflow before std::min caps it.
        const std::int64_t total = std::min(coins * kBaseUnitsPerCoin + units, kLimit);
        return negative ? -total : total;
    }
    // With an exponent (or another way of writing a number): as a double.
    if (body.empty() || body.front() == '-' || body.front() == '+') return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // The rest must be read completely and be finite: "1e5x" stops early, "1e400" is out of range,
    // and "inf" or "nan" parse but are not finite.
    if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) return std::nullopt;
    // e.g. "-1.5e2" gives -150 coins, which is -15000000000 base units.
    return toBaseUnits(negative ? -value : value);
}

// Holds the value as a little-endian base-256 number; each character multiplies it by 58 and adds
// the digit. Leading '1's add no bytes, so they are counted and emitted as zero bytes. Empty text
// gives true with an empty result.
bool base58Decode(std::string_view text, std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> number; // little-endian
    std::size_t leadingOnes = 0;
    bool inLeading = true;
    for (char ch : text) {
        const int value = kBase58Map[static_cast<unsigned char>(ch)];
        // An invalid character returns before out is assigned, so out keeps its old contents.
        if (value < 0) return false;
        if (inLeading && ch == '1') {
            ++leadingOnes;
        } else {
            inLeading = false;
        }
        unsigned carry = static_cast<unsigned>(value);
        for (auto& byte : number) {
            carry += static_cast<unsigned>(byte) * 58u;
            byte = static_cast<std::uint8_t>(carry & 0xff);
            carry >>= 8;
        }
        while (carry > 0) {
            number.push_back(static_cast<std::uint8_t>(carry & 0xff));
            carry >>= 8;
        }
    }
    // e.g. "112" gives two zero bytes, then 0x01 for the '2', whose digit value is 1.
    std::vector<std::uint8_t> result(leadingOnes, 0);
    result.insert(result.end(), number.rbegin(), number.rend());
    out = std::move(result);
    return true;
}

bool base58CheckDecode(std::string_view text, std::vector<std::uint8_t>& payload) {
    return base58CheckPayload(text, payload);
}

bool base58CheckValid(std::string_view text) {
    std::vector<std::uint8_t> ignored;
    return base58CheckPayload(text, ignored);
}

bool isTransparentAddress(std::string_view text) {
    std::vector<std::uint8_t> payload;
    // Only the payload length is examined; a checksum-valid text with any other length is refused.
    return base58CheckPayload(text, payload) && payload.size() == 21;
}

// Checks the length, printable ASCII from 0x21 to 0x7e, and that upper and lower case are not
// mixed. It needs a non-empty part before the last '1' and at least six characters after it, then
// runs the checksum over the expanded HRP and the data values.
bool isValidBech32(std::string_view text) {
    if (text.size() < kBech32Min || text.size() > kBech32Max) return false;
    bool lower = false, upper = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x21 || c > 0x7e) return false;
        if (c >= 'a' && c <= 'z') lower = true;
        if (c >= 'A' && c <= 'Z') upper = true;
    }
    if (lower && upper) return false;
    const std::string s = asciiLower(text);
    // The separator is the last '1', since '1' may occur in the HRP but is not in the data
    // alphabet.
    const auto sep = s.rfind('1');
    if (sep == std::string::npos || sep == 0) return false;
    if (s.size() - sep - 1 < 6) return false;

    std::vector<std::uint8_t> values;
    // The HRP expansion is each HRP character's high three bits, then a zero, then each one's low
    // five bits; e.g. HRP "zs" gives 3, 3, 0, 26, 19.
    values.reserve(sep * 2 + 1 + (s.size() - sep - 1));
    for (std::size_t i = 0; i < sep; ++i) values.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(s[i]) >> 5));
    values.push_back(0);
    for (std::size_t i = 0; i < sep; ++i) values.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(s[i]) & 31));
    for (std::size_t i = sep + 1; i < s.size(); ++i) {
        const int v = kBech32Map[static_cast<unsigned char>(s[i])];
        if (v < 0) return false;
        values.push_back(static_cast<std::uint8_t>(v));
    }
    // 1 is the Bech32 constant; Bech32m texts end up elsewhere and are refused.
    return bech32Polymod(values) == 1;
}

// The text is validated first, so the rfind below always finds the separator.
std::string getBech32Hrp(std::string_view text) {
    if (!isValidBech32(text)) return {};
    std::string s = asciiLower(text);
    s.resize(s.rfind('1'));
    return s;
}

// Invalid text gives an empty HRP, which matches none of the three.
bool isShieldedAddress(std::string_view text) {
    const std::string hrp = getBech32Hrp(text);
    return hrp == "zs" || hrp == "ztestsapling" || hrp == "zregtestsapling";
}

bool isValidAddress(std::string_view text) {
    return isTransparentAddress(text) || isShieldedAddress(text);
}

} // namespace quorvex::util
