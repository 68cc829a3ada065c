/*
 * Provides the shared scaffolding for the card-based balance layouts. beginLayoutFrame must run
 * first in each layout's frame: it advances the eased balances, snapshots the available region,
 * scale, spacing tokens, draw list and fonts into a LayoutFrame, and resets the process-wide
 * FrameLayoutRecord to the layout's id. The other helpers take that LayoutFrame by const reference
 * to place the top margin, hero block, glass cards, share bars, sync strips, sparkline and the
 * address and transaction tail. Several of them also write what they drew, such as the amount's
 * right edge, the ticker's left edge and the list height, into the record so it can be read after
 * the frame.
 */
#include "ui/pages/balance/layout_frame.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance/balance_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"

namespace quorvex::ui {

namespace {
// The balance tab's own schema section, read when a key belongs to the whole tab rather than to
// the layout's section.
constexpr const char* kBalance = "tabs.balance";
}  // namespace

// A function-local static gives one record for the whole process, built on first call; each
// beginLayoutFrame overwrites it.
FrameLayoutRecord& frameLayoutRecord() {
    static FrameLayoutRecord record;
    return record;
}

float frameTextWidth(ImFont* font, float size, const char* text) {
    // A null font gives width 0 instead of a dereference; a wrap width of 0 disables wrapping, so
    // this is the width of the whole text on one line.
    return font ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x : 0.0f;
}

LayoutFrame beginLayoutFrame(App* app, const char* layoutId) {
    // Runs before anything is measured or drawn, so every later helper in this frame sees the
    // balances after this frame's easing step.
    RenderAnimatedBalance(app);
    LayoutFrame f;
    // Captured once, so later helpers size against the region as it was at the start of the
    // layout, even after the cursor has moved.
    f.avail = ImGui::GetContentRegionAvail();
    f.sc = balanceScale(f.avail);
    f.xs = LayoutTokens::spacingXs;
    f.sm = LayoutTokens::spacingSm;
    f.md = LayoutTokens::spacingMd;
    f.lg = LayoutTokens::spacingLg;
    f.xl = LayoutTokens::spacingXl;
    f.rounding = Layout::glassRounding();
    f.gap = Layout::cardGap();
    f.dl = ImGui::GetWindowDrawList();
    const Typography& typo = Typography::instance();
    f.h2 = typo.getFont(TypeStyle::H2);
    f.subtitle1 = typo.getFont(TypeStyle::Subtitle1);
    f.caption = typo.getFont(TypeStyle::Caption);
    f.overline = typo.getFont(TypeStyle::Overline);
    f.h2Size = fontSize(f.h2);
    f.subtitle1Size = fontSize(f.subtitle1);
    f.captionSize = fontSize(f.caption);
    f.overlineSize = fontSize(f.overline);
    FrameLayoutRecord& rec = frameLayoutRecord();
    // Reset to defaults first so fields this layout never sets do not carry values over from
    // another layout or an earlier frame.
    rec = FrameLayoutRecord{};
    // A null id is stored as an empty string, because building a std::string from a null pointer
    // is undefined.
    rec.layout = layoutId ? layoutId : "";
    return f;
}

void frameTopMargin(const LayoutFrame& f, const char* section, TopMarginFallback fallback) {
    const float margin = UISchema::instance().get(section, "top-margin").size;
    // A negative size counts as unset; a margin of exactly 0 counts as set, adds a zero-height
    // spacer and skips the fallback. The schema margin is used as is, while the fallbacks below
    // are multiplied by the vertical scale.
    if (margin >= 0.0f) {
        ImGui::Dummy(ImVec2(0.0f, margin));
        return;
    }
    switch (fallback) {
        case TopMarginFallback::None: break;
        case TopMarginFallback::HeroPadRatio:
            // HeroPadRatio reads the layout's own section and CompactHeroPad reads the tab
            // section; both default to 8, so with sc.v 1.5 the spacer is 12 px high.
            ImGui::Dummy(ImVec2(0.0f, balanceSize(section, "hero-pad-ratio", 8.0f) * f.sc.v));
            break;
        case TopMarginFallback::CompactHeroPad:
            ImGui::Dummy(ImVec2(0.0f, balanceSize(kBalance, "compact-hero-pad", 8.0f) * f.sc.v));
            break;
    }
}

void frameHero(App* app, const LayoutFrame& f) {
    const Typography& typo = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    typo.textColored(TypeStyle::Overline, cs.onSurfaceMedium, util::tr("total_balance_label"));
    ImGui::Dummy(ImVec2(0.0f, 2.0f * f.sc.s));

    const std::string shownTotal = shownBalance("%.8f", DisplayedBalances().total);
    const char* amount = shownTotal.c_str();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // The amount is drawn straight onto the draw list, so the Dummy of the same size after it is
    // what actually moves the cursor past it.
    DrawTextWithShadow(f.dl, f.h2, f.h2Size, top, cs.onSurface, amount, 1.0f, 1.0f);
    // The 10000 wrap width keeps any realistic amount on one line; the size falls back to zero
    // when the H2 font is missing.
    const ImVec2 size = f.h2 ? f.h2->CalcTextSizeA(f.h2Size, FLT_MAX, 10000.0f, amount) : ImVec2(0.0f, 0.0f);
    ImGui::Dummy(size);
    ImGui::SameLine();
    const float tickerX = ImGui::GetCursorScreenPos().x;
    // The ticker's top is the amount's bottom minus the caption size, which lines up both bottoms:
    // an amount 40 px high at y 100 with a 12 px caption puts the ticker at y 128.
    f.dl->AddText(f.caption, f.captionSize, ImVec2(tickerX, top.y + size.y - f.captionSize), cs.onSurfaceMedium,
                  "QRVX");
    // The two edges let a reader of the record check that the ticker begins after the amount ends.
    frameLayoutRecord().amountRight = top.x + size.x;
    frameLayoutRecord().tickerLeft = tickerX;
    // Reserves the ticker's width on the same line, so the dollar caption starts below the whole
    // total line.
    ImGui::Dummy(ImVec2(frameTextWidth(f.caption, f.captionSize, "QRVX"), f.captionSize));

    // The dollar caption uses the wallet's raw total, while the large figure above shows the eased
    // display value.
    const std::string usd = balance_rules::formatUsdCaption(app->walletState.totalBalance, app->walletState.market.usd);
    typo.textColored(TypeStyle::Caption, cs.onSurfaceDisabled, usd);
    RenderSyncBar(app, f.dl, f.sc.v);
    ImGui::Dummy(ImVec2(0.0f, f.gap));
}

GlassPanelSpec frameGlassSpec(const LayoutFrame& f) {
    GlassPanelSpec spec;
    spec.rounding = f.rounding;
    // Fill and border alphas are fixed here; only the rounding comes from the frame.
    spec.fillAlpha = 18;
    spec.borderAlpha = 30;
    spec.borderWidth = 1.0f;
    return spec;
}

void drawFrameCard(const LayoutFrame& f, const ImVec2& min, const ImVec2& max) {
    DrawGlassPanel(f.dl, min, max, frameGlassSpec(f));
}

// Collects the section's values into CardHeightKeys and leaves the decision to
// balance_rules::frameCardHeight. The fixed height is read raw, so it can be negative when unset;
// the minimum and ratio go through balanceSize with their fallbacks.
float frameCardHeightFor(const LayoutFrame& f, const char* section, float budget, const CardKeys& keys, int rows) {
    balance_rules::CardHeightKeys k;
    k.budget = budget;
    k.fixed = UISchema::instance().get(section, keys.fixed).size;
    k.minimum = balanceSize(section, keys.minimum, keys.minimumFallback);
    k.ratio = balanceSize(section, keys.ratio, keys.ratioFallback);
    k.availHeight = f.avail.y;
    k.s = f.sc.s;
    k.rows = rows;
    return balance_rules::frameCardHeight(k);
}

float frameCardPadding(const LayoutFrame& f, const char* section) {
    // Without a card-padding key the padding is lg times density, e.g. 12 × 1.25 = 15.
    return balanceSize(section, "card-padding", f.lg * f.sc.d);
}

void fillRingBand(ImDrawList* dl, const ImVec2& centre, float outer, float inner, float a0, float a1, ImU32 color) {
    constexpr int kSegments = 64;
    // Draws nothing when the band has no thickness (outer not above inner, which also catches NaN)
    // or no sweep. A stroke at the mid radius, as thick as the band, covers exactly inner to
    // outer: outer 60 and inner 40 give radius 50 and thickness 20.
    if (!(outer > inner) || a1 == a0) return;
    dl->PathArcTo(centre, 0.5f * (outer + inner), a0, a1, kSegments);
    dl->PathStroke(color, ImDrawFlags_None, outer - inner);
}

void drawShareBar(ImDrawList* dl, const ImVec2& min, float width, float height, double share, ImU32 accent) {
    const float r = height * 0.5f;
    // The track spans the full width with rounding of half the height, which gives it a pill
    // shape.
    dl->AddRectFilled(min, ImVec2(min.x + width, min.y + height), contrastOverlayColor(15), r);
    // A share outside 0..1 (eased values passing each other) stays in the track.
    const float fill = width * static_cast<float>(std::clamp(share, 0.0, 1.0));
    // A share of 0 draws no fill; width 200 and share 0.35 fill 70 px.
    if (fill > 0.0f) dl->AddRectFilled(min, ImVec2(min.x + fill, min.y + height), withAlpha(accent, 180), r);
}

void drawCardSyncStrip(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding, double progress) {
    float h = UISchema::instance().get(kBalance, "sync-bar").height;
    // A negative schema height means the key is unset, and the strip is then 3 px.
    if (h < 0.0f) h = 3.0f;
    const ImVec2 bandMin(min.x, max.y - h);
    // The whole rounded card rectangle is drawn, but only its bottom h pixels pass this clip, so
    // the strip follows the card's rounded corners.
    dl->PushClipRect(bandMin, max, true);
    dl->AddRectFilled(min, max, contrastOverlayColor(15), rounding);
    const float frac = static_cast<float>(std::clamp(progress, 0.0, 1.0));
    // The second clip is narrowed to the progress fraction: a 300 px card at progress 0.4 shows
    // the first 120 px in the warning colour.
    dl->PushClipRect(bandMin, ImVec2(min.x + (max.x - min.x) * frac, max.y), true);
    dl->AddRectFilled(min, max, withAlpha(GetColorScheme().warning, 200), rounding);
    dl->PopClipRect();
    // Clip rects are popped in reverse order of their pushes.
    dl->PopClipRect();
}

ImU32 changeColor(double change24h) {
    const ColorScheme& cs = GetColorScheme();
    // A change of exactly 0 counts as success.
    return change24h >= 0.0 ? cs.success : cs.error;
}

void drawPriceSparkline(App* app, ImDrawList* dl, const ImVec2& min, const ImVec2& max, int alpha) {
    const auto& history = app->walletState.market.priceHistory;
    // A line needs at least two points, so shorter histories draw nothing.
    if (history.size() < 2) return;
    DrawSparkline(dl, min, max, history, withAlpha(changeColor(app->walletState.market.change24h), alpha), 1.5f);
}

void renderLayoutTail(App* app, const LayoutFrame& f, const char* section) {
    const float d = f.sc.d;
    // The reserve for recent transactions is a fraction of the starting height: 800 px × 0.18 =
    // 144 px.
    const float reserve = balanceSize(kBalance, "recent-tx-reserve-ratio", 0.18f) * f.avail.y;
    const float table = UISchema::instance().get(section, "address-table-height").size;
    // A schema table height is scaled by s. Otherwise the list fills the live remaining height,
    // less the reserve, the xl and md gaps times density, and one H6 line.
    const float listH = table >= 0.0f ? table * f.sc.s
                                      : ImGui::GetContentRegionAvail().y - reserve - f.xl * d -
                                            fontSize(Typography::instance().getFont(TypeStyle::H6)) - f.md * d;
    // The chosen height is recorded before both parts are drawn.
    frameLayoutRecord().listHeight = listH;
    RenderSharedAddressList(app, listH, f.avail.x, f.rounding, f.sc.h, f.sc.v, reserve);
    RenderSharedRecentTransactions(app, reserve, f.avail.x, f.sc.h, f.sc.v);
}

}  // namespace quorvex::ui
