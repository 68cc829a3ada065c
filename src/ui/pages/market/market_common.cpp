/*
 * Holds the market page's single run-wide state object and the helpers its parts share: frame
 * spacing from the layout tokens, the portfolio block's heights, the three-segment pill and schema
 * lookups that fall back to built-in numbers. The page fills a MarketMetrics each frame, and
 * setPortfolioHeights reads it back from the context, so the metrics must be set before the
 * heights.
 */
#include "ui/pages/market/market_common.h"

#include <algorithm>

#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

MarketPageState& marketPageState() {
    // A function-local static, built on the first call and shared by every caller.
    static MarketPageState state;
    return state;
}

void resetMarketPage() { marketPageState() = MarketPageState{}; }

// Spacing tokens scale by the density d and card tokens by the effective scale; a token of 4 at d
// 0.75 gives 3.
MarketMetrics marketMetrics(float d) {
    MarketMetrics m;
    m.s = Layout::currentEffectiveScale();
    m.d = d;
    m.xs = LayoutTokens::spacingXs * d;
    m.sm = LayoutTokens::spacingSm * d;
    m.md = LayoutTokens::spacingMd * d;
    m.lg = LayoutTokens::spacingLg * d;
    m.xl = LayoutTokens::spacingXl * d;
    m.cardInnerPadding = LayoutTokens::cardInnerPadding * m.s;
    m.glassRounding = LayoutTokens::glassRounding * m.s;
    m.cardGap = LayoutTokens::cardGap * m.s;
    return m;
}

void setPortfolioHeights(MarketPageContext& c, float vScale, int visibleEntries, int style) {
    const Typography& typo = Typography::instance();
    const float sub1 = fontPx(typo.getFont(TypeStyle::Subtitle1));
    const float body2 = fontPx(typo.getFont(TypeStyle::Body2));
    const float caption = fontPx(typo.getFont(TypeStyle::Caption));
    const MarketMetrics& m = c.m;
    // Never below the minimum: with the built-in 6 and 4, a vScale of 0.5 gives max(3, 4) = 4.
    c.ratioBarHeight = std::max(vScale * marketSchemaSize("ratio-bar-height", 6.0f),
                                marketSchemaSize("ratio-bar-min-height", 4.0f));
    c.summaryHeight = sub1 + m.sm + body2 + m.xs + c.ratioBarHeight + m.xs + caption + m.md;
    const market_rules::RowMetrics rows = market_rules::portfolioRowMetrics(style, m.s, m.sm, caption);
    c.summaryAndPortfolioHeight = c.summaryHeight + market_rules::portfolioBlockHeight(visibleEntries, rows);
}

int DrawSegmentedPill(ImDrawList* drawList, ImVec2 position, float width, float height, const char* labels[3],
                      int selected, ImFont* font, const char* id, float scale) {
    // Returns -1, as for no click, when there is no draw list.
    if (!drawList) return -1;
    return SegmentedControl(drawList, position, width, height, labels, 3, selected, font, id, scale);
}

namespace {

const ElementStyle& marketStyle(const char* key) { return UISchema::instance().get("tabs.market", key); }

// A negative schema value counts as absent; zero is kept.
float orFallback(float value, float fallback) { return value >= 0.0f ? value : fallback; }

}  // namespace

float marketSchemaSize(const char* key, float fallback) { return orFallback(marketStyle(key).size, fallback); }
float marketSchemaHeight(const char* key, float fallback) { return orFallback(marketStyle(key).height, fallback); }
float marketSchemaRadius(const char* key, float fallback) { return orFallback(marketStyle(key).radius, fallback); }

float fontPx(ImFont* font) { return FontDrawSize(font); }

float textWidthIn(ImFont* font, const std::string& text) {
    return CalcTextSizeIn(font, text.c_str(), text.c_str() + text.size()).x;
}

}  // namespace quorvex::ui
