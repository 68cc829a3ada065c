// When the refresh jobs run: the App gathers the facts, the cadence rules
// (services/refresh_cadence.h) decide, and the calls below are made in the
// decided order.
#include "app/app.h"

#include "daemon/daemon_controller.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "util/settings.h"

#include <ctime>

namespace quorvex {

namespace {

using services::RefreshCall;
using services::RefreshTimer;
using Job = services::NetworkRefreshService::Job;

// The node output lines the wallet state keeps.
constexpr int kNodeOutputLines = 50;

// Wall-clock seconds, the same unit as the last-refresh stamps it is compared with below.
std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// False for a missing client as well as for a disconnected one.
bool mainClientConnected(const App& app) { return app.rpcClient && app.rpcClient->isConnected(); }

// A locked flag counts only on an encrypted wallet.
bool walletLocked(const WalletState& s) { return s.encrypted && s.locked; }

// One snapshot of the transaction facts, shared by the due checks, the connected refresh and the
// step inputs, so each decides on the same fields. lastTransactionCount goes in as the tip; the
// operation poll and the address follow-up set it to -1 when they want the whole history read
// again.
services::TransactionRefreshFacts transactionFacts(const App& app) {
    services::TransactionRefreshFacts f;
    f.page = static_cast<int>(app.currentPage);
    f.sendSubmitting = app.sendSubmitting;
    f.pendingSendCount = app.pendingOperations;
    f.pendingOperations = app.pendingOperationIds.size();
    f.sendsAwaitingDetail = app.sendsBeingEnriched.size();
    f.addressesDirty = app.addressRefreshRequested;
    f.transactionsDirty = app.fullTransactionRefreshRequested;
    f.shieldedScanIncomplete = app.shieldedScanIncomplete;
    f.lastTransactionTip = app.lastTransactionCount;
    f.blocks = app.walletState.blocks;
    f.transactionListEmpty = app.walletState.transactions.empty();
    return f;
}

}  // namespace

// Decided from the sync flag, the backoff deadline and the current time.
bool App::isRefreshSlowMode() const {
    return services::isSlowMode(walletState.syncing, refreshBackoffUntil, unixNow());
}

// The mode the intervals were set for is kept, so the step inputs can carry both the mode now and
// the mode the intervals were made for.
void App::applyRefreshIntervalsForPage(NavPage page) {
    slowRefreshApplied = isRefreshSlowMode();
    refreshService.setIntervals(services::intervalsFor(slowRefreshApplied, static_cast<int>(page)));
}

// Due is decided from the last refresh stamp and how long the last fetch took. That fetch time is
// updated only when a result reports more than zero milliseconds.
bool App::isAddressRefreshDue() const {
    return services::dutyCycleDue(walletState.lastAddressRefresh, lastAddressRefreshMs, unixNow());
}

bool App::isTransactionRefreshDue() const {
    return services::dutyCycleDue(walletState.lastTransactionUpdate, lastTransactionRefreshMs, unixNow());
}

bool App::isOnWalletPage() const { return services::isWalletPage(static_cast<int>(currentPage)); }

bool App::wantsTransactionRefresh() const { return services::wantsTransactionRefresh(transactionFacts(*this)); }

bool App::needsFullTransactionRefresh() const {
    return services::needsFullTransactionRefresh(transactionFacts(*this));
}

// The recent-poll timer's state is added here, since the snapshot holds none of the timers.
bool App::isRecentTransactionPollDue() const {
    return services::isRecentTransactionPollDue(transactionFacts(*this),
                                                refreshService.isDue(RefreshTimer::RecentPoll));
}

// The rules may refuse the switch, and the page stored is the plan's. The dirty flags are set
// before the planned calls run so those calls already see them, and the timer reset comes last.
void App::setCurrentPage(NavPage page) {
    const bool connectedAndUnlocked = mainClientConnected(*this) && !walletLocked(walletState);
    const services::PageSwitchPlan plan =
        services::decidePageSwitch(static_cast<int>(currentPage), static_cast<int>(page), connectedAndUnlocked);
    if (!plan.changed) return;
    currentPage = static_cast<NavPage>(plan.page);
    // Opening the Market page asks failing outside services again at once.
    if (currentPage == NavPage::Market) marketPacing.clearWaits();
    if (plan.markAddressesDirty) addressRefreshRequested = true;
    if (plan.markTransactionsDirty) fullTransactionRefreshRequested = true;
    for (RefreshCall call : plan.calls) runRefreshCall(call);
    if (plan.resetTimer) refreshService.resetTimer(*plan.resetTimer);
}

void App::refreshConnectedData() {
    services::ConnectedRefreshFacts f;
    f.tx = transactionFacts(*this);
    f.recentPollTimerDue = refreshService.isDue(RefreshTimer::RecentPoll);
    f.encryptionStateKnown = walletState.encryptionStateKnown;
    // This lets the rules hold back work while the connection setup job is in flight.
    f.connectionInitInFlight = refreshService.isInFlight(Job::ConnectionInit);
    for (RefreshCall call : services::decideConnectedRefresh(f)) runRefreshCall(call);
}

// A warming-up node gets only the core refresh; the rest waits until it is ready.
void App::refreshIfConnected() {
    if (!walletState.connected || !rpcClient || !rpcWorker) return;
    if (walletState.warmingUp) {
        refreshCoreData();
    } else {
        refreshConnectedData();
    }
}

services::RefreshStepInputs App::refreshStepInputs(float dt) const {
    services::RefreshStepInputs in;
    in.timers = refreshService.timers();
    in.dt = dt;
    in.now = unixNow();
    // It is computed from the same now as the other fields, so every decision in the step sees one
    // instant.
    in.slowMode = services::isSlowMode(walletState.syncing, refreshBackoffUntil, in.now);
    in.slowRefreshApplied = slowRefreshApplied;
    in.mainClientConnected = mainClientConnected(*this);
    in.encrypted = walletState.encrypted;
    in.locked = walletState.locked;
    in.warmingUp = walletState.warmingUp;
    in.runtimeRescanRunning = runtimeRescanRunning;
    in.connectInProgress = connectInFlight;
    // The wizard counts as shown in any phase other than None and Done.
    in.wizardShown = wizardPhase != WizardPhase::None && wizardPhase != WizardPhase::Done;
    in.bootstrapRunning = bootstrapInProgress;
    in.operationPollInFlight = opStatusPollInFlight;
    // Either worker will do: the operation poll falls back to the main worker when the fast one is
    // absent or stopped.
    in.pollWorkerExists = fastRpcWorker || rpcWorker;
    in.tx = transactionFacts(*this);
    in.lastAddressRefresh = walletState.lastAddressRefresh;
    in.lastAddressRefreshMs = lastAddressRefreshMs;
    in.lastTransactionUpdate = walletState.lastTransactionUpdate;
    in.lastTransactionRefreshMs = lastTransactionRefreshMs;
    // With no settings object, prices are not fetched.
    in.fetchPrices = settings && settings->fetch_prices;
    in.daemonRunning = isDaemonRunning();
    in.rescanning = walletState.rescanning;
    in.fastWorkerExists = fastRpcWorker != nullptr;
    in.rescanPollInFlight = rescanPollInFlight;
    in.bootstrapReconcilePending = bootstrapReconcilePending;
    in.walletConnected = walletState.connected;
    in.blocks = walletState.blocks;
    return in;
}

void App::runRefreshStep(float dt) {
    // The rules get every input at once and return the new timer values and the ordered calls.
    const services::RefreshStepPlan plan = services::decideRefreshStep(refreshStepInputs(dt));
    // The timers first: a call may restart its own timer.
    refreshService.timers() = plan.timers;
    // Its place in the step: after the tick, before the calls.
    checkClipboardAutoClear();
    // The calls run one after another in the plan's order.
    for (RefreshCall call : plan.calls) runRefreshCall(call);
}

// Maps one planned call to the App method that carries it out.
void App::runRefreshCall(RefreshCall call) {
    switch (call) {
    case RefreshCall::ApplyPageIntervals: applyRefreshIntervalsForPage(currentPage); break;
    case RefreshCall::RefreshMiningInfo: refreshMiningInfo(); break;
    case RefreshCall::StatusTick: runStatusTick(); break;
    case RefreshCall::OperationPoll: pollOperationStatus(); break;
    case RefreshCall::TryConnect: tryConnect(); break;
    case RefreshCall::RefreshCoreData: refreshCoreData(); break;
    case RefreshCall::RefreshTransactionData: refreshTransactionData(); break;
    case RefreshCall::RefreshRecentTransactionData: refreshRecentTransactionData(); break;
    case RefreshCall::RefreshAddressData: refreshAddressData(); break;
    case RefreshCall::RefreshPeerInfo: refreshPeerInfo(); break;
    case RefreshCall::RefreshEncryptionState: refreshEncryptionState(); break;
    case RefreshCall::RefreshPrice: refreshPrice(); break;
    case RefreshCall::RefreshMarketChart: refreshMarketChart(); break;
    case RefreshCall::RescanPoll: pollRescanProgress(); break;
    case RefreshCall::BootstrapReconcile: startBootstrapReconcile(); break;
    case RefreshCall::RefreshLockState: refreshLockState(); break;
    }
}

void App::runStatusTick() {
    // The pool miner's statistics are copied on the ticks where the phase
    // turns true, and a miner that stopped is reported; without a miner
    // manager the phase only flips.
    updatePoolMinerStatus();

    updatePoolAutoSelection();

    // The copy is replaced with the node's last 50 output lines only while the node runs; a
    // stopped node leaves the last copy in place.
    if (isDaemonRunning()) walletState.nodeOutput = daemonController->getRecentLines(kNodeOutputLines);

    applyRescanOutputTick();
}

}  // namespace quorvex
