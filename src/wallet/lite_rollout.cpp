/*
 * Decides whether the lite wallet may run and why not. evaluateLiteRollout applies a fixed
 * precedence: kill switch, local override, then the manifest's enable flag, version range, blocked
 * versions and staged rollout by install bucket. readLiteRolloutManifest reads a size-bounded file
 * and records whether it was found and parsed; an absent or unparsed manifest lets the wallet run.
 * Versions compare numerically part by part.
 */
#include "wallet/lite_rollout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "util/bounded_json.h"
#include "util/bounded_read.h"
#include "util/fnv1a.h"

namespace quorvex::wallet {

namespace {

// A manifest is a few lines; anything much larger is not one.
constexpr std::size_t kMaxManifestBytes = 64 * 1024;

// Thrown by the readers to abandon a manifest; readLiteRolloutManifest catches it and leaves
// parsed false, so keys read before the bad one are ignored by evaluateLiteRollout.
struct WrongType {};

const char* defaultText(LiteRolloutDecision decision) {
    switch (decision) {
        case LiteRolloutDecision::DisabledByLocalOverride: return "The lite wallet is turned off in this app's settings.";
        case LiteRolloutDecision::DisabledByManifest: return "The lite wallet is currently disabled by the rollout policy.";
        case LiteRolloutDecision::DisabledUnsupportedVersion:
            return "This app version is not supported by the lite wallet; please update.";
        case LiteRolloutDecision::DisabledBlockedVersion:
            return "This app version has a known issue and the lite wallet is disabled; please update.";
        case LiteRolloutDecision::DisabledByStagedRollout:
            return "The lite wallet is rolling out gradually and is not yet enabled for this install.";
        // Covers the kill switch and every other value, Allowed included.
        default: return "The lite wallet is disabled by an emergency kill-switch on this machine.";
    }
}

// Booleans become 1 or 0, floats are truncated toward zero (250.9 gives 250, out-of-range floats
// 0), and the result is clamped to 0..1000, so -5 gives 0 and 1500 gives 1000. Any non-number
// throws.
std::int32_t readPermille(const nlohmann::json& v) {
    std::int32_t value = 0;
    if (v.is_boolean()) {
        value = v.get<bool>() ? 1 : 0;
    } else if (v.is_number_unsigned()) {
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.get<std::uint64_t>()));
    } else if (v.is_number_integer()) {
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.get<std::int64_t>())));
    } else if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        const bool inRange = d >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
                             d <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
        value = inRange ? static_cast<std::int32_t>(d) : 0;
    } else {
        throw WrongType{};
    }
    return std::clamp<std::int32_t>(value, 0, 1000);
}

// Absent keys keep the manifest's defaults; a present key of the wrong type throws.
void readKeys(const nlohmann::json& doc, LiteRolloutManifest& m) {
    const auto text = [](const nlohmann::json& v) {
        if (!v.is_string()) throw WrongType{};
        return v.get<std::string>();
    };
    if (const auto it = doc.find("global_enabled"); it != doc.end()) {
        if (!it->is_boolean()) throw WrongType{};
        m.global_enabled = it->get<bool>();
    }
    if (const auto it = doc.find("min_version"); it != doc.end()) m.min_version = text(*it);
    if (const auto it = doc.find("max_version"); it != doc.end()) m.max_version = text(*it);
    if (const auto it = doc.find("blocked_versions"); it != doc.end()) {
        if (!it->is_array()) throw WrongType{};
        // Built aside and assigned only once every element is text.
        std::vector<std::string> list;
        for (const auto& e : *it) list.push_back(text(e));
        m.blocked_versions = std::move(list);
    }
    if (const auto it = doc.find("rollout_permille"); it != doc.end()) m.rollout_permille = readPermille(*it);
    if (const auto it = doc.find("message"); it != doc.end()) m.message = text(*it);
}

}  // namespace

const char* liteRolloutDecisionName(LiteRolloutDecision decision) {
    // Indexed by the enum value, so the names must follow enumerator order.
    static constexpr std::array<const char*, 7> kNames = {
        "Allowed",
        "DisabledByKillSwitchEnv",
        "DisabledByLocalOverride",
        "DisabledByManifest",
        "DisabledUnsupportedVersion",
        "DisabledBlockedVersion",
        "DisabledByStagedRollout"};
    const auto i = static_cast<std::int32_t>(decision);
    return i >= 0 && i < 7 ? kNames[static_cast<std::size_t>(i)] : "Unknown";
}

