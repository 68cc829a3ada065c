// The portfolio section: totals, the shielded ratio bar and the entry rows.
#include "ui/pages/market/portfolio_section.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_rules.h"
#include "ui/pages/market/market_chart.h"
#include "ui/pages/market/portfolio_manager.h"
#include "ui/pages/market/portfolio_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/material_icon.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace pr = portfolio_rules;
namespace mr = market_rules;

constexpr const char* kDash = "\xE2\x80\x94";              // U+2014
constexpr const char* kGlyphPieChart = "\xEE\x9B\x84";     // U+E6C4

// Passes an explicit end pointer, so the whole std::string is drawn without a terminator scan.
void drawText(ImDrawList* dl, ImFont* font, float size, ImVec2 pos, ImU32 colour, const std::string& text) {
    dl->AddText(font, size, pos, colour, text.c_str(), text.c_str() + text.size());
}

// Measures one unwrapped line: FLT_MAX as the maximum width and 0 as the wrap width mean the text
// never breaks.
float widthAt(ImFont* font, float size, const std::string& text) {
    // A null font falls back to the current ImGui font; if even that is missing the width is 0, so
    // callers right-aligning text then place it exactly at their edge.
    if (!font) font = ImGui::GetFont();
    if (!font) return 0.0f;
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str(), text.c_str() + text.size()).x;
}

// Halves the alpha of every vertex added since start.
void dimVertices(ImDrawList* dl, int start) {
    for (int i = start; i < dl->VtxBuffer.Size; ++i) {
        ImU32& col = dl->VtxBuffer[i].col;
        // The alpha byte is pulled out of the packed colour and halved with integer division, e.g.
        // 0xDC becomes 0x6E and 0x01 becomes 0; the RGB bits are kept as they are.
        const ImU32 alpha = (col >> IM_COL32_A_SHIFT) & 0xFFu;
        col = (col & ~IM_COL32_A_MASK) | ((alpha / 2) << IM_COL32_A_SHIFT);
    }
}

// What one entry draws with.
struct EntryPaint {
    // The target draw list; each draw helper below adds its vertices here.
    ImDrawList* dl = nullptr;
    ImVec2 min, max;
    // UI scale factor applied to every fixed pixel constant in the layouts.
    float k = 1.0f;
    // Spacing steps; RenderPortfolioEntry overwrites these defaults with the layout tokens times
    // the density.
    float xs = 2.0f, sm = 4.0f, md = 8.0f;
    ImFont* valueFont = nullptr;
    ImFont* smallFont = nullptr;
    float valueSize = 0.0f, smallSize = 0.0f;
    // The content box, inset from min/max by md horizontally and sm vertically.
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    // Borrowed pointers to RenderPortfolioEntry's arguments and locals, valid only while that call
    // draws.
    const Settings::PortfolioEntry* entry = nullptr;
    const pr::EntryFigures* f = nullptr;
    ImU32 changeColour = 0;
    ImU32 seriesColour = 0;
};

// The icon at the small font's size centred on centre; its width, or 0.
float drawEntryIcon(const EntryPaint& p, ImVec2 centre) {
    if (p.entry->icon.empty()) return 0.0f;
    const ColorScheme& cs = GetColorScheme();
    // An entry colour of 0 means no custom colour, so the scheme's medium text colour is used.
    const ImU32 colour = p.entry->color != 0 ? static_cast<ImU32>(p.entry->color) : cs.onSurfaceMedium;
    DrawMaterialIcon(p.dl, p.entry->icon, centre, colour, IconFont(IconSize::Small), p.smallSize);
    // The icon is treated as square, so its reported width is the small font size the caller
    // shifts the text by.
    return p.smallSize;
}

// The filled change pill at (x, y) of height ph; returns nothing.
void drawChangePill(const EntryPaint& p, float x, float y, float ph, int alpha) {
    // Pill width is the text plus 6k padding on each side; the text below starts at x + 6k to
    // match, and a radius of half the height gives fully round ends.
    const float w = widthAt(p.smallFont, p.smallSize, p.f->changeText) + 12.0f * p.k;
    p.dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + ph), withAlphaByte(p.changeColour, alpha), ph * 0.5f);
    drawText(p.dl, p.smallFont, p.smallSize, ImVec2(x + 6.0f * p.k, y + (ph - p.smallSize) * 0.5f), p.changeColour,
             p.f->changeText);
}

