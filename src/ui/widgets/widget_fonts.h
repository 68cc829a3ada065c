#pragma once
// Fonts as the widgets use them: a type style pushed at its own base size for
// a scope, and the Material icon fonts with their text-style fallbacks
// (Small Body2, Medium Body1, Large H5, ExtraLarge H3). Main thread only.
#include <imgui.h>

#include "ui/theme/typography.h"

namespace quorvex::ui {

// Pushes a font (or a type style's font) at its base size; nothing when null.
class FontScope {
public:
    explicit FontScope(TypeStyle style);
    explicit FontScope(ImFont* font);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    ImFont* font_;
};

// The icon font of a size, else its text-style fallback (may still be null
// before any font exists).
ImFont* IconFont(IconSize size);
// True when font is what IconFont gives for one of the four sizes.
bool IsIconFont(const ImFont* font);
// The size a font draws at once pushed at its base size (ImGui's main and
// DPI font scales applied); the current font size for null.
float FontDrawSize(const ImFont* font);
// Text size in a font at its draw size (the current font for null). A wrap
// width of 0 or less does not wrap.
ImVec2 CalcTextSizeIn(ImFont* font, const char* text, const char* textEnd = nullptr, float wrapWidth = 0.0f);
// The size at which a text in a font fits into width: the font's draw size,
// or smaller in proportion when the text is wider (see FitTextSize).
float FittedTextSize(ImFont* font, const char* text, float width);

}  // namespace quorvex::ui
