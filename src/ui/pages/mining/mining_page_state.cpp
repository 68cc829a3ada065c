/*
 * Holds the page's single state object and derives, each frame, the layout figures all panels
 * share, from the typography, the scale tokens and the available area.
 */
#include "ui/pages/mining/mining_page_state.h"

#include <algorithm>

#include "ui/pages/mining/mining_panel_draw.h"
#include "ui/theme/typography.h"
#include "ui/widgets/layout_tokens.h"

namespace quorvex::ui {

namespace {

// The height the page's cards share: the content height less three section
// headings and the gaps between them, at least the schema's card-budget-min.
float cardBudget(float availHeight, float density, float gap, ImFont* overline) {
    // For example, with ItemSpacing.y 4, gap 8 and a section height of 20, an area 800 high gives
    // 800 - 3*(20+4+8) - (4+8) = 692.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float section =
        2.0f * style.ItemSpacing.y + LayoutTokens::spacingXs * density + mining_draw::sizeOf(overline);
    return std::max(availHeight - 3.0f * (section + style.ItemSpacing.y + gap) - (style.ItemSpacing.y + gap),
                    mining_draw::schemaSize("card-budget-min", 200.0f));
}

}  // namespace

// A function-local static built on first call; its constructor puts the default pool address into
// the URL buffer.
MiningPageState& miningPageState() {
    static MiningPageState state;
    return state;
}

MiningPanelLayout miningPanelLayout(ImVec2 available) {
    const Typography& typo = Typography::instance();
    MiningPanelLayout l;
    l.drawList = ImGui::GetWindowDrawList();
    l.caption = typo.getFont(TypeStyle::Caption);
    l.subtitle = typo.getFont(TypeStyle::Subtitle1);
    l.overline = typo.getFont(TypeStyle::Overline);
    // Floored at 0.01 so that sizes built from s never collapse to zero.
    l.s = std::max(0.01f, Layout::currentEffectiveScale());
    l.hScale = Layout::hScale(available.x);
    l.density = Layout::densityScale(available.y);
    l.pad = LayoutTokens::spacingLg * l.s;
    l.gap = 8.0f * l.s;
    l.contentWidth = available.x;
    l.card.rounding = 8.0f * l.s;
    l.card.fillAlpha = 18;
    l.card.borderAlpha = 30;
    l.card.borderWidth = 1.0f;
    l.budget = cardBudget(available.y, l.density, l.gap, l.overline);
    // For example, s 1 and a budget of 692 give max(60, 152.24) = 152.24. The floor grows with the
    // square of the scale.
    l.logHeight = std::max(60.0f * l.s * l.s, 0.22f * l.budget);
    return l;
}

}  // namespace quorvex::ui
