// The explorer page against a simulated node of 25 blocks, as the App draws
// it in a headless ImGui: the table fills from the node and the cache keeps
// it, a later visit asks the node for nothing it has, a reorganisation
// empties and refills the cache, the search finds heights, blocks and
// transactions (and opens them) or says why not, the genesis block is
// reached, the mempool cell counts an unconfirmed payment, wrong answers
// from the node are not stored and not asked again at once, and a damaged
// cache file is set aside once. Each test runs in its own process (ctest),
// so the process-wide cache lives in that test's scratch folder.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "../../../app/app_sim_fixture.h"
#include "../../../app/rpc_trace_log.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "log_capture.h"
#include "explorer/explorer_block_cache.h"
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
    int firstRowHeight() { return layout().rows.empty() ? -1 : layout().rows.front().height; }
    // The overlay's own close button, once the overlay has settled.
    void closeDetail() {
        imgui.runFrames(10, ui);
        const ExplorerDetailLayout& d = lastExplorerDetailLayout();
        ASSERT_TRUE(d.detailOverlay);
        imgui.click(test::centreOf(d.closeMin, d.closeMax), ui);
        EXPECT_FALSE(st().detail.detailOpen) << "closed by its visible button";
    }
    // Frames as the App's loop draws them without input until done() holds
    // and nothing more is on its way: one when answers wait to be applied,
    // and on while something on screen asks for frames (bounded).
    bool framesWithoutInput(const std::function<bool()>& done, int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        bool wantsFrame = true;  // the frame of the last input's own answers
        while (std::chrono::steady_clock::now() < deadline) {
            if (wantsFrame || sim.app.hasPendingRpcWork()) {
                ClearAnimationFlag();
                imgui.runFrame(ui);
                wantsFrame = AnimationFlagSet();
                continue;
            }
            if (done() && sim.app.rpcWorker->pendingTaskCount() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Frames for about the given time (the node answers meanwhile).
    double drawFor(double seconds) {
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        drawUntil([&] { return elapsed() >= seconds; }, static_cast<int>(seconds) + 30);
        return elapsed();
    }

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
    // 26 blocks, #25 down to the genesis block.
    EXPECT_EQ(layout().pager, "1 / " + std::to_string(25 / layout().pageSize + 1));
    // The page, and the next one fetched once the page was complete.
    ExplorerBlockCache& cache = explorerBlockCache();
    EXPECT_EQ(cache.count(), std::min(26, 2 * layout().pageSize));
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

    // A height anchors the table, marks its row and opens its block; a
    // height beyond 32 bits is the tip, and finds no block.
    search("12");
    ASSERT_TRUE(drawUntil([&] { return st().detail.detailOpen; }));
    EXPECT_EQ(st().detail.block.height, 12);
    EXPECT_EQ(st().detail.block.hash, sim.node().call("getblockhash", json::array({12})).get<std::string>());
    closeDetail();
    ASSERT_TRUE(drawUntil([&] { return firstRowHeight() == 12 && allRowsLoaded(); }));
    EXPECT_TRUE(layout().rows.front().found);
    EXPECT_EQ(std::count_if(layout().rows.begin(), layout().rows.end(), [](const auto& r) { return r.found; }), 1);
    search("99999999999999999999");
    ASSERT_TRUE(drawUntil([&] { return firstRowHeight() == 26; }));
    EXPECT_EQ(layout().error, "");
    EXPECT_FALSE(st().detail.detailOpen);
    EXPECT_FALSE(layout().rows.front().found);

    // An unknown hash says so.
    search(std::string(64, 'f'));
    ASSERT_TRUE(drawUntil([&] { return !layout().error.empty(); }));
    EXPECT_EQ(layout().error, "No block or transaction found for this hash");
    EXPECT_TRUE(trace.saw("Explorer tab / Search", "getblock"));
    EXPECT_TRUE(trace.saw("Explorer tab / Search", "getrawtransaction"));

    // A block hash, typed in upper case, anchors the table at its block,
    // marks its row and opens it.
    const std::string hash10 = sim.node().call("getblockhash", json::array({10})).get<std::string>();
    std::string upper = hash10;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    search(upper);
    ASSERT_TRUE(drawUntil([&] { return firstRowHeight() == 10 && st().detail.detailOpen; }));
    EXPECT_EQ(layout().error, "");
    EXPECT_EQ(st().detail.block.hash, hash10);
    EXPECT_TRUE(layout().rows.front().found);
    imgui.pressKey(ImGuiKey_Escape, ui);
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

// The page's first search, a transaction id, does what any later one does:
// its block opens with the transaction's row expanded, drawn in the frames the
// App's loop draws once no more input comes (one for each batch of answers,
// more only while something on screen asks for them).
TEST_F(ExplorerPageNode, TheFirstSearchOfATransactionOpensItsBlock) {
    connect();
    const std::string paid =
        sim.node().call("sim_credit", json::array({sim.node().call("getnewaddress"), "2.0"})).get<std::string>();
    ASSERT_TRUE(drawUntil([&] { return sim.app.walletState.blocks == 26 && allRowsLoaded() && settled(); }));

    for (const char* round : {"first", "second"}) {
        SCOPED_TRACE(round);
        search(paid);
        ASSERT_TRUE(framesWithoutInput([&] { return !st().detail.lookupPending && !st().detail.detailLoading; }));
        EXPECT_EQ(layout().error, "");
        ASSERT_TRUE(st().detail.detailOpen);
        EXPECT_TRUE(test::textDrawn(imgui.drawData(), "Block #26")) << test::drawnText(imgui.drawData());
        ASSERT_GE(st().detail.expandedTx, 0);
        EXPECT_EQ(st().detail.block.txids[static_cast<std::size_t>(st().detail.expandedTx)], paid);
        const auto& lines = lastExplorerDetailLayout().expandedLines;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), paid);
        EXPECT_TRUE(test::textDrawn(imgui.drawData(), paid)) << "the expanded row shows the transaction";
        EXPECT_TRUE(layout().rows.front().found);
        imgui.pressKey(ImGuiKey_Escape, ui);
        ASSERT_FALSE(st().detail.detailOpen);
    }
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

TEST_F(ExplorerPageNode, TheGenesisBlockIsReachable) {
    connect();
    ASSERT_TRUE(drawUntil([&] { return allRowsLoaded() && settled(); }));
    const std::string genesis = sim.node().call("getblockhash", json::array({0})).get<std::string>();

    // The last page ends at #0, read from the node like any other block.
    st().recentPage = 1000;  // clamped to the last page
    ASSERT_TRUE(drawUntil([&] {
        return !layout().rows.empty() && layout().rows.back().height == 0 && allRowsLoaded() && settled();
    }));
    EXPECT_EQ(layout().pager, std::to_string(st().recentMaxPage + 1) + " / " + std::to_string(st().recentMaxPage + 1));
    EXPECT_EQ(st().recentMaxPage, 25 / layout().pageSize) << "26 heights, #25 down to #0";
    ASSERT_EQ(explorerBlockCache().loadRange(0, 0).size(), 1u);
    EXPECT_EQ(explorerBlockCache().loadRange(0, 0).at(0).hash, genesis);

    // Searching "0" opens it; it has no previous block, and its own close
    // button closes it.
    search("0");
    ASSERT_TRUE(drawUntil([&] { return st().detail.detailOpen; }));
    EXPECT_EQ(st().detail.block.height, 0);
    EXPECT_EQ(st().detail.block.hash, genesis);
    EXPECT_FALSE(lastExplorerDetailLayout().prevShown);
    EXPECT_TRUE(lastExplorerDetailLayout().nextShown);
    closeDetail();
    imgui.runFrames(3, ui);
    ASSERT_FALSE(layout().rows.empty());
    EXPECT_EQ(firstRowHeight(), 0);
    EXPECT_TRUE(layout().rows.front().found);

    // Its hash finds it too.
    search(genesis);
    ASSERT_TRUE(drawUntil([&] { return st().detail.detailOpen && !st().detail.lookupPending; }));
    EXPECT_EQ(st().detail.block.height, 0);
    EXPECT_EQ(layout().error, "");

    // And block #1 steps back to it.
    imgui.pressKey(ImGuiKey_Escape, ui);
    search("1");
    ASSERT_TRUE(drawUntil([&] { return st().detail.detailOpen && st().detail.block.height == 1; }));
    imgui.runFrames(10, ui);
    ASSERT_TRUE(lastExplorerDetailLayout().prevShown);
    imgui.click(test::centreOf(lastExplorerDetailLayout().prevMin, lastExplorerDetailLayout().prevMax), ui);
    ASSERT_TRUE(drawUntil([&] { return st().detail.detailOpen && st().detail.block.height == 0; }));
}

// A node answering getblock for another block, or with a member of the
// wrong kind: nothing is stored, each height is asked again only after the
// page's pause, and the refusal is logged once.
class ExplorerWrongAnswers : public ExplorerPageNode, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExplorerWrongAnswers, AreNotStoredAndAskedAgainOnlyAtThePagesPace) {
    sim.node().env["QUORVEX_SIM_MALFORMED"] = std::string("getblock:") + GetParam();
    test::LogCapture log;
    connect();
    const double seconds = drawFor(12.0);
    ExplorerBlockCache& cache = explorerBlockCache();
    EXPECT_EQ(cache.count(), 0) << "nothing stored, not at another height either";
    EXPECT_FALSE(allRowsLoaded());
    const int page = layout().pageSize;
    const int asked = trace.count("Explorer tab / Recent blocks", "getblock");
    const int rounds = static_cast<int>(seconds / explorer::kFetchRetrySeconds) + 1;
    std::printf("[ figures ] %s: %d getblock in %.1f s for a page of %d rows (%.2f a second)\n", GetParam(), asked,
                seconds, page, asked / seconds);
    EXPECT_GE(asked, page) << "every row was asked";
    EXPECT_LE(asked, page * rounds) << "each height again only after the pause";
    int refusals = 0;
    for (const std::string& line : log.lines()) refusals += line.find("Explorer: the node's block") != std::string::npos;
    EXPECT_EQ(refusals, 1) << "logged once";

    // Right answers again: the rows fill in at their own heights.
    sim.node().call("sim_clear", json::array({"getblock"}));
    ASSERT_TRUE(drawUntil([&] { return allRowsLoaded() && settled(); }));
    const auto tip = cache.loadRange(25, 25);
    ASSERT_EQ(tip.size(), 1u);
    EXPECT_EQ(tip.at(25).hash, sim.node().call("getblockhash", json::array({25})).get<std::string>());
    EXPECT_GT(tip.at(25).difficulty, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExplorerWrongAnswers, ::testing::Values("otherheight", "textdifficulty"));

// A node that answers every getblock for another block, watched for a minute
// of the page's own clock (stepped a second a frame, each step waiting for
// the node's answers): after the first page the table asks one block at a
// time with a growing pause, and its title line says why no row fills. Good
// answers end the waiting at the next ask.
TEST_F(ExplorerPageNode, AWrongNodeIsAskedLessOftenAndThePageSaysWhy) {
    sim.node().env["QUORVEX_SIM_MALFORMED"] = "getblock:otherheight";
    connect();
    double now = 1000.0;
    st().clock = [&now] { return now; };
    const auto asked = [&] { return trace.count("Explorer tab / Recent blocks", "getblock"); };
    const auto oneSecond = [&] {
        now += 1.0;
        imgui.runFrame(ui);
        ASSERT_TRUE(drawUntil([&] { return settled(); }));
    };
    for (int second = 0; second < 60; ++second) oneSecond();
    const int page = layout().pageSize;
    const int inAMinute = asked();
    // Today's pace would have asked the whole page every 5 s.
    std::printf("[ figures ] a wrong node: %d getblock in a minute for a page of %d rows (a page every 5 s: %d)\n",
                inAMinute, page, page * 12);
    EXPECT_EQ(explorerBlockCache().count(), 0);
    EXPECT_GE(inAMinute, page + 1) << "the page once, then single asks";
    EXPECT_LE(inAMinute, page + 4) << "after 5, 15 and 35 s; the next one at 75 s";
    EXPECT_EQ(trace.count("Explorer tab / Recent blocks", "getblockhash"), inAMinute);
    EXPECT_EQ(layout().notice, "The node's answers do not match the blocks asked for \xE2\x80\x94 asking again less often");
    EXPECT_FALSE(allRowsLoaded());

    // In the language the user chose.
    ASSERT_TRUE(util::I18n::instance().loadLanguage("de"));
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().notice, util::tr("explorer_answers_mismatch"));
    EXPECT_NE(layout().notice.find("Antworten des Nodes"), std::string::npos);
    ASSERT_TRUE(util::I18n::instance().loadLanguage("en"));

    // Good answers again: at the next ask (at most the one-minute pause) the
    // row is stored, the notice goes and the rest of the page follows.
    sim.node().call("sim_clear", json::array({"getblock"}));
    for (int second = 0; second < 61 && !allRowsLoaded(); ++second) oneSecond();
    ASSERT_TRUE(drawUntil([&] { return allRowsLoaded() && settled(); }));
    EXPECT_EQ(layout().notice, "");
    EXPECT_EQ(st().pacing.strikes, 0);
}

// A damaged explorer_blocks.sqlite met by the page: one log line, the file
// set aside, a fresh cache that the node's blocks fill, one notice.
namespace fs = std::filesystem;

void writeRandomBytes(const fs::path& db) {
    std::mt19937 gen(11);
    std::string bytes(16384, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    test::writeFile(db, bytes);
}

void writeTruncated(const fs::path& db) {
    {
        ExplorerBlockCache full(db.string(), "");
        for (int h = 0; h < 3000; ++h) full.upsert({h, std::string(64, static_cast<char>('a' + h % 6)), 1, 1, 1, 1.0});
    }
    fs::resize_file(db, fs::file_size(db) / 2);
}

void writeWrongSchema(const fs::path& db) {
    sqlite3* other = nullptr;
    sqlite3_open(db.c_str(), &other);
    sqlite3_exec(other, "CREATE TABLE explorer_blocks (id INTEGER PRIMARY KEY, payload BLOB)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

struct DamagedFile {
    const char* name;
    void (*write)(const fs::path&);
};

void PrintTo(const DamagedFile& file, std::ostream* os) { *os << file.name; }

class ExplorerDamagedCache : public ExplorerPageNode, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(ExplorerDamagedCache, IsSetAsideOnceAndRebuiltFromTheNode) {
    const fs::path db = ExplorerBlockCache::defaultDbPath();
    fs::create_directories(db.parent_path());
    GetParam().write(db);
    test::LogCapture log;
    connect();
    int frames = 0;
    ASSERT_TRUE(drawUntil([&] {
        ++frames;
        return allRowsLoaded() && settled();
    }));
    imgui.runFrames(300, ui);
    frames += 300;

    // The notice is logged by the notifications as every toast is; the rest
    // is the cache's own.
    std::vector<std::string> cacheLines;
    for (const std::string& line : log.lines()) {
        if (line.find("xplorer") != std::string::npos && line.find("Notification: ") == std::string::npos) {
            cacheLines.push_back(line);
        }
    }
    std::printf("[ figures ] %s: %zu explorer log lines in %d frames\n", GetParam().name, cacheLines.size(), frames);
    ASSERT_EQ(cacheLines.size(), 1u) << (cacheLines.empty() ? "" : cacheLines.back());
    EXPECT_NE(cacheLines.front().find("Explorer block cache was damaged ("), std::string::npos);
    EXPECT_EQ(test::toastCount(NotificationType::Warning, util::tr("explorer_cache_replaced")), 1);

    int kept = 0;
    for (const auto& entry : fs::directory_iterator(db.parent_path())) {
        const std::string name = entry.path().filename().string();
        kept += name.rfind("explorer_blocks.sqlite.corrupt-", 0) == 0 && name.find('-', 31) == std::string::npos;
    }
    EXPECT_EQ(kept, 1) << "the damaged file is kept aside";
    EXPECT_FALSE(explorerBlockCache().inMemory());
    EXPECT_GE(explorerBlockCache().count(), layout().pageSize) << "the fresh cache holds the page";
    struct stat info {};
    ASSERT_EQ(::stat(db.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Files, ExplorerDamagedCache,
                         ::testing::Values(DamagedFile{"random bytes", writeRandomBytes},
                                           DamagedFile{"truncated", writeTruncated},
                                           DamagedFile{"wrong schema", writeWrongSchema}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
}  // namespace quorvex::ui
