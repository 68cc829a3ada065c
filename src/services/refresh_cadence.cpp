#include "services/refresh_cadence.h"

#include <algorithm>

namespace quorvex::services {

const char* refreshCallName(RefreshCall call) {
    switch (call) {
    case RefreshCall::ApplyPageIntervals: return "ApplyPageIntervals";
    case RefreshCall::RefreshMiningInfo: return "RefreshMiningInfo";
    case RefreshCall::StatusTick: return "StatusTick";
    case RefreshCall::OperationPoll: return "OperationPoll";
    case RefreshCall::TryConnect: return "TryConnect";
    case RefreshCall::RefreshCoreData: return "RefreshCoreData";
    case RefreshCall::RefreshTransactionData: return "RefreshTransactionData";
    case RefreshCall::RefreshRecentTransactionData: return "RefreshRecentTransactionData";
    case RefreshCall::RefreshAddressData: return "RefreshAddressData";
    case RefreshCall::RefreshPeerInfo: return "RefreshPeerInfo";
    case RefreshCall::RefreshEncryptionState: return "RefreshEncryptionState";
    case RefreshCall::RefreshPrice: return "RefreshPrice";
    case RefreshCall::RefreshMarketChart: return "RefreshMarketChart";
    case RefreshCall::RescanPoll: return "RescanPoll";
    case RefreshCall::BootstrapReconcile: return "BootstrapReconcile";
    case RefreshCall::RefreshLockState: return "RefreshLockState";
    }
    return "?";
}

bool RefreshCallList::contains(RefreshCall call) const { return std::find(begin(), end(), call) != end(); }

bool RefreshCallList::operator==(const RefreshCallList& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool isWalletPage(int page) { return page >= 0 && page < 4; }

namespace {
constexpr int kHistoryPage = 3;
constexpr int kMiningPage = 6;
}  // namespace

bool pageFollowsTransactions(int page) { return isWalletPage(page) || page == kMiningPage; }

bool dutyCycleDue(std::int64_t last, double durationMs, std::int64_t now) {
    if (last == 0 || !(durationMs > 0.0)) return true;
    // Ten times the duration: a refresh takes at most a tenth of the time.
    const double waitSeconds = durationMs / 1000.0 / 0.1;
    return static_cast<double>(now - last) >= waitSeconds;
}

bool isSlowMode(bool syncing, std::int64_t backoffUntil, std::int64_t now) {
    return syncing || (backoffUntil != 0 && now < backoffUntil);
}

RefreshIntervals intervalsFor(bool slowMode, int page) {
    if (slowMode) return RefreshTimers::kSlowIntervals;
    RefreshIntervals intervals = RefreshTimers::intervalsForPage(page);
    if (page == kMiningPage) intervals[1] = RefreshTimers::intervalsForPage(kHistoryPage)[1];
    return intervals;
}

bool hasSendActivity(const TransactionRefreshFacts& f) {
    return f.sendSubmitting || f.pendingSendCount >= 1 || f.pendingOperations > 0 || f.sendsAwaitingDetail > 0;
}

bool wantsTransactionRefresh(const TransactionRefreshFacts& f) {
    if (pageFollowsTransactions(f.page)) return true;
    if (hasSendActivity(f)) return true;
    return f.transactionsDirty && !f.shieldedScanIncomplete;
}

bool needsFullTransactionRefresh(const TransactionRefreshFacts& f) {
    return RefreshTimers::needsFullTransactionRefresh(f.lastTransactionTip, f.blocks, f.transactionsDirty);
}

bool isRecentTransactionPollDue(const TransactionRefreshFacts& f, bool recentPollTimerDue) {
    // An empty history is polled like any other: the wallet's first payment
    // shows at once, not with the next block.
    return recentPollTimerDue && f.lastTransactionTip >= 0 && f.lastTransactionTip == f.blocks &&
           !f.addressesDirty && !f.transactionsDirty;
}

namespace {

void decideTransactionTick(const RefreshStepInputs& in, const RefreshTimers& t, RefreshCallList& calls) {
    const TransactionRefreshFacts& tx = in.tx;
    if (wantsTransactionRefresh(tx) && needsFullTransactionRefresh(tx)) {
        // A full refresh is expensive: it runs for a reason, or once its
        // duty cycle allows.
        if (tx.transactionsDirty || tx.shieldedScanIncomplete || hasSendActivity(tx) ||
            dutyCycleDue(in.lastTransactionUpdate, in.lastTransactionRefreshMs, in.now)) {
            calls.push(RefreshCall::RefreshTransactionData);
        }
    } else if (pageFollowsTransactions(tx.page) &&
               isRecentTransactionPollDue(tx, t.isDue(RefreshTimer::RecentPoll))) {
        calls.push(RefreshCall::RefreshRecentTransactionData);
    }
}

bool addressRefreshWanted(const RefreshStepInputs& in) {
    const TransactionRefreshFacts& tx = in.tx;
    if (tx.addressesDirty || tx.sendSubmitting || tx.pendingSendCount >= 1 || tx.pendingOperations > 0) return true;
    return pageFollowsTransactions(tx.page) && dutyCycleDue(in.lastAddressRefresh, in.lastAddressRefreshMs, in.now);
}

}  // namespace

RefreshStepPlan decideRefreshStep(const RefreshStepInputs& in) {
    RefreshStepPlan plan{in.timers, {}};
    RefreshTimers& t = plan.timers;
    RefreshCallList& calls = plan.calls;
    const bool walletLocked = in.encrypted && in.locked;

    t.tick(in.dt);

    if (in.slowMode != in.slowRefreshApplied) {
        // Later tests of this frame already see the new intervals.
        t.setIntervals(intervalsFor(in.slowMode, in.tx.page));
        calls.push(RefreshCall::ApplyPageIntervals);
    }

    if (t.consumeIfDue(RefreshTimer::StatusTick)) {
        if (in.mainClientConnected && !walletLocked && !in.warmingUp && !in.runtimeRescanRunning) {
            calls.push(RefreshCall::RefreshMiningInfo);
        }
        // The monitor rides the fast lane; with our own node running it does
        // not wait for the main client.
        if (!walletLocked && (in.mainClientConnected || in.daemonRunning) && in.rescanning &&
            !in.runtimeRescanRunning && in.fastWorkerExists && !in.rescanPollInFlight) {
            calls.push(RefreshCall::RescanPoll);
        }
        calls.push(RefreshCall::StatusTick);
    }

    // Tested, not consumed: the poll restarts the timer when it posts.
    if (t.isDue(RefreshTimer::OperationPoll) && in.tx.pendingOperations > 0 && in.pollWorkerExists &&
        in.mainClientConnected && !in.operationPollInFlight) {
        calls.push(RefreshCall::OperationPoll);
    }

    // Once the node runs settled on the new chain data: connected, warmed
    // up, unlocked, not already rescanning, no bootstrap running.
    if (in.bootstrapReconcilePending && in.mainClientConnected && in.walletConnected && !in.warmingUp &&
        !walletLocked && !in.rescanning && !in.runtimeRescanRunning && !in.bootstrapRunning && in.blocks > 1) {
        calls.push(RefreshCall::BootstrapReconcile);
    }

    if (!in.mainClientConnected) {
        // The core cadence paces reconnects.
        if (t.consumeReconnectIfDue() && !in.connectInProgress && !in.wizardShown && !in.bootstrapRunning) {
            calls.push(RefreshCall::TryConnect);
        }
    } else if (walletLocked) {
        // A working connection stays up behind the lock screen: at the core
        // cadence it only learns whether the wallet is still locked (and
        // whether the node still answers). The other page timers run over
        // and fire at the unlock.
        if (t.consumeIfDue(RefreshTimer::Core)) calls.push(RefreshCall::RefreshLockState);
    } else {
        // During a runtime rescan these timers are left to run over, so
        // their refreshes fire as soon as it ends.
        if (!in.runtimeRescanRunning) {
            if (t.consumeIfDue(RefreshTimer::Core)) calls.push(RefreshCall::RefreshCoreData);
            if (!in.warmingUp) {
                if (t.consumeIfDue(RefreshTimer::Transactions)) decideTransactionTick(in, t, calls);
                if (t.consumeIfDue(RefreshTimer::Addresses) && addressRefreshWanted(in)) {
                    calls.push(RefreshCall::RefreshAddressData);
                }
            }
        }
        if (t.consumeIfDue(RefreshTimer::Peers)) calls.push(RefreshCall::RefreshPeerInfo);
    }

    // Outside requests pause behind the lock screen; the timer runs over, so
    // prices come at the unlock.
    if (!walletLocked && t.consumeIfDue(RefreshTimer::Price) && in.fetchPrices) {
        calls.push(RefreshCall::RefreshPrice);
        calls.push(RefreshCall::RefreshMarketChart);
    }
    return plan;
}

MiningRefreshPlan decideMiningRefresh(const MiningRefreshFacts& f) {
    MiningRefreshPlan plan;
    const bool fifth = f.callIndex % 5 == 0;
    if (f.nodeMines || f.miningPageShown) {
        plan.start = true;
        plan.withLocalHashrate = true;
        plan.withMiningInfo = fifth;
        return plan;
    }
    if (!fifth || f.syncing) return plan;
    plan.start = true;
    plan.withMiningInfo = true;
    return plan;
}

PageSwitchPlan decidePageSwitch(int currentPage, int requestedPage, bool connectedAndUnlocked) {
    PageSwitchPlan plan;
    plan.page = (requestedPage == 9 || requestedPage == 11) ? 0 : requestedPage;
    if (plan.page == currentPage) return plan;
    plan.changed = true;
    plan.calls.push(RefreshCall::ApplyPageIntervals);
    if (!connectedAndUnlocked) return plan;
    switch (plan.page) {
    case 0:
        plan.calls.push(RefreshCall::RefreshCoreData);
        plan.resetTimer = RefreshTimer::Core;
        break;
    case 1:
    case 2:
        plan.markAddressesDirty = true;
        plan.calls.push(RefreshCall::RefreshAddressData);
        plan.resetTimer = RefreshTimer::Addresses;
        break;
    case 3:
        plan.markTransactionsDirty = true;
        plan.calls.push(RefreshCall::RefreshTransactionData);
        plan.resetTimer = RefreshTimer::Transactions;
        break;
    case 6: plan.calls.push(RefreshCall::RefreshMiningInfo); break;
    case 10:
        plan.calls.push(RefreshCall::RefreshPeerInfo);
        plan.resetTimer = RefreshTimer::Peers;
        break;
    default: break;
    }
    return plan;
}

RefreshCallList decideConnectedRefresh(const ConnectedRefreshFacts& f) {
    RefreshCallList calls;
    calls.push(RefreshCall::RefreshCoreData);
    if (f.tx.addressesDirty) {
        // The transaction refresh follows the address result.
        calls.push(RefreshCall::RefreshAddressData);
    } else if (pageFollowsTransactions(f.tx.page)) {
        if (needsFullTransactionRefresh(f.tx)) {
            calls.push(RefreshCall::RefreshTransactionData);
        } else if (isRecentTransactionPollDue(f.tx, f.recentPollTimerDue)) {
            calls.push(RefreshCall::RefreshRecentTransactionData);
        }
    } else if (needsFullTransactionRefresh(f.tx) && wantsTransactionRefresh(f.tx)) {
        calls.push(RefreshCall::RefreshTransactionData);
    }
    calls.push(RefreshCall::RefreshPeerInfo);
    if (!f.encryptionStateKnown && !f.connectionInitInFlight) calls.push(RefreshCall::RefreshEncryptionState);
    return calls;
}

}  // namespace quorvex::services
