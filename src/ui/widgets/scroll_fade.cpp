/*
 * Fades the rows of a scrolling ImGui child toward its edges through a GL program that the shell
 * installs as hooks. BeginScrollFadeChild opens the framed outer child and the scrolling inner
 * child, then calls BeginScrollFade. BeginScrollFade builds the program on first use, stores the
 * edges and bands in the shader and queues bindCallback on the draw list. At render time the
 * callback converts those values to framebuffer pixels for the bind hook, and EndScrollFade queues
 * ImGui's reset callback so later commands use ImGui's own program again.
 */
#include "ui/widgets/scroll_fade.h"

#include <algorithm>
#include <string>

#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/logger.h"

namespace quorvex::ui {

namespace {

// Band height in unscaled pixels; at scale 1.5 it becomes 33.
constexpr float kBand = 22.0f;

// The installed hooks live in a function-local static; both stay null until SetScrollFadeHooks
// copies a set in.
ScrollFadeHooks& hooks() {
    static ScrollFadeHooks h;
    return h;
}

// Low-spec machines and the frames a scrim re-captures the window get the
// plain list: the capture must not hold half-faded rows.
bool fadeSkipped() { return LowSpecModeActive() || GetOverlayState().scrimCapturing; }

// BeginScrollFade calls this again on every later frame while the shader stays not ready, so
// without a hook the message repeats each frame.
bool createShader(ScrollFadeShader& shader) {
    if (!hooks().create) {
        QLOG("ScrollFadeShader: no OpenGL renderer hook\n");
        return false;
    }
    return hooks().create(shader);
}

}  // namespace

void SetScrollFadeHooks(const ScrollFadeHooks& h) { hooks() = h; }
const ScrollFadeHooks& GetScrollFadeHooks() { return hooks(); }

ScrollFadeZones ComputeScrollFadeZones(float scrollY, float scrollMaxY, float scale) {
    return ComputeScrollFadeZonesWithBand(scrollY, scrollMaxY, kBand * scale);
}

ScrollFadeZones ComputeScrollFadeZonesWithBand(float scrollY, float scrollMaxY, float band) {
    ScrollFadeZones z;
    // With band 22: scrollY 0 and scrollMaxY 100 give top 0 and bottom 22; scrollY 100 gives top
    // 22 and bottom 0, since 100 is not below 99; scrollMaxY 0 fades neither edge.
    z.top = scrollY > 1.0f ? band : 0.0f;
    z.bottom = scrollMaxY > 0.0f && scrollY < scrollMaxY - 1.0f ? band : 0.0f;
    return z;
}

void FadeVertexAlpha(ImDrawList* drawList, int firstVertex, float topY, float bottomY, const ScrollFadeZones& zones) {
    if (!drawList || (zones.top <= 0.0f && zones.bottom <= 0.0f)) return;
    for (int v = std::max(0, firstVertex); v < drawList->VtxBuffer.Size; ++v) {
        ImDrawVert& vert = drawList->VtxBuffer.Data[v];
        float k = 1.0f;
        // k is the depth into the band as a fraction: with topY 100 and band 22, a vertex at y 111
        // gets 0.5, and one above topY goes negative and is clamped to 0.
        if (zones.top > 0.0f && vert.pos.y < topY + zones.top) k = std::min(k, (vert.pos.y - topY) / zones.top);
        if (zones.bottom > 0.0f && vert.pos.y > bottomY - zones.bottom) {
            k = std::min(k, (bottomY - vert.pos.y) / zones.bottom);
        }
        if (k >= 1.0f) continue;
        k = std::max(0.0f, k);
        // Alpha 200 times 0.5 gives 100.5, which truncates to 100; the colour bits are kept.
        const auto alpha = static_cast<ImU32>(static_cast<float>((vert.col >> IM_COL32_A_SHIFT) & 0xFFu) * k + 0.5f);
        vert.col = (vert.col & ~IM_COL32_A_MASK) | (std::min<ImU32>(alpha, 255u) << IM_COL32_A_SHIFT);
    }
}

ScrollFadeUniforms ScrollFadeUniformsFor(const ScrollFadeShader& shader, float viewportTopY, float framebufferScaleY) {
    ScrollFadeUniforms u;
    // Top edge 150 in a viewport at 50 with scale 2 becomes 200.
    u.fadeTopY = (shader.fadeTopY - viewportTopY) * framebufferScaleY;
    u.fadeBottomY = (shader.fadeBottomY - viewportTopY) * framebufferScaleY;
    u.fadeZoneTop = shader.fadeZoneTop * framebufferScaleY;
    u.fadeZoneBot = shader.fadeZoneBot * framebufferScaleY;
    return u;
}

void ScrollFadeShader::bindCallback(const ImDrawList*, const ImDrawCmd* cmd) {
    // The user data is the pointer BeginScrollFade gave AddCallback, so the shader must outlive
    // the frame's rendering.
    auto* shader = cmd ? static_cast<ScrollFadeShader*>(cmd->UserCallbackData) : nullptr;
    if (!shader || !shader->ready || !hooks().bind) return;
    if (!ImGui::GetCurrentContext() || !ImGui::GetIO().BackendRendererUserData) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    hooks().bind(*shader, ScrollFadeUniformsFor(*shader, viewport->Pos.y, ImGui::GetIO().DisplayFramebufferScale.y));
}

ImDrawList* BeginScrollFadeChild(const char* id, ScrollFadeShader* shader, const ImVec2& innerPadding, float scale) {
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f * scale);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6.0f * scale, 6.0f * scale));
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    ImGui::BeginChild(id, ImVec2(avail.x, std::max(avail.y, 120.0f * scale)), ImGuiChildFlags_Borders,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(2);

    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 11.0f * scale);
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarRounding, 5.5f * scale);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, innerPadding);
    const std::string inner = std::string(id) + "_i";
    // Without a border ImGui drops the padding unless told to keep it.
    ImGui::BeginChild(inner.c_str(), ImVec2(0.0f, 0.0f), ImGuiChildFlags_AlwaysUseWindowPadding,
                      ImGuiWindowFlags_NoScrollWithMouse);
    // Only the padding is popped; the scrollbar size and rounding stay pushed until
    // EndScrollFadeChild, so they reach the inner child's scrollbar.
    ImGui::PopStyleVar(1);

    SmoothScrollCurrentWindow(12.0f);

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    BeginScrollFade(shader, drawList, pos.y, pos.y + size.y,
                    ComputeScrollFadeZones(ImGui::GetScrollY(), ImGui::GetScrollMaxY(), scale));
    return drawList;
}

bool BeginScrollFade(ScrollFadeShader* shader, ImDrawList* drawList, float topY, float bottomY,
                     const ScrollFadeZones& zones) {
    if (!shader || !drawList || fadeSkipped()) return false;
    // A failed build leaves ready false, and the list draws unfaded.
    if (!shader->ready) shader->ready = createShader(*shader);
    if (!shader->ready) return false;
    shader->fadeTopY = topY;
    shader->fadeBottomY = bottomY;
    shader->fadeZoneTop = zones.top;
    shader->fadeZoneBot = zones.bottom;
    drawList->AddCallback(&ScrollFadeShader::bindCallback, shader);
    return true;
}

void EndScrollFade(ImDrawList* drawList) {
    if (drawList) drawList->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void EndScrollFadeChild(ScrollFadeShader* shader, ImDrawList* drawList) {
    // Repeats BeginScrollFade's checks so that a reset follows its bind; then the inner child, the
    // two style vars and the outer child close in reverse order.
    if (shader && shader->ready && !fadeSkipped()) EndScrollFade(drawList);
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::EndChild();
}

}  // namespace quorvex::ui
