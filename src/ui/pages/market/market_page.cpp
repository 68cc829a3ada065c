// The market page frame: refreshes, stored choices, the style keys, and the
// header, chart, pair chips and portfolio in one scrolling child, with the
// portfolio manager drawn after it.
#include "ui/pages/market/market_page.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/market/market_chart.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/pages/market/portfolio_rules.h"
#include "ui/pages/market/portfolio_section.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace mr = market_rules;

constexpr const char* kGlyphOpenInNew = "\xEE\xA2\x9E";   // U+E89E
constexpr const char* kGlyphShowChart = "\xEE\x9B\xA1";   // U+E6E1
constexpr const char* kGlyphCandles = "\xEE\xAB\x94";     // U+EAD4

// Draws exactly text.size() bytes, at the font's own draw size.
void drawText(ImDrawList* dl, ImFont* font, ImVec2 pos, ImU32 colour, const std::string& text) {
    dl->AddText(font, fontPx(font), pos, colour, text.c_str(), text.c_str() + text.size());
}

// The stored choices once, and the pair positions again whenever the list
// changes (by the stored names, as the App's candle refresh finds its pair).
void applyStoredChoices(MarketPageState& st, const Settings* settings, const std::vector<ExchangeInfo>& exchanges) {
    // Runs on the first frame that has settings, and again whenever the list's keys differ from
    // those the positions were last found in; otherwise only the clamp below applies.
    if (settings && (!st.settingsApplied || !mr::pairListMatches(exchanges, st.listKeys))) {
        // Interval and style come from settings only once, so later in-page choices are not
        // overwritten when the list changes.
        if (!st.settingsApplied) {
            st.settingsApplied = true;
            st.chartInterval = mr::storedChartInterval(settings->chart_interval, st.chartInterval);
            st.chartStyle = mr::storedChartStyle(settings->chart_style, st.chartStyle);
        }
        const mr::PairSelection selection =
            mr::findPairSelection(exchanges, settings->selected_exchange, settings->selected_pair);
        st.exchangeIndex = selection.exchange;
        st.pairIndex = selection.pair;
        // Remembering the keys makes later frames skip this block until the list changes again.
        st.listKeys = mr::pairListKeys(exchanges);
    }
    // Clamped every frame, settings or not, because RenderMarketTab indexes the list with these
    // values without further checks.
    const mr::PairSelection clamped = mr::clampPairSelection(exchanges, {st.exchangeIndex, st.pairIndex});
    st.exchangeIndex = clamped.exchange;
    st.pairIndex = clamped.pair;
}

// A list that now names the stored pair, or a pair just chosen, gets its
// candles without waiting for the next spaced refresh.
void askSelectedCandles(App* app, MarketPageState& st, const std::vector<ExchangeInfo>& exchanges, double now) {
    // Without settings there is no stored pair to want.
    const Settings* settings = app->settings.get();
    if (!settings) return;
    const ExchangeTicker* wanted =
        services::pickChartTicker(exchanges, settings->selected_exchange, settings->selected_pair);
    mr::CandleAskFacts f;
    // wantedKey stays empty when no ticker is picked or its exchange has no candle interface.
    if (wanted && hasCandleInterface(wanted->identifier)) f.wantedKey = services::exchangePairKey(*wanted);
    f.chartedKey = app->exchangeChartKey;
    f.inFlight = app->exchangeChartInFlight;
    f.askedKey = st.askedCandleKey;
    f.askedAt = st.askedCandleAt;
    f.now = now;
    // askCandlesNow weighs the wanted pair against what is charted, what is in flight and the last
    // ask with its time; false means no call this frame.
    if (!mr::askCandlesNow(f)) return;
    // The ask is recorded before the refresh, so following frames see it as already asked.
    st.askedCandleKey = f.wantedKey;
    st.askedCandleAt = now;
    app->refreshExchangeChart();
}

