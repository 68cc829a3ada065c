// The App object: defaults, page index, progress texts, the node memory cache,
// lane selection and the first-run test.
#include "app/app.h"

#include "daemon/daemon_controller.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// Pins the state a freshly constructed App must have, with no settings, node controller or RPC
// lane yet, so any new default or changed initialiser shows up here first.
TEST(AppObject, FreshAppDefaults) {
    App app;
    EXPECT_EQ(app.connectionStatus, "Disconnected");
    EXPECT_EQ(app.currentPage, NavPage::Overview);
    EXPECT_EQ(app.wizardPhase, WizardPhase::None);
    EXPECT_TRUE(app.useEmbeddedDaemon);
    EXPECT_TRUE(app.addressRefreshRequested);
    EXPECT_FALSE(app.fullTransactionRefreshRequested);
    EXPECT_EQ(app.lastTransactionCount, -1);
    EXPECT_EQ(app.seedMigrationRemaining, -1.0);
    EXPECT_EQ(app.interactiveRpc(), nullptr);
    EXPECT_EQ(app.interactiveWorker(), nullptr);
    EXPECT_EQ(app.settings, nullptr);
    EXPECT_EQ(app.daemonController, nullptr);
    EXPECT_EQ(app.connectionConfig.host, "127.0.0.1");
    EXPECT_EQ(app.connectionConfig.port, "21769");
    EXPECT_FALSE(app.pendingPaymentRequest.present);
    EXPECT_FALSE(app.shuttingDown.load());
    EXPECT_FALSE(app.sendSubmitting);
    EXPECT_EQ(app.pendingOperations, 0);
    EXPECT_EQ(app.daemonStatusText(), "");
    EXPECT_FALSE(app.isMiningControlThreadJoinable());
    // Both key buffers are checked byte by byte, so each must start fully zeroed, not just begin
    // with a terminator; ASSERT stops at the first stray byte instead of reporting every one.
    for (char c : app.exportKeyResult) ASSERT_EQ(c, 0);
    for (char c : app.importKeyInput) ASSERT_EQ(c, 0);
    // lastActivityTime is taken from the steady clock during construction, so it can never be
    // later than a reading made afterwards.
    EXPECT_LE(app.lastActivityTime, std::chrono::steady_clock::now());
}

// Indices 0 to 9 map in order onto the ten listed pages, and any other index leaves currentPage as
// it was.
TEST(AppObject, PageIndexTable) {
    struct Case {
        int index;
        NavPage expected;
    };
    // A page no index leads to shows when an index is ignored.
    const NavPage untouched = NavPage::Chat;
    // INT_MIN and INT_MAX catch a bounds check that overflows or that tests only one side of the
    // range.
    const std::vector<Case> cases = {
        {0, NavPage::Overview}, {1, NavPage::Send},     {2, NavPage::Receive}, {3, NavPage::History},
        {4, NavPage::Mining},   {5, NavPage::Network},  {6, NavPage::Market},  {7, NavPage::Console},
        {8, NavPage::Explorer}, {9, NavPage::Settings}, {10, untouched},       {-1, untouched},
        {INT_MIN, untouched},   {INT_MAX, untouched},
    };
    // Each case gets its own App so that one case's page cannot leak into the next.
    for (const auto& c : cases) {
        App app;
        app.currentPage = untouched;
        app.setCurrentPageByIndex(c.index);
        EXPECT_EQ(app.currentPage, c.expected) << "index " << c.index;
    }
}

// The text follows a fixed priority. A positive pendingOperations wins, then the number of
// followed operation ids, then a pending balance refresh, then a history refresh, and "Finalizing"
// only when nothing is left. With {0, 3, ...} the ids win and give "Waiting for operation (3)". A
// count of -1 behaves like 0.
TEST(AppObject, TransactionProgressText) {
    struct Case {
        int pendingOperations;
        int operationIds;
        bool addressRefresh;
        bool fullRefresh;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {1, 3, true, true, "Submitting transaction to daemon"},
        {0, 3, true, true, "Waiting for operation (3)"},
        {-1, 1, false, false, "Waiting for operation (1)"},
        {0, 0, true, true, "Refreshing balances"},
        {0, 0, false, true, "Refreshing history"},
        {0, 0, false, false, "Finalizing transaction"},
    };
    for (const auto& c : cases) {
        App app;
        app.pendingOperations = c.pendingOperations;
        // The number in parentheses is the size of pendingOperationIds, not any value inside the
        // ids.
        for (int i = 0; i < c.operationIds; ++i) app.pendingOperationIds.push_back("opid-" + std::to_string(i));
        app.addressRefreshRequested = c.addressRefresh;
        app.fullTransactionRefreshRequested = c.fullRefresh;
        EXPECT_EQ(app.transactionProgressText(), c.expected) << c.expected;
    }
}

