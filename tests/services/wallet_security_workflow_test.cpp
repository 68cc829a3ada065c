// The decrypt workflow without a node: step texts and clamping, the state the
// dialog reads through a run, the file names and paths of a run, each step's
// outcome over fake gateways, and the restart's wait, cancel and shutdown rules.
#include "services/wallet_security_controller.h"
#include "services/wallet_security_workflow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace quorvex::services {
namespace {

using Exec = WalletSecurityWorkflowExecutor;

// ---- Fakes ----

struct FakeRpc : Exec::RpcGateway {
    bool unlockOk = true, exportOk = true, stopOk = true;
    std::string failure;
    // The ping number (counting from 1) that succeeds; 0 means none ever does.
    int pingSucceedsOn = 0;  // 1-based poll that answers; 0: none
    // With the defaults 0 and 0, no ping is ever warming, since pings is at least 1 when compared.
    int warmingFrom = 0, warmingTo = 0;  // polls (1-based, inclusive) answered "warming up"
    // Describes only the most recent ping. It is reset at the start of each ping and read through
    // lastPingWarmingUp.
    bool warming = false;
    int pings = 0;
    int stops = 0;
    std::string exportedName;
    // Runs inside each ping after counting, so a test can change state at a chosen poll.
    std::function<void()> onPing;

    bool unlockWallet(const std::string&, int, std::string& error) override {
        if (!unlockOk) error = failure;
        return unlockOk;
    }
    bool exportWallet(const std::string& fileName, int, std::string& error) override {
        exportedName = fileName;
        if (!exportOk) error = failure;
        return exportOk;
    }
    bool stopDaemon(std::string& error) override {
        ++stops;
        // Fixed text, independent of failure, and the call is counted either way.
        if (!stopOk) error = "Stop RPC failed";
        return stopOk;
    }
    bool ping(std::string& error) override {
        ++pings;
        if (onPing) onPing();
        warming = false;
        // Success happens only on the exact poll number. Any other poll fails, with a warm-up text
        // inside the warming range and a not-connected text outside it.
        if (pings == pingSucceedsOn) return true;
        warming = pings >= warmingFrom && pings <= warmingTo;
        error = warming ? "Loading block index..." : "Not connected";
        return false;
    }
    bool lastPingWarmingUp() const override { return warming; }
};

struct FakeFiles : Exec::FileGateway {
    // Every path the executor derives is expected to start with this directory.
    std::string dir = "/node/";
    std::vector<std::string> existing;
    bool renameOk = true;
    bool restoreOk = true;
    std::string failure;
    // The last paths passed to each operation, kept so tests can compare them.
    DecryptPaths renamed;
    DecryptPaths restored;
    // Lets a test log the restore into the daemon's event list, so its order against stop and
    // start is checked in one sequence.
    std::function<void()> onRestore;

    std::string dataDirectory() override { return dir; }
    bool renameFile(const DecryptPaths& paths, std::string& error) override {
        renamed = paths;
        if (!renameOk) error = failure;
        return renameOk;
    }
    bool restoreFile(const DecryptPaths& paths, std::string& error) override {
        restored = paths;
        if (onRestore) onRestore();
        if (!restoreOk) error = failure;
        return restoreOk;
    }
    // Exact string match against the listed paths only.
    bool pathExists(const std::string& path) override {
        for (const auto& e : existing)
            if (e == path) return true;
        return false;
    }
};

// Records the path handed to import and fails with the given text when ok is false.
struct FakeImport : Exec::ImportGateway {
    bool ok = true;
    std::string failure;
    std::string path;
    bool importWallet(const std::string& p, int, std::string& error) override {
        path = p;
        if (!ok) error = failure;
        return ok;
    }
};

// Records what the restart does, in order; sleeping advances a clock.
struct FakeDaemon : Exec::DaemonGateway {
    // Defaults to a node this program starts, so restart tests expect stop and start events.
    bool embedded = true;
    bool cancelled = false, shutting = false;
    std::vector<std::string> events;
    int sleptMs = 0;
    // Hooks run after the event or sleep is recorded, so they can raise the cancel or shutdown
    // flags at a chosen moment.
    std::function<void(FakeDaemon&)> onSleep, onStop;

