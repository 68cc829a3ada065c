/*
 * Runs light-wallet sync through the bridge. A driver holds a build record, a server
 * configuration, a bridge pointer and a flag that enables bridge calls; it builds "sync" or
 * "syncstatus" requests, checks availability, executes them, and turns the parsed sync status into
 * a LiteStatus. Each call first resolves its server, then checks availability, then reaches the
 * bridge, so a bad URL is reported before any availability problem. Starting a sync ignores the
 * calls-enabled flag, but polling requires it. evaluateLiteSyncPoll classifies one poll reading
 * against the previous one, using counters the caller keeps. The bridge is held only by pointer,
 * so it must stay alive while the driver is in use.
 */
#include "wallet/lite_sync.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quorvex::wallet {

namespace {

constexpr const char* kUnusableUrl = "lite sync server URL is not usable";
// This is INT32_MAX; block counts are clamped to it before being narrowed to int32 in LiteStatus.
constexpr std::uint64_t kMaxCount = 2147483647;

template <std::size_t N>
const char* nameIn(const std::array<const char*, N>& names, std::int32_t value) {
    // Indexes the array by the enumerator's value, so each table must list its names in value
    // order. A negative or larger value gives "Unknown".
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[static_cast<std::size_t>(value)] : "Unknown";
}

}  // namespace

const char* liteSyncAvailabilityName(LiteSyncAvailability value) {
    static constexpr std::array<const char*, 6> kNames = {"Ready",           "UnsupportedBuild",
                                                          "BackendUnavailable", "BridgeUnavailable",
                                                          "BridgeCallsDisabled", "NoUsableServer"};
    return nameIn(kNames, static_cast<std::int32_t>(value));
}

const char* liteSyncStepName(LiteSyncStep value) {
    static constexpr std::array<const char*, 2> kNames = {"StartSync", "PollSyncStatus"};
    return nameIn(kNames, static_cast<std::int32_t>(value));
}

const char* liteSyncPhaseName(LiteSyncPhase value) {
    static constexpr std::array<const char*, 4> kNames = {"Startup", "Restore", "Rescan", "Recovery"};
    return nameIn(kNames, static_cast<std::int32_t>(value));
}

const char* liteSyncPollOutcomeName(LiteSyncPollOutcome value) {
    static constexpr std::array<const char*, 5> kNames = {"KeepPolling", "SyncComplete", "Stuck", "ReorgDetected",
                                                          "InvalidStatus"};
    return nameIn(kNames, static_cast<std::int32_t>(value));
}

// The bridge may be null, in which case availability reports BridgeUnavailable.
LiteSyncDriver::LiteSyncDriver(LiteBuildInfo buildOptions_, LiteServerConfig serverConfig_,
                               const LiteClientBridge* bridge_, bool bridgeCallsEnabled_)
    : buildOptions(buildOptions_),
      serverConfig(std::move(serverConfig_)),
      bridge(bridge_),
      bridgeCallsEnabled(bridgeCallsEnabled_) {}

LiteSyncAvailability liteCallAvailability(const LiteBuildInfo& build, const LiteClientBridge* bridge,
                                          const LiteServerConfig& config, bool callsEnabled) {
    // A null bridge counts as unusable, so any later dereference happens only after this check has
    // passed.
    if (!build.isLiteBuild()) return LiteSyncAvailability::UnsupportedBuild;
    if (!build.backendPresent) return LiteSyncAvailability::BackendUnavailable;
    if (!bridge || !bridge->isUsable()) return LiteSyncAvailability::BridgeUnavailable;
    // Before the gate: a list without a usable server says so even while calls are off.
    if (!selectLiteServer(config).ok) return LiteSyncAvailability::NoUsableServer;
    if (!callsEnabled) return LiteSyncAvailability::BridgeCallsDisabled;
    return LiteSyncAvailability::Ready;
}

LiteSyncAvailability LiteSyncDriver::availability() const {
    return liteCallAvailability(buildOptions, bridge, serverConfig, bridgeCallsEnabled);
}

