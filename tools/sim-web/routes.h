#pragma once
// What one stand-in host sees of a request and what it answers.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace quorvex::simweb {

struct HostRequest {
    std::string method;  // "GET", "HEAD", "POST", ...
    std::string host;    // leading path segment, e.g. "api.coingecko.com"
    std::string path;    // the rest, beginning with "/"
    std::multimap<std::string, std::string> query;  // decoded query parameters
    std::string body;
    std::int64_t now = 0;  // the stand-in's clock, Unix seconds
    std::string base;      // "http://" + the Host header: this server as the client reached it

    // First value of a query parameter, or fallback.
    std::string param(const std::string& key, const std::string& fallback = {}) const {
        auto it = query.find(key);
        return it == query.end() ? fallback : it->second;
    }
    bool has(const std::string& key) const { return query.count(key) > 0; }
};

struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::uint64_t rate = 0;  // bytes per second the body trickles at; 0: full speed
};

// A host's answers; nullopt when it has no route for the request (404).
using HostHandler = std::function<std::optional<Answer>(const HostRequest&)>;

// Registers a host's handler under its name.
using HostTable = std::map<std::string, HostHandler>;

// The market-price service and the two exchanges' candle interfaces.
void addMarketHosts(HostTable& hosts);

// The built-in mining pool's statistics.
void addPoolHosts(HostTable& hosts);

class ReleaseService;
// The release server of the node and the miner (releases.h).
void addReleaseHosts(HostTable& hosts, ReleaseService& releases);

}  // namespace quorvex::simweb
