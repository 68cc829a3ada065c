#pragma once
// Whether the light-wallet mode may be offered on this installation, and
// why not in a sentence the user can read: a kill switch, the user's
// override, a rollout manifest (global switch, version range, blocked
// versions, a staged per-mille rollout) and a stable per-install bucket.
// Nothing evaluates the policy yet; the controller factory will take its result.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::wallet {

enum class LiteRolloutDecision : std::int32_t {
    Allowed = 0,
    DisabledByKillSwitchEnv = 1,
    DisabledByLocalOverride = 2,
    DisabledByManifest = 3,
    DisabledUnsupportedVersion = 4,
    DisabledBlockedVersion = 5,
    DisabledByStagedRollout = 6,
};

enum class LiteRolloutOverride : std::int32_t { Auto = 0, ForceOn = 1, ForceOff = 2 };

const char* liteRolloutDecisionName(LiteRolloutDecision decision);
// Exactly "force_on" / "force_off"; anything else is Auto.
LiteRolloutOverride parseLiteOverride(std::string_view text);
const char* liteOverrideName(LiteRolloutOverride value);

struct LiteRolloutManifest {
    bool found = false;   // the file could be opened
    bool parsed = false;  // it was read without error
    bool global_enabled = true;
    std::string min_version;  // empty: no lower bound
    std::string max_version;  // empty: no upper bound
    std::vector<std::string> blocked_versions;
    std::int32_t rollout_permille = 1000;  // 0..1000
    std::string message;  // replaces the default text of the manifest's decisions
};

struct LiteRolloutInputs {
    LiteRolloutOverride override = LiteRolloutOverride::Auto;
    bool killSwitch = false;
    LiteRolloutManifest manifest;
    std::string appVersion;
    std::int32_t installBucket = 0;  // 0..999
};

struct LiteRolloutResult {
    bool allowed = false;
    LiteRolloutDecision decision = LiteRolloutDecision::Allowed;
    std::string message;  // empty when allowed

    // Not allowed, with message or else the decision's default text.
    static LiteRolloutResult disabled(LiteRolloutDecision decision, const std::string& message);
};

LiteRolloutResult evaluateLiteRollout(const LiteRolloutInputs& inputs);
// Never throws: a missing file leaves found false, a malformed one parsed false
// (keys read before the fault keep their values).
LiteRolloutManifest readLiteRolloutManifest(const std::string& path);
// The install id's FNV-1a modulo 1000; 0 for an empty id.
std::uint32_t liteInstallBucket(std::string_view installId);

// Cut at "-" or "+", split at ".", an empty part 0, each part's leading
// digits. A part without leading digits throws std::invalid_argument, one
// beyond 64 bits std::out_of_range; compareLiteVersions and
// evaluateLiteRollout let both pass.
std::vector<std::int64_t> parseLiteVersion(std::string_view text);
int compareLiteVersions(std::string_view a, std::string_view b);

}  // namespace quorvex::wallet
