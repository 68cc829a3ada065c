// The default home page: four glass cards (total, shielded, transparent,
// market), then the address list and the recent transactions.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/app.h"
#include "util/utf8_text.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance/balance_widgets.h"
#include "ui/pages/balance/layout_frame.h"
#include "ui/pages/mining/mining_texts.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

namespace br = balance_rules;
// Schema sections: this page's own keys, and the keys shared by the balance tabs.
constexpr const char* kClassic = "tabs.balance.classic";
constexpr const char* kBalance = "tabs.balance";

// The three fonts a card draws with, each with its size read once per frame.
struct Fonts {
    ImFont* overline;
    ImFont* subtitle;
    ImFont* caption;
    float overlineSize;
    float subtitleSize;
    float captionSize;
};

// A missing font measures as zero width rather than failing.
float textWidth(ImFont* font, float size, const char* text) {
    return font ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x : 0.0f;
}

// Everything one card needs to lay out its three lines.
struct Card {
    ImVec2 min;
    ImVec2 max;
    float textX;
    float labelY;
    float valueY;
    float captionY;
};

// Clips to a strip accentW wide and fills the whole card's rounded shape inside it. The result is
// a left bar that follows the card's rounded left corners.
void drawAccent(ImDrawList* dl, const Card& c, ImU32 color, float rounding, float accentW) {
    dl->PushClipRect(c.min, ImVec2(c.min.x + accentW, c.max.y), true);
    dl->AddRectFilled(c.min, c.max, color, rounding, ImDrawFlags_RoundCornersLeft);
    dl->PopClipRect();
}

// Value in Subtitle1 with a ticker after it, bottom-aligned. Returns the
// width of both.
float drawValue(ImDrawList* dl, const Fonts& f, const Card& c, const char* value, ImU32 color, const char* ticker,
                float tickerGap) {
    dl->AddText(f.subtitle, f.subtitleSize, ImVec2(c.textX, c.valueY), color, value);
    const float vw = textWidth(f.subtitle, f.subtitleSize, value);
    // The ticker's top is offset by subtitleSize − captionSize, so its bottom lines up with the
    // value's bottom.
    dl->AddText(f.caption, f.captionSize,
                ImVec2(c.textX + vw + tickerGap, c.valueY + f.subtitleSize - f.captionSize),
                GetColorScheme().onSurfaceMedium, ticker);
    // The market card uses this width to place its sparkline right of the text.
    return vw + tickerGap + textWidth(f.caption, f.captionSize, ticker);
}

