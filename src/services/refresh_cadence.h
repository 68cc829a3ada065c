#pragma once
// When each refresh job runs: the per-frame refresh step, a page switch and
// the refresh after (re)connecting, each decided from a small set of facts
// into an ordered list of calls for the App to make. Pure functions: the App
// gathers the facts, applies the returned timers and runs the calls.
//
// To add a call: a RefreshCall value, its name, the facts it needs, its place
// in the decision, and its case in the App's runner (app_refresh_cadence.cpp).
#include "services/refresh_timers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace quorvex::services {

// One App operation the cadence asks for.
enum class RefreshCall : int {
    ApplyPageIntervals = 0,   // App::applyRefreshIntervalsForPage(currentPage)
    RefreshMiningInfo,        // App::refreshMiningInfo
    StatusTick,               // App::runStatusTick: the rest of the once-a-second work
    OperationPoll,            // App::pollOperationStatus
    TryConnect,               // App::tryConnect
    RefreshCoreData,          // App::refreshCoreData
    RefreshTransactionData,   // App::refreshTransactionData (full)
    RefreshRecentTransactionData,  // App::refreshRecentTransactionData
    RefreshAddressData,       // App::refreshAddressData
    RefreshPeerInfo,          // App::refreshPeerInfo
    RefreshEncryptionState,   // App::refreshEncryptionState
    RefreshPrice,             // App::refreshPrice
    RefreshMarketChart,       // App::refreshMarketChart
    RescanPoll,               // App::pollRescanProgress: the rescan monitor, on the fast lane
    BootstrapReconcile,       // App::startBootstrapReconcile: rescan what a bootstrap brought
    RefreshLockState,         // App::refreshLockState: what the lock screen needs of the node
};

const char* refreshCallName(RefreshCall call);

// A short ordered list of calls; no allocation, as it is built every frame.
class RefreshCallList {
public:
    static constexpr std::size_t kCapacity = 16;

    RefreshCallList() = default;
    RefreshCallList(std::initializer_list<RefreshCall> calls) {
        for (RefreshCall c : calls) push(c);
    }

    void push(RefreshCall call) {
        if (size_ < kCapacity) calls_[size_++] = call;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const RefreshCall* begin() const { return calls_.data(); }
    const RefreshCall* end() const { return calls_.data() + size_; }
    bool contains(RefreshCall call) const;
    std::vector<RefreshCall> toVector() const { return {begin(), end()}; }
    bool operator==(const RefreshCallList& other) const;

private:
    std::array<RefreshCall, kCapacity> calls_{};
    std::size_t size_ = 0;
};

// ---- Small rules ----

// Overview, Send, Receive and History.
bool isWalletPage(int page);
// The pages that show the wallet's transactions and addresses: the wallet
// pages, and the Mining page, whose earnings and mining address follow them.
bool pageFollowsTransactions(int page);

// A refresh that last finished at last (Unix seconds) after durationMs is due
// again once ten times its duration has passed; never run (0) or without a
// duration (0 or less) it is due at once.
bool dutyCycleDue(std::int64_t last, double durationMs, std::int64_t now);

// The node syncs, or the core refresh asked to back off until a later time.
bool isSlowMode(bool syncing, std::int64_t backoffUntil, std::int64_t now);

// The page timers' intervals in force: the slow set, or the page's own (the
// Mining page polls transactions at the History page's pace).
RefreshIntervals intervalsFor(bool slowMode, int page);

// What the transaction decisions read of the App.
struct TransactionRefreshFacts {
    int page = 0;
    bool sendSubmitting = false;
    int pendingSendCount = 0;               // submissions awaiting the node's reply
    std::size_t pendingOperations = 0;      // node operations still polled
    std::size_t sendsAwaitingDetail = 0;    // own sends whose detail is wanted
    bool addressesDirty = false;
    bool transactionsDirty = false;
    bool shieldedScanIncomplete = false;
    int lastTransactionTip = -1;            // below 0: no full refresh applied yet
    int blocks = 0;
    bool transactionListEmpty = true;
};

// A send is under way or still settling.
bool hasSendActivity(const TransactionRefreshFacts& f);
// On a page that follows transactions always; elsewhere only while a send
// settles, or for a requested refresh that is not waiting for the shielded scan.
bool wantsTransactionRefresh(const TransactionRefreshFacts& f);
bool needsFullTransactionRefresh(const TransactionRefreshFacts& f);
// The cheap poll of the newest transactions is enough: the list is current
// for this tip (an empty one too) and nothing asked for more.
bool isRecentTransactionPollDue(const TransactionRefreshFacts& f, bool recentPollTimerDue);

// ---- The per-frame refresh step ----

struct RefreshStepInputs {
    RefreshTimers timers;  // as the frame found them
    float dt = 0.0f;       // the frame's delta, seconds (already capped by the caller)

