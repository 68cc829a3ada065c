#pragma once
// Demonstration blocks for the full screenshot sweep, kept in memory and
// never on disk: while the sweep's demonstration data is shown the page reads
// them in place of the user's cache. Main thread only.
#include <string>

namespace quorvex::ui {

class ExplorerBlockCache;

// Ninety blocks below and at tipHeight (refilled when the tip changes).
ExplorerBlockCache& explorerDemoCache(int tipHeight);
// A fixed 64-digit hexadecimal text per seed.
std::string explorerDemoHash(int seed);

// The detail overlay over the block two below tipHeight with its second
// transaction expanded; assigns fixed values, so it may run every frame. The
// first call keeps the user's page state aside.
void showExplorerDetailDemo(int tipHeight);
// The search field holding free text, so the table filters the cache.
void showExplorerFilterDemo();
// Puts the user's page state back after either demonstration.
void endExplorerDemo();

}  // namespace quorvex::ui
