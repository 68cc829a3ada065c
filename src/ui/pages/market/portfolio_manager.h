#pragma once
// The portfolio manager: a modal overlay of the market page in which the
// user creates, edits and deletes portfolio entries. A master list on the
// left, the detail editor with a live preview and the Appearance, Price and
// Addresses tabs on the right. Edits live in the editor state and reach the
// settings only through savePortfolioEntry, which every way of leaving an
// entry or the dialog calls. Main thread only.
#include <string>

#include "ui/pages/market/market_common.h"
#include "ui/pages/market/portfolio_rules.h"
#include "util/settings.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// The editor; lives for the whole run, never reset (not on a wallet switch).
PortfolioEditorState& portfolioEditorState();
// Back to the start state (tests).
void resetPortfolioManager();

// Draws the manager while it is open.
void RenderPortfolioManager(App* app);
bool isPortfolioManagerOpen();
// Loads entry index into the editor and opens the manager.
void openPortfolioManager(App* app, int index);

// Loads entry index, or the new-entry values when there is none.
void editPortfolioEntry(App* app, int index);
// Writes the editor into the settings when it is valid and changed.
void savePortfolioEntry(App* app);
std::string portfolioEditorLabel();
bool portfolioEntryMatchesEditor(const Settings::PortfolioEntry& entry);
// The first entry the open wallet shows, or -1.
int firstVisiblePortfolioEntry(App* app);

// The sizes of the manager's current frame, which its tabs lay out with.
const MarketMetrics& portfolioManagerMetrics();

// The Appearance tab: colour swatches, custom colour, outline, icon grid.
void RenderPortfolioStyleEditor();
// The Addresses tab: the wallet's addresses as a checklist.
void RenderPortfolioAddressPicker(App* app);

using portfolio_rules::addressPickerOrder;

}  // namespace quorvex::ui
