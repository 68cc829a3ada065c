/*
 * Reads the [effects] section of the UI schema into the ThemeEffects singleton and draws its
 * time-driven decorations into ImGui draw lists: rainbow and gradient borders, a shimmer band,
 * specular glare, a glow pulse, an edge trace and rising embers, plus colour queries for hue
 * cycling, positional hue and rainbow stops. loadFromSchema fills the fields once, and beginFrame
 * must run each frame before any draw or colour call, because it records the time and the main
 * viewport's vertical span that those calls read. Outline effects share pointOnRoundedRect, which
 * maps a parameter in [0, 1) to a point on a rounded rectangle, and outlineSegments, which sizes
 * their segment counts. drawPanelEffects is the per-panel entry point; it alone honours the
 * process-wide low-spec flag.
 */
#include "main/theme_effects.h"

#include <cstdio>

#include "main/effects_math.h"
#include "ui/theme/typography.h"
#include "util/logger.h"

namespace quorvex::ui {

namespace {

using namespace effects_math;

// Shared by every ThemeEffects instance through isLowSpecMode/setLowSpecMode; in this file only
// drawPanelEffects reads it, so the individual draw calls still draw in low-spec mode.
bool g_lowSpecMode = false;

constexpr ImU32 kOpaqueWhite = IM_COL32(0xFF, 0xFF, 0xFF, 0xFF);
// Returned by hueCycleColor when hue cycling is off; the glow pulse colour defaults to the same
// value.
constexpr ImU32 kHueCycleNeutral = IM_COL32(0xFF, 0xDA, 0x00, 0xFF);
// Bounds the keys read to rainbow-border-stop-0 through rainbow-border-stop-7.
constexpr int kMaxRainbowStops = 8;

// Read at load time for the scaled sizes, so a later DPI or font-scale change only reaches them
// after loadFromSchema runs again; drawEmberRise reads it every frame.
float effectiveScale() { return Typography::instance().dpiScale * userFontScale; }

// Returns -1 for any other character, which is what ends leadingHex.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The digits after '#' as one number; reading stops at the first character
// that is not a hexadecimal digit.
std::uint32_t leadingHex(const std::string& text) {
    // Starts at index 1 to skip the '#'; for example "#FF8000" gives 0xFF8000.
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0) break;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return value;
}

// The [effects] entries as the loader reads them.
class EffectsReader {
public:
    // The scale is fixed at construction and applied by scaled() to every size read through it.
    EffectsReader(UISchema& schema, float scale) : schema_(schema), scale_(scale) {}

    // Numbers come from the entry's size and colours from its color text; every key lives in the
    // "effects" section.
    const ElementStyle& entry(const char* key) const { return schema_.get("effects", key); }

    // A size above 0.5 turns an effect on, so 1 means on and 0 means off.
    bool flag(const char* key) const { return entry(key).size > 0.5f; }

    // A negative size means the theme left the number out, so the fallback applies; 0 is kept,
    // which lets a theme set a speed or alpha to zero.
    float number(const char* key, float fallback) const {
        const float v = entry(key).size;
        return v >= 0.0f ? v : fallback;
    }
    float scaled(const char* key, float fallback) const { return number(key, fallback) * scale_; }

    // Negative sizes and NaN fall back; others are truncated and capped at kMaxEffectCount, so
    // 12.9 becomes 12.
    int count(const char* key, int fallback) const {
        const float v = entry(key).size;
        if (!(v >= 0.0f)) return fallback;
        return std::min(truncInt(v), kMaxEffectCount);
    }

