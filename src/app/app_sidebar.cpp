// The navigation sidebar at the window's left edge: a glass panel with the
// collapse strip, the twelve page items under their sections, badges, and
// the exit strip. Narrow, it becomes an icon rail with dividers. The page,
// the collapsed flag and the width animation belong to the caller.
#include "app/app.h"

#include "app/app_sidebar.h"
#include "app/main_window_rules.h"
#include "app/sidebar_rules.h"
#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <string>

namespace quorvex {

namespace ui {

// Reads one unscaled size from components.sidebar. A negative size counts as unset and yields the
// fallback.
float sidebarMetric(const char* key, float fallback) {
    const float size = UISchema::instance().get("components.sidebar", key).size;
    return size >= 0.0f ? size : fallback;
}

}  // namespace ui

// The schema size, or the fallback, multiplied by the caller's scale. For example, an unset
// "item-height" at scale 1.5 gives 69.
float App::sidebarScaledMetric(float scale, const char* key, float fallback) {
    return ui::sidebarMetric(key, fallback) * scale;
}

namespace {

using util::tr;
using util::trOr;
namespace sr = sidebar_rules;

// Every size of components.sidebar the sidebar draws with, scaled.
struct Metrics {
    // width is the fully expanded width and collapsedWidth the icon rail's width. Both are limited
    // by the window's work width before use.
    float width, collapsedWidth;
    float glassMarginY, glassMarginLeft, glassMarginRight;
    float stripHeight;
    float padCollapsed, padExpanded;
    float iconHalf, iconLabelGap;
    float dotRadius, numberRadius, badgeInsetX, badgeInsetY;
    float bottomPadding, exitIconGap;
    float sectionLabelPadLeft, sectionLabelPadBottom;
    float itemHeight, navGap, sectionGap, buttonSpacing;
    float minHeight;
};

// Every field is the schema value, or its fallback, times s. Both widths then go through
// sidebarWidthInWindow against the viewport's work width, so a narrow window can cap them.
Metrics readMetrics(float s) {
    auto m = [s](const char* key, float fallback) { return App::sidebarScaledMetric(s, key, fallback); };
    Metrics out{};
    const float windowWidth = ImGui::GetMainViewport()->WorkSize.x;
    out.width = main_window_rules::sidebarWidthInWindow(m("width", 160.0f), windowWidth);
    out.collapsedWidth = main_window_rules::sidebarWidthInWindow(m("collapsed-width", 64.0f), windowWidth);
    out.glassMarginY = m("glass-margin-y", 6.0f);
    out.glassMarginLeft = m("glass-margin-left", 6.0f);
    out.glassMarginRight = m("glass-margin-right", 2.0f);
    out.stripHeight = m("strip-height", 20.0f);
    out.padCollapsed = m("button-pad-collapsed", 8.0f);
    out.padExpanded = m("button-pad-expanded", 14.0f);
    out.iconHalf = m("icon-half-size", 7.0f);
    out.iconLabelGap = m("icon-label-gap", 8.0f);
    out.dotRadius = m("badge-radius-dot", 4.0f);
    out.numberRadius = m("badge-radius-number", 8.0f);
    out.badgeInsetX = m("badge-inset-x", 6.0f);
    out.badgeInsetY = m("badge-inset-y", 5.0f);
    out.bottomPadding = m("bottom-padding", 6.0f);
    out.exitIconGap = m("exit-icon-gap", 4.0f);
    out.sectionLabelPadLeft = m("section-label-pad-left", 16.0f);
    out.sectionLabelPadBottom = m("section-label-pad-bottom", 4.0f);
    out.itemHeight = m("item-height", 46.0f);
    out.navGap = m("nav-gap", 20.0f);
    out.sectionGap = m("section-gap", 8.0f);
    out.buttonSpacing = m("button-spacing", 6.0f);
    out.minHeight = m("min-height", 360.0f);
    return out;
}

// The inset shadow's four values, read again only after a schema change.
struct InsetShadowParams {
    // -1 never equals a schema generation cast from an unsigned value, so the first call always
    // loads the four values.
    std::int64_t generation = -1;
    float threshold = 0.1f;
    float inset = 1.0f;  // times the scale at use
    float maxAlpha = 140.0f;
    float fadeRatio = 0.35f;
};

// The cache is function-local and static, so the returned reference stays valid. It is refreshed
// only when the schema's generation changes. Otherwise the four lookups are skipped on every item
// of every frame.
const InsetShadowParams& insetShadowParams() {
    static InsetShadowParams p;
    const ui::UISchema& schema = ui::UISchema::instance();
    if (p.generation != static_cast<std::int64_t>(schema.generation())) {
        p.generation = schema.generation();
        p.threshold = ui::sidebarMetric("inset-shadow-threshold", 0.1f);
        p.inset = ui::sidebarMetric("inset-shadow-inset", 1.0f);
        p.maxAlpha = ui::sidebarMetric("inset-shadow-max-alpha", 140.0f);
        p.fadeRatio = ui::sidebarMetric("inset-shadow-fade-ratio", 0.35f);
    }
    return p;
}

struct Palette {
    ImU32 hover, divider, icon;
};

// Resolved on each call. The literal colours apply when the theme defines no such variable.
Palette sidebarPalette() {
    const ui::UISchema& schema = ui::UISchema::instance();
    return {schema.resolveColor("var(--sidebar-hover)", 0x19ffffff),
            schema.resolveColor("var(--sidebar-divider)", 0x0fffffff),
            schema.resolveColor("var(--sidebar-icon)", 0x3cffffff)};
}

// Only the alpha byte changes, multiplied by the factor clamped to 0..1. Example: alpha 0x3C (60)
// at factor 0.5 becomes 30. RGB stays as it was.
ImU32 scaleAlpha(ImU32 c, float factor) {
    const float a = static_cast<float>((c >> IM_COL32_A_SHIFT) & 0xFF) * std::clamp(factor, 0.0f, 1.0f);
    return (c & ~IM_COL32_A_MASK) | (static_cast<ImU32>(a) << IM_COL32_A_SHIFT);
}

struct Glyph {
    // Room for the longest UTF-8 sequence, four bytes, plus the terminator. Zero-initialised so
    // the text always ends.
    char text[5] = {};
};

Glyph glyphOf(char32_t codepoint) {
    Glyph g;
    ImTextCharToUtf8(g.text, static_cast<unsigned int>(codepoint));
    return g;
}

// Falls back to ImGui's current font. Callers still check for null, because that may be null too.
ImFont* fontOr(ImFont* font) { return font ? font : ImGui::GetFont(); }

// Text centred on a point, in a font at a size.
void drawCentred(ImDrawList* dl, ImFont* font, float size, const ImVec2& centre, ImU32 colour, const char* text) {
    font = fontOr(font);
    if (!font) return;
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
    dl->AddText(font, size, ImVec2(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f), colour, text);
}

// Returns 0 when no font is available, so callers add no width for missing text.
float textWidth(ImFont* font, float size, const char* text) {
    font = fontOr(font);
    return font ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x : 0.0f;
}

// Recolours the vertices appended since first: white or black, the alpha a
// function of the vertex's light weight over the item, times the vertex's
// own coverage so the anti-aliased fringe stays soft.
template <typename AlphaOf>
void recolour(ImDrawList* dl, int first, bool white, const ImVec2& centre, const ImVec2& size, AlphaOf alphaOf) {
    // The RGB part has zero alpha, so OR-ing in the computed alpha gives the final colour. The
    // placeholder's opaque body gives coverage 1, and the anti-aliased fringe gives coverage 0, so
    // the fringe stays transparent.
    const ImU32 rgb = white ? IM_COL32(255, 255, 255, 0) : IM_COL32(0, 0, 0, 0);
    for (int i = first; i < dl->VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl->VtxBuffer[i];
        const float coverage = static_cast<float>((v.col >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
        const float t = ui::CutoutLightWeight(v.pos.x, v.pos.y, centre.x, centre.y, size.x, size.y);
        const float a = std::clamp(alphaOf(t) * coverage, 0.0f, 255.0f);
        v.col = rgb | (static_cast<ImU32>(a) << IM_COL32_A_SHIFT);
    }
}

struct Ramp {
    float t0, t1;
};

// One bevel ring: a lit and a shaded outline of the item grown by distance.
void drawBevelRing(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding, float distance, Ramp ramp,
                   sr::RingAlphas alphas, bool pressed) {
    // Each ring is the same outline drawn twice. The first pass is white when not pressed; the
    // second is black and uses 1 − t, so the two passes weight opposite sides of the item. A
    // pressed item swaps colours and alphas, so the lit edge moves across. Growing the rounding by
    // the distance keeps the corners concentric.
    const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    const ImVec2 size(max.x - min.x, max.y - min.y);
    const ImVec2 a(min.x - distance, min.y - distance);
    const ImVec2 b(max.x + distance, max.y + distance);
    constexpr float kThickness = 0.75f;
    const ImU32 placeholder = IM_COL32(255, 255, 255, 255);

    // The vertex count is taken before each AddRect, so recolour touches only that outline's
    // vertices.
    int first = dl->VtxBuffer.Size;
    dl->AddRect(a, b, placeholder, rounding + distance, 0, kThickness);
    recolour(dl, first, !pressed, centre, size, [&](float t) {
        return (pressed ? alphas.shade : alphas.lit) * sr::rampWeight(t, ramp.t0, ramp.t1);
    });
    first = dl->VtxBuffer.Size;
    dl->AddRect(a, b, placeholder, rounding + distance, 0, kThickness);
    recolour(dl, first, pressed, centre, size, [&](float t) {
        return (pressed ? alphas.lit : alphas.shade) * sr::rampWeight(1.0f - t, ramp.t0, ramp.t1);
    });
}

// Eight black layers stepping inward: the item looks sunk in.
void drawInsetShadow(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding, float depth, float s) {
    const InsetShadowParams& p = insetShadowParams();
    // Written negated so that a NaN depth also returns, along with depths at or below the
    // threshold.
    if (!(depth > p.threshold)) return;
    const float d0 = p.inset * s;
    const float innerW = (max.x - min.x) - 2.0f * d0;
    const float innerH = (max.y - min.y) - 2.0f * d0;
    // An item too small to hold the first inset gets no shadow.
    if (innerW <= 0.0f || innerH <= 0.0f) return;
    const float fade = std::min(innerW, innerH) * p.fadeRatio;
    const std::array<int, 8> alphas = sr::insetShadowAlphas(depth, p.maxAlpha);
    // Layer n sits fade·n/7 + d0 inside the item. Example: a 100×40 item at s 1 with inset 1 has
    // fade 38·0.35 = 13.3, so layer 7 is inset 14.3 and layer 0 only 1. Drawing from the innermost
    // outward stacks the translucent layers, so the centre collects the most black.
    for (int n = 7; n >= 0; --n) {
        const int alpha = alphas[static_cast<std::size_t>(n)];
        if (alpha <= 0) continue;
        const float g = fade * static_cast<float>(n) / 7.0f + d0;
        const ImVec2 a(min.x + g, min.y + g);
        const ImVec2 b(max.x - g, max.y - g);
        // Layers that would invert on a thin item are skipped. The rounding shrinks with the inset
        // and is clamped at 0.
        if (b.x <= a.x || b.y <= a.y) continue;
        dl->AddRectFilled(a, b, IM_COL32(0, 0, 0, alpha), std::max(0.0f, rounding - g));
    }
}

// The selected item's animated theme effects; nothing while no effects are
// installed or they are switched off.
void drawSelectedEffects(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding) {
    // Both the enable hook and its answer are checked. Each effect hook is optional and is skipped
    // when not set.
    const ui::ThemeEffectsHooks& fx = ui::GetThemeEffectsHooks();
    if (!fx.enabled || !fx.enabled()) return;
    if (fx.drawGlowPulse) fx.drawGlowPulse(dl, min, max, rounding);
    if (fx.drawEdgeTrace) fx.drawEdgeTrace(dl, min, max, rounding);
    if (fx.drawEmberRise) fx.drawEmberRise(dl, min, max);
    if (fx.drawShimmer) fx.drawShimmer(dl, min, max, rounding);
    if (fx.drawGradientBorder) fx.drawGradientBorder(dl, min, max, rounding, 0.0f, 1.0f);
}

// Two scaled pixels, the Overline font's draw size and the label's bottom padding. The vertical
// plan reserves this much above each labelled section.
float sectionLabelHeight(float s, const Metrics& m) {
    return 2.0f * s + ui::FontDrawSize(fontOr(ui::Typography::instance().getFont(ui::TypeStyle::Overline))) +
           m.sectionLabelPadBottom;
}

// Falls back to 8 when the responsive section has no glass-rounding, then scales by s.
float glassRounding(float s) {
    const float size = ui::UISchema::instance().get("responsive", "glass-rounding").size;
    return (size >= 0.0f ? size : 8.0f) * s;
}

// Arrows and K/J count as up and down, with key repeat. Text-input and Ctrl state are passed on so
// the key rules can take them into account.
sr::KeyFacts readKeys() {
    const ImGuiIO& io = ImGui::GetIO();
    sr::KeyFacts keys;
    keys.textInput = io.WantTextInput;
    keys.ctrl = io.KeyCtrl;
    keys.up = ImGui::IsKeyPressed(ImGuiKey_UpArrow, true) || ImGui::IsKeyPressed(ImGuiKey_K, true);
    keys.down = ImGui::IsKeyPressed(ImGuiKey_DownArrow, true) || ImGui::IsKeyPressed(ImGuiKey_J, true);
    keys.toggle = ImGui::IsKeyPressed(ImGuiKey_LeftBracket, true);
    return keys;
}

// The theme's sizes as they fit a sidebar of width x height, and its plan's
// input. A theme may name any size a window holds; on the sidebar they give
// way to its items, so every page stays in reach.
struct Fitted {
    Metrics m;
    sr::PlanInput in;
    float expansion = 1.0f;
    bool labelled = true;
};

// The expansion says how far the current width lies between the rail and the full sidebar.
// fitSidebar may shrink the vertical sizes and margins to the available height and width. The
// shrunk values are copied back into the metrics, so drawing and geometry both use the fitted
// sizes rather than the theme's.
Fitted fitMetrics(const Metrics& metrics, float s, float width, float height) {
    Fitted f;
    f.m = metrics;
    f.expansion = sr::expansion(width, metrics.width, metrics.collapsedWidth);
    f.labelled = sr::isLabelled(f.expansion);
    Metrics& m = f.m;
    sr::PlanInput in;
    in.height = height;
    in.labelled = f.labelled;
    in.itemHeight = m.itemHeight;
    in.buttonSpacing = m.buttonSpacing;
    in.sectionGap = m.sectionGap;
    in.navGap = m.navGap;
    in.stripHeight = m.stripHeight;
    in.bottomPadding = m.bottomPadding;
    in.sectionLabelHeight = sectionLabelHeight(s, m);
    in.minHeight = m.minHeight;
    const sr::SidebarRoom room = sr::fitSidebar(in, width, {m.glassMarginLeft, m.glassMarginRight, m.glassMarginY,
                                                            m.padCollapsed, m.padExpanded});
    f.in = room.plan;
    m.itemHeight = f.in.itemHeight;
    m.buttonSpacing = f.in.buttonSpacing;
    m.sectionGap = f.in.sectionGap;
    m.navGap = f.in.navGap;
    m.stripHeight = f.in.stripHeight;
    m.bottomPadding = f.in.bottomPadding;
    m.minHeight = f.in.minHeight;
    m.glassMarginLeft = room.margins.left;
    m.glassMarginRight = room.margins.right;
    m.glassMarginY = room.margins.vertical;
    m.padCollapsed = room.margins.padCollapsed;
    m.padExpanded = room.margins.padExpanded;
    return f;
}

// Builds all rectangles from the fitted sizes. right is at least left + 1, so the panel keeps a
// positive width. The exit strip follows the last row plus bottom padding, but is pulled up to
// stay inside the panel. Item insets depend on the caller's collapsed flag, not on the expansion.
SidebarGeometry computeGeometry(const Fitted& f, const ImVec2& origin, float width, float height, bool collapsed) {
    const Metrics& m = f.m;
    SidebarGeometry g;
    g.expansion = f.expansion;
    g.labelled = f.labelled;
    g.plan = sr::planVertical(f.in);

    const float left = origin.x + m.glassMarginLeft;
    const float right = std::max(left + 1.0f, origin.x + width - m.glassMarginRight);
    const sr::PanelSpan span = sr::panelSpan(origin.y, height, g.plan.panelHeight, m.glassMarginY);
    g.panelMin = ImVec2(left, span.top);
    g.panelMax = ImVec2(right, span.bottom);
    g.collapseMin = g.panelMin;
    g.collapseMax = ImVec2(right, span.top + m.stripHeight);
    const float exitTop = std::min(span.top + g.plan.endY + m.bottomPadding, span.bottom - m.stripHeight);
    g.exitMin = ImVec2(left, exitTop);
    g.exitMax = ImVec2(right, exitTop + m.stripHeight);

    const float inset = collapsed ? m.padCollapsed : m.padExpanded;
    for (const NavItem& row : kNavItems) {
        if (!sr::isShownPage(row.page)) continue;
        const auto i = static_cast<std::size_t>(row.page);
        // Rows are indexed by page value. Pages that are not shown keep default rectangles.
        const float top = span.top + g.plan.rowTop[i];
        g.itemMin[i] = ImVec2(left + inset, top);
        g.itemMax[i] = ImVec2(right - inset, top + g.plan.itemHeight);
    }
    return g;
}

}  // namespace

namespace {

// Function-local static storage. renderSidebar refills it every frame, so readers see the
// positions from the last drawn frame.
std::array<SidebarDrawnItem, kNavItems.size()>& drawnItemsRecord() {
    static std::array<SidebarDrawnItem, kNavItems.size()> record{};
    return record;
}

}  // namespace

const std::array<SidebarDrawnItem, kNavItems.size()>& sidebarDrawnItems() { return drawnItemsRecord(); }

// Runs the same metric, fitting and geometry steps as renderSidebar. Other code asking with the
// same origin, size and collapsed flag gets the rectangles that are drawn.
SidebarGeometry sidebarGeometry(const ImVec2& origin, float width, float height, bool collapsed) {
    const float s = ui::Layout::currentEffectiveScale();
    return computeGeometry(fitMetrics(readMetrics(s), s, width, height), origin, width, height, collapsed);
}

void App::renderSidebar(NavPage& page, float width, float height, SidebarStatus& status, bool& collapsed,
                        bool walletLocked) {
    const float s = ui::Layout::currentEffectiveScale();
    const Fitted fitted = fitMetrics(readMetrics(s), s, width, height);
    const Metrics& m = fitted.m;
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    const Palette colours = sidebarPalette();
    const ui::Typography& type = ui::Typography::instance();

    ImGui::BeginChild("##Sidebar", ImVec2(width, height), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoBackground);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetWindowPos();
    const SidebarGeometry geo = computeGeometry(fitted, origin, width, height, collapsed);
    const sr::Plan& plan = geo.plan;
    const float e = geo.expansion;
    const bool labelled = geo.labelled;
    const float left = geo.panelMin.x;
    const float right = geo.panelMax.x;
    const float top = geo.panelMin.y;
    const float panelWidth = right - left;
    const float r = glassRounding(s);

    // Items and strips go to channel 1 and the glass panel to channel 0. The panel can then be
    // drawn after the loop, once the item rectangles are known, and still appear behind them.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);

    // Collapse strip.
    {
        ImGui::SetCursorScreenPos(ImVec2(left, top));
        // A click only flips the caller's collapsed flag. The width animation toward the new state
        // is left to the caller.
        if (ImGui::InvisibleButton("##SidebarCollapse", ImVec2(panelWidth, m.stripHeight))) collapsed = !collapsed;
        const bool hovered = ImGui::IsItemHovered();
        if (hovered) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            dl->AddRectFilled(ImVec2(left, top), ImVec2(right, top + m.stripHeight), colours.hover, r,
                              ImDrawFlags_RoundCornersTop);
        }
        const float lineY = top + m.stripHeight;
        dl->AddLine(ImVec2(left + r * 0.5f, lineY), ImVec2(right - r * 0.5f, lineY), colours.divider, 1.0f);
        ImFont* font = fontOr(ui::IconFont(ui::IconSize::Small));
        drawCentred(dl, font, ui::FontDrawSize(font), ImVec2((left + right) * 0.5f, top + m.stripHeight * 0.5f),
                    hovered ? scheme.onSurface : colours.icon, glyphOf(collapsed ? 0xE5CC : 0xE5CB).text);
    }

    // Section labels, or the rail's dividers.
    if (labelled) {
        ImFont* font = fontOr(type.getFont(ui::TypeStyle::Overline));
        const float size = ui::FontDrawSize(font);
        const float x = origin.x + m.sectionLabelPadLeft;
        int mark = 0;
        for (const NavItem& row : kNavItems) {
            // Section marks are used in order, one per shown row that starts a section. Rows
            // beyond the plan's mark count get no label.
            if (!sr::isShownPage(row.page) || !row.sectionLabel || mark >= plan.markCount) continue;
            const char* text = trOr(row.sectionKey, row.sectionLabel);
            // The label's size is reduced until it fits between its left pad and the panel's right
            // edge.
            const float fitted = sr::fittedFontSize(size, textWidth(font, size, text), right - x);
            const float y = top + plan.marks[static_cast<std::size_t>(mark++)];
            // ImGui reads a size of 0 as "the current font size".
            if (fitted >= 1.0f) dl->AddText(font, fitted, ImVec2(x, y), scaleAlpha(scheme.onSurfaceMedium, e), text);
        }
    } else {
        // The rail shows a line at each section mark, inset by the collapsed padding on both
        // sides.
        for (int i = 0; i < plan.markCount; ++i) {
            const float y = top + plan.marks[static_cast<std::size_t>(i)];
            dl->AddLine(ImVec2(origin.x + m.padCollapsed, y), ImVec2(origin.x + width - m.padCollapsed, y),
                        scheme.divider, 1.0f);
        }
    }

    // Items.
    const float itemH = plan.itemHeight;
    // Item corners are rounded at 22% of the item's height. A 46 px item gets about 10 px.
    const float ri = 0.22f * itemH;
    const float spaceDensity = 2.0f * ui::LayoutTokens::spacingXs * ui::Layout::densityScale();
    // Hover still counts while another item is held active, for example during a press on a strip.
    const bool windowHovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    ImFont* iconFont = fontOr(ui::IconFont(ui::IconSize::Medium));
    const float iconSize = ui::FontDrawSize(iconFont);
    std::array<ImRect, kNavItems.size()> drawn{};
    int drawnCount = 0;
    std::array<SidebarDrawnItem, kNavItems.size()>& record = drawnItemsRecord();
    // Cleared every frame. Hidden pages and rail mode, which records no rectangles, leave default
    // entries rather than stale ones.
    record.fill(SidebarDrawnItem{});

    for (const NavItem& row : kNavItems) {
        if (!sr::isShownPage(row.page)) continue;
        const ImVec2 min = geo.itemMin[static_cast<std::size_t>(row.page)];
        const ImVec2 max = geo.itemMax[static_cast<std::size_t>(row.page)];
        const bool selected = page == row.page;
        const bool disabled = walletLocked && sr::isWalletPage(row.page);
        const bool hovered = windowHovered && ui::IsMouseHoveringRectUnblocked(min, max);
        const float depth = sr::itemDepth(selected, hovered);
        const char* label = trOr(row.labelKey, row.label);

        if (selected) drawSelectedEffects(dl, min, max, ri);
        ui::DrawCutout(dl, min, max, ri, 1.5f * s);
        // The bevel rings are skipped on items under one pixel either way. Depth 0.5 or more draws
        // the pressed lighting.
        if (max.x - min.x >= 1.0f && max.y - min.y >= 1.0f) {
            const bool pressed = depth >= 0.5f;
            const float outer = 0.5f * s;
            drawBevelRing(dl, min, max, ri, outer, {0.30f, 0.55f}, sr::outerRingAlphas(depth, outer), pressed);
            drawBevelRing(dl, min, max, ri, 0.0f, {0.38f, 0.58f}, sr::edgeRingAlphas(depth), pressed);
        }
        drawInsetShadow(dl, min, max, ri, depth, s);

        if (hovered) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            // Selection is by a raw mouse click over the item rather than a button widget. A
            // locked wallet's pages still show the hand cursor but cannot be chosen.
            if (!disabled && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) page = row.page;
        }

        // Selection wins over the disabled colour, so a selected page keeps the primary colour
        // while the wallet is locked.
        const ImU32 colour = selected ? scheme.primary : disabled ? scheme.onSurfaceDisabled : scheme.onSurfaceMedium;
        const Glyph icon = glyphOf(sr::navIcon(row.page));
        const float midY = (min.y + max.y) * 0.5f;
        if (labelled) {
            ImFont* font = fontOr(type.getFont(selected ? ui::TypeStyle::Subtitle2 : ui::TypeStyle::Body2));
            sr::ItemLabelInput in;
            in.itemLeft = min.x;
            in.itemRight = max.x;
            // The density spacing, but never less than half the icon-label
            // gap: a long label keeps air from the item's edge.
            in.sidePadding = std::max(0.5f * spaceDensity, 0.5f * m.iconLabelGap);
            // The badge's corner stays free whether or not a badge shows, so
            // a label does not move when one comes.
            if (row.page == NavPage::History || row.page == NavPage::Chat)
                in.badgeReserve = 2.0f * m.numberRadius + m.badgeInsetX;
            else if (row.page == NavPage::Mining)
                in.badgeReserve = 2.0f * m.dotRadius + m.badgeInsetX;
            // The icon box is as wide as the glyph really drawn, which the icon
            // font may make wider than the schema's half sizes.
            in.iconWidth = std::max(2.0f * m.iconHalf, textWidth(iconFont, iconSize, icon.text));
            // The label layout is given a callback that measures the label at any size. This lets
            // it choose a size that fits the item.
            in.gap = m.iconLabelGap;
            in.fontSize = ui::FontDrawSize(font);
            const sr::ItemLabelLayout layout =
                sr::layoutItemLabel(in, [&](float at) { return textWidth(font, at, label); });
            const float x0 = layout.groupLeft;
            drawCentred(dl, iconFont, iconSize, ImVec2(x0 + 0.5f * in.iconWidth, midY), colour, icon.text);
            SidebarDrawnItem& item = record[static_cast<std::size_t>(row.page)];
            item.iconMin = ImVec2(x0, midY - 0.5f * iconSize);
            item.iconMax = ImVec2(x0 + in.iconWidth, midY + 0.5f * iconSize);
            // Label rectangles are recorded only when a label is actually drawn.
            if (layout.fontSize >= 1.0f) {
                const ImVec2 at(x0 + in.iconWidth + in.gap, midY - layout.fontSize * 0.5f);
                dl->AddText(font, layout.fontSize, at, scaleAlpha(colour, e), label);
                item.labelMin = at;
                item.labelMax = ImVec2(at.x + layout.labelWidth, at.y + layout.fontSize);
                item.labelSize = layout.fontSize;
            }
        } else {
            drawCentred(dl, iconFont, iconSize, ImVec2((min.x + max.x) * 0.5f, midY), colour, icon.text);
            // The rail has no labels, so the name appears as a tooltip on hover.
            if (hovered) ui::Tooltip("%s", label);
        }

        // Badges at the item's top-right corner.
        auto badge = [&](float radius, ImU32 fill, ImU32 textColour, int count) {
            const ImVec2 centre(max.x - radius - m.badgeInsetX, min.y + radius + m.badgeInsetY);
            dl->AddCircleFilled(centre, radius, fill);
            // An empty text leaves a plain dot. Mining always passes a count of 0.
            const std::string text = sr::badgeText(count, labelled);
            if (text.empty()) return;
            ImFont* caption = fontOr(type.getFont(ui::TypeStyle::Caption));
            drawCentred(dl, caption, ui::FontDrawSize(caption), centre, textColour, text.c_str());
        };
        // At most one badge per item. The counts come from the caller's status, and zero counts
        // show nothing.
        if (row.page == NavPage::History && status.pendingTxCount > 0)
            badge(m.numberRadius, scheme.warning, scheme.onWarning, status.pendingTxCount);
        else if (row.page == NavPage::Chat && status.chatUnread > 0)
            badge(m.numberRadius, scheme.primary, scheme.onPrimary, status.chatUnread);
        else if (row.page == NavPage::Mining && status.miningActive)
            badge(m.dotRadius, scheme.success, 0, 0);

        // Collects the rectangles of drawn items for the panel cut-out. Each shown row adds one,
        // so the count never exceeds the array's size.
        drawn[static_cast<std::size_t>(drawnCount++)] = ImRect(min, max);
    }

