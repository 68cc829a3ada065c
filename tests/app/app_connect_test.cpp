// Connecting the App to a simulated node on a free port: the outcomes of an
// attempt, what a connection brings (the connection-init job, the fast lane),
// and the core refresh with the wallet's own shielding of mined coins.
#include "app_sim_fixture.h"

#include "../support/log_capture.h"
#include "rpc/rpc_client.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

namespace qt = quorvex::test;
using services::NetworkRefreshService;
using ui::NotificationType;
using Job = NetworkRefreshService::Job;

// The app's exact toast text: `toastCount` matches whole strings, so any change to the wording in
// the app must be made here as well.
const std::string kAuthToast =
    "RPC authentication failed (HTTP 401). The rpcuser/rpcpassword in QUORVEX.conf don't match the running daemon. "
    "Restart the daemon or correct the credentials.";
// Serves as both the expected connection status and the expected Warning toast of the plaintext
// case.
const std::string kPlaintextText =
    "Refusing to send RPC credentials over plaintext to a remote host. Add rpcallowplaintext=1 to QUORVEX.conf to "
    "allow it, or enable TLS with rpctls=1.";

// Reads the node's conf and writes it back with the lines appended, so whatever is already in the
// file stays in place.
void appendToConf(const std::string& lines) {
    const auto path = qt::AppSim::nodeDir() / "QUORVEX.conf";
    qt::writeFile(path, qt::readFile(path) + lines);
}

// Each row sets up a node (or none) and a conf, runs a number of connection attempts, then checks
// the connected flag, status text, toast counts and one log line.
TEST(ConnectOutcomes, ByConfigurationAndCredentials) {
    enum class Node { None, Password, Cookie };
    struct Case {
        const char* name;
        Node node;
        std::string confLines;  // written over the node's conf once it runs
        // Number of `connectOnce` calls. Failing rows use 2, so a toast count of 1 shows the toast
        // is not repeated on the next attempt.
        int attempts;
        bool connected;
        std::string status;
        int authToasts;
        int plaintextToasts;
        const char* logText;
    };
    const Case cases[] = {
        {"plain", Node::Password, "", 1, true, "Connected", 0, 0, "] Connected successfully\n"},
        {"wrong password, .cookie present", Node::Cookie, "rpcuser=tester\nrpcpassword=wrong\n", 1, true, "Connected", 0,
         0, "] Connected via .cookie auth\n"},
        // Attempts go on; the toast comes once.
        {"wrong password, no .cookie", Node::Password, "rpcpassword=wrong\n", 2, false,
         "Auth failed \xE2\x80\x94 check rpcuser/rpcpassword", 1, 0, "] HTTP 401 \xE2\x80\x94 rpcuser/rpcpassword in "},
        {"plaintext to a remote host", Node::None, "rpcuser=u\nrpcpassword=p\nrpcconnect=192.0.2.1\n", 2, false,
         kPlaintextText, 0, 1, "refusing plaintext-remote RPC to 192.0.2.1:21769"},
    };
    // Each row builds its own `AppSim` and `LogCapture`, so no App or node is carried over from
    // the previous row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Verbose logging is on for the whole table, unlike the next test, which checks the quiet
        // default.
        qt::VerboseLog verbose;
        qt::LogCapture log;
        qt::AppSim sim;
        // The None row starts no node: the refusal has to come from the conf alone, before any
        // network contact.
        if (c.node != Node::None) {
            ASSERT_TRUE(sim.startNode(c.node == Node::Cookie));
        }
        if (!c.confLines.empty()) {
            // No node has created the directory in the None row, so it is made before the conf is
            // written.
            std::filesystem::create_directories(qt::AppSim::nodeDir());
            // For the Cookie and None rows the lines are appended to the existing conf. For the
            // Password row the conf is replaced by one that differs from a working conf only in
            // its password line, and keeps the sim node's port.
            if (c.node == Node::Cookie || c.node == Node::None) {
                appendToConf(c.confLines);
            } else {
                qt::writeFile(qt::AppSim::nodeDir() / "QUORVEX.conf",
                              "rpcuser=tester\n" + c.confLines + "rpcport=" + std::to_string(sim.node().port()) + "\n");
            }
        }
        // `connectOnce` returning true means the attempt ran, not that it succeeded; the failing
        // rows assert it too, and the outcome is read from `walletState.connected` below.
        for (int i = 0; i < c.attempts; ++i) ASSERT_TRUE(sim.connectOnce());

        EXPECT_EQ(sim.app.walletState.connected, c.connected);
        EXPECT_EQ(sim.app.connectionStatus, c.status);
        // For the failing auth row: two attempts but an expected count of 1, so the auth toast is
        // shown once however often the attempt repeats.
        EXPECT_EQ(qt::toastCount(NotificationType::Error, kAuthToast), c.authToasts);
        EXPECT_EQ(qt::toastCount(NotificationType::Warning, kPlaintextText), c.plaintextToasts);
        EXPECT_TRUE(log.containsText(c.logText));
        if (c.node == Node::None) {
            // Refused before any credential left: the client never connected.
            EXPECT_TRUE(sim.app.rpcClient->getUrl().empty());
        }
    }
}

