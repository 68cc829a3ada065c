// The core refresh: its fetch and parse routines on a scripted gateway, the
// balance gate, the back-off and liveness count, the auto-shield decision,
// the connection-init job, and the App's steps that apply their results.
#include "app/app.h"

#include "../rpc/test_node.h"
#include "../support/log_capture.h"
#include "../support/scripted_gateway.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "services/core_refresh_rules.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using services::NetworkRefreshService;
using Job = NetworkRefreshService::Job;

using test::ScriptedGateway;

// kMin0 and kMin1 are the argument lists of the two z_gettotalbalance calls. The kMin1 reply feeds
// confirmedTransparent, and the kMin0 reply feeds the other figures.
const json kNoParams = json::array();
const json kMin0 = json::array({0});
const json kMin1 = json::array({1});

// headers always equals blocks. longestchain is added only when given, so a case can model a reply
// without it.
json chainReply(int blocks, std::optional<int> longest) {
    json j = {{"chain", "main"}, {"blocks", blocks}, {"headers", blocks}, {"bestblockhash", "00ab"},
              {"verificationprogress", 1.0}, {"notarized", 0}};
    if (longest) j["longestchain"] = *longest;
    return j;
}

// The arguments are shielded, transparent, total, stored under "private", "transparent" and
// "total", all as texts.
json balances(const char* shielded, const char* transparent, const char* total) {
    return {{"transparent", transparent}, {"private", shielded}, {"total", total}};
}

// Wall-clock seconds, used to bound the back-off the App sets from its own clock.
std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// ---- Fetch and parse ----

TEST(CoreFetch, BalanceTextsReadLikeStrtod) {
    // Leading whitespace is skipped and trailing text ignored. " 1.5", "2.25abc" and "\t3.75 QRVX"
    // therefore read as 1.5, 2.25 and 3.75, and these still pass the total check.
    ScriptedGateway g;
    g.on("getblockchaininfo", kNoParams, chainReply(50, 50));
    g.on("z_gettotalbalance", kMin0, balances(" 1.5", "2.25abc", "\t3.75 QRVX"));
    g.on("z_gettotalbalance", kMin1, balances("1.0", "  0.00010001", "1.00010001"));
    const CoreRefreshResult r = NetworkRefreshService::fetchCoreData(g, true);
    ASSERT_TRUE(r.balancesValid);
    EXPECT_DOUBLE_EQ(*r.shielded, 1.5);
    EXPECT_DOUBLE_EQ(*r.transparent, 2.25);
    EXPECT_DOUBLE_EQ(*r.total, 3.75);
    EXPECT_DOUBLE_EQ(*r.confirmedTransparent, 0.00010001);
    EXPECT_TRUE(r.chainValid);
    EXPECT_EQ(r.blocks, 50);
    EXPECT_EQ(r.bestblockhash, "00ab");
    EXPECT_GE(r.balanceFetchMs, 0.0);
}

// A balance given as a JSON number, or blocks given as text, makes fetchCoreData throw instead of
// returning a partial result.
TEST(CoreFetch, MalformedFiguresFailTheWholeStep) {
    struct Case {
        const char* name;
        json chain;
        json balance;
    };
    const Case cases[] = {
        {"balance as a number", chainReply(10, 10), {{"transparent", 1.0}, {"private", "0"}, {"total", "1"}}},
        {"blocks as a text", {{"blocks", "ten"}}, balances("0", "0", "0")},
    };
    for (const Case& c : cases) {
        ScriptedGateway g;
        g.on("getblockchaininfo", kNoParams, c.chain);
        g.on("z_gettotalbalance", kMin0, c.balance);
        g.on("z_gettotalbalance", kMin1, c.balance);
        EXPECT_ANY_THROW(NetworkRefreshService::fetchCoreData(g, true)) << c.name;
    }
}

