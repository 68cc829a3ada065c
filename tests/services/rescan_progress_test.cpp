// The node-output parser, how its results move the shown rescan and witness
// progress, and the search for the lowest block the node still holds.
#include "services/lowest_block_search.h"
#include "services/network_refresh_service.h"
#include "services/rescan_progress_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::services {
namespace {

// This shorthand runs the static parser, so each test needs no service object.
RescanOutputInfo parse(const std::string& text) { return NetworkRefreshService::parseRescanProgress(text); }

// Progress=0.25 is read as a fraction and reported as a percent, 25. The init-message form "37%"
// is read as a percent directly. A line that marks rescanning but carries no readable number
// reports 0. "Done rescanning", "Rescan complete" and a timing line such as " rescan 4200ms" mark
// the end. Other text that merely contains "rescan" marks nothing.
TEST(RescanOutputParser, RescanLines) {
    struct Case {
        const char* text;
        bool rescanning;
        bool finished;
        float percent;
    };
    const Case cases[] = {
        {"2026-12-14 05:00:00 Still rescanning. At block 100. Progress=0.250000", true, false, 25.0f},
        {"Still rescanning. At block 100.", true, false, 0.0f},
        {"Still rescanning. Progress=abc", true, false, 0.0f},
        {"init message: Rescanning... 37%", true, false, 37.0f},
        {"init message: Rescanning...", true, false, 0.0f},
        {"Rescanning from height 1200", true, false, 0.0f},
        {"Rescanning last 50 blocks (from block 10)...", true, false, 0.0f},
        {"Done rescanning", false, true, 0.0f},
        {"Rescan complete", false, true, 0.0f},
        {" rescan            4200ms\r", false, true, 0.0f},
        {" rescan of the wallet: 42 items", false, false, 0.0f},
        {" rescan took forms", false, false, 0.0f},
        {"", false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RescanOutputInfo info = parse(c.text);
        EXPECT_EQ(info.rescanning, c.rescanning);
        EXPECT_EQ(info.finished, c.finished);
        // The expected values mix the two encodings: "Progress=0.25" and "Rescanning... 37%" both
        // arrive here as percentages, 25 and 37.
        EXPECT_FLOAT_EQ(info.rescanPercent, c.percent);
        EXPECT_FALSE(info.witnessActive);
    }
    EXPECT_EQ(parse("init message: Rescanning...").statusLine, "init message: Rescanning...");
    // A line that matches nothing leaves statusLine empty, trailing newline included. A recognised
    // line is kept whole as the status.
    EXPECT_EQ(parse("unrelated\n").statusLine, "");
}

TEST(RescanOutputParser, WitnessLines) {
    RescanOutputInfo info = parse("Reading blocks for witness rebuild: 120/500");
    EXPECT_TRUE(info.witnessActive);
    EXPECT_EQ(info.witnessTotal, 500);
    // From read/total: 120/500 gives a total of 500 and 500 - 120 = 380 blocks remaining.
    EXPECT_EQ(info.witnessRemaining, 380);

    info = parse("Reading blocks for witness rebuild: 600/500");
    EXPECT_TRUE(info.witnessActive);
    // A read count above the total, 600/500, is not trusted. Both total and remaining stay at -1
    // while the phase is still marked active.
    EXPECT_EQ(info.witnessTotal, -1);
    EXPECT_EQ(info.witnessRemaining, -1);

    info = parse("Building Witnesses for block 250 0.5000 complete, 250 remaining");
    // The fraction 0.5000 becomes 50 percent, and the count before "remaining" is taken as given.
    EXPECT_FLOAT_EQ(info.witnessPercent, 50.0f);
    EXPECT_EQ(info.witnessRemaining, 250);
    EXPECT_FALSE(info.witnessComplete());
    EXPECT_TRUE(parse("Building Witnesses for block 500 1.0000 complete, 0 remaining").witnessComplete());

    info = parse("Loading note witness cache with 4 thread(s)");
    EXPECT_TRUE(info.witnessCacheLoading);
    EXPECT_EQ(info.statusLine, "Loading note witness cache with 4 thread(s)");

    // Lines may end in \r\n or \n. The third line has an empty txid, so it adds no id and leaves
    // the total at 40, yet as the last recognised line it still becomes the status.
    info = parse("Setting Initial Sapling Witness for tx A, 1 of 40\r\n"
                 "Setting Initial Sapling Witness for tx B, 2 of 40\n"
                 "Setting Initial Sapling Witness for tx , 3 of 7\n");
    EXPECT_EQ(info.initialWitnessTxids, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(info.initialWitnessTotal, 40);
    EXPECT_EQ(info.statusLine, "Setting Initial Sapling Witness for tx , 3 of 7");
}

TEST(RescanOutputParser, LaterLinesOverwriteEarlierFigures) {
    // Every line is parsed in order. The flags accumulate, so rescanning and finished are both
    // true, while the percent takes the last value, 0.6 read as 60.
    const RescanOutputInfo info = parse("Still rescanning. Progress=0.1\nStill rescanning. Progress=0.6\nDone rescanning\n");
    EXPECT_TRUE(info.rescanning);
    EXPECT_TRUE(info.finished);
    EXPECT_FLOAT_EQ(info.rescanPercent, 60.0f);
}

// ---- Applying a parse ----

RescanOutputInfo witness(int remaining, int total = -1, float percent = -1.0f) {
    RescanOutputInfo info;
    info.witnessActive = true;
    info.witnessRemaining = remaining;
    info.witnessTotal = total;
    info.witnessPercent = percent;
    // The fixed status text lets CompleteFlagClearsRemaining check that the applied state takes
    // the parser's status line.
    info.statusLine = "witness line";
    return info;
}

// No status line is set, so applying this changes only the witness figures and flags.
RescanOutputInfo initialWitnesses(std::vector<std::string> ids, int total) {
    RescanOutputInfo info;
    info.witnessActive = true;
    info.initialWitnessTxids = std::move(ids);
    info.initialWitnessTotal = total;
    return info;
}

// Phase 1 is counted from distinct initial-witness ids, for example 3 ids of 12 gives 0.25. Phase
// 2 is counted from remaining blocks: 40 left of 200 gives 1 - 40/200 = 0.8. Without a total, the
// first remaining count serves as the base, so 100 gives 0 and a later 25 gives 1 - 25/100 = 0.75.
// Progress never decreases within a phase, 120 of 200 would give 0.4 but the state keeps 0.8, and
// once phase 2 is reached it is never left.
TEST(RescanOutputApply, WitnessProgressByPhase) {
    struct Step {
        RescanOutputInfo info;
        int phase;
        float progress;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"remaining of a total", {{witness(40, 200), 2, 0.8f}}},
        {"complete flag", {{witness(-1, -1, 100.0f), 2, 1.0f}}},
        {"remaining without a total", {{witness(100), 2, 0.0f}, {witness(25), 2, 0.75f}}},
        {"never backwards", {{witness(40, 200), 2, 0.8f}, {witness(120, 200), 2, 0.8f}}},
        {"ids of a total", {{initialWitnesses({"a", "b", "c"}, 12), 1, 0.25f}}},
        {"same ids add nothing",
         {{initialWitnesses({"a", "b", "c"}, 12), 1, 0.25f}, {initialWitnesses({"a", "b", "c"}, 12), 1, 0.25f}}},
        {"phase 1 then 2 starts at 0",
         {{initialWitnesses({"a", "b", "c"}, 12), 1, 0.25f}, {witness(100), 2, 0.0f}}},
        {"no fall back from 2 to 1",
         {{witness(40, 200), 2, 0.8f}, {initialWitnesses({"a", "b", "c", "d"}, 4), 2, 0.8f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state per case, so the no-total base and the phase start from nothing.
        RescanProgressState s;
        for (const Step& step : c.steps) {
            EXPECT_EQ(applyRescanOutput(s, step.info), RescanOutputOutcome::Applied);
            EXPECT_EQ(s.witnessPhase, step.phase);
            EXPECT_FLOAT_EQ(s.witnessProgress, step.progress);
        }
        // Any applied witness step also marks a rescan as running and tracked, even though no
        // rescan line was seen.
        EXPECT_TRUE(s.rescanning);
        EXPECT_TRUE(s.rescanTracked);
        EXPECT_TRUE(s.witnessBuild);
    }
}

TEST(RescanOutputApply, CompleteFlagClearsRemaining) {
    RescanProgressState s;
    applyRescanOutput(s, witness(40, 200));
    EXPECT_EQ(s.witnessRemaining, 40);
    EXPECT_EQ(s.rescanStatus, "witness line");
    applyRescanOutput(s, witness(-1, -1, 100.0f));
    // A complete percentage with no remaining count sets remaining to 0 and progress to 1.
    EXPECT_EQ(s.witnessRemaining, 0);
    EXPECT_FLOAT_EQ(s.witnessProgress, 1.0f);
}

TEST(RescanOutputApply, RescanPercentFinishedAndNothing) {
    RescanProgressState s;
    // An empty parse is reported as Unchanged and marks nothing.
    EXPECT_EQ(applyRescanOutput(s, parse("")), RescanOutputOutcome::Unchanged);
    EXPECT_FALSE(s.rescanning);

    EXPECT_EQ(applyRescanOutput(s, parse("Still rescanning. Progress=0.4")), RescanOutputOutcome::Applied);
    EXPECT_TRUE(s.rescanning);
    EXPECT_TRUE(s.rescanTracked);
    // The state keeps a 0 to 1 fraction, 0.4, while the parser reported the same line as 40
    // percent.
    EXPECT_FLOAT_EQ(s.rescanProgress, 0.4f);
    EXPECT_EQ(s.rescanStatus, "Still rescanning. Progress=0.4");

    // A line without a percent keeps the last one.
    applyRescanOutput(s, parse("Rescanning from height 3"));
    // A rescan line without a percent leaves the last known progress in place.
    EXPECT_FLOAT_EQ(s.rescanProgress, 0.4f);

    // The end is the caller's: it resets the state and announces it.
    const RescanProgressState before = s;
    // Finished is only reported. The state is left as it was, status included, so that the caller
    // can reset it.
    EXPECT_EQ(applyRescanOutput(s, parse("Done rescanning")), RescanOutputOutcome::Finished);
    EXPECT_EQ(s.rescanStatus, before.rescanStatus);
}

TEST(RescanOutputApply, EndWithoutNodeAtNinetyNinePercent) {
    // The node-less end is allowed from 0.99 upward: 0.99 and 1.0 end the rescan and clear its
    // status, while 0.98 leaves both in place and returns false.
    for (const auto& [progress, ends] : {std::pair{0.99f, true}, std::pair{0.98f, false}, std::pair{1.0f, true}}) {
        RescanProgressState s;
        s.rescanning = true;
        s.rescanProgress = progress;
        s.rescanStatus = "Still rescanning";
        EXPECT_EQ(endRescanWithoutNode(s), ends) << progress;
        EXPECT_EQ(s.rescanning, !ends);
        EXPECT_EQ(s.rescanStatus.empty(), ends);
    }
    RescanProgressState idle;
    idle.rescanProgress = 1.0f;
    // With no rescan running there is nothing to end, even at full progress.
    EXPECT_FALSE(endRescanWithoutNode(idle));
}

// ---- Lowest available block ----

// A node at tip whose blocks below prunedBelow are gone.
class PrunedGateway : public NetworkRefreshService::RefreshRpcGateway {
public:
    // getblockhash answers only for heights 0 to the tip. getblock answers only for heights from
    // prunedBelow upward, so a height is usable only when both calls succeed.
    PrunedGateway(int tip, int prunedBelow) : tip_(tip), prunedBelow_(prunedBelow) {}

    nlohmann::json call(const std::string& method, const nlohmann::json& params) override {
        ++calls;
        if (method == "getblockhash") {
            const int h = params.at(0).get<int>();
            if (h < 0 || h > tip_) throw std::runtime_error("Block height out of range");
            // The hash is the height behind a four-character prefix, which getblock strips to
            // recover the height.
            return "hash" + std::to_string(h);
        }
        if (method == "getblock") {
            // substr(4) removes the "hash" prefix. Any other hash would make stoi throw, which the
            // search sees as a failed call.
            const int h = std::stoi(params.at(0).get<std::string>().substr(4));
            if (h < prunedBelow_) throw std::runtime_error("Block not available (pruned data)");
            return nlohmann::json{{"height", h}};
        }
        throw std::runtime_error("Method not found");
    }

    // This counts every call, so the test can bound the cost of the search.
    int calls = 0;

private:
    int tip_;
    int prunedBelow_;
};

// Each expected result has three fields. In the table the first is false only for tips 0 and 1,
// the second is the lowest height that answers (or the tip when none does), and the third is set
// exactly when that height is 0 or 1.
TEST(LowestBlockSearch, FindsThePruneHeight) {
    struct Case {
        int tip;
        int prunedBelow;
        LowestBlockResult expected;
    };
    const Case cases[] = {
        {10000, 5000, {true, 5000, false}},
        {10000, 0, {true, 0, true}},
        {10000, 1, {true, 1, true}},
        {10000, 2, {true, 2, false}},
        {2, 0, {true, 0, true}},
        {1, 0, {false, 0, true}},
        {0, 0, {false, 0, true}},
        // Nothing answers: the search ends at the tip.
        {100, 1000, {true, 100, false}},
    };
    for (const Case& c : cases) {
        // The tip and prunedBelow are packed into one traced number: tip 10000 and prunedBelow
        // 5000 give 1000005000, which still fits in an int.
        SCOPED_TRACE(c.tip * 100000 + c.prunedBelow);
        PrunedGateway gateway(c.tip, c.prunedBelow);
        EXPECT_EQ(findLowestAvailableBlock(gateway, c.tip), c.expected);
    }
    PrunedGateway gateway(10000, 5000);
    findLowestAvailableBlock(gateway, 10000);
    // Heights 0 to 10000 are 10001 candidates and 2^14 = 16384 covers them, so 14 halvings
    // suffice. Each halving can cost one getblockhash and one getblock call.
    EXPECT_LE(gateway.calls, 2 * 14);
}

}  // namespace
}  // namespace quorvex::services
