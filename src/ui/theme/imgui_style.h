#pragma once
// Dear ImGui's style from a colour scheme and the schema's [style] and
// [backdrop] sections, and the three themes built into the program. Sizes are
// written unscaled; scaling by the display is the caller's step. Main thread,
// with a current ImGui context.
#include <string_view>

#include "ui/theme/color_scheme.h"

namespace quorvex::ui {

// Installs the scheme (as SetColorScheme does), then writes ImGui's colours
// and sizes from it and the schema.
void ApplyThemeImGuiStyle(const ColorScheme& scheme);
// The Quorvex scheme, its style and its materials.
void ApplyDefaultTheme();
// "quorvex", "dark" or "light" (exact case); any other id applies the
// default theme and returns false.
bool ApplyBuiltinTheme(std::string_view id);
void ApplyDarkTheme();
void ApplyLightTheme();
// A fixed dark colour table with the schema's sizes and the Quorvex
// materials; leaves the current colour scheme as it is.
void ApplyFixedDarkStyle();

}  // namespace quorvex::ui
