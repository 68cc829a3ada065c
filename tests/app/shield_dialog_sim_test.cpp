// The shield dialog against the simulated node: mined coinbase is shielded
// to a new z-address, inputs are merged and notes consolidated, each through
// the dialog's buttons to "Operation completed successfully!" with the id in
// the App's pending list; a failing operation shows the node's message.
#include "app_sim_fixture.h"

#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "ui/pages/dialogs/shield_dialog.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;
using ui::ShieldDialog;

// Fixture that starts the simulated node and connects the App once per test. The env entries are
// written before startNode so they are in place when the node starts. ShieldSlowNode adds its own
// entry before calling this SetUp for the same reason.
class ShieldOnSimNode : public ::testing::Test {
protected:
    void SetUp() override {
        // The UI schema must be loaded before any dialog frame is rendered. A failed ASSERT here
        // ends SetUp, and the test body does not run.
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        sim_.node().env["QUORVEX_SIM_COINBASE_MATURITY"] = "1";
        sim_.node().env["QUORVEX_SIM_OP_MS"] = "300";
        ASSERT_TRUE(sim_.startNode());
        sim_.node().call("getnewaddress");
        // Blocks are mined before the App connects, so the wallet already holds mined funds when
        // the dialog first asks for them.
        sim_.node().call("sim_mine", json::array({3}));
        sim_.app.tryConnect();
        // pumpUntil delivers the App's worker results until the wallet reports connected. If that
        // never happens within the limit, SetUp fails.
        ASSERT_TRUE(sim_.pumpUntil([&] { return sim_.app.walletState.connected; }));
    }
    // The dialog is reached only through static calls, so it is closed here to keep one test's
    // dialog state from leaking into the next test.
    void TearDown() override { ShieldDialog::close(); }

