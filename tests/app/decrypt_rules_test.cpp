// The remove-encryption dialog's running view: row states, the timer texts
// and the moving segment of its bar; and whether a run left the wallet with a
// new recovery phrase.
#include "app/decrypt_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvex::decrypt_rules {
namespace {

TEST(DecryptRules, RowsBeforeTheCurrentStepAreDone) {
    struct Case {
        int current, row;
        RowState state;
    };
    const Case cases[] = {
        {0, 0, RowState::Current}, {0, 1, RowState::Pending}, {3, 0, RowState::Done},
        {3, 2, RowState::Done},    {3, 3, RowState::Current}, {3, 4, RowState::Pending},
        // Out of range steps are clamped first.
        {-2, 0, RowState::Current}, {9, 4, RowState::Done},
    };
    for (const Case& c : cases) EXPECT_EQ(rowState(c.current, c.row), c.state) << c.current << "/" << c.row;
}

TEST(DecryptRules, TimersCountWholeSecondsAndSwitchToMinutesAtSixty) {
    constexpr std::int64_t s = 1000000000LL;
    EXPECT_EQ(elapsedSeconds(10 * s, 20 * s), 0);
    EXPECT_EQ(elapsedSeconds(20 * s + s / 2, 10 * s), 10);
    struct Case {
        int seconds;
        const char* text;
    };
    const Case cases[] = {{0, "Stopping daemon... (0s)"},
                          {59, "Stopping daemon... (59s)"},
                          {60, "Stopping daemon... (1m 00s)"},
                          {125, "Stopping daemon... (2m 05s)"}};
    for (const Case& c : cases) EXPECT_EQ(currentRowText("Stopping daemon", c.seconds), c.text);
}

TEST(DecryptRules, TheSegmentIsClippedToTheBar) {
    // sin(2t) = -1: the segment sits wholly left of the bar.
    const double leftmost = -M_PI / 4.0;
    EXPECT_FALSE(barSegment(100.0f, 200.0f, leftmost).visible);
    // sin(2t) = 1: it starts at x0 + w and is gone past the right edge.
    EXPECT_FALSE(barSegment(100.0f, 200.0f, M_PI / 4.0).visible);
    // sin(2t) = 0: left edge at x0 - 60 + 130 = x0 + 70, 60 wide.
    const Segment mid = barSegment(100.0f, 200.0f, 0.0);
    ASSERT_TRUE(mid.visible);
    EXPECT_FLOAT_EQ(mid.left, 170.0f);
    EXPECT_FLOAT_EQ(mid.right, 230.0f);
    // Partly off the left edge: clipped at x0.
    const Segment clipped = barSegment(100.0f, 200.0f, std::asin(-0.8) / 2.0);
    ASSERT_TRUE(clipped.visible);
    EXPECT_FLOAT_EQ(clipped.left, 100.0f);
    EXPECT_NEAR(clipped.right, 100.0f - 60.0f + 0.1f * 260.0f + 60.0f, 1e-3);
}

TEST(DecryptRules, ANewRecoveryPhraseIsOneTheWalletDidNotReadBefore) {
    using K = SeedReading::Kind;
    const SeedReading unknown = seedReading("", "couldn't connect to server");
    const SeedReading legacy = seedReading("", "Error: this wallet is not derived from a mnemonic seed phrase");
    const SeedReading oldNode = seedReading("", "Method not found");
    const SeedReading phraseA = seedReading("aa11", "");
    const SeedReading phraseB = seedReading("bb22", "");
    EXPECT_EQ(unknown.kind, K::Unknown);
    EXPECT_EQ(legacy.kind, K::None);
    EXPECT_EQ(oldNode.kind, K::None);
    EXPECT_EQ(phraseA.kind, K::Phrase);
    EXPECT_EQ(phraseA.fingerprint, "aa11");
    EXPECT_TRUE(legacy.fingerprint.empty());

    struct Case {
        const char* what;
        SeedReading before, after;
        bool changed;
    };
    const Case cases[] = {
        {"the node made the fresh file with a phrase of its own", phraseA, phraseB, true},
        {"the phrase was kept", phraseA, phraseA, false},
        {"a legacy wallet now has a phrase", legacy, phraseB, true},
        {"unread before, a phrase after", unknown, phraseB, true},
        {"a node without phrases", legacy, legacy, false},
        {"a node without the method", oldNode, oldNode, false},
        {"unread after", phraseA, unknown, false},
    };
    for (const Case& c : cases) EXPECT_EQ(seedPhraseChanged(c.before, c.after), c.changed) << c.what;
}

}  // namespace
}  // namespace quorvex::decrypt_rules
