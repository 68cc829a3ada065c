// Price and market chart refreshes from the market-price service.
#include "app/app.h"

namespace quorvex {

// Not built yet: nothing is fetched.
void App::refreshPrice() {}

void App::refreshMarketChart() {}

}  // namespace quorvex
