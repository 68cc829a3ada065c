// The transaction history against a simulated node: a transparent receipt, a
// shielded receipt with a memo, a mined block and a shielded send to another
// wallet end as the rows the pages show, and a new payment reaches the list
// through the refresh cadence.
#include "app_sim_fixture.h"

#include "rpc/rpc_client.h"
#include "ui/pages/history/tx_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;

// Matches on both txid and type, because one txid can stand for several rows, such as a send and
// its change. The pointer points into the App's list, which a refresh can replace, so callers that
// pump look the row up again each time.
const TransactionInfo* findRow(const App& app, const std::string& txid, const std::string& type) {
    for (const TransactionInfo& t : app.walletState.transactions) {
        if (t.txid == txid && t.type == type) return &t;
    }
    return nullptr;
}

TEST(TransactionRefreshSim, ReceiptsMinedBlockAndSendBecomeRows) {
    AppSim sim;
    ASSERT_TRUE(sim.startNode());
    test::simnode::SimNode& node = sim.node();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    const std::string t = node.call("getnewaddress").get<std::string>();
    // The outside address belongs to a second node's directory, so the send below leaves this
    // wallet and shows as a send rather than a move between its own addresses.
    const std::string outside = test::outsideAddress(AppSim::nodeDir().parent_path() / "other-node");
    ASSERT_FALSE(outside.empty());

    // sim_credit takes an address, an amount and an optional memo, and returns the new txid.
    const std::string tReceipt = node.call("sim_credit", json::array({t, 1.25})).get<std::string>();
    const std::string zReceipt = node.call("sim_credit", json::array({z, 3.0, "hello history"})).get<std::string>();
    // Mining one block paid to t yields the block hash; its coinbase is the first transaction in
    // the block's tx list.
    const std::string block = node.call("sim_mine", json::array({1, t}))[0].get<std::string>();
    const std::string coinbase = node.call("getblock", json::array({block}))["tx"][0].get<std::string>();
    // The memo is given with a utf8: prefix, and the row later shows only "thanks", so the prefix
    // does not reach the history.
    const json outputs = json::array({{{"address", outside}, {"amount", "0.5"}, {"memo", "utf8:thanks"}}});
    // z_sendmany returns an operation id, not a txid; waitOp polls that operation until it ends,
    // and the txid is read from its result.
    const std::string opid = node.call("z_sendmany", json::array({z, outputs, 1, 0.0001})).get<std::string>();
    const json status = test::simnode::waitOp(node, opid);
    ASSERT_EQ(status["status"], "success") << status.dump();
    const std::string sendTxid = status["result"]["txid"].get<std::string>();
    // Mining one more block confirms the send, so it can show as a confirmed send row.
    node.call("sim_mine", json::array({1}));

    sim.app.setCurrentPage(NavPage::History);
    sim.app.tryConnect();
    // The send is created last, so waiting for its row also waits for the shielded history and the
    // earlier rows.
    ASSERT_TRUE(sim.pumpUntil([&] { return findRow(sim.app, sendTxid, "send") != nullptr; }, 90))
        << sim.app.walletState.transactions.size() << " rows";

    const TransactionInfo* tRow = findRow(sim.app, tReceipt, "receive");
    ASSERT_NE(tRow, nullptr);
    EXPECT_EQ(tRow->address, t);
    EXPECT_DOUBLE_EQ(tRow->amount, 1.25);
    EXPECT_GT(tRow->timestamp, 0);

    const TransactionInfo* zRow = findRow(sim.app, zReceipt, "receive");
    ASSERT_NE(zRow, nullptr);
    EXPECT_EQ(zRow->address, z);
    EXPECT_DOUBLE_EQ(zRow->amount, 3.0);
    EXPECT_EQ(zRow->memo, "hello history");

    // The coinbase was just mined and has not matured, so it shows as "immature" rather than
    // "receive", addressed to the t address that mined it.
    const TransactionInfo* mined = findRow(sim.app, coinbase, "immature");
    ASSERT_NE(mined, nullptr);
    EXPECT_EQ(mined->address, t);

    const TransactionInfo* send = findRow(sim.app, sendTxid, "send");
    EXPECT_EQ(send->address, outside);
    EXPECT_EQ(send->from_address, z);
    EXPECT_EQ(send->memo, "thanks");
    // A send's amount is negative and covers only the 0.5 paid out, not the 0.0001 fee.
    EXPECT_DOUBLE_EQ(send->amount, -0.5);
    EXPECT_GT(send->timestamp, 0);
    EXPECT_TRUE(sim.app.shieldedHistoryLoaded);
    // A full refresh that finishes the shielded scan sets the loaded flag and records one scan
    // height per shielded address.
    EXPECT_EQ(sim.app.shieldedScanHeights.count(z), 1u);
    // Newest first, the undated last.
    for (std::size_t i = 1; i < sim.app.walletState.transactions.size(); ++i) {
        // Each adjacent pair must be non-increasing, so a row with timestamp 0 can only follow
        // every dated row.
        EXPECT_GE(sim.app.walletState.transactions[i - 1].timestamp, sim.app.walletState.transactions[i].timestamp);
    }

    // An unconfirmed payment arrives through the cadence, then confirms.
    const std::string later = node.call("sim_credit", json::array({z, 0.75, "", false})).get<std::string>();
    // No block follows this credit, so the row can only arrive through the recent poll, not
    // through a refresh set off by a new block.
    ASSERT_TRUE(sim.pumpUntil([&] { return findRow(sim.app, later, "receive") != nullptr; }, 90));
    EXPECT_EQ(findRow(sim.app, later, "receive")->confirmations, 0);
    node.call("sim_mine", json::array({1}));
    ASSERT_TRUE(sim.pumpUntil(
        [&] {
            const TransactionInfo* r = findRow(sim.app, later, "receive");
            return r && r->confirmations >= 1;
        },
        90));
}

