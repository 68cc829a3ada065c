#pragma once
// Keeps the last frame's picture (every draw list but the top one, where the
// theme's window-wide effects and the glass panels' effects go) in a texture,
// so a frame redraws only the pixels whose draw commands changed, copies the
// picture to the back buffer and draws the top list fresh over it. A frame
// that equals the last one shown is not drawn at all. Software OpenGL pays
// per pixel: an animated theme over an unchanged window then costs one copy
// and its effects instead of every layer of the window. Main thread only, on
// the GL context ImGui renders with.
#include <cstdint>
#include <memory>
#include <vector>

#include <imgui.h>

#include "main/frame_damage.h"

namespace quorvex::platform {
struct GlFunctions;
}

namespace quorvex::shell {

class FrameCache {
public:
    struct Frame {
        ImDrawData* data = nullptr;
        // Drawn fresh every frame, over the cached picture (may be null).
        ImDrawList* overlay = nullptr;
        float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Something the draw lists cannot show changed (a texture's pixels, a
        // blur, an exposed window): redraw everything.
        bool invalidate = false;
        // Draw into the back buffer even when the frame equals the last one
        // (a screenshot reads it).
        bool mustDraw = false;
        // How the diff may treat draw callbacks; unknown ones redraw all.
        CallbackInspector inspectCallback = nullptr;
        // Window-wide rectangles of the overlay (IdxBuffer positions of their
        // six indices), blended while the picture is copied instead of drawn
        // as layers of their own.
        const int* overlayRects = nullptr;
        const bool* overlayRectStill = nullptr;  // the same from frame to frame
        int overlayRectCount = 0;
    };

    // Renders the frame into the bound default framebuffer. False when it
    // equals the last frame presented: nothing was drawn, and presenting can
    // be skipped.
    bool render(const Frame& frame);
    // The GL objects go (the context must be current); the next frame draws
    // everything.
    void release();

    // What the frames did, for the tests and the benchmarks.
    struct Counts {
        std::uint64_t full = 0;     // everything redrawn
        std::uint64_t partial = 0;  // only the changed pixels redrawn
        std::uint64_t reused = 0;   // the cached picture as it was
        std::uint64_t skipped = 0;  // equal to the last frame: nothing drawn
        long long partialPixels = 0;
    };
    const Counts& counts() const { return counts_; }
    // The pixels redrawn in the last frame that drew (empty when reused).
    const PixelRect& lastDamage() const { return lastDamage_; }

private:
    bool ensureTarget(const platform::GlFunctions& gl, int width, int height);
    void drawScene(const platform::GlFunctions& gl, const Frame& frame, const PixelRect& damage, bool partial);
    bool ensureCopyProgram(const platform::GlFunctions& gl);
    // Copies the picture to the bound framebuffer with the rectangle blended in.
    void copyBlended(const platform::GlFunctions& gl, const ImDrawVert (&quad)[6]);
    // Reads ImGui's rectangle (six indices from start) out of the list and
    // collapses its triangles there. False (the list untouched) when it is no
    // axis-aligned rectangle or does not cover mustCover.
    static bool takeRectangle(ImDrawList& list, int start, const PixelRect* mustCover, ImDrawVert (&out)[6],
                              const ImDrawCmd** owner);

    unsigned copyProgram_ = 0;
    unsigned copyVertexArray_ = 0;
    unsigned copyBuffer_ = 0;
    int uSize_ = -1, uPicture_ = -1;
    bool copyFailed_ = false;
    // The overlay's still window-wide rectangles, drawn last into the picture.
    std::unique_ptr<ImDrawList> underlay_;
    std::uint64_t movingKey_ = 0;
    unsigned texture_ = 0;
    unsigned framebuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
    int failedWidth_ = 0;  // the size a render target could not be made for
    int failedHeight_ = 0;
    bool valid_ = false;  // texture_ holds the picture of previous_
    std::vector<ListSnapshot> previous_, next_;
    std::vector<ListSnapshot> previousOverlay_, nextOverlay_;
    std::vector<ImDrawList*> sceneLists_;
    std::vector<ImDrawList*> drawnLists_;
    Counts counts_;
    PixelRect lastDamage_;
};

}  // namespace quorvex::shell
