/*
 * Keeps the one colour scheme that drawing code reads, with the compiled-in schemes and helpers
 * that derive, blend, measure, parse and format ImU32 colours. The scheme and its dark and
 * translucent flags live in a function-local SchemeState; GetColorScheme and IsDarkTheme install
 * the Quorvex scheme on first use, SetColorScheme replaces it and recomputes the dark flag from
 * the background's luma, and detail::ResetColorSchemeState returns everything to the uninstalled
 * default. CompleteColorScheme fills the roles a partial scheme left at 0, deriving variants with
 * the same truncating channel blend that LightenColor, DarkenColor and LerpColor use.
 */
#include "ui/theme/color_scheme.h"

#include <cmath>
#include <cstdio>

#include "ui/theme/ui_schema.h"

namespace quorvex::ui {

namespace {

// Packs 0xRRGGBB into an opaque ImU32: rgb(0x121420) gives red 0x12, green 0x14, blue 0x20 and
// alpha 0xFF.
constexpr ImU32 rgb(unsigned hex) { return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, 0xFF); }
constexpr ImU32 rgba(unsigned hex, unsigned alpha) {
    return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, alpha);
}

// Roles in declaration order.
const ColorScheme kQuorvex{
    rgb(0xF64740), rgb(0x6F1A07), rgb(0xF87A75), rgb(0xBFD1E5), rgb(0x8BA3BD), rgb(0xDAE5F0),
    rgb(0x121420), rgb(0x1B2432), rgb(0x253345),
    rgb(0xFFFFFF), rgb(0x121420), rgb(0xE2EDF8), rgb(0xE2EDF8), rgba(0xE2EDF8, 179), rgba(0xE2EDF8, 97),
    rgb(0xF64740), rgb(0xFFFFFF), rgb(0xBFD1E5), rgb(0x121420), rgb(0xF64740), rgb(0xFFFFFF),
    rgba(0xBFD1E5, 10), rgba(0xBFD1E5, 31), rgba(0xBFD1E5, 25), rgba(0xBFD1E5, 20), rgba(0xBFD1E5, 20),
    rgba(0xBFD1E5, 31), rgba(0xBFD1E5, 31), rgba(0x000000, 128)};

const ColorScheme kDark{
    rgb(0xBB86FC), rgb(0x3700B3), rgb(0xE1BEE7), rgb(0x03DAC6), rgb(0x018786), rgb(0x64FFDA),
    rgb(0x121212), rgb(0x1E1E1E), rgb(0x2D2D2D),
    rgb(0x000000), rgb(0x000000), rgb(0xFFFFFF), rgb(0xFFFFFF), rgba(0xFFFFFF, 179), rgba(0xFFFFFF, 97),
    rgb(0xF64740), rgb(0xFFFFFF), rgb(0xBFD1E5), rgb(0x121420), rgb(0xF64740), rgb(0xFFFFFF),
    rgba(0xFFFFFF, 10), rgba(0xFFFFFF, 31), rgba(0xFFFFFF, 25), rgba(0xFFFFFF, 20), rgba(0xFFFFFF, 20),
    rgba(0xFFFFFF, 31), rgba(0xFFFFFF, 31), rgba(0x000000, 128)};

const ColorScheme kLight{
    rgb(0x6200EE), rgb(0x3700B3), rgb(0xBB86FC), rgb(0x03DAC6), rgb(0x018786), rgb(0x64FFDA),
    rgb(0xFFFFFF), rgb(0xFFFFFF), rgb(0xF5F5F5),
    rgb(0xFFFFFF), rgb(0x000000), rgb(0x000000), rgb(0x000000), rgba(0x000000, 153), rgba(0x000000, 97),
    rgb(0xF64740), rgb(0xFFFFFF), rgb(0xBFD1E5), rgb(0x121420), rgb(0xF64740), rgb(0xFFFFFF),
    rgba(0x000000, 10), rgba(0x000000, 31), rgba(0x000000, 25), rgba(0x000000, 20), rgba(0x000000, 20),
    rgba(0x000000, 31), rgba(0x000000, 31), rgba(0x000000, 128)};

