/*
 * Turns raw facts about a connect attempt into decisions the App acts on, and keeps no state of
 * its own. Node output lines are matched by substring against one ordered phase table. Both the
 * newest-line search and the single-line description use that table, so a line naming two phases
 * resolves to the earlier entry. Output and error texts are read only through case-sensitive
 * substring tests. The two planners each take a facts struct and return a plan, and the caller
 * passes the returned busy-port count back in as the next attempt's input.
 */
#include "app/connect_rules.h"

#include <array>
#include <utility>

namespace quorvex::connect_rules {

namespace {

// Case-sensitive substring test; an empty word matches any text.
bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// word is looked for inside the node's line; status and detail are the texts shown when it is
// found.
struct PhaseText {
    const char* word;
    const char* status;
    const char* detail;
};

// In the order the words are tested.
constexpr std::array<PhaseText, 6> kPhases = {{
    {"Loading", "Loading blockchain data...",
     "Reading the block database from disk. This may take a few minutes after updates."},
    {"Verifying", "Verifying blockchain...", "Checking recent blocks to make sure your chain data is valid."},
    {"Activating", "Processing blocks...", "Applying blocks to build the current chain state."},
    {"Rewinding", "Reorganizing chain...", "A chain reorganization was detected. Reverting to the correct chain."},
    {"Rescanning", "Scanning for transactions...",
     "Searching the blockchain for transactions belonging to your wallet. This can take a while."},
    {"Pruning", "Optimizing storage...", "Removing old block data to free up disk space."},
}};

// The same scan as describeNodeStartupPhase, but it only reports whether a phase word occurs, so
// nodeStartingPhase can skip lines that would otherwise become their own status.
bool namesPhase(std::string_view line) {
    for (const PhaseText& p : kPhases) {
        if (contains(line, p.word)) return true;
    }
    return false;
}

}  // namespace

StartupPhase describeNodeStartupPhase(const std::string& line) {
    for (const PhaseText& p : kPhases) {
        if (contains(line, p.word)) return {p.status, p.detail};
    }
    // No phase word: the whole line is the status and the detail stays empty, e.g. "Done loading"
    // is not matched, because "Loading" is tested with a capital L.
    return {line, {}};
}

std::string withBlockHeight(std::string status, int height) {
    // Zero or a negative height adds nothing: ("Processing blocks...", 1200) gives "Processing
    // blocks... (Block 1200)", while height 0 returns the status unchanged.
    if (height > 0) status += " (Block " + std::to_string(height) + ")";
    return status;
}

StartupPhase nodeStartingPhase(const std::vector<std::string>& recentLines, bool timedOut) {
    // Walks from the newest line back, so {"Loading block index", "Verifying blocks"} yields the
    // Verifying texts even though Loading comes first in the table.
    for (auto it = recentLines.rbegin(); it != recentLines.rend(); ++it) {
        if (namesPhase(*it)) return describeNodeStartupPhase(*it);
    }
    // Reached when no line names a phase, including an empty list; timedOut only chooses the
    // detail.
    if (timedOut) {
        return {"Starting Quorvex node\xE2\x80\xA6",
                "The node is reachable but still initializing and isn't answering yet. This is normal after an "
                "update or on first launch \xE2\x80\x94 it can take a few minutes."};
    }
    return {"Starting Quorvex node\xE2\x80\xA6", "Launching quorvexd and waiting for it to come online\xE2\x80\xA6"};
}

bool showsWalletSalvage(std::string_view output) {
    for (std::string_view mark : {"CDBEnv::Salvage", "wallet.dat corrupt, data salvaged", "Original wallet.dat saved as wallet.",
                                  "wallet.dat corrupt, salvage failed", "found no records in wallet"}) {
        if (contains(output, mark)) return true;
    }
    // The rename evidence needs all three pieces somewhere in the output, not on one line or in
    // this order.
    return contains(output, "Renamed ") && contains(output, " to wallet.") && contains(output, ".bak");
}

bool showsDegradedWallet(std::string_view output) { return contains(output, "Wallet opened in DEGRADED mode"); }

bool isBlockDatabaseError(std::string_view lastError) {
    for (std::string_view mark : {"Error loading block database", "non-canonical optional discriminant",
                                  "Aborted block database rebuild", "LoadBlockIndex()"}) {
        if (contains(lastError, mark)) return true;
    }
    return false;
}

NoConfigPlan planWithoutConfig(const NoConfigFacts& f) {
    NoConfigPlan plan;
    // A busy port outranks every other fact. The count grows by one, and the warning fires only
    // when the previous count was exactly 3, on the fourth busy attempt in a row; later busy
    // attempts do not warn again.
    if (f.portInUse) {
        plan.action = NoConfigAction::WaitForConfig;
        plan.portBusyAttempts = f.portBusyAttempts + 1;
        plan.warnPortBusy = f.portBusyAttempts == 3;
        plan.retrySoon = true;
        return plan;
    }
    // Any attempt with a free port ends the busy streak.
    plan.portBusyAttempts = 0;
    if (!f.useEmbedded) {
        plan.action = NoConfigAction::EmbeddedDisabled;
    } else if (!f.nodeRunning) {
        plan.action = NoConfigAction::StartNode;
        plan.retrySoon = true;
    } else {
        plan.action = NoConfigAction::NodeRunning;
    }
    return plan;
}

bool isTimeout(const std::string& error) { return contains(error, "Timeout"); }

rpc::ConnectionConfig cookieRetryTarget(const rpc::ConnectionConfig& failed, rpc::ConnectionConfig withCookie) {
    // Only a non-local failed host is redirected; a local one keeps withCookie's host, port and
    // TLS setting as passed in.
    if (!rpc::Connection::isLocalHost(failed.host)) {
        withCookie.host = rpc::Connection::kDefaultHost;
        withCookie.port = rpc::Connection::kDefaultPort;
        withCookie.useTls = false;
    }
    return withCookie;
}

ConnectOutcome classifyConnect(bool connected, const std::string& error, bool daemonStarting, bool external) {
    // The order matters: a "401" anywhere in the error forces a cookie retry, even while our node
    // is starting or an external node holds the port.
    if (connected) return ConnectOutcome::Connected;
    if (contains(error, "401")) return ConnectOutcome::CookieRetry;
    if (daemonStarting) return ConnectOutcome::NodeStarting;
    if (external) return ConnectOutcome::ExternalNode;
    return ConnectOutcome::Failed;
}

FailedConnectPlan planAfterFailedConnect(const FailedConnectFacts& f) {
    FailedConnectPlan plan;
    // Copied first so the early returns still report the wallet's need for recovery.
    plan.walletNeedsRecovery = f.walletNeedsRecovery;
    if (!f.useEmbedded) {
        plan.action = FailedConnectAction::EmbeddedDisabled;
        return plan;
    }
    if (f.nodeRunning) {
        plan.action = FailedConnectAction::NodeRunning;
        return plan;
    }
    // Ending a repair clears the recovery flag before the action is chosen, so this attempt cannot
    // pick NeedsRecovery.
    if (f.finishingRepair) {
        plan.clearRepair = true;
        plan.walletNeedsRecovery = false;
    }
    // With a reindex armed, the last error is not counted again, so only an already-known
    // unreadable database counts. offerReindex is set only for a newly found one: when
    // blockDbUnreadable is already true, the action is still BlockDbUnreadable but nothing is
    // offered.
    const bool unreadable = f.blockDbUnreadable || (!f.reindexArmed && isBlockDatabaseError(f.lastError));
    plan.offerReindex = !f.blockDbUnreadable && unreadable;
    if (unreadable) {
        plan.action = FailedConnectAction::BlockDbUnreadable;
    } else if (plan.walletNeedsRecovery) {
        plan.action = FailedConnectAction::NeedsRecovery;
    } else if (f.crashCount > kMaxAutomaticRestarts) {
        plan.action = FailedConnectAction::Crashed;
    } else {
        plan.action = FailedConnectAction::StartNode;
    }
    return plan;
}

}  // namespace quorvex::connect_rules
