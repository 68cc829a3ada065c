// The decisions of the status bar, the node banner and the loading overlay,
// checked by tables without a window.
#include "app/status_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

using namespace status_rules;
using ui::NotificationHistoryEntry;
using ui::NotificationType;

// ---- Texts ----

TEST(StatusRules, Eta) {
    // Each pair is seconds and the expected text. From an hour up only hours and minutes show, so
    // 7384 s (2 h and 184 s) reads "2h 3m" and the 4 leftover seconds are dropped. Below an hour
    // it shows minutes and seconds, and below a minute only seconds, down to "0s" for zero.
    const std::vector<std::pair<int, std::string>> cases = {
        {3600, "1h 0m"}, {3599, "59m 59s"}, {7384, "2h 3m"}, {60, "1m 0s"}, {59, "59s"}, {0, "0s"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatEta(seconds), text) << seconds;
}

TEST(StatusRules, NetworkHashrate) {
    // Below 1000 the rate shows one decimal in H/s. From 1000 up it is divided down by thousands
    // and shown with two decimals: 2.5e6 becomes 2.50 MH/s. 999999 stays in the KH/s range because
    // it is below a million, and its two decimals round up to "1000.00".
    const std::vector<std::pair<double, std::string>> cases = {
        {1000.0, "Net: 1.00 KH/s"},    {999.9, "Net: 999.9 H/s"},      {0.5, "Net: 0.5 H/s"},
        {2.5e6, "Net: 2.50 MH/s"},     {1e9, "Net: 1.00 GH/s"},        {999999.0, "Net: 1000.00 KH/s"},
    };
    for (const auto& [rate, text] : cases) EXPECT_EQ(networkHashrateText(rate), text) << rate;
}

TEST(StatusRules, AnimatedDotsCycleTwiceASecond) {
    // The cycle is 2 s long, in four half-second steps: ".", "..", "..." and then empty. 100.75
    // lies 0.75 s into its cycle, which is the second step, so it gives "..".
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "."}, {0.49, "."}, {0.5, ".."}, {1.0, "..."}, {1.5, ""}, {2.0, "."}, {100.75, ".."},
    };
    for (const auto& [t, dots] : cases) EXPECT_EQ(animatedDots(t), dots) << t;
}

TEST(StatusRules, IconCodePointsAsUtf8) {
    // These cover each encoded length: code points that take three bytes, ASCII passed through as
    // one byte, 0xB7 as two bytes, 0x1F600 as four bytes, and code point 0 giving an empty string.
    EXPECT_EQ(iconUtf8(0xE7F4), "\xEE\x9F\xB4");
    EXPECT_EQ(iconUtf8(0xEF4A), "\xEE\xBD\x8A");
    EXPECT_EQ(iconUtf8(0x41), "A");
    EXPECT_EQ(iconUtf8(0xB7), "\xC2\xB7");
    EXPECT_EQ(iconUtf8(0x1F600), "\xF0\x9F\x98\x80");
    EXPECT_EQ(iconUtf8(0), "");
}

// ---- Sync speed ----

