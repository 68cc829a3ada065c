#pragma once
// The items of a theme combo, between BeginCombo and EndCombo: the built-in
// themes under a heading, then, when there are any, the user's own under a
// second heading. An invalid user theme is drawn disabled in red with the
// suffix after its name and shows its validation error on hover. Main thread
// only, inside an open combo.
#include <string>

namespace quorvex::ui {

class SkinManager;

// The id of the theme picked this frame; empty when none was.
std::string SkinComboItems(const SkinManager& skins, const char* builtinHeading, const char* customHeading,
                           const char* invalidSuffix, float groupGap);

}  // namespace quorvex::ui