// sendSubmitting is cleared only when pendingOperations is at most 0, no operation id is followed
// and no balance refresh is pending; any one of these keeps it set.
TEST(AppObject, ClearSendSubmittingOnlyWhenSettled) {
    struct Case {
        bool submitting;
        int pendingOperations;
        bool operationId;
        bool addressRefresh;
        bool expectedAfter;
    };
    const std::vector<Case> cases = {
        {true, 0, false, false, false},   // settled
        {true, -2, false, false, false},  // a negative count counts as none
        {true, 1, false, false, true},    // still being submitted
        {true, 0, true, false, true},     // an operation is still followed
        {true, 0, false, true, true},     // balances not refreshed yet
        {false, 1, true, true, false},    // nothing to clear
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        App app;
        app.sendSubmitting = c.submitting;
        app.pendingOperations = c.pendingOperations;
        if (c.operationId) app.pendingOperationIds.push_back("opid-1");
        app.addressRefreshRequested = c.addressRefresh;
        app.clearSendSubmittingIfSettled();
        EXPECT_EQ(app.sendSubmitting, c.expectedAfter) << "case " << i;
        // The call may only read the other fields, so these must come back exactly as set.
        EXPECT_EQ(app.pendingOperations, c.pendingOperations) << "case " << i;
        EXPECT_EQ(app.addressRefreshRequested, c.addressRefresh) << "case " << i;
    }
}

// transactionLoadingLine is a static function of the facts alone, so each case builds a struct
// without an App. ready() sets only connected, and each block below changes a copy of it step by
// step, so later cases inherit the earlier changes.
TEST(AppObject, TransactionLoadingLine) {
    using F = App::TransactionLoadingFacts;
    auto ready = [] {
        F f;
        f.connected = true;
        return f;
    };
    struct Case {
        const char* name;
        F facts;
        const char* expected;
    };
    std::vector<Case> cases;
    {
        F f = ready();
        f.transactionJobInFlight = true;
        // Sends being enriched outrank the shielded scan, even though shielded addresses are also
        // set here.
        f.sendsBeingEnriched = 2;
        f.shieldedAddresses = 4;
        cases.push_back({"enriching sends first", f, "Checking sent transaction details (2)"});
    }
    {
        F f = ready();
        f.transactionJobInFlight = true;
        f.shieldedAddresses = 4;
        f.shieldedScannedThisPass = 3;
        f.transactionListEmpty = false;
        // The percentage is scanned over total, so 3 of 4 gives 75%.
        cases.push_back({"three of four", f, "Loading older history (75%)"});
        f.shieldedScannedThisPass = 4;
        // It is capped at 99%, so a finished count such as 4 of 4, or an overcount such as 9 of 4,
        // never shows 100.
        cases.push_back({"four of four never 100", f, "Loading older history (99%)"});
        f.shieldedScannedThisPass = 9;
        cases.push_back({"more scanned than exist", f, "Loading older history (99%)"});
        // Once the first full pass is done and the list has entries, the older-history line
        // disappears even with a job still in flight.
        f.firstFullPassDone = true;
        cases.push_back({"pass done, list filled", f, ""});
    }
    {
        F f = ready();
        f.fullTransactionRefreshRequested = true;
        f.firstFullPassDone = true;
        f.shieldedAddresses = 2;
        // A requested refresh with no job in flight yet reads as queued.
        cases.push_back({"requested, not started", f, "Queued transaction refresh"});
        f.transactionJobInFlight = true;
        cases.push_back({"scanning shielded", f, "Scanning shielded history (2 addresses)"});
        f.shieldedAddresses = 0;
        // With no shielded addresses the running job is described as a transparent fetch.
        cases.push_back({"transparent only", f, "Fetching transparent history"});
    }
    {
        F f = ready();
        f.encrypted = true;
        f.locked = true;
        f.fullTransactionRefreshRequested = true;
        // A locked wallet hides a refresh that is only requested, but a job already in flight is
        // still reported.
        cases.push_back({"locked wallet, nothing in flight", f, ""});
        f.transactionJobInFlight = true;
        cases.push_back({"locked wallet, job in flight", f, "Fetching transparent history"});
    }
    {
        F f;  // not connected
        f.fullTransactionRefreshRequested = true;
        // Offline or warming up, a request alone shows nothing.
        cases.push_back({"offline request alone", f, ""});
        f.connected = true;
        f.warmingUp = true;
        cases.push_back({"warming up request alone", f, ""});
    }
    cases.push_back({"idle", ready(), ""});
    for (const auto& c : cases) {
        EXPECT_EQ(App::transactionLoadingLine(c.facts), c.expected) << c.name;
    }
}

