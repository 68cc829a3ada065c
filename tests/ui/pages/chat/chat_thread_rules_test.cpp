// The chat thread's and compose box's decisions by tables: grouping, bubble
// corners, the shared appearance, emoji insertion, the picker's search and
// grid, the length ring and the field's height.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ui/pages/chat/chat_text.h"
#include "ui/pages/chat/chat_thread_rules.h"

namespace {

using namespace quorvex;
using namespace quorvex::ui;
using chat::ChatDirection;

// Two fixed colours for the appearance and accent checks: kPrimary is what any accent index
// without a colour of its own must fall back to, and kOnSurface is the base of the incoming fill.
constexpr ImU32 kPrimary = IM_COL32(0x10, 0x20, 0x30, 0xFF);
constexpr ImU32 kOnSurface = IM_COL32(0xF0, 0xF0, 0xF0, 0xFF);

// Pins the process time zone to UTC around each test, so that localDateKey splits days at UTC
// midnight and the midnight cases in the grouping table land on the day boundary they expect;
// TearDown puts the earlier TZ back, or removes it if it was unset.
class UtcClock : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a std::string at once, because POSIX lets setenv overwrite the
        // storage that getenv's pointer refers to.
        const char* tz = std::getenv("TZ");
        saved = tz ? tz : "";
        // hadTz tells an unset TZ from an empty one, so TearDown can unset it instead of leaving
        // TZ set to an empty string.
        hadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // tzset makes the C library read TZ again; without it the local-time conversions could
        // keep the old zone.
        tzset();
    }
    void TearDown() override {
        if (hadTz)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string saved;
    bool hadTz = false;
};

// Builds one message's grouping facts, with the day key derived from the same timestamp, so two
// runs differ in day only when their times straddle a local midnight; by default a run is
// outgoing, from Alice and from a proven sender.
ChatRunFacts run(std::int64_t ts, ChatDirection d = ChatDirection::Outgoing, const std::string& sender = "Alice",
                 bool unverified = false) {
    return {localDateKey(ts), d, ts, sender, unverified};
}

using ChatGrouping = UtcClock;

// Each case says whether cur begins a new group after prev. A gap of 300 s stays in the group and
// 301 s breaks it. A change of direction breaks it, and so does a change of day even 100 s apart.
// Unproven senders continue a group only with the same unproven claim: two "zs1a" claims group
// together, but a proven "zs1a" after a claimed one does not.
TEST_F(ChatGrouping, FiveMinutesOfOneDirectionOnOneDayMakeAGroup) {
    constexpr std::int64_t noon = 1751284800;     // 2025-06-30 12:00 UTC
    constexpr std::int64_t midnight = 1751241600;  // 2025-06-30 00:00 UTC
    struct Case {
        ChatRunFacts prev, cur;
        bool starts;
    } cases[] = {
        {run(noon), run(noon + 300), false},
        {run(noon), run(noon + 301), true},
        {run(noon), run(noon + 10, ChatDirection::Incoming), true},
        {run(midnight - 100), run(midnight), true},  // another day within 300 s
        {run(midnight), run(midnight + 299), false},
        // A sender not proven never joins the contact's group, nor another claim's.
        {run(noon, ChatDirection::Incoming), run(noon + 10, ChatDirection::Incoming, "zs1alice...fedcba", true), true},
        {run(noon, ChatDirection::Incoming, "zs1alice...fedcba", true), run(noon + 10, ChatDirection::Incoming), true},
        {run(noon, ChatDirection::Incoming, "zs1a", true), run(noon + 10, ChatDirection::Incoming, "zs1b", true), true},
        {run(noon, ChatDirection::Incoming, "zs1a", true), run(noon + 10, ChatDirection::Incoming, "zs1a", true), false},
        {run(noon, ChatDirection::Incoming, "zs1a", true), run(noon + 10, ChatDirection::Incoming, "zs1a"), true},
    };
    // The table is checked in both directions: a message starts a group exactly when its
    // predecessor ends one, so chatEndsGroup(prev, &cur) must equal chatStartsGroup(&prev, cur);
    // on failure the message prints the gap in seconds.
    for (const Case& c : cases) {
        EXPECT_EQ(chatStartsGroup(&c.prev, c.cur), c.starts) << c.cur.timestamp - c.prev.timestamp;
        EXPECT_EQ(chatEndsGroup(c.prev, &c.cur), c.starts);
    }
    // A null neighbour means no message on that side, so a lone message both starts and ends its
    // group.
    const ChatRunFacts only = run(noon);
    EXPECT_TRUE(chatStartsGroup(nullptr, only));
    EXPECT_TRUE(chatEndsGroup(only, nullptr));
}

