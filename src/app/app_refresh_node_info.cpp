// The small node refreshes: solo mining figures (job 3), peers and bans
// (job 4), the wallet's encryption state (job 6).
#include "app/app.h"

#include "app/app_refresh_gateway.h"
#include "daemon/daemon_controller.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "util/logger.h"

#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace quorvex {

namespace {

using services::NetworkRefreshService;
using Job = NetworkRefreshService::Job;

// Wall-clock seconds, used to stamp the mining and peer readings when they are applied on the main
// thread.
std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

void App::refreshMiningInfo() {
    // Both prefer the fast lane, so the once-a-second poll does not queue
    // behind the main lane's calls.
    rpc::RPCWorker* worker = pollWorker();
    rpc::RPCClient* client = interactiveRpc();
    if (!worker || !client) return;

    services::MiningRefreshFacts facts;
    // The counter advances on every call, including calls the plan turns down. The post-increment
    // hands the rules the count before this call, so the first call sees 0.
    facts.callIndex = miningRefreshCounter++;
    facts.nodeMines = walletState.generate;
    facts.miningPageShown = currentPage == NavPage::Mining;
    facts.syncing = walletState.syncing;
    const services::MiningRefreshPlan plan = services::decideMiningRefresh(facts);
    if (!plan.start) return;

    // The memory figure is read here on the main thread, before the job is posted. It is then
    // captured by value. Without a daemon controller it is 0.0.
    const double nodeMemoryMB = daemonController ? daemonController->getMemoryUsageMB() : 0.0;
    const int page = static_cast<int>(currentPage);
    refreshService.enqueue(
        Job::Mining, *worker,
        [this, client, nodeMemoryMB, plan, page]() -> std::function<void()> {
            AppRefreshRpcGateway gateway(client, NetworkRefreshService::callSourceForPage(page, "Mining refresh"));
            MiningInfoResult result = NetworkRefreshService::fetchMiningInfo(gateway, nodeMemoryMB, plan.withMiningInfo,
                                                                             plan.withLocalHashrate);
            return [this, result] {
                // An error while applying the result is caught and logged inside the callback. The
                // callback itself then ends normally.
                try {
                    walletState.applyMiningInfo(result, unixNow());
                } catch (const std::exception& e) {
                    QLOG("[refreshMiningInfo] callback error: %s\n", e.what());
                }
            };
        },
        NetworkRefreshService::backlogLimit(Job::Mining));
}

void App::refreshPeerInfo() {
    rpc::RPCWorker* worker = pollWorker();
    rpc::RPCClient* client = interactiveRpc();
    // The fast-lane choice for worker and client is the same as in refreshMiningInfo.
    if (!worker || !rpcClient) return;

    const int page = static_cast<int>(currentPage);
    refreshService.enqueue(
        Job::Peers, *worker,
        [this, client, page]() -> std::function<void()> {
            AppRefreshRpcGateway gateway(client, NetworkRefreshService::callSourceForPage(page, "Peer refresh"));
            // The result is held through a shared_ptr so that the returned std::function, which
            // must be copyable, can still move the lists into applyPeers.
            auto result = std::make_shared<PeerRefreshResult>(NetworkRefreshService::fetchPeerInfo(gateway));
            // Both lists are replaced: a failed call shows as an empty list.
            return [this, result] { walletState.applyPeers(std::move(*result), unixNow()); };
        },
        NetworkRefreshService::backlogLimit(Job::Peers));
}

// This returns true only when the job was accepted into the queue. It returns false when the main
// worker, the client or the connection is missing, or when enqueue refuses the job.
bool App::refreshEncryptionState() {
    if (!rpcWorker || !rpcClient || !walletState.connected) return false;
    // The encryption state always goes through the main lane, never the fast lane.
    rpc::RPCClient* client = rpcClient.get();
    const NetworkRefreshService::EnqueueResult ticket = refreshService.enqueue(
        Job::Encryption, *rpcWorker,
        [this, client]() -> std::function<void()> {
            // A failed call or an unreadable "unlocked_until" applies nothing.
            AppRefreshRpcGateway gateway(client, "Startup / Wallet encryption state");
            const EncryptionInfo info =
                NetworkRefreshService::parseWalletInfo(gateway.call("getwalletinfo", nlohmann::json::array()));
            return [this, info] { applyWalletEncryptionState(info); };
        },
        NetworkRefreshService::backlogLimit(Job::Encryption));
    return ticket.accepted;
}

}  // namespace quorvex
