#pragma once
// The eight refresh timers. Four follow the page shown (their intervals change
// with it; 0 switches one off), four have fixed intervals. Each keeps the time
// elapsed since it was last consumed; consuming sets it to 0 rather than
// subtracting the interval, so a period counts from the frame that used it.
// Main thread only.
#include <array>
#include <cstddef>

namespace quorvex::services {

enum class RefreshTimer : int {
    Core = 0,          // core refresh; a reconnect attempt while disconnected; the lock state while locked
    Transactions = 1,  // transaction refresh
    Addresses = 2,     // address refresh
    Peers = 3,         // peer refresh
    Price = 4,         // price and market chart, every 60 s
    StatusTick = 5,    // mining refresh and the once-a-second work, every 1 s
    RecentPoll = 6,    // recent-transaction poll test, every 15 s
    OperationPoll = 7, // node operation status poll, every 2 s
};
inline constexpr std::size_t kRefreshTimerCount = 8;

// Seconds, in the order core, transactions, addresses, peers.
using RefreshIntervals = std::array<float, 4>;

class RefreshTimers {
public:
    // Until a page applies its own.
    static constexpr RefreshIntervals kDefaultIntervals{5.0f, 10.0f, 15.0f, 10.0f};
    // While the node syncs: the core refresh every 10 s, nothing else.
    static constexpr RefreshIntervals kSlowIntervals{10.0f, 0.0f, 0.0f, 0.0f};

    // The page timers' intervals for a page index (any index is accepted).
    static RefreshIntervals intervalsForPage(int page);
    // lastTip differs from blocks, lastTip is below 0, or dirty.
    static bool needsFullTransactionRefresh(int lastTip, int blocks, bool dirty);

    // Elapsed times stay.
    void setIntervals(const RefreshIntervals& intervals);
    const RefreshIntervals& intervals() const { return intervals_; }

    // Adds max(dt, 0) to every timer.
    void tick(float dt);
    bool isDue(RefreshTimer timer) const;
    bool consumeIfDue(RefreshTimer timer);
    void resetTimer(RefreshTimer timer);
    // Due at the next test.
    void markDue(RefreshTimer timer);
    void setElapsed(RefreshTimer timer, float seconds);
    float elapsed(RefreshTimer timer) const;
    float interval(RefreshTimer timer) const;
    void markPageTimersDue();
    void markCoreAddressTransactionTimersDue();
    void resetRecentPollTimer();

    // A connect attempt that has to wait (the node still starting, an outside
    // node failing, the port busy without a configuration) makes the next one
    // come exactly this long after it, whatever the page's core interval.
    void holdReconnect(float seconds);
    bool reconnectHeld() const { return reconnectPending_ && reconnectHold_ > 0.0f; }
    // Due when the hold has run out, else at the core cadence; consumes
    // either (the core timer restarts).
    bool consumeReconnectIfDue();

    bool operator==(const RefreshTimers&) const = default;

private:
    RefreshIntervals intervals_ = kDefaultIntervals;
    std::array<float, kRefreshTimerCount> elapsed_{};
    float reconnectHold_ = 0.0f;
    bool reconnectPending_ = false;
};

}  // namespace quorvex::services
