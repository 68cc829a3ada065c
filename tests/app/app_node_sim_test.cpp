// The App's node actions and shutdown against the simulated node on the
// default RPC port: restart, rescan to its completion toast, chain-data
// deletion, the stop over the main connection, a temporary client and the
// cookie, a node that ignores the stop, a close that keeps the node running,
// and a node of someone else's on the port. Runs under a CTest lock.
#include "app/app.h"

#include "../daemon/node_test_support.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using daemon::EmbeddedDaemon;
using ui::NotificationType;

int toastCount(NotificationType type, const std::string& message) {
    int n = 0;
    for (const auto& e : ui::NotificationManager::instance().history()) {
        if (e.type == type && e.message == message) ++n;
    }
    return n;
}

bool logHasForcedStop(const qt::LogCapture& log) { return log.contains("forcing"); }

class NodeActions : public ::testing::Test {
protected:
    void SetUp() override {
        qt::disableCoreFiles();
        ASSERT_FALSE(EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        ui::NotificationManager::instance().clearHistory();
        app_.settings = std::make_unique<Settings>();
    }

    void TearDown() override {
        // Leave nothing on the port for the next test.
        if (app_.daemonController && app_.daemonController->isRunning()) {
            app_.settings->keep_daemon_running = false;
            app_.daemonController->stop(0);
        }
    }

    fs::path dataDir() const { return util::Platform::getDaemonDataDir(); }
    // The name the deletion set the database folder aside under; empty when none.
    std::string databaseAside() const {
        for (const auto& e : fs::directory_iterator(dataDir())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("database.pre-delete-", 0) == 0) return name;
        }
        return {};
    }

    // The node's configuration, read the way the wallet reads it.
    static rpc::ConnectionConfig nodeConfig() { return rpc::Connection::autoDetectConfig(); }

    // True once a fresh client is answered by a node that has finished warming up.
    static bool nodeAnswers(const rpc::ConnectionConfig& config) {
        rpc::RPCClient client;
        if (!client.connect(config.host, config.port, config.rpcuser, config.rpcpassword)) return false;
        return !client.isWarmingUp();
    }

    // Starts our node (the configuration is written first, as the wallet
    // does) and waits until it answers; optionally opens the main lane.
    void startNode(bool mainLane) { startNodeOf(app_, mainLane); }

    void startNodeOf(App& app, bool mainLane) {
        rpc::ConnectionConfig config = nodeConfig();
        ASSERT_TRUE(app.startEmbeddedDaemon()) << app.daemonStatusText();
        ASSERT_TRUE(app.daemonController->isRunning());
        if (config.rpcpassword.empty()) {
            // Cookie only: the node writes it once it runs.
            ASSERT_TRUE(qt::waitUntil([&] { return fs::exists(dataDir() / ".cookie"); }));
            config = nodeConfig();
        }
        ASSERT_TRUE(qt::waitUntil([&] { return nodeAnswers(config); }));
        if (mainLane) connectMainLane(app, config);
    }

    static void connectMainLane(App& app, const rpc::ConnectionConfig& config) {
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app.rpcClient->connect(config.host, config.port, config.rpcuser, config.rpcpassword));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
    }

    pid_t nodePid() { return app_.daemonController->daemon()->processId(); }

    // What App::update does for a rescan: poll, then run the answers.
    bool pumpRescanUntil(const std::function<bool()>& done) {
        return qt::waitUntil([&] {
            app_.pollRescanProgress();
            app_.rpcWorker->drainResults();
            return done();
        });
    }

    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    qt::ScopedEnv noWarmup_{"QUORVEX_SIM_WARMUP_MS", "0"};
    App app_;
};

// ---- Start ----

TEST_F(NodeActions, StartWritesTheCarriedFilesAndReportsTheState) {
    startNode(false);
    EXPECT_EQ(app_.daemonStatusText(), "quorvexd running");
    for (const char* name : {"sapling-spend.params", "sapling-output.params", "asmap.dat", "quorvexd"}) {
        EXPECT_TRUE(fs::exists(fs::path(util::Platform::getAppDataPath()) / "quorvex" / name)) << name;
    }
    // A second start finds the node running and reuses the controller.
    daemon::DaemonController* controller = app_.daemonController.get();
    EXPECT_TRUE(app_.startEmbeddedDaemon());
    EXPECT_EQ(app_.daemonController.get(), controller);
    app_.stopEmbeddedDaemon();
    EXPECT_EQ(app_.daemonStatusText(), "quorvexd stopped");
}

