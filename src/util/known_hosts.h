#pragma once
// The outside hosts the program knows by name, kept in one place so that the
// settings defaults, the light-wallet server list, mining and the market page
// never disagree about them. Requests to them build their addresses through
// util::outsideUrl (outside_url.h), which tests point at tools/sim-web.
#include <array>
#include <cstddef>
#include <string_view>

namespace quorvex::util::hosts {

// Block explorer whose transaction and address pages the browser opens.
inline constexpr std::string_view kExplorerHost = "explorer.quorvex.example";
inline constexpr std::string_view kExplorerTxUrl = "https://explorer.quorvex.example/tx/";
inline constexpr std::string_view kExplorerAddressUrl = "https://explorer.quorvex.example/address/";

// The project's website and code host; the program's repository and its
// issue tracker live under the code host.
inline constexpr std::string_view kWebsiteUrl = "https://www.quorvex.example";
inline constexpr std::string_view kCodeHostUrl = "https://code.quorvex.example";
inline constexpr std::string_view kSourceRepoUrl = "https://code.quorvex.example/quorvex/Corvalune";
inline constexpr std::string_view kIssueTrackerUrl = "https://code.quorvex.example/quorvex/Corvalune/issues";
inline constexpr std::string_view kExplorerRootUrl = "https://explorer.quorvex.example/";

// Mining pool: the bare host and the default pool address (host:port).
inline constexpr std::string_view kPoolHost = "pool.quorvex.example";
inline constexpr std::string_view kPoolPort = "3433";
inline constexpr std::string_view kPoolUrl = "pool.quorvex.example:3433";

// The market-price service (CoinGecko's public v3 interface) and the coin's id there.
inline constexpr std::string_view kMarketPriceHost = "api.coingecko.com";
inline constexpr std::string_view kMarketPriceBase = "https://api.coingecko.com/api/v3";
inline constexpr std::string_view kMarketCoinId = "quorvex-2";

// The exchange listed first on the market page; its display name is also the
// default of the `selected_exchange` setting.
inline constexpr std::string_view kFirstExchangeName = "Tradeport";
inline constexpr std::string_view kFirstExchangeId = "tradeport";
inline constexpr std::string_view kFirstExchangeSite = "https://tradeport.quorvex.example";
inline constexpr std::string_view kFirstExchangeApiHost = "api.tradeport.quorvex.example";

// The second exchange with a known candle interface.
inline constexpr std::string_view kOurBitName = "OurBit";
inline constexpr std::string_view kOurBitId = "ourbit";
inline constexpr std::string_view kOurBitSite = "https://ourbit.quorvex.example";
inline constexpr std::string_view kOurBitApiHost = "api.ourbit.quorvex.example";

// Chain bootstrap archive, on its host and on the mirror; the domain is the
// host without its first label, shown while connecting.
inline constexpr std::string_view kBootstrapHost = "bootstrap.quorvex.example";
inline constexpr std::string_view kBootstrapMirrorHost = "mirror.quorvex.example";
inline constexpr std::string_view kBootstrapDomain = "quorvex.example";
inline constexpr std::string_view kBootstrapUrl = "https://bootstrap.quorvex.example/QUORVEX.zip";
inline constexpr std::string_view kBootstrapMirrorUrl = "https://mirror.quorvex.example/QUORVEX.zip";

// The release server of the node and the miner (a Gitea-style JSON interface).
inline constexpr std::string_view kReleaseHost = "releases.quorvex.example";

// Light-wallet server host; its seven siblings number the first label 1 to 7.
inline constexpr std::string_view kLiteServerHost = "lite.quorvex.example";

struct BuiltinLiteServer {
    std::string_view url;
    std::string_view label;
};

// The built-in light-wallet servers, in the order they are offered.
inline constexpr std::array<BuiltinLiteServer, 8> kBuiltinLiteServers{{
    {"https://lite.quorvex.example", "Quorvex Lite"},
    {"https://lite1.quorvex.example", "Quorvex Lite 1"},
    {"https://lite2.quorvex.example", "Quorvex Lite 2"},
    {"https://lite3.quorvex.example", "Quorvex Lite 3"},
    {"https://lite4.quorvex.example", "Quorvex Lite 4"},
    {"https://lite5.quorvex.example", "Quorvex Lite 5"},
    {"https://lite6.quorvex.example", "Quorvex Lite 6"},
    {"https://lite7.quorvex.example", "Quorvex Lite 7"},
}};

// The network's seed nodes (IPv4, no port); the network page marks a peer
// whose host is one of them. Documentation addresses stand in for them.
inline constexpr std::array<std::string_view, 8> kSeedNodeHosts{{
    "198.51.100.10", "198.51.100.11", "198.51.100.12", "198.51.100.13",
    "198.51.100.14", "198.51.100.15", "198.51.100.16", "198.51.100.17",
}};

} // namespace quorvex::util::hosts
