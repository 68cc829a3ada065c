/*
 * Adopts a new seed wallet on its task thread. swapInNewWallet stops the node, checks the isolated
 * node's wallet file, has wallet_recovery::swapWallet set the active file aside under a stamped
 * name and copy the new one in, then arms a rescan. adoptSeedWallet turns any error or exception
 * into the outcome's message and then restarts the node on whichever wallet is in place, unless
 * the App is shutting down. realAdoptOps binds the real file operations to the App's node hooks.
 */
#include "app/seed_migration_tasks.h"

#include "app/seed_migration_rules.h"
#include "util/logger.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

namespace quorvex::seed_migration {

namespace {

namespace fs = std::filesystem;
namespace rules = seed_migration_rules;

// The error_code overload reports a missing or unreadable path as false instead of throwing.
bool regularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Steps 1 to 5; returns the error, empty when the new wallet is in place.
std::string swapInNewWallet(const std::string& folder, const std::string& wallet, const std::string& tempDir,
                            const std::string& stamp, const AdoptOps& ops) {
    // A failed stop returns before any file is touched, so the active wallet is as it was.
    if (!ops.files.stopNode()) return rules::kStopTimeout;
    const std::string current = (fs::path(folder) / wallet).string();
    const std::string fresh = (fs::path(tempDir) / "QUORVEX" / "wallet.dat").string();
    // An empty tempDir would turn fresh into the relative path QUORVEX/wallet.dat, so it is
    // refused outright.
    if (tempDir.empty() || !regularFile(fresh)) return rules::kNewFileMissing;
    const std::string aside = (fs::path(folder) / rules::legacyBackupName(wallet, stamp)).string();
    // NotSetAside means the old file was never moved; NotInstalled pairs with the message that the
    // original was restored.
    switch (wallet_recovery::swapWallet(current, aside, [&] { return ops.files.copy(fresh, current); }, ops.files)) {
    case wallet_recovery::Swap::NotSetAside: return rules::kBackupFailed;
    case wallet_recovery::Swap::NotInstalled: return rules::kInstallFailed;
    case wallet_recovery::Swap::Installed: break;
    }
    // The rescan is armed only on the Installed path, and before adoptSeedWallet calls startNode.
    if (ops.armRescan) ops.armRescan();
    QLOG("[App] Seed wallet installed as %s\n", wallet.c_str());
    return {};
}

}  // namespace

AdoptOps realAdoptOps(std::function<bool()> stopNode, std::function<void()> armRescan,
                      std::function<bool()> shuttingDown, std::function<bool()> startNode) {
    return {wallet_recovery::realFileOps(std::move(stopNode)), std::move(armRescan), std::move(shuttingDown),
            std::move(startNode)};
}

AdoptOutcome adoptSeedWallet(const std::string& folder, const std::string& wallet, const std::string& tempDir,
                             const std::string& stamp, const AdoptOps& ops) {
    std::string error;
    try {
        error = swapInNewWallet(folder, wallet, tempDir, stamp, ops);
    } catch (const std::exception& e) {
        // Exceptions from the filesystem or the ops become a failure message instead of escaping
        // the task thread.
        error = std::string(rules::kFailedPrefix) + e.what();
    } catch (...) {
        error = rules::kFailedUnexpected;
    }
    AdoptOutcome outcome;
    outcome.ok = error.empty();
    outcome.message = error;
    // The node comes back either way: on the new wallet, or on the old one.
    if (!(ops.shuttingDown && ops.shuttingDown())) {
        // A missing shuttingDown hook counts as not shutting down, and a missing startNode hook as
        // not started. A failed restart after a good swap keeps ok true but sets kNoRestart; after
        // a failed swap the swap's error stays as the message.
        const bool started = ops.startNode && ops.startNode();
        if (outcome.ok && !started) outcome.message = rules::kNoRestart;
    }
    QLOG("[App] Seed wallet adoption %s%s%s\n", outcome.ok ? "succeeded" : "failed",
         outcome.message.empty() ? "" : ": ", outcome.message.c_str());
    return outcome;
}

}  // namespace quorvex::seed_migration