// Only the Ready, BridgeUnavailable and NoUsableServer branches let a non-empty message replace
// their text; the others always use a fixed text.
LiteStatus liteAvailabilityStatus(LiteSyncAvailability value, const std::string& message,
                                  const LiteClientBridge* bridge, const LiteAvailabilityTexts& texts) {
    const auto orElse = [&](const char* fallback) { return message.empty() ? std::string(fallback) : message; };
    switch (value) {
        case LiteSyncAvailability::Ready: return liteStatus(LiteStatusCode::Ready, orElse(texts.ready));
        case LiteSyncAvailability::UnsupportedBuild: return liteStatus(LiteStatusCode::Unavailable, texts.unsupported);
        case LiteSyncAvailability::BackendUnavailable:
            return liteStatus(LiteStatusCode::Unavailable, LiteClientBridge::kNotLinked);
        case LiteSyncAvailability::BridgeUnavailable:
            if (!message.empty()) return liteStatus(LiteStatusCode::Unavailable, message);
            // Without a message, the text is the bridge's own message, or a fixed text when there
            // is no bridge.
            return liteStatus(LiteStatusCode::Unavailable, bridge ? bridge->message() : "lite bridge is unavailable");
        case LiteSyncAvailability::BridgeCallsDisabled:
            return liteStatus(LiteStatusCode::Unavailable, texts.callsDisabled);
        case LiteSyncAvailability::NoUsableServer: return liteStatus(LiteStatusCode::Failed, orElse(kNoUsableLiteServers));
    }
    return liteStatus(LiteStatusCode::Unavailable, texts.unknown);
}

LiteStatus LiteSyncDriver::statusForAvailability(LiteSyncAvailability value, const std::string& message) const {
    static constexpr LiteAvailabilityTexts kTexts{"lite sync scaffold ready; sync is not started",
                                                  "lite sync service is unsupported in full-node builds",
                                                  "lite syncstatus bridge calls are disabled", "unknown lite sync state"};
    return liteAvailabilityStatus(value, message, bridge, kTexts);
}

LiteStatus LiteSyncDriver::currentStatus() const {
    const LiteSyncAvailability value = availability();
    // Routed through noUsableLiteServerStatus so the message comes from the selection itself.
    if (value == LiteSyncAvailability::NoUsableServer) return noUsableLiteServerStatus(serverConfig);
    return statusForAvailability(value, {});
}

LiteSyncRequest LiteSyncDriver::buildRequest(LiteSyncStep step, const std::string& serverUrl, LiteSyncPhase phase,
                                             bool optionFlag1, bool optionFlag2) const {
    LiteSyncRequest req;
    req.step = step;
    req.phase = phase;
    req.optionFlag1 = optionFlag1;
    req.optionFlag2 = optionFlag2;
    req.bridgeCallsEnabled = bridgeCallsEnabled;
    req.command = step == LiteSyncStep::PollSyncStatus ? "syncstatus" : "sync";
    // The return value is not needed because ok and error are written into req; an unusable or
    // missing server leaves req.ok false with the error set.
    takeLiteServer(resolveLiteServer(serverConfig, serverUrl, kUnusableUrl), req);
    return req;
}

LiteSyncRequest LiteSyncDriver::buildPollRequest(const std::string& serverUrl) const {
    // Polls always carry the Startup phase and both flags false, whatever sync was started.
    return buildRequest(LiteSyncStep::PollSyncStatus, serverUrl, LiteSyncPhase::Startup, false, false);
}

LiteSyncRequest LiteSyncDriver::buildStartRequest(const LiteSyncStartOptions& options) const {
    return buildRequest(LiteSyncStep::StartSync, options.serverUrl, options.phase, options.optionFlag1,
                        options.optionFlag2);
}

LiteSyncStartResult LiteSyncDriver::startSync(const LiteSyncStartOptions& options) const {
    LiteSyncStartResult r;
    r.request = buildStartRequest(options);
    if (!r.request.ok) {
        r.status = liteStatus(LiteStatusCode::Failed, r.request.error);
        r.error = r.request.error;
        return r;
    }
    const LiteSyncAvailability value = availability();
    // The gate holds back polls only: a start goes out when calls are disabled.
    if (value != LiteSyncAvailability::Ready && value != LiteSyncAvailability::BridgeCallsDisabled) {
        r.status = currentStatus();
        r.error = r.status.message;
        return r;
    }
    r.callAttempted = true;
    // Any output of the start call is not read; only its ok flag matters.
    const LiteBridgeResult call = bridge->execute(r.request.command, r.request.arguments);
    if (!call.ok) {
        r.status = liteStatus(LiteStatusCode::Failed, "lite sync start bridge call failed");
        r.error = r.status.message;
        return r;
    }
    r.started = true;
    r.callSucceeded = true;
    r.status = liteStatus(LiteStatusCode::Syncing, "lite sync started");
    return r;
}

