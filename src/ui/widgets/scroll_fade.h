#pragma once
// Scrolling lists that fade out at the top and bottom edge while more content
// lies beyond it. A framed child holds an inner scrolling child with eased
// wheel scrolling; a draw callback swaps ImGui's shader program for one that
// multiplies each pixel's alpha by the fade, and ImGui's reset-render-state
// callback swaps it back at the end:
//
//   static ui::ScrollFadeShader fade;  // lives as long as the page
//   ImDrawList* dl = ui::BeginScrollFadeChild("##list", &fade, ImVec2(8, 8), scale);
//   ...rows...
//   ui::EndScrollFadeChild(&fade, dl);
//
// The GL side belongs to the shell, which installs it through
// SetScrollFadeHooks. Without it the list draws as a plain scrolling child.
// Main thread only: Begin/End inside a frame, the callback inside ImGui's
// rendering of the same frame.
#include <imgui.h>

namespace quorvex::ui {

// The program's GL names and where its inputs sit; filled by the shell's
// hook, opaque to the toolkit. In place of a pixel shader and its constant
// buffer.
struct ScrollFadeProgram {
    unsigned int program = 0;
    unsigned int vertexShader = 0;
    unsigned int fragmentShader = 0;
    int projMtx = -1;
    int texture = -1;
    int fbHeight = -1;
    int fadeTopY = -1;
    int fadeBottomY = -1;
    int fadeZoneTop = -1;
    int fadeZoneBot = -1;
    // ImGui's program and the attribute locations ours was linked with.
    unsigned int matchedImGuiProgram = 0;
    int attribPosition = 0;
    int attribUV = 1;
    int attribColor = 2;
};

// One per fade region, kept for the life of the process; its GPU objects are
// never released.
struct ScrollFadeShader {
    // The inner window's top and bottom edges, screen coordinates.
    float fadeTopY = 0.0f;
    float fadeBottomY = 0.0f;
    // Band heights; 0 where that edge does not fade.
    float fadeZoneTop = 0.0f;
    float fadeZoneBot = 0.0f;
    bool ready = false;
    ScrollFadeProgram gpu;

    // ImGui draw callback; user data is the shader. Switches to the fade
    // program when the shader is ready and a renderer is there.
    static void bindCallback(const ImDrawList* list, const ImDrawCmd* cmd);
};

// Opens the list: the framed outer child, the inner scrolling child (named
// id + "_i") with eased wheel scrolling, and the fade unless low-spec mode is
// on or a scrim is capturing this frame. Returns the inner draw list.
ImDrawList* BeginScrollFadeChild(const char* id, ScrollFadeShader* shader, const ImVec2& innerPadding, float scale);
// Closes what BeginScrollFadeChild opened.
void EndScrollFadeChild(ScrollFadeShader* shader, ImDrawList* drawList);

struct ScrollFadeZones;
// The fade alone, for a list that lays out its own child: what drawList
// draws from here up to EndScrollFade fades between the screen rows topY and
// bottomY over the given bands. False (nothing added) on low-spec machines,
// while a scrim captures, or while the program is not ready.
bool BeginScrollFade(ScrollFadeShader* shader, ImDrawList* drawList, float topY, float bottomY,
                     const ScrollFadeZones& zones);
// Ends what a true BeginScrollFade started on the same draw list.
void EndScrollFade(ImDrawList* drawList);

// ---- the renderer seam ----

// The fade inputs in framebuffer pixels from the viewport's top.
struct ScrollFadeUniforms {
    float fadeTopY = 0.0f;
    float fadeBottomY = 0.0f;
    float fadeZoneTop = 0.0f;
    float fadeZoneBot = 0.0f;
};

struct ScrollFadeHooks {
    // Builds the shader's GPU program. False (having logged the reason with
    // the "ScrollFadeShader: " prefix) leaves the shader not ready; it is
    // asked again next frame.
    bool (*create)(ScrollFadeShader& shader) = nullptr;
    // Inside ImGui's rendering: makes the fade program current with the
    // inputs. Called only for a ready shader.
    void (*bind)(ScrollFadeShader& shader, const ScrollFadeUniforms& uniforms) = nullptr;
};

void SetScrollFadeHooks(const ScrollFadeHooks& hooks);
const ScrollFadeHooks& GetScrollFadeHooks();

// ---- pure pieces, exposed for tests ----

struct ScrollFadeZones {
    float top = 0.0f;
    float bottom = 0.0f;
};

// The band (22 x scale) at each edge with content beyond it: the top once
// scrolled past 1 pixel, the bottom while more than 1 pixel is left below.
ScrollFadeZones ComputeScrollFadeZones(float scrollY, float scrollMaxY, float scale);
// The same with a band of the given height in pixels.
ScrollFadeZones ComputeScrollFadeZonesWithBand(float scrollY, float scrollMaxY, float band);

// The fade without a shader: multiplies the alpha of the vertices drawList
// took from firstVertex on by their depth into an active band at the top
// (below topY) or the bottom (above bottomY) edge; 0 at the edge itself. A
// vertex in both bands takes the smaller factor.
void FadeVertexAlpha(ImDrawList* drawList, int firstVertex, float topY, float bottomY, const ScrollFadeZones& zones);

// The shader's edges and bands moved to framebuffer pixels.
ScrollFadeUniforms ScrollFadeUniformsFor(const ScrollFadeShader& shader, float viewportTopY, float framebufferScaleY);

}  // namespace quorvex::ui
