// The block information dialog: its rules by tables (sizes, the answer's
// fields, the height clamp, the neighbour steps and hashes), then the dialog
// in a headless ImGui with a worker that is never started, so a posted
// lookup stays pending and can be counted.
#include "ui/pages/explorer/block_info_dialog.h"
#include "ui/pages/explorer/block_info_rules.h"

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/byte_sizes.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvex::ui {
namespace {

namespace bi = block_info;
using json = nlohmann::json;

// 64 hex characters, the length of a full hash, so that shortening is exercised.
const std::string kHash64 = "00000a1b2c3d4e5f60718293a4b5c6d7e8f9000102030405060708090a0b0c0d";

json fullBlock() {
    // A complete getblock answer. Its three tx ids give a transaction count of 3, and size 1025 is
    // one byte past the KB threshold checked in SizeTexts.
    return {{"hash", kHash64},
            {"confirmations", 7},
            {"size", 1025},
            {"height", 3},
            {"time", 1751371800},
            {"difficulty", 1.5},
            {"bits", "200f0f0f"},
            {"merkleroot", "ab12"},
            {"previousblockhash", "prev"},
            {"nextblockhash", "next"},
            {"tx", json::array({"t1", "t2", "t3"})}};
}

TEST(BlockInfoRules, SizeTexts) {
    const struct {
        int bytes;
        const char* text;
    } cases[] = {{0, "0 bytes"},       {1024, "1024 bytes"},       {1025, "1.00 KB"},
                 {1048576, "1024.00 KB"}, {1048577, "1.00 MB"}, {2097152, "2.00 MB"}};
    for (const auto& c : cases) EXPECT_EQ(formatBlockSize(c.bytes), c.text) << c.bytes;
}

TEST(BlockInfoRules, ApplyingAnAnswer) {
    bi::State s;
    // beginLookup sets loading, which applyLookup must clear.
    bi::beginLookup(s);
    bi::applyLookup(s, fullBlock(), "", "Error: ", "Invalid response from daemon");
    EXPECT_FALSE(s.loading);
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.hash, kHash64);
    EXPECT_EQ(s.time, 1751371800);
    EXPECT_EQ(s.confirmations, 7);
    EXPECT_EQ(s.transactionCount, 3);
    EXPECT_EQ(s.size, 1025);
    EXPECT_DOUBLE_EQ(s.difficulty, 1.5);
    EXPECT_EQ(s.bits, "200f0f0f");
    EXPECT_EQ(s.merkleRoot, "ab12");
    EXPECT_EQ(s.previousHash, "prev");
    EXPECT_EQ(s.nextHash, "next");
    EXPECT_TRUE(s.error.empty());

    // Missing keys read 0 or empty; "tx" that is no array counts 0.
    bi::beginLookup(s);
    // A string in "tx" is not an array, so the count is 0 while the answer still counts as valid.
    bi::applyLookup(s, json{{"hash", "h"}, {"tx", "x"}}, "", "Error: ", "Invalid");
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.time, 0);
    EXPECT_EQ(s.confirmations, 0);
    EXPECT_EQ(s.size, 0);
    EXPECT_EQ(s.transactionCount, 0);
    EXPECT_DOUBLE_EQ(s.difficulty, 0.0);
    EXPECT_TRUE(s.bits.empty());
    EXPECT_TRUE(s.previousHash.empty());
    EXPECT_TRUE(s.nextHash.empty());
    EXPECT_TRUE(s.merkleRoot.empty());

    // A number far beyond the field is held at its bound, never overflows.
    bi::applyLookup(s, json{{"size", 1e30}, {"confirmations", 18446744073709551615ull}}, "", "Error: ", "Invalid");
    EXPECT_EQ(s.size, 2147483647);
    EXPECT_EQ(s.confirmations, 2147483647);
}

