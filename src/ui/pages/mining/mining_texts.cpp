/*
 * Turns raw mining figures into display text and makes the small choices the mining screens share:
 * hashrate units, block-time estimates, two-decimal trimming, the payout address and thread-count
 * limits. The functions do not depend on each other. None keeps state except hardwareThreadCount,
 * which caches its count. Translated formats come from util::tr.
 */
#include "ui/pages/mining/mining_texts.h"

#include "i18n/i18n.h"
#include "mining/known_pools.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace quorvex::ui {

std::string formatHashrate(double hashesPerSecond) {
    double v = hashesPerSecond;
    const char* unit = "H/s";
    // Each unit is chosen by an inclusive threshold, largest first. For example, 1,500,000 becomes
    // "1.50 MH/s" and exactly 1000 becomes "1.00 KH/s".
    if (v >= 1e12) {
        v /= 1e12;
        unit = "TH/s";
    } else if (v >= 1e9) {
        v /= 1e9;
        unit = "GH/s";
    } else if (v >= 1e6) {
        v /= 1e6;
        unit = "MH/s";
    } else if (v >= 1000.0) {
        v /= 1000.0;
        unit = "KH/s";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f %s", v, unit);
    return buf;
}

std::string formatTimeEstimate(double hours) {
    // The negated test also catches NaN, which fails every comparison. So zero, negative and NaN
    // hours all give the not-available text.
    if (!(hours > 0.0)) return util::tr("grpc_na");
    char buf[64];
    if (hours < 1.0) {
        // Example: 0.5 hours gives 30 minutes, and 30 hours falls in the days branch as 1.25 days.
        std::snprintf(buf, sizeof buf, util::tr("mining_time_est_min"), hours * 60.0);
    } else if (hours < 24.0) {
        std::snprintf(buf, sizeof buf, util::tr("mining_time_est_hrs"), hours);
    } else if (hours < 168.0) {
        std::snprintf(buf, sizeof buf, util::tr("mining_time_est_days"), hours / 24.0);
    } else {
        std::snprintf(buf, sizeof buf, util::tr("mining_time_est_weeks"), hours / 168.0);
    }
    return buf;
}

double estimateHoursPerBlock(double localHashrate, double networkHashrate) {
    if (!(localHashrate > 0.0) || !(networkHashrate > 0.0)) return 0.0;
    const double share = localHashrate / networkHashrate;
    if (!(share > 0.0)) return 0.0;
    // The reciprocal of the expected own blocks per hour, where own blocks are share times 24.
    // Example: 1 MH/s against 100 MH/s gives a share of 0.01, so 1 / 0.24 is about 4.17 hours.
    return 1.0 / (share * 24.0);
}

std::string formatFixed2(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string text = buf;
    // Text without a point, as snprintf gives for infinity or NaN, is returned untouched so the
    // zero stripping cannot eat digits.
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

const std::string& defaultPoolUrl() { return util::builtinPoolUrl(); }

std::string firstShieldedAddress(const std::vector<AddressInfo>& addresses) {
    for (const AddressInfo& a : addresses) {
        if (a.type == "shielded" && !a.address.empty()) return a.address;
    }
    return {};
}

std::string resolvePoolWorker(const std::string& typed, const std::string& firstFallback,
                              const std::string& secondFallback) {
    if (!typed.empty() && typed != "x") return typed;
    if (!firstFallback.empty()) return firstFallback;
    return secondFallback;
}

bool needsDefaultPayout(const std::string& payout, bool alreadyDefaulted) {
    if (alreadyDefaulted) return false;
    return payout.empty() || payout == "x";
}

bool listContainsText(const std::vector<std::string>& list, const std::string& text) {
    if (text.empty()) return false;
    return std::find(list.begin(), list.end(), text) != list.end();
}

int hardwareThreadCount() {
    // Asked once: the C library reads /sys for it, and the pages ask every frame.
    static const int count = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return count;
}

// Raising the upper bound to at least 1 keeps std::clamp's lo <= hi rule. Wanted 0 with maximum 8
// gives 1, wanted 12 gives 8, and maximum -3 gives 1.
int clampThreadCount(int wanted, int maximum) { return std::clamp(wanted, 1, std::max(maximum, 1)); }

bool isMiningActive(bool poolMode, bool poolMinerRunning, bool soloMiningOn) {
    return poolMode ? poolMinerRunning : (poolMinerRunning || soloMiningOn);
}

}  // namespace quorvex::ui
