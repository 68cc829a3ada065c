/*
 * Runs the wallet-decrypt workflow: step texts for the dialog, the file names and paths a run
 * uses, and static executor steps that reach the node, the files and the node process only through
 * the gateway interfaces. The steps follow the DecryptStep order: unlock, export the keys into the
 * data folder, stop the node, rename the encrypted wallet to a backup name, restart the node and
 * wait for it, and import the keys. exportKeys returns the DecryptPaths that the backup and
 * restore steps take. restoreEncryptedWallet undoes the rename when the restart does not succeed.
 * Each step answers ok plus text, and a cancelled step answers a failure with no text.
 */
#include "services/wallet_security_workflow.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace quorvex::services {

namespace {

struct StepTexts {
    const char* label;
    const char* progress;
};

// Indexed by the DecryptStep value, so the rows must stay in the enum's order. kLastStep, not the
// table's size, bounds every lookup.
constexpr StepTexts kStepTexts[] = {
    {"Unlocking wallet", "Unlocking wallet..."},
    {"Exporting wallet keys", "Exporting wallet keys..."},
    {"Stopping daemon", "Stopping daemon..."},
    {"Backing up encrypted wallet", "Backing up encrypted wallet..."},
    {"Restarting daemon", "Restarting daemon..."},
    {"Importing wallet keys", "Importing wallet keys..."},
};

constexpr int kLastStep = static_cast<int>(DecryptStep::ImportKeys);

// For example, -1 and 6 are unknown, and the text lookups then return "".
bool knownStep(int step) { return step >= 0 && step <= kLastStep; }

// For example, ("Export failed", "") gives "Export failed", and ("Export failed", "timeout") gives
// "Export failed: timeout".
std::string withPrefix(const char* prefix, const std::string& detail) {
    return detail.empty() ? std::string(prefix) : std::string(prefix) + ": " + detail;
}

// A user's cancel and the program's shutdown end every stoppable wait in the same way.
bool stopRequested(WalletSecurityWorkflowExecutor::DaemonGateway& daemon) {
    return daemon.isCancelled() || daemon.isShuttingDown();
}

enum class NodeWait { Ready, StillWarming, Silent };

// Polls a second apart until the node is ready. A warm-up answer shows the
// node alive: the silence count starts over, and the wait follows the
// warm-up for up to warmupPolls answers. Ends early once the run should stop
// (when stoppable).
NodeWait waitForNode(WalletSecurityWorkflowExecutor::DaemonGateway& daemon, WalletSecurityWorkflowExecutor::RpcGateway& rpc,
                     WalletSecurityWorkflowExecutor::PollLimits limits, bool stoppable) {
    // Counts answers in a row with no reply at all; a warm-up answer sets it back to 0. With
    // silentPolls 60, ten silent polls, then one warm-up answer, then 60 more silent polls end the
    // wait.
    int silent = 0;
    // Counts warm-up answers over the whole wait and is never reset.
    int warming = 0;
    bool lastWarming = false;
    while (silent < limits.silentPolls && warming < limits.warmupPolls) {
        if (stoppable && stopRequested(daemon)) break;
        // The sleep comes before each ping, so a ready answer is seen one second into the wait at
        // the earliest.
        daemon.sleepMs(1000);
        std::string error;
        if (rpc.ping(error)) return NodeWait::Ready;
        lastWarming = rpc.lastPingWarmingUp();
        if (lastWarming) {
            ++warming;
            silent = 0;
        } else {
            ++silent;
        }
    }
    // Only the last failed poll decides the outcome. A wait stopped before its first poll reports
    // Silent, so callers check for a stop themselves.
    return lastWarming ? NodeWait::StillWarming : NodeWait::Silent;
}

// Waits n ms in slices of at most 100, ending early once the run should stop.
void waitMs(WalletSecurityWorkflowExecutor::DaemonGateway& daemon, int n) {
    // A zero or negative n returns at once. For example, 250 sleeps 100, 100, then 50, with a stop
    // check before each slice.
    while (n > 0) {
        if (stopRequested(daemon)) return;
        const int slice = std::min(n, 100);
        daemon.sleepMs(slice);
        n -= slice;
    }
}

}  // namespace

