// The status tick with the App's own node on the default RPC port (the CTest
// lock rpcport21769 keeps these apart): the node's newest output lines and
// its memory reach the wallet state.
#include "app_sim_fixture.h"

#include "../daemon/node_test_support.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "rpc/rpc_client.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

namespace qt = quorvex::test;
using json = nlohmann::json;

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class OwnNodeTick : public ::testing::Test {
protected:
    void SetUp() override {
        qt::disableCoreFiles();
        ASSERT_FALSE(daemon::EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        // The App starts its node and connects, attempts paced by the core timer.
        ASSERT_TRUE(sim_.pumpUntil(
            [&] { return sim_.app.walletState.connected && !sim_.app.walletState.warmingUp; }, 90));
        ASSERT_TRUE(sim_.app.isDaemonRunning());
    }

    void callNode(const std::string& method, const json& params) {
        const rpc::ConnectionConfig config = qt::AppSim::nodeConfig();
        rpc::RPCClient client;
        ASSERT_TRUE(client.connect(config.host, config.port, config.rpcuser, config.rpcpassword));
        client.call(method, params);
    }

    qt::ScopedEnv control_{"QUORVEX_SIM_CONTROL", "1"};
    qt::ScopedEnv noWarmup_{"QUORVEX_SIM_WARMUP_MS", "0"};
    qt::AppSim sim_;
};

TEST_F(OwnNodeTick, TheNodesLastFiftyLinesAndItsMemory) {
    json lines = json::array();
    for (int i = 0; i < 60; ++i) lines.push_back("tick line " + std::to_string(i));
    callNode("sim_log", json::array({lines}));
    const std::vector<std::string>& output = sim_.app.walletState.nodeOutput;
    ASSERT_TRUE(sim_.pumpUntil([&] { return !output.empty() && endsWith(output.back(), "tick line 59"); }));
    ASSERT_EQ(output.size(), 50u);
    EXPECT_TRUE(endsWith(output.front(), "tick line 10"));

    // The mining figures carry the node's memory, sampled when the job started.
    sim_.app.walletState.lastMiningRefresh = 0;
    ASSERT_TRUE(sim_.pumpUntil([&] { return sim_.app.walletState.lastMiningRefresh > 0; }));
    EXPECT_GT(sim_.app.walletState.nodeMemoryMB, 0.0);
}

}  // namespace
}  // namespace quorvex
