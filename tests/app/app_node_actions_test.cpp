// The App's node actions and shutdown steps that need no running node:
// refusals and their toasts, the rescan poll's answers, the deletion toast,
// the reindex request, the witness-rebuild question and the shutdown paths
// without a node or with one that is kept running.
#include "app/app.h"

#include "../daemon/node_test_support.h"
#include "daemon/daemon_controller.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
namespace qt = quorvex::test;
using ui::NotificationType;

// Copies every toast the notification singleton has recorded since its last clearHistory, as
// (type, message) pairs in the order raised, so a test can check both the kind and the exact
// wording.
std::vector<std::pair<NotificationType, std::string>> toastsSeen() {
    std::vector<std::pair<NotificationType, std::string>> out;
    for (const auto& e : ui::NotificationManager::instance().history()) out.emplace_back(e.type, e.message);
    return out;
}

// Each test gets a temporary home, an App built against it and a fresh Settings object; a
// DaemonController exists only after giveController, so the same actions can be run with no
// controller and with an idle one.
class NodeActionsOffline : public ::testing::Test {
protected:
    void SetUp() override {
        // The notification manager is a process-wide singleton, so history left by an earlier test
        // would otherwise be counted by toastsSeen.
        ui::NotificationManager::instance().clearHistory();
        // Actions and shutdown read and save settings, so an object must exist before any test
        // body runs.
        app_.settings = std::make_unique<Settings>();
    }

    // A controller whose node was never started: not running, not external.
    void giveController() { app_.daemonController = std::make_unique<daemon::DaemonController>(); }

    // Puts debug.log in the node's data directory under the scoped home, creating the directory
    // first, so the log-reading witness checks see only text the test wrote.
    static void writeNodeLog(const std::string& text) {
        const fs::path dir = util::Platform::getDaemonDataDir();
        fs::create_directories(dir);
        qt::writeFile(dir / "debug.log", text);
    }

    // Member order matters: home_ is built first, scopedHome_ then points the home at it, and only
    // then is app_ built, so every path the App derives lands in the temporary directory;
    // destruction runs in reverse, dropping the App first.
    qt::TempDir home_;
    qt::ScopedHome scopedHome_{home_.path()};
    App app_;
};

// With no controller, restartDaemon is silent and the four other actions each refuse with one
// Warning, in call order.
TEST_F(NodeActionsOffline, RefusalsWithoutOurNodeChangeNothing) {
    app_.restartDaemon();
    EXPECT_TRUE(toastsSeen().empty());  // a restart without a node says nothing
    EXPECT_FALSE(app_.daemonRestartInProgress.load());

    app_.rescanBlockchain();
    app_.repairWallet();
    app_.deleteBlockchainData();
    app_.reinstallBundledDaemon();  // this test carries no node binary
    const auto seen = toastsSeen();
    // Five calls give four toasts because restartDaemon adds none, so indices 0 to 3 are rescan,
    // repair, delete and reinstall.
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& t : seen) EXPECT_EQ(t.first, NotificationType::Warning);
    EXPECT_EQ(seen[0].second, "Rescan requires embedded daemon. Restart your daemon with -rescan manually.");
    EXPECT_EQ(seen[1].second,
              "Wallet repair requires embedded daemon. Restart your daemon with -zapwallettxes=2 manually.");
    EXPECT_EQ(seen[2].second,
              "Delete blockchain requires embedded daemon. Stop your daemon manually and delete the data directory.");
    EXPECT_EQ(seen[3].second, "This build has no bundled daemon to install");

    // No refusal may leave a trace: no rescan shown, no pending completion toast, the transaction
    // count still at its -1 default, no full refresh asked for and no named task running.
    EXPECT_FALSE(app_.walletState.rescanning);
    EXPECT_FALSE(app_.rescanCompletionToastPending.load());
    EXPECT_EQ(app_.lastTransactionCount, -1);
    EXPECT_FALSE(app_.fullTransactionRefreshRequested);
    for (const char* task : {"daemon-restart", "rescan-blockchain", "repair-wallet", "delete-blockchain-data",
                             "reinstall-daemon"}) {
        EXPECT_FALSE(app_.tasks.isRunning(task)) << task;
    }
}

