/*
 * Draws the toolkit's buttons into the current ImGui window. Glass buttons submit ImGui's own
 * button and then paint the state layer over the last item. The flat, pill and segmented widgets
 * instead reserve an invisible button for hit testing and paint their fill, outline and centred
 * text on the window draw list. pillButtonColors and pillButtonWidth are split out so callers can
 * lay out or colour pills exactly as PillButton will. DangerButtonColors pushes three button
 * colours for its lifetime and pops them in its destructor.
 */
#include "ui/widgets/buttons.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

namespace {

// Replaces only the alpha byte and keeps RGB. The new alpha is the requested alpha times the style
// alpha, truncated and clamped to 0..255: 0x26 (38) at style alpha 0.5 gives 19.
ImU32 alphaTimes(ImU32 c, int alpha, float styleAlpha) {
    const int a = std::clamp(static_cast<int>(static_cast<float>(alpha) * styleAlpha), 0, 255);
    return (c & ~IM_COL32_A_MASK) | (static_cast<ImU32>(a) << IM_COL32_A_SHIFT);
}

// Reads the colour's own alpha, so a label can keep the theme's alpha while it still fades with
// the style alpha.
int alphaOf(ImU32 c) { return static_cast<int>((c >> IM_COL32_A_SHIFT) & 0xFF); }

// Uses the last submitted item's rect and its state, so it must run straight after that item is
// submitted.
void drawStateLayer() {
    DrawButtonSurface(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                      ImGui::GetStyle().FrameRounding, ImGui::IsItemActive(), ImGui::IsItemHovered());
}

ImFont* buttonFont() { return Typography::instance().getFont(TypeStyle::Button); }

}  // namespace

bool GlassButton(const char* label, const ImVec2& size, ImFont* font) {
    bool clicked = false;
    // The glyph-centring path needs an icon font and both dimensions positive; any other case goes
    // through ImGui::Button with its frame padding.
    if (font && IsIconFont(font) && size.x > 0.0f && size.y > 0.0f) {
        clicked = ImGui::InvisibleButton(label, size);
        // Measuring and drawing stop at "##", so the id suffix never shows.
        const char* end = ImGui::FindRenderedTextEnd(label);
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 text = CalcTextSizeIn(font, label, end);
        // A 32 x 32 button with a 16 x 18 glyph draws the glyph at an offset of (8, 7).
        const ImVec2 pos(min.x + (size.x - text.x) * 0.5f, min.y + (size.y - text.y) * 0.5f);
        ImGui::GetWindowDrawList()->AddText(font, FontDrawSize(font), pos, ImGui::GetColorU32(ImGuiCol_Text), label,
                                            end);
    } else {
        FontScope scope(font ? font : buttonFont());
        // Only a positive width is widened; 0 and negative widths keep ImGui's automatic and
        // right-aligned sizing.
        const ImVec2 fitted(size.x > 0.0f ? GlassButtonWidth(label, size.x, font) : size.x, size.y);
        clicked = ImGui::Button(label, fitted);
    }
    drawStateLayer();
    return clicked;
}

float GlassButtonWidth(const char* label, float width, ImFont* font) {
    if (!label) return width;
    const ImVec2 text = CalcTextSizeIn(font ? font : buttonFont(), label, ImGui::FindRenderedTextEnd(label));
    // With 8 px frame padding, an 80 px label needs 96: a requested 120 stays 120, but 60 becomes
    // 96.
    return std::max(width, text.x + 2.0f * ImGui::GetStyle().FramePadding.x);
}

bool GlassSmallButton(const char* label, ImFont* font) {
    bool clicked = false;
    {
        // The braces end the font scope before the state layer is drawn.
        FontScope scope(font ? font : buttonFont());
        clicked = ImGui::SmallButton(label);
    }
    drawStateLayer();
    return clicked;
}

bool DialogButton(const char* label, const ImVec2& size) { return GlassButton(label, size); }

