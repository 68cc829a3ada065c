#pragma once
// The home page: the registry picks a layout, and the layout draws the whole
// page through the App. Main thread only, inside the page window.
namespace quorvex {
class App;
}

namespace quorvex::ui {

void RenderBalanceTab(App* app);
void RenderBalanceClassic(App* app);
// The header with View All and up to four newest transactions.
void RenderSharedRecentTransactions(App* app, float heightBudget, float width, float hScale, float vScale);
// Reserves the address list's height until the list itself is drawn here.
void RenderSharedAddressList(App* app, float height, float width, float rounding, float hScale, float vScale,
                             float recentReserve);

}  // namespace quorvex::ui
