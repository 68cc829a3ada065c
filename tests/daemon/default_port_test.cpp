// The main node on the default RPC port 21769: external nodes, leftover nodes
// of ours and the isolated node beside the main one. Runs under a CTest lock.
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "node_test_support.h"
#include "util/platform.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using quorvex::daemon::DaemonController;
using quorvex::daemon::EmbeddedDaemon;
using State = EmbeddedDaemon::State;
namespace fs = std::filesystem;
namespace qt = quorvex::test;

namespace {

// Builds "PID <n> (<name>)" for this test process, the form in which the daemon's external-node
// message names the port's owner. /proc/self/comm ends in a newline, which is dropped so the text
// matches.
std::string selfDescription() {
    std::string comm = qt::readFile("/proc/self/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return "PID " + std::to_string(::getpid()) + " (" + comm + ")";
}

class DefaultPort : public ::testing::Test {
protected:
    // Core files are turned off first. Each test runs only if the default port starts free, since
    // every test depends on who holds it.
    void SetUp() override {
        qt::disableCoreFiles();
        ASSERT_FALSE(EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
    }

    bool mainNodeListening(EmbeddedDaemon& d) {
        return qt::waitUntil([&] {
            return d.getOutput().find("Binding RPC on address 127.0.0.1 port 21769") != std::string::npos;
        });
    }

    // home_ must stay declared before scopedHome_, whose initializer reads home_.path(), because
    // members are built in declaration order.
    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    qt::ScopedEnv noWarmup_{"QUORVEX_SIM_WARMUP_MS", "0"};
};

} // namespace

TEST_F(DefaultPort, ExternalNodeIsDetectedNotStarted) {
    struct Case {
        int family;
        const char* name;
    };
    // Both loopback families are tried, so a listener on either the IPv4 or the IPv6 address must
    // count as an external node.
    for (const Case& c : {Case{AF_INET, "127.0.0.1"}, Case{AF_INET6, "[::1]"}}) {
        qt::Listener external(c.family, EmbeddedDaemon::kDefaultRpcPort);
        ASSERT_TRUE(external.ok()) << c.name;
        std::vector<std::pair<State, std::string>> seen;  // outlives d, whose destructor reports too
        EmbeddedDaemon d;
        d.setRescanOnNextStart(true);
        d.setStateCallback([&seen](State s, const std::string& m) { seen.emplace_back(s, m); });
        // start returns false and reports State::Stopped exactly once. The message names this
        // process as the owner, because the listener is held here.
        EXPECT_FALSE(d.start(qt::nodeProgram().string())) << c.name;
        EXPECT_TRUE(d.isExternalDaemon());
        EXPECT_EQ(d.getState(), State::Stopped);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, State::Stopped);
        EXPECT_EQ(seen[0].second, "External daemon detected on port 21769 (owned by " + selfDescription() + ")");
        // No process is started, so there is no process id.
        EXPECT_EQ(d.processId(), 0);
        EXPECT_TRUE(d.isRescanOnNextStart());  // kept for the start that happens
        // The call returns true here because the flag was set; after it the flag is off.
        EXPECT_TRUE(d.clearExternalDaemonFlag());
        EXPECT_FALSE(d.isExternalDaemon());
    }
}

TEST_F(DefaultPort, IsolatedNodeIgnoresTheDefaultPort) {
    // The default port is taken, yet the isolated node's start must succeed because it is given
    // its own free port.
    qt::Listener external(AF_INET, EmbeddedDaemon::kDefaultRpcPort);
    ASSERT_TRUE(external.ok());
    const fs::path dataDir = home_.path() / "isolated";
    fs::create_directories(dataDir);
    const int port = qt::freeLoopbackPort();
    EmbeddedDaemon d;
    d.setIsolated(true);
    d.setIsolatedDataDir(dataDir.string());
    d.setExtraArguments({"-rpcport=" + std::to_string(port)});
    ASSERT_TRUE(d.start(qt::nodeProgram().string()));
    EXPECT_FALSE(d.isExternalDaemon());
    d.stop(0);  // no RPC stop: terminated after one step
    EXPECT_EQ(d.getState(), State::Stopped);
    EXPECT_EQ(d.getCrashCount(), 0);
}

TEST_F(DefaultPort, ControllerStartsTheMainNodeAndALeftoverIsStopped) {
    DaemonController controller;
    quorvex::Settings settings;
    // The debug category and the rescan request must appear on the command line as " -debug=rpc
    // -rescan", and the start consumes the rescan request.
    settings.debug_categories = {"rpc"};
    controller.setRescanOnNextStart(true);
    ASSERT_TRUE(controller.start(&settings));
    EmbeddedDaemon& first = *controller.daemon();
    ASSERT_TRUE(mainNodeListening(first));
    const pid_t pid = first.processId();
    EXPECT_EQ(first.lastTailPath(), quorvex::util::Platform::getDaemonDataDir() + "debug.log");
    EXPECT_NE(first.lastCommandLine().find(" -debug=rpc -rescan"), std::string::npos);
    EXPECT_FALSE(controller.isRescanOnNextStart());
    // The node found by the process scan is the one the controller started.
    EXPECT_EQ(EmbeddedDaemon::findDaemonProcessId(), static_cast<std::uint32_t>(pid));
    EXPECT_TRUE(EmbeddedDaemon::isDaemonProcessRunning());
    // getOutputSince returns the output after the cursor and moves the cursor forward, so a later
    // call sees only newer text.
    std::size_t cursor = 0;
    EXPECT_NE(controller.getOutputSince(cursor).find("Binding RPC"), std::string::npos);
    EXPECT_GT(cursor, 0u);

    // A second handle sees our node on the port as an external one.
    EmbeddedDaemon second;
    // An empty program path is fine here: finding the node on the port ends the start before any
    // program is needed, and no error text is set.
    EXPECT_FALSE(second.start(std::string()));
    EXPECT_TRUE(second.isExternalDaemon());
    EXPECT_TRUE(second.getLastError().empty());

    // Its stop treats the node as a leftover of ours: wait, then terminate.
    qt::LogCapture log;
    // stop(200) finds the node as an orphan, waits with that timeout, then forces termination, and
    // the log shows each step.
    second.stop(200);
    EXPECT_TRUE(log.contains("Found orphaned quorvexd (PID " + std::to_string(pid) + ")"));
    EXPECT_TRUE(log.contains("Timeout \xE2\x80\x94 forcing quorvexd (PID " + std::to_string(pid) + ") termination..."));
    EXPECT_TRUE(log.contains("quorvexd stopped"));
    EXPECT_TRUE(qt::waitUntil([&] { return !first.isRunning(); }));
    // The owner did not ask for that exit, but the node shut down in order
    // and said so: stopped, not crashed.
    EXPECT_TRUE(qt::waitUntil([&] { return controller.getState() == State::Stopped; }));
    EXPECT_EQ(controller.getCrashCount(), 0);
    // Signal 15 is SIGTERM, the forced termination the node logged receiving.
    EXPECT_NE(first.getOutput().find("Received signal 15, shutting down"), std::string::npos);
    // Stopping the controller after its node is gone still leaves no node process and no daemon
    // process id.
    controller.stop(1000);
    EXPECT_TRUE(qt::processGone(pid));
    EXPECT_EQ(EmbeddedDaemon::findDaemonProcessId(), 0u);
}

TEST_F(DefaultPort, RunningIsolatedNodeDoesNotBlockTheMainNode) {
    const fs::path seedDir = home_.path() / "seed";
    fs::create_directories(seedDir);
    // The isolated node starts first, on a free port and with its own data folder.
    EmbeddedDaemon isolated;
    isolated.setIsolated(true);
    isolated.setIsolatedDataDir(seedDir.string());
    isolated.setExtraArguments({"-rpcport=" + std::to_string(qt::freeLoopbackPort())});
    ASSERT_TRUE(isolated.start(std::string()));
    ASSERT_TRUE(qt::waitUntil([&] { return isolated.getOutput().find("Binding RPC") != std::string::npos; }));
    // A running isolated node is not reported as the daemon process.
    EXPECT_EQ(EmbeddedDaemon::findDaemonProcessId(), 0u);
    // It tails debug.log in its own data folder, not in the main one.
    EXPECT_EQ(isolated.lastTailPath(), (seedDir / "debug.log").string());

    EmbeddedDaemon main;
    // The main node starts even though the isolated one is running.
    ASSERT_TRUE(main.start(std::string()));
    ASSERT_TRUE(mainNodeListening(main));
    // Each tails its own log.
    EXPECT_EQ(isolated.getOutput().find("port 21769"), std::string::npos);
    EXPECT_EQ(main.getOutput().find("Using data directory " + seedDir.string()), std::string::npos);
    EXPECT_NE(main.getOutput().find("Using data directory " + quorvex::util::Platform::getDaemonDataDir()),
              std::string::npos);

    // The main node's stop leaves the isolated node alone, and the other way round.
    main.stop(0);
    EXPECT_TRUE(isolated.isRunning());
    isolated.stop(0);
    EXPECT_EQ(main.getCrashCount() + isolated.getCrashCount(), 0);
}
