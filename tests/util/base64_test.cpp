/*
 * Checks base64Encode and base64Decode against the RFC 4648 vectors, and a high-bit input that
 * yields '+' and '/'. It also round-trips seeded random data of lengths 0 to 199 and checks how
 * the decoder treats stray or partial input.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

#include <random>

using namespace quorvex::util;

namespace {
// Turns text into a byte vector so it compares directly with base64Decode's result.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
} // namespace

TEST(Base64, Rfc4648Vectors) {
    struct Case { const char* plain; const char* enc; };
    const Case cases[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
                          {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.plain), c.enc);
        EXPECT_EQ(base64Decode(c.enc), bytes(c.plain));
    }
    EXPECT_EQ(base64Encode("user:pass"), "dXNlcjpwYXNz");
    const std::uint8_t high[] = {0xfb, 0xff, 0xbf};
    EXPECT_EQ(base64Encode(high, 3), "+/+/");
}

TEST(Base64, RoundTripAnyBytes) {
    std::mt19937 rng(42);
    for (std::size_t len = 0; len < 200; ++len) {
        std::vector<std::uint8_t> data(len);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        const std::string enc = base64Encode(data.data(), data.size());
        // Output is padded to whole groups of four with no line breaks. For example, length 4
        // gives 4*((4+2)/3) = 8 characters.
        EXPECT_EQ(enc.size(), 4 * ((len + 2) / 3));
        EXPECT_EQ(enc.find('\n'), std::string::npos);
        EXPECT_EQ(base64Decode(enc), data);
    }
}

TEST(Base64, DecoderStopsAndTolerates) {
    struct Case { const char* in; const char* out; };
    // Decoding stops at '=' or at the first character outside the standard alphabet, keeping the
    // bytes already decoded. Unpadded tails still decode, while a single leftover character
    // decodes to nothing. For example, "Zm9=Zm9v" yields "fo".
    const Case cases[] = {
        {"Zm9v\nYmFy", "foo"},   // line break ends the text
        {"Zm9vYg", "foob"},      // no padding
        {"Zm9vYmE", "fooba"},
        {"=Zm9v", ""},
        {" Zm9v", ""},
        {"Zm9vY", "foo"},        // lone leftover character
        {"Zm9v-_8", "foo"},      // URL-safe alphabet stops at '-'
        {"Zm9v_-8", "foo"},
        {"Zm9v\xc3\xa9Zm9v", "foo"},
        {"Zm9=Zm9v", "fo"},
    };
    for (const auto& c : cases) EXPECT_EQ(base64Decode(c.in), bytes(c.out)) << c.in;
}