TEST(AppObject, DaemonMemoryIsSampledOncePerWindow) {
    App app;
    double now = 10.0;
    // The injected clock lets the test move UI time by hand instead of waiting.
    app.setUiClockForTesting([&now] { return now; });

    app.daemonMemoryMB();
    EXPECT_EQ(app.daemonMemorySampleTime, 10.0);
    EXPECT_EQ(app.daemonMemorySource, "process scan");

    // A marker value shows whether the next call measured again.
    app.daemonMemoryCacheMB = 4242.0;
    now = 11.49;
    EXPECT_EQ(app.daemonMemoryMB(), 4242.0);
    EXPECT_EQ(app.daemonMemorySampleTime, 10.0);

    now = 11.5;
    EXPECT_NE(app.daemonMemoryMB(), 4242.0);
    EXPECT_EQ(app.daemonMemorySampleTime, 11.5);
}

TEST(AppObject, DaemonMemoryFirstCallAlwaysSamples) {
    App app;
    // UI time 0 (no frame drawn yet) never counts as a sample.
    app.setUiClockForTesting([] { return 0.0; });
    app.daemonMemoryCacheMB = 4242.0;
    EXPECT_NE(app.daemonMemoryMB(), 4242.0);
    // The marker is set again because the previous call overwrote the cache.
    app.daemonMemoryCacheMB = 4242.0;
    EXPECT_NE(app.daemonMemoryMB(), 4242.0);
}

// A controller that exists but has not started still hands out its daemon object, yet memory is
// measured by process scan, as with no controller at all.
TEST(AppObject, StoppedControllerIsMeasuredByProcessScan) {
    App app;
    app.setUiClockForTesting([] { return 5.0; });
    app.daemonController = std::make_unique<daemon::DaemonController>();
    EXPECT_FALSE(app.isDaemonRunning());
    EXPECT_EQ(app.embeddedDaemon(), app.daemonController->daemon());
    EXPECT_NE(app.embeddedDaemon(), nullptr);
    app.daemonMemoryMB();
    EXPECT_EQ(app.daemonMemorySource, "process scan");

    // Output is only skipped while the node runs.
    app.daemonOutputCursor = 7;
    app.skipPendingDaemonOutput();
    EXPECT_EQ(app.daemonOutputCursor, 7u);
}

// Without a controller there is no embedded daemon, and skipping output does nothing, so the
// cursor stays at its default 0.
TEST(AppObject, NoControllerMeansNoNode) {
    App app;
    EXPECT_EQ(app.embeddedDaemon(), nullptr);
    EXPECT_FALSE(app.isDaemonRunning());
    app.skipPendingDaemonOutput();
    EXPECT_EQ(app.daemonOutputCursor, 0u);
}

