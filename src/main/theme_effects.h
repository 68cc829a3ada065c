#pragma once
// The animated decorations a theme switches on in the [effects] section of
// the UI schema, drawn into ImGui draw lists: around or inside one panel
// (rainbow border, shimmer, glare, glow pulse, gradient border, edge trace,
// embers), over the whole window (embers, sandstorm, colour wash, vignette),
// plus two theme-driven colour queries.
//
// Every picture is a pure function of the frame clock, the parameters and
// the rectangle: particles and highlights come from fixed trigonometric
// hashes of their index and the panel's position, so nothing is kept per
// particle or per panel and a frame drawn twice looks the same. No call
// allocates. Main thread only, during a frame.
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/theme/ui_schema.h"

namespace quorvex::ui {

// The switches the frame loop's "animates" question looks at.
struct EffectMotionFacts {
    bool enabled = false;
    bool hueCycle = false;
    bool rainbowBorder = false;
    bool shimmer = false;
    bool glowPulse = false;
    bool edgeTrace = false;
    bool emberRise = false;
    bool gradientBorder = false;
    bool specularGlare = false;
    bool sandstorm = false;
    bool viewportWash = false;
    float washRotate = 0.0f;
    float washPulse = 0.0f;
};
// Whether anything on screen moves, so the window must not sleep waiting for
// input. The positional hue and the vignette alone never move; the wash only
// while it rotates or pulses.
bool effectsAnimate(const EffectMotionFacts& facts);

// Upper bounds of what a theme file can ask for, so that a stray value in a
// user's theme cannot stall every frame.
inline constexpr int kMaxEffectCount = 1000;
inline constexpr int kMaxGlowRings = 256;

// Where drawViewportOverlay put its window-wide rectangles (wash, vignette
// bands) in this frame: IdxBuffer positions of each one's six indices, and
// whether it stays as it is from frame to frame (the vignette; the wash when
// it neither turns nor pulses). The frame cache keeps still ones in its
// picture and blends a moving one while copying the picture, rather than
// drawing window-sized layers every frame.
struct ScreenOverlayMarks {
    static constexpr int kMax = 5;
    const ImDrawList* list = nullptr;
    int indexStarts[kMax] = {};
    bool still[kMax] = {};
    int count = 0;
};

class ThemeEffects {
public:
    static ThemeEffects& instance();

    // Built-in values; the one process-wide instance starts with these.
    ThemeEffects() = default;

    // ---- Loading and the frame ----
    // Reads the [effects] section of the process-wide schema and logs one line.
    void loadFromSchema();
    void loadFromSchema(UISchema& schema);
    // Frame clock and the main viewport's work-area span (needs a frame).
    void beginFrame();
    bool animates() const;
    EffectMotionFacts motionFacts() const;

    // Process-wide flag for cheaper drawing; false at start.
    static bool isLowSpecMode();
    static void setLowSpecMode(bool on);

    // ---- Panel effects, min/max in screen pixels ----
    void drawRainbowBorder(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding,
                           float thickness) const;
    void drawShimmer(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding) const;
    void drawSpecularGlare(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding) const;
    void drawGlowPulse(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding) const;
    void drawGradientBorder(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding, float phase,
                            float alphaScale) const;
    void drawEdgeTrace(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding) const;
    void drawEmberRise(ImDrawList* drawList, const ImVec2& min, const ImVec2& max) const;
    // The glass panel's share: gradient border, a short edge trace and a few
    // embers, each out of step with panels elsewhere.
    void drawPanelEffects(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding) const;

    // ---- Viewport effects over the main viewport's work area ----
    void drawViewportEmbers(ImDrawList* drawList) const;
    void drawSandstorm(ImDrawList* drawList) const;
    void drawViewportOverlay(ImDrawList* drawList) const;
    // The main window's share, once per frame: each of the three when its
    // switch is on.
    void drawViewportEffects(ImDrawList* drawList) const;
    // This frame's window-wide rectangles (cleared by beginFrame).
    const ScreenOverlayMarks& screenOverlayMarks() const { return overlayMarks_; }

    // ---- Colour queries ----
    ImU32 hueCycleColor(float offset) const;
    ImU32 positionalHueColor(float y) const;
    ImU32 applyPositionalHue(ImU32 color, float y) const;
    ImU32 rainbowColor(float position) const;

    // ---- Utilities ----
    static ImVec2 pointOnRoundedRect(const ImVec2& min, const ImVec2& max, float t, float rounding);
    static ImU32 parseHexColor(const std::string& text, ImU32 fallback);
    static ImVec4 parseHexColorVec4(const std::string& text, const ImVec4& fallback);
    static ElementStyle readEntry(const std::string& key);

    // ---- State ----
    bool enabled = true;
    bool suppressHighlights = false;
    float time = 0.0f;
    float globalAlpha = 1.0f;
    float viewportTop = 0.0f;
    float viewportBottom = 1.0f;

