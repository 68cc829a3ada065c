/*
 * Table-driven tests of the amount and address helpers: fixed-point formatting of doubles,
 * conversion between coins and integer base units of eight decimals, parsing a node's amount text,
 * UTF-8 cutting and checking, Base58 and Base58Check decoding with their length bounds, and Bech32
 * checks with the transparent and shielded address tests built on them. Test addresses come from
 * the encoders in text_rules_support, so their checksums are valid by construction, and altered
 * copies check refusal.
 */
#include "util/amount_address.h"
#include "util/utf8_text.h"

#include "text_rules_support.h"

#include <gtest/gtest.h>

#include <optional>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace quorvex::util;
using quorvex::test::base58CheckEncode;
using quorvex::test::bech32Encode;
using quorvex::test::saplingLike;
using quorvex::test::transparentLike;

TEST(FormatAmount, FixedPointTable) {
    struct Case { double value; int decimals; const char* text; };
    const Case cases[] = {
        {1.5, 8, "1.50000000"},       {1234567, 2, "1234567.00"}, {-0.25, 2, "-0.25"},
        {0.00000001, 8, "0.00000001"}, {2.675, 2, "2.67"},          {0.5, 0, "0"},
        {1.5, 0, "2"},                 {12.5, -3, "12"},            {0.0001, 8, "0.00010000"},
        {21000000.0, 8, "21000000.00000000"},
    };
    for (const auto& c : cases) {
        char expect[64];
        std::snprintf(expect, sizeof expect, "%.*f", c.decimals < 0 ? 0 : c.decimals, c.value);
        // Each case also matches printf's "%.*f", so 2.675, stored a hair below, gives "2.67", and
        // a negative decimal count acts as 0: 12.5 with -3 gives "12".
        EXPECT_EQ(formatAmount(c.value, c.decimals), c.text) << c.value << " / " << c.decimals;
        EXPECT_EQ(formatAmount(c.value, c.decimals), expect);
    }
}

TEST(BaseUnits, ConversionTable) {
    struct Case { double coins; std::int64_t units; const char* text; };
    const Case cases[] = {
        {2.01, 201000000, "2.01000000"},
        {2.01 - 0.0001, 200990000, "2.00990000"},  // the double sits a hair off; the units do not
        {0.00000001, 1, "0.00000001"},
        {0.000000006, 1, "0.00000001"},            // to the nearest unit
        {0.0000000049, 0, "0.00000000"},
        {-0.5, -50000000, "-0.50000000"},
        {99.99999999, 9999999999, "99.99999999"},
        {21000000.0, 2100000000000000, "21000000.00000000"},
        {std::nan(""), 0, "0.00000000"},
        {std::numeric_limits<double>::infinity(), 9000000000000000000, "90000000000.00000000"},
    };
    for (const auto& c : cases) {
        // Units are coins times 100000000 to the nearest unit: 0.000000006 gives 1, 0.0000000049
        // gives 0; NaN gives 0 and infinity is held at 9000000000000000000 units.
        EXPECT_EQ(toBaseUnits(c.coins), c.units) << c.text;
        // formatBaseUnits always writes eight decimals after the point.
        EXPECT_EQ(formatBaseUnits(c.units), c.text);
    }
    EXPECT_EQ(fromBaseUnits(200990000), 2.0099);
    EXPECT_EQ(roundToBaseUnits(1.123456789), 1.12345679);
    // The most negative int64 still formats, its magnitude written in full.
    EXPECT_EQ(formatBaseUnits(std::numeric_limits<std::int64_t>::min()), "-92233720368.54775808");
    // 2.01 - 0.0001 as doubles misses 2.0099 + 0.0001 = 2.01; in units it is exact.
    EXPECT_NE(2.0099 + 0.0001, 2.01);
    // Summed as units the two parts give exactly the units of 2.01.
    EXPECT_EQ(toBaseUnits(2.0099) + toBaseUnits(0.0001), toBaseUnits(2.01));
}