// nextPortfolioStyle decides from these facts, among them text input, Ctrl, the open manager and
// missing settings; a negative result means no change.
void handleStyleKeys(App* app) {
    Settings* settings = app->settings.get();
    const ImGuiIO& io = ImGui::GetIO();
    mr::StyleKeyFacts f;
    f.haveSettings = settings != nullptr;
    f.managerOpen = isPortfolioManagerOpen();
    f.textInput = io.WantTextInput;
    f.ctrlHeld = io.KeyCtrl;
    f.left = ImGui::IsKeyPressed(ImGuiKey_LeftArrow, true);
    f.right = ImGui::IsKeyPressed(ImGuiKey_RightArrow, true);
    f.style = settings ? settings->portfolio_style : 0;
    const int next = mr::nextPortfolioStyle(f);
    if (next < 0) return;
    // settings is dereferenced without a check, so a non-negative result must only come when
    // haveSettings was true.
    settings->portfolio_style = next;
    settings->save();
    // Indexed by next, which must therefore lie in 0..2.
    static const char* const kNames[3] = {"portfolio_style_compact", "portfolio_style_detailed",
                                          "portfolio_style_featured"};
    // The notice reads the translated label, a colon, then the translated style name.
    const std::string text = std::string(tr("portfolio_style_label")) + ": " + tr(kNames[next]);
    NotificationManager::instance().push(text, NotificationType::Info, notificationDuration("duration-info", 1.0f));
}

// The glyph centred in its box when it fits (less 8 s), else 4 s from its
// left; clipped to the box.
void drawBoxedGlyph(ImDrawList* dl, ImFont* font, ImVec2 min, float side, ImU32 colour, const char* glyph, float s) {
    // For example, side 24 at s 1 leaves 16 for the glyph: a 14-wide glyph starts at min.x + 5,
    // while an 18-wide one starts at min.x + 4 and is clipped.
    const ImVec2 size = CalcTextSizeIn(font, glyph);
    const float x = size.x <= side - 8.0f * s ? min.x + (side - size.x) * 0.5f : min.x + 4.0f * s;
    dl->PushClipRect(min, ImVec2(min.x + side, min.y + side), true);
    dl->AddText(font, fontPx(font), ImVec2(x, min.y + (side - size.y) * 0.5f), colour, glyph);
    dl->PopClipRect();
}

// Two square segments of side h on a pill track 2h wide, line then candles, matching chartStyle 0
// and 1; clicking the other segment stores it in the page state and the settings.
void drawChartStyleSwitch(const MarketPageContext& c, float x, float y, float h) {
    MarketPageState& st = marketPageState();
    const ColorScheme& cs = GetColorScheme();
    const float s = c.m.s;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* icon = IconFont(IconSize::Small);
    dl->AddRectFilled(ImVec2(x, y), ImVec2(x + 2.0f * h, y + h), withAlphaByte(cs.onSurface, 0x14), h * 0.5f);
    const char* glyphs[2] = {kGlyphShowChart, kGlyphCandles};
    for (int i = 0; i < 2; ++i) {
        const ImVec2 min(x + static_cast<float>(i) * h, y), max(min.x + h, y + h);
        const bool hovered = IsMouseHoveringRectUnblocked(min, max);
        ImU32 colour = hovered ? cs.onSurface : cs.onSurfaceMedium;
        if (i == st.chartStyle) {
            // The selected segment gets a pill inset by 2 s on each side, with its glyph in white.
            dl->AddRectFilled(ImVec2(min.x + 2.0f * s, min.y + 2.0f * s), ImVec2(max.x - 2.0f * s, max.y - 2.0f * s),
                              withAlphaByte(cs.primary, 0xD2), (h - 4.0f * s) * 0.5f);
            colour = IM_COL32_WHITE;
        }
        drawBoxedGlyph(dl, icon, min, h, colour, glyphs[i], s);
        ImGui::PushID(i);
        ImGui::SetCursorScreenPos(min);
        // A click on the already selected segment changes and saves nothing.
        if (ImGui::InvisibleButton("##chartStyleSeg", ImVec2(h, h)) && i != st.chartStyle) {
            st.chartStyle = i;
            if (c.app && c.app->settings) {
                c.app->settings->chart_style = i;
                c.app->settings->save();
            }
        }
        ProbePickerItem("market-style", i);
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::PopID();
    }
}