TEST(StatusRules, EstimatorSamples) {
    // The height and time are passed to update(). The rate and the last stored sample time are
    // what the estimator must hold once that step is done.
    struct Step {
        int height;
        double t;
        double rate;       // after the step
        double lastTime;   // after the step
        const char* why;
    };
    // Trace: a sample is taken only more than 0.5 s after the last stored one. 20 blocks from 10.0
    // to 11.0 give 20 blk/s. The next 10 blocks in 1 s blend to 0.7*20 + 0.3*10 = 17. Then each
    // gap of 10.5 s without growth halves the rate (8.5, 4.25, 2.125) and moves the stored time
    // forward, while a 9 s gap leaves it alone.
    const std::vector<Step> steps = {
        {100, 10.0, 0.0, 10.0, "the first sample only stores"},
        {120, 10.4, 0.0, 10.0, "0.4 s is too soon"},
        {120, 10.5, 0.0, 10.0, "exactly 0.5 s is still too soon"},
        {120, 11.0, 20.0, 11.0, "20 blocks in 1 s: the first rate is taken as it is"},
        {130, 12.0, 0.7 * 20.0 + 0.3 * 10.0, 12.0, "later rates are blended 0.7 / 0.3"},
        {130, 21.0, 0.7 * 20.0 + 0.3 * 10.0, 12.0, "a stall of 9 s changes nothing"},
        {130, 22.5, (0.7 * 20.0 + 0.3 * 10.0) / 2.0, 22.5, "after 10 s the rate halves"},
        {130, 33.0, (0.7 * 20.0 + 0.3 * 10.0) / 4.0, 33.0, "and halves again 10 s later"},
        {125, 43.5, (0.7 * 20.0 + 0.3 * 10.0) / 8.0, 43.5, "a lower height counts as no growth"},
    };
    // A single estimator runs through every step, so each expectation relies on the state the
    // steps before it left; the steps cannot be reordered.
    SyncSpeedEstimator estimator;
    for (const auto& s : steps) {
        estimator.update(s.height, s.t);
        EXPECT_DOUBLE_EQ(estimator.rate(), s.rate) << s.why;
        EXPECT_DOUBLE_EQ(estimator.lastSampleTime(), s.lastTime) << s.why;
    }
}

TEST(StatusRules, SyncTextIsBasicUntilTheRateExceedsATenth) {
    // The target is the longest chain, 1500, so 500 blocks are left. A rate of 0.1 is not above
    // the threshold and keeps the basic text. At 0.2 the rate prints rounded to "0 blk/s", and the
    // ETA is 500/0.2 = 2500 s, which is 41m 40s. At 2.0 the ETA is 250 s, which is 4m 10s.
    const SyncFacts facts{1000, 1100, 1500, 0.4567};
    EXPECT_EQ(syncBlocksLeft(facts), 500);
    EXPECT_EQ(syncText(facts, 0.0), "Syncing 45.7% (500 left)");
    EXPECT_EQ(syncText(facts, 0.1), "Syncing 45.7% (500 left)");
    EXPECT_EQ(syncText(facts, 0.2), "Syncing 45.7% (500 left, 0 blk/s, ~41m 40s)");
    EXPECT_EQ(syncText(facts, 2.0), "Syncing 45.7% (500 left, 2 blk/s, ~4m 10s)");
    // Without a longest chain the headers are the target; never below 0 left.
    EXPECT_EQ(syncBlocksLeft({1000, 1100, 0, 0.0}), 100);
    EXPECT_EQ(syncBlocksLeft({1200, 1100, 0, 0.0}), 0);
}

TEST(StatusRules, StalledSyncFallsBackToTheBasicText) {
    SyncSpeedEstimator estimator;
    StatusFacts f;
    f.connected = true;
    f.syncing = true;
    f.blocks = 100;
    f.longestChain = 200;
    // Each call to leftSegments feeds the shared estimator a sample at the given time, so these
    // calls must run in time order. Index 2 is the activity slot. The percentage stays 0.0%
    // because the verification progress is left at its default.
    auto activity = [&](double now) { return leftSegments(f, estimator, now)[2].text; };
    EXPECT_EQ(activity(1.0), "Syncing 0.0% (100 left)") << "no rate right after syncing starts";
    f.blocks = 101;
    // One block between 1.0 and 3.0 gives 0.5 blk/s, and 99 blocks left at that rate take 198 s.
    EXPECT_EQ(activity(3.0), "Syncing 0.0% (99 left, 0 blk/s, ~3m 18s)");  // 0.5 blk/s
    // Stalled: 0.5 -> 0.25 -> 0.125 -> 0.0625, below the threshold.
    EXPECT_NE(activity(13.5).find("blk/s"), std::string::npos);
    EXPECT_NE(activity(24.0).find("blk/s"), std::string::npos);
    EXPECT_EQ(activity(34.5), "Syncing 0.0% (99 left)");
}