// Figures that cannot be money are refused, not shown: the chain part of
// the result stands, the balances are left out and the fault is named.
TEST(CoreFetch, ImpossibleBalancesAreRefusedWithTheirFault) {
    using services::FigureFault;
    struct Case {
        const char* name;
        json all;
        json confirmed;
        FigureFault fault;
    };
    const json good = balances("1.5", "2.0", "3.5");
    // Examples: 1.5 + 2.0 is 3.5, not 12.5, so TotalNotParts. -1.5 sums correctly to 0.0 yet is
    // Negative. 21000000 exactly passes, while one unit more is BeyondSupply. 1e999 overflows a
    // double and is Unreadable, not BeyondSupply.
    const Case cases[] = {
        {"negative", balances("1.5", "-1.5", "0.0"), good, FigureFault::Negative},
        {"beyond the supply", balances("1e300", "0", "1e300"), good, FigureFault::BeyondSupply},
        {"just beyond the supply", balances("21000000.00000001", "0", "21000000.00000001"), good,
         FigureFault::BeyondSupply},
        {"total not the sum of its parts", balances("1.5", "2.0", "12.5"), good, FigureFault::TotalNotParts},
        {"NaN text", balances("NaN", "2.0", "3.5"), good, FigureFault::Unreadable},
        {"no number at all", balances("abc", "0", "0"), good, FigureFault::Unreadable},
        {"out of a double's range", balances("1e999", "0", "0"), good, FigureFault::Unreadable},
        {"the confirmed reply is checked too", good, balances("1.0", "2.0", "4.0"), FigureFault::TotalNotParts},
        {"the whole supply is money", balances("21000000", "0", "21000000"), good, FigureFault::None},
    };
    for (const Case& c : cases) {
        ScriptedGateway g;
        g.on("getblockchaininfo", kNoParams, chainReply(10, 10));
        g.on("z_gettotalbalance", kMin0, c.all);
        g.on("z_gettotalbalance", kMin1, c.confirmed);
        const CoreRefreshResult r = NetworkRefreshService::fetchCoreData(g, true);
        EXPECT_EQ(r.balanceFault, c.fault) << c.name;
        EXPECT_EQ(r.balancesValid, c.fault == FigureFault::None) << c.name;
        EXPECT_EQ(r.total.has_value(), c.fault == FigureFault::None) << c.name;
        EXPECT_TRUE(r.chainValid) << c.name;
    }
}

// Balances are fetched only when asked for and within two blocks of longestchain. 100 of 103 skips
// them, while 100 of 102 fetches. A longestchain of 0, or none at all, never suppresses. Calls
// number 1 for chain only and 3 with both balance calls.
TEST(CoreFetch, BalancesOnlyWhenNearTheTipAndAskedFor) {
    struct Case {
        int blocks;
        std::optional<int> longest;
        bool fetchBalances;
        bool balancesCalled;
    };
    const Case cases[] = {
        {100, 103, true, false},  // 3 behind: catching up
        {100, 102, true, true},   // 2 behind counts as synced
        {100, 0, true, true},     // no network height: never suppresses
        {100, std::nullopt, true, true},
        {100, 100, false, false},
    };
    for (const Case& c : cases) {
        ScriptedGateway g;
        g.on("getblockchaininfo", kNoParams, chainReply(c.blocks, c.longest));
        g.on("z_gettotalbalance", kMin0, balances("1", "2", "3"));
        g.on("z_gettotalbalance", kMin1, balances("1", "2", "3"));
        const CoreRefreshResult r = NetworkRefreshService::fetchCoreData(g, c.fetchBalances);
        EXPECT_TRUE(r.chainValid);
        EXPECT_EQ(r.balancesValid, c.balancesCalled) << c.blocks << "/" << c.longest.value_or(-1);
        EXPECT_EQ(g.calls.size(), c.balancesCalled ? 3u : 1u);
        if (!c.balancesCalled) {
            EXPECT_EQ(r.balanceFetchMs, 0.0);
        }
    }
}

// A transport failure on the chain call and a node error on the first balance call each invalidate
// their part. Each error is logged with its own prefix.
TEST(CoreFetch, FailedCallsLeaveTheirPartInvalid) {
    test::LogCapture log;
    ScriptedGateway g;
    g.failTransport("getblockchaininfo", kNoParams);
    g.failNode("z_gettotalbalance", kMin0, -28, "Loading wallet...");
    g.on("z_gettotalbalance", kMin1, balances("1", "2", "3"));
    const CoreRefreshResult r = NetworkRefreshService::fetchCoreData(g, true);
    EXPECT_FALSE(r.chainValid);
    EXPECT_FALSE(r.balancesValid);
    // The second balance call is made anyway.
    EXPECT_EQ(g.calls.size(), 3u);
    EXPECT_TRUE(log.has("BlockchainInfo error: RPC request failed: Couldn't connect to server\n"));
    EXPECT_TRUE(log.has("Balance error: Loading wallet...\n"));
}

