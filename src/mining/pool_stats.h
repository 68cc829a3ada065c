#pragma once
// The public statistics of mining pools (total hash rate and fee): the two
// answer formats, the weighted pool choice that uses them, and the service
// that fetches them on a thread of its own for the user interface.
#include "mining/known_pools.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::util {

struct PoolStats {
    std::string poolId;  // the KnownPool::id it belongs to
    double hashrate = 0.0;  // H/s; 0 when not known
    bool hashrateKnown = false;
    double feePercent = -1.0;  // 0..100 when read, else -1

    bool operator==(const PoolStats&) const = default;
};

struct PoolStatsSnapshot {
    std::map<std::string, PoolStats> stats;  // by pool id
    bool hasData = false;
};

// Largest statistics answer read; a longer one counts as no answer.
inline constexpr std::size_t kPoolStatsMaxBytes = 1024 * 1024;

// A pool takes part in the draw only with a known hash rate above 0: a pool
// that reports nothing (or 0) tells nothing about how busy it is.
bool poolWeighable(const PoolStats& s);
// Its weight in the draw: 0 unless weighable, else 1 / (hash rate + 1),
// doubled for the current pool.
double poolWeight(const PoolStats& s, const std::string& currentId);

// The id of the pool to mine on, drawn among the weighable pools with weight
// 1 / (hash rate + 1), small pools strongly preferred and the current one
// twice as likely to stay. No candidate: currentId; one: that one without
// drawing; else two outputs of the generator are used.
std::string pickRandomPool(const std::vector<PoolStats>& stats, const std::string& currentId, std::mt19937& rng);

// A pool's hash rate and fee from a statistics answer in the given format
// (0: coin-keyed object, else pool array). found is false and the result 0
// when the answer holds no such number, or one that is not finite, or a
// negative hash rate; nothing throws.
double readPoolHashrate(std::int32_t format, const std::string& body, const std::string& poolId, bool& found);
double readPoolFee(std::int32_t format, const std::string& body, const std::string& poolId, bool& found);

// How one statistics answer is fetched: a GET with redirects followed, the
// browser-like user agent and every content encoding, no signals.
struct PoolStatsFetch {
    long totalTimeoutMs = 8000;
    long connectTimeoutMs = 5000;
    bool acceptJson = true;           // send "Accept: application/json"
    bool anyStatus = false;           // false: only a 2xx answer counts
    bool refusePrivatePeers = false;  // a derived endpoint (PoolStatsEndpoint::derived)
    const std::atomic<bool>* abort = nullptr;  // when set, the transfer ends
};

// The body of one answer within kPoolStatsMaxBytes, else empty. With
// refusePrivatePeers a connection to a refused address (isRefusedStatsPeer),
// after name resolution or a redirect, ends the transfer before the request
// is sent. Nothing is logged.
std::string fetchPoolStatsBody(const std::string& url, const PoolStatsFetch& how);

// Fetches the statistics of a list of pools, one pass at a time, on its own
// thread; the last completed pass stays readable through snapshot().
class PoolStatsService {
public:
    PoolStatsService() = default;
    ~PoolStatsService();
    PoolStatsService(const PoolStatsService&) = delete;
    PoolStatsService& operator=(const PoolStatsService&) = delete;

    // Starts a pass over a copy of pools unless one is running (then nothing happens).
    void refresh(const std::vector<KnownPool>& pools);
    // The results of the last completed pass, copied under the lock.
    PoolStatsSnapshot snapshot() const;
    // A newer reading of one pool's hash rate (the running miner reads its
    // pool's every 30 s); it stands, with the fee read before, until the next
    // pass replaces it. Not a pass: hasData is left as it is.
    void recordHashrate(const std::string& poolId, double hashrate);
    // Puts a whole snapshot in place (the screenshot sweep shows its own
    // figures and gives the earlier ones back); a pass that ends later still
    // replaces it.
    void replaceSnapshot(PoolStatsSnapshot snapshot);

private:
    mutable std::mutex mutex;
    std::map<std::string, PoolStats> stats;
    bool hasData = false;

public:
    // True while a pass runs; the automatic pool choice waits for it.
    std::atomic<bool> loading{false};

private:
    std::atomic<bool> stopRequested{false};
    std::thread worker;

    // The body of a pass, on the worker.
    void fetchAll(const std::vector<KnownPool>& pools);
};

}  // namespace quorvex::util
