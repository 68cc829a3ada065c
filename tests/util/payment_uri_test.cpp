/*
 * Tests percent coding and the payment URI builder and parser, using addresses made by saplingLike
 * and transparentLike. The builder writes the scheme, the address, then amount with eight
 * decimals, label and memo, each percent-encoded and left out when empty (or, for the amount, when
 * not positive and finite). The parser accepts either scheme in any letter case and keys in any
 * case, takes the later readable value of a repeated key, and rejects negative amounts, amounts
 * above 21000000 and memos that are not NUL-free UTF-8, still filling the fields it read. The
 * round-trip table checks that what the builder writes, the parser reads back.
 */
#include "util/payment_uri.h"

#include "text_rules_support.h"
#include "util/amount_address.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvex::util;
using quorvex::test::saplingLike;
using quorvex::test::transparentLike;

namespace {
const std::string kZ = saplingLike("zs");
const std::string kT = transparentLike();
} // namespace

TEST(PercentCoding, EncodeTable) {
    EXPECT_EQ(percentEncode("Coffee shop"), "Coffee%20shop");
    EXPECT_EQ(percentEncode("Order #42"), "Order%20%2342");
    // Letters, digits and - . _ ~ pass through. Every other byte, including each byte of a UTF-8
    // character and newline, becomes %XX in uppercase hex.
    EXPECT_EQ(percentEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(percentEncode("+/:?&=#%"), "%2B%2F%3A%3F%26%3D%23%25");
    EXPECT_EQ(percentEncode("\xC3\xA9\n"), "%C3%A9%0A");
    EXPECT_EQ(percentEncode(""), "");
}

TEST(PercentCoding, DecodeTable) {
    struct Case { const char* in; const char* out; };
    // '+' decodes to a space and hex digits may be lower case. An incomplete or non-hex escape
    // stays as literal text, so in "%%41" the first '%' is kept and %41 still becomes A. In "%+1"
    // the '+' still becomes a space.
    const Case cases[] = {
        {"a+b", "a b"},   {"%2B", "+"},   {"%2b", "+"},     {"%zz", "%zz"}, {"%4", "%4"},
        {"%", "%"},       {"x%41y", "xAy"}, {"%%41", "%A"}, {"%C3%A9", "\xC3\xA9"},
        // Only two hexadecimal digits make an escape.
        {"%+1", "% 1"},   {"% 1", "% 1"}, {"%-1", "%-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(percentDecode(c.in), c.out) << c.in;
}

TEST(PaymentUriScheme, AnyCaseBothSchemes) {
    // The scheme and its colon must start the string; letter case does not matter, but a leading
    // space or a shortened scheme name fails.
    for (const char* s : {"qrvx:x", "QRVX:x", "QrVx:", "velmora:x", "VELMORA:x", "VelMora:"})
        EXPECT_TRUE(hasPaymentUriScheme(s)) << s;
    for (const char* s : {"", "qrvx", "bitcoin:x", " qrvx:x", "x qrvx:y", "velmor:x"})
        EXPECT_FALSE(hasPaymentUriScheme(s)) << s;
}

TEST(BuildPaymentUri, Table) {
    // An empty address gives an empty URI. The amount 1.5 is written as 1.50000000, while zero,
    // negative, NaN and infinite amounts are left out entirely.
    EXPECT_EQ(buildPaymentUri("", 1.0, "l", "m"), "");
    EXPECT_EQ(buildPaymentUri(kZ, 1.5, "Coffee shop", "Order #42"),
              "qrvx:" + kZ + "?amount=1.50000000&label=Coffee%20shop&memo=Order%20%2342");
    EXPECT_EQ(buildPaymentUri(kZ, 0, "", ""), "qrvx:" + kZ);
    EXPECT_EQ(buildPaymentUri(kZ, -2, "", ""), "qrvx:" + kZ);
    EXPECT_EQ(buildPaymentUri(kZ, std::nan(""), "", ""), "qrvx:" + kZ);
    EXPECT_EQ(buildPaymentUri(kZ, HUGE_VAL, "", ""), "qrvx:" + kZ);
    EXPECT_EQ(buildPaymentUri(kZ, 0, "", "hi"), "qrvx:" + kZ + "?memo=hi");
    EXPECT_EQ(buildPaymentUri(kZ, 0, "me", ""), "qrvx:" + kZ + "?label=me");
}

TEST(ParsePaymentUri, EdgeTable) {
    struct Case {
        std::string uri;
        bool valid;
        std::string error;
        std::string address;
        double amount;
    };
    const Case cases[] = {
        {"bitcoin:" + kZ, false, "Invalid URI scheme. Expected qrvx: or velmora:", "", 0},
        {kZ, false, "Invalid URI scheme. Expected qrvx: or velmora:", "", 0},
        {"QRVX:" + kZ, true, "", kZ, 0},
        {"Velmora:" + kT, true, "", kT, 0},
        {"qrvx:", false, "No address specified in URI", "", 0},
        {"qrvx:?amount=1", false, "No address specified in URI", "", 1},
        {"qrvx://" + kZ, true, "", kZ, 0},
        {"qrvx:/" + kZ, false, "Invalid address format", "/" + kZ, 0},
        {"qrvx:" + kZ + "?", true, "", kZ, 0},
        {"qrvx:zs1%41", false, "Invalid address format", "zs1%41", 0},
        {"qrvx:" + kZ + "?amt=2", true, "", kZ, 2},
        {"qrvx:" + kZ + "?amount=1&amt=3", true, "", kZ, 3},
        {"qrvx:" + kZ + "?amt=3&amount=1", true, "", kZ, 1},
        {"qrvx:" + kZ + "?amount=abc", true, "", kZ, 0},
        {"qrvx:" + kZ + "?amount=2&amount=abc", true, "", kZ, 2},
        {"qrvx:" + kZ + "?amount=1.5abc", true, "", kZ, 1.5},
        {"qrvx:" + kZ + "?amount=1,5", true, "", kZ, 1},
        {"qrvx:" + kZ + "?amount=%201e-3", true, "", kZ, 0.001},
        {"qrvx:" + kZ + "?amount=+4", true, "", kZ, 4},
        {"qrvx:" + kZ + "?amount=-1", false, "Invalid negative amount", kZ, -1},
        {"qrvx:" + kZ + "?AMOUNT=7", true, "", kZ, 7},
        // Only finite decimal amounts are taken; anything else is ignored like
        // an unreadable amount, and so is one beyond the range of a double.
        {"qrvx:" + kZ + "?amount=nan", true, "", kZ, 0},
        {"qrvx:" + kZ + "?amount=-NaN", true, "", kZ, 0},
        {"qrvx:" + kZ + "?amount=inf", true, "", kZ, 0},
        {"qrvx:" + kZ + "?amount=-Infinity", true, "", kZ, 0},
        {"qrvx:" + kZ + "?amount=2&amount=0x10", true, "", kZ, 2},
        {"qrvx:" + kZ + "?amount=0x1p3", true, "", kZ, 0},
        {"qrvx:" + kZ + "?amount=1e400", true, "", kZ, 0},
        {"qrvx:" + kZ + "?amount=3&amount=1e-400", true, "", kZ, 3},
        {"qrvx:" + kZ + "?amount=inf&amount=2", true, "", kZ, 2},
        {"qrvx:" + kZ + "?amount=2&amount=inf", true, "", kZ, 2},
        {"qrvx:" + kZ + "?amount=-1e400", true, "", kZ, 0},
        // No more than the coin's supply can ever be asked for.
        {"qrvx:" + kZ + "?amount=21000000", true, "", kZ, 21000000},
        {"qrvx:" + kZ + "?amount=21000000.00000001", false, "Amount exceeds the coin supply", kZ, 21000000.00000001},
        {"qrvx:" + kZ + "?amount=1e300", false, "Amount exceeds the coin supply", kZ, 1e300},
        {"qrvx:" + kZ + "?amount=1e19", false, "Amount exceeds the coin supply", kZ, 1e19},
        // The memo goes to the node as text: whole UTF-8 characters and no NUL.
        {"qrvx:" + kZ + "?memo=%C3%A9%F0%9F%91%8D", true, "", kZ, 0},
        {"qrvx:" + kZ + "?memo=%FF", false, "Invalid memo: not UTF-8 text", kZ, 0},
        {"qrvx:" + kZ + "?memo=ok%C3", false, "Invalid memo: not UTF-8 text", kZ, 0},
        {"qrvx:" + kZ + "?memo=%C0%80", false, "Invalid memo: not UTF-8 text", kZ, 0},
        {"qrvx:" + kZ + "?memo=%ED%A0%80", false, "Invalid memo: not UTF-8 text", kZ, 0},
        {"qrvx:" + kZ + "?memo=%00", false, "Invalid memo: contains a NUL character", kZ, 0},
        {"qrvx:" + kZ + "?memo=a%00b", false, "Invalid memo: contains a NUL character", kZ, 0},
        {"qrvx:" + kZ + "?memo=%FF&memo=fine", true, "", kZ, 0},
    };
    // Each row fixes valid, error, address and amount, so the address and amount the parser filled
    // in are checked even when the URI is rejected.
    for (const auto& c : cases) {
        const PaymentURI r = parsePaymentUri(c.uri);
        EXPECT_EQ(r.valid, c.valid) << c.uri;
        EXPECT_EQ(r.error, c.error) << c.uri;
        EXPECT_EQ(r.address, c.address) << c.uri;
        EXPECT_DOUBLE_EQ(r.amount, c.amount) << c.uri;
    }
}

TEST(ParsePaymentUri, FieldsAndNames) {
    // The final empty label= overrides Big Shop. An encoded %2B stays '+' rather than becoming a
    // space, so the memo is a+b+c. message takes the later message= value, and junk, x and memo2
    // are ignored.
    const PaymentURI r = parsePaymentUri("qrvx:" + kT +
                                         "?LABEL=Big+Shop&memo=a%2Bb%2bc&msg=hi&message=Hello%20There&junk&x=y"
                                         "&memo2=z&label=");
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.label, "");
    EXPECT_EQ(r.memo, "a+b+c");
    EXPECT_EQ(r.message, "Hello There");

    const PaymentURI s = parsePaymentUri("qrvx:" + kZ + "?label=Big+Shop&memo=%zz%4");
    EXPECT_EQ(s.label, "Big Shop");
    EXPECT_EQ(s.memo, "%zz%4");

    const std::string longMemo(5000, 'm');
    // A 5000-byte memo comes back whole; no length limit applies to the memo here.
    EXPECT_EQ(parsePaymentUri("qrvx:" + kZ + "?memo=" + longMemo).memo, longMemo);

    // With the wrong scheme, address and label stay empty, not just valid.
    const PaymentURI bad = parsePaymentUri("other:" + kZ + "?label=x");
    EXPECT_EQ(bad.address, "");
    EXPECT_EQ(bad.label, "");
    EXPECT_FALSE(bad.valid);
}

TEST(ParsePaymentUri, BuildThenParseRoundTrip) {
    struct Case { std::string address; double amount; std::string label; std::string memo; };
    // A label holding a NUL and the byte 0xFF is accepted, since only the memo is checked for NUL
    // and UTF-8. The amount -3 is left out by the builder and reads back as 0.
    const Case cases[] = {
        {kZ, 1.5, "Coffee shop", "Order #42"},
        {kT, 0.123456789, "a&b=c?d", "+ % # \n \xC3\xA9 \xF0\x9F\x91\x8D"},
        {saplingLike("ztestsapling"), 0, "", "only memo"},
        {saplingLike("zregtestsapling"), -3, "x", ""},
        {kZ, 21000000, std::string("\0\x01\xff", 3), "~-._"},
    };
    for (const auto& c : cases) {
        const std::string uri = buildPaymentUri(c.address, c.amount, c.label, c.memo);
        const PaymentURI r = parsePaymentUri(uri);
        EXPECT_TRUE(r.valid) << uri << " " << r.error;
        EXPECT_EQ(r.address, c.address);
        EXPECT_EQ(r.label, c.label);
        EXPECT_EQ(r.memo, c.memo);
        // The builder writes the amount through formatAmount with eight decimals, so the expected
        // value is whatever that text parses to. Amounts that are not positive are omitted and
        // read back as 0.
        const double expected = c.amount > 0 ? std::stod(formatAmount(c.amount, 8)) : 0.0;
        EXPECT_DOUBLE_EQ(r.amount, expected) << uri;
    }
}
