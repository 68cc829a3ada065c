/*
 * Reads pool statistics answers in two JSON layouts, draws a pool weighted towards small ones, and
 * runs the fetching on a worker thread. A pass goes from refresh to the worker thread to fetchAll.
 * fetchAll fetches each body through fetchPoolStatsBody, parses it once, takes hash rate and fee
 * through readField, and then swaps the whole result map in under the mutex. stopRequested is
 * shared by the destructor, fetchAll's loop and the transfer's progress callback, so destruction
 * cuts a running pass short before joining. loading keeps passes from overlapping.
 */
#include "mining/pool_stats.h"

#include "util/bounded_json.h"
#include "util/http.h"
#include "util/outside_url.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <utility>

namespace quorvex::util {

namespace {

using json = nlohmann::json;

constexpr const char* kUserAgent = "Mozilla/5.0 (compatible; Corvalune)";
constexpr long kTotalTimeoutMs = 8000;
constexpr long kConnectTimeoutMs = 5000;
constexpr const char* kCoinKey = "quorvex";

enum class Field { Hashrate, Fee };

// A missing key or a non-number, such as a quoted "12", yields nothing, so figures sent as text
// are ignored.
std::optional<double> numberIn(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// {"pools":{"<coin>":{"hashrate":n,"poolFee":n},...}}: the coin's own entry,
// else the first entry in key order that carries the number.
std::optional<double> readCoinKeyed(const json& doc, Field field) {
    const char* key = field == Field::Hashrate ? "hashrate" : "poolFee";
    const auto pools = doc.find("pools");
    if (pools == doc.end() || !pools->is_object()) return std::nullopt;
    // The coin's entry wins when it carries the number. Otherwise the loop takes the first object
    // entry holding it, which with nlohmann's sorted object keys is the alphabetically first coin.
    const auto coin = pools->find(kCoinKey);
    if (coin != pools->end() && coin->is_object()) {
        if (auto v = numberIn(*coin, key)) return v;
    }
    for (const auto& entry : *pools) {
        if (!entry.is_object()) continue;
        if (auto v = numberIn(entry, key)) return v;
    }
    return std::nullopt;
}

// {"pools":[{"id":..,"poolStats":{"poolHashrate":n},"poolFeePercent":n},...]}:
// the pool with that id (an empty id: the first pool object). An id that is
// not text, met before the match, spoils the answer.
std::optional<double> readPoolArray(const json& doc, const std::string& poolId, Field field) {
    const auto pools = doc.find("pools");
    if (pools == doc.end() || !pools->is_array()) return std::nullopt;
    const json* pool = nullptr;
    for (const auto& entry : *pools) {
        if (!entry.is_object()) continue;
        // With an empty id the first object is taken at once, without looking at its id.
        if (poolId.empty()) {
            pool = &entry;
            break;
        }
        const auto id = entry.find("id");
        // For example, with poolId "b", entries {"id":"a"} then {"id":5} give nothing, even if
        // {"id":"b"} follows.
        if (id != entry.end() && !id->is_string()) return std::nullopt;
        if (id != entry.end() && id->get_ref<const std::string&>() == poolId) {
            pool = &entry;
            break;
        }
    }
    if (!pool) return std::nullopt;
    // The fee sits on the pool object itself, while the hash rate is one level down in poolStats.
    if (field == Field::Fee) return numberIn(*pool, "poolFeePercent");
    const auto inner = pool->find("poolStats");
    if (inner == pool->end() || !inner->is_object()) return std::nullopt;
    return numberIn(*inner, "poolHashrate");
}

// The figure the answer gives, when it is one: a non-finite number, or a
// negative hash rate, is no figure at all (the pool counts as unknown).
std::optional<double> readField(std::int32_t format, const json& doc, const std::string& poolId, Field field) {
    if (!doc.is_object()) return std::nullopt;
    const std::optional<double> v = format == 0 ? readCoinKeyed(doc, field) : readPoolArray(doc, poolId, field);
    // A number too large for a double, such as 1e400, parses to infinity and is dropped here. A
    // negative fee passes this function; fetchAll applies its own range check.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    if (field == Field::Hashrate && *v < 0.0) return std::nullopt;
    return v;
}

// found is cleared first, so every failure path, including a throw while parsing, leaves it false
// with a result of 0.
double readFromBody(std::int32_t format, const std::string& body, const std::string& poolId, Field field, bool& found) {
    found = false;
    try {
        const json doc = parseJsonBoundedOrDiscarded(body);
        if (const auto v = readField(format, doc, poolId, field)) {
            found = true;
            return *v;
        }
    } catch (...) {
        // An answer that cannot be read is no answer.
    }
    return 0.0;
}

// A nonzero return from libcurl's progress callback aborts the transfer. Setting the flag
// therefore makes curl_easy_perform fail and the fetch return empty.
int abortWhenStopping(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(userdata)->load() ? 1 : 0;
}

// Runs once a connection exists and before the request is sent. A null peer address becomes empty
// text, which isRefusedStatsPeer refuses.
int refusePrivatePeer(void*, char* peerIp, char*, int, int) {
    return isRefusedStatsPeer(peerIp ? peerIp : "") ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

}  // namespace

bool poolWeighable(const PoolStats& s) { return s.hashrateKnown && std::isfinite(s.hashrate) && s.hashrate > 0.0; }

// For example, hash rates 99 and 999 give weights 0.01 and 0.001. If the second pool is current
// its weight becomes 0.002, so the smaller pool is still five times likelier. The +1 keeps every
// weight below 1.
double poolWeight(const PoolStats& s, const std::string& currentId) {
    if (!poolWeighable(s)) return 0.0;
    const double w = 1.0 / (s.hashrate + 1.0);
    return !currentId.empty() && s.poolId == currentId ? 2.0 * w : w;
}

std::string pickRandomPool(const std::vector<PoolStats>& stats, const std::string& currentId, std::mt19937& rng) {
    std::vector<const PoolStats*> candidates;
    for (const PoolStats& s : stats) {
        if (poolWeighable(s)) candidates.push_back(&s);
    }
    // With no weighable pool the current choice stands. A single candidate is returned without
    // using any generator output.
    if (candidates.empty()) return currentId;
    if (candidates.size() == 1) return candidates.front()->poolId;

    std::vector<double> weights;
    double sum = 0.0;
    for (const PoolStats* s : candidates) {
        const double w = poolWeight(*s, currentId);
        weights.push_back(w);
        sum += w;
    }
    // A sum that is not positive, including NaN, skips the draw and takes the first candidate.
    if (!(sum > 0.0)) return candidates.front()->poolId;

    // Two 32-bit outputs make one 64-bit fraction, x1 + x2·2^32 scaled by 2^-64. The largest pair
    // rounds to exactly 1.0 as a double, hence the clamp to just below 1.
    const double x1 = static_cast<double>(static_cast<std::uint32_t>(rng()));
    const double x2 = static_cast<double>(static_cast<std::uint32_t>(rng()));
    double u = (x1 + x2 * 4294967296.0) * 0x1p-64;
    if (u >= 1.0) u = 0.9999999999999999;
    // Continuing the example with a sum of 0.012: u of 0.5 gives a target of 0.006. The first
    // candidate's running total of 0.01 already reaches it, so the 99 H/s pool is picked. The
    // final return covers rounding that leaves the target just above the last running sum.
    const double target = sum * u;

    double running = 0.0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        running += weights[i];
        if (running >= target) return candidates[i]->poolId;
    }
    return candidates.back()->poolId;
}

double readPoolHashrate(std::int32_t format, const std::string& body, const std::string& poolId, bool& found) {
    return readFromBody(format, body, poolId, Field::Hashrate, found);
}

double readPoolFee(std::int32_t format, const std::string& body, const std::string& poolId, bool& found) {
    return readFromBody(format, body, poolId, Field::Fee, found);
}

// The handle and header list are released before returning. An empty string stands for every
// failure (no handle, transport error, abort, oversized body, non-2xx status) as well as for a
// genuinely empty answer.
std::string fetchPoolStatsBody(const std::string& url, const PoolStatsFetch& how) {
    CURL* curl = curl_easy_init();
    if (!curl) return {};
    const std::string target = outsideUrl(url);
    HttpCappedBody sink;
    sink.limit = kPoolStatsMaxBytes;
    curl_slist* headers = how.acceptJson ? curl_slist_append(nullptr, "Accept: application/json") : nullptr;
    httpPrepareHandle(curl, target);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // every encoding the library knows
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, how.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, how.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, httpWriteCapped);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (how.abort) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenStopping);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, how.abort);
    }
    // The local stand-in (tests) is loopback by design; every other derived
    // request is checked where it actually connects.
    if (how.refusePrivatePeers && target == url) curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, refusePrivatePeer);

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // The status is read before cleanup, since the handle is gone afterwards.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK || sink.overflow) return {};
    if (!how.anyStatus && (status < 200 || status > 299)) return {};
    return std::move(sink.body);
}

