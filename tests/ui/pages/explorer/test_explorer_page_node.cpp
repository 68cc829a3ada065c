// The explorer page against a simulated node of 25 blocks, as the App draws
// it in a headless ImGui: the table fills from the node and the cache keeps
// it, a later visit asks the node for nothing it has, a reorganisation
// empties and refills the cache, the search finds heights, blocks and
// transactions or says why not, and the mempool cell counts an unconfirmed
// payment. Each test runs in its own process (ctest), so the process-wide
// cache lives in that test's scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "../../../app/app_sim_fixture.h"
#include "../../../app/rpc_trace_log.h"
#include "harness/imgui_harness.h"
#include "ui/pages/explorer/explorer_block_cache.h"
#include "ui/pages/explorer/explorer_detail.h"
#include "ui/pages/explorer/explorer_page.h"
#include "ui/pages/explorer/explorer_rules.h"
#include "ui/pages/explorer/explorer_state.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"

namespace quorvex::ui {
namespace {

using json = nlohmann::json;


class ExplorerPageNode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "explorer-page"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        detail::ResetOverlayState();
        explorerPageState() = ExplorerPageState{};
        sim.node().env["QUORVEX_SIM_INIT_BLOCKS"] = "25";
    }
    void TearDown() override { explorerPageState() = ExplorerPageState{}; }

    // Starts the node (after the test's own set-up of it) and waits until
    // the App knows the chain.
    void connect() {
        ASSERT_TRUE(sim.startNode());
        sim.app.tryConnect();
        ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected && sim.app.walletState.blocks > 0; }));
        trace.listen();  // the App's console took the hook when it connected
    }
    void frame() {
        sim.frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        RenderExplorerTab(&sim.app);
        ImGui::End();
    }
    // Frames (with the App's worker upkeep) until done() holds; bounded.
    bool drawUntil(const std::function<bool()>& done, int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            imgui.runFrame(ui);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        imgui.runFrames(3, ui);
        return true;
    }
    const ExplorerPageLayout& layout() { return lastExplorerPageLayout(); }
    ExplorerPageState& st() { return explorerPageState(); }
    bool allRowsLoaded() {
        const auto& rows = layout().rows;
        return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const auto& r) { return r.loaded; });
    }
    // Everything posted has come back.
    bool settled() { return st().fetchingHeights.empty() && !st().mempoolLoading && !st().tipCheckInFlight; }
    void search(const std::string& text) {
        imgui.click(test::centreOf(layout().inputMin, layout().inputMax), ui);
        imgui.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
        imgui.pressKey(ImGuiKey_Backspace, ui);
        imgui.typeText(text, ui);
        imgui.pressKey(ImGuiKey_Enter, ui);
    }
    int firstRowHeight() { return layout().rows.empty() ? 0 : layout().rows.front().height; }

    test::AppSim sim;
    test::TraceLog trace;
    test::ImGuiHarness imgui;
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(ExplorerPageNode, TheTableFillsAndALaterVisitAsksForNothingCached) {
    connect();
    ASSERT_TRUE(drawUntil([&] { return allRowsLoaded() && settled(); }));
    const int rows = static_cast<int>(layout().rows.size());
    ASSERT_GE(rows, 5);
    EXPECT_EQ(layout().rows.front().height, 25);
    EXPECT_EQ(layout().status, "Connected");
    EXPECT_EQ(layout().pager, "1 / " + std::to_string((25 - 1) / layout().pageSize + 1));
    // The page, and the next one fetched once the page was complete.
    ExplorerBlockCache& cache = explorerBlockCache();
    EXPECT_EQ(cache.count(), std::min(25, 2 * layout().pageSize));
    const auto row25 = cache.loadRange(25, 25);
    ASSERT_EQ(row25.size(), 1u);
    EXPECT_EQ(row25.at(25).hash, sim.node().call("getblockhash", json::array({25})).get<std::string>());
    EXPECT_EQ(trace.count("Explorer tab / Recent blocks", "getblock"), cache.count());
    EXPECT_GE(trace.count("Explorer tab / Mempool summary", "getmempoolinfo"), 1);

    // Leaving and coming back: the cached heights cost the node nothing.
    const int asked = trace.count("getblock");
    explorerPageState() = ExplorerPageState{};
    imgui.runFrames(30, ui);
    EXPECT_TRUE(allRowsLoaded()) << "drawn from the cache at once";
    EXPECT_EQ(trace.count("getblock"), asked);
}

TEST_F(ExplorerPageNode, AReorganisationEmptiesAndRefillsTheCache) {
    connect();
    ASSERT_TRUE(drawUntil([&] { return allRowsLoaded() && settled(); }));
    ExplorerBlockCache& cache = explorerBlockCache();
    const std::string before = cache.loadRange(25, 25).at(25).hash;
    const std::string after = sim.node().call("sim_reorg", json::array({1}))[0].get<std::string>();
    ASSERT_NE(before, after);
    // The App's chain refresh sees the new tip at the same height; the cache
    // drops everything and the table asks again.
    ASSERT_TRUE(drawUntil([&] { return sim.app.walletState.bestBlockHash == after; }));
    ASSERT_TRUE(drawUntil([&] {
        const auto tip = cache.loadRange(25, 25);
        return !tip.empty() && tip.at(25).hash == after && allRowsLoaded() && settled();
    }));
    EXPECT_EQ(cache.getMeta("tip_hash"), after);
    EXPECT_EQ(cache.loadRange(24, 24).at(24).hash, sim.node().call("getblockhash", json::array({24})));
}

