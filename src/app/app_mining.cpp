// Mining in the App: solo mining through the node, pool mining through the
// miner manager, the manager's part of the status tick and the miner version.
#include "app/app.h"

#include "app/mining_rules.h"
#include "mining/xmrig_manager.h"
#include "i18n/i18n.h"
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "services/json_fields.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/widgets/notifications.h"
#include "mining/known_pools.h"
#include "util/logger.h"
#include "util/settings.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace quorvex {

namespace {

const char* tr(const char* key) { return util::I18n::instance().translate(key); }

// Every node call in this file needs all three: a connected wallet state, a client to call and a
// worker to run the call off the main thread. Without them, solo mining does nothing and shows
// nothing.
bool canReachNode(const App& app) { return app.walletState.connected && app.rpcClient && app.rpcWorker; }

// One setgenerate on the main lane under label; done gets the error text
// (empty: success) on the main thread. The node's result is not used.
void postSetGenerate(App& app, const char* label, bool on, int threads, std::function<void(const std::string&)> done) {
    // The task captures only the raw client pointer and its arguments by value. The App itself is
    // never captured, so the worker side touches none of its state.
    rpc::RPCClient* client = app.rpcClient.get();
    app.rpcWorker->post([client, label, on, threads,
                         done = std::move(done)]() mutable -> rpc::RPCWorker::MainThreadCallback {
        std::string error;
        try {
            rpc::ScopedCallSource source(label);
            // setgenerate takes [on, threads]. For example, [true, 4] starts four threads and
            // [false, 0] stops. The reply is discarded: only a throw counts as failure.
            client->call("setgenerate", nlohmann::json::array({on, threads}));
        } catch (const std::exception& e) {
            // An exception whose message is empty is given a text as well.
            error = *e.what() ? e.what() : "unknown error";
        } catch (...) {
            error = "unknown error";  // reported like any failure: silence would read as success
        }
        // The error moves into the callback that the worker hands back for the main thread, so
        // done and everything it changes in the App run there.
        return [done = std::move(done), error = std::move(error)] { done(error); };
    });
}

void soloFailureToast(const std::string& message) {
    ui::NotificationManager::instance().push(message, ui::NotificationType::Error,
                                             ui::notificationDuration("duration-error", 4.0f), {}, {});
}

}  // namespace

// ---- Solo mining ----

void App::startMining(int threads) {
    if (!canReachNode(*this)) return;
    // exchange sets the flag and returns its old value. While any solo request (start, stop or
    // read) is pending, a second one is dropped without a message. The flag is cleared only in a
    // main-thread callback.
    if (soloRequestInFlight.exchange(true)) return;
    // The clamped count is both what the node is asked for and what genProcLimit records, so the
    // shown limit always matches the request.
    const int n = ui::clampThreadCount(threads, ui::hardwareThreadCount());
    postSetGenerate(*this, "Mining tab / Start mining", true, n, [this, n](const std::string& error) {
        // Cleared first, on success and failure alike, so the next solo request is accepted either
        // way.
        soloRequestInFlight = false;
        if (error.empty()) {
            // The wallet state changes only after the node accepted the call; on failure it keeps
            // its previous values.
            walletState.generate = true;
            walletState.genProcLimit = n;
            QLOG("Mining started with %d threads\n", n);
        } else {
            QLOG("Failed to start mining: %s\n", error.c_str());
            soloFailureToast("Mining failed: " + error);
        }
    });
}

void App::stopMining() {
    if (!canReachNode(*this)) return;
    if (soloRequestInFlight.exchange(true)) return;
    // Stopping sends zero threads, since the count has no use once generation is off.
    postSetGenerate(*this, "Mining tab / Stop mining", false, 0, [this](const std::string& error) {
        soloRequestInFlight = false;
        if (error.empty()) {
            walletState.generate = false;
            // The local hash rate is zeroed at once rather than left at the last reading of a
            // miner that no longer runs.
            walletState.localHashrate = 0.0;
            QLOG("Mining stopped\n");
        } else {
            soloFailureToast("Failed to stop mining: " + error);
        }
    });
}