void drawTableRow(const EntryPaint& p, bool trendColumn) {
    const ColorScheme& cs = GetColorScheme();
    const Settings::PortfolioEntry& e = *p.entry;
    const pr::EntryFigures& f = *p.f;
    const float k = p.k;
    // Every column is centred vertically on this line.
    const float mid = (p.min.y + p.max.y) * 0.5f;
    // Columns are laid out from the right edge: 24h (62k), value (108k), amount (118k), each
    // followed by an md gap. With right = 500, k = 1, md = 8 this gives 430, 314 and 188.
    // drawTableHeader repeats the same offsets, so a change here must be made there too.
    const float valueRight = p.right - 62.0f * k - p.md;
    const float amountRight = valueRight - 108.0f * k - p.md;
    const float trendRight = amountRight - 118.0f * k - p.md;

    const float iconWidth = drawEntryIcon(p, ImVec2(p.left + p.smallSize * 0.5f, mid));
    // The name starts after the icon plus an sm gap, or at the left edge when the entry has no
    // icon.
    const float nameX = iconWidth > 0.0f ? p.left + iconWidth + p.sm : p.left;

    if (e.show_qrvx) {
        // The amount is fitted to its 118k column with fitTextFromEnd before it is right-aligned
        // at amountRight.
        const std::string amount = fitTextFromEnd(f.amountText, p.smallFont, p.smallSize, 118.0f * k);
        drawText(p.dl, p.smallFont, p.smallSize,
                 ImVec2(amountRight - widthAt(p.smallFont, p.smallSize, amount), mid - p.smallSize * 0.5f),
                 cs.onSurfaceMedium, amount);
    }
    if (e.show_value) {
        const std::string value = fitTextFromEnd(f.valueText, p.valueFont, p.valueSize, 108.0f * k);
        drawText(p.dl, p.valueFont, p.valueSize,
                 ImVec2(valueRight - widthAt(p.valueFont, p.valueSize, value), mid - p.valueSize * 0.5f),
                 f.hasValue ? cs.onSurface : cs.onSurfaceDisabled, value);
    }
    // The 24h column is filled only for price bases 0 and 1; for any other basis it stays empty
    // even when show_24h is set.
    if (e.show_24h && (e.price_basis == 0 || e.price_basis == 1)) {
        const std::string text = f.hasChange ? f.changeText : std::string(kDash);
        const float ph = 5.0f * k + p.smallSize;
        // x0 is chosen so that the pill, whose width is the text plus 12k, ends exactly at the
        // right edge; the dash fallback uses the same offset so both line up.
        const float x0 = p.right - (widthAt(p.smallFont, p.smallSize, text) + 12.0f * k);
        if (f.hasChange) {
            drawChangePill(p, x0, mid - ph * 0.5f, ph, 0x20);
        } else {
            drawText(p.dl, p.smallFont, p.smallSize, ImVec2(x0 + 6.0f * k, mid - p.smallSize * 0.5f),
                     cs.onSurfaceDisabled, text);
        }
    }
    // The trend column starts 38% of the way from the left edge to trendRight, with the span
    // floored at 24k. With left = 8 and trendRight = 188 that is 8 + 0.38 × 180 = 76.4.
    const float trendX = p.left + 0.38f * std::max(trendRight - p.left, 24.0f * k);
    // With a trend column the name stops an md gap before it; without one it may run up to
    // trendRight. Either way it gets at least 24k.
    const float nameRoom = trendColumn ? std::max(trendX - p.md - nameX, 24.0f * k) : std::max(trendRight - nameX, 24.0f * k);
    const std::string name = fitTextFromEnd(e.label, p.valueFont, p.valueSize, nameRoom);
    drawText(p.dl, p.valueFont, p.valueSize, ImVec2(nameX, mid - p.valueSize * 0.5f), cs.onSurface, name);
    // The sparkline is skipped when the trend column is 40k wide or less, and it spans the full
    // inset height of the row.
    if (f.hasSeries && trendColumn && trendRight - trendX > 40.0f * k) {
        DrawFilledSparkline(p.dl, ImVec2(trendX, p.top), ImVec2(trendRight, p.bottom), f.series, p.seriesColour, k);
    }
}

