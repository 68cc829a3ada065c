// Mining in the App: the pool miner's manager, its part of the status tick
// and the miner version.
#include "app/app.h"

#include "app/mining_rules.h"
#include "daemon/xmrig_manager.h"
#include "i18n/i18n.h"
#include "ui/widgets/notifications.h"

#include <string>

namespace quorvex {

namespace {

const char* tr(const char* key) { return util::I18n::instance().translate(key); }

}  // namespace

daemon::XmrigManager& App::ensureXmrigManager() {
    if (!xmrigManager_) xmrigManager_ = std::make_unique<daemon::XmrigManager>();
    return *xmrigManager_;
}

std::string App::minerVersion() {
    daemon::XmrigManager::startVersionDetection();
    return daemon::XmrigManager::detectedVersion();
}

void App::updatePoolMinerStatus() {
    // The version found at start-up, until the miner reports its own.
    if (walletState.minerVersion.empty()) walletState.minerVersion = daemon::XmrigManager::detectedVersion();

    daemon::XmrigManager* miner = xmrigManager_.get();
    if (!miner) {
        minerStatsPhase = !minerStatsPhase;
        return;
    }
    mining_rules::MinerTickFacts facts;
    facts.poolMiningShown = walletState.poolMining;
    facts.state = miner->getState();
    facts.processRunning = miner->isRunning();
    facts.statsPhase = !minerStatsPhase;
    const mining_rules::MinerTickSteps steps = mining_rules::minerTick(facts);

    if (steps.reportStopped) {
        walletState.poolMining = false;
        walletState.poolHashrate10s = walletState.poolHashrate60s = walletState.poolHashrate15m = 0.0;
        poolMinerAwaitingHash = false;
        ui::NotificationManager::instance().error(mining_rules::minerStoppedMessage(
            miner->getLastError(), tr("appx_miner_stopped_prefix"), tr("appx_miner_stopped_unexpectedly")));
    }
    minerStatsPhase = !minerStatsPhase;
    if (steps.copyStats) {
        miner->pollOutput();
        const daemon::MinerStats stats = miner->getStats();
        mining_rules::copyMinerStats(walletState, stats, miner->memoryUsageMB(),
                                     miner->recentOutputLines(mining_rules::kMinerOutputLines));
        if (poolMinerAwaitingHash && mining_rules::minerIsWorking(stats)) {
            poolMinerAwaitingHash = false;
            ui::NotificationManager::instance().success(tr("appx_pool_miner_connected_and_hashing"));
        }
    }
    if (steps.clearShown) {
        walletState.poolMining = false;
        poolMinerAwaitingHash = false;
    }
}

}  // namespace quorvex
