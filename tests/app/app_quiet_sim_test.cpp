// A wallet left alone stays quiet, against a simulated node on a free port:
// behind the lock screen the connection stays up (no reconnect, no outside
// request; only the lock state is read) and the unlock resumes the cadence;
// an idle wallet whose history does not change leaves its history cache's
// files as they are. The node is reached through a counting relay, the
// clock of the refresh timers is the test's.
#include "app_sim_fixture.h"

#include "counting_proxy.h"
#include "log_capture.h"
#include "loopback_listener.h"
#include "rpc/rpc_client.h"
#include "util/outside_url.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::AppSim;

constexpr const char* kPassphrase = "quiet evening harbour";
constexpr const char* kNoWeb = "http://127.0.0.1:9";

// Frames of dt seconds each on the refresh timers, with the workers' results
// applied; the real time only lets the node answer.
void runFrames(App& app, int count, float dt) {
    for (int i = 0; i < count; ++i) {
        if (app.rpcWorker) app.rpcWorker->drainResults();
        if (app.fastRpcWorker) app.fastRpcWorker->drainResults();
        app.runRefreshStep(dt);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What is still on its way lands.
    for (int i = 0; i < 40; ++i) {
        if (app.rpcWorker) app.rpcWorker->drainResults();
        if (app.fastRpcWorker) app.fastRpcWorker->drainResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class QuietWallet : public ::testing::Test {
protected:
    ~QuietWallet() override { util::setSimWebBaseForTesting(kNoWeb); }

    // The node behind the relay: it listens on its own port, the wallet's
    // configuration names the relay's.
    void routeThroughProxy() {
        proxy = std::make_unique<test::CountingProxy>(sim.node().port());
        ASSERT_GT(proxy->port(), 0);
        test::writeFile(AppSim::nodeDir() / "QUORVEX.conf",
                        "rpcuser=tester\nrpcpassword=secret\nrpcport=" + std::to_string(proxy->port()) + "\n");
    }

    AppSim sim;
    std::unique_ptr<test::CountingProxy> proxy;
    // The outside services: a server that takes every connection and closes it.
    test::LoopbackListener outside;
};

TEST_F(QuietWallet, TheLockScreenKeepsTheConnectionAndAsksTheOutsideNothing) {
    test::simnode::SimNode& node = sim.node();
    node.args.push_back("-experimentalfeatures");
    node.args.push_back("-developerencryptwallet");
    node.args.push_back("-rpcport=" + std::to_string(node.port()));
    ASSERT_TRUE(node.start());
    node.call("encryptwallet", json::array({kPassphrase}));
    ASSERT_GE(node.waitExit(), 0);
    ASSERT_TRUE(node.start());
    routeThroughProxy();
    util::setSimWebBaseForTesting(outside.url());

    test::LogCapture log;
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] {
        return sim.app.walletState.connected && sim.app.walletState.encryptionStateKnown &&
               sim.app.walletState.locked;
    }));
    // The first round settles: the fast lane, the first refreshes.
    runFrames(sim.app, 40, 0.25f);

    // The node itself closes idle keep-alive connections, and the transfer
    // library opens the next one without a word: a reconnect of the App is
    // a connect probe ("getinfo") and its log lines.
    const int probes = proxy->calls("getinfo");
    const int readings = proxy->calls("getwalletinfo");
    const int chainBefore = proxy->calls("getblockchaininfo");
    const int outsideRequests = outside.accepted();
    log.clear();

    // A minute behind the lock screen.
    runFrames(sim.app, 240, 0.25f);
    EXPECT_EQ(proxy->calls("getinfo"), probes) << "no reconnect";
    EXPECT_EQ(outside.accepted(), outsideRequests) << "no outside request";
    EXPECT_GE(proxy->calls("getwalletinfo") - readings, 15) << "the lock state, every 2 s";
    EXPECT_EQ(proxy->calls("getblockchaininfo"), chainBefore) << "no data refresh behind the lock screen";
    EXPECT_TRUE(sim.app.walletState.connected);
    EXPECT_TRUE(sim.app.walletState.locked);
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(lines.empty()) << lines.size() << " lines, the first: " << (lines.empty() ? "" : lines.front());

    // The unlock brings the data and the prices back at once, on the same
    // connection.
    const int chain = proxy->calls("getblockchaininfo");
    sim.app.unlockWallet(kPassphrase, 600);
    ASSERT_TRUE(sim.pumpUntil([&] { return !sim.app.lockUnlockBusy; }));
    ASSERT_FALSE(sim.app.walletState.locked) << sim.app.unlockErrorText;
    runFrames(sim.app, 20, 0.25f);
    EXPECT_GT(proxy->calls("getblockchaininfo"), chain) << "the core refresh runs again";
    EXPECT_GT(outside.accepted(), outsideRequests) << "prices are asked for";
    EXPECT_EQ(proxy->calls("getinfo"), probes);
}

