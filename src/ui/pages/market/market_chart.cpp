// The price chart of the market page's glass card.
#include "ui/pages/market/market_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace mr = market_rules;

constexpr const char* kGlyphRefresh = "\xEE\x97\x95";  // U+E5D5
// These fixed colours ignore the theme: grid lines and the hovered candle slot, the crosshair, the
// hover ring and the readout border.
constexpr ImU32 kGridColour = 0x0CFFFFFF;
constexpr ImU32 kCrossColour = 0x28FFFFFF;
constexpr ImU32 kRingColour = 0x50FFFFFF;
constexpr ImU32 kBoxBorder = 0x1EFFFFFF;

// Where the chart lies on screen this frame.
struct Plot {
    // x, y, W and bottom bound the whole chart area. left, right, top and plotBottom bound the
    // plotting rectangle inside it, with pw and ph as its size. lo..hi is the value range mapped
    // onto it.
    float x = 0.0f, y = 0.0f, W = 0.0f, bottom = 0.0f;
    float left = 0.0f, right = 0.0f, top = 0.0f, plotBottom = 0.0f;
    float pw = 0.0f, ph = 0.0f;
    double lo = 0.0, hi = 1.0;
    // Every plotted value lies in lo..hi; anything else is kept near the plot.
    float yOf(double v) const {
        // lo maps to plotBottom and hi to top. With lo 1, hi 3 and ph 200, a value of 2 lands 100
        // pixels above plotBottom. The clamp stops half a plot height beyond either edge, and a
        // non-finite value is drawn mid-plot.
        const double t = std::isfinite(v) ? std::clamp((v - lo) / (hi - lo), -0.5, 1.5) : 0.5;
        return plotBottom - static_cast<float>(t) * ph;
    }
};

// Passes the end pointer explicitly, so the whole string is drawn by its size.
void drawText(ImDrawList* dl, ImFont* font, ImVec2 pos, ImU32 colour, const std::string& text) {
    dl->AddText(font, fontPx(font), pos, colour, text.c_str(), text.c_str() + text.size());
}

// Saves only when both the App and its settings exist.
void saveSettings(App* app) {
    if (app && app->settings) app->settings->save();
}

// Interval buttons from the left; returns the right edge of the last one.
float drawIntervalButtons(const MarketPageContext& c, float x, float ty, float bh, ImFont* caption) {
    // Draws one pill per interval from the rules. Each is sized to its translated label plus sm on
    // each side, with pills xs apart; the current one is filled with primary. A click stores the
    // index in the page state and, when the App has settings, in chart_interval, then saves.
    MarketPageState& st = marketPageState();
    const ColorScheme& cs = GetColorScheme();
    const MarketMetrics& m = c.m;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float cap = fontPx(caption);
    float bx = x + m.cardInnerPadding;
    float lastRight = bx;
    for (int i = 0; i < mr::kIntervalCount; ++i) {
        const std::string label = tr(mr::intervalRow(i).labelKey);
        const float w = textWidthIn(caption, label) + 2.0f * m.sm;
        const ImVec2 min(bx, ty), max(bx + w, ty + bh);
        const bool hovered = IsMouseHoveringRectUnblocked(min, max);
        const bool current = i == st.chartInterval;
        const ImU32 fill = current ? withAlphaByte(cs.primary, 0xC8)
                                   : withAlphaByte(cs.onSurface, hovered ? 0x23 : 0x12);
        dl->AddRectFilled(min, max, fill, 4.0f * m.s);
        drawText(dl, caption, ImVec2(bx + m.sm, ty + (bh - cap) * 0.5f), current ? IM_COL32_WHITE : cs.onSurface,
                 label);
        // 9100 plus the index keeps the shared "##civ" ID distinct for each button.
        ImGui::PushID(9100 + i);
        ImGui::SetCursorScreenPos(min);
        if (ImGui::InvisibleButton("##civ", ImVec2(w, bh))) {
            st.chartInterval = i;
            if (c.app && c.app->settings) {
                c.app->settings->chart_interval = i;
                saveSettings(c.app);
            }
        }
        ProbePickerItem("market-interval", i);
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::PopID();
        lastRight = bx + w;
        bx += w + m.xs;
    }
    return lastRight;
}

