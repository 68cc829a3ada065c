/*
 * Font helpers. FontScope pushes a font at its LegacySize and pops it on exit. IconFont falls back
 * to a text style when an icon font is missing. The size helpers measure text at the size a pushed
 * font really draws at, and FittedTextSize shrinks that size through FitTextSize.
 */
#include "ui/widgets/widget_fonts.h"

#include "ui/widgets/text_fit.h"

#include <array>
#include <cfloat>

namespace quorvex::ui {

FontScope::FontScope(TypeStyle style) : FontScope(Typography::instance().getFont(style)) {}

FontScope::FontScope(ImFont* font) : font_(font) {
    if (font_) ImGui::PushFont(font_, font_->LegacySize);
}

FontScope::~FontScope() {
    if (font_) ImGui::PopFont();
}

ImFont* IconFont(IconSize size) {
    const Typography& type = Typography::instance();
    if (ImFont* icon = type.iconFont(size)) return icon;
    static constexpr std::array<TypeStyle, 4> kFallback = {TypeStyle::Body2, TypeStyle::Body1, TypeStyle::H5,
                                                           TypeStyle::H3};
    // The array is indexed by the enum's value, so Small, Medium, Large and ExtraLarge must be 0
    // to 3 in that order.
    return type.getFont(kFallback[static_cast<int>(size)]);
}

bool IsIconFont(const ImFont* font) {
    if (!font) return false;
    for (IconSize size : {IconSize::Small, IconSize::Medium, IconSize::Large, IconSize::ExtraLarge})
        if (IconFont(size) == font) return true;
    return false;
}

float FontDrawSize(const ImFont* font) {
    if (!font) return ImGui::GetFontSize();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Example: a 16-pixel font with main scale 1 and DPI scale 1.5 draws at 24.
    return font->LegacySize * style.FontScaleMain * style.FontScaleDpi;
}

ImVec2 CalcTextSizeIn(ImFont* font, const char* text, const char* textEnd, float wrapWidth) {
    const float size = FontDrawSize(font);
    if (!font) font = ImGui::GetFont();
    if (!font) return ImVec2(0.0f, 0.0f);
    // FLT_MAX as the maximum width means no clipping. A wrap width of 0 turns wrapping off.
    return font->CalcTextSizeA(size, FLT_MAX, wrapWidth > 0.0f ? wrapWidth : 0.0f, text, textEnd);
}

float FittedTextSize(ImFont* font, const char* text, float width) {
    if (!font) font = ImGui::GetFont();
    const float size = FontDrawSize(font);
    if (!font || !text) return size;
    return FitTextSize(size, width, [&](float at) { return font->CalcTextSizeA(at, FLT_MAX, 0.0f, text).x; });
}

}  // namespace quorvex::ui
