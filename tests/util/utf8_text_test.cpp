// UTF-8 checks for outside text.
#include "util/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace quorvex::util;

TEST(Utf8Text, WellFormedTable) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {std::string("a\0b", 3), true},  // NUL is a character; callers refuse it where it matters
        {"caf\xC3\xA9", true},
        {"\xE2\x80\xA6", true},
        {"\xF0\x9F\x91\x8D", true},
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
        {"\xFF", false},
        {"\x80", false},                  // a continuation byte alone
        {"\xC3", false},                  // cut short
        {"\xE2\x80", false},
        {"\xC0\x80", false},              // overlong NUL
        {"\xC1\xBF", false},
        {"\xE0\x80\x80", false},          // overlong
        {"\xED\xA0\x80", false},          // a surrogate
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"ok\xC3\x28", false},            // a second byte that is no continuation
    };
    for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(Utf8Text, CutKeepsWholeCharacters) {
    EXPECT_EQ(cutUtf8("short", 10), "short");
    EXPECT_EQ(cutUtf8("exactly", 7), "exactly");
    EXPECT_EQ(cutUtf8("abcdef", 3), "abc\xE2\x80\xA6");
    // "é" is two bytes: a cut inside it drops it whole.
    EXPECT_EQ(cutUtf8("ab\xC3\xA9z", 3), "ab\xE2\x80\xA6");
    EXPECT_EQ(cutUtf8("ab\xC3\xA9z", 4), "ab\xC3\xA9\xE2\x80\xA6");
    EXPECT_TRUE(isValidUtf8(cutUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D", 6)));
}

TEST(Utf8Text, CutLengthNeverSplitsACharacter) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::size_t boundary;
    };
    const Case cases[] = {
        {"short", 10, 5},
        {"abcdef", 3, 3},
        {"ab\xC3\xA9z", 3, 2},                   // inside "é"
        {"ab\xC3\xA9z", 4, 4},
        {"\xE8\xB3\x87\xE7\x94\xA3", 4, 3},      // two three-byte characters
        {"\xE8\xB3\x87\xE7\x94\xA3", 2, 0},
        {"\xF0\x9F\x91\x8D", 3, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8CutLength(c.text, c.limit), c.boundary) << testing::PrintToString(c.text) << " " << c.limit;
        EXPECT_TRUE(isValidUtf8(c.text.substr(0, utf8CutLength(c.text, c.limit))));
    }
}

TEST(Utf8Text, TailStartNeverSplitsACharacter) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::size_t start;
    };
    const Case cases[] = {
        {"short", 10, 0},
        {"abcdef", 3, 3},
        {"a\xC3\xA9z", 2, 3},                   // "é" would be cut: only "z"
        {"a\xC3\xA9z", 3, 1},
        {"\xE8\xB3\x87\xE7\x94\xA3", 4, 3},     // two three-byte characters
        {"\xF0\x9F\x91\x8D", 3, 4},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8TailStart(c.text, c.limit), c.start) << testing::PrintToString(c.text) << " " << c.limit;
        EXPECT_TRUE(isValidUtf8(c.text.substr(utf8TailStart(c.text, c.limit))));
    }
}

TEST(Utf8Text, RepairReplacesOnlyBadBytes) {
    struct Case {
        std::string text;
        std::string repaired;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"", ""},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x91\x8D", "\xF0\x9F\x91\x8D"},
        {"ab\xC3", "ab" + r},
        {"\x80z", r + "z"},
        {"\xE2\x80", r + r},
        {"\xED\xA0\x80", r + r + r},           // a surrogate
        {"ok\xC3\x28", "ok" + r + "("},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repairUtf8(c.text), c.repaired) << testing::PrintToString(c.text);
        EXPECT_TRUE(isValidUtf8(repairUtf8(c.text)));
    }
}

// Names from outside as they are drawn: control characters gone, bad bytes
// shown as U+FFFD, whole characters within the bound.
TEST(Utf8Text, PrintableText) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t maxBytes;
        std::string want;
    };
    const Case cases[] = {
        {"plain", "/Velmora:1.0.4/", 256, "/Velmora:1.0.4/"},
        {"escape sequence", "/Velmora:\x1B[31m1.0\x1B[0m/", 256, "/Velmora:[31m1.0[0m/"},
        {"NUL, tab, newline, DEL", std::string("a\0b\tc\nd\x7F", 8), 256, "abcd"},
        {"C1 controls", "a\xC2\x80" "b\xC2\x9F", 256, "ab"},
        {"no-break space stays", "a\xC2\xA0" "b", 256, "a\xC2\xA0" "b"},
        {"directional marks and overrides", "\xE2\x80\x8Ex\xE2\x80\xAEy\xE2\x81\xA6z\xE2\x81\xA9", 256, "xyz"},
        {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", 256, "ab"},
        {"letters stay", "Jos\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC", 256,
         "Jos\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC"},
        {"a Latin-1 byte", "Jos\xE9", 256, "Jos\xEF\xBF\xBD"},
        {"bounded", std::string(1000, 'x'), 256, std::string(256, 'x')},
        {"bounded before a split character", "ab\xE2\x82\xAC", 4, "ab"},
        {"controls do not count", "\x1B\x1B\x1B" "abcd", 4, "abcd"},
        {"empty", "", 256, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(printableText(c.text, c.maxBytes), c.want) << c.name;
}

TEST(Utf8Text, UpperCaseText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"send 100%", "SEND 100%"},
        {"temps d'activit\xC3\xA9", "TEMPS D'ACTIVIT\xC3\x89"},       // é -> É
        {"geb\xC3\xBChr stra\xC3\x9F" "e", "GEB\xC3\x9CHR STRA\xC3\x9F" "E"},  // ü -> Ü, ß stays
        {"\xC3\xBF", "\xC5\xB8"},                                      // ÿ -> Ÿ
        {"\xC5\x82\xC3\xB3" "d\xC5\xBA", "\xC5\x81\xC3\x93" "D\xC5\xB9"},    // łódź -> ŁÓDŹ
        {"\xD1\x88\xD0\xB0\xD1\x80\xD1\x8B \xD1\x91", "\xD0\xA8\xD0\x90\xD0\xA0\xD0\xAB \xD0\x81"},  // шары ё
        {"\xC3\xB7", "\xC3\xB7"},                                      // ÷ is no letter
        {"\xE7\x9F\xBF\xE6\xB1\xA0", "\xE7\x9F\xBF\xE6\xB1\xA0"},      // CJK unchanged
        {"a\xC3", "A\xC3"},                                            // a cut sequence passes
        {"\xFFz", "\xFFZ"},                                            // a stray byte passes
    };
    for (const Case& c : cases) EXPECT_EQ(quorvex::util::upperCaseText(c.in), c.out) << c.in;
}

// Names from outside go into log lines and labels without control characters.
TEST(Utf8Text, WithoutControlCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"Plain name", "Plain name"},
        {"Evil\x1b[31m Theme\x07", "Evil[31m Theme"},
        {"line\nbreak\ttab\r", "linebreaktab"},
        {"del\x7f", "del"},
        {"c1\xC2\x9B" "31m", "c131m"},                  // U+009B, the one-byte CSI
        {"caf\xC3\xA9 \xE2\x82\xAC \xC2\xA0nbsp", "caf\xC3\xA9 \xE2\x82\xAC \xC2\xA0nbsp"},  // é € and U+00A0 stay
        {"Jos\xE9", "Jos\xEF\xBF\xBD"},                 // not UTF-8: U+FFFD
        {std::string("nul\0in", 6), "nulin"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorvex::util::printableText(c.in), c.out) << c.in;
}
