// How records are shown: category words, dates or their stand-ins, a peer's
// connection age, and the preselected source addresses.
#include "services/record_display.h"

#include "util/time_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace quorvex {
namespace {

// Checks how records are turned into text. transactionCategoryName maps send and receive to Sent
// and Received, and mined, generate and immature to Mined; orphan, the empty string and Send pass
// through unchanged. formatTimeOrUnknown and formatTimestampOrNever share the util clock setting,
// which ClockStyle puts back to 24 hours after each of its tests. formatTimeAgo gives a peer's
// connection age against a given or the current time. indexOfLargestSpendableAddress and
// sortedSpendableAddressIndices choose among AddressInfo entries built by the address helper.
TEST(RecordDisplay, CategoryWords) {
    struct Case {
        const char* type;
        const char* word;
    };
    const Case cases[] = {
        {"send", "Sent"},       {"receive", "Received"}, {"mined", "Mined"},   {"generate", "Mined"},
        {"immature", "Mined"},  {"orphan", "orphan"},    {"", ""},             {"Send", "Send"},
    };
    for (const Case& c : cases) {
        TransactionInfo tx;
        tx.type = c.type;
        EXPECT_EQ(transactionCategoryName(tx), c.word) << c.type;
    }
}

class ClockStyle : public ::testing::Test {
protected:
    // The clock style is a global setting. Restoring it in the destructor resets it even when an
    // expectation fails partway, so later tests see 24-hour times.
    ~ClockStyle() override { util::setUse12HourClock(false); }
};

TEST_F(ClockStyle, DatesWithoutSecondsOrTheirStandIns) {
    // mktime reads the fields as local time, so the expected strings hold in any time zone. tm_mon
    // counts from 0, making 2 March, and tm_isdst of -1 leaves daylight saving to the library. The
    // 9 seconds do not appear in the output.
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 7;
    tm.tm_hour = 14;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    const std::int64_t t = std::mktime(&tm);

    TransactionInfo tx;
    BannedPeer ban;
    EXPECT_EQ(formatTimeOrUnknown(tx), "Unknown");
    EXPECT_EQ(formatTimestampOrNever(ban), "Never");

    tx.timestamp = ban.banned_until = t;
    EXPECT_EQ(formatTimeOrUnknown(tx), "2024-03-07 14:05");
    EXPECT_EQ(formatTimestampOrNever(ban), "2024-03-07 14:05");
    util::setUse12HourClock(true);
    EXPECT_EQ(formatTimeOrUnknown(tx), "2024-03-07 02:05 PM");
    EXPECT_EQ(formatTimestampOrNever(ban), "2024-03-07 02:05 PM");

    // Before the epoch there is nothing to show.
    tx.timestamp = ban.banned_until = -5;
    EXPECT_EQ(formatTimeOrUnknown(tx), "");
    EXPECT_EQ(formatTimestampOrNever(ban), "");
}

TEST(RecordDisplay, PeerConnectionAge) {
    const std::int64_t now = 1'700'000'000;
    struct Case {
        std::int64_t secondsAgo;
        const char* text;
    };
    // The age shows in its largest whole unit, truncated: 3599 s is 59m and 86399 s is 23h. A
    // negative age stays in seconds, so -7200 is not shown as hours.
    const Case cases[] = {
        {0, "0s"},        {59, "59s"},     {60, "1m"},       {3599, "59m"},     {3600, "1h"},
        {86399, "23h"},   {86400, "1d"},   {864000, "10d"},  {-3, "-3s"},       {-7200, "-7200s"},
    };
    for (const Case& c : cases) {
        PeerInfo peer;
        peer.conntime = now - c.secondsAgo;
        EXPECT_EQ(formatTimeAgo(peer, now), c.text) << c.secondsAgo;
    }
    PeerInfo never;
    EXPECT_EQ(formatTimeAgo(never, now), "Unknown");
    EXPECT_EQ(formatTimeAgo(never), "Unknown");

    // Against the real clock: a peer connected ten days ago.
    PeerInfo old;
    // The extra 30 s keep the age inside the tenth day while the clock moves during the call.
    old.conntime = static_cast<std::int64_t>(std::time(nullptr)) - 864000 - 30;
    EXPECT_EQ(formatTimeAgo(old), "10d");
}

AddressInfo address(double balance, bool spendable = true) {
    AddressInfo a("a" + std::to_string(balance));
    a.balance = balance;
    a.spendable = spendable;
    return a;
}

TEST(RecordDisplay, PreselectedSourceAddress) {
    struct Case {
        const char* name;
        std::vector<AddressInfo> list;
        int index;
    };
    // The result is the index of the first spendable address with the largest balance above zero,
    // or -1 when there is none; a NaN balance is never taken.
    const Case cases[] = {
        {"empty", {}, -1},
        {"largest wins", {address(1), address(5), address(2)}, 1},
        {"equal largest: the first", {address(3), address(7), address(7)}, 1},
        {"funds only where not spendable", {address(9, false), address(0)}, -1},
        {"not spendable is passed over", {address(9, false), address(2)}, 1},
        {"nothing above zero", {address(0), address(-1)}, -1},
        {"not a number is never chosen", {address(std::nan("")), address(0.5)}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(indexOfLargestSpendableAddress(c.list), c.index) << c.name;
}

TEST(RecordDisplay, SortedSpendableAddresses) {
    const std::vector<AddressInfo> list = {address(2), address(0), address(9, false), address(5), address(-1),
                                           address(std::nan("")), address(3)};
    using Indices = std::vector<std::size_t>;
    // With true, only spendable positive balances come, largest first: 5, 3 and 2, at indices 3, 6
    // and 0. With false, the zero and the negative balance follow them and the NaN at index 5 goes
    // last. The unspendable index 2 stays out either way.
    EXPECT_EQ(sortedSpendableAddressIndices(list, true), (Indices{3, 6, 0}));
    const Indices all = sortedSpendableAddressIndices(list, false);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ((Indices{all[0], all[1], all[2], all[3], all[4]}), (Indices{3, 6, 0, 1, 4}));
    EXPECT_EQ(all[5], 5u);  // not a number: last
    EXPECT_TRUE(sortedSpendableAddressIndices({}, false).empty());

    // Equal balances come in either order, but all of them come.
    const std::vector<AddressInfo> ties = {address(1), address(4), address(4)};
    const Indices tied = sortedSpendableAddressIndices(ties, true);
    ASSERT_EQ(tied.size(), 3u);
    EXPECT_EQ(tied[2], 0u);
    EXPECT_EQ(tied[0] + tied[1], 3u);
}

}  // namespace
}  // namespace quorvex
