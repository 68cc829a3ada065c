#pragma once
// How every page shows a record of the wallet picture: the category word of a
// transaction, dates, a peer's connection age, and which spendable address to
// offer first as the source of funds. Pure: nothing here changes a record.
#include "services/wallet_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {

// "Sent", "Received", "Mined" (also for "generate" and "immature"), else the
// type text itself. Not translated.
std::string transactionCategoryName(const TransactionInfo& tx);

// Date and time without seconds in the chosen clock style; a time of 0 reads
// "Unknown" / "Never".
std::string formatTimeOrUnknown(const TransactionInfo& tx);
std::string formatTimestampOrNever(const BannedPeer& ban);

// Age of the peer's connection as "59s", "1m", "23h", "10d"; a connection time
// in the future stays negative ("-3s"). A connection time of 0 reads "Unknown".
std::string formatTimeAgo(const PeerInfo& peer);
std::string formatTimeAgo(const PeerInfo& peer, std::int64_t now);

// The spendable address with the largest positive balance; the first of equal
// ones wins. -1 when no spendable address holds funds.
int indexOfLargestSpendableAddress(const std::vector<AddressInfo>& addresses);

// Indices of the spendable addresses (with positiveOnly, only those holding
// funds), largest balance first; equal balances come in no set order.
std::vector<std::size_t> sortedSpendableAddressIndices(const std::vector<AddressInfo>& addresses,
                                                       bool positiveOnly);

}  // namespace quorvex
