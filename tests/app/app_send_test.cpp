// The App's send and new-address actions against the simulated node: a
// payment handed to z_sendmany and followed to its end, the refusals and
// node failures its completion hears, the fee-gap retry, and new addresses
// that show in the wallet state in the frame of the reply.
#include "app_sim_fixture.h"

#include "../support/log_capture.h"
#include "rpc_trace_log.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;
namespace simnode = test::simnode;

// One call of a send completion as it was heard: the success flag, and the text that is a txid on
// success and the message otherwise.
struct Outcome {
    bool ok = false;
    std::string text;
};

// Accepts exactly 64 lowercase hex characters, so a txid of any other length or with uppercase
// letters fails the check.
bool isTxid(const std::string& text) { return std::regex_match(text, std::regex("[0-9a-f]{64}")); }

// The returned pointer points into list and is only good until that vector changes; null means the
// address is not listed.
const AddressInfo* findIn(const std::vector<AddressInfo>& list, const std::string& address) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const AddressInfo& a) { return a.address == address; });
    return it == list.end() ? nullptr : &*it;
}

class AppSend : public ::testing::Test {
protected:
    // A connected App whose shielded source holds 5 confirmed coins.
    void SetUp() override {
        // Each test gets a fresh AppSim, so steering set up on the node by one test cannot reach
        // the next.
        ASSERT_TRUE(sim_.startWithFundedSource("300", source_, to_));
    }

    // Sends and records what the completion hears, in order.
    void send(double amount, double fee = 0.0001, const std::string& memo = "", std::string from = "") {
        // An empty from falls back to the funded source. The completion only appends, so heard_
        // keeps the outcomes in the order they came, and a refusal that completes at once is
        // already recorded when send returns.
        sim_.app.sendTransaction(from.empty() ? source_ : from, to_, amount, fee, memo,
                                 [this](bool ok, const std::string& text) { heard_.push_back({ok, text}); });
    }

    // Frames until the completion has heard n outcomes.
    bool waitHeard(std::size_t n = 1) {
        // False when pumpUntil gives up before n outcomes have arrived, which the tests turn into
        // an assertion failure.
        return sim_.pumpUntil([&] { return heard_.size() >= n; });
    }

    AppSim sim_;
    std::string source_;
    std::string to_;
    std::vector<Outcome> heard_;
};

TEST_F(AppSend, APaymentEndsWithItsTxidOnTheNode) {
    test::TraceLog trace;
    send(1.5, 0.0001, "hello");
    // Before any frame runs, the send already counts as submitting, with one pending operation and
    // no operation id yet.
    EXPECT_TRUE(sim_.app.sendSubmitting);
    EXPECT_EQ(sim_.app.pendingOperations, 1);
    // Once the node has returned an operation id, the checks expect the pending count to be back
    // to 0 and the id to be tracked in three places: the callbacks, pendingSends with its memo,
    // and the front of the wallet's transaction list. They also expect an address refresh to be
    // requested and lastTransactionCount to be reset to -1.
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.pendingOperationIds.empty(); }));
    const std::string opid = sim_.app.pendingOperationIds.front();
    EXPECT_EQ(sim_.app.pendingOperations, 0);
    EXPECT_TRUE(sim_.app.sendCallbacks.count(opid));
    ASSERT_TRUE(sim_.app.pendingSends.count(opid));
    EXPECT_EQ(sim_.app.pendingSends.at(opid).memo, "hello");
    EXPECT_EQ(sim_.app.walletState.transactions.front().txid, opid);
    EXPECT_TRUE(sim_.app.addressRefreshRequested);
    EXPECT_EQ(sim_.app.lastTransactionCount, -1);
    // The trace pairs each RPC call with the UI origin label it was made for.
    EXPECT_TRUE(trace.saw("Send tab / Submit transaction", "z_sendmany"));

    // The completion fires only after the operation has finished, and it carries the txid. By then
    // its callback entry is gone, and sendSubmitting clears later, which is why there is a second
    // pump.
    ASSERT_TRUE(waitHeard());
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_TRUE(heard_[0].ok);
    ASSERT_TRUE(isTxid(heard_[0].text)) << heard_[0].text;
    const std::string txid = heard_[0].text;
    EXPECT_TRUE(sim_.app.sendCallbacks.empty());
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.sendSubmitting; }));

    // The node knows the send as the wallet's own; the memo came through as text.
    EXPECT_EQ(sim_.node().call("gettransaction", json::array({txid}))["txid"], txid);
    const json view = sim_.node().call("z_viewtransaction", json::array({txid}));
    bool memoSeen = false;
    // Any output to the recipient whose memo reads back as the text "hello" counts as a match.
    for (const json& o : view["outputs"]) memoSeen = memoSeen || (o["address"] == to_ && o.value("memoStr", "") == "hello");
    EXPECT_TRUE(memoSeen) << view.dump();
}