// The hover outline; true when the card was clicked.
bool hoverCard(ImDrawList* dl, const Card& c, float rounding, float s, bool clickable) {
    // A card covered by another window or popup gets neither the outline nor the click.
    if (!IsMouseHoveringRectUnblocked(c.min, c.max)) return false;
    // The schema alpha is clamped to 0–255 before use, so an out-of-range value can't wrap the
    // colour.
    const int alpha = static_cast<int>(balanceSize(kBalance, "hover-glow-alpha", 40.0f));
    const float thickness = balanceSize(kBalance, "hover-glow-thickness", 1.5f) * s;
    dl->AddRect(c.min, c.max, IM_COL32(255, 255, 255, std::clamp(alpha, 0, 255)), rounding, 0, thickness);
    // Non-clickable cards, such as the total card, still get the outline but keep the default
    // cursor and never report a click.
    if (!clickable) return false;
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

// Draws one extra line under the card's caption. Which line is shown is decided by balance_rules
// from the sync, mining, connection and refresh facts and the current time.
void drawStatusLine(App* app, ImDrawList* dl, const Fonts& f, const Card& c, float s, float rounding) {
    const WalletState& w = app->walletState;
    const ColorScheme& cs = GetColorScheme();
    // The status line sits 2 x s below the caption line.
    const float top = c.captionY + f.captionSize + 2.0f * s;
    br::StatusFacts facts;
    facts.syncing = w.syncing;
    facts.headers = w.headers;
    facts.generating = w.generate;
    facts.connected = w.connected;
    facts.lastCoreRefresh = w.lastCoreRefresh;
    facts.now = static_cast<std::int64_t>(std::time(nullptr));
    char buf[64];
    // None draws nothing; Syncing shows the percentage and a progress strip along the card.
    switch (br::classicStatusLine(facts)) {
        case br::StatusLine::None: break;
        case br::StatusLine::Syncing: {
            std::snprintf(buf, sizeof buf, util::tr("balance_syncing_pct"), w.verificationProgress * 100.0);
            dl->AddText(f.caption, f.captionSize, ImVec2(c.textX, top), cs.warning, buf);
            drawCardSyncStrip(dl, c.min, c.max, rounding, w.verificationProgress);
            break;
        }
        case br::StatusLine::Mining: {
            UISchema& schema = UISchema::instance();
            const float base = schema.get("animations", "pulse-base-normal").size;
            const float amp = schema.get("animations", "pulse-amp-normal").size;
            const float speed = schema.get("animations", "pulse-speed-normal").size;
            // The dot's opacity is base + amp x sin(speed x time) from the animation schema, so it
            // pulses around base.
            const float pulse = base + amp * std::sin(speed * static_cast<float>(ImGui::GetTime()));
            const float radius = balanceSize(kClassic, "mining-dot-radius", 3.0f);
            dl->AddCircleFilled(ImVec2(c.textX + 4.0f * s, top + f.captionSize * 0.5f), radius,
                                withAlpha(cs.success, static_cast<int>(pulse * 255.0f)));
            // The translated format gets two leading spaces, which leave room for the dot; the
            // result is then used as the format for the hashrate text.
            char fmt[64];
            std::snprintf(fmt, sizeof fmt, "  %s", util::tr("balance_mining_rate"));
            std::snprintf(buf, sizeof buf, fmt, formatHashrate(w.localHashrate).c_str());
            dl->AddText(f.caption, f.captionSize, ImVec2(c.textX + 12.0f * s, top), withAlpha(cs.success, 200), buf);
            break;
        }
        case br::StatusLine::Stale:
        case br::StatusLine::StaleOld: {
            // Both stale states share one pill; only the older state switches it from the warning
            // to the error colour.
            const bool old = br::classicStatusLine(facts) == br::StatusLine::StaleOld;
            const ImU32 color = old ? cs.error : cs.warning;
            std::snprintf(buf, sizeof buf, "%s %s", util::tr("data_stale_prefix"),
                          util::formatTimeAgoShort(static_cast<std::time_t>(w.lastCoreRefresh)).c_str());
            const float tw = textWidth(f.caption, f.captionSize, buf);
            const ImVec2 pmin(c.textX, top);
            const ImVec2 pmax(c.textX + tw + 8.0f * s, top + f.captionSize + 4.0f * s);
            // A radius of half the pill's height gives fully rounded ends.
            const float r = (pmax.y - pmin.y) * 0.5f;
            dl->AddRectFilled(pmin, pmax, withAlpha(color, 38), r);
            dl->AddRect(pmin, pmax, withAlpha(color, 90), r, 0, s);
            dl->AddText(f.caption, f.captionSize, ImVec2(c.textX + 4.0f * s, top + 2.0f * s), color, buf);
            if (IsMouseHoveringRectUnblocked(pmin, pmax)) Tooltip("%s", util::tr("data_stale_tooltip"));
            break;
        }
    }
}

// The last frame's card columns, rectangles, values and View all button, read back through
// lastClassicLayout.
ClassicLayoutRecord g_lastLayout;

}  // namespace

const ClassicLayoutRecord& lastClassicLayout() { return g_lastLayout; }

// The View all button is drawn outside this file and reports its rectangle here.
void recordViewAllButton(const ImVec2& min, const ImVec2& max) {
    g_lastLayout.viewAllMin = min;
    g_lastLayout.viewAllMax = max;
}

