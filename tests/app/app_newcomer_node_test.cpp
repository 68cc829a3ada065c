// The first run as a newcomer takes it, on the App's own simulated node on the
// default RPC port: the wizard with encryption and a PIN, the node's restart,
// the lock screen opened with the PIN typed straight away; then mining from
// the console with auto-shield on for a minute. No error toast on the way,
// one line per entry in quorvex-debug.log. Runs under a CTest lock.
#include "app/app.h"

#include "../daemon/node_test_support.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "harness/imgui_harness.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "ui/pages/console/console_executor.h"
#include "ui/theme/skin_manager.h"
#include "ui/widgets/notifications.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"
#include "wizard_test_support.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassphrase = "violet harbour sixteen";
constexpr const char* kPin = "270418";

class Newcomer : public ::testing::Test {
protected:
    void SetUp() override {
        qt::disableCoreFiles();
        ASSERT_FALSE(daemon::EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        fs::create_directories(prog_ / "res" / "themes");
        ui::SkinManager::setProgramDirOverride(prog_.string());
        ui::NotificationManager::instance().clearHistory();
        fs::create_directories(util::Platform::getAppDataPath());
        ASSERT_TRUE(util::Logger::instance().init(logPath()));
        harness_.setDisplaySize(ImVec2(1280.0f, 1000.0f));
        app_ = std::make_unique<App>();
        ASSERT_TRUE(app_->init());
        ASSERT_EQ(app_->wizardPhase, WizardPhase::Appearance) << "a first run opens the wizard";
    }

    void TearDown() override {
        if (app_) {
            app_->tasks.cancelAll();
            app_->tasks.joinAll();
            if (app_->daemonController && app_->daemonController->isRunning()) {
                app_->settings->keep_daemon_running = false;
                app_->daemonController->stop(0);
            }
            app_.reset();
        }
        ui::SkinManager::setProgramDirOverride("");
        util::Logger::instance().init((scratch_.path() / "closed.log").string());
    }

    std::string logPath() const { return util::Platform::getAppDataPath() + "/quorvex-debug.log"; }

    // One frame as the program draws it, its clock following the real one.
    void frame() {
        const auto now = Clock::now();
        const float dt = std::chrono::duration<float>(now - lastFrame_).count();
        lastFrame_ = now;
        harness_.setDeltaTime(std::clamp(dt, 0.001f, 0.1f));
        harness_.runFrame(ui_);
    }
    bool framesUntil(const std::function<bool()>& done, int seconds) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    void framesFor(int seconds) { (void)framesUntil([] { return false; }, seconds); }

    void clickControl(const std::string& id) {
        harness_.click(qt::wizardControlCentre(*app_, id), ui_);
        for (int i = 0; i < 3; ++i) frame();
    }
    void typeInto(const std::string& id, const std::string& text) {
        clickControl(id);
        harness_.typeText(text, ui_);
        frame();
    }

    bool lockScreenShown() const {
        ImGuiWindow* w = ImGui::FindWindowByName("##LockOverlay");
        return w && w->Active;
    }

    // The wizard with a passphrase and a PIN, the node's restart after the
    // encryption, and the lock screen opened by the PIN typed as it appears.
    void passTheWizardAndUnlockWithThePin() {
        for (int i = 0; i < 3; ++i) frame();
        clickControl("wiz_continue");
        ASSERT_EQ(app_->wizardPhase, WizardPhase::BootstrapOffer);
        clickControl("wiz_bootstrap_skip");
        ASSERT_EQ(app_->wizardPhase, WizardPhase::Encryption);
        typeInto("##wiz_pass", kPassphrase);
        typeInto("##wiz_confirm", kPassphrase);
        typeInto("##wiz_pin", kPin);
        typeInto("##wiz_pin_confirm", kPin);
        clickControl("wiz_encrypt_continue");
        ASSERT_NE(app_->wizardPhase, WizardPhase::Encryption);

        // Encrypted, restarted, connected again and locked, with the PIN set.
        ASSERT_TRUE(framesUntil(
            [&] {
                const WalletState& ws = app_->walletState;
                return ws.connected && !ws.warmingUp && ws.encryptionStateKnown && ws.encrypted && ws.locked &&
                       !app_->daemonRestartInProgress.load() && lockScreenShown() && app_->settings->pin_enabled;
            },
            180))
            << "status: " << app_->connectionStatus << "\n" << errorToasts();
        EXPECT_TRUE(app_->lockScreenPinMode);
        for (int i = 0; i < 3; ++i) frame();

        // Typed at once, without a click into the field.
        harness_.typeText(kPin, ui_);
        EXPECT_STREQ(app_->lockPinInput, kPin) << "the PIN field had no keyboard focus";
        harness_.pressKey(ImGuiKey_Enter, ui_);
        ASSERT_TRUE(framesUntil([&] { return !app_->walletState.locked; }, 60)) << app_->unlockErrorText;
        EXPECT_EQ(app_->failedUnlockAttempts, 0);
    }

    std::string errorToasts() const {
        std::string out;
        for (const auto& e : ui::NotificationManager::instance().history()) {
            if (e.type == ui::NotificationType::Error) out += "error toast: " + e.message + "\n";
        }
        return out;
    }

    // Every line of the log is one entry: the header or a time-stamped message.
    void expectOneLinePerEntry() {
        const std::string text = qt::readFile(logPath());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        const std::regex entry(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \| .*)");
        std::size_t start = 0, lines = 0, bad = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = text.substr(start, end - start);
            ++lines;
            if (line != "=== Logger initialized ===" && !std::regex_match(line, entry)) {
                if (++bad <= 5) ADD_FAILURE() << "not an entry line " << lines << ": '" << line << "'";
            }
        }
        EXPECT_GT(lines, 20u);
        EXPECT_EQ(bad, 0u);
    }

