// The App's side of the refresh cadence: intervals at start, page switches,
// slow mode, the frame's refresh step, job flags, and the RPC gateway of the
// refresh jobs.
#include "app/app.h"
#include "app/app_refresh_gateway.h"

#include "../rpc/test_node.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {
namespace {

using services::NetworkRefreshService;
using services::RefreshTimer;
using services::RefreshTimers;
using Job = NetworkRefreshService::Job;

// A node that answers every call with an object; the App's main client is
// connected to it.
class ConnectedApp : public ::testing::Test {
protected:
    // The node answers every request with the getinfo reply whatever the method, so any call the
    // App makes succeeds. The App gets its own main client and worker here, so the tests can
    // connect that client directly without going through the App's connect attempt.
    ConnectedApp()
        : node_([](const rpc::test::SeenRequest&, httplib::Response& res) {
              rpc::test::TestNode::reply(res, rpc::test::TestNode::getinfo());
          }) {
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
    }

    void connect() { ASSERT_TRUE(app_.rpcClient->connect("127.0.0.1", node_.port(), "u", "p")); }

    // Declared before app_, so the node is built first and destroyed last: its server outlives the
    // App's client in teardown.
    rpc::test::TestNode node_;
    App app_;
};

// The loop casts 0 through 7 to Job, so eight job values are checked for being idle on a fresh
// App.
TEST(AppRefresh, StartsWithTheOverviewIntervals) {
    App app;
    EXPECT_EQ(app.refreshService.intervals(), RefreshTimers::intervalsForPage(0));
    EXPECT_FALSE(app.slowRefreshApplied);
    for (int job = 0; job < 8; ++job) EXPECT_FALSE(app.refreshService.isInFlight(static_cast<Job>(job)));
}

TEST(AppRefresh, PageSwitchWhileDisconnected) {
    // from is the page already shown, to is the page requested, shown is the page setCurrentPage
    // actually settles on, and intervalsPage is the index whose intervals must be applied
    // afterwards.
    struct Case {
        NavPage from, to, shown;
        int intervalsPage;
    };
    // Console is shown as itself with page 8's intervals. ConsoleAlias and LiteServers requested
    // from History both end on Overview with page 0's intervals. Network keeps its own page and
    // gets page 10's intervals.
    const Case cases[] = {
        {NavPage::Overview, NavPage::Console, NavPage::Console, 8},
        {NavPage::History, NavPage::ConsoleAlias, NavPage::Overview, 0},
        {NavPage::History, NavPage::LiteServers, NavPage::Overview, 0},
        {NavPage::Overview, NavPage::Network, NavPage::Network, 10},
    };
    for (const Case& c : cases) {
        App app;
        app.currentPage = c.from;
        // Both flags are cleared first, so a true value afterwards could only come from the page
        // switch.
        app.fullTransactionRefreshRequested = false;
        app.addressRefreshRequested = false;
        app.setCurrentPage(c.to);
        EXPECT_EQ(app.currentPage, c.shown) << static_cast<int>(c.to);
        EXPECT_EQ(app.refreshService.intervals(), RefreshTimers::intervalsForPage(c.intervalsPage));
        // Nothing to refresh without a connection.
        EXPECT_FALSE(app.fullTransactionRefreshRequested);
        EXPECT_FALSE(app.addressRefreshRequested);
    }
}

TEST(AppRefresh, SamePageChangesNothing) {
    App app;
    // The intervals are set to a marker value, so a reapplication of the Overview intervals by the
    // switch would show in the check below.
    app.refreshService.setIntervals({1, 1, 1, 1});
    app.setCurrentPage(NavPage::ConsoleAlias);  // Overview, already shown
    EXPECT_EQ(app.refreshService.intervals(), (services::RefreshIntervals{1, 1, 1, 1}));
}

TEST_F(ConnectedApp, PageSwitchRequestsAndRestartsThePagesRefresh) {
    connect();
    // Every timer advances by 4 seconds, so a restarted timer reads 0 while the untouched ones
    // still read 4.
    app_.refreshService.tick(4.0f);
    app_.fullTransactionRefreshRequested = false;
    // Connected, a switch to History both requests a full transaction refresh and restarts only
    // the Transactions timer. Core keeps its 4 seconds.
    app_.setCurrentPage(NavPage::History);
    EXPECT_TRUE(app_.fullTransactionRefreshRequested);
    EXPECT_FLOAT_EQ(app_.refreshService.elapsed(RefreshTimer::Transactions), 0.0f);
    EXPECT_FLOAT_EQ(app_.refreshService.elapsed(RefreshTimer::Core), 4.0f);

    // A locked wallet refreshes nothing on a page switch.
    app_.walletState.encrypted = app_.walletState.locked = true;
    // The flag is cleared so that a request made by the switch would show.
    app_.addressRefreshRequested = false;
    // With the wallet encrypted and locked, the Send switch neither requests addresses nor
    // restarts their timer, which stays at 4.
    app_.setCurrentPage(NavPage::Send);
    EXPECT_FALSE(app_.addressRefreshRequested);
    EXPECT_FLOAT_EQ(app_.refreshService.elapsed(RefreshTimer::Addresses), 4.0f);
}

TEST(AppRefresh, SlowModeFollowsSyncAndBackOff) {
    App app;
    // History is chosen because its intervals are page 3's, which slow mode must hand back at the
    // end.
    app.setCurrentPage(NavPage::History);

    app.walletState.syncing = true;
    // A zero step applies the slow-mode decision without advancing any timer.
    app.runRefreshStep(0.0f);
    EXPECT_TRUE(app.slowRefreshApplied);
    EXPECT_EQ(app.refreshService.intervals(), RefreshTimers::kSlowIntervals);

    app.walletState.syncing = false;
    // A back-off one hour ahead keeps slow mode on after syncing stops.
    app.refreshBackoffUntil = static_cast<std::int64_t>(std::time(nullptr)) + 3600;
    app.runRefreshStep(0.0f);
    EXPECT_TRUE(app.slowRefreshApplied);

    // A back-off that ended a second ago, with no sync, turns slow mode off and restores History's
    // intervals.
    app.refreshBackoffUntil = static_cast<std::int64_t>(std::time(nullptr)) - 1;
    app.runRefreshStep(0.0f);
    EXPECT_FALSE(app.slowRefreshApplied);
    EXPECT_EQ(app.refreshService.intervals(), RefreshTimers::intervalsForPage(3));
}

TEST(AppRefresh, StepAdvancesAndConsumesTheTimers) {
    App app;
    app.runRefreshStep(0.5f);
    // A negative step adds nothing: Peers stays at 0.5 instead of dropping to -0.5.
    app.runRefreshStep(-1.0f);
    EXPECT_FLOAT_EQ(app.refreshService.elapsed(RefreshTimer::Peers), 0.5f);

    // Disconnected, the core timer paces connect attempts: consumed when due.
    app.runRefreshStep(1.5f);
    // After 1.5 more seconds the totals are 2.0. Core was due and its tick was spent on a connect
    // attempt, so it reads 0, while Peers simply accumulates to 2.0.
    EXPECT_FLOAT_EQ(app.refreshService.elapsed(RefreshTimer::Core), 0.0f);
    EXPECT_FLOAT_EQ(app.refreshService.elapsed(RefreshTimer::Peers), 2.0f);
}

TEST(AppRefresh, UpdateRunsTheRefreshStep) {
    App app;
    // refreshAllNow marks every timer due at once, which lets a single update() show which of them
    // gets consumed.
    app.refreshAllNow();
    for (RefreshTimer t : {RefreshTimer::Core, RefreshTimer::Transactions, RefreshTimer::Addresses, RefreshTimer::Peers}) {
        EXPECT_TRUE(app.refreshService.isDue(t)) << static_cast<int>(t);
    }
    app.update();
    // Not connected: the due core tick went to a connect attempt.
    EXPECT_FALSE(app.refreshService.isDue(RefreshTimer::Core));
}

TEST(AppRefresh, NoConnectAttemptWhileABootstrapRuns) {
    App app;
    // Every connect attempt starts by rewriting the connection status.
    app.connectionStatus = "untouched";
    // With a bootstrap running, the due core tick starts no connect attempt: the status keeps its
    // marker and connectInFlight stays false.
    app.bootstrapInProgress = true;
    app.refreshAllNow();
    app.update();
    EXPECT_EQ(app.connectionStatus, "untouched") << "the node is down for the snapshot";
    EXPECT_FALSE(app.connectInFlight);

    // Clearing the flag and marking the timers due again lets the next update attempt a connect,
    // which overwrites the status.
    app.bootstrapInProgress = false;
    app.refreshAllNow();
    app.update();
    EXPECT_NE(app.connectionStatus, "untouched");
}

TEST(AppRefresh, JobFlagsComeFromTheRefreshService) {
    App app;
    // tryBegin returns a ticket, and its accepted field tells whether the job actually started.
    // The transaction flag the App reports is read from the refresh service.
    const auto ticket = app.refreshService.tryBegin(Job::Transactions);
    ASSERT_TRUE(ticket.accepted);
    EXPECT_TRUE(app.isTransactionRefreshInFlight());

    // The Addresses run is left in flight, and it is this run alone that holds sendSubmitting up
    // in the next check.
    app.refreshService.tryBegin(Job::Addresses);
    app.sendSubmitting = true;
    app.addressRefreshRequested = false;
    app.clearSendSubmittingIfSettled();
    EXPECT_TRUE(app.sendSubmitting) << "the address job still runs";

    // A reset drops every run: late results are stale.
    app.resetConnectionState("test");
    EXPECT_FALSE(app.isTransactionRefreshInFlight());
    // A ticket issued before the reset no longer completes, so any result arriving for it is
    // discarded.
    EXPECT_FALSE(app.refreshService.complete(ticket));
    app.clearSendSubmittingIfSettled();
    // With no job in flight after the reset, the send flag settles.
    EXPECT_FALSE(app.sendSubmitting);
}

TEST(AppRefresh, CadenceQuestionsReadTheAppsState) {
    App app;
    app.currentPage = NavPage::Market;  // a page that follows no transactions
    EXPECT_FALSE(app.isOnWalletPage());
    EXPECT_FALSE(app.wantsTransactionRefresh());
    // A pending operation id makes transactions wanted even on a page that follows none.
    app.pendingOperationIds.push_back("opid-1");
    EXPECT_TRUE(app.wantsTransactionRefresh());

    app.lastTransactionCount = 100;
    app.walletState.blocks = 100;
    app.fullTransactionRefreshRequested = false;
    // With the request flag cleared, the answer follows the block height: at 100 no full refresh
    // is needed, and at 101 one is.
    EXPECT_FALSE(app.needsFullTransactionRefresh());
    app.walletState.blocks = 101;
    EXPECT_TRUE(app.needsFullTransactionRefresh());

    app.walletState.blocks = 100;
    app.addressRefreshRequested = false;
    app.walletState.transactions.resize(1);
    // With one transaction present and no address request, the recent poll still waits for its own
    // timer; markDue on RecentPoll makes it due.
    EXPECT_FALSE(app.isRecentTransactionPollDue());
    app.refreshService.markDue(RefreshTimer::RecentPoll);
    EXPECT_TRUE(app.isRecentTransactionPollDue());

    EXPECT_TRUE(app.isAddressRefreshDue()) << "never refreshed";
    // Once a refresh is recorded at the current time, with 60000 as the last refresh duration, the
    // address refresh is no longer due.
    app.walletState.lastAddressRefresh = static_cast<std::int64_t>(std::time(nullptr));
    app.lastAddressRefreshMs = 60000.0;
    EXPECT_FALSE(app.isAddressRefreshDue());
}

TEST(AppRefresh, RescanResetKeepsTheProgress) {
    App app;
    app.walletState.rescanning = true;
    app.walletState.rescanProgress = 0.6f;
    app.walletState.rescanStatus = "Rescanning...";
    app.walletState.witnessBuild = true;
    app.walletState.witnessPhase = 2;
    app.walletState.witnessProgress = 0.4f;
    app.rescanObserved = true;
    // The reset clears the rescan flag and status, the witness build fields and rescanObserved,
    // but deliberately leaves rescanProgress at 0.6.
    app.resetRescanState();
    EXPECT_FALSE(app.walletState.rescanning);
    EXPECT_TRUE(app.walletState.rescanStatus.empty());
    EXPECT_FALSE(app.walletState.witnessBuild);
    EXPECT_EQ(app.walletState.witnessPhase, 0);
    EXPECT_FLOAT_EQ(app.walletState.witnessProgress, 0.0f);
    EXPECT_FALSE(app.rescanObserved);
    EXPECT_FLOAT_EQ(app.walletState.rescanProgress, 0.6f);
}

// ---- The refresh jobs' RPC gateway ----

struct Traced {
    // One traced call: the call-source label in effect and the RPC method name.
    std::string source;
    std::string method;
};

class GatewayTest : public ::testing::Test {
protected:
    GatewayTest()
        : node_([](const rpc::test::SeenRequest& seen, httplib::Response& res) {
              // listbanned gets HTTP 500 with a JSON-RPC error body, so the gateway's failure path
              // can be seen. getinfo gets the normal reply, and every other method echoes its
              // params under "echo".
              if (seen.method == "listbanned") {
                  rpc::test::TestNode::replyRaw(
                      res, 500, R"({"result":null,"error":{"code":-1,"message":"ban list broken"},"id":"x"})");
                  return;
              }
              rpc::test::TestNode::reply(res, seen.method == "getinfo" ? rpc::test::TestNode::getinfo()
                                                                        : nlohmann::json{{"echo", seen.params}});
          }) {
        // The trace callback is static and may be called from other threads, hence the mutex. The
        // destructor disables tracing and clears the callback, so later tests never call into a
        // destroyed fixture.
        rpc::RPCClient::setTraceCallback([this](const std::string& source, const std::string& method) {
            std::lock_guard<std::mutex> lock(mutex_);
            traced_.push_back({source, method});
        });
        rpc::RPCClient::setTraceEnabled(true);
    }
    ~GatewayTest() override {
        rpc::RPCClient::setTraceEnabled(false);
        rpc::RPCClient::setTraceCallback({});
    }

