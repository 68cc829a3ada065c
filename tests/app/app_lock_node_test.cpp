// The lock screen, unlock and auto-lock of the App against its own simulated
// node on the default RPC port, with an encrypted wallet: a wrong then the
// right passphrase, a PIN through a stored vault, the idle lock, and a short
// unlock that the node ends by itself. Runs under a CTest lock.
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

#include <chrono>
#include <filesystem>
#include <string>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using daemon::EmbeddedDaemon;
using std::chrono::seconds;
using std::chrono::steady_clock;

constexpr const char* kPassphrase = "tumbled orchard lantern";
constexpr const char* kPin = "305917";

class LockNode : public ::testing::Test {
protected:
    void SetUp() override {
        qt::disableCoreFiles();
        ASSERT_FALSE(EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        app.settings = std::make_unique<Settings>();
        app.vault = std::make_unique<SecureVault>(app.settings->active_wallet_file);
        startNode();
        if (HasFatalFailure()) return;
        encryptWallet();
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
            ASSERT_TRUE(qt::waitUntil([] { return fs::exists(fs::path(util::Platform::getDaemonDataDir()) / ".cookie"); }));
            config = rpc::Connection::autoDetectConfig();
        }
        ASSERT_TRUE(qt::waitUntil([&] { return nodeAnswers(config); }));
        if (app.rpcWorker) app.rpcWorker->stop();
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app.rpcClient->connect(config.host, config.port, config.rpcuser, config.rpcpassword));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
        app.walletState.connected = true;
    }

    // The node encrypts and stops; started again, the wallet is encrypted and locked.
    void encryptWallet() {
        app.rpcClient->call("encryptwallet", rpc::json::array({kPassphrase}));
        // The process is gone a moment before its monitor marks the node
        // stopped; a start in between would take it for still running.
        ASSERT_TRUE(qt::waitUntil([&] {
            return !app.daemonController->isRunning() &&
                   app.daemonController->getState() != EmbeddedDaemon::State::Running;
        }));
        ASSERT_TRUE(qt::waitUntil([] { return !EmbeddedDaemon::isDefaultPortInUse(); }));
        startNode();
    }

    // The node's own answer: unlocked_until.
    std::int64_t nodeUnlockedUntil() {
        return app.rpcClient->call("getwalletinfo", rpc::json::array()).at("unlocked_until").get<std::int64_t>();
    }

    // Frames until done() holds (bounded).
    bool framesUntil(const std::function<bool()>& done) {
        return qt::waitUntil([&] {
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

    // Reads the wallet's state the way the App does at start.
    void readEncryptionState() {
        app.walletState.encryptionStateKnown = false;
        app.refreshEncryptionState();
        ASSERT_TRUE(framesUntil([&] { return app.walletState.encryptionStateKnown; }));
    }

    qt::TempDir home;
    qt::ScopedHome scopedHome{home.path()};
    qt::ScopedEnv noWarmup{"QUORVEX_SIM_WARMUP_MS", "0"};
    qt::ImGuiHarness harness;
    App app;
    qt::ImGuiHarness::Ui ui = [this] {
        app.update();
        app.render();
    };
};

TEST_F(LockNode, OpensLockedTakesTheRightPassphraseAndLocksAgainWhenIdle) {
    readEncryptionState();
    EXPECT_TRUE(app.walletState.encrypted);
    EXPECT_TRUE(app.walletState.locked);
    EXPECT_TRUE(lockScreenShown());

    typeAndEnter("not the passphrase");
    ASSERT_TRUE(framesUntil([&] { return app.failedUnlockAttempts == 1; }));
    EXPECT_EQ(app.unlockErrorText, "Incorrect passphrase");
    EXPECT_TRUE(app.walletState.locked);
    EXPECT_EQ(nodeUnlockedUntil(), 0);

    typeAndEnter(kPassphrase);
    ASSERT_TRUE(framesUntil([&] { return !app.walletState.locked; }));
    EXPECT_FALSE(lockScreenShown());
    EXPECT_EQ(app.failedUnlockAttempts, 0);
    EXPECT_GT(nodeUnlockedUntil(), 0);

    // A minute's auto-lock and nothing touched since: the wallet locks.
    app.settings->auto_lock_timeout = 60;
    app.lastActivityTime = steady_clock::now() - seconds(61);
    ASSERT_TRUE(framesUntil([&] { return app.walletState.locked; }));
    EXPECT_TRUE(lockScreenShown());
    EXPECT_EQ(nodeUnlockedUntil(), 0);
}

TEST_F(LockNode, PinUnlockThroughAStoredVault) {
    ASSERT_TRUE(app.vault->store(kPin, kPassphrase));
    readEncryptionState();
    ASSERT_TRUE(lockScreenShown());
    EXPECT_TRUE(app.lockScreenPinMode);
    EXPECT_GT(app.lockScreenHitAreas.modeLinkMax.x, 0.0f) << "the mode line shows with a vault";

    typeAndEnter(kPin);
    ASSERT_TRUE(framesUntil([&] { return !app.lockUnlockBusy; }));
    EXPECT_EQ(app.unlockErrorText, "");
    EXPECT_FALSE(app.walletState.locked);
    EXPECT_FALSE(lockScreenShown());
    // Twice the default 900-second auto-lock.
    EXPECT_GT(nodeUnlockedUntil(), std::time(nullptr) + 1700);
}

TEST_F(LockNode, AShortUnlockEndsOnTheNodeAndTheSecretsAreForgotten) {
    readEncryptionState();
    app.unlockWallet(kPassphrase, 2);
    ASSERT_TRUE(framesUntil([&] { return !app.lockUnlockBusy; }));
    ASSERT_FALSE(app.walletState.locked);
    app.cachedPassphrase = kPassphrase;

    // The node relocks by itself; the next reading says so.
    ASSERT_TRUE(framesUntil([&] {
        if (app.rpcWorker->pendingTaskCount() == 0 && !app.rpcWorker->hasPendingResults())
            app.refreshEncryptionState();
        return app.walletState.locked;
    }));
    EXPECT_EQ(app.walletState.unlockedUntil, 0);
    EXPECT_TRUE(app.cachedPassphrase.empty());
    EXPECT_TRUE(lockScreenShown());
}

}  // namespace
}  // namespace quorvex
