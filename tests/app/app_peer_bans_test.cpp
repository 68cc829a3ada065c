// The App's ban actions and the default ban list against a started simulated
// node: what reaches the node and under which call source, the toasts of
// failures, the ban list shown, the log line of the default list, and the
// silence while the node cannot be reached.
#include "app/app.h"

#include "log_capture.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "rpc_trace_log.h"
#include "sim_node_harness.h"
#include "test_support.h"
#include "ui/widgets/notifications.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace sim = test::simnode;

// The notification manager is one shared instance, so its history carries over from test to test;
// SetUp and TearDown clear it around each test.
ui::NotificationManager& toasts() { return ui::NotificationManager::instance(); }

// Messages come back in the order they were shown, so tests that compare whole vectors check both
// the order and the count of toasts.
std::vector<std::string> toastTexts() {
    std::vector<std::string> out;
    for (const auto& h : toasts().history()) out.push_back(h.message);
    return out;
}

// Runs the main-thread steps of everything posted so far: a marker task
// queued behind them tells when they are done. Bounded.
void settle(rpc::RPCWorker& worker) {
    // The posted task hands back a main-thread callback that sets this flag, and drainResults runs
    // it. So done turns true only once drainResults has reached the marker.
    bool done = false;
    worker.post([&done] { return rpc::RPCWorker::MainThreadCallback([&done] { done = true; }); });
    // At most 6000 rounds of about 5 ms each, so roughly 30 s of waiting before the assertion
    // below fails.
    for (int i = 0; i < 6000 && !done; ++i) {
        worker.drainResults();
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A fatal assertion in a void helper returns only from this function; the calling test goes on
    // and is marked failed.
    ASSERT_TRUE(done) << "the main worker did not finish its tasks";
}

class PeerBans : public ::testing::Test {
protected:
    // The order matters here. The node must be up before the client connects to its port.
    // connected is set to true because the App drops ban actions without it, as the last test here
    // shows. Trace listening starts before any action.
    void SetUp() override {
        ASSERT_TRUE(node_.start());
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app_.rpcClient->connect("127.0.0.1", std::to_string(node_.port()), node_.user, node_.password));
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app_.rpcWorker->start();
        app_.walletState.connected = true;
        trace_.listen();
        toasts().clearHistory();
    }
    void TearDown() override { toasts().clearHistory(); }

    void settle() { quorvex::settle(*app_.rpcWorker); }
    // Reads the node's list directly, not the App's, and gives addresses in the node's form: a
    // single IP comes back with /32.
    std::vector<std::string> nodeBans() {
        std::vector<std::string> out;
        for (const auto& b : node_.call("listbanned")) out.push_back(b["address"].get<std::string>());
        return out;
    }
    using Texts = std::vector<std::string>;

    test::TempDir tmp_;
    sim::SimNode node_{tmp_ / "node"};
    test::TraceLog trace_;
    test::LogCapture log_;
    // Members are destroyed in reverse order. So the node, the trace and the log outlive the App's
    // workers, and tmp_ comes before node_ because node_ takes its folder from it.
    App app_;  // last: gone first, with its workers
};