// Auto-shield moves mined coins into the wallet's shielded address: History
// shows each move as a shield row with its amount and receiving address, and
// no send of coins to nobody.
TEST(TransactionRefreshSim, AutoShieldMovesAreShieldRows) {
    AppSim sim;
    // Auto-shield is set before connecting, so the App acts on it from its first refresh.
    sim.app.settings->auto_shield = true;
    // The node reads these environment values when it starts, so they are set before startNode.
    sim.node().env["QUORVEX_SIM_COINBASE_MATURITY"] = "1";
    sim.node().env["QUORVEX_SIM_OP_MS"] = "300";
    ASSERT_TRUE(sim.startNode());
    test::simnode::SimNode& node = sim.node();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    const std::string t = node.call("getnewaddress").get<std::string>();
    sim.app.setCurrentPage(NavPage::History);
    sim.app.tryConnect();
    // The shielding needs a shielded address to send to, so the wait covers the connection and the
    // address job.
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected && !sim.app.walletState.zAddresses.empty(); }));
    // With a coinbase maturity of 1, two blocks paid to t give coins that can already be shielded.
    node.call("sim_mine", json::array({2, t}));

    // The shielding the node made, read back through its own listing.
    std::string shieldTxid;
    double shielded = 0.0;
    ASSERT_TRUE(sim.pumpUntil(
        [&] {
            // Minconf 0 lists the shielding before it is mined; the loop keeps the txid and amount
            // of the last note listed.
            for (const json& n : node.call("z_listreceivedbyaddress", json::array({z, 0}))) {
                shieldTxid = n.value("txid", std::string());
                shielded = n.value("amount", 0.0);
            }
            return !shieldTxid.empty();
        },
        90));
    // This block confirms the shielding, and the wait below needs a confirmed shield row.
    node.call("sim_mine", json::array({1, t}));
    ASSERT_TRUE(sim.pumpUntil(
        [&] {
            // Checked on the rows the page builds, not on the raw list, because "shield" is the
            // type those rows show.
            for (const ui::TransactionRow& r : ui::buildTransactionRows(sim.app.walletState.transactions, 0)) {
                if (r.txid == shieldTxid && r.type == "shield" && r.confirmations > 0) return true;
            }
            return false;
        },
        90));
    for (const ui::TransactionRow& r : ui::buildTransactionRows(sim.app.walletState.transactions, 0)) {
        if (r.txid != shieldTxid) continue;
        EXPECT_EQ(r.type, "shield");
        EXPECT_EQ(r.address, z);
        EXPECT_DOUBLE_EQ(r.amount, shielded);
    }
    // In the raw list, a send row with no address would be a send of coins to nobody.
    for (const TransactionInfo& row : sim.app.walletState.transactions) {
        if (row.type != "send") continue;
        EXPECT_FALSE(row.address.empty()) << "a send to nobody: " << row.txid;
    }
}

// A received payment's row follows the node's confirmations and keeps its
// time through every Refresh.
TEST(TransactionRefreshSim, ReceiptsFollowTheNodeAndRefreshKeepsEveryTime) {
    AppSim sim;
    ASSERT_TRUE(sim.startNode());
    test::simnode::SimNode& node = sim.node();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    sim.app.setCurrentPage(NavPage::History);
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected && !sim.app.walletState.zAddresses.empty(); }));
    // The history is still empty: the first payment, unconfirmed, shows
    // through the poll of the newest entries, not with the next block.
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.lastTransactionCount >= 0; }));
    ASSERT_TRUE(sim.app.walletState.transactions.empty());
    const std::string reply = node.call("sim_credit", json::array({z, 0.001, "reply", false})).get<std::string>();
    // The list was empty, and the recent poll runs even for an empty list, so the unmined reply
    // shows before any block.
    ASSERT_TRUE(sim.pumpUntil([&] { return findRow(sim.app, reply, "receive") != nullptr; }, 90));
    node.call("sim_mine", json::array({22}));
    ASSERT_TRUE(sim.pumpUntil(
        [&] {
            const TransactionInfo* r = findRow(sim.app, reply, "receive");
            // Exactly 22 confirmations after 22 blocks, with a real time, shows that the row
            // follows the node and is not a stale copy.
            return r && r->confirmations == 22 && r->timestamp > 0;
        },
        150));
    // Settled means no full refresh is pending and no Transactions job is running, so the list the
    // loop checks is the finished one.
    const auto settled = [&] {
        return !sim.app.fullTransactionRefreshRequested &&
               !sim.app.refreshService.isInFlight(services::NetworkRefreshService::Job::Transactions);
    };
    // Two Refresh rounds check that a second run, which starts from the rows of the first, still
    // leaves a time on every row.
    for (int i = 0; i < 2; ++i) {
        sim.app.refreshAllNow();
        ASSERT_TRUE(sim.pumpUntil(settled, 90));
        for (const TransactionInfo& row : sim.app.walletState.transactions) {
            EXPECT_GT(row.timestamp, 0) << row.txid << " " << row.type << " after Refresh " << i;
        }
    }
}

}  // namespace
}  // namespace quorvex
