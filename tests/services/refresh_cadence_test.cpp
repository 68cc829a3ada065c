// When refreshes run: the timers, the small rules, the per-frame refresh step
// over sequences of frames, page switches and the refresh after connecting.
#include "services/refresh_cadence.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace quorvex::services {
namespace {

using RC = RefreshCall;
using T = RefreshTimer;

// Drives the refresh scheduler through its pure pieces: RefreshTimers, small predicates such as
// dutyCycleDue and isSlowMode, decideRefreshStep for one frame, decidePageSwitch, and
// decideConnectedRefresh. The step takes a RefreshStepInputs value and returns a plan holding its
// calls and the timers after the frame. runFrames feeds each plan's timers into the next frame and
// mirrors the App's bookkeeping after ApplyPageIntervals, so frame sequences show the cadence.
// describe turns a call list into space-separated names, so whole sequences compare as strings.
// connectedOverview builds the common start that most step cases change in their setup.
std::string describe(const RefreshCallList& calls) {
    std::string out;
    for (RC c : calls) {
        if (!out.empty()) out += ' ';
        out += refreshCallName(c);
    }
    return out;
}

// ---- Timers ----

TEST(Timers, Operations) {
    // act drives the timers; elapsed and due are then read from the one timer named. Consuming
    // after 2.5 s leaves 0, not the 0.5 past the interval. The Price timer, which page intervals
    // do not set, is marked due at 60 s. The slow set's Peers interval of 0 keeps that timer from
    // ever coming due, even at 500 s. Switching to the Console set keeps the 4 s already elapsed,
    // below its 10 s core interval.
    struct Case {
        const char* name;
        std::function<void(RefreshTimers&)> act;
        T timer;
        float elapsed;
        bool due;
    };
    // Each case starts from the Overview intervals (2, 10, 15, 20), all at 0.
    const Case cases[] = {
        {"tick adds to every timer", [](RefreshTimers& t) { t.tick(1.5f); }, T::OperationPoll, 1.5f, false},
        {"negative dt adds nothing", [](RefreshTimers& t) { t.tick(1.5f); t.tick(-1.0f); }, T::Core, 1.5f, false},
        {"page timer due at its interval", [](RefreshTimers& t) { t.tick(2.0f); }, T::Core, 2.0f, true},
        {"consume resets to 0, not by the interval",
         [](RefreshTimers& t) { t.tick(2.5f); t.consumeIfDue(T::Core); }, T::Core, 0.0f, false},
        {"consume leaves a timer that is not due",
         [](RefreshTimers& t) { t.tick(1.0f); t.consumeIfDue(T::Core); }, T::Core, 1.0f, false},
        {"markDue sets the interval", [](RefreshTimers& t) { t.markDue(T::Addresses); }, T::Addresses, 15.0f, true},
        {"markDue of a fixed timer", [](RefreshTimers& t) { t.markDue(T::Price); }, T::Price, 60.0f, true},
        {"setElapsed never below 0", [](RefreshTimers& t) { t.setElapsed(T::Peers, -3.0f); }, T::Peers, 0.0f, false},
        {"a page timer at 0 is off",
         [](RefreshTimers& t) { t.setIntervals(RefreshTimers::kSlowIntervals); t.tick(500.0f); }, T::Peers, 500.0f,
         false},
        {"intervals change, elapsed stays",
         [](RefreshTimers& t) { t.tick(4.0f); t.setIntervals(RefreshTimers::intervalsForPage(8)); }, T::Core, 4.0f,
         false},
        {"status tick every second", [](RefreshTimers& t) { t.tick(1.0f); }, T::StatusTick, 1.0f, true},
        {"recent poll every 15 s", [](RefreshTimers& t) { t.tick(14.9f); }, T::RecentPoll, 14.9f, false},
        {"resetRecentPollTimer", [](RefreshTimers& t) { t.tick(20.0f); t.resetRecentPollTimer(); }, T::RecentPoll, 0.0f,
         false},
        {"page timers due together", [](RefreshTimers& t) { t.markPageTimersDue(); }, T::Peers, 20.0f, true},
        {"core, address and transaction timers due",
         [](RefreshTimers& t) { t.markCoreAddressTransactionTimersDue(); }, T::Transactions, 10.0f, true},
        {"the peer timer is not among them", [](RefreshTimers& t) { t.markCoreAddressTransactionTimersDue(); },
         T::Peers, 0.0f, false},
    };
    for (const Case& c : cases) {
        RefreshTimers t;
        t.setIntervals(RefreshTimers::intervalsForPage(0));
        c.act(t);
        EXPECT_FLOAT_EQ(t.elapsed(c.timer), c.elapsed) << c.name;
        EXPECT_EQ(t.isDue(c.timer), c.due) << c.name;
    }
}

TEST(Timers, IntervalsByPage) {
    struct Case {
        int page;
        RefreshIntervals intervals;
    };
    // The four numbers are the Core, Transactions, Addresses and Peers intervals in seconds, the
    // order the timer cases bear out. Pages without a set of their own, among them 4, 9, 13 and
    // -1, get 5, 15, 15 and 20.
    const Case cases[] = {
        {0, {2, 10, 15, 20}},  {1, {3, 10, 5, 20}},  {2, {5, 15, 5, 20}},   {3, {5, 3, 15, 20}},
        {8, {10, 30, 30, 30}}, {10, {5, 15, 15, 5}}, {4, {5, 15, 15, 20}},  {9, {5, 15, 15, 20}},
        {13, {5, 15, 15, 20}}, {-1, {5, 15, 15, 20}},
    };
    for (const Case& c : cases) EXPECT_EQ(RefreshTimers::intervalsForPage(c.page), c.intervals) << c.page;

    // A fresh RefreshTimers starts on kDefaultIntervals. The price, status, recent-poll and
    // operation-poll intervals are fixed and come from no page set.
    RefreshTimers t;
    EXPECT_EQ(t.intervals(), RefreshTimers::kDefaultIntervals);
    EXPECT_FLOAT_EQ(t.interval(T::Price), 60.0f);
    EXPECT_FLOAT_EQ(t.interval(T::StatusTick), 1.0f);
    EXPECT_FLOAT_EQ(t.interval(T::RecentPoll), 15.0f);
    EXPECT_FLOAT_EQ(t.interval(T::OperationPoll), 2.0f);
}

// ---- Small rules ----

TEST(Rules, FullTransactionRefreshNeeded) {
    struct Case {
        int lastTip, blocks;
        bool dirty, full;
    };
    // A full refresh is needed when the tip last refreshed differs from the block count, or when
    // the list is dirty. A last tip of -1 asks for one even when the block count is also -1, so it
    // counts as no refresh yet rather than as a match.
    const Case cases[] = {{100, 100, false, false}, {100, 101, false, true}, {-1, -1, false, true},
                          {100, 100, true, true},   {-1, 0, false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(RefreshTimers::needsFullTransactionRefresh(c.lastTip, c.blocks, c.dirty), c.full)
            << c.lastTip << " " << c.blocks << " " << c.dirty;
    }
}

TEST(Rules, DutyCycleAndSlowMode) {
    struct Duty {
        std::int64_t last;
        double ms;
        std::int64_t now;
        bool due;
    };
    // The wait after a refresh is ten times its duration. 1500 ms holds the next one 15 s, so 1014
    // is too soon and 1015 is due; 200 ms holds it 2 s. A last run of 0, or a duration of 0 or
    // below, makes it due at once.
    const Duty duties[] = {
        {0, 5000.0, 1000, true},      // never ran
        {990, 0.0, 1000, true},       // no duration known
        {990, -1.0, 1000, true},
        {1000, 1500.0, 1014, false},  // 1.5 s waits 15 s
        {1000, 1500.0, 1015, true},
        {1000, 200.0, 1002, true},
    };
    for (const Duty& d : duties) EXPECT_EQ(dutyCycleDue(d.last, d.ms, d.now), d.due) << d.last << " " << d.ms;

    // Slow mode comes when the first argument is set or when the second exceeds the third: 130
    // over 100 is slow, 100 against 100 is not.
    EXPECT_TRUE(isSlowMode(true, 0, 100));
    EXPECT_FALSE(isSlowMode(false, 0, 100));
    EXPECT_TRUE(isSlowMode(false, 130, 100));
    EXPECT_FALSE(isSlowMode(false, 100, 100));
    EXPECT_EQ(intervalsFor(true, 0), RefreshTimers::kSlowIntervals);
    EXPECT_EQ(intervalsFor(false, 3), RefreshTimers::intervalsForPage(3));
    // The Mining page polls transactions at the History page's pace.
    EXPECT_EQ(intervalsFor(false, 6), (RefreshIntervals{5, 3, 15, 20}));
    EXPECT_EQ(intervalsFor(true, 6), RefreshTimers::kSlowIntervals);
}

// The Mining page's earnings and mining address come from the transactions
// and addresses, so it follows them like the wallet pages.
TEST(Rules, PagesThatFollowTransactions) {
    for (int page = -1; page <= 13; ++page) {
        // Pages 0 to 3 and page 6 follow the transactions; with every other fact at its default,
        // that alone decides wantsTransactionRefresh.
        const bool follows = page >= 0 && (page < 4 || page == 6);
        EXPECT_EQ(pageFollowsTransactions(page), follows) << page;
        TransactionRefreshFacts f;
        f.page = page;
        EXPECT_EQ(wantsTransactionRefresh(f), follows) << page;
    }
}

TEST(Rules, WantsTransactionRefresh) {
    struct Case {
        const char* name;
        std::function<void(TransactionRefreshFacts&)> set;
        bool wants;
    };
    // All cases sit on page 8, which does not follow transactions, so each fact set is seen as the
    // only reason. A dirty list is held back while the shielded scan is incomplete.
    const Case cases[] = {
        {"wallet page", [](TransactionRefreshFacts& f) { f.page = 3; }, true},
        {"other page, nothing asked", [](TransactionRefreshFacts&) {}, false},
        {"other page, submitting", [](TransactionRefreshFacts& f) { f.sendSubmitting = true; }, true},
        {"other page, reply awaited", [](TransactionRefreshFacts& f) { f.pendingSendCount = 1; }, true},
        {"other page, operation pending", [](TransactionRefreshFacts& f) { f.pendingOperations = 1; }, true},
        {"other page, send detail wanted", [](TransactionRefreshFacts& f) { f.sendsAwaitingDetail = 1; }, true},
        {"other page, dirty", [](TransactionRefreshFacts& f) { f.transactionsDirty = true; }, true},
        {"other page, dirty but scan incomplete",
         [](TransactionRefreshFacts& f) { f.transactionsDirty = f.shieldedScanIncomplete = true; }, false},
    };
    for (const Case& c : cases) {
        TransactionRefreshFacts f;
        f.page = 8;
        c.set(f);
        EXPECT_EQ(wantsTransactionRefresh(f), c.wants) << c.name;
    }
}

TEST(Rules, RecentTransactionPollDue) {
    struct Case {
        const char* name;
        std::function<void(TransactionRefreshFacts&, bool&)> set;
        bool due;
    };
    // Each case starts from a current list at tip and block 100, with the timer due. The poll is
    // then off when the timer is not due, when no full refresh has run, when a block arrived, or
    // when either list is dirty.
    const Case cases[] = {
        {"current list", [](TransactionRefreshFacts&, bool&) {}, true},
        {"timer not due", [](TransactionRefreshFacts&, bool& timer) { timer = false; }, false},
        {"no full refresh yet", [](TransactionRefreshFacts& f, bool&) { f.lastTransactionTip = -1; }, false},
        {"new block", [](TransactionRefreshFacts& f, bool&) { f.blocks = 101; }, false},
        // The first payment to a new wallet shows without waiting for a block.
        {"empty list", [](TransactionRefreshFacts& f, bool&) { f.transactionListEmpty = true; }, true},
        {"addresses dirty", [](TransactionRefreshFacts& f, bool&) { f.addressesDirty = true; }, false},
        {"transactions dirty", [](TransactionRefreshFacts& f, bool&) { f.transactionsDirty = true; }, false},
    };
    for (const Case& c : cases) {
        TransactionRefreshFacts f;
        f.lastTransactionTip = f.blocks = 100;
        f.transactionListEmpty = false;
        bool timer = true;
        c.set(f, timer);
        EXPECT_EQ(isRecentTransactionPollDue(f, timer), c.due) << c.name;
    }
}

// ---- The per-frame step over sequences of frames ----

constexpr std::int64_t kNow = 1700000000;

// Connected, unlocked and synced on the Overview page, its intervals in force,
// timers at 0, nothing requested, prices off, the transaction list current.
RefreshStepInputs connectedOverview() {
    // Keeping the tip and block count both at 100 keeps a full transaction refresh from being
    // needed until a case moves one of them.
    RefreshStepInputs in;
    in.timers.setIntervals(RefreshTimers::intervalsForPage(0));
    in.mainClientConnected = true;
    in.pollWorkerExists = true;
    in.now = kNow;
    in.tx.page = 0;
    in.tx.lastTransactionTip = in.tx.blocks = 100;
    in.tx.transactionListEmpty = false;
    // Both lists were refreshed a second ago and took a second: their duty
    // cycles hold them back for another nine.
    in.lastAddressRefresh = in.lastTransactionUpdate = kNow - 1;
    in.lastAddressRefreshMs = in.lastTransactionRefreshMs = 1000.0;
    return in;
}

// Applies the page's intervals as a page switch would, without the refresh calls a switch makes at
// once.
void showPage(RefreshStepInputs& in, int page) {
    in.tx.page = page;
    in.timers.setIntervals(RefreshTimers::intervalsForPage(page));
}

// Runs the frames as the App would: each plan's timers feed the next frame,
// and applying the page intervals records that the slow set is (not) in
// force. Returns "f<frame>: <calls>" for each frame that made a watched call.
std::vector<std::string> runFrames(RefreshStepInputs in, const std::vector<float>& dts, const std::set<RC>& ignored) {
    // The inputs are taken by value, so one case's setup never leaks into another. in.now is never
    // advanced, so a duty cycle that has not passed at the start stays unpassed for the whole run.
    std::vector<std::string> log;
    int frame = 0;
    for (float dt : dts) {
        ++frame;
        in.dt = dt;
        const RefreshStepPlan plan = decideRefreshStep(in);
        // Carrying the plan's timers forward lets time add up across frames. The plan's timers
        // already hold any new intervals, as the slow case's core calls every 10 s after frame 1
        // show.
        in.timers = plan.timers;
        RefreshCallList watched;
        for (RC c : plan.calls) {
            // The flag is updated before the ignore filter, so it follows even when
            // ApplyPageIntervals itself is not watched.
            if (c == RC::ApplyPageIntervals) in.slowRefreshApplied = in.slowMode;
            if (!ignored.count(c)) watched.push(c);
        }
        // Frames with no watched call leave no line, so an empty expectation means no watched call
        // in any frame.
        if (!watched.empty()) log.push_back("f" + std::to_string(frame) + ": " + describe(watched));
    }
    return log;
}

// Every call but those named.
std::set<RC> allBut(std::initializer_list<RC> keep) {
    std::set<RC> ignored;
    // Marks every RefreshCall value from 0 through RefreshLockState as ignored before the kept
    // ones are taken out.
    for (int i = 0; i <= static_cast<int>(RC::RefreshLockState); ++i) ignored.insert(static_cast<RC>(i));
    for (RC c : keep) ignored.erase(c);
    return ignored;
}

std::vector<float> frames(int count, float dt) { return std::vector<float>(static_cast<std::size_t>(count), dt); }

TEST(Step, FrameSequences) {
    // The status tick and the mining refresh come once a second and would add a line to nearly
    // every frame. Warm-up drops the mining refresh but keeps the tick.
    const std::set<RC> quiet = {RC::StatusTick, RC::RefreshMiningInfo};
    struct Case {
        const char* name;
        std::function<void(RefreshStepInputs&)> setup;
        std::vector<float> dts;
        std::set<RC> ignored;
        std::vector<std::string> expected;
    };
    // Frames of 0.5 s reach the 2 s core interval at f4. The steps 1.5, -1, 0.25, 0.25 reach it at
    // f4 only because the negative step adds nothing. A first frame of 2.5 s fires at f1 and
    // restarts from 0, so 1.5 and 0.5 bring the next call at f3, not f2. On page 3 the recent poll
    // waits for both its 15 s and the 3 s transaction timer, landing at f15.
    const std::vector<Case> cases = {
        {"Overview: core every 2 s", [](RefreshStepInputs&) {}, frames(12, 0.5f), quiet,
         {"f4: RefreshCoreData", "f8: RefreshCoreData", "f12: RefreshCoreData"}},
        {"Console: core every 10 s, the rest at 30 s", [](RefreshStepInputs& in) { showPage(in, 8); },
         frames(20, 1.0f), quiet, {"f10: RefreshCoreData", "f20: RefreshCoreData"}},
        {"a negative dt adds nothing", [](RefreshStepInputs&) {}, {1.5f, -1.0f, 0.25f, 0.25f}, quiet,
         {"f4: RefreshCoreData"}},
        {"consuming restarts the period from 0", [](RefreshStepInputs&) {}, {2.5f, 1.5f, 0.5f}, quiet,
         {"f1: RefreshCoreData", "f3: RefreshCoreData"}},
        {"the slow set silences transactions, addresses and peers",
         [](RefreshStepInputs& in) {
             // Page 3 with slow mode not yet applied: f1 applies the slow set, after which core
             // comes every 10 s and the dirty lists bring nothing.
             showPage(in, 3);
             in.slowMode = true;
             in.tx.addressesDirty = in.tx.transactionsDirty = true;
         },
         frames(30, 1.0f), quiet,
         {"f1: ApplyPageIntervals", "f10: RefreshCoreData", "f20: RefreshCoreData", "f30: RefreshCoreData"}},
        {"leaving slow mode brings the page's intervals back",
         [](RefreshStepInputs& in) {
             // The slow set is in force but slow mode is off, so f1 applies the page intervals.
             // Core has 1 s by then, and its 2 s interval makes f2 due.
             in.timers.setIntervals(RefreshTimers::kSlowIntervals);
             in.slowRefreshApplied = true;
         },
         frames(4, 1.0f), quiet, {"f1: ApplyPageIntervals", "f2: RefreshCoreData", "f4: RefreshCoreData"}},
        {"disconnected: only connect attempts, at the core cadence",
         [](RefreshStepInputs& in) {
             // Disconnected, the dirty addresses and the pending operation bring nothing. No
             // mining refresh shows either, though only the status tick is ignored. TryConnect
             // comes at the 2 s core cadence.
             in.mainClientConnected = false;
             in.tx.addressesDirty = true;
             in.tx.pendingOperations = 1;
         },
         frames(4, 1.0f), {RC::StatusTick}, {"f2: TryConnect", "f4: TryConnect"}},
        // The connection stays up behind the lock screen: at the core
        // cadence only the lock state is read, and nothing reconnects.
        {"locked wallet: only the lock state, at the core cadence",
         [](RefreshStepInputs& in) {
             // The page timers start due, so the lock state is read at f1 and then with every 2 s
             // core period.
             in.encrypted = in.locked = true;
             in.tx.addressesDirty = in.tx.transactionsDirty = true;
             in.tx.pendingOperations = 0;
             in.timers.markPageTimersDue();
         },
         frames(6, 1.0f), {RC::StatusTick}, {"f1: RefreshLockState", "f3: RefreshLockState", "f5: RefreshLockState"}},
        {"locked wallet on the Console page: every 10 s",
         [](RefreshStepInputs& in) {
             // On the Console page the core interval is 10 s, and the lock-state reads follow it.
             showPage(in, 8);
             in.encrypted = in.locked = true;
         },
         frames(60, 1.0f), {RC::StatusTick},
         {"f10: RefreshLockState", "f20: RefreshLockState", "f30: RefreshLockState", "f40: RefreshLockState",
          "f50: RefreshLockState", "f60: RefreshLockState"}},
        {"locked wallet whose connection went: connect attempts",
         [](RefreshStepInputs& in) {
             // With the connection gone, reconnect attempts take the lock state's place.
             in.encrypted = in.locked = true;
             in.mainClientConnected = false;
         },
         frames(4, 1.0f), {RC::StatusTick}, {"f2: TryConnect", "f4: TryConnect"}},
        {"no outside request while locked",
         [](RefreshStepInputs& in) {
             // Only the price calls are watched; 61 frames of 2 s pass two price intervals and
             // none comes.
             in.encrypted = in.locked = true;
             in.fetchPrices = true;
             in.timers.markDue(T::Price);
         },
         frames(61, 2.0f), allBut({RC::RefreshPrice, RC::RefreshMarketChart}), {}},
        {"encrypted but unlocked refreshes as usual",
         [](RefreshStepInputs& in) { in.encrypted = true; }, frames(2, 1.0f), {RC::StatusTick},
         {"f1: RefreshMiningInfo", "f2: RefreshMiningInfo RefreshCoreData"}},
        {"no connect attempt while one is under way",
         [](RefreshStepInputs& in) {
             in.mainClientConnected = false;
             in.connectInProgress = true;
         },
         frames(6, 1.0f), {RC::StatusTick}, {}},
        {"no connect attempt while the wizard is shown",
         [](RefreshStepInputs& in) {
             in.mainClientConnected = false;
             in.wizardShown = true;
         },
         frames(6, 1.0f), {RC::StatusTick}, {}},
        {"no connect attempt while a bootstrap runs",
         [](RefreshStepInputs& in) {
             in.mainClientConnected = false;
             in.bootstrapRunning = true;
         },
         frames(6, 1.0f), {RC::StatusTick}, {}},
        {"warm-up: core only, peers still on their timer",
         [](RefreshStepInputs& in) {
             // Page 3 gives a 5 s core and a 20 s peer interval. Warm-up keeps core and peers on
             // their timers but drops the transaction, address and mining refreshes.
             showPage(in, 3);
             in.warmingUp = true;
             in.tx.addressesDirty = in.tx.transactionsDirty = true;
         },
         frames(20, 1.0f), {RC::StatusTick},
         {"f5: RefreshCoreData", "f10: RefreshCoreData", "f15: RefreshCoreData",
          "f20: RefreshCoreData RefreshPeerInfo"}},
        {"runtime rescan leaves the peers only",
         [](RefreshStepInputs& in) {
             // Page 10's peer interval is 5 s. The peers fire at f1 from the marked timers, and
             // the 4 s since then fall short of the next. Core, due from the same marking, is not
             // called during the rescan.
             showPage(in, 10);
             in.runtimeRescanRunning = true;
             in.tx.addressesDirty = true;
             in.timers.markPageTimersDue();
         },
         frames(5, 1.0f), {RC::StatusTick}, {"f1: RefreshPeerInfo"}},
        {"History with a current list: only the recent poll, at 15 s",
         [](RefreshStepInputs& in) { showPage(in, 3); }, frames(15, 1.0f), quiet,
         {"f5: RefreshCoreData", "f10: RefreshCoreData", "f15: RefreshCoreData RefreshRecentTransactionData"}},
        {"new block, duty cycle not yet passed: no transaction refresh",
         [](RefreshStepInputs& in) {
             // The new block needs a full refresh, but the last one was 5 s ago and took 1 s. Its
             // 10 s wait never passes while now stays fixed, and the recent poll stays off as
             // well.
             showPage(in, 3);
             in.tx.blocks = 101;
             in.lastTransactionUpdate = kNow - 5;
             in.lastTransactionRefreshMs = 1000.0;
         },
         frames(15, 1.0f), {RC::StatusTick, RC::RefreshMiningInfo, RC::RefreshCoreData}, {}},
        {"new block, duty cycle passed: full refresh",
         [](RefreshStepInputs& in) {
             // Ten seconds since a 1 s refresh passes the duty cycle. The full refresh then comes
             // with each 3 s transaction timer, because nothing in runFrames moves the last tip up
             // to the new block.
             showPage(in, 3);
             in.tx.blocks = 101;
             in.lastTransactionUpdate = kNow - 10;
             in.lastTransactionRefreshMs = 1000.0;
         },
         frames(6, 1.0f), {RC::StatusTick, RC::RefreshMiningInfo, RC::RefreshCoreData},
         {"f3: RefreshTransactionData", "f6: RefreshTransactionData"}},
        {"new block with a send settling: full refresh at once",
         [](RefreshStepInputs& in) {
             // A send awaiting its detail skips the duty-cycle wait: the full refresh comes as
             // soon as the 3 s transaction timer is due.
             showPage(in, 3);
             in.tx.blocks = 101;
             in.tx.sendsAwaitingDetail = 1;
             in.lastTransactionUpdate = kNow - 5;
             in.lastTransactionRefreshMs = 1000.0;
         },
         frames(3, 1.0f), {RC::StatusTick, RC::RefreshMiningInfo}, {"f3: RefreshTransactionData"}},
        {"off the wallet pages a new block waits for a reason",
         [](RefreshStepInputs& in) {
             // Page 12 follows no transactions, so with no pending reason the new block brings no
             // transaction refresh.
             showPage(in, 12);
             in.tx.blocks = 101;
         },
         frames(15, 1.0f), {RC::StatusTick, RC::RefreshMiningInfo, RC::RefreshCoreData}, {}},
        {"addresses on Send: not while the duty cycle waits",
         [](RefreshStepInputs& in) {
             // Page 1's core interval is 3 s and its address interval 5 s. With the duty cycle
             // unpassed and nothing requested, the address timer falls due at f5 without a
             // refresh.
             showPage(in, 1);
             in.lastAddressRefresh = kNow - 1;
             in.lastAddressRefreshMs = 1000.0;
         },
         frames(10, 1.0f), quiet, {"f3: RefreshCoreData", "f6: RefreshCoreData", "f9: RefreshCoreData"}},
        {"addresses on Send: every 5 s when requested",
         [](RefreshStepInputs& in) {
             // The same duty state with addresses dirty brings the refresh at f5 and f10, so a
             // request is not held by the duty cycle.
             showPage(in, 1);
             in.tx.addressesDirty = true;
             in.lastAddressRefresh = kNow - 1;
             in.lastAddressRefreshMs = 1000.0;
         },
         frames(10, 1.0f), {RC::StatusTick, RC::RefreshMiningInfo, RC::RefreshCoreData, RC::RefreshTransactionData},
         {"f5: RefreshAddressData", "f10: RefreshAddressData"}},
        {"status tick once a second with the mining refresh", [](RefreshStepInputs&) {}, frames(4, 0.5f),
         {RC::RefreshCoreData}, {"f2: RefreshMiningInfo StatusTick", "f4: RefreshMiningInfo StatusTick"}},
        {"no mining refresh while warming up",
         [](RefreshStepInputs& in) { in.warmingUp = true; }, frames(2, 0.5f), {RC::RefreshCoreData},
         {"f2: StatusTick"}},
        {"operation poll tested, not consumed",
         [](RefreshStepInputs& in) { in.tx.pendingOperations = 1; }, frames(3, 1.0f),
         {RC::StatusTick, RC::RefreshMiningInfo, RC::RefreshCoreData},
         {"f2: OperationPoll", "f3: OperationPoll"}},
        {"no second operation poll while one runs",
         [](RefreshStepInputs& in) {
             // Without the in-flight flag the poll comes at f2 and again at f3, because a due
             // operation timer is not reset. With a poll in flight, none starts.
             in.tx.pendingOperations = 1;
             in.operationPollInFlight = true;
         },
         frames(3, 1.0f), {RC::StatusTick, RC::RefreshMiningInfo, RC::RefreshCoreData}, {}},
        {"prices every 60 s when allowed, connected or not",
         [](RefreshStepInputs& in) {
             // The price timer starts due, so both price calls come at f1. The next pair comes at
             // f31, after 30 frames of 2 s make up the 60 s interval.
             in.fetchPrices = true;
             in.mainClientConnected = false;
             in.timers.markDue(T::Price);
         },
         frames(31, 2.0f), {RC::StatusTick, RC::TryConnect},
         {"f1: RefreshPrice RefreshMarketChart", "f31: RefreshPrice RefreshMarketChart"}},
        {"no prices when the settings forbid them",
         [](RefreshStepInputs& in) { in.timers.markDue(T::Price); }, frames(31, 2.0f),
         allBut({RC::RefreshPrice, RC::RefreshMarketChart}), {}},
    };
    for (const Case& c : cases) {
        RefreshStepInputs in = connectedOverview();
        c.setup(in);
        EXPECT_EQ(runFrames(in, c.dts, c.ignored), c.expected) << c.name;
    }
}

// An attempt that has to wait holds the next one back for 4 s on every page:
// a short core interval does not bring it forward, a long one does not push
// it back. Attempts that do not ask for the hold keep the page's cadence.
TEST(Step, AReconnectThatMustWaitComesFourSecondsLater) {
    struct Case {
        const char* name;
        int page;
        bool hold;
        std::vector<double> attempts;  // seconds into the run
    };
    const Case cases[] = {
        {"Overview (2 s)", 0, true, {2.0, 6.0, 10.0, 14.0, 18.0}},
        {"Console (10 s)", 8, true, {10.0, 14.0, 18.0}},
        {"Overview, no hold", 0, false, {2.0, 4.0, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0, 18.0}},
    };
    for (const Case& c : cases) {
        // A default RefreshStepInputs has no main client connection, so each core period brings
        // TryConnect. holdReconnect(4) after an attempt replaces that wait with 4 s, giving 10, 14
        // and 18 on the Console page instead of 10 alone.
        RefreshStepInputs in;
        showPage(in, c.page);
        in.now = kNow;
        std::vector<double> attempts;
        // Frames of an eighth of a second: the sums stay exact.
        for (int frame = 1; frame <= 152; ++frame) {
            in.dt = 0.125f;
            const RefreshStepPlan plan = decideRefreshStep(in);
            in.timers = plan.timers;
            for (RC call : plan.calls) {
                if (call != RC::TryConnect) continue;
                // Frame n ends n/8 seconds in; 152 frames cover 19 s.
                attempts.push_back(frame / 8.0);
                // The attempt's outcome, as the App applies it.
                if (c.hold) in.timers.holdReconnect(4.0f);
            }
        }
        EXPECT_EQ(attempts, c.attempts) << c.name;
    }
}

// Behind the lock screen the page timers and prices run over; the unlock
// brings every refresh at once, then the page's cadence again.
TEST(Step, AnUnlockResumesTheCadence) {
    // Frames of 0.25 s put the 2 s core cadence every 8 frames. While locked, f240 reads the lock
    // state. At f241, unlocked, the transactions, addresses, peers and prices that came due while
    // locked run together; core, consumed at f240, waits for f248. The list stays dirty, so its 10
    // s interval brings another full refresh 40 frames later, at f281.
    RefreshStepInputs in = connectedOverview();
    in.encrypted = in.locked = true;
    in.fetchPrices = true;
    in.tx.transactionsDirty = in.tx.addressesDirty = true;
    std::vector<std::string> log;
    for (int frame = 1; frame <= 300; ++frame) {
        if (frame == 241) in.locked = false;  // a minute in
        in.dt = 0.25f;
        const RefreshStepPlan plan = decideRefreshStep(in);
        in.timers = plan.timers;
        RefreshCallList watched;
        for (RC c : plan.calls) {
            if (c != RC::StatusTick && c != RC::RefreshMiningInfo) watched.push(c);
        }
        // Only frames after 236 are logged, keeping the last locked core period and everything
        // after the unlock.
        if (frame > 236 && !watched.empty()) log.push_back("f" + std::to_string(frame) + ": " + describe(watched));
    }
    EXPECT_EQ(log, (std::vector<std::string>{
                       "f240: RefreshLockState",
                       "f241: RefreshTransactionData RefreshAddressData RefreshPeerInfo RefreshPrice RefreshMarketChart",
                       "f248: RefreshCoreData", "f256: RefreshCoreData", "f264: RefreshCoreData",
                       "f272: RefreshCoreData", "f280: RefreshCoreData", "f281: RefreshTransactionData",
                       "f288: RefreshCoreData", "f296: RefreshCoreData"}));
}

TEST(Step, CallOrderWhenEverythingIsDue) {
    RefreshStepInputs in = connectedOverview();
    in.slowRefreshApplied = true;  // slow mode just ended
    in.tx.addressesDirty = true;
    in.tx.transactionsDirty = true;
    in.tx.pendingOperations = 1;
    in.fetchPrices = true;
    in.timers.markPageTimersDue();
    in.timers.markDue(T::Price);
    in.timers.markDue(T::StatusTick);
    in.timers.markDue(T::OperationPoll);
    // With every timer and request due on page 0, one plan holds all the calls in a fixed order,
    // opening with the interval change.
    const RefreshStepPlan plan = decideRefreshStep(in);
    EXPECT_EQ(describe(plan.calls),
              "ApplyPageIntervals RefreshMiningInfo StatusTick OperationPoll RefreshCoreData RefreshTransactionData "
              "RefreshAddressData RefreshPeerInfo RefreshPrice RefreshMarketChart");
    // Consumed timers restart; the operation poll restarts itself.
    for (T t : {T::Core, T::Transactions, T::Addresses, T::Peers, T::Price, T::StatusTick}) {
        EXPECT_FLOAT_EQ(plan.timers.elapsed(t), 0.0f) << static_cast<int>(t);
    }
    // The operation timer stays due after the step, which is why the frame cases show the poll on
    // consecutive frames.
    EXPECT_TRUE(plan.timers.isDue(T::OperationPoll));
}

TEST(Step, BootstrapReconcileWaitsForASettledNode) {
    struct Case {
        const char* name;
        void (*change)(RefreshStepInputs&);
        bool reconciles;
    };
    const Case cases[] = {
        {"settled", [](RefreshStepInputs&) {}, true},
        {"nothing pending", [](RefreshStepInputs& in) { in.bootstrapReconcilePending = false; }, false},
        {"client down", [](RefreshStepInputs& in) { in.mainClientConnected = false; }, false},
        {"wallet not connected", [](RefreshStepInputs& in) { in.walletConnected = false; }, false},
        {"warming up", [](RefreshStepInputs& in) { in.warmingUp = true; }, false},
        {"locked", [](RefreshStepInputs& in) { in.encrypted = in.locked = true; }, false},
        {"encrypted, unlocked", [](RefreshStepInputs& in) { in.encrypted = true; }, true},
        {"rescanning", [](RefreshStepInputs& in) { in.rescanning = true; }, false},
        {"runtime rescan", [](RefreshStepInputs& in) { in.runtimeRescanRunning = true; }, false},
        {"bootstrap running", [](RefreshStepInputs& in) { in.bootstrapRunning = true; }, false},
        {"one block", [](RefreshStepInputs& in) { in.blocks = 1; }, false},
    };
    for (const Case& c : cases) {
        // Each case changes one fact of a settled start: client and wallet connected, 100 blocks,
        // a reconcile pending. in.blocks is the step input's own count, apart from in.tx.blocks.
        RefreshStepInputs in = connectedOverview();
        in.bootstrapReconcilePending = true;
        in.walletConnected = true;
        in.blocks = 100;
        c.change(in);
        EXPECT_EQ(decideRefreshStep(in).calls.contains(RC::BootstrapReconcile), c.reconciles) << c.name;
    }
    // Its place: after the operation poll, before the data refreshes.
    RefreshStepInputs in = connectedOverview();
    in.bootstrapReconcilePending = in.walletConnected = true;
    in.blocks = 100;
    in.tx.pendingOperations = 1;
    in.timers.markDue(T::OperationPoll);
    in.timers.markDue(T::Core);
    EXPECT_EQ(describe(decideRefreshStep(in).calls), "OperationPoll BootstrapReconcile RefreshCoreData");
}

// ---- Page switch ----

TEST(PageSwitch, RefreshesTheNewPageAtOnce) {
    struct Case {
        int current, requested;
        bool connectedAndUnlocked;
        bool changed;
        int page;
        bool addressesDirty, transactionsDirty;
        RefreshCallList calls;
        std::optional<T> reset;
    };
    // The arguments are the current page, the requested one, and whether the wallet is connected
    // and unlocked. A request for 9 lands on page 0: from 0 nothing changes, and from 3 the switch
    // goes to 0 with a core refresh and timer reset. A request for 11 from 0 changes nothing.
    // Pages 1 and 2 mark addresses dirty and 3 the transactions; 6 refreshes mining info without a
    // timer reset; 10 refreshes peers; 7 gets only its intervals. Not connected and unlocked, only
    // the intervals apply and nothing is marked dirty.
    const Case cases[] = {
        {0, 9, true, false, 0, false, false, {}, {}},
        {0, 11, true, false, 0, false, false, {}, {}},
        {5, 5, true, false, 5, false, false, {}, {}},
        {3, 9, true, true, 0, false, false, {RC::ApplyPageIntervals, RC::RefreshCoreData}, T::Core},
        {0, 1, true, true, 1, true, false, {RC::ApplyPageIntervals, RC::RefreshAddressData}, T::Addresses},
        {0, 2, true, true, 2, true, false, {RC::ApplyPageIntervals, RC::RefreshAddressData}, T::Addresses},
        {0, 3, true, true, 3, false, true, {RC::ApplyPageIntervals, RC::RefreshTransactionData}, T::Transactions},
        {0, 6, true, true, 6, false, false, {RC::ApplyPageIntervals, RC::RefreshMiningInfo}, {}},
        {0, 10, true, true, 10, false, false, {RC::ApplyPageIntervals, RC::RefreshPeerInfo}, T::Peers},
        {0, 7, true, true, 7, false, false, {RC::ApplyPageIntervals}, {}},
        {0, 3, false, true, 3, false, false, {RC::ApplyPageIntervals}, {}},
    };
    for (const Case& c : cases) {
        const PageSwitchPlan p = decidePageSwitch(c.current, c.requested, c.connectedAndUnlocked);
        const std::string name = std::to_string(c.current) + " -> " + std::to_string(c.requested);
        EXPECT_EQ(p.changed, c.changed) << name;
        EXPECT_EQ(p.page, c.page) << name;
        EXPECT_EQ(p.markAddressesDirty, c.addressesDirty) << name;
        EXPECT_EQ(p.markTransactionsDirty, c.transactionsDirty) << name;
        // Call lists are compared through their names, so a mismatch prints readable calls.
        EXPECT_EQ(describe(p.calls), describe(c.calls)) << name;
        EXPECT_EQ(p.resetTimer, c.reset) << name;
    }
}

// ---- After connecting ----

// Mining on the Mining page alone: each new block brings a full refresh as
// its duty cycle allows, at the History page's pace; the current list gets
// the recent poll; the addresses (the mining address) follow their duty cycle.
TEST(Step, TheMiningPageFollowsTheChain) {
    const std::set<RC> watched = allBut({RC::RefreshTransactionData, RC::RefreshRecentTransactionData,
                                         RC::RefreshAddressData});
    {
        RefreshStepInputs in = connectedOverview();
        // Page 6 polls transactions every 3 s. With the last refresh 60 s back, the new block
        // brings a full refresh at the sixth half-second frame.
        in.timers.setIntervals(intervalsFor(false, 6));
        in.tx.page = 6;
        in.tx.blocks = 101;  // a block was mined
        in.lastTransactionUpdate = in.lastAddressRefresh = kNow - 60;
        EXPECT_EQ(runFrames(in, frames(6, 0.5f), watched),
                  (std::vector<std::string>{"f6: RefreshTransactionData"}));
    }
    {
        RefreshStepInputs in = connectedOverview();
        in.timers.setIntervals(intervalsFor(false, 6));
        in.tx.page = 6;
        // The recent-poll timer starts at its 15 s, yet the poll waits for the 3 s transaction
        // timer, at f6.
        in.timers.setElapsed(T::RecentPoll, 15.0f);
        EXPECT_EQ(runFrames(in, frames(6, 0.5f), watched),
                  (std::vector<std::string>{"f6: RefreshRecentTransactionData"}));
    }
    {
        RefreshStepInputs in = connectedOverview();
        in.timers.setIntervals(intervalsFor(false, 6));
        in.tx.page = 6;
        // Thirty half-second frames make 15 s. The address interval lets the duty-passed address
        // refresh through, and the recent poll lands on the same frame, a multiple of the
        // transaction timer.
        in.lastAddressRefresh = kNow - 60;
        EXPECT_EQ(runFrames(in, frames(30, 0.5f), watched),
                  (std::vector<std::string>{"f30: RefreshRecentTransactionData RefreshAddressData"}));
    }
    {
        // Another tool page mines nothing into view: no refresh for a new block.
        RefreshStepInputs in = connectedOverview();
        showPage(in, 7);
        in.tx.blocks = 101;
        in.lastTransactionUpdate = in.lastAddressRefresh = kNow - 60;
        EXPECT_EQ(runFrames(in, frames(40, 0.5f), watched), (std::vector<std::string>{}));
    }
}

TEST(ConnectedRefresh, WhatRunsAfterConnecting) {
    struct Case {
        const char* name;
        std::function<void(ConnectedRefreshFacts&)> set;
        const char* calls;
    };
    const Case cases[] = {
        {"addresses requested", [](ConnectedRefreshFacts& f) { f.tx.addressesDirty = true; },
         "RefreshCoreData RefreshAddressData RefreshPeerInfo"},
        {"wallet page, new block", [](ConnectedRefreshFacts& f) { f.tx.blocks = 101; },
         "RefreshCoreData RefreshTransactionData RefreshPeerInfo"},
        {"wallet page, current list, poll due", [](ConnectedRefreshFacts& f) { f.recentPollTimerDue = true; },
         "RefreshCoreData RefreshRecentTransactionData RefreshPeerInfo"},
        {"wallet page, current list, poll not due", [](ConnectedRefreshFacts&) {},
         "RefreshCoreData RefreshPeerInfo"},
        {"Mining page, new block",
         [](ConnectedRefreshFacts& f) {
             f.tx.page = 6;
             f.tx.blocks = 101;
         },
         "RefreshCoreData RefreshTransactionData RefreshPeerInfo"},
        {"Mining page, current list, poll due",
         [](ConnectedRefreshFacts& f) {
             f.tx.page = 6;
             f.recentPollTimerDue = true;
         },
         "RefreshCoreData RefreshRecentTransactionData RefreshPeerInfo"},
        {"other page, new block, no reason",
         [](ConnectedRefreshFacts& f) {
             f.tx.page = 7;
             f.tx.blocks = 101;
         },
         "RefreshCoreData RefreshPeerInfo"},
        {"other page, new block, operation pending",
         [](ConnectedRefreshFacts& f) {
             f.tx.page = 7;
             f.tx.blocks = 101;
             f.tx.pendingOperations = 1;
         },
         "RefreshCoreData RefreshTransactionData RefreshPeerInfo"},
        {"other page, requested but the shielded scan is incomplete",
         [](ConnectedRefreshFacts& f) {
             f.tx.page = 7;
             f.tx.transactionsDirty = f.tx.shieldedScanIncomplete = true;
         },
         "RefreshCoreData RefreshPeerInfo"},
        {"encryption state unknown", [](ConnectedRefreshFacts& f) { f.encryptionStateKnown = false; },
         "RefreshCoreData RefreshPeerInfo RefreshEncryptionState"},
        {"encryption state unknown, connection init running",
         [](ConnectedRefreshFacts& f) {
             f.encryptionStateKnown = false;
             f.connectionInitInFlight = true;
         },
         "RefreshCoreData RefreshPeerInfo"},
    };
    for (const Case& c : cases) {
        ConnectedRefreshFacts f;
        // The start is page 0 at tip and block 100, with a current list and a known encryption
        // state. Core and peers run in every case. A new block brings the full transaction refresh
        // on pages 0 and 6, but on page 7 only with a pending operation. The recent poll comes
        // only when its timer is due. The encryption state is read last, unless a connection init
        // is already running.
        f.tx.page = 0;
        f.tx.lastTransactionTip = f.tx.blocks = 100;
        f.tx.transactionListEmpty = false;
        f.encryptionStateKnown = true;
        c.set(f);
        EXPECT_EQ(describe(decideConnectedRefresh(f)), c.calls) << c.name;
    }
}

}  // namespace
}  // namespace quorvex::services
