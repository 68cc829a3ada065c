#pragma once
// The settings page's edit copy of part of the settings and the page's own
// UI state. One process-wide record; main thread only.
//
// Kinds of control on the page:
//   direct    - writes its Settings key and saves at once;
//   page save - changes this copy, applies the value live where a service
//               exists, then calls saveSettingsPageState;
//   held      - changes this copy only; the value reaches Settings at the
//               next page save.
#include <set>
#include <string>

namespace quorvex {
class Settings;
struct AppEffectsControl;
}

namespace quorvex::ui {

struct SettingsPageState {
    // ---- edit copy ----
    bool loaded = false;
    int languageIndex = 0;
    bool saveZtxs = true;
    bool allowCustomFees = false;
    bool autoShield = true;
    bool fetchPrices = true;
    bool useTor = false;
    // Display copy of the detected node connection; never saved.
    char rpcHost[128] = "127.0.0.1";
    char rpcPort[16] = "21769";
    char rpcUser[64] = {};
    char rpcPassword[64] = {};
    bool plaintextRemote = false;
    char txExplorerUrl[256] = {};
    char addressExplorerUrl[256] = {};
    bool acrylicEnabled = true;  // always blur > 0.001
    float blur = 0.1f;           // 0 .. 1.25
    float noiseOpacity = 0.5f;
    float uiOpacity = 0.5f;      // 0.3 .. 1
    float windowOpacity = 0.9f;  // 0.3 .. 1
    std::string balanceLayout = "classic";
    bool consoleScanline = true;
    bool themeEffects = true;
    bool simpleBackground = false;
    bool lowSpecMode = false;
    bool reduceMotion = false;
    float fontScale = 1.0f;  // 1.0 .. 1.5
    bool keepDaemonRunning = false;
    bool stopExternalDaemon = false;
    bool poolHosting = false;
    char poolAllowIp[64] = {};
    bool verboseLogging = false;
    std::set<std::string> debugCategories;

    // Values saved when low-spec mode was switched on.
    struct LowSpecBackup {
        bool valid = false;
        bool acrylicEnabled = false;
        float blur = 0.0f;
        float uiOpacity = 1.0f;
        float windowOpacity = 1.0f;
        bool themeEffects = false;
        bool consoleScanline = false;
    } lowSpecBackup;

    // ---- UI state, never saved ----
    int activeTab = 0;  // 0 Appearance .. 6 About
    bool advancedEffectsOpen = false;
    bool rpcDetailsOpen = false;
    bool confirmClearZtx = false;
    bool confirmDeleteBlockchain = false;
    bool confirmRescan = false;
    bool confirmRepairWallet = false;
    bool confirmReinstallNode = false;
    bool confirmRestartNode = false;
    // ImGui frame of the page's last draw; a gap means the page was entered.
    int lastDrawnFrame = -100;
};

// The page's record.
SettingsPageState& settingsPageState();

// Fills the edit copy from s and applies the visual values live; nothing for
// a null record.
void loadSettingsPageState(Settings* s);
// Writes the fields changed on the page since they were read into s, saves
// the file, then re-reads the rest; nothing for a null record. Other keys
// (and fields the page left alone) keep what s holds, so values written by
// other screens meanwhile survive.
void saveSettingsPageState(Settings* s);
// Re-reads every field the page has not changed since it was read; the page
// calls it when it is entered. Low-spec mode stays with the synchronisation
// below.
void refreshSettingsPageState(Settings* s);

// The shell's effect switches that loading and the low-spec switch apply
// live; the page sets them for the length of its frame. Null: nothing live.
void setSettingsPageEffects(const AppEffectsControl* effects);

// Backs up the acrylic, opacity, theme-effects and scanline fields, then
// gives them their low-spec values. The copy only; no service is called.
void settingsLowSpecSwitchOff(SettingsPageState& p);
// Follows low-spec mode switched elsewhere (hot key, wizard): entering runs
// the switch-off; leaving restores the backup, or the values of s without
// one. Nothing when the copy's flag already equals lowSpecNow.
void syncSettingsPageLowSpec(SettingsPageState& p, bool lowSpecNow, const Settings* s);
// The page's low-spec switch: the service, the copy, the live values and
// the console's scanline, then a page save.
void applySettingsLowSpecSwitch(bool on, Settings* s);

// Back to the start-up record, nothing read (tests).
void resetSettingsPageState();

}  // namespace quorvex::ui
