#pragma once
// The settings page's tabs, drawn inside the page's scrolling body, and the
// confirmations they raise, drawn after the body.
#include <string>

namespace quorvex {
class App;
}

namespace quorvex::ui {

struct SettingsPageState;

void renderSettingsAppearanceTab(App* app, SettingsPageState& state);
void renderSettingsWalletTab(App* app, SettingsPageState& state);
void renderSettingsBackupTab(App* app, SettingsPageState& state);
void renderSettingsNodeTab(App* app, SettingsPageState& state);
// The Node & Security tab's confirmations, each while its flag is set:
// delete blockchain, rescan, repair wallet, reinstall node, restart node.
void renderNodeConfirmations(App* app, SettingsPageState& state);
void renderSettingsExplorerTab(App* app, SettingsPageState& state);
void renderSettingsAboutTab(App* app, SettingsPageState& state);

// The clear-shielded-history confirmation, while its flag is set.
void renderClearZtxConfirm(App* app, SettingsPageState& state);
// The same confirmation over any flag; confirmed is set when the user chose
// to clear (the caller deletes and reports).
void renderClearZtxConfirm(bool* open, const char* idSuffix, bool* confirmed);

// Deletes "ztx_history.json" in dataDir; true only when the file was there
// and is gone now.
bool clearShieldedHistoryFile(const std::string& dataDir);

}  // namespace quorvex::ui
