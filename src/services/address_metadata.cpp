/*
 * Derives values from the per-address metadata map: the next sort order, the set of mining
 * addresses, and the retyping of receive and mined rows to match that set.
 */
#include "services/address_metadata.h"

#include <algorithm>
#include <limits>

namespace quorvex::services {

int nextAddressSortOrder(const AddressMetaMap& meta) {
    int largest = -1;
    // Starting at -1 makes an empty map give 0. Orders {0, 3} give 4.
    for (const auto& [address, entry] : meta) largest = std::max(largest, entry.order);
    // An order read from a hand-edited file may sit at the top of the range.
    return largest == std::numeric_limits<int>::max() ? largest : largest + 1;
}

std::set<std::string> miningAddresses(const AddressMetaMap& meta) {
    std::set<std::string> out;
    for (const auto& [address, entry] : meta) {
        if (entry.mining) out.insert(address);
    }
    return out;
}

bool reclassifyMiningRewards(std::vector<TransactionInfo>& transactions, const std::set<std::string>& mining) {
    bool changed = false;
    for (TransactionInfo& tx : transactions) {
        if (tx.address.empty()) continue;
        // Sends and any other types keep their type whatever their address.
        if (tx.type != "receive" && tx.type != "mined") continue;
        const char* wanted = mining.count(tx.address) ? "mined" : "receive";
        if (tx.type != wanted) {
            tx.type = wanted;
            changed = true;
        }
    }
    return changed;
}

}  // namespace quorvex::services
