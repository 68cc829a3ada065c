#pragma once
// The decisions behind a connect attempt, free of App state: what a node
// output line says about its start-up, what the captured output says about
// the wallet file, what to do without a usable configuration, how a connect
// result is read, and what follows a failed one.
#include "rpc/connection.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::connect_rules {

// ---- Node start-up texts ----

struct StartupPhase {
    std::string status;  // short line for the status bar
    std::string detail;  // explanation under it; empty when unknown

    bool operator==(const StartupPhase&) const = default;
};

// The phase a node output (or warm-up) line names, tested in the order
// Loading, Verifying, Activating, Rewinding, Rescanning, Pruning; any other
// line is its own status, without detail.
StartupPhase describeNodeStartupPhase(const std::string& line);
// status + " (Block N)" when height is above 0.
std::string withBlockHeight(std::string status, int height);
// The newest of recentLines (oldest first) naming a phase, else the generic
// "starting" texts; timedOut picks the detail for a node that is reachable
// but not answering yet.
StartupPhase nodeStartingPhase(const std::vector<std::string>& recentLines, bool timedOut);

// ---- What the node's captured output says ----

// The node salvaged (or failed to salvage) the wallet file.
bool showsWalletSalvage(std::string_view output);
// The node opened the wallet in degraded mode.
bool showsDegradedWallet(std::string_view output);
// The node's last error means its block database cannot be read.
bool isBlockDatabaseError(std::string_view lastError);

// ---- No usable configuration ----

struct NoConfigFacts {
    bool portInUse = false;      // something listens on the default RPC port
    int portBusyAttempts = 0;    // such attempts in a row before this one
    bool useEmbedded = true;
    bool nodeRunning = false;    // our node process runs
};

enum class NoConfigAction : int {
    WaitForConfig = 0,  // a node is coming up and will write its configuration
    EmbeddedDisabled,   // nothing to start: the user runs the node
    StartNode,
    NodeRunning,        // ours runs already; it writes the configuration
};

struct NoConfigPlan {
    NoConfigAction action = NoConfigAction::WaitForConfig;
    int portBusyAttempts = 0;
    bool warnPortBusy = false;  // the fourth such attempt in a row
    bool retrySoon = false;     // the next attempt comes in about a second
};

NoConfigPlan planWithoutConfig(const NoConfigFacts& f);

// ---- The connect result ----

enum class ConnectOutcome : int {
    Connected = 0,
    CookieRetry,   // HTTP 401: one more try with the node's .cookie
    NodeStarting,  // our node is starting or running: wait for it
    ExternalNode,  // someone else's node holds the port: keep asking it
    Failed,
};

ConnectOutcome classifyConnect(bool connected, const std::string& error, bool daemonStarting, bool external);
// The error text of a timed-out attempt.
bool isTimeout(const std::string& error);
// Where the .cookie retry after an HTTP 401 goes: the .cookie belongs to a
// node on this machine, so its credentials (in withCookie) are offered to
// the failed configuration's address only when that is local, else to the
// default local address.
rpc::ConnectionConfig cookieRetryTarget(const rpc::ConnectionConfig& failed, rpc::ConnectionConfig withCookie);

// ---- After a failed attempt with no node starting ----

struct FailedConnectFacts {
    bool useEmbedded = true;
    bool nodeRunning = false;
    bool finishingRepair = false;
    bool walletNeedsRecovery = false;
    bool blockDbUnreadable = false;  // already known
    std::string lastError;           // the node's last error
    // A reindex is armed for the next start: the last error is the one it fixes.
    bool reindexArmed = false;
    int crashCount = 0;
};

enum class FailedConnectAction : int {
    EmbeddedDisabled = 0,  // log only: the user's node does not answer
    NodeRunning,           // ours runs but does not answer yet
    BlockDbUnreadable,     // a reindex is offered instead of a restart
    NeedsRecovery,         // the wallet file waits for its repair
    Crashed,               // more than 2 crashes: no automatic restart
    StartNode,
};

struct FailedConnectPlan {
    FailedConnectAction action = FailedConnectAction::StartNode;
    bool clearRepair = false;        // the repair that was finishing is over
    bool offerReindex = false;       // the block database just turned out unreadable
    bool walletNeedsRecovery = false;  // after clearRepair
};

inline constexpr int kMaxAutomaticRestarts = 2;  // crashes above this stop restarts

FailedConnectPlan planAfterFailedConnect(const FailedConnectFacts& f);

}  // namespace quorvex::connect_rules