// Indexed by role in ColorScheme's declaration order; the five overlay roles at indices 21 to 25
// have no palette key and hold nullptr.
const char* const kPaletteKeys[ColorScheme::kRoleCount] = {
    "--primary", "--primary-variant", "--primary-light", "--secondary", "--secondary-variant",
    "--secondary-light", "--background", "--surface", "--surface-variant", "--on-primary",
    "--on-secondary", "--on-background", "--on-surface", "--on-surface-medium", "--on-surface-disabled",
    "--error", "--on-error", "--success", "--on-success", "--warning", "--on-warning",
    nullptr, nullptr, nullptr, nullptr, nullptr,
    "--divider", "--outline", "--scrim"};

// Indexed by elevation level 0 to 24; ElevationOverlayAlpha clamps into that range before reading
// it.
constexpr float kElevationOverlay[25] = {0.0f,   0.05f, 0.07f,  0.08f, 0.09f,  0.10f, 0.11f,
                                         0.115f, 0.12f, 0.125f, 0.13f, 0.135f, 0.14f, 0.14f,
                                         0.14f,  0.14f, 0.15f,  0.15f, 0.15f,  0.15f, 0.15f,
                                         0.15f,  0.15f, 0.15f,  0.16f};

// installed stays false until a scheme is set or first read, and dark starts true to match the
// default scheme.
struct SchemeState {
    ColorScheme current;
    bool installed = false;
    bool dark = true;
    bool translucent = false;
};

SchemeState& state() {
    static SchemeState s;
    return s;
}

// Only GetColorScheme and IsDarkTheme call this; the translucency functions never trigger an
// install.
void installDefaultIfNeeded() {
    SchemeState& s = state();
    if (s.installed) return;
    s.current = kQuorvex;
    s.installed = true;
    s.dark = true;
}

// One channel moved toward target by t, as the blending helpers define it:
// single precision, truncated toward zero, kept in eight bits.
unsigned blendChannel(unsigned byte, float target, float t) {
    const float c = static_cast<float>(byte) / 255.0f;
    const float v = c + (target - c) * t;
    // Byte 100 moved halfway toward 1 gives 0.3922 + 0.6078 * 0.5 = 0.6961, times 255 = 177.5,
    // truncated to 177.
    return static_cast<unsigned>(static_cast<int>(v * 255.0f)) & 0xFF;
}

unsigned channel(ImU32 color, int shift) { return (color >> shift) & 0xFF; }

ImU32 blendToward(ImU32 color, float r, float g, float b, float t) {
    // Alpha is copied from the input unchanged.
    return IM_COL32(blendChannel(channel(color, IM_COL32_R_SHIFT), r, t),
                    blendChannel(channel(color, IM_COL32_G_SHIFT), g, t),
                    blendChannel(channel(color, IM_COL32_B_SHIFT), b, t), channel(color, IM_COL32_A_SHIFT));
}

