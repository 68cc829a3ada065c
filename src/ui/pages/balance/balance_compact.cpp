// The two compact layouts: minimal (one total line, the pools and the dollar
// value under it, a dashed separator) and two-row (the total with its status
// and Send / Receive, then three mini cards).
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance/layout_frame.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"

namespace quorvex::ui {

namespace {

namespace br = balance_rules;
// Schema section key for the minimal layout; it is passed to balanceSize, frameTopMargin and
// renderLayoutTail so that each size read here comes from this layout's own section.
constexpr const char* kMinimal = "tabs.balance.minimal";
// Schema section key for the two-row layout; drawPoolCard reads its indicator radius from this
// section as well, so the mini cards take their dot size from the two-row settings.
constexpr const char* kTwoRow = "tabs.balance.two-row";

// Left text, right-aligned share and its dot: the shielded and transparent
// mini cards.
void drawPoolCard(ImDrawList* dl, const LayoutFrame& f, const ImVec2& min, const ImVec2& max, float pad, float textTop,
                  double amount, double total, int decimals, ImU32 color) {
    // Every horizontal offset is multiplied by the scale s. At s = 2 the dot centre sits 8 px and
    // the value text 24 px inside the padded left edge, so the text clears a dot of radius 6.
    const float s = f.sc.s;
    const float cap = f.captionSize;
    const float dotR = balanceSize(kTwoRow, "indicator-radius", 3.0f) * s;
    // The dot is centred vertically on the caption line at textTop + cap / 2, so it lines up with
    // the value text at any caption size.
    dl->AddCircleFilled(ImVec2(min.x + pad + 4.0f * s, textTop + cap * 0.5f), dotR, color);
    // Knownness is read from DisplayedBalances() instead of from the arguments, so both pool cards
    // follow the same flag that the caller uses for cardTexts.
    const bool known = DisplayedBalances().known;
    const std::string value = known ? br::miniCardAmount(amount, decimals) : br::kUnknownFigure;
    dl->AddText(f.caption, cap, ImVec2(min.x + pad + 12.0f * s, textTop), color, value.c_str());
    if (!known) return;  // no share of an unknown total
    const std::string share = br::miniCardShare(amount, total);
    // The share is right-aligned by subtracting its measured width from the padded right edge.
    // Alpha 160 draws it dimmer than the value in the same pool colour.
    dl->AddText(f.caption, cap, ImVec2(max.x - pad - frameTextWidth(f.caption, cap, share.c_str()), textTop),
                withAlpha(color, 160), share.c_str());
}

}  // namespace

// Draws one frame of the minimal layout. A null app draws nothing. beginLayoutFrame comes first
// because every later step reads its frame f, and renderLayoutTail comes last, after the
// separator.
void RenderBalanceMinimal(App* app) {
    if (!app) return;
    const LayoutFrame f = beginLayoutFrame(app, "minimal");
    const Typography& typo = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    const WalletState& w = app->walletState;
    const DisplayedBalanceValues& shown = DisplayedBalances();
    const float s = f.sc.s;
    const float d = f.sc.d;

    frameTopMargin(f, kMinimal, TopMarginFallback::None);

    // Total line, the price at its right end.
    char buf[64];
    // The formatted total is copied into a 64-byte buffer; snprintf cuts anything longer at 63
    // characters. The buffer is reused below for the pool captions.
    std::snprintf(buf, sizeof buf, "%s", shownBalance("%.8f QRVX", shown.total).c_str());
    const ImVec2 p = ImGui::GetCursorScreenPos();
    DrawTextWithShadow(f.dl, f.h2, f.h2Size, p, cs.onSurface, buf, 1.0f, 1.0f);
    // The total is drawn through the draw list, which does not move the ImGui cursor, so its
    // measured size is kept for the Dummy below. Without an h2 font the size is zero and the Dummy
    // reserves no height.
    const ImVec2 totalSize = f.h2 ? f.h2->CalcTextSizeA(f.h2Size, FLT_MAX, 0.0f, buf) : ImVec2(0.0f, 0.0f);
    // The price appears only for a positive dollar price; priceShown is set only then, so it stays
    // false when no market data is present.
    if (w.market.usd > 0.0) {
        const std::string price = br::framePriceText(w.market.usd);
        // The price is right-aligned to the available width, and its y puts the bottom of the
        // caption level with the bottom of the total. With a 32 px total and a 12 px caption it
        // starts at p.y + 20.
        f.dl->AddText(f.caption, f.captionSize,
                      ImVec2(p.x + f.avail.x - frameTextWidth(f.caption, f.captionSize, price.c_str()),
                             p.y + totalSize.y - f.captionSize),
                      cs.onSurfaceMedium, price.c_str());
        frameLayoutRecord().priceShown = true;
    }
    // This reserves the space of the total line that was drawn by hand, so the pool captions start
    // below it and do not overlap it.
    ImGui::Dummy(totalSize);

    // Pools and dollar value on one line.
    std::snprintf(buf, sizeof buf, "%s", shownBalance(util::tr("balance_shielded_fmt"), shown.shielded).c_str());
    typo.textColored(TypeStyle::Caption, cs.success, buf);
    // SameLine with spacing f.lg * d keeps the shielded, transparent and dollar captions on one
    // row, evenly spaced.
    ImGui::SameLine(0.0f, f.lg * d);
    std::snprintf(buf, sizeof buf, "%s", shownBalance(util::tr("balance_transparent_fmt"), shown.transparent).c_str());
    typo.textColored(TypeStyle::Caption, cs.warning, buf);
    ImGui::SameLine(0.0f, f.lg * d);
    // The dollar caption is computed from w.totalBalance, not from the displayed total
    // shown.total.
    typo.textColored(TypeStyle::Caption, cs.onSurfaceDisabled, br::formatUsdCaption(w.totalBalance, w.market.usd));

    RenderSyncBar(app, f.dl, f.sc.v);
    ImGui::Dummy(ImVec2(0.0f, f.sm * d));

    // Dashed separator.
    const ImVec2 q = ImGui::GetCursorScreenPos();
    // The alpha is truncated to an int and then clamped, so a setting of 300 draws at 255 and -5
    // draws at 0.
    const int alpha = std::clamp(static_cast<int>(balanceSize(kMinimal, "separator-alpha", 25.0f)), 0, 255);
    const float thickness = balanceSize(kMinimal, "separator-thickness", 1.0f) * s;
    // The dash length and gap are scaled by s. The segments start at q.x and are bounded by the
    // available width.
    const auto dashes = br::dashSegments(q.x, f.avail.x, balanceSize(kMinimal, "dash-length", 6.0f) * s,
                                         balanceSize(kMinimal, "dash-gap", 4.0f) * s);
    for (const br::Dash& dash : dashes) {
        f.dl->AddLine(ImVec2(dash.x0, q.y), ImVec2(dash.x1, q.y), IM_COL32(255, 255, 255, alpha), thickness);
    }
    // The number of dashes actually drawn is recorded, so the record matches the line on screen.
    frameLayoutRecord().dashCount = static_cast<int>(dashes.size());
    // A 1 px tall Dummy reserves the row of the separator line, and the following Dummy adds f.sm
    // * d of spacing below it.
    ImGui::Dummy(ImVec2(f.avail.x, 1.0f));
    ImGui::Dummy(ImVec2(0.0f, f.sm * d));

    renderLayoutTail(app, f, kMinimal);
}

// Draws one frame of the two-row layout. The first row is laid out with ImGui cursor calls and
// SameLine; the second row is drawn through the draw list at a saved position and then reserved
// with a Dummy. rec collects what was shown.
void RenderBalanceTwoRow(App* app) {
    if (!app) return;
    const LayoutFrame f = beginLayoutFrame(app, "two-row");
    FrameLayoutRecord& rec = frameLayoutRecord();
    const Typography& typo = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    UISchema& schema = UISchema::instance();
    const WalletState& w = app->walletState;
    const DisplayedBalanceValues& shown = DisplayedBalances();
    const float s = f.sc.s;
    const float d = f.sc.d;
    ImDrawList* dl = f.dl;

    frameTopMargin(f, kTwoRow, TopMarginFallback::None);

    // First row: total, status, Send and Receive.
    RenderAmountWithUsd(app, dl, f.avail.x, f.sc.h, f.sc.v, -1.0f);
    char buf[64];
    // The syncing status is shown only while syncing with at least one header.
    // verificationProgress is scaled by 100, so 0.42 prints as 42.
    if (w.syncing && w.headers > 0) {
        std::snprintf(buf, sizeof buf, util::tr("balance_syncing_pct"), w.verificationProgress * 100.0);
        typo.textColored(TypeStyle::Caption, cs.warning, buf);
        ImGui::SameLine();
        // Each status text is recorded exactly as it was formatted, in the order drawn: syncing
        // first, then mining.
        rec.statusTexts.emplace_back(buf);
    }
    if (w.generate) {
        std::snprintf(buf, sizeof buf, util::tr("balance_mining_rate"), formatHashrate(w.localHashrate).c_str());
        typo.textColored(TypeStyle::Caption, withAlpha(cs.success, 200), buf);
        ImGui::SameLine();
        rec.statusTexts.emplace_back(buf);
    }
    const float buttonW = balanceSize(kTwoRow, "action-btn-width", 80.0f) * s;
    // The buttons are pushed to the right. With a window width of 800, lg*d = 24, buttonW = 80 and
    // sm*d = 8, the Send button starts at x = 800 - 24 - 160 - 8 = 608.
    ImGui::SetCursorPosX(ImGui::GetWindowWidth() - f.lg * d - 2.0f * buttonW - f.sm * d);
    ImFont* buttonFont = schema.resolveFont("button");
    // The ## suffix gives each button a unique ImGui ID while only the translated word is
    // displayed.
    std::snprintf(buf, sizeof buf, "%s##tworow-send", util::tr("send"));
    if (GlassButton(buf, ImVec2(buttonW, 0.0f), buttonFont)) app->setCurrentPage(NavPage::Send);
    // The button rectangles are read right after each GlassButton call, because GetItemRectMin and
    // GetItemRectMax describe the last submitted item.
    rec.sendMin = ImGui::GetItemRectMin();
    rec.sendMax = ImGui::GetItemRectMax();
    ImGui::SameLine();
    std::snprintf(buf, sizeof buf, "%s##tworow-receive", util::tr("receive"));
    if (GlassButton(buf, ImVec2(buttonW, 0.0f), buttonFont)) app->setCurrentPage(NavPage::Receive);
    rec.receiveMin = ImGui::GetItemRectMin();
    rec.receiveMax = ImGui::GetItemRectMax();
    RenderSyncBar(app, dl, f.sc.v);
    ImGui::Dummy(ImVec2(0.0f, balanceSize(kTwoRow, "sync-gap", 2.0f) * s));

    // Second row: three mini cards.
    const float cap = f.captionSize;
    // This is the smallest card height that fits one caption line with f.sm * d above and below
    // it. For a 12 px caption and sm*d = 8 it is 28.
    const float content = 2.0f * f.sm * d + cap;
    const float fixed = schema.get(kTwoRow, "card-height").size;
    // A non-negative card-height is scaled by s but never goes below the content height. A
    // negative one selects the largest of the scaled base height, the scaled minimum and the
    // content height. With v = s = 1 and content 28, M is 36.
    const float M = fixed >= 0.0f ? std::max(content, fixed * s)
                                  : std::max({balanceSize(kTwoRow, "mini-base-height", 36.0f) * f.sc.v,
                                              balanceSize(kTwoRow, "mini-min-height", 28.0f) * s, content});
    // Three cards share the width with two gaps between them. An available width of 600 and a gap
    // of 12 give (600 - 24) / 3 = 192.
    const float cardW = (f.avail.x - 2.0f * f.gap) / 3.0f;
    GlassPanelSpec spec = frameGlassSpec(f);
    // The mini cards use half the frame rounding, but never less than 4 px. The 4 px floor is not
    // scaled.
    spec.rounding = std::max(balanceSize(kTwoRow, "mini-rounding-ratio", 0.5f) * f.rounding,
                             balanceSize(kTwoRow, "mini-rounding-min", 4.0f));
    const float pad = balanceSize(kTwoRow, "card-padding", f.sm * d);
    // The decimals setting is truncated to an int; 4.9 gives 4.
    const int decimals = static_cast<int>(balanceSize(kTwoRow, "balance-decimals", 4.0f));
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const auto cardMin = [&](int i) { return ImVec2(p.x + static_cast<float>(i) * (cardW + f.gap), p.y); };
    // The caption row is centred vertically in the card. With M = 36 and a 12 px caption it starts
    // at p.y + 12.
    const float textTop = p.y + (M - cap) * 0.5f;
    // All three panels are drawn before any text, so no panel covers the text of a card drawn
    // earlier.
    for (int i = 0; i < 3; ++i) {
        const ImVec2 min = cardMin(i);
        DrawGlassPanel(dl, min, ImVec2(min.x + cardW, min.y + M), spec);
    }
    drawPoolCard(dl, f, cardMin(0), ImVec2(cardMin(0).x + cardW, p.y + M), pad, textTop, shown.shielded, shown.total,
                 decimals, cs.success);
    drawPoolCard(dl, f, cardMin(1), ImVec2(cardMin(1).x + cardW, p.y + M), pad, textTop, shown.transparent,
                 shown.total, decimals, cs.warning);
    // These strings use the same formatting as drawPoolCard, so the recorded texts match the drawn
    // values, or the unknown figure when the balances are not known.
    rec.cardTexts = {shown.known ? br::miniCardAmount(shown.shielded, decimals) : br::kUnknownFigure,
                     shown.known ? br::miniCardAmount(shown.transparent, decimals) : br::kUnknownFigure};

    const ImVec2 market = cardMin(2);
    const float right = market.x + cardW - pad;
    // The price text is drawn even when the price is not positive. Only the change and the
    // sparkline wait for a positive price.
    const std::string price = br::framePriceText(w.market.usd);
    dl->AddText(f.caption, cap, ImVec2(market.x + pad, textTop), cs.onSurfaceMedium, price.c_str());
    if (w.market.usd > 0.0) {
        const std::string change = br::frameChangeText(w.market.change24h);
        const float changeLeft = right - frameTextWidth(f.caption, cap, change.c_str());
        dl->AddText(f.caption, cap, ImVec2(changeLeft, textTop), changeColor(w.market.change24h), change.c_str());
        const float gap = balanceSize(kTwoRow, "sparkline-gap", 6.0f) * s;
        const float inset = balanceSize(kTwoRow, "sparkline-pad", 4.0f) * s;
        // The sparkline takes the space between the end of the price text and the start of the
        // change text, with a gap on each side.
        const float sparkLeft = market.x + pad + frameTextWidth(f.caption, cap, price.c_str()) + gap;
        const float sparkRight = changeLeft - gap;
        // The sparkline is skipped when that space is empty or negative, or when the history has
        // fewer than two points.
        if (sparkRight > sparkLeft && w.market.priceHistory.size() >= 2) {
            drawPriceSparkline(app, dl, ImVec2(sparkLeft, p.y + inset), ImVec2(sparkRight, p.y + M - inset), 200);
            rec.sparkline = true;
        }
    }
    // The cards were drawn by hand, so this Dummy reserves their height M for the ImGui layout
    // before the gap and the tail.
    ImGui::Dummy(ImVec2(f.avail.x, M));
    ImGui::Dummy(ImVec2(0.0f, f.gap));

    renderLayoutTail(app, f, kTwoRow);
}

}  // namespace quorvex::ui