// A node's amount text read digit by digit into base units.
TEST(BaseUnits, CoinTextTable) {
    struct Case { const char* text; std::optional<std::int64_t> units; };
    const Case cases[] = {
        {"12.50000000", 1250000000},
        {"  0.00010001\n", 10001},
        {"+3", 300000000},
        {"-1.5", -150000000},
        {"0.000000005", 1},                      // a ninth decimal rounds half away from zero
        {"0.000000004999", 0},
        {"2.01", 201000000},
        {".5", 50000000},
        {"21000000.00000000", 2100000000000000},
        {"1e300", 9000000000000000000},          // beyond +-9e10 coins: held there
        {"123456789012345", 9000000000000000000},
        {"-1e300", -9000000000000000000},
        {"1.5e2", 15000000000},
        {"NaN", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1.5 QRVX", std::nullopt},
        {"1.2.3", std::nullopt},
        {"--5", std::nullopt},
        {".", std::nullopt},
    };
    // Surrounding whitespace, a leading "+", a bare ".5" and exponents are accepted ("1.5e2" is
    // 150 coins, 15000000000 units); NaN, inf, an overflowing exponent, trailing text, empty or
    // blank text and doubled signs or points give nullopt.
    for (const auto& c : cases) EXPECT_EQ(parseCoinText(c.text), c.units) << '"' << c.text << '"';
}

TEST(Utf8Text, CutsAtWholeCharactersAndTellsWellFormedText) {
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    // The cut keeps the longest prefix within the limit that ends on a character boundary: two
    // 3-byte euros cut at 5 keep 3 bytes.
    EXPECT_EQ(utf8CutLength(euro + euro, 5), 3u);
    EXPECT_EQ(utf8CutLength(euro + euro, 6), 6u);
    EXPECT_EQ(utf8CutLength("abc", 10), 3u);
    EXPECT_EQ(utf8CutLength(euro, 0), 0u);
    char buffer[8];
    // The two-argument form takes the array's size: 8 bytes hold 7 characters plus the terminator,
    // and "ab" plus two euros would need 8.
    copyToBuffer(buffer, "ab" + euro + euro);
    EXPECT_STREQ(buffer, ("ab" + euro).c_str()) << "7 bytes fit, the second euro does not";
    copyToBuffer(buffer, sizeof buffer, "");
    EXPECT_STREQ(buffer, "");

    struct Case { std::string text; bool valid; };
    const Case cases[] = {
        {"plain", true},         {euro, true},           {"\xF0\x9F\x98\x80", true},  // U+1F600
        {euro.substr(0, 2), false},                        // cut in half
        {"\x80", false},         {"\xC0\xAF", false},    // stray continuation, overlong
        {"\xED\xA0\x80", false},                          // a surrogate
        {"\xF4\x90\x80\x80", false},                      // above U+10FFFF
        {"bad \xff label", false},
    };
    // Truncated, stray, overlong, surrogate and out-of-range sequences are all refused.
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text.size();
}

TEST(FormatAmount, IgnoresTheUserLocale) {
    // A comma-decimal locale must not leak into amounts sent to the node.
    struct RestoreNumeric {
        std::string saved;
        ~RestoreNumeric() { std::setlocale(LC_NUMERIC, saved.c_str()); }
    } restore{[] {
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        return std::string(old ? old : "C");
    }()};
    // scripts/deps.sh generates de_DE.UTF-8, so this runs (never skips) under make test.
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        << "no comma-decimal locale: run scripts/deps.sh";
    // Confirms the locale now in force really uses a comma.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(formatAmount(1.5, 8), "1.50000000");
}

TEST(Base58, DecodeTable) {
    struct Case { std::string text; bool ok; std::vector<std::uint8_t> bytes; };
    const Case cases[] = {
        {"", true, {}},
        {"1", true, {0x00}},
        {"11", true, {0x00, 0x00}},
        {"2", true, {0x01}},
        {"21", true, {0x3a}},
        {"5Q", true, {0xff}},
        {"121", true, {0x00, 0x3a}},
        {"0", false, {}},
        {"O", false, {}},
        {"I", false, {}},
        {"l", false, {}},
        {"2 1", false, {}},
        {std::string("2\0" "1", 3), false, {}},
    };
    for (const auto& c : cases) {
        // Seeded with 0xAA so a failed decode can be seen leaving the vector untouched, while a
        // success replaces it.
        std::vector<std::uint8_t> out{0xAA};
        // Each leading '1' decodes to a zero byte; '0', 'O', 'I', 'l', a space and an embedded NUL
        // are refused.
        EXPECT_EQ(base58Decode(c.text, out), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(out, c.bytes) << c.text;
        else EXPECT_EQ(out, std::vector<std::uint8_t>{0xAA}) << "failed decode touched the vector";
    }
}

TEST(Base58Check, KnownAddressAndPayload) {
    // A well-known 1-byte-version address: 21-byte payload.
    std::vector<std::uint8_t> payload;
    // The decoded payload keeps the version byte and drops the checksum.
    ASSERT_TRUE(base58CheckDecode("1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2", payload));
    EXPECT_EQ(payload.size(), 21u);
    EXPECT_EQ(payload[0], 0x00);
    EXPECT_TRUE(base58CheckValid("1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2"));
    EXPECT_TRUE(isTransparentAddress("1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2"));
}

TEST(Base58Check, LengthBoundsAreCheckedBeforeDecoding) {
    // One payload byte plus checksum gives a short text; pad with '1's to reach
    // exact lengths around the bounds while keeping the checksum valid.
    const std::string shortest = base58CheckEncode({0x01});
    ASSERT_LE(shortest.size(), 8u);
    std::vector<std::uint8_t> out;
    // Leading zero bytes become leading '1's and stay part of the payload.
    auto withZeros = [](std::size_t zeros) {
        std::vector<std::uint8_t> p(zeros, 0);
        p.push_back(0x05);
        return base58CheckEncode(p);
    };
    std::string at256, at257;
    for (std::size_t z = 200; z < 300; ++z) {
        // Each zero byte adds one leading '1', so among 200 to 299 zeros some encoding is exactly
        // 256 and another exactly 257 characters long.
        std::string s = withZeros(z);
        if (s.size() == 256) at256 = s;
        if (s.size() == 257) at257 = s;
    }
    ASSERT_FALSE(at256.empty());
    ASSERT_FALSE(at257.empty());
    EXPECT_TRUE(base58CheckValid(at256));
    // 256 characters are accepted and 257 refused.
    EXPECT_FALSE(base58CheckValid(at257));

    // Four characters are refused before any decoding.
    EXPECT_FALSE(base58CheckValid("1111"));
    EXPECT_FALSE(base58CheckDecode("", out));
}

TEST(Base58Check, AlteredCharacterFailsAndLeavesVectorAlone) {
    const std::string good = transparentLike();
    ASSERT_TRUE(isTransparentAddress(good));
    std::string bad = good;
    // Changing one character breaks the checksum.
    bad[10] = bad[10] == 'A' ? 'B' : 'A';
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_FALSE(base58CheckDecode(bad, out));
    // A failed decode leaves the vector as it was.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(base58CheckValid(bad));
}

TEST(TransparentAddress, PayloadMustBe21Bytes) {
    // Any version byte is accepted; the payload must be exactly 21 bytes.
    for (std::uint8_t version : {0x00, 0x1c, 0x80, 0xff}) EXPECT_TRUE(isTransparentAddress(transparentLike(version, 21)));
    EXPECT_FALSE(isTransparentAddress(transparentLike(0x1c, 22)));
    EXPECT_FALSE(isTransparentAddress(transparentLike(0x1c, 20)));
    EXPECT_FALSE(isTransparentAddress(""));
}

TEST(Bech32, Bip173ValidVectors) {
    const char* valid[] = {
        "A12UEL5L",
        "a12uel5l",
        "an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tgs",
        "abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw",
        "11qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqc8247j",
        "split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w",
        "?1ezyfcl",
    };
    for (const char* v : valid) EXPECT_TRUE(isValidBech32(v)) << v;
    // This vector is 90 characters long, the longest in the valid set.
    EXPECT_EQ(std::string(valid[2]).size(), 90u);
    // The hrp comes back in lower case.
    EXPECT_EQ(getBech32Hrp("A12UEL5L"), "a");
    EXPECT_EQ(getBech32Hrp("abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw"), "abcdef");
}

TEST(Bech32, Bip173InvalidVectors) {
    const std::string invalid[] = {
        std::string("\x20") + "1nwldj5",
        std::string("\x7f") + "1axkwrx",
        std::string("\x80") + "1eym55h",
        "pzry9x0s0muk",
        "1pzry9x0s0muk",
        "x1b4n0q5v",
        "li1dgmt3",
        std::string("de1lg7wt") + "\xff",
        "A1G7SGD8",
        "10a06t8",
        "1qzzfhee",
    };
    for (const auto& v : invalid) {
        EXPECT_FALSE(isValidBech32(v)) << v;
        // Each refused text also gives an empty hrp.
        EXPECT_EQ(getBech32Hrp(v), "") << v;
    }
}

TEST(Bech32, LengthLimitIs200NotBip173s90) {
    // Only over BIP-173's length limit: accepted here.
    EXPECT_TRUE(isValidBech32(
        "an84characterslonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1569pvx"));
    const std::string hrp = "long";
    auto make = [&](std::size_t total) {
        // Data length is the total minus the hrp, the separator and the six checksum characters,
        // so make(200) is exactly 200 characters long.
        std::vector<std::uint8_t> d(total - hrp.size() - 1 - 6, 3);
        return bech32Encode(hrp, d);
    };
    EXPECT_EQ(make(200).size(), 200u);
    EXPECT_TRUE(isValidBech32(make(200)));
    // One character more is refused: the limit is 200.
    EXPECT_FALSE(isValidBech32(make(201)));
}

TEST(Bech32, CaseSeparatorAndDataRules) {
    const std::string addr = saplingLike("zs");
    std::string upper = addr;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // All-uppercase text is accepted and its hrp reported in lower case.
    EXPECT_TRUE(isValidBech32(upper));
    EXPECT_EQ(getBech32Hrp(upper), "zs");
    std::string mixed = addr;
    mixed[5] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[5])));
    // Guarded because toupper leaves a digit as it is, and then the text is not mixed.
    if (mixed != addr) {
        EXPECT_FALSE(isValidBech32(mixed));
    }
    EXPECT_FALSE(isValidBech32("1qqqqqqqqq"));            // separator first
    // Five data characters are fewer than the six the checksum needs.
    EXPECT_FALSE(isValidBech32(bech32Encode("ab", {}).substr(0, 7) + "q")); // short data
    // A data part of exactly 6 characters (checksum only) is allowed.
    EXPECT_TRUE(isValidBech32(bech32Encode("ab", {})));
}