// A square of side bh ending at right. It draws its own hover tint and the centred glyph; a click
// asks the App to refresh market data.
void drawRefreshButton(const MarketPageContext& c, float right, float ty, float bh) {
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 min(right - bh, ty), max(right, ty + bh);
    const bool hovered = IsMouseHoveringRectUnblocked(min, max);
    if (hovered) dl->AddRectFilled(min, max, 0x14FFFFFF, 4.0f * c.m.s);
    ImFont* icon = IconFont(IconSize::Small);
    const ImVec2 g = CalcTextSizeIn(icon, kGlyphRefresh);
    dl->AddText(icon, fontPx(icon), ImVec2(min.x + (bh - g.x) * 0.5f, min.y + (bh - g.y) * 0.5f),
                hovered ? cs.onSurface : cs.onSurfaceMedium, kGlyphRefresh);
    ImGui::SetCursorScreenPos(min);
    if (ImGui::InvisibleButton("##RefreshMarket", ImVec2(bh, bh)) && c.app) c.app->refreshMarketData();
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", tr("market_refresh_price"));
    }
}

// Cap and Vol, right-aligned leftwards from xr while they clear minLeft.
void drawMarketFigures(const MarketPageContext& c, float xr, float minLeft, float textY, ImFont* caption) {
    // Uses c.app without a check; RenderPriceChart calls this only when the App is set.
    const MarketInfo& market = c.app->walletState.market;
    // Draws nothing unless the USD price is positive; the negated test also skips a NaN price.
    if (!(market.usd > 0.0)) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 colour = GetColorScheme().onSurfaceMedium;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s %s", tr("market_cap_short"), formatCompactUsd(market.marketCap).c_str());
    const std::string capText = buf;
    const float capWidth = textWidthIn(caption, capText);
    // Each figure is drawn only if it fits right of minLeft: the cap first, then the volume to its
    // left. A skipped cap leaves xr unchanged, so the volume can still use that spot.
    if (xr - capWidth >= minLeft) {
        drawText(dl, caption, ImVec2(xr - capWidth, textY), colour, capText);
        xr -= capWidth + c.m.md;
    }
    // Uses the selected pair's volume when it is positive, else the market's 24-hour volume.
    const double volume = c.pair && c.pair->volume > 0.0 ? c.pair->volume : market.volume24h;
    std::snprintf(buf, sizeof buf, "%s %s", tr("market_vol_short"), formatCompactUsd(volume).c_str());
    const std::string volText = buf;
    const float volWidth = textWidthIn(caption, volText);
    if (xr - volWidth >= minLeft) drawText(dl, caption, ImVec2(xr - volWidth, textY), colour, volText);
}

