#pragma once
// The mining decisions of the App as pure functions: what the status tick
// does with the pool miner, how its figures reach the wallet picture, and
// the checks before solo or pool mining starts.
#include "app/wallet_state.h"
#include "mining/known_pools.h"
#include "mining/xmrig_manager.h"

#include <string>
#include <vector>

namespace quorvex::mining_rules {

// ---- Pool miner in the status tick ----

struct MinerTickFacts {
    bool poolMiningShown = false;  // WalletState::poolMining
    daemon::XmrigManager::State state = daemon::XmrigManager::State::Stopped;
    bool processRunning = false;   // XmrigManager::isRunning
    bool statsPhase = false;       // the phase after this tick's flip
};

struct MinerTickSteps {
    bool reportStopped = false;  // "Miner stopped" toast; the figures drop to 0
    bool copyStats = false;      // the snapshot, memory and output into the wallet picture
    bool clearShown = false;     // poolMining and the awaiting-hash flag go off
};

// A miner shown as mining whose manager reports Error is reported once. A
// miner that is not running is no longer shown, except while its manager
// still says Running: that is the short window before the monitor decides,
// and clearing then would swallow the report.
MinerTickSteps minerTick(const MinerTickFacts& facts);

// Lines of the miner's output kept in the wallet picture.
inline constexpr int kMinerOutputLines = 30;
// Samples of the pool hash rate history.
inline constexpr std::size_t kPoolHashrateHistoryMax = 60;

// Copies a statistics snapshot into the wallet picture: figures, memory
// (MiB to bytes), output lines and one history sample. A miner that has not
// reported its version yet keeps the detected one.
void copyMinerStats(WalletState& state, const daemon::MinerStats& stats, double memoryMB,
                    std::vector<std::string> outputLines);

// A miner that no longer runs shows no figures: hash rates, shares, uptime,
// connection, difficulty, memory, threads, the pool's rate and the chart's
// samples go back to none. The version, the pool address it used and its
// last output lines stay (they tell what ran and how it ended).
void clearMinerFigures(WalletState& state);

// Where the running miner's reading of its pool's hash rate is kept so that
// the pool list shows it: the id of the catalogue pool the miner reports it
// mines on (the pool setting while it reports none). Empty when the reading
// is not known (0) or no catalogue pool matches.
std::string poolReadingTarget(const daemon::MinerStats& stats, const std::vector<util::KnownPool>& pools,
                              const std::string& poolSetting);

// The first statistics that show the miner at work: a pool connection or a hash rate.
bool minerIsWorking(const daemon::MinerStats& stats);

// The "Miner stopped" toast: prefix + the manager's last error, or the plain
// text without one.
std::string minerStoppedMessage(const std::string& lastError, const std::string& prefix,
                                const std::string& withoutError);

// ---- Before a pool start ----

enum class PayoutProblem { None, NotAnAddress, NoAddress };

struct PayoutChoice {
    PayoutProblem problem = PayoutProblem::None;
    std::string address;  // the pool user when there is no problem
};

// The pool_worker setting unless it is empty or "x" (then it must be a valid
// address of the coin), else the first shielded address, else the first
// transparent one.
PayoutChoice choosePoolPayout(const std::string& poolWorker, const std::vector<AddressInfo>& shielded,
                              const std::vector<AddressInfo>& all);

// The first transparent address with a text; empty when there is none.
std::string firstTransparentAddress(const std::vector<AddressInfo>& addresses);

// A start failure that points at an antivirus program ("error 225", "virus"),
// or a launch this system refused: EACCES (a noexec mount, a missing run
// permission, an SELinux or AppArmor denial) or EPERM (an application policy
// such as fapolicyd), as the miner manager reports them: "(error N)".
bool isAntivirusBlock(const std::string& error);

}  // namespace quorvex::mining_rules