// With an idle controller present, a shown rescan or a restart under way makes the maintenance
// actions refuse; a restart during a restart is dropped without a toast.
TEST_F(NodeActionsOffline, BusyRefusalsUseTheTranslatedTexts) {
    giveController();
    struct Case {
        const char* name;
        bool rescanMarked;
        bool restarting;
        // A pointer to a no-argument App member, called below as (app_.*c.action)() so every row
        // goes through the same checks.
        void (App::*action)();
        const char* expected;  // null: accepted or silent
    };
    const std::vector<Case> cases = {
        {"rescan while a rescan is shown", true, false, &App::rescanBlockchain,
         "A blockchain maintenance operation is already in progress."},
        {"repair while a rescan is shown", true, false, &App::repairWallet,
         "A blockchain maintenance operation is already in progress."},
        {"delete while a rescan is shown", true, false, &App::deleteBlockchainData,
         "A blockchain maintenance operation is already in progress."},
        {"rescan while restarting", false, true, &App::rescanBlockchain,
         "The node is busy restarting \xE2\x80\x94 try again in a moment."},
        {"repair while restarting", false, true, &App::repairWallet,
         "The node is busy restarting \xE2\x80\x94 try again in a moment."},
        {"restart while restarting", false, true, &App::restartDaemon, nullptr},
    };
    // Each case clears history and sets both busy markers itself, so any toast can only come from
    // the action under test.
    for (const auto& c : cases) {
        ui::NotificationManager::instance().clearHistory();
        app_.walletState.rescanning = c.rescanMarked;
        // A sentinel status: a refused action must leave the shown rescan status as it was.
        app_.walletState.rescanStatus = "kept";
        app_.daemonRestartInProgress.store(c.restarting);
        (app_.*c.action)();
        const auto seen = toastsSeen();
        if (c.expected) {
            ASSERT_EQ(seen.size(), 1u) << c.name;
            EXPECT_EQ(seen[0].first, NotificationType::Warning) << c.name;
            EXPECT_EQ(seen[0].second, c.expected) << c.name;
        } else {
            EXPECT_TRUE(seen.empty()) << c.name;
        }
        // A refusal must neither overwrite the status nor clear or set the restart flag, whichever
        // marker caused it.
        EXPECT_EQ(app_.walletState.rescanStatus, "kept") << c.name;
        EXPECT_EQ(app_.daemonRestartInProgress.load(), c.restarting) << c.name;
    }
    EXPECT_FALSE(app_.tasks.isRunning("daemon-restart"));
    // No refused rescan or repair may have armed the controller's rescan or zap flag for the next
    // start.
    EXPECT_FALSE(app_.daemonController->isRescanOnNextStart());
    EXPECT_FALSE(app_.daemonController->isZapOnNextStart());
}

// Table test of onRescanProgress, the handler for a rescan poll's answer; each case sets the state
// before the answer and checks what is left afterwards.
TEST_F(NodeActionsOffline, RescanProgressAnswers) {
    struct Case {
        const char* name;
        bool shown;             // WalletState::rescanning before
        bool seen;              // rescanObserved before
        bool toastPending;
        bool nodeRescanning;
        float percent;
        bool shownAfter;
        bool seenAfter;
        float progressAfter;
        bool toast;
    };
    // Worked rows: 42 percent becomes progress 0.42; a report of 0 while rescanning keeps the
    // earlier 0.25; the success toast comes only when the node has stopped after a rescan was
    // observed and the toast is still pending.
    const std::vector<Case> cases = {
        {"node rescanning with progress", true, false, true, true, 42.0f, true, true, 0.42f, false},
        {"node rescanning at 0 keeps the progress", true, true, true, true, 0.0f, true, true, 0.25f, false},
        {"node rescanning while nothing shown", false, false, true, true, 10.0f, true, true, 0.10f, false},
        {"node done after it was seen", true, true, true, false, 0.0f, false, false, 1.0f, true},
        {"node done, toast already shown", true, true, false, false, 0.0f, false, false, 1.0f, false},
        {"node not rescanning, never seen", true, false, true, false, 0.0f, true, false, 0.25f, false},
        {"nothing shown, nothing running", false, true, true, false, 0.0f, false, true, 0.25f, false},
    };
    for (const auto& c : cases) {
        ui::NotificationManager::instance().clearHistory();
        app_.walletState.rescanning = c.shown;
        // 0.25 is the value expected back whenever an answer does not move the progress.
        app_.walletState.rescanProgress = 0.25f;
        app_.walletState.rescanStatus = "Starting rescan...";
        app_.rescanObserved = c.seen;
        app_.rescanCompletionToastPending.store(c.toastPending);
        // Set before every call so the check below proves that each path clears it, which lets the
        // next poll go out.
        app_.rescanPollInFlight = true;
        app_.onRescanProgress(c.nodeRescanning, c.percent);
        EXPECT_FALSE(app_.rescanPollInFlight) << c.name;
        EXPECT_EQ(app_.walletState.rescanning, c.shownAfter) << c.name;
        EXPECT_EQ(app_.rescanObserved, c.seenAfter) << c.name;
        EXPECT_FLOAT_EQ(app_.walletState.rescanProgress, c.progressAfter) << c.name;
        const auto seen = toastsSeen();
        if (c.toast) {
            ASSERT_EQ(seen.size(), 1u) << c.name;
            EXPECT_EQ(seen[0].first, NotificationType::Success);
            EXPECT_EQ(seen[0].second, "Blockchain rescan complete");
            // The toast consumes the pending flag and empties the status text, so a later answer
            // cannot show it twice.
            EXPECT_FALSE(app_.rescanCompletionToastPending.load());
            EXPECT_TRUE(app_.walletState.rescanStatus.empty());
        } else {
            EXPECT_TRUE(seen.empty()) << c.name;
        }
    }
}