// Outgoing bubbles square their right side and incoming ones their left: the top corner when the
// bubble is not first in its group, the bottom corner when it is not last. A middle outgoing
// bubble keeps only tl | bl. With square set, every corner flag stays on whatever the position.
TEST(ChatBubbleCorners, SquareTheSendersSideWhereTheGroupGoesOn) {
    constexpr ImDrawFlags all = ImDrawFlags_RoundCornersAll;
    constexpr ImDrawFlags tl = ImDrawFlags_RoundCornersTopLeft, tr = ImDrawFlags_RoundCornersTopRight,
                          bl = ImDrawFlags_RoundCornersBottomLeft, br = ImDrawFlags_RoundCornersBottomRight;
    struct Case {
        bool outgoing, first, last, square;
        ImDrawFlags corners;
    } cases[] = {
        {true, true, true, false, all},        {true, false, true, false, all & ~tr},
        {true, true, false, false, all & ~br}, {true, false, false, false, tl | bl},
        {false, true, true, false, all},       {false, false, true, false, all & ~tl},
        {false, true, false, false, all & ~bl}, {false, false, false, false, tr | br},
        {true, false, false, true, all},       {false, true, false, true, all},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chatBubbleCorners(c.outgoing, c.first, c.last, c.square), c.corners)
            << c.outgoing << c.first << c.last << c.square;
}

// Every length here is a base value times the scale of 2, so style 1 with compact density gives a
// radius of 4 and an inset, group gap and message gap of 12, 8 and 4.
TEST(ChatAppearance, DensityStyleAndAccentFromTheSettings) {
    ChatAppearanceFacts f;
    f.scale = 2.0f;
    f.primary = kPrimary;
    f.onSurface = kOnSurface;
    f.bubbleStyle = 1;
    f.density = 1;
    ChatAppearance a = chatAppearance(f);
    EXPECT_FLOAT_EQ(a.radius, 4.0f);  // square: 2 s on every corner
    EXPECT_TRUE(a.square);
    EXPECT_FLOAT_EQ(a.inset, 12.0f);  // compact: 6, 4, 2
    EXPECT_FLOAT_EQ(a.groupGap, 8.0f);
    EXPECT_FLOAT_EQ(a.messageGap, 4.0f);

    // Style 2 with density 0 gives 18 for both the radius and the inset at scale 2. The incoming
    // fill is onSurface at alpha 0x0E. Accent 2 gives the outgoing fill a fixed colour at alpha
    // 0x1A instead of one taken from kPrimary.
    f.bubbleStyle = 2;
    f.density = 0;
    f.bubbleAccent = 2;
    a = chatAppearance(f);
    EXPECT_FLOAT_EQ(a.radius, 18.0f);
    EXPECT_FLOAT_EQ(a.inset, 18.0f);
    EXPECT_EQ(a.incomingFill, chatWithAlpha(kOnSurface, 0x0E));
    EXPECT_EQ(a.outgoingFill, IM_COL32(0x34, 0xA8, 0x53, 0x1A));

    // Index 0 and the indices 6, 9 and -1 all give the primary colour, while index 5 gives a fixed
    // colour of its own.
    for (int accent : {0, 6, 9, -1}) EXPECT_EQ(chatAccentColour(accent, kPrimary), kPrimary) << accent;
    EXPECT_EQ(chatAccentColour(5, kPrimary), IM_COL32(0xEC, 0x40, 0x7A, 0xFF));

    // Text size: scale x Body2 x main font scale x 18 / schema body2.
    f.fontScale = 1.5f;
    f.body2FontSize = 13.0f;
    f.mainFontScale = 1.0f;
    f.schemaBody2 = 12.0f;
    EXPECT_FLOAT_EQ(chatAppearance(f).textSize, 1.5f * 13.0f * 18.0f / 12.0f);
    // Worked numbers: with schemaBody2 at 12 the size is 1.5 × 13 × 1.0 × 18 / 12 = 29.25. With
    // schemaBody2 at 1 the divisor drops out and the size is 351. f.scale is still 2 here, yet it
    // does not enter the text size.
    f.schemaBody2 = 1.0f;
    EXPECT_FLOAT_EQ(chatAppearance(f).textSize, 1.5f * 13.0f * 18.0f);
    // The paragraph gap follows the text size at 0.35 of it, which is 122.85 for the size of 351.
    EXPECT_FLOAT_EQ(chatAppearance(f).paragraphGap, 0.35f * chatAppearance(f).textSize);
}

