#pragma once
// The fixed, offline demonstration values of a full screenshot sweep:
// placeholder addresses, ids and texts whose form is fixed (never real chain
// data), the price history and the portfolio.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/wallet_records.h"
#include "util/settings.h"

namespace quorvex::sweep_demo {

// prefix padded with '0' to length characters.
std::string padded(const std::string& prefix, std::size_t length);

std::string seedWalletAddress();    // "zs1demo…", 75 characters
std::string transferDestination();  // "t1Demo…", 36
std::string primaryShielded();      // "zs1demo…", 66
std::string secondaryShielded();    // "zs1demo…", 66
std::string transparentAddress();   // "t1Demo…", 39
std::string secondTransparent();    // "t1Demo…", 39
std::string peerAddress();          // "zs1demo…", 64
std::string coldSavingsAddress();   // "zs1sweepdemo…", 70
// 64 lower-case hexadecimal digits.
const char* demoHash();
// 24 lower-case words, 166 characters; shown only in the seed dialogs.
const char* seedPhrase();
// The three padded transaction ids ("a1b2c3d4e5f6", "c0ffee", "deadbeef").
std::string txid(const char* word);

// 48 points, the first 0.0125.
std::vector<double> priceHistory();
// Volume, capitalisation, exchange candles (288 of five minutes, 60 daily)
// and the price service's day and year series, ending at now on the
// demonstration price.
void fillMarket(MarketInfo& market, std::int64_t now);
std::vector<Settings::PortfolioEntry> portfolio();

// The network page's node: three peers of the seed range (two with TLS, the
// third inbound) and two bans ending at fixed times.
std::vector<PeerInfo> peers(int height);
std::vector<BannedPeer> bans();
// getblock's answer for the tip at height: the demonstration hash, two
// transactions, no next block.
nlohmann::json tipBlock(int height);

// The texts of the warm-up overlay and of the migration's failure screen.
const char* warmupStatusText();
const char* warmupDetailText();
const char* migrationErrorText();

// What a seed-phrase surface shows: any text that is not the demonstration
// phrase is wiped and replaced by it, so a real phrase never reaches an image.
void showDemoSeedPhrase(std::string& text);

}  // namespace quorvex::sweep_demo
