// The frame cache's diff of two frames' draw lists: which pixels can differ,
// as tables over hand-made snapshots (no GPU).
#include <gtest/gtest.h>

#include <vector>

#include <imgui_internal.h>

#include "main/frame_damage.h"

namespace quorvex::shell {
namespace {

// Damage is cut to this 200 x 100 display, and a change the diff cannot place comes back as the
// whole of the list's clip rect, which here equals it.
constexpr PixelRect kDisplay{0, 0, 200, 100};

ImDrawVert vert(float x, float y, ImU32 col = IM_COL32_WHITE) {
    ImDrawVert v{};
    v.pos = ImVec2(x, y);
    v.col = col;
    return v;
}

// Two quads (a 20 x 10 rectangle at 10,10 and one at 100,50), one command
// clipped to the display.
ListSnapshot twoQuads(std::uint64_t owner = 1) {
    // The owner stands for the window that filled the list; a different owner counts as a
    // different list.
    ListSnapshot l;
    l.owner = owner;
    for (const ImVec2& o : {ImVec2(10, 10), ImVec2(100, 50)}) {
        const auto base = static_cast<ImDrawIdx>(l.vertices.size());
        l.vertices.push_back(vert(o.x, o.y));
        l.vertices.push_back(vert(o.x + 20, o.y));
        l.vertices.push_back(vert(o.x + 20, o.y + 10));
        l.vertices.push_back(vert(o.x, o.y + 10));
        // Two triangles per quad, offset by base (0 for the first quad, 4 for the second).
        for (int i : {0, 1, 2, 0, 2, 3}) l.indices.push_back(static_cast<ImDrawIdx>(base + i));
    }
    // One command draws all 12 indices, with a clip equal to the display.
    CommandSnapshot c;
    c.clip = ImVec4(0, 0, 200, 100);
    c.texture = static_cast<ImTextureID>(7);
    c.elemCount = static_cast<unsigned>(l.indices.size());
    l.commands.push_back(c);
    return l;
}

TEST(FrameDamage, OnlyWhatChangedAndWhereItWasAndIs) {
    struct Case {
        const char* what;
        void (*change)(std::vector<ListSnapshot>&);
        PixelRect damage;
    };
    // A vertex change yields the old and new bounds of its quad, joined and grown by 1 px: the
    // moved quad spans x 100..120 before and 105..125 after, so 99..126 by 49..61.
    const Case cases[] = {
        {"nothing", [](std::vector<ListSnapshot>&) {}, {}},
        {"one quad's colour", [](std::vector<ListSnapshot>& f) { f[0].vertices[2].col = IM_COL32(255, 0, 0, 255); },
         {9, 9, 31, 21}},
        {"a quad moved right by 5",
         [](std::vector<ListSnapshot>& f) {
             for (int i = 4; i < 8; ++i) f[0].vertices[static_cast<std::size_t>(i)].pos.x += 5.0f;
         },
         {99, 49, 126, 61}},
        {"the clip cuts the damage",
         [](std::vector<ListSnapshot>& f) {
             // The second quad's bounds become 100..400 by 50..300; grown by 1 px and cut to the
             // clip, that gives 99,49,200,100.
             f[0].vertices[4].col = 0;
             f[0].commands[0].clip = ImVec4(0, 0, 200, 100);
             f[0].vertices[6].pos = ImVec2(400, 300);  // runs off the display
         },
         {99, 49, 200, 100}},
        {"another texture: all the list covers",
         [](std::vector<ListSnapshot>& f) { f[0].commands[0].texture = static_cast<ImTextureID>(8); }, kDisplay},
        {"one more quad: all the list covers",
         [](std::vector<ListSnapshot>& f) {
             // The vertex and index counts differ from before, so no per-vertex diff applies and
             // the whole list counts as changed.
             f[0].vertices.push_back(vert(0, 0));
             f[0].commands[0].elemCount += 3;
             f[0].indices.insert(f[0].indices.end(), {0, 1, 2});
         },
         kDisplay},
        {"a list added", [](std::vector<ListSnapshot>& f) { f.push_back(twoQuads(2)); }, kDisplay},
        {"another window in its place", [](std::vector<ListSnapshot>& f) { f[0].owner = 9; }, kDisplay},
        {"a changed callback state",
         [](std::vector<ListSnapshot>& f) { f[0].commands[0].callbackState = 5; }, kDisplay},
    };
    // Each case starts from a fresh pair of snapshots, so one case's changes never carry into the
    // next.
    for (const Case& c : cases) {
        const std::vector<ListSnapshot> before{twoQuads()};
        std::vector<ListSnapshot> after{twoQuads()};
        c.change(after);
        EXPECT_EQ(damageBetween(before, after, kDisplay), c.damage) << c.what;
    }
}

TEST(FrameDamage, AListWhoseCommandsChangedCoversOnlyItsClipRects) {
    std::vector<ListSnapshot> before{twoQuads()}, after{twoQuads()};
    // Both frames share a small clip, so the texture change damages only that clip and not the
    // display.
    before[0].commands[0].clip = after[0].commands[0].clip = ImVec4(50, 20, 80, 40);
    after[0].commands[0].texture = static_cast<ImTextureID>(3);
    EXPECT_EQ(damageBetween(before, after, kDisplay), (PixelRect{50, 20, 80, 40}));
}

TEST(FrameDamage, ScissorPixelsAsTheRendererCutsThem) {
    const struct {
        ImVec4 clip;
        PixelRect pixels;
    } cases[] = {
        {ImVec4(10, 20, 30, 40), {10, 20, 30, 40}},
        // GL counts rows from the bottom: the bottom edge rounds up, the size
        // is truncated, and the top follows from both.
        {ImVec4(10.5f, 20.5f, 30.4f, 40.5f), {10, 21, 29, 41}},
        {ImVec4(0, 0, 200, 100), {0, 0, 200, 100}},
        {ImVec4(30, 40, 10, 20), {}},  // inverted: nothing drawn
    };
    // Framebuffer height 100; e.g. x 10.5..30.4 gives a left of 10 and a width of 19, so a right
    // of 29.
    for (const auto& c : cases) EXPECT_EQ(scissorPixels(c.clip, 100), c.pixels) << c.clip.x << "," << c.clip.y;
}

TEST(FrameDamage, SnapshotsMarkUnknownCallbacksVolatile) {
    ImDrawListSharedData shared;
    ImDrawList list(&shared);
    // Readies the bare list as ImGui does each frame, so commands can be added with no ImGui frame
    // running.
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    list.AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr);
    list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    // The inspector's first field is true only for ImGui's reset callback, so the empty user
    // callback above goes unrecognised.
    const CallbackInspector onlyReset = [](const ImDrawCmd& cmd) {
        return CallbackState{cmd.UserCallback == ImDrawCallback_ResetRenderState, 0};
    };
    ListSnapshot snapshot;
    bool volatileCallback = false;
    snapshotList(list, onlyReset, snapshot, volatileCallback);
    EXPECT_TRUE(volatileCallback) << "a callback nobody vouches for";

    ImDrawList quiet(&shared);
    quiet._ResetForNewFrame();
    quiet.PushClipRectFullScreen();
    quiet.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    // Cleared so the result below depends only on the quiet list.
    volatileCallback = false;
    snapshotList(quiet, onlyReset, snapshot, volatileCallback);
    EXPECT_FALSE(volatileCallback);
}

}  // namespace
}  // namespace quorvex::shell
