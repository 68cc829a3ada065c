// The vertical layouts: total, shielded, transparent and market as four
// full-width rows (vertical-stack) or as a grid of two by two (vertical-2x2),
// with share bars and the price line.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdio>
#include <optional>
#include <string>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance/layout_frame.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::ui {

namespace {

namespace br = balance_rules;
// The schema sections the two layouts read their sizes and gaps from.
constexpr const char* kStack = "tabs.balance.vertical-stack";
constexpr const char* kGrid = "tabs.balance.vertical-2x2";

// The kind decides how drawEntry formats an entry: Market shows a price, change and sparkline;
// Total draws its value in onSurface; Shielded and Transparent get share bars.
enum class EntryKind { Total, Shielded, Transparent, Market };

// accent colours the stripe, the icon, the value and the bar. share is the fraction of a share bar
// that is filled, from 0 to 1.
struct Entry {
    EntryKind kind;
    const char* label;
    const char* icon;
    ImU32 accent;
    double value;
    double share;
};

// The four entries in table order.
std::array<Entry, 4> entries(App* app) {
    const ColorScheme& cs = GetColorScheme();
    UISchema& schema = UISchema::instance();
    const DisplayedBalanceValues& shown = DisplayedBalances();
    // An unknown total fills neither share bar.
    const std::optional<double> share = br::drawnShieldedShare(shown.shielded, shown.total, shown.known);
    // The two bar shares add up to 1. With a known total of 10 and 4 shielded, the shielded bar
    // fills 0.4 and the transparent bar 0.6. A total of 0 gives 0.5 to each. Total's 1.0 and
    // Market's 0 are never drawn as bars.
    return {{
        {EntryKind::Total, "baltab_total_balance", "\xEE\xA1\x90", schema.resolveColor("var(--accent-total)", cs.onSurface),
         shown.total, 1.0},
        {EntryKind::Shielded, "baltab_shielded", "\xEE\xA7\xA0",
         schema.resolveColor("var(--accent-shielded)", cs.success), shown.shielded, share.value_or(0.0)},
        {EntryKind::Transparent, "baltab_transparent", "\xEE\xBD\x8A",
         schema.resolveColor("var(--accent-transparent)", cs.warning), shown.transparent, share ? 1.0 - *share : 0.0},
        {EntryKind::Market, "baltab_market", "\xEE\xA3\xA5", schema.resolveColor("var(--accent-action)", cs.primary),
         app->walletState.market.usd, 0.0},
    }};
}

// Where an entry's texts ended up, for the share bar beside them.
struct EntryGeometry {
    float labelRight = 0.0f;
    float valueWidth = 0.0f;
    float pad = 0.0f;
};

// Draws one entry in the box from B to (R, B.y + h): a translucent white background, an accent
// stripe 3 units wide on the left edge, the icon, the translated label and the right-aligned
// value. It returns where the texts ended so the caller can fit a share bar between them.
EntryGeometry drawEntry(App* app, const LayoutFrame& f, const char* section, const Entry& e, const ImVec2& B, float R,
                        float h) {
    const ColorScheme& cs = GetColorScheme();
    const Typography& typo = Typography::instance();
    ImDrawList* dl = f.dl;
    const float s = f.sc.s;
    const float d = f.sc.d;
    const float cap = f.captionSize;
    const ImVec2 boxMax(R, B.y + h);
    // row-bg-alpha is clamped to the alpha range, so a theme value of 300 gives 255.
    const int bgAlpha = std::clamp(static_cast<int>(balanceSize(section, "row-bg-alpha", 8.0f)), 0, 255);
    dl->AddRectFilled(B, boxMax, IM_COL32(255, 255, 255, bgAlpha), 4.0f * s);
    // Clipping to the box keeps the stripe from drawing outside it.
    dl->PushClipRect(B, boxMax, true);
    dl->AddRectFilled(B, ImVec2(B.x + 3.0f * s, boxMax.y), e.accent);
    dl->PopClipRect();

    EntryGeometry g;
    g.pad = frameCardPadding(f, section);
    ImFont* iconFont = typo.iconFont(IconSize::Small);
    if (!iconFont) iconFont = typo.getFont(TypeStyle::Body2);
    const float iconSize = fontSize(iconFont);
    // With no font at all, the icon measures zero, and the label starts right after the padding.
    const ImVec2 iconExt = iconFont ? iconFont->CalcTextSizeA(iconSize, FLT_MAX, 1000.0f, e.icon) : ImVec2(0, 0);
    dl->AddText(iconFont, iconSize, ImVec2(B.x + g.pad, B.y + (h - iconExt.y) * 0.5f), e.accent, e.icon);

    // The label begins after the icon plus a small gap scaled by density.
    const float labelX = B.x + g.pad + iconExt.x + f.sm * d;
    // Label, value and change text share one top line, centred vertically by the caption size.
    const float lineY = B.y + (h - cap) * 0.5f;
    const char* label = util::tr(e.label);
    dl->AddText(f.caption, cap, ImVec2(labelX, lineY), cs.onSurfaceMedium, label);
    g.labelRight = labelX + frameTextWidth(f.caption, cap, label);

    char buf[64];
    ImU32 valueColor = e.accent;
    // Market shows a price text. The balances go through shownBalance, so they read "—" while the
    // figures are not known.
    if (e.kind == EntryKind::Market) {
        std::snprintf(buf, sizeof buf, "%s", br::framePriceText(e.value).c_str());
    } else {
        std::snprintf(buf, sizeof buf, "%s", shownBalance("%.8f QRVX", e.value).c_str());
        if (e.kind == EntryKind::Total) valueColor = cs.onSurface;
    }
    // The value's width is returned so that share bars stop short of the value.
    g.valueWidth = frameTextWidth(f.caption, cap, buf);
    dl->AddText(f.caption, cap, ImVec2(R - g.pad - g.valueWidth, lineY), valueColor, buf);

    const WalletState& w = app->walletState;
    // The change text and sparkline appear only when the price is above 0.
    if (e.kind == EntryKind::Market && w.market.usd > 0.0) {
        const std::string change = br::frameChangeText(w.market.change24h);
        const float changeW = frameTextWidth(f.caption, cap, change.c_str());
        // The change text ends a large spacing plus a small spacing to the left of the value's
        // width, measured from R. The sparkline takes the room left between the label and the
        // change text.
        const float changeX = R - g.valueWidth - f.lg * d - changeW - f.sm * d;
        dl->AddText(f.caption, cap, ImVec2(changeX, lineY), changeColor(w.market.change24h), change.c_str());
        const float gap = balanceSize(section, "sparkline-gap", 12.0f) * s;
        const float inset = balanceSize(section, "sparkline-pad", 4.0f) * s;
        const ImVec2 min(g.labelRight + gap, B.y + inset);
        const ImVec2 max(changeX - gap, B.y + h - inset);
        // A squeezed row with no width left gets no sparkline.
        if (max.x > min.x) drawPriceSparkline(app, dl, min, max, 200);
    }
    return g;
}

// Example: a row 24 high gives max(0.15 × 24, 3) = 3.6. The minimum is not multiplied by the
// scale.
float barHeight(const char* section, float rowHeight) {
    return std::max(balanceSize(section, "bar-height-ratio", 0.15f) * rowHeight,
                    balanceSize(section, "bar-min-height", 3.0f));
}

}  // namespace

