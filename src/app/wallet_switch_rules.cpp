#include "app/wallet_switch_rules.h"

#include "app/app_rules.h"

namespace quorvex::wallet_switch_rules {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::string effectiveWalletFile(std::string_view activeWalletFile) {
    return activeWalletFile.empty() ? std::string("wallet.dat") : std::string(activeWalletFile);
}

std::string notFoundText(std::string_view walletFile) {
    return std::string(kNotFoundPrefix) + std::string(walletFile) + kNotFoundSuffix;
}

RequestDecision decideRequest(const RequestFacts& f) {
    if (f.walletFile.empty() || !f.haveSettings) return {RequestAction::Ignore, nullptr};
    if (f.walletFile == effectiveWalletFile(f.activeWalletFile)) return {RequestAction::AlreadyOpen, kAlreadyOpen};

    const char* refusal = nullptr;
    if (f.restartInProgress) refusal = kBusyRestarting;
    else if (f.rescanRunning) refusal = kRescanRunning;
    else if (f.migrationDialogOpen || f.migrationPending) refusal = kMigrationPending;
    else if (!f.usesEmbeddedNode) refusal = kNeedsEmbeddedNode;
    else if (f.sendSubmitting || f.pendingSends > 0 || f.pendingOperationIds) refusal = kPendingSend;
    if (refusal) return {RequestAction::Refused, refusal};

    // The name is joined to the node data folder and handed to the node: a
    // name that could point elsewhere is treated as a file that is not there.
    if (!isBareFileName(f.walletFile) || (!f.fileFound && !f.create)) return {RequestAction::NotFound, nullptr};

    if (!f.confirmed && f.connected && !f.ownNodeRunning) return {RequestAction::Park, nullptr};
    return {RequestAction::Switch, nullptr};
}

bool needsRescan(bool indexed, bool syncedHere) { return !(indexed && syncedHere); }

StartOptions startOptions(bool salvageRequested, bool rescanRequested) {
    StartOptions o;
    o.salvage = salvageRequested;
    o.rescan = !salvageRequested && rescanRequested;
    o.rescanPending = salvageRequested || rescanRequested;
    return o;
}

bool outputShowsCorruptWallet(std::string_view output) {
    for (std::string_view marker : {"Failed to rename", "salvage failed", "wallet.dat corrupt"}) {
        if (contains(output, marker)) return true;
    }
    if (contains(output, "newer version")) return false;
    // The node names the file it failed on; "Wallet corrupted" also catches
    // files whose names do not start with "wallet".
    return contains(output, "Error loading wallet") || contains(output, "Wallet corrupted");
}

OutcomeMessage outcomeMessage(bool releaseTimeout, bool corrupt) {
    if (releaseTimeout) return OutcomeMessage::ReleaseTimeout;
    if (corrupt) return OutcomeMessage::Corrupt;
    return OutcomeMessage::CouldNotOpen;
}

}  // namespace quorvex::wallet_switch_rules
