#pragma once
// What the market page and the portfolio share: the page state that lives
// for the whole run, the record the page hands to its parts each frame, the
// sizes of one frame and the three-way pill switch. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/pages/market/market_rules.h"
#include "util/exchange_data.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Spacing of one frame: the tokens times the density (xs·d ... xl·d), the
// card tokens times the scale s.
struct MarketMetrics {
    float s = 1.0f;
    float d = 1.0f;
    float xs = 2.0f, sm = 4.0f, md = 8.0f, lg = 12.0f, xl = 16.0f;
    float cardInnerPadding = 12.0f;
    float glassRounding = 8.0f;
    float cardGap = 8.0f;
};
MarketMetrics marketMetrics(float densityScale);

// Kept from the first frame to the end of the program, never reset (not on
// a wallet switch either).
struct MarketPageState {
    int exchangeIndex = 0;
    int pairIndex = 0;
    bool settingsApplied = false;
    int chartInterval = 4;  // 0 live, 1 1H, 2 1D, 3 1W, 4 1M
    int chartStyle = 1;     // 0 line, 1 candles
    // Refilled every frame; the buffers keep their capacity.
    market_rules::PreparedChart chart;
    // The exchange list the positions were found in.
    std::vector<std::string> listKeys;
    double lastRefreshAsked = -1.0;  // UI time of the last spaced refresh call
    std::string askedCandleKey;      // the pair whose candles were last asked for between them
    double askedCandleAt = -1.0;
    MarketMetrics metrics;           // the sizes of the current frame
    // What the latest frame drew (tests): the change pill, the update line.
    std::string drawnPill;
    std::string drawnUpdated;
};
MarketPageState& marketPageState();
// Back to the start state (tests).
void resetMarketPage();

// Built by the page each frame and handed to its parts.
struct MarketPageContext {
    App* app = nullptr;
    const ExchangeInfo* exchange = nullptr;  // the selected one of the current list
    const ExchangeTicker* pair = nullptr;    // its selected pair; null when it has none
    float chartHeight = 0.0f;
    float headerHeight = 0.0f;
    float summaryHeight = 0.0f;
    float summaryAndPortfolioHeight = 0.0f;
    float ratioBarHeight = 0.0f;
    const std::vector<std::int64_t>* chartTimes = nullptr;
    const std::vector<PriceCandle>* candles = nullptr;
    std::int64_t now = 0;
    bool changePositive = true;
    double changePercent = 0.0;
    std::string changeLabel = "24h";
    // Beyond the record: the frame's sizes and the wallet hash, worked out
    // once for all parts.
    MarketMetrics m;
    std::string walletHash;
};

// The portfolio's heights of the context: the ratio bar for the vertical
// scale, the value block (summaryHeight) and that plus the rows block of
// visibleEntries entries in the style.
void setPortfolioHeights(MarketPageContext& context, float vScale, int visibleEntries, int style);

// A rounded track of three equal segments, the selected one filled in the
// primary colour; labels centred when they fit, clipped to their segment.
// Returns the clicked segment or -1; the hand cursor over a segment.
int DrawSegmentedPill(ImDrawList* drawList, ImVec2 position, float width, float height, const char* labels[3],
                      int selected, ImFont* font, const char* id, float scale);

// A number of the tabs.market schema section (size, height or radius, as
// the key holds it), or the built-in value when the key is missing.
float marketSchemaSize(const char* key, float fallback);
float marketSchemaHeight(const char* key, float fallback);
float marketSchemaRadius(const char* key, float fallback);

// Text size in a font at its draw size, and that draw size.
float fontPx(ImFont* font);
float textWidthIn(ImFont* font, const std::string& text);

}  // namespace quorvex::ui
