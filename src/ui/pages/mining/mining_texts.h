#pragma once
// Texts and small choices shared by the mining page, the mining control and
// the pages that show hash rates (home, network, explorer). Pure functions:
// any thread may call them.
#include "services/wallet_records.h"

#include <string>
#include <vector>

namespace quorvex::ui {

// Unit steps of 1000, inclusive: "%.2f H/s", "KH/s", "MH/s", "GH/s", "TH/s".
// Zero and negative rates stay in H/s; the text never exceeds 63 characters.
std::string formatHashrate(double hashesPerSecond);

// "N/A" for hours <= 0, then "~%.0f min", "~%.1f hrs", "~%.1f days", "~%.1f weeks",
// each in the current language.
std::string formatTimeEstimate(double hours);

// Expected hours between own blocks at the given rates; 0 when either rate
// (or their ratio) is not positive. The chain makes 24 blocks an hour.
double estimateHoursPerBlock(double localHashrate, double networkHashrate);

// "%.2f" without trailing zeros or a trailing point: 1.50 -> "1.5", 2.00 -> "2".
std::string formatFixed2(double value);

// The built-in pool's stratum address (host:port), the catalogue's own.
const std::string& defaultPoolUrl();

// The first shielded address with a non-empty text; empty when there is none.
std::string firstShieldedAddress(const std::vector<AddressInfo>& addresses);

// The payout address handed to the pool: the typed text unless it is empty or
// the placeholder "x", else the first non-empty fallback.
std::string resolvePoolWorker(const std::string& typed, const std::string& firstFallback,
                              const std::string& secondFallback);

// True when the payout field still needs the wallet's own address filled in.
bool needsDefaultPayout(const std::string& payout, bool alreadyDefaulted);

// True when a non-empty text is one of the list's strings.
bool listContainsText(const std::vector<std::string>& list, const std::string& text);

// Logical processors of this machine, at least 1.
int hardwareThreadCount();

// wanted clamped to 1 .. max(maximum, 1).
int clampThreadCount(int wanted, int maximum);

// Pool mode counts the pool miner only; solo mode counts either.
bool isMiningActive(bool poolMode, bool poolMinerRunning, bool soloMiningOn);

}  // namespace quorvex::ui
