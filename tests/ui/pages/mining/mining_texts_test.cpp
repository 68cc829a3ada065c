// The shared mining texts and choices, one table per function.
#include "ui/pages/mining/mining_texts.h"
#include "util/known_hosts.h"
#include "mining/known_pools.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quorvex::ui {
namespace {

// Tests the mining page's helpers, one table of inputs and expected results per function: rate and
// time texts, the hours-per-block estimate, two-decimal trimming, the default pool, the worker and
// payout choices, list lookup, thread counts and whether mining counts as active. Each loop
// streams the input after the check so a failing row names itself. TextCase pairs one double with
// its expected text and serves every helper that maps a number to a string.
struct TextCase {
    double in;
    const char* want;
};

TEST(MiningTexts, FormatHashrate) {
    // The unit steps by factors of 1000 from H/s up to TH/s, always with two decimals; TH/s is the
    // largest, so 3.0e15 stays 3000.00 TH/s.
    const std::vector<TextCase> cases = {
        {0.0, "0.00 H/s"},
        {-5.0, "-5.00 H/s"},
        {-2.5e6, "-2500000.00 H/s"},  // negatives never change unit
        {950.0, "950.00 H/s"},
        {999.994, "999.99 H/s"},
        {1000.0, "1.00 KH/s"},  // thresholds are inclusive
        {1500.0, "1.50 KH/s"},
        {1e6, "1.00 MH/s"},
        {2.5e6, "2.50 MH/s"},
        {1e9, "1.00 GH/s"},
        {1e12, "1.00 TH/s"},
        {7.0e12, "7.00 TH/s"},
        {3.0e15, "3000.00 TH/s"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(formatHashrate(c.in), c.want) << c.in;

    // A huge rate is cut, never written past the buffer.
    const std::string huge = formatHashrate(1e300);
    // 1e300 in TH/s is 1e288, a number of 289 digits, so the text is cut at 63 characters that
    // begin with 1000.
    EXPECT_EQ(huge.size(), 63u);
    EXPECT_EQ(huge.substr(0, 4), "1000");
}

TEST(MiningTexts, FormatTimeEstimate) {
    // Under an hour the value is rounded minutes (0.999 h is 59.94 min, so ~60 min); then
    // one-decimal hours below 24, days below 168 (36 / 24 = 1.5) and weeks from 168 on (504 / 168
    // = 3.0).
    const std::vector<TextCase> cases = {
        {0.0, "N/A"},          {-3.0, "N/A"},           {0.5, "~30 min"},      {0.999, "~60 min"},
        {1.0, "~1.0 hrs"},     {23.99, "~24.0 hrs"},    {24.0, "~1.0 days"},   {36.0, "~1.5 days"},
        {167.9, "~7.0 days"},  {168.0, "~1.0 weeks"},   {504.0, "~3.0 weeks"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(formatTimeEstimate(c.in), c.want) << c.in;
}

TEST(MiningTexts, EstimateHoursPerBlock) {
    struct Case {
        double local, network, want;
    };
    // The rows fit hours = (1/24) × network / local: a 1% share gives (1/24) / 0.01 = 4.17 hours,
    // which is 1 / 0.24.
    const std::vector<Case> cases = {
        {0.0, 100000.0, 0.0},
        {1000.0, 0.0, 0.0},
        {-1000.0, 100000.0, 0.0},
        {1000.0, -100000.0, 0.0},
        {-1000.0, -100000.0, 0.0},  // a positive ratio of two bad rates is still 0
        {1000.0, 100000.0, 1.0 / 0.24},
        {100000.0, 100000.0, 1.0 / 24.0},  // the whole network: one block an hour of 24
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(estimateHoursPerBlock(c.local, c.network), c.want) << c.local << " / " << c.network;
    }
}

TEST(MiningTexts, FormatFixed2) {
    // Two decimals with trailing zeros and a bare point dropped: 1.50 prints 1.5, and 0.004 rounds
    // to 0.00 and prints 0.
    const std::vector<TextCase> cases = {
        {3.0, "3"},   {0.1, "0.1"}, {12.5, "12.5"},  {0.004, "0"},      {1.50, "1.5"},
        {2.00, "2"},  {0.0, "0"},   {10.0, "10"},    {1.234, "1.23"},   {-1.5, "-1.5"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(formatFixed2(c.in), c.want) << c.in;
}

TEST(MiningTexts, DefaultPoolUrlIsTheBuiltInPool) {
    // The ASSERT stops the test before front() is read on an empty catalogue.
    EXPECT_EQ(defaultPoolUrl(), util::hosts::kPoolUrl);
    ASSERT_FALSE(util::knownPools().empty());
    EXPECT_EQ(defaultPoolUrl(), util::knownPools().front().stratumUrl) << "the catalogue's built-in entry agrees";
}

// Sets the kind after construction, since a record built from text alone keeps the default kind.
AddressInfo address(const std::string& text, const std::string& type) {
    AddressInfo a(text);
    a.type = type;
    return a;
}

TEST(MiningTexts, FirstShieldedAddress) {
    struct Case {
        std::vector<AddressInfo> list;
        const char* want;
    };
    // The first shielded entry with non-empty text wins, so the empty shielded entry before zs1b
    // is passed over and zs1c is never reached.
    const std::vector<Case> cases = {
        {{}, ""},
        {{address("t1only", "transparent")}, ""},
        {{address("t1a", "transparent"), address("", "shielded"), address("zs1b", "shielded"),
          address("zs1c", "shielded")},
         "zs1b"},
        {{address("zs1first", "shielded"), address("t1a", "transparent")}, "zs1first"},
        {{AddressInfo("zs1untyped")}, ""},  // the record's default kind is transparent
    };
    for (const Case& c : cases) EXPECT_EQ(firstShieldedAddress(c.list), c.want) << c.want;
}

TEST(MiningTexts, ResolvePoolWorker) {
    struct Case {
        const char *typed, *first, *second, *want;
    };
    // The typed worker wins unless it is empty or the lower-case x; then the first own address,
    // then the second, else an empty text.
    const std::vector<Case> cases = {
        {"zs1typed", "zs1own", "t1own", "zs1typed"},
        {"t1typed", "", "", "t1typed"},
        {"", "zs1own", "t1own", "zs1own"},
        {"x", "zs1own", "t1own", "zs1own"},
        {"", "", "t1own", "t1own"},
        {"x", "", "t1own", "t1own"},
        {"x", "", "", ""},
        {"X", "zs1own", "t1own", "X"},  // only the lower-case placeholder
    };
    for (const Case& c : cases) EXPECT_EQ(resolvePoolWorker(c.typed, c.first, c.second), c.want) << c.typed;
}

TEST(MiningTexts, NeedsDefaultPayout) {
    struct Case {
        const char* payout;
        bool defaulted, want;
    };
    // A default is needed only while none has been applied and the payout is empty or x.
    const std::vector<Case> cases = {
        {"", false, true}, {"x", false, true}, {"zs1own", false, false},
        {"", true, false}, {"x", true, false}, {"zs1own", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(needsDefaultPayout(c.payout, c.defaulted), c.want) << '"' << c.payout << "\" " << c.defaulted;
    }
}

TEST(MiningTexts, ListContainsText) {
    const std::vector<std::string> list = {"pool.a:3433", "", "pool.b:1"};
    struct Case {
        const char* text;
        bool want;
    };
    // Matching is exact and case-sensitive: a host without its port or in upper case is not found.
    const std::vector<Case> cases = {
        {"pool.a:3433", true}, {"pool.b:1", true}, {"POOL.A:3433", false}, {"pool.a", false},
        {"", false},  // an empty text is never listed, even beside an empty entry
    };
    for (const Case& c : cases) EXPECT_EQ(listContainsText(list, c.text), c.want) << c.text;
    EXPECT_FALSE(listContainsText({}, "pool.a:3433"));
}

TEST(MiningTexts, HardwareThreadCount) {
    const int n = hardwareThreadCount();
    EXPECT_GE(n, 1);
    const unsigned reported = std::thread::hardware_concurrency();
    // When the library reports 0 the helper still returns at least 1, so equality is checked only
    // against a non-zero report.
    if (reported > 0) {
        EXPECT_EQ(n, static_cast<int>(reported));
    }
}

TEST(MiningTexts, ClampThreadCount) {
    struct Case {
        int wanted, maximum, want;
    };
    // The result stays between 1 and the maximum, and a maximum below 1 acts as 1: 9 against 8
    // gives 8, 5 against -4 gives 1.
    const std::vector<Case> cases = {
        {0, 8, 1},  {-3, 8, 1}, {1, 8, 1}, {5, 8, 5}, {8, 8, 8}, {9, 8, 8},
        {5, 0, 1},  {0, 0, 1},  {-1, 0, 1}, {5, -4, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(clampThreadCount(c.wanted, c.maximum), c.want) << c.wanted << "/" << c.maximum;
}

TEST(MiningTexts, IsMiningActive) {
    struct Case {
        bool poolMode, poolRunning, solo, want;
    };
    // In pool mode only a running pool counts; outside it a running pool or solo mining does. The
    // eight rows cover every combination.
    const std::vector<Case> cases = {
        {false, false, false, false}, {false, false, true, true}, {false, true, false, true},
        {false, true, true, true},    {true, false, false, false}, {true, false, true, false},
        {true, true, false, true},    {true, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isMiningActive(c.poolMode, c.poolRunning, c.solo), c.want)
            << c.poolMode << c.poolRunning << c.solo;
    }
}

}  // namespace
}  // namespace quorvex::ui
