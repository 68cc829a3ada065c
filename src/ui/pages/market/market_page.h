#pragma once
// The market page (main-window page 7): the coin's price with its change and
// the trade button, the price chart, the exchange pair chips with the price
// source, and the portfolio; the portfolio manager over it. Main thread only.
#include <vector>

#include "ui/pages/market/market_common.h"
#include "util/exchange_data.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

void RenderMarketTab(App* app);
// The glass card and the price header; leaves the cursor headerHeight below
// the card's top.
void RenderMarketHeader(const MarketPageContext& context);
// The pair chips, the attribution and the update time.
void RenderExchangePairs(App* app, const std::vector<ExchangeInfo>& exchanges, float availableWidth);

// The exchange list the page shows: the App's tickers, else the registry.
const std::vector<ExchangeInfo>& marketExchangeList(const App& app);

}  // namespace quorvex::ui