    bool slowMode = false;            // isSlowMode of the App's facts
    bool slowRefreshApplied = false;  // the slow set is in force

    bool mainClientConnected = false;
    bool encrypted = false;
    bool locked = false;
    bool warmingUp = false;
    bool runtimeRescanRunning = false;  // suspends core, transaction and address refreshes

    // Reconnect gates.
    bool connectInProgress = false;
    bool wizardShown = false;
    bool bootstrapRunning = false;

    // Operation poll gates.
    bool operationPollInFlight = false;
    bool pollWorkerExists = false;

    TransactionRefreshFacts tx;

    // Duty cycles.
    std::int64_t now = 0;  // Unix seconds
    std::int64_t lastAddressRefresh = 0;
    double lastAddressRefreshMs = 0.0;
    std::int64_t lastTransactionUpdate = 0;
    double lastTransactionRefreshMs = 0.0;

    bool fetchPrices = false;  // the settings allow price fetching

    // Status tick gates of the rescan monitor.
    bool daemonRunning = false;       // our node's process runs
    bool rescanning = false;          // a rescan is shown
    bool fastWorkerExists = false;    // the fast lane's worker
    bool rescanPollInFlight = false;  // one monitor call at a time

    // The reconcile after a bootstrap.
    bool bootstrapReconcilePending = false;
    bool walletConnected = false;  // WalletState::connected
    int blocks = 0;
};

struct RefreshStepPlan {
    RefreshTimers timers;   // after ticking, interval changes and consumption
    RefreshCallList calls;  // in the order to make them
};

// In order: tick; slow mode on or off; the status tick (the mining refresh
// and the rescan monitor when their gates allow, then the rest of the tick);
// the operation poll; the reconcile after a bootstrap;
// then a reconnect attempt at the core cadence (not connected), the lock
// state at the core cadence (connected, the wallet locked: the connection
// stays up), or the data refreshes; last, prices, which wait while the
// wallet is locked.
RefreshStepPlan decideRefreshStep(const RefreshStepInputs& in);

// ---- The mining refresh schedule ----

// What one call of the mining refresh decides on; callIndex counts the calls
// that found a lane, from 0.
struct MiningRefreshFacts {
    int callIndex = 0;
    bool nodeMines = false;         // the node's own miner runs
    bool miningPageShown = false;
    bool syncing = false;
};

struct MiningRefreshPlan {
    bool start = false;
    bool withLocalHashrate = false;  // "getlocalsolps"
    bool withMiningInfo = false;     // "getmininginfo"

    bool operator==(const MiningRefreshPlan&) const = default;
};

// While the node mines or the Mining page is shown: the local hashrate every
// call and the mining figures every fifth. Otherwise the mining figures alone
// every fifth call, and nothing while the chain syncs.
MiningRefreshPlan decideMiningRefresh(const MiningRefreshFacts& f);

// ---- Page switch ----

struct PageSwitchPlan {
    bool changed = false;
    int page = 0;  // the page to show: the hidden aliases 9 and 11 become 0
    bool markAddressesDirty = false;
    bool markTransactionsDirty = false;
    RefreshCallList calls;  // ApplyPageIntervals, then the page's own refresh
    std::optional<RefreshTimer> resetTimer;  // restarted after the refresh
};

PageSwitchPlan decidePageSwitch(int currentPage, int requestedPage, bool connectedAndUnlocked);

// ---- After connecting, warm-up, a rescan or an unlock ----

struct ConnectedRefreshFacts {
    TransactionRefreshFacts tx;
    bool recentPollTimerDue = false;
    bool encryptionStateKnown = false;
    bool connectionInitInFlight = false;
};

RefreshCallList decideConnectedRefresh(const ConnectedRefreshFacts& f);

}  // namespace quorvex::services