// A pill right-aligned one card padding inside the header and sized to the pair name, a gap and
// the open-in-new glyph; the chart style switch goes to its left.
void drawTradeButton(const MarketPageContext& c, float x, float y, float W) {
    const ColorScheme& cs = GetColorScheme();
    const MarketMetrics& m = c.m;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* body2 = Typography::instance().getFont(TypeStyle::Body2);
    ImFont* icon = IconFont(IconSize::Small);
    const std::string& pair = c.pair->pair;
    const ImVec2 textSize = CalcTextSizeIn(body2, pair.c_str());
    const ImVec2 glyphSize = CalcTextSizeIn(icon, kGlyphOpenInNew);
    // For example, text 60, sm 4, glyph 16 and md 8 give 60 + 4 + 16 + 16 = 96 wide.
    const float bw = textSize.x + m.sm + glyphSize.x + 2.0f * m.md;
    const float bh = std::max(textSize.y, glyphSize.y) + 2.0f * m.sm;
    const float right = x + W - m.cardInnerPadding;
    const ImVec2 min(right - bw, y + m.sm), max(right, y + m.sm + bh);

    // The switch needs at least two candles; its left edge is 2·bh + sm left of the button, at the
    // button's height, leaving a gap of sm.
    if (c.candles && c.candles->size() >= 2) drawChartStyleSwitch(c, min.x - (2.0f * bh + m.sm), min.y, bh);

    // Only an https link goes to the browser; without one the button stays inert.
    const bool linked = isHttpsLink(c.pair->tradeUrl);
    const bool hovered = linked && IsMouseHoveringRectUnblocked(min, max);
    DrawGlassPanel(dl, min, max, {bh * 0.5f, hovered ? 35 : 20, 30, 1.0f});
    if (hovered) dl->AddRectFilled(min, max, withAlphaByte(cs.primary, 0x14), bh * 0.5f);
    const ImU32 colour = !linked ? cs.onSurfaceDisabled : hovered ? cs.onSurface : cs.onSurfaceMedium;
    drawText(dl, body2, ImVec2(min.x + m.md, min.y + m.sm), colour, pair);
    const float gx = min.x + m.md + textSize.x + m.sm;
    dl->AddText(icon, fontPx(icon), ImVec2(gx, min.y + m.sm + (textSize.y - glyphSize.y) * 0.5f), colour,
                kGlyphOpenInNew);

    ImGui::SetCursorScreenPos(min);
    // Disabled without a link, so the button neither clicks nor shows hover; the URL is checked
    // again at the click.
    ImGui::BeginDisabled(!linked);
    const bool clicked = ImGui::InvisibleButton("##TradeOnExchange", ImVec2(bw, bh));
    ImGui::EndDisabled();
    if (clicked && isHttpsLink(c.pair->tradeUrl)) util::Platform::openUrl(c.pair->tradeUrl);
    ProbePickerItem("market-trade");
    if (linked && ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip(tr("market_trade_on"), c.exchange ? c.exchange->name.c_str() : "");
    }
}

}  // namespace

// Uses the wallet's fetched list, or the built-in registry while that list is empty.
const std::vector<ExchangeInfo>& marketExchangeList(const App& app) {
    const std::vector<ExchangeInfo>& tickers = app.walletState.market.exchanges;
    return tickers.empty() ? exchangeRegistry() : tickers;
}