void drawCard(const EntryPaint& p) {
    const ColorScheme& cs = GetColorScheme();
    const Settings::PortfolioEntry& e = *p.entry;
    const pr::EntryFigures& f = *p.f;
    const float k = p.k;
    const float inner = p.right - p.left;

    const float iconWidth = drawEntryIcon(p, ImVec2(p.left + p.smallSize * 0.5f, (p.top + p.bottom) * 0.5f));
    const float x = iconWidth > 0.0f ? p.left + iconWidth + p.sm : p.left;
    const float valueWidth = widthAt(p.valueFont, p.valueSize, f.valueText);
    const float changeWidth = f.hasChange ? widthAt(p.smallFont, p.smallSize, f.changeText) : 0.0f;

    // Without a series the text may use the whole inner width and no sparkline is drawn.
    float sparkX = p.right, textRight = p.right;
    if (f.hasSeries) {
        // The widest text line decides the text column: the value line counts its pill (change
        // text + 12k) plus an sm gap only when a change exists.
        const float lineWidth = e.show_value ? valueWidth + (f.hasChange ? changeWidth + p.sm + 12.0f * k : 0.0f) : 0.0f;
        const float amountWidth = e.show_qrvx ? widthAt(p.smallFont, p.smallSize, f.amountText) : 0.0f;
        const float nameWidth = widthAt(p.smallFont, p.smallSize, e.label);
        const float need = std::max({lineWidth, amountWidth, nameWidth}) + (x - p.left) + 2.0f * p.md;
        // The text column is clamped between 28% and 52% of the inner width. With inner = 400 the
        // range is 112..208, so a need of 150 gives 150 and a need of 300 gives 208; the sparkline
        // fills the rest.
        const float column = std::min(0.52f * inner, std::max(0.28f * inner, need));
        sparkX = p.left + column;
        textRight = sparkX - p.md;
    }
    // Name, value and amount lines stacked with xs gaps; the block is centred vertically and
    // pinned to the top when taller than the box.
    const float block = p.smallSize + p.xs + p.valueSize + p.xs + p.smallSize;
    const float yName = p.top + std::max(0.0f, (p.bottom - p.top - block) * 0.5f);
    const float yValue = yName + p.smallSize + p.xs;
    const float yAmount = yValue + p.valueSize + p.xs;
    // Text room never drops below 24k, even when the sparkline column leaves less.
    const float room = std::max(textRight - x, 24.0f * k);

    drawText(p.dl, p.smallFont, p.smallSize, ImVec2(x, yName), cs.onSurfaceMedium,
             fitTextFromEnd(e.label, p.smallFont, p.smallSize, room));
    if (e.show_value) {
        DrawTextWithShadow(p.dl, p.valueFont, p.valueSize, ImVec2(x, yValue),
                           f.hasValue ? cs.onSurface : cs.onSurfaceDisabled, f.valueText.c_str(), 1.0f, 1.0f);
        if (f.hasChange) {
            const float px = x + valueWidth + p.sm;
            const float ph = 5.0f * k + p.smallSize;
            // The pill is left out entirely when it would cross into the sparkline column; it is
            // never shortened.
            if (px + changeWidth + 12.0f * k <= textRight) {
                drawChangePill(p, px, yValue + (p.valueSize - ph) * 0.5f, ph, 0x22);
            }
        }
    }
    if (e.show_qrvx) {
        drawText(p.dl, p.smallFont, p.smallSize, ImVec2(x, yAmount), cs.onSurfaceMedium,
                 fitTextFromEnd(f.amountText, p.smallFont, p.smallSize, room));
    }
    if (f.hasSeries) {
        DrawFilledSparkline(p.dl, ImVec2(sparkX, p.top), ImVec2(p.right, p.bottom), f.series, p.seriesColour, k);
    }
}

