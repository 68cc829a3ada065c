/*
 * Turns the pool miner manager's state and statistics into the wallet picture and checks the
 * choices made before a pool start. minerTick decides which steps a status tick takes.
 * copyMinerStats or clearMinerFigures then write or reset the WalletState fields, and the hash
 * rate history stays within kPoolHashrateHistoryMax samples. The payout and antivirus helpers work
 * on settings, addresses and error text alone.
 */
#include "app/mining_rules.h"

#include "ui/pages/mining/mining_texts.h"
#include "util/amount_address.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

namespace quorvex::mining_rules {

using State = daemon::XmrigManager::State;

MinerTickSteps minerTick(const MinerTickFacts& facts) {
    MinerTickSteps steps;
    // The report depends on poolMining still being shown, so once clearShown turns it off the same
    // Error is not reported again.
    steps.reportStopped = facts.poolMiningShown && facts.state == State::Error;
    steps.copyStats = facts.statsPhase && facts.processRunning;
    steps.clearShown = !facts.processRunning && facts.state != State::Running;
    return steps;
}

void copyMinerStats(WalletState& state, const daemon::MinerStats& stats, double memoryMB,
                    std::vector<std::string> outputLines) {
    state.poolMining = true;
    state.poolUrl = stats.pool;
    state.poolAlgorithm = stats.algorithm;
    if (!stats.version.empty()) state.minerVersion = stats.version;
    state.poolHashrate10s = stats.hashrate10s;
    state.poolHashrate60s = stats.hashrate60s;
    state.poolHashrate15m = stats.hashrate15m;
    state.sharesAccepted = stats.accepted;
    state.sharesRejected = stats.rejected;
    state.poolUptime = stats.uptime;
    // Whole shares of difficulty; a negative or absurd figure is clamped.
    state.poolDifficulty = static_cast<std::uint64_t>(std::clamp(stats.difficulty, 0.0, 1.8e19));
    state.poolConnected = stats.connected;
    state.minerThreads = stats.threads;
    state.poolTotalHashrate = stats.poolHashrate;
    // For example, 12.5 MiB gives 13107200 bytes. A negative reading gives 0.
    state.minerMemoryBytes = static_cast<std::int64_t>(std::max(memoryMB, 0.0) * 1024.0 * 1024.0);
    state.minerOutput = std::move(outputLines);
    state.poolHashrateHistory.push_back(stats.hashrate10s);
    // Only the newest 60 samples are kept; the 61st sample pushes out the oldest.
    if (state.poolHashrateHistory.size() > kPoolHashrateHistoryMax) {
        state.poolHashrateHistory.erase(state.poolHashrateHistory.begin(),
                                        state.poolHashrateHistory.end() - kPoolHashrateHistoryMax);
    }
}

void clearMinerFigures(WalletState& state) {
    state.poolHashrate10s = state.poolHashrate60s = state.poolHashrate15m = 0.0;
    state.sharesAccepted = state.sharesRejected = 0;
    state.poolUptime = 0;
    state.poolDifficulty = 0;
    state.poolConnected = false;
    state.minerMemoryBytes = 0;
    state.minerThreads = 0;
    state.poolTotalHashrate = 0.0;
    state.poolHashrateHistory.clear();
}

std::string poolReadingTarget(const daemon::MinerStats& stats, const std::vector<util::KnownPool>& pools,
                              const std::string& poolSetting) {
    // A reading of zero, a negative value or NaN gives no target.
    if (!(stats.poolHashrate > 0.0)) return {};
    // The miner's reported pool is preferred; the setting is used only when that is empty.
    const util::KnownPool* pool = util::findPoolByUrl(pools, stats.pool.empty() ? poolSetting : stats.pool);
    return pool ? pool->id : std::string();
}

bool minerIsWorking(const daemon::MinerStats& stats) { return stats.connected || stats.hashrate10s > 0.0; }

std::string minerStoppedMessage(const std::string& lastError, const std::string& prefix,
                                const std::string& withoutError) {
    return lastError.empty() ? withoutError : prefix + lastError;
}

PayoutChoice choosePoolPayout(const std::string& poolWorker, const std::vector<AddressInfo>& shielded,
                              const std::vector<AddressInfo>& all) {
    // Empty and "x" skip validation and are left to resolvePoolWorker; any other text must be a
    // valid address.
    if (!poolWorker.empty() && poolWorker != "x" && !util::isValidAddress(poolWorker)) {
        return {PayoutProblem::NotAnAddress, {}};
    }
    std::string address =
        ui::resolvePoolWorker(poolWorker, ui::firstShieldedAddress(shielded), firstTransparentAddress(all));
    // NoAddress means the setting and both address lists resolved to nothing.
    if (address.empty()) return {PayoutProblem::NoAddress, {}};
    return {PayoutProblem::None, std::move(address)};
}

std::string firstTransparentAddress(const std::vector<AddressInfo>& addresses) {
    for (const AddressInfo& a : addresses) {
        if (a.type == "transparent" && !a.address.empty()) return a.address;
    }
    return {};
}

bool isAntivirusBlock(const std::string& error) {
    if (error.find("error 225") != std::string::npos || error.find("virus") != std::string::npos) return true;
    for (const int refused : {EACCES, EPERM}) {
        // Matching inside the parentheses keeps "(error 13)" from also matching "(error 130)".
        if (error.find("(error " + std::to_string(refused) + ")") != std::string::npos) return true;
    }
    return false;
}

}  // namespace quorvex::mining_rules