// Without a stored count, announcing is silent; a count is announced once, and the announcement
// puts the count back to -1 so the second call says nothing.
TEST_F(NodeActionsOffline, DeletionCountIsAnnouncedOnce) {
    app_.announceDeletedChainEntries();
    EXPECT_TRUE(toastsSeen().empty());
    // Zero is a real count, distinct from the -1 sentinel, and must still be announced.
    for (int count : {0, 42}) {
        ui::NotificationManager::instance().clearHistory();
        app_.deletedChainEntries.store(count);
        app_.announceDeletedChainEntries();
        app_.announceDeletedChainEntries();
        const auto seen = toastsSeen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, NotificationType::Success);
        EXPECT_EQ(seen[0].second, "Blockchain data deleted (" + std::to_string(count) +
                                      " items). The daemon is restarting to re-sync from the network.");
        EXPECT_EQ(app_.deletedChainEntries.load(), -1);
    }
}

// Without a controller the request changes nothing; with an idle one it only arms a reindex for
// the next start and clears the prompt.
TEST_F(NodeActionsOffline, ReindexRequestArmsTheNextStartOnly) {
    app_.blockDatabaseUnreadable = true;
    app_.reindexPromptOpen = true;
    app_.requestBlockDatabaseReindex();  // no controller: nothing
    EXPECT_TRUE(app_.blockDatabaseUnreadable);
    EXPECT_TRUE(toastsSeen().empty());

    giveController();
    app_.requestBlockDatabaseReindex();
    EXPECT_TRUE(app_.daemonController->daemon()->isReindexOnNextStart());
    // Only the next start is armed: the controller's node stays stopped.
    EXPECT_FALSE(app_.daemonController->isRunning());  // nothing started here
    EXPECT_FALSE(app_.blockDatabaseUnreadable);
    EXPECT_FALSE(app_.reindexPromptOpen);
    // The request arms the completion toast, leaves the crash count at 0 and sets the connection
    // status to the starting text.
    EXPECT_TRUE(app_.rescanCompletionToastPending.load());
    EXPECT_EQ(app_.daemonController->getCrashCount(), 0);
    EXPECT_EQ(app_.connectionStatus, "Starting quorvexd...");
    const auto& history = ui::NotificationManager::instance().history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].type, NotificationType::Info);
    EXPECT_EQ(history[0].message, "Rebuilding the block database from your blocks \xE2\x80\x94 this can take a while.");
    // The newest toast is the rebuild notice; its 12-second duration is read from the live toast
    // queue, not from history.
    const auto& toast = ui::NotificationManager::instance().toasts().back();
    EXPECT_FLOAT_EQ(toast.durationSec, 12.0f);
}

TEST_F(NodeActionsOffline, BootstrapStopWithoutARunningNodeDoesNothing) {
    qt::LogCapture log;
    // Both without a controller and with one whose node never started, the bootstrap stop returns
    // false and logs no stop attempt.
    EXPECT_FALSE(app_.stopDaemonForBootstrap());
    giveController();
    EXPECT_FALSE(app_.stopDaemonForBootstrap());
    EXPECT_FALSE(log.contains("Stopping embedded daemon for bootstrap"));
    EXPECT_FALSE(log.contains("Stop command"));
}

TEST_F(NodeActionsOffline, StartFailsWithoutTheCarriedParameters) {
    // This program carries no files: the parameters cannot be written.
    EXPECT_FALSE(app_.startEmbeddedDaemon());
    // The start fails before any controller is created and leaves its reason in the status text.
    EXPECT_EQ(app_.daemonStatusText(), "Failed to extract Sapling parameters.");
    EXPECT_EQ(app_.daemonController, nullptr);
}

