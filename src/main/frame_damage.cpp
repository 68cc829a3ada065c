/*
 * Finds the pixels that differ between two frames' draw lists. snapshotList copies a list's
 * vertices, indices and per-command state, including a callback's inspected state. damageBetween
 * pairs snapshots by position and returns the whole display when the counts or an owner differ;
 * otherwise it unites each list's damage. A list whose command layout changed damages everything
 * its old and new commands cover. One with the same layout damages only the bounding box of its
 * changed triangles, within each command's scissor.
 */
#include "main/frame_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui_internal.h>

namespace quorvex::shell {

namespace {

// A bounding box of points; any stays false until the first point, and such a box yields no
// pixels.
struct Box {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    bool any = false;

    void add(const ImVec2& p) {
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
            return;
        }
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
};

// Coordinates are clamped before rounding, so very large or infinite values still convert to a
// defined int.
int floorToInt(float v) { return static_cast<int>(std::floor(std::clamp(v, -1e8f, 1e8f))); }
int ceilToInt(float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e8f, 1e8f))); }

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Empty rectangles are ignored. The union is a bounding box, so it may include unchanged pixels
// between the two parts.
void unite(PixelRect& acc, const PixelRect& r) {
    if (r.empty()) return;
    if (acc.empty()) {
        acc = r;
        return;
    }
    acc = {std::min(acc.x0, r.x0), std::min(acc.y0, r.y0), std::max(acc.x1, r.x1), std::max(acc.y1, r.y1)};
}

// Pixels a box of triangle corners may touch: a pixel more on every side for
// antialiased fringes and rounding.
PixelRect pixelsOf(const Box& b) {
    if (!b.any) return {};
    return {floorToInt(b.x0) - 1, floorToInt(b.y0) - 1, ceilToInt(b.x1) + 1, ceilToInt(b.y1) + 1};
}

// Everything a list draws (drawn or clipped away): its commands' scissors.
void addCoverage(const ListSnapshot& list, int fbHeight, PixelRect& acc) {
    // Commands that draw nothing, and callbacks, add no coverage.
    for (const CommandSnapshot& c : list.commands)
        if (!c.callback && c.elemCount > 0) unite(acc, scissorPixels(c.clip, fbHeight));
}

bool sameVertex(const ImDrawVert& a, const ImDrawVert& b) { return std::memcmp(&a, &b, sizeof(ImDrawVert)) == 0; }

void addListDamage(const ListSnapshot& before, const ListSnapshot& after, int fbHeight, PixelRect& acc) {
    bool sameShape = before.commands.size() == after.commands.size() &&
                     before.vertices.size() == after.vertices.size() && before.indices.size() == after.indices.size();
    for (std::size_t i = 0; sameShape && i < before.commands.size(); ++i)
        sameShape = before.commands[i].sameAs(after.commands[i]);
    // When the command list or the buffer sizes differ, the triangles cannot be matched one to
    // one, so everything either version could draw is damaged.
    if (!sameShape) {
        addCoverage(before, fbHeight, acc);
        addCoverage(after, fbHeight, acc);
        return;
    }
    const std::size_t vertexCount = after.vertices.size();
    const bool verticesEqual =
        vertexCount == 0 ||
        std::memcmp(before.vertices.data(), after.vertices.data(), vertexCount * sizeof(ImDrawVert)) == 0;
    const bool indicesEqual =
        after.indices.empty() ||
        std::memcmp(before.indices.data(), after.indices.data(), after.indices.size() * sizeof(ImDrawIdx)) == 0;
    // Equal buffers with equal commands mean the list draws the same pixels as before.
    if (verticesEqual && indicesEqual) return;

    std::vector<char> moved(vertexCount, 0);
    for (std::size_t i = 0; i < vertexCount; ++i) moved[i] = sameVertex(before.vertices[i], after.vertices[i]) ? 0 : 1;

    for (const CommandSnapshot& c : after.commands) {
        if (c.callback || c.elemCount == 0) continue;
        const PixelRect scissor = scissorPixels(c.clip, fbHeight);
        if (scissor.empty()) continue;
        Box box;
        const std::size_t end = std::min<std::size_t>(after.indices.size(), std::size_t{c.idxOffset} + c.elemCount);
        // A triangle counts as changed when a corner's index differs or its new vertex differs.
        // Its box takes both the old and the new corners, so the pixels it left and the ones it
        // now covers are both redrawn. Example: a triangle moving from x 10..20 to 30..40 spans
        // 10..40, and pixelsOf widens that to 9..41.
        for (std::size_t k = c.idxOffset; k + 3 <= end; k += 3) {
            bool changed = false;
            std::size_t v[2][3];
            for (int j = 0; j < 3; ++j) {
                v[0][j] = std::size_t{c.vtxOffset} + before.indices[k + j];
                v[1][j] = std::size_t{c.vtxOffset} + after.indices[k + j];
                if (v[0][j] != v[1][j]) changed = true;
                if (v[1][j] < vertexCount && moved[v[1][j]]) changed = true;
            }
            if (!changed) continue;
            for (int j = 0; j < 3; ++j) {
                if (v[0][j] < vertexCount) box.add(before.vertices[v[0][j]].pos);
                if (v[1][j] < vertexCount) box.add(after.vertices[v[1][j]].pos);
            }
        }
        // Each command's changed box is kept within its own scissor, because pixels outside it
        // were never drawn by that command.
        unite(acc, intersect(pixelsOf(box), scissor));
    }
}

}  // namespace

