#pragma once
// The decisions of a wallet switch, kept free of App state: whether a
// request goes ahead, which start option the node gets, what its output
// says about the file, and which message a failed switch leaves.
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex::wallet_switch_rules {

// Where a switch stands, as the switch dialog shows it.
enum class WalletSwitchPhase : std::int32_t {
    Idle = 0,
    Stopping = 1,  // the old node is being stopped
    Starting = 2,  // the old node is gone; the new one is being started
    Started = 3,   // the node runs on the new file; the connection takes over
    Failed = 4,    // reverted; the failure view shows why
};

// The waits of the switch task; tests shorten them.
struct SwitchPauses {
    int settleMs = 1500;   // after the start, before looking whether the node runs
    int pollCount = 12;    // then up to this many waits for its last words
    int pollMs = 100;
    int stopPollMs = 100;  // one look at the port while the old node stops
};

// The texts a refused or ignored request shows.
inline constexpr const char* kAlreadyOpen = "That wallet is already open.";
inline constexpr const char* kBusyRestarting = "The node is busy restarting \xE2\x80\x94 try again in a moment.";
inline constexpr const char* kRescanRunning = "A rescan or repair is in progress \xE2\x80\x94 try again once it finishes.";
inline constexpr const char* kMigrationPending = "Finish or cancel the seed migration before switching wallets.";
inline constexpr const char* kNeedsEmbeddedNode =
    "Switching wallets needs the embedded daemon \xE2\x80\x94 stop any external quorvexd first.";
inline constexpr const char* kPendingSend = "Finish or cancel the pending send before switching wallets.";
// Shown for kNotFoundSeconds.
inline constexpr const char* kNotFoundPrefix = "Wallet file not found (moved or deleted?): ";
inline constexpr const char* kNotFoundSuffix = " \xE2\x80\x94 it was not opened.";
inline constexpr float kNotFoundSeconds = 15.0f;

// The messages of a reverted switch (the corrupt one is a translation key).
inline constexpr const char* kReleaseTimeout =
    "Couldn't switch wallets \xE2\x80\x94 the running node didn't release its connection in time. It's still on the "
    "previous wallet.";
inline constexpr const char* kCorruptKey = "switch_corrupt_body";
inline constexpr const char* kCouldNotOpen = "Couldn't open that wallet \xE2\x80\x94 reverted to the previous one.";

// What a switch request is judged on.
struct RequestFacts {
    std::string walletFile;        // as asked for
    std::string activeWalletFile;  // the setting; empty means "wallet.dat"
    bool haveSettings = false;
    bool confirmed = false;  // the user agreed to stop a node we did not start
    // Refusals, in the order they are tried.
    bool restartInProgress = false;
    bool rescanRunning = false;
    bool migrationDialogOpen = false;
    bool migrationPending = false;
    bool usesEmbeddedNode = true;
    bool sendSubmitting = false;
    int pendingSends = 0;
    bool pendingOperationIds = false;
    // Only read for a bare file name.
    bool fileFound = false;
    // The node is to create the file: its absence is expected.
    bool create = false;
    // A node answers that is not our running node.
    bool connected = false;
    bool ownNodeRunning = false;
};

enum class RequestAction : std::int32_t {
    Ignore,       // nothing to switch to; no message
    AlreadyOpen,  // info toast kAlreadyOpen
    Refused,      // warning toast `text`
    NotFound,     // 15 s warning toast notFoundText(walletFile)
    Park,         // wait for the user to agree to stop the node
    Switch,
};

struct RequestDecision {
    RequestAction action = RequestAction::Ignore;
    const char* text = nullptr;  // the refusal's text
};

// First match wins: empty name or no settings, the same file, the refusals,
// a file that is missing or not a bare name, a node that is not ours.
RequestDecision decideRequest(const RequestFacts& facts);

// "wallet.dat" for an empty setting, else the setting.
std::string effectiveWalletFile(std::string_view activeWalletFile);

std::string notFoundText(std::string_view walletFile);

// A file this program has never synced (not in the index, or not synced
// here) is rescanned when the node opens it.
bool needsRescan(bool indexed, bool syncedHere);

// The start option of the new node: salvage wins, the two never together.
struct StartOptions {
    bool salvage = false;
    bool rescan = false;
    // The connection logic announces the end of the rescan.
    bool rescanPending = false;
};
StartOptions startOptions(bool salvageRequested, bool rescanRequested);

// The node's output after the start names a damaged wallet file. "newer
// version" means a file from a newer node: not damaged.
bool outputShowsCorruptWallet(std::string_view output);

enum class OutcomeMessage : std::int32_t { ReleaseTimeout, Corrupt, CouldNotOpen };
OutcomeMessage outcomeMessage(bool releaseTimeout, bool corrupt);

}  // namespace quorvex::wallet_switch_rules
