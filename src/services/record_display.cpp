/*
 * Turns wallet records into display text and picks source addresses: fixed words for categories
 * and unset times, the shared date formatter for real times, a compact unit count for peer
 * connection ages, and a balance-ordered choice among spendable addresses.
 */
#include "services/record_display.h"

#include "util/time_format.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace quorvex {

std::string transactionCategoryName(const TransactionInfo& tx) {
    if (tx.type == "send") return "Sent";
    if (tx.type == "receive") return "Received";
    if (tx.type == "mined" || tx.type == "generate" || tx.type == "immature") return "Mined";
    return tx.type;
}

std::string formatTimeOrUnknown(const TransactionInfo& tx) {
    if (tx.timestamp == 0) return "Unknown";
    return util::formatDateTime(static_cast<std::time_t>(tx.timestamp), false);
}

std::string formatTimestampOrNever(const BannedPeer& ban) {
    if (ban.banned_until == 0) return "Never";
    return util::formatDateTime(static_cast<std::time_t>(ban.banned_until), false);
}

std::string formatTimeAgo(const PeerInfo& peer) {
    // Reads the wall clock once, then defers to the overload below.
    return formatTimeAgo(peer, static_cast<std::int64_t>(std::time(nullptr)));
}

std::string formatTimeAgo(const PeerInfo& peer, std::int64_t now) {
    if (peer.conntime == 0) return "Unknown";
    const std::int64_t d = now - peer.conntime;
    // Unlike the shared relative time, a clock running behind keeps its sign.
    if (d < 60) return std::to_string(d) + "s";
    // Integer division cuts off the rest: 3599 s reads "59m", 7199 s reads "1h", 90061 s reads
    // "1d".
    if (d < 3600) return std::to_string(d / 60) + "m";
    if (d < 86400) return std::to_string(d / 3600) + "h";
    return std::to_string(d / 86400) + "d";
}

int indexOfLargestSpendableAddress(const std::vector<AddressInfo>& addresses) {
    // Starting at 0 with a strict > means zero, negative and NaN balances never win, and the first
    // of equal maxima stays.
    double best = 0.0;
    int result = -1;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const AddressInfo& a = addresses[i];
        if (a.spendable && a.balance > best) {
            best = a.balance;
            result = static_cast<int>(i);
        }
    }
    return result;
}

std::vector<std::size_t> sortedSpendableAddressIndices(const std::vector<AddressInfo>& addresses,
                                                       bool positiveOnly) {
    std::vector<std::size_t> indices;
    indices.reserve(addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const AddressInfo& a = addresses[i];
        if (!a.spendable) continue;
        // !(balance > 0.0) also drops NaN, so with positiveOnly no NaN reaches the sort.
        if (positiveOnly && !(a.balance > 0.0)) continue;
        indices.push_back(i);
    }
    // A balance that is not a number sorts last: std::sort needs a strict order.
    auto key = [&](std::size_t i) {
        const double b = addresses[i].balance;
        return std::isnan(b) ? -std::numeric_limits<double>::infinity() : b;
    };
    // Descending by key: balances 2, NaN and 5 give the index of 5, then that of 2, then the NaN
    // one.
    std::sort(indices.begin(), indices.end(), [&](std::size_t l, std::size_t r) { return key(l) > key(r); });
    return indices;
}

}  // namespace quorvex