TEST(CoreFetch, WarmupPollTellsANodeAnswerFromSilence) {
    // A node error reply counts as an answer and keeps its message, while a transport failure does
    // not count as one.
    ScriptedGateway answered;
    answered.failNode("getinfo", kNoParams, -28, "Verifying blocks...");
    const WarmupPollResult warm = NetworkRefreshService::parseGetInfo(answered);
    EXPECT_FALSE(warm.ready);
    EXPECT_TRUE(warm.nodeAnswered);
    EXPECT_EQ(warm.message, "Verifying blocks...");

    ScriptedGateway silent;
    silent.failTransport("getinfo", kNoParams);
    EXPECT_FALSE(NetworkRefreshService::parseGetInfo(silent).nodeAnswered);

    ScriptedGateway ready;
    ready.on("getinfo", kNoParams, {{"version", 1000450}, {"blocks", 7}, {"longestchain", true}});
    const WarmupPollResult done = NetworkRefreshService::parseGetInfo(ready);
    EXPECT_TRUE(done.ready);
    EXPECT_TRUE(done.info.valid);
    EXPECT_EQ(done.info.blocks, 7);
    EXPECT_EQ(done.info.longestchain, 1);  // a boolean reads as 0 or 1
}

// With a valid cache, getinfo is skipped and version 7 is kept; otherwise getinfo supplies version
// 42. getwalletinfo without unlocked_until gives {true, false, 0}, and a numeric unlocked_until
// gives {true, true, value}. A failed call or a text value gives {false, false, 0}.
TEST(ConnectionInit, CachedNodeInfoSavesTheCall) {
    struct Case {
        bool cachedValid;
        json walletInfo;
        bool walletInfoFails;
        std::vector<std::string> calls;
        EncryptionInfo encryption;
    };
    const Case cases[] = {
        {true, {{"walletversion", 1}}, false, {"getwalletinfo[]"}, {true, false, 0}},
        {false, {{"unlocked_until", 0}}, false, {"getinfo[]", "getwalletinfo[]"}, {true, true, 0}},
        {true, {{"unlocked_until", 1700000000}}, false, {"getwalletinfo[]"}, {true, true, 1700000000}},
        {true, json(), true, {"getwalletinfo[]"}, {false, false, 0}},
        {true, {{"unlocked_until", "soon"}}, false, {"getwalletinfo[]"}, {false, false, 0}},
    };
    for (const Case& c : cases) {
        ScriptedGateway g;
        g.on("getinfo", kNoParams, {{"version", 42}, {"blocks", 9}});
        if (c.walletInfoFails) {
            g.failTransport("getwalletinfo", kNoParams);
        } else {
            g.on("getwalletinfo", kNoParams, c.walletInfo);
        }
        NodeInfo cached;
        cached.valid = c.cachedValid;
        cached.version = 7;
        const ConnectionInitResult r = NetworkRefreshService::fetchConnectionInit(g, cached);
        EXPECT_EQ(g.calls, c.calls);
        EXPECT_TRUE(r.nodeInfo.valid);
        EXPECT_EQ(r.nodeInfo.version, c.cachedValid ? 7 : 42);
        EXPECT_EQ(r.encryption, c.encryption);
    }
}

// Only numeric fields are taken. The text protocolversion is left zero and 12.9 is truncated to
// 12. A boolean longestchain is not read, unlike in parseGetInfo, where it becomes 1. An array or
// null is invalid.
TEST(ConnectionInit, NodeInfoTakesNumbersOnly) {
    const NodeInfo info = NetworkRefreshService::parseNodeInfo(
        {{"version", 1000450}, {"protocolversion", "170011"}, {"blocks", 12.9}, {"longestchain", true}});
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.version, 1000450);
    EXPECT_FALSE(info.protocolversion);
    EXPECT_EQ(info.blocks, 12);
    EXPECT_FALSE(info.longestchain);
    EXPECT_FALSE(NetworkRefreshService::parseNodeInfo(json::array()).valid);
    EXPECT_FALSE(NetworkRefreshService::parseNodeInfo(json()).valid);
}

// ---- Rules ----

