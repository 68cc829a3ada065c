// The mining, peer and encryption-state refreshes: when the mining refresh and
// the rescan monitor run on the status tick, what each mining call fetches,
// and how the replies (failed calls and odd members included) become records.
#include "services/network_refresh_service.h"
#include "services/refresh_cadence.h"
#include "services/wallet_state.h"

#include "log_capture.h"
#include "scripted_gateway.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::services {
namespace {

using json = nlohmann::json;
using RC = RefreshCall;

// ---- The mining refresh schedule ----

// One character per call n = 0..10: '-' nothing, 'h' the local hashrate
// alone, 'm' the mining figures alone, 'b' both.
std::string schedule(bool nodeMines, bool miningPage, bool syncing) {
    // Each character comes from one planned call, so a string of eleven characters covers calls 0
    // through 10, which is two full five-call cycles plus the start of a third.
    std::string out;
    for (int n = 0; n <= 10; ++n) {
        const MiningRefreshPlan p = decideMiningRefresh({n, nodeMines, miningPage, syncing});
        char c = '-';
        // A plan that starts without either fetch prints '?', which no expected string contains,
        // so such a plan fails the comparison instead of passing unnoticed.
        if (p.start) c = p.withLocalHashrate ? (p.withMiningInfo ? 'b' : 'h') : (p.withMiningInfo ? 'm' : '?');
        out += c;
    }
    return out;
}

TEST(MiningSchedule, CallsZeroToTen) {
    struct Case {
        bool nodeMines, miningPage, syncing;
        const char* expected;
    };
    // Read across the table: a node that neither mines nor shows the mining page fetches only the
    // mining figures, on every fifth call, and fetches nothing at all while syncing; once the node
    // mines or the page is shown, the hashrate comes on every call and both come on every fifth,
    // syncing or not.
    const Case cases[] = {
        {false, false, false, "m----m----m"},
        {false, false, true, "-----------"},
        {false, true, false, "bhhhhbhhhhb"},
        {false, true, true, "bhhhhbhhhhb"},
        {true, false, false, "bhhhhbhhhhb"},
        {true, false, true, "bhhhhbhhhhb"},
        {true, true, false, "bhhhhbhhhhb"},
        {true, true, true, "bhhhhbhhhhb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(schedule(c.nodeMines, c.miningPage, c.syncing), c.expected)
            << "mines " << c.nodeMines << " page " << c.miningPage << " syncing " << c.syncing;
    }
}

// ---- The status tick's mining refresh and rescan monitor ----

RefreshStepInputs tickDue() {
    // The baseline under which both the mining refresh and the rescan monitor run, so each case
    // below needs to change only the one input it tests.
    RefreshStepInputs in;
    in.timers.setIntervals(RefreshTimers::intervalsForPage(8));
    // Without this mark the status tick is not due and the step plans none of the three calls,
    // which is the last case.
    in.timers.markDue(RefreshTimer::StatusTick);
    in.mainClientConnected = true;
    in.rescanning = true;
    in.fastWorkerExists = true;
    return in;
}

// The status tick's calls, in order, ending with the tick itself.
std::string tickCalls(const RefreshStepInputs& in) {
    std::string out;
    for (RC c : decideRefreshStep(in).calls) {
        // The step can also plan refreshes that are unrelated to this test, so everything except
        // these three calls is dropped and the expected strings stay short.
        if (c != RC::RefreshMiningInfo && c != RC::RescanPoll && c != RC::StatusTick) continue;
        if (!out.empty()) out += ' ';
        // Names are joined by single spaces, so an empty result means that not even StatusTick was
        // planned.
        out += refreshCallName(c);
    }
    return out;
}

TEST(StatusTick, MiningRefreshAndRescanMonitorGates) {
    struct Case {
        const char* name;
        std::function<void(RefreshStepInputs&)> setup;
        const char* expected;
    };
    // The rules these cases pin: warming up or a disconnection with our own node running leaves
    // the monitor but not the mining refresh; a runtime rescan, a locked wallet or a disconnection
    // with no node of ours blocks both; the monitor also needs the fast lane worker and no monitor
    // call already in flight.
    const Case cases[] = {
        {"connected and rescanning", [](RefreshStepInputs&) {}, "RefreshMiningInfo RescanPoll StatusTick"},
        {"no rescan shown", [](RefreshStepInputs& in) { in.rescanning = false; }, "RefreshMiningInfo StatusTick"},
        {"warming up: the monitor alone", [](RefreshStepInputs& in) { in.warmingUp = true; },
         "RescanPoll StatusTick"},
        {"runtime rescan: neither", [](RefreshStepInputs& in) { in.runtimeRescanRunning = true; }, "StatusTick"},
        {"locked: neither", [](RefreshStepInputs& in) { in.encrypted = in.locked = true; }, "StatusTick"},
        {"encrypted, unlocked", [](RefreshStepInputs& in) { in.encrypted = true; },
         "RefreshMiningInfo RescanPoll StatusTick"},
        {"no fast lane worker: no monitor", [](RefreshStepInputs& in) { in.fastWorkerExists = false; },
         "RefreshMiningInfo StatusTick"},
        {"one monitor call at a time", [](RefreshStepInputs& in) { in.rescanPollInFlight = true; },
         "RefreshMiningInfo StatusTick"},
        {"disconnected, no node of ours: neither", [](RefreshStepInputs& in) { in.mainClientConnected = false; },
         "StatusTick"},
        {"disconnected, our node runs: the monitor alone",
         [](RefreshStepInputs& in) {
             in.mainClientConnected = false;
             in.daemonRunning = true;
         },
         "RescanPoll StatusTick"},
        {"our node runs but the wallet is locked: neither",
         [](RefreshStepInputs& in) {
             in.daemonRunning = true;
             in.encrypted = in.locked = true;
         },
         "StatusTick"},
        {"not due: nothing",
         [](RefreshStepInputs& in) { in.timers.resetTimer(RefreshTimer::StatusTick); }, ""},
    };
    for (const Case& c : cases) {
        // Each case starts again from the baseline, so one setup never carries over into the next
        // case.
        RefreshStepInputs in = tickDue();
        c.setup(in);
        EXPECT_EQ(tickCalls(in), c.expected) << c.name;
    }
}

// ---- Parsers ----

TEST(MiningParse, RepliesBecomeOptionalFigures) {
    // A getmininginfo object with every member of the kind the parser accepts, which gives the
    // figures in all.
    const json full = {{"generate", true},    {"genproclimit", 4},    {"blocks", 120},
                       {"difficulty", 2.5},   {"networkhashps", 1520.0}, {"chain", "main"}};
    struct Case {
        const char* name;
        json info;
        bool infoOk;
        json hashrate;
        bool hashrateOk;
        MiningInfoResult expected;
    };
    // The expected records are built by hand: localHashrate and the figures are optional, and
    // hasMiningInfo marks only that getmininginfo answered with an object.
    MiningInfoResult all;
    all.localHashrate = 12.5;
    all.hasMiningInfo = true;
    all.generate = true;
    all.genproclimit = 4;
    all.blocks = 120;
    all.difficulty = 2.5;
    all.networkhashps = 1520.0;
    all.chain = "main";
    MiningInfoResult hashrateOnly;
    hashrateOnly.localHashrate = 12.5;
    MiningInfoResult figuresOnly = all;
    figuresOnly.localHashrate.reset();
    // An object reply in which no member had a usable kind still sets hasMiningInfo, with every
    // figure left empty.
    MiningInfoResult noFigures;
    noFigures.hasMiningInfo = true;
    MiningInfoResult heldAtEnd = noFigures;
    // 1e300 does not fit an int, so genproclimit is held at the largest int instead of
    // overflowing.
    heldAtEnd.genproclimit = std::numeric_limits<int>::max();
    MiningInfoResult wrongKinds = noFigures;
    wrongKinds.blocks = 7;  // a fraction is cut off
    // A failed or non-object getmininginfo leaves hasMiningInfo false; a failed or non-numeric
    // getlocalsolps leaves the hashrate empty; each of the two replies is judged on its own.
    const Case cases[] = {
        {"both", full, true, 12.5, true, all},
        {"getmininginfo null: no figures", nullptr, true, 12.5, true, hashrateOnly},
        {"getmininginfo an array: no figures", json::array({1}), true, 12.5, true, hashrateOnly},
        {"getmininginfo failed", full, false, 12.5, true, hashrateOnly},
        {"getlocalsolps failed", full, true, 12.5, false, figuresOnly},
        {"getlocalsolps not a number", full, true, "12.5", true, figuresOnly},
        {"members of the wrong kind stay empty",
         json{{"generate", 1}, {"genproclimit", "4"}, {"blocks", 7.9}, {"difficulty", "2"}, {"networkhashps", nullptr},
              {"chain", 3}},
         true, nullptr, false, wrongKinds},
        {"a figure beyond its type is held at its end", json{{"genproclimit", 1e300}}, true, nullptr, false,
         heldAtEnd},
    };
    for (const Case& c : cases) {
        MiningInfoResult got = NetworkRefreshService::parseMiningInfo(c.info, c.infoOk, c.hashrate, c.hashrateOk, 321.0);
        MiningInfoResult want = c.expected;
        // The memory figure passed in is carried into every result whatever the replies were, so
        // it is set on the expected record here instead of in each case.
        want.nodeMemoryMB = 321.0;
        EXPECT_TRUE(got == want) << c.name;
    }
}

TEST(MiningParse, NonObjectReplyStoresMemoryButKeepsTheRefreshTime) {
    WalletState s;
    // The first apply carries an object reply, so it records blocks 10 and stamps the refresh time
    // 1000.
    s.applyMiningInfo(NetworkRefreshService::parseMiningInfo(json{{"blocks", 10}}, true, nullptr, false, 100.0), 1000);
    ASSERT_EQ(s.lastMiningRefresh, 1000);
    // The second apply has no figures at time 2000: the refresh time and blocks stay from the
    // first apply, but the new memory reading of 250 is still stored.
    s.applyMiningInfo(NetworkRefreshService::parseMiningInfo(nullptr, true, nullptr, false, 250.0), 2000);
    EXPECT_EQ(s.lastMiningRefresh, 1000);
    EXPECT_EQ(s.miningBlocks, 10);
    EXPECT_DOUBLE_EQ(s.nodeMemoryMB, 250.0);
    // Neither result carried a local hashrate, so no history point is expected to be added.
    EXPECT_TRUE(s.hashrateHistory.empty());
}

TEST(PeerParse, ElementsBecomeRecordsInOrder) {
    // A getpeerinfo element that has every member the record reads, including byte counts too
    // large for 32 bits.
    const json full = {{"id", 3},
                       {"addr", "203.0.113.7:21770"},
                       {"subver", "/Velmora:1.0.4/"},
                       {"services", "0000000070000005"},
                       {"version", 170010},
                       {"conntime", 1700000000},
                       {"banscore", 10},
                       {"pingtime", 0.034},
                       {"bytessent", 5000000000LL},
                       {"bytesrecv", 6000000000LL},
                       {"startingheight", 90},
                       {"synced_headers", 120},
                       {"synced_blocks", 118},
                       {"inbound", true},
                       {"tls_cipher", "TLS_AES_256_GCM_SHA384"},
                       {"tls_verified", true}};
    PeerInfo fullPeer;
    fullPeer.id = 3;
    fullPeer.addr = "203.0.113.7:21770";
    fullPeer.subver = "/Velmora:1.0.4/";
    fullPeer.services = "0000000070000005";
    fullPeer.version = 170010;
    fullPeer.conntime = 1700000000;
    fullPeer.banscore = 10;
    fullPeer.pingtime = 0.034;
    fullPeer.bytessent = 5000000000LL;
    fullPeer.bytesrecv = 6000000000LL;
    fullPeer.startingheight = 90;
    fullPeer.synced_headers = 120;
    fullPeer.synced_blocks = 118;
    fullPeer.inbound = true;
    fullPeer.tls_cipher = "TLS_AES_256_GCM_SHA384";
    fullPeer.tls_verified = true;

    // An element with only "id" gives a record whose other fields, the address among them, keep
    // their defaults.
    PeerInfo noAddr;
    noAddr.id = 4;
    // "inbound" given as 1 and "tls_verified" given as "yes" are not booleans, so both stay false
    // and only the address is read.
    PeerInfo inboundAsNumber;
    inboundAsNumber.addr = "198.51.100.2:21770";

    struct Case {
        const char* name;
        json peers;
        std::vector<PeerInfo> expected;
    };
    // An element that is not an object still takes its place in the list as a default record, so
    // the order of the other elements is kept; a reply that is not an array gives an empty list.
    const Case cases[] = {
        {"every member read", json::array({full}), {fullPeer}},
        {"no \"addr\": an empty address", json::array({{{"id", 4}}}), {noAddr}},
        {"\"inbound\" as 1 stays false",
         json::array({{{"addr", "198.51.100.2:21770"}, {"inbound", 1}, {"tls_verified", "yes"}}}), {inboundAsNumber}},
        {"an element that is no object gives the defaults", json::array({"x", full}), {PeerInfo{}, fullPeer}},
        {"a reply that is no array gives no peers", json{{"addr", "x"}}, {}},
    };
    for (const Case& c : cases) {
        // The bans reply is an empty array here, so only the peer list is compared.
        EXPECT_EQ(NetworkRefreshService::parsePeers(c.peers, json::array()).peers, c.expected) << c.name;
    }
}

// A peer names itself: what the page draws of it loses control characters
// (an escape sequence, a bell, a direction override) and is bounded.
TEST(PeerParse, NamesLoseControlCharacters) {
    // The first peer carries an escape sequence, a bell, a direction override, a carriage return
    // with a line feed, and a tab; the second peer carries a 5000-character subversion.
    const json peers = json::array({{{"addr", "203.0.113.7:21770\x1B[2J"},
                                     {"subver", "/Velmora:1.0.4/\x1B[31mevil\x07\xE2\x80\xAEgnp/"},
                                     {"services", "0000\r\n0005"},
                                     {"tls_cipher", "TLS_AES\t_256"}},
                                    {{"subver", std::string(5000, 'v')}}});
    const json bans = json::array({{{"address", "192.0.2.9/32\x1B]0;title\x07"}}});
    const PeerRefreshResult r = NetworkRefreshService::parsePeers(peers, bans);
    ASSERT_EQ(r.peers.size(), 2u);
    // Only the control characters are dropped; the printable rest of each sequence, such as "[2J",
    // stays in the text.
    EXPECT_EQ(r.peers[0].addr, "203.0.113.7:21770[2J");
    EXPECT_EQ(r.peers[0].subver, "/Velmora:1.0.4/[31mevilgnp/");
    EXPECT_EQ(r.peers[0].services, "00000005");
    EXPECT_EQ(r.peers[0].tls_cipher, "TLS_AES_256");
    // Over-long text is cut to its first 256 characters.
    EXPECT_EQ(r.peers[1].subver, std::string(256, 'v'));
    ASSERT_EQ(r.bannedPeers.size(), 1u);
    // Ban addresses are cleaned the same way as the peer fields.
    EXPECT_EQ(r.bannedPeers[0].address, "192.0.2.9/32]0;title");
}

TEST(PeerParse, BansTakeAddressAndTime) {
    // Only "address" and "banned_until" are read, and "ban_created" is ignored; a ban without a
    // time reads as 0, and the element 7 becomes a default ban.
    const json bans = json::array({{{"address", "192.0.2.9/32"}, {"banned_until", 1800000000LL}, {"ban_created", 5}},
                                   {{"address", "2001:db8::/32"}},
                                   7});
    const std::vector<BannedPeer> expected = {{"192.0.2.9/32", 1800000000LL}, {"2001:db8::/32", 0}, {}};
    EXPECT_EQ(NetworkRefreshService::parsePeers(json::array(), bans).bannedPeers, expected);
    // A null bans reply gives no bans rather than an error.
    EXPECT_TRUE(NetworkRefreshService::parsePeers(json::array(), nullptr).bannedPeers.empty());
}

TEST(EncryptionParse, WalletInfoReadings) {
    struct Case {
        const char* name;
        json reply;
        EncryptionInfo expected;
    };
    // Each expected value reads as: whether the reply was understood, whether the wallet is
    // encrypted, and the unlock time, where 0 means locked.
    const Case cases[] = {
        {"no \"unlocked_until\": not encrypted", json{{"walletversion", 60000}}, {true, false, 0}},
        {"locked", json{{"unlocked_until", 0}}, {true, true, 0}},
        {"unlocked until a time", json{{"unlocked_until", 1800000000LL}}, {true, true, 1800000000LL}},
        {"no object: unknown", json::array(), {false, false, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(NetworkRefreshService::parseWalletInfo(c.reply), c.expected) << c.name;
    // The job applies nothing for a time it cannot read.
    EXPECT_ANY_THROW(NetworkRefreshService::parseWalletInfo(json{{"unlocked_until", "soon"}}));
    EXPECT_ANY_THROW(NetworkRefreshService::parseWalletInfo(json{{"unlocked_until", 12.5}}));
}

// ---- Fetches ----

const json kNoParams = json::array();

TEST(MiningFetch, AsksOnlyForWhatThePlanWantsAndSurvivesAFailure) {
    test::ScriptedGateway g;
    g.on("getlocalsolps", kNoParams, 9.5);
    g.on("getmininginfo", kNoParams, json{{"blocks", 44}});
    // The third flag asks for getmininginfo and the fourth for getlocalsolps, as the recorded
    // calls show: each fetch here makes exactly one call.
    NetworkRefreshService::fetchMiningInfo(g, 0.0, false, true);
    NetworkRefreshService::fetchMiningInfo(g, 0.0, true, false);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"getlocalsolps[]", "getmininginfo[]"}));

    test::LogCapture log;
    // A node error on the hashrate call is logged with its message, and the figures from
    // getmininginfo still arrive in the result.
    g.failNode("getlocalsolps", kNoParams, -1, "boom");
    const MiningInfoResult r = NetworkRefreshService::fetchMiningInfo(g, 12.0, true, true);
    EXPECT_TRUE(log.containsText("getLocalHashrate error: boom"));
    EXPECT_FALSE(r.localHashrate.has_value());
    EXPECT_TRUE(r.hasMiningInfo);
    EXPECT_EQ(r.blocks, 44);
    EXPECT_DOUBLE_EQ(r.nodeMemoryMB, 12.0);

    // The hashrate call is scripted to answer again, so only the mining call fails this time.
    g.on("getlocalsolps", kNoParams, 9.5);
    g.failTransport("getmininginfo", kNoParams);
    const MiningInfoResult r2 = NetworkRefreshService::fetchMiningInfo(g, 12.0, true, true);
    // A transport failure has no node message, so the log gets the generic text and hasMiningInfo
    // stays false while the hashrate is kept.
    EXPECT_TRUE(log.containsText("getMiningInfo error: RPC request failed"));
    EXPECT_EQ(r2.localHashrate, 9.5);
    EXPECT_FALSE(r2.hasMiningInfo);
}

TEST(PeerFetch, AFailedCallReadsAsAnEmptyList) {
    test::ScriptedGateway g;
    g.on("getpeerinfo", kNoParams, json::array({{{"id", 1}, {"addr", "192.0.2.1:21770"}}}));
    g.on("listbanned", kNoParams, json::array({{{"address", "192.0.2.9/32"}, {"banned_until", 99}}}));
    test::LogCapture log;
    // A failed getpeerinfo reads as an empty peer list, but listbanned is still asked and its bans
    // still arrive.
    g.failNode("getpeerinfo", kNoParams, -1, "no peers today");
    PeerRefreshResult r = NetworkRefreshService::fetchPeerInfo(g);
    EXPECT_TRUE(log.containsText("getPeerInfo error: no peers today"));
    EXPECT_TRUE(r.peers.empty());
    ASSERT_EQ(r.bannedPeers.size(), 1u);
    EXPECT_EQ(r.bannedPeers[0].address, "192.0.2.9/32");

    g.on("getpeerinfo", kNoParams, json::array({{{"id", 1}, {"addr", "192.0.2.1:21770"}}}));
    g.failTransport("listbanned", kNoParams);
    r = NetworkRefreshService::fetchPeerInfo(g);
    // The log capture covers both fetches, so this looks for the second error alongside the first.
    EXPECT_TRUE(log.containsText("listBanned error: RPC request failed"));
    ASSERT_EQ(r.peers.size(), 1u);
    EXPECT_TRUE(r.bannedPeers.empty());
    // Every fetch makes both calls in the same order, getpeerinfo then listbanned, even when the
    // first one fails.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"getpeerinfo[]", "listbanned[]", "getpeerinfo[]", "listbanned[]"}));
}

}  // namespace
}  // namespace quorvex::services
