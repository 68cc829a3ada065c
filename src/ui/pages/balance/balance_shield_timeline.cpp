// The shield layout (a half-circle privacy gauge with its verdict and a
// legend) and the timeline layout (a price chart card and three summary
// cards), both under the hero block.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/app.h"
#include "util/utf8_text.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance/layout_frame.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::ui {

namespace {

namespace br = balance_rules;
// Schema section names passed to balanceSize, the schema and the frame helpers for each layout's
// sizes.
constexpr const char* kShield = "tabs.balance.shield";
constexpr const char* kTimeline = "tabs.balance.timeline";
constexpr float kPi = 3.14159265358979f;

// The level picks the theme's success, warning or error colour, drawn at alpha 200.
ImU32 gaugeColor(br::GaugeLevel level) {
    const ColorScheme& cs = GetColorScheme();
    const ImU32 base = level == br::GaugeLevel::Good ? cs.success : level == br::GaugeLevel::Medium ? cs.warning : cs.error;
    return withAlpha(base, 200);
}

// The returned x places the text centred on cx. The returned y is the text's height, not a
// position.
ImVec2 centredText(ImFont* font, float size, const char* text, float cx) {
    const ImVec2 ext = font ? font->CalcTextSizeA(size, FLT_MAX, 1000.0f, text) : ImVec2(0.0f, 0.0f);
    return ImVec2(cx - ext.x * 0.5f, ext.y);
}

}  // namespace

