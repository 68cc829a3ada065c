#pragma once
// The console's colours and display values: the six colour slots (from the
// "console" schema section on dark backgrounds, from the theme darkened for
// contrast on light ones), the text and accent colour of each channel, and
// the process-wide display options that the settings keep. Main thread.
#include "ui/pages/console/console_store.h"

#include <cstdint>

#include <imgui.h>

namespace quorvex::ui {

struct ColorScheme;
class UISchema;

// Process-wide display options, shared by the page and the settings page.
inline float consoleZoom = 1.0f;          // font scale of the output
inline bool consoleTextColors = true;     // colour lines by channel
inline bool consoleLineAccents = true;    // coloured bar left of each line
inline bool consoleScanlines = true;      // stripes and the moving band

// Colours in ImGui's byte order (0xAABBGGRR).
struct ConsoleColorSlots {
    ImU32 command = 0xffe5d1bf;
    ImU32 result = 0xffc8c8c8;
    ImU32 error = 0xff4047f6;
    ImU32 daemon = 0xb4a0a0a0;
    ImU32 info = 0xffe5d1bf;
    ImU32 rpc = 0xd2ffb478;
};

// What the line colours are computed from: the slots, whether they were made
// for a light background, and the theme's scheme.
struct ConsolePalette {
    ConsoleColorSlots slots;
    bool light = false;
};

// The palette the page draws with; loadConsoleColors fills it.
inline ConsolePalette consolePalette;
// The UI schema generation the palette was last loaded for; the page reloads
// it when the schema changes (all ones: never).
inline std::uint32_t consoleColorsGeneration = 0xFFFFFFFFu;

// Multiplies R, G and B by 0.9 (kept unrounded between steps) until the
// colour's WCAG contrast against white reaches target, at most 40 times;
// alpha unchanged.
ImU32 darkenForContrast(ImU32 colour, float target);

// Slots for a light background: the scheme's colours darkened for contrast.
ConsoleColorSlots lightConsoleSlots(const ColorScheme& scheme);
// Slots for a dark background: the built-in values, each replaced by the
// "console" section's colour where the schema holds one.
ConsoleColorSlots darkConsoleSlots(UISchema& schema);
// Light or dark by the inline background, from the current theme and schema.
ConsolePalette currentConsolePalette();
// Recomputes consolePalette.
void loadConsoleColors();

// The text colour of a line of a channel; every channel takes the result
// slot while textColors is off.
ImU32 consoleLineColor(ConsoleChannel channel, const ConsolePalette& palette, const ColorScheme& scheme,
                       bool textColors);
ImU32 consoleLineColor(ConsoleChannel channel);
// The accent bar colour of a channel; 0 for channels without one.
ImU32 consoleAccentColor(ConsoleChannel channel, const ColorScheme& scheme);
ImU32 consoleAccentColor(ConsoleChannel channel);

// The zoom buttons' step and range ("zoom-step", "zoom-min", "zoom-max" of
// tabs.console; an absent or negative value takes the default).
struct ConsoleZoomLimits {
    float step = 0.1f;
    float min = 0.5f;
    float max = 3.0f;
};
ConsoleZoomLimits consoleZoomLimits(UISchema& schema);
float consoleZoomIn(float zoom, const ConsoleZoomLimits& limits);
float consoleZoomOut(float zoom, const ConsoleZoomLimits& limits);

}  // namespace quorvex::ui