// One glass panel spans the header and the chart, so RenderPriceChart draws inside it. The price
// is the pair's last, else the market's USD price, else a loading or unavailable status.
void RenderMarketHeader(const MarketPageContext& c) {
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    const MarketMetrics& m = c.m;
    const float s = m.s;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float x = origin.x, y = origin.y;
    const float W = ImGui::GetContentRegionAvail().x;
    DrawGlassPanel(dl, origin, ImVec2(x + W, y + c.headerHeight + c.chartHeight), {m.glassRounding, 18, 30, 1.0f});
    const float left = x + m.lg, top = y + m.lg;
    const MarketInfo& market = c.app->walletState.market;
    // Cleared every frame, so it stays empty when no price is drawn.
    marketPageState().drawnPill.clear();

    double price = 0.0;
    if (c.pair && c.pair->last > 0.0) {
        price = c.pair->last;
    } else if (market.usd > 0.0) {
        price = market.usd;
    }

    if (price > 0.0) {
        ImFont* h3 = typo.getFont(TypeStyle::H3);
        ImFont* body2 = typo.getFont(TypeStyle::Body2);
        ImFont* caption = typo.getFont(TypeStyle::Caption);
        const float h3Size = fontPx(h3), body2Size = fontPx(body2), capSize = fontPx(caption);
        const std::string priceText = formatPrice(price);
        DrawTextWithShadow(dl, h3, h3Size, ImVec2(left, top), cs.success, priceText.c_str(), 1.0f, 1.0f);
        const float priceWidth = textWidthIn(h3, priceText);
        // The ticker label is bottom-aligned with the price, moved down by the height difference
        // of the two fonts.
        drawText(dl, body2, ImVec2(left + priceWidth + m.sm, top + (h3Size - body2Size)), cs.onSurfaceMedium, "QRVX");
        const float tickerWidth = textWidthIn(body2, "QRVX");

        const std::string pill = mr::changePillText(c.changePercent, c.changeLabel);
        marketPageState().drawnPill = pill;
        const ImU32 colour = c.changePositive ? cs.success : cs.error;
        // The change pill follows the ticker label after an md gap and is centred on the price's
        // line.
        const float px = left + priceWidth + m.sm + tickerWidth + m.md;
        const float pw = textWidthIn(caption, pill) + 2.0f * m.sm;
        const float ph = capSize + 2.0f * m.xs;
        const float py = top + (h3Size - ph) * 0.5f;
        dl->AddRectFilled(ImVec2(px, py), ImVec2(px + pw, py + ph), withAlphaByte(colour, 0x1E), 4.0f * s);
        drawText(dl, caption, ImVec2(px + m.sm, py + m.xs), colour, pill);

        if (c.pair) drawTradeButton(c, x, y, W);
    } else {
        // The status stands on the price's line, inside the header and clear
        // of the chart's interval chips below it; a failure follows on the
        // same line, shortened to the room left and then whole in a tooltip.
        ImFont* h3 = typo.getFont(TypeStyle::H3);
        ImFont* sub1 = typo.getFont(TypeStyle::Subtitle1);
        // The bottom of the H3 line, to which the status and any error are aligned.
        const float baseline = top + fontPx(h3);
        const std::string text = tr(market.priceLoading ? "market_price_loading" : "market_price_unavailable");
        DrawTextWithShadow(dl, sub1, fontPx(sub1), ImVec2(left, baseline - fontPx(sub1)), cs.onSurfaceDisabled,
                           text.c_str(), 1.0f, 1.0f);
        if (!market.priceLoading && !market.priceError.empty()) {
            ImFont* caption = typo.getFont(TypeStyle::Caption);
            const float capSize = fontPx(caption);
            const float ex = left + textWidthIn(sub1, text) + m.md;
            const std::string whole = mr::priceErrorText(market);
            // A text of four characters or fewer stays whole however narrow.
            const std::string error = fitTextFromEnd(whole, caption, capSize, x + W - m.lg - ex, 4);
            const ImVec2 emin(ex, baseline - capSize);
            drawText(dl, caption, emin, cs.warning, error);
            // Shows a tooltip only when the text was shortened and is hovered.
            if (error != whole &&
                IsMouseHoveringRectUnblocked(emin, ImVec2(ex + textWidthIn(caption, error), baseline))) {
                Tooltip("%s", whole.c_str());
            }
        }
    }
    // The chart starts right below the header height; the zero-height Dummy registers the width
    // with the layout.
    ImGui::SetCursorScreenPos(ImVec2(x, y + c.headerHeight));
    ImGui::Dummy(ImVec2(W, 0.0f));
}

