// The bootstrap dialog with the App's own simulated node on the default RPC
// port: Download stops the node (and waits for its process, which flushes
// after closing its port), the snapshot of a longer chain served by
// quorvex-sim-web replaces its chain data, and Restart Daemon brings the node
// back at the snapshot's height. Runs under the CTest lock of the port.
#include "app/app.h"

#include "../util/bootstrap_fixture.h"
#include "daemon/daemon_controller.h"
#include "daemon/embedded_daemon.h"
#include "harness/imgui_harness.h"
#include "rpc/connection.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "sim_node_harness.h"
#include "sim_web_harness.h"
#include "ui/pages/downloads/bootstrap_dialog.h"
#include "ui/theme/skin_manager.h"
#include "updates/bootstrap.h"
#include "util/known_hosts.h"
#include "util/outside_url.h"
#include "util/platform.h"
#include "util/settings.h"

#include "test_wait.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using daemon::EmbeddedDaemon;
using qt::bootstrap::ZipEntry;
using qt::bootstrap::addTree;
using ui::BootstrapDialog;

using quorvex::test::waitUntil;

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }


bool nodeAnswers(const rpc::ConnectionConfig& config) {
    rpc::RPCClient client;
    if (!client.connect(config.host, config.port, config.rpcuser, config.rpcpassword)) return false;
    return !client.isWarmingUp();
}

int blockCount(const rpc::ConnectionConfig& config) {
    rpc::RPCClient client;
    if (!client.connect(config.host, config.port, config.rpcuser, config.rpcpassword)) return -1;
    return client.call("getblockcount").get<int>();
}

class BootstrapDialogNode : public ::testing::Test {
protected:
    void SetUp() override {
        rlimit none{0, 0};  // a crashing node leaves no core file
        ::setrlimit(RLIMIT_CORE, &none);
        ASSERT_FALSE(EmbeddedDaemon::isDefaultPortInUse()) << "something else holds port 21769";
        util::setSimWebBaseForTesting(web_.base());
        app_.settings = std::make_unique<Settings>();
        BootstrapDialog::setItemObserverForTesting([this](const char* name) { imgui_.markLastItem(name); });
    }

    void TearDown() override {
        app_.bootstrapInProgress = false;
        BootstrapDialog::show(nullptr);
        BootstrapDialog::setItemObserverForTesting({});
        util::setSimWebBaseForTesting("");
        if (app_.daemonController && app_.daemonController->isRunning()) {
            app_.settings->keep_daemon_running = false;
            app_.daemonController->stop(0);
        }
    }

    void frame() {
        if (app_.rpcWorker) app_.rpcWorker->drainResults();
        BootstrapDialog::render(&app_);
    }
    // A chain of `blocks` mined on a node of its own, zipped and served as
    // the bootstrap snapshot; its height, or -1 when that node did not start.
    int serveSnapshot(int blocks) {
        qt::simnode::SimNode source(home_.path() / "source");
        if (!source.start()) return -1;
        source.call("sim_mine", {blocks});
        const int height = source.call("getblockcount").get<int>();
        source.stop();
        std::vector<ZipEntry> entries;
        addTree(source.dir(), "blocks", entries);
        addTree(source.dir(), "chainstate", entries);
        const fs::path zip = home_.path() / "QUORVEX.zip";
        qt::bootstrap::writeZip(zip, entries);
        web_.serveBootstrap(zip.string());
        return height;
    }
    void frames(int n) { imgui_.runFrames(n, [this] { frame(); }); }
    void press(const char* name) {
        frames(2);
        const ImVec2 at = imgui_.itemCenter(name);
        ASSERT_GE(at.x, 0.0f) << name << " not drawn";
        imgui_.click(at, [this] { frame(); });
    }

    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    qt::ScopedEnv noWarmup_{"QUORVEX_SIM_WARMUP_MS", "0"};
    qt::simweb::SimWeb web_;
    qt::ImGuiHarness imgui_;
    App app_;
};

