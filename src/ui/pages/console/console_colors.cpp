/*
 * Chooses the console's line colours, accent colours and zoom limits. currentConsolePalette
 * decides light or dark from the inline background: light backgrounds take the colour scheme's
 * colours darkened until they reach a WCAG contrast ratio against white, while dark ones read each
 * slot from the UI schema's "console" entries. loadConsoleColors stores that palette in
 * consolePalette, which the one-argument consoleLineColor reads together with consoleTextColors,
 * so lines keep the old colours until loadConsoleColors runs again. Zoom steps are clamped to
 * bounds read from the schema.
 */
#include "ui/pages/console/console_colors.h"

#include "ui/theme/color_scheme.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/glass.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

constexpr ImU32 kDaemonAccent = 0xd2be825a;
constexpr ImU32 kAppAccent = 0xd2a0be78;
constexpr ImU32 kPunctLight = 0xb45a5a5a;
constexpr ImU32 kPunctDark = 0x96c8c8c8;
// 4.5 and 7.0 are the WCAG AA and AAA contrast ratios for normal text.
constexpr float kTextContrast = 4.5f;
constexpr float kResultContrast = 7.0f;
// Bounds the darkening loop: after 40 steps the channels are 0.9^40, about 0.015 of their start
// values, close to black.
constexpr int kMaxDarkenSteps = 40;

double channel(ImU32 colour, int shift) { return static_cast<double>((colour >> shift) & 0xFFu); }

// Converts an sRGB channel to linear light with the standard piecewise curve.
double linearised(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The WCAG contrast ratio of the colour against white (luminance 1), that is 1.05 / (L + 0.05):
// white gives 1 and black gives 21.
double contrastAgainstWhite(double r, double g, double b) {
    const double l = 0.2126 * linearised(r) + 0.7152 * linearised(g) + 0.0722 * linearised(b);
    return (std::max(l, 1.0) + 0.05) / (std::min(l, 1.0) + 0.05);
}

ImU32 withAlpha(ImU32 colour, ImU32 alpha) { return (colour & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT); }

ImU32 opaque(ImU32 colour) { return withAlpha(colour, 0xFF); }

// Scheme colours on a light background are darkened until they read.
ImU32 readable(ImU32 colour, bool light) { return light ? darkenForContrast(colour, kTextContrast) : colour; }

// A negative size from the schema counts as unset and gives the fallback.
float schemaSize(UISchema& schema, const char* key, float fallback) {
    const float v = schema.get("tabs.console", key).size;
    return v >= 0.0f ? v : fallback;
}

}  // namespace

// Scales R, G and B by 0.9 per step until the contrast meets the target or 40 steps pass. This
// keeps the channel ratios and copies alpha unchanged, and the channels stay fractional between
// steps and are rounded once at the end.
ImU32 darkenForContrast(ImU32 colour, float target) {
    double r = channel(colour, IM_COL32_R_SHIFT);
    double g = channel(colour, IM_COL32_G_SHIFT);
    double b = channel(colour, IM_COL32_B_SHIFT);
    for (int step = 0; step < kMaxDarkenSteps && contrastAgainstWhite(r, g, b) < target; ++step) {
        r *= 0.9;
        g *= 0.9;
        b *= 0.9;
    }
    const auto round = [](double c) { return static_cast<ImU32>(std::lround(std::clamp(c, 0.0, 255.0))); };
    return (round(r) << IM_COL32_R_SHIFT) | (round(g) << IM_COL32_G_SHIFT) | (round(b) << IM_COL32_B_SHIFT) |
           (colour & IM_COL32_A_MASK);
}

ConsoleColorSlots lightConsoleSlots(const ColorScheme& scheme) {
    ConsoleColorSlots s;
    s.command = darkenForContrast(scheme.primary, kTextContrast);
    // Result text asks for 7:1 rather than 4.5:1.
    s.result = darkenForContrast(scheme.onSurface, kResultContrast);
    s.error = darkenForContrast(scheme.error, kTextContrast);
    // Daemon text gets a fixed alpha of 0xeb after darkening, replacing the scheme's own alpha.
    s.daemon = withAlpha(darkenForContrast(scheme.onSurfaceMedium, kTextContrast), 0xeb);
    s.info = darkenForContrast(scheme.primary, kTextContrast);
    s.rpc = darkenForContrast(scheme.secondary, kTextContrast);
    return s;
}