    // Keyboard.
    const sr::KeyOutcome keys = sr::applyKeys(page, readKeys());
    // Keys are applied after mouse clicks, so a key press in the same frame decides the page.
    page = keys.page;
    if (keys.toggleCollapsed) collapsed = !collapsed;

    // The glass panel behind, clear under the items.
    dl->ChannelsSetCurrent(0);
    // Every glass vertex more than half a pixel inside a drawn item loses its alpha. This makes
    // the panel clear under the items while the panel's border and the gaps keep their colour.
    const int panelFirst = dl->VtxBuffer.Size;
    ui::GlassPanelSpec glass;
    glass.rounding = r;
    glass.fillAlpha = 14;
    glass.borderAlpha = 25;
    glass.borderWidth = 1.0f;
    ui::DrawGlassPanel(dl, geo.panelMin, geo.panelMax, glass);
    for (int i = panelFirst; i < dl->VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl->VtxBuffer[i];
        for (int k = 0; k < drawnCount; ++k) {
            const ImRect& rect = drawn[static_cast<std::size_t>(k)];
            if (v.pos.x > rect.Min.x + 0.5f && v.pos.x < rect.Max.x - 0.5f && v.pos.y > rect.Min.y + 0.5f &&
                v.pos.y < rect.Max.y - 0.5f) {
                v.col &= ~IM_COL32_A_MASK;
                break;
            }
        }
    }
    // Back on the front channel, so the exit strip draws over the glass.
    dl->ChannelsSetCurrent(1);