TEST(ConnectOutcomes, AConnectionBringsNodeFiguresAndTheFastLane) {
    qt::LogCapture log;
    qt::AppSim sim;
    ASSERT_TRUE(sim.startNode());
    ASSERT_TRUE(sim.connectOnce());
    ASSERT_TRUE(sim.app.walletState.connected);
    // The port in the connection config is the simulated node's free port, so the App took its
    // settings from that node.
    EXPECT_EQ(sim.app.connectionConfig.port, std::to_string(sim.node().port()));
    EXPECT_TRUE(sim.app.addressRefreshRequested);

    // Refresh steps are stopped, so the version, encryption state and fast lane awaited below come
    // from the connection itself.
    sim.runRefreshStep = false;
    // `pumpUntil` is bounded; the ASSERT stops the test if the condition never became true.
    ASSERT_TRUE(sim.pumpUntil([&] {
        return sim.app.walletState.encryptionStateKnown && log.has("[FastLane] Secondary RPC client connected\n");
    }));
    EXPECT_EQ(sim.app.walletState.version, 1000450);
    EXPECT_FALSE(sim.app.walletState.encrypted);
    EXPECT_TRUE(sim.app.fastRpcClient->isConnected());
    // Fresh connections report their attempt only with the verbose flag.
    EXPECT_FALSE(log.containsText("[connect #"));
}

TEST(ConnectOutcomes, ResetDropsTheConnectionAndTheFastLane) {
    qt::AppSim sim;
    ASSERT_TRUE(sim.startNode());
    ASSERT_TRUE(sim.connectOnce());
    sim.runRefreshStep = false;
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.fastRpcClient && sim.app.fastRpcClient->isConnected(); }));
    // State planted before the reset: one field the reset must clear, one it must keep.
    sim.app.pendingOperationIds = {"opid-1"};
    sim.app.walletState.market.usd = 1.25;

    sim.app.resetConnectionState("Daemon restart");
    EXPECT_FALSE(sim.app.walletState.connected);
    EXPECT_EQ(sim.app.walletState.version, 0);
    EXPECT_DOUBLE_EQ(sim.app.walletState.market.usd, 1.25);  // prices survive
    EXPECT_EQ(sim.app.connectionStatus, "Daemon restart");
    EXPECT_TRUE(sim.app.pendingOperationIds.empty());
    // The reset sets the count to -1, a value a real transaction count never takes.
    EXPECT_EQ(sim.app.lastTransactionCount, -1);
    // The fast-lane worker is gone, while the client object stays, disconnected.
    EXPECT_FALSE(sim.app.fastRpcWorker);
    ASSERT_TRUE(sim.app.fastRpcClient);  // kept for the next connection
    EXPECT_FALSE(sim.app.fastRpcClient->isConnected());

    // The next connection builds the lane again.
    ASSERT_TRUE(sim.connectOnce());
    // Waits on `fastRpcClient` without a null check, relying on the ASSERT above that it survived
    // the reset.
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.fastRpcClient->isConnected(); }));
}

// ---- Core refresh and auto-shield ----

class CoreOnSimNode : public ::testing::Test {
protected:
    // Connects to a fresh sim node and gives the wallet one shielded address made by that same
    // node, so a shield operation has a destination the node knows.
    void connectWithShieldedAddress() {
        ASSERT_TRUE(sim_.startNode());
        ASSERT_TRUE(sim_.connectOnce());
        ASSERT_TRUE(sim_.app.walletState.connected);
        // The address refresh is not what is tested here: the list is given.
        AddressInfo z(sim_.node().call("z_getnewaddress").get<std::string>());
        z.type = "shielded";
        sim_.app.walletState.zAddresses = {z};
        // `zAddresses` was replaced directly, so the derived address list is rebuilt to match it.
        sim_.app.walletState.rebuildAddressList();
    }

    // Core results applied from now on.
    bool pumpCoreResults(int count) {
        // Counts from the completions already done: with 7 done and `count` 3, it waits until 10,
        // so earlier Core results do not satisfy it.
        const auto start = sim_.app.refreshService.jobStats(Job::Core).completed;
        return sim_.pumpUntil([&] { return sim_.app.refreshService.jobStats(Job::Core).completed >= start + count; });
    }

    int shieldErrors() const {
        // Counts the exact error line the auto-shield logs when the node finds no coinbase funds.
        return log_.count("[AutoShield] Error: Could not find any coinbase funds to shield.\n");
    }

    qt::LogCapture log_;
    qt::AppSim sim_;
};

