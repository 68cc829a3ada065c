// The core refresh: chain state and balances (job 0), or the warm-up poll
// while the node still loads; it doubles as the liveness check and drives
// the wallet's own shielding of mined coins.
#include "app/app.h"

#include "app/app_refresh_gateway.h"
#include "daemon/daemon_controller.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "services/core_refresh_rules.h"
#include "ui/widgets/notifications.h"
#include "util/amount_address.h"
#include "util/logger.h"
#include "util/settings.h"

#include <ctime>
#include <exception>
#include <memory>
#include <string>

namespace quorvex {

namespace {

using services::NetworkRefreshService;
using Job = NetworkRefreshService::Job;

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

using util::tr;

constexpr const char* kLostConnection = "Lost connection to daemon";

// Asks the node whether it shields mined coins itself; a failed question
// reads as "it does not".
void postAutoShieldStatus(App& app) {
    App* self = &app;
    rpc::RPCClient* client = app.rpcClient.get();
    app.rpcWorker->post([self, client]() -> rpc::RPCWorker::MainThreadCallback {
        AutoShieldStatus status;
        try {
            AppRefreshRpcGateway gateway(client, "");
            status = NetworkRefreshService::parseAutoShieldStatus(
                gateway.call("z_autoshieldstatus", nlohmann::json::array()));
        } catch (...) {
            status = AutoShieldStatus{};
        }
        return [self, status] {
            self->nodeAutoShield = status.autoshield;
            self->nodeAutoShieldAddress = status.address;
            self->nodeAutoShieldDisabledReason = status.disabledReason;
            self->nodeSeedRecoverable = status.seedRecoverable;
            self->autoShieldStatusKnown = true;
            self->autoShieldStatusPending.store(false);
        };
    });
}

void postShieldCoinbase(App& app, const std::string& target, const std::string& feeText) {
    App* self = &app;
    rpc::RPCClient* client = app.rpcClient.get();
    app.rpcWorker->post([self, client, target, feeText]() -> rpc::RPCWorker::MainThreadCallback {
        AppRefreshRpcGateway gateway(client, "Auto-shield / z_shieldcoinbase");
        ShieldCoinbaseResult result = NetworkRefreshService::shieldCoinbase(gateway, target, feeText);
        return [self, result] {
            self->autoShieldPending.store(false);
            if (!result.error.empty()) {
                QLOG("[AutoShield] Error: %s\n", result.error.c_str());
                // The same funds would fail the same way: wait for them to change.
                self->autoShieldFailedAt = self->walletState.confirmedTransparent;
                return;
            }
            self->autoShieldFailedAt.reset();
            if (result.operationId.empty()) return;
            QLOG("[AutoShield] Started: %s\n", result.operationId.c_str());
            self->autoShieldOperationId = result.operationId;
            self->addPendingOperationId(result.operationId);
        };
    });
}

}  // namespace

void App::refreshCoreData() {
    if (!walletState.connected) return;

    if (walletState.warmingUp) {
        if (!rpcWorker) return;
        rpc::RPCClient* client = rpcClient.get();
        refreshService.enqueue(
            Job::Core, *rpcWorker,
            [this, client]() -> std::function<void()> {
                AppRefreshRpcGateway gateway(client, "Startup / Warmup poll");
                WarmupPollResult result = NetworkRefreshService::parseGetInfo(gateway);
                return [this, result] { applyWarmupPoll(result); };
            },
            NetworkRefreshService::backlogLimit(Job::Core));
        return;
    }

    // On the Overview page the fast lane carries it, apart from the main queue.
    rpc::RPCWorker* worker = rpcWorker.get();
    rpc::RPCClient* client = rpcClient.get();
    if (currentPage == NavPage::Overview) {
        // The worker's own running flag is not readable; it runs from its
        // creation until the connection reset destroys it.
        if (fastRpcWorker) worker = fastRpcWorker.get();
        if (fastRpcClient && fastRpcClient->isConnected()) client = fastRpcClient.get();
    }
    if (!worker || !client) return;

    services::BalanceGateFacts gate;
    gate.syncing = walletState.syncing;
    gate.backoffUntil = refreshBackoffUntil;
    gate.lastCoreRefresh = walletState.lastCoreRefresh;
    gate.lastBalanceFetchMs = lastBalanceFetchMs;
    gate.now = unixNow();
    const bool fetchBalances = services::shouldFetchBalances(gate);
    // The node ends an unlock by itself: its lock state is read each time.
    const bool fetchWalletInfo = walletState.encryptionStateKnown && walletState.encrypted;
    const int page = static_cast<int>(currentPage);

    refreshService.enqueue(
        Job::Core, *worker,
        [this, client, page, fetchBalances, fetchWalletInfo]() -> std::function<void()> {
            AppRefreshRpcGateway gateway(client, NetworkRefreshService::callSourceForPage(page, "Core refresh"));
            CoreRefreshResult result = NetworkRefreshService::fetchCoreData(gateway, fetchBalances, fetchWalletInfo);
            return [this, result] { applyCoreRefresh(result); };
        },
        NetworkRefreshService::backlogLimit(Job::Core));
}

void App::applyWarmupPoll(const WarmupPollResult& result) {
    if (!result.ready) {
        if (!result.nodeAnswered && walletState.connected) {
            // Not a warm-up answer: nothing answers at all. A node that died
            // while loading is reconnected (and restarted) like a dead one.
            if (++coreRefreshFailures > services::kCoreFailuresBeforeTeardown) {
                coreRefreshFailures = 0;
                tearDownForReconnect(kLostConnection);
                return;
            }
        }
        const connect_rules::StartupPhase phase = describeNodeStartupPhase(result.message);
        const int height = daemonController ? daemonController->getLastReportedHeight() : 0;
        walletState.warmupStatus = connect_rules::withBlockHeight(phase.status, height);
        walletState.warmupDetail = phase.detail;
        connectionStatus = walletState.warmupStatus;
        if (util::Logger::instance().verbose) QLOG("[warmup] Still warming up: %s\n", result.message.c_str());
        return;
    }

    coreRefreshFailures = 0;
    walletState.warmingUp = false;
    walletState.warmupStatus.clear();
    walletState.warmupDetail.clear();
    nodeStartingSince = 0.0;
    connectionStatus = tr("connected");
    if (util::Logger::instance().verbose) QLOG("[warmup] Daemon ready, warmup complete\n");
    finishWalletSwitchOnConnection();

    // A rescan that ran during start-up has ended: its marks are cleared,
    // the whole history is fetched again and the snapshot kept without scan
    // heights.
    if (walletState.rescanning && rescanObserved) {
        resetRescanState();
        walletState.witnessRemaining = 0;
        walletState.rescanProgress = 1.0f;
        fullTransactionRefreshRequested = true;
        lastTransactionCount = -1;
        resetShieldedScan();
        storeTransactionHistoryCache();
        if (rescanCompletionToastPending.exchange(false)) {
            ui::NotificationManager::instance().success(tr("appx_blockchain_rescan_complete"));
        }
    }

    walletState.applyNodeInfo(result.info);
    if (walletState.connected && rpcClient && rpcWorker) refreshConnectedData();
}

void App::applyCoreRefresh(const CoreRefreshResult& result) {
    try {
        const std::int64_t now = unixNow();
        const bool balancesKnown = walletState.lastCoreRefresh > 0;
        walletState.applyCoreRefresh(result, now);
        if (result.balanceFault != services::FigureFault::None) {
            noteImpossibleFigures(std::string("balances with ") + services::figureFaultText(result.balanceFault));
        }
        raiseFigureNoticeIfDue();
        // The pending outgoing sends stay taken off the fresh totals (only
        // fresh ones: a result without balances left the old figures).
        if (result.balancesValid) reapplyPendingSendAdjustments(true);
        // The connection's first good total reaches the wallet index at once.
        if (!balancesKnown && walletState.lastCoreRefresh > 0) updateWalletIndexEntry(false);
        if (result.balanceFetchMs > 0.0) lastBalanceFetchMs = result.balanceFetchMs;

        services::CoreStepFacts facts;
        facts.warmingUp = walletState.warmingUp;
        facts.connected = walletState.connected;
        facts.balancesValid = result.balancesValid;
        facts.chainValid = result.chainValid;
        facts.failures = coreRefreshFailures;
        facts.syncing = walletState.syncing;
        facts.lastCoreSyncing = lastCoreSyncing;
        facts.backoffUntil = refreshBackoffUntil;
        facts.now = now;
        const services::CoreStepPlan plan = services::decideCoreStep(facts);
        refreshBackoffUntil = plan.backoffUntil;
        lastCoreSyncing = walletState.syncing;
        coreRefreshFailures = plan.failures;
        if (plan.tearDown) {
            tearDownForReconnect(kLostConnection);
            return;
        }
        if (result.encryption) {
            applyCoreLockReading(*result.encryption);
            // Locked: nothing more of this refresh is wanted until the unlock.
            if (walletState.encrypted && walletState.locked) return;
        }
        if (!plan.proceed) return;

        if (services::wantsAutoShieldStatus(walletState.syncing, autoShieldStatusKnown, rpcWorker != nullptr) &&
            !autoShieldStatusPending.exchange(true)) {
            postAutoShieldStatus(*this);
        }

        services::AutoShieldFacts shield;
        shield.settingOn = settings && settings->auto_shield;
        shield.confirmedTransparent = walletState.confirmedTransparent;
        shield.syncing = walletState.syncing;
        shield.statusKnown = autoShieldStatusKnown;
        shield.nodeAutoShield = nodeAutoShield;
        shield.failedAtBalance = autoShieldFailedAt;
        shield.ownOperationPending = !autoShieldOperationId.empty();
        if (!services::wantsAutoShield(shield) || autoShieldPending.exchange(true)) return;

        const std::optional<std::string> target = services::firstShieldedAddress(walletState.addresses);
        if (!target || !rpcWorker) {
            autoShieldPending.store(false);
            return;
        }
        QLOG("[AutoShield] Shielding %.8f QRVX to %s\n", walletState.confirmedTransparent, target->c_str());
        const double fee = settings ? settings->default_fee : 0.0001;
        postShieldCoinbase(*this, *target, util::formatAmount(fee, 8));
    } catch (const std::exception& e) {
        QLOG("[refreshCoreData] callback error: %s\n", e.what());
    }
}

bool App::settleAutoShieldOperation(const std::string& operationId, bool failed, const std::string& nodeText) {
    if (operationId.empty() || operationId != autoShieldOperationId) return false;
    autoShieldOperationId.clear();
    if (!failed) return false;
    if (services::classifyShieldFailure(nodeText) == services::ShieldFailure::RetryQuietly) {
        QLOG("[AutoShield] Coins spent meanwhile, shielding again with the next refresh: %s\n", nodeText.c_str());
        return true;
    }
    QLOG("[AutoShield] Failed: %s\n", nodeText.c_str());
    // The same funds would fail the same way: wait for them to change.
    autoShieldFailedAt = walletState.confirmedTransparent;
    return false;
}

}  // namespace quorvex
