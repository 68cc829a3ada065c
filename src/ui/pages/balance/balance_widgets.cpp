/*
 * Shared drawing helpers for the home layouts. RenderAnimatedBalance moves one static set of
 * displayed balances a step toward the wallet's figures each frame. The total line, the vertical
 * layouts' entries and shownBalance read that set, so they draw eased figures rather than the
 * wallet's own. RenderAmountWithUsd builds its line from Dummy and SameLine steps and records
 * where the amount ends and the ticker starts in the shared layout record. The remaining helpers
 * read schema sizes and scales and pick colours and glyphs by transaction type.
 */
#include "ui/pages/balance/balance_widgets.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/layout_frame.h"
#include "ui/pages/history/tx_page_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace br = balance_rules;

// Between an amount and its ticker, times the scale (the classic cards' own
// ticker-gap).
constexpr float kAmountTickerGap = 4.0f;

DisplayedBalanceValues& DisplayedBalances() {
    // A function-local static: one instance, created on the first call and kept for the rest of
    // the program.
    static DisplayedBalanceValues values;
    return values;
}

float balanceSize(const char* section, const char* key, float fallback) {
    const float v = UISchema::instance().get(section, key).size;
    // An absent key reads as a negative size and gives the fallback. A size of 0 is kept.
    return v >= 0.0f ? v : fallback;
}

// A null font falls back to the current ImGui font size.
float fontSize(ImFont* font) { return font ? font->LegacySize : ImGui::GetFontSize(); }

ImU32 withAlpha(ImU32 color, int alpha) {
    // Only the alpha byte is replaced, after clamping, so an alpha of 300 gives full opacity and
    // −5 gives none.
    return (color & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << IM_COL32_A_SHIFT);
}

BalanceScale balanceScale(const ImVec2& avail) {
    BalanceScale sc;
    sc.s = Layout::currentEffectiveScale();
    // A scale of 0 or less counts as 1, so sizes never collapse to zero or flip sign.
    if (sc.s <= 0.0f) sc.s = 1.0f;
    sc.d = Layout::densityScale();
    sc.h = Layout::hScale(avail.x);
    sc.v = Layout::vScale(avail.y);
    return sc;
}

void RenderAnimatedBalance(App* app) {
    if (!app) return;
    const double speed = UISchema::instance().get("tabs.balance", "balance-lerp-speed").size;
    const bool reduce = app->motionReduced();
    const double k = br::easeFactor(speed, ImGui::GetIO().DeltaTime, reduce);
    DisplayedBalanceValues& d = DisplayedBalances();
    const WalletState& w = app->walletState;
    d.total = br::easeToward(d.total, w.totalBalance, k);
    d.shielded = br::easeToward(d.shielded, w.shieldedBalance, k);
    d.transparent = br::easeToward(d.transparent, w.transparentBalance, k);
    d.unconfirmed = br::easeToward(d.unconfirmed, w.unconfirmedBalance, k);
    // known follows the refusal flag at once, without easing: the figures switch to "—" in the
    // same frame while the numbers behind them keep easing.
    d.known = !w.balanceFiguresRefused;
}

std::string shownBalance(const char* format, double value) {
    return br::balanceFigureText(format, value, DisplayedBalances().known);
}

// width, hScale and vScale are ignored. A negative size takes the Subtitle1 sizes. Otherwise the
// value and line height equal size, and the ticker is 0.6 × size; for example, 30 gives 18.
void RenderAmountWithUsd(App* app, ImDrawList* drawList, float /*width*/, float /*hScale*/, float /*vScale*/,
                         float size) {
    if (!app || !drawList) return;
    const Typography& type = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    ImFont* sub = type.getFont(TypeStyle::Subtitle1);
    ImFont* cap = type.getFont(TypeStyle::Caption);
    const float valueSize = size >= 0.0f ? size : fontSize(sub);
    const float lineH = size >= 0.0f ? size : 4.0f * s + fontSize(sub);
    const float tickerSize = size >= 0.0f ? 0.6f * size : fontSize(cap);

    // The coin icon is a square as tall as the line. The Dummy reserves it plus a small spacing,
    // and SameLine(0, 0) keeps the amount on the same line.
    if (app->coinIconTexture != ImTextureID_Invalid) {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        drawList->AddImage(ImTextureRef(app->coinIconTexture), p, ImVec2(p.x + lineH, p.y + lineH));
        ImGui::Dummy(ImVec2(lineH + Layout::densityScale() * LayoutTokens::spacingSm, lineH));
        ImGui::SameLine(0.0f, 0.0f);
    }
    const std::string shownTotal = shownBalance("%.8f", DisplayedBalances().total);
    const char* amount = shownTotal.c_str();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    DrawTextWithShadow(drawList, sub, valueSize, top, cs.onSurface, amount);
    const float amountW = sub ? sub->CalcTextSizeA(valueSize, FLT_MAX, 0.0f, amount).x : 0.0f;
    // A space between the amount and its ticker, as every other amount has.
    ImGui::Dummy(ImVec2(amountW + kAmountTickerGap * s, lineH));
    ImGui::SameLine(0.0f, 0.0f);

    // The ticker is aligned to the bottom of the line, so the smaller text sits on the amount's
    // lower edge.
    const ImVec2 tickerPos(ImGui::GetCursorScreenPos().x, top.y + lineH - tickerSize);
    drawList->AddText(cap, tickerSize, tickerPos, cs.onSurfaceMedium, "QRVX");
    frameLayoutRecord().amountRight = top.x + amountW;
    frameLayoutRecord().tickerLeft = tickerPos.x;
    const float tickerW = cap ? cap->CalcTextSizeA(tickerSize, FLT_MAX, 0.0f, "QRVX").x : 0.0f;
    ImGui::Dummy(ImVec2(tickerW + LayoutTokens::spacingLg * Layout::densityScale(), lineH));
    ImGui::SameLine(0.0f, 0.0f);

    // The USD figure uses the wallet's real total, not the eased one. A product of 0 or less shows
    // the placeholder.
    const double usd = app->walletState.totalBalance * app->walletState.market.usd;
    char value[64];
    if (usd > 0.0) {
        std::snprintf(value, sizeof value, "$%.2f", usd);
    } else {
        std::snprintf(value, sizeof value, "$--.--");
    }
    drawList->AddText(cap, tickerSize, ImVec2(ImGui::GetCursorScreenPos().x, tickerPos.y), cs.onSurfaceDisabled,
                      value);
    // NewLine ends the SameLine chain, so the next widget starts on a line of its own.
    ImGui::NewLine();
}