// ---- Left segments ----

struct SegmentCase {
    // name labels a failing case, facts is the input, and segments lists the expected kind and
    // text of each segment in order.
    const char* name;
    StatusFacts facts;
    std::vector<std::pair<SegmentKind, std::string>> segments;
};

TEST(StatusRules, LeftSegmentPerState) {
    // Each case starts from default facts with blocks set to 1234, so every case expects "Block:
    // 1234". The lambda changes only the fields its case is about.
    auto facts = [](auto change) {
        StatusFacts f;
        f.blocks = 1234;
        change(f);
        return f;
    };
    using K = SegmentKind;
    // The first segment is always the connection and the second the block. The third is either the
    // activity slot, empty as Idle when nothing runs, or Peers followed by the network rate when
    // connected and idle. Mining, send and key import segments are added after these.
    const std::vector<SegmentCase> cases = {
        {"disconnected: dot, word, block, then an empty slot", facts([](StatusFacts&) {}),
         {{K::Connection, "Disconnected"}, {K::Block, "Block: 1234"}, {K::Idle, ""}}},
        {"warming up with the node's phrase",
         facts([](StatusFacts& f) {
             f.warmingUp = true;
             f.warmupStatus = "Loading block index...";
         }),
         {{K::Connection, "Loading block index..."}, {K::Block, "Block: 1234"}, {K::Idle, ""}}},
        {"node starting without a phrase", facts([](StatusFacts& f) { f.nodeStarting = true; }),
         {{K::Connection, "Warming up..."}, {K::Block, "Block: 1234"}, {K::Idle, ""}}},
        {"connected: peers and the network hashrate",
         facts([](StatusFacts& f) {
             f.connected = true;
             f.peers = 3;
             f.networkHashrate = 1500.0;
         }),
         {{K::Connection, "Connected"}, {K::Block, "Block: 1234"}, {K::Peers, "Peers: 3"},
          {K::NetHashrate, "Net: 1.50 KH/s"}}},
        {"witness cache rebuild with progress",
         facts([](StatusFacts& f) {
             // Rescanning is set here too, yet the witness segment takes the slot. A progress of
             // 0.426 shows as 43%.
             f.connected = true;
             f.witnessRebuild = true;
             f.witnessMode = 2;
             f.witnessProgress = 0.426f;
             f.rescanning = true;
         }),
         {{K::Connection, "Connected"}, {K::Block, "Block: 1234"}, {K::Witness, "Rebuilding witnesses 43%"}}},
        {"initial witnesses without progress get dots",
         facts([](StatusFacts& f) {
             // In mode 1 a progress of 0.005 gets dots and no percentage. The connection segment
             // still reads "Disconnected" because connected is not set.
             f.witnessRebuild = true;
             f.witnessMode = 1;
             f.witnessProgress = 0.005f;
         }),
         {{K::Connection, "Disconnected"}, {K::Block, "Block: 1234"}, {K::Witness, "Setting witnesses."}}},
        {"rescan with progress wins over sync",
         facts([](StatusFacts& f) {
             f.connected = true;
             f.rescanning = true;
             f.rescanProgress = 0.5f;
             f.syncing = true;
         }),
         {{K::Connection, "Connected"}, {K::Block, "Block: 1234"}, {K::Rescan, "Rescanning 50%"}}},
        {"rescan just started",
         facts([](StatusFacts& f) {
             f.connected = true;
             f.rescanning = true;
         }),
         {{K::Connection, "Connected"}, {K::Block, "Block: 1234"}, {K::Rescan, "Rescanning."}}},
        {"pool mining shows the pool's rate; a send and a key import follow",
         facts([](StatusFacts& f) {
             // Solo mining is also on with its own rate, but the pool's 812.34 is what shows, with
             // one decimal.
             f.soloMining = true;
             f.localHashrate = 10.0;
             f.poolMining = true;
             f.poolHashrate = 812.34;
             f.sendJob = true;
             f.sendJobText = "Refreshing balances";
             f.importingKeys = true;
         }),
         {{K::Connection, "Disconnected"},
          {K::Block, "Block: 1234"},
          {K::Idle, ""},
          {K::Mining, "812.3 H/s"},
          {K::Send, "Refreshing balances."},
          {K::ImportKeys, "Importing keys."}}},
        {"solo mining shows the local rate",
         facts([](StatusFacts& f) {
             // The network hashrate is left at 0, so a connected bar shows "Peers: 0" with no
             // network-rate segment.
             f.connected = true;
             f.soloMining = true;
             f.localHashrate = 42.0;
         }),
         {{K::Connection, "Connected"}, {K::Block, "Block: 1234"}, {K::Peers, "Peers: 0"}, {K::Mining, "42.0 H/s"}}},
    };
    for (const auto& c : cases) {
        SyncSpeedEstimator estimator;
        // Each case gets a fresh estimator, so no sample from an earlier case can affect its text.
        // The time 0.1 falls in the first half-second of the dot cycle, which is why every
        // animated text ends in a single dot.
        const auto segments = leftSegments(c.facts, estimator, 0.1);
        std::vector<std::pair<SegmentKind, std::string>> got;
        for (const auto& s : segments) got.emplace_back(s.kind, s.text);
        EXPECT_EQ(got, c.segments) << c.name;
    }
}

