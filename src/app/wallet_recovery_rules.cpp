/*
 * Turns listings of the node data folder and snapshots of App flags into recovery decisions. It
 * chooses which backup or file a restore or rebuild uses, builds the names files are set aside
 * under, and picks the rebuild tool. It also maps a finished result onto the dialog and a toast.
 * The checks run in two stages: siblingCheck decides on the main thread whether to scan,
 * classifySiblings sorts the scan's summaries, and emptyWarning judges those findings again
 * against the App's state at that moment.
 */
#include "app/wallet_recovery_rules.h"

#include "wallet/wallet_file_names.h"

namespace quorvex::wallet_recovery_rules {

namespace {

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::optional<std::string> pickNodeBackup(const std::vector<FolderEntry>& entries) {
    const FolderEntry* best = nullptr;
    std::int64_t bestNumber = -1;
    for (const FolderEntry& e : entries) {
        const std::int64_t number = wallet::parseWalletBackupTimestamp(e.name);
        // A negative number marks a name that is not a node backup.
        if (number < 0) continue;
        // Size decides first and the backup number only breaks ties. For example, 10 MB numbered 5
        // beats 8 MB numbered 9, and on equal sizes number 9 beats 5.
        if (!best || e.size > best->size || (e.size == best->size && number > bestNumber)) {
            best = &e;
            bestNumber = number;
        }
    }
    if (!best) return std::nullopt;
    return best->name;
}

std::optional<std::string> pickRebuildSource(const std::vector<FolderEntry>& entries, const std::string& wallet,
                                             const std::function<bool(const std::string& name)>& isDatabaseFile) {
    std::optional<std::string> best;
    std::uint64_t bestSize = 0;
    for (const FolderEntry& e : entries) {
        // Only the active wallet or a node backup can be a candidate.
        if (e.name != wallet && wallet::parseWalletBackupTimestamp(e.name) < 0) continue;
        if (!e.regularFile) continue;
        // A later file of the same size never replaces the chosen one, so the first of equal sizes
        // wins.
        if (best && e.size <= bestSize) continue;
        // The probe runs last, so it is only asked about a file that would become the new best.
        if (!isDatabaseFile(e.name)) continue;
        best = e.name;
        bestSize = e.size;
    }
    return best;
}

std::string stampText(std::time_t t) {
    std::tm local{};
    // Returns empty when the conversion to local time fails.
    if (!localtime_r(&t, &local)) return {};
    char text[32];
    // strftime returns 0 when the text does not fit, which also yields an empty string.
    const std::size_t n = std::strftime(text, sizeof(text), "%Y%m%d-%H%M%S", &local);
    return std::string(text, n);
}

std::string salvagedName(const std::string& wallet, const std::string& stamp) {
    return wallet + ".salvaged-" + stamp + ".dat";
}

std::string databaseBeforeRestoreName(const std::string& stamp) { return "database.pre-restore-" + stamp + ".bak"; }

std::string rebuiltOutputName(const std::string& stamp) { return "wallet.rebuilt-" + stamp + ".tmp"; }

std::string replacedByRebuildName(const std::string& wallet, const std::string& stamp) {
    return wallet + ".prerebuild-" + stamp + ".dat";
}

std::string databaseBeforeRebuildName(const std::string& stamp) { return "database.prerebuild-" + stamp + ".bak"; }

bool isDatabaseEnvironmentFile(std::string_view name) { return name.starts_with("__db."); }

std::string activeWalletName(bool haveSettings, const std::string& setting) {
    if (!haveSettings || setting.empty()) return "wallet.dat";
    return setting;
}

bool rebuildOutputUsable(int exitCode, bool summaryOk, std::uint32_t transparentKeys, std::uint32_t shieldedKeys) {
    return exitCode == 0 && summaryOk &&
           static_cast<std::uint64_t>(transparentKeys) + static_cast<std::uint64_t>(shieldedKeys) >= 1;
}

std::string pickRebuildHelper(const HelperPlaces& places, const std::string& toolName,
                              const std::function<bool(const std::string& path)>& exists,
                              const std::function<std::string()>& carriedToolPath) {
    // The working folder is never searched: whoever controls it would choose
    // what runs.
    if (!places.programDir.empty() && places.programDir != ".") {
        const std::string beside = places.programDir + "/" + toolName;
        if (exists(beside)) return beside;
    }
    // A file in the core-files folder may be stale or replaced; a carried
    // copy is written out and checked instead.
    if (!places.carried && !places.coreDir.empty()) {
        const std::string core = places.coreDir + "/" + toolName;
        if (exists(core)) return core;
    }
    // An empty callback means no carried copy, so the result is an empty path.
    return carriedToolPath ? carriedToolPath() : std::string();
}

RecoveryResult recoveryResult(const std::string& error, const std::string& warning, const std::string& okText) {
    if (!error.empty()) return {ResultKind::Error, error};
    if (!warning.empty()) return {ResultKind::Warning, warning};
    return {ResultKind::Ok, okText};
}

DialogUpdate dialogAfterResult(bool dialogOpen, int dialogState, ResultKind kind) {
    DialogUpdate u;
    // In any other state the dialog is left as it stands, with apply false.
    if (!dialogOpen || dialogState != kDialogWorking) return u;
    u.apply = true;
    // The outcome is the ResultKind's number: 0 Ok, 1 Warning, 2 Error.
    u.outcome = static_cast<int>(kind);
    u.state = kind == ResultKind::Error ? kDialogFailed : kDialogDone;
    u.finishingRepair = kind == ResultKind::Ok;
    return u;
}

ResultToast resultToast(const RecoveryResult& result, const std::string& okFallback) {
    switch (result.kind) {
    case ResultKind::Error: return {ToastKind::Error, kErrorResultSeconds, result.text};
    case ResultKind::Warning: return {ToastKind::Warning, kWarningResultSeconds, result.text};
    case ResultKind::Ok: break;
    }
    // An Ok result with empty text shows the fallback text.
    return {ToastKind::Success, kOkResultSeconds, result.text.empty() ? okFallback : result.text};
}

bool nodeSettled(const WalletCheckFacts& f) {
    // A sweep, a lite wallet or missing settings rule the check out before any node fact is looked
    // at.
    if (f.sweepRunning || f.liteWallet || !f.haveSettings) return false;
    if (!f.connected || !f.encryptionStateKnown || f.warmingUp || f.nodeStarting) return false;
    if (!f.hasPeers || f.syncing) return false;
    // Allows the node to trail the headers by up to two blocks. With 1000 headers, 998 blocks is
    // settled and 997 is not, and zero blocks never is.
    return f.blocks >= 1 && f.blocks >= f.headers - 2;
}

bool largeWalletCheckDue(const WalletCheckFacts& f, bool alreadyChecked) { return !alreadyChecked && nodeSettled(f); }

LargeWalletStep largeWalletStep(std::uint64_t fileBytes, bool warned) {
    LargeWalletStep step;
    // A file of exactly kLargeWalletBytes counts as small and clears the warned flag.
    if (fileBytes > kLargeWalletBytes) {
        // Once warned, a large file shows no toast again until it shrinks back and clears the
        // flag.
        step.showToast = !warned;
    } else {
        step.clearWarned = warned;
    }
    return step;
}

SiblingCheck siblingCheck(const SiblingCheckFacts& f) {
    if (f.checkDone || f.scanRunning || f.warningShown) return SiblingCheck::Skip;
    if (f.recoveryNoticePending || f.recoveryDialogOpen) return SiblingCheck::Skip;
    if (!nodeSettled(f.node)) return SiblingCheck::Skip;
    if (!f.balancesFetched || !f.addressesFetched || f.hasAddresses) return SiblingCheck::Skip;
    // Any balance, confirmed or not, means the wallet is not empty and no scan runs.
    if (f.totalBalance > 0.0 || f.confirmedTotal > 0.0) return SiblingCheck::Skip;
    // Acked is returned only when every other condition for a scan already holds.
    return f.walletAcked ? SiblingCheck::Acked : SiblingCheck::Scan;
}

SiblingFindings classifySiblings(const std::vector<SiblingSummary>& summaries) {
    SiblingFindings findings;
    for (const SiblingSummary& s : summaries) {
        // Failed summaries and files without a single key are dropped.
        if (!s.ok || static_cast<std::uint64_t>(s.transparentKeys) + s.shieldedKeys < 1) continue;
        // A file named just ".bak" fails the length test and is listed as an ordinary sibling.
        if (s.fileName.size() > 4 && endsWith(s.fileName, ".bak")) {
            // Only a ".bak" name that parses as a node backup sets the flag, and any other ".bak"
            // file is dropped silently.
            if (wallet::parseWalletBackupTimestamp(s.fileName) >= 0) findings.fundedNodeBackup = true;
            continue;
        }
        findings.siblings.push_back({s.fileName, s.transparentKeys, s.shieldedKeys});
    }
    return findings;
}

EmptyWarning emptyWarning(const EmptyWarningFacts& f, const SiblingFindings& findings) {
    // The conditions are checked again because the App may have changed while the scan ran.
    if (f.recoveryNoticePending || f.recoveryDialogOpen || !f.connected || f.hasAddresses) return EmptyWarning::None;
    if (f.totalBalance > 0.0 || f.confirmedTotal > 0.0) return EmptyWarning::None;
    // A funded node backup takes precedence over listed siblings.
    if (findings.fundedNodeBackup) return EmptyWarning::Salvage;
    if (!findings.siblings.empty()) return EmptyWarning::Siblings;
    return EmptyWarning::None;
}

}  // namespace quorvex::wallet_recovery_rules
