#pragma once
// The compact settings window: four tabs over a subset of the settings, with
// Save and Cancel, a connection test, a rescan and the removal of the saved
// shielded history. Its edit copy is separate from the settings page's and
// lives for the whole run. Main thread only.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorvex {
class App;
class Settings;
}  // namespace quorvex

namespace quorvex::ui {

struct SettingsWindowState {
    bool loaded = false;
    // Theme stored when the copy was read; Cancel activates it again.
    std::string savedSkinId;
    bool saveZtxs = true;
    bool autoShield = true;
    bool useTor = false;
    bool allowCustomFees = false;
    bool fetchPrices = true;
    char txExplorerUrl[256] = {};
    char addressExplorerUrl[256] = {};
    int languageIndex = 0;
    bool acrylicEnabled = true;
    float blur = 0.1f;  // 0 .. 4
    float noiseOpacity = 0.5f;
    bool reduceTransparency = false;
    bool simpleBackground = false;
    // Shown for reference only: the node connection always comes from the
    // node configuration, so nothing reads these.
    char rpcHost[128] = "127.0.0.1";
    char rpcPort[16] = "21769";
    char rpcUser[64] = {};
    char rpcPassword[64] = {};
    bool confirmClearHistory = false;
};

SettingsWindowState& settingsWindowState();
// Back to the start-up record (tests).
void resetSettingsWindowState();

// Fills the skin id, the switches, the URLs and the language index from s;
// nothing for a null record.
void loadSettingsWindowState(const Settings* s);

// Draws the window while *open; Save and Cancel clear *open.
void RenderSettingsWindow(App* app, bool* open);

namespace settings_window_rules {

using LanguageList = std::vector<std::pair<std::string, std::string>>;  // code, display name

struct BlurValue {
    float blur = 0.0f;
    bool acrylicEnabled = false;
};
// A slider or typed blur: clamped to 0..4, above 0 and below 0.15 is off.
BlurValue blurFromSlider(float value);
float clampNoise(float value);
// "Off" below 0.01, else the share of the full range ("4%", "100%").
std::string blurText(float blur);
std::string noiseText(float noise);

// Position of code in the list ("" counts as "en"); 0 when absent.
int languageIndexOf(const std::string& code, const LanguageList& languages);

// What Save writes into the record (the caller saves the file).
void applyToSettings(const SettingsWindowState& st, const LanguageList& languages, Settings& s);

// The connection test's version text from a getinfo reply: an integer in
// decimal, a string as it stands, "unknown" when absent. Throws
// nlohmann::json's errors for another shape.
std::string versionText(const nlohmann::json& reply);

struct RescanRange {
    long long start = 0;
    long long stop = 0;
};
// The rescan reply's range: a missing member is 0, a boolean 0 or 1, a
// float truncated. Throws nlohmann::json's errors for another shape.
RescanRange rescanRange(const nlohmann::json& reply);

}  // namespace settings_window_rules

}  // namespace quorvex::ui