bool FlatButton(const char* id, const char* label, ImFont* font, const ImVec2& size, const FlatButtonStyle& style) {
    // The position is read before InvisibleButton advances the cursor.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // A zero component of size becomes the frame height.
    const ImVec2 itemSize = ImGui::CalcItemSize(size, ImGui::GetFrameHeight(), ImGui::GetFrameHeight());
    const bool clicked = ImGui::InvisibleButton(id, itemSize);
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 max(min.x + itemSize.x, min.y + itemSize.y);
    // A negative rounding makes a pill: height 30 gives radius 15.
    const float rounding = style.rounding < 0.0f ? itemSize.y * 0.5f : style.rounding;

    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (style.background) dl->AddRectFilled(min, max, style.background, rounding);
    if (hovered) {
        // The hover fill goes over the resting fill, so a translucent hover colour tints the
        // resting fill rather than replacing it.
        if (style.hoverBackground) dl->AddRectFilled(min, max, style.hoverBackground, rounding);
        if (style.handCursor) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (style.tooltip) Tooltip("%s", style.tooltip);
    }
    if (label && *label) {
        const ImU32 rest = style.textColour ? style.textColour : GetColorScheme().onSurfaceMedium;
        // The hover text colour is used only while hovered and only when set; otherwise the
        // resting colour stays.
        const ImU32 colour = hovered && style.hoverTextColour ? style.hoverTextColour : rest;
        const ImVec2 text = CalcTextSizeIn(font, label);
        dl->AddText(font, FontDrawSize(font),
                    ImVec2(min.x + (itemSize.x - text.x) * 0.5f, min.y + (itemSize.y - text.y) * 0.5f), colour, label);
    }
    return clicked;
}

// Hovered primary at style alpha 1: fill alpha 0x34 (52), outline 0x96 (150). Only the neutral
// variant asks for the state layer; subtle has no outline and no resting fill.
PillColors pillButtonColors(int variant, bool hovered, float styleAlpha, const ColorScheme& scheme) {
    PillColors c;
    auto a = [&](ImU32 colour, int alpha) { return alphaTimes(colour, alpha, styleAlpha); };
    auto own = [&](ImU32 colour) { return a(colour, alphaOf(colour)); };
    switch (variant) {
        case PillPrimary:
            c.fill = a(scheme.primary, hovered ? 0x34 : 0x26);
            c.outline = a(scheme.primary, hovered ? 0x96 : 0x6e);
            c.label = own(scheme.primary);
            break;
        case PillNeutral:
            c.fill = a(scheme.onSurface, hovered ? 0x1e : 0x14);
            c.outline = a(scheme.onSurface, 0x30);
            c.label = own(scheme.onSurface);
            c.stateLayer = true;
            break;
        case PillSubtle:
            // 0 leaves the pill without a fill, since PillButton skips zero colours.
            c.fill = hovered ? a(scheme.onSurface, 0x12) : 0;
            c.label = own(scheme.onSurfaceMedium);
            break;
        case PillDanger:
            c.fill = a(scheme.error, hovered ? 0x20 : 0x0c);
            c.outline = a(scheme.error, 0x5a);
            c.label = own(scheme.error);
            break;
        default: c.label = own(scheme.onSurface); break;
    }
    return c;
}

namespace {

// Width of a pill's icon; 0 when there is none or it measures nothing.
float pillIconWidth(const char* icon) {
    if (!icon || !*icon) return 0.0f;
    return std::max(0.0f, CalcTextSizeIn(IconFont(IconSize::Small), icon).x);
}

}  // namespace

float pillButtonWidth(const char* label, const char* icon, float minWidth) {
    const float s = Layout::currentEffectiveScale();
    // The label is padded 9 px per side at scale: a 60 px label at s 1.5 gives 87; a 14 px icon
    // adds 14 + 9 for 110; a minWidth of 120 wins.
    float w = CalcTextSizeIn(buttonFont(), label ? label : "").x + 2.0f * 9.0f * s;
    const float iconWidth = pillIconWidth(icon);
    if (iconWidth > 0.0f) w += iconWidth + 6.0f * s;
    return std::max(w, minWidth);
}