// A node that finds no configuration writes one with credentials of its
// own, which the wallet would then overwrite with others: the App writes
// the one it reads before its node starts.
TEST_F(NodeActions, TheNodeStartsOnTheConfigurationTheAppReads) {
    const fs::path conf = dataDir() / "QUORVEX.conf";
    ASSERT_FALSE(fs::exists(conf));
    ASSERT_TRUE(app_.startEmbeddedDaemon()) << app_.daemonStatusText();
    EXPECT_TRUE(fs::exists(conf)) << "written before the launch";
    const rpc::ConnectionConfig config = nodeConfig();
    ASSERT_TRUE(qt::waitUntil([&] { return nodeAnswers(config); }));
    const std::string nodeLog = qt::readFile(dataDir() / "debug.log");
    EXPECT_NE(nodeLog.find("Using config file " + conf.string()), std::string::npos) << nodeLog;
    EXPECT_EQ(nodeLog.find("Created config file"), std::string::npos) << nodeLog;
}

// ---- Stop ----

TEST_F(NodeActions, StopOverTheMainConnection) {
    startNode(true);
    const pid_t pid = nodePid();
    qt::LogCapture log;
    app_.stopEmbeddedDaemon();
    EXPECT_TRUE(log.contains("Sending stop command via existing RPC connection..."));
    EXPECT_TRUE(log.contains("[existing connection stop] Stop command sent"));
    EXPECT_TRUE(log.contains("Waiting for daemon to flush block index and shut down..."));
    EXPECT_FALSE(log.contains("temporary connection"));
    EXPECT_FALSE(logHasForcedStop(log));
    EXPECT_FALSE(app_.daemonController->isRunning());
    EXPECT_TRUE(qt::processGone(pid));
    EXPECT_EQ(app_.daemonController->getCrashCount(), 0);
    EXPECT_EQ(app_.shutdownStatusText(), "Waiting for quorvexd process to exit...");
}

TEST_F(NodeActions, StopThroughATemporaryClient) {
    startNode(false);
    const pid_t pid = nodePid();
    qt::LogCapture log;
    app_.stopEmbeddedDaemon();
    EXPECT_TRUE(log.contains("Main RPC not connected \xE2\x80\x94 creating temporary connection for stop..."));
    EXPECT_TRUE(log.contains("Temporary RPC connected, sending stop..."));
    EXPECT_TRUE(log.contains("[Temporary daemon stop] Stop command sent"));
    EXPECT_FALSE(logHasForcedStop(log));
    EXPECT_TRUE(qt::processGone(pid));
    EXPECT_EQ(app_.daemonController->getCrashCount(), 0);
}

TEST_F(NodeActions, StopWithCookieOnlyCredentials) {
    fs::create_directories(dataDir());
    qt::writeFile(dataDir() / "QUORVEX.conf", "server=1\nrpcport=21769\n");
    startNode(false);
    const pid_t pid = nodePid();
    qt::LogCapture log;
    app_.stopEmbeddedDaemon();
    EXPECT_TRUE(log.contains("Using .cookie authentication (no rpcpassword in config)"));
    EXPECT_TRUE(log.contains("[Temporary daemon stop] Stop command sent"));
    EXPECT_FALSE(logHasForcedStop(log));
    EXPECT_TRUE(qt::processGone(pid));
    EXPECT_EQ(qt::readFile(dataDir() / "QUORVEX.conf").find("rpcpassword"), std::string::npos);
}

