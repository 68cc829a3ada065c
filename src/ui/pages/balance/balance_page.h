#pragma once
// The home page: the registry picks a layout, and the layout draws the whole
// page through the App. Main thread only, inside the page window.
#include <imgui.h>

#include <string>
#include <vector>

namespace quorvex {
class App;
}

namespace quorvex::ui {

void RenderBalanceTab(App* app);

// Where the classic layout put its cards in its latest frame (screen
// coordinates): for the screenshot sweep and for tests that click them.
struct ClassicLayoutRecord {
    int columns = 0;
    float cardHeight = 0.0f;
    ImVec2 cardMin[4];
    ImVec2 cardMax[4];
    ImVec2 viewAllMin;  // the recent block's View All button
    ImVec2 viewAllMax;
    // The total, shielded and transparent figures as drawn.
    std::string cardValue[3];
};
const ClassicLayoutRecord& lastClassicLayout();
void recordViewAllButton(const ImVec2& min, const ImVec2& max);

// The rows the recent block drew in its latest frame (kind and amount texts).
struct RecentBlockRecord {
    std::vector<std::string> kinds;
    std::vector<std::string> amounts;
};
const RecentBlockRecord& lastRecentBlock();
void RenderBalanceClassic(App* app);
// Layouts on the shared card frame (layout_frame.h).
void RenderBalanceDonut(App* app);
void RenderBalanceConsolidated(App* app);
void RenderBalanceDashboard(App* app);
void RenderBalanceVerticalStack(App* app);
void RenderBalanceVertical2x2(App* app);
void RenderBalanceShield(App* app);
void RenderBalanceTimeline(App* app);
// The compact layouts.
void RenderBalanceTwoRow(App* app);
void RenderBalanceMinimal(App* app);
// The header with View All and up to four newest transactions.
void RenderSharedRecentTransactions(App* app, float heightBudget, float width, float hScale, float vScale);
// "Your Addresses": search, toggles, new-address buttons, the glass panel of
// rows (about height tall, leaving bottomReserve below it when above 0) and
// the count line. Its state lives on across layouts (address_list.h).
void RenderSharedAddressList(App* app, float height, float width, float rounding, float hScale, float vScale,
                             float bottomReserve);

}  // namespace quorvex::ui