float linearChannel(unsigned byte) {
    const float c = static_cast<float>(byte) / 255.0f;
    // The sRGB decoding step of the relative-luminance formula, linear below 0.03928 and a 2.4
    // power curve above it.
    return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

const char* ColorSchemePaletteKey(int role) {
    // Out-of-range roles give nullptr, as the overlay roles do.
    return role >= 0 && role < ColorScheme::kRoleCount ? kPaletteKeys[role] : nullptr;
}

const ColorScheme& QuorvexColorScheme() { return kQuorvex; }
const ColorScheme& DarkColorScheme() { return kDark; }
const ColorScheme& LightColorScheme() { return kLight; }

ColorScheme& GetColorScheme() {
    // Returns a mutable reference; writes through it change the live scheme but not the dark flag,
    // which only SetColorScheme recomputes.
    installDefaultIfNeeded();
    return state().current;
}

void SetColorScheme(const ColorScheme& scheme) {
    SchemeState& s = state();
    s.current = scheme;
    s.installed = true;
    // A background of 0x121420 has luma about 0.081, so that scheme counts as dark.
    s.dark = ColorLuma(scheme.background) < 0.5f;
}

bool IsDarkTheme() {
    installDefaultIfNeeded();
    return state().dark;
}

void SetWindowTranslucent(bool translucent) { state().translucent = translucent; }
bool IsWindowTranslucent() { return state().translucent; }

void CompleteColorScheme(ColorScheme& s, bool dark) {
    // Index order matters: variants derive from an already completed base.
    auto fill = [](ImU32& role, ImU32 value) {
        // A role counts as unset only when its whole word is 0, so a role set to fully transparent
        // black is replaced as well.
        if (role == 0) role = value;
    };
    // primary and background are never filled here; the variants derive from whatever primary the
    // caller left.
    fill(s.primaryVariant, dark ? DarkenColor(s.primary, 0.2f) : DarkenColor(s.primary, 0.15f));
    fill(s.primaryLight, dark ? LightenColor(s.primary, 0.3f) : LightenColor(s.primary, 0.4f));
    // secondary is filled before its variant and light roles so they derive from the final
    // secondary.
    fill(s.secondary, rgb(0x03DAC6));
    fill(s.secondaryVariant, dark ? DarkenColor(s.secondary, 0.2f) : DarkenColor(s.secondary, 0.15f));
    fill(s.secondaryLight, dark ? LightenColor(s.secondary, 0.3f) : LightenColor(s.secondary, 0.4f));
    // Dark schemes get surfaces from the background lightened by 5 and 10 percent; light ones get
    // a white surface and a slightly darkened background as the variant.
    fill(s.surface, dark ? LightenColor(s.background, 0.05f) : rgb(0xFFFFFF));
    fill(s.surfaceVariant, dark ? LightenColor(s.background, 0.1f) : DarkenColor(s.background, 0.02f));
    fill(s.onPrimary, rgb(0xFFFFFF));
    fill(s.onSecondary, rgb(0x000000));
    // ink is white on dark schemes and black on light ones, so text, overlay and line roles
    // contrast with the background.
    const unsigned ink = dark ? 0xFFFFFF : 0x000000;
    fill(s.onBackground, rgb(ink));
    fill(s.onSurface, rgb(ink));
    fill(s.onSurfaceMedium, rgba(ink, 179));
    fill(s.onSurfaceDisabled, rgba(ink, 97));
    fill(s.error, dark ? rgb(0xCF6679) : rgb(0xB00020));
    fill(s.onError, dark ? rgb(0x000000) : rgb(0xFFFFFF));
    fill(s.success, dark ? rgb(0x81C784) : rgb(0x4CAF50));
    fill(s.onSuccess, dark ? rgb(0x000000) : rgb(0xFFFFFF));
    fill(s.warning, dark ? rgb(0xFFB74D) : rgb(0xFF9800));
    fill(s.onWarning, rgb(0x000000));
    fill(s.hoverOverlay, rgba(ink, 10));
    fill(s.focusOverlay, rgba(ink, 31));
    fill(s.pressedOverlay, rgba(ink, 25));
    fill(s.draggedOverlay, rgba(ink, 20));
    fill(s.selectedOverlay, rgba(ink, 20));
    fill(s.divider, rgba(ink, 31));
    fill(s.outline, rgba(ink, 31));
    fill(s.scrim, rgba(0x000000, 128));
}

ImU32 LightenColor(ImU32 color, float t) { return blendToward(color, 1.0f, 1.0f, 1.0f, t); }

ImU32 DarkenColor(ImU32 color, float t) { return blendToward(color, 0.0f, 0.0f, 0.0f, t); }

ImU32 LerpColor(ImU32 a, ImU32 b, float t) {
    // Blending toward b's channels as fractions matches LightenColor and DarkenColor when b is
    // white or black.
    return blendToward(a, static_cast<float>(channel(b, IM_COL32_R_SHIFT)) / 255.0f,
                       static_cast<float>(channel(b, IM_COL32_G_SHIFT)) / 255.0f,
                       static_cast<float>(channel(b, IM_COL32_B_SHIFT)) / 255.0f, t);
}

float RelativeLuminance(ImU32 color) {
    // Weights apply to linearized channels; alpha plays no part.
    return 0.2126f * linearChannel(channel(color, IM_COL32_R_SHIFT)) +
           0.7152f * linearChannel(channel(color, IM_COL32_G_SHIFT)) +
           0.0722f * linearChannel(channel(color, IM_COL32_B_SHIFT));
}

float ColorLuma(ImU32 color) {
    // Weights apply to the encoded channels directly, without linearizing; alpha plays no part.
    return 0.299f * static_cast<float>(channel(color, IM_COL32_R_SHIFT)) / 255.0f +
           0.587f * static_cast<float>(channel(color, IM_COL32_G_SHIFT)) / 255.0f +
           0.114f * static_cast<float>(channel(color, IM_COL32_B_SHIFT)) / 255.0f;
}

float ElevationOverlayAlpha(int level) {
    // Negative levels give no overlay; levels above 24 use the last entry.
    if (level < 0) return 0.0f;
    if (level > 24) level = 24;
    return kElevationOverlay[level];
}

ImU32 SurfaceAtElevation(const ColorScheme& scheme, int level) {
    const float overlay = ElevationOverlayAlpha(level);
    // Level 0 returns the surface word as it is rather than passing it through the truncating
    // blend.
    if (overlay == 0.0f) return scheme.surface;
    return LightenColor(scheme.surface, overlay);
}

bool ParseColorString(std::string_view text, ImU32& out) {
    if (text.empty()) return false;
    ImU32 value = 0;
    // The hex and rgba forms are tried first; out is written only on success, so a failed parse
    // leaves it as it was.
    if (parseHexColor(text, value) || parseRgbaColor(text, value)) {
        out = value;
        return true;
    }
    // "transparent" becomes the all-zero word.
    if (text == "transparent") {
        out = 0;
        return true;
    }
    return false;
}

std::string FormatColorString(ImU32 color, bool forceAlpha) {
    const unsigned r = channel(color, IM_COL32_R_SHIFT);
    const unsigned g = channel(color, IM_COL32_G_SHIFT);
    const unsigned b = channel(color, IM_COL32_B_SHIFT);
    const unsigned a = channel(color, IM_COL32_A_SHIFT);
    // Room for "0x", eight hex digits and the terminator.
    char text[16];
    // Opaque white gives "0xFFFFFF"; with forceAlpha it gives "0xFFFFFFFF".
    if (a == 255 && !forceAlpha) {
        std::snprintf(text, sizeof(text), "0x%02X%02X%02X", r, g, b);
    } else {
        std::snprintf(text, sizeof(text), "0x%02X%02X%02X%02X", r, g, b, a);
    }
    return text;
}

ImVec4 ColorToVec4(ImU32 color) {
    return ImVec4(static_cast<float>(channel(color, IM_COL32_R_SHIFT)) / 255.0f,
                  static_cast<float>(channel(color, IM_COL32_G_SHIFT)) / 255.0f,
                  static_cast<float>(channel(color, IM_COL32_B_SHIFT)) / 255.0f,
                  static_cast<float>(channel(color, IM_COL32_A_SHIFT)) / 255.0f);
}

namespace detail {
// Default-constructs the state, so the next read reinstalls the Quorvex scheme and translucency
// returns to false.
void ResetColorSchemeState() { state() = SchemeState{}; }
}  // namespace detail

}  // namespace quorvex::ui
