#pragma once
// The wallet's own look on a GL test window, for screenshots of widgets and
// dialogs: the built-in UI schema, the fonts at 100 % within the context's
// texture limit, the default theme, fresh layout tokens and no overlay state
// left from before.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl_shot_support.h"
#include "ui/theme/imgui_style.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"

namespace quorvex::test {

// False when the schema or the fonts did not load.
inline bool loadWalletLook(const GlTestWindow& window) {
    if (!loadProgramUi(window, "embedded")) return false;
    ui::ApplyDefaultTheme();
    ui::Layout::refreshTokens();
    ui::detail::ResetOverlayState();
    return true;
}

// Where a screenshot goes: the test's HOME, or the file an environment
// variable names when one is given and set.
inline std::string screenshotPath(const char* name, const char* overrideVariable = nullptr) {
    if (overrideVariable)
        if (const char* env = std::getenv(overrideVariable); env && *env) return env;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/" + name;
    return name;
}

}  // namespace quorvex::test
