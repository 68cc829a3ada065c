#pragma once
// The stratum rules of quorvex-sim-pool, apart from the sockets: one Pool
// answers one JSON request line at a time. Everything is deterministic: jobs,
// sessions and rejections follow counters only.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace quorvex::simpool {

using json = nlohmann::json;

struct PoolOptions {
    std::string algo = "cn-pico";
    std::uint64_t diff = 1000;
    std::uint64_t rejectEvery = 0;  // 0: no share is rejected for its number
};

struct PoolStats {
    std::uint64_t logins = 0;
    std::uint64_t accepted = 0;
    std::uint64_t rejected = 0;
};

class Pool {
public:
    explicit Pool(PoolOptions options);

    // The answer to one request line, without a newline; empty for a
    // notification that wants none. A line that is not a JSON object is
    // answered with an error and id null.
    std::string handleLine(const std::string& line);

    const PoolStats& stats() const { return stats_; }

    // The 32-bit share target of a difficulty as 8 hex digits (little endian).
    static std::string targetHex(std::uint64_t diff);

private:
    json newJob(const std::string& session);
    json handle(const std::string& method, const json& params);
    json submit(const json& params);

    PoolOptions options_;
    PoolStats stats_;
    std::uint64_t nextSession_ = 1;
    std::uint64_t nextJob_ = 1;
    std::uint64_t submits_ = 0;  // shares that reached the rejection count
    std::set<std::string> sessions_;
    std::map<std::string, std::string> jobOwner_;           // job id -> session
    std::map<std::string, std::set<std::string>> nonces_;   // job id -> nonces seen
};

}  // namespace quorvex::simpool
