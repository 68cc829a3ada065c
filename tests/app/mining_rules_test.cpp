// The App's mining rules: what the status tick does with the pool miner and
// how a statistics snapshot reaches the wallet picture.
#include "app/mining_rules.h"

#include "../util/text_rules_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::mining_rules {
namespace {

using State = daemon::XmrigManager::State;

// In these rows the stats are copied only for a Running state whose process is running with the
// phase set, whether or not the miner is shown. Shown figures are cleared for every state other
// than Running. A stop is reported only for a shown miner in Error.
TEST(MiningRules, MinerTick) {
    struct Case {
        bool shown;
        State state;
        bool running, phase;
        bool report, copy, clear;
    };
    const std::vector<Case> cases = {
        // shown  state            running phase   report copy   clear
        {true, State::Running, true, true, false, true, false},
        {true, State::Running, true, false, false, false, false},
        {false, State::Running, true, true, false, true, false},
        // Ended, the monitor not yet sure (grace period): keep showing it, so
        // the report is not swallowed.
        {true, State::Running, false, true, false, false, false},
        {true, State::Error, false, true, true, false, true},
        {true, State::Error, false, false, true, false, true},
        {false, State::Error, false, true, false, false, true},  // a failed start: nothing to report
        {true, State::Stopped, false, true, false, false, true},  // stopped on purpose
        {true, State::Stopping, false, false, false, false, true},
        {true, State::Starting, false, true, false, false, true},
        {false, State::Stopped, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        const MinerTickSteps s = minerTick({c.shown, c.state, c.running, c.phase});
        // A slash-joined label of the inputs marks which row failed.
        const std::string what = std::to_string(c.shown) + "/" + std::to_string(static_cast<int>(c.state)) + "/" +
                                 std::to_string(c.running) + "/" + std::to_string(c.phase);
        EXPECT_EQ(s.reportStopped, c.report) << what;
        EXPECT_EQ(s.copyStats, c.copy) << what;
        EXPECT_EQ(s.clearShown, c.clear) << what;
    }
}

TEST(MiningRules, CopyMinerStats) {
    daemon::MinerStats stats;
    stats.hashrate10s = 10;
    stats.hashrate60s = 60;
    stats.hashrate15m = 900;
    stats.accepted = 7;
    stats.rejected = 2;
    stats.uptime = 33;
    stats.difficulty = 1000.9;
    stats.pool = "127.0.0.1:3333";
    stats.algorithm = "cn-pico";
    stats.version = "6.22.2";
    stats.connected = true;
    stats.threads = 8;
    stats.poolHashrate = 3250000;

    WalletState state;
    state.minerVersion = "6.22.1";
    // The 12.5 passed here is a size in MiB, stored as 12.5 × 1048576 = 13107200 bytes. The last
    // argument becomes the miner's output lines.
    copyMinerStats(state, stats, 12.5, {"a", "b"});
    EXPECT_TRUE(state.poolMining);
    EXPECT_EQ(state.poolUrl, "127.0.0.1:3333");
    EXPECT_EQ(state.poolAlgorithm, "cn-pico");
    EXPECT_EQ(state.minerVersion, "6.22.2");
    EXPECT_EQ(state.poolHashrate10s, 10);
    EXPECT_EQ(state.poolHashrate60s, 60);
    EXPECT_EQ(state.poolHashrate15m, 900);
    EXPECT_EQ(state.sharesAccepted, 7);
    EXPECT_EQ(state.sharesRejected, 2);
    EXPECT_EQ(state.poolUptime, 33);
    // The difficulty is stored as an unsigned integer, so 1000.9 truncates to 1000.
    EXPECT_EQ(state.poolDifficulty, 1000u);
    EXPECT_TRUE(state.poolConnected);
    EXPECT_EQ(state.minerThreads, 8);
    EXPECT_EQ(state.poolTotalHashrate, 3250000);
    EXPECT_EQ(state.minerMemoryBytes, 13107200) << "12.5 MiB";
    EXPECT_EQ(state.minerOutput, (std::vector<std::string>{"a", "b"}));
    // Each copy appends the 10 s hashrate to the history, so after one call it holds just that 10.
    EXPECT_EQ(state.poolHashrateHistory, (std::vector<double>{10}));

    // A miner that has not reported its version keeps the detected one.
    stats.version.clear();
    // A negative difficulty is stored as 0 rather than wrapping around as an unsigned value.
    stats.difficulty = -5;
    copyMinerStats(state, stats, 0, {});
    EXPECT_EQ(state.minerVersion, "6.22.2");
    EXPECT_EQ(state.poolDifficulty, 0u);

    // After 61 samples the history holds the last 60.
    WalletState fresh;
    // Samples 1 to 61 are pushed. The history keeps the newest 60, so sample 1 is dropped and the
    // front is 2.
    for (int i = 1; i <= 61; ++i) {
        stats.hashrate10s = i;
        copyMinerStats(fresh, stats, 0, {});
    }
    ASSERT_EQ(fresh.poolHashrateHistory.size(), 60u);
    EXPECT_EQ(fresh.poolHashrateHistory.front(), 2);
    EXPECT_EQ(fresh.poolHashrateHistory.back(), 61);
}

// After a stop the pool panel shows no figures of the run that ended; what
// ran and how it ended stays.
TEST(MiningRules, ClearMinerFiguresAfterAStop) {
    daemon::MinerStats stats;
    stats.hashrate10s = stats.hashrate60s = stats.hashrate15m = 2210;
    stats.accepted = 68;
    stats.rejected = 1;
    stats.uptime = 3600;
    stats.difficulty = 5000;
    stats.pool = "127.0.0.1:3333";
    stats.version = "6.22.2";
    stats.connected = true;
    stats.threads = 4;
    stats.poolHashrate = 3250000;
    WalletState state;
    copyMinerStats(state, stats, 300, {"[net] accepted (68/1)"});
    // Two copies leave two history samples, so the clear below has a non-empty history to empty.
    copyMinerStats(state, stats, 300, {"[net] accepted (68/1)"});

    clearMinerFigures(state);
    EXPECT_EQ(state.poolHashrate10s, 0);
    EXPECT_EQ(state.poolHashrate60s, 0);
    EXPECT_EQ(state.poolHashrate15m, 0);
    EXPECT_EQ(state.sharesAccepted, 0);
    EXPECT_EQ(state.sharesRejected, 0);
    EXPECT_EQ(state.poolUptime, 0);
    EXPECT_EQ(state.poolDifficulty, 0u);
    EXPECT_FALSE(state.poolConnected);
    EXPECT_EQ(state.minerMemoryBytes, 0);
    EXPECT_EQ(state.minerThreads, 0);
    EXPECT_EQ(state.poolTotalHashrate, 0);
    EXPECT_TRUE(state.poolHashrateHistory.empty());
    // Version, pool address and output are left in place: they say what ran and how it ended, not
    // how it was doing.
    EXPECT_EQ(state.minerVersion, "6.22.2");
    EXPECT_EQ(state.poolUrl, "127.0.0.1:3333");
    EXPECT_EQ(state.minerOutput, (std::vector<std::string>{"[net] accepted (68/1)"}));
}

TEST(MiningRules, WorkingAndStoppedTexts) {
    daemon::MinerStats s;
    // A default stats object is not working. A non-zero 10 s rate alone, or a live connection
    // alone, is enough to count as working.
    EXPECT_FALSE(minerIsWorking(s));
    s.hashrate10s = 0.5;
    EXPECT_TRUE(minerIsWorking(s));
    s.hashrate10s = 0;
    s.connected = true;
    EXPECT_TRUE(minerIsWorking(s));

    // With no reason given, the fallback text is used as it is. Otherwise the reason follows the
    // prefix.
    EXPECT_EQ(minerStoppedMessage("", "Miner stopped: ", "Miner stopped unexpectedly."), "Miner stopped unexpectedly.");
    EXPECT_EQ(minerStoppedMessage("xmrig process exited unexpectedly", "Miner stopped: ", "x"),
              "Miner stopped: xmrig process exited unexpectedly");
}

TEST(MiningRules, PoolPayoutChoice) {
    const std::string typedZ = test::saplingLike("zs", 11);
    const std::string typedT = test::transparentLike();
    AddressInfo z(test::saplingLike("zs", 3));
    z.type = "shielded";
    AddressInfo emptyZ;
    emptyZ.type = "shielded";
    const AddressInfo t(test::transparentLike(0x1d));
    struct Case {
        const char* name;
        std::string worker;
        std::vector<AddressInfo> shielded, all;
        PayoutProblem problem;
        std::string address;
    };
    // A valid typed address of either kind wins. Otherwise the first shielded entry with non-empty
    // text is used, and failing that the first non-shielded entry of `all`. An empty or "x" worker
    // falls through to that choice. Other text that is not a valid address fails with
    // NotAnAddress, and no candidate at all gives NoAddress.
    const std::vector<Case> cases = {
        {"typed shielded wins", typedZ, {z}, {t}, PayoutProblem::None, typedZ},
        {"typed transparent wins", typedT, {z}, {t}, PayoutProblem::None, typedT},
        {"empty: first shielded", "", {z}, {t, z}, PayoutProblem::None, z.address},
        {"x: first shielded", "x", {z}, {t}, PayoutProblem::None, z.address},
        {"empty shielded text skipped", "", {emptyZ, z}, {t}, PayoutProblem::None, z.address},
        {"no shielded: first transparent", "x", {}, {z, t}, PayoutProblem::None, t.address},
        {"shielded entries of all never count", "", {}, {z}, PayoutProblem::NoAddress, ""},
        {"nothing at all", "x", {}, {}, PayoutProblem::NoAddress, ""},
        {"a word", "not-an-address", {z}, {t}, PayoutProblem::NotAnAddress, ""},
        {"broken checksum", typedT.substr(0, typedT.size() - 1) + (typedT.back() == 'A' ? "B" : "A"), {z}, {t},
         PayoutProblem::NotAnAddress, ""},
    };
    for (const Case& c : cases) {
        const PayoutChoice choice = choosePoolPayout(c.worker, c.shielded, c.all);
        EXPECT_EQ(choice.problem, c.problem) << c.name;
        EXPECT_EQ(choice.address, c.address) << c.name;
    }
}

// Where the running miner's reading of its pool's rate goes: the catalogue
// pool it reports mining on, else the one of the setting; nowhere when it has
// read nothing or no catalogue pool matches.
TEST(MiningRules, PoolReadingTarget) {
    // Merging adds the user's pool to the catalogue. The rows take the first entry as a built-in
    // pool and the last as the user's.
    const std::vector<util::KnownPool> pools = util::mergeKnownPools("rig.example:3333", {});
    ASSERT_GE(pools.size(), 2u);
    const util::KnownPool& builtin = pools.front();
    const util::KnownPool& user = pools.back();
    struct Case {
        double rate;
        std::string reported, setting, want;
    };
    const std::vector<Case> cases = {
        {3.25e6, builtin.stratumUrl, "rig.example:3333", builtin.id},  // the miner's own word wins
        {3.25e6, "", "rig.example:3333", user.id},
        {3.25e6, "stratum+tcp://RIG.example:3333", builtin.stratumUrl, user.id},
        {0.0, builtin.stratumUrl, builtin.stratumUrl, ""},  // nothing read yet
        {-5.0, builtin.stratumUrl, builtin.stratumUrl, ""},
        {3.25e6, "elsewhere.example:1", "", ""},
    };
    for (const Case& c : cases) {
        daemon::MinerStats stats;
        stats.poolHashrate = c.rate;
        stats.pool = c.reported;
        EXPECT_EQ(poolReadingTarget(stats, pools, c.setting), c.want) << c.reported << " / " << c.setting;
    }
}

TEST(MiningRules, AntivirusBlock) {
    struct Case {
        const char* error;
        bool blocked;
    };
    // Error 225, or virus or antivirus wording, counts as a block. A missing file (2) or a memory
    // failure (12) is an ordinary launch error, and so are empty text and "Already running".
    for (const Case& c : {Case{"CreateProcess failed for xmrig (error 225): Operation did not complete because the "
                               "file contains a virus",
                               true},
                          Case{"launch failed (error 225)", true}, Case{"quarantined by antivirus", true},
                          // A launch this system refused: a noexec mount or no run permission
                          // (EACCES), an application policy (EPERM).
                          Case{"CreateProcess failed for xmrig (error 13): Permission denied", true},
                          Case{"CreateProcess failed for xmrig (error 1): Operation not permitted", true},
                          Case{"CreateProcess failed for xmrig (error 2): No such file or directory", false},
                          Case{"CreateProcess failed for xmrig (error 12): Cannot allocate memory", false},
                          Case{"", false}, Case{"Already running", false}}) {
        EXPECT_EQ(isAntivirusBlock(c.error), c.blocked) << c.error;
    }
}

}  // namespace
}  // namespace quorvex::mining_rules