void drawSpotlight(const EntryPaint& p) {
    const ColorScheme& cs = GetColorScheme();
    const Settings::PortfolioEntry& e = *p.entry;
    const pr::EntryFigures& f = *p.f;
    const float k = p.k;
    // The headline figure is drawn at one and a half times the value font size.
    const float big = 1.5f * p.valueSize;

    const float iconWidth = drawEntryIcon(p, ImVec2(p.left + p.smallSize * 0.5f, p.top + p.smallSize * 0.5f));
    const float nameX = iconWidth > 0.0f ? p.left + iconWidth + p.sm : p.left;
    float nameRoom = std::max(p.right - nameX, 24.0f * k);
    // The amount is drawn unshortened at the top right, and the name's room shrinks by its width
    // plus an md gap (floored at 24k).
    if (e.show_qrvx) {
        const float amountWidth = widthAt(p.smallFont, p.smallSize, f.amountText);
        drawText(p.dl, p.smallFont, p.smallSize, ImVec2(p.right - amountWidth, p.top), cs.onSurfaceMedium,
                 f.amountText);
        nameRoom = std::max(p.right - (p.md + amountWidth) - nameX, 24.0f * k);
    }
    drawText(p.dl, p.smallFont, p.smallSize, ImVec2(nameX, p.top), cs.onSurfaceMedium,
             fitTextFromEnd(e.label, p.smallFont, p.smallSize, nameRoom));

    const float y2 = p.top + p.smallSize + p.xs;
    std::string bigText;
    // Headline choice: the value when known, tinted by the change direction if a change exists;
    // otherwise the amount when shown, else a dash, both in the disabled colour.
    ImU32 bigColour = cs.onSurfaceDisabled;
    if (f.hasValue) {
        bigText = f.valueText;
        bigColour = f.hasChange ? p.changeColour : cs.onSurface;
    } else {
        bigText = e.show_qrvx ? f.amountText : std::string(kDash);
    }
    DrawTextWithShadow(p.dl, p.valueFont, big, ImVec2(p.left, y2), bigColour, bigText.c_str(), 1.0f, 1.0f);
    if (f.hasChange) {
        const float px = p.left + widthAt(p.valueFont, big, bigText) + p.sm;
        const float changeWidth = widthAt(p.smallFont, p.smallSize, f.changeText);
        const float ph = 5.0f * k + p.smallSize;
        // As in the card, the pill after the headline is drawn only when it fits before the right
        // edge.
        if (px + changeWidth + 12.0f * k <= p.right) drawChangePill(p, px, y2 + (big - ph) * 0.5f, ph, 0x22);
    }
    if (f.hasSeries) {
        const float sTop = y2 + big + p.xs;
        // The sparkline takes whatever height is left below the headline, and is skipped when that
        // is 12k or less.
        if (p.bottom - sTop > 12.0f * k) {
            DrawFilledSparkline(p.dl, ImVec2(p.left, sTop), ImVec2(p.right, p.bottom), f.series, p.seriesColour, k);
        }
    }
}

void drawEntryBackground(ImDrawList* dl, ImVec2 min, ImVec2 max, const Settings::PortfolioEntry& e, int style,
                         float k, bool hovered) {
    const ColorScheme& cs = GetColorScheme();
    // Style 0 is a flat table row: a faint fill on hover and a one-pixel divider on the bottom
    // edge, offset by half a pixel so the line lands on the pixel row.
    if (style == 0) {
        if (hovered) dl->AddRectFilled(min, max, withAlphaByte(cs.onSurface, 0x0E));
        dl->AddLine(ImVec2(min.x, max.y - 0.5f), ImVec2(max.x, max.y - 0.5f), withAlphaByte(cs.onSurface, 0x18), 1.0f);
        return;
    }
    const float r = 10.0f * k;
    if (style == 1) {
        DrawGlassPanel(dl, min, max, {r, hovered ? 42 : 30, 55, 1.0f});
        // In the card style a custom entry colour tints the glass, a little more strongly on
        // hover.
        if (e.color != 0) dl->AddRectFilled(min, max, withAlphaByte(e.color, hovered ? 0x10 : 0x0A), r);
        if (hovered) dl->AddRect(min, max, withAlphaByte(cs.onSurface, 0x50), r, 0, 1.2f);
        return;
    }
    // Every style other than 0 and 1 falls through to the spotlight look.
    DrawGlassPanel(dl, min, max, {r, hovered ? 56 : 46, 60, 1.0f});
    if (hovered) dl->AddRect(min, max, withAlphaByte(cs.onSurface, 0x46), r, 0, 1.2f);
}

