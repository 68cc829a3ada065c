#pragma once
// Hands the theme effects to the code that may not include the shell: the
// glass panels and the sidebar (ui::ThemeEffectsHooks), the skin manager's
// reload after a theme activation, and the App's effect switches and its
// window-wide effects.
#include "app/app_shell_hooks.h"

namespace quorvex::ui {

void installThemeEffects(AppEffectsControl& control);

}  // namespace quorvex::ui