    bool usesEmbeddedDaemon() override { return embedded; }
    void stopDaemon() override {
        events.push_back("stop");
        if (onStop) onStop(*this);
    }
    void startDaemon() override { events.push_back("start"); }
    bool isCancelled() override { return cancelled; }
    bool isShuttingDown() override { return shutting; }
    // Adds to a total instead of waiting, so tests can assert how long the restart would have
    // slept.
    void sleepMs(int ms) override {
        sleptMs += ms;
        if (onSleep) onSleep(*this);
    }
};

// ---- Step texts ----

TEST(DecryptSteps, LabelsProgressTextsAndClamping) {
    // Step numbers outside 0 to 5 give empty texts and clamp to the nearest end: -3 becomes 0 and
    // 6 becomes 5. Each progress text is its label plus "...".
    struct Case {
        int step;
        const char* label;
        const char* progress;
        int clamped;
    };
    const Case cases[] = {
        {-3, "", "", 0},
        {0, "Unlocking wallet", "Unlocking wallet...", 0},
        {1, "Exporting wallet keys", "Exporting wallet keys...", 1},
        {2, "Stopping daemon", "Stopping daemon...", 2},
        {3, "Backing up encrypted wallet", "Backing up encrypted wallet...", 3},
        {4, "Restarting daemon", "Restarting daemon...", 4},
        {5, "Importing wallet keys", "Importing wallet keys...", 5},
        {6, "", "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_STREQ(decryptStepLabel(c.step), c.label);
        EXPECT_STREQ(decryptStepProgressText(c.step), c.progress);
        EXPECT_EQ(clampDecryptStep(c.step), c.clamped);
    }
    // With 3 as the first argument, step 2 is done and step 3 is not. Step 0 is not done against
    // 0.
    EXPECT_TRUE(isDecryptStepDone(3, 2));
    EXPECT_FALSE(isDecryptStepDone(3, 3));
    EXPECT_FALSE(isDecryptStepDone(0, 0));
}

// ---- Workflow state ----

TEST(DecryptState, ARunMovesThroughTheStatesTheDialogShows) {
    using S = DecryptWorkflowState;
    // Each row runs an operation and then checks the whole state the dialog reads.
    struct Case {
        const char* what;
        std::function<void(WalletSecurityController&)> op;
        int status, step;
        const char* message;
        bool active, rescanning;
        std::int64_t stepStartedAt, startedAt;
    };
    // Rows run in order on one controller, so each sees the state left by the row before.
    // beginDecrypt sets both timestamps, while setDecryptStep moves only stepStartedAt. Marking a
    // rescan clears active but keeps the step and message. Going back to the prompt keeps the
    // timestamps.
    const std::vector<Case> cases = {
        {"begin", [](auto& c) { c.beginDecrypt(100); }, S::kRunning, 0, "Unlocking wallet...", true, false, 100, 100},
        {"wrong passphrase", [](auto& c) { c.returnDecryptToPrompt("Incorrect passphrase"); }, S::kPrompt, 0,
         "Incorrect passphrase", false, false, 100, 100},
        {"begin again", [](auto& c) { c.beginDecrypt(200); }, S::kRunning, 0, "Unlocking wallet...", true, false, 200,
         200},
        {"export", [](auto& c) { c.setDecryptStep(DecryptStep::ExportKeys, "Exporting wallet keys...", 250); },
         S::kRunning, 1, "Exporting wallet keys...", true, false, 250, 200},
        {"restart", [](auto& c) { c.setDecryptStep(DecryptStep::RestartDaemon, "Restarting daemon...", 300); },
         S::kRunning, 4, "Restarting daemon...", true, false, 300, 200},
        {"import starts", [](auto& c) { c.markImportRescanning(); }, S::kRunning, 4, "Restarting daemon...", false,
         true, 300, 200},
        {"import ends", [](auto& c) { c.clearImportRescanning(); }, S::kRunning, 4, "Restarting daemon...", false,
         false, 300, 200},
        {"backup fails", [](auto& c) {
             // The step is set before failing, so the failed state still reports step 3 and its
             // start time 400.
             c.setDecryptStep(DecryptStep::BackupWallet, "Backing up encrypted wallet...", 400);
             // Failing clears active and replaces the message with the failure text.
             c.failDecrypt("Failed to rename wallet.dat: File exists");
         },
         S::kFailed, 3, "Failed to rename wallet.dat: File exists", false, false, 400, 200},
        {"try again", [](auto& c) { c.resetDecryptState(); }, S::kPrompt, 0, "", false, false, 0, 0},
    };
    // One controller for all rows, unlike most tables here.
    WalletSecurityController controller;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.op(controller);
        const DecryptWorkflowState& s = controller.decryptState();
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.step, c.step);
        EXPECT_EQ(s.message, c.message);
        EXPECT_EQ(s.active, c.active);
        EXPECT_EQ(s.rescanning, c.rescanning);
        EXPECT_EQ(s.stepStartedAt, c.stepStartedAt);
        EXPECT_EQ(s.startedAt, c.startedAt);
    }
}