const char* decryptStepLabel(int step) { return knownStep(step) ? kStepTexts[step].label : ""; }

const char* decryptStepProgressText(int step) { return knownStep(step) ? kStepTexts[step].progress : ""; }

int clampDecryptStep(int step) { return std::clamp(step, 0, kLastStep); }

bool isDecryptStepDone(int current, int step) { return step < current; }

std::string makeDecryptExportFileName(unsigned long long number) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "corvadecryptexport%llu", number);
    return buffer;
}

std::string formatDecryptBackupStamp(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // If the local-time conversion fails, a fixed stamp keeps the file names in the same shape.
    if (!localtime_r(&t, &local)) return "00000000-000000";
    char buffer[32];
    std::strftime(buffer, sizeof(buffer), "%Y%m%d-%H%M%S", &local);
    return buffer;
}

std::string makeDecryptBackupFileName(const std::string& walletFile, bool plainNameTaken, const std::string& stamp) {
    const std::string name = walletFile.empty() ? std::string(kDefaultWalletFile) : walletFile;
    if (!plainNameTaken) return name + ".encrypted.bak";
    return name + ".encrypted-" + stamp + ".bak";
}

DecryptPaths makeDecryptPaths(const std::string& dataDir, unsigned long long number, const std::string& walletFile,
                              bool backupTaken) {
    // For example, dataDir "/d/" and an empty walletFile give walletPath "/d/wallet.dat" and
    // backupPath "/d/wallet.dat.encrypted.bak", or the stamped name when backupTaken is set.
    const std::string name = walletFile.empty() ? std::string(kDefaultWalletFile) : walletFile;
    DecryptPaths p;
    p.dataDir = dataDir;
    p.exportFileName = makeDecryptExportFileName(number);
    p.exportPath = dataDir + p.exportFileName;
    p.walletPath = dataDir + name;
    // number serves both as the export name's suffix and as the Unix seconds behind the stamp.
    const std::string stamp = formatDecryptBackupStamp(static_cast<std::int64_t>(number));
    p.backupPath = dataDir + makeDecryptBackupFileName(name, backupTaken, stamp);
    // The set-aside name always carries the stamp, whatever backupTaken is.
    p.setAsidePath = dataDir + name + ".fresh-" + stamp + ".bak";
    return p;
}

// rfind starting at 0 only matches the prefix at the start of the name.
bool isLinkedWalletFile(const std::string& walletFile) { return walletFile.rfind("wallet-ip-", 0) == 0; }

// ---- Executor ----

StepResult WalletSecurityWorkflowExecutor::unlock(const std::string& passphrase, RpcGateway& rpc,
                                                  int timeoutSeconds) {
    StepResult r;
    std::string error;
    r.ok = rpc.unlockWallet(passphrase, timeoutSeconds, error);
    if (!r.ok) r.error = error.empty() ? "Incorrect passphrase" : error;
    return r;
}

WalletSecurityExport WalletSecurityWorkflowExecutor::exportKeys(RpcGateway& rpc, FileGateway& files,
                                                                unsigned long long number, int timeoutSeconds,
                                                                const std::string& walletFile) {
    const std::string dataDir = files.dataDirectory();
    // The paths are worked out with the plain backup name first. If anything already sits there,
    // they are worked out again with the stamped name. This happens before the export, so the
    // paths come back even when the export fails.
    DecryptPaths paths = makeDecryptPaths(dataDir, number, walletFile, false);
    if (files.pathExists(paths.backupPath)) paths = makeDecryptPaths(dataDir, number, walletFile, true);
    WalletSecurityExport out;
    out.dataDir = paths.dataDir;
    out.exportFileName = paths.exportFileName;
    out.exportPath = paths.exportPath;
    out.walletPath = paths.walletPath;
    out.backupPath = paths.backupPath;
    out.setAsidePath = paths.setAsidePath;
    std::string error;
    out.ok = rpc.exportWallet(paths.exportFileName, timeoutSeconds, error);
    if (!out.ok) out.error = withPrefix("Export failed", error);
    return out;
}

