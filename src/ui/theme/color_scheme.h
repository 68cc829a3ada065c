#pragma once
// The process-wide Material-style colour scheme every drawing routine takes
// its colours from, and the small colour helpers around it. Colours are
// ImU32 words (red in the low byte, alpha in the high byte). Main thread only.
#include <string>
#include <string_view>

#include <imgui.h>

namespace quorvex::ui {

struct ColorScheme {
    ImU32 primary = 0;
    ImU32 primaryVariant = 0;
    ImU32 primaryLight = 0;
    ImU32 secondary = 0;
    ImU32 secondaryVariant = 0;
    ImU32 secondaryLight = 0;
    ImU32 background = 0;
    ImU32 surface = 0;
    ImU32 surfaceVariant = 0;
    ImU32 onPrimary = 0;
    ImU32 onSecondary = 0;
    ImU32 onBackground = 0;
    ImU32 onSurface = 0;
    ImU32 onSurfaceMedium = 0;
    ImU32 onSurfaceDisabled = 0;
    ImU32 error = 0;
    ImU32 onError = 0;
    ImU32 success = 0;
    ImU32 onSuccess = 0;
    ImU32 warning = 0;
    ImU32 onWarning = 0;
    ImU32 hoverOverlay = 0;
    ImU32 focusOverlay = 0;
    ImU32 pressedOverlay = 0;
    ImU32 draggedOverlay = 0;
    ImU32 selectedOverlay = 0;
    ImU32 divider = 0;
    ImU32 outline = 0;
    ImU32 scrim = 0;

    static constexpr int kRoleCount = 29;
    // Role by index 0..28 in declaration order (the palette order).
    ImU32& role(int index) { return (&primary)[index]; }
    ImU32 role(int index) const { return (&primary)[index]; }
};
static_assert(sizeof(ColorScheme) == sizeof(ImU32) * ColorScheme::kRoleCount, "roles must be contiguous");

// Palette key ("--primary") of a role, or nullptr for the five overlays.
const char* ColorSchemePaletteKey(int role);

// The three schemes compiled into the program.
const ColorScheme& QuorvexColorScheme();
const ColorScheme& DarkColorScheme();
const ColorScheme& LightColorScheme();

// The current scheme; installs the Quorvex one on first use.
ColorScheme& GetColorScheme();
// Copies the scheme in and derives the dark flag from the background's luma.
void SetColorScheme(const ColorScheme& scheme);
bool IsDarkTheme();

// Whether the main window is composited with per-pixel alpha.
void SetWindowTranslucent(bool translucent);
bool IsWindowTranslucent();

// Fills every role that is 0 from primary, background and the dark flag.
void CompleteColorScheme(ColorScheme& scheme, bool dark);

ImU32 LightenColor(ImU32 color, float t);
ImU32 DarkenColor(ImU32 color, float t);
// Channels of a moved toward b by t; alpha of a.
ImU32 LerpColor(ImU32 a, ImU32 b, float t);
// WCAG relative luminance, 0 (black) to 1 (white).
float RelativeLuminance(ImU32 color);
// Luma 0.299 R + 0.587 G + 0.114 B on channels 0..1; below 0.5 is dark.
float ColorLuma(ImU32 color);

// Fraction of white laid over a surface at a Material elevation level.
float ElevationOverlayAlpha(int level);
ImU32 SurfaceAtElevation(const ColorScheme& scheme, int level);

// "#RRGGBB[AA]", "0xRRGGBB[AA]", "rgba(...)" or "transparent"; false leaves
// out untouched.
bool ParseColorString(std::string_view text, ImU32& out);
// "0xRRGGBB", or "0xRRGGBBAA" when the alpha is not 255 or forceAlpha.
std::string FormatColorString(ImU32 color, bool forceAlpha);

// Four floats of a word, each byte / 255.
ImVec4 ColorToVec4(ImU32 color);

namespace detail {
// Forgets the installed scheme and the flags, for tests of first use.
void ResetColorSchemeState();
}  // namespace detail

}  // namespace quorvex::ui