// ---- Names and paths ----

class UtcZone : public ::testing::Test {
protected:
    // Forces UTC so the date-time stamp in backup names is the same on any machine. tzset makes
    // the C library reread TZ.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // Puts back the earlier TZ, or removes it if there was none, and rereads it.
    void TearDown() override {
        if (hadTz_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool hadTz_ = false;
};

using DecryptPathsTest = UtcZone;

// Paths are the data directory joined by plain concatenation. An empty wallet name falls back to
// wallet.dat. The export name depends only on the time. A taken backup name switches to one
// stamped with the UTC date and time of that same second.
TEST_F(DecryptPathsTest, NamesFollowTheActiveWalletAndNeverReplaceABackup) {
    struct Case {
        const char* wallet;
        bool backupTaken;
        const char* walletPath;
        const char* backupPath;
    };
    const Case cases[] = {
        {"wallet.dat", false, "/n/wallet.dat", "/n/wallet.dat.encrypted.bak"},
        {"", false, "/n/wallet.dat", "/n/wallet.dat.encrypted.bak"},
        {"wallet2.dat", false, "/n/wallet2.dat", "/n/wallet2.dat.encrypted.bak"},
        // 1700000000 s is 2023-11-14 22:13:20 UTC.
        {"wallet.dat", true, "/n/wallet.dat", "/n/wallet.dat.encrypted-20231114-221320.bak"},
        {"wallet2.dat", true, "/n/wallet2.dat", "/n/wallet2.dat.encrypted-20231114-221320.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wallet) + (c.backupTaken ? " taken" : ""));
        const DecryptPaths p = makeDecryptPaths("/n/", 1700000000ULL, c.wallet, c.backupTaken);
        EXPECT_EQ(p.dataDir, "/n/");
        EXPECT_EQ(p.exportFileName, "corvadecryptexport1700000000");
        EXPECT_EQ(p.exportPath, "/n/corvadecryptexport1700000000");
        EXPECT_EQ(p.walletPath, c.walletPath);
        EXPECT_EQ(p.backupPath, c.backupPath);
    }
    EXPECT_EQ(makeDecryptExportFileName(0), "corvadecryptexport0");
    // The largest 64-bit value is written in full, digit for digit.
    EXPECT_EQ(makeDecryptExportFileName(18446744073709551615ULL), "corvadecryptexport18446744073709551615");
}

TEST(DecryptPaths, OnlyWalletIpLinksAreRefused) {
    // Only names that begin with wallet-ip- count as linked. The same text after a prefix does
    // not.
    EXPECT_TRUE(isLinkedWalletFile("wallet-ip-0a1b2c3d.dat"));
    EXPECT_FALSE(isLinkedWalletFile("wallet.dat"));
    EXPECT_FALSE(isLinkedWalletFile("wallet2.dat"));
    EXPECT_FALSE(isLinkedWalletFile("my-wallet-ip-0a1b2c3d.dat"));
}

// ---- Steps over fake gateways ----

TEST(DecryptExecutor, StepFailuresCarryTheirPrefixOrABareText) {
    // An empty gateway text gives each step's bare default. Otherwise most steps add ": " and the
    // gateway text, but unlock returns the gateway text alone.
    struct Case {
        std::string gatewayText;
        const char* unlock;
        const char* exportText;
        const char* backup;
        const char* import;
    };
    const Case cases[] = {
        {"", "Incorrect passphrase", "Export failed", "Failed to rename wallet.dat", "Key import failed"},
        {"boom", "boom", "Export failed: boom", "Failed to rename wallet.dat: boom", "Key import failed: boom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gatewayText);
        FakeRpc rpc;
        rpc.unlockOk = rpc.exportOk = false;
        rpc.failure = c.gatewayText;
        FakeFiles files;
        files.renameOk = false;
        files.failure = c.gatewayText;
        FakeImport import;
        import.ok = false;
        import.failure = c.gatewayText;

        StepResult r = Exec::unlock("pass", rpc, 600);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.unlock);
        // The export time 42 fixes the file name. The paths are still filled in on failure, so the
        // backup and import steps below can use them.
        const WalletSecurityExport e = Exec::exportKeys(rpc, files, 42, 300);
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.error, c.exportText);
        EXPECT_EQ(e.exportPath, "/node/corvadecryptexport42") << "paths come back on failure too";
        r = Exec::backupEncryptedWallet(files, e.paths());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.backup);
        r = Exec::importKeys(import, e.exportPath, 1200);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.import);
    }
}