TEST(BlockInfoRules, ErrorsAndWrongShapes) {
    // An error text wins over any result, even a full block. A leading "RPC error: " is replaced
    // by the given prefix, any other error gets the prefix prepended, and an empty error with a
    // null result gives the fallback text.
    const struct {
        json result;
        std::string error;
        std::string shown;
    } failures[] = {
        {json(), "RPC error: Block height out of range", "Error: Block height out of range"},
        {json(), "unexpected getblockhash result", "Error: unexpected getblockhash result"},
        {json(), "", "Invalid response from daemon"},
        {fullBlock(), "Not connected", "Error: Not connected"},
    };
    for (const auto& f : failures) {
        bi::State s;
        bi::beginLookup(s);
        bi::applyLookup(s, f.result, f.error, "Error: ", "Invalid response from daemon");
        EXPECT_FALSE(s.loading);
        EXPECT_FALSE(s.valid) << f.shown;
        EXPECT_EQ(s.error, f.shown);
    }

    // Not an object, or a member of the wrong type: nlohmann's error, loading
    // cleared, nothing shown as valid.
    const json wrong[] = {json::array({1, 2}), json("text"), json{{"time", "soon"}}, json{{"merkleroot", 5}},
                          json{{"nextblockhash", json::array()}}};
    // Each answer makes applyLookup throw json::exception. Even so, loading is already cleared and
    // valid stays false, so the state does not remain loading after the throw.
    for (const json& result : wrong) {
        bi::State s;
        bi::beginLookup(s);
        EXPECT_THROW(bi::applyLookup(s, result, "", "Error: ", "Invalid"), json::exception) << result.dump();
        EXPECT_FALSE(s.loading);
        EXPECT_FALSE(s.valid);
    }
}

TEST(BlockInfoRules, HeightClampAndSteps) {
    const struct {
        int height, nodeBlocks, clamped;
    } clamps[] = {{0, 500, 0}, {-5, 500, 0}, {900, 500, 500}, {499, 500, 499}, {900, 0, 900}, {0, 0, 0}};
    // clampHeight keeps the height within 0 and nodeBlocks. A nodeBlocks of 0 means the node's
    // height is unknown, so only the lower bound applies and 900 stays 900.
    for (const auto& c : clamps) EXPECT_EQ(bi::clampHeight(c.height, c.nodeBlocks), c.clamped) << c.height;

    EXPECT_FALSE(bi::canStepPrevious(0)) << "nothing before the genesis block";
    EXPECT_TRUE(bi::canStepPrevious(1));
    // Stepping to the next block needs a height below the node's count, when that count is known,
    // and a non-empty next hash.
    EXPECT_FALSE(bi::canStepNext(500, 500, "next")) << "the tip has no next step";
    EXPECT_TRUE(bi::canStepNext(499, 500, "next"));
    EXPECT_TRUE(bi::canStepNext(900, 0, "next")) << "an unknown node height does not limit";
    EXPECT_FALSE(bi::canStepNext(3, 500, "")) << "no next hash, no step";

    bi::State s;
    // open applies the lower bound, so -5 opens at height 0.
    bi::open(s, -5);
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.height, 0);
}

TEST(BlockInfoRules, NeighbourHashShortened) {
    // Longer than 50 characters: the first 20, "...", and the last 20, which start at offset 44 of
    // 64. A hash of 50 characters or fewer is kept whole.
    EXPECT_EQ(bi::shortNeighbourHash(kHash64, 50, 20, 20), kHash64.substr(0, 20) + "..." + kHash64.substr(44));
    EXPECT_EQ(bi::shortNeighbourHash(std::string(50, 'a'), 50, 20, 20), std::string(50, 'a'));
    EXPECT_EQ(bi::shortNeighbourHash("short", 50, 20, 20), "short");
}

class BlockInfoDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(builtinUiSchemaText(), "embedded"));
        // A worker that is never started keeps every posted task queued, so pendingTaskCount
        // counts lookups requested by the dialog.
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();  // never started
        app.rpcClient = std::make_unique<rpc::RPCClient>();  // never connected
    }
    void TearDown() override { BlockInfoDialog::close(); }

    // A hit area counts as drawn only with positive width and height; an area that was not drawn
    // stays empty.
    static bool drawn(ImVec2 min, ImVec2 max) { return max.x > min.x && max.y > min.y; }
    // Two more frames after the click let its effect reach the state and the recorded hit areas.
    void click(ImVec2 min, ImVec2 max) {
        imgui.click(test::centreOf(min, max), frame);
        imgui.runFrames(2, frame);
    }
    std::size_t posted() const { return app.rpcWorker->pendingTaskCount(); }

    test::ImGuiHarness imgui;
    App app;
    std::function<void()> frame = [this] { BlockInfoDialog::render(&app); };
};

TEST_F(BlockInfoDialogTest, TheFieldIsHeldToTheChainAndTheTipHasNoNext) {
    app.walletState.blocks = 500;
    // show stores 900 as given; the frames that follow clamp it to the node's 500 blocks.
    BlockInfoDialog::show(900);
    EXPECT_EQ(BlockInfoDialog::state().height, 900) << "show alone does not clamp";
    imgui.runFrames(3, frame);
    EXPECT_EQ(BlockInfoDialog::state().height, 500);

    json tip = fullBlock();
    // Height 500 equals the node's count, so even with a next hash no Next step is drawn.
    tip["nextblockhash"] = kHash64;  // even a next hash gives no step beyond the node
    BlockInfoDialog::applyLookup(tip, "");
    imgui.runFrames(3, frame);
    // A reference, so after each click it reflects the hit areas of the latest frame.
    const auto& hits = BlockInfoDialog::hitAreas();
    EXPECT_TRUE(drawn(hits.previousMin, hits.previousMax));
    EXPECT_FALSE(drawn(hits.nextMin, hits.nextMax));

    // A click on the next hash line does not step past the tip either.
    ASSERT_TRUE(drawn(hits.nextHashMin, hits.nextHashMax));
    click(hits.nextHashMin, hits.nextHashMax);
    EXPECT_EQ(BlockInfoDialog::state().height, 500);
    EXPECT_TRUE(BlockInfoDialog::state().valid);

    // "<< Previous" moves the height, clears the block and asks nothing.
    click(hits.previousMin, hits.previousMax);
    EXPECT_EQ(BlockInfoDialog::state().height, 499);
    EXPECT_FALSE(BlockInfoDialog::state().valid);
    // With the client never connected, stepping back queues no lookup.
    EXPECT_EQ(posted(), 0u);
}

TEST_F(BlockInfoDialogTest, AnUnknownNodeHeightDoesNotLimit) {
    // With 0 blocks the node height is unknown, so 900 is kept and Next can step to 901.
    app.walletState.blocks = 0;
    BlockInfoDialog::show(900);
    imgui.runFrames(3, frame);
    EXPECT_EQ(BlockInfoDialog::state().height, 900);
    BlockInfoDialog::applyLookup(fullBlock(), "");
    imgui.runFrames(3, frame);
    const auto& hits = BlockInfoDialog::hitAreas();
    ASSERT_TRUE(drawn(hits.nextMin, hits.nextMax));
    click(hits.nextMin, hits.nextMax);
    EXPECT_EQ(BlockInfoDialog::state().height, 901);
    EXPECT_FALSE(BlockInfoDialog::state().valid);
}

TEST_F(BlockInfoDialogTest, DisconnectedTheButtonPostsNothingAndCloseCloses) {
    app.walletState.blocks = 500;
    BlockInfoDialog::show(3);
    imgui.runFrames(3, frame);
    const auto& hits = BlockInfoDialog::hitAreas();
    ASSERT_TRUE(drawn(hits.getInfoMin, hits.getInfoMax));
    // While disconnected, the lookup button posts nothing and loading stays false.
    click(hits.getInfoMin, hits.getInfoMax);
    EXPECT_EQ(posted(), 0u);
    EXPECT_FALSE(BlockInfoDialog::state().loading);

    click(hits.closeMin, hits.closeMax);
    EXPECT_FALSE(BlockInfoDialog::isOpen());
}

}  // namespace
}  // namespace quorvex::ui