    rpc::RPCClient& node() {
        if (!node_.isConnected()) {
            const rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
            EXPECT_TRUE(node_.connect(config.host, config.port, config.rpcuser, config.rpcpassword));
        }
        return node_;
    }

    qt::TempDir scratch_;
    qt::ScopedHome scopedHome_{scratch_.path() / "home"};
    fs::path prog_ = scratch_.path() / "prog";
    qt::ImGuiHarness harness_;
    std::unique_ptr<App> app_;
    rpc::RPCClient node_;
    Clock::time_point lastFrame_ = Clock::now();
    qt::ImGuiHarness::Ui ui_ = [this] {
        app_->update();
        app_->render();
    };
};

TEST_F(Newcomer, WizardWithEncryptionAndPinThenThePinOpensTheWallet) {
    ASSERT_NO_FATAL_FAILURE(passTheWizardAndUnlockWithThePin());
    framesFor(3);
    EXPECT_EQ(errorToasts(), "");
    EXPECT_EQ(app_->daemonController->getCrashCount(), 0);
    EXPECT_NE(qt::readFile(util::Platform::getDaemonDataDir() + "debug.log").find("Wallet encrypted; shutting down"),
              std::string::npos)
        << "the node stopped itself after the encryption";
    expectOneLinePerEntry();
}

// While the node mines, auto-shield moves each matured coinbase into the
// shielded address, one operation at a time, and nothing fails on the way.
TEST_F(Newcomer, MiningWithAutoShieldForAMinute) {
    qt::ScopedEnv pace("QUORVEX_SIM_MINE_MS", "700");
    qt::ScopedEnv maturity("QUORVEX_SIM_COINBASE_MATURITY", "2");
    // Each shield takes longer than the core refresh's interval.
    qt::ScopedEnv opTime("QUORVEX_SIM_OP_MS", "5000");
    ASSERT_NO_FATAL_FAILURE(passTheWizardAndUnlockWithThePin());
    ASSERT_TRUE(app_->settings->auto_shield);

    std::string shielded;
    app_->createNewAddress(true, [&](const std::string& address) { shielded = address; });
    ASSERT_TRUE(framesUntil([&] { return !shielded.empty(); }, 30));

    // Solo mining, typed into the console.
    ui::FullNodeConsoleExecutor console(app_.get());
    std::vector<std::string> answers;
    const auto pumpConsole = [&] {
        console.drainOutput([](const std::string&, ui::ConsoleChannel) {});
        std::string text;
        bool isError = false;
        while (console.pollResult(text, isError)) answers.push_back((isError ? "error: " : "") + text);
    };
    console.submit("setgenerate true 1");
    ASSERT_TRUE(framesUntil(
        [&] {
            pumpConsole();
            return !answers.empty();
        },
        30));
    EXPECT_EQ(answers.front().rfind("error", 0), std::string::npos) << answers.front();

    const auto until = Clock::now() + std::chrono::seconds(60);
    (void)framesUntil(
        [&] {
            pumpConsole();
            return Clock::now() >= until;
        },
        70);
    console.submit("setgenerate false");
    ASSERT_TRUE(framesUntil(
        [&] {
            pumpConsole();
            return answers.size() >= 2;
        },
        30));

    EXPECT_EQ(errorToasts(), "");
    // What the node ran: shields only, none refused, and they moved coins.
    const rpc::json ops = node().call("z_getoperationstatus", rpc::json::array());
    int shields = 0, failed = 0;
    std::string failures;
    for (const auto& op : ops) {
        if (op.value("method", "") != "z_shieldcoinbase") continue;
        ++shields;
        if (op.value("status", "") == "failed") {
            ++failed;
            failures += op.dump() + "\n";
        }
    }
    EXPECT_GE(shields, 2) << ops.dump();
    EXPECT_EQ(failed, 0) << failures;
    const rpc::json balance = node().call("z_getbalance", rpc::json::array({shielded, 0}));
    EXPECT_GT(std::stod(balance.is_string() ? balance.get<std::string>() : balance.dump()), 0.0);
    expectOneLinePerEntry();
}

}  // namespace
}  // namespace quorvex
