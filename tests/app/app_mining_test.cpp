// The four mining actions of the App: solo mining against the simulated node
// (what setgenerate the node received, one request at a time, failures), and
// pool mining with stand-in miners (scripts in the extraction folder): the
// payout choice, the configuration handed over, a restart, refusals, the
// antivirus branch and the outcome without a main lane.
#include "app/app.h"
#include "app_sim_fixture.h"
#include "daemon/embedded_resources.h"
#include "mining/xmrig_manager.h"
#include "log_capture.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/mining/mining_benchmark.h"
#include "ui/pages/mining/mining_page_state.h"
#include "ui/widgets/notifications.h"
#include "mining/known_pools.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using State = daemon::XmrigManager::State;
using test::toastCount;

const char* const kShielded = "zs1shieldedpayoutaddressforthetests";
const char* const kTransparent = "t1transparentpayoutaddressforthetests";

fs::path minerPath() { return fs::path(EmbeddedResources::getDaemonDirectory()) / EmbeddedResources::kXmrigName; }
fs::path configPath() { return fs::path(util::Platform::getConfigDir()) / daemon::XmrigManager::kConfigFileName; }

// A miner script where the manager looks first.
void installMiner(const std::string& body) {
    fs::create_directories(minerPath().parent_path());
    fs::create_directories(util::Platform::getConfigDir());
    test::writeFile(minerPath(), "#!/bin/sh\n" + body);
    fs::permissions(minerPath(), fs::perms::owner_all);
}

const char* const kSleeper = "echo \"miner args: $*\"\nexec sleep 60\n";

int countInFile(const fs::path& file, const std::string& text) {
    const std::string all = test::readFile(file);
    int n = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
}

// The RPC trace: which label each call was made under.
class CallTrace {
public:
    CallTrace() {
        rpc::RPCClient::setTraceCallback([this](const std::string& source, const std::string& method) {
            std::lock_guard<std::mutex> g(mutex_);
            calls_.emplace_back(source, method);
        });
        rpc::RPCClient::setTraceEnabled(true);
    }
    ~CallTrace() {
        rpc::RPCClient::setTraceEnabled(false);
        rpc::RPCClient::setTraceCallback({});
    }
    int count(const std::string& source, const std::string& method) const {
        std::lock_guard<std::mutex> g(mutex_);
        return static_cast<int>(std::count(calls_.begin(), calls_.end(), std::make_pair(source, method)));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> calls_;
};

class SoloMining : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.startNode());
        sim.app.tryConnect();
        ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected; }));
    }

    bool settle() {
        return sim.pumpUntil([&] { return !sim.app.soloRequestInFlight.load(); });
    }
    json miningInfo() { return sim.node().call("getmininginfo"); }
    int minerLines(const std::string& text) { return countInFile(test::AppSim::nodeDir() / "debug.log", text); }

    test::AppSim sim;
    test::LogCapture log;
    CallTrace trace;
};

TEST_F(SoloMining, StartAndStopOnTheNode) {
    App& app = sim.app;
    app.startMining(2);
    EXPECT_TRUE(app.soloRequestInFlight);
    // While the request is out, further starts and stops post nothing.
    app.startMining(3);
    app.stopMining();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(miningInfo()["generate"].get<bool>());
    EXPECT_EQ(miningInfo()["genproclimit"], 2);
    EXPECT_TRUE(app.walletState.generate);
    EXPECT_EQ(app.walletState.genProcLimit, 2);
    EXPECT_TRUE(log.has("Mining started with 2 threads\n"));
    EXPECT_EQ(minerLines("QuorvexMiner started"), 1);
    EXPECT_EQ(trace.count("Mining tab / Start mining", "setgenerate"), 1);
    EXPECT_EQ(trace.count("Mining tab / Stop mining", "setgenerate"), 0);

    app.walletState.localHashrate = 1234.0;
    app.stopMining();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(miningInfo()["generate"].get<bool>());
    EXPECT_FALSE(app.walletState.generate);
    EXPECT_EQ(app.walletState.localHashrate, 0.0) << "at once, before the next mining refresh";
    EXPECT_TRUE(log.has("Mining stopped\n"));
    EXPECT_EQ(minerLines("QuorvexMiner terminated"), 1);
    EXPECT_EQ(trace.count("Mining tab / Stop mining", "setgenerate"), 1);
}

TEST_F(SoloMining, ThreadCountsAreClamped) {
    App& app = sim.app;
    const int hw = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    struct Case {
        int asked, sent;
    };
    for (const Case& c : {Case{0, 1}, Case{-3, 1}, Case{64, std::min(64, hw)}, Case{1, 1}}) {
        const std::string line = "QuorvexMiner started with " + std::to_string(c.sent) + " threads";
        const int before = minerLines(line);
        app.startMining(c.asked);
        ASSERT_TRUE(settle());
        EXPECT_EQ(miningInfo()["genproclimit"], c.sent) << c.asked;
        EXPECT_EQ(app.walletState.genProcLimit, c.sent) << c.asked;
        EXPECT_EQ(minerLines(line), before + 1) << c.asked;
        app.stopMining();
        ASSERT_TRUE(settle());
    }
}