// Warming up replaces the connected dot and turns the connection segment amber. Syncing turns the
// activity segment amber. A send job adds the last segment, with a pulsing icon at code point
// 0xE163.
TEST(StatusRules, ConnectionDotAndTones) {
    SyncSpeedEstimator estimator;
    StatusFacts f;
    EXPECT_EQ(leftSegments(f, estimator, 0.0)[0].dot, ConnectionDot::Disconnected);
    f.connected = true;
    EXPECT_EQ(leftSegments(f, estimator, 0.0)[0].dot, ConnectionDot::Connected);
    EXPECT_EQ(leftSegments(f, estimator, 0.0)[0].tone, SegmentTone::Text);
    f.warmingUp = true;
    EXPECT_EQ(leftSegments(f, estimator, 0.0)[0].dot, ConnectionDot::WarmingUp);
    EXPECT_EQ(leftSegments(f, estimator, 0.0)[0].tone, SegmentTone::Amber);
    f.warmingUp = false;
    f.syncing = true;
    EXPECT_EQ(leftSegments(f, estimator, 0.0)[2].tone, SegmentTone::Amber);
    f.syncing = false;
    f.sendJob = true;
    const auto send = leftSegments(f, estimator, 0.0).back();
    EXPECT_EQ(send.kind, SegmentKind::Send);
    EXPECT_TRUE(send.pulsingIcon);
    EXPECT_EQ(send.icon, 0xE163u);
}

// ---- Right side ----

