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

constexpr StepTexts kStepTexts[] = {
    {"Unlocking wallet", "Unlocking wallet..."},
    {"Exporting wallet keys", "Exporting wallet keys..."},
    {"Stopping daemon", "Stopping daemon..."},
    {"Backing up encrypted wallet", "Backing up encrypted wallet..."},
    {"Restarting daemon", "Restarting daemon..."},
    {"Importing wallet keys", "Importing wallet keys..."},
};

constexpr int kLastStep = static_cast<int>(DecryptStep::ImportKeys);

bool knownStep(int step) { return step >= 0 && step <= kLastStep; }

std::string withPrefix(const char* prefix, const std::string& detail) {
    return detail.empty() ? std::string(prefix) : std::string(prefix) + ": " + detail;
}

bool stopRequested(WalletSecurityWorkflowExecutor::DaemonGateway& daemon) {
    return daemon.isCancelled() || daemon.isShuttingDown();
}

// Waits n ms in slices of at most 100, ending early once the run should stop.
void waitMs(WalletSecurityWorkflowExecutor::DaemonGateway& daemon, int n) {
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
    const std::string name = walletFile.empty() ? std::string(kDefaultWalletFile) : walletFile;
    DecryptPaths p;
    p.dataDir = dataDir;
    p.exportFileName = makeDecryptExportFileName(number);
    p.exportPath = dataDir + p.exportFileName;
    p.walletPath = dataDir + name;
    p.backupPath =
        dataDir + makeDecryptBackupFileName(name, backupTaken, formatDecryptBackupStamp(static_cast<std::int64_t>(number)));
    return p;
}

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
    DecryptPaths paths = makeDecryptPaths(dataDir, number, walletFile, false);
    if (files.pathExists(paths.backupPath)) paths = makeDecryptPaths(dataDir, number, walletFile, true);
    WalletSecurityExport out;
    out.dataDir = paths.dataDir;
    out.exportFileName = paths.exportFileName;
    out.exportPath = paths.exportPath;
    out.walletPath = paths.walletPath;
    out.backupPath = paths.backupPath;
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
                                                         int stopWaitMs, int maxPolls) {
    const StepResult cancelled{false, {}};
    waitMs(daemon, initialDelayMs);
    if (stopRequested(daemon)) return cancelled;
    if (daemon.usesEmbeddedDaemon()) {
        daemon.stopDaemon();
        if (stopRequested(daemon)) return cancelled;
        waitMs(daemon, stopWaitMs);
        if (stopRequested(daemon)) return cancelled;
        daemon.startDaemon();
    }
    bool answered = false;
    for (int poll = 0; poll < maxPolls && !answered; ++poll) {
        if (stopRequested(daemon)) break;
        daemon.sleepMs(1000);
        std::string error;
        answered = rpc.ping(error);
    }
    if (stopRequested(daemon)) return cancelled;
    if (answered) return {true, {}};
    return {false, "Daemon failed to restart"};
}

StepResult WalletSecurityWorkflowExecutor::importKeys(ImportGateway& import, const std::string& exportPath,
                                                      int timeoutSeconds) {
    StepResult r;
    std::string error;
    r.ok = import.importWallet(exportPath, timeoutSeconds, error);
    if (!r.ok) r.error = withPrefix("Key import failed", error);
    return r;
}

}  // namespace quorvex::services
