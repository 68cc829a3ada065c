// Connecting with the App's own node on the default RPC port (the CTest
// lock rpcport21769 keeps these apart): a port taken without a
// configuration, warm-up with the node's block height, a node that keeps
// crashing, the node's salvage and degraded-wallet reports, and a node that
// stops under a connected wallet.
#include "app_sim_fixture.h"

#include "../daemon/node_test_support.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "rpc/rpc_client.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace qt = quorvex::test;
using daemon::EmbeddedDaemon;
using ui::NotificationType;

const char* kPortBusy = "Port 21769 is in use but isn't responding as a Quorvex node. Close the program using it (or "
                        "free the port), then restart \xE2\x80\x94 the wallet can't start its own node while the port is "
                        "taken.";

// Log messages equal to line.
int countLines(const qt::LogCapture& log, const std::string& line) {
    // Compares whole lines exactly, so callers pass the trailing newline that captured lines keep,
    // as every expected text in this file does; a substring or a text without the newline counts
    // zero.
    int n = 0;
    for (const std::string& l : log.lines()) n += l == line ? 1 : 0;
    return n;
}

// Members are built in declaration order and destroyed in reverse, so the control variable,
// verbose logging and log capture are in place before the AppSim is built, and the AppSim goes
// first at teardown while the capture still records its output.
class OwnNode : public ::testing::Test {
protected:
    void SetUp() override {
        qt::disableCoreFiles();
        // Each test needs the default RPC port free, for the App's own node or for the test's
        // Listener, so a port already held fails the test here instead of giving misleading
        // results later.
        ASSERT_FALSE(EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
    }

    // Lets the App start its node and connect (attempts paced by the core timer).
    bool connectOwnNode() {
        // A connection that is still warming up doesn't count, so this only returns true once the
        // node has finished starting and the App reports it as ready.
        return sim_.pumpUntil([&] { return sim_.app.walletState.connected && !sim_.app.walletState.warmingUp; }, 90);
    }

    // A call to the App's node with the configuration the App reads.
    nlohmann::json callNode(const std::string& method, const nlohmann::json& params) {
        // Uses a separate RPCClient with the same configuration the App reads. Tests can then
        // drive the simulated node (sim_setwarmup, sim_log, stop) without going through the App.
        const rpc::ConnectionConfig config = qt::AppSim::nodeConfig();
        rpc::RPCClient client;
        if (!client.connect(config.host, config.port, config.rpcuser, config.rpcpassword)) {
            // Throws with the client's last connect error instead of returning an empty result, so
            // a missing node fails the test loudly.
            throw std::runtime_error("no node: " + client.getLastConnectError());
        }
        return client.call(method, params);
    }

    bool nodeOutputHas(const std::string& text) {
        // Without a controller the App never started its own node, so there is no output to
        // search.
        if (!sim_.app.daemonController) return false;
        // Only the newest 200 lines are searched, so a marker that has scrolled further back isn't
        // found.
        for (const std::string& line : sim_.app.daemonController->getRecentLines(200)) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // ScopedEnv sets the variable for the whole test; declaring it before sim_ means it is already
    // set when the AppSim is built.
    qt::ScopedEnv control_{"QUORVEX_SIM_CONTROL", "1"};
    qt::VerboseLog verbose_;
    qt::LogCapture log_;
    qt::AppSim sim_;
};

TEST_F(OwnNode, PortTakenWithoutConfigurationWarnsOnTheFourthAttempt) {
    std::filesystem::create_directories(qt::AppSim::nodeDir());
    // A configuration with only rpcuser and no password; the status checks below show the App
    // still treats this as having no configuration.
    qt::writeFile(qt::AppSim::nodeDir() / "QUORVEX.conf", "rpcuser=someone\n");
    std::vector<int> warnings;
    {
        // The Listener holds the port only inside this block, so the port is free again for the
        // tryConnect after the block.
        qt::Listener squatter(AF_INET, EmbeddedDaemon::kDefaultRpcPort);
        ASSERT_TRUE(squatter.ok());
        for (int attempt = 0; attempt < 5; ++attempt) {
            sim_.app.tryConnect();
            // With the port busy each attempt is decided at once and leaves no connect in flight.
            EXPECT_FALSE(sim_.app.connectInFlight);
            EXPECT_EQ(sim_.app.connectionStatus, "Waiting for daemon config...");
            // The stored values are running totals of toasts, not one value per attempt.
            warnings.push_back(qt::toastCount(NotificationType::Warning, kPortBusy));
        }
    }
    // Running totals 0,0,0,1,1: the warning appears on the fourth attempt and the fifth adds none.
    EXPECT_EQ(warnings, (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_TRUE(log_.contains("RPC port in use but no config yet"));

    // A free port starts the count over; with the embedded node off nothing starts.
    sim_.app.useEmbeddedDaemon = false;
    sim_.app.tryConnect();
    // Once the port is free the busy count goes back to 0. With the embedded node off, no
    // controller is created and the status reports the missing configuration.
    EXPECT_EQ(sim_.app.portBusyAttempts, 0);
    EXPECT_EQ(sim_.app.connectionStatus, "No QUORVEX.conf found");
    EXPECT_FALSE(sim_.app.daemonController);
}

// The port taken without a configuration, on the Overview (core every 2 s),
// with the frames' clock given by the test: the attempts come 4 s apart, so
// the warning of the fourth one comes after about 12 s.
TEST_F(OwnNode, PortBusyAttemptsKeepTheirPaceOnTheOverview) {
    std::filesystem::create_directories(qt::AppSim::nodeDir());
    qt::writeFile(qt::AppSim::nodeDir() / "QUORVEX.conf", "rpcuser=someone\n");
    qt::Listener squatter(AF_INET, EmbeddedDaemon::kDefaultRpcPort);
    ASSERT_TRUE(squatter.ok());
    ASSERT_EQ(sim_.app.currentPage, NavPage::Overview);

    std::vector<double> attempts;
    double warnedAt = -1.0;
    int seen = 0;
    // Frames of an eighth of a second for 17 s.
    for (int frame = 1; frame <= 136; ++frame) {
        // Each step advances the App's clock by 0.125 s, so frame 8 is at 1 s and frame 136 at 17
        // s.
        sim_.app.runRefreshStep(0.125f);
        const double now = frame / 8.0;
        int lines = 0;
        // Counts every log line carrying the attempt message; each line not seen before is stamped
        // with this frame's time.
        for (const std::string& l : log_.lines()) lines += l.find("RPC port in use but no config yet") != std::string::npos;
        // seen is how many attempts already have a time, so each attempt is recorded once, at the
        // first frame its line appears.
        for (; seen < lines; ++seen) attempts.push_back(now);
        if (warnedAt < 0.0 && qt::toastCount(NotificationType::Warning, kPortBusy) > 0) warnedAt = now;
    }
    // The first attempt comes at 2 s and then one every 4 s. A fifth would come at 18 s, after the
    // 17 s run ends.
    EXPECT_EQ(attempts, (std::vector<double>{2.0, 6.0, 10.0, 14.0}));
    EXPECT_DOUBLE_EQ(warnedAt, 14.0) << "the fourth attempt, 12 s after the first";
    EXPECT_FALSE(sim_.app.isDaemonRunning()) << "nothing was started on a taken port";
}

TEST_F(OwnNode, WarmupShowsThePhaseAndTheNodesHeight) {
    // A warm-up of 600000 ms keeps the node warming up for the whole first phase, with the chosen
    // phase text and a block height of 5.
    qt::ScopedEnv warmup("QUORVEX_SIM_WARMUP_MS", "600000");
    qt::ScopedEnv phrase("QUORVEX_SIM_WARMUP_PHRASE", "Loading block index...");
    qt::ScopedEnv blocks("QUORVEX_SIM_INIT_BLOCKS", "5");
    // The App shows the phase status for "Loading block index..." with the node's height added,
    // giving "(Block 5)".
    ASSERT_TRUE(sim_.pumpUntil(
        [&] { return sim_.app.walletState.warmupStatus == "Loading blockchain data... (Block 5)"; }, 90));
    EXPECT_TRUE(sim_.app.walletState.connected);
    EXPECT_TRUE(sim_.app.walletState.warmingUp);
    EXPECT_EQ(sim_.app.connectionStatus, "Loading blockchain data... (Block 5)");
    EXPECT_EQ(sim_.app.walletState.warmupDetail,
              "Reading the block database from disk. This may take a few minutes after updates.");
    EXPECT_TRUE(log_.contains("] Connected successfully (daemon warming up)\n"));

    // Setting the warm-up to 0 ends it early, so the App should move on to a normal connection
    // with an empty warmupStatus.
    callNode("sim_setwarmup", {0});
    ASSERT_TRUE(connectOwnNode());
    EXPECT_EQ(sim_.app.connectionStatus, "Connected");
    EXPECT_TRUE(sim_.app.walletState.warmupStatus.empty());
    EXPECT_EQ(sim_.app.walletState.blocks, 5);
    EXPECT_TRUE(countLines(log_, "[warmup] Daemon ready, warmup complete\n") > 0);
    // Time spent warming up must not count as a failed core refresh.
    EXPECT_EQ(sim_.app.coreRefreshFailures, 0);
}

TEST_F(OwnNode, ThreeCrashesStopTheRestarts) {
    // With a crash delay of 0 the node fails right after each start.
    qt::ScopedEnv crash("QUORVEX_SIM_CRASH_MS", "0");
    ASSERT_TRUE(sim_.pumpUntil([&] { return sim_.app.connectionStatus == "Daemon crashed 3 times"; }, 120));
    // Counts the log lines that refuse a restart because of the crash limit.
    const auto notRestarting = [&] {
        int n = 0;
        for (const std::string& line : log_.lines()) {
            if (line.find("Daemon crashed 3 times \xE2\x80\x94 not restarting") != std::string::npos) ++n;
        }
        return n;
    };
    // Later attempts still find three crashes and start nothing.
    ASSERT_TRUE(sim_.pumpUntil([&] { return notRestarting() >= 3; }, 60));
    EXPECT_EQ(sim_.app.daemonController->getCrashCount(), 3);
    EXPECT_FALSE(sim_.app.isDaemonRunning());
    EXPECT_FALSE(sim_.app.walletState.connected);
}

TEST_F(OwnNode, SalvageAndDegradedWalletAreToldOnce) {
    // With no warm-up, connectOwnNode returns as soon as the connection is made.
    qt::ScopedEnv noWarmup("QUORVEX_SIM_WARMUP_MS", "0");
    ASSERT_TRUE(connectOwnNode());
    EXPECT_FALSE(sim_.app.walletRecovered);

    // The next start salvages the wallet file.
    sim_.app.stopEmbeddedDaemon();
    sim_.app.daemonController->setSalvageOnNextStart(true);
    sim_.app.tearDownForReconnect("Stopped for the test");
    ASSERT_TRUE(sim_.pumpUntil([&] { return sim_.app.walletRecovered && sim_.app.walletState.connected; }, 90));
    EXPECT_TRUE(sim_.app.walletRecoveredDialogOpen);

    // Writes a degraded-mode line into the node's output, then waits until the controller's recent
    // lines show it.
    callNode("sim_log", {"Wallet opened in DEGRADED mode: new keys can't be derived"});
    ASSERT_TRUE(sim_.pumpUntil([&] { return nodeOutputHas("Wallet opened in DEGRADED mode"); }));
    // Each extra connect sees the salvage and degraded markers again. The single toast and single
    // log line expected below show that each report is made only once.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(sim_.connectOnce());

    const std::string recovered =
        "Your wallet file needed a repair \xE2\x80\x94 your original was safely backed up. Open the app to review your "
        "options.";
    const std::string degraded = "The node opened your wallet in degraded mode \xE2\x80\x94 new addresses can't be "
                                 "created. Repair the wallet from Settings.";
    EXPECT_EQ(qt::toastCount(NotificationType::Info, recovered), 1);
    EXPECT_EQ(qt::toastCount(NotificationType::Warning, degraded), 1);
    EXPECT_EQ(countLines(log_, "[recovery] Daemon auto-recovered/salvaged wallet.dat \xE2\x80\x94 surfacing the recovery "
                         "dialog\n"),
              1);
    EXPECT_EQ(countLines(log_, "[recovery] Daemon opened wallet in DEGRADED mode \xE2\x80\x94 new-key derivation disabled\n"),
              1);
}

TEST_F(OwnNode, AStoppedNodeIsTornDownAndReconnected) {
    qt::ScopedEnv noWarmup("QUORVEX_SIM_WARMUP_MS", "0");
    const std::string fastLane = "[FastLane] Secondary RPC client connected\n";
    ASSERT_TRUE(connectOwnNode());
    // The secondary client connects once per connection; its first log line marks the first
    // connection as complete.
    ASSERT_TRUE(sim_.pumpUntil([&] { return countLines(log_, fastLane) == 1; }));

    // Stopped from outside, as quorvex-cli stop does.
    callNode("stop", nlohmann::json::array());
    ASSERT_TRUE(sim_.pumpUntil(
        [&] { return countLines(log_, "[Connection] Lost connection to daemon \xE2\x80\x94 tearing down for reconnect\n") > 0; },
        90));
    // Exactly one teardown line: losing the node tears down once, not once per failed poll.
    EXPECT_EQ(countLines(log_, "[Connection] Lost connection to daemon \xE2\x80\x94 tearing down for reconnect\n"), 1);
    ASSERT_TRUE(connectOwnNode());
    // A second FastLane line shows that the secondary client was set up again after the teardown.
    ASSERT_TRUE(sim_.pumpUntil([&] { return countLines(log_, fastLane) == 2; }));
    EXPECT_EQ(sim_.app.connectionStatus, "Connected");
    EXPECT_TRUE(sim_.app.isDaemonRunning());
}

}  // namespace
}  // namespace quorvex
