/*
 * Pure decisions for the core refresh: the balance fetch gate, the back-off and failure count
 * after each result, and the auto-shield gates. Each takes a plain facts struct and returns a
 * value for the caller to act on.
 */
#include "services/core_refresh_rules.h"

#include "services/refresh_cadence.h"
#include "util/amount_address.h"

namespace quorvex::services {

// Amounts compare in whole base units (1e-8 coins).
using util::toBaseUnits;

bool shouldFetchBalances(const BalanceGateFacts& f) {
    if (isSlowMode(f.syncing, f.backoffUntil, f.now)) return false;
    return dutyCycleDue(f.lastCoreRefresh, f.lastBalanceFetchMs, f.now);
}

CoreStepPlan decideCoreStep(const CoreStepFacts& f) {
    CoreStepPlan plan;
    // Either sync flag moves the back-off to 30 seconds past now. Otherwise it stays as it was.
    plan.backoffUntil = (f.syncing || f.lastCoreSyncing) ? f.now + kCoreBackoffSeconds : f.backoffUntil;
    plan.failures = f.failures;
    // During warm-up the failure count is left as it was, and only the balances decide whether to
    // proceed.
    if (!f.warmingUp) {
        if (!f.balancesValid && !f.chainValid) {
            plan.failures = f.failures + 1;
            // Counts run 1, 2, 3; the third exceeds 2 and tears down. Without a connection the
            // count keeps growing and nothing is torn down.
            if (plan.failures > kCoreFailuresBeforeTeardown && f.connected) {
                plan.failures = 0;
                plan.tearDown = true;
            }
            return plan;
        }
        // Any valid part resets the count, but only balances allow proceeding.
        plan.failures = 0;
    }
    plan.proceed = f.balancesValid;
    return plan;
}

bool wantsAutoShieldStatus(bool syncing, bool statusKnown, bool hasWorker) {
    return !syncing && !statusKnown && hasWorker;
}

bool wantsAutoShield(const AutoShieldFacts& f) {
    if (!f.settingOn || f.syncing || !f.statusKnown || f.nodeAutoShield || f.ownOperationPending) return false;
    // Strictly above the minimum; a balance of exactly 0.0001 does not shield.
    if (!(f.confirmedTransparent > kAutoShieldMinimum)) return false;
    // Compared in whole base units, so float noise in an unchanged balance still blocks a retry.
    if (f.failedAtBalance && toBaseUnits(*f.failedAtBalance) == toBaseUnits(f.confirmedTransparent)) return false;
    return true;
}

ShieldFailure classifyShieldFailure(std::string_view nodeText) {
    // The node's words for inputs that another transaction spent first.
    for (std::string_view mark : {"bad-txns-inputs-spent", "bad-txns-inputs-missingorspent", "txn-mempool-conflict",
                                  "missing-inputs"}) {
        // A match anywhere in the node's text counts.
        if (nodeText.find(mark) != std::string_view::npos) return ShieldFailure::RetryQuietly;
    }
    return ShieldFailure::Report;
}

std::optional<std::string> firstShieldedAddress(const std::vector<AddressInfo>& addresses) {
    for (const AddressInfo& a : addresses) {
        if (a.type == "shielded") return a.address;
    }
    return std::nullopt;
}

}  // namespace quorvex::services