// "No price history available", or the spinner while a fetch runs.
void drawEmptyState(const MarketPageContext& c, const Plot& p, ImFont* caption) {
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float s = c.m.s;
    const ImVec2 centre(p.x + p.W * 0.5f, (p.top + p.plotBottom) * 0.5f);
    // Shows the spinner while either the market chart or the exchange chart fetch is in flight.
    const bool loading = c.app && (c.app->marketChartInFlight || c.app->exchangeChartInFlight);
    if (!loading) {
        ImFont* font = Typography::instance().getFont(TypeStyle::Subtitle1);
        const std::string text = tr("market_no_history");
        const ImVec2 size = CalcTextSizeIn(font, text.c_str());
        drawText(dl, font, ImVec2(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f), cs.onSurfaceDisabled, text);
        return;
    }
    const float t = static_cast<float>(ImGui::GetTime());
    // An arc of 4.712389 radians, three quarters of a turn. Its start advances 4.5 radians per
    // second, drawn with 24 segments.
    dl->PathArcTo(ImVec2(centre.x, centre.y - 8.0f * s), 10.0f * s, 4.5f * t, 4.5f * t + 4.712389f, 24);
    dl->PathStroke(cs.onSurfaceMedium, ImDrawFlags_None, 2.5f * s);
    static const char* const kDots[4] = {"", ".", "..", "..."};
    char buf[160];
    // The dot count cycles 0 to 3 three times a second. At t = 1.4 the index is 4 % 4 = 0, so no
    // dots show.
    std::snprintf(buf, sizeof buf, "%s%s", tr("market_chart_loading"), kDots[static_cast<int>(3.0f * t) % 4]);
    const float w = textWidthIn(caption, buf);
    drawText(dl, caption, ImVec2(centre.x - w * 0.5f, centre.y + 10.0f * s), cs.onSurfaceMedium, buf);
    SetAnimationFlag();  // the spinner turns while the window is otherwise idle
}

// Five horizontal lines at quarters of the plot height from top to plotBottom, each with the
// matching entry of axisTickLabels at its left.
void drawGrid(const MarketPageContext& c, const Plot& p, ImFont* caption) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 colour = GetColorScheme().onSurfaceDisabled;
    const float cap = fontPx(caption);
    const float s = c.m.s;
    // The labels' precision follows the range, so no two of them read alike.
    const std::array<std::string, 5> labels = mr::axisTickLabels({p.lo, p.hi});
    for (int i = 0; i <= 4; ++i) {
        const float gy = p.top + static_cast<float>(i) * p.ph / 4.0f;
        dl->AddLine(ImVec2(p.left, gy), ImVec2(p.right, gy), kGridColour, 1.0f);
        const std::string& label = labels[static_cast<std::size_t>(i)];
        const float w = textWidthIn(caption, label);
        // Right-aligned 6 pixels left of the plot. When the label is wider than the axis padding,
        // it is pushed right to stay 3 pixels inside the chart; the negated test also catches NaN.
        float lx = p.left - 6.0f * s - w;
        if (!(lx > p.x + 3.0f * s)) lx = p.x + 3.0f * s;
        drawText(dl, caption, ImVec2(lx, gy - cap * 0.5f), colour, label);
    }
}

// Splits the plot width into equal slots, one per candle, with the body at 62% of a slot and never
// under one pixel. For example, pw 600 with 60 candles gives 10-pixel slots and 6.2-pixel bodies.
// A candle whose close is at or above its open uses the success colour.
void drawCandles(const MarketPageContext& c, const Plot& p, const std::vector<PriceCandle>& candles) {
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float s = c.m.s;
    const float sw = p.pw / static_cast<float>(candles.size());
    const float body = std::max(0.62f * sw, 1.0f);
    for (std::size_t i = 0; i < candles.size(); ++i) {
        const PriceCandle& k = candles[i];
        const float cx = p.left + (static_cast<float>(i) + 0.5f) * sw;
        const ImU32 colour = k.close >= k.open ? cs.success : cs.error;
        dl->AddLine(ImVec2(cx, p.yOf(k.high)), ImVec2(cx, p.yOf(k.low)), withAlphaByte(colour, 0xD2), std::max(s, 1.0f));
        const float top = p.yOf(std::max(k.open, k.close));
        float bottom = p.yOf(std::min(k.open, k.close));
        // The body is at least 1.5 scaled pixels tall, so a candle that opens and closes at the
        // same price still shows.
        bottom = std::max(bottom, top + 1.5f * s);
        dl->AddRectFilled(ImVec2(cx - body * 0.5f, top), ImVec2(cx + body * 0.5f, bottom), withAlphaByte(colour, 0xE6),
                          1.0f);
    }
}

