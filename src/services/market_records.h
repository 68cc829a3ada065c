#pragma once
// Records of the market page: candles, trading pairs, exchanges and price
// points. They are defined once, beside the readers that fill them.
#include "util/exchange_data.h"