// Draws the four cards with the draw list, reserves their space with a Dummy, then hands the
// remaining height to the address list and recent transactions. The card balances come from
// DisplayedBalances, which is read after RenderAnimatedBalance has run this frame.
void RenderBalanceClassic(App* app) {
    if (!app) return;
    RenderAnimatedBalance(app);
    const DisplayedBalanceValues& shown = DisplayedBalances();
    const WalletState& w = app->walletState;
    const ColorScheme& cs = GetColorScheme();
    UISchema& schema = UISchema::instance();
    const Typography& typo = Typography::instance();

    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const BalanceScale sc = balanceScale(avail);
    const float s = sc.s;
    const float d = sc.d;
    const br::SizeClass size =
        br::sizeClass(avail.x, avail.y, s, LayoutTokens::compactWidth, LayoutTokens::compactHeight,
                      LayoutTokens::expandedWidth, LayoutTokens::expandedHeight);

    // Top margin.
    const float topMargin = schema.get(kClassic, "top-margin").size;
    // A positive top-margin is used as-is. A negative one falls back to hero-pad-top scaled by
    // sc.v, and zero adds no margin.
    if (topMargin > 0.0f) {
        ImGui::Dummy(ImVec2(0.0f, topMargin));
    } else if (topMargin < 0.0f) {
        const float pad = balanceSize(kBalance, "hero-pad-top", 12.0f) * sc.v;
        if (pad > 0.0f) ImGui::Dummy(ImVec2(0.0f, pad));
    }

    br::ColumnFacts cf;
    cf.size = size;
    cf.availWidth = ImGui::GetContentRegionAvail().x;
    cf.s = s;
    cf.numCols = static_cast<int>(balanceSize(kClassic, "card-num-cols", 4.0f));
    cf.compactCols = static_cast<int>(balanceSize(kClassic, "card-compact-cols", 2.0f));
    cf.narrowCols = static_cast<int>(balanceSize(kClassic, "card-narrow-cols", 1.0f));
    cf.narrowWidth = balanceSize(kClassic, "card-narrow-width", 400.0f);
    // The column count depends on the size class and widths; the schema counts fall back to 4, 2
    // and 1.
    const int cols = br::classicColumns(cf);
    const float gap = Layout::cardGap();
    const float rounding = Layout::glassRounding();
    // The width left after the gaps is split evenly. For example, 1000 px, 4 columns and a 16 px
    // gap give (1000 − 48) / 4 = 238 px per card.
    const float cardW = (cf.availWidth - static_cast<float>(cols - 1) * gap) / static_cast<float>(cols);

    Fonts f{typo.getFont(TypeStyle::Overline), typo.getFont(TypeStyle::Subtitle1), typo.getFont(TypeStyle::Caption),
            0, 0, 0};
    f.overlineSize = fontSize(f.overline);
    f.subtitleSize = fontSize(f.subtitle);
    f.captionSize = fontSize(f.caption);
    // The padding defaults to the large spacing token scaled by density when the schema doesn't
    // set it.
    const float padding = balanceSize(kClassic, "card-padding", LayoutTokens::spacingLg * d);

    br::CardHeightFacts hf;
    hf.overline = f.overlineSize;
    hf.subtitle1 = f.subtitleSize;
    hf.caption = f.captionSize;
    hf.padding = padding;
    hf.s = s;
    hf.overlineValueGap = balanceSize(kBalance, "overline-value-gap", 6.0f);
    hf.cardHeight = schema.get(kClassic, "card-height").size;
    hf.cardMinHeight = balanceSize(kClassic, "card-min-height", 70.0f);
    hf.lg = LayoutTokens::spacingLg;
    hf.md = LayoutTokens::spacingMd;
    hf.density = d;
    hf.v = sc.v;
    // One height for all four cards, derived from the three font sizes, the padding, the gaps and
    // the schema's height and minimum.
    const float cardH = br::classicCardHeight(hf);

    const float valueGap = hf.overlineValueGap * s;
    const float captionGap = balanceSize(kBalance, "value-caption-gap", 4.0f) * s;
    const float accentW = balanceSize(kBalance, "accent-width", 4.0f) * s;
    const float tickerGap = balanceSize(kClassic, "ticker-gap", 4.0f) * s;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    GlassPanelSpec glass;
    glass.rounding = rounding;

    // Places card k row by row and draws its glass panel, then records its rectangle. With 2
    // columns, k = 3 lands in column 1, row 1.
    const auto cardAt = [&](int k) {
        Card c{};
        // k runs 0 to 3, filling each row left to right.
        const int col = k % cols;
        const int row = k / cols;
        c.min = ImVec2(origin.x + static_cast<float>(col) * (cardW + gap), origin.y + static_cast<float>(row) * (cardH + gap));
        c.max = ImVec2(c.min.x + cardW, c.min.y + cardH);
        c.textX = c.min.x + padding;
        c.labelY = c.min.y + padding;
        c.valueY = c.labelY + f.overlineSize + valueGap;
        c.captionY = c.valueY + f.subtitleSize + captionGap;
        DrawGlassPanel(dl, c.min, c.max, glass);
        g_lastLayout.cardMin[k] = c.min;
        g_lastLayout.cardMax[k] = c.max;
        return c;
    };
    // Recorded each frame so the layout readers see the current column count and card height.
    g_lastLayout.columns = cols;
    g_lastLayout.cardHeight = cardH;
    char buf[64];

    // Card 0: total.
    {
        const Card c = cardAt(0);
        drawAccent(dl, c, schema.resolveColor("var(--accent-total)", cs.onSurface), rounding, accentW);
        // The coin logo is drawn only once its texture exists. It is a square as tall as the label
        // and value lines plus 4 x s, in the card's top-right corner.
        if (app->coinIconTexture != ImTextureID_Invalid) {
            const float side = f.overlineSize + f.subtitleSize + 4.0f * s;
            const int alpha = static_cast<int>(balanceSize(kClassic, "logo-opacity", 180.0f));
            dl->AddImage(ImTextureRef(app->coinIconTexture), ImVec2(c.max.x - padding - side, c.min.y + padding),
                         ImVec2(c.max.x - padding, c.min.y + padding + side), ImVec2(0, 0), ImVec2(1, 1),
                         IM_COL32(255, 255, 255, std::clamp(alpha, 0, 255)));
        }
        dl->AddText(f.overline, f.overlineSize, ImVec2(c.textX, c.labelY), cs.onSurfaceMedium,
                    util::upperCaseText(util::tr("total_balance_label")).c_str());
        std::snprintf(buf, sizeof buf, "%s", shownBalance("%.8f", shown.total).c_str());
        g_lastLayout.cardValue[0] = buf;
        drawValue(dl, f, c, buf, cs.onSurface, "QRVX", tickerGap);
        // The USD line uses the wallet's raw total balance, not the animated figure shown above
        // it.
        const std::string usd = br::formatUsdCaption(w.totalBalance, w.market.usd);
        dl->AddText(f.caption, f.captionSize, ImVec2(c.textX, c.captionY), cs.onSurfaceDisabled, usd.c_str());
        drawStatusLine(app, dl, f, c, s, rounding);
        hoverCard(dl, c, rounding, s, false);
    }
    // Card 1: shielded.
    {
        const Card c = cardAt(1);
        drawAccent(dl, c, withAlpha(schema.resolveColor("var(--accent-shielded)", cs.success), 200), rounding, accentW);
        dl->AddText(f.overline, f.overlineSize, ImVec2(c.textX, c.labelY), cs.onSurfaceMedium, util::tr("shielded"));
        std::snprintf(buf, sizeof buf, "%s", shownBalance("%.8f", shown.shielded).c_str());
        g_lastLayout.cardValue[1] = buf;
        drawValue(dl, f, c, buf, cs.success, "QRVX", tickerGap);
        // No share of a total the node's figures did not give.
        if (shown.known) {
            // The shielded share is the shielded balance against the total, followed by the
            // shielded address count.
            std::snprintf(buf, sizeof buf, util::tr("baltab_pct_of_total_zaddr"),
                          br::shieldedShare(shown.shielded, shown.total), static_cast<int>(w.zAddresses.size()));
        } else {
            std::snprintf(buf, sizeof buf, util::tr("baltab_zaddr_count"), static_cast<int>(w.zAddresses.size()));
        }
        dl->AddText(f.caption, f.captionSize, ImVec2(c.textX, c.captionY), withAlpha(cs.success, 160), buf);
        // The badge appears only for a positive unconfirmed balance, in the top-right corner,
        // sized from its caption text plus padding b.
        if (w.unconfirmedBalance > 0.0) {
            const std::string text = br::unconfirmedBadgeText(w.unconfirmedBalance);
            const char* badge = text.c_str();
            const float b = balanceSize(kClassic, "unconfirmed-badge-padding", 4.0f) * s;
            const ImVec2 ts = f.caption ? f.caption->CalcTextSizeA(f.captionSize, FLT_MAX, 0.0f, badge) : ImVec2();
            // The badge's left edge leaves 3b beside the text, while its right edge is b inside
            // the card.
            const ImVec2 bmin(c.max.x - ts.x - 3.0f * b, c.min.y + padding);
            const ImVec2 bmax(c.max.x - b, c.min.y + padding + ts.y + b);
            dl->AddRectFilled(bmin, bmax, withAlpha(cs.warning, 40),
                              balanceSize(kClassic, "unconfirmed-badge-rounding", 4.0f) * s);
            dl->AddText(f.caption, f.captionSize, ImVec2(bmin.x + b, bmin.y + b * 0.5f), cs.warning, badge);
        }
        // A click on either balance card opens the Receive page.
        if (hoverCard(dl, c, rounding, s, true)) app->setCurrentPage(NavPage::Receive);
    }
    // Card 2: transparent.
    {
        const Card c = cardAt(2);
        drawAccent(dl, c, withAlpha(schema.resolveColor("var(--accent-transparent)", cs.warning), 200), rounding,
                   accentW);
        dl->AddText(f.overline, f.overlineSize, ImVec2(c.textX, c.labelY), cs.onSurfaceMedium,
                    util::tr("transparent"));
        std::snprintf(buf, sizeof buf, "%s", shownBalance("%.8f", shown.transparent).c_str());
        g_lastLayout.cardValue[2] = buf;
        drawValue(dl, f, c, buf, cs.warning, "QRVX", tickerGap);
        // One transparent address picks the singular text; zero or several pick the plural.
        const char* countKey = w.tAddresses.size() == 1 ? "baltab_t_addresses_count_one" : "baltab_t_addresses_count";
        std::snprintf(buf, sizeof buf, util::tr(countKey), static_cast<int>(w.tAddresses.size()));
        dl->AddText(f.caption, f.captionSize, ImVec2(c.textX, c.captionY), cs.onSurfaceDisabled, buf);
        if (hoverCard(dl, c, rounding, s, true)) app->setCurrentPage(NavPage::Receive);
    }
    // Card 3: market.
    {
        const Card c = cardAt(3);
        drawAccent(dl, c, schema.resolveColor("var(--accent-action)", cs.primary), rounding, accentW);
        const double price = w.market.usd;
        const double change = w.market.change24h;
        const std::string priceText = br::formatMarketPrice(price);
        const std::string label = util::upperCaseText(util::tr("market"));
        dl->AddText(f.overline, f.overlineSize, ImVec2(c.textX, c.labelY), cs.onSurfaceMedium, label.c_str());
        const float valueW = drawValue(dl, f, c, priceText.c_str(), cs.onSurface, "USD", tickerGap);
        // A zero change counts as a rise and gets the success colour.
        const ImU32 trend = change >= 0.0 ? cs.success : cs.error;
        // The 24 h change line is shown only when a price above zero is known.
        if (price > 0.0) {
            std::snprintf(buf, sizeof buf, util::tr("baltab_pct_change_24h"), br::changeSign(change), std::fabs(change));
            dl->AddText(f.caption, f.captionSize, ImVec2(c.textX, c.captionY), trend, buf);
        }
        // A sparkline needs at least two price points.
        if (w.market.priceHistory.size() >= 2) {
            // Starts after the wider of the label and the value, plus the sparkline gap. It is
            // drawn only when that start is still left of the right padding.
            const float left = c.textX + std::max(textWidth(f.overline, f.overlineSize, label.c_str()), valueW) +
                               balanceSize(kClassic, "sparkline-gap", 12.0f) * s;
            if (left < c.max.x - padding) {
                DrawSparkline(dl, ImVec2(left, c.min.y + padding), ImVec2(c.max.x - padding, c.max.y - padding),
                              w.market.priceHistory, withAlpha(trend, 200), 1.5f);
            }
        }
        // A click on the market card opens the Market page.
        if (hoverCard(dl, c, rounding, s, true)) app->setCurrentPage(NavPage::Market);
    }

    // Below the cards: the address list, then the recent transactions.
    const int rows = (cols + 3) / cols;
    // The cards were drawn with the draw list, so this Dummy claims their space. The row count is
    // the ceiling of 4 cards over cols: 4 columns give 1 row, 2 or 3 give 2, and 1 gives 4.
    ImGui::Dummy(ImVec2(cf.availWidth, static_cast<float>(rows) * cardH + static_cast<float>(rows - 1) * gap));
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingMd * d));
    // The recent transactions keep this share of the page's height, 18% by default.
    const float reserve = balanceSize(kBalance, "recent-tx-reserve-ratio", 0.18f) * avail.y;
    const float tableSetting = schema.get(kClassic, "address-table-height").size;
    // A setting of zero or more fixes the list's height, scaled by s. A negative setting fills
    // what is left after the reserve, the extra-large and medium spacing and one H6 line.
    const float listH = tableSetting >= 0.0f
                            ? tableSetting * s
                            : ImGui::GetContentRegionAvail().y - reserve - LayoutTokens::spacingXl * d -
                                  fontSize(typo.getFont(TypeStyle::H6)) - LayoutTokens::spacingMd * d;
    RenderSharedAddressList(app, listH, avail.x, rounding, sc.h, sc.v, reserve);
    RenderSharedRecentTransactions(app, reserve, avail.x, sc.h, sc.v);
}

}  // namespace quorvex::ui