LiteSyncPollResult LiteSyncDriver::pollSyncStatus(const std::string& serverUrl) const {
    LiteSyncPollResult r;
    r.request = buildPollRequest(serverUrl);
    r.responseText = "<empty>";
    if (!r.request.ok) {
        r.status = liteStatus(LiteStatusCode::Failed, r.request.error);
        r.error = r.request.error;
        return r;
    }
    // Only Ready passes, so a BridgeCallsDisabled driver stops here without calling the bridge.
    if (availability() != LiteSyncAvailability::Ready) {
        r.status = currentStatus();
        r.error = r.status.message;
        return r;
    }
    r.callAttempted = true;
    const LiteBridgeResult call = bridge->execute(r.request.command, r.request.arguments);
    // The bridge's reply is never stored. The text is "<redacted>" when the call succeeded or
    // returned an error text, and "<empty>" otherwise.
    r.responseText = call.ok || !call.error.empty() ? "<redacted>" : "<empty>";
    if (!call.ok) {
        r.status = liteStatus(LiteStatusCode::Failed, "lite syncstatus bridge call failed");
        r.error = r.status.message;
        return r;
    }
    r.callSucceeded = true;
    const LiteSyncStatusResult parsed = parseLiteSyncStatus(call.output);
    // callSucceeded stays true here: the call went through but its reply was unusable, and the
    // parser's error code is kept in parseError.
    if (!parsed.ok) {
        r.parseError = parsed.error.code;
        r.status = liteStatus(LiteStatusCode::Failed, "lite syncstatus response could not be parsed");
        r.error = r.status.message;
        return r;
    }
    r.statusParsed = true;
    r.syncedBlocks = parsed.syncedBlocks;
    r.totalBlocks = parsed.totalBlocks;
    r.progress = parsed.progress;
    r.syncComplete = parsed.complete;
    r.status = liteStatusFromSyncStatus(parsed.syncedBlocks, parsed.totalBlocks, parsed.progress, parsed.complete);
    return r;
}

LiteStatus liteStatusFromSyncStatus(std::uint64_t syncedBlocks, std::uint64_t totalBlocks, double progress,
                                    bool complete) {
    LiteStatus s = complete ? liteStatus(LiteStatusCode::Synced, "lite syncstatus reports sync complete")
                            : liteStatus(LiteStatusCode::Syncing, "lite syncstatus reports sync in progress");
    // Example: a reported 3,000,000,000 synced blocks becomes 2147483647, while the progress value
    // passes through unchanged.
    s.syncedBlocks = static_cast<std::int32_t>(std::min(syncedBlocks, kMaxCount));
    s.totalBlocks = static_cast<std::int32_t>(std::min(totalBlocks, kMaxCount));
    s.progress = progress;
    return s;
}

LiteSyncPollDecision evaluateLiteSyncPoll(const LiteSyncPollInput& in) {
    // A threshold of 0 is treated as 1, so a single unchanged reading can already mean Stuck.
    const std::uint64_t threshold = in.stuckThreshold == 0 ? 1 : in.stuckThreshold;
    LiteSyncPollDecision d;
    // The branch order decides ties. A total of 0 skips every total-based test, so such a reading
    // can never be complete or invalid. Example: total 100 with 120 synced gives InvalidStatus.
    if (in.totalBlocks != 0 && in.syncedBlocks > in.totalBlocks) {
        d.outcome = LiteSyncPollOutcome::InvalidStatus;
        d.statusInvalid = true;
        d.reason = "synced block count is greater than total block count";
    } else if (in.hasPrevious && in.syncedBlocks < in.previousSyncedBlocks) {
        // Before completion: a count that fell back onto the total is a reorganisation.
        d.outcome = LiteSyncPollOutcome::ReorgDetected;
        d.clearModel = true;
        d.rescanNeeded = true;
        d.recoveryNeeded = true;
        d.reason = "synced block count moved backwards; model clear/rescan recovery";
    } else if (in.totalBlocks != 0 && in.syncedBlocks >= in.totalBlocks) {
        d.outcome = LiteSyncPollOutcome::SyncComplete;
        d.reason = "syncstatus reports all blocks synced";
    } else if (in.hasPrevious && in.syncedBlocks == in.previousSyncedBlocks && in.unchangedCount >= threshold) {
        d.outcome = LiteSyncPollOutcome::Stuck;
        d.recoveryNeeded = true;
        d.reason = "synced block count has not advanced past the configured threshold";
    } else {
        d.outcome = LiteSyncPollOutcome::KeepPolling;
        d.keepPolling = true;
        d.reason = "syncstatus is usable; keep polling";
    }
    return d;
}

}  // namespace quorvex::wallet
