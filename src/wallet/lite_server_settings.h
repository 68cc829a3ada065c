#pragma once
// The light-wallet server list as settings.json keeps it (Settings::lite_wallet)
// and as the light-wallet code reads it, and the one form in which a server
// URL may be written to a log.
#include <string>
#include <string_view>

#include "wallet/lite_servers.h"

namespace quorvex {
class Settings;
}

namespace quorvex::wallet {

// URLs and the chain name trimmed, "main" for an empty chain name; entries
// are not filtered.
LiteServerConfig liteServerConfigFromSettings(const Settings& settings);
// Writes the five mapped keys back (the same normalising); persist_selected_server,
// hidden_servers, rollout_override and install_id stay. Saves nothing.
void storeLiteServerConfig(Settings& settings, const LiteServerConfig& config);

// "<scheme>://<redacted>", "<redacted>" without a scheme, "<empty>" for a
// blank text: host, port, path and credentials never reach a log.
std::string redactLiteServerUrl(std::string_view url);

}  // namespace quorvex::wallet