TEST_F(SoloMining, NodeErrorsReachTheLogAndAToast) {
    App& app = sim.app;
    sim.node().call("sim_fail", json::array({"setgenerate", -8, "mining is disabled"}));
    app.startMining(1);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(app.walletState.generate);
    // The node answers errors with HTTP 500: the client's error text is the node's message.
    EXPECT_TRUE(log.has("Failed to start mining: mining is disabled\n"));
    EXPECT_EQ(toastCount(ui::NotificationType::Error, "Mining failed: mining is disabled"), 1);
    const auto& toasts = ui::NotificationManager::instance().toasts();
    ASSERT_FALSE(toasts.empty());
    EXPECT_FLOAT_EQ(toasts.back().durationSec, ui::notificationDuration("duration-error", 4.0f));

    app.stopMining();
    ASSERT_TRUE(settle());
    EXPECT_EQ(toastCount(ui::NotificationType::Error, "Failed to stop mining: mining is disabled"), 1);
    EXPECT_FALSE(log.has("Mining stopped\n"));

    // Without a connection nothing is posted at all.
    app.walletState.connected = false;
    app.startMining(1);
    app.stopMining();
    EXPECT_FALSE(app.soloRequestInFlight);
}

TEST_F(SoloMining, InvalidPayoutStillStopsSoloMining) {
    App& app = sim.app;
    app.startMining(1);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(app.walletState.generate);

    app.settings->pool_worker = "not-an-address";
    app.startPoolMining(1);
    EXPECT_EQ(toastCount(ui::NotificationType::Error,
                         "Pool payout address is not a valid Quorvex address \xE2\x80\x94 mining not started."),
              1);
    EXPECT_NE(app.xmrigManager(), nullptr) << "made before the checks";
    EXPECT_FALSE(app.isMiningControlThreadJoinable()) << "nothing was posted to the miner";
    ASSERT_TRUE(settle());
    EXPECT_FALSE(app.walletState.generate) << "solo mining was asked to stop all the same";
    EXPECT_FALSE(miningInfo()["generate"].get<bool>());
}

class PoolMining : public ::testing::Test {
protected:
    PoolMining() {
        // No node here: the refresh step's connection attempts would fail and
        // reset the wallet's state (its addresses) whenever the load lets them.
        sim.runRefreshStep = false;
        app().settings->pool_url = "pool.example:3333";
        app().settings->pool_algo = "cn/r";
        app().settings->pool_worker.clear();
        app().settings->pool_hugepages = false;
    }

    App& app() { return sim.app; }

    void giveAddresses() {
        AddressInfo z(kShielded);
        z.type = "shielded";
        const AddressInfo t(kTransparent);
        app().walletState.zAddresses = {z};
        app().walletState.tAddresses = {t};
        app().walletState.addresses = {t, z};  // a transparent one first: still the shielded one is chosen
    }

    // Frames (results of the main lane) until the toast with that text shows.
    bool waitForToast(ui::NotificationType type, const std::string& text, int count = 1) {
        return sim.pumpUntil([&] { return toastCount(type, text) >= count; }, 20);
    }

    static json readConfig() { return json::parse(test::readFile(configPath())); }

    test::AppSim sim;
    test::LogCapture log;
    const std::string starting = "Starting pool miner \xE2\x80\x94 connecting to the pool\xE2\x80\xA6";
};

TEST_F(PoolMining, NoAddressAtAll) {
    app().settings->pool_worker = "x";
    app().startPoolMining(1);
    EXPECT_TRUE(log.has("[ERROR] Pool mining: No wallet address available\n"));
    EXPECT_EQ(toastCount(ui::NotificationType::Error,
                         "No wallet address available \xE2\x80\x94 generate a Z address in the Receive tab"),
              1);
    EXPECT_FALSE(app().isMiningControlThreadJoinable()) << "nothing posted";
}

