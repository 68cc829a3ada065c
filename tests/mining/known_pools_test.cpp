// The pool catalogue, pool address matching, the weighted pool choice, the
// two statistics formats and where a pool's statistics may be asked.
#include "util/known_hosts.h"
#include "mining/known_pools.h"
#include "mining/pool_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quorvex::util {
namespace {

TEST(KnownPools, TextUtilities) {
    EXPECT_EQ(trimWhitespace(" \t\r\n pool:1 \n"), "pool:1");
    EXPECT_EQ(trimWhitespace(" \t\r\n"), "");
    EXPECT_EQ(trimWhitespace("a b"), "a b");

    struct Split {
        const char *in, *host, *port;
    };
    const std::vector<Split> splits = {
        {"Pool.Example:3433", "pool.example", "3433"},
        {"POOL", "pool", ""},
        {":3433", "", "3433"},
        {"fd00::1", "fd00:", "1"},  // the last colon splits
        {"host:", "host", ""},
    };
    for (const Split& c : splits) {
        std::string host = "stale", port = "stale";
        splitHostPort(c.in, host, port);
        EXPECT_EQ(host, c.host) << c.in;
        EXPECT_EQ(port, c.port) << c.in;
    }

    struct Norm {
        const char *in, *want;
    };
    const std::vector<Norm> norms = {
        {"  stratum+tcp://Me:pw@Pool.Example:3433/path?q=1#f ", "Pool.Example:3433"},
        {"pool.example:1?x", "pool.example:1"},
        {"pool.example#x", "pool.example"},
        {"a@b@pool:1", "b@pool:1"},  // only up to the first '@'
        {"", ""},
    };
    for (const Norm& c : norms) EXPECT_EQ(poolHostPort(c.in), c.want) << c.in;
}

TEST(KnownPools, PoolUrlsMatch) {
    struct Case {
        const char *a, *b;
        bool want;
    };
    const std::vector<Case> cases = {
        {"pool.quorvex.example:3433", "pool.quorvex.example:3433", true},
        {"pool.quorvex.example:3433", "  stratum+tcp://Worker:pw@POOL.Quorvex.Example:3433/path?x=1#frag\t", true},
        {"POOL.quorvex.example:3433", "pool.QUORVEX.example:3433", true},
        {"pool.quorvex.example:3433", "pool.quorvex.example:3434", false},
        {"pool.quorvex.example", "pool.quorvex.example:3434", true},
        {"pool.quorvex.example:3434", "pool.quorvex.example", true},
        {"pool.quorvex.example:3433", "other.example:3433", false},
        {":3433", ":3433", false},  // no host never matches
        {"", "", false},
        {"  ", "pool.quorvex.example", false},
        {"pool.quorvex.example", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(poolUrlsMatch(c.a, c.b), c.want) << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST(KnownPools, DefaultRecordAndBuiltInEntry) {
    const KnownPool fresh;
    EXPECT_EQ(fresh.id, "");
    EXPECT_EQ(fresh.statsFormat, 0);
    EXPECT_EQ(fresh.feePercent, 0.0);
    EXPECT_TRUE(fresh.official);

    const std::vector<KnownPool>& pools = knownPools();
    ASSERT_EQ(pools.size(), 1u);
    EXPECT_EQ(&pools, &knownPools()) << "built once";
    const KnownPool& p = pools.front();
    EXPECT_FALSE(p.id.empty());
    EXPECT_NE(p.id.rfind("user:", 0), 0u);
    EXPECT_EQ(p.name, hosts::kPoolHost);
    EXPECT_EQ(p.stratumUrl, hosts::kPoolUrl);
    EXPECT_EQ(p.stratumUrl, builtinPoolUrl());
    EXPECT_EQ(p.algorithm, "rx/velmora");
    EXPECT_EQ(p.statsUrl, "https://pool.quorvex.example/api/stats");
    EXPECT_EQ(p.statsFormat, 0);
    EXPECT_EQ(p.statsPoolId, "");
    EXPECT_EQ(p.feePercent, 1.0);
    EXPECT_TRUE(p.official);
}

TEST(KnownPools, LookupsOverTheCatalogue) {
    EXPECT_EQ(findKnownPoolByUrl("stratum+tcp://POOL.quorvex.example:3433"), &knownPools().front());
    EXPECT_EQ(findKnownPoolByUrl("pool.quorvex.example"), &knownPools().front()) << "the miner passes a bare host";
    EXPECT_EQ(findKnownPoolByUrl("pool.quorvex.example:3434"), nullptr);
    EXPECT_EQ(findKnownPoolByUrl(""), nullptr);

    const std::vector<KnownPool> list = {knownPoolFromUrl("a.example:1"), knownPoolFromUrl("A.EXAMPLE"),
                                         knownPoolFromUrl("b.example:2")};
    EXPECT_EQ(findPoolByUrl(list, "a.example:1"), &list[0]) << "first match wins";
    EXPECT_EQ(findPoolByUrl(list, "a.example:9"), &list[1]);
    EXPECT_EQ(findPoolByUrl(list, "c.example"), nullptr);
    EXPECT_EQ(findPoolByUrl({}, "a.example"), nullptr);

    EXPECT_EQ(knownPoolAlgorithm("pool.quorvex.example:3433", "rx/0"), "rx/velmora");
    EXPECT_EQ(knownPoolAlgorithm("other.example:3333", "rx/0"), "rx/0");
}

TEST(KnownPools, KnownPoolFromUrl) {
    struct Case {
        const char *in, *id, *stratum, *name;
    };
    const std::vector<Case> cases = {
        {"  Stratum+TCP://Worker@Pool.Example.COM:4444/path \t", "user:Stratum+TCP://Worker@Pool.Example.COM:4444/path",
         "Stratum+TCP://Worker@Pool.Example.COM:4444/path", "pool.example.com"},
        {"rig.example", "user:rig.example", "rig.example", "rig.example"},
        {":3333", "user::3333", ":3333", ":3333"},  // no host: the whole normalised text
        {"", "user:", "", ""},
    };
    for (const Case& c : cases) {
        const KnownPool p = knownPoolFromUrl(c.in);
        EXPECT_EQ(p.id, c.id) << c.in;
        EXPECT_EQ(p.stratumUrl, c.stratum) << c.in;
        EXPECT_EQ(p.name, c.name) << c.in;
        EXPECT_EQ(p.algorithm, "");
        EXPECT_EQ(p.statsUrl, "");
        EXPECT_EQ(p.statsFormat, 0);
        EXPECT_EQ(p.statsPoolId, "");
        EXPECT_EQ(p.feePercent, -1.0);
        EXPECT_FALSE(p.official);
    }
}

TEST(KnownPools, MergeKnownPools) {
    auto idsOf = [](const std::vector<KnownPool>& pools) {
        std::vector<std::string> out;
        for (const KnownPool& p : pools) out.push_back(p.id);
        return out;
    };
    const std::string builtin = knownPools().front().id;
    const std::vector<std::string> saved = {"",
                                            "   ",
                                            "STRATUM+TCP://POOL.QUORVEX.EXAMPLE:3433",
                                            "new.example:4444",
                                            " NEW.EXAMPLE:4444 "};
    EXPECT_EQ(idsOf(mergeKnownPools("current.example:5555", saved)),
              (std::vector<std::string>{builtin, "user:new.example:4444", "user:current.example:5555"}));
    EXPECT_EQ(idsOf(mergeKnownPools("New.Example:4444", saved)),
              (std::vector<std::string>{builtin, "user:new.example:4444"}))
        << "a current address already listed is not repeated";
    EXPECT_EQ(idsOf(mergeKnownPools("", {})), (std::vector<std::string>{builtin}));
    EXPECT_EQ(idsOf(mergeKnownPools("pool.quorvex.example", {"new.example"})),
              (std::vector<std::string>{builtin, "user:new.example"}));

    const std::vector<KnownPool> merged = mergeKnownPools("current.example:5555", saved);
    EXPECT_EQ(merged.front(), knownPools().front());
    EXPECT_EQ(merged.back(), knownPoolFromUrl("current.example:5555"));
}

PoolStats known(const char* id, double hashrate) { return PoolStats{id, hashrate, true, -1.0}; }
PoolStats unknown(const char* id) { return PoolStats{id, 0.0, false, -1.0}; }

TEST(KnownPools, PickRandomPoolWithoutDrawing) {
    struct Case {
        std::vector<PoolStats> stats;
        const char *current, *want;
    };
    const std::vector<Case> cases = {
        {{}, "cur", "cur"},
        {{}, "", ""},
        {{unknown("a"), unknown("b")}, "cur", "cur"},
        {{unknown("a"), unknown("b")}, "", ""},
        {{unknown("a"), known("b", 5e6), unknown("c")}, "a", "b"},  // one candidate
        {{known("a", 3.0)}, "", "a"},
        // A pool reporting nothing useful has no weight: it is never drawn.
        {{known("a", 0.0)}, "cur", "cur"},
        {{known("a", -123456.0), known("b", 0.0), known("c", 7.0)}, "a", "c"},
        {{known("a", std::nan("")), known("b", INFINITY)}, "", ""},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(7);
        const std::mt19937 before = rng;
        EXPECT_EQ(pickRandomPool(c.stats, c.current, rng), c.want);
        EXPECT_EQ(rng, before) << "the generator is untouched";
    }
}

TEST(KnownPools, PickRandomPoolDrawsTwoOutputs) {
    const std::vector<PoolStats> stats = {known("a", 1.0), known("b", 1.0)};
    std::mt19937 rng(12345);
    std::mt19937 copy = rng;
    const std::string first = pickRandomPool(stats, "", rng);
    copy.discard(2);
    EXPECT_EQ(rng, copy) << "two outputs per draw";

    // Two equal weights: the draw's low half picks the first pool.
    std::mt19937 probe(12345);
    const double x1 = probe(), x2 = probe();
    const double u = (x1 + x2 * 4294967296.0) / 18446744073709551616.0;
    EXPECT_EQ(first, u <= 0.5 ? "a" : "b");

    // A fixed seed gives a fixed sequence of picks.
    std::mt19937 r1(99), r2(99);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(pickRandomPool(stats, "", r1), pickRandomPool(stats, "", r2));
}

TEST(KnownPools, PickRandomPoolWeights) {
    struct Case {
        std::vector<PoolStats> stats;
        const char* current;
        const char* counted;
        double share;  // expected share of picks of `counted`
    };
    const std::vector<Case> cases = {
        {{known("small", 1.0), known("big", 1e6)}, "", "big", 1.0 / 500002.0},  // 1/2 against ~1e-6
        {{known("a", 1.0), known("b", 1.0)}, "", "a", 0.5},
        {{known("a", 1.0), known("b", 1.0)}, "a", "a", 2.0 / 3.0},  // the current pool counts twice
        {{known("a", 1.0), known("b", 1.0)}, "b", "a", 1.0 / 3.0},
        {{known("a", 1.0), known("b", 3.0)}, "", "a", 2.0 / 3.0},  // 1 / (1 + 1) against 1 / (3 + 1)
        {{known("a", 1.0), known("b", 1.0), known("c", 1.0), known("d", 1.0)}, "", "d", 0.25},
        // Zero, negative and non-finite rates get no share at all.
        {{known("zero", 0.0), known("b", 1.0), known("c", 1.0)}, "", "zero", 0.0},
        {{known("neg", -123456.0), known("b", 1e6), known("c", 1e6)}, "", "neg", 0.0},
        {{known("nan", std::nan("")), known("inf", INFINITY), known("b", 9.0), known("c", 9.0)}, "nan", "b", 0.5},
    };
    constexpr int kDraws = 20000;
    for (const Case& c : cases) {
        std::mt19937 rng(2024);
        int hits = 0;
        for (int i = 0; i < kDraws; ++i) hits += pickRandomPool(c.stats, c.current, rng) == c.counted ? 1 : 0;
        const double share = static_cast<double>(hits) / kDraws;
        EXPECT_NEAR(share, c.share, 0.015) << c.counted << " current \"" << c.current << '"';
    }
}

// The weight each pool gets in the automatic choice.
TEST(KnownPools, PoolWeightsOfOddFigures) {
    struct Case {
        const char* what;
        PoolStats stats;
        const char* current;
        double weight;
    };
    const std::vector<Case> cases = {
        {"unknown", unknown("a"), "", 0.0},
        {"zero", known("a", 0.0), "", 0.0},
        {"zero, current", known("a", 0.0), "a", 0.0},
        {"negative", known("a", -123456.0), "", 0.0},
        {"not a number", known("a", std::nan("")), "", 0.0},
        {"infinite", known("a", INFINITY), "", 0.0},
        {"minus infinite", known("a", -INFINITY), "", 0.0},
        {"the largest double", known("a", 1.7976931348623157e308), "", 1.0 / 1.7976931348623157e308},
        {"one", known("a", 1.0), "", 0.5},
        {"one, current", known("a", 1.0), "a", 1.0},
        {"one, another current", known("a", 1.0), "b", 0.5},
        {"a million", known("a", 1e6), "", 1.0 / 1000001.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(poolWeight(c.stats, c.current), c.weight) << c.what;
        EXPECT_EQ(poolWeighable(c.stats), c.weight > 0.0) << c.what;
    }
}

struct ReadCase {
    const char* what;
    std::int32_t format;
    std::string body;
    const char* poolId;
    std::optional<double> hashrate, fee;
};

TEST(PoolStatsReaders, BothFormats) {
    const std::string array =
        R"({"pools":[{"id":"a","poolStats":{"poolHashrate":1}},)"
        R"({"id":"b","poolStats":{"poolHashrate":2},"poolFeePercent":0.5}]})";
    const std::vector<ReadCase> cases = {
        {"coin entry", 0, R"({"pools":{"aaa":{"hashrate":5},"quorvex":{"hashrate":7,"poolFee":1.0}}})", "", 7.0, 1.0},
        {"coin entry as text: first numeric by key", 0,
         R"({"pools":{"zzz":{"hashrate":9},"quorvex":{"hashrate":"7"},"aaa":{"hashrate":5}}})", "", 5.0, std::nullopt},
        {"no coin entry", 0, R"({"pools":{"b":3,"c":{"poolFee":2.5,"hashrate":4}}})", "", 4.0, 2.5},
        // Figures no pool can have count as no figure (an unknown pool).
        {"negative hash rate", 0, R"({"pools":{"quorvex":{"hashrate":-123456,"poolFee":1}}})", "", std::nullopt,
         1.0},
        {"negative hash rate, another coin's is not taken", 0,
         R"({"pools":{"aaa":{"hashrate":5},"quorvex":{"hashrate":-1}}})", "", std::nullopt, std::nullopt},
        {"zero hash rate is a figure", 0, R"({"pools":{"quorvex":{"hashrate":0}}})", "", 0.0, std::nullopt},
        {"beyond a double", 0, R"({"pools":{"quorvex":{"hashrate":1e999,"poolFee":-1e999}}})", "", std::nullopt,
         std::nullopt},
        {"array: negative hash rate", 1, R"({"pools":[{"id":"b","poolStats":{"poolHashrate":-2.5}}]})", "b",
         std::nullopt, std::nullopt},
        {"unsigned, float", 0, R"({"pools":{"quorvex":{"hashrate":18446744073709551615,"poolFee":0.25}}})", "",
         18446744073709551615.0, 0.25},
        {"null, bool and array are no numbers", 0,
         R"({"pools":{"quorvex":{"hashrate":null,"poolFee":true},"x":{"hashrate":[1]}}})", "", std::nullopt,
         std::nullopt},
        {"fee 100", 0, R"({"pools":{"quorvex":{"hashrate":1,"poolFee":100}}})", "", 1.0, 100.0},
        {"fee 100.5 (the service drops it)", 0, R"({"pools":{"quorvex":{"hashrate":1,"poolFee":100.5}}})", "", 1.0,
         100.5},
        {"fee -0.1 (the service drops it)", 0, R"({"pools":{"quorvex":{"hashrate":1,"poolFee":-0.1}}})", "", 1.0, -0.1},
        {"array id b", 1, array, "b", 2.0, 0.5},
        {"array id c", 1, array, "c", std::nullopt, std::nullopt},
        {"array empty id: first object", 1, array, "", 1.0, std::nullopt},
        {"array: non-objects skipped", 1, R"({"pools":[3,"x",null,{"id":"b","poolStats":{"poolHashrate":2}}]})", "",
         2.0, std::nullopt},
        {"array: a non-text id before the match", 1,
         R"({"pools":[{"id":5},{"id":"b","poolStats":{"poolHashrate":2},"poolFeePercent":0.5}]})", "b", std::nullopt,
         std::nullopt},
        {"array: a non-text id after the match", 1,
         R"({"pools":[{"id":"b","poolStats":{"poolHashrate":2}},{"id":5}]})", "b", 2.0, std::nullopt},
        {"array: poolStats not an object", 1, R"({"pools":[{"id":"b","poolStats":2,"poolFeePercent":1}]})", "b",
         std::nullopt, 1.0},
        {"array format, coin-keyed answer", 1, R"({"pools":{"quorvex":{"hashrate":7}}})", "", std::nullopt,
         std::nullopt},
        {"coin-keyed format, array answer", 0, array, "", std::nullopt, std::nullopt},
        {"not JSON", 0, "<html>busy</html>", "", std::nullopt, std::nullopt},
        {"cut short", 0, R"({"pools":{"quorvex":{"hashrate":7)", "", std::nullopt, std::nullopt},
        {"empty", 0, "", "", std::nullopt, std::nullopt},
        {"root is an array", 0, R"([{"pools":{"quorvex":{"hashrate":7}}}])", "", std::nullopt, std::nullopt},
        {"root is text", 1, R"("pools")", "", std::nullopt, std::nullopt},
        {"deep nesting", 0, std::string(100000, '[') + std::string(100000, ']'), "", std::nullopt, std::nullopt},
    };
    for (const ReadCase& c : cases) {
        bool found = true;  // the readers clear it first
        const double rate = readPoolHashrate(c.format, c.body, c.poolId, found);
        EXPECT_EQ(found, c.hashrate.has_value()) << c.what;
        EXPECT_EQ(rate, c.hashrate.value_or(0.0)) << c.what;
        found = true;
        const double fee = readPoolFee(c.format, c.body, c.poolId, found);
        EXPECT_EQ(found, c.fee.has_value()) << c.what;
        EXPECT_EQ(fee, c.fee.value_or(0.0)) << c.what;
    }
}

TEST(KnownPools, StatsEndpointForAHost) {
    struct Case {
        const char* host;
        const char* url;  // nullptr: refused
    };
    const std::vector<Case> cases = {
        {"172.15.0.1", "https://172.15.0.1/api/stats"},
        {"172.32.0.1", "https://172.32.0.1/api/stats"},
        {"pool.other.example", "https://pool.other.example/api/stats"},
        {"Pool.Other.Example", "https://pool.other.example/api/stats"},
        {"rig.local.example", "https://rig.local.example/api/stats"},
        {"11.0.0.1", "https://11.0.0.1/api/stats"},
        {"pool.quorvex.example", "https://pool.quorvex.example/api/stats"},
        {"172.16.0.1", nullptr},
        {"172.31.9.9", nullptr},
        {"fd00::1", nullptr},
        {"fe80::1", nullptr},
        {"fc00::1", nullptr},
        {"::1", nullptr},
        {"FD00::1", nullptr},
        {"rig.local", nullptr},
        {"mypool", nullptr},
        {"localhost", nullptr},
        {"LocalHost", nullptr},
        {"127.0.0.1", nullptr},
        {"127.255.1.2", nullptr},
        {"10.0.0.1", nullptr},
        {"192.168.1.20", nullptr},
        {"169.254.169.254", nullptr},
        {"", nullptr},
        {"user@10.0.0.1", nullptr},  // a user part cannot hide a private host
        {"10.0.0.1/x.example", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<PoolStatsEndpoint> e = poolStatsEndpoint(c.host);
        if (!c.url) {
            EXPECT_FALSE(e.has_value()) << c.host;
            continue;
        }
        ASSERT_TRUE(e.has_value()) << c.host;
        EXPECT_EQ(e->url, c.url) << c.host;
        EXPECT_EQ(e->format, 0) << c.host;
        EXPECT_EQ(e->poolId, "") << c.host;
    }
}

TEST(KnownPools, RefusedStatsPeers) {
    struct Case {
        const char* ip;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", true},      {"127.9.9.9", true},       {"10.1.2.3", true},        {"172.16.0.1", true},
        {"172.31.255.255", true}, {"192.168.0.1", true},     {"169.254.169.254", true}, {"0.0.0.0", true},
        {"0.1.2.3", true},        {"::1", true},             {"::", true},              {"fe80::1", true},
        {"febf::1", true},        {"fc00::1", true},         {"fd12:3456::1", true},    {"::ffff:127.0.0.1", true},
        {"::ffff:10.0.0.1", true}, {"", true},               {"pool.example", true},    {"8.8.8.8", false},
        {"172.15.0.1", false},    {"172.32.0.1", false},     {"192.169.0.1", false},    {"11.0.0.1", false},
        {"2001:db8::1", false},   {"fec0::1", false},        {"::ffff:8.8.8.8", false}, {"::2", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isRefusedStatsPeer(c.ip), c.refused) << c.ip;
}

TEST(KnownPools, OnlyHostEndpointsAreDerived) {
    EXPECT_FALSE(poolStatsEndpoint("pool.quorvex.example")->derived);
    EXPECT_TRUE(poolStatsEndpoint("pool.other.example")->derived);
}

TEST(KnownPools, SimPoolAddress) {
    struct Case {
        const char *value, *want;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1:3433", "127.0.0.1:3433"}, {" localhost:1 \n", "localhost:1"}, {"[::1]:4000", "[::1]:4000"},
        {"127.0.0.1", ""},  {"10.0.0.1:3433", ""}, {"pool.quorvex.example:3433", ""}, {"127.0.0.1:0", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSimPoolAddress(c.value), c.want) << c.value;
}

}  // namespace
}  // namespace quorvex::util