ConsoleColorSlots darkConsoleSlots(UISchema& schema) {
    ConsoleColorSlots s;
    // Each slot starts at ConsoleColorSlots' default, and that value is passed to resolveColor
    // together with the schema's colour.
    const auto slot = [&](const char* key, ImU32& value) { value = schema.resolveColor(schema.get("console", key).color, value); };
    slot("color-command", s.command);
    slot("color-result", s.result);
    slot("color-error", s.error);
    slot("color-daemon", s.daemon);
    slot("color-info", s.info);
    slot("color-rpc", s.rpc);
    return s;
}

ConsolePalette currentConsolePalette() {
    ConsolePalette palette;
    palette.light = isInlineBackgroundLight();
    palette.slots = palette.light ? lightConsoleSlots(GetColorScheme()) : darkConsoleSlots(UISchema::instance());
    return palette;
}

void loadConsoleColors() { consolePalette = currentConsolePalette(); }

ImU32 consoleLineColor(ConsoleChannel channel, const ConsolePalette& palette, const ColorScheme& scheme,
                       bool textColors) {
    const ConsoleColorSlots& s = palette.slots;
    // With text colours off, every channel uses the result colour.
    if (!textColors) return s.result;
    switch (channel) {
    case ConsoleChannel::Command: return s.command;
    case ConsoleChannel::Info:
    case ConsoleChannel::App: return s.info;
    case ConsoleChannel::Success:
    // Success, key and number colours are made opaque before any darkening, while warning keeps
    // its alpha.
    case ConsoleChannel::JsonString: return readable(opaque(scheme.success), palette.light);
    case ConsoleChannel::Warning: return readable(scheme.warning, palette.light);
    case ConsoleChannel::Error: return s.error;
    case ConsoleChannel::RpcTrace: return s.rpc;
    case ConsoleChannel::Daemon:
    case ConsoleChannel::Miner: return s.daemon;
    case ConsoleChannel::JsonKey: return readable(opaque(scheme.secondary), palette.light);
    case ConsoleChannel::JsonNumber: return readable(opaque(scheme.warning), palette.light);
    case ConsoleChannel::JsonPunct: return palette.light ? kPunctLight : kPunctDark;
    case ConsoleChannel::Plain: break;
    }
    // Plain, and any value the switch does not handle, ends here.
    return s.result;
}

ImU32 consoleLineColor(ConsoleChannel channel) {
    return consoleLineColor(channel, consolePalette, GetColorScheme(), consoleTextColors);
}

ImU32 consoleAccentColor(ConsoleChannel channel, const ColorScheme& scheme) {
    switch (channel) {
    case ConsoleChannel::Command: return scheme.primary;
    case ConsoleChannel::Info: return scheme.onSurfaceDisabled;
    case ConsoleChannel::Success: return scheme.success;
    case ConsoleChannel::Warning:
    case ConsoleChannel::Miner: return scheme.warning;
    case ConsoleChannel::Error: return scheme.error;
    case ConsoleChannel::RpcTrace: return scheme.secondary;
    case ConsoleChannel::Daemon: return kDaemonAccent;
    case ConsoleChannel::App: return kAppAccent;
    // Plain and the JSON channels get 0, meaning no accent.
    default: return 0;
    }
}

ImU32 consoleAccentColor(ConsoleChannel channel) { return consoleAccentColor(channel, GetColorScheme()); }

ConsoleZoomLimits consoleZoomLimits(UISchema& schema) {
    ConsoleZoomLimits limits;
    // Each limit keeps ConsoleZoomLimits' default when the schema size is negative.
    limits.step = schemaSize(schema, "zoom-step", limits.step);
    limits.min = schemaSize(schema, "zoom-min", limits.min);
    limits.max = schemaSize(schema, "zoom-max", limits.max);
    return limits;
}

// Clamped, so repeated zooming stops at max or min instead of overshooting.
float consoleZoomIn(float zoom, const ConsoleZoomLimits& limits) { return std::min(zoom + limits.step, limits.max); }

float consoleZoomOut(float zoom, const ConsoleZoomLimits& limits) { return std::max(zoom - limits.step, limits.min); }

}  // namespace quorvex::ui