TEST_F(ExplorerPageNode, SearchingHeightsHashesAndTransactions) {
    connect();
    const std::string paid =
        sim.node().call("sim_credit", json::array({sim.node().call("getnewaddress"), "2.0"})).get<std::string>();
    ASSERT_TRUE(drawUntil([&] { return sim.app.walletState.blocks == 26 && allRowsLoaded() && settled(); }));

    // A height anchors the table; a height beyond 32 bits is the tip.
    search("12");
    ASSERT_TRUE(drawUntil([&] { return firstRowHeight() == 12 && allRowsLoaded(); }));
    search("99999999999999999999");
    ASSERT_TRUE(drawUntil([&] { return firstRowHeight() == 26; }));
    EXPECT_EQ(layout().error, "");

    // An unknown hash says so.
    search(std::string(64, 'f'));
    ASSERT_TRUE(drawUntil([&] { return !layout().error.empty(); }));
    EXPECT_EQ(layout().error, "No block or transaction found for this hash");
    EXPECT_TRUE(trace.saw("Explorer tab / Search", "getblock"));
    EXPECT_TRUE(trace.saw("Explorer tab / Search", "getrawtransaction"));

    // A block hash, typed in upper case, anchors the table at its block.
    const std::string hash10 = sim.node().call("getblockhash", json::array({10})).get<std::string>();
    std::string upper = hash10;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    search(upper);
    ASSERT_TRUE(drawUntil([&] { return firstRowHeight() == 10 && !st().detail.lookupPending; }));
    EXPECT_EQ(layout().error, "");
    EXPECT_FALSE(st().detail.detailOpen);

    // A transaction id opens its block with the transaction's row expanded.
    search(paid);
    ASSERT_TRUE(drawUntil([&] { return st().detail.detailOpen && explorer::shownTx(st().detail, paid); }));
    EXPECT_EQ(st().detail.block.height, 26);
    ASSERT_GE(st().detail.expandedTx, 0);
    EXPECT_EQ(st().detail.block.txids[static_cast<std::size_t>(st().detail.expandedTx)], paid);
    EXPECT_EQ(firstRowHeight(), 26);
    const auto& lines = lastExplorerDetailLayout().expandedLines;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), paid);
    imgui.pressKey(ImGuiKey_Escape, ui);
    EXPECT_FALSE(st().detail.detailOpen);

    // Clearing the field goes back to the tip.
    search("");
    ASSERT_TRUE(drawUntil([&] { return firstRowHeight() == 26; }));
    EXPECT_EQ(st().searchTargetHeight, -1);
}

TEST_F(ExplorerPageNode, TheMempoolCellCountsAnUnconfirmedPayment) {
    connect();
    const std::string waiting = sim.node()
                                    .call("sim_credit", json::array({sim.node().call("getnewaddress"), "1.0", "", false}))
                                    .get<std::string>();
    // The first visit fetches blocks, and with them the mempool summary.
    ASSERT_TRUE(drawUntil([&] { return allRowsLoaded() && settled(); }));
    EXPECT_EQ(layout().mempoolValue, "1");
    EXPECT_NE(layout().mempoolBytes, "0 B");
    search(waiting);
    ASSERT_TRUE(drawUntil([&] { return !layout().error.empty(); }));
    EXPECT_EQ(layout().error, "Transaction found in the mempool; not yet in a block");
    EXPECT_FALSE(st().detail.detailOpen);
}

TEST_F(ExplorerPageNode, ClickingARowOpensItsBlockAndPagingMovesTheTable) {
    connect();
    ASSERT_TRUE(drawUntil([&] { return allRowsLoaded() && settled(); }));
    const int size = layout().pageSize;
    imgui.click(test::centreOf(layout().nextMin, layout().nextMax), ui);
    ASSERT_TRUE(drawUntil([&] { return firstRowHeight() == 25 - size && allRowsLoaded() && settled(); }));
    EXPECT_EQ(st().recentPage, 1);
    const auto row = layout().rows[1];
    imgui.click(ImVec2(row.min.x + 30.0f, (row.min.y + row.max.y) * 0.5f), ui);
    ASSERT_TRUE(drawUntil([&] { return st().detail.detailOpen; }));
    EXPECT_EQ(st().detail.block.height, row.height);
    EXPECT_TRUE(trace.saw("Explorer tab / Block detail", "getblock"));
    // While the block is open nothing else is fetched.
    const int asked = trace.count("getblock");
    st().recentPage = st().recentMaxPage;
    imgui.runFrames(20, ui);
    EXPECT_EQ(trace.count("getblock"), asked);
}

TEST_F(ExplorerPageNode, WithoutANodeNothingIsAskedAndTheSearchSaysSo) {
    // No connection: the pill says so, the table waits, a hash cannot be looked up.
    sim.app.walletState.blocks = 25;
    imgui.runFrames(5, ui);
    EXPECT_EQ(layout().status, "Not connected to daemon...");
    EXPECT_FALSE(allRowsLoaded());
    EXPECT_TRUE(st().fetchingHeights.empty());
    search(std::string(64, 'a'));
    EXPECT_EQ(layout().error, "Not connected to daemon \xE2\x80\x94 cannot look up a block or transaction hash");
    search("12ab");
    EXPECT_EQ(layout().error, "Enter a block height or 64-character hash");
    EXPECT_TRUE(layout().filterMode);
    EXPECT_EQ(layout().emptyText, "No matching cached blocks");
}

}  // namespace
}  // namespace quorvex::ui
