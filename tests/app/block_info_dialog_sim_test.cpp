// The block information dialog against a simulated node, used as a person
// would: opened at height 3, "Get Block Info" shows what the node's getblock
// says of block 3; "Next >>" moves to 4 and clears the block without asking;
// the node's refusal shows after "Error: "; with the client not connected
// the button asks the node nothing.
#include "app_sim_fixture.h"

#include "page_sim_support.h"
#include "rpc_trace_log.h"
#include "ui/pages/explorer/block_info_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;

// The trace log tags each RPC call with its source, and every count below is filtered to this
// dialog's calls.
constexpr const char* kSource = "Explorer / Block info";

class BlockInfoSim : public ::testing::Test {
protected:
    void SetUp() override {
        // Ten mined blocks make heights 3 and 4 exist, with the tip well above 4, so "Next >>" is
        // offered.
        ASSERT_TRUE(test::loadBuiltinLook());
        ASSERT_TRUE(sim.startNode());
        sim.node().call("sim_mine", json::array({10}));
        trace.listen();
    }
    // The dialog is static, so it is closed after each test to keep its state from reaching the
    // next one.
    void TearDown() override { ui::BlockInfoDialog::close(); }

    // Each frame advances the simulation, then draws the dialog against the App.
    void frame() {
        sim.frame();
        ui::BlockInfoDialog::render(&sim.app);
    }
    // Runs frames until done returns true; callers assert the result.
    bool framesUntil(const std::function<bool()>& done) { return test::framesUntil(imgui, ui, done); }
    // One more frame after the click lets its effect show in the dialog's state.
    void click(ImVec2 min, ImVec2 max) {
        imgui.click(test::centreOf(min, max), ui);
        imgui.runFrame(ui);
    }
    const ui::block_info::State& shown() const { return ui::BlockInfoDialog::state(); }

    AppSim sim;
    test::TraceLog trace;
    test::ImGuiHarness imgui;
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(BlockInfoSim, ShowsBlockThreeAndStepsToFour) {
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected && sim.app.walletState.blocks >= 10; }));

    // show() only sets the height; the trace check below confirms that nothing was asked yet.
    ui::BlockInfoDialog::show(3);
    imgui.runFrames(3, ui);
    EXPECT_EQ(trace.count(kSource, "getblockhash"), 0) << "show asks nothing";
    // The areas are held by reference, so later reads see the positions from later frames.
    const auto& hits = ui::BlockInfoDialog::hitAreas();
    click(hits.getInfoMin, hits.getInfoMax);
    // The dialog's error is printed if the block never loads.
    ASSERT_TRUE(framesUntil([&] { return shown().valid; })) << shown().error;
    EXPECT_TRUE(trace.saw(kSource, "getblockhash"));
    EXPECT_TRUE(trace.saw(kSource, "getblock"));

    // The expected values come straight from the simulated node.
    const json hash = sim.node().call("getblockhash", json::array({3}));
    const json block = sim.node().call("getblock", json::array({hash}));
    EXPECT_EQ(shown().hash, hash.get<std::string>());
    EXPECT_EQ(shown().time, block["time"].get<std::int64_t>());
    EXPECT_GE(shown().confirmations, block["confirmations"].get<int>());  // the chain may have grown meanwhile
    EXPECT_EQ(shown().transactionCount, static_cast<int>(block["tx"].size()));
    EXPECT_EQ(shown().size, block["size"].get<int>());
    EXPECT_DOUBLE_EQ(shown().difficulty, block["difficulty"].get<double>());
    EXPECT_EQ(shown().bits, block["bits"].get<std::string>());
    EXPECT_EQ(shown().merkleRoot, block["merkleroot"].get<std::string>());
    EXPECT_EQ(shown().previousHash, block["previousblockhash"].get<std::string>());
    EXPECT_EQ(shown().nextHash, block["nextblockhash"].get<std::string>());
    EXPECT_TRUE(shown().error.empty());

    imgui.runFrames(2, ui);
    const int lookups = trace.count(kSource, "getblockhash");
    // A non-empty area means "Next >>" was drawn, since block 3 is below the tip.
    ASSERT_GT(hits.nextMax.x, hits.nextMin.x) << "Next >> below the tip";
    click(hits.nextMin, hits.nextMax);
    // The click moves the height to 4 and clears the block at once. The five frames that follow
    // must not start a new lookup.
    EXPECT_EQ(shown().height, 4);
    EXPECT_FALSE(shown().valid);
    imgui.runFrames(5, ui);
    EXPECT_EQ(trace.count(kSource, "getblockhash"), lookups) << "stepping only moves the height";
}

TEST_F(BlockInfoSim, TheNodesRefusalShowsAfterTheErrorPrefix) {
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected; }));
    // The simulated node is told to fail getblockhash with code -8 and this message.
    sim.node().call("sim_fail", json::array({"getblockhash", -8, "Block height out of range", 1}));
    ui::BlockInfoDialog::show(3);
    imgui.runFrames(3, ui);
    const auto& hits = ui::BlockInfoDialog::hitAreas();
    click(hits.getInfoMin, hits.getInfoMax);
    // The wait is for loading to end, because a failed lookup never becomes valid.
    ASSERT_TRUE(framesUntil([&] { return !shown().loading; }));
    EXPECT_FALSE(shown().valid);
    // rfind with position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(shown().error.rfind("Error: ", 0), 0u) << shown().error;
    EXPECT_NE(shown().error.find("Block height out of range"), std::string::npos) << shown().error;
    // getblock needs the hash, so it is never called after getblockhash fails.
    EXPECT_EQ(trace.count(kSource, "getblock"), 0) << "no second call after a failed first";
}

TEST_F(BlockInfoSim, NotConnectedTheButtonAsksNothing) {
    // tryConnect is never called in this test, so the client starts out not connected.
    ASSERT_FALSE(sim.app.rpcClient->isConnected());
    ui::BlockInfoDialog::show(3);
    imgui.runFrames(3, ui);
    const auto& hits = ui::BlockInfoDialog::hitAreas();
    click(hits.getInfoMin, hits.getInfoMax);
    // Twenty frames give any stray request time to show up in the trace.
    imgui.runFrames(20, ui);
    EXPECT_FALSE(shown().loading);
    EXPECT_FALSE(shown().valid);
    EXPECT_EQ(trace.count(kSource, "getblockhash"), 0);
}

}  // namespace
}  // namespace quorvex