// Pair chips, one per ticker of every exchange, flow left to right and wrap at the width A; a
// click selects a chip, saves its names and refreshes market data.
void RenderExchangePairs(App* app, const std::vector<ExchangeInfo>& exchanges, float A) {
    if (!app) return;
    MarketPageState& st = marketPageState();
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    const MarketMetrics& m = st.metrics;
    const float s = m.s;
    ImFont* caption = typo.getFont(TypeStyle::Caption);
    ImFont* overline = typo.getFont(TypeStyle::Overline);
    const float capSize = fontPx(caption), overSize = fontPx(overline);

    ImGui::Dummy(ImVec2(0.0f, marketSchemaSize("exchange-top-gap", 0.0f)));
    // Chip height, rounding and spacing are schema numbers in unscaled units, multiplied by the
    // scale s.
    const float H = marketSchemaHeight("pair-chip-height", 24.0f) * s;
    const float R = marketSchemaRadius("pair-chip-radius", 12.0f) * s;
    const float S = marketSchemaSize("pair-chip-spacing", 6.0f) * s;
    const float P = m.md, G = m.sm;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float x = origin.x, y = origin.y;
    int chip = 0;
    for (std::size_t ei = 0; ei < exchanges.size(); ++ei) {
        const ExchangeInfo& e = exchanges[ei];
        for (std::size_t pi = 0; pi < e.tickers.size(); ++pi) {
            const ExchangeTicker& t = e.tickers[pi];
            const float pairWidth = textWidthIn(caption, t.pair);
            // Width is the padding on both sides, the pair, a gap and the exchange name in the
            // overline font.
            const float w = 2.0f * P + pairWidth + G + textWidthIn(overline, e.name);
            // Wraps when the chip would pass A, but not while it is first on its row, so an
            // over-wide chip takes its own row instead of leaving an empty one.
            if (x + w > origin.x + A && x > origin.x) {
                x = origin.x;
                y += H + S;
            }
            const ImVec2 min(x, y), max(x + w, y + H);
            const bool selected = static_cast<int>(ei) == st.exchangeIndex && static_cast<int>(pi) == st.pairIndex;
            const bool hovered = IsMouseHoveringRectUnblocked(min, max);
            if (selected) {
                dl->AddRectFilled(min, max, withAlphaByte(cs.primary, 0xC8), R);
                dl->AddRect(min, max, cs.primary, R, 0, 1.0f);
            } else {
                dl->AddRectFilled(min, max, withAlphaByte(cs.onSurface, hovered ? 0x23 : 0x14), R);
                dl->AddRect(min, max, withAlphaByte(cs.onSurface, 0x28), R, 0, 1.0f);
            }
            drawText(dl, caption, ImVec2(x + P, y + (H - capSize) * 0.5f), selected ? IM_COL32_WHITE : cs.onSurface,
                     t.pair);
            drawText(dl, overline, ImVec2(x + P + pairWidth + G, y + (H - overSize) * 0.5f),
                     selected ? 0xBEFFFFFF : cs.onSurfaceDisabled, e.name);

            // The running chip count keeps ids unique across exchanges, whose pair indices restart
            // at zero.
            char id[32];
            std::snprintf(id, sizeof id, "##PairBtn%d", chip);
            ImGui::SetCursorScreenPos(min);
            // Clicking the selected chip does nothing. Clicking another stores its indices, saves
            // the names the stored choices are found by, and refreshes market data.
            if (ImGui::InvisibleButton(id, ImVec2(w, H)) && !selected) {
                st.exchangeIndex = static_cast<int>(ei);
                st.pairIndex = static_cast<int>(pi);
                if (app->settings) {
                    app->settings->selected_exchange = e.name;
                    app->settings->selected_pair = t.pair;
                    app->settings->save();
                }
                app->refreshMarketData();
            }
            ProbePickerItem("market-chip", chip);
            if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            x += w + S;
            ++chip;
        }
    }
    // Moves past the last row's bottom; the Dummy of width A records the chips' extent.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, y + H));
    ImGui::Dummy(ImVec2(A, 0.0f));
    ImGui::Dummy(ImVec2(0.0f, m.sm));
    typo.textColored(TypeStyle::Caption, cs.onSurfaceDisabled, tr("market_attribution"));
    const MarketInfo& market = app->walletState.market;
    // An empty text draws nothing, and failed picks the warning colour; drawnUpdated keeps the
    // text for tests.
    const mr::UpdatedLine updated = mr::updatedLine(market.lastUpdated, market.priceFailedAt);
    st.drawnUpdated = updated.text;
    if (!updated.text.empty()) {
        ImGui::SameLine(0.0f, 12.0f);
        typo.textColored(TypeStyle::Caption, updated.failed ? cs.warning : cs.onSurfaceDisabled, updated.text.c_str());
    }
    ImGui::Dummy(ImVec2(0.0f, m.cardGap));
}

