#pragma once
// Mining while the user is away and the automatic pool choice, as pure
// functions over what the App sees in one evaluation. The App glue gathers
// the facts, performs the returned actions and keeps the returned flags.
#include "mining/known_pools.h"
#include "mining/pool_stats.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quorvex::idle_mining_rules {

// ---- Idle mining ----

// A graphics card at or above this load counts as the user being busy.
inline constexpr int kGpuBusyPercent = 10;
// The GPU tool is a child process: one reading serves this long.
inline constexpr std::int64_t kGpuReadingReuseMs = 5000;
// An older reading is not trusted any more (it may be from before the user left).
inline constexpr std::int64_t kGpuReadingMaxAgeMs = 2 * kGpuReadingReuseMs;

// The flags idle mining keeps between evaluations.
struct IdleState {
    bool miningStarted = false;  // the mining that runs was started by idle mining
    bool threadsRaised = false;  // scaling form: the idle count is in use
    // Scaling form, pool mode: a restart with this count is queued; no other
    // correction is posted until the miner reports it. 0: none.
    int restartAwaited = 0;

    bool operator==(const IdleState&) const = default;
};

struct IdleFacts {
    bool haveSettings = true;
    // Settings.
    bool mineWhenIdle = false;
    int idleDelaySeconds = 120;
    bool threadScaling = false;
    int threadsActive = 0;
    int threadsIdle = 0;
    bool gpuAware = true;
    bool poolMode = false;
    int poolThreads = 0;
    // Inputs.
    bool benchmarkRunning = false;
    int idleSeconds = 0;
    bool gpuKnown = false;  // a usable GPU reading is at hand
    int gpuPercent = -1;    // that reading; -1: no NVIDIA tool or no answer
    int hardwareThreads = 0;  // 0 when unknown
    // Mining now.
    bool poolMinerRunning = false;  // a miner manager exists and its miner runs
    int poolMinerThreads = 0;       // the count the pool miner was last started with
    bool soloGenerating = false;    // WalletState::generate
    int soloThreads = 0;            // WalletState::genProcLimit
    bool soloRequestInFlight = false;
    bool connected = false;
    bool syncing = false;

    IdleState state;
};

struct IdleActions {
    bool stopPool = false;
    bool stopSolo = false;
    int startPool = 0;  // thread count; 0: no start (a restart comes with stopPool)
    int startSolo = 0;  // thread count; 0: no start
    std::string logLine;  // complete line with its line feed; empty: nothing to log
    IdleState state;      // what the App keeps for the next evaluation

    bool operator==(const IdleActions&) const = default;
};

// The automatic count: half the hardware threads, 1 on small machines.
int automaticThreads(int hardwareThreads);
// Idle seconds alone reach the delay: only then does the GPU reading matter.
bool idleTimeReached(const IdleFacts& facts);
// The GPU reading is needed for this evaluation.
bool wantsGpuReading(const IdleFacts& facts);
// Idle seconds reach the delay and, when GPU-aware, a reading of at most 9 % (or -1) is at hand.
bool userIdle(const IdleFacts& facts);

// One idle evaluation.
IdleActions evaluateIdleMining(const IdleFacts& facts);

// ---- GPU reading ----

struct GpuReading {
    bool known = false;
    int percent = -1;
    std::int64_t takenAtMs = 0;  // monotonic
    // When the query that is to replace this reading started; 0: none runs.
    std::int64_t nextQueryStartedMs = 0;

    bool operator==(const GpuReading&) const = default;
};

// A new query is due: wanted, none running and no reading younger than the reuse time.
bool gpuQueryDue(const GpuReading& reading, bool wanted, bool queryRunning, std::int64_t nowMs);
// The reading may be used now: it is younger than the maximum age, or it was
// still that young when the query to replace it started. A slow tool thus
// never turns a reading into "busy" by its age alone; the query itself ends
// at its time limit with "no answer".
bool gpuReadingUsable(const GpuReading& reading, std::int64_t nowMs);

// ---- Automatic pool choice ----

inline constexpr std::int64_t kPoolStatsRefreshMs = 1800000;  // 30 minutes, refresh start to refresh start

struct PoolChoiceFacts {
    bool haveSettings = true;
    bool autoBalance = false;  // pool_select_mode is automatic
    bool poolMode = false;
    bool benchmarkRunning = false;
    std::int64_t nowMs = 0;        // monotonic
    std::int64_t statsStartedMs = 0;  // when the last pass was started; 0 never
    bool refreshRequested = false;
    bool loading = false;          // a statistics pass runs
    bool resultsApplied = false;   // the last pass's results were used
};

enum class PoolChoiceStep {
    Nothing,
    StartRefresh,  // note the time, clear the request and the applied flag, start a pass
    CheckResults,  // take the snapshot; when it has data, mark applied and apply it
};

PoolChoiceStep evaluatePoolChoice(const PoolChoiceFacts& facts);

// The statistics record of each pool, in catalogue order; a pool without
// results gets an unknown hash rate and fee -1.
std::vector<util::PoolStats> poolChoiceRecords(const std::vector<util::KnownPool>& pools,
                                               const util::PoolStatsSnapshot& snapshot);

// The catalogue pool the weighted draw moves mining to, or nullptr when it
// stays where it is (no pick, or the pool of poolUrl was drawn).
const util::KnownPool* choosePoolToMoveTo(const std::vector<util::KnownPool>& pools,
                                          const util::PoolStatsSnapshot& snapshot, const std::string& poolUrl,
                                          std::mt19937& rng);

}  // namespace quorvex::idle_mining_rules
