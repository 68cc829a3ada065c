/*
 * Writes Dear ImGui's colour table and size fields and installs the matching theme materials.
 * ApplyThemeImGuiStyle installs a scheme, reads it back and maps its roles onto the colour slots,
 * lowering alphas when the window is translucent; ApplyFixedDarkStyle uses constants and leaves
 * the scheme alone. Both end in applySizes, which reads the schema's [style] sizes and clamps each
 * to a small share of the window limits.
 */
#include "ui/theme/imgui_style.h"

#include "ui/theme/theme_materials.h"
#include "ui/theme/ui_schema.h"

#include <algorithm>

namespace quorvex::ui {

namespace {

ImVec4 rgbWithAlpha(ImU32 color, unsigned alpha) {
    ImVec4 v = ColorToVec4(color);
    v.w = static_cast<float>(alpha) / 255.0f;
    return v;
}

// An absent key gives the fallback, so a schema without that sub-key keeps the built-in size.
float extraNumber(const ElementStyle& style, const char* key, float fallback) {
    auto it = style.extraNumbers.find(key);
    return it == style.extraNumbers.end() ? fallback : it->second;
}

// ImGui's own paddings, spacings, roundings and borders sit around and
// between every widget: beyond a small share of what the window holds in
// their direction they leave the widgets no room at all.
constexpr float kStyleShare = 1.0f / 32.0f;
// across clamps horizontal sizes to [0, a thirty-second of UISchema::kMaxSize] and down clamps
// vertical ones against UISchema::kMaxHeight; negative schema values become 0.
float across(float v) { return std::clamp(v, 0.0f, UISchema::kMaxSize * kStyleShare); }
float down(float v) { return std::clamp(v, 0.0f, UISchema::kMaxHeight * kStyleShare); }
ImVec2 pair(float x, float y) { return ImVec2(across(x), down(y)); }

// Steps shared by the theme style and the fixed dark style: rounding,
// title alignment, spacing, borders and anti-aliasing.
void applySizes(ImGuiStyle& style, ImVec2 titleAlign, float frameBorderDefault) {
    // Each value below comes from the schema, with the literal beside it as its fallback.
    UISchema& schema = UISchema::instance();

    // The border-radius element carries one number per widget kind in its extra numbers; every
    // rounding is clamped with down, against the height limit.
    const ElementStyle& radius = schema.get("style", "border-radius");
    style.WindowRounding = down(extraNumber(radius, "window", 6.0f));
    style.ChildRounding = down(extraNumber(radius, "child", 4.0f));
    style.FrameRounding = down(extraNumber(radius, "frame", 4.0f));
    style.PopupRounding = down(extraNumber(radius, "popup", 4.0f));
    style.ScrollbarRounding = down(extraNumber(radius, "scrollbar", 4.0f));
    style.GrabRounding = down(extraNumber(radius, "grab", 4.0f));
    style.TabRounding = down(extraNumber(radius, "tab", 4.0f));

    // (0, 0.5) from the theme style, (0.5, 0.5) from the fixed dark style.
    style.WindowTitleAlign = titleAlign;

    style.WindowPadding = pair(schema.lookupStyleFloat("window-padding-x", 10.0f),
                               schema.lookupStyleFloat("window-padding-y", 10.0f));
    style.FramePadding = pair(schema.lookupStyleFloat("frame-padding-x", 8.0f),
                              schema.lookupStyleFloat("frame-padding-y", 4.0f));
    style.ItemSpacing = pair(schema.lookupStyleFloat("item-spacing-x", 8.0f),
                             schema.lookupStyleFloat("item-spacing-y", 6.0f));
    style.ItemInnerSpacing = pair(schema.lookupStyleFloat("item-inner-spacing-x", 6.0f),
                                  schema.lookupStyleFloat("item-inner-spacing-y", 4.0f));
    style.IndentSpacing = across(schema.lookupStyleFloat("indent-spacing", 20.0f));
    style.ScrollbarSize = across(schema.lookupStyleFloat("scrollbar-size", 6.0f));
    style.GrabMinSize = down(schema.lookupStyleFloat("grab-min-size", 8.0f));

    // Only the frame border's default depends on the caller: 0 for dark schemes and the fixed dark
    // style, 1 otherwise; a schema "frame" value wins either way.
    const ElementStyle& border = schema.get("style", "border-width");
    style.WindowBorderSize = down(extraNumber(border, "window", 1.0f));
    style.ChildBorderSize = down(extraNumber(border, "child", 1.0f));
    style.PopupBorderSize = down(extraNumber(border, "popup", 1.0f));
    style.FrameBorderSize = down(extraNumber(border, "frame", frameBorderDefault));

    style.AntiAliasedLines = true;
    style.AntiAliasedFill = true;
    style.TabBorderSize = 0.0f;
}

}  // namespace

// The installed scheme is read back, so the slots below match what later GetColorScheme callers
// see. Slots not named here keep their previous values.
void ApplyThemeImGuiStyle(const ColorScheme& scheme) {
    SetColorScheme(scheme);
    const ColorScheme& s = GetColorScheme();
    const bool dark = IsDarkTheme();

    // Opaque unless the window is translucent. Then background-alpha is a 0..1 fraction scaled to
    // 0..255 (0.5 gives 127), a negative size gives 102, which is 0.4, and panel surfaces drop to
    // alpha 0.
    unsigned backgroundAlpha = 255;
    unsigned panelAlpha = 255;
    float tabFactor = 1.0f;
    if (IsWindowTranslucent()) {
        const float configured = UISchema::instance().get("backdrop", "background-alpha").size;
        backgroundAlpha = configured >= 0.0f ? static_cast<unsigned>(configured * 255.0f) : 102u;
        panelAlpha = 0;
        tabFactor = 0.75f;
    }
    // tabAlpha is 255 opaque or 191 translucent; the dimmed selected tab takes 70% of that, 178 or
    // 133 after truncation.
    const unsigned tabAlpha = static_cast<unsigned>(tabFactor * 255.0f);
    const unsigned tabDimAlpha = static_cast<unsigned>(tabFactor * 0.7f * 255.0f);

    // The title bars and unselected tabs share this surface; child, popup and table header
    // backgrounds use their own lightening steps.
    const ImU32 titleSurface = LightenColor(s.surface, 0.09f);
    ImVec4* c = ImGui::GetStyle().Colors;

    // Role slots follow the scheme; frame, button, scrollbar and border slots are white on dark
    // schemes and black on light ones, at low alphas that tint what lies beneath.
    c[ImGuiCol_Text] = ColorToVec4(s.onSurface);
    c[ImGuiCol_TextDisabled] = ColorToVec4(s.onSurfaceDisabled);
    c[ImGuiCol_WindowBg] = rgbWithAlpha(s.background, backgroundAlpha);
    c[ImGuiCol_ChildBg] = rgbWithAlpha(LightenColor(s.surface, 0.05f), panelAlpha);
    c[ImGuiCol_PopupBg] = rgbWithAlpha(LightenColor(s.surface, 0.12f), 242);
    c[ImGuiCol_Border] = dark ? ImVec4(1, 1, 1, 0.15f) : ImVec4(0, 0, 0, 0.22f);
    c[ImGuiCol_BorderShadow] = dark ? ImVec4(0, 0, 0, 0.08f) : ImVec4(0, 0, 0, 0.04f);
    c[ImGuiCol_FrameBg] = dark ? ImVec4(1, 1, 1, 0.07f) : ImVec4(0, 0, 0, 0.11f);
    c[ImGuiCol_FrameBgHovered] = dark ? ImVec4(1, 1, 1, 0.10f) : ImVec4(0, 0, 0, 0.16f);
    c[ImGuiCol_FrameBgActive] = dark ? ImVec4(1, 1, 1, 0.15f) : ImVec4(0, 0, 0, 0.20f);
    c[ImGuiCol_TitleBg] = rgbWithAlpha(titleSurface, panelAlpha);
    c[ImGuiCol_TitleBgActive] = ColorToVec4(s.primary);
    c[ImGuiCol_TitleBgCollapsed] = rgbWithAlpha(titleSurface, 191);
    c[ImGuiCol_MenuBarBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ScrollbarGrab] = dark ? ImVec4(1, 1, 1, 15.0f / 255.0f) : ImVec4(0, 0, 0, 0.10f);
    c[ImGuiCol_ScrollbarGrabHovered] = dark ? ImVec4(1, 1, 1, 30.0f / 255.0f) : ImVec4(0, 0, 0, 0.18f);
    c[ImGuiCol_ScrollbarGrabActive] = dark ? ImVec4(1, 1, 1, 45.0f / 255.0f) : ImVec4(0, 0, 0, 0.25f);
    c[ImGuiCol_CheckMark] = ColorToVec4(s.primary);
    c[ImGuiCol_SliderGrab] = ColorToVec4(s.primary);
    c[ImGuiCol_SliderGrabActive] = ColorToVec4(s.primaryLight);
    c[ImGuiCol_Button] = dark ? ImVec4(1, 1, 1, 15.0f / 255.0f) : ImVec4(0, 0, 0, 0.16f);
    c[ImGuiCol_ButtonHovered] = dark ? ImVec4(1, 1, 1, 30.0f / 255.0f) : ImVec4(0, 0, 0, 0.23f);
    c[ImGuiCol_ButtonActive] = dark ? ImVec4(1, 1, 1, 45.0f / 255.0f) : ImVec4(0, 0, 0, 0.30f);
    // Header, resize-grip and selection slots are the primary colour at rising alphas, e.g. 153,
    // 204 and 255 for normal, hovered and active headers.
    c[ImGuiCol_Header] = rgbWithAlpha(s.primary, 153);
    c[ImGuiCol_HeaderHovered] = rgbWithAlpha(s.primary, 204);
    c[ImGuiCol_HeaderActive] = ColorToVec4(s.primary);
    c[ImGuiCol_Separator] = ColorToVec4(s.divider);
    c[ImGuiCol_SeparatorHovered] = ColorToVec4(s.primaryLight);
    c[ImGuiCol_SeparatorActive] = ColorToVec4(s.primary);
    c[ImGuiCol_ResizeGrip] = rgbWithAlpha(s.primary, 63);
    c[ImGuiCol_ResizeGripHovered] = rgbWithAlpha(s.primary, 170);
    c[ImGuiCol_ResizeGripActive] = rgbWithAlpha(s.primary, 242);
    c[ImGuiCol_TabHovered] = rgbWithAlpha(LightenColor(s.primary, 0.15f), tabAlpha);
    c[ImGuiCol_Tab] = rgbWithAlpha(titleSurface, tabAlpha);
    c[ImGuiCol_TabSelected] = rgbWithAlpha(s.primary, tabAlpha);
    c[ImGuiCol_TabSelectedOverline] = ColorToVec4(s.secondary);
    c[ImGuiCol_TabDimmed] = rgbWithAlpha(DarkenColor(titleSurface, 0.2f), tabAlpha);
    c[ImGuiCol_TabDimmedSelected] = rgbWithAlpha(s.primary, tabDimAlpha);
    c[ImGuiCol_PlotLines] = ColorToVec4(s.primary);
    c[ImGuiCol_PlotLinesHovered] = ColorToVec4(s.secondary);
    c[ImGuiCol_PlotHistogram] = ColorToVec4(s.primary);
    c[ImGuiCol_PlotHistogramHovered] = ColorToVec4(s.secondary);
    c[ImGuiCol_TableHeaderBg] = rgbWithAlpha(LightenColor(s.surface, 0.07f), panelAlpha);
    c[ImGuiCol_TableBorderStrong] = ColorToVec4(s.outline);
    c[ImGuiCol_TableBorderLight] = ColorToVec4(s.divider);
    c[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
    // Alternate rows are the text colour at alpha 7 of 255, a faint stripe on either kind of
    // scheme.
    c[ImGuiCol_TableRowBgAlt] = rgbWithAlpha(s.onSurface, 7);
    c[ImGuiCol_TextSelectedBg] = rgbWithAlpha(s.primary, 109);
    c[ImGuiCol_DragDropTarget] = rgbWithAlpha(s.secondary, 229);
    c[ImGuiCol_NavCursor] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_NavWindowingHighlight] = ImVec4(1, 1, 1, 0.70f);
    c[ImGuiCol_NavWindowingDimBg] = ImVec4(0.8f, 0.8f, 0.8f, 0.20f);
    c[ImGuiCol_ModalWindowDimBg] = ColorToVec4(s.scrim);

    // Theme titles are left-aligned and vertically centred; dark schemes default to borderless
    // frames, light ones to 1-pixel frames.
    applySizes(ImGui::GetStyle(), ImVec2(0.0f, 0.5f), dark ? 0.0f : 1.0f);
}

void ApplyDefaultTheme() {
    ApplyThemeImGuiStyle(QuorvexColorScheme());
    SetThemeMaterials(MakeQuorvexMaterials());
}

void ApplyDarkTheme() {
    ApplyThemeImGuiStyle(DarkColorScheme());
    SetThemeMaterials(MakeDarkMaterials());
}

void ApplyLightTheme() {
    ApplyThemeImGuiStyle(LightColorScheme());
    SetThemeMaterials(MakeLightMaterials());
}

// The id must match exactly; an unknown id still leaves the default theme applied, and false tells
// the caller it fell back.
bool ApplyBuiltinTheme(std::string_view id) {
    if (id == "quorvex") {
        ApplyDefaultTheme();
        return true;
    }
    if (id == "dark") {
        ApplyDarkTheme();
        return true;
    }
    if (id == "light") {
        ApplyLightTheme();
        return true;
    }
    ApplyDefaultTheme();
    return false;
}

// Never calls SetColorScheme, so code reading the current scheme keeps seeing the previous one
// while ImGui draws with these constants.
void ApplyFixedDarkStyle() {
    ImVec4* c = ImGui::GetStyle().Colors;
    const ImVec4 text(0.75f, 0.82f, 0.90f, 1.0f);
    const ImVec4 accent(0.96f, 0.28f, 0.25f, 1.0f);
    const ImVec4 clear(0, 0, 0, 0);
    auto accentA = [&](float a) { return ImVec4(accent.x, accent.y, accent.z, a); };
    auto textA = [&](float a) { return ImVec4(text.x, text.y, text.z, a); };

    // Slots that share one value are set in loops; each list names every slot taking that value.
    for (ImGuiCol slot : {ImGuiCol_Text, ImGuiCol_TabSelectedOverline, ImGuiCol_PlotLinesHovered,
                          ImGuiCol_PlotHistogramHovered})
        c[slot] = text;
    c[ImGuiCol_TextDisabled] = ImVec4(0.55f, 0.64f, 0.74f, 0.6f);
    c[ImGuiCol_WindowBg] = ImVec4(0.07f, 0.08f, 0.13f, 1.0f);
    for (ImGuiCol slot : {ImGuiCol_ChildBg, ImGuiCol_TitleBg, ImGuiCol_MenuBarBg})
        c[slot] = ImVec4(0.11f, 0.14f, 0.20f, 1.0f);
    c[ImGuiCol_PopupBg] = ImVec4(0.14f, 0.18f, 0.25f, 0.98f);
    c[ImGuiCol_Border] = ImVec4(1, 1, 1, 0.12f);
    for (ImGuiCol slot : {ImGuiCol_BorderShadow, ImGuiCol_ScrollbarBg, ImGuiCol_TableRowBg, ImGuiCol_NavCursor})
        c[slot] = clear;
    c[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 0.07f);
    c[ImGuiCol_FrameBgHovered] = ImVec4(1, 1, 1, 0.10f);
    c[ImGuiCol_FrameBgActive] = ImVec4(1, 1, 1, 0.15f);
    for (ImGuiCol slot : {ImGuiCol_TitleBgActive, ImGuiCol_CheckMark, ImGuiCol_SliderGrab, ImGuiCol_ButtonHovered,
                          ImGuiCol_HeaderActive, ImGuiCol_SeparatorActive, ImGuiCol_TabSelected, ImGuiCol_PlotLines,
                          ImGuiCol_PlotHistogram})
        c[slot] = accent;
    c[ImGuiCol_TitleBgCollapsed] = ImVec4(0.07f, 0.08f, 0.13f, 0.75f);
    c[ImGuiCol_ScrollbarGrab] = ImVec4(1, 1, 1, 15.0f / 255.0f);
    c[ImGuiCol_ScrollbarGrabHovered] = ImVec4(1, 1, 1, 30.0f / 255.0f);
    c[ImGuiCol_ScrollbarGrabActive] = ImVec4(1, 1, 1, 45.0f / 255.0f);
    c[ImGuiCol_SliderGrabActive] = ImVec4(0.97f, 0.48f, 0.46f, 1.0f);
    // Pressed buttons take the same fixed colour as the dimmed selected tab.
    c[ImGuiCol_Button] = accentA(0.8f);
    c[ImGuiCol_ButtonActive] = ImVec4(0.44f, 0.10f, 0.03f, 1.0f);
    c[ImGuiCol_TabDimmedSelected] = ImVec4(0.44f, 0.10f, 0.03f, 1.0f);
    c[ImGuiCol_Header] = accentA(0.5f);
    c[ImGuiCol_HeaderHovered] = accentA(0.7f);
    c[ImGuiCol_Separator] = textA(0.25f);
    c[ImGuiCol_SeparatorHovered] = accentA(0.78f);
    c[ImGuiCol_ResizeGrip] = accentA(0.25f);
    c[ImGuiCol_ResizeGripHovered] = accentA(0.67f);
    c[ImGuiCol_ResizeGripActive] = accentA(0.95f);
    c[ImGuiCol_TabHovered] = accentA(0.9f);
    c[ImGuiCol_DragDropTarget] = accentA(0.9f);
    c[ImGuiCol_Tab] = ImVec4(0.14f, 0.18f, 0.27f, 0.86f);
    c[ImGuiCol_TabDimmed] = ImVec4(0.09f, 0.11f, 0.16f, 0.97f);
    c[ImGuiCol_TableHeaderBg] = ImVec4(0.14f, 0.18f, 0.27f, 1.0f);
    c[ImGuiCol_TableBorderStrong] = textA(0.3f);
    c[ImGuiCol_TableBorderLight] = textA(0.15f);
    c[ImGuiCol_TableRowBgAlt] = textA(0.03f);
    c[ImGuiCol_TextSelectedBg] = accentA(0.43f);
    c[ImGuiCol_NavWindowingHighlight] = ImVec4(1, 1, 1, 0.7f);
    c[ImGuiCol_NavWindowingDimBg] = ImVec4(0.8f, 0.8f, 0.8f, 0.2f);
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.6f);

    // Titles are centred both ways and frames default to no border; the Quorvex materials are
    // installed although these colours are not the Quorvex scheme's.
    applySizes(ImGui::GetStyle(), ImVec2(0.5f, 0.5f), 0.0f);
    SetThemeMaterials(MakeQuorvexMaterials());
}

}  // namespace quorvex::ui
