#pragma once
// Glass surfaces: the frosted panel every card, dialog and section sits on,
// the two scopes that lay a panel behind content, the inline background
// family, readable error and contrast colours, shadowed text, the state layer
// of toolkit buttons and the engraved cutout round sidebar items.
// Main thread only, inside an ImGui frame.
#include <imgui.h>

namespace quorvex::ui {

struct GlassPanelSpec {
    float rounding = 6.0f;     // pixels, already scaled
    int fillAlpha = 18;        // 18 keeps the palette's own fill alpha
    int borderAlpha = 30;      // 30 keeps the palette's own border alpha
    float borderWidth = 1.0f;  // pixels
};

// Set by the frame renderer for the frame after an overlay was shown: glass
// panels then take their solid path, since the scrim hides them anyway.
void SetGlassOpaqueFrame(bool opaque);
bool IsGlassOpaqueFrame();

void DrawGlassPanel(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, const GlassPanelSpec& spec);

// A glass card as tall as the content laid out while it lives. Owns its
// splitter, so it may nest inside a section.
class GlassCardScope {
public:
    GlassCardScope(float paddingX, float paddingY, const GlassPanelSpec& spec);
    ~GlassCardScope();
    GlassCardScope(const GlassCardScope&) = delete;
    GlassCardScope& operator=(const GlassCardScope&) = delete;

private:
    ImDrawListSplitter splitter_;
    ImDrawList* drawList_ = nullptr;
    ImVec2 start_;
    float width_ = 0.0f;
    float paddingX_ = 0.0f;
    float paddingY_ = 0.0f;
    GlassPanelSpec spec_;
};

// A glass section of a fixed width. Uses the window draw list's own splitter:
// only one section may be open per window at a time.
class GlassSectionScope {
public:
    GlassSectionScope(float width, float padding, float bottomPadding, const GlassPanelSpec& spec);
    ~GlassSectionScope();
    GlassSectionScope(const GlassSectionScope&) = delete;
    GlassSectionScope& operator=(const GlassSectionScope&) = delete;

private:
    ImDrawList* drawList_ = nullptr;
    ImVec2 start_;
    float width_ = 0.0f;
    float padding_ = 0.0f;
    float bottomPadding_ = 0.0f;
    GlassPanelSpec spec_;
};

// The scheme's background; on a translucent window its alpha comes from
// backdrop.background-inline-alpha (76 when unset).
ImU32 inlineBackgroundColor();
bool isInlineBackgroundLight();
// The scheme's error colour, lifted 35 % toward white on dark backgrounds.
ImU32 readableErrorColor();
// Black on light backgrounds, white on dark, with the given alpha (0..255).
ImU32 contrastOverlayColor(int alpha);
// The solid inline background, with the blurred scrim recipe on top when
// asked for and the back end can blur.
void DrawInlineBackground(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, bool withAcrylic);
// A shadow colour of 0 takes the palette's text shadow. The shadow is drawn
// only on translucent windows.
void DrawTextWithShadow(ImDrawList* drawList, ImFont* font, float fontSize, const ImVec2& pos, ImU32 color,
                        const char* text, float dx = 1.0f, float dy = 1.0f, ImU32 shadowColor = 0);

// The state layer of every toolkit button.
void DrawButtonSurface(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding, bool active,
                       bool hovered);
// The engraved frame round a sidebar item: dark at the top left, light at the
// bottom right.
void DrawCutout(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, float rounding, float pad);

// Light weight of a cutout vertex: above 1 near the top-left corner, below 0
// near the bottom-right. w and h are the padded width and height.
float CutoutLightWeight(float vx, float vy, float cx, float cy, float w, float h);

}  // namespace quorvex::ui