// ---- Shutdown without a node to stop ----

TEST_F(NodeActionsOffline, ShutdownWithoutANodeOnlyDisconnects) {
    // With no controller beginShutdown finishes at once: both flags are set, no thread is spawned
    // and settings are written to their default path.
    qt::LogCapture log;
    EXPECT_FALSE(app_.isShutdownComplete());
    app_.beginShutdown();
    EXPECT_TRUE(app_.shuttingDown.load());
    EXPECT_TRUE(app_.shutdownDone.load());
    EXPECT_EQ(app_.shutdownStatusText(), "Disconnecting...");
    EXPECT_TRUE(log.contains("beginShutdown: starting (daemon_controller_=no)"));
    EXPECT_TRUE(log.contains("beginShutdown: no embedded daemon, disconnecting only"));
    EXPECT_TRUE(fs::exists(Settings::getDefaultPath()));  // saved on the way out
    EXPECT_FALSE(app_.shutdownThread.joinable());

    // Complete only once more than a second has passed since the start.
    app_.shutdownStartTime = std::chrono::steady_clock::now() + std::chrono::hours(1);
    // The start time an hour ahead leaves no elapsed time; 1001 ms behind passes the one-second
    // mark; clearing shutdownDone fails the check whatever the time.
    EXPECT_FALSE(app_.isShutdownComplete());
    app_.shutdownStartTime = std::chrono::steady_clock::now() - std::chrono::milliseconds(1001);
    EXPECT_TRUE(app_.isShutdownComplete());
    app_.shutdownDone.store(false);
    EXPECT_FALSE(app_.isShutdownComplete());
    app_.shutdownDone.store(true);

    // A second close request changes nothing.
    const auto start = app_.shutdownStartTime;
    // A marker status makes it visible that the second beginShutdown leaves the status and the
    // start time alone.
    app_.setShutdownStatusText("unchanged");
    app_.beginShutdown();
    EXPECT_EQ(app_.shutdownStartTime, start);
    EXPECT_EQ(app_.shutdownStatusText(), "unchanged");
    app_.shutdownSynchronously();
    // Once the shutdown is done, the synchronous call does not take its fallback path.
    EXPECT_FALSE(log.contains("Synchronous shutdown fallback"));
}

// keep_daemon_running makes beginShutdown skip the node stop even with a controller present, so it
// finishes at once without a thread.
TEST_F(NodeActionsOffline, KeepDaemonRunningNeedsNoShutdownThread) {
    giveController();
    app_.settings->keep_daemon_running = true;
    qt::LogCapture log;
    app_.beginShutdown();
    EXPECT_TRUE(app_.shutdownDone.load());
    EXPECT_FALSE(app_.shutdownThread.joinable());
    EXPECT_EQ(app_.shutdownStatusText(), "Disconnecting (daemon stays running)...");
    EXPECT_TRUE(log.contains("beginShutdown: keep_daemon_running enabled, skipping daemon stop"));
    app_.shutdownSynchronously();
}

// Calling shutdownSynchronously before any beginShutdown takes the fallback: settings are still
// saved, yet shuttingDown stays false.
TEST_F(NodeActionsOffline, SynchronousFallbackWhenTheShutdownNeverBegan) {
    qt::LogCapture log;
    app_.shutdownSynchronously();
    EXPECT_TRUE(log.contains("Synchronous shutdown fallback..."));
    EXPECT_TRUE(fs::exists(Settings::getDefaultPath()));
    EXPECT_FALSE(app_.shuttingDown.load());
}

// ---- The witness-rebuild question ----

constexpr const char* kRebuildLog =
    "2024-05-01 10:00:00 Cleared witness data from 3 notes\n"
    "2024-05-01 10:00:01 Reading blocks for witness rebuild: 10/200\n"
    "2024-05-01 10:00:09 Building Witnesses for block 400 0.5000 complete, 100 remaining\n";

