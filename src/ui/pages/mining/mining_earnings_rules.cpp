/*
 * Helpers for the mining earnings panel that take plain values and return plain values, with no UI
 * state. summarizeEarnings sorts each transaction as solo or pool, applies the filter, and adds
 * matching amounts as whole base units into today, yesterday and all-time periods. The day bounds
 * are measured from the midnight value the caller passes. It also keeps a short recent list in the
 * order the transactions arrive. The remaining functions turn numbers into display values: earned
 * and age texts, the daily estimate, the shortened paying address, and the memory bar's labels,
 * fills and label position.
 */
#include "ui/pages/mining/mining_earnings_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "ui/pages/mining/mining_texts.h"
#include "util/amount_address.h"

namespace quorvex::ui::earnings_rules {

// Works in local broken-down time: zero the clock fields of now's local date, then let mktime turn
// it back into epoch seconds. For example, now at 14:30 local gives that same date at 00:00 local.
// If localtime_r or mktime fails, it falls back to the UTC day start found by modulo 86400.
std::int64_t localMidnight(std::int64_t now) {
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    if (!localtime_r(&t, &local)) return now - (now % 86400);
    const int dst = local.tm_isdst;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = dst;
    const std::time_t midnight = std::mktime(&local);
    return midnight == static_cast<std::time_t>(-1) ? now - (now % 86400) : static_cast<std::int64_t>(midnight);
}

double Period::coins() const { return util::fromBaseUnits(units); }

// Decimals are clamped to 0..8 before formatting. For example, 1.5 with 4 decimals gives "1.5000",
// which has a nonzero digit, so it becomes "+1.5000". A value of 0.00001 prints as "0.0000" and
// gets no sign. A tiny negative prints as "-0.0000", and its minus is removed.
std::string earnedText(double coins, int decimals) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.*f", std::clamp(decimals, 0, 8), coins);
    std::string text = digits;
    if (text.find_first_of("123456789") != std::string::npos) return "+" + text;
    if (!text.empty() && text.front() == '-') text.erase(0, 1);
    return text;
}

bool isSoloEarning(const TransactionInfo& tx) {
    return tx.type == "generate" || tx.type == "immature" || tx.type == "mined";
}

bool isPoolEarning(const TransactionInfo& tx) {
    return tx.type == "receive" && tx.memo.find("Mining Pool payout") != std::string::npos;
}

// The solo check comes first, so a transaction counts as pool only when it is not solo. Amounts
// are summed as integer base units of the absolute value, so the totals do not drift. Any
// timestamp at or after midnight, future ones included, counts as today. Yesterday is the range
// [midnight - 86400, midnight).
EarningsSummary summarizeEarnings(const std::vector<TransactionInfo>& txs, int filter, bool poolMode,
                                  std::int64_t midnight) {
    EarningsSummary out;
    const std::int64_t yesterday = midnight - 86400;
    for (const TransactionInfo& tx : txs) {
        const bool solo = isSoloEarning(tx);
        const bool pool = !solo && isPoolEarning(tx);
        if (!solo && !pool) continue;
        if (solo && filter == Pool) continue;
        if (pool && filter == Solo) continue;
        const std::int64_t units = util::toBaseUnits(std::fabs(tx.amount));
        ++out.allTime.count;
        out.allTime.units += units;
        if (tx.timestamp >= midnight) {
            ++out.today.count;
            out.today.units += units;
        } else if (tx.timestamp >= yesterday) {
            ++out.yesterday.count;
            out.yesterday.units += units;
        }
        // The recent list is filled after the filter, so filter Solo in pool mode leaves it empty.
        // It keeps the first kRecentLimit matches in the order of txs, so it is newest first only
        // when txs is.
        if (pool == poolMode && out.recent.size() < kRecentLimit) {
            RecentEarning e;
            e.time = tx.timestamp;
            e.amount = util::fromBaseUnits(units);
            e.confirmations = tx.confirmations;
            // Mature means 100 or more confirmations.
            e.mature = tx.confirmations > 99;
            e.txid = tx.txid;
            e.fromPool = pool;
            out.recent.push_back(std::move(e));
        }
    }
    return out;
}

// The !(x > 0.0) form also rejects NaN. For example, hashrate 1, network 100 and reward 3 give
// share 0.01 and hoursPerBlock 1 / 0.24 ≈ 4.1667. The estimate is then 24 / 4.1667 * 3 = 17.28.
double estimateDailyCoins(double hashrate, double networkHashrate, double blockReward) {
    if (!(hashrate > 0.0) || !(networkHashrate > 0.0)) return 0.0;
    const double share = hashrate / networkHashrate;
    if (!(share > 0.0) || !std::isfinite(share)) return 0.0;
    const double hoursPerBlock = 1.0 / (share * 24.0);
    if (!(hoursPerBlock > 0.0)) return 0.0;
    const double estimate = 24.0 / hoursPerBlock * blockReward;
    return std::isfinite(estimate) ? estimate : 0.0;
}