bool PillButton(const char* id, const char* label, const char* icon, int variant, float minWidth) {
    const float s = Layout::currentEffectiveScale();
    const float h = ImGui::GetFrameHeight();
    // The width comes from the same function that callers use, so their layout matches what is
    // drawn.
    const float w = pillButtonWidth(label, icon, minWidth);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(w, h));
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const ImVec2 max(min.x + w, min.y + h);
    // A fixed 7 px radius at scale, not half the height.
    const float rounding = 7.0f * s;

    const PillColors c = pillButtonColors(variant, hovered, ImGui::GetStyle().Alpha, GetColorScheme());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (c.fill) dl->AddRectFilled(min, max, c.fill, rounding);
    if (c.outline) dl->AddRect(min, max, c.outline, rounding, 0, 1.0f);
    if (c.stateLayer) DrawButtonSurface(dl, min, max, rounding, ImGui::IsItemActive(), hovered);

    ImFont* iconFont = IconFont(IconSize::Small);
    ImFont* textFont = buttonFont();
    const float iconWidth = pillIconWidth(icon);
    const char* text = label ? label : "";
    const float textWidth = CalcTextSizeIn(textFont, text).x;
    // The icon, its gap and the label are centred as one group: w 110 and group 14 + 9 + 60 = 83
    // start 13.5 px in.
    const float group = (iconWidth > 0.0f ? iconWidth + 6.0f * s : 0.0f) + textWidth;
    float x = min.x + (w - group) * 0.5f;
    if (iconWidth > 0.0f) {
        const float size = FontDrawSize(iconFont);
        // Vertical centring uses the font's draw size, not a measured glyph box.
        dl->AddText(iconFont, size, ImVec2(x, min.y + (h - size) * 0.5f), c.label, icon);
        x += iconWidth + 6.0f * s;
    }
    const float size = FontDrawSize(textFont);
    dl->AddText(textFont, size, ImVec2(x, min.y + (h - size) * 0.5f), c.label, text);
    return clicked;
}

int SegmentedControl(ImDrawList* dl, const ImVec2& pos, float width, float height, const char* const* labels,
                     int count, int selected, ImFont* font, const char* id, float unit) {
    const ColorScheme& scheme = GetColorScheme();
    auto a = [](ImU32 c, int alpha) { return alphaTimes(c, alpha, 1.0f); };
    // The track is drawn even for zero segments; the early return then also avoids dividing by
    // zero below.
    dl->AddRectFilled(pos, ImVec2(pos.x + width, pos.y + height), a(scheme.onSurface, 0x14), height * 0.5f);
    if (count <= 0) return -1;

    // For example, width 300 with 3 segments gives 100 each.
    const float w = width / static_cast<float>(count);
    const float fontSize = FontDrawSize(font);
    int clicked = -1;
    for (int i = 0; i < count; ++i) {
        const ImVec2 segMin(pos.x + static_cast<float>(i) * w, pos.y);
        const ImVec2 segMax(segMin.x + w, pos.y + height);
        ImU32 colour = 0;
        // A selected index outside 0..count-1 matches no segment, so nothing is highlighted.
        if (i == selected) {
            const float inset = 2.0f * unit;
            dl->AddRectFilled(ImVec2(segMin.x + inset, segMin.y + inset), ImVec2(segMax.x - inset, segMax.y - inset),
                              a(scheme.primary, 0xd2), (height - 4.0f * unit) * 0.5f);
            colour = IM_COL32_WHITE;
        } else {
            // Hover is tested by rect because this segment's button is submitted only further
            // down.
            colour = ImGui::IsMouseHoveringRect(segMin, segMax, true) ? scheme.onSurface : scheme.onSurfaceMedium;
        }
        const char* label = labels && labels[i] ? labels[i] : "";
        // A label wider than its segment is set smaller rather than cut.
        ImFont* drawn = font ? font : ImGui::GetFont();
        // The size never exceeds the font's own size; a label that fits only under 1 px is not
        // drawn at all.
        const float size = std::min(fontSize, FittedTextSize(drawn, label, w - 8.0f * unit));
        const float textWidth = size >= 1.0f ? drawn->CalcTextSizeA(size, FLT_MAX, 0.0f, label).x : 0.0f;
        dl->PushClipRect(segMin, segMax, true);
        if (size >= 1.0f)
            dl->AddText(drawn, size, ImVec2(segMin.x + (w - textWidth) * 0.5f, pos.y + (height - size) * 0.5f), colour,
                        label);
        dl->PopClipRect();

        // PushID(i) gives each segment's button, which all share one id string, a distinct ImGui
        // id.
        ImGui::PushID(i);
        ImGui::SetCursorScreenPos(segMin);
        if (ImGui::InvisibleButton(id, ImVec2(w, height))) clicked = i;
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::PopID();
    }
    return clicked;
}

