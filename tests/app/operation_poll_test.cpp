// The operation poll in the App: the result step that settles finished node
// operations, and the poll task posted by the refresh step.
#include "app/app.h"

#include "../rpc/test_node.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc_trace_log.h"
#include "ui/widgets/notifications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using services::OperationStatusResult;
using services::RefreshTimer;

// Both sends in every test go from kZ to kTo. kZ is the fixture's only shielded address, so each
// recorded amount is deducted from it and from the confirmed totals.
const std::string kZ = "zs1source";
const std::string kTo = "zs1recipient";

// Counts history entries with exactly this type and message. The history is a process-wide
// singleton, so tests clear it first and the count covers only their own step.
int toasts(ui::NotificationType type, const std::string& message) {
    const auto& history = ui::NotificationManager::instance().history();
    return static_cast<int>(std::count_if(history.begin(), history.end(),
                                          [&](const auto& e) { return e.type == type && e.message == message; }));
}

// The translated hint that the expected failure text carries after a blank line whenever the
// node's error holds a rescan marker.
std::string rescanHint() { return util::tr("send_err_needs_rescan"); }

// An App with one funded shielded address, a send in submission and the
// completions it heard.
class OperationOutcomes : public ::testing::Test {
protected:
    // Clears the shared notification history and funds 10 confirmed. It sets both refresh flags
    // false, lastTransactionCount to 40 and resets the three timers, so refreshRequested can only
    // pass if the result step itself changed each of them.
    OperationOutcomes() {
        ui::NotificationManager::instance().clearHistory();
        AddressInfo z(kZ);
        z.type = "shielded";
        z.balance = z.confirmedBalance = 10.0;
        app_.walletState.zAddresses = {z};
        app_.walletState.shieldedBalance = app_.walletState.confirmedShielded = 10.0;
        app_.walletState.totalBalance = app_.walletState.confirmedTotal = 10.0;
        app_.addressRefreshRequested = false;
        app_.fullTransactionRefreshRequested = false;
        app_.lastTransactionCount = 40;
        app_.sendSubmitting = true;
        app_.refreshService.resetTimer(RefreshTimer::Core);
        app_.refreshService.resetTimer(RefreshTimer::Addresses);
        app_.refreshService.resetTimer(RefreshTimer::Transactions);
    }

    // A send the node accepted as id, with a completion unless silent.
    void submitted(const std::string& id, double amount, bool silent = false) {
        // Records the send, which deducts amount from kZ's confirmed balance, for example 10 - 2.5
        // = 7.5. A silent send gets no completion, so its failure can only surface as a toast. The
        // in-flight flag is set so tests can see applyOperationStatus clear it.
        app_.pendingOperationIds.push_back(id);
        app_.recordPendingSend(id, kZ, kTo, amount, "", 0.0001);
        if (!silent) {
            app_.sendCallbacks[id] = [this, id](bool ok, const std::string& text) {
                heard_.push_back(id + (ok ? " ok " : " failed ") + text);
            };
        }
        app_.opStatusPollInFlight = true;
    }

    // True only when the step asked for every refresh: both flags set, the transaction count reset
    // to -1 and all three timers due.
    bool refreshRequested() const {
        return app_.fullTransactionRefreshRequested && app_.addressRefreshRequested && app_.lastTransactionCount == -1 &&
               app_.refreshService.isDue(RefreshTimer::Core) && app_.refreshService.isDue(RefreshTimer::Addresses) &&
               app_.refreshService.isDue(RefreshTimer::Transactions);
    }

    App app_;
    // Completions in the order they were called, each as "id ok txid" or "id failed text".
    std::vector<std::string> heard_;
};