TEST_F(NodeActions, BootstrapStopUsesTheMainConnection) {
    startNode(true);
    const pid_t pid = nodePid();
    qt::LogCapture log;
    EXPECT_TRUE(app_.stopDaemonForBootstrap());
    EXPECT_TRUE(log.contains("[App] Stopping embedded daemon for bootstrap download..."));
    EXPECT_TRUE(log.contains("[Bootstrap daemon stop] Stop command sent"));
    EXPECT_TRUE(log.contains("Connection state reset: Bootstrap"));
    EXPECT_FALSE(app_.rpcClient->isConnected());
    // The caller waits for the port; the node is on its way out, as asked.
    EXPECT_TRUE(qt::waitUntil([&] { return qt::processGone(pid) && !EmbeddedDaemon::isDefaultPortInUse(); }));
    EXPECT_TRUE(qt::waitUntil([&] { return app_.daemonController->getState() == EmbeddedDaemon::State::Stopped; }));
    EXPECT_EQ(app_.daemonController->getCrashCount(), 0);
    // Once the chain data is in place the node starts again.
    startNode(false);
    EXPECT_NE(nodePid(), pid);
}

// ---- Shutdown ----

TEST_F(NodeActions, ANodeThatIgnoresStopIsKilled) {
    qt::ScopedEnv ignoreStop("QUORVEX_SIM_IGNORE_STOP", "2");  // SIGTERM ignored as well
    startNode(true);
    const pid_t pid = nodePid();
    qt::LogCapture log;
    app_.beginShutdown();
    EXPECT_TRUE(app_.shuttingDown.load());
    ASSERT_TRUE(app_.shutdownThread.joinable());
    // The overlay keeps drawing meanwhile; the thread gives the node 20 s.
    ASSERT_TRUE(qt::waitUntil([&] { return app_.shutdownDone.load(); }, 90));
    app_.shutdownSynchronously();
    EXPECT_TRUE(log.contains("[existing connection stop] Stop command sent"));
    EXPECT_TRUE(log.contains("Timeout \xE2\x80\x94 forcing daemon termination..."));
    EXPECT_TRUE(qt::processGone(pid));
    EXPECT_FALSE(EmbeddedDaemon::isDefaultPortInUse());
    EXPECT_EQ(app_.shutdownStatusText(), "Shutdown complete");
    EXPECT_FALSE(app_.rpcClient->isConnected());
}

TEST_F(NodeActions, ClosingWithKeepDaemonRunningLeavesTheNodeRunning) {
    app_.settings->keep_daemon_running = true;
    startNode(true);
    const pid_t pid = nodePid();
    qt::LogCapture log;
    app_.beginShutdown();
    EXPECT_TRUE(app_.shutdownDone.load());
    EXPECT_FALSE(app_.shutdownThread.joinable());
    EXPECT_EQ(app_.shutdownStatusText(), "Disconnecting (daemon stays running)...");
    app_.shutdownSynchronously();
    EXPECT_FALSE(log.contains("Stop command sent"));
    EXPECT_FALSE(app_.rpcClient->isConnected());
    EXPECT_FALSE(qt::processGone(pid));
    EXPECT_TRUE(nodeAnswers(nodeConfig()));
}

TEST_F(NodeActions, ShutdownStopsOurNodeOnItsThread) {
    startNode(true);
    const pid_t pid = nodePid();
    app_.beginShutdown();
    EXPECT_EQ(app_.shutdownStatusText().empty(), false);
    app_.shutdownSynchronously();
    EXPECT_TRUE(app_.shutdownDone.load());
    EXPECT_TRUE(qt::processGone(pid));
    EXPECT_EQ(app_.shutdownStatusText(), "Shutdown complete");
}

TEST_F(NodeActions, AnAppDestroyedWithItsNodeRunningStopsIt) {
    pid_t pid = 0;
    {
        App app;
        (void)nodeConfig();
        ASSERT_TRUE(app.startEmbeddedDaemon());
        pid = app.daemonController->daemon()->processId();
        ASSERT_TRUE(qt::waitUntil([&] { return EmbeddedDaemon::isDefaultPortInUse(); }));
    }  // the node's last state changes must not reach the App being torn down
    EXPECT_TRUE(qt::processGone(pid));
}

