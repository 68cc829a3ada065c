// The donut layout: the total large, then a card with a ring of the shielded
// and transparent shares and a legend with both amounts and the market.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance/layout_frame.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/glass.h"

namespace quorvex::ui {

namespace {

namespace br = balance_rules;
// Schema section key for the donut layout's sizes and ratios.
constexpr const char* kDonut = "tabs.balance.donut";
// Single-precision pi, used for the ring angles.
constexpr float kPi = 3.14159265358979f;

}  // namespace

// Draws the hero total, then one card with the ring on the left and the legend on its right. The
// card height covers whichever of the two is taller. A null app draws nothing.
void RenderBalanceDonut(App* app) {
    if (!app) return;
    const LayoutFrame f = beginLayoutFrame(app, "donut");
    FrameLayoutRecord& rec = frameLayoutRecord();
    const ColorScheme& cs = GetColorScheme();
    const WalletState& w = app->walletState;
    const DisplayedBalanceValues& shown = DisplayedBalances();
    const float s = f.sc.s;
    const float d = f.sc.d;

    frameTopMargin(f, kDonut, TopMarginFallback::HeroPadRatio);
    frameHero(app, f);

    // The card holds the ring and the legend beside it, the market lines
    // included.
    const float pad = frameCardPadding(f, kDonut);
    const float cap = f.captionSize;
    const float lineGap = balanceSize(kDonut, "legend-line-gap", 6.0f) * s;
    const float sectionGap = balanceSize(kDonut, "legend-section-gap", 10.0f) * s;
    const int decimals = br::framePriceDecimals(w.market.usd);
    // Two amount lines, or four when the market lines are present. With pad 12, cap 12 and lineGap
    // 6 it is 54 without prices and 54 + 10 + 24 + 4 = 92 with them.
    const float legendH =
        2.0f * pad + 2.0f * cap + lineGap + (decimals > 0 ? sectionGap + 2.0f * cap + 4.0f * s : 0.0f);
    const float ringH = 2.0f * f.lg * d + f.overlineSize + f.md * d + 3.0f * f.captionSize + 3.0f * f.sm * d;
    const float H = frameCardHeightFor(f, kDonut, std::max(ringH, legendH),
                                       {"card-height", "panel-min-height", 80.0f, "panel-height-ratio", 0.2f});
    const ImVec2 P = ImGui::GetCursorScreenPos();
    const ImVec2 Q(P.x + f.avail.x, P.y + H);
    drawFrameCard(f, P, Q);
    rec.cardMin = P;
    rec.cardMax = Q;

    // Ring: angles grow clockwise from the top (-pi/2), y pointing down.
    const ImVec2 C(P.x + pad + H * 0.5f, P.y + H * 0.5f);
    // The outer radius is limited by both the width and the height. With an available width of 600
    // and H = 120 it is min(72, 48) = 48, and the inner radius is 0.6 × 48 = 28.8.
    const float R = std::min(balanceSize(kDonut, "max-radius-ratio", 0.12f) * f.avail.x,
                             balanceSize(kDonut, "outer-radius-ratio", 0.4f) * H);
    const float r = balanceSize(kDonut, "inner-radius-ratio", 0.6f) * R;
    const std::optional<double> share = br::drawnShieldedShare(shown.shielded, shown.total, shown.known);
    const float top = -kPi * 0.5f;
    rec.ringCentre = C;
    rec.ringInner = r;
    rec.ringOuter = R;
    br::DonutSegments segments;
    if (share) {
        // The shielded arc ends at a fraction of a full turn measured from the top. A share of
        // 0.25 gives 0, which points right, and the transparent arc runs from there to 1.5π, back
        // at the top.
        const float boundary = 2.0f * kPi * static_cast<float>(*share) - kPi * 0.5f;
        segments = br::donutSegments(*share);
        if (segments.shielded) fillRingBand(f.dl, C, R, r, top, boundary, withAlpha(cs.success, 180));
        if (segments.transparent) fillRingBand(f.dl, C, R, r, boundary, 1.5f * kPi, withAlpha(cs.warning, 180));
    } else {
        // An unknown total has no split: the ring stays an empty track.
        fillRingBand(f.dl, C, R, r, top, 1.5f * kPi, contrastOverlayColor(15));
    }
    rec.shieldedSegment = segments.shielded;
    rec.transparentSegment = segments.transparent;

    char buf[64];
    if (share) {
        std::snprintf(buf, sizeof buf, "%.0f%%", *share * 100.0);
    } else {
        std::snprintf(buf, sizeof buf, "%s", br::kUnknownFigure);  // no share of an unknown total
    }
    rec.centreText = buf;
    const ImVec2 centreSize =
        f.subtitle1 ? f.subtitle1->CalcTextSizeA(f.subtitle1Size, FLT_MAX, 1000.0f, buf) : ImVec2(0.0f, 0.0f);
    // The centre text is centred on C by half its measured size. Without a subtitle1 font the size
    // is zero and the text starts at C.
    f.dl->AddText(f.subtitle1, f.subtitle1Size, ImVec2(C.x - centreSize.x * 0.5f, C.y - centreSize.y * 0.5f),
                  cs.onSurface, buf);

    // Legend.
    const float x0 = P.x + H + 2.0f * pad;
    const float dotX = x0 + 5.0f * s;
    const float dotR = balanceSize(kDonut, "legend-dot-radius", 4.0f) * s;
    const float textX = x0 + balanceSize(kDonut, "legend-x-offset", 14.0f) * s;
    const float y1 = P.y + pad;
    f.dl->AddCircleFilled(ImVec2(dotX, y1 + cap * 0.5f), dotR, cs.success);
    std::snprintf(buf, sizeof buf, "%s", shownBalance(util::tr("baltab_shielded_amount"), shown.shielded).c_str());
    f.dl->AddText(f.caption, cap, ImVec2(textX, y1), cs.success, buf);
    const float y2 = y1 + cap + lineGap;
    f.dl->AddCircleFilled(ImVec2(dotX, y2 + cap * 0.5f), dotR, cs.warning);
    std::snprintf(buf, sizeof buf, "%s",
                  shownBalance(util::tr("baltab_transparent_amount"), shown.transparent).c_str());
    f.dl->AddText(f.caption, cap, ImVec2(textX, y2), cs.warning, buf);
    rec.legendLines = 2;
    // legendBottom is the bottom of the last legend line drawn; it is moved down when the market
    // lines are added.
    rec.legendBottom = y2 + cap;

    const double price = w.market.usd;
    if (decimals > 0) {
        const float y3 = y2 + cap + sectionGap;
        // A value of 4 decimals selects the 4-place price format, and any other positive value
        // selects the 8-place one.
        std::snprintf(buf, sizeof buf, util::tr(decimals == 4 ? "baltab_market_price_4dp" : "baltab_market_price_8dp"),
                      price);
        f.dl->AddText(f.caption, cap, ImVec2(textX, y3), cs.onSurfaceMedium, buf);
        const double change = w.market.change24h;
        // The sign and the absolute change are passed separately, so the format string prints the
        // sign from changeSign.
        std::snprintf(buf, sizeof buf, util::tr("baltab_pct_change_24h"), br::changeSign(change), std::fabs(change));
        f.dl->AddText(f.caption, cap, ImVec2(textX, y3 + cap + 4.0f * s), changeColor(change), buf);
        rec.legendLines = 4;
        rec.priceShown = true;
        rec.legendBottom = y3 + cap + 4.0f * s + cap;
    }

    ImGui::Dummy(ImVec2(f.avail.x, H));
    ImGui::Dummy(ImVec2(0.0f, f.gap));
    renderLayoutTail(app, f, kDonut);
}

}  // namespace quorvex::ui