    // Empty colour text means not set; otherwise resolveColor decides, with the same fallback.
    ImU32 color(const char* key, ImU32 fallback) const {
        const std::string& text = entry(key).color;
        return text.empty() ? fallback : schema_.resolveColor(text, fallback);
    }
    // Left as it is when the theme does not name it.
    void keptColor(const char* key, ImU32 loadDefault, ImU32& value) const {
        const std::string& text = entry(key).color;
        if (!text.empty()) value = schema_.resolveColor(text, loadDefault);
    }
    // Goes straight to parseHexColorVec4 rather than resolveColor, so only "#RRGGBB" or
    // "#RRGGBBAA" are understood; any other text sets opaque white.
    void keptVec4(const char* key, ImVec4& value) const {
        const std::string& text = entry(key).color;
        if (!text.empty()) value = ThemeEffects::parseHexColorVec4(text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    }

private:
    UISchema& schema_;
    float scale_;
};

// Screen y grows downward, so 0 degrees points right, 90 points down and rising angles run
// clockwise on screen; centre (10, 10), r 5 at -90 gives (10, 5).
ImVec2 arcPoint(const ImVec2& centre, float r, float degrees) {
    const float rad = degrees * kPi / 180.0f;
    return ImVec2(centre.x + r * std::cos(rad), centre.y + r * std::sin(rad));
}

// Segments of an outline walk: one per 8 pixels of perimeter plus the corners.
float outlineSegments(const ImVec2& min, const ImVec2& max, float rounding) {
    const float w = max.x - min.x;
    const float h = max.y - min.y;
    const float r = std::min(0.5f * std::min(w, h), rounding);
    const float arcs = r > 0.5f ? 4.0f * std::ceil(1.5f * r) : 0.0f;
    return arcs + 0.125f * 2.0f * (w + h);
}

}  // namespace

// True only when an enabled effect changes with time; positional hue, the vignette and a wash with
// neither rotation nor pulse are static and do not count.
bool effectsAnimate(const EffectMotionFacts& f) {
    if (!f.enabled) return false;
    return f.hueCycle || f.rainbowBorder || f.shimmer || f.glowPulse || f.edgeTrace || f.emberRise ||
           f.gradientBorder || f.specularGlare || f.sandstorm ||
           (f.viewportWash && (f.washRotate > 0.0f || f.washPulse > 0.0f));
}

// Function-local static, built on first call and shared by every caller.
ThemeEffects& ThemeEffects::instance() {
    static ThemeEffects effects;
    return effects;
}

bool ThemeEffects::isLowSpecMode() { return g_lowSpecMode; }

void ThemeEffects::setLowSpecMode(bool on) { g_lowSpecMode = on; }

// Copies just the flags and wash speeds effectsAnimate needs, so the rule can be checked on a
// plain struct.
EffectMotionFacts ThemeEffects::motionFacts() const {
    EffectMotionFacts f;
    f.enabled = enabled;
    f.hueCycle = hueCycleEnabled;
    f.rainbowBorder = rainbowBorderEnabled;
    f.shimmer = shimmerEnabled;
    f.glowPulse = glowPulseEnabled;
    f.edgeTrace = edgeTraceEnabled;
    f.emberRise = emberRiseEnabled;
    f.gradientBorder = gradientBorderEnabled;
    f.specularGlare = specularGlareEnabled;
    f.sandstorm = sandstormEnabled;
    f.viewportWash = viewportWashEnabled;
    f.washRotate = viewportWashRotate;
    f.washPulse = viewportWashPulse;
    return f;
}

bool ThemeEffects::animates() const { return effectsAnimate(motionFacts()); }

void ThemeEffects::loadFromSchema() { loadFromSchema(UISchema::instance()); }

// Every field listed is overwritten on each load except the kept colours and positional-hue ends,
// which stay as they were when the theme omits them.
void ThemeEffects::loadFromSchema(UISchema& schema) {
    const EffectsReader in(schema, effectiveScale());

    hueCycleEnabled = in.flag("hue-cycle-enabled");
    hueCycleSpeed = in.number("hue-cycle-speed", 0.1f);
    hueCycleSaturation = in.number("hue-cycle-saturation", 0.6f);
    hueCycleValue = in.number("hue-cycle-value", 0.85f);
    hueCycleRange = in.number("hue-cycle-range", 1.0f);
    hueCycleOffset = in.number("hue-cycle-offset", 0.0f);

    rainbowBorderEnabled = in.flag("rainbow-border-enabled");
    rainbowBorderSpeed = in.number("rainbow-border-speed", 0.05f);
    rainbowBorderAlpha = in.number("rainbow-border-alpha", 0.25f);

    shimmerEnabled = in.flag("shimmer-enabled");
    shimmerSpeed = in.number("shimmer-speed", 0.12f);
    // Scaled sizes are in pixels at the current scale: a width of 80 at scale 1.5 becomes 120.
    shimmerWidth = in.scaled("shimmer-width", 80.0f);
    shimmerAlpha = in.number("shimmer-alpha", 0.06f);
    shimmerAngle = in.number("shimmer-angle", 30.0f);
    shimmerColor = in.color("shimmer-color", kOpaqueWhite);

    positionalHueEnabled = in.flag("positional-hue-enabled");
    // Both ends keep their previous value when the theme leaves them out.
    in.keptVec4("positional-hue-top", positionalHueTop);
    in.keptVec4("positional-hue-bottom", positionalHueBottom);
    positionalHueStrength = in.number("positional-hue-strength", 0.3f);

    glowPulseEnabled = in.flag("glow-pulse-enabled");
    glowPulseSpeed = in.number("glow-pulse-speed", 2.0f);
    glowPulseMinAlpha = in.number("glow-pulse-min-alpha", 0.0f);
    glowPulseMaxAlpha = in.number("glow-pulse-max-alpha", 0.15f);
    glowPulseRadius = in.scaled("glow-pulse-radius", 4.0f);
    glowPulseColor = in.color("glow-pulse-color", IM_COL32(0xFF, 0xDA, 0x00, 0xFF));

    edgeTraceEnabled = in.flag("edge-trace-enabled");
    edgeTraceSpeed = in.number("edge-trace-speed", 0.3f);
    edgeTraceLength = in.number("edge-trace-length", 0.2f);
    edgeTraceThickness = in.scaled("edge-trace-thickness", 1.5f);
    edgeTraceAlpha = in.number("edge-trace-alpha", 0.6f);
    edgeTraceColor = in.color("edge-trace-color", kOpaqueWhite);

    emberRiseEnabled = in.flag("ember-rise-enabled");
    // Clamped by count(), so a huge theme value cannot make the per-frame particle loops run
    // unbounded.
    emberRiseCount = in.count("ember-rise-count", 8);
    emberRiseSpeed = in.number("ember-rise-speed", 0.4f);
    emberRiseParticleSize = in.scaled("ember-rise-particle-size", 1.5f);
    emberRiseAlpha = in.number("ember-rise-alpha", 0.5f);
    emberRiseColor = in.color("ember-rise-color", IM_COL32(0xFF, 0x78, 0x14, 0xFF));

    gradientBorderEnabled = in.flag("gradient-border-enabled");
    gradientBorderPanels = in.flag("gradient-border-panels");
    gradientBorderSpeed = in.number("gradient-border-speed", 0.15f);
    gradientBorderThickness = in.scaled("gradient-border-thickness", 1.5f);
    gradientBorderAlpha = in.number("gradient-border-alpha", 0.6f);
    // Kept colours: a theme that omits them inherits the previous load's values.
    in.keptColor("gradient-border-color-a", IM_COL32(0xCE, 0x93, 0xD8, 0xFF), gradientBorderColorA);
    in.keptColor("gradient-border-color-b", IM_COL32(0x1A, 0x23, 0x7E, 0xFF), gradientBorderColorB);

    specularGlareEnabled = in.flag("specular-glare-enabled");
    specularGlareSpeed = in.number("specular-glare-speed", 0.02f);
    specularGlareIntensity = in.number("specular-glare-intensity", 0.06f);
    specularGlareRadius = in.number("specular-glare-radius", 0.5f);
    specularGlareCount = in.count("specular-glare-count", 2);
    specularGlareColor = in.color("specular-glare-color", kOpaqueWhite);

    sandstormEnabled = in.flag("sandstorm-enabled");
    sandstormCount = in.count("sandstorm-count", 80);
    sandstormSpeed = in.number("sandstorm-speed", 0.35f);
    sandstormWindAngle = in.number("sandstorm-wind-angle", 15.0f);
    sandstormParticleSize = in.scaled("sandstorm-particle-size", 1.5f);
    sandstormAlpha = in.number("sandstorm-alpha", 0.35f);
    sandstormGustSpeed = in.number("sandstorm-gust-speed", 0.07f);
    sandstormGustStrength = in.number("sandstorm-gust-strength", 0.4f);
    sandstormStreakLength = in.number("sandstorm-streak-length", 3.0f);
    sandstormColor = in.color("sandstorm-color", IM_COL32(0xC8, 0xA0, 0x60, 0xFF));

    viewportWashEnabled = in.flag("viewport-wash-enabled");
    // The four wash corners are kept the same way as the gradient border colours.
    in.keptColor("viewport-wash-tl", IM_COL32(0xFF, 0x64, 0x00, 0xFF), viewportWashTl);
    in.keptColor("viewport-wash-tr", IM_COL32(0x44, 0x22, 0x00, 0xFF), viewportWashTr);
    in.keptColor("viewport-wash-bl", IM_COL32(0x44, 0x11, 0x00, 0xFF), viewportWashBl);
    in.keptColor("viewport-wash-br", IM_COL32(0xFF, 0x99, 0x00, 0xFF), viewportWashBr);
    viewportWashAlpha = in.number("viewport-wash-alpha", 0.05f);
    viewportWashRotate = in.number("viewport-wash-rotate", 0.0f);
    viewportWashPulse = in.number("viewport-wash-pulse", 0.0f);
    viewportWashPulseDepth = in.number("viewport-wash-pulse-depth", 0.0f);

    viewportVignetteEnabled = in.flag("viewport-vignette-enabled");
    viewportVignetteColor = in.color("viewport-vignette-color", IM_COL32(0x00, 0x00, 0x00, 0xFF));
    viewportVignetteRadius = in.number("viewport-vignette-radius", 0.35f);
    viewportVignetteAlpha = in.number("viewport-vignette-alpha", 0.3f);

    // Stops 0..7; a gap in the numbering is skipped, an entry that has a size
    // but no colour ends the list.
    rainbowBorderStops.clear();
    for (int n = 0; n < kMaxRainbowStops; ++n) {
        char key[32];
        std::snprintf(key, sizeof(key), "rainbow-border-stop-%d", n);
        const ElementStyle& stop = in.entry(key);
        if (!stop.color.empty()) {
            // Stops use parseHexColor, not resolveColor, so only hex forms work and any other text
            // becomes opaque white.
            rainbowBorderStops.push_back(parseHexColor(stop.color, kOpaqueWhite));
        } else if (stop.size > 0.0f) {
            break;
        }
    }
    // Defaults are filled only when the effect is on; a disabled border may keep an empty list,
    // which drawRainbowBorder skips and rainbowColor answers with half-transparent white.
    if (rainbowBorderEnabled && rainbowBorderStops.empty()) {
        rainbowBorderStops = {IM_COL32(0xFF, 0x6B, 0x9D, 0xFF), IM_COL32(0xC0, 0x84, 0xFC, 0xFF),
                              IM_COL32(0x67, 0xE8, 0xF9, 0xFF), IM_COL32(0xFC, 0xA5, 0xA5, 0xFF)};
    }

    // One summary line of which effects are on, each as 0 or 1.
    QLOG("[ThemeEffects] Loaded \xE2\x80\x94 hue:%d rainbow:%d shimmer:%d pos_hue:%d glow:%d edge:%d ember:%d "
         "glare:%d sand:%d wash:%d vignette:%d\n",
         hueCycleEnabled ? 1 : 0, rainbowBorderEnabled ? 1 : 0, shimmerEnabled ? 1 : 0, positionalHueEnabled ? 1 : 0,
         glowPulseEnabled ? 1 : 0, edgeTraceEnabled ? 1 : 0, emberRiseEnabled ? 1 : 0, specularGlareEnabled ? 1 : 0,
         sandstormEnabled ? 1 : 0, viewportWashEnabled ? 1 : 0, viewportVignetteEnabled ? 1 : 0);
}

// Must run once per frame before drawing: the draw and colour calls animate from `time`, and
// positionalHueColor maps y into the viewport span recorded here.
void ThemeEffects::beginFrame() {
    overlayMarks_ = ScreenOverlayMarks{};
    time = static_cast<float>(ImGui::GetTime());
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // WorkPos and WorkSize are the main viewport minus its menu bars, so the positional hue spans
    // the usable area.
    viewportTop = vp->WorkPos.y;
    viewportBottom = vp->WorkPos.y + vp->WorkSize.y;
}

// ---- Utilities ----

ImVec2 ThemeEffects::pointOnRoundedRect(const ImVec2& min, const ImVec2& max, float t, float rounding) {
    const float W = max.x - min.x;
    const float H = max.y - min.y;
    if (W <= 0.0f || H <= 0.0f) return min;
    float r = std::min(0.5f * std::min(W, H), rounding);
    if (r < 0.5f) r = 0.0f;
    const float u = wrap(t);

    if (r == 0.0f) {
        // Sharp corners walk clockwise from the top-left corner; for 100 x 50 and u = 0.5, d = 150
        // is not below W + H, so the point is the bottom-right corner.
        const float d = u * 2.0f * (W + H);
        if (d < W) return ImVec2(min.x + d, min.y);
        if (d < W + H) return ImVec2(max.x, min.y + d - W);
        if (d < 2.0f * W + H) return ImVec2(max.x - (d - W - H), max.y);
        return ImVec2(min.x, max.y - (d - 2.0f * W - H));
    }

    // Straight pieces shrink by the two corner radii and each corner is a quarter arc of length r
    // x pi / 2; for 100 x 50 with r 10 the walk is 80 + 30 + 80 + 30 plus four arcs of about 15.7.
    const float w = W - 2.0f * r;
    const float h = H - 2.0f * r;
    const float q = r * kPi / 2.0f;
    float d = u * (2.0f * w + 2.0f * h + 4.0f * q);

    // Clockwise from the left end of the top edge; a distance exactly at a
    // piece's end belongs to the next piece.
    if (d < w) return ImVec2(min.x + r + d, min.y);
    d -= w;
    if (d < q) return arcPoint(ImVec2(max.x - r, min.y + r), r, -90.0f + 90.0f * d / q);
    d -= q;
    if (d < h) return ImVec2(max.x, min.y + r + d);
    d -= h;
    if (d < q) return arcPoint(ImVec2(max.x - r, max.y - r), r, 90.0f * d / q);
    d -= q;
    if (d < w) return ImVec2(max.x - r - d, max.y);
    d -= w;
    if (d < q) return arcPoint(ImVec2(min.x + r, max.y - r), r, 90.0f + 90.0f * d / q);
    d -= q;
    if (d < h) return ImVec2(min.x, max.y - r - d);
    d -= h;
    // Clamping d to q keeps rounding error at the very end of the walk on the last arc instead of
    // overshooting past it.
    return arcPoint(ImVec2(min.x + r, min.y + r), r, 180.0f + 90.0f * std::min(d, q) / q);
}

// Seven characters give opaque RGB, nine give RGBA with alpha last: "#FF800080" is red FF, green
// 80, blue 00, alpha 80. Any other length, such as "#FFF", returns the fallback.
ImU32 ThemeEffects::parseHexColor(const std::string& text, ImU32 fallback) {
    if (text.empty() || text[0] != '#') return fallback;
    const std::uint32_t v = leadingHex(text);
    if (text.size() == 7) return IM_COL32((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, 0xFF);
    if (text.size() == 9) return IM_COL32((v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return fallback;
}

// Same layouts as parseHexColor, but a nine-character value that parses to 0 returns the fallback.
ImVec4 ThemeEffects::parseHexColorVec4(const std::string& text, const ImVec4& fallback) {
    if (text.empty() || text[0] != '#') return fallback;
    const std::uint32_t v = leadingHex(text);
    auto byte = [](std::uint32_t b) { return static_cast<float>(b & 0xFF) / 255.0f; };
    if (text.size() == 7) return ImVec4(byte(v >> 16), byte(v >> 8), byte(v), 1.0f);
    if (text.size() == 9) {
        if (v == 0) return fallback;
        return ImVec4(byte(v >> 24), byte(v >> 16), byte(v >> 8), byte(v));
    }
    return fallback;
}

// Reads from the singleton schema, not from a schema passed to loadFromSchema, and returns a copy.
ElementStyle ThemeEffects::readEntry(const std::string& key) { return UISchema::instance().get("effects", key); }

// ---- Colour queries ----

ImU32 ThemeEffects::rainbowColor(float position) const {
    const auto k = static_cast<int>(rainbowBorderStops.size());
    if (k == 0) return IM_COL32(255, 255, 255, 128);
    if (k == 1) return rainbowBorderStops[0];
    const float p = wrap(position) * static_cast<float>(k);
    // Keeps j a valid index even if p reaches k.
    const int j = std::min(truncInt(p), k - 1);
    const float f = p - static_cast<float>(j);
    const ImU32 c0 = rainbowBorderStops[static_cast<std::size_t>(j)];
    const ImU32 c1 = rainbowBorderStops[static_cast<std::size_t>((j + 1) % k)];
    auto mix = [&](int shift) {
        const int a = channel(c0, shift);
        return truncInt(static_cast<float>(a) + static_cast<float>(channel(c1, shift) - a) * f);
    };
    return rgba(mix(IM_COL32_R_SHIFT), mix(IM_COL32_G_SHIFT), mix(IM_COL32_B_SHIFT),
                alphaByte(rainbowBorderAlpha * globalAlpha));
}

// Keeps the hue inside a band `hueCycleRange` wide; range 0.25 with h1 = 0.8 gives h2 = 0.05, plus
// an offset of 0.5 gives hue 0.55. The range is floored at 0.01 so the division cannot be by zero.
// Alpha is always 255.
ImU32 ThemeEffects::hueCycleColor(float offset) const {
    if (!enabled || !hueCycleEnabled) return kHueCycleNeutral;
    const float h1 = wrap(time * hueCycleSpeed + hueCycleOffset + offset);
    const float r = std::max(hueCycleRange, 0.01f);
    const float h2 = h1 - std::trunc(h1 / r) * r;
    const float hue = frac(h2 + hueCycleOffset);
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    ImGui::ColorConvertHSVtoRGB(hue, hueCycleSaturation, hueCycleValue, red, green, blue);
    return rgba(truncInt(255.0f * red), truncInt(255.0f * green), truncInt(255.0f * blue), 255);
}

// y is placed within the span beginFrame recorded and clamped, so y = 300 over 100..900 gives f =
// 0.25; a zero-height span uses the midpoint. Only the RGB of the two ends is used and the result
// is opaque.
ImU32 ThemeEffects::positionalHueColor(float y) const {
    if (!enabled || !positionalHueEnabled) return kOpaqueWhite;
    const float span = viewportBottom - viewportTop;
    const float f = span > 0.0f ? std::clamp((y - viewportTop) / span, 0.0f, 1.0f) : 0.5f;
    const ImVec4& a = positionalHueTop;
    const ImVec4& b = positionalHueBottom;
    auto mix = [f](float top, float bottom) { return truncInt(255.0f * (top + (bottom - top) * f)); };
    return rgba(mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z), 255);
}

// Mixes each RGB channel toward the positional colour by the strength and keeps the input alpha;
// strength 0.3 with channels 200 and 100 gives 170.
ImU32 ThemeEffects::applyPositionalHue(ImU32 color, float y) const {
    if (!enabled || !positionalHueEnabled || positionalHueStrength <= 0.0f) return color;
    const ImU32 p = positionalHueColor(y);
    const float k = positionalHueStrength;
    auto mix = [&](int shift) {
        return truncInt(static_cast<float>(channel(color, shift)) * (1.0f - k) +
                        static_cast<float>(channel(p, shift)) * k);
    };
    return rgba(mix(IM_COL32_R_SHIFT), mix(IM_COL32_G_SHIFT), mix(IM_COL32_B_SHIFT), channel(color, IM_COL32_A_SHIFT));
}

// ---- Panel effects ----

void ThemeEffects::drawRainbowBorder(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding,
                                     float thickness) const {
    if (!dl || !enabled || !rainbowBorderEnabled || rainbowBorderStops.empty()) return;
    // At least 48 segments keep small panels smooth and at most 256 bound the cost; the 85.5
    // example above gives 85.
    const int n = std::clamp(truncInt(outlineSegments(min, max, rounding)), 48, 256);
    const float step = 1.0f / static_cast<float>(n);
    ImVec2 prev = pointOnRoundedRect(min, max, 0.0f, rounding);
    for (int i = 1; i <= n; ++i) {
        const float u = static_cast<float>(i) * step;
        const ImVec2 p = pointOnRoundedRect(min, max, u, rounding);
        // Sampled at the segment's middle; the pattern travels with time.
        dl->AddLine(prev, p, rainbowColor(u - 0.5f * step + time * rainbowBorderSpeed), thickness);
        prev = p;
    }
}

// A band `shimmerWidth` wide crosses the panel once per period, fading from clear at its edges to
// the shimmer alpha at the middle of its visible part.
void ThemeEffects::drawShimmer(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding) const {
    const float W = max.x - min.x;
    const float H = max.y - min.y;
    if (!dl || !enabled || !shimmerEnabled || W <= 0.0f || H <= 0.0f) return;
    // A speed at or below 0.01 is treated as a 100-second period rather than dividing by a tiny
    // number.
    const float period = shimmerSpeed > 0.01f ? 1.0f / shimmerSpeed : 100.0f;
    const float ph = frac(time / period);
    const float b = shimmerWidth;
    // Enters fully outside the left edge, leaves fully outside the right.
    const float x0 = min.x - b + (2.0f * b + W) * ph;
    const float L = std::max(min.x, x0);
    const float R = std::min(max.x, x0 + b);
    if (L >= R) return;

    // Clipping is inset by 30% of the corner radius so the band does not spill over rounded
    // corners.
    const float d = 0.3f * std::min(0.5f * std::min(W, H), rounding);
    dl->PushClipRect(ImVec2(min.x + d, min.y + d), ImVec2(max.x - d, max.y - d), true);
    const ImU32 solid = withAlpha(shimmerColor, alphaByte(globalAlpha * shimmerAlpha));
    const ImU32 clear = withAlpha(shimmerColor, 0);
    const float m = 0.5f * (L + R);
    if (m > L) dl->AddRectFilledMultiColor(ImVec2(L, min.y), ImVec2(m, max.y), clear, solid, solid, clear);
    if (R > m) dl->AddRectFilledMultiColor(ImVec2(m, min.y), ImVec2(R, max.y), solid, clear, clear, solid);
    dl->PopClipRect();
}

void ThemeEffects::drawSpecularGlare(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding) const {
    const float W = max.x - min.x;
    const float H = max.y - min.y;
    // Skipped on panels 20 pixels wide or 10 tall or less, and whenever suppressHighlights is set.
    if (!dl || !enabled || !specularGlareEnabled || suppressHighlights || W <= 20.0f || H <= 10.0f) return;
    const float seed = 0.0073f * min.x + 0.0137f * min.y;  // each panel moves differently
    const float m = std::min(W, H);
    const float R = specularGlareRadius * m;
    const float d = 0.3f * std::min(0.5f * m, rounding);
    dl->PushClipRect(ImVec2(min.x + d, min.y + d), ImVec2(max.x - d, max.y - d), true);
    const float omega = 2.0f * kPi * specularGlareSpeed;
    for (int j = 0; j < specularGlareCount; ++j) {
        const float phi = static_cast<float>(j) * kPi + seed;
        // Each spot moves within 20..80% of the width and 15..65% of the height; the vertical rate
        // is 1.618 times the horizontal, so the path does not repeat quickly.
        const ImVec2 c(min.x + W * (0.5f + 0.3f * std::sin(omega * time + phi)),
                       min.y + H * (0.4f + 0.25f * std::cos(1.618f * omega * time + 1.3f * phi)));
        // Twenty discs, largest first: a soft Gaussian spot.
        for (int n = 20; n >= 1; --n) {
            // Overlapping discs stack, so alpha builds toward the centre; outer discs whose alpha
            // rounds to 0 are not drawn.
            const float s = static_cast<float>(n) / 20.0f;
            const int a = alphaByte(std::exp(-4.0f * s * s) * specularGlareIntensity * globalAlpha);
            if (a > 0) dl->AddCircleFilled(c, s * R, withAlpha(specularGlareColor, a), 32);
        }
    }
    dl->PopClipRect();
}

void ThemeEffects::drawGlowPulse(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding) const {
    if (!dl || !enabled || !glowPulseEnabled) return;
    const float lo = glowPulseMinAlpha;
    const float hi = glowPulseMaxAlpha;
    // Alpha swings between the min and max `glowPulseSpeed` times a second; near-zero moments draw
    // nothing.
    const float a = lo + (hi - lo) * (0.5f + 0.5f * std::sin(2.0f * kPi * glowPulseSpeed * time));
    if (a <= 0.001f) return;
    const int base = alphaByte(a * globalAlpha);
    // Four rings per pixel of radius, within 4 and kMaxGlowRings: a radius of 4 asks for 16.
    const int n = std::clamp(truncInt(4.0f * glowPulseRadius), 4, kMaxGlowRings);
    for (int i = 1; i <= n; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(n);
        const int ai = truncInt(std::exp(-3.0f * s * s) * static_cast<float>(base));
        if (ai <= 0) continue;
        // Rings spread evenly out to the radius, outside the panel and unclipped; their rounding
        // grows by half the offset to stay concentric.
        const float o = static_cast<float>(i) * glowPulseRadius / static_cast<float>(n);
        // Rings fade and thin outwards.
        dl->AddRect(ImVec2(min.x - o, min.y - o), ImVec2(max.x + o, max.y + o), withAlpha(glowPulseColor, ai),
                    rounding + 0.5f * o, 0, std::max(1.5f * (1.0f - s), 0.5f));
    }
}

void ThemeEffects::drawGradientBorder(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding,
                                      float phase, float alphaScale) const {
    if (!dl || !enabled || !gradientBorderEnabled) return;
    // m runs 0..1 and back, mixing colour A into B; `phase` offsets each panel.
    const float m = 0.5f + 0.5f * std::sin(2.0f * kPi * (time * gradientBorderSpeed + phase));
    const ImU32 A = gradientBorderColorA;
    const ImU32 B = gradientBorderColorB;
    auto mix = [&](int shift) {
        const int a = channel(A, shift);
        return a + truncInt(static_cast<float>(channel(B, shift) - a) * m);
    };
    // Clamped to a byte after scaling: alpha 0.6, scale 0.6 and global 1 give 91, and the outer
    // halo gets 30.
    const int raw = truncInt(255.0f * alphaScale * gradientBorderAlpha * globalAlpha);
    const int a = std::clamp(raw, 0, 255);
    const ImU32 colour = rgba(mix(IM_COL32_R_SHIFT), mix(IM_COL32_G_SHIFT), mix(IM_COL32_B_SHIFT), a);
    const float t = gradientBorderThickness;
    dl->AddRect(min, max, colour, rounding, 0, t);
    // The halo is only drawn when the main line is visible enough to need it.
    if (raw > 2) {
        dl->AddRect(ImVec2(min.x - t, min.y - t), ImVec2(max.x + t, max.y + t), withAlpha(colour, a / 3),
                    rounding + 0.5f * t, 0, 1.0f);
    }
}

// A tail `edgeTraceLength` of the outline long trails a head that circles once every 1 / speed
// seconds.
void ThemeEffects::drawEdgeTrace(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding) const {
    if (!dl || !enabled || !edgeTraceEnabled) return;
    const float head = frac(time * edgeTraceSpeed);
    // Segment count follows the tail's share of the outline plus 8, within 24..128; the 85.5
    // outline with length 0.2 gives 25.
    const int n = std::clamp(truncInt(outlineSegments(min, max, rounding) * edgeTraceLength + 8.0f), 24, 128);
    ImVec2 prev = pointOnRoundedRect(min, max, head, rounding);
    for (int i = 1; i <= n; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        float t = head - edgeTraceLength * f;
        // Wrapping below 0 lets the tail continue around the start of the outline.
        if (t < 0.0f) t += 1.0f;
        const ImVec2 p = pointOnRoundedRect(min, max, t, rounding);
        // The tail fades quadratically behind the head.
        const int a = alphaByte((1.0f - f) * (1.0f - f) * edgeTraceAlpha * globalAlpha);
        if (a > 0) dl->AddLine(prev, p, withAlpha(edgeTraceColor, a), edgeTraceThickness);
        prev = p;
    }
    dl->AddCircleFilled(pointOnRoundedRect(min, max, head, rounding), 1.5f * edgeTraceThickness,
                        withAlpha(edgeTraceColor, alphaByte(edgeTraceAlpha * globalAlpha)), 8);
}

// Particles rise from the bottom to 8 pixels above the top once per 1 / speed seconds, unclipped,
// shrinking to 60% of their size at the top.
void ThemeEffects::drawEmberRise(ImDrawList* dl, const ImVec2& min, const ImVec2& max) const {
    const float W = max.x - min.x;
    const float H = max.y - min.y;
    if (!dl || !enabled || !emberRiseEnabled || W <= 0.0f || H <= 0.0f || emberRiseCount <= 0) return;
    const float s = effectiveScale();
    for (int k = 0; k < emberRiseCount; ++k) {
        const auto fk = static_cast<float>(k);
        // The golden-ratio offset spreads the lives evenly; each particle keeps
        // its column and sways with its own phase.
        const float life = frac(time * emberRiseSpeed + kGolden * fk);
        // The sine of 127.1 x (k + 1) gives each particle a fixed column; the second term sways it
        // by up to 4 scaled pixels.
        const float x = min.x + W * (0.5f + 0.5f * std::sin(127.1f * (fk + 1.0f))) + 4.0f * s * std::sin(0.7f * time + 2.4f * fk);
        const float y = max.y - (H + 8.0f) * life;
        const int a = alphaByte(lifeFade(life, 0.15f, 0.7f, 0.3f) * emberRiseAlpha * globalAlpha);
        const float radius = emberRiseParticleSize * (1.0f - 0.4f * life);
        dl->AddCircleFilled(ImVec2(x, y), radius, withAlpha(emberRiseColor, a), 6);
        // Brighter particles get a halo of twice the radius at a quarter of the alpha.
        if (a > 30) dl->AddCircleFilled(ImVec2(x, y), 2.0f * radius, withAlpha(emberRiseColor, a / 4), 6);
    }
}

// Runs the lighter per-panel variants; each needs a minimum size, so small widgets stay plain, and
// nothing runs in low-spec mode.
void ThemeEffects::drawPanelEffects(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding) const {
    if (!dl || !enabled || isLowSpecMode()) return;
    const float W = max.x - min.x;
    const float H = max.y - min.y;
    // Panels at different places are out of step.
    const float phase = wrap(0.0073f * min.x + 0.0137f * min.y);
    if (gradientBorderEnabled && gradientBorderPanels && W > 80.0f && H > 40.0f)
        drawGradientBorder(dl, min, max, rounding, phase, 0.6f);
    if (edgeTraceEnabled && W > 80.0f && H > 40.0f) drawPanelEdgeTrace(dl, min, max, rounding, phase);
    if (emberRiseEnabled && W > 120.0f && H > 60.0f) drawPanelEmbers(dl, min, max);
}

// Called here only from drawPanelEffects, which has already checked the draw list and flags; it
// uses a fixed 10 segments, 60% alpha and thinner lines than drawEdgeTrace.
void ThemeEffects::drawPanelEdgeTrace(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding,
                                      float phase) const {
    const float head = frac(time * edgeTraceSpeed + phase);
    const float base = 0.6f * edgeTraceAlpha * globalAlpha;
    ImVec2 prev = pointOnRoundedRect(min, max, head, rounding);
    for (int i = 1; i <= 10; ++i) {
        const float f = static_cast<float>(i) / 10.0f;
        float t = head - edgeTraceLength * f;
        if (t < 0.0f) t += 1.0f;
        const ImVec2 p = pointOnRoundedRect(min, max, t, rounding);
        const int a = alphaByte((1.0f - f) * (1.0f - f) * base);
        if (a > 0) dl->AddLine(prev, p, withAlpha(edgeTraceColor, a), 0.8f * edgeTraceThickness);
        prev = p;
    }
    dl->AddCircleFilled(pointOnRoundedRect(min, max, head, rounding), 1.2f * edgeTraceThickness,
                        withAlpha(edgeTraceColor, alphaByte(base)), 6);
}

void ThemeEffects::drawPanelEmbers(ImDrawList* dl, const ImVec2& min, const ImVec2& max) const {
    const float W = max.x - min.x;
    const float H = max.y - min.y;
    // Two embers up to a count of 8, else a third of the count: 24 gives 8.
    const int n = emberRiseCount <= 8 ? 2 : emberRiseCount / 3;
    // The clip box allows a few pixels of spill, most on top, so embers vanish just past the upper
    // edge.
    dl->PushClipRect(ImVec2(min.x - 2.0f, min.y - 4.0f), ImVec2(max.x + 2.0f, max.y + 2.0f), true);
    // A per-panel seed shifts each ember's life, column and sway, so panels do not move in step.
    const float cs = 0.013f * min.x + 0.031f * min.y;
    const float base = 0.5f * emberRiseAlpha * globalAlpha;
    for (int m = 0; m < n; ++m) {
        const auto fm = static_cast<float>(m);
        const float life = frac(time * emberRiseSpeed + kGolden * fm + cs);
        const int a = alphaByte(lifeFade(life, 0.15f, 0.7f, 0.3f) * base);
        if (a <= 0) continue;
        const float x = min.x + W * (0.5f + 0.5f * std::sin(127.1f * (fm + 1.0f) + 100.0f * cs)) +
                        3.0f * std::sin(0.7f * time + 2.4f * fm + cs);
        const float y = max.y - (H + 6.0f) * life;
        dl->AddCircleFilled(ImVec2(x, y), 0.8f * emberRiseParticleSize * (1.0f - 0.4f * life),
                            withAlpha(emberRiseColor, a), 6);
    }
    dl->PopClipRect();
}

}  // namespace quorvex::ui