// A static buffer reused every frame, so drawing the line allocates only when the point count
// grows.
std::vector<ImVec2>& pointBuffer() {
    static std::vector<ImVec2> points;
    return points;
}

// Points are spread by i/(n-1): five values on a 400-pixel plot land 0, 100, 200, 300 and 400
// pixels from left. RenderPriceChart calls this only with at least two values.
void drawLine(const MarketPageContext& c, const Plot& p, const std::vector<double>& values, ImU32 lineColour,
              ImFont* caption) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float s = c.m.s;
    const std::size_t n = values.size();
    std::vector<ImVec2>& pts = pointBuffer();
    pts.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const float fx = static_cast<float>(i) / static_cast<float>(n - 1);
        pts.emplace_back(p.left + fx * p.pw, p.yOf(values[i]));
    }
    // The fill goes down before the line, so the line is drawn over it.
    FillUnderPolyline(dl, pts.data(), static_cast<int>(n), p.plotBottom, withAlphaByte(lineColour, 0x1C));
    dl->AddPolyline(pts.data(), static_cast<int>(n), withAlphaByte(lineColour, 0xDC), ImDrawFlags_None,
                    marketSchemaSize("chart-line-thickness", 2.0f));
    // With two points, no high and low price labels are added.
    if (n <= 2) return;
    const ImU32 colour = GetColorScheme().onSurfaceMedium;
    const float cap = fontPx(caption);
    // For ties, both searches return the first occurrence, which is the one labelled.
    const auto maxIt = std::max_element(values.begin(), values.end());
    const auto minIt = std::min_element(values.begin(), values.end());
    auto label = [&](std::size_t i, bool above) {
        const std::string text = formatPrice(values[i]);
        const float w = textWidthIn(caption, text);
        float lx = pts[i].x - w * 0.5f;
        // The label is centred on its point, then clamped so it stays between the plot's left and
        // right edges.
        lx = std::max(p.left, std::min(lx, p.right - w));
        const float ly = above ? pts[i].y - 5.0f * s - cap : pts[i].y + 5.0f * s;
        drawText(dl, caption, ImVec2(lx, ly), colour, text);
    };
    label(static_cast<std::size_t>(maxIt - values.begin()), true);
    label(static_cast<std::size_t>(minIt - values.begin()), false);
}

// Draws up to four time labels spread evenly across the plot. With n = 100, f is 0, 1/3, 2/3 and
// 1, and rounding half up gives points 0, 33, 66 and 99. An age comes from chartTimes measured
// against now; without chartTimes it counts one minute per point back from the last.
void drawTimeAxis(const MarketPageContext& c, const Plot& p, std::size_t n, ImFont* caption) {
    if (n == 0) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 colour = GetColorScheme().onSurfaceDisabled;
    // One to three points get one label each; a single point sits at f = 1.
    const std::size_t L = n > 3 ? 4 : n;
    const char* nowText = tr("market_now");
    for (std::size_t j = 0; j < L; ++j) {
        const float f = L == 1 ? 1.0f : static_cast<float>(j) / static_cast<float>(L - 1);
        const std::size_t k = static_cast<std::size_t>(f * static_cast<float>(n - 1) + 0.5f);
        const double age = c.chartTimes && k < c.chartTimes->size()
                               ? static_cast<double>(c.now - (*c.chartTimes)[k])
                               : static_cast<double>((n - 1 - k) * 60);
        const std::string text = mr::ageLabel(age, nowText);
        const float w = textWidthIn(caption, text);
        float lx = p.left + f * p.pw - w * 0.5f;
        // The first label is pinned to the left edge and the last to the right edge, so neither
        // overhangs the plot.
        if (j == 0) {
            lx = p.left;
        } else if (j == L - 1) {
            lx = p.right - w;
        }
        drawText(dl, caption, ImVec2(lx, p.plotBottom + 4.0f * c.m.s), colour, text);
    }
}

