/*
 * Carries out the file side of a wallet restore or rebuild in the node data folder. Each task
 * picks a source file, checks it with the wallet probe and stops the node through FileOps.
 * swapWallet then sets the current wallet aside under a stamped name and installs the new file.
 * After an install the old database folder is renamed aside and the environment files are removed.
 * Every step reports through a TaskOutcome, and guarded turns any exception into its errorText so
 * a task never throws.
 */
#include "app/wallet_recovery_tasks.h"

#include "app/wallet_recovery_rules.h"
#include "util/logger.h"
#include "util/platform.h"
#include "wallet/wallet_file_probe.h"
#include "wallet/wallet_file_summary.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

namespace quorvex::wallet_recovery {

namespace {

namespace fs = std::filesystem;
namespace wr = wallet_recovery_rules;

// symlink_status does not follow links, so a dangling symlink still counts as present; a status
// error reads as absent.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    // Checked first because fs::rename may replace an existing target; a present target makes this
    // rename fail instead.
    if (present(to)) return false;
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

bool copyPrivate(const std::string& from, const std::string& to) {
    // The copy lands in "<to>.tmp" first, so the target name appears only when the copy is whole,
    // after the final rename.
    const std::string temp = to + ".tmp";
    std::error_code ec;
    // A temp file left over from an earlier try is cleared first; a failure to remove it is
    // ignored.
    fs::remove(temp, ec);
    ec.clear();
    if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(temp, ec);
        return false;
    }
    // Only owner read and write are kept on the copy; a failure to set them is cleared and does
    // not stop the copy.
    fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    ec.clear();
    fs::rename(temp, to, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// One level of the folder; a listing error ends the listing.
std::vector<wr::FolderEntry> listFolder(const fs::path& folder) {
    std::vector<wr::FolderEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // increment(ec) sets ec on a read error, which ends the loop and returns the entries listed so
    // far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        wr::FolderEntry e;
        e.name = it->path().filename().string();
        std::error_code sec;
        // is_regular_file here follows symlinks; an entry whose status can't be read counts as not
        // regular.
        e.regularFile = it->is_regular_file(sec) && !sec;
        if (e.regularFile) {
            const std::uintmax_t size = it->file_size(sec);
            // A size that can't be read is recorded as 0.
            e.size = sec ? 0 : static_cast<std::uint64_t>(size);
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

// After an install: the old database folder aside, the environment's region
// files gone. Best effort.
void clearDatabaseEnvironment(const fs::path& folder, const std::string& databaseAside, const FileOps& ops) {
    // The database folder goes through ops.rename, so it is never moved onto an earlier aside. The
    // result is ignored, and the removal below still runs.
    if (present(folder / "database")) (void)ops.rename((folder / "database").string(), (folder / databaseAside).string());
    for (const wr::FolderEntry& e : listFolder(folder)) {
        if (!wr::isDatabaseEnvironmentFile(e.name)) continue;
        std::error_code ec;
        // remove_all also clears an entry that is a folder; failures are ignored.
        fs::remove_all(folder / e.name, ec);
    }
}

void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// Strips only trailing CR and LF so the helper's output ends its log line cleanly; line breaks
// inside the text stay.
std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

template <typename Work>
TaskOutcome guarded(const char* what, Work&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        TaskOutcome outcome;
        // For example, what "Rebuild" and an exception text X give "Rebuild failed: X", while
        // errorKey stays empty.
        outcome.errorText = std::string(what) + " failed: " + e.what();
        return outcome;
    } catch (...) {
        TaskOutcome outcome;
        outcome.errorText = std::string(what) + " failed due to an unexpected error.";
        return outcome;
    }
}

}  // namespace

// The braces fill FileOps in member order: stopNode, rename, copy.
FileOps realFileOps(std::function<bool()> stopNode) { return {std::move(stopNode), renameNoReplace, copyPrivate}; }

Swap swapWallet(const std::string& walletPath, const std::string& aside, const std::function<bool()>& install,
                const FileOps& ops) {
    bool moved = false;
    // Without an existing wallet nothing is set aside and moved stays false, so a failed install
    // has nothing to put back.
    if (present(walletPath)) {
        if (!ops.rename(walletPath, aside)) return Swap::NotSetAside;
        moved = true;
    }
    if (install()) return Swap::Installed;
    // Putting the old wallet back uses the same no-replace rename, so a partial file left at
    // walletPath by the install makes the rollback fail, which is only logged. The result is
    // NotInstalled either way.
    if (moved && !ops.rename(aside, walletPath)) {
        QLOG("[App] Could not put the wallet back at %s; it is at %s\n", walletPath.c_str(), aside.c_str());
    }
    return Swap::NotInstalled;
}

TaskOutcome restoreFiles(const std::string& folderText, const std::string& wallet, const std::string& stamp,
                         const FileOps& ops) {
    return guarded("Restore", [&] {
        TaskOutcome outcome;
        const fs::path folder(folderText);
        // Which backup is chosen rests with pickNodeBackup; an empty folder or a failed listing
        // gives it no entries.
        const std::optional<std::string> backup = wr::pickNodeBackup(listFolder(folder));
        if (!backup) {
            outcome.errorKey = "wallet_restore_no_backup";
            return outcome;
        }
        outcome.source = *backup;
        const std::string backupPath = (folder / *backup).string();
        // The backup is probed before the node is stopped, so a bad backup leaves the running node
        // alone.
        if (!wallet::probeWalletFile(backupPath, wallet::kWalletProbeTaskCap).isBerkeleyDb) {
            outcome.errorKey = "wallet_restore_bad_backup";
            return outcome;
        }
        if (!ops.stopNode()) {
            outcome.errorKey = "wallet_restore_stop_failed";
            return outcome;
        }

        const std::string walletPath = (folder / wallet).string();
        const std::string aside = (folder / wr::salvagedName(wallet, stamp)).string();
        // Restore copies rather than renames, so the backup file stays in place for another try.
        switch (swapWallet(walletPath, aside, [&] { return ops.copy(backupPath, walletPath); }, ops)) {
        case Swap::NotSetAside: outcome.errorKey = "wallet_restore_move_failed"; return outcome;
        case Swap::NotInstalled: outcome.errorKey = "wallet_restore_copy_failed"; return outcome;
        case Swap::Installed: break;
        }
        // installed is set before the environment is cleared, so that best-effort step cannot turn
        // a finished swap into a failure.
        outcome.installed = true;
        clearDatabaseEnvironment(folder, wr::databaseBeforeRestoreName(stamp), ops);
        QLOG("[App] Restored %s from %s\n", wallet.c_str(), backup->c_str());
        return outcome;
    });
}

TaskOutcome rebuildFiles(const std::string& folderText, const std::string& wallet, const std::string& tool,
                         const std::string& stamp, const FileOps& ops) {
    return guarded("Rebuild", [&] {
        TaskOutcome outcome;
        const fs::path folder(folderText);
        const std::optional<std::string> source =
            wr::pickRebuildSource(listFolder(folder), wallet, [&](const std::string& name) {
                return wallet::probeWalletFile((folder / name).string(), wallet::kWalletProbeTaskCap).isBerkeleyDb;
            });
        if (!source) {
            outcome.errorKey = "wallet_rebuild_no_source";
            return outcome;
        }
        outcome.source = *source;
        if (!ops.stopNode()) {
            outcome.errorKey = "wallet_restore_stop_failed";
            return outcome;
        }

        // The tool refuses an output that exists.
        const fs::path output = folder / wr::rebuiltOutputName(stamp);
        {
            std::error_code ec;
            // symlink_status is used, so only a plain file is removed here; a link at this name is
            // left in place.
            if (fs::is_regular_file(fs::symlink_status(output, ec))) removeQuietly(output);
        }
        int rc = -1;
        // Program, source and output as three arguments: no shell ever sees them.
        // A large wallet takes minutes; a tool that hangs is ended at the limit.
        constexpr util::CommandLimits kRebuildLimits{30 * 60 * 1000, 1024 * 1024};
        const std::string out = util::Platform::runCommand({tool, (folder / *source).string(), output.string()},
                                                           false, &rc, kRebuildLimits);
        // rc keeps -1 when runCommand does not set it.
        outcome.toolExitCode = rc;
        QLOG("[App] wallet-rebuild helper rc=%d out=%s\n", rc, oneLine(out).c_str());

        const wallet::WalletFileSummary summary = wallet::summarizeWalletFile(output.string(), wallet::kWalletSummaryCap);
        // The output is summarized and judged whatever rc is; when the check fails the output is
        // removed so no half-built file is left behind.
        if (!wr::rebuildOutputUsable(rc, summary.ok, summary.transparentKeys, summary.shieldedKeys)) {
            removeQuietly(output);
            outcome.errorKey = "wallet_rebuild_failed";
            return outcome;
        }

        const std::string walletPath = (folder / wallet).string();
        const std::string aside = (folder / wr::replacedByRebuildName(wallet, stamp)).string();
        // Rebuild installs by renaming the output, so after a success there is no output file left
        // to delete.
        switch (swapWallet(walletPath, aside, [&] { return ops.rename(output.string(), walletPath); }, ops)) {
        case Swap::NotSetAside:
            removeQuietly(output);
            outcome.errorKey = "wallet_restore_move_failed";
            return outcome;
        case Swap::NotInstalled:
            // When the install rename fails the output is still at its stamped name, and it is
            // removed here.
            removeQuietly(output);
            outcome.errorKey = "wallet_rebuild_install_failed";
            return outcome;
        case Swap::Installed: break;
        }
        outcome.installed = true;
        clearDatabaseEnvironment(folder, wr::databaseBeforeRebuildName(stamp), ops);
        QLOG("[App] Rebuilt %s from %s\n", wallet.c_str(), source->c_str());
        return outcome;
    });
}

}  // namespace quorvex::wallet_recovery
