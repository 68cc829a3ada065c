/*
 * Draws the frosted glass panel and its related surfaces with ImGui draw lists. DrawGlassPanel
 * uses one solid fill on opaque or low-spec windows and on opaque frames; otherwise it stacks a
 * backdrop, a surface tint, noise, a border and hook-drawn theme effects. Palette colours and
 * sidebar cutout parameters live in function-static caches that refresh only when the schema
 * generation changes. The two scopes split a draw list into two channels and let content draw on
 * channel 1. In the destructor they paint the panel on channel 0, once the content height is
 * known, so the panel lands behind the content.
 */
#include "ui/widgets/glass.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_materials.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"

namespace quorvex::ui {

namespace {

bool g_opaqueFrame = false;

float effectiveScale() { return Typography::instance().dpiScale * userFontScale; }

int alphaOf(ImU32 c) { return static_cast<int>((c >> IM_COL32_A_SHIFT) & 0xFF); }

// Clamps first, so an alpha outside 0..255 saturates instead of spilling into the colour bits.
ImU32 withAlpha(ImU32 c, int alpha) {
    alpha = std::clamp(alpha, 0, 255);
    return (c & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
}

// Alpha times a factor, truncated and capped at 255.
ImU32 scaleAlpha(ImU32 c, float factor) {
    // Example: a palette border alpha of 30 with factor 15 / 30 gives 15; factor 3 on alpha 100
    // caps at 255.
    const float a = static_cast<float>(alphaOf(c)) * factor;
    return withAlpha(c, static_cast<int>(std::min(255.0f, std::max(0.0f, a))));
}

// Palette colours of the glass panel and the text shadow, re-resolved only
// when the schema changes, since pages draw dozens of panels per frame.
struct GlassColors {
    std::int64_t generation = -1;
    ImU32 fill = 0;
    ImU32 noiseTint = 0;
    ImU32 border = 0;
    ImU32 textShadow = 0;
    bool lightPanelled = false;
};

// When the schema generation differs from the cached one, all five fields are resolved together,
// each with a literal default; otherwise the same object comes back without touching the schema.
// lightPanelled is true only for the themes named Light and Marble.
const GlassColors& glassColors() {
    static GlassColors c;
    UISchema& schema = UISchema::instance();
    if (c.generation != static_cast<std::int64_t>(schema.generation())) {
        c.generation = schema.generation();
        c.fill = schema.resolveColor("var(--glass-fill)", 0x12ffffff);
        c.noiseTint = schema.resolveColor("var(--glass-noise-tint)", 0x0affffff);
        c.border = schema.resolveColor("var(--glass-border)", 0x1effffff);
        c.textShadow = schema.resolveColor("var(--text-shadow)", 0x78000000);
        c.lightPanelled = schema.themeName() == "Light" || schema.themeName() == "Marble";
    }
    return c;
}

// A negative d on a min corner and a positive d on a max corner widen a rectangle; the opposite
// signs shrink it.
ImVec2 grow(const ImVec2& v, float d) { return ImVec2(v.x + d, v.y + d); }

// A soft shadow of six outline rings, for the light-panelled themes where a
// bright panel on a bright page would otherwise vanish.
void drawPanelShadow(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding) {
    const float s = effectiveScale();
    const float spread = 6.0f * s;
    const float sigma = 2.4f * s;
    const int layers = std::max(6, static_cast<int>(spread / s + 0.5f));

    // The clip is widened by the spread beyond the current one so the outer rings can pass a child
    // window's edge. It is then cut to the panel's reach and to the main viewport; intersect is
    // false because intersecting would undo the widening.
    ImVec2 clipMin = grow(ImVec2(dl->GetClipRectMin()), -spread);
    ImVec2 clipMax = grow(ImVec2(dl->GetClipRectMax()), spread);
    clipMin = ImMax(clipMin, grow(min, -spread));
    clipMax = ImMin(clipMax, grow(max, spread));
    if (const ImGuiViewport* vp = ImGui::GetMainViewport()) {
        clipMin = ImMax(clipMin, vp->Pos);
        clipMax = ImMin(clipMax, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y));
    }
    dl->PushClipRect(clipMin, clipMax, false);
    for (int i = 0; i < layers; ++i) {
        // spread / s is 6, so six rings sit evenly from d = 0 to spread, with the rounding grown
        // by d to stay concentric. At scale 1 their alphas are 34, 30, 21, 11, 5, 1.
        const float d = static_cast<float>(i) * spread / static_cast<float>(layers - 1);
        const int alpha = static_cast<int>(std::exp(-d * d / (2.0f * sigma * sigma)) * 34.0f + 0.5f);
        if (alpha <= 0) continue;
        dl->AddRect(grow(min, -d), grow(max, d), IM_COL32(50, 53, 58, alpha), rounding + d, 0, 1.3f * s);
    }
    dl->PopClipRect();
}

// Drawn on the foreground draw list, above every window's content. Nothing is drawn unless the
// enabled and configured hooks exist and enabled() is true. suppressed() silences only rainbow,
// shimmer and glare, and drawPanelEffects runs whenever any effect qualifies.
void drawThemeEffects(const ImVec2& min, const ImVec2& max, const GlassPanelSpec& spec) {
    const ThemeEffectsHooks& fx = GetThemeEffectsHooks();
    if (!fx.enabled || !fx.enabled() || !fx.configured) return;
    const bool suppressed = fx.suppressed && fx.suppressed();
    const bool rainbow = !suppressed && fx.configured(ThemeEffect::RainbowBorder);
    const bool shimmer = !suppressed && fx.configured(ThemeEffect::Shimmer);
    const bool glare = !suppressed && fx.configured(ThemeEffect::SpecularGlare);
    const bool perPanel = fx.configured(ThemeEffect::EdgeTrace) || fx.configured(ThemeEffect::EmberRise) ||
                          fx.configured(ThemeEffect::GradientBorder);
    if (!rainbow && !shimmer && !glare && !perPanel) return;

    ImDrawList* fg = ImGui::GetForegroundDrawList();
    if (rainbow && fx.drawRainbowBorder) fx.drawRainbowBorder(fg, min, max, spec.rounding, spec.borderWidth);
    if (shimmer && fx.drawShimmer) fx.drawShimmer(fg, min, max, spec.rounding);
    if (glare && fx.drawSpecularGlare) fx.drawSpecularGlare(fg, min, max, spec.rounding);
    if (fx.drawPanelEffects) fx.drawPanelEffects(fg, min, max, spec.rounding);
}

bool schemeBackgroundLight() { return ColorLuma(GetColorScheme().background) > 0.5f; }

// Cutout parameters from components.sidebar, re-read when the schema changes.
struct CutoutParams {
    std::int64_t generation = -1;
    int shadowAlpha = 55;
    int highlightAlpha = 16;
    float lineWidth = 0.75f;
    float glowExpand = 1.5f;
    int glowAlpha = 35;
    float glowLineWidth = 1.5f;
};

// Same generation cache as glassColors. A negative schema size counts as unset and takes the
// fallback; alphas are truncated, so 35.9 gives 35.
const CutoutParams& cutoutParams() {
    static CutoutParams p;
    UISchema& schema = UISchema::instance();
    if (p.generation != static_cast<std::int64_t>(schema.generation())) {
        p.generation = schema.generation();
        auto size = [&](const char* key, float fallback) {
            const float v = schema.get("components.sidebar", key).size;
            return v >= 0.0f ? v : fallback;
        };
        p.shadowAlpha = static_cast<int>(size("cutout-shadow-alpha", 55.0f));
        p.highlightAlpha = static_cast<int>(size("cutout-highlight-alpha", 16.0f));
        p.lineWidth = size("cutout-line-width", 0.75f);
        p.glowExpand = size("cutout-glow-expand", 1.5f);
        p.glowAlpha = static_cast<int>(size("cutout-glow-alpha", 35.0f));
        p.glowLineWidth = size("cutout-glow-line-width", 1.5f);
    }
    return p;
}

// Recolours every vertex appended since `first` by its light weight.
template <typename WeightToAlpha>
void recolorSince(ImDrawList* dl, int first, ImU32 rgb, float cx, float cy, float w, float h,
                  WeightToAlpha weightToAlpha) {
    // Callers record VtxBuffer.Size just before an AddRect. Each vertex appended since then gets
    // rgb with an alpha from its light weight, clamped to 0..255, so one outline fades round the
    // rectangle.
    for (int i = first; i < dl->VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl->VtxBuffer[i];
        const float t = CutoutLightWeight(v.pos.x, v.pos.y, cx, cy, w, h);
        const float a = std::clamp(weightToAlpha(t), 0.0f, 255.0f);
        v.col = withAlpha(rgb, static_cast<int>(a));
    }
}

}  // namespace

void SetGlassOpaqueFrame(bool opaque) { g_opaqueFrame = opaque; }
bool IsGlassOpaqueFrame() { return g_opaqueFrame; }

void DrawGlassPanel(ImDrawList* dl, const ImVec2& min, const ImVec2& max, const GlassPanelSpec& spec) {
    if (!dl) return;
    const GlassColors& colors = glassColors();
    const ColorScheme& scheme = GetColorScheme();
    const ImU32 surface = SurfaceAtElevation(scheme, 1);

    if (colors.lightPanelled) drawPanelShadow(dl, min, max, spec.rounding);

    if (!IsWindowTranslucent() || LowSpecModeActive() || g_opaqueFrame) {
        dl->AddRectFilled(min, max, surface, spec.rounding);
        return;
    }

    const float o = AcrylicUiOpacity();
    if (o < 0.99f) {
        if (AcrylicReady()) {
            GetAcrylicHooks().drawAcrylicRect(dl, min, max, GetThemeMaterials()[2], spec.rounding);
        } else {
            // 18 keeps the palette fill alpha; 36 doubles it.
            const ImU32 fill =
                spec.fillAlpha == 18 ? colors.fill : scaleAlpha(colors.fill, static_cast<float>(spec.fillAlpha) / 18.0f);
            dl->AddRectFilled(min, max, fill, spec.rounding);
        }
    }

    // The surface's own alpha is replaced by o * 255, truncated: o = 0.6 gives 153.
    dl->AddRectFilled(min, max, withAlpha(surface, static_cast<int>(o * 255.0f)), spec.rounding);

    const float n = AcrylicNoiseOpacity();
    const AcrylicHooks& acrylic = GetAcrylicHooks();
    if (n > 0.0f && acrylic.drawNoiseOverlay) {
        const float inset = 0.3f * spec.rounding;
        acrylic.drawNoiseOverlay(dl, grow(min, inset), grow(max, -inset), scaleAlpha(colors.noiseTint, n));
    }

    // 30 is the neutral value, and a translucent panel also fades the border by o: palette alpha
    // 30, borderAlpha 60 and o = 0.5 give 60, then 30.
    ImU32 border = spec.borderAlpha == 30 ? colors.border
                                          : scaleAlpha(colors.border, static_cast<float>(spec.borderAlpha) / 30.0f);
    if (o < 0.99f) border = scaleAlpha(border, o);
    dl->AddRect(min, max, border, spec.rounding, 0, spec.borderWidth);

    drawThemeEffects(min, max, spec);
}

// Width and start are taken before the indent, so the panel spans the full available width;
// content goes to channel 1 below a paddingY gap.
GlassCardScope::GlassCardScope(float paddingX, float paddingY, const GlassPanelSpec& spec)
    : paddingX_(paddingX), paddingY_(paddingY), spec_(spec) {
    drawList_ = ImGui::GetWindowDrawList();
    width_ = ImGui::GetContentRegionAvail().x;
    start_ = ImGui::GetCursorScreenPos();
    splitter_.Split(drawList_, 2);
    splitter_.SetCurrentChannel(drawList_, 1);
    ImGui::Dummy(ImVec2(0.0f, paddingY_));
    ImGui::Indent(paddingX_);
}

// Padding is closed before the bottom is read. The panel then goes on channel 0, and Merge puts
// channel 0 beneath channel 1, so the panel sits behind the content drawn earlier. ClearFreeMemory
// frees the splitter's channel buffers.
GlassCardScope::~GlassCardScope() {
    ImGui::Unindent(paddingX_);
    ImGui::Dummy(ImVec2(0.0f, paddingY_));
    const float bottom = ImGui::GetCursorScreenPos().y;
    splitter_.SetCurrentChannel(drawList_, 0);
    DrawGlassPanel(drawList_, start_, ImVec2(start_.x + width_, bottom), spec_);
    splitter_.Merge(drawList_);
    splitter_.ClearFreeMemory();
}

GlassSectionScope::GlassSectionScope(float width, float padding, float bottomPadding, const GlassPanelSpec& spec)
    : width_(width), padding_(padding), bottomPadding_(bottomPadding), spec_(spec) {
    drawList_ = ImGui::GetWindowDrawList();
    start_ = ImGui::GetCursorScreenPos();
    drawList_->ChannelsSplit(2);
    drawList_->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(start_.x, start_.y + padding_));
    ImGui::Indent(padding_);
}

