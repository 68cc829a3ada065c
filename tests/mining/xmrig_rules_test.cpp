// The pool miner's pure rules: thread count, configuration text, output log
// upkeep, version text, summary mapping and the failed-poll log rule.
#include "mining/xmrig_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace quorvex::daemon::xmrig {
namespace {

using json = nlohmann::json;

TEST(XmrigRules, EffectiveThreadCount) {
    struct Case {
        int requested;
        unsigned hardware;
        int want;
    };
    const std::vector<Case> cases = {
        {0, 8, 4}, {0, 3, 1}, {64, 8, 8}, {6, 8, 6}, {-5, 8, 4}, {0, 4, 2}, {0, 0, 1}, {3, 0, 1}, {1, 1, 1}, {0, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(effectiveThreadCount(c.requested, c.hardware), c.want) << c.requested << "@" << c.hardware;
    }
}

TEST(XmrigRules, ConfigFileGolden) {
    XmrigManager::PoolConfig cfg;
    cfg.url = "stratum+tcp://pool.example:3433";
    cfg.user = "zs1payout";
    cfg.password = "x";
    cfg.algorithm = "rx/velmora";
    cfg.threads = 2;
    cfg.tls = true;
    cfg.hugePages = false;
    const std::string want = R"({
    "autosave": false,
    "background": false,
    "colors": false,
    "cpu": {
        "enabled": true,
        "huge-pages": false,
        "max-threads-hint": 100,
        "priority": 0,
        "yield": true
    },
    "donate-level": 0,
    "http": {
        "access-token": "0123456789abcdef0123456789abcdef",
        "enabled": true,
        "host": "127.0.0.1",
        "port": 18042,
        "restricted": true
    },
    "pools": [
        {
            "algo": "rx/velmora",
            "keepalive": true,
            "pass": "x",
            "tls": true,
            "url": "stratum+tcp://pool.example:3433",
            "user": "zs1payout"
        }
    ],
    "print-time": 10,
    "randomx": {
        "1gb-pages": false,
        "init": -1,
        "mode": "auto",
        "numa": true,
        "scratchpad_prefetch_mode": 1
    },
    "retries": 5,
    "retry-pause": 5
})";
    EXPECT_EQ(buildConfigText(cfg, 18042, "0123456789abcdef0123456789abcdef"), want);
}

TEST(XmrigRules, ConfigRefusesTextThatIsNotUtf8) {
    XmrigManager::PoolConfig cfg;
    cfg.user = std::string("zs1\xff\xfe", 5);
    EXPECT_ANY_THROW(buildConfigText(cfg, 18000, "t"));
}

TEST(XmrigRules, PortAndTokenDraws) {
    std::mt19937 rng(7);
    std::set<int> ports;
    std::set<std::string> tokens;
    for (int i = 0; i < 200; ++i) {
        const int port = drawApiPort(rng);
        EXPECT_GE(port, 18000);
        EXPECT_LE(port, 18999);
        ports.insert(port);
        const std::string token = drawAccessToken(rng);
        EXPECT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        tokens.insert(token);
    }
    EXPECT_GT(ports.size(), 100u);
    EXPECT_EQ(tokens.size(), 200u);
}

TEST(XmrigRules, ApiPortIsRedrawnWhileTaken) {
    struct Case {
        int takenDraws;  // the first n draws are taken
        bool found;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{10, true}, Case{11, false}, Case{50, false}}) {
        std::mt19937 rng(42), same(42);
        std::vector<int> asked;
        const int port = chooseApiPort(rng, [&](int p) {
            asked.push_back(p);
            return static_cast<int>(asked.size()) <= c.takenDraws;
        });
        EXPECT_EQ(asked.size(), static_cast<std::size_t>(std::min(c.takenDraws + 1, 11))) << c.takenDraws;
        if (!c.found) {
            EXPECT_EQ(port, -1) << c.takenDraws;
            continue;
        }
        for (int i = 0; i < c.takenDraws; ++i) (void)drawApiPort(same);
        EXPECT_EQ(port, drawApiPort(same)) << "the first free draw, " << c.takenDraws;
    }
}