LiteRolloutOverride parseLiteOverride(std::string_view text) {
    if (text == "force_on") return LiteRolloutOverride::ForceOn;
    if (text == "force_off") return LiteRolloutOverride::ForceOff;
    // Every other text, including empty, falls back to Auto.
    return LiteRolloutOverride::Auto;
}

const char* liteOverrideName(LiteRolloutOverride value) {
    switch (value) {
        case LiteRolloutOverride::ForceOn: return "force_on";
        case LiteRolloutOverride::ForceOff: return "force_off";
        default: return "auto";
    }
}

LiteRolloutResult LiteRolloutResult::disabled(LiteRolloutDecision decision, const std::string& message) {
    LiteRolloutResult r;
    r.decision = decision;
    // An empty message falls back to the decision's fixed text.
    r.message = message.empty() ? defaultText(decision) : message;
    return r;
}

std::uint32_t liteInstallBucket(std::string_view installId) {
    // An empty id always lands in bucket 0; otherwise the 64-bit FNV-1a hash modulo 1000 gives
    // 0..999.
    if (installId.empty()) return 0;
    return static_cast<std::uint32_t>(util::fnv1a64(installId) % 1000);
}

std::vector<std::int64_t> parseLiteVersion(std::string_view text) {
    // Text from the first '-' or '+' onward is dropped, so "1.2-beta" yields {1, 2}; an empty part
    // counts as 0, so "1..3" yields {1, 0, 3}.
    text = text.substr(0, text.find_first_of("-+"));
    std::vector<std::int64_t> parts;
    while (!text.empty()) {
        const std::size_t dot = text.find('.');
        const std::string part(text.substr(0, dot));
        parts.push_back(part.empty() ? 0 : std::stoll(part));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return parts;
}

int compareLiteVersions(std::string_view a, std::string_view b) {
    const std::vector<std::int64_t> x = parseLiteVersion(a);
    const std::vector<std::int64_t> y = parseLiteVersion(b);
    // Missing trailing parts count as 0, so "1.2" equals "1.2.0".
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const std::int64_t p = i < x.size() ? x[i] : 0;
        const std::int64_t q = i < y.size() ? y[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

LiteRolloutResult evaluateLiteRollout(const LiteRolloutInputs& in) {
    using D = LiteRolloutDecision;
    if (in.killSwitch) return LiteRolloutResult::disabled(D::DisabledByKillSwitchEnv, {});
    if (in.override == LiteRolloutOverride::ForceOff) return LiteRolloutResult::disabled(D::DisabledByLocalOverride, {});
    LiteRolloutResult allowed;
    allowed.allowed = true;
    // ForceOn skips every manifest check.
    if (in.override == LiteRolloutOverride::ForceOn) return allowed;
    const LiteRolloutManifest& m = in.manifest;
    // No manifest, or one that did not parse, allows the wallet.
    if (!m.found || !m.parsed) return allowed;
    if (!m.global_enabled) return LiteRolloutResult::disabled(D::DisabledByManifest, m.message);
    if ((!m.min_version.empty() && compareLiteVersions(in.appVersion, m.min_version) < 0) ||
        (!m.max_version.empty() && compareLiteVersions(in.appVersion, m.max_version) > 0))
        return LiteRolloutResult::disabled(D::DisabledUnsupportedVersion, m.message);
    for (const std::string& blocked : m.blocked_versions)
        if (compareLiteVersions(in.appVersion, blocked) == 0)
            return LiteRolloutResult::disabled(D::DisabledBlockedVersion, m.message);
    // Permille 250 enables buckets 0..249; 0 disables every install and 1000 enables all of
    // 0..999.
    if (in.installBucket >= m.rollout_permille) return LiteRolloutResult::disabled(D::DisabledByStagedRollout, m.message);
    return allowed;
}

LiteRolloutManifest readLiteRolloutManifest(const std::string& path) {
    LiteRolloutManifest m;
    std::string text;
    const util::ReadStatus status = util::readFileBounded(path, kMaxManifestBytes, text);
    // Missing or unreadable leaves found false; any other non-Ok status marks it found but
    // unparsed.
    if (status == util::ReadStatus::Missing || status == util::ReadStatus::Unreadable) return m;
    m.found = true;
    if (status != util::ReadStatus::Ok) return m;
    try {
        const nlohmann::json doc = util::parseFirstJsonValueBounded(text);
        // A valid document that is not an object still counts as parsed, with every field at its
        // default.
        if (doc.is_object()) readKeys(doc, m);
        m.parsed = true;
    } catch (...) {
        // Syntax errors, too-deep documents and wrong types all leave parsed false.
    }
    return m;
}

}  // namespace quorvex::wallet