TEST_F(AppSend, NodeFailuresReachTheCompletion) {
    struct Case {
        const char* name;
        std::function<void(simnode::SimNode&)> steer;
        Outcome expected;
    };
    // The third case expects an empty operation id to be reported as success with empty text, yet
    // with nothing left pending. sendSubmitting is checked only for the failing cases.
    const std::vector<Case> cases = {
        {"node error", [](simnode::SimNode& n) {
             n.call("sim_fail", json::array({"z_sendmany", -6, "Insufficient funds for this send", 1}));
         }, {false, "Insufficient funds for this send"}},
        {"not a string", [](simnode::SimNode& n) {
             n.call("sim_malformed", json::array({"z_sendmany", "wrongtypes", 1}));
         }, {false, "[json.exception.type_error.302] type must be string, but is number"}},
        {"empty operation id", [](simnode::SimNode& n) {
             n.call("sim_malformed", json::array({"z_sendmany", "emptystring", 1}));
         }, {true, ""}},
    };
    for (const Case& c : cases) {
        heard_.clear();
        // Steering is applied before each send, so it affects that send's z_sendmany call.
        c.steer(sim_.node());
        send(0.5);
        // No poll runs meanwhile: the answer alone settles each of these.
        sim_.runRefreshStep = false;
        ASSERT_TRUE(waitHeard()) << c.name;
        // Restored right away so the next case, and the rest of the test, run with polling on.
        sim_.runRefreshStep = true;
        ASSERT_EQ(heard_.size(), 1u) << c.name;
        EXPECT_EQ(heard_[0].ok, c.expected.ok) << c.name;
        EXPECT_EQ(heard_[0].text, c.expected.text) << c.name;
        EXPECT_EQ(sim_.app.pendingOperations, 0) << c.name;
        EXPECT_TRUE(sim_.app.pendingOperationIds.empty()) << c.name;
        EXPECT_TRUE(sim_.app.pendingSends.empty()) << c.name;
        if (!c.expected.ok) {
            EXPECT_FALSE(sim_.app.sendSubmitting) << c.name;
        }
    }
}

TEST_F(AppSend, ASecondSendWaitsForTheNodesAnswerOnly) {
    // A long operation time plus a delay on the z_sendmany reply keep the first send's reply
    // outstanding while the second send is made.
    sim_.node().call("sim_setopms", json::array({600000}));
    sim_.node().call("sim_delay", json::array({"z_sendmany", 800, 1}));
    send(0.5);
    send(0.5);
    // The second send is refused at once, before any frame runs, because the first reply has not
    // come back yet.
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_FALSE(heard_[0].ok);
    EXPECT_EQ(heard_[0].text, "A transaction is already being submitted \xE2\x80\x94 please wait.");
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.pendingOperationIds.empty(); }));
    // The first operation still runs; a new send is accepted all the same.
    send(0.5);
    // With the first operation id in hand, a third send is accepted even though the first
    // operation is still running. Neither operation has finished, so the only outcome heard is
    // still the refusal, while two callbacks wait.
    ASSERT_TRUE(sim_.pumpUntil([&] { return sim_.app.pendingOperationIds.size() == 2; }));
    EXPECT_EQ(heard_.size(), 1u);
    EXPECT_EQ(sim_.app.sendCallbacks.size(), 2u);
}