TEST(StatusRules, StatusTextChoice) {
    // The arguments are the status word, whether the connection has settled, whether a repair is
    // finishing, whether a recovered wallet exists, and the last daemon line. kind and text are
    // the expected choice.
    struct Case {
        const char* status;
        bool settled;
        bool repair;
        bool recovered;
        const char* daemonLine;
        StatusTextKind kind;
        const char* text;
    };
    // A settled connection hides the text whatever the word. An "Error: no node program" daemon
    // line still yields DaemonNotFound even when settled, while a bare "Error" while connecting
    // keeps the plain status. A finishing repair shows its fixed text in place of the status word.
    const std::vector<Case> cases = {
        {"Connected", true, false, false, "", StatusTextKind::None, ""},
        // The settled state decides, whatever language the word is in.
        {"Verbunden", true, false, false, "", StatusTextKind::None, ""},
        {"", false, false, false, "quorvexd running", StatusTextKind::None, ""},
        {"Connected", true, false, false, "Error: no node program", StatusTextKind::DaemonNotFound,
         "Daemon not found"},
        {"Connecting...", false, false, false, "Error", StatusTextKind::Plain, "Connecting..."},
        {"Connecting...", false, true, true, "", StatusTextKind::Plain, "Finishing wallet repair — re-scanning…"},
        {"Wallet repair available", false, false, true, "", StatusTextKind::RecoveredLink, "Wallet repair available"},
        // Connected but not settled: the text says why.
        {"Restarting after encryption", false, false, false, "", StatusTextKind::Plain,
         "Restarting after encryption"},
    };
    for (const auto& c : cases) {
        const auto choice = statusTextChoice(c.status, c.settled, c.repair, c.recovered, c.daemonLine);
        EXPECT_EQ(choice.kind, c.kind) << c.status;
        EXPECT_EQ(choice.text, c.text) << c.status;
    }
    struct Settle {
        bool connected, warmingUp, nodeStarting, restarting, settled;
    };
    // A connection counts as settled only when it is connected and is not warming up, starting or
    // restarting; any one of those flags is enough to unsettle it.
    for (const Settle& c : {Settle{true, false, false, false, true}, Settle{false, false, false, false, false},
                            Settle{true, true, false, false, false}, Settle{true, false, true, false, false},
                            Settle{true, false, false, true, false}}) {
        EXPECT_EQ(connectionSettled(c.connected, c.warmingUp, c.nodeStarting, c.restarting), c.settled)
            << c.connected << c.warmingUp << c.nodeStarting << c.restarting;
    }
    // Only state 1 survives the click. States 0, 2 and 3 all go back to 0.
    EXPECT_EQ(recoveryStateAfterLinkClick(1), 1) << "a running job keeps its state";
    for (int state : {0, 2, 3}) EXPECT_EQ(recoveryStateAfterLinkClick(state), 0) << state;
}

TEST(StatusRules, RightSideKeepsTheStatusClearOfTheButtons) {
    RightSideInput in;
    in.barWidth = 1000.0f;
    in.paddingX = 8.0f;
    in.sectionGap = 16.0f;
    in.versionWidth = 40.0f;
    in.helpWidth = 24.0f;
    in.bellWidth = 24.0f;
    in.leftEnd = 400.0f;
    in.minStatusWidth = 24.0f;
    auto layout = rightSideLayout(in);
    // Trace from the right edge: the version sits at 1000 - 8 - 40 = 952, help at 952 - 16 - 24 =
    // 912, and the bell at 912 - 16 - 24 = 872. The status ends at the bell, and its maximum width
    // is 872 - 400 - 2*16 = 440.
    EXPECT_FLOAT_EQ(layout.versionX, 952.0f);
    EXPECT_FLOAT_EQ(layout.helpX, 912.0f);
    EXPECT_FLOAT_EQ(layout.bellX, 872.0f);
    EXPECT_FLOAT_EQ(layout.statusRight, 872.0f);
    EXPECT_FLOAT_EQ(layout.statusMaxWidth, 440.0f);
    // 872 - 16 - 100 = 756.
    EXPECT_FLOAT_EQ(statusTextX(layout, in, 100.0f), 756.0f) << "right-aligned one gap before the bell";
    // A 500-wide text would start at 356, so it is clamped to the left end plus one gap, 400 + 16
    // = 416.
    EXPECT_FLOAT_EQ(statusTextX(layout, in, 500.0f), 416.0f) << "never into the left segments";

    in.chatWidth = 60.0f;
    layout = rightSideLayout(in);
    // The chat button goes one gap left of the bell, 872 - 16 - 60 = 796, and the status now ends
    // there.
    EXPECT_FLOAT_EQ(layout.chatX, 796.0f);
    EXPECT_FLOAT_EQ(layout.statusRight, 796.0f);

    in.leftEnd = 900.0f;
    // 796 - 900 - 32 is negative, so the minimum width of 24 is used.
    EXPECT_FLOAT_EQ(rightSideLayout(in).statusMaxWidth, 24.0f) << "at least the minimum width";
}