void drawReadoutBox(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 fill, float s) {
    dl->AddRectFilled(min, max, fill, 4.0f * s);
    dl->AddRect(min, max, kBoxBorder, 4.0f * s, 0, 1.0f);
}

void drawLineHover(const MarketPageContext& c, const Plot& p, const std::vector<double>& values, ImU32 lineColour,
                   ImFont* caption) {
    // Tested through the overlay-aware check, so nothing shows through the
    // portfolio manager or a popup.
    if (!IsMouseHoveringRectUnblocked(ImVec2(p.left, p.top), ImVec2(p.right, p.bottom))) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float s = c.m.s;
    // The hover dot and ring radii scale with the chart width but never fall below their minimum
    // sizes.
    const float hScale = Layout::hScale(p.W);
    const int n = static_cast<int>(values.size());
    const float mx = ImGui::GetIO().MousePos.x;
    // Picks the nearest point to the mouse, clamped into range. A mouse 130 pixels into a
    // 400-pixel plot with five values gives 130/400*4+0.5 = 1.8, so index 1.
    const int k = std::clamp(static_cast<int>((mx - p.left) / p.pw * static_cast<float>(n - 1) + 0.5f), 0, n - 1);
    const ImVec2 pt(p.left + static_cast<float>(k) / static_cast<float>(n - 1) * p.pw,
                    p.yOf(values[static_cast<std::size_t>(k)]));
    dl->AddLine(ImVec2(pt.x, p.top), ImVec2(pt.x, p.plotBottom), kCrossColour, 1.0f);
    dl->AddLine(ImVec2(p.left, pt.y), ImVec2(p.right, pt.y), kCrossColour, 1.0f);
    const float dot = std::max(hScale * marketSchemaSize("chart-hover-dot-radius", 4.0f),
                               marketSchemaSize("chart-hover-dot-min-radius", 3.0f));
    const float ring = std::max(hScale * marketSchemaSize("chart-hover-ring-radius", 6.0f),
                                marketSchemaSize("chart-hover-ring-min-radius", 4.5f));
    dl->AddCircleFilled(pt, dot, lineColour);
    dl->AddCircle(pt, ring, kRingColour, 0, 1.5f);

    const std::string price = formatPrice(values[static_cast<std::size_t>(k)]);
    std::string text = price;
    if (c.chartTimes && static_cast<std::size_t>(k) < c.chartTimes->size()) {
        const int interval = marketPageState().chartInterval;
        // From interval index 2 upward the date shows the year instead of the time.
        const std::string date = formatChartDate((*c.chartTimes)[static_cast<std::size_t>(k)], interval >= 2);
        if (!date.empty()) text = date + " \xC2\xB7 " + price;
    }
    const float pad = c.m.sm + c.m.xs;
    const ImVec2 size = CalcTextSizeIn(caption, text.c_str());
    const float bw = size.x + 2.0f * pad, bhgt = size.y + 2.0f * pad;
    // The box sits 10 pixels right of the point and flips to the left when it would pass the right
    // edge. It sits above the point and drops below when it would cross the top.
    float bx = pt.x + 10.0f * s;
    if (bx + bw > p.right) bx = pt.x - 10.0f * s - bw;
    float by = pt.y - 4.0f * s - bhgt;
    if (by < p.top) by = pt.y + 10.0f * s;
    drawReadoutBox(dl, ImVec2(bx, by), ImVec2(bx + bw, by + bhgt), 0xE61E1414, s);
    drawText(dl, caption, ImVec2(bx + pad, by + pad), lineColour, text);
}