TEST_F(QuietWallet, ANodeThatGoesAwayBehindTheLockScreenIsReconnected) {
    test::simnode::SimNode& node = sim.node();
    node.args.push_back("-experimentalfeatures");
    node.args.push_back("-developerencryptwallet");
    node.args.push_back("-rpcport=" + std::to_string(node.port()));
    ASSERT_TRUE(node.start());
    node.call("encryptwallet", json::array({kPassphrase}));
    ASSERT_GE(node.waitExit(), 0);
    ASSERT_TRUE(node.start());
    routeThroughProxy();
    // Only the reconnect can bring it back: the App starts no node of its own.
    sim.app.useEmbeddedDaemon = false;

    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] {
        return sim.app.walletState.connected && sim.app.walletState.encryptionStateKnown &&
               sim.app.walletState.locked;
    }));
    const int probes = proxy->calls("getinfo");

    // The node goes; the lock-state readings fail and the connection is
    // given up, so the reconnect finds the node once it is back.
    node.stop();
    runFrames(sim.app, 80, 0.25f);
    EXPECT_FALSE(sim.app.walletState.connected);
    ASSERT_TRUE(node.start());
    ASSERT_TRUE(sim.pumpUntil([&] {
        return sim.app.walletState.connected && sim.app.walletState.encryptionStateKnown &&
               sim.app.walletState.locked;
    }));
    EXPECT_GT(proxy->calls("getinfo"), probes);
}

// Ten refreshes of an unchanged history: the cache's file and its journal
// keep their size and their bytes.
TEST_F(QuietWallet, AnIdleWalletLeavesItsHistoryCacheAlone) {
    ASSERT_TRUE(sim.startNode());
    test::simnode::SimNode& node = sim.node();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    const std::string t = node.call("getnewaddress").get<std::string>();
    node.call("sim_credit", json::array({z, 2.0, "a memo"}));
    node.call("sim_credit", json::array({t, 0.5}));
    node.call("sim_mine", json::array({1}));

    sim.app.setCurrentPage(NavPage::History);
    sim.app.tryConnect();
    const std::uint64_t none = sim.app.historyCacheStores;
    ASSERT_TRUE(sim.pumpUntil([&] {
        return sim.app.walletState.transactions.size() >= 2 && sim.app.transactionHistoryCache.count() == 1 &&
               sim.app.historyCacheStores > none + 1;
    }));
    runFrames(sim.app, 40, 0.5f);

    const fs::path file = sim.app.transactionHistoryCache.path();
    const fs::path wal = file.string() + "-wal";
    const auto bytes = [](const fs::path& p) { return fs::exists(p) ? test::readFile(p) : std::string("(none)"); };
    const std::string fileBefore = bytes(file);
    const std::string walBefore = bytes(wal);
    ASSERT_NE(fileBefore, "(none)");
    EXPECT_TRUE(walBefore == "(none)" || walBefore.empty()) << "the journal was checkpointed into the file";

    // Ten refreshes that each end in a store of the same history.
    const std::uint64_t stores = sim.app.historyCacheStores;
    ASSERT_TRUE(sim.pumpUntil([&] {
        sim.app.runRefreshStep(1.0f);
        return sim.app.historyCacheStores >= stores + 10;
    }));
    runFrames(sim.app, 10, 0.05f);
    EXPECT_EQ(bytes(file).size(), fileBefore.size());
    EXPECT_EQ(bytes(wal).size(), walBefore.size());
    EXPECT_TRUE(bytes(file) == fileBefore) << "the file was rewritten";
    EXPECT_TRUE(bytes(wal) == walBefore) << "the journal was written";

    // A change of the history is written at the next store.
    const std::size_t rows = sim.app.walletState.transactions.size();
    node.call("sim_credit", json::array({z, 0.25}));
    node.call("sim_mine", json::array({1}));
    ASSERT_TRUE(sim.pumpUntil([&] {
        sim.app.runRefreshStep(1.0f);
        return sim.app.walletState.transactions.size() > rows;
    }));
    runFrames(sim.app, 10, 0.05f);
    EXPECT_FALSE(bytes(file) == fileBefore);
    TransactionHistoryCache reader(file.string());
    EXPECT_EQ(reader.count(), 1);
}

}  // namespace
}  // namespace quorvex