void RenderBalanceShield(App* app) {
    if (!app) return;
    // rec is the shared frame record. This function fills it with where the card, ring, needle and
    // texts went, for tests and the screenshot sweep.
    const LayoutFrame f = beginLayoutFrame(app, "shield");
    FrameLayoutRecord& rec = frameLayoutRecord();
    const ColorScheme& cs = GetColorScheme();
    const WalletState& w = app->walletState;
    const DisplayedBalanceValues& shown = DisplayedBalances();
    const float s = f.sc.s;
    const float d = f.sc.d;
    ImDrawList* dl = f.dl;

    // The top margin and the hero come first: the card is placed at the cursor position they
    // leave.
    frameTopMargin(f, kShield, TopMarginFallback::CompactHeroPad);
    frameHero(app, f);

    // The card holds the gauge with its texts and the legend beside it, the
    // price line included.
    const float pad = frameCardPadding(f, kShield);
    // priceLine is decided once and used for both the legend height and the drawing, so the card
    // always has room for the lines it draws.
    const bool priceLine = w.market.usd > 0.0;
    const float legendH = 2.0f * pad + 2.0f * f.overlineSize + 2.0f * f.captionSize + 10.0f * s +
                          (priceLine ? f.captionSize + 6.0f * s : 0.0f);
    const float gaugeH = 2.0f * f.lg * d + f.subtitle1Size + f.sm * d + 2.0f * f.captionSize + 2.0f * f.sm * d;
    // The larger of the gauge's and the legend's needs is passed as the content height. The braced
    // list gives the schema keys and fallbacks for the card height.
    const float H = frameCardHeightFor(f, kShield, std::max(gaugeH, legendH),
                                       {"card-height", "gauge-min-height", 80.0f, "gauge-height-ratio", 0.18f});
    const ImVec2 P = ImGui::GetCursorScreenPos();
    drawFrameCard(f, P, ImVec2(P.x + f.avail.x, P.y + H));
    rec.cardMin = P;
    rec.cardMax = ImVec2(P.x + f.avail.x, P.y + H);

    // An unknown total has no share: no arc, no needle, no level's colour.
    const std::optional<double> drawn = br::drawnShieldedShare(shown.shielded, shown.total, shown.known, 0.0);
    // share is a fraction from 0 to 1, as percent is 100 times it. An unknown total leaves it at
    // 0.
    const double share = drawn.value_or(0.0);
    const double percent = 100.0 * share;
    // The centre sits one card height in from the left and, by default, 0.7 of the card down, so
    // the upper half-circle fits above it.
    const ImVec2 C(P.x + H, P.y + balanceSize(kShield, "gauge-center-y-ratio", 0.7f) * H);
    // The radius is the smaller of 15% of the width and 55% of the card height. Width 800 and H
    // 100 give min(120, 55) = 55, with an inner radius of 38.5.
    const float R = std::min(balanceSize(kShield, "gauge-max-radius-ratio", 0.15f) * f.avail.x,
                             balanceSize(kShield, "gauge-radius-ratio", 0.55f) * H);
    const float r = balanceSize(kShield, "gauge-inner-ratio", 0.7f) * R;
    const int trackAlpha = std::clamp(static_cast<int>(balanceSize(kShield, "gauge-bg-alpha", 20.0f)), 0, 255);
    rec.ringCentre = C;
    rec.ringInner = r;
    rec.ringOuter = R;
    // With screen y growing downward, angles π to 2π run through the upper half, so the track is
    // the top half-circle from left to right.
    fillRingBand(dl, C, R, r, kPi, 2.0f * kPi, IM_COL32(255, 255, 255, trackAlpha));

    const br::GaugeLevel level = br::gaugeLevel(percent, balanceSize(kShield, "good-threshold", 80.0f),
                                                balanceSize(kShield, "medium-threshold", 50.0f));
    const ImU32 color = drawn ? gaugeColor(level) : cs.onSurfaceMedium;
    rec.gaugeLevel = drawn ? static_cast<int>(level) : -1;
    // A share of 0 gives π (left end), 0.5 gives 1.5π (straight up) and 1 gives 2π (right end).
    const float a = kPi * static_cast<float>(share) + kPi;
    // A share of 1% or less shows only the track. The needle is still drawn whenever the share is
    // known.
    if (drawn && share > 0.01) {
        fillRingBand(dl, C, R, r, kPi, a, color);
        rec.valueArc = true;
    }
    char buf[64];
    if (drawn) {
        // %.0f rounds, so a share of 0.456 reads "46%". The "%%" prints a literal percent sign.
        std::snprintf(buf, sizeof buf, "%.0f%%", percent);
    } else {
        std::snprintf(buf, sizeof buf, "%s", br::kUnknownFigure);  // no share of an unknown total
    }
    rec.centreText = buf;
    const ImVec2 pct = centredText(f.subtitle1, f.subtitle1Size, buf, C.x);

    // The needle starts clear of the percentage, which stands on the centre.
    rec.needleAngle = a;
    // pct.x is C.x minus half the text width, so this is half the width.
    const float halfWidth = C.x - pct.x;
    const float textHeight = pct.y + 2.0f * s;
    // This is the distance from the centre to the text's top corner, plus 3·s. Half-width 20 and
    // height 16 + 2 give √724 + 3 ≈ 29.9. The 0.6 R cap keeps some needle on a small gauge with
    // wide text.
    const float clear = std::sqrt(halfWidth * halfWidth + textHeight * textHeight) + 3.0f * s;
    const float from = std::min(clear, 0.6f * R);
    if (drawn) {
        dl->AddLine(ImVec2(C.x + from * std::cos(a), C.y + from * std::sin(a)),
                    ImVec2(C.x + 0.85f * R * std::cos(a), C.y + 0.85f * R * std::sin(a)), color,
                    balanceSize(kShield, "needle-thickness", 2.0f) * s);
    }
    // The percentage stands with its bottom 2·s above the centre. Its colour is the level's
    // colour, or medium grey when unknown.
    dl->AddText(f.subtitle1, f.subtitle1Size, ImVec2(pct.x, C.y - pct.y - 2.0f * s), color, buf);
    // An unknown total has no verdict either.
    const char* verdict = drawn ? util::tr(br::privacyVerdictKey(br::privacyVerdict(percent))) : "";
    rec.verdict = verdict;
    dl->AddText(f.caption, f.captionSize, ImVec2(centredText(f.caption, f.captionSize, verdict, C.x).x, C.y + 4.0f * s),
                cs.onSurfaceMedium, verdict);

    // Legend.
    const float x = P.x + 2.0f * H + pad;
    float y = P.y + pad;
    dl->AddText(f.overline, f.overlineSize, ImVec2(x, y), cs.success, util::upperCaseText(util::tr("shielded")).c_str());
    y += f.overlineSize + 2.0f * s;
    // buf holds 64 bytes, so snprintf cuts a longer balance text short.
    std::snprintf(buf, sizeof buf, "%s", shownBalance("%.8f", shown.shielded).c_str());
    dl->AddText(f.caption, f.captionSize, ImVec2(x, y), cs.success, buf);
    y += f.captionSize + 6.0f * s;
    dl->AddText(f.overline, f.overlineSize, ImVec2(x, y), cs.warning, util::upperCaseText(util::tr("transparent")).c_str());
    y += 2.0f * s + f.overlineSize;
    std::snprintf(buf, sizeof buf, "%s", shownBalance("%.8f", shown.transparent).c_str());
    dl->AddText(f.caption, f.captionSize, ImVec2(x, y), cs.warning, buf);
    // The count of legend lines drawn: 4 without the price line, 5 with it.
    rec.legendLines = 4;
    if (priceLine) {
        y += f.captionSize + 6.0f * s;
        dl->AddText(f.caption, f.captionSize, ImVec2(x, y), cs.onSurfaceMedium, br::framePriceText(w.market.usd).c_str());
        rec.legendLines = 5;
        rec.priceShown = true;
    }
    // legendBottom is the bottom of the last line drawn, either the transparent figure or the
    // price.
    rec.legendBottom = y + f.captionSize;

    // All drawing went to the draw list. This Dummy reserves the card's space in the layout, and
    // the next one adds the gap before the tail.
    ImGui::Dummy(ImVec2(f.avail.x, H));
    ImGui::Dummy(ImVec2(0.0f, f.gap));
    renderLayoutTail(app, f, kShield);
}