TEST_F(AppSend, ShieldedSourcesNeedTheirSpendingKey) {
    // An entry without its spending key, as the address refresh lists a
    // viewing-key import.
    const std::string foreign = to_;
    // Marking the entry as not spendable makes the App treat it as a view-only address, so it
    // should refuse to send from it.
    for (AddressInfo& a : sim_.app.walletState.zAddresses) {
        if (a.address == foreign) a.spendable = false;
    }
    // Refresh is off so that a poll cannot relist the address as spendable before the sends below.
    sim_.runRefreshStep = false;
    const std::string viewOnly =
        "This is a view-only address (no spending key). Import the spending key to send from this address.";
    // An address listed without a spending key and one that is not listed at all get the same
    // refusal, heard at once, with nothing submitted.
    for (const std::string& from : {foreign, std::string("zs1notoursatall")}) {
        heard_.clear();
        send(0.5, 0.0001, "", from);
        ASSERT_EQ(heard_.size(), 1u) << from;
        EXPECT_FALSE(heard_[0].ok);
        EXPECT_EQ(heard_[0].text, viewOnly);
        EXPECT_EQ(sim_.app.pendingOperations, 0);
        EXPECT_FALSE(sim_.app.sendSubmitting);
    }
}

TEST_F(AppSend, RefusalsWithoutACompletionAreSilent) {
    sim_.app.walletState.connected = false;
    // With no completion, a refusal while disconnected has nobody to tell, so the only visible
    // effect is that nothing is counted as pending.
    sim_.app.sendTransaction(source_, to_, 0.5, 0.0001, "", nullptr);
    EXPECT_EQ(sim_.app.pendingOperations, 0);
    sim_.app.walletState.connected = true;
    // An empty completion still sends.
    sim_.app.sendTransaction(source_, to_, 0.5, 0.0001, "", nullptr);
    // The send reaches the node and gets an operation id, but no callback is registered for it.
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.pendingOperationIds.empty(); }));
    EXPECT_TRUE(sim_.app.sendCallbacks.empty());

    send(0.5);
    // Disconnecting right after a send makes the next send be refused at once with "Not
    // connected".
    sim_.app.walletState.connected = false;
    heard_.clear();
    send(0.5);
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].text, "Not connected");
}

TEST_F(AppSend, ALowFeeGoesToTheNodeAsANumber) {
    send(0.5, 0.00005);
    ASSERT_TRUE(waitHeard());
    ASSERT_TRUE(heard_[0].ok) << heard_[0].text;
    const json tx = sim_.node().call("gettransaction", json::array({heard_[0].text}));
    // The node records a send's fee as a negative number, so the 0.00005 passed in comes back as
    // -0.00005.
    EXPECT_DOUBLE_EQ(tx["fee"].get<double>(), -0.00005);
}