// shouldConfirmDaemonStop asks only when debug.log shows a rebuild in progress, a controller
// exists, the node is not kept running and the version is below 1030000 or still 0.
TEST_F(NodeActionsOffline, WitnessRebuildQuestionTable) {
    struct Case {
        const char* name;
        const char* log;     // null: no debug.log
        bool controller;
        bool keepRunning;
        std::int32_t version;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"rebuild running, old node", kRebuildLog, true, false, 1029999, true},
        {"rebuild running, version not known yet", kRebuildLog, true, false, 0, true},
        {"newer node keeps its rebuild", kRebuildLog, true, false, 1030000, false},
        {"node kept running anyway", kRebuildLog, true, true, 0, false},
        {"no controller", kRebuildLog, false, false, 0, false},
        {"rebuild finished",
         "2024-05-01 10:00:01 Reading blocks for witness rebuild: 10/200\n"
         "2024-05-01 10:00:05 Wrote 3 note witness cache(s) to height 420\n",
         true, false, 0, false},
        {"no node log", nullptr, true, false, 0, false},
    };
    for (const auto& c : cases) {
        // Any log from the previous case is removed first; the error_code overload keeps a missing
        // file from throwing.
        const fs::path logPath = fs::path(util::Platform::getDaemonDataDir()) / "debug.log";
        std::error_code ec;
        fs::remove(logPath, ec);
        if (c.log) writeNodeLog(c.log);
        // The controller is dropped every case so the no-controller row really has none.
        app_.daemonController.reset();
        if (c.controller) giveController();
        app_.settings->keep_daemon_running = c.keepRunning;
        app_.walletState.version = c.version;
        // In the finished row the log ends with a cache write after the reading line, so no
        // rebuild counts as running.
        EXPECT_EQ(app_.shouldConfirmDaemonStop(), c.expected) << c.name;
    }
}

// A running rebuild makes beginShutdown ask first: no shutdown starts until the question has an
// answer.
TEST_F(NodeActionsOffline, WitnessRebuildIsAskedAboutBeforeClosing) {
    writeNodeLog(kRebuildLog);
    giveController();
    EXPECT_TRUE(app_.isWitnessRebuildInProgress());
    // readDebugLogTail returns the last lines without their newline; the last is the Building
    // Witnesses line.
    EXPECT_EQ(App::readDebugLogTail(2).back(),
              "2024-05-01 10:00:09 Building Witnesses for block 400 0.5000 complete, 100 remaining");

    app_.beginShutdown();
    EXPECT_TRUE(app_.daemonStopConfirmRequested);
    EXPECT_FALSE(app_.shuttingDown.load());
    EXPECT_FALSE(app_.shutdownRequested);

    // "Keep node running & quit": the close goes ahead without a node stop.
    app_.daemonStopConfirmRequested = false;
    // Answered with keep-running, the next beginShutdown finishes at once like
    // keep_daemon_running, with no thread.
    app_.daemonStopConfirmAnswered = true;
    app_.keepDaemonRunningOnQuit = true;
    app_.beginShutdown();
    EXPECT_TRUE(app_.shuttingDown.load());
    EXPECT_TRUE(app_.shutdownDone.load());
    EXPECT_FALSE(app_.shutdownThread.joinable());
    EXPECT_EQ(app_.shutdownStatusText(), "Disconnecting (daemon stays running)...");
    app_.shutdownSynchronously();
}

// Answered without keep-running, beginShutdown takes the thread path that calls
// stopEmbeddedDaemon.
TEST_F(NodeActionsOffline, StopAnywayRunsTheShutdownThread) {
    writeNodeLog(kRebuildLog);
    // The stop request goes to a port where nothing listens, never to a
    // node another test runs on the default port.
    qt::writeFile(fs::path(util::Platform::getDaemonDataDir()) / "QUORVEX.conf",
                  "rpcuser=u\nrpcpassword=p\nrpcport=" + std::to_string(qt::freeLoopbackPort()) + "\n");
    giveController();
    app_.daemonStopConfirmAnswered = true;  // "Stop anyway & quit"
    qt::LogCapture log;
    app_.beginShutdown();
    ASSERT_TRUE(app_.shuttingDown.load());
    // The thread's stop cannot connect and logs so, yet the thread still completes and sets the
    // final status.
    app_.shutdownSynchronously();  // joins the thread
    EXPECT_TRUE(app_.shutdownDone.load());
    EXPECT_EQ(app_.shutdownStatusText(), "Shutdown complete");
    EXPECT_TRUE(log.contains("beginShutdown: spawning shutdown thread for daemon stop"));
    EXPECT_TRUE(log.contains("shutdown thread: calling stopEmbeddedDaemon()"));
    EXPECT_TRUE(log.contains("shutdown thread: complete"));
    EXPECT_TRUE(log.contains("Could not establish temporary RPC connection"));
}

}  // namespace
}  // namespace quorvex