// Clips are compared as exact floats, so any movement of a clip counts as a change of shape.
bool CommandSnapshot::sameAs(const CommandSnapshot& o) const {
    return clip.x == o.clip.x && clip.y == o.clip.y && clip.z == o.clip.z && clip.w == o.clip.w &&
           texture == o.texture && textureData == o.textureData && vtxOffset == o.vtxOffset &&
           idxOffset == o.idxOffset && elemCount == o.elemCount && callback == o.callback &&
           callbackData == o.callbackData && callbackState == o.callbackState;
}

// A list without an owner name gets owner 0. A callback the inspector does not know, or any
// callback when no inspector is given, sets volatileCallback; it is never cleared here. A known
// state is stored, so a change in it breaks sameAs.
void snapshotList(const ImDrawList& list, CallbackInspector inspect, ListSnapshot& out, bool& volatileCallback) {
    out.owner = list._OwnerName ? ImHashStr(list._OwnerName) : 0;
    out.vertices.assign(list.VtxBuffer.Data, list.VtxBuffer.Data + list.VtxBuffer.Size);
    out.indices.assign(list.IdxBuffer.Data, list.IdxBuffer.Data + list.IdxBuffer.Size);
    out.commands.resize(static_cast<std::size_t>(list.CmdBuffer.Size));
    for (int i = 0; i < list.CmdBuffer.Size; ++i) {
        const ImDrawCmd& cmd = list.CmdBuffer[i];
        CommandSnapshot& c = out.commands[static_cast<std::size_t>(i)];
        c.clip = cmd.ClipRect;
        c.textureData = cmd.TexRef._TexData;
        c.texture = cmd.TexRef._TexData ? cmd.TexRef._TexData->TexID : cmd.TexRef._TexID;
        c.vtxOffset = cmd.VtxOffset;
        c.idxOffset = cmd.IdxOffset;
        c.elemCount = cmd.ElemCount;
        c.callback = cmd.UserCallback;
        c.callbackData = cmd.UserCallbackData;
        c.callbackState = 0;
        if (cmd.UserCallback) {
            const CallbackState state = inspect ? inspect(cmd) : CallbackState{};
            if (!state.known) volatileCallback = true;
            c.callbackState = state.state;
        }
    }
}

PixelRect damageBetween(const std::vector<ListSnapshot>& before, const std::vector<ListSnapshot>& after,
                        const PixelRect& display) {
    // Lists added or removed shift the pairing, so the whole display is damaged.
    if (before.size() != after.size()) return display;
    PixelRect acc;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (before[i].owner != after[i].owner) return display;
        addListDamage(before[i], after[i], display.y1, acc);
    }
    // Damage is kept within the display; no change gives an empty rectangle.
    return acc.empty() ? PixelRect{} : intersect(acc, display);
}

// An empty or inverted clip gives no pixels. Example at fbHeight 600 with clip (10.5, 20.5, 110.2,
// 70.7): x = 10, bottom = 600 − 529 = 71, top = 71 − 50 = 21, right = 10 + 99 = 109.
PixelRect scissorPixels(const ImVec4& clip, int fbHeight) {
    if (clip.z <= clip.x || clip.w <= clip.y) return {};
    const auto trunc = [](float v) { return static_cast<int>(std::clamp(v, -1e8f, 1e8f)); };
    // As the renderer does it: GL's scissor counts rows from the bottom.
    const int x = trunc(clip.x);
    const int bottom = fbHeight - trunc(static_cast<float>(fbHeight) - clip.w);
    return {x, bottom - trunc(clip.w - clip.y), x + trunc(clip.z - clip.x), bottom};
}

}  // namespace quorvex::shell