    // Returns a copy taken under the lock, so the caller can read it while tracing goes on.
    std::vector<Traced> traced() {
        std::lock_guard<std::mutex> lock(mutex_);
        return traced_;
    }

    rpc::test::TestNode node_;
    std::mutex mutex_;
    std::vector<Traced> traced_;
};

TEST_F(GatewayTest, CallsCarryTheLabelOnlyForTheirLength) {
    rpc::RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node_.port(), "u", "p"));
    // The outer scope sets "Outer". The checks after each call show that the gateway's label lasts
    // only for that call.
    rpc::ScopedCallSource outer("Outer");

    // Page 10 with "Peer refresh" produces the label "Network tab / Peer refresh", as the trace
    // checks below show.
    AppRefreshRpcGateway gateway(&client, NetworkRefreshService::callSourceForPage(10, "Peer refresh"));
    // Calls go through the service's interface type, as the refresh jobs would make them.
    services::NetworkRefreshService::RefreshRpcGateway& asInterface = gateway;
    const nlohmann::json result = asInterface.call("getpeerinfo", nlohmann::json::array({1}));
    EXPECT_EQ(result, (nlohmann::json{{"echo", {1}}}));
    EXPECT_EQ(rpc::currentCallSource(), "Outer");

    // The failing call throws, and the outer label is restored even on that path.
    EXPECT_THROW(asInterface.call("listbanned", nlohmann::json::array()), std::exception);
    EXPECT_EQ(rpc::currentCallSource(), "Outer");

    // connect may have traced calls of its own earlier, so only the last two entries are checked.
    const std::vector<Traced> seen = traced();
    ASSERT_GE(seen.size(), 2u);
    const Traced& peers = seen[seen.size() - 2];
    const Traced& bans = seen.back();
    EXPECT_EQ(peers.method, "getpeerinfo");
    EXPECT_EQ(peers.source, "Network tab / Peer refresh");
    EXPECT_EQ(bans.method, "listbanned");
    EXPECT_EQ(bans.source, "Network tab / Peer refresh");
}

TEST_F(GatewayTest, NoClientIsNotConnected) {
    // With a null client, call throws runtime_error("Not connected"), and no label is left set
    // afterwards.
    AppRefreshRpcGateway gateway(nullptr, "Startup / Connection init");
    try {
        gateway.call("getinfo", nlohmann::json::array());
        FAIL() << "a call without a client went through";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not connected");
    }
    EXPECT_EQ(rpc::currentCallSource(), "");
}

}  // namespace
}  // namespace quorvex