GlassSectionScope::~GlassSectionScope() {
    ImGui::Dummy(ImVec2(0.0f, bottomPadding_));
    ImGui::Unindent(padding_);
    const float bottom = ImGui::GetCursorScreenPos().y;
    drawList_->ChannelsSetCurrent(0);
    DrawGlassPanel(drawList_, start_, ImVec2(start_.x + width_, bottom), spec_);
    drawList_->ChannelsMerge();
    // Puts the cursor back at the start x below the panel and submits a zero-height item of the
    // full width. The layout then counts the section as width_ wide, and the next item starts
    // beneath it.
    ImGui::SetCursorScreenPos(ImVec2(start_.x, bottom));
    ImGui::Dummy(ImVec2(width_, 0.0f));
}

// The schema gives the alpha as a fraction: 0.5 gives 127, and an unset (negative) value gives 76.
// Opaque windows keep the scheme's alpha.
ImU32 inlineBackgroundColor() {
    ImU32 c = GetColorScheme().background;
    if (IsWindowTranslucent()) {
        const float a = UISchema::instance().get("backdrop", "background-inline-alpha").size;
        c = withAlpha(c, a >= 0.0f ? static_cast<int>(a * 255.0f) : 76);
    }
    return c;
}

bool isInlineBackgroundLight() { return ColorLuma(inlineBackgroundColor()) > 0.5f; }