// Returns false when nothing was posted (node unreachable or a solo request pending); done is then
// never called. On true, done runs once on the main thread with the node's generate flag, or with
// nullopt when the call or its answer failed.
bool App::readSoloMining(std::function<void(std::optional<bool>)> done) {
    if (!canReachNode(*this)) return false;
    if (soloRequestInFlight.exchange(true)) return false;
    rpc::RPCClient* client = interactiveRpc();
    // Uses the interactive worker and client rather than the main lane. It still shares
    // soloRequestInFlight with start and stop, so this read and a setgenerate never overlap.
    interactiveWorker()->post([this, client, done = std::move(done)]() mutable -> rpc::RPCWorker::MainThreadCallback {
        std::optional<bool> generating;
        try {
            rpc::ScopedCallSource source("Mining tab / Benchmark start");
            generating = services::json_fields::flag(client->call("getmininginfo", nlohmann::json::array()), "generate");
        } catch (const std::exception& e) {
            QLOG("Reading the node's mining failed: %s\n", e.what());
        } catch (...) {
            QLOG("Reading the node's mining failed\n");
        }
        return [this, generating, done = std::move(done)] {
            soloRequestInFlight = false;
            // Without an answer the wallet state is left as it was; only a definite false also
            // zeroes the hash rate.
            if (generating) {
                walletState.generate = *generating;
                if (!*generating) walletState.localHashrate = 0.0;
            }
            done(generating);
        };
    });
    return true;
}

// ---- Pool mining ----

void App::startPoolMining(int threads, bool announce) {
    // The count is clamped to the hardware the same way as for solo mining, and the manager is
    // created on first use.
    const int n = ui::clampThreadCount(threads, ui::hardwareThreadCount());
    daemon::XmrigManager& miner = ensureXmrigManager();
    // The node stops its own mining; the pool start does not wait for it.
    if (walletState.generate) stopMining();
    // By this point the manager exists and the solo stop has been asked for, even when there are
    // no settings to start from.
    if (!settings) return;

    // The payout comes from the worker setting and the wallet's addresses. An invalid address and
    // having no address at all each end the start with their own error toast.
    const mining_rules::PayoutChoice payout =
        mining_rules::choosePoolPayout(settings->pool_worker, walletState.zAddresses, walletState.addresses);
    if (payout.problem == mining_rules::PayoutProblem::NotAnAddress) {
        ui::NotificationManager::instance().error(
            "Pool payout address is not a valid Quorvex address \xE2\x80\x94 mining not started.");
        return;
    }
    if (payout.problem == mining_rules::PayoutProblem::NoAddress) {
        QLOG("[ERROR] Pool mining: No wallet address available\n");
        ui::NotificationManager::instance().error(
            "No wallet address available \xE2\x80\x94 generate a Z address in the Receive tab");
        return;
    }

    daemon::XmrigManager::PoolConfig cfg;
    cfg.url = settings->pool_url;
    cfg.user = payout.address;
    // The worker setting doubles as the pool password, while the user is the chosen payout
    // address.
    cfg.password = settings->pool_worker;
    cfg.algorithm = util::knownPoolAlgorithm(settings->pool_url, settings->pool_algo);
    cfg.threads = n;
    cfg.tls = settings->pool_tls;
    cfg.hugePages = settings->pool_hugepages;

    // The outcome travels back through the main lane's result queue.
    rpc::RPCWorker* relay = rpcWorker.get();
    // Snapshot of the stop counter, compared on the main thread once the start has finished. For
    // example, taken as 2, a stopPoolMining in between makes it 3, and the successful start then
    // stays silent.
    const std::uint64_t stopsBefore = mining.poolStopsRequested;
    // The start runs as a mining control task off the main thread. A running miner is stopped
    // first, so a restart replaces the process instead of adding a second one.
    postMiningControl([this, &miner, relay, announce, stopsBefore, cfg = std::move(cfg)] {
        if (miner.isRunning()) miner.stop(3000);
        const bool ok = miner.start(cfg);
        std::string error = ok ? std::string() : miner.getLastError();
        if (!relay) {
            // Nobody to tell: the failure is at least in the log.
            if (!ok) QLOG("[ERROR] Pool mining: %s\n", error.c_str());
            return;
        }
        // The relay task does no RPC work: it only returns the main-thread callback, so the
        // outcome reaches the UI on the main thread.
        relay->post([this, ok, announce, stopsBefore, error = std::move(error)]() -> rpc::RPCWorker::MainThreadCallback {
            return [this, ok, announce, stopsBefore, error] {
                if (ok) {
                    // Stopped since it was asked for (a cancelled run): saying
                    // it starts would contradict what the stop said.
                    if (mining.poolStopsRequested != stopsBefore) {
                        mining.poolMinerAwaitingHash = false;
                        QLOG("Pool miner started, but a stop was asked for since: no start notice\n");
                        return;
                    }
                    // With announce false no notice is shown and no hash is awaited, so the later
                    // connected notice is suppressed too.
                    mining.poolMinerAwaitingHash = announce;
                    if (announce)
                        ui::NotificationManager::instance().info(
                            "Starting pool miner \xE2\x80\x94 connecting to the pool\xE2\x80\xA6");
                    return;
                }
                QLOG("[ERROR] Pool mining: %s\n", error.c_str());
                // An error recognised as an antivirus block gets its own toast and opens the
                // antivirus help instead of the generic failure text.
                if (mining_rules::isAntivirusBlock(error)) {
                    ui::NotificationManager::instance().error(minerBlockedToast());
                    antivirusHelpOpen = true;
                } else {
                    ui::NotificationManager::instance().error("Failed to start pool miner: " + error);
                }
            };
        });
    });
}