// At scale 1 a wide pane is capped at 560, a 500-wide pane gets 360, and a 150-wide pane still
// gets 140.
TEST(ChatAppearance, BubbleWidthLimit) {
    EXPECT_FLOAT_EQ(chatBubbleWidthLimit(1000.0f, 1.0f), 560.0f);
    EXPECT_FLOAT_EQ(chatBubbleWidthLimit(500.0f, 1.0f), 360.0f);
    EXPECT_FLOAT_EQ(chatBubbleWidthLimit(150.0f, 1.0f), 140.0f);
}

// One insertion case. A cursor of -1 inserts at the end, and so does any cursor beyond the text.
// after equals before when nothing was inserted, and cursorAfter is the byte position just past
// the inserted emoji.
struct Insertion {
    std::string before;
    std::int32_t cursor;
    std::string emoji;
    std::string after;  // the text when it changed
    bool inserted;
    std::int32_t cursorAfter;
};

// The buffer size passed is 237, so the text may hold 236 bytes plus its terminator. A space goes
// in first only when the byte before the cursor is part of a word. So "hi" becomes 2 + 1 + 4 = 7
// bytes, and "ab" at cursor 1 leaves the cursor at 6, in front of "b". The 232 letters need 237
// bytes and are refused, while the spaced text fits in exactly 236.
TEST(ChatEmojiInsertion, SpaceAfterAWordAndTheWholeEmojiOrNothing) {
    const std::string smile = "\U0001F600";
    // Both strings are 232 bytes long; they differ only in whether the insertion must add a space.
    const std::string letters(232, 'a');
    const std::string spaced = std::string(231, 'a') + " ";
    const Insertion cases[] = {
        {"hi", -1, smile, "hi " + smile, true, 7},
        {"hi ", -1, smile, "hi " + smile, true, 7},
        {"", -1, smile, smile, true, 4},
        {"ab", 1, smile, "a " + smile + "b", true, 6},
        {"ab", 0, smile, smile + "ab", true, 4},
        {"ab", 99, smile, "ab " + smile, true, 7},  // beyond the text: the end
        {letters, -1, smile, letters, false, -1},     // 232 + 1 + 4 > 236
        {spaced, -1, smile, spaced + smile, true, 236},
        {"gm", -1, ":qrvx:", "gm :qrvx:", true, 9},  // the coin: 7 bytes with the space
        {"", -1, ":qrvx:", ":qrvx:", true, 6},
        {std::string(230, 'a'), -1, ":qrvx:", std::string(230, 'a'), false, -1},
        {"a\n", -1, smile, "a\n" + smile, true, 6},  // a line feed is no word
    };
    for (const Insertion& c : cases) {
        // The array is zero-filled, so the copied text is NUL-terminated. It is larger than the
        // 237 passed, so the limit comes from the argument alone.
        char buf[512] = {};
        c.before.copy(buf, c.before.size());
        std::int32_t cursor = c.cursor;
        EXPECT_EQ(insertChatEmoji(buf, 237, cursor, c.emoji), c.inserted) << c.before.size() << " " << c.cursor;
        EXPECT_EQ(std::string(buf), c.after) << c.before.size();
        EXPECT_EQ(cursor, c.inserted ? c.cursorAfter : c.cursor);
    }
}

// The search lambda walks the list in the picker's order, with the coin first and then the table
// in order. Matching ignores case, as "QRVX" and "RoCkEt" show. An empty search matches
// everything, which gives the table's count plus one for the coin.
TEST(ChatEmojiPicker, TableOrderAndKeywordSearch) {
    const auto table = chatEmojiTable();
    ASSERT_EQ(table.size(), kChatEmojiCount);
    EXPECT_STREQ(table.front().emoji, "\U0001F600");
    EXPECT_STREQ(table.front().keywords, "grin happy smile");
    EXPECT_STREQ(table.back().emoji, "\U0001F4A5");

    auto search = [&](const std::string& text) {
        std::vector<std::string> found;
        if (chatEmojiMatches(kChatCoinKeywords, text)) found.push_back(":qrvx:");
        for (const ChatEmoji& e : table)
            if (chatEmojiMatches(e.keywords, text)) found.push_back(e.emoji);
        return found;
    };
    EXPECT_EQ(search("lune"), (std::vector<std::string>{":qrvx:", "\U0001F409", "\U0001F432", "\U0001F95A"}));
    EXPECT_EQ(search("QRVX"), (std::vector<std::string>{":qrvx:", "\U0001F409", "\U0001F432"}));
    EXPECT_EQ(search("RoCkEt"), (std::vector<std::string>{"\U0001F680"}));
    EXPECT_EQ(search("").size(), kChatEmojiCount + 1);
    EXPECT_TRUE(search("no such emoji").empty());
}

