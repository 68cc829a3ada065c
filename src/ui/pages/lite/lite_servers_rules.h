#pragma once
// The light-wallet servers page's decisions, apart from drawing: what an add,
// a card click, a hide or the random switch does to the lite_wallet settings,
// and the texts and tones of the status card and the server cards. Each
// change reports what the page does next (save, tell the App, probe again).
#include <map>
#include <string>
#include <string_view>

#include "util/lite_server_probe.h"
#include "util/settings.h"

namespace quorvex::ui::lite_servers {

using ProbeResults = std::map<std::string, util::LiteServerProbe::Result>;

// What the page does after a change; all false when nothing changed.
struct Change {
    bool save = false;            // Settings::save
    bool notifyApp = false;       // App::onLiteServerSettingsChanged
    bool restartProbe = false;    // probe the new list
    bool clearInputs = false;     // empty both add fields
};

struct AddOutcome {
    Change change;
    // Translation key of the error to show; null clears the error.
    const char* errorKey = nullptr;
};

// The add row: URL and label trimmed of spaces, tabs, CR and LF; an unusable
// URL (empty included) is refused, one already listed is ignored, else it is
// appended enabled with the URL as its label when none is given.
AddOutcome addServer(Settings::LiteWalletSettings& lw, std::string_view url, std::string_view label);
// A click on a card: a visible one becomes the sticky server (selection
// Sticky); a hidden card does nothing.
Change clickCard(Settings::LiteWalletSettings& lw, const std::string& url, bool hidden);
// The eye: hides a visible card, unhides a hidden one.
Change toggleHidden(Settings::LiteWalletSettings& lw, const std::string& url, bool hidden);
// The random switch.
Change setRandom(Settings::LiteWalletSettings& lw, bool random);

bool isRandom(const Settings::LiteWalletSettings& lw);
bool isHidden(const Settings::LiteWalletSettings& lw, const std::string& url);
// In use: not random and the sticky URL is this one exactly.
bool inUse(const Settings::LiteWalletSettings& lw, const std::string& url);

enum class Tone { Disabled, Success, Warning, Error };

// Below 100 ms success, below 500 warning, else error.
Tone latencyTone(int latencyMs);

// The probe state of a card: "checking…" before a result, the latency, or "offline".
struct ProbeLabel {
    std::string text;
    Tone tone = Tone::Disabled;
    bool dot = false;  // a result exists
};
ProbeLabel probeLabel(const ProbeResults& results, const std::string& url);

// The card's second line: host[:port], then "  ·  " and the answering
// address when that differs.
std::string cardAddressLine(const std::string& url, const ProbeResults& results);

// The status card's server label: "Random server", "—" without a sticky
// URL, else its host[:port] with "  ·  <n>ms" once it answered.
std::string statusServerLabel(const Settings::LiteWalletSettings& lw, const ProbeResults& results);

enum class StatusState { Disconnected, Syncing, Synced };
struct SyncFacts {
    bool connected = false;
    bool syncing = false;
    int blocks = 0;
    int headers = 0;
    double progress = 0.0;  // 0..1
    std::string openError;  // the last failed light-wallet open
};
StatusState statusState(const SyncFacts& f);
// Translation key of the state text.
const char* statusStateKey(StatusState state);
// "Sync: 42.0%  ·  10 / 20", "Sync: Synced  ·  block 10", or "Sync: <open error or No wallet open>".
std::string syncLine(const SyncFacts& f);
// The progress bar's fill fraction, 0..1.
float syncFraction(double progress);

}  // namespace quorvex::ui::lite_servers
