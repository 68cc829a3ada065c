/*
 * Decides whether the light wallet may run here and carries out one create, open or restore
 * against one server through the bridge. availability walks its checks in a fixed order, and
 * availabilityStatus turns the first failing check into a status with text. Each public operation
 * builds a plan with planRequest, whose redactions hold only markers, and hands it to run with a
 * lambda that makes the bridge call. run refuses without calling the backend when the plan failed
 * or the service is not Ready. Otherwise it calls the bridge once, keeps only a marker of the
 * reply and wipes the reply's text as it returns.
 */
#include "wallet/lite_lifecycle.h"

#include "wallet/secure_clear.h"

#include <array>
#include <utility>

namespace quorvex::wallet {

namespace {

constexpr const char* kCallFailed = "lite wallet lifecycle bridge call failed";

template <std::size_t N>
const char* nameIn(const std::array<const char*, N>& names, std::int32_t value) {
    // Negative or out-of-range values, such as a cast of -1 or 9 into a 7-name table, give
    // "Unknown" instead of reading past the array.
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[static_cast<std::size_t>(value)] : "Unknown";
}

LiteRedaction redaction(LiteRedactedField field, const std::string& value) {
    // present records whether any text was given, but the stored text is only the marker; an empty
    // passphrase becomes {Passphrase, false, "<empty>"}.
    return {field, !value.empty(), redactLiteValue(value)};
}

// Builds the result for a run that stops before the bridge, so bridgeCalled, succeeded and
// walletReady keep their false defaults.
LiteWalletLifecycleResult withoutCall(LiteLifecyclePlan plan, LiteStatus status) {
    LiteWalletLifecycleResult r;
    // operation is read before plan is moved out of below.
    r.operation = plan.operation;
    r.plan = std::move(plan);
    // detail is copied before status is moved, because a moved-from string's contents are
    // unspecified.
    r.detail = status.message;
    r.status = std::move(status);
    return r;
}

}  // namespace

const char* liteServiceAvailabilityName(LiteServiceAvailability value) {
    // The order must match the enum's values 0 to 6, since nameIn indexes by the numeric value.
    static constexpr std::array<const char*, 7> kNames = {"Ready",             "UnsupportedBuild",
                                                          "BackendUnavailable", "BridgeUnavailable",
                                                          "BridgeCallsDisabled", "NoUsableServer",
                                                          "RolloutDisabled"};
    return nameIn(kNames, static_cast<std::int32_t>(value));
}

const char* liteLifecycleOperationName(LiteLifecycleOperation value) {
    static constexpr std::array<const char*, 3> kNames = {"CreateNew", "OpenExisting", "RestoreFromSeed"};
    return nameIn(kNames, static_cast<std::int32_t>(value));
}

const char* liteRedactedFieldName(LiteRedactedField value) {
    static constexpr std::array<const char*, 4> kNames = {"SeedPhrase", "Passphrase", "WalletPath", "BridgeResponse"};
    return nameIn(kNames, static_cast<std::int32_t>(value));
}

const char* redactLiteValue(const std::string& text) { return text.empty() ? "<empty>" : "<redacted>"; }

LiteWalletLifecycleService::LiteWalletLifecycleService(LiteBuildInfo buildInfo_, LiteServerConfig serverConfig_,
                                                       const LiteClientBridge* bridge_, bool callsEnabled_,
                                                       bool rolloutDisabled_, std::string rolloutMessage_)
    : buildInfo(buildInfo_),
      serverConfig(std::move(serverConfig_)),
      bridge(bridge_),
      callsEnabled(callsEnabled_),
      rolloutDisabled(rolloutDisabled_),
      rolloutMessage(std::move(rolloutMessage_)) {}

// The first failing check wins. For example, a lite build with a usable bridge, rollout disabled
// and no usable server reports RolloutDisabled. Disabled calls are reported only once everything
// else passes.
LiteServiceAvailability LiteWalletLifecycleService::availability() const {
    if (!buildInfo.isLiteBuild()) return LiteServiceAvailability::UnsupportedBuild;
    if (!buildInfo.backendPresent) return LiteServiceAvailability::BackendUnavailable;
    if (!bridge || !bridge->isUsable()) return LiteServiceAvailability::BridgeUnavailable;
    if (rolloutDisabled) return LiteServiceAvailability::RolloutDisabled;
    if (!selectLiteServer(serverConfig).ok) return LiteServiceAvailability::NoUsableServer;
    if (!callsEnabled) return LiteServiceAvailability::BridgeCallsDisabled;
    return LiteServiceAvailability::Ready;
}

LiteStatus LiteWalletLifecycleService::availabilityStatus() const {
    using A = LiteServiceAvailability;
    switch (availability()) {
        case A::Ready:
            return liteStatus(LiteStatusCode::Ready, "lite wallet lifecycle scaffold ready; sync is not implemented");
        case A::UnsupportedBuild:
            return liteStatus(LiteStatusCode::Unavailable, "lite wallet lifecycle is unsupported in full-node builds");
        case A::BackendUnavailable: return liteStatus(LiteStatusCode::Unavailable, LiteClientBridge::kNotLinked);
        case A::BridgeUnavailable:
            // bridge may be null here, so its message is read only when it exists.
            return liteStatus(LiteStatusCode::Unavailable, bridge ? bridge->message() : "lite bridge is unavailable");
        case A::RolloutDisabled:
            return liteStatus(LiteStatusCode::Unavailable,
                              rolloutMessage.empty() ? "the lite wallet is disabled by the rollout policy" : rolloutMessage);
        case A::NoUsableServer: return noUsableLiteServerStatus(serverConfig);
        case A::BridgeCallsDisabled:
            return liteStatus(LiteStatusCode::Unavailable, "lite wallet lifecycle bridge calls are disabled");
    }
    // Reached only for a value outside the listed enumerators.
    return liteStatus(LiteStatusCode::Unavailable, "unknown lite wallet lifecycle state");
}

LiteLifecyclePlan LiteWalletLifecycleService::planRequest(LiteLifecycleOperation operation,
                                                          const std::string& serverUrl,
                                                          std::vector<LiteRedaction> redactions,
                                                          const std::string& preconditionError) const {
    LiteLifecyclePlan p;
    p.operation = operation;
    p.callsEnabled = callsEnabled;
    p.redactions = std::move(redactions);
    // On a precondition error, ok stays false and no server is resolved, so run fails the request
    // with this text before it checks availability.
    if (!preconditionError.empty()) {
        p.error = preconditionError;
        return p;
    }
    // Server resolution happens only after preconditions pass. Its outcome, with the given
    // fallback message, is copied into the plan by takeLiteServer.
    takeLiteServer(resolveLiteServer(serverConfig, serverUrl, "lite lifecycle server URL is not usable"), p);
    return p;
}

template <typename Call>
LiteWalletLifecycleResult LiteWalletLifecycleService::run(LiteLifecyclePlan plan, Call&& call) const {
    // A failed plan reports its own error as Failed, even when the service is also unavailable.
    if (!plan.ok) {
        LiteStatus s = liteStatus(LiteStatusCode::Failed, plan.error);
        return withoutCall(std::move(plan), std::move(s));
    }
    // Unavailability reuses availabilityStatus, so the result carries the same text the
    // availability check gives.
    if (availability() != LiteServiceAvailability::Ready) return withoutCall(std::move(plan), availabilityStatus());
    // This is the only bridge call, and it receives the plan's resolved server URL rather than the
    // request's own field.
    LiteBridgeResult reply = call(plan.serverUrl);
    // Only the reply's presence is kept; its text (a new wallet's seed, say) is wiped.
    struct WipeReply {
        LiteBridgeResult& reply;
        // Runs as run returns, after the marker and walletReady below have read the text. It also
        // runs if anything after this point throws.
        ~WipeReply() {
            secureClear(reply.output);
            secureClear(reply.error);
        }
    } wipeReply{reply};
    LiteWalletLifecycleResult r;
    r.bridgeCalled = true;
    r.operation = plan.operation;
    r.plan = std::move(plan);
    // Only the marker of the applicable text survives. A failed call with an empty error gives
    // "<empty>".
    r.bridgeResponse = redactLiteValue(reply.ok ? reply.output : reply.error);
    if (reply.ok) {
        r.succeeded = r.bridgeCallOk = true;
        // A successful call with empty output counts as succeeded but not ready.
        r.walletReady = !reply.output.empty();
        r.status = liteStatus(LiteStatusCode::Ready, "lite wallet lifecycle bridge call completed; sync is not implemented");
    } else {
        // The bridge's own error text is dropped; status and detail get the fixed message.
        r.status = liteStatus(LiteStatusCode::Failed, kCallFailed);
        r.detail = kCallFailed;
    }
    return r;
}

LiteWalletLifecycleResult LiteWalletLifecycleService::createNew(const LiteWalletCreateRequest& req) const {
    // req is captured by reference and the lambda runs inside run before createNew returns. The
    // passphrase only appears as a redaction marker and is never sent.
    return run(planRequest(LiteLifecycleOperation::CreateNew, req.serverUrl,
                           {redaction(LiteRedactedField::Passphrase, req.passphrase)}, {}),
               [&](const std::string& url) { return bridge->create(req.useBackendFlag, url); });
}

LiteWalletLifecycleResult LiteWalletLifecycleService::openExisting(const LiteWalletOpenRequest& req) const {
    return run(planRequest(LiteLifecycleOperation::OpenExisting, req.serverUrl,
                           {redaction(LiteRedactedField::WalletPath, req.walletPath),
                            redaction(LiteRedactedField::Passphrase, req.passphrase)},
                           {}),
               [&](const std::string& url) { return bridge->open(req.useBackendFlag, url); });
}

LiteWalletLifecycleResult LiteWalletLifecycleService::restoreFromSeed(const LiteWalletRestoreRequest& req) const {
    // Judged in place: a trimmed copy would be one more copy of the seed to wipe.
    const bool blankSeed = req.seedPhrase.find_first_not_of(" \t\n\v\f\r") == std::string::npos;
    // An empty or whitespace-only seed such as " \n" gets the precondition text. The empty string
    // means no precondition failed.
    const std::string precondition = blankSeed ? "restore seed phrase is required" : "";
    return run(planRequest(LiteLifecycleOperation::RestoreFromSeed, req.serverUrl,
                           {redaction(LiteRedactedField::SeedPhrase, req.seedPhrase),
                            redaction(LiteRedactedField::WalletPath, req.walletPath),
                            redaction(LiteRedactedField::Passphrase, req.passphrase)},
                           precondition),
               [&](const std::string& url) {
                   // Only the seed phrase, birthday, number and walletExists reach the bridge.
                   // walletPath and passphrase appear only as markers.
                   return bridge->restore(req.useBackendFlag, url, req.seedPhrase, req.birthday, req.number,
                                          req.walletExists);
               });
}

}  // namespace quorvex::wallet
