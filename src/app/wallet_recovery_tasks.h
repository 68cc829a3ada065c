#pragma once
// The file work of the wallet restore and rebuild, on their task threads:
// pick the file, stop the node, set the old files aside under stamped names,
// install the new wallet and clear the database environment. The node
// start afterwards and the hand-off to the main thread are the App's.
// Wallet files are read only through the wallet-file reader and probe.
#include <functional>
#include <string>

namespace quorvex::wallet_recovery {

// What the file work does beyond reading; tests replace parts of it.
struct FileOps {
    // Stops the node; false when it is still there.
    std::function<bool()> stopNode;
    // Renames a file or folder; never over an existing entry, so nothing set
    // aside earlier is lost.
    std::function<bool(const std::string& from, const std::string& to)> rename;
    // Copies a file through a temporary file beside the target (0600).
    std::function<bool(const std::string& from, const std::string& to)> copy;
};
// The real rename and copy around stopNode.
FileOps realFileOps(std::function<bool()> stopNode);

enum class Swap { Installed, NotSetAside, NotInstalled };
// Sets the wallet at walletPath aside (when there is one) and installs the
// new one; when install fails the old wallet goes back where it was.
Swap swapWallet(const std::string& walletPath, const std::string& aside, const std::function<bool()>& install,
                const FileOps& ops);

struct TaskOutcome {
    std::string errorKey;   // translation key of the failure, or empty
    std::string errorText;  // an exception's whole text, or empty
    bool installed = false; // the wallet files were swapped
    std::string source;     // bare name of the backup restored or the file rebuilt
    int toolExitCode = -1;  // the rebuild tool's exit code (-1: not run or not started)

    bool failed() const { return !errorKey.empty() || !errorText.empty(); }
};

// folder: the node data folder; wallet: the active wallet's bare name;
// stamp: the local time that names what is set aside.
TaskOutcome restoreFiles(const std::string& folder, const std::string& wallet, const std::string& stamp,
                         const FileOps& ops);
// tool: the rebuild tool's path.
TaskOutcome rebuildFiles(const std::string& folder, const std::string& wallet, const std::string& tool,
                         const std::string& stamp, const FileOps& ops);

}  // namespace quorvex::wallet_recovery