// ---- Alerts ----

TEST(StatusRules, UnreadDotColour) {
    // Each entry has the message "m", the given type and zeroed remaining fields. The deque keeps
    // the order of the list, oldest first.
    auto history = [](std::vector<NotificationType> types) {
        std::deque<NotificationHistoryEntry> h;
        for (auto t : types) h.push_back({"m", t, 0, {}, {}});
        return h;
    };
    using T = NotificationType;
    struct Case {
        const char* name;
        std::vector<T> types;  // oldest first
        std::uint64_t total;
        std::uint64_t seen;
        UnreadDot dot;
    };
    // The unseen count is total minus seen, and only that many of the newest entries are looked
    // at. Any unseen error gives Error, otherwise any warning gives Warning, otherwise Primary.
    // With 140 unseen and only 2 kept, both kept entries count. With total 2 and seen 1, only the
    // newest entry (Info) counts. An empty history gives None whatever the counts.
    const std::vector<Case> cases = {
        {"nothing in the history", {}, 5, 0, UnreadDot::None},
        {"all seen", {T::Error, T::Warning}, 2, 2, UnreadDot::None},
        {"error first of the unseen", {T::Error, T::Warning, T::Warning}, 3, 0, UnreadDot::Error},
        {"error last of the unseen", {T::Warning, T::Info, T::Error}, 3, 0, UnreadDot::Error},
        {"error in the middle", {T::Warning, T::Error, T::Warning}, 3, 0, UnreadDot::Error},
        {"warnings only", {T::Info, T::Warning, T::Success}, 3, 0, UnreadDot::Warning},
        {"info and success", {T::Info, T::Success}, 2, 0, UnreadDot::Primary},
        {"the seen error does not count", {T::Error, T::Info}, 2, 1, UnreadDot::Primary},
        {"more unseen than kept: every entry counts", {T::Info, T::Error}, 150, 10, UnreadDot::Error},
    };
    for (const auto& c : cases) EXPECT_EQ(unreadDot(history(c.types), c.total, c.seen), c.dot) << c.name;
}

// ---- Banner ----

