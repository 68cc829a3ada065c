/*
 * Finds the lowest height whose block the node still serves, by binary search that assumes every
 * height above an available one is available too. Each probe is a pair of blocking RPC calls, and
 * any thrown error counts as missing.
 */
#include "services/lowest_block_search.h"

#include <exception>

namespace quorvex::services {

namespace {

bool blockAvailable(NetworkRefreshService::RefreshRpcGateway& gateway, int height) {
    try {
        const nlohmann::json hash = gateway.call("getblockhash", nlohmann::json::array({height}));
        return !gateway.call("getblock", nlohmann::json::array({hash})).is_null();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

LowestBlockResult findLowestAvailableBlock(NetworkRefreshService::RefreshRpcGateway& gateway, int tip) {
    LowestBlockResult result;
    if (tip <= 1) {
        result.fromGenesis = true;
        return result;
    }
    // Only heights 0 to tip-1 are probed; if none of them answers, lo climbs to tip.
    int lo = 0;
    int hi = tip;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (blockAvailable(gateway, mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    result.found = true;
    result.lowestHeight = lo;
    result.fromGenesis = lo < 2;
    return result;
}

}  // namespace quorvex::services
