/*
 * Decides whether the frame tries to open an existing light wallet now, and how long to wait
 * between retries after a failure.
 */
#include "app/lite_wallet_rules.h"

namespace quorvex::lite_wallet_rules {

bool openAttemptDue(const OpenRetryFacts& f) {
    if (f.walletOpen || f.busy || !f.walletExists) return false;
    if (!f.triedBefore) return true;
    const double interval = f.lastFailureWarmup ? 4.0 : 20.0;
    return f.now - f.lastTry > interval;
}

}  // namespace quorvex::lite_wallet_rules