TEST(DecryptExecutor, SuccessfulStepsHandThePathsOn) {
    FakeRpc rpc;
    // The stop RPC is made to fail; the stop step is still expected to succeed.
    rpc.stopOk = false;
    FakeFiles files;
    // An earlier backup under the plain name already exists, so the export must choose a stamped
    // backup name.
    files.existing = {"/node/wallet2.dat.encrypted.bak"};
    FakeImport import;

    EXPECT_TRUE(Exec::unlock("pass", rpc, 600).ok);
    const WalletSecurityExport e = Exec::exportKeys(rpc, files, 1700000000ULL, 300, "wallet2.dat");
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(rpc.exportedName, "corvadecryptexport1700000000");
    EXPECT_EQ(e.walletPath, "/node/wallet2.dat");
    EXPECT_NE(e.backupPath, "/node/wallet2.dat.encrypted.bak") << "the earlier backup stays";
    // rfind with position 0 is a starts-with test. This test runs without the UTC fixture, so only
    // the prefix before the local-time stamp is fixed.
    EXPECT_EQ(e.backupPath.rfind("/node/wallet2.dat.encrypted-", 0), 0u) << e.backupPath;

    const StepResult stopped = Exec::stopDaemonViaRpc(rpc);
    EXPECT_TRUE(stopped.ok) << "a failed stop is found out by the restart";
    EXPECT_EQ(rpc.stops, 1);

    EXPECT_TRUE(Exec::backupEncryptedWallet(files, e.paths()).ok);
    // The backup step renames to exactly the backup path the export step chose.
    EXPECT_EQ(files.renamed.backupPath, e.backupPath);
    EXPECT_TRUE(Exec::importKeys(import, e.exportPath, 1200).ok);
    EXPECT_EQ(import.path, "/node/corvadecryptexport1700000000");
}

// ---- Restart ----