// op1 takes 1.0 and op2 takes 2.5, so 10 - 1 - 2.5 = 6.5 confirmed. Only op2 finishes, with txid
// txT.
TEST_F(OperationOutcomes, ASuccessPromotesTheRowAndKeepsTheDeduction) {
    submitted("op1", 1.0);
    submitted("op2", 2.5);
    OperationStatusResult r;
    r.completedIds = {"op2"};
    r.txidByOperation = {{"op2", "txT"}};
    r.anySucceeded = true;
    app_.applyOperationStatus(r);

    // Applying any result ends the poll in flight, which lets the refresh step post the next one.
    EXPECT_FALSE(app_.opStatusPollInFlight);
    EXPECT_EQ(app_.pendingOperationIds, (std::vector<std::string>{"op1"}));
    EXPECT_EQ(heard_, (std::vector<std::string>{"op2 ok txT"}));
    EXPECT_TRUE(app_.sendsBeingEnriched.count("txT"));
    // op2 was recorded last, so its row sits first. Promotion renames it in place to txT, and
    // op1's row keeps its operation id.
    ASSERT_EQ(app_.walletState.transactions.size(), 2u);
    EXPECT_EQ(app_.walletState.transactions[0].txid, "txT");
    EXPECT_EQ(app_.walletState.transactions[1].txid, "op1");
    EXPECT_FALSE(app_.pendingSends.count("op2"));
    EXPECT_TRUE(app_.pendingSends.count("op1"));
    // Both deductions stand: the node's next figures carry the finished one.
    EXPECT_DOUBLE_EQ(app_.walletState.zAddresses[0].confirmedBalance, 6.5);
    EXPECT_DOUBLE_EQ(app_.walletState.confirmedTotal, 6.5);
    EXPECT_TRUE(refreshRequested());
    // Settled only once the refreshes it asked for are through.
    EXPECT_TRUE(app_.sendSubmitting);
}