void drawCandleHover(const MarketPageContext& c, const Plot& p, const std::vector<PriceCandle>& candles,
                     ImFont* caption) {
    if (!IsMouseHoveringRectUnblocked(ImVec2(p.left, p.top), ImVec2(p.right, p.plotBottom))) return;
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float s = c.m.s;
    const int count = static_cast<int>(candles.size());
    const float sw = p.pw / static_cast<float>(count);
    const float mx = ImGui::GetIO().MousePos.x;
    // The candle is the slot the mouse falls in, truncated; the clamp maps positions outside the
    // plot to the first or last candle.
    const int i = std::clamp(static_cast<int>((mx - p.left) / sw), 0, count - 1);
    const PriceCandle& k = candles[static_cast<std::size_t>(i)];
    const float slot = p.left + static_cast<float>(i) * sw;
    const float cx = slot + 0.5f * sw;
    dl->AddRectFilled(ImVec2(slot, p.top), ImVec2(slot + sw, p.plotBottom), kGridColour);
    dl->AddLine(ImVec2(cx, p.top), ImVec2(cx, p.plotBottom), 0x2DFFFFFF, 1.0f);

    const int interval = marketPageState().chartInterval;
    auto pair = [](const char* format, double a, double b) {
        char buf[160];
        std::snprintf(buf, sizeof buf, format, formatPrice(a).c_str(), formatPrice(b).c_str());
        return std::string(buf);
    };
    // Three lines: the date (with the year from interval 3 upward), then open and high, then low
    // and close.
    const std::string lines[3] = {formatChartDate(k.time, interval >= 3), pair("O %s   H %s", k.open, k.high),
                                  pair("L %s   C %s", k.low, k.close)};
    const float cap = fontPx(caption);
    const float pad = c.m.sm;
    float widest = 0.0f;
    for (const std::string& line : lines) widest = std::max(widest, textWidthIn(caption, line));
    const float bw = widest + 2.0f * pad;
    // Three caption lines, two 3-pixel gaps and padding above and below.
    const float bhgt = 3.0f * cap + 2.0f * 3.0f * s + 2.0f * pad;
    float bx = cx + 10.0f * s;
    if (bx + bw > p.right) bx = cx - 10.0f * s - bw;
    // The flipped box is also kept inside the plot's left edge, and it always sits 4 pixels below
    // the plot's top.
    bx = std::max(bx, p.left);
    const float by = p.top + 4.0f * s;
    drawReadoutBox(dl, ImVec2(bx, by), ImVec2(bx + bw, by + bhgt), 0xEB1E1414, s);
    const ImU32 candleColour = k.close >= k.open ? cs.success : cs.error;
    for (int line = 0; line < 3; ++line) {
        // The date line uses onSurface; the price lines take the candle's rising or falling
        // colour.
        drawText(dl, caption, ImVec2(bx + pad, by + pad + static_cast<float>(line) * (cap + 3.0f * s)),
                 line == 0 ? cs.onSurface : candleColour, lines[line]);
    }
}

}  // namespace

// Converts unix seconds to local time with POSIX localtime_r and returns empty when that fails.
// strftime returns 0 when the text does not fit, which also yields an empty string.
std::string formatChartDate(std::int64_t time, bool withYear) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, withYear ? "%b %d, %Y" : "%b %d %H:%M", &local);
    return std::string(buf, n);
}

// Fills one quad per segment, down to floorY. A null list or fewer than two points draws nothing.
// The draw list's flags are saved and restored, so the caller's anti-aliasing setting is left as
// it was.
void FillUnderPolyline(ImDrawList* drawList, const ImVec2* points, int count, float floorY, ImU32 colour) {
    if (!drawList || count < 2) return;
    // Without the anti-aliased fringe the quads meet without seams.
    const ImDrawListFlags flags = drawList->Flags;
    drawList->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    for (int i = 0; i + 1 < count; ++i) {
        const ImVec2 quad[4] = {points[i], points[i + 1], ImVec2(points[i + 1].x, floorY), ImVec2(points[i].x, floorY)};
        drawList->AddConvexPolyFilled(quad, 4, colour);
    }
    drawList->Flags = flags;
}