std::string paidAddress(bool poolMode, const std::string& payoutText, const std::vector<AddressInfo>& addresses,
                        const std::vector<TransactionInfo>& transactions) {
    // The first transparent address with text is found up front, because both modes may fall back
    // to it. It stays empty when the wallet has none.
    std::string transparent;
    for (const AddressInfo& a : addresses) {
        if (a.type == "transparent" && !a.address.empty()) {
            transparent = a.address;
            break;
        }
    }
    if (poolMode) {
        // Trims spaces, tabs, CR and LF from both ends. When first is found, find_last_not_of is
        // also found, so the substr length is valid.
        const std::size_t first = payoutText.find_first_not_of(" \t\r\n");
        const std::string typed =
            first == std::string::npos ? std::string()
                                       : payoutText.substr(first, payoutText.find_last_not_of(" \t\r\n") - first + 1);
        return resolvePoolWorker(typed, firstShieldedAddress(addresses), transparent);
    }
    // In solo mode the first solo earning in list order that carries an address wins.
    for (const TransactionInfo& tx : transactions) {
        if (isSoloEarning(tx) && !tx.address.empty()) return tx.address;
    }
    return transparent;
}

// The limit is never below 8, and the result is 2 * half + 3 characters, which never exceeds the
// limit. For example, limit 20 gives half 8 and a 19-character result.
std::string shortenAddress(const std::string& address, int maxChars) {
    const int limit = std::max(maxChars, 8);
    if (static_cast<int>(address.size()) <= limit) return address;
    const std::size_t half = static_cast<std::size_t>((limit - 3) / 2);
    return address.substr(0, half) + "..." + address.substr(address.size() - half);
}

// For example, width 400 with an "M" of 10 fits 40 characters. NaN, or any fit of 8 or less,
// returns 8, and large fits are capped at 4096.
int addressCharsFitting(float width, float mWidth) {
    const float unit = mWidth > 0.0f ? mWidth : 8.0f;
    const float fit = width / unit;
    if (!(fit > 8.0f)) return 8;
    return static_cast<int>(std::min(fit, 4096.0f));
}

// For example, 90 s gives minutes 1 and the singular key, 7200 s gives hours 2, and 86400 s gives
// days 1.
AgeText ageText(std::int64_t seconds) {
    // A block stamped a little ahead of this clock is "0 seconds" old; one of
    // a unit has its own text ("1 minute ago").
    seconds = std::max<std::int64_t>(seconds, 0);
    const auto pick = [](std::int64_t n, const char* one, const char* many) { return AgeText{n == 1 ? one : many, n}; };
    if (seconds < 60) return pick(seconds, "time_seconds_ago_one", "time_seconds_ago");
    if (seconds < 3600) return pick(seconds / 60, "time_minutes_ago_one", "time_minutes_ago");
    if (seconds >= 86400) return pick(seconds / 86400, "time_days_ago_one", "time_days_ago");
    return pick(seconds / 3600, "time_hours_ago_one", "time_hours_ago");
}

// For example, 1536 MB gives "1.5 GB" and 812 gives "812 MB".
std::string memoryLeftLabel(double appMB) {
    char text[32];
    if (appMB >= 1024.0)
        std::snprintf(text, sizeof(text), "%.1f GB", appMB / 1024.0);
    else
        std::snprintf(text, sizeof(text), "%.0f MB", appMB);
    return text;
}

std::string memoryRightLabel(double usedMB, double totalMB) {
    // Empty also when the total is NaN.
    if (!(totalMB > 0.0)) return {};
    char text[48];
    if (usedMB > 0.0)
        std::snprintf(text, sizeof(text), "%.1f / %.0f GB", usedMB / 1024.0, totalMB / 1024.0);
    else
        std::snprintf(text, sizeof(text), "-- / %.0f GB", totalMB / 1024.0);
    return text;
}

// For example, used 8192, total 16384 and app 1024 give system 0.5 and app 0.0625. When used is
// unknown, system stays 0, so app is capped to 0 as well.
MemoryFills memoryFills(double usedMB, double totalMB, double appMB) {
    MemoryFills f;
    if (usedMB > 0.0 && totalMB > 0.0) f.system = static_cast<float>(std::clamp(usedMB / totalMB, 0.0, 1.0));
    if (appMB > 0.0 && totalMB > 0.0) f.app = std::min(static_cast<float>(std::max(appMB / totalMB, 0.0)), f.system);
    return f;
}

// For example, a fill of 100 with a label of 60 and sm 4 meets 68, so the label starts at barLeft
// + 4.
float memoryLeftLabelX(float barLeft, float appFillWidth, float labelWidth, float sm) {
    if (appFillWidth >= labelWidth + 2.0f * sm) return barLeft + sm;
    return barLeft + std::max(appFillWidth, 0.0f) + sm;
}

}  // namespace quorvex::ui::earnings_rules
