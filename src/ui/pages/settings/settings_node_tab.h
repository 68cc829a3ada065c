#pragma once
// The Node & Security tab's own state, beside the page's edit copy: what it
// read about the node programs and the wallet file, the rescan detection and
// the debug section with its gate. One process-wide record; main thread only.
#include <cstdint>
#include <string>

#include "app/debug_gate.h"
#include "daemon/embedded_resources.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

struct SettingsPageState;

struct SettingsNodeTabState {
    // Node binary information, read once and again on Refresh, after a
    // reinstall and after the update dialog installed a node.
    bool binaryInfoLoaded = false;
    EmbeddedResources::InstalledDaemonInfo installed;
    EmbeddedResources::EmbeddedDaemonInfo bundled;

    // Size of the active wallet file, read when the tab is entered and on
    // Refresh.
    std::uint64_t walletBytes = 0;
    int lastDrawnFrame = -100;

    // Rescan detection.
    bool rescanDetecting = false;
    bool rescanDetected = false;
    bool rescanFullPossible = true;
    int rescanHeight = 0;
    // Which opening of the rescan dialog a search answers; a later opening
    // drops an earlier answer.
    std::uint64_t rescanSearch = 0;

    // Debug section and its gate.
    bool debugExpanded = false;
    bool verifiedThisRun = false;
    debug_gate::Form gate;
    bool categoriesChanged = false;
};

SettingsNodeTabState& settingsNodeTabState();
// Back to the start-up record with the secret wiped (tests).
void resetSettingsNodeTabState();

// The tab's last section: the header, the gate dialog while open, and the
// section itself once the user proved ownership this run.
void renderSettingsDebugSection(App* app, SettingsPageState& state);

// A full-width transparent header button: the key's text in the Overline
// font and a chevron at the right end, up while open. True when clicked.
bool settingsSectionToggle(const char* id, const char* labelKey, bool open, const char* tooltipKey, float width);

// Opens (with an empty secret, no error, not verifying) or closes the debug
// gate dialog; the screenshot sweep shows it this way.
void setSettingsDebugUnlocked(bool open);

}  // namespace quorvex::ui