// A node that answers every call with a getinfo result.
class FakeNode {
public:
    // The server binds to a free loopback port before its thread starts, so port() is valid as
    // soon as the constructor returns.
    FakeNode() {
        server_.Post("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"result":{"version":1000000},"error":null,"id":"t"})", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FakeNode() {
        while (!server_.is_running()) std::this_thread::yield();
        server_.stop();
        thread_.join();
    }
    std::string port() const { return std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// The fast client is chosen only when it is connected. The fast worker is chosen only when the
// fast client is chosen and a fast worker exists; otherwise both come from the main lane. An
// unconnected fast client therefore sends its worker to the main lane too.
TEST(AppObject, InteractiveLaneSelection) {
    FakeNode node;
    struct Case {
        const char* name;
        bool main;
        bool fastClient;
        bool fastConnected;
        bool fastWorker;
        bool expectFastClient;
        bool expectFastWorker;
    };
    const std::vector<Case> cases = {
        {"main lane only", true, false, false, false, false, false},
        {"fast client not connected", true, true, false, true, false, false},
        {"fast lane connected", true, true, true, true, true, true},
        {"fast client without worker", true, true, true, false, true, false},
        {"fast lane before the main lane", false, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        App app;
        if (c.main) {
            app.rpcClient = std::make_unique<rpc::RPCClient>();
            app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        }
        if (c.fastClient) {
            app.fastRpcClient = std::make_unique<rpc::RPCClient>();
            if (c.fastConnected) {
                // FakeNode answers every request with a getinfo result, so the connect succeeds
                // against it.
                ASSERT_TRUE(app.fastRpcClient->connect("127.0.0.1", node.port(), "u", "p")) << c.name;
            }
        }
        if (c.fastWorker) app.fastRpcWorker = std::make_unique<rpc::RPCWorker>();

        // With no main lane, get() yields null, so the last case expects the fast pointers or
        // null.
        rpc::RPCClient* client = c.expectFastClient ? app.fastRpcClient.get() : app.rpcClient.get();
        rpc::RPCWorker* worker = c.expectFastWorker ? app.fastRpcWorker.get() : app.rpcWorker.get();
        EXPECT_EQ(app.interactiveRpc(), client) << c.name;
        EXPECT_EQ(app.interactiveWorker(), worker) << c.name;
    }
}

// hasPendingRpcWork is true when either worker holds a main-thread callback that has not been
// drained. Workers that were never used report none.
TEST(AppObject, PendingRpcWorkOnEitherLane) {
    // A worker that has run one task whose result waits for the main thread.
    auto withResult = [] {
        auto worker = std::make_unique<rpc::RPCWorker>();
        worker->start();
        worker->post([]() -> rpc::RPCWorker::MainThreadCallback { return [] {}; });
        worker->stop();  // finishes the queue; the callback stays queued
        return worker;
    };
    {
        App app;
        EXPECT_FALSE(app.hasPendingRpcWork());
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.fastRpcWorker = std::make_unique<rpc::RPCWorker>();
        EXPECT_FALSE(app.hasPendingRpcWork());
    }
    {
        App app;
        app.rpcWorker = withResult();
        EXPECT_TRUE(app.hasPendingRpcWork());
        // Draining runs the queued callback and empties the queue, which clears the flag.
        app.rpcWorker->drainResults();
        EXPECT_FALSE(app.hasPendingRpcWork());
    }
    {
        App app;
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.fastRpcWorker = withResult();
        EXPECT_TRUE(app.hasPendingRpcWork());
    }
}

// One thread writes the status while this thread reads it. Each read must be empty or a whole
// "Starting node" text, never a torn string, and after the join the last write is what remains.
TEST(AppObject, DaemonStatusFromAnotherThread) {
    App app;
    std::thread monitor([&app] {
        for (int i = 0; i < 200; ++i) app.setDaemonStatusText("Starting node " + std::to_string(i));
    });
    for (int i = 0; i < 200; ++i) {
        const std::string s = app.daemonStatusText();
        EXPECT_TRUE(s.empty() || s.rfind("Starting node ", 0) == 0) << s;
    }
    monitor.join();
    EXPECT_EQ(app.daemonStatusText(), "Starting node 199");
}

// With no settings or lanes, the handler must not fail or change the page.
TEST(AppObject, LiteServerSettingsChangeIsHarmless) {
    App app;
    app.onLiteServerSettingsChanged();
    EXPECT_EQ(app.currentPage, NavPage::Overview);
}

class FirstRunTest : public ::testing::Test {
protected:
    test::TempDir home;
    // scopedHome is declared after home, so HOME points at the temporary folder only while that
    // folder exists, and is restored before the folder is removed.
    test::ScopedHome scopedHome{home.path()};
    fs::path nodeDir() const { return home.path() / ".config" / "Velmora" / "QUORVEX"; }
};

// isFirstRun is true unless the node folder holds a blocks directory; a folder holding only a
// config file still counts as a first run.
TEST_F(FirstRunTest, MissingNodeFolder) { EXPECT_TRUE(App::isFirstRun()); }

TEST_F(FirstRunTest, NodeFolderWithoutBlocks) {
    fs::create_directories(nodeDir());
    test::writeFile(nodeDir() / "QUORVEX.conf", "rpcuser=u\n");
    EXPECT_TRUE(App::isFirstRun());
}

TEST_F(FirstRunTest, NodeFolderWithBlocks) {
    // create_directories also creates the node folder itself on the way to blocks.
    fs::create_directories(nodeDir() / "blocks");
    EXPECT_FALSE(App::isFirstRun());
}

} // namespace
} // namespace quorvex
