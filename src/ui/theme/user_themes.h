#pragma once
// Start-up preparation of the user's theme folders: <program data>/themes for
// the skin catalogue, and <program data>/example/example_theme, a copy of the
// built-in schema named "Example Theme" that users can copy and edit. All
// outcomes are log lines; nothing here stops the start-up.
#include <string>
#include <string_view>

namespace quorvex::ui {

// Program file whose time decides whether the example is refreshed.
inline constexpr const char* kProgramFileName = "corvalune";

// With the program folder and the program data folder of the platform.
void ensureUserThemes();
void ensureUserThemes(const std::string& programDir, const std::string& appDataDir);

// The example theme file's text: the header, then the built-in schema with
// the theme's name and author replaced.
std::string exampleThemeText(std::string_view builtinText);

}  // namespace quorvex::ui