TEST_F(PoolMining, ShieldedPayoutEmptyPasswordAndARestart) {
    installMiner(kSleeper);
    giveAddresses();
    app().startPoolMining(0);
    ASSERT_TRUE(waitForToast(ui::NotificationType::Info, starting));
    daemon::XmrigManager* miner = app().xmrigManager();
    ASSERT_NE(miner, nullptr);
    EXPECT_EQ(miner->getState(), State::Running);
    EXPECT_TRUE(app().mining.poolMinerAwaitingHash);
    EXPECT_EQ(miner->getThreadCount(), 1) << "0 threads ask for 1";
    const json first = readConfig();
    EXPECT_EQ(first["pools"][0]["user"], kShielded);
    EXPECT_EQ(first["pools"][0]["pass"], "");
    EXPECT_EQ(first["pools"][0]["url"], "pool.example:3333");
    EXPECT_EQ(first["pools"][0]["algo"], "cn/r") << "not a built-in pool: the pool_algo setting";
    EXPECT_EQ(first["cpu"]["huge-pages"], false);
    const pid_t firstPid = miner->processIdForTesting();

    // Another start while it runs: stopped, then started with the new settings.
    app().settings->pool_url = util::builtinPoolUrl();
    app().settings->pool_worker = "x";
    app().settings->pool_tls = true;
    app().startPoolMining(2);
    ASSERT_TRUE(waitForToast(ui::NotificationType::Info, starting, 2));
    EXPECT_EQ(miner->getState(), State::Running);
    EXPECT_NE(miner->processIdForTesting(), firstPid);
    // Stopped and reaped, once it has ended (a killed miner may be slow to go on a busy machine).
    EXPECT_TRUE(sim.pumpUntil([&] {
        app().isPoolMinerRunning();
        return ::kill(firstPid, 0) == -1;
    })) << "the first miner was stopped and reaped";
    const json second = readConfig();
    EXPECT_EQ(second["pools"][0]["url"], util::builtinPoolUrl());
    EXPECT_EQ(second["pools"][0]["algo"], "rx/velmora") << "the built-in pool's algorithm";
    EXPECT_EQ(second["pools"][0]["pass"], "x");
    EXPECT_EQ(second["pools"][0]["user"], kShielded) << "\"x\" stands for the wallet's own address";
    EXPECT_EQ(second["pools"][0]["tls"], true);
    const int hw = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(miner->getThreadCount(), std::min(2, hw));
    EXPECT_EQ(app().xmrigManager(), miner) << "one manager for the App's life";

    app().stopPoolMining();
    ASSERT_TRUE(sim.pumpUntil([&] { return miner->getState() == State::Stopped; }, 20));
    // A killed miner that is slow to go (a loaded machine) is reaped once it has.
    EXPECT_TRUE(sim.pumpUntil([&] { return !app().isPoolMinerRunning(); }));
}

TEST_F(PoolMining, TransparentWhenThereIsNoShieldedAddress) {
    installMiner(kSleeper);
    app().walletState.addresses = {AddressInfo(kTransparent)};
    app().startPoolMining(1);
    ASSERT_TRUE(waitForToast(ui::NotificationType::Info, starting));
    EXPECT_EQ(readConfig()["pools"][0]["user"], kTransparent);
    app().stopPoolMining();
}

TEST_F(PoolMining, FailedStartIsReported) {
    installMiner(kSleeper);
    giveAddresses();
    fs::create_directories(configPath());  // the configuration cannot be written
    app().startPoolMining(1);
    const std::string error = "Cannot write xmrig config: " + configPath().string();
    ASSERT_TRUE(waitForToast(ui::NotificationType::Error, "Failed to start pool miner: " + error));
    EXPECT_TRUE(log.has("[ERROR] Pool mining: " + error + "\n"));
    EXPECT_FALSE(app().antivirusHelpOpen);
    EXPECT_FALSE(app().mining.poolMinerAwaitingHash);
}

TEST_F(PoolMining, AntivirusWordsOpenTheHelp) {
    // A failure text that names a virus: here through a folder name.
    test::TempDir other;
    test::ScopedHome home(other.path() / "antivirus-quarantine");
    installMiner(kSleeper);
    giveAddresses();
    fs::create_directories(configPath());
    app().startPoolMining(1);
    // The data folder this machine really uses, and the miner's own name.
    ASSERT_TRUE(waitForToast(ui::NotificationType::Error,
                             "The system blocked xmrig. Allow it to run from " + util::Platform::getConfigDir()));
    EXPECT_TRUE(app().antivirusHelpOpen);
    EXPECT_TRUE(log.has("[ERROR] Pool mining: Cannot write xmrig config: " + configPath().string() + "\n"));
    EXPECT_EQ(toastCount(ui::NotificationType::Error,
                         "Failed to start pool miner: Cannot write xmrig config: " + configPath().string()),
              0);
}