TEST(DecryptRestart, PollsUntilTheNodeAnswers) {
    // Each row restarts with waits of 2000 and 1000 ms and limits {60, 3600}. The expected total
    // sleep is 2000 ms, plus 1000 ms more for a node this program starts, plus 1000 ms before each
    // poll. Trace: embedded, answering on poll 7, gives 2000+1000+7000 = 10000 ms. A node that
    // never answers stops after 60 polls.
    struct Case {
        bool embedded;
        int answersOn;
        bool ok;
        const char* error;
        std::vector<std::string> events;
        int pings;
    };
    const Case cases[] = {
        {true, 1, true, "", {"stop", "start"}, 1},
        {true, 7, true, "", {"stop", "start"}, 7},
        {true, 60, true, "", {"stop", "start"}, 60},
        {true, 0, false, "Daemon failed to restart", {"stop", "start"}, 60},
        // A node the wallet did not start is only waited for.
        {false, 3, true, "", {}, 3},
        {false, 0, false, "Daemon failed to restart", {}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.answersOn) + (c.embedded ? " embedded" : " outside"));
        FakeDaemon daemon;
        daemon.embedded = c.embedded;
        FakeRpc rpc;
        rpc.pingSucceedsOn = c.answersOn;
        // The last argument holds the poll limits: the first caps silent polls here, and the
        // second caps polls while warming.
        const StepResult r = Exec::restartDaemon(daemon, rpc, 2000, 1000, {60, 3600});
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(daemon.events, c.events);
        EXPECT_EQ(rpc.pings, c.pings);
        const int waits = 2000 + (c.embedded ? 1000 : 0);
        EXPECT_EQ(daemon.sleptMs, waits + 1000 * c.pings) << "a second before each poll";
    }
}