TEST(StatusRules, BannerClassification) {
    // The base facts describe a node the App manages, with a controller, a failed connection and
    // an exit error. Each case changes only what its name says.
    auto facts = [](auto change) {
        BannerFacts f;
        f.managesNode = true;
        f.hasController = true;
        f.connectionStatus = "Connection failed";
        f.lastError = "quorvexd exited unexpectedly (exit code 1)";
        change(f);
        return f;
    };
    struct Case {
        const char* name;
        BannerFacts facts;
        BannerKind kind;
        BannerAction action;
        bool error;
        const char* detail;
    };
    // Three crashes turn Offline into Crashed with Restart, but two do not, and neither does a
    // running node or one the App does not manage. Crashed shows the last error, or the connection
    // status when there is none. Connected at block 10 with no known longest chain gives a
    // non-error NoPeers, while block 0 gives no banner. Each busy flag at the end suppresses the
    // banner.
    const std::vector<Case> cases = {
        {"offline", facts([](BannerFacts&) {}), BannerKind::Offline, BannerAction::Reconnect, true,
         "Connection failed"},
        {"two crashes are still offline", facts([](BannerFacts& f) { f.crashCount = 2; }), BannerKind::Offline,
         BannerAction::Reconnect, true, "Connection failed"},
        {"three crashes", facts([](BannerFacts& f) { f.crashCount = 3; }), BannerKind::Crashed,
         BannerAction::Restart, true, "quorvexd exited unexpectedly (exit code 1)"},
        {"three crashes without an error text",
         facts([](BannerFacts& f) {
             f.crashCount = 3;
             f.lastError.clear();
         }),
         BannerKind::Crashed, BannerAction::Restart, true, "Connection failed"},
        {"a running node is not crashed",
         facts([](BannerFacts& f) {
             f.crashCount = 5;
             f.nodeRunning = true;
         }),
         BannerKind::Offline, BannerAction::Reconnect, true, "Connection failed"},
        {"someone else's node is not ours to restart",
         facts([](BannerFacts& f) {
             f.crashCount = 5;
             f.managesNode = false;
         }),
         BannerKind::Offline, BannerAction::Reconnect, true, "Connection failed"},
        {"connected at block 0 without peers", facts([](BannerFacts& f) { f.connected = true; }), BannerKind::None,
         BannerAction::None, false, ""},
        {"connected without peers",
         facts([](BannerFacts& f) {
             f.connected = true;
             f.blocks = 10;
             f.connectionStatus = "Connected";
         }),
         BannerKind::NoPeers, BannerAction::None, false, "Connected"},
        {"connected with a network",
         facts([](BannerFacts& f) {
             f.connected = true;
             f.blocks = 10;
             f.longestChainKnown = true;
         }),
         BannerKind::None, BannerAction::None, false, ""},
        {"sweep demo", facts([](BannerFacts& f) { f.sweepDemoActive = true; }), BannerKind::None, BannerAction::None,
         false, ""},
        {"shutdown", facts([](BannerFacts& f) { f.shuttingDown = true; }), BannerKind::None, BannerAction::None, false,
         ""},
        {"wizard", facts([](BannerFacts& f) { f.wizardShowing = true; }), BannerKind::None, BannerAction::None, false,
         ""},
        {"wallet switch", facts([](BannerFacts& f) { f.walletSwitching = true; }), BannerKind::None,
         BannerAction::None, false, ""},
        {"restart", facts([](BannerFacts& f) { f.restartInProgress = true; }), BannerKind::None, BannerAction::None,
         false, ""},
        {"warming up", facts([](BannerFacts& f) { f.warmingUp = true; }), BannerKind::None, BannerAction::None, false,
         ""},
        {"node starting", facts([](BannerFacts& f) { f.nodeStarting = true; }), BannerKind::None, BannerAction::None,
         false, ""},
        {"connect in flight", facts([](BannerFacts& f) { f.connectInFlight = true; }), BannerKind::None,
         BannerAction::None, false, ""},
    };
    for (const auto& c : cases) {
        const Banner b = classifyBanner(c.facts);
        EXPECT_EQ(b.kind, c.kind) << c.name;
        EXPECT_EQ(b.action, c.action) << c.name;
        // Error and detail are compared only when a banner shows, so the error and detail values
        // of the None cases are not checked.
        if (b.kind != BannerKind::None) {
            EXPECT_EQ(b.error, c.error) << c.name;
            EXPECT_EQ(b.detail, c.detail) << c.name;
        }
    }
    // The text is cut at the first newline, and a text without a newline comes back whole.
    EXPECT_EQ(firstLine("quorvexd exited (code 1)\n\nLaunch details:"), "quorvexd exited (code 1)");
    EXPECT_EQ(firstLine("one line"), "one line");
}

// Every character (not byte) is 10 wide.
float charWidth(std::string_view text) {
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) add width, so a character counts
    // once whatever its encoded length.
    float w = 0.0f;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) w += 10.0f;
    }
    return w;
}

TEST(StatusRules, BannerDetailIsShortenedByWholeCharacters) {
    const std::string detail = "Zürich — nœud arrêté";  // 20 characters, several of two or three bytes
    struct Case {
        float room;
        std::string shown;
    };
    // The text shown is a dot and two spaces (3 characters), then the detail. At 230 all 3 + 20
    // characters fit. At 220 there is room for 22, so 18 of the detail plus the ellipsis. At 110:
    // 3 + "Zürich " (7) + the ellipsis. At 40 only the prefix and the ellipsis remain. At 10.5
    // that same 40-wide text is still returned.
    const std::vector<Case> cases = {
        {230.0f, "·  Zürich — nœud arrêté"},   // 23 characters fit
        {220.0f, "·  Zürich — nœud arrê…"},    // 22: 18 of the detail and the ellipsis
        {110.0f, "·  Zürich …"},               // the space is a character too
        {100.0f, "·  Zürich…"},
        {60.0f, "·  Zü…"},
        {40.0f, "·  …"},                       // nothing of the detail fits
        {10.0f, ""},                           // not wider than a W
        {10.5f, "·  …"},
    };
    for (const auto& c : cases) EXPECT_EQ(fitBannerDetail(detail, c.room, charWidth), c.shown) << c.room;
    // An empty detail gives an empty string, however much room there is.
    EXPECT_EQ(fitBannerDetail("", 500.0f, charWidth), "");
}