    // Exit strip.
    {
        const float stripTop = geo.exitMin.y;
        ImGui::SetCursorScreenPos(ImVec2(left, stripTop));
        // Only reports the request through the caller's status. The sidebar does not start
        // shutdown itself.
        if (ImGui::InvisibleButton("##ExitBtn", ImVec2(panelWidth, m.stripHeight))) status.exitRequested = true;
        const bool hovered = ImGui::IsItemHovered();
        if (hovered) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            dl->AddRectFilled(ImVec2(left, stripTop), ImVec2(right, stripTop + m.stripHeight), colours.hover, r,
                              ImDrawFlags_RoundCornersBottom);
        }
        dl->AddLine(ImVec2(left + r * 0.5f, stripTop), ImVec2(right - r * 0.5f, stripTop), colours.divider, 1.0f);
        const ImU32 colour = hovered ? scheme.error : colours.icon;
        ImFont* iconSmall = fontOr(ui::IconFont(ui::IconSize::Small));
        const float iconSmallSize = ui::FontDrawSize(iconSmall);
        const Glyph exitIcon = glyphOf(0xE879);
        const float midY = stripTop + m.stripHeight * 0.5f;
        const char* text = tr("exit");
        if (labelled) {
            ImFont* caption = fontOr(type.getFont(ui::TypeStyle::Caption));
            const float captionSize = ui::FontDrawSize(caption);
            const float iconW = textWidth(iconSmall, iconSmallSize, exitIcon.text);
            const float textW = textWidth(caption, captionSize, text);
            // The icon, gap and caption are centred together as one group between the panel edges.
            const float x0 = (left + right - (iconW + m.exitIconGap + textW)) * 0.5f;
            drawCentred(dl, iconSmall, iconSmallSize, ImVec2(x0 + iconW * 0.5f, midY), colour, exitIcon.text);
            dl->AddText(caption, captionSize, ImVec2(x0 + iconW + m.exitIconGap, midY - captionSize * 0.5f),
                        scaleAlpha(colour, e), text);
        } else {
            drawCentred(dl, iconSmall, iconSmallSize, ImVec2((left + right) * 0.5f, midY), colour, exitIcon.text);
            if (hovered) ui::Tooltip("%s", text);
        }
    }

    // Merging puts channel 0's glass below channel 1's items and strips in the final draw order.
    dl->ChannelsMerge();
    ImGui::EndChild();
}

}  // namespace quorvex
