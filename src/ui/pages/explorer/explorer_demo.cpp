/*
 * Serves made-up blocks, transactions and page states for the screenshot demonstrations, all
 * derived from the height (and the tip) alone. demoBlock, the demonstration hash and the block
 * time feed the in-memory cache, the node-style block reply and the detail overlay, so all three
 * agree for the same height. The two show functions first copy the user's page state through
 * demoState and then overwrite the live state. endExplorerDemo moves that copy back and clears it,
 * so the next demonstration saves afresh.
 */
#include "ui/pages/explorer/explorer_demo.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

#include "explorer/explorer_block_cache.h"
#include "ui/pages/explorer/explorer_state.h"

namespace quorvex::ui {

namespace {

constexpr int kDemoBlocks = 90;
constexpr const char* kDemoFilter = "a7";

// The user's page state while a demonstration replaces it.
std::optional<ExplorerPageState>& savedState() {
    // Empty while no demonstration runs; endExplorerDemo relies on this to do nothing when called
    // twice.
    static std::optional<ExplorerPageState> saved;
    return saved;
}

ExplorerPageState& demoState() {
    // Only the first call of a demonstration copies the user's state; later calls return the live
    // state, which already holds demonstration values.
    if (!savedState()) savedState() = explorerPageState();
    return explorerPageState();
}

// The tip's time of every demonstration block: fixed for the run, so the
// list, the detail and the block dialog agree.
std::int64_t demoTipTime() {
    // Computed once on first call, 42 seconds before that moment, so repeated calls during the run
    // give the same times.
    static const std::int64_t tipTime = static_cast<std::int64_t>(std::time(nullptr)) - 42;
    return tipTime;
}

ExplorerCachedBlock demoBlock(int height, int tipHeight) {
    ExplorerCachedBlock b;
    b.height = height;
    b.hash = explorerDemoHash(height);
    // Always between 2 and 23 for a height of 0 or more (e.g. height 10: 2 + 70 % 22 = 6).
    // showExplorerDetailDemo relies on at least two transactions to expand index 1.
    b.tx_count = 2 + (height * 7) % 22;
    b.size = 1650 + (height * 131) % 52000;
    b.time = explorerDemoBlockTime(height, tipHeight);
    // Height 10: 18000 + (6130 % 4000) / 7 = 18000 + 2130 / 7 ≈ 18304.29.
    b.difficulty = 18000.0 + static_cast<double>((height * 613) % 4000) / 7.0;
    return b;
}

}  // namespace

std::int64_t explorerDemoBlockTime(int height, int tipHeight) {
    // 150 seconds per block below the tip, minus a jitter of 0–89 s; height 99 under tip 100 gives
    // tipTime − 150 − 3663 % 90 = tipTime − 213.
    return demoTipTime() - static_cast<std::int64_t>(tipHeight - height) * 150 - (height * 37) % 90;
}

std::string explorerDemoHash(int seed) {
    static const char* kHex = "0123456789abcdef";
    std::string s(64, '0');
    unsigned v = 2166136261u ^ static_cast<unsigned>(seed);
    for (char& c : s) {
        v = v * 16777619u + 0x9e3779b9u;
        c = kHex[(v >> 13) & 15u];
    }
    return s;
}

ExplorerBlockCache& explorerDemoCache(int tipHeight) {
    // The ":memory:" path keeps these blocks in memory only, and the empty legacy path gives
    // nothing to import.
    static ExplorerBlockCache cache(":memory:", "");
    static int filledFor = -1;
    if (filledFor != tipHeight) {
        filledFor = tipHeight;
        cache.clear();
        // At most kDemoBlocks heights from the tip downward, stopping at 0; a tip of 50 stores 51
        // blocks.
        for (int h = tipHeight; h >= 0 && h > tipHeight - kDemoBlocks; --h) cache.upsert(demoBlock(h, tipHeight));
    }
    return cache;
}

std::vector<std::string> explorerDemoTxids(int height) {
    std::vector<std::string> txids;
    // tx_count does not depend on the tip, so passing height twice gives the same count as the
    // list shows.
    const int count = demoBlock(height, height).tx_count;
    for (int i = 0; i < count; ++i) txids.push_back(explorerDemoHash(height * 100 + i));
    return txids;
}

nlohmann::json explorerDemoBlockReply(int height, int tipHeight) {
    const ExplorerCachedBlock b = demoBlock(height, tipHeight);
    nlohmann::json reply = {{"hash", b.hash},
                            {"height", height},
                            {"confirmations", tipHeight - height + 1},
                            {"size", b.size},
                            {"time", b.time},
                            {"difficulty", b.difficulty},
                            {"bits", "1d0ffff0"},
                            {"merkleroot", explorerDemoHash(height * 3 + 1)},
                            {"previousblockhash", explorerDemoHash(height - 1)},
                            {"tx", explorerDemoTxids(height)}};
    // Only blocks below the tip get a next hash, as the node answers for its tip.
    if (height < tipHeight) reply["nextblockhash"] = explorerDemoHash(height + 1);
    return reply;
}

void showExplorerDetailDemo(int tipHeight) {
    ExplorerDetailState& s = demoState().detail;
    // Two below the tip, or height 1 for a tip of 3 or less.
    const int height = tipHeight > 3 ? tipHeight - 2 : 1;
    const ExplorerCachedBlock summary = demoBlock(height, tipHeight);
    ExplorerBlockDetail& b = s.block;
    b.height = height;
    b.hash = summary.hash;
    b.time = summary.time;
    b.confirmations = tipHeight - height + 1;
    b.size = summary.size;
    b.difficulty = summary.difficulty;
    b.bits = "1d0ffff0";
    b.merkleRoot = explorerDemoHash(height * 3 + 1);
    b.previousHash = explorerDemoHash(height - 1);
    b.nextHash = explorerDemoHash(height + 1);
    b.txids = explorerDemoTxids(height);
    s.detailOpen = true;
    s.detailLoading = false;
    s.lookupPending = false;
    s.expandedTx = 1;
    s.txLoading = false;
    // Index 1 exists because every demonstration block has at least two transactions.
    s.txRequested = s.txDetailTxid = b.txids[1];
    using json = nlohmann::json;
    s.txDetail = {{"txid", b.txids[1]},
                  {"size", 2374},
                  {"vout",
                   {{{"n", 0}, {"value", 12.5}, {"scriptPubKey", {{"addresses", {"t1Kq2m9x4v8p3t6w1y5z0a2c4e6g8j3nRQ"}}}}},
                    {{"n", 1}, {"value", 0.04211}, {"scriptPubKey", {{"addresses", json::array()}}}}}}};
}

void showExplorerFilterDemo() {
    ExplorerPageState& st = demoState();
    // snprintf truncates and terminates within the fixed buffer; the query is set directly
    // alongside it.
    std::snprintf(st.searchBuffer, sizeof(st.searchBuffer), "%s", kDemoFilter);
    st.searchQuery = kDemoFilter;
    st.lastEditTime = -1;
}

void endExplorerDemo() {
    if (!savedState()) return;
    // Moving the saved state back then resetting the optional lets a later demonstration save the
    // user's state again.
    explorerPageState() = std::move(*savedState());
    savedState().reset();
}

}  // namespace quorvex::ui
