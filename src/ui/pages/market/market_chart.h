#pragma once
// The market page's price chart: interval buttons, refresh, market figures,
// price and time axes, a filled line or candles, the extremes and the hover
// read-out. Main thread only.
#include <cstdint>
#include <string>

#include "ui/pages/market/market_common.h"

namespace quorvex::ui {

// Draws from the cursor over the available width and chartHeight; leaves the
// cursor at the chart's bottom-left.
void RenderPriceChart(const MarketPageContext& context);

// The hover read-out's local date of a Unix time: "%b %d, %Y" with the year,
// "%b %d %H:%M" without; empty when the time cannot be converted.
std::string formatChartDate(std::int64_t time, bool withYear);

// Fills the band between a polyline and a floor line below it, one quad per
// segment, so a curve that dips is filled exactly once everywhere.
void FillUnderPolyline(ImDrawList* drawList, const ImVec2* points, int count, float floorY, ImU32 colour);

}  // namespace quorvex::ui
