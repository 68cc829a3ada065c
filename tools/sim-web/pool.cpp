// The built-in mining pool's public statistics. Tests steer the other
// answers a pool server may give (the pool-array format, errors, a huge or a
// stalled answer) through /_sim/route.
#include "routes.h"

#include <nlohmann/json.hpp>

namespace quorvex::simweb {

namespace {

using ojson = nlohmann::ordered_json;

constexpr double kPoolHashrate = 3250000.0;  // H/s
constexpr double kPoolFeePercent = 1.0;
constexpr int kPoolMiners = 42;

std::optional<Answer> quorvexPool(const HostRequest& req) {
    if (req.method != "GET" && req.method != "HEAD") return std::nullopt;
    if (req.path != "/api/stats") return std::nullopt;
    const ojson doc = {{"pools",
                        {{"quorvex",
                          {{"hashrate", kPoolHashrate}, {"poolFee", kPoolFeePercent}, {"miners", kPoolMiners}}}}}};
    return Answer{200, doc.dump(), "application/json"};
}

}  // namespace

void addPoolHosts(HostTable& hosts) { hosts["pool.quorvex.example"] = quorvexPool; }

}  // namespace quorvex::simweb