// Four rows, each as wide as the page, one under another, with a share bar between label and value
// in the shielded and transparent rows.
void RenderBalanceVerticalStack(App* app) {
    if (!app) return;
    const LayoutFrame f = beginLayoutFrame(app, "vertical-stack");
    FrameLayoutRecord& rec = frameLayoutRecord();
    const float s = f.sc.s;
    const float d = f.sc.d;
    frameTopMargin(f, kStack, TopMarginFallback::None);

    const float rowGap = balanceSize(kStack, "row-gap", 2.0f) * s;
    // The room one row needs: a small padding above and below plus the taller of the caption and
    // Body2 fonts.
    const float rowBudget =
        2.0f * f.sm * d + std::max(f.captionSize, fontSize(Typography::instance().getFont(TypeStyle::Body2)));
    // The card's height covers four rows and the three gaps between them.
    const float stackH = frameCardHeightFor(
        f, kStack, 4.0f * rowBudget + 3.0f * rowGap,
        {"card-height", "stack-min-height", 80.0f, "stack-height-ratio", 0.16f});
    // Example: a card 100 high with gaps of 2 splits into (100 − 6) / 4 = 23.5 per row, unless the
    // budget or row-min-height × s is larger.
    const float rowH = std::max({rowBudget, balanceSize(kStack, "row-min-height", 20.0f) * s, (stackH - 3.0f * rowGap) / 4.0f});
    rec.rowHeight = rowH;

    const auto table = entries(app);
    const float gap = balanceSize(kStack, "sparkline-gap", 12.0f) * s;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Entry& e = table[i];
        // Each row starts at the ImGui cursor, which the Dummy calls below move down.
        const ImVec2 B = ImGui::GetCursorScreenPos();
        const float R = B.x + f.avail.x;
        const EntryGeometry g = drawEntry(app, f, kStack, e, B, R, rowH);
        if (e.kind == EntryKind::Shielded || e.kind == EntryKind::Transparent) {
            // The bar runs from the label's end to the value's start, with sparkline-gap on both
            // sides. A row too narrow for it draws no bar, and only drawn bars are counted in
            // rec.shareBars.
            const float left = g.labelRight + gap;
            const float right = R - g.pad - g.valueWidth - gap;
            if (right > left) {
                const float bh = barHeight(kStack, rowH);
                drawShareBar(f.dl, ImVec2(left, B.y + (rowH - bh) * 0.5f), right - left, bh, e.share, e.accent);
                ++rec.shareBars;
            }
        }
        ImGui::Dummy(ImVec2(f.avail.x, rowH));
        // Gaps go only between rows: three for the four rows.
        if (i < 3) ImGui::Dummy(ImVec2(0.0f, rowGap));
    }

    // The sync bar sits below the rows and takes no room when not syncing.
    RenderSyncBar(app, f.dl, f.sc.v);
    ImGui::Dummy(ImVec2(0.0f, f.gap));
    renderLayoutTail(app, f, kStack);
}