TEST_F(NodeActions, WalletSwitchStopsWhateverNodeListens) {
    // Someone else's node on the default port, reached with the saved configuration.
    const rpc::ConnectionConfig config = nodeConfig();
    EmbeddedDaemon other;
    ASSERT_TRUE(other.start(qt::nodeProgram().string()));
    ASSERT_TRUE(qt::waitUntil([&] { return nodeAnswers(config); }));
    const pid_t otherPid = other.processId();
    app_.connectionConfig = config;
    {
        qt::LogCapture log;
        EXPECT_TRUE(app_.stopUnownedNodeForWalletSwitch());
        EXPECT_TRUE(log.contains("[App] wallet-switch stop of unowned node (saved_config_): sent"));
        EXPECT_TRUE(log.contains("[wallet-switch stop] Stop command sent"));
    }
    EXPECT_TRUE(qt::waitUntil([&] { return qt::processGone(otherPid); }));
    EXPECT_FALSE(app_.isWalletSwitchInProgress());

    // While the switch waits for a node that takes its time, the frame sees a
    // switch in progress.
    {
        qt::ScopedEnv slow("QUORVEX_SIM_IGNORE_STOP", "1");
        EmbeddedDaemon stubborn;
        ASSERT_TRUE(stubborn.start(qt::nodeProgram().string()));
        ASSERT_TRUE(qt::waitUntil([&] { return nodeAnswers(config); }));
        std::thread switching([&] { app_.stopUnownedNodeForWalletSwitch(); });
        EXPECT_TRUE(qt::waitUntil([&] { return app_.isWalletSwitchInProgress(); }));
        stubborn.stop(0);
        switching.join();
        EXPECT_FALSE(app_.isWalletSwitchInProgress());
    }

    // Nothing listens any more: the stop cannot be sent and nothing is waited for.
    {
        qt::LogCapture log;
        EXPECT_TRUE(app_.stopUnownedNodeForWalletSwitch());
        EXPECT_TRUE(log.contains("[App] wallet-switch stop of unowned node (saved_config_): FAILED"));
    }

    // Our own node is stopped the usual way.
    startNode(true);
    const pid_t ours = nodePid();
    EXPECT_TRUE(app_.stopUnownedNodeForWalletSwitch());
    EXPECT_TRUE(qt::processGone(ours));
    EXPECT_FALSE(EmbeddedDaemon::isDefaultPortInUse());
}

// A node that is gone the moment it is asked to stop, before it even answers:
// the wallet's own stops (stop, restart, shutdown) never count that exit as a
// crash, whichever way the stop went out.
TEST_F(NodeActions, OwnStopsOfANodeThatEndsAtOnceAreNeverCrashes) {
    qt::ScopedEnv abrupt("QUORVEX_SIM_ABRUPT_STOP", "1");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool mainLane = round % 2 == 0;
        App app;
        app.settings = std::make_unique<Settings>();

        ASSERT_NO_FATAL_FAILURE(startNodeOf(app, mainLane));
        pid_t pid = app.daemonController->daemon()->processId();
        app.stopEmbeddedDaemon();
        EXPECT_TRUE(qt::processGone(pid));
        EXPECT_EQ(app.daemonController->getCrashCount(), 0) << "stop";
        EXPECT_EQ(app.daemonController->getState(), EmbeddedDaemon::State::Stopped);

        ASSERT_NO_FATAL_FAILURE(startNodeOf(app, mainLane));
        pid = app.daemonController->daemon()->processId();
        app.restartDaemon();
        ASSERT_TRUE(qt::waitUntil([&] { return !app.daemonRestartInProgress.load(); }, 90));
        EXPECT_TRUE(qt::processGone(pid));
        EXPECT_EQ(app.daemonController->getCrashCount(), 0) << "restart";
        ASSERT_TRUE(app.daemonController->isRunning()) << app.daemonStatusText();
        ASSERT_TRUE(qt::waitUntil([&] { return nodeAnswers(nodeConfig()); }));

        if (mainLane) connectMainLane(app, nodeConfig());
        pid = app.daemonController->daemon()->processId();
        app.beginShutdown();
        app.shutdownSynchronously();
        EXPECT_TRUE(qt::processGone(pid));
        EXPECT_EQ(app.daemonController->getCrashCount(), 0) << "shutdown";
        EXPECT_EQ(app.shutdownStatusText(), "Shutdown complete");
    }
}

// ---- Maintenance ----

