#pragma once
// The fixed, offline demonstration values of a full screenshot sweep:
// addresses, ids and texts of the real form (never real chain data), the price history and the portfolio.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/wallet_records.h"
#include "util/settings.h"

namespace quorvex::sweep_demo {

// A fixed address per word: "zs1" and 75 bech32 digits, or "t1" and 33
// base58 digits.
enum class AddressKind { Shielded, Transparent };
std::string address(AddressKind kind, const char* word);

std::string seedWalletAddress();
std::string transferDestination();
std::string primaryShielded();
std::string secondaryShielded();
std::string transparentAddress();
std::string secondTransparent();
std::string peerAddress();
std::string coldSavingsAddress();
// 64 lower-case hexadecimal digits.
const char* demoHash();
// 24 lower-case words, 166 characters; shown only in the seed dialogs.
const char* seedPhrase();
// 64 lower-case hexadecimal digits, fixed per word.
std::string txid(const char* word);
std::string exchangeDeposit();  // a contact's, not the wallet's

// The one demonstration wallet every surface reads: its balances, its
// addresses with theirs, and a history whose confirmed entries add up to
// them (the pending receive is the unconfirmed balance; the mined entries
// are the mining address's balance).
inline constexpr int kTipHeight = 3124322;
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

// The mining pictures' machine: 16 GB with room for the node and the miner
// (total, used and this program's own memory, in MB), on every surface
// that shows the mining page; and the built-in pool's rate, a few hundred
// miners like this one.
inline constexpr double kMachineMemoryMB = 16384.0;
inline constexpr double kMachineUsedMB = 7420.0;
inline constexpr double kWalletMemoryMB = 214.0;
inline constexpr double kPoolHashrate = 486200.0;

// The price and its change over the last day, in percent.
inline constexpr double kPrice = 0.013362;
inline constexpr double kChange24h = 5.24;
// 48 points, the first 0.0125.
std::vector<double> priceHistory();
// Volume, capitalisation, exchange candles (288 of five minutes, 60 daily)
// and the price service's day and year series, ending at now on the
// demonstration price; the last day rises by kChange24h and the year rises.
void fillMarket(MarketInfo& market, std::int64_t now);
std::vector<Settings::PortfolioEntry> portfolio();

// The network page's node: three peers of the seed range (two with TLS, the
// third inbound) and two bans that end in the coming days.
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
