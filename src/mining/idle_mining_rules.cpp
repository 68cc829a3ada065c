/*
 * Decides idle mining from a snapshot of facts. evaluateIdleMining copies facts.state into its
 * result, so untouched state carries over, and returns the stop, start or restart requests plus an
 * optional log line. The state bits say whether idle mining started the miner, whether threads are
 * raised for idleness, and which pool thread count a queued restart should produce. GPU helpers
 * decide when to query GPU load and whether a reading is still usable. Pool helpers decide when to
 * refresh pool stats and which other known pool to move to.
 */
#include "mining/idle_mining_rules.h"

#include <algorithm>
#include <cstdio>

namespace quorvex::idle_mining_rules {

namespace {

// Both integers always go to snprintf, and formats with one %d ignore b. Output past 159
// characters is truncated.
std::string formatLine(const char* format, int a, int b = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// Keeps thread limits at least 1 when the hardware count is zero or negative.
int hardwareOrOne(const IdleFacts& facts) { return std::max(facts.hardwareThreads, 1); }

// The configured count is capped at the hardware threads, and a value of 0 or less selects
// automaticThreads. With 8 hardware threads, a setting of 12 gives 8 and a setting of 0 gives 4.
int activeThreads(const IdleFacts& facts) {
    return facts.threadsActive > 0 ? std::min(facts.threadsActive, hardwareOrOne(facts))
                                   : automaticThreads(facts.hardwareThreads);
}

// An unset idle count means all hardware threads.
int idleThreads(const IdleFacts& facts) {
    return facts.threadsIdle > 0 ? std::min(facts.threadsIdle, hardwareOrOne(facts)) : hardwareOrOne(facts);
}

bool miningRuns(const IdleFacts& facts) { return facts.poolMode ? facts.poolMinerRunning : facts.soloGenerating; }

// A pool restart is a stop followed by a start on the mining-control worker;
// the node takes a new solo count without a stop.
void restart(const IdleFacts& facts, IdleActions& out, int threads) {
    if (facts.poolMode) {
        out.stopPool = true;
        out.startPool = threads;
        out.state.restartAwaited = threads;
    } else {
        out.startSolo = threads;
    }
}

// Stops what idle mining started. A solo start still on its way would swallow
// the stop (one solo request at a time), so the stop waits for it.
bool stopIdleMining(const IdleFacts& facts, IdleActions& out) {
    // Returning false changes nothing, so miningStarted stays set and the stop is tried again on
    // the next evaluation.
    if (!facts.poolMode && facts.soloRequestInFlight) return false;
    // A pool stop is posted even when the miner is not up yet: it runs after
    // the queued start and so still ends it.
    if (facts.poolMode) out.stopPool = true;
    else if (facts.soloGenerating) out.stopSolo = true;
    out.state.miningStarted = false;
    return true;
}

// Threads come from poolThreads, for solo as well, or else from automaticThreads. Solo waits for a
// connected, synced node, while pool starts regardless. miningStarted marks the miner as idle
// mining's own, which is the only case later evaluations stop.
void start(const IdleFacts& facts, IdleActions& out) {
    if (facts.state.miningStarted || facts.soloRequestInFlight) return;
    const int threads = facts.poolThreads > 0 ? facts.poolThreads : automaticThreads(facts.hardwareThreads);
    if (facts.poolMode) {
        out.startPool = threads;
    } else {
        if (!facts.connected || facts.syncing) return;
        out.startSolo = threads;
    }
    out.state.miningStarted = true;
    out.logLine = formatLine("[App] Idle mining started after %d seconds idle\n", facts.idleSeconds);
}

// Checked in order: when idle, raise once to the idle count; when the user returns, lower once to
// the active count; otherwise restart a running miner whose count differs from active, so a miner
// at 8 with active 4 restarts at 4. In pool mode the check first waits until the awaited count
// shows, so an old count is not taken for a mismatch.
void scale(const IdleFacts& facts, IdleActions& out) {
    if (facts.soloRequestInFlight) return;
    const int active = activeThreads(facts);
    const int idle = idleThreads(facts);
    if (userIdle(facts)) {
        if (facts.state.threadsRaised) return;
        out.state.threadsRaised = true;
        restart(facts, out, idle);
        out.logLine = formatLine("[App] Idle thread scaling: %d -> %d threads (idle)\n", active, idle);
        return;
    }
    if (facts.state.threadsRaised) {
        out.state.threadsRaised = false;
        restart(facts, out, active);
        out.logLine = formatLine("[App] Idle thread scaling: %d -> %d threads (active)\n", idle, active);
        return;
    }
    const int current = facts.poolMode ? facts.poolMinerThreads : facts.soloThreads;
    if (facts.poolMode && facts.state.restartAwaited > 0) {
        // The count changes only once the queued start has run.
        if (current != facts.state.restartAwaited) return;
        out.state.restartAwaited = 0;
    }
    if (current > 0 && current != active) {
        restart(facts, out, active);
        out.logLine = formatLine("[App] Idle thread scaling: initial %d -> %d threads (active)\n", current, active);
    }
}

}  // namespace

// Half the hardware threads when there are more than 3, else 1: 4 gives 2, 3 gives 1, 0 gives 1.
int automaticThreads(int hardwareThreads) { return hardwareThreads > 3 ? hardwareThreads / 2 : 1; }

bool idleTimeReached(const IdleFacts& facts) { return facts.idleSeconds >= facts.idleDelaySeconds; }

bool wantsGpuReading(const IdleFacts& facts) {
    return facts.haveSettings && facts.mineWhenIdle && !facts.benchmarkRunning && facts.gpuAware &&
           idleTimeReached(facts);
}

// With GPU awareness on, an unknown reading counts as busy, so mining waits for a known reading
// below kGpuBusyPercent.
bool userIdle(const IdleFacts& facts) {
    if (!idleTimeReached(facts)) return false;
    if (!facts.gpuAware) return true;
    return facts.gpuKnown && facts.gpuPercent < kGpuBusyPercent;
}

IdleActions evaluateIdleMining(const IdleFacts& facts) {
    IdleActions out;
    out.state = facts.state;

    // Without settings, only a solo miner is stopped, and the scaling state resets even while a
    // solo request is in flight.
    if (!facts.haveSettings) {
        if (facts.state.miningStarted) {
            out.state.miningStarted = false;
            if (facts.soloGenerating) out.stopSolo = true;
        }
        out.state.threadsRaised = false;
        out.state.restartAwaited = 0;
        return out;
    }
    if (!facts.mineWhenIdle) {
        if (facts.state.miningStarted && !stopIdleMining(facts, out)) return out;
        out.state.threadsRaised = false;
        out.state.restartAwaited = 0;
        return out;
    }
    // The benchmark drives the miner itself.
    if (facts.benchmarkRunning) return out;

    // With thread scaling, the miner is never started or stopped here; it is only restarted at
    // another count while it runs.
    if (facts.threadScaling) {
        if (miningRuns(facts)) scale(facts, out);
        else out.state.restartAwaited = 0;  // an awaited start that failed never comes
        return out;
    }
    if (userIdle(facts)) {
        // Starts only when nothing runs, so a miner already running is left alone.
        if (!miningRuns(facts)) start(facts, out);
        return out;
    }
    // Written also when the miner had already ended.
    if (facts.state.miningStarted && stopIdleMining(facts, out))
        out.logLine = "[App] Idle mining stopped \xE2\x80\x94 user returned\n";
    return out;
}

// Queries when there is no reading or the last one is at least kGpuReadingReuseMs old, and never
// while a query runs.
bool gpuQueryDue(const GpuReading& reading, bool wanted, bool queryRunning, std::int64_t nowMs) {
    if (!wanted || queryRunning) return false;
    return !reading.known || nowMs - reading.takenAtMs >= kGpuReadingReuseMs;
}

// A stale reading stays usable while the next query began less than kGpuReadingMaxAgeMs after the
// reading was taken, so a slow query keeps it alive until the query returns.
bool gpuReadingUsable(const GpuReading& reading, std::int64_t nowMs) {
    if (!reading.known) return false;
    if (nowMs - reading.takenAtMs < kGpuReadingMaxAgeMs) return true;
    return reading.nextQueryStartedMs > 0 && reading.nextQueryStartedMs - reading.takenAtMs < kGpuReadingMaxAgeMs;
}

// Loading wins over a due refresh, so nothing starts while stats load. A statsStartedMs of 0 means
// no refresh has been started yet.
PoolChoiceStep evaluatePoolChoice(const PoolChoiceFacts& facts) {
    if (!facts.haveSettings || !facts.autoBalance || !facts.poolMode || facts.benchmarkRunning)
        return PoolChoiceStep::Nothing;
    const bool due = facts.statsStartedMs == 0 || facts.nowMs - facts.statsStartedMs >= kPoolStatsRefreshMs ||
                     facts.refreshRequested;
    if (facts.loading) return PoolChoiceStep::Nothing;
    if (due) return PoolChoiceStep::StartRefresh;
    return facts.resultsApplied ? PoolChoiceStep::Nothing : PoolChoiceStep::CheckResults;
}

// One record per known pool, in pool order; a pool without stats gets an empty record carrying
// only its id.
std::vector<util::PoolStats> poolChoiceRecords(const std::vector<util::KnownPool>& pools,
                                               const util::PoolStatsSnapshot& snapshot) {
    std::vector<util::PoolStats> records;
    records.reserve(pools.size());
    for (const util::KnownPool& pool : pools) {
        const auto found = snapshot.stats.find(pool.id);
        if (found != snapshot.stats.end()) {
            records.push_back(found->second);
        } else {
            util::PoolStats none;
            none.poolId = pool.id;
            records.push_back(none);
        }
    }
    return records;
}

// Returns null when the pick is empty, equals the current pool or names no known pool. An unknown
// current URL gives an empty current id.
const util::KnownPool* choosePoolToMoveTo(const std::vector<util::KnownPool>& pools,
                                          const util::PoolStatsSnapshot& snapshot, const std::string& poolUrl,
                                          std::mt19937& rng) {
    const util::KnownPool* current = util::findPoolByUrl(pools, poolUrl);
    const std::string currentId = current ? current->id : std::string();
    const std::string chosen = util::pickRandomPool(poolChoiceRecords(pools, snapshot), currentId, rng);
    if (chosen.empty() || chosen == currentId) return nullptr;
    const auto it = std::find_if(pools.begin(), pools.end(), [&](const util::KnownPool& p) { return p.id == chosen; });
    return it == pools.end() ? nullptr : &*it;
}

}  // namespace quorvex::idle_mining_rules