void RenderBalanceTimeline(App* app) {
    if (!app) return;
    const LayoutFrame f = beginLayoutFrame(app, "timeline");
    FrameLayoutRecord& rec = frameLayoutRecord();
    const ColorScheme& cs = GetColorScheme();
    UISchema& schema = UISchema::instance();
    const WalletState& w = app->walletState;
    const DisplayedBalanceValues& shown = DisplayedBalances();
    const float s = f.sc.s;
    const float d = f.sc.d;
    ImDrawList* dl = f.dl;

    frameTopMargin(f, kTimeline, TopMarginFallback::CompactHeroPad);
    frameHero(app, f);

    // Chart card: the price line, or the collecting text while there is none.
    const float H = br::timelineChartHeight(schema.get(kTimeline, "chart-height").size,
                                            balanceSize(kTimeline, "chart-height-ratio", 0.2f),
                                            balanceSize(kTimeline, "chart-min-height", 80.0f), f.avail.y, s);
    const ImVec2 P = ImGui::GetCursorScreenPos();
    const ImVec2 Q(P.x + f.avail.x, P.y + H);
    drawFrameCard(f, P, Q);
    rec.cardMin = P;
    rec.cardMax = Q;
    const float inset = f.lg * d;
    // The chart box is inset by lg × d on the sides and bottom. Its top leaves room for a caption
    // line plus two insets.
    const ImVec2 chartMin(P.x + inset, P.y + f.captionSize + 2.0f * inset);
    const ImVec2 chartMax(Q.x - inset, Q.y - inset);
    // Two or more history points and a box with positive size are needed for the line. Otherwise
    // the card shows the collecting text.
    if (w.market.priceHistory.size() >= 2 && chartMax.x > chartMin.x && chartMax.y > chartMin.y) {
        const int alpha = std::clamp(static_cast<int>(balanceSize(kTimeline, "sparkline-alpha", 120.0f)), 0, 255);
        drawPriceSparkline(app, dl, chartMin, chartMax, alpha);
        rec.sparkline = true;
    } else {
        // Only an empty card says it is still collecting: over a drawn line
        // the text would be untrue and crossed by it.
        const char* collecting = util::tr("balance_history_collecting");
        const ImVec2 ext =
            f.caption ? f.caption->CalcTextSizeA(f.captionSize, FLT_MAX, 10000.0f, collecting) : ImVec2();
        // The collecting text is centred in the whole card, not in the chart box.
        dl->AddText(f.caption, f.captionSize, ImVec2(P.x + (f.avail.x - ext.x) * 0.5f, P.y + (H - ext.y) * 0.5f),
                    cs.onSurfaceDisabled, collecting);
        rec.centreText = collecting;
    }
    ImGui::Dummy(ImVec2(f.avail.x, H));
    ImGui::Dummy(ImVec2(0.0f, f.gap));

    // Summary cards.
    const float padSetting = schema.get(kTimeline, "card-padding").size;
    // A negative card-padding counts as absent and falls back to xs × d.
    const float q = padSetting >= 0.0f ? padSetting : f.xs * d;
    const float sh = frameCardHeightFor(
        f, kTimeline, f.overlineSize + f.captionSize + 2.0f * s + 2.0f * q,
        {"summary-card-height", "summary-min-height", 44.0f, "summary-height-ratio", 0.08f});
    rec.chartHeight = H;
    rec.summaryHeight = sh;
    // Three equal cards share the width minus two gaps: width 600 and gap 12 give 192 each.
    const float cardW = (f.avail.x - 2.0f * f.gap) / 3.0f;
    // With padding set, the text starts q in from both edges. Otherwise it starts sm × d across
    // and xs × d down.
    const ImVec2 origin = padSetting >= 0.0f ? ImVec2(q, q) : ImVec2(f.sm * d, f.xs * d);
    char shielded[64];
    char transparent[64];
    std::snprintf(shielded, sizeof shielded, "%s", shownBalance("%.8f", shown.shielded).c_str());
    std::snprintf(transparent, sizeof transparent, "%s", shownBalance("%.8f", shown.transparent).c_str());
    const std::string price = br::framePriceText(w.market.usd);
    struct Summary {
        const char* key;
        const char* value;
        ImU32 color;
    };
    // price.c_str() points into price, which lives to the end of the function, so the pointer
    // stays valid through the drawing and the record.
    const Summary cards[3] = {{"shielded", shielded, cs.success},
                              {"transparent", transparent, cs.warning},
                              {"market", price.c_str(), cs.primary}};
    const ImVec2 P2 = ImGui::GetCursorScreenPos();
    for (int i = 0; i < 3; ++i) {
        // Card i starts at P2.x + i × (cardW + gap): 0, 204 and 408 for the widths above.
        const ImVec2 min(P2.x + static_cast<float>(i) * (cardW + f.gap), P2.y);
        drawFrameCard(f, min, ImVec2(min.x + cardW, min.y + sh));
        const ImVec2 text(min.x + origin.x, min.y + origin.y);
        dl->AddText(f.overline, f.overlineSize, text, cs.onSurfaceMedium, util::upperCaseText(util::tr(cards[i].key)).c_str());
        dl->AddText(f.caption, f.captionSize, ImVec2(text.x, text.y + f.overlineSize + 2.0f * s), cards[i].color,
                    cards[i].value);
    }
    // The record gets the three value texts in card order, as drawn.
    rec.cardTexts = {shielded, transparent, price};
    ImGui::Dummy(ImVec2(f.avail.x, sh));
    ImGui::Dummy(ImVec2(0.0f, f.gap));
    renderLayoutTail(app, f, kTimeline);
}

}  // namespace quorvex::ui