void App::stopPoolMining() {
    daemon::XmrigManager* miner = mining.manager.get();
    if (!miner) return;
    // Counted on the main thread before the stop is posted, so a start whose result is still on
    // its way sees the change and skips its start notice.
    ++mining.poolStopsRequested;
    // A miner that ended by itself (Error) is left as it is.
    postMiningControl([miner] {
        if (miner->isRunning()) miner->stop(3000);
    });
}

daemon::XmrigManager& App::ensureXmrigManager() {
    // Created on first use and kept; every later call returns the same manager.
    if (!mining.manager) mining.manager = std::make_unique<daemon::XmrigManager>();
    return *mining.manager;
}

std::string App::minerVersion() {
    // Detection is started on every call, and the result is whatever detectedVersion holds right
    // after that.
    daemon::XmrigManager::startVersionDetection();
    return daemon::XmrigManager::detectedVersion();
}

void App::updatePoolMinerStatus() {
    // The version found at start-up, until the miner reports its own.
    if (walletState.minerVersion.empty()) walletState.minerVersion = daemon::XmrigManager::detectedVersion();

    daemon::XmrigManager* miner = mining.manager.get();
    if (!miner) {
        // The phase flips on every tick, with or without a manager, so its alternation does not
        // depend on a miner existing.
        minerStatsPhase = !minerStatsPhase;
        return;
    }
    mining_rules::MinerTickFacts facts;
    facts.poolMiningShown = walletState.poolMining;
    facts.state = miner->getState();
    facts.processRunning = miner->isRunning();
    // statsPhase gets the value the phase will hold after the flip below.
    facts.statsPhase = !minerStatsPhase;
    const mining_rules::MinerTickSteps steps = mining_rules::minerTick(facts);

    // A reported stop clears the shown state, the figures and any pending connected notice. It
    // shows an error built from the miner's last error and two translated texts.
    if (steps.reportStopped) {
        walletState.poolMining = false;
        mining_rules::clearMinerFigures(walletState);
        mining.poolMinerAwaitingHash = false;
        ui::NotificationManager::instance().error(mining_rules::minerStoppedMessage(
            miner->getLastError(), tr("appx_miner_stopped_prefix"), tr("appx_miner_stopped_unexpectedly")));
    }
    minerStatsPhase = !minerStatsPhase;
    if (steps.copyStats) {
        miner->pollOutput();
        const daemon::MinerStats stats = miner->getStats();
        mining_rules::copyMinerStats(walletState, stats, miner->memoryUsageMB(),
                                     miner->recentOutputLines(mining_rules::kMinerOutputLines));
        // The pool's own figure joins the pool list's statistics, the one
        // reading the mining page shows for the pool.
        if (settings && stats.poolHashrate > 0.0) {
            const std::string id = mining_rules::poolReadingTarget(
                stats, util::mergeKnownPools(settings->pool_url, settings->saved_pool_urls), settings->pool_url);
            // An empty id means the reading matched no pool to file it under, and nothing is
            // recorded.
            if (!id.empty()) mining.poolStats.recordHashrate(id, stats.poolHashrate);
        }
        // The connected notice appears once per announced start: only a start with announce set
        // raises the flag, and it is cleared as the notice is shown.
        if (mining.poolMinerAwaitingHash && mining_rules::minerIsWorking(stats)) {
            mining.poolMinerAwaitingHash = false;
            ui::NotificationManager::instance().success(tr("appx_pool_miner_connected_and_hashing"));
        }
    }
    if (steps.clearShown) {
        // After a stop the panel shows no figures of the run that ended.
        if (walletState.poolMining) mining_rules::clearMinerFigures(walletState);
        // poolMining and the awaiting flag are cleared on every clearShown step; the figures are
        // cleared only when the panel was showing pool mining.
        walletState.poolMining = false;
        mining.poolMinerAwaitingHash = false;
    }
}

}  // namespace quorvex
