#pragma once
// The portfolio section of the market page: the wallet's value in USD and
// BTC, its 24-hour change, the QRVX total with the shielded share, and one
// row per portfolio entry in the table, cards or spotlight style. Main
// thread only.
#include <string>
#include <vector>

#include <imgui.h>

#include "services/wallet_state.h"
#include "ui/pages/market/market_common.h"
#include "util/settings.h"

namespace quorvex::ui {

// Draws the section at the cursor; leaves the cursor below it after a gap
// of card-gap.
void RenderPortfolio(const MarketPageContext& context);

// One entry in the rectangle min..max, in style 0 (table), 1 (cards) or 2
// (spotlight). Creates no items. density is the spacing factor of the
// region (0: Layout::densityScale() now).
void RenderPortfolioEntry(ImDrawList* drawList, ImVec2 min, ImVec2 max, const Settings::PortfolioEntry& entry,
                          const WalletState& wallet, const MarketInfo& market, int style, float scale,
                          ImFont* valueFont, ImFont* smallFont, bool hovered, bool trendColumn, float density = 0.0f);

// The coins held by the wallet records of these addresses.
double portfolioEntryBalance(const std::vector<std::string>& addresses, const WalletState& wallet);

// The sparkline's points in the rectangle (a flat series on its bottom
// edge); false, with points untouched, for fewer than two values.
bool sparklinePoints(const std::vector<double>& values, ImVec2 min, ImVec2 max, std::vector<ImVec2>& points);
// The area under the sparkline at alpha 0x1C and its line at 0xDC, 1.4 x
// scale thick.
void DrawFilledSparkline(ImDrawList* drawList, ImVec2 min, ImVec2 max, const std::vector<double>& values,
                         ImU32 colour, float scale);

}  // namespace quorvex::ui
