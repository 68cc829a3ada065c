// A send followed to its end against the simulated node: the node accepts a
// z_sendmany, the App shows it at once as a pending send and polls the
// operation until it succeeds (row promoted, deduction handed to the node's
// own figures), fails (refunded, with the rescan hint) or is forgotten.
#include "app_sim_fixture.h"

#include "i18n/i18n.h"
#include "../support/log_capture.h"
#include "rpc/rpc_client.h"
#include "util/amount_address.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using Job = services::NetworkRefreshService::Job;
using test::AppSim;

// Searches only the shielded address list and returns null when the address is absent.
const AddressInfo* findAddress(const App& app, const std::string& address) {
    for (const AddressInfo& a : app.walletState.zAddresses) {
        if (a.address == address) return &a;
    }
    return nullptr;
}

// A pending send's row carries the operation id as its txid until it is promoted.
bool hasRow(const App& app, const std::string& txid) {
    for (const TransactionInfo& t : app.walletState.transactions) {
        if (t.txid == txid) return true;
    }
    return false;
}

class SendOnSimNode : public ::testing::Test {
protected:
    // A connected App whose shielded address holds 5 confirmed coins.
    void SetUp() override {
        ASSERT_TRUE(sim_.startWithFundedSource("6000", source_, to_));
    }

    // A send through the App; the operation id once the node has answered.
    std::string send(double amount) {
        // The callback records each outcome as "ok " or "failed " followed by its text.
        sim_.app.sendTransaction(source_, to_, amount, 0.0001, "", [this](bool ok, const std::string& text) {
            heard_.push_back((ok ? "ok " : "failed ") + text);
        });
        // The wait ends when an operation id is queued or the callback has already answered. In
        // the second case the empty string is returned.
        EXPECT_TRUE(sim_.pumpUntil([&] { return !sim_.app.pendingOperationIds.empty() || !heard_.empty(); }));
        return sim_.app.pendingOperationIds.empty() ? std::string() : sim_.app.pendingOperationIds.back();
    }

    double sourceConfirmed() const {
        const AddressInfo* a = findAddress(sim_.app, source_);
        // -1.0 marks a missing address. None of the balances these tests expect is negative.
        return a ? a->confirmedBalance : -1.0;
    }

    std::string nodeStatus(const std::string& opid) {
        const json st = sim_.node().call("z_getoperationstatus", json::array({json::array({opid})}));
        // Anything other than exactly one status entry reads as an empty status.
        return st.size() == 1 ? st[0]["status"].get<std::string>() : "";
    }

    AppSim sim_;
    std::string source_;
    std::string to_;
    std::vector<std::string> heard_;
};

TEST_F(SendOnSimNode, ASucceededSendIsPromotedAndSettles) {
    const std::string opid = send(1.5);
    // The deduction shows at once: 5 − 1.5 = 3.5, both on the address and in the total.
    EXPECT_DOUBLE_EQ(sourceConfirmed(), 3.5);
    EXPECT_DOUBLE_EQ(sim_.app.walletState.confirmedTotal, 3.5);
    ASSERT_FALSE(sim_.app.walletState.transactions.empty());
    EXPECT_EQ(sim_.app.walletState.transactions.front().txid, opid);

    // While the node works the deduction holds through every fresh figure.
    std::set<std::string> statuses;
    // Core refreshes completed before the poll, so the test can check that at least two fresh
    // figures arrived while the deduction held.
    const auto coreBefore = sim_.app.refreshService.jobStats(Job::Core).completed;
    ASSERT_TRUE(sim_.pumpUntil([&] {
        const std::string status = nodeStatus(opid);
        statuses.insert(status);
        if (status == "queued" || status == "executing") {
            EXPECT_DOUBLE_EQ(sourceConfirmed(), 3.5);
            EXPECT_DOUBLE_EQ(sim_.app.walletState.confirmedTotal, 3.5);
            EXPECT_TRUE(hasRow(sim_.app, opid));
        }
        return !heard_.empty();
    }));
    EXPECT_TRUE(statuses.count("queued"));
    EXPECT_TRUE(statuses.count("executing"));
    EXPECT_GE(sim_.app.refreshService.jobStats(Job::Core).completed, coreBefore + 2);

    const json done = sim_.node().call("z_getoperationstatus", json::array({json::array({opid})}));
    ASSERT_EQ(done.size(), 1u);
    ASSERT_EQ(done[0]["status"], "success");
    const std::string txid = done[0]["result"]["txid"].get<std::string>();
    // The callback fires once, with the node's txid. The row keyed by the operation id is replaced
    // by one keyed by that txid.
    EXPECT_EQ(heard_, (std::vector<std::string>{"ok " + txid}));
    EXPECT_TRUE(sim_.app.pendingOperationIds.empty());
    EXPECT_TRUE(sim_.app.pendingSends.empty());
    EXPECT_FALSE(hasRow(sim_.app, opid));
    EXPECT_TRUE(hasRow(sim_.app, txid));

    // The refreshes the success asked for end the send.
    const auto addressesAt = sim_.app.refreshService.jobStats(Job::Addresses).completed;
    const auto transactionsAt = sim_.app.refreshService.jobStats(Job::Transactions).completed;
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.sendSubmitting; }));
    EXPECT_GT(sim_.app.refreshService.jobStats(Job::Addresses).completed, addressesAt);
    ASSERT_TRUE(sim_.pumpUntil(
        [&] { return sim_.app.refreshService.jobStats(Job::Transactions).completed > transactionsAt; }));
    EXPECT_FALSE(sim_.app.sendSubmitting);
    // The node's own figure stands, with nothing taken off it.
    const double nodeConfirmed = sim_.node().call("z_getbalance", json::array({source_, 1})).get<double>();
    ASSERT_TRUE(sim_.pumpUntil([&] { return sourceConfirmed() == nodeConfirmed; }));
}

