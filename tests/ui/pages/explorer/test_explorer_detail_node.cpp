// The explorer's block detail overlay against a simulated node, drawn in a
// headless ImGui: navigation at the chain's ends, a block of 101
// transactions, expanding and collapsing rows, the loading overlay, a failed
// fetch, and a late transaction answer that must not show under another row.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "../../../app/rpc_trace_log.h"
#include "sim_node_harness.h"
#include "test_support.h"
#include "ui/pages/explorer/explorer_detail.h"
#include "ui/pages/explorer/explorer_rules.h"
#include "ui/pages/explorer/explorer_shared.h"
#include "ui/pages/explorer/explorer_state.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"

namespace quorvex::ui {
namespace {

using json = nlohmann::json;


class ExplorerDetailNode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "explorer-detail"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        // Clears any overlay and page state a previous test left, so an open detail or an expanded
        // row from that test does not carry over.
        detail::ResetOverlayState();
        explorerPageState() = ExplorerPageState{};
        // Set before start so the node mines five blocks, giving heights 0 to 5; the navigation
        // test relies on height 5 being the tip.
        node_.env["QUORVEX_SIM_INIT_BLOCKS"] = "5";
        ASSERT_TRUE(node_.start());
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        // Connects with the node's own port and credentials; the assertion ends set-up if the node
        // refuses.
        ASSERT_TRUE(app_.rpcClient->connect("127.0.0.1", std::to_string(node_.port()), node_.user, node_.password));
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app_.rpcWorker->start();
        // Starts listening only once the client and worker exist, so trace counts cover just what
        // each test asks.
        trace_.listen();
    }
    // Resets the process-wide page state again; the node and the App go with the fixture's
    // members.
    void TearDown() override { explorerPageState() = ExplorerPageState{}; }

    ExplorerDetailState& s() { return explorerPageState().detail; }
    const ExplorerDetailLayout& layout() { return lastExplorerDetailLayout(); }

    // Drains the worker first, so answers that arrived since the last frame are applied before
    // drawing. The empty full-screen window stands in for the page behind the overlay, and check_
    // runs after the render so it sees this frame's layout.
    void frame() {
        app_.rpcWorker->drainResults();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::End();
        RenderBlockDetail(&app_);
        if (check_) check_();
    }
    // Frames until done() holds (bounded); a few more to let the overlay settle.
    bool pumpUntil(const std::function<bool()>& done) {
        // A 30-second bound, so a lost answer fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            imgui_.runFrame(ui_);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        imgui_.runFrames(6, ui_);
        return true;
    }
    bool openBlock(int height) {
        fetchBlockDetail(&app_, height);
        // The height test keeps a block that was already open from satisfying the wait while the
        // new fetch is still running.
        return pumpUntil([&] { return s().detailOpen && !s().detailLoading && s().block.height == height; });
    }
    // A block mined over n payments to a transparent address; its height.
    int mineWithPayments(int n) {
        // Each sim_credit adds one payment; sim_mine then puts them all in one block. The block
        // count is that new block's height, and with n = 100 it holds 101 transactions, the 100
        // payments and the block's first transaction.
        const std::string address = node_.call("getnewaddress").get<std::string>();
        for (int i = 0; i < n; ++i) node_.call("sim_credit", json::array({address, "0.1", "", false}));
        node_.call("sim_mine");
        return node_.call("getblockcount").get<int>();
    }
    void clickRow(int index) {
        for (const auto& r : layout().rows) {
            if (r.index == index) {
                // Clicks 60 px in from the row's left edge, halfway down the row.
                imgui_.click(ImVec2(r.min.x + 60.0f, (r.min.y + r.max.y) * 0.5f), ui_);
                return;
            }
        }
        // Reached when the index is not among the drawn rows, for example an index past the first
        // hundred.
        ADD_FAILURE() << "row " << index << " not drawn";
    }

    test::TempDir tmp_;
    test::simnode::SimNode node_{tmp_ / "node"};
    test::TraceLog trace_;
    test::ImGuiHarness imgui_;
    // Optional per-frame hook that frame() calls after drawing; empty unless a test sets it.
    std::function<void()> check_;
    std::function<void()> ui_ = [this] { frame(); };
    App app_;  // last: gone first, with its worker
};

TEST_F(ExplorerDetailNode, NavigationStopsAtTheFirstBlockAndTheTip) {
    ASSERT_TRUE(openBlock(0));
    EXPECT_FALSE(layout().prevShown) << "the genesis block has no previous button";
    ASSERT_TRUE(layout().nextShown);
    EXPECT_EQ(s().block.hash, node_.call("getblockhash", json::array({0})).get<std::string>());
    EXPECT_TRUE(s().block.previousHash.empty());
    EXPECT_FALSE(s().block.merkleRoot.empty());
    EXPECT_GT(s().block.time, 0);

    imgui_.click(test::centreOf(layout().nextMin, layout().nextMax), ui_);
    ASSERT_TRUE(pumpUntil([&] { return s().block.height == 1 && !s().detailLoading; }));
    EXPECT_TRUE(layout().prevShown) << "block 1 steps back to the genesis block";
    imgui_.click(test::centreOf(layout().prevMin, layout().prevMax), ui_);
    ASSERT_TRUE(pumpUntil([&] { return s().block.height == 0 && !s().detailLoading; }));

    ASSERT_TRUE(openBlock(5));
    EXPECT_TRUE(layout().prevShown);
    EXPECT_FALSE(layout().nextShown) << "the tip has no next button";
    EXPECT_EQ(s().block.confirmations, 1);
    // Four block fetches in all: opening 0, next to 1, previous to 0, and opening 5, each asking
    // getblockhash then getblock.
    EXPECT_EQ(trace_.count("Explorer tab / Block detail", "getblockhash"), 4);
    EXPECT_EQ(trace_.count("Explorer tab / Block detail", "getblock"), 4);
}