TEST_F(PeerBans, BanReachesTheNodeForItsDuration) {
    // Taken before the call, so the lower bound on banned_until holds however much time passes
    // before setban runs.
    const auto before = static_cast<std::int64_t>(std::time(nullptr));
    app_.banPeer("10.1.2.3", 86400);
    settle();
    EXPECT_TRUE(trace_.saw("Peers / Ban", "setban"));
    const auto bans = node_.call("listbanned");
    ASSERT_EQ(bans.size(), 1u);
    EXPECT_EQ(bans[0]["address"], "10.1.2.3/32");
    EXPECT_GE(bans[0]["banned_until"].get<std::int64_t>(), before + 86400);
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(PeerBans, RejectedBanShowsTheNodesText) {
    app_.banPeer("10.1.2.3", 86400);
    // The repeat of the same address and the malformed one are both rejected. The first ban
    // succeeds without a toast, so exactly two failure toasts arrive, each made of "Ban failed: "
    // and the node's text.
    app_.banPeer("10.1.2.3", 86400);
    app_.banPeer("not-an-address", 86400);
    settle();
    EXPECT_EQ(toastTexts(), (Texts{"Ban failed: Error: IP/Subnet already banned", "Ban failed: Error: Invalid IP/Subnet"}));
    ASSERT_FALSE(toasts().history().empty());
    EXPECT_EQ(toasts().history().back().type, ui::NotificationType::Error);
    EXPECT_FLOAT_EQ(toasts().toasts().back().durationSec, ui::notificationDuration("duration-error", 4.0f));
    EXPECT_EQ(nodeBans(), (Texts{"10.1.2.3/32"}));
}

TEST_F(PeerBans, UnbanLiftsTheBan) {
    // The ban is put straight on the node, so walletState.bannedPeers is empty; the unban does not
    // depend on the shown list.
    node_.call("setban", {"10.4.0.0/16", "add", 600});
    app_.unbanPeer("10.4.0.0/16");
    settle();
    EXPECT_TRUE(trace_.saw("Peers / Unban", "setban"));
    EXPECT_TRUE(nodeBans().empty());
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(PeerBans, FailingUnbanToastsAndKeepsTheList) {
    const std::vector<BannedPeer> shown = {{"10.9.9.9/32", 1'900'000'000}};
    app_.walletState.bannedPeers = shown;
    // No ban exists on the node for this address, so the node refuses. The shown entry must
    // survive the failure.
    app_.unbanPeer("10.9.9.9");
    settle();
    EXPECT_EQ(toastTexts(), (Texts{"Unban failed: Error: Unban failed"}));
    EXPECT_EQ(app_.walletState.bannedPeers, shown);
}

TEST_F(PeerBans, ClearEmptiesTheShownListAtOnce) {
    node_.call("setban", {"10.5.5.5", "add", 600});
    node_.call("setban", {"10.6.0.0/16", "add", 600});
    // The timestamps 1 and 2 only make the two entries differ; the node's own expiry times are
    // never compared with them.
    app_.walletState.bannedPeers = {{"10.5.5.5/32", 1}, {"10.6.0.0/16", 2}};
    app_.clearBans();
    settle();
    EXPECT_TRUE(trace_.saw("Peers / Clear bans", "clearbanned"));
    EXPECT_TRUE(app_.walletState.bannedPeers.empty());
    EXPECT_TRUE(nodeBans().empty());
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(PeerBans, FailingClearToastsAndKeepsTheList) {
    const std::vector<BannedPeer> shown = {{"10.5.5.5/32", 1}};
    app_.walletState.bannedPeers = shown;
    // With the node stopped, the call fails at the transport. That text is not fixed, so only the
    // prefix and a non-empty rest are checked; rfind(prefix, 0) == 0 is a starts-with test.
    node_.stop();
    app_.clearBans();
    settle();
    const Texts texts = toastTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("Clear bans failed: ", 0), 0u) << texts[0];
    EXPECT_GT(texts[0].size(), std::string("Clear bans failed: ").size());
    EXPECT_EQ(app_.walletState.bannedPeers, shown);
}

TEST_F(PeerBans, DefaultListCountsTheBansApplied) {
    // Three entries; the node rejects the one that carries its comment.
    app_.applyDefaultBanlist("# list\n\n  10.1.0.0/16 \r\n\t\n203.0.113.42 # x\n10.2.3.4");
    settle();
    EXPECT_EQ(trace_.count("Startup / Default banlist", "setban"), 3);
    EXPECT_EQ(nodeBans(), (Texts{"10.1.0.0/16", "10.2.3.4/32"}));
    EXPECT_EQ(log_.count("[Banlist] Applied 2 default bans"), 1);
    const auto until = node_.call("listbanned")[0]["banned_until"].get<std::int64_t>();
    EXPECT_GE(until, static_cast<std::int64_t>(std::time(nullptr)) + 315360000 - 3600);
    EXPECT_TRUE(toastTexts().empty());

    // Nothing applied: no line.
    log_.clear();
    app_.applyDefaultBanlist("10.1.0.0/16\nnonsense\n");
    settle();
    EXPECT_EQ(trace_.count("Startup / Default banlist", "setban"), 5);
    EXPECT_FALSE(log_.containsText("[Banlist]"));
}

// The shipped list is all comments: not even a task is queued.
TEST(PeerBansShippedList, PostsNothing) {
    test::LogCapture log;
    App app;
    app.walletState.connected = true;
    app.rpcClient = std::make_unique<rpc::RPCClient>();
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();  // never started: tasks stay queued
    // Called with no argument, this uses the shipped list. The worker is never started, so
    // pendingTaskCount counts exactly what was posted.
    app.applyDefaultBanlist();
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u);
    // One address queues a task, but it never runs, so no log line is written.
    app.applyDefaultBanlist("10.1.2.3");
    EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 1u);
    EXPECT_FALSE(log.containsText("[Banlist]"));
}

// Without a connection, client or worker every action is dropped silently:
// nothing is queued, nothing is shown.
TEST(PeerBansUnreachable, EveryActionIsDropped) {
    struct Case {
        const char* name;
        bool connected, client, worker;
    };
    // Each case takes away exactly one of the three prerequisites and keeps the other two.
    const Case cases[] = {
        {"disconnected", false, true, true},
        {"no main client", true, false, true},
        {"no main worker", true, true, false},
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        toasts().clearHistory();
        // A fresh App per case keeps queues and state from one case out of the next.
        App app;
        app.walletState.connected = c.connected;
        if (c.client) app.rpcClient = std::make_unique<rpc::RPCClient>();
        if (c.worker) app.rpcWorker = std::make_unique<rpc::RPCWorker>();  // never started: tasks stay queued
        app.walletState.bannedPeers = {{"10.5.5.5/32", 1}};
        app.banPeer("10.1.2.3", 86400);
        app.unbanPeer("10.1.2.3");
        app.clearBans();
        app.applyDefaultBanlist("10.1.2.3\n");
        if (app.rpcWorker) {
            EXPECT_EQ(app.rpcWorker->pendingTaskCount(), 0u) << c.name;
        }
        // When the node is reachable, clearBans empties this list at once, so a size of 1 shows
        // the clear was dropped.
        EXPECT_EQ(app.walletState.bannedPeers.size(), 1u) << c.name;
        EXPECT_TRUE(toastTexts().empty()) << c.name;
    }
    EXPECT_FALSE(log.containsText("[Banlist]"));
}

}  // namespace
}  // namespace quorvex
