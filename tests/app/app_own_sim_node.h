#pragma once
// An App that starts its own simulated node on the default RPC port, for
// tests under the CTest lock rpcport21769. Subclasses add their per-frame App
// steps in frameSteps and wait for their tasks in TearDown.
//
//   class SwitchNode : public quorvex::test::OwnSimNode {
//       void frameSteps() override { app().handleWalletSwitchOutcome(); }
//   };
//   ASSERT_TRUE(connected());          // the App started its node and connected
#include "app_sim_fixture.h"

#include "../daemon/node_test_support.h"
#include "daemon/embedded_daemon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvex::test {

class OwnSimNode : public ::testing::Test {
protected:
    void SetUp() override {
        disableCoreFiles();
        ASSERT_FALSE(daemon::EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        app().walletSwitchPauses = {800, 12, 50, 5};
    }

    App& app() { return sim_.app; }
    static std::filesystem::path nodeDir() { return AppSim::nodeDir(); }

    // What App::update runs each frame that the test depends on.
    virtual void frameSteps() {}

    // Frames with frameSteps until done() holds (bounded).
    bool pump(const std::function<bool()>& done, int seconds = 90) {
        return sim_.pumpUntil(
            [&] {
                frameSteps();
                return done();
            },
            seconds);
    }

    // Names in the App's node folder that start with prefix.
    static std::vector<std::string> namesStartingWith(const std::string& prefix) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(nodeDir())) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(prefix)) names.push_back(name);
        }
        return names;
    }

    // Lets the App start its node and connect.
    bool connected() {
        return pump([&] { return app().walletState.connected && !app().walletState.warmingUp; });
    }

    // A wallet made by a node of its own (env set before it starts, fill
    // run while it runs), copied into the App's node folder as name; its
    // chain comes along so that the App's node is at the same height.
    static void walletFromOwnNode(const std::string& name, const std::map<std::string, std::string>& env,
                                  const std::function<void(simnode::SimNode&)>& fill) {
        TempDir scratch;
        simnode::SimNode maker(scratch / "maker");
        for (const auto& [key, value] : env) maker.env[key] = value;
        ASSERT_TRUE(maker.start());
        fill(maker);
        maker.stop();
        std::filesystem::create_directories(nodeDir() / "blocks");
        std::filesystem::copy_file(maker.dir() / "wallet.dat", nodeDir() / name,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(maker.dir() / "blocks" / "simchain.json", nodeDir() / "blocks" / "simchain.json",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    ScopedEnv noWarmup_{"QUORVEX_SIM_WARMUP_MS", "0"};
    AppSim sim_;
};

}  // namespace quorvex::test
