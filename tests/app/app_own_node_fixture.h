#pragma once
// An App that starts its own simulated node on the default RPC port and is
// drawn in a headless ImGui, for tests under the CTest lock rpcport21769.
//
//   class LockNode : public quorvex::test::AppOwnNode {};
//   startNode();                       // the App's node, the main lane open to it
//   encryptWallet("passphrase");       // encrypted, restarted, reconnected
//   readEncryptionState();             // as the App reads it at start
//   EXPECT_TRUE(lockScreenShown());
//
// The node is stopped when the test ends.
#include "app/app.h"

#include "../daemon/node_test_support.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "harness/imgui_harness.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace quorvex::test {

class AppOwnNode : public ::testing::Test {
protected:
    void SetUp() override {
        disableCoreFiles();
        ASSERT_FALSE(daemon::EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        app.settings = std::make_unique<Settings>();
        app.vault = std::make_unique<SecureVault>(app.settings->active_wallet_file);
    }

    void TearDown() override {
        if (app.daemonController && app.daemonController->isRunning()) {
            app.settings->keep_daemon_running = false;
            app.daemonController->stop(0);
        }
    }

    static bool nodeAnswers(const rpc::ConnectionConfig& config) {
        rpc::RPCClient client;
        return client.connect(config.host, config.port, config.rpcuser, config.rpcpassword) && !client.isWarmingUp();
    }

    // Starts the App's node and opens the main lane to it. The configuration
    // is written first, as the wallet does: a node that finds none writes
    // its own, with credentials nobody else knows.
    void startNode() {
        rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
        ASSERT_TRUE(app.startEmbeddedDaemon()) << app.daemonStatusText();
        if (config.rpcpassword.empty()) {
            ASSERT_TRUE(waitUntil([] {
                return std::filesystem::exists(std::filesystem::path(util::Platform::getDaemonDataDir()) / ".cookie");
            }));
        }
        reconnect();
    }

    // Opens the main lane to the running node again, as the connection
    // logic does after a restart.
    void reconnect() {
        const rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
        ASSERT_TRUE(waitUntil([&] { return nodeAnswers(config); }));
        if (app.rpcWorker) app.rpcWorker->stop();
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app.rpcClient->connect(config.host, config.port, config.rpcuser, config.rpcpassword));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
        // What the old lane still had in flight never reports back: each job
        // may start again at once, as after the App's own reconnect.
        app.refreshService.invalidateAll();
        app.walletState.connected = true;
    }

    // The node encrypts and stops; started again, the wallet is encrypted and locked.
    void encryptWallet(const char* passphrase) {
        app.rpcClient->call("encryptwallet", rpc::json::array({passphrase}));
        // The node stops by itself; the port is free once it is gone.
        ASSERT_TRUE(waitUntil([&] {
            return !app.daemonController->isRunning() &&
                   app.daemonController->getState() != daemon::EmbeddedDaemon::State::Running;
        }));
        ASSERT_TRUE(waitUntil([] { return !daemon::EmbeddedDaemon::isDefaultPortInUse(); }));
        startNode();
    }

    // The node's own answer: unlocked_until.
    std::int64_t nodeUnlockedUntil() {
        return app.rpcClient->call("getwalletinfo", rpc::json::array()).at("unlocked_until").get<std::int64_t>();
    }

    // Frames until done() holds (bounded).
    bool framesUntil(const std::function<bool()>& done) {
        return waitUntil([&] {
            harness.runFrame(ui);
            return done();
        });
    }

    bool lockScreenShown() {
        harness.runFrame(ui);
        ImGuiWindow* w = ImGui::FindWindowByName("##LockOverlay");
        return w && w->Active;
    }

    void typeAndEnter(const std::string& text) {
        const auto& a = app.lockScreenHitAreas;
        harness.click(ImVec2((a.inputMin.x + a.inputMax.x) * 0.5f, (a.inputMin.y + a.inputMax.y) * 0.5f), ui);
        harness.typeText(text, ui);
        harness.pressKey(ImGuiKey_Enter, ui);
    }

    // The lock screen, in PIN mode, takes the PIN; returns once the attempt is over.
    void typePinOnTheLockScreen(const std::string& pin) {
        ASSERT_TRUE(lockScreenShown());
        ASSERT_TRUE(app.lockScreenPinMode);
        typeAndEnter(pin);
        ASSERT_TRUE(framesUntil([&] { return !app.lockUnlockBusy; }));
    }

    // Reads the wallet's state the way the App does at start.
    void readEncryptionState() {
        app.walletState.encryptionStateKnown = false;
        app.refreshEncryptionState();
        ASSERT_TRUE(framesUntil([&] { return app.walletState.encryptionStateKnown; }));
    }

    TempDir home;
    ScopedHome scopedHome{home.path()};
    ScopedEnv noWarmup{"QUORVEX_SIM_WARMUP_MS", "0"};
    ImGuiHarness harness;
    App app;
    ImGuiHarness::Ui ui = [this] {
        app.update();
        app.render();
    };
};

}  // namespace quorvex::test