TEST_F(AppSend, AFeeGapFailureIsRetriedWithTheFeeBackToTheSource) {
    test::LogCapture log;
    test::TraceLog trace;
    // The first operation is steered to fail with a fee-gap message that has 2.00000000 available
    // and 2.00010000 needed.
    sim_.node().call("sim_failop", json::array({"Insufficient shielded funds, have 2.00000000, need 2.00010000", -6, 1}));
    send(2.0);
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.pendingOperationIds.empty(); }));
    const std::string first = sim_.app.pendingOperationIds.front();
    ASSERT_TRUE(waitHeard());
    ASSERT_EQ(heard_.size(), 1u);
    ASSERT_TRUE(heard_[0].ok) << heard_[0].text;
    const std::string txid = heard_[0].text;
    // The log line repeats the gap figures and the amount and fee, each with 8 decimals, and names
    // the first operation id as the one retried.
    EXPECT_TRUE(log.has("[send] fee-gap workaround: retrying " + first +
                        " with self-output (have=2.00000000 need=2.00010000 amount=2.00000000 fee=0.00010000)\n"));
    EXPECT_EQ(trace.count("Send tab / Fee-gap retry", "z_sendmany"), 1);
    // The gap failure is handled by the retry, so no error toast shows its message and the
    // completion hears only the retry's txid.
    EXPECT_EQ(test::toastCount(ui::NotificationType::Error, "Insufficient shielded funds, have 2.00000000, need 2.00010000"),
              0);
    EXPECT_TRUE(sim_.app.pendingSends.empty());
    EXPECT_FALSE(sim_.app.pendingSends.count(first));

    // The retry paid the recipient and the fee back to the source.
    const json view = sim_.node().call("z_viewtransaction", json::array({txid}));
    bool paid = false, feeBack = false;
    for (const json& o : view["outputs"]) {
        // Exact comparisons: the retry must pay the full 2.0 to the recipient and send the 0.0001
        // fee back to the source.
        paid = paid || (o["address"] == to_ && o["value"].get<double>() == 2.0);
        feeBack = feeBack || (o["address"] == source_ && o["value"].get<double>() == 0.0001);
    }
    EXPECT_TRUE(paid) << view.dump();
    EXPECT_TRUE(feeBack) << view.dump();
}

TEST_F(AppSend, ARetryThatFailsAgainEndsWithThatFailure) {
    const std::string gap = "Insufficient shielded funds, have 2.00000000, need 2.00010000";
    // Steered so that the retry fails the same way as the first attempt.
    sim_.node().call("sim_failop", json::array({gap, -6, 2}));
    send(2.0);
    ASSERT_TRUE(waitHeard());
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_FALSE(heard_[0].ok);
    EXPECT_EQ(heard_[0].text, gap);
    EXPECT_TRUE(sim_.app.pendingOperationIds.empty());
    const AddressInfo* a = findIn(sim_.app.walletState.zAddresses, source_);
    ASSERT_NE(a, nullptr);
    // The failed send left the source's 5 confirmed coins untouched.
    EXPECT_DOUBLE_EQ(a->confirmedBalance, 5.0);
}

TEST_F(AppSend, AForgottenOperationCannotBeConfirmed) {
    // The long operation time keeps the operation running, so the node can drop it before it
    // finishes.
    sim_.node().call("sim_setopms", json::array({600000}));
    send(1.0);
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.pendingOperationIds.empty(); }));
    // After the node forgets the operation, its status cannot be found, and the completion hears
    // that it could not be confirmed.
    sim_.node().call("sim_forgetop", json::array({sim_.app.pendingOperationIds.front()}));
    ASSERT_TRUE(waitHeard());
    EXPECT_FALSE(heard_[0].ok);
    EXPECT_EQ(heard_[0].text, "Transaction status could not be confirmed");
}

TEST_F(AppSend, AConnectionResetFailsTheWaitingSends) {
    sim_.node().call("sim_setopms", json::array({600000}));
    send(1.0);
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.pendingOperationIds.empty(); }));
    send(0.5);
    ASSERT_TRUE(sim_.pumpUntil([&] { return sim_.app.pendingOperationIds.size() == 2; }));
    // The reset fails both waiting sends at once, each with the reason given, and leaves no
    // callback and no submitting state behind.
    sim_.app.resetConnectionState("Node stopped");
    ASSERT_EQ(heard_.size(), 2u);
    for (const Outcome& o : heard_) {
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.text, "Node stopped");
    }
    EXPECT_TRUE(sim_.app.sendCallbacks.empty());
    EXPECT_FALSE(sim_.app.sendSubmitting);
}

class AppNewAddress : public ::testing::Test {
protected:
    void SetUp() override {
        // A plain node with no funding; each test starts from a connected App.
        ASSERT_TRUE(sim_.startNode());
        sim_.app.tryConnect();
        ASSERT_TRUE(sim_.pumpUntil([&] { return sim_.app.walletState.connected; }));
    }
    AppSim sim_;
};

