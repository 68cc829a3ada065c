#pragma once
// The mining page: solo or pool mining from the window. The frame lays out
// the panels (mode and pool, the payout warning, thread controls, statistics
// and log, earnings, the pool status line), commits edited pool settings and
// applies what the thread benchmark decides. Main thread only.
#include <functional>

#include "ui/pages/mining/mining_benchmark.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

struct MiningPageState;

// Page entry: a throw inside the page is logged and the UI stacks restored,
// so the rest of the window keeps working.
void RenderMiningTab(App* app);

// What a benchmark tick asked for, in order: stop the miner, keep the best
// count (shown and saved), start the miner, the inconclusive warning.
void applyMiningBenchmarkAction(App& app, MiningPageState& state, const MiningBenchmark::Action& action);

// Runs inside the page body each frame before the panels (tests throw from it).
void setMiningPageHookForTesting(std::function<void(App&)> hook);

}  // namespace quorvex::ui
