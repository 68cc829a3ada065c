// The fetch and parse routines of the mining and peer jobs. They run on an RPC
// worker and touch nothing but the gateway and the records they build.
#include "services/network_refresh_service.h"

#include "services/json_fields.h"
#include "util/logger.h"
#include "util/utf8_text.h"

#include <exception>
#include <optional>
#include <utility>

namespace quorvex::services {

namespace {

using json = nlohmann::json;

// A member that is present replaces the default; an absent one leaves it.
template <typename T>
void store(T& out, std::optional<T> value) {
    // Moves the value out of the optional, so a present text is not copied a second time.
    if (value) out = std::move(*value);
}

// A text the page draws as a name: without control characters, bounded.
std::optional<std::string> name(const json& entry, const char* key) {
    // An absent or unreadable key stays nullopt, so store leaves the field's default. Only a
    // present text is passed through printableText.
    std::optional<std::string> value = json_fields::text(entry, key);
    if (value) *value = util::printableText(*value);
    return value;
}

// Each field is overwritten only when json_fields yields a value for its key. Missing or mistyped
// members keep PeerInfo's defaults, so one bad member never drops the whole peer.
PeerInfo parsePeer(const json& entry) {
    using namespace json_fields;
    PeerInfo p;
    store(p.id, integer(entry, "id"));
    store(p.addr, name(entry, "addr"));
    store(p.subver, name(entry, "subver"));
    store(p.services, name(entry, "services"));
    store(p.version, integer(entry, "version"));
    store(p.conntime, int64(entry, "conntime"));
    store(p.banscore, integer(entry, "banscore"));
    store(p.pingtime, number(entry, "pingtime"));
    store(p.bytessent, int64(entry, "bytessent"));
    store(p.bytesrecv, int64(entry, "bytesrecv"));
    store(p.startingheight, integer(entry, "startingheight"));
    store(p.synced_headers, integer(entry, "synced_headers"));
    store(p.synced_blocks, integer(entry, "synced_blocks"));
    store(p.inbound, flag(entry, "inbound"));
    store(p.tls_cipher, name(entry, "tls_cipher"));
    store(p.tls_verified, flag(entry, "tls_verified"));
    return p;
}

// Like parsePeer, an absent address or end time keeps BannedPeer's default.
BannedPeer parseBan(const json& entry) {
    BannedPeer b;
    store(b.address, name(entry, "address"));
    store(b.banned_until, json_fields::int64(entry, "banned_until"));
    return b;
}

}  // namespace

// The two calls are independent and optional. A thrown std::exception is logged and leaves its ok
// flag false, so parseMiningInfo ignores that value instead of reading an empty json.
MiningInfoResult NetworkRefreshService::fetchMiningInfo(RefreshRpcGateway& gateway, double nodeMemoryMB,
                                                        bool withMiningInfo, bool withLocalHashrate) {
    json hashrate;
    bool hashrateOk = false;
    if (withLocalHashrate) {
        try {
            hashrate = gateway.call("getlocalsolps", json::array());
            hashrateOk = true;
        } catch (const std::exception& e) {
            QLOG("getLocalHashrate error: %s\n", e.what());
        }
    }
    json info;
    bool infoOk = false;
    if (withMiningInfo) {
        try {
            info = gateway.call("getmininginfo", json::array());
            infoOk = true;
        } catch (const std::exception& e) {
            QLOG("getMiningInfo error: %s\n", e.what());
        }
    }
    return parseMiningInfo(info, infoOk, hashrate, hashrateOk, nodeMemoryMB);
}

// nodeMemoryMB is copied in every case. The hashrate is taken only from a successful call that
// returned a number. Without an object from getmininginfo, the result returns early with
// hasMiningInfo unset.
MiningInfoResult NetworkRefreshService::parseMiningInfo(const json& miningInfo, bool miningInfoOk,
                                                        const json& localHashrate, bool localHashrateOk,
                                                        double nodeMemoryMB) {
    MiningInfoResult r;
    r.nodeMemoryMB = nodeMemoryMB;
    if (localHashrateOk && localHashrate.is_number()) r.localHashrate = localHashrate.get<double>();
    if (!miningInfoOk || !miningInfo.is_object()) return r;
    r.hasMiningInfo = true;
    // These fields take the getters' results directly rather than through store, so an absent
    // member sets the field to whatever the getter returns for it.
    r.generate = json_fields::flag(miningInfo, "generate");
    r.genproclimit = json_fields::integer(miningInfo, "genproclimit");
    r.blocks = json_fields::integer(miningInfo, "blocks");
    r.difficulty = json_fields::number(miningInfo, "difficulty");
    r.networkhashps = json_fields::number(miningInfo, "networkhashps");
    r.chain = json_fields::text(miningInfo, "chain");
    return r;
}

// Each call fails on its own: a failed getpeerinfo still lets the ban list through, and the
// reverse holds too. The failed part becomes an empty array.
PeerRefreshResult NetworkRefreshService::fetchPeerInfo(RefreshRpcGateway& gateway) {
    json peers = json::array();
    try {
        peers = gateway.call("getpeerinfo", json::array());
    } catch (const std::exception& e) {
        QLOG("getPeerInfo error: %s\n", e.what());
        peers = json::array();
    }
    json bans = json::array();
    try {
        bans = gateway.call("listbanned", json::array());
    } catch (const std::exception& e) {
        QLOG("listBanned error: %s\n", e.what());
        bans = json::array();
    }
    return parsePeers(peers, bans);
}

// A reply that is not an array contributes no rows. Every array entry becomes one row, with no
// merging of duplicates.
PeerRefreshResult NetworkRefreshService::parsePeers(const json& peers, const json& bans) {
    PeerRefreshResult r;
    if (peers.is_array()) {
        r.peers.reserve(peers.size());
        for (const json& entry : peers) r.peers.push_back(parsePeer(entry));
    }
    if (bans.is_array()) {
        r.bannedPeers.reserve(bans.size());
        for (const json& entry : bans) r.bannedPeers.push_back(parseBan(entry));
    }
    return r;
}

}  // namespace quorvex::services
