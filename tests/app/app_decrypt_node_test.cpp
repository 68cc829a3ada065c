// Removing the encryption end to end against the App's own simulated node on
// the default RPC port: an encrypted wallet with a PIN comes out unencrypted
// with every address and the same balance, the vault gone and no plain-text
// export left; a wrong passphrase leaves the node running; a wallet2.dat run
// keeps its own backup; a failed import keeps the encrypted wallet beside an
// older backup and names it; the fresh wallet file's new recovery phrase is
// named and put in front of the user, and a node without phrases says
// nothing of the kind. Runs under a CTest lock.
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
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wallet/secure_vault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using daemon::EmbeddedDaemon;
using rpc::json;
using services::DecryptWorkflowState;

constexpr const char* kPassphrase = "tumbled orchard lantern";
constexpr const char* kPin = "305917";

int toasts(ui::NotificationType type, const std::string& message) {
    int n = 0;
    for (const auto& e : ui::NotificationManager::instance().history()) n += e.type == type && e.message == message;
    return n;
}

std::vector<std::string> exportFilesIn(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("corvadecryptexport", 0) == 0) found.push_back(name);
    }
    return found;
}

class DecryptNode : public ::testing::Test {
protected:
    void SetUp() override {
        qt::disableCoreFiles();
        ASSERT_FALSE(EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        ui::NotificationManager::instance().clearHistory();
        app.settings = std::make_unique<Settings>();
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

    // Starts the App's node (on the active wallet file) and opens the main
    // lane to it, as the connection logic would.
    void startNode() {
        if (!app.vault) app.vault = std::make_unique<SecureVault>(app.settings->active_wallet_file);
        rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
        ASSERT_TRUE(app.startEmbeddedDaemon()) << app.daemonStatusText();
        if (config.rpcpassword.empty()) {
            ASSERT_TRUE(qt::waitUntil([] { return fs::exists(nodeDir() / ".cookie"); }));
            config = rpc::Connection::autoDetectConfig();
        }
        ASSERT_TRUE(qt::waitUntil([&] { return nodeAnswers(config); }));
        connectLane(config);
    }

    void connectLane(const rpc::ConnectionConfig& config) {
        if (app.rpcWorker) app.rpcWorker->stop();
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        ASSERT_TRUE(app.rpcClient->connect(config.host, config.port, config.rpcuser, config.rpcpassword));
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
        app.connectionConfig = config;
        app.walletState.connected = true;
    }

    static fs::path nodeDir() { return util::Platform::getDaemonDataDir(); }

    json call(const char* method, json params = json::array()) { return app.rpcClient->call(method, params); }

    // Addresses and a payment from outside, then encryption and the restart
    // that follows it: the wallet ends encrypted and locked.
    void prepareEncryptedWallet() {
        startNode();
        ASSERT_FALSE(HasFatalFailure());
        zAddress = call("z_getnewaddress").get<std::string>();
        tAddress = call("getnewaddress").get<std::string>();
        call("sim_credit", json::array({zAddress, "1.25"}));
        call("sim_credit", json::array({tAddress, "0.5"}));
        balanceBefore = call("z_gettotalbalance").dump();
        try {
            phraseBefore = call("z_exportmnemonic").value("mnemonic", "");
        } catch (const std::exception&) {
            phraseBefore.clear();  // a wallet without a phrase
        }
        call("encryptwallet", json::array({kPassphrase}));
        ASSERT_TRUE(qt::waitUntil([&] {
            return !app.daemonController->isRunning() &&
                   app.daemonController->getState() != EmbeddedDaemon::State::Running;
        }));
        ASSERT_TRUE(qt::waitUntil([] { return !EmbeddedDaemon::isDefaultPortInUse(); }));
        startNode();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(call("getwalletinfo").contains("unlocked_until"));
    }

    // The dialog's way in: open, type, press start.
    void startDecrypt(const char* passphrase) {
        app.openDecryptWalletDialog();
        harness.runFrame(ui);
        std::strncpy(app.decryptPassInput, passphrase, sizeof(app.decryptPassInput) - 1);
        app.startDecryptWorkflow();
    }

    // Started, then frames until the run has come to rest (import finished,
    // failed or back at the prompt).
    void runDecrypt(const char* passphrase) {
        startDecrypt(passphrase);
        ASSERT_TRUE(qt::waitUntil(
            [&] {
                frame();
                const DecryptWorkflowState& s = app.securityController.decryptState();
                const bool importDone = s.status == DecryptWorkflowState::kRunning && !s.active && !s.rescanning &&
                                        !app.tasks.isRunning("decrypt-restart-import");
                return s.status != DecryptWorkflowState::kRunning || importDone;
            },
            120));
    }

    void frame() {
        if (fullFrames) {
            harness.runFrame(appFrame);
            return;
        }
        if (app.rpcWorker) app.rpcWorker->drainResults();
        app.tasks.reapFinished();
        harness.runFrame(ui);
    }

    qt::TempDir home;
    qt::ScopedHome scopedHome{home.path()};
    qt::ScopedEnv noWarmup{"QUORVEX_SIM_WARMUP_MS", "0"};
    qt::ScopedEnv control{"QUORVEX_SIM_CONTROL", "1"};
    qt::ScopedEnv fastRescan{"QUORVEX_SIM_RESCAN_MS", "50"};
    qt::ImGuiHarness harness;
    App app;
    qt::ImGuiHarness::Ui ui = [this] { app.renderDecryptWalletDialog(); };
    // The whole App each frame: its refreshes, connection logic and window.
    qt::ImGuiHarness::Ui appFrame = [this] {
        app.update();
        app.render();
    };
    bool fullFrames = false;
    std::string zAddress, tAddress, balanceBefore, phraseBefore;
};

std::vector<std::string> namesIn(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(DecryptNode, AnEncryptedWalletWithAPinComesOutUnencryptedWithEveryKey) {
    prepareEncryptedWallet();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app.vault->store(kPin, kPassphrase));
    app.settings->pin_enabled = true;
    app.settings->seed_backup_reminded = true;

    runDecrypt(kPassphrase);
    ASSERT_FALSE(HasFatalFailure());
    const DecryptWorkflowState& s = app.securityController.decryptState();
    ASSERT_EQ(s.status, DecryptWorkflowState::kRunning) << s.message;
    EXPECT_FALSE(app.decryptDialogOpen);
    EXPECT_EQ(toasts(ui::NotificationType::Success, util::tr("sec_wallet_decrypted_all_keys_imported")), 1);
    EXPECT_EQ(toasts(ui::NotificationType::Info, util::tr("sec_importing_keys_rescanning")), 1);

    // The node runs on a fresh, unencrypted wallet holding every former key.
    EXPECT_FALSE(call("getwalletinfo").contains("unlocked_until"));
    const json zList = call("z_listaddresses");
    EXPECT_NE(std::find(zList.begin(), zList.end(), zAddress), zList.end());
    const json tList = call("getaddressesbyaccount", json::array({""}));
    EXPECT_NE(std::find(tList.begin(), tList.end(), tAddress), tList.end());
    EXPECT_TRUE(qt::waitUntil([&] { return call("z_gettotalbalance").dump() == balanceBefore; }))
        << call("z_gettotalbalance").dump() << " vs " << balanceBefore;

    EXPECT_FALSE(app.vault->exists());
    EXPECT_FALSE(app.settings->pin_enabled);
    EXPECT_FALSE(app.settings->seed_backup_reminded) << "the new wallet's phrase needs its own backup";
    // The App's node makes seed wallets: the fresh file has a phrase of its
    // own, which the seed backup shows at once (no credential to ask for).
    EXPECT_TRUE(app.seedBackupDialogOpen);
    EXPECT_EQ(app.seedBackupNotice, util::tr("sec_decrypt_new_seed_phrase"));
    EXPECT_FALSE(app.secretGate.open);
    ASSERT_FALSE(phraseBefore.empty());
    EXPECT_NE(call("z_exportmnemonic").value("mnemonic", ""), phraseBefore);
    EXPECT_FALSE(app.importingKeys);
    EXPECT_FALSE(app.daemonRestartInProgress.load());
    EXPECT_TRUE(exportFilesIn(nodeDir()).empty());
    EXPECT_TRUE(fs::exists(nodeDir() / "wallet.dat.encrypted.bak"));
    EXPECT_TRUE(fs::exists(nodeDir() / "wallet.dat"));
}

TEST_F(DecryptNode, TheRunHoldsWhileTheWholeAppRunsItsFramesAndReconnects) {
    prepareEncryptedWallet();
    ASSERT_FALSE(HasFatalFailure());
    fullFrames = true;
    runDecrypt(kPassphrase);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(toasts(ui::NotificationType::Success, util::tr("sec_wallet_decrypted_all_keys_imported")), 1)
        << app.securityController.decryptState().message;
    // The App finds its way back to the node and sees the wallet unencrypted.
    EXPECT_TRUE(qt::waitUntil([&] {
        frame();
        return app.walletState.connected && app.walletState.encryptionStateKnown && !app.walletState.encrypted;
    }));
    EXPECT_TRUE(exportFilesIn(nodeDir()).empty());
}

TEST_F(DecryptNode, AWrongPassphraseReturnsToThePromptAndTheNodeKeepsRunning) {
    prepareEncryptedWallet();
    ASSERT_FALSE(HasFatalFailure());
    runDecrypt("not the passphrase");
    ASSERT_FALSE(HasFatalFailure());
    const DecryptWorkflowState& s = app.securityController.decryptState();
    EXPECT_EQ(s.status, DecryptWorkflowState::kPrompt);
    EXPECT_EQ(s.message, util::tr("sec_incorrect_passphrase_decrypt"));
    EXPECT_TRUE(app.decryptDialogOpen);
    EXPECT_EQ(app.decryptPassInput[0], 0);
    EXPECT_TRUE(app.daemonController->isRunning());
    EXPECT_TRUE(call("getwalletinfo").contains("unlocked_until")) << "still encrypted";
    EXPECT_FALSE(fs::exists(nodeDir() / "wallet.dat.encrypted.bak"));
}

TEST_F(DecryptNode, WithWallet2ActiveItsOwnFileIsBackedUp) {
    app.settings->active_wallet_file = "wallet2.dat";
    prepareEncryptedWallet();
    ASSERT_FALSE(HasFatalFailure());
    runDecrypt(kPassphrase);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(toasts(ui::NotificationType::Success, util::tr("sec_wallet_decrypted_all_keys_imported")), 1);
    EXPECT_TRUE(fs::exists(nodeDir() / "wallet2.dat.encrypted.bak"));
    EXPECT_FALSE(fs::exists(nodeDir() / "wallet.dat.encrypted.bak"));
    EXPECT_FALSE(call("getwalletinfo").contains("unlocked_until"));
    const json zList = call("z_listaddresses");
    EXPECT_NE(std::find(zList.begin(), zList.end(), zAddress), zList.end());
    EXPECT_TRUE(exportFilesIn(nodeDir()).empty());
}

TEST_F(DecryptNode, AFailedImportKeepsTheEncryptedWalletBesideAnOlderBackupAndSaysWhere) {
    qt::ScopedEnv failImport{"QUORVEX_SIM_FAIL", "z_importwallet:-4:Error adding key to wallet"};
    prepareEncryptedWallet();
    ASSERT_FALSE(HasFatalFailure());
    qt::writeFile(nodeDir() / "wallet.dat.encrypted.bak", "older backup");

    runDecrypt(kPassphrase);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(toasts(ui::NotificationType::Success, util::tr("sec_wallet_decrypted_all_keys_imported")), 0);
    std::string failure;
    for (const auto& e : ui::NotificationManager::instance().history())
        if (e.type == ui::NotificationType::Error) failure = e.message;
    EXPECT_EQ(failure.rfind("Key import failed: ", 0), 0u) << failure;
    EXPECT_NE(failure.find("Error adding key to wallet"), std::string::npos) << failure;

    // The older backup is untouched; this run's encrypted wallet sits beside
    // it under a stamped name, which the toast gives.
    EXPECT_EQ(qt::readFile(nodeDir() / "wallet.dat.encrypted.bak"), "older backup");
    std::string stamped;
    for (const auto& e : fs::directory_iterator(nodeDir())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("wallet.dat.encrypted-", 0) == 0) stamped = name;
    }
    ASSERT_FALSE(stamped.empty());
    EXPECT_NE(failure.find("\nEncrypted backup: " + stamped), std::string::npos) << failure;
    EXPECT_NE(qt::readFile(nodeDir() / stamped).find("mkey"), std::string::npos) << "the encrypted wallet itself";
    EXPECT_TRUE(exportFilesIn(nodeDir()).empty());
    EXPECT_FALSE(app.securityController.decryptState().rescanning);
}

// A node that warms up for more than a minute after the restart is alive,
// not failed: the run waits for it and ends with every key imported.
TEST_F(DecryptNode, ARestartedNodeWarmingUpForOverAMinuteIsWaitedFor) {
    prepareEncryptedWallet();
    ASSERT_FALSE(HasFatalFailure());
    qt::ScopedEnv longWarmup{"QUORVEX_SIM_WARMUP_MS", "70000"};
    runDecrypt(kPassphrase);
    ASSERT_FALSE(HasFatalFailure());
    const DecryptWorkflowState& s = app.securityController.decryptState();
    ASSERT_EQ(s.status, DecryptWorkflowState::kRunning) << s.message;
    EXPECT_EQ(toasts(ui::NotificationType::Success, util::tr("sec_wallet_decrypted_all_keys_imported")), 1);
    EXPECT_FALSE(call("getwalletinfo").contains("unlocked_until"));
    const json zList = call("z_listaddresses");
    EXPECT_NE(std::find(zList.begin(), zList.end(), zAddress), zList.end());
    EXPECT_TRUE(exportFilesIn(nodeDir()).empty());
}

// Closed while the restarted node warms up (set to take ten minutes): the
// encrypted wallet is back under its name before the program ends, no
// plain-text export remains, and the next start runs the node on it with
// the same addresses, still encrypted.
TEST_F(DecryptNode, ClosedMidRestartTheEncryptedWalletIsPutBack) {
    prepareEncryptedWallet();
    ASSERT_FALSE(HasFatalFailure());
    qt::ScopedEnv longWarmup{"QUORVEX_SIM_WARMUP_MS", "600000"};
    startDecrypt(kPassphrase);
    // The run has moved the wallet aside and the new node answers "warming up".
    ASSERT_TRUE(qt::waitUntil(
        [&] {
            frame();
            const DecryptWorkflowState& s = app.securityController.decryptState();
            return s.step == static_cast<int>(services::DecryptStep::RestartDaemon) &&
                   fs::exists(nodeDir() / "wallet.dat.encrypted.bak") && app.daemonController->isRunning() &&
                   EmbeddedDaemon::isDefaultPortInUse();
        },
        60));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_EQ(app.securityController.decryptState().status, DecryptWorkflowState::kRunning);
    const std::string encrypted = qt::readFile(nodeDir() / "wallet.dat.encrypted.bak");
    ASSERT_NE(encrypted.find("mkey"), std::string::npos);

    app.beginShutdown();
    app.shutdownSynchronously();
    EXPECT_FALSE(fs::exists(nodeDir() / "wallet.dat.encrypted.bak"));
    ASSERT_TRUE(fs::exists(nodeDir() / "wallet.dat"));
    EXPECT_EQ(qt::readFile(nodeDir() / "wallet.dat"), encrypted) << "the encrypted wallet itself";
    EXPECT_TRUE(exportFilesIn(nodeDir()).empty());
    EXPECT_EQ(namesIn(nodeDir(), "wallet.dat.fresh-").size(), 1u) << "the node's fresh file is set aside";
    ASSERT_TRUE(qt::waitUntil([] { return !EmbeddedDaemon::isDefaultPortInUse(); }));

    // The next start.
    qt::ScopedEnv quickStart{"QUORVEX_SIM_WARMUP_MS", "0"};
    App next;
    next.settings = std::make_unique<Settings>();
    ASSERT_TRUE(next.startEmbeddedDaemon()) << next.daemonStatusText();
    rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
    ASSERT_TRUE(qt::waitUntil([&] {
        config = rpc::Connection::autoDetectConfig();
        return nodeAnswers(config);
    }));
    rpc::RPCClient client;
    ASSERT_TRUE(client.connect(config.host, config.port, config.rpcuser, config.rpcpassword));
    EXPECT_TRUE(client.call("getwalletinfo", json::array()).contains("unlocked_until")) << "still encrypted";
    const json zList = client.call("z_listaddresses", json::array());
    EXPECT_NE(std::find(zList.begin(), zList.end(), zAddress), zList.end());
    const json tList = client.call("getaddressesbyaccount", json::array({""}));
    EXPECT_NE(std::find(tList.begin(), tList.end(), tAddress), tList.end());
    client.disconnect();
    next.settings->keep_daemon_running = false;
    next.daemonController->stop(0);
}

// Seed phrases off: the wallet had none and the fresh file has none, so the
// success says nothing of a new phrase and no seed backup opens.
TEST_F(DecryptNode, WithoutSeedPhrasesNothingIsSaidOfANewPhrase) {
    qt::ScopedEnv noPhrases{"QUORVEX_SIM_NO_SEED_PHRASE", "1"};
    prepareEncryptedWallet();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(call("getwalletinfo").value("mnemonic", true), true) << "a legacy wallet";
    runDecrypt(kPassphrase);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(toasts(ui::NotificationType::Success, util::tr("sec_wallet_decrypted_all_keys_imported")), 1)
        << app.securityController.decryptState().message;
    EXPECT_FALSE(app.seedBackupDialogOpen);
    EXPECT_TRUE(app.seedBackupNotice.empty());
    const json zList = call("z_listaddresses");
    EXPECT_NE(std::find(zList.begin(), zList.end(), zAddress), zList.end());
}

}  // namespace
}  // namespace quorvex
