// Decisions over the per-address metadata: the next free sort position and
// the reclassification of payments to mining addresses.
#include "services/address_metadata.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace quorvex::services {
namespace {

Settings::AddressMeta withOrder(int order) {
    Settings::AddressMeta m;
    m.order = order;
    return m;
}

TEST(AddressMetaRules, NextSortOrder) {
    struct Case {
        const char* name;
        AddressMetaMap meta;
        int next;
    };
    const Case cases[] = {
        {"no entries", {}, 0},
        {"only unordered entries", {{"a", withOrder(-1)}, {"b", {"label", "", -1, false}}}, 0},
        {"-1, 3 and 1", {{"a", withOrder(-1)}, {"b", withOrder(3)}, {"c", withOrder(1)}}, 4},
        {"order 0", {{"a", withOrder(0)}}, 1},
        {"top of the range stays", {{"a", withOrder(INT_MAX)}}, INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(nextAddressSortOrder(c.meta), c.next) << c.name;
}

TEST(AddressMetaRules, MiningAddressesAreTheFlaggedEntries) {
    const AddressMetaMap meta = {
        {"zs1a", {"", "", -1, true}}, {"zs1b", {"pool", "", 2, false}}, {"t1c", {"", "", -1, true}}};
    EXPECT_EQ(miningAddresses(meta), (std::set<std::string>{"t1c", "zs1a"}));
}

TEST(AddressMetaRules, ReclassifiesOnlyReceiveAndMinedRowsWithAnAddress) {
    struct Row {
        std::string type, address, after;
    };
    const std::vector<Row> rows = {
        {"receive", "zs1m", "mined"},     // paid to a mining address
        {"mined", "zs1m", "mined"},       // already right
        {"mined", "zs1x", "receive"},     // its address is no longer a mining address
        {"receive", "zs1x", "receive"},
        {"send", "zs1m", "send"},         // other types keep theirs
        {"generate", "zs1m", "generate"},
        {"immature", "zs1m", "immature"},
        {"receive", "", "receive"},       // no address: never touched
        {"mined", "", "mined"},
    };
    std::vector<TransactionInfo> txs;
    for (const Row& r : rows) txs.push_back({"tx" + std::to_string(txs.size()), r.type, 1.0, 0, 1, r.address});

    // "" among the mining addresses must not pull in rows without an address.
    EXPECT_TRUE(reclassifyMiningRewards(txs, {"zs1m", ""}));
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(txs[i].type, rows[i].after) << i;

    // A second pass finds nothing to change.
    EXPECT_FALSE(reclassifyMiningRewards(txs, {"zs1m", ""}));

    // Unmarking turns the rows back into receipts.
    EXPECT_TRUE(reclassifyMiningRewards(txs, {}));
    EXPECT_EQ(txs[0].type, "receive");
    EXPECT_EQ(txs[1].type, "receive");
    EXPECT_EQ(txs[8].type, "mined");
}

}  // namespace
}  // namespace quorvex::services
