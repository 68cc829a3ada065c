/*
 * Pure sidebar rules. A row's index is its NavPage value, which indexes kNavItems, kIcons and
 * Plan::rowTop alike. fitSidebar caps a theme's sizes to the window and can scale them;
 * planVertical then places the shown rows and section marks, and panelSpan places the panel in the
 * window. The look helpers map an item's depth (0, 0.5 or 1) to bevel and inset-shadow alphas, and
 * the badge helpers count unseen pending transactions.
 */
#include "app/sidebar_rules.h"

#include "ui/widgets/text_fit.h"

#include <algorithm>
#include <cmath>

namespace quorvex::sidebar_rules {

namespace {

// Indexed by row, so the order must follow NavPage. Entries 9 and 11 repeat the entry before them.
constexpr std::array<char32_t, kNavItems.size()> kIcons = {
    0xE88A,  // home
    0xE0B2,  // call_made
    0xE0B5,  // call_received
    0xE889,  // history
    0xE0BA,  // contacts
    0xE0B7,  // chat
    0xEA3C,  // construction
    0xE8E5,  // trending_up
    0xEB8E,  // terminal
    0xEB8E,
    0xE9F4,  // hub
    0xE9F4,
    0xE87A,  // explore
    0xE8B8,  // settings
};

int rowOf(NavPage page) { return static_cast<int>(page); }
// Values outside kNavItems are rejected, so navIcon returns 0 for them.
bool validRow(int row) { return row >= 0 && row < static_cast<int>(kNavItems.size()); }

// (k, m, n) of the bevel at a depth: raised at 0, pressed at 1.
struct BevelBlend {
    float k;
    float m;
    float n;
};

// There are only three steps, and a depth between steps takes the lower one: 0.7 gives the half
// blend.
BevelBlend bevelBlend(float depth) {
    if (depth >= 1.0f) return {0.0f, 15.0f, 60.0f};
    if (depth >= 0.5f) return {0.5f, 7.5f, 30.0f};
    return {1.0f, 0.0f, 0.0f};
}

}  // namespace

char32_t navIcon(NavPage page) {
    const int row = rowOf(page);
    return validRow(row) ? kIcons[static_cast<std::size_t>(row)] : 0;
}

bool isShownPage(NavPage page) {
    const int row = rowOf(page);
    return validRow(row) && page != NavPage::ConsoleAlias && page != NavPage::LiteServers;
}

bool isWalletPage(NavPage page) {
    // No range check here: any value other than these four counts as a wallet page.
    return page != NavPage::Console && page != NavPage::ConsoleAlias && page != NavPage::Network &&
           page != NavPage::Settings;
}

NavPage nextShownPage(NavPage page) {
    // There is no wrap-around; at the last shown row the page stays where it is.
    for (int row = rowOf(page) + 1; validRow(row); ++row)
        if (isShownPage(static_cast<NavPage>(row))) return static_cast<NavPage>(row);
    return page;
}

NavPage previousShownPage(NavPage page) {
    // The min lets a value past the end start its search from the last row.
    for (int row = std::min(rowOf(page), static_cast<int>(kNavItems.size())) - 1; row >= 0; --row)
        if (isShownPage(static_cast<NavPage>(row))) return static_cast<NavPage>(row);
    return page;
}

KeyOutcome applyKeys(NavPage page, const KeyFacts& keys) {
    KeyOutcome out;
    out.page = page;
    // Text input or Ctrl blocks every key, the collapse toggle too.
    if (keys.textInput || keys.ctrl) return out;
    if (keys.up) out.page = previousShownPage(out.page);
    // With both keys pressed, up runs first: on the first shown row it does nothing, and down then
    // moves one row forward.
    if (keys.down) out.page = nextShownPage(out.page);
    out.toggleCollapsed = keys.toggle;
    return out;
}

float expansion(float width, float expandedWidth, float collapsedWidth) {
    // The negated test also sends NaN widths to 1. With a collapsed width of 60, an expanded width
    // of 220 and a width of 140, the result is 80/160 = 0.5.
    if (!(expandedWidth > collapsedWidth)) return 1.0f;
    return std::clamp((width - collapsedWidth) / (expandedWidth - collapsedWidth), 0.0f, 1.0f);
}

bool isLabelled(float e) { return e > 0.3f; }

Plan planVertical(const PlanInput& in) {
    const int sections = 2;  // TOOLS and ADVANCED among the shown rows
    // These counts must match kNavItems: 14 rows less the 2 hidden ones, and the two section
    // labels.
    const int shownRows = 12;
    const float labels = in.labelled ? static_cast<float>(sections) * in.sectionLabelHeight : 0.0f;
    // In the rail a section takes two 0.4 parts of a gap, matching the loop below.
    const float gapsPerSection = in.labelled ? 1.0f : 0.8f;
    const float fixed = in.bottomPadding + 2.0f * in.stripHeight + labels;
    const float shrinkable = in.navGap + static_cast<float>(shownRows) * (in.itemHeight + in.buttonSpacing) +
                             static_cast<float>(sections) * gapsPerSection * in.sectionGap;

    Plan plan;
    // Shrinking happens only when the window is too short. With fixed 100, shrinkable 500 and
    // height 400, shrink is 0.6; at height 300 the raw 0.4 is raised to the 0.55 floor. A
    // minHeight above fixed can raise the floor, and shrink is capped at 1.
    if (shrinkable > 0.0f && in.height < fixed + shrinkable) {
        float floor = 0.55f;
        if (fixed < in.minHeight) floor = std::max(0.55f, (in.minHeight - fixed) / shrinkable);
        plan.shrink = std::min(1.0f, std::max((in.height - fixed) / shrinkable, floor));
    }
    plan.itemHeight = in.itemHeight * plan.shrink;
    plan.buttonSpacing = in.buttonSpacing * plan.shrink;
    plan.sectionGap = in.sectionGap * plan.shrink;
    plan.navGap = in.navGap * plan.shrink;

    // y starts below the top strip and the nav gap, measured from the panel's top.
    float y = in.stripHeight + plan.navGap;
    for (const NavItem& row : kNavItems) {
        if (!isShownPage(row.page)) continue;
        if (row.sectionLabel) {
            if (in.labelled) {
                y += plan.sectionGap;
                // Marks beyond kMaxSectionMarks are dropped, but the space for them is still
                // added.
                if (plan.markCount < kMaxSectionMarks) plan.marks[static_cast<std::size_t>(plan.markCount++)] = y;
                y += in.sectionLabelHeight;
            } else {
                y += 0.4f * plan.sectionGap;
                if (plan.markCount < kMaxSectionMarks) plan.marks[static_cast<std::size_t>(plan.markCount++)] = y;
                y += 0.4f * plan.sectionGap;
            }
        }
        plan.rowTop[static_cast<std::size_t>(rowOf(row.page))] = y;
        y += plan.itemHeight + plan.buttonSpacing;
    }
    plan.endY = y;
    // stripHeight is counted a second time for the exit strip below the rows.
    plan.panelHeight = in.stripHeight + y + in.bottomPadding;
    return plan;
}

SidebarRoom fitSidebar(PlanInput in, float width, SidebarMargins margins) {
    // An eighth of the width or height caps each margin; negative sizes count as 0.
    const float across = std::max(0.0f, width) / 8.0f;
    const float down = std::max(0.0f, in.height) / 8.0f;
    for (float* v : {&margins.left, &margins.right, &margins.padCollapsed, &margins.padExpanded})
        *v = std::min(*v, across);
    margins.vertical = std::min(margins.vertical, down);
    in.stripHeight = std::min(in.stripHeight, down);
    in.bottomPadding = std::min(in.bottomPadding, down);
    // A gap or a section label between items is no taller than an item: the
    // shrink below then leaves the items their share.
    for (float* v : {&in.buttonSpacing, &in.sectionGap, &in.navGap, &in.sectionLabelHeight})
        *v = std::clamp(*v, 0.0f, std::max(0.0f, in.itemHeight));
    const Plan plan = planVertical(in);
    // Example: height 400 and vertical margin 20 leave room 360; a panel height of 450 gives k =
    // 0.8, which scales every height, and in.height becomes 360.
    if (in.height > 0.0f && plan.panelHeight > in.height) {
        // Between the margins, so that the exit strip covers no item.
        const float room = std::max(0.0f, in.height - 2.0f * margins.vertical);
        const float k = room / plan.panelHeight;
        for (float* v : {&in.itemHeight, &in.buttonSpacing, &in.sectionGap, &in.navGap, &in.stripHeight,
                         &in.bottomPadding, &in.sectionLabelHeight, &in.minHeight})
            *v *= k;
        in.height = room;
    }
    return {in, margins};
}

PanelSpan panelSpan(float originY, float height, float panelHeight, float marginY) {
    // The offset is centred but at least marginY. If the panel then overflows, it sits at height
    // minus panelHeight, or at 0. The bottom is cut at marginY above the end.
    float offset = std::max((height - panelHeight) * 0.5f, marginY);
    if (offset + panelHeight > height) offset = std::max(0.0f, height - panelHeight);
    PanelSpan span;
    span.top = originY + offset;
    span.bottom = std::min(originY + height - marginY, span.top + panelHeight);
    return span;
}

float itemDepth(bool selected, bool hovered) {
    if (selected) return 1.0f;
    return hovered ? 0.5f : 0.0f;
}

RingAlphas outerRingAlphas(float depth, float distancePx) {
    const BevelBlend b = bevelBlend(depth);
    // A ring within 1 px gets 30 instead of 20, with lit at 0.6 of shade. At depth 1, k is 0, so
    // the outer ring disappears.
    const float base = distancePx > 1.0f ? 20.0f : 30.0f;
    return {0.6f * base * b.k, base * b.k};
}

RingAlphas edgeRingAlphas(float depth) {
    const BevelBlend b = bevelBlend(depth);
    // Resting gives 40/45, hovered 27.5/52.5 and pressed 15/60: the lit edge fades while the shade
    // deepens.
    return {40.0f * b.k + b.m, 45.0f * b.k + b.n};
}

float rampWeight(float t, float t0, float t1) {
    // t is clamped to 0..1 first; when t1 is not above t0 the weight is 0.
    if (!(t1 > t0)) return 0.0f;
    return std::clamp((std::clamp(t, 0.0f, 1.0f) - t0) / (t1 - t0), 0.0f, 1.0f);
}

std::array<int, 8> insetShadowAlphas(float depth, float maxAlpha) {
    std::array<int, 8> out{};
    // The alpha falls off quadratically from layer 0 to 0 at layer 7. With depth 1 and maxAlpha
    // 80, layer 0 is 80 and layer 1 is 80*(6/7)^2 = 58.8, truncated to 58.
    const float a = std::trunc(depth * maxAlpha);
    for (int n = 0; n < 8; ++n) {
        const float c = static_cast<float>(n) / 7.0f;
        const float alpha = std::min(255.0f, a * (1.0f - c) * (1.0f - c));
        out[static_cast<std::size_t>(n)] = std::max(0, static_cast<int>(alpha));
    }
    return out;
}

float fittedFontSize(float size, float textWidth, float space) {
    // The size is never enlarged; a zero or negative text width leaves it as it is.
    if (textWidth <= space || textWidth <= 0.0f) return size;
    return size * std::max(0.0f, space) / textWidth;
}

ItemLabelLayout layoutItemLabel(const ItemLabelInput& in, const std::function<float(float)>& widthAt) {
    const float left = in.itemLeft + in.sidePadding;
    const float right = in.itemRight - in.sidePadding - in.badgeReserve;
    ItemLabelLayout out;
    out.fontSize = ui::FitTextSize(in.fontSize, right - left - in.iconWidth - in.gap, widthAt);
    // Below size 1 the label has no width, so the group is the icon alone.
    out.labelWidth = out.fontSize >= 1.0f ? widthAt(out.fontSize) : 0.0f;
    const float group = in.iconWidth + (out.labelWidth > 0.0f ? in.gap + out.labelWidth : 0.0f);
    const float centred = 0.5f * (in.itemLeft + in.itemRight - group);
    // The min keeps the group clear of the badge; the max wins when the group is wider than the
    // space, which pins it at the left padding.
    out.groupLeft = std::max(left, std::min(centred, right - group));
    return out;
}

std::string badgeText(int count, bool labelled) {
    if (!labelled || count <= 0) return {};
    return std::to_string(std::min(count, 99));
}

// Two passes, so that a confirmed row of a txid excludes it whatever the order of the rows.
std::unordered_set<std::string> pendingTransactionIds(const std::vector<TransactionInfo>& transactions) {
    std::unordered_set<std::string> confirmed;
    for (const TransactionInfo& t : transactions) {
        if (t.confirmations > 0) confirmed.insert(t.txid);
    }
    std::unordered_set<std::string> pending;
    for (const TransactionInfo& t : transactions) {
        if (t.confirmations == 0 && !confirmed.contains(t.txid)) pending.insert(t.txid);
    }
    return pending;
}

int unseenPendingCount(const std::unordered_set<std::string>& pending, const std::unordered_set<std::string>& seen) {
    int count = 0;
    for (const std::string& txid : pending) {
        if (!seen.contains(txid)) ++count;
    }
    return count;
}

}  // namespace quorvex::sidebar_rules
