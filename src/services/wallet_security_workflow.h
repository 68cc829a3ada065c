#pragma once
// The decrypt workflow's ways out to the node, the files and the node
// process. The workflow's steps reach the world only through these gateways,
// which the App implements with adapters built for one run.
#include <cstdint>
#include <string>

namespace quorvex::services {

// The steps of one decrypt run, as stored in the workflow state.
enum class DecryptStep : int {
    Unlock = 0,
    ExportKeys = 1,
    StopDaemon = 2,
    BackupWallet = 3,
    RestartDaemon = 4,
    ImportKeys = 5,
};

// "Unlocking wallet" and "Unlocking wallet..."; empty for unknown values.
const char* decryptStepLabel(int step);
const char* decryptStepProgressText(int step);
int clampDecryptStep(int step);
bool isDecryptStepDone(int current, int step);

// The dialog's view of a run. Main thread only.
struct DecryptWorkflowState {
    static constexpr int kPrompt = 0;
    static constexpr int kRunning = 1;
    static constexpr int kFailed = 3;

    std::int32_t status = kPrompt;
    std::int32_t step = 0;
    std::string message;
    bool active = false;      // a step is in flight
    bool rescanning = false;  // the key import runs
    std::int64_t stepStartedAt = 0;  // steady-clock nanoseconds
    std::int64_t startedAt = 0;
};

// Where one decrypt run keeps its files; every path is plain concatenation
// onto the node data folder, which ends with a separator.
struct DecryptPaths {
    std::string dataDir;
    std::string exportFileName;
    std::string exportPath;
    std::string walletPath;
    std::string backupPath;
    // Where a wallet file the node made in the meantime goes when the
    // encrypted one is put back: "<wallet>.fresh-<stamp>.bak".
    std::string setAsidePath;
};

inline constexpr const char* kDecryptExportPrefix = "corvadecryptexport";
inline constexpr const char* kDefaultWalletFile = "wallet.dat";

// "corvadecryptexport" + number.
std::string makeDecryptExportFileName(unsigned long long number);
// The local time of seconds as "%Y%m%d-%H%M%S".
std::string formatDecryptBackupStamp(std::int64_t seconds);
// "<wallet>.encrypted.bak"; when that name is taken, "<wallet>.encrypted-<stamp>.bak",
// so an earlier backup, perhaps the only copy of the keys, is never replaced.
std::string makeDecryptBackupFileName(const std::string& walletFile, bool plainNameTaken, const std::string& stamp);
// The paths of a run on the active wallet file (empty: "wallet.dat").
DecryptPaths makeDecryptPaths(const std::string& dataDir, unsigned long long number,
                              const std::string& walletFile = kDefaultWalletFile, bool backupTaken = false);
// A "wallet-ip-" link to an outside file cannot be decrypted here: moving the
// link leaves the outside file encrypted and the node falls back to wallet.dat.
bool isLinkedWalletFile(const std::string& walletFile);

struct StepResult {
    bool ok = false;
    std::string error;  // empty on success; also empty for a cancelled step
};

struct WalletSecurityExport {
    bool ok = false;
    std::string error;
    std::string dataDir;
    std::string exportFileName;
    std::string exportPath;
    std::string walletPath;
    std::string backupPath;
    std::string setAsidePath;

    DecryptPaths paths() const {
        return {dataDir, exportFileName, exportPath, walletPath, backupPath, setAsidePath};
    }
};

class WalletSecurityWorkflowExecutor {
public:
    // Implementations fill error on failure and leave it alone on success.
    class RpcGateway {
    public:
        virtual ~RpcGateway() = default;
        virtual bool unlockWallet(const std::string& passphrase, int timeoutSeconds, std::string& error) = 0;
        virtual bool exportWallet(const std::string& fileName, int timeoutSeconds, std::string& error) = 0;
        virtual bool stopDaemon(std::string& error) = 0;
        // True when the node answers and is ready.
        virtual bool ping(std::string& error) = 0;
        // The last failed ping was answered with the node's warm-up error:
        // the node is alive and still starting.
        virtual bool lastPingWarmingUp() const { return false; }
    };

    class ImportGateway {
    public:
        virtual ~ImportGateway() = default;
        virtual bool importWallet(const std::string& path, int timeoutSeconds, std::string& error) = 0;
    };

    class FileGateway {
    public:
        virtual ~FileGateway() = default;
        // The node data folder, ending with a separator.
        virtual std::string dataDirectory() = 0;
        // Moves the wallet file to the backup name.
        virtual bool renameFile(const DecryptPaths& paths, std::string& error) = 0;
        // Puts the backup back under the wallet's name; a wallet file found
        // there goes to the set-aside name first. Nothing is deleted.
        virtual bool restoreFile(const DecryptPaths& paths, std::string& error) = 0;
        // Anything (a file, a link, a folder) at path.
        virtual bool pathExists(const std::string& path) = 0;
    };

    class DaemonGateway {
    public:
        virtual ~DaemonGateway() = default;
        virtual bool usesEmbeddedDaemon() = 0;
        virtual void stopDaemon() = 0;
        virtual void startDaemon() = 0;
        virtual bool isCancelled() = 0;
        virtual bool isShuttingDown() = 0;
        virtual void sleepMs(int milliseconds) = 0;
    };

    // The gateway's unlockWallet; "Incorrect passphrase" when it gives no text.
    static StepResult unlock(const std::string& passphrase, RpcGateway& rpc, int timeoutSeconds);
    // Exports into the node data folder under a name made from number; the
    // paths come back in both outcomes. The backup name skips a taken one.
    static WalletSecurityExport exportKeys(RpcGateway& rpc, FileGateway& files, unsigned long long number,
                                           int timeoutSeconds, const std::string& walletFile = kDefaultWalletFile);
    // Sends "stop"; always ok, the restart step finds out whether it worked.
    static StepResult stopDaemonViaRpc(RpcGateway& rpc);
    static StepResult backupEncryptedWallet(FileGateway& files, const DecryptPaths& paths);
    // How long the node may take to come back: polls a second apart, at most
    // silentPolls in a row without any answer, and at most warmupPolls
    // answered with the warm-up error (a warming node is alive).
    struct PollLimits {
        int silentPolls = 60;
        int warmupPolls = 3600;
    };
    // Restarts our node (a node we did not start is only waited for) and polls
    // until it is ready. Cancelled or shutting down: a failure without text.
    static StepResult restartDaemon(DaemonGateway& daemon, RpcGateway& rpc, int initialDelayMs, int stopWaitMs,
                                    PollLimits limits);
    // After a failed or interrupted restart, before any key was imported:
    // stops our node, puts the encrypted wallet back under its name, and
    // unless the program closes, starts the node on it and waits for it. A
    // node we did not start is only touched while it does not answer.
    static StepResult restoreEncryptedWallet(DaemonGateway& daemon, FileGateway& files, RpcGateway& rpc,
                                             const DecryptPaths& paths, int stopWaitMs, PollLimits limits);
    static StepResult importKeys(ImportGateway& import, const std::string& exportPath, int timeoutSeconds);
};

}  // namespace quorvex::services
