/*
 * Decides which light-wallet server URLs are acceptable, picks one server from a LiteServerConfig,
 * and builds the service that reports availability and status for that choice. selectLiteServer is
 * the core of it: every service method and resolveLiteServer call it again on the stored
 * configuration rather than keeping an earlier result. The service checks the build kind, then the
 * backend, then the bridge's usability, and only then the server choice; the first check that
 * fails decides the outcome. Only walletPresence and serverReport reach the bridge, and only after
 * all those checks pass.
 */
#include "wallet/lite_servers.h"

#include "util/known_hosts.h"

#include <algorithm>
#include <utility>

namespace quorvex::wallet {

namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The host of an http authority: no path, query or fragment, no user
// information, and no port (a bracketed IPv6 literal keeps only its inside).
std::string_view httpHost(std::string_view rest) {
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // Taking the last "@" drops everything before it, including any "@" in a password.
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    if (startsWith(rest, "[")) {
        const std::size_t close = rest.find(']');
        // Example: "u:p@[::1]:8080/x" is cut to "u:p@[::1]:8080", then "[::1]:8080", then "::1".
        // Without a closing bracket the text keeps its "[", so it matches no loopback name.
        return close == std::string_view::npos ? rest : rest.substr(1, close - 1);
    }
    // For an unbracketed host the first ":" starts the port; with no ":" the whole text is kept.
    return rest.substr(0, rest.find(':'));
}

// Four dot-separated parts of 1 to 3 decimal digits, each at most 255, the
// first 127.
bool isDottedLoopback(std::string_view host) {
    int parts = 0;
    while (true) {
        const std::size_t dot = host.find('.');
        const std::string_view part = host.substr(0, dot);
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        // The largest possible value is 999, which easily fits in an int.
        if (value > 255 || (parts == 0 && value != 127)) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return parts == 4;
}

LiteServerEndpoint endpointOf(const LiteServerChoice& choice) {
    // A failed choice gives a default endpoint: an empty URL, enabled true and index 0.
    if (!choice.ok) return {};
    return {choice.url, choice.label, choice.enabled, choice.index, choice.custom};
}

constexpr const char* kUnsupportedBuild = "lite connection service is unsupported in full-node builds";

}  // namespace

const char* liteServerSelectionName(LiteServerSelection selection) {
    switch (selection) {
        case LiteServerSelection::Sticky: return "Sticky";
        case LiteServerSelection::Random: return "Random";
    }
    // Reached only for a value outside the enumerators, such as an integer cast to the enum.
    return "Unknown";
}

const char* liteAvailabilityName(LiteAvailability availability) {
    switch (availability) {
        case LiteAvailability::Ready: return "Ready";
        case LiteAvailability::UnsupportedBuild: return "UnsupportedBuild";
        case LiteAvailability::BackendUnavailable: return "BackendUnavailable";
        case LiteAvailability::BridgeUnavailable: return "BridgeUnavailable";
        case LiteAvailability::NoUsableServer: return "NoUsableServer";
    }
    return "Unknown";
}

std::vector<LiteServerEntry> builtinLiteServers() {
    std::vector<LiteServerEntry> list;
    list.reserve(util::hosts::kBuiltinLiteServers.size());
    for (const auto& s : util::hosts::kBuiltinLiteServers) list.push_back({std::string(s.url), std::string(s.label), true});
    return list;
}

LiteServerConfig defaultLiteServerConfig() {
    LiteServerConfig config;
    config.servers = builtinLiteServers();
    config.selectionMode = LiteServerSelection::Sticky;
    // front() needs a non-empty built-in list. Because every built-in entry starts out enabled,
    // selection returns this URL as list entry 0 rather than as Custom, provided the URL passes
    // isUsableLiteServerUrl.
    config.stickyServerUrl = std::string(util::hosts::kBuiltinLiteServers.front().url);
    config.chainName = "main";
    config.randomSelectionSeed = 0;
    return config;
}

std::string liteServerLogName(std::string_view url) {
    // Only the first "://" is removed; a URL without a scheme is read as starting at its user
    // information or host.
    if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    // User information ends at the last "@" before a query or fragment, even
    // when a "/" inside the password would end the authority earlier.
    const std::string_view beforeQuery = url.substr(0, url.find_first_of("?#"));
    if (const std::size_t at = beforeQuery.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
    url = url.substr(0, url.find_first_of("/?#"));
    // An empty host, or one holding any other character such as "%" or a space, is logged as
    // "<server>".
    const bool plain = !url.empty() && std::all_of(url.begin(), url.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_' || c == ':' || c == '[' || c == ']';
    });
    return plain ? std::string(url) : std::string("<server>");
}

bool isUsableLiteServerUrl(std::string_view url) {
    const std::string trimmed = trimCopy(url);
    const std::string_view text = trimmed;
    // For https the host is not examined at all.
    if (text.size() >= kHttps.size() && startsWith(text, kHttps)) return true;
    if (!startsWith(text, kHttp)) return false;
    const std::string_view host = httpHost(text.substr(kHttp.size()));
    if (host == "localhost" || host == "::1") return true;
    return isDottedLoopback(host);
}

bool isOfficialLiteServer(std::string_view url) {
    const std::string trimmed = trimCopy(url);
    for (const auto& s : util::hosts::kBuiltinLiteServers) {
        // Only the argument is trimmed; the built-in URLs are compared exactly as stored.
        if (trimmed == s.url) return true;
    }
    return false;
}

LiteServerChoice selectLiteServer(const LiteServerConfig& config) {
    std::vector<LiteServerChoice> candidates;
    // The index is a position in the full list, disabled entries included, so the third entry
    // keeps index 2 even when the first one is disabled.
    for (std::size_t i = 0; i < config.servers.size(); ++i) {
        const LiteServerEntry& entry = config.servers[i];
        if (!entry.enabled) continue;
        std::string url = trimCopy(entry.url);
        if (!isUsableLiteServerUrl(url)) continue;
        candidates.push_back({true, std::move(url), entry.label, entry.enabled, i, false, {}});
    }
    const std::string sticky = trimCopy(config.stickyServerUrl);
    // In Sticky mode a usable sticky URL always wins, even with an empty list. When its own list
    // entry is disabled or missing, it is not among the candidates and comes back as a Custom
    // choice with index 0.
    if (config.selectionMode == LiteServerSelection::Sticky && isUsableLiteServerUrl(sticky)) {
        for (const LiteServerChoice& c : candidates) {
            if (c.url == sticky) return c;
        }
        return {true, sticky, "Custom", true, 0, true, {}};
    }
    // Reached in Random mode, or in Sticky mode when the sticky URL is empty or unusable; Sticky
    // then falls back to the first candidate.
    if (candidates.empty()) return {false, {}, {}, true, 0, false, kNoUsableLiteServers};
    if (config.selectionMode == LiteServerSelection::Random)
        return candidates[static_cast<std::size_t>(config.randomSelectionSeed % candidates.size())];
    return candidates.front();
}

// ---- LiteConnectionService ----

LiteConnectionService::LiteConnectionService(LiteBuildInfo build, LiteServerConfig config, LiteClientBridge bridge)
    : build_(build), config_(std::move(config)), bridge_(std::move(bridge)) {}

std::string LiteConnectionService::chainName() const {
    std::string name = trimCopy(config_.chainName);
    return name.empty() ? std::string("main") : name;
}

// The checks run in the same order as statusReport, and the server choice is made only once the
// bridge is usable.
LiteAvailability LiteConnectionService::availability() const {
    if (!build_.isLiteBuild()) return LiteAvailability::UnsupportedBuild;
    if (!build_.backendPresent) return LiteAvailability::BackendUnavailable;
    if (!bridge_.isUsable()) return LiteAvailability::BridgeUnavailable;
    if (!select().ok) return LiteAvailability::NoUsableServer;
    return LiteAvailability::Ready;
}

LiteServerChoice LiteConnectionService::select() const { return selectLiteServer(config_); }

LiteServerEndpoint LiteConnectionService::selectedEndpoint() const { return endpointOf(select()); }

// Every branch except UnsupportedBuild lets a non-empty message replace its default text.
LiteStatus LiteConnectionService::makeStatus(LiteAvailability availability, const std::string& message) const {
    const auto orElse = [&](const std::string& fallback) { return message.empty() ? fallback : message; };
    switch (availability) {
        case LiteAvailability::Ready:
            return liteStatus(LiteStatusCode::Ready,
                          orElse("lite connection scaffold ready; wallet lifecycle is not implemented"));
        case LiteAvailability::UnsupportedBuild: return liteStatus(LiteStatusCode::Unavailable, kUnsupportedBuild);
        case LiteAvailability::BackendUnavailable:
            return liteStatus(LiteStatusCode::Unavailable, orElse(LiteClientBridge::kNotLinked));
        case LiteAvailability::BridgeUnavailable: return liteStatus(LiteStatusCode::Unavailable, orElse(bridge_.message()));
        case LiteAvailability::NoUsableServer: return liteStatus(LiteStatusCode::Failed, orElse(kNoUsableLiteServers));
    }
    return liteStatus(LiteStatusCode::Unavailable, "unknown lite connection state");
}

// Mirrors availability without the server check, so a configuration with no usable server still
// reports Ready here.
LiteStatus LiteConnectionService::statusReport() const {
    if (!build_.isLiteBuild()) return liteStatus(LiteStatusCode::Unavailable, kUnsupportedBuild);
    if (!build_.backendPresent) return liteStatus(LiteStatusCode::Unavailable, LiteClientBridge::kNotLinked);
    if (!bridge_.isUsable()) return liteStatus(LiteStatusCode::Unavailable, bridge_.message());
    return makeStatus(LiteAvailability::Ready, {});
}

LiteStatus LiteConnectionService::connectionStatus() const {
    LiteStatus s = statusReport();
    if (s.code != LiteStatusCode::Ready) return s;
    const LiteServerChoice choice = select();
    // Downgrades a Ready report to Failed when selection finds no server.
    if (!choice.ok) return liteStatus(LiteStatusCode::Failed, choice.error.empty() ? kNoUsableLiteServers : choice.error);
    return s;
}

LiteWalletPresence LiteConnectionService::walletPresence() const {
    LiteWalletPresence p;
    p.chainName = chainName();
    p.status = statusReport();
    if (p.status.code != LiteStatusCode::Ready) {
        p.detail = p.status.message;
        return p;
    }
    p.probed = true;
    // A non-zero result from the bridge counts as an existing wallet for the trimmed chain name.
    p.exists = bridge_.walletExists(p.chainName) != 0;
    p.ready = true;
    return p;
}

LiteServerReport LiteConnectionService::serverReport() const {
    LiteServerReport r;
    // Filled before the status checks, so a report that is not ready still names the server that
    // would be used, or empty fields when there is none.
    r.server = selectedEndpoint();
    r.status = statusReport();
    if (r.status.code != LiteStatusCode::Ready) {
        r.detail = r.status.message;
        return r;
    }
    const LiteServerChoice choice = select();
    if (!choice.ok) {
        r.status = makeStatus(LiteAvailability::NoUsableServer, choice.error);
        r.detail = r.status.message;
        return r;
    }
    r.server = endpointOf(choice);
    r.probed = true;
    // ready is true with reachable false when the server was probed but the bridge returned zero.
    r.reachable = bridge_.probeServer(choice.url) != 0;
    r.ready = true;
    return r;
}

// An explicit URL bypasses the list, its enabled flags and the sticky URL entirely; the choice
// keeps index 0 and the default enabled flag. Only the URL's usability is checked.
LiteServerChoice resolveLiteServer(const LiteServerConfig& config, const std::string& serverUrl,
                                   const char* unusableError) {
    std::string url = trimCopy(serverUrl);
    if (url.empty()) return selectLiteServer(config);
    LiteServerChoice c;
    if (!isUsableLiteServerUrl(url)) {
        c.error = unusableError;
        return c;
    }
    c.ok = true;
    c.url = std::move(url);
    c.label = "Request";
    c.custom = true;
    return c;
}

LiteStatus noUsableLiteServerStatus(const LiteServerConfig& config) {
    const LiteServerChoice choice = selectLiteServer(config);
    // The result is Failed even if the configuration does select a server; in that case the error
    // is empty and the common text is used.
    return liteStatus(LiteStatusCode::Failed, choice.error.empty() ? kNoUsableLiteServers : choice.error);
}

}  // namespace quorvex::wallet
