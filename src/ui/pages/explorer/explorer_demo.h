#pragma once
// Demonstration blocks for the full screenshot sweep, kept in memory and
// never on disk: while the sweep's demonstration data is shown the page reads
// them in place of the user's cache. Main thread only.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvex::ui {

class ExplorerBlockCache;

// Ninety blocks below and at tipHeight (refilled when the tip changes).
ExplorerBlockCache& explorerDemoCache(int tipHeight);
// A fixed 64-digit hexadecimal text per seed.
std::string explorerDemoHash(int seed);
// When the demonstration block of that height was mined: about two and a
// half minutes apart, the tip shortly before the run began.
std::int64_t explorerDemoBlockTime(int height, int tipHeight);

// A demonstration block as the node's block lookup answers it (the same
// hash, size, time, difficulty and transactions as the list and the detail).
nlohmann::json explorerDemoBlockReply(int height, int tipHeight);
// The transaction ids of a demonstration block, as many as the list counts.
std::vector<std::string> explorerDemoTxids(int height);

// The detail overlay over the block two below tipHeight with its second
// transaction expanded; assigns fixed values, so it may run every frame. The
// first call keeps the user's page state aside.
void showExplorerDetailDemo(int tipHeight);
// The search field holding free text, so the table filters the cache.
void showExplorerFilterDemo();
// Puts the user's page state back after either demonstration.
void endExplorerDemo();

}  // namespace quorvex::ui
