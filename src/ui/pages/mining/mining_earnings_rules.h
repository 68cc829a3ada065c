#pragma once
// The mining earnings panel's decisions: the local day bounds, which
// transactions are mining earnings and how they add up, the recent list, the
// daily estimate, the shortened mining address, the ages and the memory bar's
// labels and fills. Pure functions over plain values.
#include <cstdint>
#include <string>
#include <vector>

#include "services/wallet_records.h"

namespace quorvex::ui {

// One entry of the panel's recent list.
struct RecentEarning {
    std::int64_t time = 0;  // seconds since 1970
    double amount = 0.0;    // coins, absolute
    int confirmations = 0;
    bool mature = false;  // above 99 confirmations
    std::string txid;
    bool fromPool = false;
};

namespace earnings_rules {

enum Filter : int { All = 0, Solo = 1, Pool = 2 };
inline constexpr std::size_t kRecentLimit = 4;

// Local midnight of the day that holds now (the daylight-saving flag as for
// now); yesterday starts 86400 s before it.
std::int64_t localMidnight(std::int64_t now);

struct Period {
    int count = 0;
    std::int64_t units = 0;  // summed in whole base units
    double coins() const;
};
struct EarningsSummary {
    Period today, yesterday, allTime;
    std::vector<RecentEarning> recent;  // newest first, at most four
};
// "generate", "immature" and "mined" are solo earnings; a "receive" whose
// memo holds "Mining Pool payout" is a pool one. The recent list takes the
// kind the page shows: pool payouts in pool mode, blocks otherwise.
bool isSoloEarning(const TransactionInfo& tx);
bool isPoolEarning(const TransactionInfo& tx);
EarningsSummary summarizeEarnings(const std::vector<TransactionInfo>& txs, int filter, bool poolMode,
                                  std::int64_t midnight);

// An earning as "+" and its coins with decimals digits after the point; a
// figure that reads zero has no sign ("0.0000").
std::string earnedText(double coins, int decimals);

// Coins a day at the hashrate against the network's; 0 when unknown.
double estimateDailyCoins(double hashrate, double networkHashrate, double blockReward);

// The address mining pays, shown as "Mining Addr": in pool mode the payout
// the miner is given (the typed text unless empty or "x", else the first
// shielded, else the first transparent address); in solo mode the address of
// the newest mined block, else the first transparent address.
std::string paidAddress(bool poolMode, const std::string& payoutText, const std::vector<AddressInfo>& addresses,
                        const std::vector<TransactionInfo>& transactions);

// A long address as its first and last (maxChars - 3) / 2 characters joined
// by "..."; maxChars is never below 8.
std::string shortenAddress(const std::string& address, int maxChars);
// How many characters fit: (width - offset) / the width of "M" (8 when that
// is not positive), at least 8.
int addressCharsFitting(float width, float mWidth);

// The text key of an age and its number ("time_minutes_ago", 5), the
// singular key for one ("time_minutes_ago_one", 1); never below 0.
struct AgeText {
    const char* key;
    std::int64_t value;
};
AgeText ageText(std::int64_t seconds);

// "1.2 GB" from 1024 MB on, else "812 MB".
std::string memoryLeftLabel(double appMB);
// "%.1f / %.0f GB" of used and total; "-- / %.0f GB" without used; empty
// (the caller shows "N/A") without total.
std::string memoryRightLabel(double usedMB, double totalMB);
// The fills as shares of the bar: system = used / total in 0..1 (0 when
// unknown); app = app / total, never beyond the system fill.
struct MemoryFills {
    float system = 0.0f;
    float app = 0.0f;
};
MemoryFills memoryFills(double usedMB, double totalMB, double appMB);

// Where the left label starts: sm inside the bar while the app's fill holds
// the whole label with sm to spare; else sm after the fill, so that the
// fill's rounded end never covers its first figure.
float memoryLeftLabelX(float barLeft, float appFillWidth, float labelWidth, float sm);

}  // namespace earnings_rules
}  // namespace quorvex::ui