TEST_F(AppNewAddress, NewAddressesAreListedInTheFrameOfTheReply) {
    test::TraceLog trace;
    for (const bool shielded : {true, false}) {
        std::optional<std::string> heard;
        bool listedWhenHeard = false;
        // The completion checks the wallet state at the moment it is called. The new address must
        // already be in its typed list and in the combined list, with zero balance, spendable,
        // unlabelled and of the right type.
        const auto completion = [&](const std::string& address) {
            heard = address;
            const auto& list = shielded ? sim_.app.walletState.zAddresses : sim_.app.walletState.tAddresses;
            const AddressInfo* a = findIn(list, address);
            listedWhenHeard = a && a->balance == 0.0 && a->spendable && sim_.app.getAddressLabel(address).empty() &&
                              a->type == (shielded ? "shielded" : "transparent") &&
                              findIn(sim_.app.walletState.addresses, address) != nullptr;
        };
        if (shielded) sim_.app.createNewShieldedAddress(completion);
        else sim_.app.createNewTransparentAddress(completion);
        // Refresh is off, so the listing the completion sees can only come from handling the reply
        // itself.
        sim_.runRefreshStep = false;
        ASSERT_TRUE(sim_.pumpUntil([&] { return heard.has_value(); }));
        sim_.runRefreshStep = true;
        EXPECT_TRUE(listedWhenHeard) << *heard;
        // New shielded addresses start with 'z' and new transparent ones with 'R'.
        EXPECT_EQ(heard->front(), shielded ? 'z' : 'R');
        EXPECT_TRUE(sim_.app.addressListChanged);
        EXPECT_TRUE(sim_.app.addressRefreshRequested);

        // The node holds it too.
        const json listed = shielded ? sim_.node().call("z_listaddresses")
                                     : sim_.node().call("getaddressesbyaccount", json::array({""}));
        // Shielded addresses are looked up through z_listaddresses, and transparent ones through
        // the default account's address list.
        EXPECT_NE(std::find(listed.begin(), listed.end(), json(*heard)), listed.end());
    }
    EXPECT_TRUE(trace.saw("Receive tab / New shielded address", "z_getnewaddress"));
    EXPECT_TRUE(trace.saw("Receive tab / New transparent address", "getnewaddress"));
}

TEST_F(AppNewAddress, ARefusalGivesAnEmptyAddressAndChangesNothing) {
    test::LogCapture log;
    // The next z_getnewaddress is refused with a wallet-passphrase error.
    sim_.node().call("sim_fail", json::array({"z_getnewaddress", -13, "Error: Please enter the wallet passphrase", 1}));
    const auto zBefore = sim_.app.walletState.zAddresses;
    const auto allBefore = sim_.app.walletState.addresses;
    std::optional<std::string> heard;
    sim_.app.createNewShieldedAddress([&](const std::string& address) { heard = address; });
    sim_.runRefreshStep = false;
    ASSERT_TRUE(sim_.pumpUntil([&] { return heard.has_value(); }));
    // On refusal the completion gets an empty string, and both address lists stay exactly as they
    // were.
    EXPECT_EQ(*heard, "");
    EXPECT_EQ(sim_.app.walletState.zAddresses, zBefore);
    EXPECT_EQ(sim_.app.walletState.addresses, allBefore);
    const std::vector<std::string> lines = log.lines();
    // The error is logged exactly once, under the z_getnewaddress prefix.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("z_getnewaddress error: ", 0) == 0; }),
              1);
    EXPECT_TRUE(log.has("z_getnewaddress error: Error: Please enter the wallet passphrase\n"));

    // While not connected: no call and no answer.
    sim_.app.walletState.connected = false;
    bool called = false;
    sim_.app.createNewTransparentAddress([&](const std::string&) { called = true; });
    // The condition never holds, so this only runs frames, giving a late completion the chance to
    // show if one had been queued.
    sim_.pumpUntil([] { return false; }, 1);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quorvex