// Lays out the top row, derives the plot rectangle, chooses candles or the line, then computes the
// padded range and draws the grid, the series, the time axis and the hover readout. It ends by
// reserving chartHeight below its origin.
void RenderPriceChart(const MarketPageContext& c) {
    const MarketPageState& st = marketPageState();
    const ColorScheme& cs = GetColorScheme();
    const MarketMetrics& m = c.m;
    ImFont* caption = Typography::instance().getFont(TypeStyle::Caption);
    const float cap = fontPx(caption);

    Plot p;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    p.x = origin.x;
    p.y = origin.y;
    p.W = ImGui::GetContentRegionAvail().x;
    p.bottom = p.y + c.chartHeight;

    // Top row: intervals, figures, refresh.
    const float bh = cap + 2.0f * m.xs;
    // Buttons are one caption tall plus xs above and below, starting xs below the chart's top.
    const float ty = p.y + m.xs;
    const float lastButtonRight = drawIntervalButtons(c, p.x, ty, bh, caption);
    p.right = p.x + p.W - m.cardInnerPadding;
    drawRefreshButton(c, p.right, ty, bh);
    // The figures fit between the refresh button and the last interval button, keeping an md gap
    // from each.
    if (c.app) drawMarketFigures(c, p.right - bh - m.md, lastButtonRight + m.xs + m.md, ty + (bh - cap) * 0.5f, caption);

    const float hScale = Layout::hScale(p.W);
    // The y-axis labels get a width-scaled padding that never falls below its minimum.
    p.left = p.x + std::max(hScale * marketSchemaSize("chart-y-axis-padding", 70.0f),
                            marketSchemaSize("chart-y-axis-min-padding", 54.0f));
    p.top = ty + bh + m.md;
    // Leaves sm plus xl under the plot for the time labels.
    p.plotBottom = p.bottom - (m.sm + m.xl);
    p.pw = p.right - p.left;
    p.ph = p.plotBottom - p.top;

    const std::vector<double>& values = st.chart.values;
    const std::vector<PriceCandle>* candles = c.candles;
    // Candles are drawn only when style 1 is chosen and at least two candles exist; otherwise the
    // line is used, even with style 1 selected.
    const bool candleMode = st.chartStyle == 1 && candles && candles->size() >= 2;
    const ImU32 lineColour = c.changePositive ? cs.success : cs.error;

    if (!candleMode && values.size() < 2) {
        drawEmptyState(c, p, caption);
    } else if (p.pw > 1.0f && p.ph > 1.0f) {
        double lo = 0.0, hi = 0.0;
        if (candleMode) {
            // In candle mode the range spans the lowest low and the highest high, so the wicks
            // fit.
            lo = candles->front().low;
            hi = candles->front().high;
            for (const PriceCandle& k : *candles) {
                lo = std::min(lo, k.low);
                hi = std::max(hi, k.high);
            }
        } else {
            const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
            lo = *mn;
            hi = *mx;
        }
        // The rules pad the raw range; the plot keeps the padded bounds for every mapping below.
        const mr::PriceRange range = mr::paddedPriceRange(lo, hi);
        p.lo = range.lo;
        p.hi = range.hi;

        drawGrid(c, p, caption);
        if (candleMode) {
            drawCandles(c, p, *candles);
        } else {
            drawLine(c, p, values, lineColour, caption);
        }
        drawTimeAxis(c, p, values.size(), caption);
        if (candleMode) {
            drawCandleHover(c, p, *candles, caption);
        } else {
            drawLineHover(c, p, values, lineColour, caption);
        }
    }

    // Everything above was drawn through the draw list at moved cursors. Setting the cursor to the
    // chart's bottom and adding a zero-height Dummy makes the layout account for the chart's
    // space.
    ImGui::SetCursorScreenPos(ImVec2(p.x, p.bottom));
    ImGui::Dummy(ImVec2(p.W, 0.0f));
}

}  // namespace quorvex::ui