    // Frames of the dialog with the App's worker results in between.
    bool runUntil(const std::function<bool()>& done, int seconds = 30) {
        // Each pump step renders one frame before testing done, so the condition always sees the
        // state left by the latest frame.
        return sim_.pumpUntil([&] {
            imgui_.runFrame(frame_);
            return done();
        }, seconds);
    }
    void clickMain() {
        // Three frames are rendered first so hitAreas describes the current layout before anything
        // is clicked. If the button is disabled, the tooltip is printed as the reason.
        imgui_.runFrames(3, frame_);
        const auto& hits = ShieldDialog::hitAreas();
        ASSERT_TRUE(hits.mainEnabled) << hits.tooltip;
        imgui_.click(test::centreOf(hits.mainMin, hits.mainMax), frame_);
    }
    // Shield Funds / Merge Funds, then Confirm; waits for the end.
    void submitAndFinish() {
        // The first click is Shield Funds or Merge Funds, which must lead to the confirm step. The
        // second click on the same spot is Confirm.
        clickMain();
        ASSERT_TRUE(ShieldDialog::inConfirmStep());
        clickMain();
        // On timeout the status text is printed, so a stuck operation shows what the dialog last
        // said.
        ASSERT_TRUE(runUntil([] { return ShieldDialog::isDone(); })) << ShieldDialog::statusText();
    }
    bool tracked(const std::string& id) const {
        // Linear search of the App's pending list for the dialog's operation id.
        const auto& ids = sim_.app.pendingOperationIds;
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    AppSim sim_;
    test::ImGuiHarness imgui_;
    // frame_ is shared by every harness call. It renders the dialog against this fixture's App.
    std::function<void()> frame_ = [this] { ShieldDialog::render(&sim_.app); };
};

TEST_F(ShieldOnSimNode, ShieldCoinbaseToANewAddressEndsOnDone) {
    sim_.runRefreshStep = false;  // the id stays in the pending list to be seen
    ShieldDialog::open(ui::shield::kModeShield);
    imgui_.runFrames(3, frame_);
    const auto& hits = ShieldDialog::hitAreas();
    // No z-address is known to the wallet yet, so the dialog offers its create button, and its hit
    // area is what gets clicked next.
    ASSERT_TRUE(hits.noAddressHint);
    imgui_.click(test::centreOf(hits.createMin, hits.createMax), frame_);
    // Creation runs through the App's worker, so frames keep running until the dialog stops
    // reporting it as in progress.
    ASSERT_TRUE(runUntil([] { return !ShieldDialog::isCreatingAddress(); }));
    const std::string z = ShieldDialog::toAddress();
    // rfind with position 0 only matches at the start, so this checks that the new address begins
    // with "zs".
    ASSERT_EQ(z.rfind("zs", 0), 0u) << z;

    submitAndFinish();
    EXPECT_EQ(ShieldDialog::statusText(), "Operation completed successfully!");
    EXPECT_TRUE(tracked(ShieldDialog::operationId()));
    // One block is mined so the shielded result is in a block before its balance is read.
    sim_.node().call("sim_mine", json::array({1}));
    const json balance = sim_.node().call("z_getbalance", json::array({z}));
    // z_getbalance may answer with a string or a number, and both forms are converted to double.
    EXPECT_GT(balance.is_string() ? std::stod(balance.get<std::string>()) : balance.get<double>(), 0.0);
}

TEST_F(ShieldOnSimNode, MergeBothAndConsolidateNotes) {
    sim_.runRefreshStep = false;
    const std::string z = sim_.node().call("z_getnewaddress").get<std::string>();
    // The address is put straight into walletState because runRefreshStep is off and no refresh
    // would add it.
    sim_.app.walletState.zAddresses.push_back(AddressInfo(z));

    ShieldDialog::openMerge();
    // The scope must finish loading before setSource, or the choice could be applied to a dialog
    // still waiting on the node.
    ASSERT_TRUE(runUntil([] { return ShieldDialog::scopeLoaded(); }));
    ShieldDialog::setSource(ui::shield::kSourceBoth);
    submitAndFinish();
    EXPECT_EQ(ShieldDialog::statusText(), "Operation completed successfully!");
    EXPECT_TRUE(tracked(ShieldDialog::operationId()));
    // Two blocks are mined between the merge and the consolidation, so the second operation works
    // on mined results.
    sim_.node().call("sim_mine", json::array({2}));

    ShieldDialog::openConsolidate();
    ASSERT_TRUE(runUntil([] { return ShieldDialog::scopeLoaded(); }));
    // openConsolidate starts with the shielded source without any setSource call.
    EXPECT_EQ(ShieldDialog::source(), ui::shield::kSourceShielded);
    submitAndFinish();
    EXPECT_EQ(ShieldDialog::statusText(), "Operation completed successfully!");
    EXPECT_TRUE(tracked(ShieldDialog::operationId()));
}

// A double click on Confirm while the node takes its time to answer: the
// button is off from the first click, and one operation reaches the node.
class ShieldSlowNode : public ShieldOnSimNode {
protected:
    void SetUp() override {
        // The delay entry names z_shieldcoinbase, so only that call slows down. Confirm is then
        // still in flight while the extra clicks arrive.
        sim_.node().env["QUORVEX_SIM_DELAY"] = "z_shieldcoinbase:1500";
        ShieldOnSimNode::SetUp();
    }
};

TEST_F(ShieldSlowNode, DoubleClickOnConfirmSubmitsOneOperation) {
    sim_.runRefreshStep = false;
    const std::string z = sim_.node().call("z_getnewaddress").get<std::string>();
    sim_.app.walletState.zAddresses.push_back(AddressInfo(z));
    ShieldDialog::open(ui::shield::kModeShield);
    clickMain();
    ASSERT_TRUE(ShieldDialog::inConfirmStep());
    imgui_.runFrames(3, frame_);
    const auto& hits = ShieldDialog::hitAreas();
    ASSERT_TRUE(hits.mainEnabled);
    // A double click and then one more click all land on Confirm while the first submission is
    // still waiting on the node.
    imgui_.doubleClick(test::centreOf(hits.mainMin, hits.mainMax), frame_);
    imgui_.click(test::centreOf(hits.mainMin, hits.mainMax), frame_);
    // The dialog is still submitting after three clicks, and its main button stays disabled for as
    // long as it is.
    EXPECT_TRUE(ShieldDialog::isSubmitting());
    EXPECT_FALSE(ShieldDialog::hitAreas().mainEnabled) << "off while the submission is in flight";
    ASSERT_TRUE(runUntil([] { return ShieldDialog::isDone(); })) << ShieldDialog::statusText();
    EXPECT_EQ(ShieldDialog::statusText(), "Operation completed successfully!");
    const json ids = sim_.node().call("z_listoperationids");
    // The node lists exactly one operation, so the later clicks submitted nothing more.
    EXPECT_EQ(ids.size(), 1u) << ids.dump();
}

TEST_F(ShieldOnSimNode, FailedOperationShowsTheNodeMessage) {
    sim_.runRefreshStep = false;
    const std::string z = sim_.node().call("z_getnewaddress").get<std::string>();
    sim_.app.walletState.zAddresses.push_back(AddressInfo(z));
    // The failure is armed before the dialog opens, so the next operation ends with this message.
    // The dialog shows it after "Operation failed: ".
    sim_.node().call("sim_failop", json::array({"Proof failed"}));
    ShieldDialog::open(ui::shield::kModeShield);
    submitAndFinish();
    EXPECT_EQ(ShieldDialog::statusText(), "Operation failed: Proof failed");
}

}  // namespace
}  // namespace quorvex