TEST_F(BootstrapDialogNode, DownloadStopsTheNodeAndRestartBringsItBackOnTheSnapshot) {
    // The snapshot: a chain mined on a node of its own.
    const int height = serveSnapshot(12);
    ASSERT_GE(height, 12);

    // The App's own node, on a shorter chain, with the main lane open. It
    // flushes its chain state for a while after its RPC port has closed.
    const qt::ScopedEnv slowFlush("QUORVEX_SIM_SHUTDOWN_MS", "3000");
    rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
    ASSERT_TRUE(app_.startEmbeddedDaemon()) << app_.daemonStatusText();
    config = rpc::Connection::autoDetectConfig();
    ASSERT_TRUE(waitUntil([&] { return nodeAnswers(config); }));
    ASSERT_LT(blockCount(config), height);
    app_.rpcClient = std::make_unique<rpc::RPCClient>();
    ASSERT_TRUE(app_.rpcClient->connect(config.host, config.port, config.rpcuser, config.rpcpassword));
    app_.rpcWorker = std::make_unique<rpc::RPCWorker>();
    app_.rpcWorker->start();
    const pid_t pid = app_.daemonController->daemon()->processId();

    BootstrapDialog::show(&app_);
    frames(8);
    press("download");
    EXPECT_TRUE(BootstrapDialog::nodeWasRunning());
    EXPECT_TRUE(app_.bootstrapInProgress);
    ASSERT_EQ(BootstrapDialog::screen(), BootstrapDialog::Screen::Progress);

    ASSERT_TRUE(waitUntil(
        [&] {
            frames(1);
            return BootstrapDialog::screen() != BootstrapDialog::Screen::Progress;
        },
        120));
    ASSERT_EQ(BootstrapDialog::screen(), BootstrapDialog::Screen::Success) << BootstrapDialog::errorText();
    // The run waited for the node's process, not only for its port: the
    // node's last flush went into the old chain state, which is gone.
    EXPECT_TRUE(processGone(pid));
    const fs::path dataDir = util::Platform::getDaemonDataDir();
    EXPECT_FALSE(fs::exists(dataDir / "chainstate" / "shutdown.flush"));
    EXPECT_TRUE(fs::exists(dataDir / "chainstate"));
    EXPECT_TRUE(app_.bootstrapReconcilePending);

    press("restart");
    EXPECT_FALSE(BootstrapDialog::isOpen());
    EXPECT_FALSE(app_.bootstrapInProgress);
    ASSERT_TRUE(app_.daemonController && app_.daemonController->isRunning());
    config = rpc::Connection::autoDetectConfig();
    ASSERT_TRUE(waitUntil([&] { return nodeAnswers(config); }));
    EXPECT_EQ(blockCount(config), height);
}

// A chain swap that a stop of the wallet (or of the machine) cut short is
// undone by the wallet's own start, before its node reads the folder: the
// node comes up on the whole old chain, and nothing of the snapshot stays.
TEST_F(BootstrapDialogNode, TheWalletsStartUndoesACutSwapBeforeItsNodeReadsTheFolder) {
    const fs::path dataDir = util::Platform::getDaemonDataDir();
    // The old chain, in the App's node folder.
    int oldHeight = 0;
    {
        qt::simnode::SimNode old(home_.path() / "old");
        ASSERT_TRUE(old.start());
        old.call("sim_mine", {5});
        oldHeight = old.call("getblockcount").get<int>();
        old.stop();
        fs::create_directories(dataDir);
        for (const char* sub : {"blocks", "chainstate"})
            fs::copy(old.dir() / sub, dataDir / sub, fs::copy_options::recursive);
    }
    const std::string oldChain = qt::readFile(dataDir / "blocks" / "simchain.json");
    // The snapshot: a longer chain.
    const int newHeight = serveSnapshot(12);
    ASSERT_GT(newHeight, oldHeight);

    // The swap is cut once the new blocks are in and the old chain state is
    // aside: the folder now holds half of each chain.
    {
        util::Bootstrap run;
        run.setPortProbeForTesting([] { return false; }, 0);
        int chainstateSteps = 0;
        run.setSwapFaultForTesting([&](const std::string& step) {
            return step == "chainstate" && ++chainstateSteps == 2 ? util::Bootstrap::SwapFault::Cut
                                                                  : util::Bootstrap::SwapFault::None;
        });
        run.start(dataDir.string(), util::outsideUrl(util::hosts::kBootstrapUrl));
        ASSERT_TRUE(waitUntil([&] { return run.isDone(); }, 120));
        ASSERT_EQ(run.getProgress().state, util::Bootstrap::State::Failed);
    }
    ASSERT_TRUE(fs::exists(dataDir / util::Bootstrap::kStashName));
    ASSERT_NE(qt::readFile(dataDir / "blocks" / "simchain.json"), oldChain) << "the new blocks are in";

    // The wallet's own start: its first connection attempt finds no node
    // and starts its own.
    qt::TempDir prog;
    ui::SkinManager::setProgramDirOverride(prog.str());
    const bool started = app_.init();
    ui::SkinManager::setProgramDirOverride("");
    ASSERT_TRUE(started);
    ASSERT_TRUE(waitUntil([&] {
        app_.rpcWorker->drainResults();
        return app_.daemonController && app_.daemonController->isRunning();
    })) << app_.connectionStatus;

    EXPECT_FALSE(fs::exists(dataDir / util::Bootstrap::kStashName));
    EXPECT_FALSE(fs::exists(dataDir / util::Bootstrap::kStagingName));
    EXPECT_EQ(qt::readFile(dataDir / "blocks" / "simchain.json"), oldChain);
    const rpc::ConnectionConfig config = rpc::Connection::autoDetectConfig();
    ASSERT_TRUE(waitUntil([&] { return nodeAnswers(config); }));
    EXPECT_EQ(blockCount(config), oldHeight) << "the node read the old chain, whole";
}

}  // namespace
}  // namespace quorvex