TEST_F(ExplorerDetailNode, ABlockOf101TransactionsListsTheFirstHundred) {
    const int height = mineWithPayments(100);
    ASSERT_TRUE(openBlock(height));
    EXPECT_EQ(s().block.txids.size(), 101u);
    EXPECT_EQ(layout().countLine, "Transactions (101)");
    // 101 transactions but only 100 rows drawn; the rest is reported by the line below.
    EXPECT_EQ(layout().rows.size(), 100u);
    EXPECT_EQ(layout().moreLine, "... showing first 100 of 101");

    // Row 1 is the first payment: expanding shows its size and its output.
    const std::string txid = s().block.txids[1];
    const json tx = node_.call("getrawtransaction", json::array({txid, 1}));
    clickRow(1);
    ASSERT_TRUE(pumpUntil([&] { return explorer::shownTx(s(), txid) != nullptr; }));
    const auto& lines = layout().expandedLines;
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], txid);
    EXPECT_EQ(lines[1], "Size: " + formatByteSize(tx["size"].get<int>()));
    EXPECT_EQ(lines[2], "Outputs (1):");
    // The output line starts with its index and address, and the 0.1 payment shows with eight
    // decimals.
    EXPECT_EQ(lines[3].rfind("[0] R", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find("  0.10000000 QRVX"), std::string::npos) << lines[3];
    EXPECT_EQ(trace_.count("Explorer tab / Transaction detail", "getrawtransaction"), 1);

    // Collapsing asks the node for nothing; expanding again asks anew.
    clickRow(1);
    imgui_.runFrames(3, ui_);
    // -1 means no row is expanded.
    EXPECT_EQ(s().expandedTx, -1);
    EXPECT_TRUE(layout().expandedLines.empty());
    // Without a source name the count covers every caller, so no request of any kind went out.
    EXPECT_EQ(trace_.count("getrawtransaction"), 1);
    clickRow(1);
    ASSERT_TRUE(pumpUntil([&] { return !s().txLoading; }));
    EXPECT_EQ(trace_.count("getrawtransaction"), 2);
}

TEST_F(ExplorerDetailNode, ClosingTheLoadingOverlayStillOpensTheDetail) {
    // Delays getblock by 1500 ms, so the loading overlay stays up for several frames.
    node_.call("sim_delay", json::array({"getblock", 1500, 1}));
    fetchBlockDetail(&app_, 3);
    imgui_.runFrames(4, ui_);
    ASSERT_TRUE(layout().loadingOverlay);
    EXPECT_TRUE(s().lookupPending);
    // Escape hides only the loading overlay; the block request stays in flight, and its answer
    // still opens the detail.
    imgui_.pressKey(ImGuiKey_Escape, ui_);
    EXPECT_FALSE(s().detailLoading);
    EXPECT_FALSE(layout().loadingOverlay);
    EXPECT_TRUE(s().lookupPending) << "the request still runs";
    ASSERT_TRUE(pumpUntil([&] { return s().detailOpen; }));
    EXPECT_EQ(s().block.height, 3);
    EXPECT_TRUE(layout().detailOverlay);
}

TEST_F(ExplorerDetailNode, AFailedFetchClosesTheOverlayWithTheNodesText) {
    // Opens block 2 first, so a detail is showing that the failed fetch must close.
    ASSERT_TRUE(openBlock(2));
    // Makes getblock fail with error code -5 and the node's text.
    node_.call("sim_fail", json::array({"getblock", -5, "Block not found", 1}));
    fetchBlockDetail(&app_, 3);
    ASSERT_TRUE(pumpUntil([&] { return !s().lookupPending; }));
    EXPECT_FALSE(s().detailOpen);
    EXPECT_EQ(s().lastError, "Block not found") << "the node's own text";
    EXPECT_FALSE(layout().detailOverlay);
}

TEST_F(ExplorerDetailNode, ALateAnswerNeverShowsUnderAnotherRow) {
    const int height = mineWithPayments(2);
    ASSERT_TRUE(openBlock(height));
    const std::string a = s().block.txids[1];
    const std::string b = s().block.txids[2];
    // Both transaction requests are delayed, so A's answer can come back after row 2 has been
    // expanded.
    node_.call("sim_delay", json::array({"getrawtransaction", 400, 2}));
    int framesWithA = 0;
    // Counts frames where row 2 is expanded yet A's txid appears in the expanded lines.
    check_ = [&] {
        const auto& lines = lastExplorerDetailLayout().expandedLines;
        if (s().expandedTx == 2 && std::find(lines.begin(), lines.end(), a) != lines.end()) ++framesWithA;
    };
    clickRow(1);
    // The second click moves the expansion to row 2 before either answer is back.
    clickRow(2);
    EXPECT_EQ(s().expandedTx, 2);
    ASSERT_TRUE(pumpUntil([&] { return explorer::shownTx(s(), b) != nullptr; }));
    EXPECT_EQ(framesWithA, 0) << "A's answer was shown under B";
    EXPECT_EQ(layout().expandedLines.front(), b);
    EXPECT_EQ(trace_.count("getrawtransaction"), 2) << "both were asked; only B's answer is kept";
    // Cleared because the hook captures this test's locals by reference.
    check_ = nullptr;
}

}  // namespace
}  // namespace quorvex::ui
