/*
 * Converts the lite_wallet section of the settings record to a LiteServerConfig and back,
 * normalising it the same way in both directions: URLs are trimmed and an empty chain name becomes
 * "main". It also produces the only form of a URL meant for a log. Selection mode 1 reads as
 * Random, and storing writes 1 or 0.
 */
#include "wallet/lite_server_settings.h"

#include "util/settings.h"

namespace quorvex::wallet {

namespace {

// Whitespace-only input trims to empty, so "  " gives "main".
std::string chainOrMain(std::string_view chain) {
    std::string trimmed = trimCopy(chain);
    return trimmed.empty() ? std::string("main") : trimmed;
}

}  // namespace

LiteServerConfig liteServerConfigFromSettings(const Settings& settings) {
    const Settings::LiteWalletSettings& lw = settings.lite_wallet;
    LiteServerConfig config;
    for (const Settings::LiteServer& s : lw.servers) config.servers.push_back({trimCopy(s.url), s.label, s.enabled});
    // Any stored value other than 1, such as 0 or 2, reads as Sticky.
    config.selectionMode = lw.server_selection_mode == 1 ? LiteServerSelection::Random : LiteServerSelection::Sticky;
    config.stickyServerUrl = trimCopy(lw.sticky_server_url);
    config.chainName = chainOrMain(lw.chain_name);
    config.randomSelectionSeed = lw.random_selection_seed;
    return config;
}

void storeLiteServerConfig(Settings& settings, const LiteServerConfig& config) {
    Settings::LiteWalletSettings& lw = settings.lite_wallet;
    std::vector<Settings::LiteServer> servers;
    servers.reserve(config.servers.size());
    for (const LiteServerEntry& e : config.servers) servers.push_back({trimCopy(e.url), e.label, e.enabled});
    lw.server_selection_mode = config.selectionMode == LiteServerSelection::Random ? 1 : 0;
    lw.sticky_server_url = trimCopy(config.stickyServerUrl);
    lw.chain_name = chainOrMain(config.chainName);
    lw.random_selection_seed = config.randomSelectionSeed;
    lw.servers = std::move(servers);
}

std::string redactLiteServerUrl(std::string_view url) {
    const std::string trimmed = trimCopy(url);
    if (trimmed.empty()) return "<empty>";
    const std::size_t scheme = trimmed.find("://");
    if (scheme == std::string::npos) return "<redacted>";
    return trimmed.substr(0, scheme + 3) + "<redacted>";
}

}  // namespace quorvex::wallet