StepResult WalletSecurityWorkflowExecutor::stopDaemonViaRpc(RpcGateway& rpc) {
    std::string ignored;
    (void)rpc.stopDaemon(ignored);
    return {true, {}};
}

StepResult WalletSecurityWorkflowExecutor::backupEncryptedWallet(FileGateway& files, const DecryptPaths& paths) {
    StepResult r;
    std::string error;
    r.ok = files.renameFile(paths, error);
    if (!r.ok) r.error = withPrefix("Failed to rename wallet.dat", error);
    return r;
}

StepResult WalletSecurityWorkflowExecutor::restartDaemon(DaemonGateway& daemon, RpcGateway& rpc, int initialDelayMs,
                                                         int stopWaitMs, PollLimits limits) {
    // ok false with empty text is how a cancel is told apart from a failure.
    const StepResult cancelled{false, {}};
    waitMs(daemon, initialDelayMs);
    if (stopRequested(daemon)) return cancelled;
    if (daemon.usesEmbeddedDaemon()) {
        daemon.stopDaemon();
        // A stop is checked after each blocking call, so a cancelled run never starts the node
        // again.
        if (stopRequested(daemon)) return cancelled;
        waitMs(daemon, stopWaitMs);
        if (stopRequested(daemon)) return cancelled;
        daemon.startDaemon();
    }
    const NodeWait wait = waitForNode(daemon, rpc, limits, true);
    // A stop during the wait outranks the wait's outcome, so a cancel never reads as "failed to
    // restart".
    if (stopRequested(daemon)) return cancelled;
    switch (wait) {
    case NodeWait::Ready: return {true, {}};
    case NodeWait::StillWarming: return {false, "Daemon did not finish starting"};
    case NodeWait::Silent: break;
    }
    return {false, "Daemon failed to restart"};
}

StepResult WalletSecurityWorkflowExecutor::restoreEncryptedWallet(DaemonGateway& daemon, FileGateway& files,
                                                                  RpcGateway& rpc, const DecryptPaths& paths,
                                                                  int stopWaitMs, PollLimits limits) {
    if (daemon.usesEmbeddedDaemon()) {
        // The files are put back whatever else happens, also while the
        // program closes: the waits here do not give way.
        daemon.stopDaemon();
        for (int left = stopWaitMs; left > 0; left -= 100) daemon.sleepMs(std::min(left, 100));
    } else {
        std::string ignored;
        // A node this program did not start that answers, even with a warm-up error, has the
        // wallet open, so the files are left alone.
        if (rpc.ping(ignored) || rpc.lastPingWarmingUp()) {
            return {false, "the node runs on the new wallet file and was not started by this program"};
        }
    }
    StepResult r;
    std::string error;
    r.ok = files.restoreFile(paths, error);
    if (!r.ok) {
        r.error = error.empty() ? std::string("the encrypted wallet could not be moved back") : error;
        return r;
    }
    // After the files are back, the node is not started while the program closes, and never for a
    // node this program did not start.
    if (stopRequested(daemon) || !daemon.usesEmbeddedDaemon()) return r;
    daemon.startDaemon();
    // This wait cannot be stopped, so it runs to its limits. The result keeps ok true even when a
    // note is added; a StillWarming outcome adds no note.
    if (waitForNode(daemon, rpc, limits, false) == NodeWait::Silent && !stopRequested(daemon)) {
        // The files are right; the connection logic keeps trying the node.
        r.error = "the node did not answer yet";
    }
    return r;
}

StepResult WalletSecurityWorkflowExecutor::importKeys(ImportGateway& import, const std::string& exportPath,
                                                      int timeoutSeconds) {
    StepResult r;
    std::string error;
    r.ok = import.importWallet(exportPath, timeoutSeconds, error);
    // Key-import errors carry the "Key import failed" prefix, with the gateway's text after it
    // when there is any.
    if (!r.ok) r.error = withPrefix("Key import failed", error);
    return r;
}

}  // namespace quorvex::services