void RenderSyncBar(App* app, ImDrawList* drawList, float /*vScale*/) {
    if (!app || !drawList) return;
    const WalletState& w = app->walletState;
    if (!w.syncing || w.headers <= 0) return;
    const float h = UISchema::instance().get("tabs.balance", "sync-bar").height;
    // An absent sync-bar height gives 3 units, not multiplied by the scale.
    const float barH = h >= 0.0f ? h : 3.0f;
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float rounding = std::max(0.01f, Layout::currentEffectiveScale());
    drawList->AddRectFilled(p, ImVec2(p.x + width, p.y + barH), contrastOverlayColor(15), rounding);
    // Progress is clamped, so values below 0 or above 1 draw an empty or a full bar.
    const float frac = static_cast<float>(std::clamp(w.verificationProgress, 0.0, 1.0));
    drawList->AddRectFilled(p, ImVec2(p.x + width * frac, p.y + barH), withAlpha(GetColorScheme().warning, 200),
                            rounding);
    ImGui::Dummy(ImVec2(width, barH));
}

void DrawSparkline(ImDrawList* drawList, const ImVec2& topLeft, const ImVec2& bottomRight,
                   const std::vector<double>& values, ImU32 color, float thickness) {
    if (!drawList) return;
    const auto points = br::sparklinePoints(values, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    // A line needs at least two points; fewer draw nothing.
    if (points.size() < 2) return;
    std::vector<ImVec2> line;
    line.reserve(points.size());
    for (const auto& p : points) line.emplace_back(p.x, p.y);
    drawList->AddPolyline(line.data(), static_cast<int>(line.size()), color, ImDrawFlags_None, thickness);
}

std::string translatedWithId(const char* key, const char* id) {
    return std::string(util::tr(key)) + "##" + id;
}

ImU32 txTypeColor(const std::string& type) {
    const ColorScheme& cs = GetColorScheme();
    if (type == "send") return cs.error;
    if (type == "receive") return cs.success;
    // Checked in order: send, then receive, then own moves; any other type gets the warning
    // colour.
    if (isOwnMoveType(type)) return cs.primary;
    return cs.warning;
}

ImU32 txAmountColor(const std::string& type) {
    const ColorScheme& cs = GetColorScheme();
    if (isOwnMoveType(type)) return cs.primary;
    // Any type that is neither an own move nor "send" gets the incoming colour.
    return type == "send" ? cs.error : cs.success;
}

void DrawTxTypeIcon(ImDrawList* drawList, const std::string& type, float cx, float cy, ImU32 color) {
    if (!drawList) return;
    const Typography& typo = Typography::instance();
    const char* glyph = type == "send"      ? "\xEE\x82\xB2"  // U+E0B2 call_made
                        : type == "receive" ? "\xEE\x82\xB5"  // U+E0B5 call_received
                        : type == "shield"  ? "\xEE\xA7\xA0"  // U+E9E0 shield
                        : type == "move"    ? "\xEE\xA3\x94"  // U+E8D4 swap_horiz
                                            : "\xEE\xA8\xBC"; // U+EA3C
    ImFont* font = typo.iconFont(IconSize::Small);
    if (!font) font = typo.getFont(TypeStyle::Body2);
    // Without an icon font or Body2, nothing is drawn.
    if (!font) return;
    const float size = fontSize(font);
    const ImVec2 ext = font->CalcTextSizeA(size, FLT_MAX, 0.0f, glyph);
    // The glyph is centred on (cx, cy) by its measured extent.
    drawList->AddText(font, size, ImVec2(cx - ext.x * 0.5f, cy - ext.y * 0.5f), color, glyph);
}

}  // namespace quorvex::ui
