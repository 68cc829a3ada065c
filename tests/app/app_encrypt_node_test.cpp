// Encryption, the passphrase change and the PIN setup of the App against its
// own simulated node on the default RPC port: the dialog's encryption and the
// restart that follows, a wrong then the right old passphrase, a PIN set on an
// unlocked wallet, and the wizard's encryption queued while the node is
// stopped. Runs under a CTest lock.
#include "app/app.h"

#include "../daemon/node_test_support.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "util/platform.h"
#include "ui/widgets/notifications.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <cstring>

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

class EncryptNode : public ::testing::Test {
protected:
    void SetUp() override {
        qt::disableCoreFiles();
        ASSERT_FALSE(EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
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

    void setInput(char* buf, std::size_t size, const char* text) {
        std::memset(buf, 0, size);
        std::strncpy(buf, text, size - 1);
    }

    // Opens the main lane to the running node again, as the connection
    // logic does after a restart.
    void reconnect() {
        rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
        ASSERT_TRUE(qt::waitUntil([&] { return nodeAnswers(config); }));
        if (app.rpcWorker) app.rpcWorker->stop();
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app.rpcClient->connect(config.host, config.port, config.rpcuser, config.rpcpassword));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
        app.walletState.connected = true;
    }
};

TEST_F(EncryptNode, DialogEncryptsRestartsTheNodeAndEndsOnTheLockScreen) {
    startNode();
    ASSERT_FALSE(HasFatalFailure());
    readEncryptionState();
    ASSERT_FALSE(app.walletState.encrypted);
    app.encryptDialogOpen = true;
    app.encryptDialogStep = 1;  // as the Encrypt button leaves it
    app.encryptKeptPassphrase = kPassphrase;
    app.encryptWalletWithPassphrase(kPassphrase);
    ASSERT_TRUE(framesUntil([&] { return app.encryptDialogStep == 2; }));
    EXPECT_TRUE(app.walletState.encrypted && app.walletState.locked);
    EXPECT_TRUE(app.daemonRestartInProgress.load());
    // The restart task stops the node (already gone) and starts it again.
    ASSERT_TRUE(qt::waitUntil([&] { return !app.daemonRestartInProgress.load(); }));
    EXPECT_TRUE(app.daemonController->isRunning());
    reconnect();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(nodeUnlockedUntil(), 0);
    readEncryptionState();
    EXPECT_TRUE(app.walletState.encrypted && app.walletState.locked);
    // Skipping the PIN step wipes the kept passphrase.
    app.encryptDialogOpen = false;
    harness.runFrame(ui);
    EXPECT_TRUE(app.encryptKeptPassphrase.empty());
    EXPECT_TRUE(lockScreenShown());
}

TEST_F(EncryptNode, PassphraseChangeWrongThenRightAndAPinSetLocksTheWallet) {
    startNode();
    ASSERT_FALSE(HasFatalFailure());
    app.rpcClient->call("encryptwallet", rpc::json::array({kPassphrase}));
    ASSERT_TRUE(qt::waitUntil([&] { return !app.daemonController->isRunning(); }));
    ASSERT_TRUE(qt::waitUntil([] { return !EmbeddedDaemon::isDefaultPortInUse(); }));
    startNode();
    ASSERT_FALSE(HasFatalFailure());

    const char* next = "copper meadow kettle";
    app.changePassDialogOpen = true;
    setInput(app.changeOldInput, sizeof(app.changeOldInput), "not the passphrase");
    app.changePassphrase("not the passphrase", next);
    ASSERT_TRUE(framesUntil([&] { return !app.securityOperationBusy; }));
    EXPECT_EQ(app.securityStatusText.rfind(util::tr("sec_failed_prefix"), 0), 0u) << app.securityStatusText;
    EXPECT_TRUE(app.changePassDialogOpen);
    EXPECT_NE(app.changeOldInput[0], 0) << "inputs kept for correction";
    app.changePassphrase(kPassphrase, next);
    ASSERT_TRUE(framesUntil([&] { return !app.securityOperationBusy; }));
    EXPECT_TRUE(app.securityStatusText.empty()) << app.securityStatusText;
    EXPECT_FALSE(app.changePassDialogOpen);
    EXPECT_EQ(app.changeOldInput[0], 0);

    // Unlock with the new passphrase, then set a PIN: the wallet ends locked.
    app.rpcClient->call("walletpassphrase", rpc::json::array({next, 600}));
    readEncryptionState();
    ASSERT_FALSE(app.walletState.locked);
    app.pinSetupDialogOpen = true;
    harness.runFrame(ui);
    setInput(app.pinPassphraseInput, sizeof(app.pinPassphraseInput), next);
    setInput(app.pinNewInput, sizeof(app.pinNewInput), kPin);
    setInput(app.pinConfirmInput, sizeof(app.pinConfirmInput), kPin);
    app.submitPinSetup();
    ASSERT_TRUE(framesUntil([&] { return !app.pinSetupDialogOpen; })) << app.pinDialogStatusText;
    EXPECT_TRUE(app.settings->pin_enabled);
    EXPECT_EQ(app.pinPassphraseInput[0], 0);
    ASSERT_TRUE(framesUntil([&] { return app.walletState.locked; }));
    EXPECT_EQ(nodeUnlockedUntil(), 0);
    EXPECT_TRUE(app.hasPinVault());
}

TEST_F(EncryptNode, ADeferredEncryptionStartsTheStoppedNodeAndEncrypts) {
    ASSERT_FALSE(app.daemonController && app.daemonController->isRunning());
    app.securityController.setPendingEncryption(kPassphrase, "");
    // Not connected: the retry starts the App's node.
    ASSERT_TRUE(framesUntil([&] {
        app.processDeferredEncryption();
        return app.daemonController && app.daemonController->isRunning();
    }));
    reconnect();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(framesUntil([&] {
        app.processDeferredEncryption();
        return !app.securityController.hasPendingEncryption() && !app.securityOperationBusy;
    })) << app.securityStatusText;
    EXPECT_TRUE(app.securityStatusText.empty()) << app.securityStatusText;
    int encryptedToasts = 0;
    for (const auto& e : ui::NotificationManager::instance().history()) {
        encryptedToasts += e.message == util::tr("sec_wallet_encrypted_successfully") ? 1 : 0;
    }
    EXPECT_GE(encryptedToasts, 1);
    ASSERT_TRUE(qt::waitUntil([&] { return !app.daemonRestartInProgress.load(); }));
    reconnect();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(nodeUnlockedUntil(), 0);
}

}  // namespace
}  // namespace quorvex
