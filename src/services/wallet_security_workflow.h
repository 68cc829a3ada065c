#pragma once
// The decrypt workflow's ways out to the node, the files and the node
// process. The workflow's steps reach the world only through these gateways,
// which the App implements with adapters built for one run.
#include <string>

namespace quorvex::services {

// Where one decrypt run keeps its files; every path is plain concatenation
// onto the node data folder, which ends with a separator.
struct DecryptPaths {
    std::string dataDir;
    std::string exportFileName;
    std::string exportPath;
    std::string walletPath;
    std::string backupPath;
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
        virtual bool ping(std::string& error) = 0;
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
};

}  // namespace quorvex::services
