#pragma once
// The light-wallet sync driver: "sync" and "syncstatus" sent through the
// bridge and reported as status records, and a pure evaluator that compares
// one sync observation with the previous one. The driver keeps nothing
// between calls; each makes at most one backend call. No reply or bridge
// error text ever reaches a result.
#include <cstdint>
#include <string>

#include "wallet/lite_bridge.h"
#include "wallet/lite_parse.h"
#include "wallet/lite_servers.h"
#include "wallet/lite_status.h"

namespace quorvex::wallet {

enum class LiteSyncAvailability : std::int32_t {
    Ready = 0,
    UnsupportedBuild = 1,
    BackendUnavailable = 2,
    BridgeUnavailable = 3,
    BridgeCallsDisabled = 4,
    NoUsableServer = 5,
};
enum class LiteSyncStep : std::int32_t { StartSync = 0, PollSyncStatus = 1 };
enum class LiteSyncPhase : std::int32_t { Startup = 0, Restore = 1, Rescan = 2, Recovery = 3 };
enum class LiteSyncPollOutcome : std::int32_t {
    KeepPolling = 0,
    SyncComplete = 1,
    Stuck = 2,
    ReorgDetected = 3,
    InvalidStatus = 4,
};

const char* liteSyncAvailabilityName(LiteSyncAvailability value);
const char* liteSyncStepName(LiteSyncStep value);
const char* liteSyncPhaseName(LiteSyncPhase value);
const char* liteSyncPollOutcomeName(LiteSyncPollOutcome value);

struct LiteSyncRequest {
    bool ok = false;  // a usable server was resolved
    LiteSyncStep step = LiteSyncStep::StartSync;
    LiteSyncPhase phase = LiteSyncPhase::Startup;
    std::string serverUrl;
    std::string serverLabel;
    bool serverEnabled = true;
    std::uint64_t serverIndex = 0;
    bool serverCustom = false;
    bool bridgeCallsEnabled = false;
    std::string command;    // "sync" or "syncstatus"
    std::string arguments;  // always empty
    bool optionFlag1 = false;
    bool optionFlag2 = false;
    std::string error;  // why no server was resolved
};

struct LiteSyncStartOptions {
    LiteSyncPhase phase = LiteSyncPhase::Startup;
    std::string serverUrl;  // empty: the configured selection
    // Recorded in the request, sent nowhere.
    bool optionFlag1 = false;
    bool optionFlag2 = false;
};

struct LiteSyncStartResult {
    bool started = false;
    bool callAttempted = false;
    bool callSucceeded = false;
    LiteSyncRequest request;
    LiteStatus status;
    std::string error;
};

struct LiteSyncPollResult {
    bool statusParsed = false;
    bool callAttempted = false;
    bool callSucceeded = false;
    LiteSyncRequest request;
    std::uint64_t syncedBlocks = 0;
    std::uint64_t totalBlocks = 0;
    double progress = 0.0;
    bool syncComplete = false;
    LiteParseErrorCode parseError = LiteParseErrorCode::None;
    LiteStatus status;
    // Stands for the reply, never holds it: "<empty>" or "<redacted>".
    std::string responseText;
    std::string error;
};

struct LiteSyncPollInput {
    bool hasPrevious = false;
    std::uint64_t previousSyncedBlocks = 0;
    std::uint64_t syncedBlocks = 0;
    std::uint64_t totalBlocks = 0;
    std::uint64_t unchangedCount = 0;
    std::uint64_t stuckThreshold = 0;  // 0 counts as 1
};

struct LiteSyncPollDecision {
    LiteSyncPollOutcome outcome = LiteSyncPollOutcome::KeepPolling;
    bool keepPolling = false;
    bool clearModel = false;
    bool rescanNeeded = false;
    bool recoveryNeeded = false;
    bool statusInvalid = false;
    std::string reason;
};

class LiteSyncDriver {
public:
    // The bridge is not owned and may be null; it outlives the driver.
    LiteSyncDriver(LiteBuildInfo buildOptions, LiteServerConfig serverConfig, const LiteClientBridge* bridge,
                   bool bridgeCallsEnabled);

    LiteSyncAvailability availability() const;
    LiteStatus currentStatus() const;
    LiteStatus statusForAvailability(LiteSyncAvailability availability, const std::string& message) const;

    LiteSyncRequest buildRequest(LiteSyncStep step, const std::string& serverUrl, LiteSyncPhase phase,
                                 bool optionFlag1, bool optionFlag2) const;
    LiteSyncRequest buildPollRequest(const std::string& serverUrl) const;
    LiteSyncRequest buildStartRequest(const LiteSyncStartOptions& options) const;

    // Each blocks for one backend call at most.
    LiteSyncStartResult startSync(const LiteSyncStartOptions& options) const;
    LiteSyncPollResult pollSyncStatus(const std::string& serverUrl) const;

    const LiteBuildInfo buildOptions;
    const LiteServerConfig serverConfig;
    const LiteClientBridge* const bridge;
    const bool bridgeCallsEnabled;
};

// The availability rules every component that sends reads through the bridge
// shares, in order: build, backend, bridge, server, calls enabled.
LiteSyncAvailability liteCallAvailability(const LiteBuildInfo& build, const LiteClientBridge* bridge,
                                          const LiteServerConfig& config, bool callsEnabled);

// How one service words each availability.
struct LiteAvailabilityTexts {
    const char* ready;          // unless a message is given
    const char* unsupported;
    const char* callsDisabled;
    const char* unknown;
};
// The status of an availability: a given message stands for ready, a refused
// bridge and no usable server; a refused bridge otherwise says its own message.
LiteStatus liteAvailabilityStatus(LiteSyncAvailability value, const std::string& message,
                                  const LiteClientBridge* bridge, const LiteAvailabilityTexts& texts);

// Synced or syncing from parsed sync values; counts clamped to 2,147,483,647.
LiteStatus liteStatusFromSyncStatus(std::uint64_t syncedBlocks, std::uint64_t totalBlocks, double progress,
                                    bool complete);
LiteSyncPollDecision evaluateLiteSyncPoll(const LiteSyncPollInput& input);

}  // namespace quorvex::wallet
