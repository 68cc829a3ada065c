// The address refresh against a simulated node: a new address changes the
// wallet identity, asks for the transactions again and updates the wallet's
// entry in wallets.json; without "z_listunspent" the balances come from
// "z_getbalance".
#include "app_sim_fixture.h"

#include "../support/log_capture.h"
#include "rpc/rpc_client.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;

WalletIndexEntry savedEntry() {
    WalletIndex index;
    index.load();
    const WalletIndexEntry* entry = index.find("wallet.dat");
    return entry ? *entry : WalletIndexEntry{};
}

TEST(AddressRefreshSim, NewAddressChangesTheIdentity) {
    AppSim sim;
    ASSERT_TRUE(sim.startNode());
    const std::string first = sim.node().call("z_getnewaddress").get<std::string>();
    sim.app.tryConnect();
    // The balances too: only a total the node's figures gave is stored.
    ASSERT_TRUE(sim.pumpUntil([&] {
        return sim.app.walletState.lastAddressRefresh > 0 && !sim.app.walletState.zAddresses.empty() &&
               sim.app.walletState.lastCoreRefresh > 0;
    }));
    ASSERT_EQ(sim.app.walletState.zAddresses[0].address, first);
    EXPECT_TRUE(sim.app.walletState.zAddresses[0].spendable);
    const std::string identity = sim.app.collectWalletAddresses();
    const std::string hash = sim.app.walletHash();
    ASSERT_FALSE(hash.empty());

    WalletIndexEntry entry = savedEntry();
    EXPECT_EQ(entry.identity, hash);
    EXPECT_EQ(entry.addresses,
              static_cast<std::int64_t>(sim.app.walletState.zAddresses.size() + sim.app.walletState.tAddresses.size()));
    EXPECT_EQ(entry.balance, sim.app.walletState.totalBalance);
    EXPECT_GT(entry.lastOpened, 0);
    EXPECT_GT(entry.size, 0);
    EXPECT_TRUE(entry.syncedHere);

    // From here on only the address jobs run: a transaction result landing
    // meanwhile would move the marks this test looks at.
    sim.runRefreshStep = false;
    ASSERT_TRUE(sim.pumpUntil([&] { return !sim.app.isTransactionRefreshInFlight(); }));

    // As if the history were loaded: an unchanged address set leaves it be.
    sim.app.walletState.transactions.push_back(TransactionInfo{});
    sim.app.fullTransactionRefreshRequested = false;
    sim.app.lastTransactionCount = 5;
    sim.app.requestAddressRefresh();
    ASSERT_TRUE(sim.pumpUntil([&] { return !sim.app.addressRefreshRequested; }));
    EXPECT_FALSE(sim.app.fullTransactionRefreshRequested);
    EXPECT_EQ(sim.app.lastTransactionCount, 5);

    // One address more.
    const std::string second = sim.node().call("z_getnewaddress").get<std::string>();
    sim.app.requestAddressRefresh();
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.zAddresses.size() == 2; }));
    EXPECT_NE(sim.app.collectWalletAddresses(), identity);
    EXPECT_NE(sim.app.collectWalletAddresses().find("z:" + second + "\n"), std::string::npos);
    EXPECT_TRUE(sim.app.fullTransactionRefreshRequested);
    EXPECT_EQ(sim.app.lastTransactionCount, -1);

    entry = savedEntry();
    EXPECT_EQ(entry.identity, sim.app.walletHash());
    EXPECT_NE(entry.identity, hash);
    EXPECT_EQ(entry.addresses,
              static_cast<std::int64_t>(sim.app.walletState.zAddresses.size() + sim.app.walletState.tAddresses.size()));
}

TEST(AddressRefreshSim, BalancesWithoutListUnspent) {
    test::LogCapture log;
    AppSim sim;
    ASSERT_TRUE(sim.startNode());
    const std::string z = sim.node().call("z_getnewaddress").get<std::string>();
    sim.node().call("sim_credit", json::array({z, 2.5}));
    sim.node().call("sim_fail", json::array({"z_listunspent", -32601, "Method not found"}));
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] {
        return !sim.app.walletState.zAddresses.empty() && sim.app.walletState.zAddresses[0].balance > 0.0;
    }));
    EXPECT_DOUBLE_EQ(sim.app.walletState.zAddresses[0].balance, 2.5);
    EXPECT_DOUBLE_EQ(sim.app.walletState.zAddresses[0].confirmedBalance, 2.5);
    EXPECT_TRUE(log.has("z_listunspent unavailable (Method not found), falling back to z_getbalance\n"));
    EXPECT_GT(sim.app.walletState.lastAddressRefresh, 0);
}

}  // namespace
}  // namespace quorvex
