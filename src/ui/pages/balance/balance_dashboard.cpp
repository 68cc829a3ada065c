// The dashboard layout: a one-line total, then four tiles (shielded,
// transparent, quick send, quick receive) that lead to the send and receive
// pages.
#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "app/app.h"
#include "util/utf8_text.h"
#include "i18n/i18n.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance/layout_frame.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"

namespace quorvex::ui {

namespace {

namespace br = balance_rules;
// Section key for the dashboard's own sizes, colours and padding.
constexpr const char* kDashboard = "tabs.balance.dashboard";
// Shared balance section, used here for the accent strip width and the hover outline.
constexpr const char* kBalance = "tabs.balance";

// One tile's content. label is owned, while second is a non-owning pointer to one of the buffers
// below or to a translated string. action selects the muted secondary colour. target is the page
// opened on click.
struct Tile {
    std::string label;
    const char* second;
    ImU32 accent;
    const char* icon;
    NavPage target;
    bool action;
};

// The tiles point at these; they outlive every frame.
char g_shieldedText[64];
char g_transparentText[64];

}  // namespace

// Draws one frame of the dashboard. It draws the hero total and the sync bar, lets tileGrid pick
// the columns and rows, then draws four hand-placed tiles and reserves their height. A null app
// draws nothing.
void RenderBalanceDashboard(App* app) {
    if (!app) return;
    const LayoutFrame f = beginLayoutFrame(app, "dashboard");
    FrameLayoutRecord& rec = frameLayoutRecord();
    const ColorScheme& cs = GetColorScheme();
    UISchema& schema = UISchema::instance();
    const Typography& typo = Typography::instance();
    const DisplayedBalanceValues& shown = DisplayedBalances();
    const float s = f.sc.s;
    const float d = f.sc.d;
    ImDrawList* dl = f.dl;

    frameTopMargin(f, kDashboard, TopMarginFallback::None);
    RenderAmountWithUsd(app, dl, f.avail.x, f.sc.h, f.sc.v, schema.get(kDashboard, "hero-height").size);
    RenderSyncBar(app, dl, f.sc.v);
    ImGui::Dummy(ImVec2(0.0f, f.gap));

    br::TileFacts tf;
    tf.availWidth = f.avail.x;
    tf.availHeight = f.avail.y;
    tf.s = s;
    tf.compactWidth = LayoutTokens::compactWidth;
    tf.compactHeight = LayoutTokens::compactHeight;
    tf.compactCutoff = balanceSize(kDashboard, "compact-cutoff", 500.0f);
    tf.numCols = balanceSize(kDashboard, "tile-num-cols", 4.0f);
    tf.compactCols = balanceSize(kDashboard, "tile-compact-cols", 2.0f);
    const br::TileGrid grid = br::tileGrid(tf);
    // The columns share the width minus the gaps between them. With 4 columns, an available width
    // of 600 and a gap of 12 the tile width is (600 - 36) / 4 = 141.
    const float tileW = (f.avail.x - static_cast<float>(grid.columns - 1) * f.gap) / static_cast<float>(grid.columns);

    // The tile content minimum is one caption, one overline and one subtitle line plus lg and sm
    // padding. grid.rows is also passed to the height helper.
    const float tileH = frameCardHeightFor(
        f, kDashboard, f.captionSize + 2.0f * f.lg * d + f.overlineSize + 2.0f * f.sm * d + f.subtitle1Size,
        {"card-height", "tile-min-height", 70.0f, "tile-height-ratio", 0.16f}, grid.rows);
    rec.tileColumns = grid.columns;
    rec.tileRows = grid.rows;
    rec.tileHeight = tileH;
    // The reserved height comes from the grid, the tile height and the gap, and the Dummy below
    // uses exactly this value.
    rec.reservedHeight = br::tileReservedHeight(grid, tileH, f.gap);

    // Both buffers are refreshed on every frame before the tiles take pointers to them.
    std::snprintf(g_shieldedText, sizeof g_shieldedText, "%s", shownBalance("%.8f", shown.shielded).c_str());
    std::snprintf(g_transparentText, sizeof g_transparentText, "%s", shownBalance("%.8f", shown.transparent).c_str());
    const char* clickToOpen = util::tr("tile_click_to_open");
    // Both balance tiles and the quick receive tile open the Receive page; only quick send opens
    // Send.
    const Tile tiles[4] = {
        {util::upperCaseText(util::tr("shielded")), g_shieldedText,
         schema.resolveColor("var(--accent-shielded)", cs.success), "\xEE\xA7\xA0", NavPage::Receive, false},
        {util::upperCaseText(util::tr("transparent")), g_transparentText,
         schema.resolveColor("var(--accent-transparent)", cs.warning), "\xEE\xBD\x8A", NavPage::Receive, false},
        {util::upperCaseText(util::tr("quick_send")), clickToOpen, schema.resolveColor("var(--accent-action)", cs.primary),
         "\xEE\x82\xB2", NavPage::Send, true},
        {util::upperCaseText(util::tr("quick_receive")), clickToOpen,
         schema.resolveColor("var(--accent-action)", cs.primary), "\xEE\x82\xB5", NavPage::Receive, true},
    };

    ImFont* iconFont = typo.iconFont(IconSize::Small);
    // Without an icon font the Body2 font is used. If that is also null, the icon width is
    // measured as zero.
    if (!iconFont) iconFont = typo.getFont(TypeStyle::Body2);
    const float iconSize = fontSize(iconFont);
    const float accentW = balanceSize(kBalance, "accent-width", 4.0f) * s;
    // A non-negative card-padding is used unscaled for both axes. A negative one falls back to
    // f.lg * d horizontally and f.sm * d vertically.
    const float padSetting = schema.get(kDashboard, "card-padding").size;
    const float padX = padSetting >= 0.0f ? padSetting : f.lg * d;
    const float padY = padSetting >= 0.0f ? padSetting : f.sm * d;
    const int glowAlpha = std::clamp(static_cast<int>(balanceSize(kBalance, "hover-glow-alpha", 40.0f)), 0, 255);
    const float glowThickness = balanceSize(kBalance, "hover-glow-thickness", 1.5f) * s;
    const ImVec2 P = ImGui::GetCursorScreenPos();

    for (int i = 0; i < 4; ++i) {
        const Tile& t = tiles[i];
        // tileCell turns the index into a row and column of the chosen grid, so the tiles wrap to
        // a new row when there are fewer columns.
        const br::TileCell cell = br::tileCell(i, grid.columns);
        const ImVec2 min(P.x + static_cast<float>(cell.column) * (tileW + f.gap),
                         P.y + static_cast<float>(cell.row) * (tileH + f.gap));
        const ImVec2 max(min.x + tileW, min.y + tileH);
        rec.tileMin[i] = min;
        rec.tileMax[i] = max;
        drawFrameCard(f, min, max);
        // The clip rect keeps only the leftmost accentW pixels of a rect rounded on the left, so
        // the accent strip follows the tile's rounded left corners.
        dl->PushClipRect(min, ImVec2(min.x + accentW, max.y), true);
        dl->AddRectFilled(min, max, t.accent, f.rounding, ImDrawFlags_RoundCornersLeft);
        dl->PopClipRect();

        const ImVec2 inner(min.x + padX, min.y + padY);
        const float iconW = iconFont ? iconFont->CalcTextSizeA(iconSize, FLT_MAX, 1000.0f, t.icon).x : 0.0f;
        dl->AddText(iconFont, iconSize, inner, t.accent, t.icon);
        dl->AddText(f.overline, f.overlineSize, ImVec2(inner.x + iconW + f.sm * d, inner.y), cs.onSurfaceMedium,
                    t.label.c_str());
        // Action tiles show their secondary text in the muted colour, and balance tiles show it in
        // their accent colour.
        dl->AddText(f.caption, f.captionSize, ImVec2(inner.x, inner.y + f.overlineSize + 4.0f * s),
                    t.action ? cs.onSurfaceMedium : t.accent, t.second);

        // Hovering draws the outline and the hand cursor. A left press starts navigation on the
        // frame the button goes down; the false argument stops repeats while it is held.
        if (IsMouseHoveringRectUnblocked(min, max)) {
            dl->AddRect(min, max, IM_COL32(255, 255, 255, glowAlpha), f.rounding, 0, glowThickness);
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) app->setCurrentPage(t.target);
        }
    }

    // The tiles were drawn by hand, so the grid's reserved height keeps the layout tail below the
    // last row.
    ImGui::Dummy(ImVec2(f.avail.x, rec.reservedHeight));
    ImGui::Dummy(ImVec2(0.0f, f.gap));
    renderLayoutTail(app, f, kDashboard);
}

}  // namespace quorvex::ui