PoolStatsService::~PoolStatsService() {
    // Setting the flag first makes fetchAll stop between pools and the progress callback abort the
    // transfer in flight, so the join does not wait for the rest of the pass.
    stopRequested = true;
    if (worker.joinable()) worker.join();
}

void PoolStatsService::refresh(const std::vector<KnownPool>& pools) {
    // exchange sets loading and returns the old value, so of two callers only the one that saw
    // false starts a pass.
    if (loading.exchange(true)) return;
    if (worker.joinable()) worker.join();  // the last pass has ended: loading was clear
    try {
        // pools is captured by value, so the caller's vector may change or go away while the pass
        // runs. loading is cleared only after fetchAll has installed its results, so a caller that
        // sees it false reads the new snapshot.
        worker = std::thread([this, pools] {
            try {
                fetchAll(pools);
            } catch (...) {
                // Out of memory mid-pass: the old results stay.
            }
            loading = false;
        });
    } catch (...) {
        loading = false;  // no thread to be had: the caller asks again later
    }
}

PoolStatsSnapshot PoolStatsService::snapshot() const {
    std::lock_guard<std::mutex> guard(mutex);
    return PoolStatsSnapshot{stats, hasData};
}

void PoolStatsService::recordHashrate(const std::string& poolId, double hashrate) {
    // An empty id, or a non-finite or negative rate, is dropped. An id not yet present gets a
    // fresh record with fee -1.
    if (poolId.empty() || !std::isfinite(hashrate) || hashrate < 0.0) return;
    std::lock_guard<std::mutex> guard(mutex);
    PoolStats& s = stats[poolId];
    s.poolId = poolId;
    s.hashrate = hashrate;
    s.hashrateKnown = true;
}

