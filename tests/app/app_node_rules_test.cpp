// The pure rules behind the node actions and the shutdown: refusal order,
// the node log tail, witness-rebuild detection, the overlay's elapsed text,
// its force-quit timer and the shortening of output lines.
#include "app/node_rules.h"

#include "app/callback_gate.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace quorvex::node_rules {
namespace {

namespace qt = quorvex::test;
using Lines = std::vector<std::string>;

// ---- Refusal order ----

TEST(NodeRules, RefusalOrder) {
    // These three literal texts are compared in full and expected with translate false, so they
    // are shown as written; the key-like texts below are expected with translate true.
    constexpr const char* kRescanLiteral = "Rescan requires embedded daemon. Restart your daemon with -rescan manually.";
    constexpr const char* kRepairLiteral =
        "Wallet repair requires embedded daemon. Restart your daemon with -zapwallettxes=2 manually.";
    constexpr const char* kDeleteLiteral =
        "Delete blockchain requires embedded daemon. Stop your daemon manually and delete the data directory.";
    constexpr const char* kBusy = "appx_blockchain_maintenance_in_progress";
    constexpr const char* kRestarting = "appx_node_busy_restarting";

    // Because every refusing fact is set, the message each action returns here shows which check
    // it makes first: Restart is refused silently, while Rescan, repair and delete give their
    // literal texts rather than the busy key.
    MaintenanceFacts everything;  // every reason to refuse at once
    everything.hasController = false;
    everything.keptExternalNode = true;
    everything.rescanMarked = true;
    everything.taskRunning = true;
    everything.restartInProgress = true;
    everything.bundledDaemon = false;

    // Only a controller and a bundled daemon are set, so a case that changes one field of this
    // value tests that single check alone.
    MaintenanceFacts clear;
    clear.hasController = true;
    clear.bundledDaemon = true;

    // The facts are taken by value and the changed copy is returned, so the shared everything and
    // clear values stay the same for every case.
    auto with = [](MaintenanceFacts f, auto change) {
        change(f);
        return f;
    };
    struct Case {
        const char* name;
        Maintenance action;
        MaintenanceFacts facts;
        bool refused;
        const char* message;  // null: silent or accepted
        // Whether the returned message is expected to be a translation key rather than literal
        // text; it is checked only when a message is expected.
        bool translate;
    };
    // The order is shown by peeling facts off everything: "rescan while marked" turns on the
    // controller and turns off the kept external node, so it gets past both node checks and
    // reaches the busy key. "restart during rescan" shows that a marked rescan does not block a
    // restart.
    const std::vector<Case> cases = {
        // Restart: quietly ignored while one runs or without our node.
        {"restart busy first", Maintenance::Restart, everything, true, nullptr, false},
        {"restart no controller", Maintenance::Restart, with(clear, [](auto& f) { f.hasController = false; }), true,
         nullptr, false},
        {"restart runs", Maintenance::Restart, clear, false, nullptr, false},
        {"restart during rescan", Maintenance::Restart, with(clear, [](auto& f) { f.rescanMarked = true; }), false,
         nullptr, false},
        // Rescan: no node first, then a node we may not stop, then busy, then restarting.
        {"rescan no controller first", Maintenance::Rescan, everything, true, kRescanLiteral, false},
        {"rescan kept external node", Maintenance::Rescan, with(everything, [](auto& f) { f.hasController = true; }),
         true, kRescanLiteral, false},
        {"rescan while marked", Maintenance::Rescan,
         with(everything, [](auto& f) { f.hasController = true; f.keptExternalNode = false; }), true, kBusy, true},
        {"rescan task running", Maintenance::Rescan, with(clear, [](auto& f) { f.taskRunning = true; }), true, kBusy,
         true},
        {"rescan restarting", Maintenance::Rescan, with(clear, [](auto& f) { f.restartInProgress = true; }), true,
         kRestarting, true},
        {"rescan runs", Maintenance::Rescan, clear, false, nullptr, false},
        // Repair: the same order with its own text.
        {"repair no controller", Maintenance::RepairWallet, everything, true, kRepairLiteral, false},
        {"repair kept external node", Maintenance::RepairWallet,
         with(clear, [](auto& f) { f.keptExternalNode = true; }), true, kRepairLiteral, false},
        {"repair during rescan", Maintenance::RepairWallet, with(clear, [](auto& f) { f.rescanMarked = true; }), true,
         kBusy, true},
        {"repair restarting", Maintenance::RepairWallet, with(clear, [](auto& f) { f.restartInProgress = true; }),
         true, kRestarting, true},
        {"repair runs", Maintenance::RepairWallet, clear, false, nullptr, false},
        // Delete: never refused for a restart in progress.
        {"delete no controller", Maintenance::DeleteBlockchain, everything, true, kDeleteLiteral, false},
        {"delete kept external node", Maintenance::DeleteBlockchain,
         with(clear, [](auto& f) { f.keptExternalNode = true; }), true, kDeleteLiteral, false},
        {"delete during rescan", Maintenance::DeleteBlockchain, with(clear, [](auto& f) { f.rescanMarked = true; }),
         true, kBusy, true},
        {"delete task running", Maintenance::DeleteBlockchain, with(clear, [](auto& f) { f.taskRunning = true; }),
         true, kBusy, true},
        {"delete while restarting", Maintenance::DeleteBlockchain,
         with(clear, [](auto& f) { f.restartInProgress = true; }), false, nullptr, false},
        // Reinstall: needs a carried node, one at a time; no controller needed.
        {"reinstall nothing carried", Maintenance::Reinstall, everything, true, "appx_no_bundled_daemon_to_install",
         true},
        {"reinstall running", Maintenance::Reinstall, with(everything, [](auto& f) { f.bundledDaemon = true; }), true,
         "appx_daemon_reinstall_in_progress", true},
        {"reinstall without controller", Maintenance::Reinstall,
         with(clear, [](auto& f) { f.hasController = false; f.rescanMarked = true; }), false, nullptr, false},
    };
    // The refused flag is compared for every case, but message and translate only when a message
    // is expected, so an accepted or silent case must return a null message.
    for (const auto& c : cases) {
        const Refusal r = maintenanceRefusal(c.action, c.facts);
        EXPECT_EQ(r.refused, c.refused) << c.name;
        if (c.message) {
            // ASSERT stops the test at a null message, so EXPECT_STREQ never reads a null pointer.
            ASSERT_NE(r.message, nullptr) << c.name;
            EXPECT_STREQ(r.message, c.message) << c.name;
            EXPECT_EQ(r.translate, c.translate) << c.name;
        } else {
            EXPECT_EQ(r.message, nullptr) << c.name;
        }
    }
}

// ---- Node log tail ----

TEST(NodeRules, SplitLogTail) {
    // inside marks bytes read from the middle of a file. Per the cases, the text before the first
    // break is then dropped as a possibly cut line, unless the read began right at a break.
    struct Case {
        const char* bytes;
        bool inside;
        int maxLines;
        Lines expected;
    };
    // Traced: "cut off\nb\nc" with inside true gives b and c. "x\ry\n" shows that a lone carriage
    // return is removed, not treated as a break. A maxLines of 2 on four lines keeps the newest
    // two, c and d, and a maxLines of zero or less gives nothing.
    const std::vector<Case> cases = {
        {"a\nb\nc\n", false, 10, {"a", "b", "c"}},
        {"a\r\nb\r\n", false, 10, {"a", "b"}},
        {"a\n\n\r\n\nb", false, 10, {"a", "b"}},  // blank lines skipped, last line without a break kept
        {"x\ry\n", false, 10, {"xy"}},
        {"cut off\nb\nc", true, 10, {"b", "c"}},
        {"\nb\nc\n", true, 10, {"b", "c"}},  // read began right after a line break: nothing was cut
        {"a\nb\nc\nd", false, 2, {"c", "d"}},
        {"a\nb", false, 0, {}},
        {"a\nb", false, -3, {}},
        {"", false, 5, {}},
        {"only part of a line", true, 5, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitLogTail(c.bytes, c.inside, c.maxLines), c.expected) << '"' << c.bytes << '"';
    }
}

TEST(NodeRules, ReadLogTailFromFiles) {
    qt::TempDir dir;
    const std::string missing = (dir / "missing.log").string();
    // A file that does not exist gives an empty list, the same as the empty file below.
    EXPECT_TRUE(readLogTail(missing, 10).empty());

    const auto empty = dir / "empty.log";
    qt::writeFile(empty, "");
    EXPECT_TRUE(readLogTail(empty.string(), 10).empty());

    const auto small = dir / "small.log";
    qt::writeFile(small, "one\ntwo\nthree");
    EXPECT_EQ(readLogTail(small.string(), 10), (Lines{"one", "two", "three"}));
    // A limit of 1 keeps only the newest line, "three", even though it has no trailing break.
    EXPECT_EQ(readLogTail(small.string(), 1), (Lines{"three"}));
    EXPECT_TRUE(readLogTail(small.string(), 0).empty());

    // Larger than the 16 KiB read: only whole lines come back, newest last.
    std::string big;
    // Each line is 46 characters plus a newline, 47 bytes, so 2000 lines make 94000 bytes; the
    // ASSERT below checks that this is more than kLogTailBytes.
    for (int i = 0; i < 2000; ++i) {
        char line[64];
        std::snprintf(line, sizeof(line), "2024-05-01 10:00:00 line %05d padding padding\n", i);
        big += line;
    }
    ASSERT_GT(big.size(), kLogTailBytes);
    const auto bigFile = dir / "big.log";
    qt::writeFile(bigFile, big);
    // The 100000-line limit is far above the line count, so the result is every whole line the
    // tail read holds. Fewer than 2000 lines shows that the read did not cover the whole file.
    const Lines all = readLogTail(bigFile.string(), 100000);
    ASSERT_FALSE(all.empty());
    EXPECT_LT(all.size(), 2000u);
    // Every line must have the full prefix and the full length, which proves that the partial
    // first line of the tail was dropped.
    for (const auto& line : all) {
        ASSERT_EQ(line.rfind("2024-05-01 10:00:00 line ", 0), 0u) << line;
        ASSERT_EQ(line.size(), std::strlen("2024-05-01 10:00:00 line 00000 padding padding"));
    }
    EXPECT_EQ(all.back(), "2024-05-01 10:00:00 line 01999 padding padding");
    const Lines some = readLogTail(bigFile.string(), 120);
    ASSERT_EQ(some.size(), 120u);
    // With 120 of 2000 lines kept, the oldest kept line has index 2000 - 120 = 1880.
    EXPECT_EQ(some.front(), "2024-05-01 10:00:00 line 01880 padding padding");
}

// ---- Witness-rebuild detection ----

// "YYYY-MM-DD HH:MM:SS" of a local time offset seconds from a fixed moment.
std::string stamp(int offset) {
    // A tm_isdst of -1 lets mktime decide whether daylight time applies. The offset is then added
    // to the time_t and converted back, so offsets may cross minute or hour boundaries.
    std::tm base{};
    base.tm_year = 2024 - 1900;
    base.tm_mon = 4;
    base.tm_mday = 1;
    base.tm_hour = 10;
    base.tm_isdst = -1;
    std::time_t t = std::mktime(&base) + offset;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

std::string at(int offset, const std::string& message) { return stamp(offset) + " " + message; }

TEST(NodeRules, LogLineTime) {
    // Text without a full date and time gives 0, which the detection cases treat as a line with no
    // usable stamp.
    EXPECT_EQ(logLineTime("no stamp here"), 0);
    EXPECT_EQ(logLineTime(""), 0);
    EXPECT_EQ(logLineTime("2024-05-01 10:00 missing seconds"), 0);
    EXPECT_NE(logLineTime(at(0, "x")), 0);
    // The 42 s difference shows that the result counts whole seconds.
    EXPECT_EQ(logLineTime(at(42, "x")) - logLineTime(at(0, "x")), 42);
    // Single-digit fields are accepted: "2024-5-1 10:0:7" gives the same time as the stamp seven
    // seconds after 10:00:00.
    EXPECT_EQ(logLineTime("2024-5-1 10:0:7 loose digits"), logLineTime(at(7, "y")));
}

TEST(NodeRules, WitnessRebuildDetection) {
    // reading, initial and cleared are start markers and wrote is an end marker; other is a
    // neutral line that only moves the newest stamp forward.
    const std::string reading = "Reading blocks for witness rebuild: 10/200";
    const std::string initial = "Setting Initial Sapling Witness for tx 0abc, 1 of 3";
    const std::string cleared = "Cleared witness data from 12 notes";
    const std::string wrote = "Wrote 3 note witness cache(s) to height 420";
    const std::string other = "UpdateTip: new best=00ff height=421";
    struct Case {
        const char* name;
        Lines lines;
        bool expected;
    };
    // The latest start must be within 15 s of the newest stamped line: 15 s counts, 16 s does not.
    // An end line (a cache written, or an abort) at or after that start clears it, even in the
    // same second. A line holding both an end and a start phrase counts only as an end, and
    // unstamped start lines are ignored.
    const std::vector<Case> cases = {
        {"empty tail", {}, false},
        {"start 10 s before the newest line", {at(0, reading), at(10, other)}, true},
        {"start 15 s before the newest line", {at(0, reading), at(15, other)}, true},
        {"start 16 s before the newest line", {at(0, reading), at(16, other)}, false},
        {"start 20 s before the newest line", {at(0, reading), at(20, other)}, false},
        {"start is the newest line", {at(0, other), at(5, initial)}, true},
        {"cleared counts as a start", {at(0, cleared)}, true},
        {"ended after it started", {at(0, reading), at(2, wrote), at(3, other)}, false},
        {"ended in the same second", {at(0, reading), at(0, wrote)}, false},
        {"aborted", {at(0, reading), at(1, "Witness thread: aborting witness rebuild")}, false},
        {"aborted during", {at(0, initial), at(1, "Shutdown requested: aborted during witness rebuild")}, false},
        {"a new rebuild after the last end", {at(0, wrote), at(3, reading), at(4, other)}, true},
        {"an end line is never a start", {at(5, "aborting witness rebuild; Reading blocks for witness rebuild")},
         false},
        {"start lines without a stamp", {"Reading blocks for witness rebuild: 1/2", at(0, other)}, false},
        {"no stamp anywhere", {"Reading blocks for witness rebuild: 1/2"}, false},
        {"no rebuild lines", {at(0, other), at(1, other)}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(witnessRebuildInProgress(c.lines), c.expected) << c.name;
}

// ---- Shutdown overlay ----

TEST(NodeRules, ElapsedText) {
    struct Case {
        float seconds;
        const char* expected;
    };
    // Fractions are truncated and negative values become 0. From 60 s on, the text is minutes and
    // seconds with no hours, e.g. 3725 = 62 × 60 + 5.
    const std::vector<Case> cases = {
        {0.0f, "0 seconds"},        {-2.0f, "0 seconds"},      {0.99f, "0 seconds"},     {1.0f, "1 seconds"},
        {59.9f, "59 seconds"},      {60.0f, "1 min 0 sec"},    {61.0f, "1 min 1 sec"},  {119.5f, "1 min 59 sec"},
        {3725.0f, "62 min 5 sec"},
    };
    for (const auto& c : cases) EXPECT_EQ(elapsedText(c.seconds), c.expected) << c.seconds;
}

TEST(NodeRules, ForceQuitTimer) {
    struct Frame {
        const char* status;
        float dt;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        bool offered;
        bool stuck;
    };
    // repeat builds n identical frames and join appends one frame list to another, so the cases
    // below read as timelines.
    auto repeat = [](const char* status, float dt, int n) { return std::vector<Frame>(n, Frame{status, dt}); };
    auto join = [](std::vector<Frame> a, const std::vector<Frame>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The first frame brings in the new text, so 16 frames of 0.5 s leave it unchanged for 7.5 s
    // and 17 frames for 8 s. When the text keeps changing, 39 frames (19.5 s) offer nothing but 40
    // frames (20 s) offer the force quit without a stuck status. An empty text still offers after
    // 8 s but is never stuck.
    const std::vector<Case> cases = {
        {"new text, 7.5 s unchanged", repeat("Sending stop...", 0.5f, 16), false, false},
        {"new text, 8 s unchanged", repeat("Sending stop...", 0.5f, 17), true, true},
        {"text changing every 5 s until 19.5 s",
         join(join(join(repeat("a", 0.5f, 10), repeat("b", 0.5f, 10)), repeat("c", 0.5f, 10)), repeat("d", 0.5f, 9)),
         false, false},
        {"text changing every 5 s until 20 s",
         join(join(join(repeat("a", 0.5f, 10), repeat("b", 0.5f, 10)), repeat("c", 0.5f, 10)),
              repeat("d", 0.5f, 10)),
         true, false},
        {"empty text for 8 s", repeat("", 0.5f, 17), true, false},
        {"changed just before 8 s", join(repeat("a", 0.5f, 16), repeat("b", 0.5f, 1)), false, false},
    };
    for (const auto& c : cases) {
        ForceQuitTimer timer;
        float elapsed = 0.0f;
        // elapsed sums every dt and is the overall time passed to offerForceQuit.
        for (const auto& f : c.frames) {
            elapsed += f.dt;
            timer.advance(f.status, f.dt);
        }
        EXPECT_EQ(timer.offerForceQuit(elapsed), c.offered) << c.name;
        EXPECT_EQ(timer.statusStuck(), c.stuck) << c.name;
    }
}

TEST(NodeRules, FitOutputLine) {
    struct Case {
        const char* line;
        float available;
        float width;
        const char* expected;
    };
    // Lines of 10 bytes or fewer come back whole. In these cases the kept count is floor(bytes ×
    // available / width), and that many bytes are kept with the last three replaced by dots, e.g.
    // 11 × 44 / 110 = 4.4 → 4 → "0...". A count of 3 or less gives the dots alone.
    const std::vector<Case> cases = {
        {"0123456789", 1.0f, 1000.0f, "0123456789"},          // 10 bytes: never shortened
        {"0123456789A", 200.0f, 110.0f, "0123456789A"},       // fits
        {"0123456789A", 110.0f, 110.0f, "0123456789A"},       // exactly fits
        {"0123456789A", 50.0f, 100.0f, "01..."},              // keep 5: two bytes and the dots
        {"0123456789ABCDEFGHIJ", 100.0f, 200.0f, "0123456..."},  // keep 10
        {"0123456789A", 20.0f, 100.0f, "..."},                // keep 2: dots alone
        {"0123456789A", 44.0f, 110.0f, "0..."},               // keep 4
        {"0123456789A", -5.0f, 110.0f, "..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitOutputLine(c.line, c.available, c.width), c.expected) << c.line << " " << c.available;
    }
}

// ---- The gate of the node's state callback ----

TEST(NodeRules, CallbackGateClosesForGood) {
    // runs counts only the calls that a gate let through. The final value of 1 shows that only the
    // call made before close ran.
    int runs = 0;
    CallbackGate::Pass kept;
    // A default Pass belongs to no gate, so run returns false and never calls the function.
    EXPECT_FALSE(kept.run([&] { ++runs; }));  // a pass from no gate
    {
        CallbackGate gate;
        // The pass is copied out of the gate and works until close. After close, the same copy
        // refuses.
        kept = gate.pass();
        EXPECT_TRUE(kept.run([&] { ++runs; }));
        gate.close();
        EXPECT_FALSE(kept.run([&] { ++runs; }));
    }
    {
        CallbackGate gate;
        kept = gate.pass();
    }  // destroyed: closed
    EXPECT_FALSE(kept.run([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace quorvex::node_rules