// The value block's lines: value, total and the ratio bar.
void drawValueBlock(const MarketPageContext& c, float x, float y, float W) {
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    const MarketMetrics& m = c.m;
    const float s = m.s;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const WalletState& w = c.app->walletState;
    const MarketInfo& market = w.market;
    ImFont* sub1 = typo.getFont(TypeStyle::Subtitle1);
    ImFont* body2 = typo.getFont(TypeStyle::Body2);
    ImFont* caption = typo.getFont(TypeStyle::Caption);
    const float sub1Size = fontPx(sub1), body2Size = fontPx(body2), capSize = fontPx(caption);
    const float R = x + W;
    // Balances are converted to integer coin units so the ratio and the texts work on exact
    // counts.
    const std::int64_t totalUnits = pr::coinUnits(w.totalBalance);
    const std::int64_t shieldedUnits = pr::coinUnits(w.shieldedBalance);
    // Refused figures with no good one before: a dash in each figure's place.
    const bool known = !w.balanceFiguresRefused;
    const pr::WalletTotalTexts texts = pr::walletTotalTexts(known, totalUnits, shieldedUnits,
                                                            pr::coinUnits(w.transparentBalance), market.usd, market.btc);
    // One buffer, reused for the 24h change caption and then for the shielded-percentage caption.
    char buf[160];

    // The negated comparison also catches a NaN price; without a usable price only a notice is
    // drawn, with no value, change or BTC figure.
    if (!(market.usd > 0.0)) {
        drawText(dl, sub1, sub1Size, ImVec2(x, y), cs.onSurfaceDisabled, tr("market_no_price"));
    } else {
        DrawTextWithShadow(dl, sub1, sub1Size, ImVec2(x, y), known ? cs.success : cs.onSurfaceDisabled,
                           texts.value.c_str(), 1.0f, 1.0f);
        // Offsets the caption by the size difference so its bottom lines up with the larger value
        // text.
        const float baseline = y + (sub1Size - capSize);
        const double change = market.change24h;
        // A change of exactly 0 shows no change caption at all.
        if (change != 0.0) {
            std::snprintf(buf, sizeof buf, "%s %s", formatChangePercent(change).c_str(), tr("market_24h_change"));
            // A NaN change counts as down and is drawn in the error colour.
            const bool down = change < 0.0 || std::isnan(change);
            drawText(dl, caption, capSize, ImVec2(x + widthAt(sub1, sub1Size, texts.value) + m.md, baseline),
                     down ? cs.error : cs.success, buf);
        }
        if (!texts.btc.empty()) {
            drawText(dl, caption, capSize, ImVec2(R - widthAt(caption, capSize, texts.btc), baseline),
                     cs.onSurfaceMedium, texts.btc);
        }
    }

    const float y2 = y + sub1Size + m.sm;
    drawText(dl, body2, body2Size, ImVec2(x, y2), known ? cs.onSurface : cs.onSurfaceDisabled, texts.total);
    // The split text is right-aligned on the total's line and nudged down by 2s to sit near the
    // larger body text's baseline.
    drawText(dl, caption, capSize, ImVec2(R - widthAt(caption, capSize, texts.split), y2 + 2.0f * s),
             cs.onSurfaceDisabled, texts.split);

    if (!texts.ratioBar) return;
    const double ratio = pr::shieldedRatio(shieldedUnits, totalUnits);
    // Z is the shielded width and T the transparent remainder: with W = 300 and a ratio of 0.25, Z
    // = 75 and T = 225.
    const float Z = W * static_cast<float>(ratio);
    const float T = W - Z;
    const float top = y2 + body2Size + m.sm;
    const float H = c.ratioBarHeight;
    // Light backgrounds get more opaque segments and a dark translucent track; dark ones get a
    // light track.
    const bool light = ColorLuma(inlineBackgroundColor()) > 0.5f;
    const int segment = light ? 0xCD : 0xA5;
    const ImU32 track = light ? IM_COL32(0, 0, 0, 0x14) : IM_COL32(255, 255, 255, 0x0A);
    const float r = 3.0f * s;
    dl->AddRectFilled(ImVec2(x, top), ImVec2(R, top + H), track, r);
    const ImU32 shieldedColour = withAlphaByte(cs.success, segment);
    const ImU32 transparentColour = withAlphaByte(cs.warning, segment);
    // A segment narrower than half a pixel is skipped; with both present the shielded part rounds
    // only its left corners and the transparent part only its right, and a lone segment is rounded
    // on all corners.
    if (Z > 0.5f && T > 0.5f) {
        dl->AddRectFilled(ImVec2(x, top), ImVec2(x + Z, top + H), shieldedColour, r, ImDrawFlags_RoundCornersLeft);
        dl->AddRectFilled(ImVec2(x + Z, top), ImVec2(R, top + H), transparentColour, r, ImDrawFlags_RoundCornersRight);
    } else if (Z > 0.5f) {
        dl->AddRectFilled(ImVec2(x, top), ImVec2(x + Z, top + H), shieldedColour, r);
    } else if (T > 0.5f) {
        dl->AddRectFilled(ImVec2(x + Z, top), ImVec2(R, top + H), transparentColour, r);
    }
    // The translated string is the printf format and receives the percentage as a double, e.g. a
    // ratio of 0.25 passes 25.0.
    std::snprintf(buf, sizeof buf, tr("market_pct_shielded"), ratio * 100.0);
    drawText(dl, caption, capSize, ImVec2(x, top + H + m.xs), cs.onSurfaceDisabled, buf);
}