TEST_F(NodeActions, RestartBringsTheNodeBack) {
    startNode(true);
    const pid_t before = nodePid();
    qt::LogCapture log;
    app_.restartDaemon();
    EXPECT_EQ(app_.connectionStatus, "Restarting daemon...");
    EXPECT_FALSE(app_.rpcClient->isConnected());
    app_.restartDaemon();  // ignored while one runs
    EXPECT_TRUE(ui::NotificationManager::instance().history().empty());
    ASSERT_TRUE(qt::waitUntil([&] { return !app_.daemonRestartInProgress.load(); }, 90));
    EXPECT_TRUE(log.contains("[App] Daemon restart complete \xE2\x80\x94 waiting for RPC..."));
    ASSERT_TRUE(app_.daemonController->isRunning());
    EXPECT_NE(nodePid(), before);
    EXPECT_TRUE(qt::processGone(before));
    EXPECT_EQ(app_.daemonController->getCrashCount(), 0);
    EXPECT_TRUE(qt::waitUntil([&] { return nodeAnswers(nodeConfig()); }));
}

// A chain file the node cannot read: the connect step offers the rebuild, and
// confirming it (what the dialog's Rebuild button calls) brings the node back
// with -reindex.
TEST_F(NodeActions, AnUnreadableBlockDatabaseIsRebuiltOnConfirmation) {
    fs::create_directories(dataDir() / "blocks");
    qt::writeFile(dataDir() / "blocks" / "simchain.json", "{\"damaged\":true}");
    app_.useEmbeddedDaemon = true;
    app_.rpcClient = std::make_unique<rpc::RPCClient>();
    app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
    app_.rpcWorker->start();
    ASSERT_TRUE(app_.startEmbeddedDaemon()) << app_.daemonStatusText();
    const auto connectUntil = [&](const std::function<bool()>& done) {
        return qt::waitUntil([&] {
            app_.tryConnect();
            app_.rpcWorker->drainResults();
            return done();
        }, 90);
    };
    ASSERT_TRUE(connectUntil([&] { return app_.reindexPromptOpen; }));
    EXPECT_NE(app_.daemonController->getLastError().find("Error loading block database"), std::string::npos);
    EXPECT_TRUE(app_.blockDatabaseUnreadable);

    app_.requestBlockDatabaseReindex();
    ASSERT_TRUE(connectUntil([&] {
        std::string log;
        if (fs::exists(dataDir() / "debug.log")) log = qt::readFile(dataDir() / "debug.log");
        return log.find("Reindexing block file") != std::string::npos && nodeAnswers(nodeConfig());
    }));
    EXPECT_NE(app_.daemonController->daemon()->lastCommandLine().find(" -reindex"), std::string::npos);
    EXPECT_FALSE(app_.reindexPromptOpen);
}

TEST_F(NodeActions, RescanRestartsWithTheOptionAndEndsWithItsToast) {
    startNode(true);
    app_.rescanBlockchain();
    EXPECT_TRUE(app_.walletState.rescanning);
    EXPECT_EQ(app_.walletState.rescanStatus, "Starting rescan...");
    EXPECT_EQ(toastCount(NotificationType::Info, "Restarting daemon with -rescan flag..."), 1);
    app_.repairWallet();  // refused: the rescan is shown
    EXPECT_EQ(toastCount(NotificationType::Warning, "A blockchain maintenance operation is already in progress."), 1);

    ASSERT_TRUE(pumpRescanUntil([&] {
        return toastCount(NotificationType::Success, "Blockchain rescan complete") == 1;
    }));
    EXPECT_FALSE(app_.tasks.isRunning("rescan-blockchain"));
    EXPECT_NE(app_.daemonController->daemon()->lastCommandLine().find(" -rescan"), std::string::npos);
    EXPECT_FALSE(app_.walletState.rescanning);
    EXPECT_FLOAT_EQ(app_.walletState.rescanProgress, 1.0f);
    EXPECT_FALSE(app_.rescanCompletionToastPending.load());
    // Later answers announce nothing more.
    app_.onRescanProgress(false, 0.0f);
    EXPECT_EQ(toastCount(NotificationType::Success, "Blockchain rescan complete"), 1);
}

