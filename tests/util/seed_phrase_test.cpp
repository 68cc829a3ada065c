/*
 * Checks seed phrase input. normalizeSeedPhrase trims the text, turns Unicode spaces into single
 * ASCII spaces and deletes zero-width characters and byte order marks; case and accented letters
 * stay as typed. countSeedWords then splits on ASCII whitespace, and only 24 words count as valid.
 */
#include "util/seed_phrase.h"

#include <gtest/gtest.h>

using namespace quorvex::util;

TEST(SeedPhrase, NormalizeTable) {
    struct Case { std::string in; std::string out; int words; };
    const Case cases[] = {
        {"", "", 0},
        {"  \t\nalpha beta\r\n ", "alpha beta", 2},
        {"alpha\t\n   beta", "alpha beta", 2},
        {"alpha\xC2\xA0" "beta", "alpha beta", 2},         // no-break space
        {"alpha\xE3\x80\x80" "beta", "alpha beta", 2},     // ideographic space
        {"alpha\xE2\x80\xAF" "beta", "alpha beta", 2},     // narrow no-break space
        {"alpha\xE2\x80\x8A" "beta", "alpha beta", 2},     // hair space
        {"alpha\xE2\x80\x8B" "beta", "alphabeta", 1},      // zero width space joins
        {"alpha\xE2\x80\x8C" "beta", "alphabeta", 1},
        {"alpha\xE2\x80\x8D" "beta", "alphabeta", 1},
        {"alpha\xEF\xBB\xBF" "beta", "alphabeta", 1},
        {"alpha \xE2\x80\x8B" "beta", "alpha beta", 2},    // next to a space it just goes
        {"\xEF\xBB\xBF" "alpha beta", "alpha beta", 2},    // BOM at the start
        {"\xE2\x80\x8B\xE2\x80\x8B" "a", "a", 1},          // adjacent removals
        {"ALPHA Beta", "ALPHA Beta", 2},
        {"\xC3\xA9t\xC3\xA9 caf\xC3\xA9", "\xC3\xA9t\xC3\xA9 caf\xC3\xA9", 2},
    };
    // Each case checks the normalized text and its word count together, so a joining zero-width
    // character shows up as one word fewer.
    for (const auto& c : cases) {
        const std::string n = normalizeSeedPhrase(c.in);
        EXPECT_EQ(n, c.out);
        EXPECT_EQ(countSeedWords(n), c.words) << c.out;
    }
}

TEST(SeedPhrase, CountRawText) {
    EXPECT_EQ(countSeedWords(" a  b\tc\n"), 3);
    // Before normalising, a no-break space counts as part of a word, so counting must follow
    // normalizeSeedPhrase.
    EXPECT_EQ(countSeedWords("\xC2\xA0"), 1); // raw: not whitespace until normalised
}

TEST(SeedPhrase, OnlyTwentyFourWords) {
    for (int n : {0, 12, 15, 18, 21, 23, 25}) EXPECT_FALSE(isValidSeedWordCount(n)) << n;
    EXPECT_TRUE(isValidSeedWordCount(24));
}

TEST(SeedPhrase, GluedWordCountsOneLess) {
    std::string phrase;
    for (int i = 0; i < 24; ++i) {
        // At i == 5 the joiner takes the place of the space, gluing "word4" and "word5" into one
        // word: 24 words become 23.
        if (i == 5) phrase += "\xE2\x80\x8D";
        else if (i) phrase += " ";
        phrase += "word" + std::to_string(i);
    }
    const std::string n = normalizeSeedPhrase(phrase);
    EXPECT_EQ(countSeedWords(n), 23);
    EXPECT_FALSE(isValidSeedWordCount(countSeedWords(n)));
}
