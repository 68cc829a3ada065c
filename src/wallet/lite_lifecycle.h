#pragma once
// Whether the light wallet can be used in this build and configuration, and
// one create, open or restore run against one server through the bridge.
// Every sensitive input (seed phrase, passphrase, wallet path, the backend's
// reply) is reduced to "<redacted>" or "<empty>" before it enters a plan or a
// result; the passphrase and the wallet path never reach the backend.
#include <cstdint>
#include <string>
#include <vector>

#include "wallet/lite_bridge.h"
#include "wallet/lite_servers.h"
#include "wallet/lite_status.h"

namespace quorvex::wallet {

enum class LiteServiceAvailability : std::int32_t {
    Ready = 0,
    UnsupportedBuild = 1,
    BackendUnavailable = 2,
    BridgeUnavailable = 3,
    BridgeCallsDisabled = 4,
    NoUsableServer = 5,
    RolloutDisabled = 6,
};
enum class LiteLifecycleOperation : std::int32_t { CreateNew = 0, OpenExisting = 1, RestoreFromSeed = 2 };
enum class LiteRedactedField : std::int32_t { SeedPhrase = 0, Passphrase = 1, WalletPath = 2, BridgeResponse = 3 };

const char* liteServiceAvailabilityName(LiteServiceAvailability value);
const char* liteLifecycleOperationName(LiteLifecycleOperation value);
const char* liteRedactedFieldName(LiteRedactedField value);

// "<redacted>" for a non-empty text, "<empty>" otherwise.
const char* redactLiteValue(const std::string& text);

struct LiteRedaction {
    LiteRedactedField field = LiteRedactedField::SeedPhrase;
    bool present = false;
    std::string text;  // the marker
};

struct LiteLifecyclePlan {
    bool ok = false;
    LiteLifecycleOperation operation = LiteLifecycleOperation::CreateNew;
    std::string serverUrl;
    std::string serverLabel;
    bool serverEnabled = true;
    std::uint64_t serverIndex = 0;
    bool serverCustom = false;
    bool callsEnabled = false;
    std::vector<LiteRedaction> redactions;
    std::string error;
};

struct LiteWalletLifecycleResult {
    bool succeeded = false;
    bool bridgeCalled = false;
    bool bridgeCallOk = false;
    bool walletReady = false;  // succeeded with a non-empty reply: the wallet is open
    LiteLifecycleOperation operation = LiteLifecycleOperation::CreateNew;
    LiteLifecyclePlan plan;
    LiteStatus status;
    std::string bridgeResponse = "<empty>";
    std::string detail;
};

struct LiteWalletCreateRequest {
    bool useBackendFlag = false;
    std::string serverUrl;
    std::string passphrase;
};

struct LiteWalletOpenRequest {
    bool useBackendFlag = false;
    std::string serverUrl;
    std::string walletPath;
    std::string passphrase;
};

struct LiteWalletRestoreRequest {
    bool useBackendFlag = false;
    std::string serverUrl;
    std::string seedPhrase;
    std::uint64_t birthday = 0;
    std::uint64_t number = 0;
    bool walletExists = false;
    std::string walletPath;
    std::string passphrase;
};

class LiteWalletLifecycleService {
public:
    // The bridge is not owned and may be null; it outlives the service. Makes no call.
    LiteWalletLifecycleService(LiteBuildInfo buildInfo, LiteServerConfig serverConfig, const LiteClientBridge* bridge,
                               bool callsEnabled, bool rolloutDisabled, std::string rolloutMessage);

    LiteServiceAvailability availability() const;
    LiteStatus availabilityStatus() const;

    // Each calls the backend at most once and never throws for a failed call.
    LiteWalletLifecycleResult createNew(const LiteWalletCreateRequest& request) const;
    LiteWalletLifecycleResult openExisting(const LiteWalletOpenRequest& request) const;
    LiteWalletLifecycleResult restoreFromSeed(const LiteWalletRestoreRequest& request) const;

    const LiteBuildInfo buildInfo;
    const LiteServerConfig serverConfig;
    const LiteClientBridge* const bridge;
    const bool callsEnabled;
    const bool rolloutDisabled;
    const std::string rolloutMessage;

private:
    LiteLifecyclePlan planRequest(LiteLifecycleOperation operation, const std::string& serverUrl,
                                  std::vector<LiteRedaction> redactions, const std::string& preconditionError) const;
    template <typename Call>
    LiteWalletLifecycleResult run(LiteLifecyclePlan plan, Call&& call) const;
};

}  // namespace quorvex::wallet
