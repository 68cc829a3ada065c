/*
 * Simulates a node's peer list and keeps a ban list that is saved to a JSON file. Peers are built
 * from their index alone, so the same index always gives the same address, port and counters.
 * Banned peers are left out of the count and out of peerInfo. The extra peers are added after them
 * exactly as given. Each public method takes mu_. Every method that reads or changes bans, except
 * clearBanned, first calls expire. The private helpers isBanned, expire and save rely on the
 * caller already holding mu_.
 */
#include "node/network.h"

#include "common/util.h"

#include <arpa/inet.h>

#include <cstring>

namespace quorvex::simnode {

namespace {
// The first eight peers are the network's seed nodes (198.51.100.10 to .17);
// the rest come from another documentation range.
std::string peerIp(int i) {
    if (i < 8) return "198.51.100." + std::to_string(10 + i);
    return "203.0.113." + std::to_string(1 + (i - 8) % 254);
}

// An inbound peer shows the ephemeral port it connected from, an outbound one
// the P2P port it was reached on.
int peerPort(int i, bool inbound, int p2pPort) { return inbound ? 49152 + (i * 7919) % 16000 : p2pPort; }

// True when ip lies inside subnet ("a.b.c.d/n" or an IPv6 form).
bool inSubnet(const std::string& ip, const std::string& subnet) {
    // Expects "base/bits"; keys made by normaliseSubnet always have that form.
    auto slash = subnet.find('/');
    std::string base = subnet.substr(0, slash);
    int bits = std::stoi(subnet.substr(slash + 1));
    unsigned char a[16] = {0}, b[16] = {0};
    int len = 4;
    // The family is decided by ip and the base must parse in the same family, so an IPv4 address
    // never matches an IPv6 subnet, nor the other way round.
    if (inet_pton(AF_INET, ip.c_str(), a) == 1) {
        if (inet_pton(AF_INET, base.c_str(), b) != 1) return false;
    } else {
        len = 16;
        if (inet_pton(AF_INET6, ip.c_str(), a) != 1 || inet_pton(AF_INET6, base.c_str(), b) != 1) return false;
    }
    for (int i = 0; i < len && bits > 0; ++i, bits -= 8) {
        unsigned mask = bits >= 8 ? 0xff : (0xff << (8 - bits)) & 0xff;
        if ((a[i] & mask) != (b[i] & mask)) return false;
    }
    return true;
}
} // namespace

void Network::init(const std::string& banlistPath, int peerCount, int p2pPort) {
    std::lock_guard<std::mutex> lk(mu_);
    path_ = banlistPath;
    peers_ = peerCount;
    p2pPort_ = p2pPort;
    startTime_ = nowSeconds();
    std::string text;
    // A missing or unreadable file simply leaves the ban list empty.
    if (readFile(path_, text)) {
        // Parsing without exceptions turns bad JSON into a discarded value, which fails is_object
        // and is ignored.
        json j = json::parse(text, nullptr, false);
        if (j.is_object()) {
            for (auto& [k, v] : j.items()) {
                if (!v.is_object()) continue;
                // An entry without banned_until gets 0, so the expire call below drops it straight
                // away.
                bans_[k] = {v.value("banned_until", int64_t{0}), v.value("ban_created", int64_t{0}),
                            v.value("ban_reason", std::string("manually added"))};
            }
        }
    }
    // May rewrite the file if any loaded ban has already run out.
    expire();
}

void Network::setPeerCount(int n) {
    std::lock_guard<std::mutex> lk(mu_);
    // Negative counts are clamped, so the peer loops below never see n < 0.
    peers_ = n < 0 ? 0 : n;
}

void Network::setExtraPeers(json peers) {
    std::lock_guard<std::mutex> lk(mu_);
    // Anything other than an array clears the extra peers.
    extraPeers_ = peers.is_array() ? std::move(peers) : json::array();
}

// Runs under the caller's lock on mu_ and checks every ban on each call.
bool Network::isBanned(const std::string& ip) {
    for (auto& [subnet, ban] : bans_)
        if (inSubnet(ip, subnet)) return true;
    return false;
}

int Network::connectionCount() {
    std::lock_guard<std::mutex> lk(mu_);
    expire();
    int n = 0;
    // Only simulated peers are counted; the extra peers from setExtraPeers never add to this
    // number.
    for (int i = 0; i < peers_; ++i)
        if (!isBanned(peerIp(i))) ++n;
    return n;
}

json Network::peerInfo(int chainHeight) {
    std::lock_guard<std::mutex> lk(mu_);
    expire();
    json out = json::array();
    int64_t now = nowSeconds();
    // Ids stay at i + 1 when banned peers are skipped, so ids can have gaps.
    for (int i = 0; i < peers_; ++i) {
        std::string ip = peerIp(i);
        if (isBanned(ip)) continue;
        // Every peer shares the same age, the seconds since init.
        int64_t age = now - startTime_;
        const bool inbound = i % 3 == 2;
        // Traffic grows with age and index. For example, with age 100, peer i=1 reports bytessent
        // 120000 + 100*37*2 = 127400.
        out.push_back({{"id", i + 1},
                       {"addr", ip + ":" + std::to_string(peerPort(i, inbound, p2pPort_))},
                       {"addrlocal", "192.0.2.1:" + std::to_string(p2pPort_)},
                       {"services", "0000000070000005"},
                       {"lastsend", now - 1},
                       {"lastrecv", now - 1},
                       {"bytessent", 120000 + age * 37 * (i + 1)},
                       {"bytesrecv", 480000 + age * 91 * (i + 1)},
                       {"conntime", startTime_ - 60 * (i + 1)},
                       {"timeoffset", 0},
                       {"pingtime", 0.021 + 0.013 * i},
                       {"version", 170010},
                       {"subver", "/Velmora:1.0.4/"},
                       {"inbound", inbound},
                       {"startingheight", chainHeight},
                       {"banscore", 0},
                       {"synced_headers", chainHeight},
                       {"synced_blocks", chainHeight},
                       {"inflight", json::array()},
                       {"whitelisted", false},
                       {"tls_cipher", i % 2 == 0 ? "TLS_AES_256_GCM_SHA384" : ""},
                       {"tls_verified", i % 2 == 0}});
    }
    // Extra peers are added as given, even when their address is banned.
    for (const json& extra : extraPeers_) out.push_back(extra);
    return out;
}

// Static and lock-free. It only checks syntax and does not change the base address.
bool Network::normaliseSubnet(const std::string& in, std::string& out) {
    std::string base = in, bitsText;
    if (auto slash = in.find('/'); slash != std::string::npos) {
        base = in.substr(0, slash);
        bitsText = in.substr(slash + 1);
    }
    unsigned char buf[16];
    int maxBits;
    if (inet_pton(AF_INET, base.c_str(), buf) == 1) maxBits = 32;
    else if (inet_pton(AF_INET6, base.c_str(), buf) == 1) maxBits = 128;
    else return false;
    int bits = maxBits;
    if (!bitsText.empty()) {
        for (char c : bitsText)
            if (c < '0' || c > '9') return false;
        // The length limit runs before stoi, so stoi can never overflow; "0032" is accepted as 32.
        if (bitsText.size() > 3) return false;
        bits = std::stoi(bitsText);
        if (bits > maxBits) return false;
    }
    // The base stays as typed, so different spellings of one address make different keys.
    out = base + "/" + std::to_string(bits);
    return true;
}

int Network::setBan(const std::string& subnet, const std::string& command, int64_t bantime, bool absolute,
                    std::string& message) {
    std::string key;
    // Checked before taking the lock, because normaliseSubnet touches no shared state.
    if (!normaliseSubnet(subnet, key)) {
        message = "Error: Invalid IP/Subnet";
        return -30;
    }
    std::lock_guard<std::mutex> lk(mu_);
    expire();
    if (command == "add") {
        if (bans_.count(key)) {
            message = "Error: IP/Subnet already banned";
            return -23;
        }
        int64_t now = nowSeconds();
        // A relative bantime of 0 or less means 86400 seconds: at now=1000 that gives 87400. An
        // absolute time in the past is dropped by the next expire.
        int64_t until = absolute ? bantime : now + (bantime > 0 ? bantime : 86400);
        bans_[key] = {until, now, "manually added"};
    } else {
        if (!bans_.erase(key)) {
            message = "Error: Unban failed";
            return -30;
        }
    }
    save();
    return 0;
}

json Network::listBanned() {
    std::lock_guard<std::mutex> lk(mu_);
    expire();
    json out = json::array();
    // Output follows std::map key order, which is plain string order of the subnet text.
    for (auto& [k, b] : bans_)
        out.push_back({{"address", k}, {"banned_until", b.bannedUntil}, {"ban_created", b.created},
                       {"ban_reason", b.reason}});
    return out;
}

void Network::clearBanned() {
    std::lock_guard<std::mutex> lk(mu_);
    // Saves an empty object, so the file records that the list is empty.
    bans_.clear();
    save();
}

void Network::expire() {
    int64_t now = nowSeconds();
    bool changed = false;
    for (auto it = bans_.begin(); it != bans_.end();) {
        // A ban ends when now reaches bannedUntil, not one second later.
        if (it->second.bannedUntil <= now) {
            it = bans_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // Writes only when something was removed, so calls that expire nothing leave the file alone.
    if (changed) save();
}

void Network::save() {
    json j = json::object();
    for (auto& [k, b] : bans_)
        j[k] = {{"banned_until", b.bannedUntil}, {"ban_created", b.created}, {"ban_reason", b.reason}};
    // One-space indentation and mode 0600.
    writeFileAtomic(path_, j.dump(1), 0600);
}

} // namespace quorvex::simnode
