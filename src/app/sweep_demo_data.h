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
// 64 lower-case hexadecimal digits, fixed per word.
std::string txid(const char* word);
std::string exchangeDeposit();  // "t1Demo…", 36: a contact's, not the wallet's

// The one demonstration wallet every surface reads: its balances, its
// addresses with theirs, and a history whose confirmed entries add up to
// them (the pending receive is the unconfirmed balance; the mined entries
// are the mining address's balance).
inline constexpr double kShielded = 12.5;
inline constexpr double kTransparent = 3.25;
inline constexpr double kPending = 0.5;
struct DemoAddress {
    std::string address;
    bool shielded = false;
    double balance = 0.0;
};
std::vector<DemoAddress> addresses();
std::vector<TransactionInfo> history();
// The address book: the first is the one the contact editor shows; none is
// an address of the wallet.
struct DemoContact {
    const char* label;
    std::string address;
    const char* notes;
    const char* avatar;
};
std::vector<DemoContact> contacts();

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
// getblock's answer for the tip at height: the explorer's demonstration
// block of that height.
nlohmann::json tipBlock(int height);

// The texts of the warm-up overlay and of the migration's failure screen.
const char* warmupStatusText();
const char* warmupDetailText();
const char* migrationErrorText();

// What a seed-phrase surface shows: any text that is not the demonstration
// phrase is wiped and replaced by it, so a real phrase never reaches an image.
void showDemoSeedPhrase(std::string& text);

}  // namespace quorvex::sweep_demo
