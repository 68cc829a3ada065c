// The explorer's shared texts, what it reads of the node's block and
// transaction objects, and how the detail overlay's state follows its fetches
// and clicks: by tables, without a node.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/imgui_harness.h"
#include "ui/pages/explorer/explorer_rules.h"
#include "ui/pages/explorer/explorer_shared.h"
#include "ui/pages/explorer/explorer_state.h"

namespace quorvex::ui {
namespace {

using json = nlohmann::json;
namespace ex = explorer;

// A 64-character hash used to test cutting to a width.
const std::string kHash = "00000a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7";

TEST(ExplorerTexts, ByteSizes) {
    // Unlike the block dialog's sizes, 1024 already switches to KB and 1048576 to MB. MB is the
    // largest unit, so 5000000000 / 1048576 shows as 4768.37 MB.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0 B"},          {1023, "1023 B"},          {1024, "1.00 KB"},   {1536, "1.50 KB"},
        {1048575, "1024.00 KB"}, {1048576, "1.00 MB"}, {5000000000LL, "4768.37 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(formatByteSize(bytes), text) << bytes;
}

TEST(ExplorerTexts, TheCutLoopKeepsTheLongestHeadThatFits) {
    struct Case {
        std::string text;
        std::size_t budget;  // characters that fit
        std::string expected;
    };
    const std::string h64(64, 'h');
    // A cut keeps a head, "...", and a tail whose length is the head's minus two, but at least
    // four. With a budget of 40, 18 + 3 + 16 = 37 characters fit. When nothing fits, the shortest
    // form (head 6, tail 4, 13 characters) is returned anyway. Texts shorter than that form stay
    // whole.
    const std::vector<Case> cases = {
        {h64, 64, h64},
        {h64, 40, std::string(18, 'h') + "..." + std::string(16, 'h')},
        {h64, 5, std::string(6, 'h') + "..." + std::string(4, 'h')},  // nothing fits: the shortest form
        {"abcdefg", 3, "abcdefg"},                                     // too short to cut
        {"abcde", 1, "abcde"},
    };
    for (const Case& c : cases) {
        // The fit test compares a string's length against the budget instead of measuring pixels.
        const auto fits = [&](const std::string& s) { return s.size() <= c.budget; };
        EXPECT_EQ(truncateHashToFit(c.text, fits), c.expected) << c.text.size() << " in " << c.budget;
    }
}

TEST(ExplorerTexts, HashesCutToAWidthInTheDefaultFont) {
    test::ImGuiHarness imgui;
    // Runs inside a frame so the default font is built and can be measured.
    imgui.runFrame([] {
        ImFont* font = ImGui::GetFont();
        // The hash's full width at the font's own size, the smallest width that keeps it whole.
        const float full = font->CalcTextSizeA(font->LegacySize, FLT_MAX, 0.0f, kHash.c_str()).x;
        EXPECT_EQ(truncateHashToWidth(kHash, font, full), kHash) << "fits: unchanged";
        const float narrow = full * 0.5f;
        const std::string cut = truncateHashToWidth(kHash, font, narrow);
        const auto dots = cut.find("...");
        ASSERT_NE(dots, std::string::npos) << cut;
        const std::size_t head = dots;
        const std::size_t tail = cut.size() - dots - 3;
        // Checks the head and tail rule on the measured cut: the tail is two shorter than the
        // head, and at least four.
        EXPECT_EQ(tail, std::max<std::size_t>(head - 2, 4)) << cut;
        EXPECT_EQ(cut.substr(0, head), kHash.substr(0, head));
        EXPECT_EQ(cut.substr(dots + 3), kHash.substr(kHash.size() - tail));
        EXPECT_LE(font->CalcTextSizeA(font->LegacySize, FLT_MAX, 0.0f, cut.c_str()).x, narrow);
        // Five characters stay whole even at one pixel, since any cut form would be longer.
        EXPECT_EQ(truncateHashToWidth("ab1cd", font, 1.0f), "ab1cd") << "five characters stay";
    });
}

TEST(ExplorerReadings, BlockObjects) {
    // tx mixes strings with a number, and height, size and confirmations are plain ints.
    const json full = {{"hash", kHash},           {"confirmations", 3},  {"size", 2048},
                       {"height", 41},            {"merkleroot", "mr"},  {"tx", {"t1", 7, "t2"}},
                       {"time", 1700000041},      {"bits", "200f0f0f"},  {"difficulty", 1.25},
                       {"previousblockhash", "p"}, {"nextblockhash", "n"}};
    const ExplorerBlockDetail d = ex::readBlockDetail(full);
    EXPECT_EQ(d.height, 41);
    EXPECT_EQ(d.hash, kHash);
    EXPECT_EQ(d.time, 1700000041);
    EXPECT_EQ(d.confirmations, 3);
    EXPECT_EQ(d.size, 2048);
    EXPECT_DOUBLE_EQ(d.difficulty, 1.25);
    EXPECT_EQ(d.bits, "200f0f0f");
    EXPECT_EQ(d.merkleRoot, "mr");
    EXPECT_EQ(d.previousHash, "p");
    EXPECT_EQ(d.nextHash, "n");
    EXPECT_EQ(d.txids, (std::vector<std::string>{"t1", "t2"})) << "only the string elements";

    const ExplorerBlockDetail empty = ex::readBlockDetail(json::object());
    EXPECT_EQ(empty.height, 0);
    EXPECT_TRUE(empty.hash.empty() && empty.nextHash.empty() && empty.previousHash.empty() && empty.txids.empty());
    EXPECT_TRUE(ex::readBlockDetail({{"tx", {{{"txid", "x"}}, {{"txid", "y"}}}}}).txids.empty())
        << "verbose transactions are not ids";
    EXPECT_EQ(ex::readBlockDetail({{"height", 1e12}}).height, 2147483647) << "kept inside int";
    // The ESC and BEL bytes are removed; the printable characters after ESC stay.
    EXPECT_EQ(ex::readBlockDetail({{"bits", "200f\x1B[31m0f0f\x07"}}).bits, "200f[31m0f0f") << "no control characters";

    // Input that is not an object throws, and so does a present member of the wrong kind, whether
    // or not that field has a default.
    const std::vector<json> wrong = {
        json::array({1, 2}),                      // not an object
        {{"height", "41"}},                       // read with a default, wrong kind
        {{"hash", 5}},
        {{"confirmations", "3"}},                 // read when present, wrong kind
        {{"nextblockhash", json::array()}},
    };
    for (const json& j : wrong) EXPECT_THROW(ex::readBlockDetail(j), json::exception) << j.dump();
}

TEST(ExplorerReadings, TransactionOutputs) {
    // The six vout entries include one with wrong kinds, one whose script is a string, and one
    // that is not an object at all.
    const json tx = {{"size", 512},
                     {"vout",
                      {{{"n", 0}, {"value", 1.5}, {"scriptPubKey", {{"addresses", {"RAddr1", "RAddr2"}}}}},
                       {{"n", 1}, {"value", 0.25}},
                       {{"n", 2}, {"value", 0.125}, {"scriptPubKey", {{"addresses", json::array()}}}},
                       {{"n", "3"}, {"value", "x"}, {"scriptPubKey", "garbage"}},
                       "not an object",
                       {{"n", 5}, {"scriptPubKey", {{"addresses", {"RAddr\x1B[2J\xE2\x80\xAE" "3"}}}}}}}};
    const ex::TxView v = ex::readTxView(tx);
    EXPECT_TRUE(v.hasSize);
    EXPECT_EQ(v.size, 512);
    ASSERT_TRUE(v.hasOutputs);
    // The count includes the entry that is not an object, and every entry gets a row.
    EXPECT_EQ(v.outputCount, 6);
    ASSERT_EQ(v.outputs.size(), 6u);
    // Control bytes are dropped and the printable characters kept.
    EXPECT_EQ(v.outputs[5].address, "RAddr[2J3") << "no control characters";
    EXPECT_EQ(v.outputs[0].address, "RAddr1");
    EXPECT_DOUBLE_EQ(v.outputs[0].value, 1.5);
    EXPECT_TRUE(v.outputs[1].address.empty()) << "no script: shielded";
    EXPECT_TRUE(v.outputs[2].address.empty()) << "no addresses: shielded";
    // Here, unlike readBlockDetail, members of the wrong kind read as absent instead of throwing.
    EXPECT_EQ(v.outputs[3].n, 0) << "a wrong kind reads as absent";
    EXPECT_DOUBLE_EQ(v.outputs[3].value, 0.0);

    // A missing vout, or an answer that is not an object, gives no outputs and no size, and
    // nothing throws.
    EXPECT_FALSE(ex::readTxView(json::object()).hasOutputs);
    EXPECT_FALSE(ex::readTxView(json("text")).hasSize);
    json many = {{"vout", json::array()}};
    // 150 outputs: the count reports 150, but only the first 100 rows are kept.
    for (int i = 0; i < 150; ++i) many["vout"].push_back({{"n", i}, {"value", 0.1}});
    const ex::TxView big = ex::readTxView(many);
    EXPECT_EQ(big.outputCount, 150);
    EXPECT_EQ(big.outputs.size(), 100u) << "a long list shows its first hundred";
}

// One step of the overlay's state table.
struct Step {
    // event labels the step for SCOPED_TRACE, and apply changes the state; the fields after them
    // are the whole expected state once apply has run.
    const char* event;
    std::function<void(ExplorerDetailState&)> apply;
    bool detailLoading, lookupPending, detailOpen;
    std::string lastError;
    int expandedTx;
    bool txLoading;
    std::string shownFor;  // the transaction an expanded row may show; empty: none
};

// A minimal block answer holding only a height, a hash and the ids in tx.
json blockWith(int height, std::vector<std::string> txids) {
    return {{"height", height}, {"hash", kHash}, {"tx", std::move(txids)}};
}

TEST(ExplorerDetailState, FetchesAndClicksMoveTheStateAsTheTableSays) {
    const json txA = {{"txid", "A"}, {"size", 300}};
    const json txB = {{"txid", "B"}, {"size", 400}};
    // The steps run in order on one shared state, so each row expects what all the earlier steps
    // left behind. A failed block answer stores its error and leaves the overlay closed, while a
    // success opens it even after loading was cleared by hand.
    const std::vector<Step> steps = {
        {"fetch", [](auto& s) { ex::beginBlockDetail(s); }, true, true, false, "", -1, false, ""},
        {"error answer", [](auto& s) { ex::applyBlockDetail(s, nullptr, "RPC error: boom"); },
         false, false, false, "RPC error: boom", -1, false, ""},
        {"fetch again clears the error", [](auto& s) { ex::beginBlockDetail(s); }, true, true, false, "", -1, false, ""},
        {"null answer", [](auto& s) { ex::applyBlockDetail(s, nullptr, ""); },
         false, false, false, "Invalid response from daemon", -1, false, ""},
        {"fetch", [](auto& s) { ex::beginBlockDetail(s); }, true, true, false, "", -1, false, ""},
        {"loading overlay closed", [](auto& s) { s.detailLoading = false; }, false, true, false, "", -1, false, ""},
        {"success still opens", [](auto& s) { ex::applyBlockDetail(s, blockWith(5, {"A", "B"}), ""); },
         false, false, true, "", -1, false, ""},
        {"row A clicked", [](auto& s) { if (ex::clickTxRow(s, 0)) ex::beginTxDetail(s, "A"); },
         false, false, true, "", 0, true, ""},
        {"A answers", [&](auto& s) { ex::applyTxDetail(s, "A", txA); }, false, false, true, "", 0, false, "A"},
        {"row A again collapses", [](auto& s) { EXPECT_FALSE(ex::clickTxRow(s, 0)); },
         false, false, true, "", -1, false, "A"},
        {"row A, then row B before A answers",
         [](auto& s) {
             // Row 0 expands and starts A's fetch. Row 1 then takes over the expansion and starts
             // B's, so A's answer arrives for a row that is no longer open.
             if (ex::clickTxRow(s, 0)) ex::beginTxDetail(s, "A");
             if (ex::clickTxRow(s, 1)) ex::beginTxDetail(s, "B");
         },
         false, false, true, "", 1, true, ""},
        {"A's late answer is dropped", [&](auto& s) { ex::applyTxDetail(s, "A", txA); },
         false, false, true, "", 1, true, ""},
        {"B answers", [&](auto& s) { ex::applyTxDetail(s, "B", txB); }, false, false, true, "", 1, false, "B"},
        {"a failed fetch shows nothing",
         [](auto& s) {
             // Row 0 expands again and its fetch fails: loading ends, nothing is shown, and the
             // row stays expanded.
             if (ex::clickTxRow(s, 0)) ex::beginTxDetail(s, "A");
             ex::applyTxDetail(s, "A", nullptr);
         },
         false, false, true, "", 0, false, ""},
        {"overlay closed", [](auto& s) { s.detailOpen = false; }, false, false, false, "", 0, false, ""},
        {"next block", [](auto& s) { ex::beginBlockDetail(s); }, true, true, false, "", 0, false, ""},
        {"its answer collapses the rows", [](auto& s) { ex::applyBlockDetail(s, blockWith(6, {"C"}), ""); },
         false, false, true, "", -1, false, ""},
    };
    // The default state has nothing loading, the overlay closed and no row expanded (-1).
    ExplorerDetailState s;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.event);
        step.apply(s);
        EXPECT_EQ(s.detailLoading, step.detailLoading);
        EXPECT_EQ(s.lookupPending, step.lookupPending);
        EXPECT_EQ(s.detailOpen, step.detailOpen);
        EXPECT_EQ(s.lastError, step.lastError);
        EXPECT_EQ(s.expandedTx, step.expandedTx);
        EXPECT_EQ(s.txLoading, step.txLoading);
        for (const char* id : {"A", "B", "C"}) {
            // Non-null only for the id whose answer is currently held. A collapse keeps the last
            // answer; a new fetch or a failed one drops it.
            const json* shown = ex::shownTx(s, id);
            EXPECT_EQ(shown != nullptr, step.shownFor == id) << id;
            if (shown) {
                EXPECT_EQ((*shown)["txid"], id) << "an answer shows only under its own row";
            }
        }
    }
}

// After a good block, a second fetch gets an answer that throws. Both pending flags are still
// cleared, and the earlier block stays shown with the overlay open.
TEST(ExplorerDetailState, ABlockOfTheWrongShapeLeavesTheOverlayAsItWas) {
    ExplorerDetailState s;
    ex::beginBlockDetail(s);
    ex::applyBlockDetail(s, blockWith(9, {"A"}), "");
    ex::beginBlockDetail(s);
    EXPECT_THROW(ex::applyBlockDetail(s, {{"height", "ten"}}, ""), json::exception);
    EXPECT_FALSE(s.detailLoading);
    EXPECT_FALSE(s.lookupPending);
    EXPECT_TRUE(s.detailOpen);
    EXPECT_EQ(s.block.height, 9);
}

TEST(ExplorerDetailState, AFoundTransactionIsExpandedInItsBlock) {
    ExplorerDetailState s;
    // A transaction found beforehand is the focus. When the block answer lists it, its row (index
    // 1) is expanded and shows the stored answer, and the focus id is consumed.
    s.focusTxid = "B";
    s.focusTx = {{"txid", "B"}, {"size", 99}};
    ex::beginBlockDetail(s);
    ex::applyBlockDetail(s, blockWith(12, {"A", "B"}), "");
    EXPECT_TRUE(s.detailOpen);
    EXPECT_EQ(s.expandedTx, 1);
    ASSERT_NE(ex::shownTx(s, "B"), nullptr);
    EXPECT_EQ((*ex::shownTx(s, "B"))["size"], 99);
    EXPECT_TRUE(s.focusTxid.empty()) << "used once";
    // B sits at index 0 of the next block, yet its row stays collapsed because the focus was
    // already cleared.
    ex::beginBlockDetail(s);
    ex::applyBlockDetail(s, blockWith(13, {"B"}), "");
    EXPECT_EQ(s.expandedTx, -1) << "the next block opens collapsed";
}

}  // namespace
}  // namespace quorvex::ui
