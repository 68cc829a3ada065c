// The shared orders: names in the pickers, candles by open time and the
// rows of the wallets dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ui/widgets/sort_orders.h"
#include "util/exchange_data.h"

namespace {

using namespace quorvex;

// Grouping lets names that differ only in case, such as b1 and B1, pass in either order, since the
// order among such ties is not checked.
struct NameCase {
    const char* name;
    std::vector<std::string> input;
    // Groups in order; names inside a group may come in any order.
    std::vector<std::vector<std::string>> groups;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameOrder : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameOrder, SortsCaseInsensitively) {
    const NameCase& c = GetParam();
    std::vector<std::string> names = c.input;
    ui::sortCaseInsensitive(names);
    // at is the start of the current group in the sorted output; groups are matched one after
    // another.
    std::size_t at = 0;
    for (const auto& group : c.groups) {
        // Stops before slicing past the end when the output has fewer names than the groups list.
        ASSERT_LE(at + group.size(), names.size());
        std::vector<std::string> got(names.begin() + static_cast<long>(at),
                                     names.begin() + static_cast<long>(at + group.size()));
        std::vector<std::string> want = group;
        // Both slices are sorted plainly so that each group is compared as a set.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "group at " << at;
        at += group.size();
    }
    // The groups must cover the whole output, so no name is dropped or added.
    EXPECT_EQ(at, names.size());
}

// high_bytes_after_ascii expects names starting with a byte above 0x7F after every ASCII name,
// even after '~'.
INSTANTIATE_TEST_SUITE_P(
    Table, NameOrder,
    ::testing::Values(NameCase{"letters", {"Zeta", "alpha", "Beta"}, {{"alpha"}, {"Beta"}, {"Zeta"}}},
                      NameCase{"prefix_first", {"abcd", "abc"}, {{"abc"}, {"abcd"}}},
                      NameCase{"case_ties_either_way", {"b1", "C", "B1", "a"}, {{"a"}, {"b1", "B1"}, {"C"}}},
                      NameCase{"high_bytes_after_ascii",
                               {"\xc3\xa9t\xc3\xa9", "zz", "~tilde", "Z"},
                               {{"Z"}, {"zz"}, {"~tilde"}, {"\xc3\xa9t\xc3\xa9"}}},
                      NameCase{"picker_entries", {"b", "A", "a", "C"}, {{"A", "a"}, {"b"}, {"C"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The comparison must be strict: names equal apart from case give false in both directions, "" is
// not less than "", and a prefix comes before the longer name.
TEST(NameOrder, CaseInsensitiveLessIsStrict) {
    struct Row {
        const char* a;
        const char* b;
        bool less;
    };
    const Row rows[] = {
        {"abc", "abcd", true}, {"abcd", "abc", false}, {"ABC", "abc", false}, {"abc", "ABC", false},
        {"a", "B", true},      {"[", "a", true},        // '[' (0x5B) is below 'a' but above 'A'
        {"\x80", "~", false},  {"", "", false},         {"", "a", true},
    };
    for (const Row& r : rows) EXPECT_EQ(ui::caseInsensitiveLess(r.a, r.b), r.less) << r.a << " < " << r.b;
}

// The times include a negative one; only time is checked, and the other four fields are the same
// in every candle.
TEST(CandleOrder, NewestFirstComesOutOldestFirst) {
    std::vector<PriceCandle> candles;
    // The first field is the time the candles are sorted by.
    for (std::int64_t t : {5000, 4000, 3000, -100, 2000}) candles.push_back(PriceCandle{t, 1.0, 2.0, 0.5, 1.5});
    ui::sortCandlesByTime(candles);
    std::vector<std::int64_t> times;
    for (const PriceCandle& c : candles) times.push_back(c.time);
    EXPECT_EQ(times, (std::vector<std::int64_t>{-100, 2000, 3000, 4000, 5000}));
}

// flags holds one byte per row; in both tables the row flagged 1 comes first whatever the
// direction. keys are raw 64-bit values.
struct RowCase {
    const char* name;
    std::vector<std::uint8_t> flags;
    std::vector<std::int64_t> keys;
    bool descending;
    std::vector<int> expected;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class WalletRowOrder : public ::testing::TestWithParam<RowCase> {};

TEST_P(WalletRowOrder, OpenWalletFirstThenByKeyKeepingTies) {
    const RowCase& c = GetParam();
    std::vector<int> indices;
    // Indices start as 0..n-1, so expected lists original row positions in their sorted order.
    for (int i = 0; i < static_cast<int>(c.keys.size()); ++i) indices.push_back(i);
    ui::stableSortWalletRows(indices, c.flags, c.keys, c.descending);
    EXPECT_EQ(indices, c.expected);
}

// Copies a double's raw bits into an int64 through memcpy; for non-negative doubles the bit
// patterns order the same way the values do, which the last row relies on.
std::int64_t doubleBits(double v) {
    std::int64_t bits = 0;
    static_assert(sizeof(bits) == sizeof(v));
    std::memcpy(&bits, &v, sizeof(v));
    return bits;
}

// open_at_3_descending: row 3 first, then keys 50 (row 1), 50 (row 4), 30, 20, 10; ascending gives
// 3, then 10, 20, 30, 50 (row 1), 50 (row 4), so tied rows keep their input order in both
// directions.
INSTANTIATE_TEST_SUITE_P(
    Table, WalletRowOrder,
    ::testing::Values(
        RowCase{"open_at_3_descending", {0, 0, 0, 1, 0, 0}, {10, 50, 30, 5, 50, 20}, true, {3, 1, 4, 2, 5, 0}},
        RowCase{"open_at_3_ascending", {0, 0, 0, 1, 0, 0}, {10, 50, 30, 5, 50, 20}, false, {3, 0, 5, 2, 1, 4}},
        RowCase{"all_equal_keep_order", {0, 0, 0, 0}, {7, 7, 7, 7}, true, {0, 1, 2, 3}},
        RowCase{"negative_keys", {0, 0, 0}, {-5, 3, -9}, false, {2, 0, 1}},
        RowCase{"double_bits_order_as_numbers",
                {0, 0, 0, 0},
                {doubleBits(2.5), doubleBits(0.0), doubleBits(1e9), doubleBits(0.75)},
                true,
                {2, 0, 3, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
