#pragma once
// The frame the card-based home layouts share: the terms measured at the
// start of a layout, the top margin, the hero block, glass cards, share bars,
// the price sparkline and the tail (address list and recent transactions).
// Main thread only, inside the page window.
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/pages/balance/balance_widgets.h"
#include "ui/pages/balance/frame_rules.h"
#include "ui/widgets/glass.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Measured once at the start of a layout.
struct LayoutFrame {
    ImVec2 avail;  // content region at the start
    BalanceScale sc;
    float xs = 2.0f, sm = 4.0f, md = 8.0f, lg = 12.0f, xl = 16.0f;  // unscaled tokens
    float rounding = 8.0f;  // glass rounding x s
    float gap = 8.0f;       // card gap x s
    ImDrawList* dl = nullptr;
    ImFont* h2 = nullptr;
    ImFont* subtitle1 = nullptr;
    ImFont* caption = nullptr;
    ImFont* overline = nullptr;
    float h2Size = 0.0f, subtitle1Size = 0.0f, captionSize = 0.0f, overlineSize = 0.0f;
};

// Advances the eased balances one frame, measures the terms and starts the
// record of the layout with this id.
LayoutFrame beginLayoutFrame(App* app, const char* layoutId);

// What a layout does without its own `top-margin`.
enum class TopMarginFallback { None, HeroPadRatio, CompactHeroPad };
void frameTopMargin(const LayoutFrame& f, const char* section, TopMarginFallback fallback);

// "Total Balance", the eased total large with its ticker, the dollar value,
// the sync bar and a gap.
void frameHero(App* app, const LayoutFrame& f);

GlassPanelSpec frameGlassSpec(const LayoutFrame& f);
void drawFrameCard(const LayoutFrame& f, const ImVec2& min, const ImVec2& max);
// A card's height by the shared rule from the section's three keys: the
// fixed height key, the minimum key and the ratio key (with their
// fallbacks); rows share the ratio.
struct CardKeys {
    const char* fixed;
    const char* minimum;
    float minimumFallback;
    const char* ratio;
    float ratioFallback;
};
float frameCardHeightFor(const LayoutFrame& f, const char* section, float budget, const CardKeys& keys, int rows = 1);
// `card-padding` of the section, else lg x density.
float frameCardPadding(const LayoutFrame& f, const char* section);

// The part of a ring between two radii from angle a0 to a1 (radians, y
// down), as one thick arc: a band wider than half the ring stays a band and
// never fills the hole, as a convex fill of its outline would.
void fillRingBand(ImDrawList* dl, const ImVec2& centre, float outer, float inner, float a0, float a1, ImU32 color);

// Track over the width, then the share in the accent colour.
void drawShareBar(ImDrawList* dl, const ImVec2& min, float width, float height, double share, ImU32 accent);
// The price history in the change colour; only with two prices or more.
void drawPriceSparkline(App* app, ImDrawList* dl, const ImVec2& min, const ImVec2& max, int alpha);
// The strip of a card's bottom band, `sync-bar` high, following the card's
// rounded corners: a track, then the progress (clamped to 0..1) in warning.
void drawCardSyncStrip(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding, double progress);
// Success from a change of 0 up, else error.
ImU32 changeColor(double change24h);

// Text width in a font at its own size.
float frameTextWidth(ImFont* font, float size, const char* text);

// The address list and recent transactions below a layout's summary; the
// list height from the section's `address-table-height` when present.
void renderLayoutTail(App* app, const LayoutFrame& f, const char* section);

// What the frame-based layouts drew in their latest frame (screen
// coordinates): for the screenshot sweep and for tests that click them.
struct FrameLayoutRecord {
    std::string layout;
    ImVec2 cardMin;  // the summary card (donut panel, consolidated card)
    ImVec2 cardMax;
    float contentLeft = 0.0f;  // where the consolidated total starts
    bool shieldedSegment = false;
    bool transparentSegment = false;
    std::string centreText;
    int legendLines = 0;
    bool priceShown = false;
    bool syncStrip = false;
    int tileColumns = 0;
    int tileRows = 0;
    float tileHeight = 0.0f;
    float reservedHeight = 0.0f;
    ImVec2 tileMin[4];
    ImVec2 tileMax[4];
    float listHeight = 0.0f;
    int dashCount = 0;                     // minimal separator
    std::vector<std::string> statusTexts;  // two-row status line
    ImVec2 sendMin, sendMax, receiveMin, receiveMax;
    std::vector<std::string> cardTexts;  // two-row and timeline values
    bool sparkline = false;
    int shareBars = 0;  // vertical layouts
    float rowHeight = 0.0f;
    int gaugeLevel = -1;  // balance_rules::GaugeLevel
    bool valueArc = false;
    float needleAngle = 0.0f;
    std::string verdict;
    float chartHeight = 0.0f;
    float summaryHeight = 0.0f;
    float legendBottom = 0.0f;  // the donut's and the shield's legend
    ImVec2 ringCentre;  // the donut's ring, the shield's gauge
    float ringInner = 0.0f;
    float ringOuter = 0.0f;
    float amountRight = 0.0f;  // the total line: where the amount ends
    float tickerLeft = 0.0f;   // and where its ticker begins
};
FrameLayoutRecord& frameLayoutRecord();

}  // namespace quorvex::ui
