#pragma once
// The built-in UI schema (res/themes/ui.toml), carried in the program so the
// wallet styles itself even without the file on disk.
#include <string_view>

namespace quorvex::ui {

// The whole text, byte for byte as res/themes/ui.toml at build time.
std::string_view builtinUiSchemaText();

// Author named by every shipped theme file; the skin catalogue gives it to
// the base theme's entry too.
inline constexpr std::string_view kShippedThemeAuthor = "Corvalune Developers";

}  // namespace quorvex::ui