ImU32 readableErrorColor() {
    const ImU32 error = GetColorScheme().error;
    if (isInlineBackgroundLight()) return error;
    auto lift = [&](int shift) {
        const float c = static_cast<float>((error >> shift) & 0xFF);
        // 89.25 is 0.35 * 255, so each channel moves 35 % toward white: 192 becomes 214 and 255
        // stays 255.
        return static_cast<ImU32>(std::min(255, static_cast<int>(c * 0.65f + 89.25f))) << shift;
    };
    return lift(IM_COL32_R_SHIFT) | lift(IM_COL32_G_SHIFT) | lift(IM_COL32_B_SHIFT) | (error & IM_COL32_A_MASK);
}

ImU32 contrastOverlayColor(int alpha) {
    const ImU32 base = isInlineBackgroundLight() ? IM_COL32(0, 0, 0, 0) : IM_COL32(255, 255, 255, 0);
    return withAlpha(base, alpha);
}

// The first fill is always opaque. The acrylic pass blurs a copy of theme material 2 with a fixed
// absolute radius of 120 and an opaque fallback, leaving the shared entry unchanged. The
// background is then laid over at alpha 205 on light backgrounds and 120 on dark ones.
void DrawInlineBackground(ImDrawList* dl, const ImVec2& min, const ImVec2& max, bool withAcrylic) {
    if (!dl) return;
    const ImU32 bg = inlineBackgroundColor();
    dl->AddRectFilled(min, max, withAlpha(bg, 255));
    if (!withAcrylic || !IsWindowTranslucent() || LowSpecModeActive() || !AcrylicReady()) return;
    AcrylicMaterial material = GetThemeMaterials()[2];
    material.blurRadius = 120.0f;
    material.absoluteRadius = true;
    material.fallbackColor.w = 1.0f;
    GetAcrylicHooks().drawAcrylicRect(dl, min, max, material, 0.0f);
    dl->AddRectFilled(min, max, withAlpha(bg, isInlineBackgroundLight() ? 0xcd : 0x78));
}