void drawTableHeader(float w, float s, const MarketMetrics& m, bool trendColumn) {
    const ColorScheme& cs = GetColorScheme();
    ImFont* overline = Typography::instance().getFont(TypeStyle::Overline);
    ImFont* caption = Typography::instance().getFont(TypeStyle::Caption);
    const float overSize = fontPx(overline);
    // Header height is the caption size plus 8s, and the overline labels are centred vertically in
    // it.
    const float hh = 8.0f * s + fontPx(caption);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float nameX = p.x + m.md;
    const float right = p.x + w - m.md;
    // The same right-edge column offsets as drawTableRow, scaled by s, so headings sit over their
    // columns.
    const float valueRight = right - 62.0f * s - m.md;
    const float amountRight = valueRight - 108.0f * s - m.md;
    const float trendRight = amountRight - 118.0f * s - m.md;
    const float ty = p.y + (hh - overSize) * 0.5f;
    const ImU32 colour = cs.onSurfaceDisabled;
    auto rightAligned = [&](float edge, const char* text) {
        drawText(dl, overline, overSize, ImVec2(edge - widthAt(overline, overSize, text), ty), colour, text);
    };
    drawText(dl, overline, overSize, ImVec2(nameX, ty), colour, tr("market_col_name"));
    if (trendColumn) {
        // The trend heading uses the same 38% split the rows use to place their sparklines.
        drawText(dl, overline, overSize, ImVec2(nameX + 0.38f * (trendRight - nameX), ty), colour,
                 tr("market_col_trend"));
    }
    rightAligned(amountRight, "QRVX");
    rightAligned(valueRight, tr("market_col_value"));
    rightAligned(right, tr("market_24h"));
    dl->AddLine(ImVec2(nameX, p.y + hh - 1.0f), ImVec2(right, p.y + hh - 1.0f), withAlphaByte(cs.onSurface, 0x14), 1.0f);
    // Reserves the header's height so the first row's InvisibleButton starts below it.
    ImGui::Dummy(ImVec2(w, hh));
}

}  // namespace

double portfolioEntryBalance(const std::vector<std::string>& addresses, const WalletState& wallet) {
    // Sums the units of the matching wallet records, then converts the total to coins.
    return pr::unitsToCoins(pr::entryUnits(addresses, wallet.addresses));
}

bool sparklinePoints(const std::vector<double>& values, ImVec2 min, ImVec2 max, std::vector<ImVec2>& points) {
    if (values.size() < 2) return false;
    // Points are computed by balance_rules and only copied into ImVec2 form here; points is
    // cleared only after the size check passes.
    const auto line = balance_rules::sparklinePoints(values, min.x, min.y, max.x, max.y);
    points.clear();
    points.reserve(line.size());
    for (const auto& pt : line) points.emplace_back(pt.x, pt.y);
    return true;
}

void DrawFilledSparkline(ImDrawList* drawList, ImVec2 min, ImVec2 max, const std::vector<double>& values,
                         ImU32 colour, float scale) {
    if (!drawList) return;
    // One buffer shared by every call to avoid reallocating each frame, so calls must not overlap,
    // for example from another thread.
    static std::vector<ImVec2> points;
    if (!sparklinePoints(values, min, max, points)) return;
    const int n = static_cast<int>(points.size());
    // The area is filled down to the rectangle's bottom edge first, so the stronger line is drawn
    // over it.
    FillUnderPolyline(drawList, points.data(), n, max.y, withAlphaByte(colour, 0x1C));
    drawList->AddPolyline(points.data(), n, withAlphaByte(colour, 0xDC), ImDrawFlags_None, 1.4f * scale);
}

