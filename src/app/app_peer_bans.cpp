// Peer bans: the peers page's ban, unban and clear actions, and the default
// ban list applied after every connection. The node keeps the list; the peer
// refresh reads it back.
#include "app/app.h"

#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "services/peer_bans.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

namespace {

using json = nlohmann::json;

bool canReachNode(const App& app) { return app.walletState.connected && app.rpcClient && app.rpcWorker; }

// What the main-thread step of one ban call learns: an empty error is success.
struct BanOutcome {
    bool ok = true;
    std::string error;
};

// Runs one node call on the main lane under label; done gets the outcome on
// the main thread.
void postBanCall(App& app, const char* label, const char* method, json params,
                 std::function<void(const BanOutcome&)> done) {
    rpc::RPCClient* client = app.rpcClient.get();
    app.rpcWorker->post([client, label, method, params = std::move(params),
                         done = std::move(done)]() mutable -> rpc::RPCWorker::MainThreadCallback {
        BanOutcome outcome;
        try {
            rpc::ScopedCallSource source(label);
            client->call(method, params);
        } catch (const std::exception& e) {
            outcome = {false, e.what()};
        } catch (...) {
            // Reported like any failure: silence would read as success.
            outcome = {false, "unknown error"};
        }
        return [done = std::move(done), outcome = std::move(outcome)] { done(outcome); };
    });
}

void showBanFailure(const char* prefix, const std::string& error) {
    ui::NotificationManager::instance().error(prefix + error, ui::notificationDuration("duration-error", 4.0f));
}

}  // namespace

void App::banPeer(const std::string& address, int durationSeconds) {
    if (!canReachNode(*this)) return;
    postBanCall(*this, "Peers / Ban", "setban", json::array({address, "add", durationSeconds}),
                [this](const BanOutcome& r) {
                    if (r.ok) refreshPeerInfo();
                    else showBanFailure("Ban failed: ", r.error);
                });
}

void App::unbanPeer(const std::string& address) {
    if (!canReachNode(*this)) return;
    postBanCall(*this, "Peers / Unban", "setban", json::array({address, "remove"}), [this](const BanOutcome& r) {
        if (r.ok) refreshPeerInfo();
        else showBanFailure("Unban failed: ", r.error);
    });
}

void App::clearBans() {
    if (!canReachNode(*this)) return;
    postBanCall(*this, "Peers / Clear bans", "clearbanned", json::array(), [this](const BanOutcome& r) {
        if (!r.ok) {
            ui::NotificationManager::instance().error("Clear bans failed: " + r.error);
            return;
        }
        // The peers page shows the empty list now, not a refresh later.
        walletState.bannedPeers.clear();
        refreshPeerInfo();
    });
}

void App::applyDefaultBanlist(std::string_view listText) {
    if (!canReachNode(*this)) return;
    std::vector<std::string> entries = services::parseBanList(listText);
    if (entries.empty()) return;
    rpc::RPCClient* client = rpcClient.get();
    rpcWorker->post([client, entries = std::move(entries)]() -> rpc::RPCWorker::MainThreadCallback {
        rpc::ScopedCallSource source("Startup / Default banlist");
        int applied = 0;
        for (const std::string& entry : entries) {
            try {
                client->call("setban", json::array({entry, "add", services::kDefaultBanSeconds}));
                ++applied;
            } catch (...) {
                // Already banned or not an address: the next entry follows.
            }
        }
        return [applied] {
            if (applied > 0) QLOG("[Banlist] Applied %d default bans", applied);
        };
    });
}

}  // namespace quorvex