// What keeps a miner from starting here: a file without its run permission
// is refused by the system (EACCES, as on a noexec mount), which opens the help.
TEST_F(PoolMining, AMinerTheSystemWillNotRunOpensTheHelp) {
    installMiner(kSleeper);
    fs::permissions(minerPath(), fs::perms::owner_read | fs::perms::owner_write);
    giveAddresses();
    app().startPoolMining(1);
    const std::string toast = "The system blocked xmrig. Allow it to run from " + util::Platform::getConfigDir();
    ASSERT_TRUE(waitForToast(ui::NotificationType::Error, toast));
    EXPECT_TRUE(app().antivirusHelpOpen);
    EXPECT_TRUE(log.containsText("[ERROR] Pool mining: CreateProcess failed for xmrig (error 13)"));
    for (const char* windowsOnly : {"Windows", "%APPDATA%", ".exe", "Defender"})
        EXPECT_EQ(toast.find(windowsOnly), std::string::npos) << windowsOnly;
    EXPECT_FALSE(app().isPoolMinerRunning());
}

TEST_F(PoolMining, StopWithoutAManagerOrARunningMiner) {
    app().stopPoolMining();
    EXPECT_FALSE(app().isMiningControlThreadJoinable()) << "no manager: nothing posted";

    // A miner that ended by itself is left in its Error state.
    installMiner("exit 0\n");
    giveAddresses();
    app().startPoolMining(1);
    ASSERT_TRUE(waitForToast(ui::NotificationType::Info, starting));
    daemon::XmrigManager* miner = app().xmrigManager();
    ASSERT_TRUE(sim.pumpUntil([&] { return miner->getState() == State::Error; }, 20));
    app().stopPoolMining();
    // The posted task runs after everything before it: wait for a marker behind it.
    std::atomic<bool> marker{false};
    app().postMiningControl([&] { marker = true; });
    ASSERT_TRUE(sim.pumpUntil([&] { return marker.load(); }, 20));
    EXPECT_EQ(miner->getState(), State::Error);
    EXPECT_FALSE(log.has("[INFO] XmrigManager: stopped\n"));
}

// Leaving the Mining page during a benchmark while pool mining was on: the
// miner goes back to the count from before the run, and the notice that says
// so stays the newest one shown after the restart has been carried out (no
// "Starting pool miner" toast covers it a second later).
TEST_F(PoolMining, LeavingTheBenchmarkLeavesItsNoticeTheNewest) {
    installMiner(kSleeper);
    giveAddresses();
    app().startPoolMining(2);
    ASSERT_TRUE(waitForToast(ui::NotificationType::Info, starting));
    daemon::XmrigManager* miner = app().xmrigManager();
    ASSERT_NE(miner, nullptr);
    const pid_t before = miner->processIdForTesting();
    app().walletState.poolMining = true;

    ui::MiningBenchmark& bench = ui::miningPageState().benchmark;
    bench.reset();
    bench.start(4);
    bench.phase = ui::MiningBenchmark::Stabilize;
    bench.wasPoolMining = true;
    bench.savedThreads = 2;
    ui::cancelMiningBenchmark(app());
    EXPECT_FALSE(ui::isMiningBenchmarkRunning());

    // The restart's outcome reaches the main thread before a marker posted
    // behind it on the mining-control worker and then on the main lane.
    std::atomic<bool> marker{false};
    app().postMiningControl([&] {
        app().rpcWorker->post([&]() -> rpc::RPCWorker::MainThreadCallback { return [&] { marker = true; }; });
    });
    ASSERT_TRUE(sim.pumpUntil([&] { return marker.load(); }, 20));
    EXPECT_EQ(miner->getState(), State::Running);
    EXPECT_NE(miner->processIdForTesting(), before) << "the miner was started again";
    EXPECT_EQ(miner->getThreadCount(), std::min(2, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))));

    const auto& toasts = ui::NotificationManager::instance().toasts();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().message,
              "Benchmark cancelled \xE2\x80\x94 you left the Mining page. Pool mining goes on with 2 threads.");
    EXPECT_EQ(toasts.back().type, ui::NotificationType::Warning);
    EXPECT_EQ(toastCount(ui::NotificationType::Info, starting), 1) << "only the first start announced itself";
    EXPECT_FALSE(app().mining.poolMinerAwaitingHash) << "no \"connected\" notice to follow either";
    ui::miningPageState().benchmark.reset();
    app().stopPoolMining();
}

TEST(PoolMiningWithoutMainLane, FailureIsLoggedByTheTask) {
    test::TempDir dir;
    test::ScopedHome home(dir.path());
    test::LogCapture log;
    App app;
    app.settings = std::make_unique<Settings>();
    AddressInfo z(kShielded);
    z.type = "shielded";
    app.walletState.zAddresses = {z};
    installMiner(kSleeper);
    fs::create_directories(configPath());
    ASSERT_EQ(app.rpcWorker, nullptr);
    app.startPoolMining(1);
    const std::string line = "[ERROR] Pool mining: Cannot write xmrig config: " + configPath().string() + "\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!log.has(line) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(log.has(line));
}

}  // namespace
}  // namespace quorvex