// Order matters: the stored choices are applied before the list is indexed, and the portfolio
// heights are set before anything is drawn.
void RenderMarketTab(App* app) {
    if (!app) return;
    MarketPageState& st = marketPageState();
    Settings* settings = app->settings.get();
    const float chartSchema = marketSchemaHeight("chart", 220.0f);

    // The sweep's demonstration data stays as it was put in place.
    const bool fetch = !app->sweepDemoActive;
    const double uiNow = ImGui::GetTime();
    // The three refreshes are asked together, and the time of asking is recorded first.
    if (fetch && mr::refreshDue(st.lastRefreshAsked, uiNow)) {
        st.lastRefreshAsked = uiNow;
        app->refreshExchanges();
        app->refreshMarketChart();
        app->refreshExchangeChart();
    }

    const std::vector<ExchangeInfo>& exchanges = marketExchangeList(*app);
    applyStoredChoices(st, settings, exchanges);
    if (fetch) askSelectedCandles(app, st, exchanges, uiNow);
    // Style keys are handled even while fetching is off.
    handleStyleKeys(app);

    const ImVec2 page = ImGui::GetContentRegionAvail();
    const float vScale = Layout::vScale(page.y);
    ImGui::BeginChild("##MarketScroll", page, ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);

    MarketPageContext c;
    c.app = app;
    // Also kept in the page state, because RenderExchangePairs gets no context and reads its sizes
    // from there.
    c.m = marketMetrics(Layout::densityScale(page.y));
    st.metrics = c.m;
    if (!exchanges.empty()) {
        const ExchangeInfo& e = exchanges[static_cast<std::size_t>(st.exchangeIndex)];
        c.exchange = &e;
        // pair stays null when the exchange has no tickers, and the header then draws no trade
        // button.
        if (!e.tickers.empty()) c.pair = &e.tickers[static_cast<std::size_t>(st.pairIndex)];
    }
    // 1.5 times the schema height times vScale, capped at a third of the page but never below
    // 165·vScale. At 220 and vScale 1, a 900 page gives min(330, 297) = 297; a 400 page gives
    // min(330, 132) = 132, which rises to 165.
    c.chartHeight = std::max(std::min(1.5f * chartSchema * vScale, 0.33f * page.y), 165.0f * vScale);
    // The header is xs plus lg plus one H3 line.
    c.headerHeight = c.m.xs + c.m.lg + fontPx(Typography::instance().getFont(TypeStyle::H3));
    c.now = static_cast<std::int64_t>(std::time(nullptr));
    // prepareChart refills the state's chart in place, so the context's pointers into it stay
    // valid for the frame.
    mr::prepareChart(st.chartInterval, app->walletState.market, c.now, st.chart);
    c.chartTimes = &st.chart.times;
    c.candles = &st.chart.candles;
    c.changePercent = st.chart.changePercent;
    c.changePositive = st.chart.changePositive;
    // The exchange's name joins the label only when the change figure comes from the exchange.
    c.changeLabel = mr::chartChangeLabel(
        st.chart, st.chart.changeFromExchange ? mr::chartExchangeName(exchanges, app->exchangeChartKey) : "");
    c.walletHash = app->walletHash();
    const int style = settings ? settings->portfolio_style : 0;
    // Counts the visible entries of this wallet hash; zero without settings.
    const int visible =
        settings ? static_cast<int>(portfolio_rules::visibleEntries(settings->portfolio_entries, c.walletHash).size())
                 : 0;
    // Heights are set before drawing because the parts read them from the context.
    setPortfolioHeights(c, vScale, visible, style);

    // Each part leaves the cursor where the next begins; the chips take the width left after the
    // chart.
    RenderMarketHeader(c);
    RenderPriceChart(c);
    RenderExchangePairs(app, exchanges, ImGui::GetContentRegionAvail().x);
    RenderPortfolio(c);
    ImGui::EndChild();
    // Drawn after EndChild, outside the scrolling child.
    RenderPortfolioManager(app);
}

}  // namespace quorvex::ui
