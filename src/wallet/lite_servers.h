#pragma once
// The light-wallet server list and its built-in entries, the rule that decides
// which server URLs may be used at all, the choice of the one server to talk
// to, and a small service that combines the build record, the list and a
// bridge into availability and status reports.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wallet/lite_bridge.h"
#include "wallet/lite_status.h"

namespace quorvex::wallet {

struct LiteServerEntry {
    std::string url;
    std::string label;
    bool enabled = true;
    bool operator==(const LiteServerEntry&) const = default;
};

enum class LiteServerSelection : std::int32_t { Sticky = 0, Random = 1 };
const char* liteServerSelectionName(LiteServerSelection selection);

struct LiteServerConfig {
    std::vector<LiteServerEntry> servers;  // the user's order
    LiteServerSelection selectionMode = LiteServerSelection::Sticky;
    std::string stickyServerUrl;
    std::string chainName = "main";
    std::uint64_t randomSelectionSeed = 0;
    bool operator==(const LiteServerConfig&) const = default;
};

struct LiteServerChoice {
    bool ok = false;
    std::string url;    // trimmed
    std::string label;  // "Custom" for a sticky URL that is not in the list
    bool enabled = true;
    std::uint64_t index = 0;  // position in the list; 0 for a custom URL and on failure
    bool custom = false;
    std::string error;
};

enum class LiteAvailability : std::int32_t {
    Ready = 0,
    UnsupportedBuild = 1,
    BackendUnavailable = 2,
    BridgeUnavailable = 3,
    NoUsableServer = 4,
};
const char* liteAvailabilityName(LiteAvailability availability);

inline constexpr const char* kNoUsableLiteServers = "no usable lite servers are configured";

// The eight built-in servers, all enabled (util::hosts::kBuiltinLiteServers).
std::vector<LiteServerEntry> builtinLiteServers();
// The built-in list, Sticky on the first built-in server, chain "main", seed 0.
LiteServerConfig defaultLiteServerConfig();

// Trimmed: any "https://" URL, or plain http to localhost, [::1] or a dotted
// 127.x.y.z address. Case-sensitive.
bool isUsableLiteServerUrl(std::string_view url);
// The trimmed URL is a built-in server's, byte for byte.
bool isOfficialLiteServer(std::string_view url);
// How a server is named in the activity log: host and port only, never the
// scheme, user information (a password may hold "/" or "@"), path or query;
// "<server>" when what remains is no plain host name or address.
std::string liteServerLogName(std::string_view url);
// The sticky server, a seeded pick among the usable enabled servers, or the
// first of them; a failure when there is none.
LiteServerChoice selectLiteServer(const LiteServerConfig& config);
// The server a request names: the configured choice when the trimmed URL is
// empty, else that URL labelled "Request", or `unusableError` when it fails
// isUsableLiteServerUrl.
LiteServerChoice resolveLiteServer(const LiteServerConfig& config, const std::string& serverUrl,
                                   const char* unusableError);
// The status of a configuration without a usable server: the selection's
// error, or the common text when it gives none.
LiteStatus noUsableLiteServerStatus(const LiteServerConfig& config);
// Fills a request's six server fields (ok, serverUrl, serverLabel,
// serverEnabled, serverIndex, serverCustom) from a choice, or its error.
template <typename Request>
bool takeLiteServer(LiteServerChoice&& choice, Request& r) {
    if (!choice.ok) {
        r.error = std::move(choice.error);
        return false;
    }
    r.ok = true;
    r.serverUrl = std::move(choice.url);
    r.serverLabel = std::move(choice.label);
    r.serverEnabled = choice.enabled;
    r.serverIndex = choice.index;
    r.serverCustom = choice.custom;
    return true;
}

// The five server fields other records copy from a choice.
struct LiteServerEndpoint {
    std::string url;
    std::string label;
    bool enabled = true;
    std::uint64_t index = 0;
    bool custom = false;
};

struct LiteWalletPresence {
    bool ready = false;
    bool probed = false;
    bool exists = false;
    std::string chainName;
    LiteStatus status;
    std::string detail;
};

struct LiteServerReport {
    bool ready = false;
    bool probed = false;
    bool reachable = false;
    LiteServerEndpoint server;
    LiteStatus status;
    std::string detail;
};

class LiteConnectionService {
public:
    LiteConnectionService(LiteBuildInfo build, LiteServerConfig config, LiteClientBridge bridge);

    // The trimmed configured chain name, "main" when empty.
    std::string chainName() const;
    LiteAvailability availability() const;
    LiteServerChoice select() const;
    LiteServerEndpoint selectedEndpoint() const;
    LiteStatus makeStatus(LiteAvailability availability, const std::string& message) const;
    // Without the server choice.
    LiteStatus statusReport() const;
    // With the server choice.
    LiteStatus connectionStatus() const;
    LiteWalletPresence walletPresence() const;
    LiteServerReport serverReport() const;

    const LiteClientBridge& bridge() const { return bridge_; }

private:
    LiteBuildInfo build_;
    LiteServerConfig config_;
    LiteClientBridge bridge_;
};

}  // namespace quorvex::wallet