void CenteredButtonPair(const char* firstLabel, bool firstEnabled, const char* secondLabel, bool* firstClicked,
                        bool* secondClicked, float width) {
    // Width 0 or less becomes 130 px times the effective scale.
    const float w = width > 0.0f ? width : 130.0f * Layout::currentEffectiveScale();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The widened widths match what GlassButton will actually draw, so a long label still centres
    // correctly.
    const float total = GlassButtonWidth(firstLabel, w) + GlassButtonWidth(secondLabel, w) + spacing;
    const float avail = ImGui::GetContentRegionAvail().x;
    // The pair is shifted only when it fits with room to spare; otherwise it starts at the current
    // cursor.
    if (total < avail) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - total) * 0.5f);

    ImGui::BeginDisabled(!firstEnabled);
    // The out flags are only ever set to true, so callers clear them themselves.
    if (GlassButton(firstLabel, ImVec2(w, 0.0f)) && firstClicked) *firstClicked = true;
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (GlassButton(secondLabel, ImVec2(w, 0.0f)) && secondClicked) *secondClicked = true;
}

void OverlayConfirmButtons(const char* firstLabel, const char* secondLabel, bool destructive, bool* firstClicked,
                           bool* secondClicked) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Each button takes half of what is left after the spacing: 400 available with 8 spacing gives
    // 196.
    const float w = (ImGui::GetContentRegionAvail().x - spacing) * 0.5f;
    const float height = UISchema::instance().get("components.overlay-dialog", "confirm-btn-height").size;
    // A negative schema size counts as unset; at scale 1.25 the default becomes 50 px.
    const float h = (height >= 0.0f ? height : 40.0f) * Layout::currentEffectiveScale();

    if (ImGui::Button(firstLabel, ImVec2(w, h)) && firstClicked) *firstClicked = true;
    ImGui::SameLine();
    if (destructive) {
        // These two pushes are matched by the PopStyleColor(2) after the second button.
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.8f, 0.2f, 0.2f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.9f, 0.3f, 0.3f, 1.0f));
    }
    if (ImGui::Button(secondLabel, ImVec2(w, h)) && secondClicked) *secondClicked = true;
    if (destructive) ImGui::PopStyleColor(2);
}

// Pops run in LIFO order, so other colour pushes made while an instance lives must be popped
// before it is destroyed.
DangerButtonColors::DangerButtonColors() {
    const ImU32 error = GetColorScheme().error;
    ImGui::PushStyleColor(ImGuiCol_Button, alphaTimes(error, 210, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, alphaTimes(error, 255, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, alphaTimes(error, 160, 1.0f));
}

DangerButtonColors::~DangerButtonColors() { ImGui::PopStyleColor(3); }

}  // namespace quorvex::ui
