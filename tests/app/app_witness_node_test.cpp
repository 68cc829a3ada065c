// Witness rebuild progress read from the App's own node's output, as the
// status bar shows it, until the node reports the rebuild over.
#include "app_own_node_fixture.h"

#include <algorithm>
#include <chrono>

namespace quorvex::test {
namespace {

class WitnessNode : public AppOwnNode {
protected:
    ScopedEnv control{"QUORVEX_SIM_CONTROL", "1"};
};

TEST_F(WitnessNode, RebuildProgressRisesToTheEndAndStops) {
    startNode();
    ASSERT_TRUE(app.isDaemonRunning());
    app.tryConnect();
    ASSERT_TRUE(framesUntil([&] { return app.walletState.connected && !app.walletState.warmingUp; }));

    // A rebuild left open: the cache phase, partway.
    app.rpcClient->call("sim_witnessrebuild", rpc::json::array({3, false}));
    ASSERT_TRUE(framesUntil([&] { return app.walletState.witnessPhase == 2; }));
    EXPECT_TRUE(app.walletState.witnessBuild);
    EXPECT_TRUE(app.walletState.rescanning);
    EXPECT_LT(app.walletState.witnessProgress, 1.0f);
    // While the node still reports the rescan, the rebuild stays on show.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    framesUntil([&] { return std::chrono::steady_clock::now() >= until; });
    EXPECT_TRUE(app.walletState.witnessBuild);
    EXPECT_EQ(app.walletState.witnessPhase, 2);

    // Finished: the figure reaches the end, then the rebuild is over.
    float highest = 0.0f;
    app.rpcClient->call("sim_witnessrebuild", rpc::json::array({3, true}));
    ASSERT_TRUE(framesUntil([&] {
        highest = std::max(highest, app.walletState.witnessProgress);
        return highest >= 1.0f;
    }));
    ASSERT_TRUE(framesUntil([&] { return !app.walletState.rescanning && !app.walletState.witnessBuild; }));
}

}  // namespace
}  // namespace quorvex::test