TEST_F(CoreOnSimNode, ChainAndBalancesReachTheWalletPicture) {
    // Set before `startNode`, so the simulated node starts with this chain height.
    sim_.node().env["QUORVEX_SIM_INIT_BLOCKS"] = "4";
    ASSERT_TRUE(sim_.startNode());
    const std::string t = sim_.node().call("getnewaddress").get<std::string>();
    // Credits plain transparent funds before connecting, so the first Core refresh already sees
    // 1.25.
    sim_.node().call("sim_credit", {t, "1.25"});
    ASSERT_TRUE(sim_.connectOnce());
    ASSERT_TRUE(sim_.pumpUntil(
        [&] { return sim_.app.walletState.lastCoreRefresh > 0 && sim_.app.autoShieldStatusKnown; }));
    EXPECT_EQ(sim_.app.walletState.blocks, 5);
    EXPECT_FALSE(sim_.app.walletState.syncing);
    EXPECT_DOUBLE_EQ(sim_.app.walletState.transparentBalance, 1.25);
    EXPECT_DOUBLE_EQ(sim_.app.walletState.confirmedTotal, 1.25);
    EXPECT_GT(sim_.app.lastBalanceFetchMs, 0.0);
    EXPECT_TRUE(sim_.app.autoShieldStatusKnown);
    // The node reports that it does not shield on its own, which leaves shielding to the wallet.
    EXPECT_FALSE(sim_.app.nodeAutoShield);
}

TEST_F(CoreOnSimNode, ANodeBehindItsNetworkSyncsWithoutBalances) {
    sim_.node().env["QUORVEX_SIM_INIT_BLOCKS"] = "4";
    // A longest chain far above the local height makes the node report that it is syncing.
    sim_.node().env["QUORVEX_SIM_LONGEST_CHAIN"] = "40";
    ASSERT_TRUE(sim_.startNode());
    ASSERT_TRUE(sim_.connectOnce());
    ASSERT_TRUE(pumpCoreResults(1));
    EXPECT_TRUE(sim_.app.walletState.syncing);
    EXPECT_EQ(sim_.app.walletState.longestChain, 40);
    // No balance refresh happened: `lastCoreRefresh` stays 0 while syncing, even after a Core
    // result was applied.
    EXPECT_EQ(sim_.app.walletState.lastCoreRefresh, 0);
    EXPECT_TRUE(sim_.app.isRefreshSlowMode());
}

TEST_F(CoreOnSimNode, MinedCoinsAreShielded) {
    // Set before `connectWithShieldedAddress` starts the node, so the simulated node picks up its
    // coinbase maturity setting.
    sim_.node().env["QUORVEX_SIM_COINBASE_MATURITY"] = "1";
    connectWithShieldedAddress();
    sim_.node().call("sim_mine", {2});
    // A pending operation id appears once the wallet has started a shield operation for the mined
    // coins.
    ASSERT_TRUE(sim_.pumpUntil([&] { return !sim_.app.pendingOperationIds.empty(); }));
    const std::string opid = sim_.app.pendingOperationIds.front();
    EXPECT_TRUE(log_.has("[AutoShield] Started: " + opid + "\n"));
    EXPECT_TRUE(log_.hasPrefix("[AutoShield] Shielding "));
    // Asks the node itself about the operation: it must be a `z_shieldcoinbase` call whose
    // destination (params[1]) is the wallet's shielded address.
    const auto status = sim_.node().call("z_getoperationstatus", {nlohmann::json::array({opid})});
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0]["method"], "z_shieldcoinbase");
    EXPECT_EQ(status[0]["params"][1], sim_.app.walletState.zAddresses.front().address);
}

// Non-coinbase funds make the node answer with the "no coinbase funds" error. Three further Core
// results without a new error show that an unchanged balance is not retried; a new credit changes
// the balance and allows exactly one more try.
TEST_F(CoreOnSimNode, FundsThatAreNotCoinbaseAreTriedOncePerBalance) {
    connectWithShieldedAddress();
    const std::string t = sim_.node().call("getnewaddress").get<std::string>();
    sim_.node().call("sim_credit", {t, "1.5"});
    ASSERT_TRUE(sim_.pumpUntil([&] { return shieldErrors() == 1; }));
    ASSERT_TRUE(pumpCoreResults(3));
    EXPECT_EQ(shieldErrors(), 1);

    // Other funds may be shieldable: one more try.
    sim_.node().call("sim_credit", {t, "0.5"});
    ASSERT_TRUE(sim_.pumpUntil([&] { return shieldErrors() == 2; }));
    ASSERT_TRUE(pumpCoreResults(3));
    EXPECT_EQ(shieldErrors(), 2);
    // Every attempt failed, so no operation is left pending.
    EXPECT_TRUE(sim_.app.pendingOperationIds.empty());
}

}  // namespace
}  // namespace quorvex
