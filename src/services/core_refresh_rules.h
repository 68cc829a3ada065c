#pragma once
// The decisions of the core refresh: whether the balances are fetched this
// time, what a result does to the back-off and the liveness count, and when
// the wallet shields its mined coins itself. Pure functions over small facts;
// the App gathers the facts and carries the plan out.
#include "services/wallet_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::services {

// ---- Balance gate ----

struct BalanceGateFacts {
    bool syncing = false;
    std::int64_t backoffUntil = 0;     // Unix seconds, 0 none
    std::int64_t lastCoreRefresh = 0;  // Unix seconds of the last applied balances, 0 never
    double lastBalanceFetchMs = 0.0;
    std::int64_t now = 0;
};

// Not while the node syncs or the back-off lies ahead, and not before ten
// times the last fetch's duration has passed since the last balances.
bool shouldFetchBalances(const BalanceGateFacts& f);

// ---- One core result ----

struct CoreStepFacts {
    bool warmingUp = false;
    bool connected = false;
    bool balancesValid = false;
    bool chainValid = false;
    int failures = 0;  // consecutive empty results before this one
    bool syncing = false;          // after the result was applied
    bool lastCoreSyncing = false;  // after the previous result
    std::int64_t backoffUntil = 0;
    std::int64_t now = 0;
};

struct CoreStepPlan {
    std::int64_t backoffUntil = 0;
    int failures = 0;
    bool tearDown = false;  // the third empty result in a row: reconnect
    bool proceed = false;   // go on to the auto-shield steps
};

inline constexpr std::int64_t kCoreBackoffSeconds = 30;
inline constexpr int kCoreFailuresBeforeTeardown = 2;  // torn down above this

// Syncing (now or at the previous result) keeps the back-off 30 s ahead.
// Outside warm-up, a result without any valid part counts; the third in a
// row while connected tears the connection down. Only results with balances
// go on.
CoreStepPlan decideCoreStep(const CoreStepFacts& f);

// ---- Auto-shield ----

// Shielding starts above this confirmed transparent balance (coins).
inline constexpr double kAutoShieldMinimum = 0.0001;

struct AutoShieldFacts {
    bool settingOn = false;  // the auto_shield setting (off without settings)
    double confirmedTransparent = 0.0;
    bool syncing = false;
    bool statusKnown = false;    // the node's own shielding status was read
    bool nodeAutoShield = false;  // the node shields coinbase itself
    // confirmedTransparent when the last shield of this connection failed.
    std::optional<double> failedAtBalance;
    // Our last shield still runs on the node: its coins are not free yet.
    bool ownOperationPending = false;
};

// The node's status is asked once per connection, after balances, while not
// syncing.
bool wantsAutoShieldStatus(bool syncing, bool statusKnown, bool hasWorker);
// Whether to ask the node to shield now (the one-at-a-time flag aside).
// After a failure it asks again only once the confirmed transparent balance
// has changed: the same funds would fail the same way.
bool wantsAutoShield(const AutoShieldFacts& f);
// How a shield operation that the node failed is answered: its coins spent
// meanwhile (by a send or another shield) is retried quietly with the next
// core result; any other failure is reported and waits for new funds.
enum class ShieldFailure { RetryQuietly, Report };
ShieldFailure classifyShieldFailure(std::string_view nodeText);
// The first shielded address of the list (shielded entries come first).
std::optional<std::string> firstShieldedAddress(const std::vector<AddressInfo>& addresses);

}  // namespace quorvex::services