// Cancel and shutdown end the restart as a failure with no error text. No stop or start happens
// after the flag is seen.
TEST(DecryptRestart, CancelOrShutdownEndsWithoutATextAndStartsNothingMore) {
    struct Case {
        const char* what;
        std::function<void(FakeDaemon&, FakeRpc&)> arrange;
        std::vector<std::string> events;
        // An upper bound on total sleep. It shows the flag was noticed soon after it was set,
        // rather than after a full wait.
        int maxSleptMs;
    };
    const std::vector<Case> cases = {
        {"cancelled during the first wait",
         [](FakeDaemon& d, FakeRpc&) {
             d.onSleep = [](FakeDaemon& self) {
                 if (self.sleptMs >= 500) self.cancelled = true;
             };
         },
         {}, 500},
        {"shutting down between stop and start",
         [](FakeDaemon& d, FakeRpc&) { d.onStop = [](FakeDaemon& self) { self.shutting = true; }; }, {"stop"}, 2000},
        {"shutting down during the stop wait",
         [](FakeDaemon& d, FakeRpc&) {
             d.onSleep = [](FakeDaemon& self) {
                 if (self.sleptMs > 2000) self.shutting = true;
             };
         },
         {"stop"}, 2100},
        {"cancelled while polling, after a successful ping",
         [](FakeDaemon& d, FakeRpc& rpc) {
             rpc.pingSucceedsOn = 2;
             // Captures the fakes by reference. They live until the end of this loop iteration,
             // which covers the restartDaemon call.
             rpc.onPing = [&d, &rpc] {
                 if (rpc.pings == 2) d.cancelled = true;
             };
         },
         {"stop", "start"}, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDaemon daemon;
        FakeRpc rpc;
        c.arrange(daemon, rpc);
        const StepResult r = Exec::restartDaemon(daemon, rpc, 2000, 1000, {60, 3600});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(daemon.events, c.events);
        EXPECT_LE(daemon.sleptMs, c.maxSleptMs);
    }
}

// A warm-up answer shows the node alive: the silence count starts over and
// the wait follows the warm-up, up to its own limit.
TEST(DecryptRestart, WarmUpAnswersCountAsAlive) {
    // Limits {60, 3600} or {60, 50}. A warming answer restarts the silent count, and warming has
    // its own cap.
    struct Case {
        const char* name;
        int warmingFrom, warmingTo, readyOn;
        Exec::PollLimits limits;
        bool ok;
        const char* error;
        int pings;
    };
    // Row 1: only polls 1 and 2 are silent, then warming lasts until poll 100 answers. Row 2: 29
    // silent, then warming 30 to 40, then 60 silent from 41 to 100, which fails on poll 100. Row
    // 3: warming from poll 1 hits the warm-up limit of 50.
    const Case cases[] = {
        {"warming past the silence limit, then ready", 3, 99, 100, {60, 3600}, true, "", 100},
        {"silent, warming, silent again: the count starts over", 30, 40, 0, {60, 3600}, false,
         "Daemon failed to restart", 100},
        {"warming beyond its own limit", 1, 1000, 0, {60, 50}, false, "Daemon did not finish starting", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDaemon daemon;
        FakeRpc rpc;
        rpc.warmingFrom = c.warmingFrom;
        rpc.warmingTo = c.warmingTo;
        rpc.pingSucceedsOn = c.readyOn;
        const StepResult r = Exec::restartDaemon(daemon, rpc, 2000, 1000, c.limits);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(rpc.pings, c.pings);
    }
}

// Putting the encrypted wallet back: our node is stopped first, the files
// are restored, and the node is started on it again unless the program
// closes; a node we did not start is left alone while it answers.
TEST(DecryptRestore, StopsRestoresAndStartsAgain) {
    // Each row restores with limits {5, 10}. ok and error are checked separately: a silent node
    // after the start still gives ok true, but with a text.
    struct Case {
        const char* name;
        bool embedded;
        bool closing;
        bool nodeAnswers;  // after the start (or, for an outside node, before anything)
        bool restoreOk;
        bool ok;
        std::vector<std::string> events;
        bool restored;
        std::string error;
    };
    const Case cases[] = {
        {"a failed restart", true, false, true, true, true, {"stop", "restore", "start"}, true, ""},
        {"the program closes", true, true, true, true, true, {"stop", "restore"}, true, ""},
        {"the files cannot be moved", true, false, true, false, false, {"stop", "restore"}, true, "EBUSY"},
        {"the node stays silent after the start", true, false, false, true, true, {"stop", "restore", "start"}, true,
         "the node did not answer yet"},
        {"an outside node that answers is not touched", false, false, true, true, false, {}, false,
         "the node runs on the new wallet file and was not started by this program"},
        {"an outside node that is gone", false, false, false, true, true, {"restore"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDaemon daemon;
        daemon.embedded = c.embedded;
        // A shutdown flag set before the call stands for the program closing. The restore then
        // still happens, but no start follows.
        daemon.shutting = c.closing;
        FakeRpc rpc;
        // The node answers on the first ping or never.
        rpc.pingSucceedsOn = c.nodeAnswers ? 1 : 0;
        FakeFiles files;
        files.restoreOk = c.restoreOk;
        files.failure = "EBUSY";
        // Puts the restore into the daemon's event list, so the expected order reads stop,
        // restore, start.
        files.onRestore = [&] { daemon.events.push_back("restore"); };
        const DecryptPaths paths = makeDecryptPaths("/node/", 1700000000ULL);
        const StepResult r = Exec::restoreEncryptedWallet(daemon, files, rpc, paths, 1000, {5, 10});
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(daemon.events, c.events);
        // The restore counts as done only if restoreFile got this backup path. An untouched fake
        // still holds an empty one.
        EXPECT_EQ(files.restored.backupPath == paths.backupPath, c.restored);
    }
}

TEST(DecryptPaths, AFreshWalletIsSetAsideUnderAStampedName) {
    const DecryptPaths p = makeDecryptPaths("/node/", 1700000000ULL, "wallet2.dat");
    // The stamp comes from the same formatter the code uses, so this expectation holds in any time
    // zone.
    EXPECT_EQ(p.setAsidePath, "/node/wallet2.dat.fresh-" + formatDecryptBackupStamp(1700000000) + ".bak");
}

}  // namespace
}  // namespace quorvex::services
