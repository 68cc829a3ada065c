/*
 * Counts elapsed seconds for the eight refresh timers; tick advances them and isDue or
 * consumeIfDue tests them. Timers 0 to 3 take their periods from intervals_, which setIntervals
 * fills (for example from intervalsForPage), and timers 4 to 7 take theirs from kFixedIntervals. A
 * reconnect hold runs beside them: holdReconnect starts a countdown that tick runs down, and
 * consumeReconnectIfDue follows it instead of the core timer until it fires once. Every lookup
 * goes through indexOf, so a value outside the eight has interval 0 and elapsed 0, and is never
 * due.
 */
#include "services/refresh_timers.h"

#include <algorithm>

namespace quorvex::services {

namespace {

// Page timers are indices 0 to 3, so a fixed timer's interval is kFixedIntervals[i - kPageTimers].
constexpr std::size_t kPageTimers = 4;
// Intervals of timers 4 to 7.
constexpr std::array<float, kRefreshTimerCount - kPageTimers> kFixedIntervals{60.0f, 1.0f, 15.0f, 2.0f};

// Index of a timer, or kRefreshTimerCount for a value outside the eight.
std::size_t indexOf(RefreshTimer timer) {
    // A negative value wraps to a huge size_t here, so RefreshTimer(-1) also maps to
    // kRefreshTimerCount.
    const auto i = static_cast<std::size_t>(static_cast<int>(timer));
    return i < kRefreshTimerCount ? i : kRefreshTimerCount;
}

}  // namespace

RefreshIntervals RefreshTimers::intervalsForPage(int page) {
    switch (page) {
    case 0: return {2.0f, 10.0f, 15.0f, 20.0f};   // Overview
    case 1: return {3.0f, 10.0f, 5.0f, 20.0f};    // Send
    case 2: return {5.0f, 15.0f, 5.0f, 20.0f};    // Receive
    case 3: return {5.0f, 3.0f, 15.0f, 20.0f};    // History
    case 8: return {10.0f, 30.0f, 30.0f, 30.0f};  // Console
    case 10: return {5.0f, 15.0f, 15.0f, 5.0f};   // Network
    // Any other index, including a negative one, gets these.
    default: return {5.0f, 15.0f, 15.0f, 20.0f};
    }
}

bool RefreshTimers::needsFullTransactionRefresh(int lastTip, int blocks, bool dirty) {
    // A lastTip below 0 means no tip is known yet: lastTip -1 with blocks -1 still gives true.
    return lastTip != blocks || lastTip < 0 || dirty;
}

void RefreshTimers::setIntervals(const RefreshIntervals& intervals) { intervals_ = intervals; }

void RefreshTimers::tick(float dt) {
    // A clock step backwards must not pull the timers back.
    const float step = std::max(dt, 0.0f);
    for (float& e : elapsed_) e += step;
    reconnectHold_ = std::max(reconnectHold_ - step, 0.0f);
}

float RefreshTimers::interval(RefreshTimer timer) const {
    const std::size_t i = indexOf(timer);
    if (i < kPageTimers) return intervals_[i];
    if (i < kRefreshTimerCount) return kFixedIntervals[i - kPageTimers];
    return 0.0f;
}

bool RefreshTimers::isDue(RefreshTimer timer) const {
    const std::size_t i = indexOf(timer);
    if (i >= kRefreshTimerCount) return false;
    const float period = interval(timer);
    // A page timer with no interval is switched off.
    if (i < kPageTimers && !(period > 0.0f)) return false;
    // Without the check above, a period of 0 would make elapsed >= 0 true on every frame.
    return elapsed_[i] >= period;
}

bool RefreshTimers::consumeIfDue(RefreshTimer timer) {
    if (!isDue(timer)) return false;
    elapsed_[indexOf(timer)] = 0.0f;
    return true;
}

void RefreshTimers::resetTimer(RefreshTimer timer) { setElapsed(timer, 0.0f); }

// A page timer that is switched off gets elapsed 0 here and stays not due.
void RefreshTimers::markDue(RefreshTimer timer) { setElapsed(timer, interval(timer)); }

void RefreshTimers::setElapsed(RefreshTimer timer, float seconds) {
    const std::size_t i = indexOf(timer);
    if (i < kRefreshTimerCount) elapsed_[i] = std::max(seconds, 0.0f);
}

float RefreshTimers::elapsed(RefreshTimer timer) const {
    const std::size_t i = indexOf(timer);
    return i < kRefreshTimerCount ? elapsed_[i] : 0.0f;
}

void RefreshTimers::markPageTimersDue() {
    for (RefreshTimer t : {RefreshTimer::Core, RefreshTimer::Transactions, RefreshTimer::Addresses, RefreshTimer::Peers}) {
        markDue(t);
    }
}

void RefreshTimers::markCoreAddressTransactionTimersDue() {
    for (RefreshTimer t : {RefreshTimer::Core, RefreshTimer::Transactions, RefreshTimer::Addresses}) markDue(t);
}

void RefreshTimers::resetRecentPollTimer() { resetTimer(RefreshTimer::RecentPoll); }

void RefreshTimers::holdReconnect(float seconds) {
    // Replaces any hold still running rather than adding to it.
    reconnectHold_ = std::max(seconds, 0.0f);
    reconnectPending_ = true;
}

bool RefreshTimers::consumeReconnectIfDue() {
    // Example: holdReconnect(3), then tick(1) before each test: the hold reads 2, 1, 0, so only
    // the third test returns true, even if the core timer was due sooner.
    if (reconnectPending_) {
        if (reconnectHold_ > 0.0f) return false;
        reconnectPending_ = false;
        resetTimer(RefreshTimer::Core);
        return true;
    }
    return consumeIfDue(RefreshTimer::Core);
}

}  // namespace quorvex::services
