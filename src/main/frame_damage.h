#pragma once
// What changed on screen between two frames, from their draw lists alone: a
// copy of each frame's lists is kept and compared with the next frame's, so
// the frame cache redraws only the rectangle where pixels can differ. No GL;
// main thread only.
#include <cstdint>
#include <vector>

#include <imgui.h>

namespace quorvex::shell {

// A rectangle in whole pixels of the display, [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    bool operator==(const PixelRect&) const = default;
};

struct CommandSnapshot {
    ImVec4 clip;
    ImTextureID texture = ImTextureID_Invalid;
    const void* textureData = nullptr;  // ImGui-managed texture, before it has an id
    unsigned vtxOffset = 0;
    unsigned idxOffset = 0;
    unsigned elemCount = 0;
    ImDrawCallback callback = nullptr;
    const void* callbackData = nullptr;
    // What the callback draws with, as far as known (see CallbackState).
    std::uint64_t callbackState = 0;

    bool sameAs(const CommandSnapshot& o) const;
};

struct ListSnapshot {
    std::uint64_t owner = 0;  // hash of the owning window's name
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<CommandSnapshot> commands;
};

// How the diff may treat a draw callback.
struct CallbackState {
    // The callback reads no state the snapshot cannot see (ImGui's reset, a
    // shader switch whose uniforms are folded into `state`).
    bool known = false;
    std::uint64_t state = 0;
};
using CallbackInspector = CallbackState (*)(const ImDrawCmd& command);

// Copies one draw list; unknown callbacks mark the snapshot volatile.
void snapshotList(const ImDrawList& list, CallbackInspector inspect, ListSnapshot& out, bool& volatileCallback);

// The pixels of `display` (0, 0, width, height) that can differ between a
// frame drawn from `before` and one drawn from `after`: every triangle that
// moved, changed colour, texture coordinates or texture, old and new place,
// inside its clip rectangle; a list whose commands or sizes changed counts
// with all it covers; lists added, removed or reordered damage everything.
// Grown by a pixel for antialiased edges and clamped to the display, whose
// height is also the framebuffer's (scale 1).
PixelRect damageBetween(const std::vector<ListSnapshot>& before, const std::vector<ListSnapshot>& after,
                        const PixelRect& display);

// The pixels a command's scissor covers, exactly as ImGui's OpenGL renderer
// cuts it (display offset 0, framebuffer scale 1, rows counted from the
// bottom of a framebuffer fbHeight rows high).
PixelRect scissorPixels(const ImVec4& clip, int fbHeight);

}  // namespace quorvex::shell
