#pragma once
// The catalogue of mining pools: the built-in pool plus the addresses the user
// typed or saved, tolerant matching of pool addresses, and where a pool's
// public statistics are read. Pure functions; any thread may call them.
#include "util/outside_url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::util {

// One pool of the catalogue.
struct KnownPool {
    std::string id;          // results are kept under it; "user:" + address for user pools
    std::string name;        // shown in the pool list
    std::string stratumUrl;  // what the miner is given
    std::string algorithm;   // empty for user pools
    std::string statsUrl;    // https address of the statistics; empty for user pools
    std::int32_t statsFormat = 0;  // 0 coin-keyed object, else pool array
    std::string statsPoolId;       // id inside a pool array; empty: the first pool
    double feePercent = 0.0;       // -1 unknown
    bool official = true;

    bool operator==(const KnownPool&) const = default;
};

// Without leading and trailing space, tab, CR and LF.
std::string trimWhitespace(std::string_view text);

// Splits at the last ':' (no colon: all host, empty port); the host is lower-cased.
void splitHostPort(std::string_view hostPort, std::string& host, std::string& port);

// Any pool address reduced to "host" or "host:port": trimmed, without scheme,
// user part, path, query or fragment; case untouched.
std::string poolHostPort(std::string_view address);

// Same host (case-insensitive, non-empty) and, when both name one, the same port.
bool poolUrlsMatch(std::string_view poolAddress, std::string_view address);

// A catalogue entry for an address the user entered.
KnownPool knownPoolFromUrl(std::string_view address);

// The built-in catalogue, built once; the first match wins everywhere.
const std::vector<KnownPool>& knownPools();

// The first entry whose stratumUrl matches the address; nullptr when none.
const KnownPool* findPoolByUrl(const std::vector<KnownPool>& pools, std::string_view address);
const KnownPool* findKnownPoolByUrl(std::string_view address);

// The algorithm of the built-in pool at that address, else the fallback.
std::string knownPoolAlgorithm(std::string_view address, std::string_view fallback);

// The built-in pools, then each new saved address, then the current one when new.
std::vector<KnownPool> mergeKnownPools(std::string_view currentAddress, const std::vector<std::string>& savedAddresses);

// Where the statistics of a pool known only by its host are read.
struct PoolStatsEndpoint {
    std::string url;  // https address; requests go through util::outsideUrl
    std::int32_t format = 0;
    std::string poolId;
    // Made from the host alone: the address the request connects to is
    // checked too (isRefusedStatsPeer), since a name can resolve anywhere.
    bool derived = false;

    bool operator==(const PoolStatsEndpoint&) const = default;
};

// The catalogue's endpoint for a known host, else "https://<host>/api/stats";
// nullopt for local and private hosts, which are never asked.
std::optional<PoolStatsEndpoint> poolStatsEndpoint(std::string_view host);

// A numeric peer address (IPv4, IPv6, IPv4-mapped IPv6) that a derived
// statistics request must not connect to: loopback, private, link-local or
// unspecified. Text that is no address is refused too.
bool isRefusedStatsPeer(std::string_view ip);

}  // namespace quorvex::util
