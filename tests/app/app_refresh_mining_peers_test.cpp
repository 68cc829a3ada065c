// The mining, peer and encryption-state refreshes of an App connected to a
// simulated node on a free port: what reaches the wallet state, what a failed
// or garbled call leaves, and which lane carries the polls; and the Mining
// page's earnings following the chain while the node mines.
#include "app_sim_fixture.h"

#include "../support/log_capture.h"
#include "rpc/rpc_client.h"
#include "ui/pages/mining/mining_earnings_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace qt = quorvex::test;
using services::NetworkRefreshService;
using Job = NetworkRefreshService::Job;
using json = nlohmann::json;

class ConnectedSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.startNode());
        ASSERT_TRUE(sim_.connectOnce());
        ASSERT_TRUE(sim_.pumpUntil([&] { return app().walletState.connected && !app().walletState.warmingUp; }));
        // The peer refresh right after connecting meets the fast lane's
        // backlog (its connect and the core refresh); the next one gets in.
        ASSERT_TRUE(sim_.pumpUntil([&] { return app().fastRpcClient && app().fastRpcClient->isConnected(); }));
        ASSERT_TRUE(refreshPeers());
        ASSERT_GT(app().walletState.lastPeerRefresh, 0);
    }

    App& app() { return sim_.app; }
    json call(const std::string& method, json params = json::array()) { return sim_.node().call(method, params); }

    // Runs a refresh of the peers and waits for its result.
    bool refreshPeers() {
        app().refreshPeerInfo();
        return sim_.pumpUntil([&] { return !app().refreshService.isInFlight(Job::Peers); });
    }

    std::vector<std::string> peerAddresses() {
        std::vector<std::string> out;
        for (const PeerInfo& p : app().walletState.peers) out.push_back(p.addr);
        return out;
    }

    qt::AppSim sim_;
};

TEST_F(ConnectedSim, PeersAndBansReachTheWalletState) {
    ASSERT_EQ(app().walletState.peers.size(), 3u);
    const PeerInfo& first = app().walletState.peers[0];
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.subver, "/Velmora:1.0.4/");
    EXPECT_EQ(first.tls_cipher, "TLS_AES_256_GCM_SHA384");
    EXPECT_TRUE(first.tls_verified);
    EXPECT_FALSE(app().walletState.peers[1].tls_verified);
    EXPECT_TRUE(app().walletState.peers[2].inbound);
    EXPECT_GT(first.bytesrecv, 0);
    EXPECT_TRUE(app().walletState.bannedPeers.empty());

    call("setban", json::array({"198.51.100.11", "add", 3600}));
    call("sim_setpeers", json::array({4}));
    ASSERT_TRUE(refreshPeers());
    ASSERT_EQ(app().walletState.peers.size(), 3u);
    for (const std::string& addr : peerAddresses()) EXPECT_EQ(addr.rfind("198.51.100.11:", 0), std::string::npos);
    ASSERT_EQ(app().walletState.bannedPeers.size(), 1u);
    EXPECT_EQ(app().walletState.bannedPeers[0].address, "198.51.100.11/32");
    EXPECT_GT(app().walletState.bannedPeers[0].banned_until, app().walletState.lastPeerRefresh);
}

TEST_F(ConnectedSim, AFailingPeerListEmptiesThePeersButReplacesTheBans) {
    ASSERT_EQ(app().walletState.peers.size(), 3u);
    qt::LogCapture log;
    call("sim_fail", json::array({"getpeerinfo", -1, "peer table busy"}));
    call("setban", json::array({"203.0.113.0/24", "add", 3600}));
    ASSERT_TRUE(refreshPeers());
    EXPECT_TRUE(app().walletState.peers.empty());
    ASSERT_EQ(app().walletState.bannedPeers.size(), 1u);
    EXPECT_EQ(app().walletState.bannedPeers[0].address, "203.0.113.0/24");
    EXPECT_TRUE(log.containsText("getPeerInfo error: peer table busy"));

    // Garbled members keep their defaults: a flag given as 1 stays false.
    call("sim_clear", json::array({"getpeerinfo"}));
    call("sim_malformed", json::array({"getpeerinfo", "wrongtypes"}));
    ASSERT_TRUE(refreshPeers());
    ASSERT_EQ(app().walletState.peers.size(), 3u);
    for (const PeerInfo& p : app().walletState.peers) {
        EXPECT_EQ(p.addr, "");
        EXPECT_EQ(p.id, 0);
        EXPECT_FALSE(p.inbound);
        EXPECT_FALSE(p.tls_verified);
    }
}

TEST_F(ConnectedSim, MiningFiguresOnTheMiningPage) {
    // The first call of a run fetches both the hashrate and the figures.
    app().miningRefreshCounter = 0;
    app().setCurrentPage(NavPage::Mining);
    // The page asks for the hashrate on every tick.
    ASSERT_TRUE(sim_.pumpUntil(
        [&] { return app().walletState.lastMiningRefresh > 0 && !app().walletState.hashrateHistory.empty(); }));
    const WalletState& s = app().walletState;
    EXPECT_EQ(s.chain, "main");
    EXPECT_DOUBLE_EQ(s.difficulty, 1.0);
    EXPECT_DOUBLE_EQ(s.networkHashrate, 1520.0);
    EXPECT_EQ(s.miningBlocks, s.blocks);
    EXPECT_FALSE(s.generate);

    // A failed hashrate call leaves the history alone; the figures still come.
    qt::LogCapture log;
    call("sim_fail", json::array({"getlocalsolps", -1, "no miner"}));
    call("setgenerate", json::array({true, 2}));
    ASSERT_TRUE(sim_.pumpUntil([&] { return !app().refreshService.isInFlight(Job::Mining); }));
    const std::size_t samples = s.hashrateHistory.size();
    app().walletState.lastMiningRefresh = 0;
    ASSERT_TRUE(sim_.pumpUntil([&] { return app().walletState.lastMiningRefresh > 0; }));
    EXPECT_TRUE(s.generate);
    EXPECT_EQ(s.genProcLimit, 2);
    EXPECT_DOUBLE_EQ(s.networkHashrate, 1520.0 + 2 * 41.5);
    EXPECT_EQ(s.hashrateHistory.size(), samples);
    EXPECT_TRUE(log.containsText("getLocalHashrate error: no miner"));
    call("setgenerate", json::array({false}));
}