void RenderPortfolioEntry(ImDrawList* dl, ImVec2 min, ImVec2 max, const Settings::PortfolioEntry& entry,
                          const WalletState& wallet, const MarketInfo& market, int style, float k, ImFont* valueFont,
                          ImFont* smallFont, bool hovered, bool trendColumn, float density) {
    if (!dl) return;
    const ColorScheme& cs = GetColorScheme();
    // A density of 0 or below means use the current Layout::densityScale().
    const float d = density > 0.0f ? density : Layout::densityScale();
    // Figures are recomputed on every call from the units held by the entry's addresses and the
    // given market data.
    const pr::EntryFigures f = pr::entryFigures(entry, pr::entryUnits(entry.addresses, wallet.addresses), market);

    EntryPaint p;
    p.dl = dl;
    p.min = min;
    p.max = max;
    p.k = k;
    p.xs = LayoutTokens::spacingXs * d;
    p.sm = LayoutTokens::spacingSm * d;
    p.md = LayoutTokens::spacingMd * d;
    p.valueFont = valueFont;
    p.smallFont = smallFont;
    p.valueSize = fontPx(valueFont);
    p.smallSize = fontPx(smallFont);
    p.left = min.x + p.md;
    p.right = max.x - p.md;
    p.top = min.y + p.sm;
    p.bottom = max.y - p.sm;
    p.entry = &entry;
    p.f = &f;
    // Only a negative change uses the error colour; zero, positive and NaN changes use the success
    // colour.
    p.changeColour = f.change < 0.0 ? cs.error : cs.success;
    // The sparkline is red when the series ends below where it started; the hasSeries check comes
    // first so back() and front() are only read for a series that exists.
    p.seriesColour = f.hasSeries && f.series.back() < f.series.front() ? cs.error : cs.success;

    drawEntryBackground(dl, min, max, entry, style, k, hovered);
    // Recorded after the background is drawn, so the dimming below touches only the entry's
    // content.
    const int contentStart = dl->VtxBuffer.Size;
    if (style == 0) {
        drawTableRow(p, trendColumn);
    } else if (style == 1) {
        drawCard(p);
    } else {
        drawSpotlight(p);
    }
    // Entries holding zero or fewer units are drawn at half alpha.
    if (f.units <= 0) dimVertices(dl, contentStart);
}

