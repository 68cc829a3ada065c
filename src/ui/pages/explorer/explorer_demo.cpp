#include "ui/pages/explorer/explorer_demo.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

#include "ui/pages/explorer/explorer_block_cache.h"
#include "ui/pages/explorer/explorer_state.h"

namespace quorvex::ui {

namespace {

constexpr int kDemoBlocks = 90;
constexpr const char* kDemoFilter = "a7";

// The user's page state while a demonstration replaces it.
std::optional<ExplorerPageState>& savedState() {
    static std::optional<ExplorerPageState> saved;
    return saved;
}

ExplorerPageState& demoState() {
    if (!savedState()) savedState() = explorerPageState();
    return explorerPageState();
}

ExplorerCachedBlock demoBlock(int height, std::int64_t tipTime, int tipHeight) {
    ExplorerCachedBlock b;
    b.height = height;
    b.hash = explorerDemoHash(height);
    b.tx_count = 1 + (height * 7) % 23;
    b.size = 1650 + (height * 131) % 52000;
    b.time = tipTime - static_cast<std::int64_t>(tipHeight - height) * 150 - (height * 37) % 90;
    b.difficulty = 18000.0 + static_cast<double>((height * 613) % 4000) / 7.0;
    return b;
}

}  // namespace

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
    static ExplorerBlockCache cache(":memory:", "");
    static int filledFor = -1;
    if (filledFor != tipHeight) {
        filledFor = tipHeight;
        cache.clear();
        const std::int64_t tipTime = static_cast<std::int64_t>(std::time(nullptr)) - 42;
        for (int h = tipHeight; h >= 0 && h > tipHeight - kDemoBlocks; --h) cache.upsert(demoBlock(h, tipTime, tipHeight));
    }
    return cache;
}

void showExplorerDetailDemo(int tipHeight) {
    ExplorerDetailState& s = demoState().detail;
    const int height = tipHeight > 3 ? tipHeight - 2 : 1;
    const ExplorerCachedBlock summary = demoBlock(height, 1751286000, height);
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
    b.txids.clear();
    for (int i = 0; i < 6; ++i) b.txids.push_back(explorerDemoHash(height * 100 + i));
    s.detailOpen = true;
    s.detailLoading = false;
    s.lookupPending = false;
    s.expandedTx = 1;
    s.txLoading = false;
    s.txRequested = s.txDetailTxid = b.txids[1];
    using json = nlohmann::json;
    s.txDetail = {{"txid", b.txids[1]},
                  {"size", 2374},
                  {"vout",
                   {{{"n", 0}, {"value", 12.5}, {"scriptPubKey", {{"addresses", {"RQ7kq2m9x4v8p3t6w1y5z0a2c4e6g8j3n"}}}}},
                    {{"n", 1}, {"value", 0.04211}, {"scriptPubKey", {{"addresses", json::array()}}}}}}};
}

void showExplorerFilterDemo() {
    ExplorerPageState& st = demoState();
    std::snprintf(st.searchBuffer, sizeof(st.searchBuffer), "%s", kDemoFilter);
    st.searchQuery = kDemoFilter;
    st.lastEditTime = -1;
}

void endExplorerDemo() {
    if (!savedState()) return;
    explorerPageState() = std::move(*savedState());
    savedState().reset();
}

}  // namespace quorvex::ui
