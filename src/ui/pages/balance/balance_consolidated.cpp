// The consolidated layout: one card with the total and its dollar value, the
// market price, a divider and the shielded and transparent share bars.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <optional>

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
// Schema section key for every size and ratio read in this layout.
constexpr const char* kConsolidated = "tabs.balance.consolidated";

}  // namespace

// Draws one frame of the consolidated card: it fixes the height H, draws the card, then places the
// text, the divider and the bars inside P..Q. A null app draws nothing. The record gets the card
// bounds, and the price and sync flags.
void RenderBalanceConsolidated(App* app) {
    if (!app) return;
    const LayoutFrame f = beginLayoutFrame(app, "consolidated");
    FrameLayoutRecord& rec = frameLayoutRecord();
    const ColorScheme& cs = GetColorScheme();
    const WalletState& w = app->walletState;
    const DisplayedBalanceValues& shown = DisplayedBalances();
    const float s = f.sc.s;
    const float d = f.sc.d;
    ImDrawList* dl = f.dl;

    frameTopMargin(f, kConsolidated, TopMarginFallback::None);

    const float pad = frameCardPadding(f, kConsolidated);
    // The content minimum is two paddings plus four text lines plus three sm gaps. With pad 16,
    // overline 10, h2 28, caption 12, subtitle1 16 and sm*d = 8 it is 32 + 66 + 24 = 122.
    const float H = frameCardHeightFor(
        f, kConsolidated, 2.0f * pad + f.overlineSize + f.h2Size + f.captionSize + f.subtitle1Size + 3.0f * f.sm * d,
        {"card-height", "card-min-height", 90.0f, "card-height-ratio", 0.22f});
    const ImVec2 P = ImGui::GetCursorScreenPos();
    const ImVec2 Q(P.x + f.avail.x, P.y + H);
    drawFrameCard(f, P, Q);
    rec.cardMin = P;
    rec.cardMax = Q;

    // Logo, total with ticker, dollar value.
    float x = P.x + pad;
    const float y = P.y + pad;
    // The logo is drawn only for a valid texture. Its side spans the total line and the caption
    // plus 4s, and the text then shifts right by the side plus f.md * d.
    if (app->headerLogoTexture != ImTextureID_Invalid) {
        const float side = f.h2Size + f.captionSize + 4.0f * s;
        dl->AddImage(ImTextureRef(app->headerLogoTexture), ImVec2(x, y), ImVec2(x + side, y + side));
        x += side + f.md * d;
    }
    // This records where the text starts after the logo shift, or at the padded edge when there is
    // no logo.
    rec.contentLeft = x;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", shownBalance("%.8f", shown.total).c_str());
    DrawTextWithShadow(dl, f.h2, f.h2Size, ImVec2(x, y), cs.onSurface, buf, 1.0f, 1.0f);
    const ImVec2 totalSize = f.h2 ? f.h2->CalcTextSizeA(f.h2Size, FLT_MAX, 0.0f, buf) : ImVec2(0.0f, 0.0f);
    // The ticker follows the measured total with a 4s gap, bottom-aligned to it by subtracting the
    // caption size from the total's height.
    dl->AddText(f.caption, f.captionSize, ImVec2(x + totalSize.x + 4.0f * s, y + totalSize.y - f.captionSize),
                cs.onSurfaceMedium, "QRVX");
    const std::string usd = br::formatUsdCaption(w.totalBalance, w.market.usd);
    dl->AddText(f.caption, f.captionSize, ImVec2(x, y + totalSize.y + 2.0f * s), cs.onSurfaceDisabled, usd.c_str());

    // Price and change, right-aligned.
    const double price = w.market.usd;
    // The price and the 24-hour change are stacked at the card's padded right edge, only for a
    // positive price.
    if (price > 0.0) {
        const float right = Q.x - pad;
        const std::string priceText = br::framePriceText(price);
        dl->AddText(f.caption, f.captionSize,
                    ImVec2(right - frameTextWidth(f.caption, f.captionSize, priceText.c_str()), P.y + pad),
                    cs.onSurfaceMedium, priceText.c_str());
        const std::string change = br::frameChangeText(w.market.change24h);
        dl->AddText(f.caption, f.captionSize,
                    ImVec2(right - frameTextWidth(f.caption, f.captionSize, change.c_str()),
                           P.y + pad + f.captionSize + 2.0f * s),
                    changeColor(w.market.change24h), change.c_str());
        rec.priceShown = true;
    }

    // Divider.
    const float yd = P.y + balanceSize(kConsolidated, "divider-y-ratio", 0.55f) * H;
    const int dividerAlpha = static_cast<int>(balanceSize(kConsolidated, "divider-alpha", 20.0f));
    // The divider alpha is truncated and then clamped to 0..255.
    dl->AddLine(ImVec2(P.x + pad, yd), ImVec2(Q.x - pad, yd), IM_COL32(255, 255, 255, std::clamp(dividerAlpha, 0, 255)),
                balanceSize(kConsolidated, "divider-thickness", 1.0f) * s);

    // Share bars.
    const float hb = std::max(balanceSize(kConsolidated, "bar-base-height", 10.0f) * f.sc.v,
                              balanceSize(kConsolidated, "bar-min-height", 6.0f));
    // The two columns leave three paddings: left, middle and right. With an available width of 600
    // and pad 16 each column is (600 - 48) / 2 = 276.
    const float colW = (f.avail.x - 3.0f * pad) / 2.0f;
    // An unknown total fills neither bar.
    const std::optional<double> share = br::drawnShieldedShare(shown.shielded, shown.total, shown.known);
    const float yb = yd + f.sm * d;
    struct Column {
        float x;
        const char* key;
        ImU32 accent;
        double amount;
        double share;
    };
    // The transparent share is the complement of the shielded share, so the two bars add up to a
    // full bar. Without a share both bars are given 0.
    const Column columns[] = {{P.x + pad, "shielded", cs.success, shown.shielded, share.value_or(0.0)},
                              {P.x + 2.0f * pad + colW, "transparent", cs.warning, shown.transparent,
                               share ? 1.0 - *share : 0.0}};
    for (const Column& c : columns) {
        dl->AddText(f.overline, f.overlineSize, ImVec2(c.x, yb), c.accent, util::upperCaseText(util::tr(c.key)).c_str());
        const float barTop = yb + 4.0f * s + f.overlineSize;
        drawShareBar(dl, ImVec2(c.x, barTop), colW, hb, c.share, c.accent);
        // With a known share the raw amount is printed to 8 decimals with a rounded percent, so
        // 0.25 gives "(25%)". Otherwise the amount goes through shownBalance with no percent.
        if (share) std::snprintf(buf, sizeof buf, "%.8f (%.0f%%)", c.amount, c.share * 100.0);
        else std::snprintf(buf, sizeof buf, "%s", shownBalance("%.8f", c.amount).c_str());
        dl->AddText(f.caption, f.captionSize, ImVec2(c.x, barTop + hb + 2.0f * s), cs.onSurfaceMedium, buf);
    }

    // Sync strip along the card's rounded bottom edge.
    if (w.syncing && w.headers > 0) {
        drawCardSyncStrip(dl, P, Q, f.rounding, w.verificationProgress);
        rec.syncStrip = true;
    }

    // The card was drawn through the draw list, so this Dummy reserves its full height H in the
    // ImGui layout.
    ImGui::Dummy(ImVec2(f.avail.x, H));
    ImGui::Dummy(ImVec2(0.0f, f.gap));
    renderLayoutTail(app, f, kConsolidated);
}

}  // namespace quorvex::ui