TEST(XmrigRules, CommandLineAndPoolHost) {
    EXPECT_EQ(commandLineText("/a b/xmrig", "/c/xmrig-pool.json", 3),
              "\"/a b/xmrig\" --config=\"/c/xmrig-pool.json\" --threads=3");
    struct Case {
        const char *url, *host;
    };
    const std::vector<Case> cases = {
        {"pool.example:3333", "pool.example"},
        {"stratum+tcp://Pool.Example:3333", "pool.example"},
        {"worker@pool.example:3333", "pool.example"},       // a user part never reaches a request
        {"stratum+ssl://me:pw@10.0.0.1:443/x", "10.0.0.1"},
        {"pool.example", "pool.example"},
        {"  pool.example:1 ", "pool.example"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(poolHostOf(c.url), c.host) << c.url;
}

TEST(XmrigRules, OutputLogTrim) {
    constexpr std::size_t kLimit = 1024 * 1024;
    // 1,048,000 bytes plus a 4,096-byte chunk: 3,520 bytes too many.
    std::string withNewline(1048000 + 4096, 'a');
    withNewline[3600] = '\n';
    withNewline[5000] = '\n';
    std::string expected = withNewline.substr(3601);
    trimOutputLog(withNewline, kLimit);
    EXPECT_EQ(withNewline, expected) << "cut through the first newline at or after 3,520";

    std::string newlineAtCut(1048000 + 4096, 'b');
    newlineAtCut[3520] = '\n';
    trimOutputLog(newlineAtCut, kLimit);
    EXPECT_EQ(newlineAtCut.size(), 1048000u + 4096u - 3521u);

    std::string noNewline(1048000 + 4096, 'c');
    noNewline[100] = '\n';  // before the cut: does not count
    trimOutputLog(noNewline, kLimit);
    EXPECT_EQ(noNewline.size(), kLimit) << "exactly the first 3,520 bytes go";

    std::string small = "short\n";
    trimOutputLog(small, kLimit);
    EXPECT_EQ(small, "short\n");
}

TEST(XmrigRules, RecentLines) {
    struct Case {
        std::string log;
        int n;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"a\n\nb\n", 30, {"a", "b"}},
        {"x", 30, {"x"}},
        {"", 30, {}},
        {"a\nb\nc\nd\n", 2, {"c", "d"}},
        {"a\nb\nc", 2, {"b", "c"}},
        {"\n\n\n", 30, {}},
        {"\nonly\n", 30, {"only"}},
        {"one\r\ntwo\r\n", 30, {"one\r", "two\r"}},
        {"a\nb\n", 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(lastLines(c.log, c.n), c.want) << c.log << " n=" << c.n;
}

TEST(XmrigRules, OutputSince) {
    std::size_t offset = 0;
    EXPECT_EQ(takeOutputSince("hello\n", offset), "hello\n");
    EXPECT_EQ(offset, 6u);
    EXPECT_EQ(takeOutputSince("hello\n", offset), "");
    EXPECT_EQ(takeOutputSince("hello\nworld\n", offset), "world\n");
    EXPECT_EQ(offset, 12u);
    // After the log was cut below the offset: nothing, and the offset follows the log.
    EXPECT_EQ(takeOutputSince("cut\n", offset), "");
    EXPECT_EQ(offset, 4u);
}

TEST(XmrigRules, VersionTexts) {
    struct Case {
        const char *output, *want;
    };
    const std::vector<Case> cases = {
        {"XMRig 6.25.3", "6.25.3"},
        {"miner 6.25.3-rc1 built", "6.25.3-rc1"},
        {"build 12 release 7.1", "7.1"},
        {"no version here", ""},
        {"XMRig 6.22.2 with GCC 12.2.0\n features: 64-bit AES\n", "6.22.2"},
        {"v1.2-", "1.2"},
        {"1. 2.3", "2.3"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(parseMinerVersion(c.output), c.want) << c.output;
}

TEST(XmrigRules, VersionProbeRefusesShellCharacters) {
    EXPECT_TRUE(isVersionProbeAllowed("/home/me/.config/Corvalune/quorvex/xmrig"));
    EXPECT_TRUE(isVersionProbeAllowed("/with space/xmrig"));
    for (const char* bad : {"/a%b/xmrig", "/a&b/xmrig", "/a\"b", "/a'b", "/a`b", "/a$b", "/a;b", "/a|b", "/a<b", "/a>b",
                            "/a^b", "/a\rb", "/a\nb", ""}) {
        EXPECT_FALSE(isVersionProbeAllowed(bad)) << bad;
    }
}

// Stats with every field set, so each case shows what it changes.
MinerStats filled() {
    MinerStats s;
    s.hashrate10s = 1;
    s.hashrate60s = 2;
    s.hashrate15m = 3;
    s.accepted = 4;
    s.rejected = 5;
    s.uptime = 6;
    s.difficulty = 7;
    s.pool = "old-pool";
    s.algorithm = "old-algo";
    s.version = "old";
    s.connected = true;
    s.memoryFree = 8;
    s.memoryTotal = 9;
    s.residentMemory = 10;
    s.threads = 11;
    s.poolHashrate = 12;
    return s;
}

TEST(XmrigRules, SummaryMapping) {
    struct Case {
        const char* name;
        const char* summary;
        bool ok;
        void (*expect)(MinerStats&);  // turns filled() into the expected result
    };
    const std::vector<Case> cases = {
        {"empty", "{}", true, [](MinerStats&) {}},
        {"full", R"({"version":"6.22.2","hashrate":{"total":[10.5,20,30],"threads":[[1],[2]]},
           "connection":{"accepted":3,"rejected":1,"uptime":50,"diff":1000,"pool":"p:1","algo":"cn-pico"},
           "resources":{"memory":{"free":100,"total":200,"resident_set_memory":300}},"cpu":{"threads":8}})",
         true,
         [](MinerStats& s) {
             s.version = "6.22.2";
             s.hashrate10s = 10.5;
             s.hashrate60s = 20;
             s.hashrate15m = 30;
             s.accepted = 3;
             s.rejected = 1;
             s.uptime = 50;
             s.difficulty = 1000;
             s.pool = "p:1";
             s.algorithm = "cn-pico";
             s.connected = true;
             s.memoryFree = 100;
             s.memoryTotal = 200;
             s.residentMemory = 300;
             s.threads = 2;  // the entries of hashrate.threads, whatever cpu says
         }},
        {"two totals leave the rates", R"({"hashrate":{"total":[5,6]}})", true, [](MinerStats&) {}},
        {"null totals are 0", R"({"hashrate":{"total":[null,null,null]}})", true,
         [](MinerStats& s) { s.hashrate10s = s.hashrate60s = s.hashrate15m = 0; }},
        {"cpu threads without hashrate threads", R"({"hashrate":{"total":[null,null,null]},"cpu":{"threads":6}})",
         true,
         [](MinerStats& s) {
             s.hashrate10s = s.hashrate60s = s.hashrate15m = 0;
             s.threads = 6;
         }},
        {"four hashrate threads win", R"({"hashrate":{"threads":[[],[],[],[]]},"cpu":{"threads":6}})", true,
         [](MinerStats& s) { s.threads = 4; }},
        {"hashrate threads not a list: unchanged", R"({"hashrate":{"threads":3},"cpu":{"threads":6}})", true,
         [](MinerStats&) {}},
        {"uptime 0 is not connected", R"({"connection":{"accepted":9,"uptime":0}})", true,
         [](MinerStats& s) {
             s.accepted = 9;
             s.rejected = 0;
             s.uptime = 0;
             s.difficulty = 0;
             s.pool.clear();
             s.algorithm.clear();
             s.connected = false;
         }},
        {"connection not an object ends the poll", R"({"version":"new","connection":"up","cpu":{"threads":6}})",
         false, [](MinerStats& s) { s.version = "new"; }},
        {"a text where a number goes ends the poll",
         R"({"hashrate":{"total":[1,2,3]},"connection":{"accepted":2,"rejected":"1","uptime":5},"cpu":{"threads":6}})",
         false,
         [](MinerStats& s) {
             s.hashrate10s = 1;
             s.hashrate60s = 2;
             s.hashrate15m = 3;
             s.accepted = 2;
         }},
        {"a text in the totals ends the poll", R"({"hashrate":{"total":["1",2,3]},"cpu":{"threads":6}})", false,
         [](MinerStats&) {}},
        {"floats truncate toward zero", R"({"connection":{"accepted":2.9,"rejected":-1.5,"uptime":0.5}})", true,
         [](MinerStats& s) {
             s.accepted = 2;
             s.rejected = -1;
             s.uptime = 0;
             s.difficulty = 0;
             s.pool.clear();
             s.algorithm.clear();
             s.connected = false;
         }},
        {"a version that is no text is skipped", R"({"version":6})", true, [](MinerStats&) {}},
        {"memory absent keys are 0", R"({"resources":{"memory":{"free":1}}})", true,
         [](MinerStats& s) {
             s.memoryFree = 1;
             s.memoryTotal = 0;
             s.residentMemory = 0;
         }},
        {"memory not an object ends the poll", R"({"resources":{"memory":[1]},"cpu":{"threads":6}})", false,
         [](MinerStats&) {}},
        {"negative rates are unknown (0)",
         R"({"hashrate":{"total":[-123456.0,-1,7]},"connection":{"uptime":5,"diff":-3}})", true,
         [](MinerStats& s) {
             s.hashrate10s = 0;
             s.hashrate60s = 0;
             s.hashrate15m = 7;
             s.accepted = s.rejected = 0;
             s.uptime = 5;
             s.difficulty = 0;
             s.pool.clear();
             s.algorithm.clear();
             s.connected = true;
         }},
        {"a disconnected miner's nulls read as absent", R"({"connection":{"pool":null,"uptime":0,"diff":null}})",
         true,
         [](MinerStats& s) {
             s.accepted = s.rejected = s.uptime = 0;
             s.difficulty = 0;
             s.pool.clear();
             s.algorithm.clear();
             s.connected = false;
         }},
    };
    for (const Case& c : cases) {
        MinerStats got = filled();
        MinerStats want = filled();
        c.expect(want);
        EXPECT_EQ(applySummary(json::parse(c.summary), got), c.ok) << c.name;
        EXPECT_EQ(got, want) << c.name;
    }
}

TEST(XmrigRules, FailedPollsLogged) {
    int logged = 0;
    for (std::uint64_t n = 1; n <= 29; ++n) logged += shouldLogFailedPoll(n) ? 1 : 0;
    EXPECT_EQ(logged, 5) << "after the 29th failure";
    EXPECT_TRUE(shouldLogFailedPoll(30));
    EXPECT_FALSE(shouldLogFailedPoll(31));
    EXPECT_TRUE(shouldLogFailedPoll(60));
}

TEST(XmrigRules, ExitCodes) {
    EXPECT_EQ(exitCodeOf(0), 0);
    EXPECT_EQ(exitCodeOf(3 << 8), 3);
    EXPECT_EQ(exitCodeOf(9), 128 + 9);   // killed by SIGKILL
    EXPECT_EQ(exitCodeOf(15), 128 + 15);  // SIGTERM
}

}  // namespace
}  // namespace quorvex::daemon::xmrig
