// Time and text formatting: both clock styles, relative-time thresholds,
// shortening and the case-insensitive search, all under the "C" locale.
#include "util/time_format.h"

#include "i18n/time_ago.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <string>

using namespace quorvex::util;

namespace {

std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

class ClockStyle : public ::testing::Test {
protected:
    ~ClockStyle() override { setUse12HourClock(false); }
};

} // namespace

TEST(TimeFormat, ProgramRunsInTheCLocale) {
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

TEST_F(ClockStyle, AbsoluteTimesInBothStyles) {
    const std::time_t t = localTime(2024, 3, 7, 14, 5, 9);
    EXPECT_FALSE(getUse12HourClock());
    EXPECT_EQ(formatDateTime(t, true), "2024-03-07 14:05:09");
    EXPECT_EQ(formatDateTime(t, false), "2024-03-07 14:05");
    EXPECT_EQ(formatTime(t, true), "14:05:09");
    EXPECT_EQ(formatTime(t, false), "14:05");

    setUse12HourClock(true);
    EXPECT_TRUE(getUse12HourClock());
    EXPECT_EQ(formatDateTime(t, true), "2024-03-07 02:05:09 PM");
    EXPECT_EQ(formatDateTime(t, false), "2024-03-07 02:05 PM");
    EXPECT_EQ(formatTime(t, true), "02:05:09 PM");
    EXPECT_EQ(formatTime(t, false), "02:05 PM");
    const std::time_t morning = localTime(2024, 3, 7, 0, 30, 0);
    EXPECT_EQ(formatTime(morning, false), "12:30 AM");
}

TEST_F(ClockStyle, NoTimeGivesAnEmptyText) {
    for (std::time_t t : {std::time_t(0), std::time_t(-1), std::time_t(-86400)}) {
        EXPECT_EQ(formatDateTime(t, true), "");
        EXPECT_EQ(formatTime(t, false), "");
        EXPECT_EQ(formatTimeAgo(t), "");
        EXPECT_EQ(formatTimeAgoShort(t), "");
    }
}

TEST(TimeFormat, RelativeTimesAtTheThresholds) {
    struct Case {
        long long secondsBefore;
        const char* shortText;
        const char* longText;
    };
    const Case cases[] = {
        {-30, "0s ago", "0 seconds ago"},  {0, "0s ago", "0 seconds ago"},
        {1, "1s ago", "1 second ago"},     {2, "2s ago", "2 seconds ago"},
        {59, "59s ago", "59 seconds ago"}, {60, "1m ago", "1 minute ago"},
        {119, "1m ago", "1 minute ago"},   {120, "2m ago", "2 minutes ago"},
        {3599, "59m ago", "59 minutes ago"}, {3600, "1h ago", "1 hour ago"},
        {86399, "23h ago", "23 hours ago"}, {86400, "1d ago", "1 day ago"},
        {86400LL * 400, "400d ago", "400 days ago"},
    };
    const std::time_t now = 1700000000;
    for (const auto& c : cases) {
        const std::time_t t = now - c.secondsBefore;
        EXPECT_EQ(formatTimeAgoShort(t, now), c.shortText) << c.secondsBefore;
        EXPECT_EQ(formatTimeAgo(t, now), c.longText) << c.secondsBefore;
    }
    // Against the clock: a moment ago is a few seconds, whatever the second.
    const std::string recent = formatTimeAgoShort(std::time(nullptr) - 2);
    EXPECT_TRUE(recent == "2s ago" || recent == "3s ago") << recent;
}

TEST(TimeFormat, TruncateMiddle) {
    const std::string forty = "0123456789abcdefghijABCDEFGHIJ0123456789";
    ASSERT_EQ(forty.size(), 40u);
    EXPECT_EQ(truncateMiddle(forty, 20), "01234567...23456789");
    EXPECT_EQ(truncateMiddle(forty, 21), "012345678...123456789");
    EXPECT_EQ(truncateMiddle(forty, 21).size(), 21u);
    for (int keep : {3, 0, -5, 40, 41, 1000}) EXPECT_EQ(truncateMiddle(forty, keep), forty) << keep;
    EXPECT_EQ(truncateMiddle(forty, 4), "...");
    EXPECT_EQ(truncateMiddle("", 10), "");
}

TEST(TimeFormat, TruncateHeadTail) {
    const std::string address(78, 'z');
    std::string shielded = "zs1" + std::string(70, 'q') + "tail5";
    EXPECT_EQ(truncateHeadTail(shielded, 8, 8), "zs1qqqqq...qqqtail5");
    EXPECT_EQ(truncateHeadTail(address, 8, 8).size(), 19u);
    const std::string nineteen(19, 'x');
    EXPECT_EQ(truncateHeadTail(nineteen, 8, 8), nineteen);
    EXPECT_EQ(truncateHeadTail(nineteen + "y", 8, 8), "xxxxxxxx...xxxxxxxy");
    EXPECT_EQ(truncateHeadTail(nineteen + "y", -4, 2), "...xy");
}

TEST(TimeFormat, ContainsIgnoreCase) {
    struct Case {
        const char* haystack;
        const char* needle;
        bool found;
    };
    const Case cases[] = {
        {"Hello World", "WORLD", true}, {"Hello World", "lo w", true}, {"", "", true},
        {"abc", "", true},              {"ab", "abc", false},          {"Hello", "help", false},
        {"\xc3\x89t\xc3\xa9", "\xc3\xa9T", false},  // only ASCII letters fold
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9T", true},
    };
    for (const auto& c : cases) EXPECT_EQ(containsIgnoreCase(c.haystack, c.needle), c.found) << c.haystack;
}
