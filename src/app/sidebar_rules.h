#pragma once
// The navigation sidebar's decisions, kept free of ImGui and App state so
// they can be checked on their own: which rows show and which are locked,
// keyboard moves, how far the sidebar is expanded, where every row sits in a
// window of a given height, the item's bevel and inset-shadow strengths and
// the badge text.
#include "app/app_types.h"
#include "services/wallet_records.h"

#include <array>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorvex::sidebar_rules {

// ---- Rows ----

// Material Icons code point of a page's row.
char32_t navIcon(NavPage page);
// Rows 9 and 11 are hidden aliases: never laid out, drawn or reached by keys.
bool isShownPage(NavPage page);
// Pages that need an unlocked wallet: all but Console, Network and Settings.
bool isWalletPage(NavPage page);
// The nearest shown page after / before the given one; the page itself when
// there is none.
NavPage nextShownPage(NavPage page);
NavPage previousShownPage(NavPage page);

// ---- Keyboard ----

// Key state of one frame; a key counts on its first frame and on repeat.
struct KeyFacts {
    bool textInput = false;  // a text field has the keyboard
    bool ctrl = false;
    bool up = false;      // Up arrow or K
    bool down = false;    // Down arrow or J
    bool toggle = false;  // "["
};

struct KeyOutcome {
    NavPage page = NavPage::Overview;
    bool toggleCollapsed = false;
};

// The wallet lock does not apply here: a locked page can be reached.
KeyOutcome applyKeys(NavPage page, const KeyFacts& keys);

// ---- Expansion ----

// 0 at the collapsed width, 1 at the expanded one; 1 when the expanded width
// is not the larger.
float expansion(float width, float expandedWidth, float collapsedWidth);
// Labels, section labels and badge numbers show above 0.3; below, an icon rail.
bool isLabelled(float expansion);

// ---- Vertical plan ----

// All sizes scaled. sectionLabelHeight is the height of one section label.
struct PlanInput {
    float height = 0.0f;
    bool labelled = true;
    float itemHeight = 0.0f;
    float buttonSpacing = 0.0f;
    float sectionGap = 0.0f;
    float navGap = 0.0f;
    float stripHeight = 0.0f;
    float bottomPadding = 0.0f;
    float sectionLabelHeight = 0.0f;
    float minHeight = 0.0f;
};

inline constexpr int kMaxSectionMarks = 4;

// Positions relative to the panel's top.
struct Plan {
    float shrink = 1.0f;  // factor on item height, spacing and gaps
    float itemHeight = 0.0f;
    float buttonSpacing = 0.0f;
    float sectionGap = 0.0f;
    float navGap = 0.0f;
    std::array<float, kNavItems.size()> rowTop{};  // by row; hidden rows stay 0
    std::array<float, kMaxSectionMarks> marks{};  // section labels, or rail dividers
    int markCount = 0;
    float endY = 0.0f;         // below the last row
    float panelHeight = 0.0f;  // collapse strip to the bottom of the exit strip
};

// Items, spacing and gaps shrink together when the window is too short, to
// 55 % at the least, or to the share that still fills the scaled min-height.
Plan planVertical(const PlanInput& in);

// The sidebar's insets: glass margins at the sides and above/below, and the
// item insets of the icon rail and of the labelled sidebar.
struct SidebarMargins {
    float left = 0.0f;
    float right = 0.0f;
    float vertical = 0.0f;
    float padCollapsed = 0.0f;
    float padExpanded = 0.0f;
};
struct SidebarRoom {
    PlanInput plan;
    SidebarMargins margins;
};
// A theme's sizes fitted to a sidebar of width x in.height, so every item
// stays on it: each margin and inset takes at most an eighth of the width,
// the strips, the padding below and the vertical margin at most an eighth of
// the height, each gap between items (spacing, section and nav gaps, a
// section label) at least 0 and at most an item's height, and when the
// items would still reach below the sidebar every height of the plan
// shrinks alike until they fit between the vertical margins (the plan's
// height is then that room).
SidebarRoom fitSidebar(PlanInput in, float width, SidebarMargins margins);

struct PanelSpan {
    float top = 0.0f;
    float bottom = 0.0f;
};

// The panel centred in the height, at least marginY from its top; at the top
// (or above the bottom by its height) when that does not fit.
PanelSpan panelSpan(float originY, float height, float panelHeight, float marginY);

// ---- Item look ----

// 1 selected, 0.5 hovered, else 0 (resting).
float itemDepth(bool selected, bool hovered);

// Alphas of the lit and the shaded outline of a bevel ring.
struct RingAlphas {
    float lit = 0.0f;    // A1
    float shade = 0.0f;  // A2
};

// The ring just outside the item, distancePx away.
RingAlphas outerRingAlphas(float depth, float distancePx);
// The ring on the item's edge.
RingAlphas edgeRingAlphas(float depth);
// How much of a ring's colour a vertex of light weight t takes: a ramp
// from t0 to t1.
float rampWeight(float t, float t0, float t1);

// Alpha of the inset shadow's layer n (0 outermost ... 7 innermost).
std::array<int, 8> insetShadowAlphas(float depth, float maxAlpha);

// ---- Labels and badges ----

// The font size that fits a text of textWidth (at size) into space.
float fittedFontSize(float size, float textWidth, float space);

// An item's icon and label, laid out as one group.
struct ItemLabelInput {
    float itemLeft = 0.0f;
    float itemRight = 0.0f;
    float sidePadding = 0.0f;   // kept free inside both sides
    float badgeReserve = 0.0f;  // kept free at the right, inside the padding, for the row's badge
    float iconWidth = 0.0f;
    float gap = 0.0f;       // between icon and label
    float fontSize = 0.0f;  // the label style's size
};

struct ItemLabelLayout {
    float groupLeft = 0.0f;  // the icon's left edge
    float fontSize = 0.0f;   // 0: the label is not drawn
    float labelWidth = 0.0f;
};

// The group centred in the item when it fits between the side paddings and
// the badge's corner; otherwise moved just clear of the badge; and when it
// does not fit there either, its label set smaller in proportion.
ItemLabelLayout layoutItemLabel(const ItemLabelInput& in, const std::function<float(float size)>& widthAt);
// The number on a badge: empty in the rail or without a count, capped at 99.
std::string badgeText(int count, bool labelled);

// The History badge counts the pending transactions (no confirmation, and
// no confirmed row of the same txid) that the user has not seen on History.
std::unordered_set<std::string> pendingTransactionIds(const std::vector<TransactionInfo>& transactions);
int unseenPendingCount(const std::unordered_set<std::string>& pending, const std::unordered_set<std::string>& seen);

}  // namespace quorvex::sidebar_rules