TEST_F(ConnectedSim, MiningAndPeersRideTheFastLane) {
    app().miningRefreshCounter = 0;
    // The main lane's worker drains what the connect queued while this test
    // reads its depth: let it run dry first.
    ASSERT_TRUE(sim_.pumpUntil([&] { return app().rpcWorker->pendingTaskCount() == 0; }));
    const std::uint64_t mainDepthBefore = app().rpcWorker->pendingTaskCount();
    app().refreshMiningInfo();
    app().refreshPeerInfo();
    EXPECT_TRUE(app().refreshService.isInFlight(Job::Mining));
    EXPECT_TRUE(app().refreshService.isInFlight(Job::Peers));
    EXPECT_EQ(app().rpcWorker->pendingTaskCount(), mainDepthBefore) << "nothing queued on the main lane";
    ASSERT_TRUE(sim_.pumpUntil([&] {
        return !app().refreshService.isInFlight(Job::Mining) && !app().refreshService.isInFlight(Job::Peers);
    }));
}

TEST_F(ConnectedSim, EncryptionStateIsReadWhenConnected) {
    app().walletState.encryptionStateKnown = false;
    // The refreshes that follow a connect can fill the main lane's backlog.
    ASSERT_TRUE(sim_.pumpUntil([&] { return app().rpcWorker->pendingTaskCount() == 0; }));
    ASSERT_TRUE(app().refreshEncryptionState());
    EXPECT_FALSE(app().refreshEncryptionState()) << "one run at a time";
    ASSERT_TRUE(sim_.pumpUntil([&] { return app().walletState.encryptionStateKnown; }));
    EXPECT_FALSE(app().walletState.encrypted);
    EXPECT_FALSE(app().walletState.locked);

    // A failed call applies nothing, and the job is free again.
    app().walletState.encryptionStateKnown = false;
    call("sim_fail", json::array({"getwalletinfo", -1, "wallet busy"}));
    ASSERT_TRUE(app().refreshEncryptionState());
    ASSERT_TRUE(sim_.pumpUntil([&] { return !app().refreshService.isInFlight(Job::Encryption); }));
    EXPECT_FALSE(app().walletState.encryptionStateKnown);

    app().walletState.connected = false;
    EXPECT_FALSE(app().refreshEncryptionState()) << "nothing is posted while disconnected";
    EXPECT_FALSE(app().refreshService.isInFlight(Job::Encryption));
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

// Mining with only the Mining page shown: its earnings and mining address
// follow the chain without a visit to History.
TEST(MiningPageSim, EarningsFollowTheChainWithoutAVisitToHistory) {
    qt::AppSim sim;
    sim.node().env["QUORVEX_SIM_MINE_MS"] = "300";
    ASSERT_TRUE(sim.startNode());
    ASSERT_TRUE(sim.connectOnce());
    App& app = sim.app;
    ASSERT_TRUE(sim.pumpUntil([&] {
        return app.walletState.connected && !app.walletState.warmingUp && app.lastTransactionCount >= 0 &&
               !app.refreshService.isInFlight(Job::Transactions);
    }));
    app.setCurrentPage(NavPage::Mining);

    const auto earnings = [&] {
        return ui::earnings_rules::summarizeEarnings(app.walletState.transactions, ui::earnings_rules::All, false,
                                                     ui::earnings_rules::localMidnight(std::time(nullptr)));
    };
    const int before = earnings().allTime.count;
    app.startMining(1);
    ASSERT_TRUE(sim.pumpUntil([&] { return earnings().allTime.count >= before + 3; }))
        << "counted " << earnings().allTime.count << " at height " << app.walletState.blocks;

    sim.node().call("setgenerate", json::array({false}));
    // Every block the node mined for this wallet, and no other.
    int mined = 0;
    std::string minedTo;
    for (const json& e : sim.node().call("listtransactions", json::array({"", 1000, 0}))) {
        const std::string category = e.value("category", "");
        if (category != "generate" && category != "immature") continue;
        ++mined;
        minedTo = e.value("address", "");
    }
    ASSERT_GE(mined, before + 3);
    ASSERT_TRUE(sim.pumpUntil([&] { return earnings().allTime.count == mined; }))
        << earnings().allTime.count << " of " << mined;

    // "Mining Addr": where the node's blocks go, known to the wallet's address list.
    ASSERT_TRUE(sim.pumpUntil([&] {
        const auto& list = app.walletState.addresses;
        return std::any_of(list.begin(), list.end(), [&](const AddressInfo& a) { return a.address == minedTo; });
    }));
    EXPECT_EQ(ui::earnings_rules::paidAddress(false, "", app.walletState.addresses, app.walletState.transactions),
              minedTo);
    EXPECT_EQ(app.currentPage, NavPage::Mining) << "History was never shown";
}

}  // namespace
}  // namespace quorvex
