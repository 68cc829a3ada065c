// The wizard's watch for someone else's node on the default RPC port and
// its stop, with real listeners on port 21769: a bare listener and a
// simulated node are reported, the App's own node is not; Stop Daemon stops
// a simulated node, gives up on one that ignores the stop, and sends nothing
// when the node configuration names another machine. Runs under the CTest
// lock of the port.
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "log_capture.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "sim_node_harness.h"
#include "util/platform.h"
#include "wizard_test_support.h"

#include "test_wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using daemon::EmbeddedDaemon;

// Something that accepts connections on 127.0.0.1:21769, closes them at
// once and says nothing; counts what it accepted.
class PortListener {
public:
    PortListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(21769);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 8) == 0;
        // The port probes would fill the backlog and then hang.
        if (ok_) {
            acceptor_ = std::thread([this] {
                while (true) {
                    const int c = ::accept(fd_, nullptr, nullptr);
                    if (c < 0) return;
                    ::close(c);
                }
            });
        }
    }
    ~PortListener() { close(); }
    PortListener(const PortListener&) = delete;
    PortListener& operator=(const PortListener&) = delete;
    bool ok() const { return ok_; }
    void close() {
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::thread acceptor_;
};

using quorvex::test::waitUntil;

class WizardExternalNode : public qt::WizardHarnessTest {
public:
    void SetUp() override {
        rlimit none{0, 0};  // a crashing node leaves no core file
        ::setrlimit(RLIMIT_CORE, &none);
        ASSERT_FALSE(EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        WizardHarnessTest::SetUp();
        FirstRunWizardState& st = firstRunWizardState();
        st.lastExternalCheck = 0.0;
        st.externalNodeDetected = false;
        app.externalStopRoundMs = 100;
        app.wizardPhase = WizardPhase::BootstrapOffer;
        // Half a second of UI time per frame: a check is due every fourth frame.
        harness.setDeltaTime(0.5f);
    }
    void TearDown() override {
        WizardHarnessTest::TearDown();
        app.tasks.cancelAll();
        app.tasks.joinAll();
        if (app.daemonController && app.daemonController->isRunning()) {
            app.settings->keep_daemon_running = false;
            app.daemonController->stop(0);
        }
    }

    // Frames (with real time for the check task) until done() holds.
    bool framesUntil(const std::function<bool()>& done, int seconds = 30) {
        return waitUntil(
            [&] {
                frames(1);
                return done();
            },
            seconds);
    }
    bool reported() { return framesUntil([&] { return shows("External daemon running"); }); }
    void clickStop() { click("wiz_stop_daemon"); }
    std::string stopStatus() {
        std::lock_guard<std::mutex> lock(app.externalStopMutex);
        return app.externalStopStatus;
    }
    // The stop's final text once it has ended.
    std::string stopOutcome() {
        EXPECT_TRUE(waitUntil([&] { return !app.externalStopInProgress.load(); }, 120));
        return stopStatus();
    }
    // The node configuration the stop reads.
    static void writeConf(const std::string& text) {
        const fs::path dir = util::Platform::getDaemonDataDir();
        fs::create_directories(dir);
        std::ofstream(dir / "QUORVEX.conf") << text;
    }
    // A simulated node on the default port in the default data folder.
    static void onDefaultPort(qt::simnode::SimNode& node) {
        writeConf("rpcuser=tester\nrpcpassword=secret\nrpcport=21769\n");
        node.launch();
        ASSERT_TRUE(waitUntil([] { return EmbeddedDaemon::isDefaultPortInUse(); }));
    }

    qt::ScopedEnv noWarmup{"QUORVEX_SIM_WARMUP_MS", "0"};
};

TEST_F(WizardExternalNode, AListenerIsReportedAndTheWarningGoesWithIt) {
    PortListener listener;
    ASSERT_TRUE(listener.ok());
    ASSERT_TRUE(reported());
    EXPECT_TRUE(shows("It must be stopped before downloading a bootstrap, otherwise chain data could be corrupted."));
    EXPECT_EQ(app.wizardControlRects.count("wiz_stop_daemon"), 1u);
    listener.close();
    EXPECT_TRUE(framesUntil([&] { return shows("Download a blockchain bootstrap to dramatically speed up initial "
                                               "sync.\n\nYour existing wallet.dat will NOT be modified or replaced."); }));
}

TEST_F(WizardExternalNode, OurOwnNodeIsNeverReported) {
    (void)rpc::Connection::autoDetectConfig();  // the wallet writes the configuration first
    ASSERT_TRUE(app.startEmbeddedDaemon()) << app.daemonStatusText();
    ASSERT_TRUE(waitUntil([] { return EmbeddedDaemon::isDefaultPortInUse(); }));
    // Several checks come and go while our node holds the port.
    frames(24);
    ASSERT_TRUE(waitUntil([] { return !firstRunWizardState().externalCheckRunning.load(); }));
    frames(8);
    ASSERT_TRUE(waitUntil([] { return !firstRunWizardState().externalCheckRunning.load(); }));
    EXPECT_FALSE(firstRunWizardState().externalNodeDetected.load());
    frames(1);
    EXPECT_FALSE(shows("External daemon running"));
    EXPECT_TRUE(shows("Daemon running"));
}

TEST_F(WizardExternalNode, StopDaemonStopsASimulatedNode) {
    qt::simnode::SimNode node(util::Platform::getDaemonDataDir());
    onDefaultPort(node);
    ASSERT_TRUE(reported());
    qt::LogCapture log;
    clickStop();
    EXPECT_EQ(stopOutcome(), "Daemon stopped.");
    EXPECT_TRUE(log.has("[Wizard external daemon stop] Stop command sent\n"));
    EXPECT_GE(node.waitExit(), 0);
    EXPECT_FALSE(EmbeddedDaemon::isDefaultPortInUse());
}

TEST_F(WizardExternalNode, ANodeThatIgnoresTheStopIsGivenUpOn) {
    qt::simnode::SimNode node(util::Platform::getDaemonDataDir());
    node.env["QUORVEX_SIM_IGNORE_STOP"] = "1";
    onDefaultPort(node);
    app.externalStopRoundMs = 20;
    ASSERT_TRUE(reported());
    qt::LogCapture log;
    clickStop();
    // While it waits the view shows the progress instead of the buttons.
    frames(2);
    EXPECT_TRUE(shows("Waiting for daemon to shut down...") || shows("Sending stop command..."));
    EXPECT_EQ(stopOutcome(), "Daemon did not stop \xe2\x80\x94 try manually.");
    EXPECT_TRUE(log.has("[Wizard external daemon stop] Stop command sent\n"));
    EXPECT_TRUE(EmbeddedDaemon::isDefaultPortInUse());
    // The warning stays, with how the stop ended above its buttons.
    frames(1);
    EXPECT_TRUE(shows("Daemon did not stop \xe2\x80\x94 try manually."));
    EXPECT_EQ(app.wizardControlRects.count("wiz_stop_daemon"), 1u);
}

TEST_F(WizardExternalNode, AConfigurationNamingAnotherMachineSendsNothing) {
    writeConf("rpcuser=tester\nrpcpassword=secret\nrpcconnect=192.0.2.1\nrpcport=21769\n");
    PortListener listener;
    ASSERT_TRUE(listener.ok());
    app.externalStopRoundMs = 20;
    ASSERT_TRUE(reported());
    qt::LogCapture log;
    clickStop();
    EXPECT_EQ(stopOutcome(), "Daemon did not stop \xe2\x80\x94 try manually.");
    EXPECT_TRUE(log.containsText("names 192.0.2.1, not this machine; no stop sent"));
    EXPECT_FALSE(log.containsText("Wizard external daemon stop"));
    EXPECT_FALSE(log.containsText("could not connect"));  // not even a connection was tried
}

TEST_F(WizardExternalNode, SkippingEveryStepEndsConnectedToOurNode) {
    (void)rpc::Connection::autoDetectConfig();  // as App::init leaves it
    app.rpcClient = std::make_unique<rpc::RPCClient>();
    app.rpcWorker = std::make_unique<rpc::RPCWorker>();
    app.rpcWorker->start();
    FirstRunWizardState& st = firstRunWizardState();
    st.nodeStartRequested = false;
    st.skipArmed = false;
    app.wizardPhase = WizardPhase::Appearance;
    frames(2);
    click("wiz_continue");
    ASSERT_EQ(app.wizardPhase, WizardPhase::BootstrapOffer);
    click("wiz_bootstrap_skip");
    ASSERT_EQ(app.wizardPhase, WizardPhase::Encryption);
    frames(1);
    EXPECT_TRUE(app.isDaemonRunning()) << "the Encryption step starts our node";
    click("wiz_encrypt_skip");
    click("wiz_encrypt_skip");
    ASSERT_EQ(app.wizardPhase, WizardPhase::Done);
    app.handOverFromWizard();
    EXPECT_EQ(app.wizardPhase, WizardPhase::None);
    // The core tick's reconnects, until the node has warmed up.
    auto lastAttempt = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitUntil(
        [&] {
            app.rpcWorker->drainResults();
            const auto now = std::chrono::steady_clock::now();
            if (!app.walletState.connected && !app.connectInFlight && now - lastAttempt > std::chrono::seconds(1)) {
                lastAttempt = now;
                app.tryConnect();
            }
            return app.walletState.connected;
        },
        120));
    EXPECT_FALSE(app.securityController.hasPendingEncryption());
    Settings saved;
    ASSERT_TRUE(saved.loadFrom(Settings::getDefaultPath()));
    EXPECT_TRUE(saved.wizard_completed);
    EXPECT_FALSE(saved.encryption_pending);
}

}  // namespace
}  // namespace quorvex