void RenderBalanceVertical2x2(App* app) {
    if (!app) return;
    const LayoutFrame f = beginLayoutFrame(app, "vertical-2x2");
    FrameLayoutRecord& rec = frameLayoutRecord();
    const float s = f.sc.s;
    const float d = f.sc.d;
    frameTopMargin(f, kGrid, TopMarginFallback::None);

    const float rowGap = balanceSize(kGrid, "row-gap", 2.0f) * s;
    const float colGap = balanceSize(kGrid, "col-gap", 8.0f) * s;
    // A cell needs only the caption line plus small padding above and below.
    const float cellBudget = 2.0f * f.sm * d + f.captionSize;
    const float gridH = frameCardHeightFor(
        f, kGrid, 2.0f * cellBudget + rowGap,
        {"card-height", "stack-min-height", 60.0f, "stack-height-ratio", 0.12f});
    // Example: a grid 60 high with a gap of 2 gives (60 − 2) / 2 = 29 per cell, unless the budget
    // or row-min-height × s is larger.
    const float cellH = std::max({cellBudget, balanceSize(kGrid, "row-min-height", 24.0f) * s, (gridH - rowGap) / 2.0f});
    // The two columns share the width left after one column gap.
    const float colW = (f.avail.x - colGap) / 2.0f;
    rec.rowHeight = cellH;

    const auto table = entries(app);
    // Row 0: total, shielded; row 1: market, transparent.
    struct Cell {
        int entry;
        int column;
        int row;
    };
    // entry indexes the table order (0 total, 1 shielded, 2 transparent, 3 market); column and row
    // place the cell.
    constexpr Cell kCells[] = {{0, 0, 0}, {1, 1, 0}, {3, 0, 1}, {2, 1, 1}};
    // Cells are placed from P without moving the cursor; the Dummy after the loop reserves the
    // whole grid at once.
    const ImVec2 P = ImGui::GetCursorScreenPos();
    // Each bar takes a fixed fraction of the column width.
    const float barW = balanceSize(kGrid, "bar-width-ratio", 0.12f) * colW;
    for (const Cell& c : kCells) {
        const Entry& e = table[static_cast<std::size_t>(c.entry)];
        const ImVec2 B(P.x + static_cast<float>(c.column) * (colW + colGap),
                       P.y + static_cast<float>(c.row) * (cellH + rowGap));
        const float R = B.x + colW;
        const EntryGeometry g = drawEntry(app, f, kGrid, e, B, R, cellH);
        if (e.kind == EntryKind::Shielded || e.kind == EntryKind::Transparent) {
            // Drawn whatever the room, as designed: it may run over the label.
            const float bh = barHeight(kGrid, cellH);
            // The bar ends a small spacing left of the value, measured from the cell's right edge
            // and its padding.
            const float left = R - g.valueWidth - g.pad - barW - f.sm * d;
            drawShareBar(f.dl, ImVec2(left, B.y + (cellH - bh) * 0.5f), barW, bh, e.share, e.accent);
            ++rec.shareBars;
        }
    }

    ImGui::Dummy(ImVec2(f.avail.x, 2.0f * cellH + rowGap));
    RenderSyncBar(app, f.dl, f.sc.v);
    ImGui::Dummy(ImVec2(0.0f, f.gap));
    renderLayoutTail(app, f, kGrid);
}

}  // namespace quorvex::ui
