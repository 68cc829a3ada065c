#pragma once
// The App's mining state in one object: the pool miner's manager, the pool
// statistics and the automatic pool choice's bookkeeping, and the idle
// miner's state with its GPU reading. Main thread only, except where noted.
#include "mining/idle_mining_rules.h"
#include "mining/pool_stats.h"
#include "mining/xmrig_manager.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace quorvex::mining {

struct MiningState {
    // The pool miner's manager; null until the first pool start makes it,
    // then kept for the App's life.
    std::unique_ptr<daemon::XmrigManager> manager;
    // A pool start succeeded: the first statistics with a connection or a
    // hash rate bring the "connected and hashing" toast.
    bool poolMinerAwaitingHash = false;
    // Pool stops asked for so far (main thread). A start whose outcome comes
    // back after a later stop was asked for tells nothing of its success:
    // that miner is already on its way out.
    std::uint64_t poolStopsRequested = 0;

    // The known pools' public hash rates and fees; init starts the first pass.
    util::PoolStatsService poolStats;
    // Set by the pool list (its refresh button, a switch to automatic choice):
    // the automatic pool choice reads the statistics again and clears it.
    bool poolStatsRefreshRequested = false;
    std::int64_t poolStatsStartedMs = 0;  // monotonic start of the last pass; 0 never
    bool poolStatsApplied = false;        // that pass's results were used

    // Idle mining: when the user went away and what the GPU last read.
    idle_mining_rules::IdleState idle;
    idle_mining_rules::GpuReading idleGpuReading;
    // The answer slot of the GPU query running in the background (written by
    // that query's thread); null when none runs.
    std::shared_ptr<std::atomic<int>> idleGpuAnswer;
};

}  // namespace quorvex::mining
