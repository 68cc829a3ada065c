#pragma once
// The adoption of a new seed wallet, on its task thread: stop the node, set
// the old wallet file aside, copy the new one in under the active name, and
// start the node again with a rescan. The hand-off to the main thread is the
// App's.
#include "app/wallet_recovery_tasks.h"

#include <functional>
#include <string>

namespace quorvex::seed_migration {

struct AdoptOps {
    wallet_recovery::FileOps files;      // stopNode, rename, copy
    std::function<void()> armRescan;     // the next start rescans
    std::function<bool()> shuttingDown;  // no node start then
    std::function<bool()> startNode;     // as our own node; false when it did not start
};
// The real file work around the App's node hooks.
AdoptOps realAdoptOps(std::function<bool()> stopNode, std::function<void()> armRescan,
                      std::function<bool()> shuttingDown, std::function<bool()> startNode);

struct AdoptOutcome {
    bool ok = false;      // the new wallet is in place
    std::string message;  // the error, or a warning after a good swap, or empty
};

// folder: the node data folder; wallet: the active wallet's bare name;
// tempDir: the isolated node's folder (its wallet in QUORVEX/wallet.dat);
// stamp: the local time that names the old wallet's backup.
AdoptOutcome adoptSeedWallet(const std::string& folder, const std::string& wallet, const std::string& tempDir,
                             const std::string& stamp, const AdoptOps& ops);

}  // namespace quorvex::seed_migration
