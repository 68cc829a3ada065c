// The node update dialog with the App's own simulated node on the default
// RPC port: it installs the newer release quorvex-sim-web publishes (copies
// of the simulated node carrying a newer version text) into the daemon
// directory, and "Restart daemon now" brings the node back from that file.
// Runs under the CTest lock of the port.
#include "app/app.h"

#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "daemon/embedded_resources.h"
#include "harness/imgui_harness.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "sim_web_harness.h"
#include "test_support.h"
#include "ui/pages/updates/update_dialogs.h"
#include "updates/installed_updates.h"
#include "util/outside_url.h"
#include "util/settings.h"

#include "test_wait.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using daemon::EmbeddedDaemon;
using ui::DaemonUpdateDialog;
using util::UpdaterState;

using quorvex::test::waitUntil;

// Polling predicate: false while the connection fails or the node is still warming up.
bool nodeAnswers() {
    const rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
    rpc::RPCClient client;
    if (!client.connect(config.host, config.port, config.rpcuser, config.rpcpassword)) return false;
    return !client.isWarmingUp();
}

// The program file the App's node process runs.
fs::path runningProgram(App& app) {
    // Empty when there is no controller or daemon. Otherwise it reads the process's /proc exe
    // link, and any read error also gives an empty path.
    if (!app.daemonController || !app.daemonController->daemon()) return {};
    std::error_code ec;
    const fs::path exe =
        fs::read_symlink("/proc/" + std::to_string(app.daemonController->daemon()->processId()) + "/exe", ec);
    return ec ? fs::path() : exe;
}

class UpdateDialogNode : public ::testing::Test {
protected:
    void SetUp() override {
        rlimit none{0, 0};  // a crashing node leaves no core file
        ::setrlimit(RLIMIT_CORE, &none);
        // The node is started on the default port, so a port already in use would make the test
        // talk to some other process.
        ASSERT_FALSE(EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        // Points the release lookup at the simulated web server. TearDown resets it to empty.
        util::setSimWebBaseForTesting(web_.base());
        app_.settings = std::make_unique<Settings>();
        // The settings carry the simulated server's release key as the daemon signing key.
        app_.settings->daemon_signing_key = web_.releaseKey();
        // Records each named item the dialog draws, so itemCenter can locate it by name.
        DaemonUpdateDialog::setItemObserverForTesting([this](const char* name) { imgui_.markLastItem(name); });
    }

    void TearDown() override {
        // Closes the dialog, renders one frame and drains the installed signal, so nothing carries
        // into the next test. It then joins the App's tasks and stops a running node without
        // keeping it alive.
        DaemonUpdateDialog::close();
        frames(1);
        (void)DaemonUpdateDialog::takeInstalledSignal();
        DaemonUpdateDialog::setItemObserverForTesting({});
        app_.tasks.joinAll();
        util::setSimWebBaseForTesting("");
        if (app_.daemonController && app_.daemonController->isRunning()) {
            app_.settings->keep_daemon_running = false;
            app_.daemonController->stop(0);
        }
    }

    void frames(int n) { imgui_.runFrames(n, [] { DaemonUpdateDialog::render(); }); }
    // Two frames first, so the item has been drawn and recorded before its center is looked up. A
    // negative x means it was never drawn.
    void press(const char* name) {
        frames(2);
        const ImVec2 at = imgui_.itemCenter(name);
        ASSERT_GE(at.x, 0.0f) << name << " not drawn";
        imgui_.click(at, [] { DaemonUpdateDialog::render(); });
    }
    bool frameUntil(UpdaterState state) {
        // Renders a frame on every poll, so the dialog keeps advancing while the test waits for
        // the updater state.
        return waitUntil([&] {
            frames(1);
            const util::ReleaseUpdater* updater = DaemonUpdateDialog::updaterForTesting();
            return updater && updater->getStatus().state == state;
        });
    }

    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    qt::ScopedEnv noWarmup_{"QUORVEX_SIM_WARMUP_MS", "0"};
    qt::simweb::SimWeb web_;
    qt::ImGuiHarness imgui_;
    App app_;
};

TEST_F(UpdateDialogNode, InstallThenRestartRunsTheNewNode) {
    ASSERT_TRUE(app_.startEmbeddedDaemon()) << app_.daemonStatusText();
    ASSERT_TRUE(waitUntil(nodeAnswers));
    const fs::path daemonDir = EmbeddedResources::getDaemonDirectory();
    const fs::path installed = daemonDir / "quorvexd";
    // Precondition: before the update the node does not run from the daemon directory's file.
    ASSERT_NE(runningProgram(app_), installed) << "the node starts from beside the test";

    // Passing v1.0.4 as the current version makes the v1.0.5 release a newer one to offer.
    DaemonUpdateDialog::show(&app_, "v1.0.4-0123abcd");
    ASSERT_TRUE(frameUntil(UpdaterState::ReleasesLoaded));
    press("row1");  // v1.0.5, the newest full release
    press("install");
    ASSERT_TRUE(frameUntil(UpdaterState::Installed)) << DaemonUpdateDialog::updaterForTesting()->getStatus().errorText;
    frames(2);
    EXPECT_TRUE(DaemonUpdateDialog::takeInstalledSignal());
    EXPECT_EQ(EmbeddedResources::getInstalledDaemonInfo().version, "v1.0.5-0123abcd");
    EXPECT_TRUE(util::installed_updates::holdsRecordedUpdate(daemonDir.string(), "quorvexd"));

    // The restarted node must get a new process id, so the old one is kept here.
    const pid_t before = app_.daemonController->daemon()->processId();
    press("restart");
    EXPECT_FALSE(DaemonUpdateDialog::isOpen());
    ASSERT_TRUE(waitUntil([&] { return !app_.daemonRestartInProgress.load(); }, 120));
    ASSERT_TRUE(app_.daemonController->isRunning()) << app_.daemonStatusText();
    ASSERT_TRUE(waitUntil(nodeAnswers));
    EXPECT_NE(app_.daemonController->daemon()->processId(), before);
    // Checked through /proc: the new process runs the file that the install put in the daemon
    // directory.
    EXPECT_EQ(runningProgram(app_), installed) << "the restarted node runs the installed update";
    EXPECT_EQ(EmbeddedResources::getInstalledDaemonInfo().version, "v1.0.5-0123abcd") << "kept by the restart";
}

}  // namespace
}  // namespace quorvex
