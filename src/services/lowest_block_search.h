#pragma once
// Finds, by binary search over the heights, the lowest block whose data the
// node still holds (a pruned node or a bootstrapped chain lacks the early
// ones). Blocking: each probe is "getblockhash" then "getblock".
#include "services/network_refresh_service.h"

namespace quorvex::services {

struct LowestBlockResult {
    bool found = false;
    int lowestHeight = 0;
    bool fromGenesis = false;  // the node holds (nearly) every block

    bool operator==(const LowestBlockResult&) const = default;
};

// tip is the chain height; at 1 or less nothing is searched (not found, from
// genesis). A failed probe or a null block counts as missing.
LowestBlockResult findLowestAvailableBlock(NetworkRefreshService::RefreshRpcGateway& gateway, int tip);

}  // namespace quorvex::services
