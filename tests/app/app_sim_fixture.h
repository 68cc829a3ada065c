#pragma once
// An App against a simulated node, for App tests that need a real node.
//
//   AppSim sim;                      // scratch HOME, an App with settings and its main lane
//   ASSERT_TRUE(sim.startNode());    // quorvexd on a free port in the App's node folder
//   sim.app.tryConnect();
//   ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected; }));
//
// Before startNode, sim.node() (or sim.node(true) for cookie-only
// credentials) gives the node to adjust: its env and args, or its
// QUORVEX.conf. pumpUntil runs frames the way App::update does for the
// workers (both lanes' results, finished tasks, then the refresh step with
// the real elapsed time) until the condition holds or the bound passes; set
// runRefreshStep = false to drain results only. The node dies with the
// fixture, the App first. A test that lets the App start its own node uses
// the default RPC port: give it the CTest lock rpcport21769.
#include "app/app.h"

#include "rpc/connection.h"
#include "rpc/rpc_worker.h"
#include "sim_node_harness.h"
#include "test_support.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quorvex::test {

// Turns the log's verbose flag on for a scope.
class VerboseLog {
public:
    VerboseLog() : old_(util::Logger::instance().verbose) { util::Logger::instance().verbose = true; }
    ~VerboseLog() { util::Logger::instance().verbose = old_; }
    VerboseLog(const VerboseLog&) = delete;
    VerboseLog& operator=(const VerboseLog&) = delete;

private:
    bool old_;
};

// Toasts of a type and message in the process-wide history.
inline int toastCount(ui::NotificationType type, const std::string& message) {
    const auto& history = ui::NotificationManager::instance().history();
    return static_cast<int>(std::count_if(history.begin(), history.end(), [&](const auto& e) {
        return e.type == type && e.message == message;
    }));
}

// A shielded address of a wallet that is not the App's: a node of its own in
// dir, started for the address and stopped again; empty when it did not start.
inline std::string outsideAddress(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    simnode::SimNode other(dir);
    if (!other.start()) return {};
    const std::string address = other.call("z_getnewaddress").get<std::string>();
    other.stop();
    return address;
}

class AppSim {
public:
    AppSim() {
        ui::NotificationManager::instance().clearHistory();
        app.settings = std::make_unique<Settings>();
        // What App::init sets up for the connection.
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
    }
    AppSim(const AppSim&) = delete;
    AppSim& operator=(const AppSim&) = delete;

    // The App's node data folder inside the scratch HOME.
    static std::filesystem::path nodeDir() { return util::Platform::getDaemonDataDir(); }

    // The simulated node, created on first use; cookie: no password in its
    // QUORVEX.conf, it writes a .cookie instead.
    simnode::SimNode& node(bool cookie = false) {
        if (!node_) node_ = std::make_unique<simnode::SimNode>(nodeDir(), cookie);
        return *node_;
    }
    bool hasNode() const { return node_ != nullptr; }

    // Starts the node and waits (bounded) until it answers.
    bool startNode(bool cookie = false) { return node(cookie).start(); }

    // The node configuration as the App reads it.
    static rpc::ConnectionConfig nodeConfig() { return rpc::Connection::autoDetectConfig(); }

    // One frame of the App's worker and timer upkeep.
    void frame() {
        if (app.rpcWorker) app.rpcWorker->drainResults();
        if (app.fastRpcWorker) app.fastRpcWorker->drainResults();
        app.tasks.reapFinished();
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::chrono::duration<float>(now - lastFrame_).count();
        lastFrame_ = now;
        if (runRefreshStep) app.runRefreshStep(std::min(dt, 0.25f));
    }

    // Frames until done() holds; false when the bound passed first.
    bool pumpUntil(const std::function<bool()>& done, int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        lastFrame_ = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        frame();
        return done();
    }

    // One connect attempt carried to its end (no refresh step meanwhile).
    bool connectOnce(int seconds = 60) {
        const bool timers = runRefreshStep;
        runRefreshStep = false;
        app.tryConnect();
        const bool ended = pumpUntil([&] { return !app.connectInFlight; }, seconds);
        runRefreshStep = timers;
        return ended;
    }

    // Starts the node (operations taking opMs) with two new shielded
    // addresses, the first credited with 5 coins, and connects; true once the
    // App shows them confirmed on the address and in the totals.
    bool startWithFundedSource(const std::string& opMs, std::string& source, std::string& to) {
        node().env["QUORVEX_SIM_OP_MS"] = opMs;
        if (!startNode()) return false;
        source = node().call("z_getnewaddress").get<std::string>();
        to = node().call("z_getnewaddress").get<std::string>();
        node().call("sim_credit", nlohmann::json::array({source, "5.0"}));
        app.tryConnect();
        return pumpUntil([&] {
            const auto& list = app.walletState.zAddresses;
            const auto it = std::find_if(list.begin(), list.end(), [&](const AddressInfo& a) { return a.address == source; });
            return it != list.end() && it->confirmedBalance == 5.0 && app.walletState.confirmedTotal == 5.0;
        });
    }

    bool runRefreshStep = true;

private:
    TempDir home_;
    ScopedHome scopedHome_{home_.path()};
    // Declared before the App: it is killed after the App has stopped using it.
    std::unique_ptr<simnode::SimNode> node_;
    std::chrono::steady_clock::time_point lastFrame_ = std::chrono::steady_clock::now();

public:
    App app;
};

}  // namespace quorvex::test
