// The runtime rescan and the lowest stored block against a simulated node.
#include "app_sim_fixture.h"

#include "rpc/rpc_client.h"

#include <gtest/gtest.h>

namespace quorvex::test {
namespace {

const std::string kComplete = "Blockchain rescan complete";

bool connect(AppSim& sim) {
    sim.app.tryConnect();
    return sim.pumpUntil([&] { return sim.app.walletState.connected && !sim.app.walletState.warmingUp; });
}

TEST(RuntimeRescanSim, EndsWithOneCompletionToast) {
    AppSim sim;
    sim.node().env["QUORVEX_SIM_RESCAN_MS"] = "1500";
    ASSERT_TRUE(sim.startNode());
    sim.node().call("sim_mine", {5});
    ASSERT_TRUE(connect(sim));

    sim.app.runtimeRescan(-4);
    EXPECT_TRUE(sim.app.runtimeRescanRunning);
    EXPECT_TRUE(sim.app.walletState.rescanning);
    EXPECT_EQ(sim.app.walletState.rescanStatus, "Rescanning from block 0...");
    // A second request while the first runs does nothing.
    sim.app.runtimeRescan(3);
    ASSERT_TRUE(sim.pumpUntil([&] { return !sim.app.runtimeRescanRunning; }));
    // The monitor and the node output have their chance to announce it too.
    sim.pumpUntil([] { return false; }, 3);

    EXPECT_FALSE(sim.app.walletState.rescanning);
    EXPECT_FLOAT_EQ(sim.app.walletState.rescanProgress, 1.0f);
    EXPECT_EQ(toastCount(ui::NotificationType::Success, kComplete), 1);
    EXPECT_TRUE(sim.node().readLog().find("Rescanning from height 0") != std::string::npos);
}

TEST(RuntimeRescanSim, TheRescanCallHasItsOwnLimit) {
    // A rescan longer than the limit fails at the limit; within it, it ends in
    // success whatever the client's normal request limit.
    for (const auto& [limit, ok] : {std::pair{1, false}, std::pair{20, true}}) {
        AppSim sim;
        sim.node().env["QUORVEX_SIM_RESCAN_MS"] = "4000";
        ASSERT_TRUE(sim.startNode());
        sim.node().call("sim_mine", {3});
        ASSERT_TRUE(connect(sim));
        sim.app.runtimeRescanTimeoutSeconds = limit;
        sim.app.runtimeRescan(0);
        ASSERT_TRUE(sim.pumpUntil([&] { return !sim.app.runtimeRescanRunning; }));
        EXPECT_EQ(toastCount(ui::NotificationType::Success, kComplete), ok ? 1 : 0) << limit;
        EXPECT_FLOAT_EQ(sim.app.walletState.rescanProgress, ok ? 1.0f : 0.0f) << limit;
        EXPECT_FALSE(sim.app.walletState.rescanning);
    }
}

TEST(LowestBlockSim, FindsThePrunedHeightWithoutHoldingTheFrame) {
    AppSim sim;
    ASSERT_TRUE(sim.startNode());
    sim.node().call("sim_mine", {120});
    sim.node().call("sim_prune", {50});
    ASSERT_TRUE(connect(sim));
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.blocks >= 120; }));

    int calls = 0;
    bool found = false;
    int lowest = -1;
    bool fromGenesis = true;
    sim.app.detectLowestAvailableBlockHeight([&](bool f, int h, bool g) {
        ++calls;
        found = f;
        lowest = h;
        fromGenesis = g;
    });
    // The callback comes in a later frame, never from inside the call.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(sim.pumpUntil([&] { return calls > 0; }));
    sim.pumpUntil([] { return false; }, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(found);
    EXPECT_EQ(lowest, 50);
    EXPECT_FALSE(fromGenesis);
}

TEST(LowestBlockSim, NotConnectedAnswersAtOnce) {
    AppSim sim;
    int calls = 0;
    sim.app.detectLowestAvailableBlockHeight([&](bool found, int, bool fromGenesis) {
        ++calls;
        EXPECT_FALSE(found);
        EXPECT_FALSE(fromGenesis);
    });
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quorvex::test