void RenderPortfolio(const MarketPageContext& c) {
    App* app = c.app;
    if (!app) return;
    Settings* settings = app->settings.get();
    const MarketMetrics& m = c.m;
    const float s = m.s;
    const Typography& typo = Typography::instance();
    ImFont* caption = typo.getFont(TypeStyle::Caption);
    ImFont* body2 = typo.getFont(TypeStyle::Body2);
    const float W = ImGui::GetContentRegionAvail().x;

    // 1. Entries without addresses go while nobody is editing them.
    if (settings && !isPortfolioManagerOpen()) {
        std::vector<Settings::PortfolioEntry>& entries = settings->portfolio_entries;
        const bool anyEmpty = std::any_of(entries.begin(), entries.end(),
                                          [](const Settings::PortfolioEntry& e) { return e.addresses.empty(); });
        if (anyEmpty) {
            std::vector<Settings::PortfolioEntry> copy = entries;
            if (pr::pruneEmptyEntries(copy)) {
                entries = std::move(copy);
                settings->save();
            }
        }
    }

    // 2.-4. Title, style switch and the manage button.
    typo.textColored(TypeStyle::Overline, GetColorScheme().onSurfaceMedium, tr("market_portfolio"));
    const char* labels[3] = {tr("portfolio_style_compact"), tr("portfolio_style_detailed"),
                             tr("portfolio_style_featured")};
    const char* manage = tr("portfolio_manage");
    // The manage button is as wide as its text plus an md margin on each side.
    const float buttonWidth = CalcTextSizeIn(body2, manage).x + 2.0f * m.md;
    const float h = ImGui::GetFrameHeight();
    const float pillWidth = 210.0f * s;
    ImGui::SameLine();
    const float avail = ImGui::GetContentRegionAvail().x;
    const float need = pillWidth + m.sm + buttonWidth;
    // Pushes the pill and button to the right edge when the line has room; otherwise they follow
    // the title directly.
    if (avail > need) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - need));
    const ImVec2 pillPos = ImGui::GetCursorScreenPos();
    const int style = settings ? settings->portfolio_style : 0;
    const int clicked =
        DrawSegmentedPill(ImGui::GetWindowDrawList(), pillPos, pillWidth, h, labels, style, caption, "##pfStyleSeg", s);
    // Settings are saved only when a different segment is clicked, not on every click.
    if (clicked >= 0 && clicked != style && settings) {
        settings->portfolio_style = clicked;
        settings->save();
    }
    // The pill is drawn straight into the draw list, so the cursor is reset and a Dummy takes its
    // area; the next SameLine then places the button after it.
    ImGui::SetCursorScreenPos(pillPos);
    ImGui::Dummy(ImVec2(pillWidth, h));
    ProbePickerItem("pf-style");
    ImGui::SameLine(0.0f, m.sm);
    const bool manageClicked = GlassButton(manage, ImVec2(buttonWidth, 0.0f), body2);
    ProbePickerItem("pf-manage");
    // Opens the manager on the first visible entry.
    if (manageClicked) openPortfolioManager(app, firstVisiblePortfolioEntry(app));

    // 5.-8. The value block.
    ImGui::Dummy(ImVec2(0.0f, m.xs));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float x = origin.x, y = origin.y;
    drawValueBlock(c, x, y, W);

    // 9.-13. The rows panel.
    static const std::vector<Settings::PortfolioEntry> kNoEntries;
    const std::vector<Settings::PortfolioEntry>& entries = settings ? settings->portfolio_entries : kNoEntries;
    // Indices into entries for the rows shown with the current wallet hash.
    const std::vector<int> visible = pr::visibleEntries(entries, c.walletHash);
    const mr::RowMetrics rows = mr::portfolioRowMetrics(style, s, m.sm, fontPx(caption));
    // One entry wanting a trend turns the trend column on for every row, so the columns stay
    // aligned.
    const bool trendColumn = std::any_of(visible.begin(), visible.end(), [&](int i) {
        return pr::wantsTrend(entries[static_cast<std::size_t>(i)]);
    });
    const float T0 = y + c.summaryHeight;
    // The panel ends above the page's bottom and its rows scroll inside it:
    // tall rows (the featured style) would otherwise run under the status bar
    // of a page that shows no scrollbar. When they don't all fit it holds
    // whole rows only, none cut at its edge.
    ImGui::SetCursorScreenPos(ImVec2(x, T0));
    // Space left below the summary, minus the card gap kept under the panel.
    const float room = ImGui::GetContentRegionAvail().y - m.cardGap;
    // The panel is at least one row tall, even when the room is smaller.
    float height = std::max(room, rows.row);
    int whole = static_cast<int>(visible.size());
    // When the rows do not all fit, drop rows until the block fits, keeping at least one, and
    // shrink the panel to that block's height. If all fit, the panel keeps the full room. For
    // example, with room = 200 and four rows needing more than that, whole falls to the largest
    // count whose block fits.
    if (whole > 0 && mr::portfolioBlockHeight(whole, rows) > room) {
        while (whole > 1 && mr::portfolioBlockHeight(whole, rows) > room) --whole;
        height = mr::portfolioBlockHeight(whole, rows);
    }
    DrawGlassPanel(ImGui::GetWindowDrawList(), ImVec2(x, T0), ImVec2(x + W, T0 + height),
                   {m.glassRounding, 12, 24, 1.0f});
    // Zero window padding lets the rows span the child's full width from its top edge.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const bool shown = ImGui::BeginChild("##pfRows", ImVec2(W, height), ImGuiChildFlags_None,
                                         ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    if (shown) {
        // Zero item spacing makes the gap between rows exactly rows.gap and nothing more.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
        const float w = ImGui::GetContentRegionAvail().x;
        if (visible.empty()) {
            RenderEmptyState(kGlyphPieChart, tr("portfolio_no_entries"), nullptr);
        } else {
            if (style == 0) drawTableHeader(w, s, m, trendColumn);
            ImFont* valueFont = typo.getFont(TypeStyle::Subtitle1);
            for (std::size_t n = 0; n < visible.size(); ++n) {
                const int index = visible[n];
                const ImVec2 p = ImGui::GetCursorScreenPos();
                // IDs come from the entry index rather than the row position, so a row keeps its
                // ID when other entries are hidden.
                ImGui::PushID(index + 4000);
                // The invisible button supplies the row's hover and click, and the entry is then
                // drawn over its rectangle.
                const bool clicked = ImGui::InvisibleButton("##pfRowBtn", ImVec2(w, rows.row));
                ProbePickerItem("pf-row", index);
                const bool hovered = ImGui::IsItemHovered();
                if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                ImGui::PopID();
                RenderPortfolioEntry(ImGui::GetWindowDrawList(), p, ImVec2(p.x + w, p.y + rows.row),
                                     entries[static_cast<std::size_t>(index)], app->walletState,
                                     app->walletState.market, style, s, valueFont, caption, hovered, trendColumn, m.d);
                // A row click opens the manager on that entry's index.
                if (clicked) openPortfolioManager(app, index);
                // The gap goes only between rows, not after the last one.
                if (n + 1 < visible.size()) ImGui::Dummy(ImVec2(w, rows.gap));
            }
        }
        ImGui::PopStyleVar();
    }
    // EndChild is called whether or not BeginChild returned true, as ImGui requires.
    ImGui::EndChild();

    // 14.
    ImGui::SetCursorScreenPos(ImVec2(x, T0 + height));
    ImGui::Dummy(ImVec2(W, 0.0f));
    ImGui::Dummy(ImVec2(0.0f, m.cardGap));
}

}  // namespace quorvex::ui
