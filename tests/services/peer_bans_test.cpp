// Reading entries out of a ban list: the shipped list, trimming, comments,
// carriage returns and duplicates.
#include "services/peer_bans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::services {
namespace {

using Entries = std::vector<std::string>;

// Checks parseBanList, which turns ban-list text into entries line by line. A line that is blank,
// or whose first non-blank character is '#', gives nothing. Otherwise one trailing carriage return
// is dropped, then spaces and tabs at both ends, and the rest is kept whole, trailing comment,
// order and duplicates included. The shipped kDefaultBanList is held to 296 characters ending in a
// line feed, with no entry in it.
TEST(BanList, ShippedListIsAllComments) {
    EXPECT_EQ(kDefaultBanList.size(), 296u);
    EXPECT_EQ(kDefaultBanList.back(), '\n');
    EXPECT_TRUE(parseBanList(kDefaultBanList).empty());
}

TEST(BanList, LineRules) {
    struct Case {
        const char* name;
        std::string text;
        Entries entries;
    };
    const Case cases[] = {
        {"empty text", "", {}},
        {"subnet between blanks with CR", "  10.0.0.0/8 \r\n", {"10.0.0.0/8"}},
        {"blanks and tabs only", " \t \t\r\n\n", {}},
        {"indented comment", "\t  # 192.168.1.100\n", {}},
        {"trailing comment kept whole", "203.0.113.42 # x\n", {"203.0.113.42 # x"}},
        {"duplicates kept in order", "1.2.3.4\n5.6.7.8\n1.2.3.4\n", {"1.2.3.4", "5.6.7.8", "1.2.3.4"}},
        {"last line without line feed", "# head\n10.1.2.3", {"10.1.2.3"}},
        {"only one CR dropped", "\t1.2.3.4\t\r\r\n", {"1.2.3.4\t\r"}},
        {"mixed", "# list\n\n  10.1.0.0/16 \r\n\t\n203.0.113.42 # x\n10.2.3.4",
         {"10.1.0.0/16", "203.0.113.42 # x", "10.2.3.4"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseBanList(c.text), c.entries) << c.name;
}

}  // namespace
}  // namespace quorvex::services
