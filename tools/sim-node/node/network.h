#pragma once
// Simulated peers and the ban list (kept in banlist.dat).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace quorvex::simnode {

using json = nlohmann::ordered_json; // answers keep the order a real node writes

struct Ban {
    int64_t bannedUntil = 0;
    int64_t created = 0;
    std::string reason = "manually added";
};

class Network {
public:
    void init(const std::string& banlistPath, int peerCount, int p2pPort);
    void setPeerCount(int n);
    // Peer objects listed as given after the simulated ones (an empty array: none).
    void setExtraPeers(json peers);
    int connectionCount();
    json peerInfo(int chainHeight);

    // Normalises "1.2.3.4" to "1.2.3.4/32" and "::1" to "::1/128"; false when not an IP or subnet.
    static bool normaliseSubnet(const std::string& in, std::string& out);
    // Returns 0 on success or an RPC error code with message.
    int setBan(const std::string& subnet, const std::string& command, int64_t bantime, bool absolute,
               std::string& message);
    json listBanned();
    void clearBanned();

private:
    void save();
    void expire();
    bool isBanned(const std::string& ip);
    std::mutex mu_;
    std::string path_;
    int peers_ = 0;
    json extraPeers_ = json::array();
    int p2pPort_ = 0;
    int64_t startTime_ = 0;
    std::map<std::string, Ban> bans_;
};

} // namespace quorvex::simnode