    // ---- One field per [effects] key; built-in values ----
    bool hueCycleEnabled = false;
    float hueCycleSpeed = 0.1f;
    float hueCycleSaturation = 0.6f;
    float hueCycleValue = 0.85f;
    float hueCycleRange = 1.0f;
    float hueCycleOffset = 0.0f;

    bool rainbowBorderEnabled = false;
    float rainbowBorderSpeed = 0.05f;
    float rainbowBorderAlpha = 0.25f;
    std::vector<ImU32> rainbowBorderStops;

    bool shimmerEnabled = false;
    float shimmerSpeed = 0.12f;
    float shimmerWidth = 80.0f;
    float shimmerAlpha = 0.06f;
    float shimmerAngle = 30.0f;  // kept; the band is drawn upright
    ImU32 shimmerColor = IM_COL32(0xFF, 0xFF, 0xFF, 0xFF);

    bool positionalHueEnabled = false;
    ImVec4 positionalHueTop{1.0f, 0.42f, 0.62f, 1.0f};
    ImVec4 positionalHueBottom{0.4f, 0.91f, 0.98f, 1.0f};
    float positionalHueStrength = 0.3f;

    bool glowPulseEnabled = false;
    float glowPulseSpeed = 2.0f;
    float glowPulseMinAlpha = 0.0f;
    float glowPulseMaxAlpha = 0.15f;
    float glowPulseRadius = 4.0f;
    ImU32 glowPulseColor = IM_COL32(0xFF, 0xFF, 0xFF, 0xFF);

    bool edgeTraceEnabled = false;
    float edgeTraceSpeed = 0.3f;
    float edgeTraceLength = 0.2f;
    float edgeTraceThickness = 1.5f;
    float edgeTraceAlpha = 0.6f;
    ImU32 edgeTraceColor = IM_COL32(0xFF, 0xFF, 0xFF, 0xFF);

    bool emberRiseEnabled = false;
    int emberRiseCount = 8;
    float emberRiseSpeed = 0.4f;
    float emberRiseParticleSize = 1.5f;
    float emberRiseAlpha = 0.5f;
    ImU32 emberRiseColor = IM_COL32(0xFF, 0x78, 0x14, 0xFF);

    bool gradientBorderEnabled = false;
    bool gradientBorderPanels = false;
    float gradientBorderSpeed = 0.15f;
    float gradientBorderThickness = 1.5f;
    float gradientBorderAlpha = 0.6f;
    ImU32 gradientBorderColorA = IM_COL32(0xCE, 0x93, 0xD8, 0xFF);
    ImU32 gradientBorderColorB = IM_COL32(0x1A, 0x23, 0x7E, 0xFF);

    bool specularGlareEnabled = false;
    float specularGlareSpeed = 0.02f;
    float specularGlareIntensity = 0.06f;
    float specularGlareRadius = 0.5f;
    int specularGlareCount = 2;
    ImU32 specularGlareColor = IM_COL32(0xFF, 0xFF, 0xFF, 0xFF);

    bool sandstormEnabled = false;
    int sandstormCount = 80;
    float sandstormSpeed = 0.35f;
    float sandstormWindAngle = 15.0f;
    float sandstormParticleSize = 1.5f;
    float sandstormAlpha = 0.35f;
    float sandstormGustSpeed = 0.07f;
    float sandstormGustStrength = 0.4f;
    float sandstormStreakLength = 3.0f;
    ImU32 sandstormColor = IM_COL32(0xC8, 0xA0, 0x60, 0xFF);

    bool viewportWashEnabled = false;
    ImU32 viewportWashTl = IM_COL32(0xFF, 0x64, 0x00, 0xFF);
    ImU32 viewportWashTr = IM_COL32(0x44, 0x22, 0x00, 0xFF);
    ImU32 viewportWashBl = IM_COL32(0x44, 0x11, 0x00, 0xFF);
    ImU32 viewportWashBr = IM_COL32(0xFF, 0x99, 0x00, 0xFF);
    float viewportWashAlpha = 0.05f;
    float viewportWashRotate = 0.0f;
    float viewportWashPulse = 0.0f;
    float viewportWashPulseDepth = 0.0f;

    bool viewportVignetteEnabled = false;
    ImU32 viewportVignetteColor = IM_COL32(0x00, 0x00, 0x00, 0xFF);
    float viewportVignetteRadius = 0.35f;
    float viewportVignetteAlpha = 0.3f;

private:
    void drawPanelEdgeTrace(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding,
                            float phase) const;
    void drawPanelEmbers(ImDrawList* drawList, const ImVec2& min, const ImVec2& max) const;
    // One window-wide rectangle of the overlay, marked for the frame cache.
    void addOverlayRect(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, ImU32 upperLeft,
                        ImU32 upperRight, ImU32 lowerRight, ImU32 lowerLeft, bool still) const;

    mutable ScreenOverlayMarks overlayMarks_;
};

}  // namespace quorvex::ui