// chatEmojiGrid is given 30-wide tiles and a minimum gap of 5. It fits as many columns as the
// width allows and spreads the leftover width over the gaps, capped at three times the minimum.
// For 200: six tiles would need 180 + 25 = 205, so five columns with (200 − 150) / 4 = 12.5. For
// 64: two tiles need 65, so one column keeps the gap of 5. For 100: three tiles fit exactly, with
// a gap of 5.
TEST(ChatEmojiPicker, GridColumnsAndGaps) {
    struct Case {
        float width;
        int columns;
        float gap;
    } cases[] = {
        {30.0f, 1, 5.0f},   {64.0f, 1, 5.0f},  {70.0f, 2, 10.0f},  // (70 - 60) / 1
        {80.0f, 2, 15.0f},                                         // 20 limited to 3 x 5
        {200.0f, 5, 12.5f},                                        // (200 - 150) / 4
        {100.0f, 3, 5.0f},  {20.0f, 1, 5.0f},
    };
    for (const Case& c : cases) {
        const ChatEmojiGrid g = chatEmojiGrid(c.width, 30.0f, 5.0f);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_FLOAT_EQ(g.gap, c.gap) << c.width;
    }
}

// Up to 0.75 of the limit the ring shows the success colour. From there to 0.875 it blends toward
// the warning colour, so at 0.8125 each channel is halfway: (0 + 250) / 2 = 125 and (200 + 180) /
// 2 = 190. At 1.0, the full 236 of 236, it shows the error colour.
TEST(ChatLengthRing, SuccessThenWarningThenError) {
    constexpr ImU32 success = IM_COL32(0, 200, 0, 255), warning = IM_COL32(250, 180, 0, 255),
                    error = IM_COL32(220, 0, 0, 255);
    EXPECT_EQ(chatRingColour(0.0f, success, warning, error), success);
    EXPECT_EQ(chatRingColour(0.74f, success, warning, error), success);
    EXPECT_EQ(chatRingColour(0.75f, success, warning, error), success);
    EXPECT_EQ(chatRingColour(0.8125f, success, warning, error), IM_COL32(125, 190, 0, 255));  // half way
    EXPECT_EQ(chatRingColour(0.875f, success, warning, error), warning);
    EXPECT_EQ(chatRingColour(1.0f, success, warning, error), error);
    EXPECT_EQ(chatRingColour(236.0f / 236.0f, success, warning, error), error);
}

// The target height is the number of displayed lines times the line height plus the insets. Empty
// text counts as one line, and a trailing newline adds a line. Eight lines are capped at six: 6 ×
// 15 + 16 = 106.
TEST(ChatComposeHeight, DisplayedLinesUpToSixAndTheAnimation) {
    constexpr float line = 15.0f, insets = 16.0f;
    struct Case {
        std::string text;
        float height;
    } cases[] = {
        {"", line + insets},           {"hello", line + insets},       {"a\nb", 2 * line + insets},
        {"a\n", 2 * line + insets},    {"1\n2\n3\n4\n5\n6\n7\n8", 6 * line + insets},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(chatComposeTargetHeight(c.text, line, insets), c.height) << c.text;

    // The arguments are the current height, the target, the one-line height and the frame time. A
    // current height of 0 jumps straight to the target, and a target of 0 falls back to the
    // one-line height of 15 + 16 = 31. Otherwise one step moves only part of the way.
    EXPECT_FLOAT_EQ(chatComposeHeightStep(0.0f, 60.0f, 31.0f, 0.016f), 60.0f);  // 0 takes the target
    EXPECT_FLOAT_EQ(chatComposeHeightStep(0.0f, 0.0f, 31.0f, 0.016f), 31.0f);   // no target: one line
    const float step = chatComposeHeightStep(31.0f, 60.0f, 31.0f, 0.016f);
    EXPECT_GT(step, 31.0f);
    EXPECT_LT(step, 60.0f);
    EXPECT_FLOAT_EQ(chatComposeHeightStep(59.6f, 60.0f, 31.0f, 0.016f), 60.0f);  // snaps within 0.5
    // At 235 bytes a line feed still reaches the 236-byte limit; at 236 there is no room for it.
    EXPECT_TRUE(chatNewlineFits(235));
    EXPECT_FALSE(chatNewlineFits(236));
}

}  // namespace