// ---- Loading overlay ----

TEST(StatusRules, ProgressFill) {
    struct Case {
        float progress;
        float width;
        float fill;
    };
    // Progress of 0.01 or less gives no fill, and 0.5 of 260 gives 130. Values above 1 fill the
    // whole width and negative values fill nothing. 0.02 of 40 would be 0.8 wide but gives 0,
    // while 0.05 of 40 gives 2.
    const std::vector<Case> cases = {
        {0.005f, 260.0f, 0.0f}, {0.01f, 260.0f, 0.0f},  {0.5f, 260.0f, 130.0f}, {1.5f, 260.0f, 260.0f},
        {0.02f, 40.0f, 0.0f},   {0.05f, 40.0f, 2.0f},   {-1.0f, 260.0f, 0.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(progressFillWidth(c.progress, c.width), c.fill) << c.progress;
}

TEST(StatusRules, RepairScreenTexts) {
    EXPECT_EQ(formatMinutesSeconds(0), "0:00");
    EXPECT_EQ(formatMinutesSeconds(601), "10:01");
    // Minutes never roll over into hours: 3725 s is 62 minutes and 5 seconds.
    EXPECT_EQ(formatMinutesSeconds(3725), "62:05");

    // The counter records how often the size is read, to prove the texts are worked out again only
    // when the whole second changes.
    int sizeReads = 0;
    std::uint64_t size = 0;
    auto fileSize = [&] {
        ++sizeReads;
        return size;
    };
    RepairScreenTexts texts;
    struct Step {
        double now;
        const char* elapsed;
        const char* sizeText;
        bool slow;
        int reads;
    };
    // The start is 100 in every step. At 700.99 the elapsed time is 600.99 s, which shows as 10:00
    // and is not yet slow. At 701 it is 601 s, 10:01, and slow. A size of 0 at the first read
    // gives an empty size text, and 2048 bytes reads as 2.00 KB.
    const std::vector<Step> steps = {
        {100.0, "Working for 0:00", "", false, 1},
        {100.9, "Working for 0:00", "", false, 1},  // same second: nothing worked out again
        {101.0, "Working for 0:01", "Rebuilt wallet is now 2.00 KB and still filling in", false, 2},
        {700.99, "Working for 10:00", "Rebuilt wallet is now 2.00 KB and still filling in", false, 3},
        {701.0, "Working for 10:01", "Rebuilt wallet is now 2.00 KB and still filling in", true, 4},
    };
    for (const auto& s : steps) {
        // The size becomes 2048 only from 101 on, so the read at 100 still sees 0.
        if (s.now >= 101.0) size = 2048;
        updateRepairScreenTexts(texts, 100.0, s.now, fileSize);
        EXPECT_EQ(texts.elapsed, s.elapsed) << s.now;
        EXPECT_EQ(texts.size, s.sizeText) << s.now;
        EXPECT_EQ(texts.slow, s.slow) << s.now;
        EXPECT_EQ(sizeReads, s.reads) << s.now;
    }
    // A new repair counts from 0:00 even within the same whole second.
    updateRepairScreenTexts(texts, 701.0, 701.0, fileSize);
    EXPECT_EQ(texts.elapsed, "Working for 0:00");
    EXPECT_FALSE(texts.slow);
}

}  // namespace
}  // namespace quorvex