// Each case sends 2.5 and fails it. A case with a completion hears the shown text. A silent one
// produces exactly one error toast instead.
TEST_F(OperationOutcomes, FailuresAreReportedAndRefunded) {
    struct Case {
        const char* name;
        std::string nodeText;
        bool withCompletion;
        std::string shown;
    };
    // Contains lowercase "anchor", so the hint is appended. The "Anchor" case shows the marker
    // match is case-sensitive, and "unanchored" shows it matches inside a word.
    const std::string anchor = "Failed to build transaction: missing sapling anchor";
    const Case cases[] = {
        {"plain failure to the completion", "Insufficient shielded funds, have 1.0, need 2.5", true,
         "Insufficient shielded funds, have 1.0, need 2.5"},
        {"rescan marker to the completion", anchor, true, anchor + "\n\n" + rescanHint()},
        {"anchor inside another word", "unanchored note", true, "unanchored note\n\n" + rescanHint()},
        {"Anchor with a capital A", "Anchor out of range", true, "Anchor out of range"},
        {"bad-txns-sapling-", "bad-txns-sapling-duplicate-nullifier", true,
         "bad-txns-sapling-duplicate-nullifier\n\n" + rescanHint()},
        {"no completion: an error toast", anchor, false, anchor + "\n\n" + rescanHint()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses the fixture's App. The assertions below require each case to leave it
        // empty again, so a case that failed to refund would spoil the ones after it.
        App& app = app_;
        heard_.clear();
        ui::NotificationManager::instance().clearHistory();
        // The previous case cleared sendSubmitting, so it is set again to observe this case
        // clearing it.
        app.sendSubmitting = true;
        submitted("op1", 2.5, !c.withCompletion);
        OperationStatusResult r;
        r.completedIds = {"op1"};
        r.errorByOperation = {{"op1", c.nodeText}};
        // No anySucceeded and no txid, so the step refunds the send and asks for no refresh.
        app.applyOperationStatus(r);

        if (c.withCompletion) {
            EXPECT_EQ(heard_, (std::vector<std::string>{"op1 failed " + c.shown}));
            EXPECT_EQ(toasts(ui::NotificationType::Error, c.shown), 0);
        } else {
            EXPECT_TRUE(heard_.empty());
            EXPECT_EQ(toasts(ui::NotificationType::Error, c.shown), 1);
        }
        EXPECT_TRUE(app.pendingOperationIds.empty());
        EXPECT_TRUE(app.pendingSends.empty());
        EXPECT_TRUE(app.walletState.transactions.empty());
        // The refund restores the 2.5 deducted by submitted, back to 10.
        EXPECT_DOUBLE_EQ(app.walletState.zAddresses[0].confirmedBalance, 10.0);
        EXPECT_DOUBLE_EQ(app.walletState.confirmedTotal, 10.0);
        EXPECT_FALSE(app.fullTransactionRefreshRequested);
        EXPECT_FALSE(app.sendSubmitting) << "nothing else is pending";
    }
}

// op1 is tracked twice and reported missing twice. Every copy must go. op2 is silent and missing,
// yet raises no toast either.
TEST_F(OperationOutcomes, AVanishedOperationIsUnconfirmedWithoutAToast) {
    submitted("op1", 2.5);
    submitted("op2", 1.0, true);
    app_.pendingOperationIds.push_back("op1");  // tracked twice
    OperationStatusResult r;
    r.missingIds = {"op1", "op2", "op1"};
    app_.applyOperationStatus(r);

    // The test pins the English text, so a change to the translation table shows up here.
    const std::string unconfirmed = util::tr("send_status_unconfirmed");
    EXPECT_EQ(unconfirmed, "Transaction status could not be confirmed");
    EXPECT_EQ(heard_, (std::vector<std::string>{"op1 failed " + unconfirmed}));
    EXPECT_EQ(toasts(ui::NotificationType::Error, unconfirmed), 0);
    EXPECT_TRUE(app_.pendingOperationIds.empty());
    EXPECT_TRUE(app_.pendingSends.empty());
    EXPECT_DOUBLE_EQ(app_.walletState.confirmedTotal, 10.0);
    EXPECT_FALSE(app_.sendSubmitting);
}

// Both are completed, but only op2 has a txid. op1 is refunded: 10 - 2.5 - 1 + 2.5 = 9.0.
// anySucceeded still triggers the full refresh.
TEST_F(OperationOutcomes, ASuccessWithoutATxidIsRefundedButRefreshes) {
    submitted("op1", 2.5);
    submitted("op2", 1.0);
    OperationStatusResult r;
    r.completedIds = {"op1", "op2"};
    r.txidByOperation = {{"op2", "txT"}};
    r.anySucceeded = true;
    app_.applyOperationStatus(r);
    // op1 ended well but without a txid: nothing to promote, nothing heard.
    EXPECT_EQ(heard_, (std::vector<std::string>{"op2 ok txT"}));
    EXPECT_TRUE(app_.pendingSends.empty());
    EXPECT_DOUBLE_EQ(app_.walletState.zAddresses[0].confirmedBalance, 9.0);
    EXPECT_DOUBLE_EQ(app_.walletState.confirmedTotal, 9.0);
    EXPECT_TRUE(refreshRequested());
}

// op2 fails, but op1 remains tracked, so submission is not settled.
TEST_F(OperationOutcomes, SubmittingStaysWhileSomethingIsPending) {
    submitted("op1", 1.0);
    submitted("op2", 1.0);
    OperationStatusResult r;
    r.completedIds = {"op2"};
    r.errorByOperation = {{"op2", "Transaction failed"}};
    app_.applyOperationStatus(r);
    EXPECT_TRUE(app_.sendSubmitting) << "op1 is still followed";
}

// ---- The poll task ----

// A node whose "z_getoperationstatus" answer the test sets; the App's main
// client is connected to it.
class ScriptedNode {
public:
    // The handler runs on the test node's server thread, so it reads reply_ and failing_ under the
    // lock. While failing, the status call gets HTTP 500 with an RPC error body. Any other method
    // is answered with getinfo().
    ScriptedNode()
        : node_([this](const rpc::test::SeenRequest& req, httplib::Response& res) {
              std::lock_guard<std::mutex> lock(mutex_);
              if (req.method == "z_getoperationstatus" && failing_) {
                  rpc::test::TestNode::replyRaw(
                      res, 500, json{{"result", nullptr}, {"error", {{"code", -1}, {"message", "busy"}}}, {"id", 1}}.dump());
                  return;
              }
              rpc::test::TestNode::reply(res, req.method == "z_getoperationstatus" ? reply_ : rpc::test::TestNode::getinfo());
          }) {}

    // A new answer also ends a failing spell set by fail().
    void answer(json reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(reply);
        failing_ = false;
    }
    void fail() {
        std::lock_guard<std::mutex> lock(mutex_);
        failing_ = true;
    }
    // Counts recorded requests for the status method, so repeated calls to polls() see every poll
    // so far.
    int polls() const {
        const auto methods = node_.methods();
        return static_cast<int>(std::count(methods.begin(), methods.end(), "z_getoperationstatus"));
    }
    const rpc::test::TestNode& node() const { return node_; }
    std::string port() const { return node_.port(); }

private:
    // Guards reply_ and failing_ between the test thread, which writes them through answer() and
    // fail(), and the handler thread, which reads them.
    mutable std::mutex mutex_;
    json reply_ = json::array();
    bool failing_ = false;
    // Declared last, so the server starts after the fields its handler reads exist and stops
    // before they are destroyed.
    rpc::test::TestNode node_;
};

class OperationPoll : public ::testing::Test {
protected:
    OperationPoll() {
        // Only the main lane exists by default. Tests that want the fast lane create and start it
        // themselves.
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app_.rpcWorker->start();
    }
    // Workers are stopped before the App and the node go away, so no queued call outlives them.
    ~OperationPoll() override {
        if (app_.fastRpcWorker) app_.fastRpcWorker->stop();
        app_.rpcWorker->stop();
    }

    void connect() { ASSERT_TRUE(app_.rpcClient->connect("127.0.0.1", main_.port(), "u", "p")); }

    // Drains both lanes until the poll's step has run.
    bool settle() {
        // drainResults runs finished calls' result steps on this thread. The loop ends once a step
        // has cleared opStatusPollInFlight. It gives up after 20 s and returns false so the
        // caller's ASSERT fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            app_.rpcWorker->drainResults();
            if (app_.fastRpcWorker) app_.fastRpcWorker->drainResults();
            if (!app_.opStatusPollInFlight) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Declared before app_, so the node outlives the App's clients during teardown.
    ScriptedNode main_;
    App app_;
};

// With elapsed at 1.9, a step of 0.05 reaches 1.95, which is not due. A further 0.1 reaches 2.05,
// which posts the poll and resets elapsed to 0.
TEST_F(OperationPoll, TheRefreshStepPostsOnePollEveryTwoSeconds) {
    test::TraceLog trace;
    connect();
    app_.runRefreshStep(5.0f);
    EXPECT_FALSE(app_.opStatusPollInFlight) << "nothing tracked, nothing polled";

    // A duplicate id and an empty id are ignored, so exactly one entry stays tracked.
    app_.trackPendingOperation("op1");
    app_.trackPendingOperation("op1");
    app_.trackPendingOperation("");
    EXPECT_EQ(app_.pendingOperationIds, (std::vector<std::string>{"op1"}));
    main_.answer(json::array({{{"id", "op1"}, {"status", "executing"}}}));
    app_.refreshService.setElapsed(RefreshTimer::OperationPoll, 1.9f);
    app_.runRefreshStep(0.05f);
    EXPECT_FALSE(app_.opStatusPollInFlight) << "not due yet";
    app_.runRefreshStep(0.1f);
    EXPECT_TRUE(app_.opStatusPollInFlight);
    EXPECT_FLOAT_EQ(app_.refreshService.elapsed(RefreshTimer::OperationPoll), 0.0f);

    // In flight: the timer runs on, nothing more is posted.
    app_.runRefreshStep(0.25f);
    app_.runRefreshStep(0.25f);
    ASSERT_TRUE(settle());
    EXPECT_EQ(main_.polls(), 1);
    // The poll is traced under the send tab's label.
    EXPECT_TRUE(trace.saw("Send tab / Operation status", "z_getoperationstatus"));
    for (const auto& req : main_.node().requests()) {
        if (req.method == "z_getoperationstatus") {
            // The poll asks for every operation the node knows (empty params), not just the
            // tracked ids.
            EXPECT_EQ(req.params, json::array());
        }
    }
    EXPECT_EQ(app_.pendingOperationIds, (std::vector<std::string>{"op1"})) << "still executing";

    // The timer kept running while the poll was out: the next follows 2 s
    // after the previous one was posted.
    app_.refreshService.setElapsed(RefreshTimer::OperationPoll, 2.0f);
    main_.answer(json::array({{{"id", "op1"}, {"status", "success"}, {"result", {{"txid", "txT"}}}}}));
    app_.runRefreshStep(0.0f);
    ASSERT_TRUE(settle());
    EXPECT_EQ(main_.polls(), 2);
    EXPECT_TRUE(app_.pendingOperationIds.empty());
    // A success with a txid both untracks op1 and queues txT for enrichment.
    EXPECT_TRUE(app_.sendsBeingEnriched.count("txT"));
}

// An HTTP error, a reply that is not a list, and a txid of the wrong type each leave both ids
// tracked. Each one still counts as a poll made.
TEST_F(OperationPoll, AFailedOrUnreadablePollChangesNothing) {
    connect();
    app_.pendingOperationIds = {"op1", "op2"};
    // Forces the timer due so each attempt posts at once. The ASSERTs return only from this
    // lambda.
    const auto pollOnce = [&] {
        app_.refreshService.markDue(RefreshTimer::OperationPoll);
        app_.runRefreshStep(0.0f);
        ASSERT_TRUE(app_.opStatusPollInFlight);
        ASSERT_TRUE(settle());
    };
    main_.fail();
    pollOnce();
    EXPECT_EQ(app_.pendingOperationIds, (std::vector<std::string>{"op1", "op2"}));

    // Not a list: not even the missing ids settle.
    main_.answer(json{{"id", "op1"}});
    pollOnce();
    EXPECT_EQ(app_.pendingOperationIds, (std::vector<std::string>{"op1", "op2"}));

    // A txid of the wrong kind makes the parse throw: the same as a failure.
    main_.answer(json::array({{{"id", "op1"}, {"status", "success"}, {"result", {{"txid", 5}}}}}));
    pollOnce();
    EXPECT_EQ(app_.pendingOperationIds, (std::vector<std::string>{"op1", "op2"}));
    EXPECT_EQ(main_.polls(), 3);
}

// Never connected, so neither the refresh step nor a direct pollOperationStatus posts anything,
// and the flag stays false.
TEST_F(OperationPoll, NoPollWithoutAConnectedMainClient) {
    app_.pendingOperationIds = {"op1"};
    app_.refreshService.markDue(RefreshTimer::OperationPoll);
    app_.runRefreshStep(0.0f);
    app_.pollOperationStatus();
    EXPECT_FALSE(app_.opStatusPollInFlight);
    EXPECT_EQ(main_.polls(), 0);
}

// Once a fast client is connected and its worker started, the poll goes to the fast node and the
// main node sees none.
TEST_F(OperationPoll, TheFastLaneCarriesThePollWhenConnected) {
    test::TraceLog trace;
    ScriptedNode fast;
    connect();
    app_.fastRpcClient = std::make_unique<rpc::RPCClient>();
    ASSERT_TRUE(app_.fastRpcClient->connect("127.0.0.1", fast.port(), "u", "p"));
    app_.fastRpcWorker = std::make_unique<rpc::RPCWorker>();
    app_.fastRpcWorker->start();
    app_.pendingOperationIds = {"op1"};
    // An empty list means no operation is known, so op1 counts as missing and is dropped.
    fast.answer(json::array());
    app_.refreshService.markDue(RefreshTimer::OperationPoll);
    app_.runRefreshStep(0.0f);
    ASSERT_TRUE(settle());
    EXPECT_EQ(fast.polls(), 1);
    EXPECT_EQ(main_.polls(), 0);
    // The fast node no longer knows op1.
    EXPECT_TRUE(app_.pendingOperationIds.empty());
}

}  // namespace
}  // namespace quorvex