TEST(CoreRules, BalanceGate) {
    const std::int64_t now = 1'000'000;
    struct Case {
        const char* name;
        services::BalanceGateFacts f;
        bool fetch;
    };
    // A 1500 ms fetch 14 s ago is skipped and one 15 s ago fetched, while with no recorded
    // duration the next fetch needs no wait. A back-off ending at now - 1 has expired, and one at
    // now + 5 still holds.
    const Case cases[] = {
        {"first time", {false, 0, 0, 1500.0, now}, true},
        {"syncing", {true, 0, 0, 0.0, now}, false},
        {"backing off", {false, now + 5, 0, 0.0, now}, false},
        {"back-off over", {false, now - 1, 0, 0.0, now}, true},
        {"1.5 s fetch, 14 s ago", {false, 0, now - 14, 1500.0, now}, false},
        {"1.5 s fetch, 15 s ago", {false, 0, now - 15, 1500.0, now}, true},
        {"no duration", {false, 0, now, 0.0, now}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(services::shouldFetchBalances(c.f), c.fetch) << c.name;
}

TEST(CoreRules, LivenessCountAndBackoff) {
    const std::int64_t now = 5000;
    struct Case {
        const char* name;
        bool warmingUp, connected, balancesValid, chainValid;
        int failures;
        int failuresAfter;
        bool tearDown, proceed;
    };
    // Outside warm-up, a result with neither chain nor balances adds one failure. The third
    // failure tears down when connected and resets the count to 0, but when already disconnected
    // it just climbs to 3. Any valid part resets the count, and only valid balances proceed.
    // Warm-up never changes the count.
    const Case cases[] = {
        {"first empty", false, true, false, false, 0, 1, false, false},
        {"second empty", false, true, false, false, 1, 2, false, false},
        {"third empty tears down", false, true, false, false, 2, 0, true, false},
        {"third empty, already disconnected", false, false, false, false, 2, 3, false, false},
        {"chain only resets", false, true, false, true, 2, 0, false, false},
        {"balances go on", false, true, true, false, 2, 0, false, true},
        {"warm-up never counts", true, true, false, false, 2, 2, false, false},
        {"warm-up balances go on", true, true, true, true, 1, 1, false, true},
    };
    for (const Case& c : cases) {
        services::CoreStepFacts f;
        f.warmingUp = c.warmingUp;
        f.connected = c.connected;
        f.balancesValid = c.balancesValid;
        f.chainValid = c.chainValid;
        f.failures = c.failures;
        f.now = now;
        const services::CoreStepPlan plan = services::decideCoreStep(f);
        EXPECT_EQ(plan.failures, c.failuresAfter) << c.name;
        EXPECT_EQ(plan.tearDown, c.tearDown) << c.name;
        EXPECT_EQ(plan.proceed, c.proceed) << c.name;
    }

    // Syncing keeps the back-off 30 s ahead, and for one result after.
    services::CoreStepFacts f;
    f.now = now;
    // A back-off of 77 passes through unchanged. Syncing now, or on the previous result, sets it
    // to now + 30 = 5030.
    f.backoffUntil = 77;
    f.balancesValid = true;
    EXPECT_EQ(services::decideCoreStep(f).backoffUntil, 77);
    f.syncing = true;
    EXPECT_EQ(services::decideCoreStep(f).backoffUntil, now + 30);
    f.syncing = false;
    f.lastCoreSyncing = true;
    EXPECT_EQ(services::decideCoreStep(f).backoffUntil, now + 30);
}

TEST(CoreRules, AutoShieldDecision) {
    struct Case {
        const char* name;
        services::AutoShieldFacts f;
        bool shield;
    };
    // facts builds a case that would shield apart from its balance, and with applies one edit to a
    // copy.
    auto facts = [](double balance) {
        services::AutoShieldFacts f;
        f.settingOn = true;
        f.confirmedTransparent = balance;
        f.statusKnown = true;
        return f;
    };
    auto with = [](services::AutoShieldFacts f, auto&& edit) {
        edit(f);
        return f;
    };
    const Case cases[] = {
        {"exactly the minimum", facts(0.0001), false},
        {"just above", facts(0.00010001), true},
        {"setting off", with(facts(1.0), [](auto& f) { f.settingOn = false; }), false},
        {"syncing", with(facts(1.0), [](auto& f) { f.syncing = true; }), false},
        {"status unknown", with(facts(1.0), [](auto& f) { f.statusKnown = false; }), false},
        {"node shields itself", with(facts(1.0), [](auto& f) { f.nodeAutoShield = true; }), false},
        // After a failure the same funds are not tried again...
        {"failed at this balance", with(facts(1.0), [](auto& f) { f.failedAtBalance = 1.0; }), false},
        // ...but changed funds are.
        {"failed at another balance", with(facts(1.00000001), [](auto& f) { f.failedAtBalance = 1.0; }), true},
        // Our last shield still runs: its coins may be counted, but are taken.
        {"own operation running", with(facts(1.0), [](auto& f) { f.ownOperationPending = true; }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(services::wantsAutoShield(c.f), c.shield) << c.name;

    // Only the pattern (false, false, true) asks for the status. Flipping any one of the three
    // flags stops it.
    EXPECT_TRUE(services::wantsAutoShieldStatus(false, false, true));
    EXPECT_FALSE(services::wantsAutoShieldStatus(true, false, true));
    EXPECT_FALSE(services::wantsAutoShieldStatus(false, true, true));
    EXPECT_FALSE(services::wantsAutoShieldStatus(false, false, false));
}

TEST(CoreRules, ShieldFailures) {
    using services::ShieldFailure;
    struct Case {
        const char* nodeText;
        ShieldFailure answer;
    };
    // Spent or conflicting inputs are retried quietly, even behind a numeric prefix such as "18:
    // ". Other texts, including an empty one, are reported.
    const Case cases[] = {
        {"bad-txns-inputs-spent", ShieldFailure::RetryQuietly},
        {"18: bad-txns-inputs-spent", ShieldFailure::RetryQuietly},
        {"bad-txns-inputs-missingorspent", ShieldFailure::RetryQuietly},
        {"258: txn-mempool-conflict", ShieldFailure::RetryQuietly},
        {"missing-inputs", ShieldFailure::RetryQuietly},
        {"Insufficient coinbase funds, have 0.00005, need 0.0001", ShieldFailure::Report},
        {"missing sapling anchor", ShieldFailure::Report},
        {"", ShieldFailure::Report},
    };
    for (const Case& c : cases) EXPECT_EQ(services::classifyShieldFailure(c.nodeText), c.answer) << c.nodeText;
}

TEST(CoreRules, ShieldTarget) {
    // The first entry typed "shielded" is taken in list order, after skipping the transparent one.
    // An empty list, or one without such an entry, gives an empty optional.
    AddressInfo t("R1"), z1("zs1first"), z2("zs1second");
    z1.type = z2.type = "shielded";
    EXPECT_EQ(services::firstShieldedAddress({t, z1, z2}), "zs1first");
    EXPECT_FALSE(services::firstShieldedAddress({t}));
    EXPECT_FALSE(services::firstShieldedAddress({}));
}

// ---- The App's steps ----

// An App whose main lane exists but whose worker never runs: what the steps
// post stays queued where the test can count it.
class CoreSteps : public ::testing::Test {
protected:
    // The worker is created but never started. Tasks posted by the steps stay queued, and
    // pendingTaskCount counts them.
    CoreSteps() {
        app_.settings = std::make_unique<Settings>();
        app_.rpcClient = std::make_unique<rpc::RPCClient>();
        app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app_.walletState.connected = true;
    }

    // Chain at 10 of 10 blocks counts as synced. transparent and confirmedTransparent both carry
    // the given amount.
    static CoreRefreshResult balanceResult(double confirmedTransparent) {
        CoreRefreshResult r;
        r.balancesValid = true;
        r.transparent = confirmedTransparent;
        r.confirmedTransparent = confirmedTransparent;
        r.chainValid = true;
        r.blocks = 10;
        r.longestchain = 10;
        return r;
    }

    void addShieldedAddress(const std::string& address) {
        AddressInfo z(address);
        z.type = "shielded";
        app_.walletState.zAddresses.push_back(z);
        app_.walletState.rebuildAddressList();
    }

    std::size_t queued() const { return app_.rpcWorker->pendingTaskCount(); }

    App app_;
};

// Warning toasts of a text in the process-wide history.
int warnings(const std::string& text) {
    int n = 0;
    for (const auto& e : ui::NotificationManager::instance().history())
        n += e.type == ui::NotificationType::Warning && e.message == text ? 1 : 0;
    return n;
}

// Refused balances leave the last good ones (or, before any, none shown);
// the one notice of the connection comes once, however often they come.
TEST_F(CoreSteps, RefusedBalancesKeepTheLastGoodOnesAndNoticeOnce) {
    const std::string notice = "The node's money figures are inconsistent; they are not shown as money.";
    ui::NotificationManager::instance().clearHistory();
    CoreRefreshResult refused;
    refused.chainValid = true;
    refused.blocks = 10;
    refused.balanceFault = services::FigureFault::BeyondSupply;
    // Refused figures before any good ones set balanceFiguresRefused and leave the total at 0.
    app_.applyCoreRefresh(refused);
    EXPECT_TRUE(app_.walletState.balanceFiguresRefused) << "no good figure yet: the cards show none";
    EXPECT_EQ(app_.walletState.totalBalance, 0.0);

    CoreRefreshResult good = balanceResult(2.0);
    good.total = 5.0;
    good.shielded = 3.0;
    app_.applyCoreRefresh(good);
    EXPECT_FALSE(app_.walletState.balanceFiguresRefused);
    EXPECT_EQ(app_.walletState.totalBalance, 5.0);

    // Refused figures after good ones keep 5.0 and 3.0, and the flag stays false.
    app_.applyCoreRefresh(refused);
    EXPECT_FALSE(app_.walletState.balanceFiguresRefused) << "the last good figures stay";
    EXPECT_EQ(app_.walletState.totalBalance, 5.0);
    EXPECT_EQ(app_.walletState.shieldedBalance, 3.0);
    EXPECT_EQ(warnings(notice), 0)
        << "the notice waits for the history's check, to count what it left out";

    // Without a transaction result the wait ends after a while.
    app_.figureNotice.troubleSince -= services::kFigureNoticeWaitSeconds;
    for (int i = 0; i < 3; ++i) app_.applyCoreRefresh(refused);
    EXPECT_EQ(warnings(notice), 1) << "one notice";

    // A new connection may notice again.
    app_.resetConnectionState("test");
    EXPECT_FALSE(app_.figureNotice.raised);
}

TEST_F(CoreSteps, ThirdEmptyResultTearsDown) {
    // The count goes 1, then 2. The third empty result resets it to 0, marks the wallet
    // disconnected, sets the status and logs the teardown once.
    test::LogCapture log;
    app_.applyCoreRefresh(CoreRefreshResult{});
    app_.applyCoreRefresh(CoreRefreshResult{});
    EXPECT_EQ(app_.coreRefreshFailures, 2);
    EXPECT_TRUE(app_.walletState.connected);
    app_.applyCoreRefresh(CoreRefreshResult{});
    EXPECT_EQ(app_.coreRefreshFailures, 0);
    EXPECT_FALSE(app_.walletState.connected);
    EXPECT_EQ(app_.connectionStatus, "Lost connection to daemon");
    EXPECT_EQ(log.count("[Connection] Lost connection to daemon \xE2\x80\x94 tearing down for reconnect\n"), 1);
}

TEST_F(CoreSteps, TwoFailuresThenASuccessKeepTheConnection) {
    app_.applyCoreRefresh(CoreRefreshResult{});
    app_.applyCoreRefresh(CoreRefreshResult{});
    // A good result after two failures resets the count and stamps lastCoreRefresh.
    app_.applyCoreRefresh(balanceResult(0.0));
    EXPECT_EQ(app_.coreRefreshFailures, 0);
    EXPECT_TRUE(app_.walletState.connected);
    EXPECT_GT(app_.walletState.lastCoreRefresh, 0);
}

TEST_F(CoreSteps, WarmupPollByAnswer) {
    struct Case {
        const char* name;
        WarmupPollResult poll;
        int repeats;
        bool connected;
        bool warmingUp;
        std::string status;
    };
    WarmupPollResult loading;
    loading.message = "Loading block index...";
    loading.nodeAnswered = true;
    WarmupPollResult silent;
    silent.message = "RPC request failed: Couldn't connect to server";
    WarmupPollResult ready;
    ready.ready = true;
    ready.info.valid = true;
    ready.info.blocks = 321;
    const Case cases[] = {
        {"warm-up answers never count", loading, 5, true, true, "Loading blockchain data..."},
        // A node that died while loading is reconnected like any dead node.
        {"silence counts", silent, 3, false, false, "Lost connection to daemon"},
        {"ready", ready, 1, true, false, "Connected"},
    };
    // Each case uses a fresh App with a client but no worker. A loading answer repeated 5 times
    // never disconnects, three silent polls tear down like core failures, and one ready poll ends
    // warm-up as Connected.
    for (const Case& c : cases) {
        App app;
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        app.walletState.connected = true;
        app.walletState.warmingUp = true;
        for (int i = 0; i < c.repeats; ++i) app.applyWarmupPoll(c.poll);
        EXPECT_EQ(app.walletState.connected, c.connected) << c.name;
        EXPECT_EQ(app.walletState.warmingUp, c.warmingUp) << c.name;
        EXPECT_EQ(app.connectionStatus, c.status) << c.name;
    }
}

TEST_F(CoreSteps, ReadyWarmupAppliesTheNodeFigures) {
    app_.walletState.warmingUp = true;
    app_.walletState.warmupStatus = "Loading blockchain data...";
    WarmupPollResult ready;
    ready.ready = true;
    ready.info.valid = true;
    ready.info.blocks = 321;
    // A ready poll copies the 321 blocks from the node info and clears the warm-up text.
    app_.applyWarmupPoll(ready);
    EXPECT_EQ(app_.walletState.blocks, 321);
    EXPECT_TRUE(app_.walletState.warmupStatus.empty());
}

TEST_F(CoreSteps, SyncingKeepsTheBackoffAhead) {
    CoreRefreshResult syncing = balanceResult(0.0);
    // 10 blocks of 20 is ten behind, so syncing. The back-off must reach at least 30 s past the
    // time read before the call.
    syncing.longestchain = 20;
    const std::int64_t before = unixNow();
    app_.applyCoreRefresh(syncing);
    EXPECT_TRUE(app_.walletState.syncing);
    EXPECT_GE(app_.refreshBackoffUntil, before + 30);
    EXPECT_TRUE(app_.isRefreshSlowMode());
    EXPECT_EQ(queued(), 0u);  // no status question while syncing

    // A synced result records its 12.5 ms fetch time and clears both the current and the previous
    // syncing flags.
    CoreRefreshResult fetched = balanceResult(0.0);
    fetched.balanceFetchMs = 12.5;
    app_.applyCoreRefresh(fetched);
    EXPECT_DOUBLE_EQ(app_.lastBalanceFetchMs, 12.5);
    EXPECT_FALSE(app_.walletState.syncing);
    EXPECT_FALSE(app_.lastCoreSyncing);
}

TEST_F(CoreSteps, StatusQuestionOncePerConnection) {
    // The first synced result posts one status query and marks it pending. The second posts
    // nothing, so the queue stays at 1.
    app_.applyCoreRefresh(balanceResult(0.0));
    EXPECT_TRUE(app_.autoShieldStatusPending.load());
    app_.applyCoreRefresh(balanceResult(0.0));
    EXPECT_EQ(queued(), 1u);
}

TEST_F(CoreSteps, AutoShieldPosts) {
    struct Case {
        const char* name;
        double confirmedTransparent;
        bool hasShieldedAddress;
        std::optional<double> failedAt;
        bool posted;
    };
    const Case cases[] = {
        {"above the minimum", 0.00010001, true, std::nullopt, true},
        {"the minimum", 0.0001, true, std::nullopt, false},
        {"no shielded address", 3.0, false, std::nullopt, false},
        {"failed with these funds", 3.0, true, 3.0, false},
        {"funds changed since the failure", 3.5, true, 3.0, true},
    };
    // Each case uses a fresh App with status known, so only funds, a shielded address and an
    // earlier failure decide. A post both queues one task and sets autoShieldPending.
    for (const Case& c : cases) {
        App app;
        app.settings = std::make_unique<Settings>();
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.walletState.connected = true;
        app.autoShieldStatusKnown = true;
        app.autoShieldFailedAt = c.failedAt;
        if (c.hasShieldedAddress) {
            AddressInfo z("zs1target");
            z.type = "shielded";
            app.walletState.zAddresses.push_back(z);
            app.walletState.tAddresses.emplace_back("R1source");
            app.walletState.rebuildAddressList();
        }
        app.applyCoreRefresh(balanceResult(c.confirmedTransparent));
        EXPECT_EQ(app.rpcWorker->pendingTaskCount(), c.posted ? 1u : 0u) << c.name;
        EXPECT_EQ(app.autoShieldPending.load(), c.posted) << c.name;
    }
}

TEST_F(CoreSteps, OneShieldAtATime) {
    app_.autoShieldStatusKnown = true;
    addShieldedAddress("zs1target");
    // While the first shield is pending, a second result at the same balance posts nothing.
    app_.applyCoreRefresh(balanceResult(2.0));
    app_.applyCoreRefresh(balanceResult(2.0));
    EXPECT_EQ(queued(), 1u);
}

// Our shield waits for the last one to end; the node's refusal for coins
// spent meanwhile is no error for the user, any other failure is.
TEST_F(CoreSteps, AShieldWaitsForItsOperationAndASpentRefusalIsQuiet) {
    test::LogCapture log;
    app_.autoShieldStatusKnown = true;
    addShieldedAddress("zs1target");
    // The shield's own operation id is still among the pending ones, so a shield-worthy 6.0
    // balance posts nothing.
    app_.autoShieldOperationId = "opid-1";
    app_.pendingOperationIds = {"opid-1"};
    app_.applyCoreRefresh(balanceResult(6.0));
    EXPECT_EQ(queued(), 0u) << "the running shield holds these coins";

    struct Case {
        const char* name;
        const char* nodeText;  // null: success
        int errorToasts;
        bool shieldsAgain;  // with the next core result at the same balance
    };
    const Case cases[] = {
        {"success", nullptr, 0, true},
        {"coins spent meanwhile", "bad-txns-inputs-spent", 0, true},
        {"another failure", "missing sapling anchor", 1, false},
    };
    // Each case clears the failure and the pending flag, and marks opid-2 as running before
    // completing it. Completion clears the id and the pending list in every case. Only the failure
    // that is not about spent inputs raises an error toast and stops the same 6.0 from shielding
    // again.
    for (const Case& c : cases) {
        ui::NotificationManager::instance().clearHistory();
        app_.autoShieldFailedAt.reset();
        app_.autoShieldPending.store(false);
        app_.autoShieldOperationId = "opid-2";
        app_.pendingOperationIds = {"opid-2"};
        services::OperationStatusResult status;
        status.completedIds = {"opid-2"};
        if (c.nodeText) status.errorByOperation["opid-2"] = c.nodeText;
        else status.anySucceeded = true;  // a success without a txid settles it too
        app_.applyOperationStatus(status);
        EXPECT_TRUE(app_.autoShieldOperationId.empty()) << c.name;
        EXPECT_TRUE(app_.pendingOperationIds.empty()) << c.name;
        int errors = 0;
        for (const auto& e : ui::NotificationManager::instance().history())
            errors += e.type == ui::NotificationType::Error ? 1 : 0;
        EXPECT_EQ(errors, c.errorToasts) << c.name;

        // The difference is taken because tasks from earlier cases stay in the never-started
        // worker.
        const std::size_t before = queued();
        app_.applyCoreRefresh(balanceResult(6.0));
        EXPECT_EQ(queued() - before, c.shieldsAgain ? 1u : 0u) << c.name;
    }
    EXPECT_TRUE(log.has("[AutoShield] Coins spent meanwhile, shielding again with the next refresh: "
                        "bad-txns-inputs-spent\n"));
}

TEST_F(CoreSteps, ResetForgetsTheShieldFailureAndStatus) {
    app_.autoShieldStatusKnown = true;
    app_.nodeAutoShield = true;
    app_.autoShieldFailedAt = 1.0;
    app_.autoShieldOperationId = "opid-1";
    app_.coreRefreshFailures = 2;
    // The reset forgets the shield operation, the known status, the node's own shielding, the
    // failed balance and the failure count.
    app_.resetConnectionState("Connection failed");
    EXPECT_TRUE(app_.autoShieldOperationId.empty());
    EXPECT_FALSE(app_.autoShieldStatusKnown);
    EXPECT_FALSE(app_.nodeAutoShield);
    EXPECT_FALSE(app_.autoShieldFailedAt);
    EXPECT_EQ(app_.coreRefreshFailures, 0);
}

// A node whose balance figures are numbers, not texts.
TEST(CoreJob, MalformedBalancesChangeNothing) {
    // The test node answers 77 blocks, gives balances as JSON numbers, and replies to any other
    // method with getinfo.
    rpc::test::TestNode node([](const rpc::test::SeenRequest& req, httplib::Response& res) {
        if (req.method == "getblockchaininfo") {
            rpc::test::TestNode::reply(res, chainReply(77, 77));
        } else if (req.method == "z_gettotalbalance") {
            rpc::test::TestNode::reply(res, {{"transparent", 1.0}, {"private", 2.0}, {"total", 3.0}});
        } else {
            rpc::test::TestNode::reply(res, rpc::test::TestNode::getinfo());
        }
    });
    App app;
    app.rpcClient = std::make_unique<rpc::RPCClient>();
    ASSERT_TRUE(app.rpcClient->connect("127.0.0.1", node.port(), "u", "p"));
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();
    // Unlike the fixture, this worker is started, so the job really runs; its results are applied
    // when drainResults is called.
    app.rpcWorker->start();
    app.walletState.connected = true;
    app.currentPage = NavPage::Send;  // the main lane

    app.refreshCoreData();
    ASSERT_TRUE(app.refreshService.isInFlight(Job::Core));
    // Polls up to 500 × 10 ms = 5 s, draining results each time, until the core job is no longer
    // in flight.
    for (int i = 0; i < 500 && app.refreshService.isInFlight(Job::Core); ++i) {
        app.rpcWorker->drainResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(app.refreshService.isInFlight(Job::Core));
    // The failed parse leaves blocks, balance and lastCoreRefresh at their initial values. It does
    // not count as a failure, and the wallet stays connected.
    EXPECT_EQ(app.walletState.blocks, 0);
    EXPECT_EQ(app.walletState.totalBalance, 0.0);
    EXPECT_EQ(app.walletState.lastCoreRefresh, 0);
    EXPECT_EQ(app.coreRefreshFailures, 0);
    EXPECT_TRUE(app.walletState.connected);
}

}  // namespace
}  // namespace quorvex