void DrawTextWithShadow(ImDrawList* dl, ImFont* font, float fontSize, const ImVec2& pos, ImU32 color, const char* text,
                        float dx, float dy, ImU32 shadowColor) {
    if (!dl || !text) return;
    if (IsWindowTranslucent()) {
        const ImU32 shadow = shadowColor != 0 ? shadowColor : glassColors().textShadow;
        dl->AddText(font, fontSize, ImVec2(pos.x + dx, pos.y + dy), shadow, text);
    }
    dl->AddText(font, fontSize, pos, color, text);
}

// Light backgrounds get only the rim, at 60 % alpha when active. Dark backgrounds add a fill when
// idle and two gradient bands. Idle buttons brighten at the top and darken at the bottom; active
// ones invert this so they look pressed.
void DrawButtonSurface(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding, bool active,
                       bool hovered) {
    if (!dl) return;
    const UISchema& schema = UISchema::instance();
    const bool light = schemeBackgroundLight();

    const ImU32 rim = schema.resolveColor("var(--rim-light)", light ? 0x32000000 : 0x19ffffff);
    if (!light && !active) {
        const ImU32 fill = hovered ? schema.resolveColor("var(--hover-overlay)", 0x0cffffff)
                                   : schema.resolveColor("var(--glass-fill)", 0x06ffffff);
        dl->AddRectFilled(min, max, fill, rounding);
    }
    dl->AddRect(min, max, active ? scaleAlpha(rim, 0.6f) : rim, rounding, 0, 1.0f);
    if (light) return;

    // 38 % of the height, capped at 6 px: a 24 px button gets 6, a 10 px one 3.8.
    const float band = std::min(0.38f * (max.y - min.y), 6.0f);
    const bool clipped = rounding > 0.0f;
    // The gradient rects take no rounding, so on rounded buttons they are clipped to a rect inset
    // by 0.29 of the rounding, keeping their corners inside the button.
    if (clipped) {
        const float inset = 0.29f * rounding;
        dl->PushClipRect(grow(min, inset), grow(max, -inset), true);
    }
    const ImU32 top = schema.resolveColor("var(--tactile-top)", 0x12ffffff);
    const ImU32 top0 = withAlpha(top, 0);
    const ImU32 clear = IM_COL32(0, 0, 0, 0);
    const ImVec2 topMax(max.x, min.y + band);
    const ImVec2 bottomMin(min.x, max.y - band);
    if (!active) {
        dl->AddRectFilledMultiColor(min, topMax, top, top, top0, top0);
        dl->AddRectFilledMultiColor(bottomMin, max, clear, clear, IM_COL32(0, 0, 0, 0x16), IM_COL32(0, 0, 0, 0x16));
    } else {
        dl->AddRectFilledMultiColor(min, topMax, IM_COL32(0, 0, 0, 0x14), IM_COL32(0, 0, 0, 0x14), clear, clear);
        const ImU32 pressed = scaleAlpha(top, 0.55f);
        dl->AddRectFilledMultiColor(bottomMin, max, top0, top0, pressed, pressed);
    }
    if (clipped) dl->PopClipRect();
}