void PoolStatsService::replaceSnapshot(PoolStatsSnapshot snapshot) {
    std::lock_guard<std::mutex> guard(mutex);
    stats = std::move(snapshot.stats);
    hasData = snapshot.hasData;
}

// Each pool gets a record under its id. A pool without a statistics address stays unknown and no
// request is made for it. The whole map is replaced, so figures from recordHashrate or
// replaceSnapshot are overwritten, and hasData becomes true even when every fetch failed. A stop
// breaks the loop, but the results gathered so far are still installed.
void PoolStatsService::fetchAll(const std::vector<KnownPool>& pools) {
    std::map<std::string, PoolStats> results;
    for (const KnownPool& pool : pools) {
        if (stopRequested) break;
        PoolStats s;
        s.poolId = pool.id;
        PoolStatsFetch how;
        how.abort = &stopRequested;
        const std::string body = pool.statsUrl.empty() ? std::string() : fetchPoolStatsBody(pool.statsUrl, how);
        if (!body.empty()) {
            try {
                const json doc = parseJsonBoundedOrDiscarded(body);
                if (const auto rate = readField(pool.statsFormat, doc, pool.statsPoolId, Field::Hashrate)) {
                    s.hashrateKnown = true;
                    s.hashrate = *rate;
                }
                const auto fee = readField(pool.statsFormat, doc, pool.statsPoolId, Field::Fee);
                // A fee outside 0..100 is discarded, and the record keeps -1.
                if (fee && *fee >= 0.0 && *fee <= 100.0) s.feePercent = *fee;
            } catch (...) {
                // Out of memory on a huge answer: this pool stays unknown.
            }
        }
        results[pool.id] = s;
    }
    std::lock_guard<std::mutex> guard(mutex);
    stats = std::move(results);
    hasData = true;
}

}  // namespace quorvex::util