TEST_F(NodeActions, RescanProgressComesFromGetRescanInfo) {
    qt::ScopedEnv slowRescan("QUORVEX_SIM_RESCAN_MS", "4000");
    startNode(true);
    // The rescan the node runs now, as a runtime rescan asks for it.
    app_.walletState.rescanning = true;
    app_.rescanCompletionToastPending.store(true);
    const rpc::ConnectionConfig config = nodeConfig();
    std::thread rescan([config] {
        rpc::RPCClient client;
        if (client.connect(config.host, config.port, config.rpcuser, config.rpcpassword)) {
            client.callWithTimeout("rescan", rpc::json::array({0}), 60);
        }
    });
    const bool sawProgress =
        pumpRescanUntil([&] { return app_.rescanObserved && app_.walletState.rescanProgress > 0.0f; });
    const bool finished = pumpRescanUntil([&] {
        return toastCount(NotificationType::Success, "Blockchain rescan complete") == 1;
    });
    rescan.join();
    EXPECT_TRUE(sawProgress);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(app_.walletState.rescanning);
    EXPECT_FLOAT_EQ(app_.walletState.rescanProgress, 1.0f);
}

// Entries the deletion should remove from a node data folder.
int chainEntries(const fs::path& dir) {
    int n = 0;
    for (const char* folder : {"blocks", "chainstate", "database", "notarizations"}) {
        if (!fs::exists(dir / folder)) continue;
        ++n;
        for (auto it = fs::recursive_directory_iterator(dir / folder); it != fs::recursive_directory_iterator(); ++it) {
            ++n;
        }
    }
    for (const char* file : {"peers.dat", "fee_estimates.dat", "banlist.dat", "db.log", ".lock"}) {
        if (fs::exists(dir / file)) ++n;
    }
    return n;
}

TEST_F(NodeActions, DeletionReportsTheRemovedCount) {
    startNode(true);
    qt::writeFile(dataDir() / "blocks" / "marker", "x");
    qt::writeFile(dataDir() / "database" / "log.marker", "wallet log");
    const int expected = chainEntries(dataDir());
    ASSERT_GE(expected, 9);
    qt::LogCapture log;
    app_.deleteBlockchainData();
    EXPECT_EQ(toastCount(NotificationType::Info, "Stopping daemon and deleting blockchain data..."), 1);
    app_.deleteBlockchainData();  // one at a time
    EXPECT_EQ(toastCount(NotificationType::Warning, "A blockchain maintenance operation is already in progress."), 1);

    ASSERT_TRUE(qt::waitUntil([&] { return app_.deletedChainEntries.load() >= 0; }, 90));
    EXPECT_EQ(app_.deletedChainEntries.load(), expected);
    app_.announceDeletedChainEntries();
    EXPECT_EQ(toastCount(NotificationType::Success,
                         "Blockchain data deleted (" + std::to_string(expected) +
                             " items). The daemon is restarting to re-sync from the network."),
              1);
    EXPECT_TRUE(log.contains("[App] Blockchain data deleted (" + std::to_string(expected) +
                             " items removed), restarting daemon..."));
    ASSERT_TRUE(qt::waitUntil([&] { return !app_.tasks.isRunning("delete-blockchain-data"); }));
    EXPECT_FALSE(fs::exists(dataDir() / "blocks" / "marker"));
    for (const char* kept : {"wallet.dat", "QUORVEX.conf", "debug.log"}) {
        EXPECT_TRUE(fs::exists(dataDir() / kept)) << kept;
    }
    // The node stopped cleanly: its wallet database logs are kept aside, dated.
    EXPECT_EQ(qt::readFile(dataDir() / databaseAside() / "log.marker"), "wallet log");
    EXPECT_TRUE(log.contains("[DaemonLifecycle] Moved database aside as " + databaseAside()));
    EXPECT_TRUE(app_.daemonController->isRunning());  // restarted to sync again
}

