#pragma once
// The active theme's five frosted-glass materials. Entry 2 is the panel
// material (glass cards, overlay dialogs, the lock screen), entry 3 the popup
// material (context menus). Main thread only.
#include <array>

#include <imgui.h>

#include "ui/theme/acrylic_material.h"
#include "ui/theme/color_scheme.h"

namespace quorvex::ui {

using ThemeMaterials = std::array<AcrylicMaterial, 5>;

// The base every theme material starts from before its own values (it
// differs from AcrylicMaterial's member defaults: luminosity 0.5, an opaque
// tint and a half-transparent fallback).
AcrylicMaterial ThemeMaterialBase();

// Current set; installs the Quorvex set on first use.
const ThemeMaterials& GetThemeMaterials();
void SetThemeMaterials(const ThemeMaterials& materials);

ThemeMaterials MakeQuorvexMaterials();
ThemeMaterials MakeDarkMaterials();
ThemeMaterials MakeLightMaterials();
// A set for a completed scheme: dark when the background's relative luminance
// is below 0.5.
ThemeMaterials DeriveThemeMaterials(const ColorScheme& scheme);

namespace detail {
void ResetThemeMaterialsState();
}  // namespace detail

}  // namespace quorvex::ui