// The centre gives 0.5. The top-left corner (offsets -w/2, -h/2) gives 0.5 + 0.7072 = 1.2072, the
// bottom-right -0.2072, and the other two corners 0.5.
float CutoutLightWeight(float vx, float vy, float cx, float cy, float w, float h) {
    return 0.5f - 0.3536f * (2.0f * (vx - cx) / w + 2.0f * (vy - cy) / h);
}

// w and h include pad on both sides, and under 1 px nothing is drawn. Three outlines follow, each
// recoloured by recolorSince: a glow ring g beyond the padded rect, then a dark ring and a white
// ring on it.
void DrawCutout(ImDrawList* dl, const ImVec2& min, const ImVec2& max, float rounding, float pad) {
    if (!dl) return;
    const float w = (max.x - min.x) + 2.0f * pad;
    const float h = (max.y - min.y) + 2.0f * pad;
    if (w < 1.0f || h < 1.0f) return;
    const CutoutParams& p = cutoutParams();

    const ImVec2 rMin = grow(min, -pad);
    const ImVec2 rMax = grow(max, pad);
    const float r = rounding + pad;
    const float cx = 0.5f * (rMin.x + rMax.x);
    const float cy = 0.5f * (rMin.y + rMax.y);

    const float g = effectiveScale() * p.glowExpand;
    int first = dl->VtxBuffer.Size;
    // Added at alpha 1 because AddRect draws nothing for a zero-alpha colour; the real alpha is
    // written afterwards.
    dl->AddRect(grow(rMin, -g), grow(rMax, g), IM_COL32(0, 0, 0, 1), r + g, 0, p.glowLineWidth);
    recolorSince(dl, first, IM_COL32(0, 0, 0, 0), cx, cy, w, h, [&](float t) {
        // Ramps from 0 at t = 0.25 to full at 0.55: t = 0.4 gives 35 * 0.5 = 17.5, stored as 17.
        const float f = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : std::clamp((t - 0.25f) / 0.3f, 0.0f, 1.0f);
        return static_cast<float>(p.glowAlpha) * f;
    });

    first = dl->VtxBuffer.Size;
    dl->AddRect(rMin, rMax, IM_COL32(0, 0, 0, 1), r, 0, p.lineWidth);
    recolorSince(dl, first, IM_COL32(0, 0, 0, 0), cx, cy, w, h, [&](float t) {
        // 0 up to t = 0.3 and full from 0.55; at t = 0.5 (top-right and bottom-left) it is 55 *
        // 0.8 = 44.
        return static_cast<float>(p.shadowAlpha) * std::clamp((t - 0.3f) * 4.0f, 0.0f, 1.0f);
    });

    first = dl->VtxBuffer.Size;
    dl->AddRect(rMin, rMax, IM_COL32(0, 0, 0, 1), r, 0, p.lineWidth);
    recolorSince(dl, first, IM_COL32(255, 255, 255, 0), cx, cy, w, h, [&](float t) {
        // Full up to t = 0.45 and gone from 0.7, so the bottom right reads light.
        return static_cast<float>(p.highlightAlpha) * std::clamp((0.7f - t) * 4.0f, 0.0f, 1.0f);
    });
}

}  // namespace quorvex::ui
