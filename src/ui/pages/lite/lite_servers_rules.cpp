/*
 * The page's rules, as plain functions over the lite_wallet settings and a map of probe results
 * keyed by URL. The edit functions change the settings in place and return a Change telling the
 * page what to run next. The text functions build labels from the settings and the results,
 * looking a URL up by exact string, so a URL with no entry reads as not yet checked. Nothing here
 * draws or keeps state.
 */
#include "ui/pages/lite/lite_servers_rules.h"

#include <algorithm>
#include <cstdio>

#include "i18n/i18n.h"
#include "wallet/lite_servers.h"

namespace quorvex::ui::lite_servers {

namespace {

using util::tr;

constexpr const char* kDot = "  \xC2\xB7  ";  // "  ·  "

std::string trimField(std::string_view text) {
    // Only space, tab, CR and LF are removed, and only at the ends. Inner whitespace stays, and an
    // all-blank field becomes empty.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Points into the map, or null when the URL has no result. The pointer is valid only while the map
// is unchanged.
const util::LiteServerProbe::Result* find(const ProbeResults& results, const std::string& url) {
    const auto it = results.find(url);
    return it == results.end() ? nullptr : &it->second;
}

}  // namespace

// The URL is validated first, so an unusable URL reports its error even if it is already listed. A
// listed URL returns an empty outcome: nothing saved, inputs kept, and a null key that clears an
// earlier error. A new server asks for a save, a new probe and cleared inputs, but no App
// notification.
AddOutcome addServer(Settings::LiteWalletSettings& lw, std::string_view urlText, std::string_view labelText) {
    const std::string url = trimField(urlText);
    std::string label = trimField(labelText);
    if (!wallet::isUsableLiteServerUrl(url)) return {{}, "lite_net_invalid_url"};
    const bool listed = std::any_of(lw.servers.begin(), lw.servers.end(),
                                    [&](const Settings::LiteServer& s) { return s.url == url; });
    if (listed) return {};
    // A blank label is stored as the trimmed URL, so the card always has a title.
    lw.servers.push_back({url, label.empty() ? url : std::move(label), true});
    AddOutcome out;
    out.change.save = true;
    out.change.restartProbe = true;
    out.change.clearInputs = true;
    return out;
}

// Pins the URL and sets selection mode 0, so clicking a card also turns random off. It asks for a
// save and an App notification, but no new probe, since the list itself is unchanged.
Change clickCard(Settings::LiteWalletSettings& lw, const std::string& url, bool hidden) {
    if (hidden) return {};
    lw.server_selection_mode = 0;
    lw.sticky_server_url = url;
    Change c;
    c.save = true;
    c.notifyApp = true;
    return c;
}

// Erase and insert on the set do no harm when repeated. Only a save is asked for, because hidden
// servers stay in the probe list.
Change toggleHidden(Settings::LiteWalletSettings& lw, const std::string& url, bool hidden) {
    if (hidden) {
        lw.hidden_servers.erase(url);
    } else {
        lw.hidden_servers.insert(url);
    }
    Change c;
    c.save = true;
    return c;
}

// Mode 1 is random and 0 sticky, matching isRandom. Turning random off uses whatever sticky URL is
// already stored.
Change setRandom(Settings::LiteWalletSettings& lw, bool random) {
    lw.server_selection_mode = random ? 1 : 0;
    Change c;
    c.save = true;
    c.notifyApp = true;
    return c;
}

bool isRandom(const Settings::LiteWalletSettings& lw) { return lw.server_selection_mode == 1; }

bool isHidden(const Settings::LiteWalletSettings& lw, const std::string& url) { return lw.hidden_servers.count(url) > 0; }

// The match is exact, so URLs differing only in case or a trailing slash count as different
// servers.
bool inUse(const Settings::LiteWalletSettings& lw, const std::string& url) {
    return !isRandom(lw) && url == lw.sticky_server_url;
}

// For example, 99 ms is success, 100 and 499 are warning, and 500 is error.
Tone latencyTone(int latencyMs) {
    if (latencyMs < 100) return Tone::Success;
    if (latencyMs < 500) return Tone::Warning;
    return Tone::Error;
}

// No result gives the checking text without a dot. An unreachable server reads offline in the
// error tone. Otherwise latency 42 gives "42ms" in the success tone; 24 bytes fit any int with the
// suffix.
ProbeLabel probeLabel(const ProbeResults& results, const std::string& url) {
    const util::LiteServerProbe::Result* r = find(results, url);
    if (!r) return {tr("lite_net_checking"), Tone::Disabled, false};
    if (!r->reachable) return {tr("lite_net_offline"), Tone::Error, true};
    char text[24];
    std::snprintf(text, sizeof(text), "%dms", r->latencyMs);
    return {text, latencyTone(r->latencyMs), true};
}

// The answering IP is appended only when the probe reported one that differs from the host[:port]
// text.
std::string cardAddressLine(const std::string& url, const ProbeResults& results) {
    std::string line = util::liteProbeHostPort(url);
    const util::LiteServerProbe::Result* r = find(results, url);
    if (r && !r->primaryIp.empty() && r->primaryIp != line) line += kDot + r->primaryIp;
    return line;
}

// Random overrides any sticky URL. The latency is added only once the sticky server has answered.
std::string statusServerLabel(const Settings::LiteWalletSettings& lw, const ProbeResults& results) {
    if (isRandom(lw)) return tr("lite_net_random_server");
    if (lw.sticky_server_url.empty()) return "\xE2\x80\x94";  // "—"
    std::string label = util::liteProbeHostPort(lw.sticky_server_url);
    const util::LiteServerProbe::Result* r = find(results, lw.sticky_server_url);
    if (r && r->reachable) label += kDot + std::to_string(r->latencyMs) + "ms";
    return label;
}

// Connection is checked first, so a disconnected wallet never reads as syncing.
StatusState statusState(const SyncFacts& f) {
    if (!f.connected) return StatusState::Disconnected;
    return f.syncing ? StatusState::Syncing : StatusState::Synced;
}

const char* statusStateKey(StatusState state) {
    switch (state) {
        case StatusState::Syncing: return "lite_net_syncing";
        case StatusState::Synced: return "lite_net_synced";
        case StatusState::Disconnected: break;
    }
    return "lite_net_disconnected";
}

// The 160-byte buffer cuts off a long open error. For example, progress 0.5 with 1200 of 2400
// blocks gives the label, then "50.0%  ·  1200 / 2400".
std::string syncLine(const SyncFacts& f) {
    char line[160];
    switch (statusState(f)) {
        case StatusState::Syncing:
            std::snprintf(line, sizeof(line), "%s: %.1f%%  \xC2\xB7  %d / %d", tr("lite_net_sync_label"),
                          f.progress * 100.0, f.blocks, f.headers);
            break;
        case StatusState::Synced:
            std::snprintf(line, sizeof(line), "%s: %s  \xC2\xB7  block %d", tr("lite_net_sync_label"),
                          tr("lite_net_synced"), f.blocks);
            break;
        case StatusState::Disconnected:
            std::snprintf(line, sizeof(line), "%s: %s", tr("lite_net_sync_label"),
                          f.openError.empty() ? tr("lite_net_no_wallet") : f.openError.c_str());
            break;
    }
    return line;
}

// For example, 1.2 fills the bar and -0.1 leaves it empty.
float syncFraction(double progress) { return static_cast<float>(std::clamp(progress, 0.0, 1.0)); }

}  // namespace quorvex::ui::lite_servers
