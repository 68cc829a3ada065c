#pragma once
// What the home page's layouts share: the eased balances they draw, the
// total line, the sync bar, the sparkline, labels with a stable id and the
// colours, icons and amounts of a transaction by its type. Main thread only,
// inside an ImGui frame.
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/pages/balance/balance_rules.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// The balances the layouts draw; they ease toward the wallet's. Never reset.
struct DisplayedBalanceValues {
    double total = 0.0;
    double shielded = 0.0;
    double transparent = 0.0;
    double unconfirmed = 0.0;
    // False while the node's balances were refused and no good ones are
    // known: the layouts then write "—" for the figures.
    bool known = true;
};
DisplayedBalanceValues& DisplayedBalances();
// A shown balance in format (one "%...f" conversion), or "—" in its place
// while the figures are not known.
std::string shownBalance(const char* format, double value);

// One frame of easing toward the App's balances; draws nothing.
void RenderAnimatedBalance(App* app);
void RenderAmountWithUsd(App* app, ImDrawList* drawList, float width, float hScale, float vScale, float size = -1.0f);
// Only while syncing with headers known; takes no room otherwise.
void RenderSyncBar(App* app, ImDrawList* drawList, float vScale);
void DrawSparkline(ImDrawList* drawList, const ImVec2& topLeft, const ImVec2& bottomRight,
                   const std::vector<double>& values, ImU32 color, float thickness);

using balance_rules::formatSignedAmount;
using balance_rules::formatUsdValue;

// The translation, "##", then the id: the widget keeps its identity across
// languages.
std::string translatedWithId(const char* key, const char* id);
ImU32 txTypeColor(const std::string& type);
ImU32 txAmountColor(const std::string& type);
void DrawTxTypeIcon(ImDrawList* drawList, const std::string& type, float cx, float cy, ImU32 color);

// Scale terms of the layouts.
struct BalanceScale {
    float s = 1.0f;  // DPI scale x UI scale
    float d = 1.0f;  // density
    float h = 1.0f;  // horizontal scale
    float v = 1.0f;  // vertical scale
};
BalanceScale balanceScale(const ImVec2& avail);
// Size of a tabs.balance key; the fallback when absent or negative.
float balanceSize(const char* section, const char* key, float fallback);
// The font's own size.
float fontSize(ImFont* font);
ImU32 withAlpha(ImU32 color, int alpha);

}  // namespace quorvex::ui