// A node that did not stop cleanly may have wallet changes only in its
// database logs: the deletion leaves them where the node replays them.
TEST_F(NodeActions, DeletionAfterAnUncleanEndKeepsTheDatabaseInPlace) {
    startNode(true);
    qt::writeFile(dataDir() / "blocks" / "marker", "x");
    qt::writeFile(dataDir() / "database" / "log.marker", "wallet log");
    const pid_t pid = nodePid();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(qt::waitUntil([&] { return !app_.daemonController->isRunning(); }));
    EXPECT_FALSE(app_.daemonController->lastExitWasClean());

    qt::LogCapture log;
    app_.deleteBlockchainData();
    ASSERT_TRUE(qt::waitUntil([&] { return !app_.tasks.isRunning("delete-blockchain-data"); }, 90));
    EXPECT_FALSE(fs::exists(dataDir() / "blocks" / "marker"));
    EXPECT_EQ(qt::readFile(dataDir() / "database" / "log.marker"), "wallet log");
    EXPECT_TRUE(databaseAside().empty());
    EXPECT_TRUE(log.contains("[DaemonLifecycle] Kept database: the node did not stop cleanly"));
}

TEST_F(NodeActions, CancelledDeletionStillReportsItsCount) {
    startNode(true);
    qt::writeFile(dataDir() / "blocks" / "marker", "x");
    qt::LogCapture log;
    app_.deleteBlockchainData();
    app_.tasks.cancelAll();  // as a close does
    ASSERT_TRUE(qt::waitUntil([&] { return !app_.tasks.isRunning("delete-blockchain-data"); }, 90));
    // Cancelled before anything was removed; the count is stored all the same.
    EXPECT_EQ(app_.deletedChainEntries.load(), 0);
    EXPECT_TRUE(log.contains("[App] Blockchain data deleted (0 items removed), restarting daemon..."));
    app_.announceDeletedChainEntries();
    EXPECT_EQ(toastCount(NotificationType::Success,
                         "Blockchain data deleted (0 items). The daemon is restarting to re-sync from the network."),
              1);
    EXPECT_EQ(app_.deletedChainEntries.load(), -1);
    EXPECT_TRUE(fs::exists(dataDir() / "blocks" / "marker"));
    EXPECT_FALSE(app_.daemonController->isRunning());  // a cancelled run leaves the node stopped
}

// ---- A node that is not ours ----

TEST_F(NodeActions, AnotherNodeOnThePortIsLeftAlone) {
    qt::Listener other(AF_INET, EmbeddedDaemon::kDefaultRpcPort);
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(app_.startEmbeddedDaemon());
    ASSERT_NE(app_.daemonController, nullptr);
    ASSERT_TRUE(app_.daemonController->isExternalDaemon());

    const char* rescanText = "Rescan requires embedded daemon. Restart your daemon with -rescan manually.";
    const char* repairText =
        "Wallet repair requires embedded daemon. Restart your daemon with -zapwallettxes=2 manually.";
    const char* deleteText =
        "Delete blockchain requires embedded daemon. Stop your daemon manually and delete the data directory.";
    app_.rescanBlockchain();
    app_.repairWallet();
    app_.deleteBlockchainData();
    EXPECT_EQ(toastCount(NotificationType::Warning, rescanText), 1);
    EXPECT_EQ(toastCount(NotificationType::Warning, repairText), 1);
    EXPECT_EQ(toastCount(NotificationType::Warning, deleteText), 1);
    EXPECT_FALSE(app_.walletState.rescanning);
    EXPECT_TRUE(app_.walletState.rescanStatus.empty());
    EXPECT_FALSE(app_.rescanCompletionToastPending.load());
    EXPECT_FALSE(app_.daemonController->isRescanOnNextStart());
    EXPECT_FALSE(app_.daemonController->isZapOnNextStart());
    EXPECT_FALSE(app_.tasks.isRunning("rescan-blockchain"));
    EXPECT_FALSE(app_.tasks.isRunning("repair-wallet"));
    EXPECT_FALSE(app_.tasks.isRunning("delete-blockchain-data"));

    qt::LogCapture log;
    app_.stopEmbeddedDaemon();
    EXPECT_TRUE(log.contains("stopEmbeddedDaemon: external daemon (not ours to stop) \xE2\x80\x94 skipping"));
    EXPECT_FALSE(log.contains("Stop command"));
}

}  // namespace
}  // namespace quorvex