TEST_F(SendOnSimNode, AFailedSendIsRefundedWithTheRescanHint) {
    const std::string message = "Failed to build transaction: missing sapling anchor";
    sim_.node().call("sim_setopms", json::array({300}));
    // The next operation is set to fail with this message. The other arguments are passed to the
    // simulated node as they stand.
    sim_.node().call("sim_failop", json::array({message, -4, 1}));
    const std::string opid = send(2.0);
    // The 2.0 is taken off at once (5 − 2 = 3) and handed back once the failure is read.
    EXPECT_DOUBLE_EQ(sourceConfirmed(), 3.0);
    ASSERT_TRUE(sim_.pumpUntil([&] { return !heard_.empty(); }));
    EXPECT_EQ(heard_, (std::vector<std::string>{"failed " + message + "\n\n" + util::tr("send_err_needs_rescan")}));
    // The failure reaches the caller through the callback only, with no error toast.
    EXPECT_EQ(test::toastCount(ui::NotificationType::Error, message + "\n\n" + util::tr("send_err_needs_rescan")), 0);
    EXPECT_TRUE(sim_.app.pendingOperationIds.empty());
    EXPECT_FALSE(hasRow(sim_.app, opid));
    EXPECT_DOUBLE_EQ(sourceConfirmed(), 5.0);
    EXPECT_DOUBLE_EQ(sim_.app.walletState.confirmedTotal, 5.0);
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.sendSubmitting; }));
}

TEST_F(SendOnSimNode, AForgottenOperationCannotBeConfirmed) {
    sim_.node().call("sim_setopms", json::array({600000}));
    const std::string opid = send(1.0);
    // The node forgets the operation while it is still running. The App then reports that its
    // status could not be confirmed and refunds the amount.
    sim_.node().call("sim_forgetop", json::array({opid}));
    ASSERT_TRUE(sim_.pumpUntil([&] { return !heard_.empty(); }));
    EXPECT_EQ(heard_, (std::vector<std::string>{"failed Transaction status could not be confirmed"}));
    EXPECT_EQ(test::toastCount(ui::NotificationType::Error, "Transaction status could not be confirmed"), 0);
    EXPECT_TRUE(sim_.app.pendingOperationIds.empty());
    EXPECT_FALSE(hasRow(sim_.app, opid));
    EXPECT_DOUBLE_EQ(sourceConfirmed(), 5.0);
}

// Auto-shielding hands its operation to the poll: the status bar shows the
// operation while it runs and drops it once the node reports its end.
TEST(AutoShieldOnSimNode, TheShieldOperationComesAndGoes) {
    test::LogCapture log;
    AppSim sim;
    sim.app.settings->auto_shield = true;
    // The maturity variable is set before the node starts, so the two mined blocks below give
    // coins that auto-shielding can use.
    sim.node().env["QUORVEX_SIM_COINBASE_MATURITY"] = "1";
    ASSERT_TRUE(sim.startNode());
    const std::string z = sim.node().call("z_getnewaddress").get<std::string>();
    const std::string t = sim.node().call("getnewaddress").get<std::string>();
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] { return findAddress(sim.app, z) != nullptr; }));
    sim.node().call("sim_mine", json::array({2, t}));

    ASSERT_TRUE(sim.pumpUntil([&] { return !sim.app.pendingOperationIds.empty(); }));
    const std::string opid = sim.app.pendingOperationIds.front();
    EXPECT_TRUE(log.has("[AutoShield] Started: " + opid + "\n"));
    // The status bar counts the shield operation as a running send job until the node reports its
    // end.
    EXPECT_TRUE(sim.app.statusBarFacts().sendJob);
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.pendingOperationIds.empty(); }));
    EXPECT_FALSE(sim.app.statusBarFacts().sendJob);
    const json done = sim.node().call("z_getoperationstatus", json::array({json::array({opid})}));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["status"], "success");
}

}  // namespace
}  // namespace quorvex
