#pragma once
// Decisions over the user's per-address metadata (Settings::address_meta)
// that the App's address operations and the transaction list share.
#include "services/wallet_records.h"
#include "util/settings.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvex::services {

using AddressMetaMap = std::map<std::string, Settings::AddressMeta>;

// One past the largest order of all entries; 0 when none has an order.
int nextAddressSortOrder(const AddressMetaMap& meta);

// The addresses whose entry carries the mining flag.
std::set<std::string> miningAddresses(const AddressMetaMap& meta);

// Payments to a mining address read "mined", all others "receive". Only rows
// with an address and one of those two types are touched; returns whether a
// row changed.
bool reclassifyMiningRewards(std::vector<TransactionInfo>& transactions, const std::set<std::string>& mining);

}  // namespace quorvex::services