TEST(Bech32, Bech32mIsRefused) {
    EXPECT_FALSE(isValidBech32("a1lqfn3a"));
    EXPECT_FALSE(isValidBech32("A1LQFN3A"));
    EXPECT_FALSE(isValidBech32("abcdef1l7aum6echk45nj3s0wdvt2fg8x9yrzpqzd3ryx"));
    std::vector<std::uint8_t> data(69, 9);
    // bech32Encode's third argument picks the checksum constant: the text built with 0x2bc830a3 is
    // refused, the one built with 1 accepted.
    EXPECT_FALSE(isValidBech32(bech32Encode("zs", data, 0x2bc830a3)));
    EXPECT_TRUE(isValidBech32(bech32Encode("zs", data, 1)));
}

TEST(ShieldedAddress, HrpDecides) {
    EXPECT_TRUE(isShieldedAddress(saplingLike("zs")));
    EXPECT_TRUE(isShieldedAddress(saplingLike("ztestsapling")));
    EXPECT_TRUE(isShieldedAddress(saplingLike("zregtestsapling")));
    EXPECT_TRUE(isShieldedAddress(saplingLike("zs", 3, 10))); // length of the data is not checked
    // The hrp must match one of the three exactly: a longer one or another that is valid Bech32 is
    // refused.
    EXPECT_FALSE(isShieldedAddress(saplingLike("zsx")));
    EXPECT_FALSE(isShieldedAddress(saplingLike("zivks")));
    EXPECT_EQ(getBech32Hrp(saplingLike("zivks")), "zivks");
}

TEST(ValidAddress, EitherKind) {
    EXPECT_TRUE(isValidAddress(transparentLike()));
    EXPECT_TRUE(isValidAddress(saplingLike("zs")));
    EXPECT_TRUE(isValidAddress(saplingLike("ztestsapling")));
    EXPECT_TRUE(isValidAddress(saplingLike("zregtestsapling")));
    // Either a transparent or a shielded address is accepted; empty text, a single character and
    // an unknown hrp are not.
    EXPECT_FALSE(isValidAddress(""));
    EXPECT_FALSE(isValidAddress("x"));
    EXPECT_FALSE(isValidAddress(saplingLike("zsx")));
}
