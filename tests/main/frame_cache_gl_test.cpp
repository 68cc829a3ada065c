// The frame cache on a real OpenGL 3.3 context (llvmpipe under Xvfb): what
// it puts in the back buffer equals the frame drawn whole, while it redraws
// only the changed pixels, reuses its picture under a moving top list, and
// draws nothing for a frame equal to the last.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include <imgui_internal.h>

#include "gl_test_window.h"
#include "main/frame_cache.h"
#include "shell_test_support.h"
#include "test_support.h"

namespace quorvex::shell {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kW = 240;
constexpr int kH = 160;

// A window with text and buttons, a rectangle whose colour the test sets,
// and whatever the top list gets.
struct Scene {
    ImU32 box = IM_COL32(40, 120, 200, 255);
    std::function<void(ImDrawList*)> top;
};

class FrameCacheGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::XDisplay::instance().name().empty()) GTEST_SKIP() << "no X display and no Xvfb";
        if (!window_.open(kW, kH, "frame cache test")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        // ImGui shows a new window from its second frame on.
        for (int i = 0; i < 3; ++i) direct(Scene{});
    }
    void TearDown() override { cache_.release(); }

    void build(const Scene& s) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL3_NewFrame();
        ImGui::NewFrame();
        ImGui::GetBackgroundDrawList()->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(kW, kH), IM_COL32(20, 10, 40, 255),
                                                                IM_COL32(60, 10, 20, 255), IM_COL32(10, 50, 30, 255),
                                                                IM_COL32(5, 5, 5, 255));
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(200, 120));
        ImGui::Begin("cached", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::Text("Balance 12.5 QRVX");
        ImGui::Button("Send");
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + 30, p.y + 20), s.box, 4.0f);
        ImGui::End();
        if (s.top) s.top(ImGui::GetForegroundDrawList());
        ImGui::Render();
    }

    // The frame drawn whole, as the loop drew every frame before the cache.
    Bytes direct(const Scene& s) {
        build(s);
        const platform::GlFunctions& gl = window_.gl();
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Viewport(0, 0, kW, kH);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        return window_.readBackBuffer();
    }

    // The same frame through the cache; drawn tells whether it drew.
    Bytes cached(const Scene& s, bool& drawn, const int* rects = nullptr, const bool* still = nullptr, int n = 0) {
        build(s);
        const platform::GlFunctions& gl = window_.gl();
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Viewport(0, 0, kW, kH);
        FrameCache::Frame f;
        f.data = ImGui::GetDrawData();
        f.overlay = ImGui::GetForegroundDrawList();
        f.inspectCallback = [](const ImDrawCmd& cmd) {
            return CallbackState{cmd.UserCallback == ImDrawCallback_ResetRenderState, 0};
        };
        f.overlayRects = rects;
        f.overlayRectStill = still;
        f.overlayRectCount = n;
        drawn = cache_.render(f);
        return window_.readBackBuffer();
    }

    static int maxDifference(const Bytes& a, const Bytes& b) {
        int worst = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (i % 4 == 3) continue;  // the window's alpha is not shown
            worst = std::max(worst, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
        }
        return worst;
    }

    test::GlTestWindow window_;
    FrameCache cache_;
};

TEST_F(FrameCacheGl, RedrawsOnlyWhatChangedAndShowsTheSamePicture) {
    Scene s;
    bool drawn = false;
    const Bytes first = cached(s, drawn);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(cache_.counts().full, 1u) << "the first frame is drawn whole";
    EXPECT_EQ(maxDifference(first, direct(s)), 0);

    s.box = IM_COL32(220, 60, 40, 255);
    const Bytes changed = cached(s, drawn);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(cache_.counts().partial, 1u);
    EXPECT_LT(cache_.lastDamage().area(), kW * kH / 20) << "about the box, not the window";
    EXPECT_EQ(maxDifference(changed, direct(s)), 0) << "pixel for pixel the frame drawn whole";

    cached(s, drawn);
    EXPECT_FALSE(drawn) << "an equal frame needs no drawing and no present";
    EXPECT_EQ(cache_.counts().skipped, 1u);
}

TEST_F(FrameCacheGl, AMovingTopListIsDrawnOverThePictureKept) {
    Scene s;
    bool drawn = false;
    for (int frame = 0; frame < 4; ++frame) {
        s.top = [frame](ImDrawList* dl) {
            dl->AddCircleFilled(ImVec2(40.0f + 30.0f * frame, 120), 6.0f, IM_COL32(255, 120, 20, 200), 12);
        };
        const Bytes got = cached(s, drawn);
        EXPECT_TRUE(drawn);
        EXPECT_EQ(maxDifference(got, direct(s)), 0) << "frame " << frame;
    }
    EXPECT_EQ(cache_.counts().full, 1u);
    EXPECT_EQ(cache_.counts().reused, 3u) << "the window under the particle was not drawn again";
}

// A window-wide wash that moves and a still band over it, as faint as the
// themes draw them, then a particle: the band joins the kept picture, the
// wash rides on the copy, the particle is drawn over both. The band ends up
// under the wash and the shader blends in floating point: a few steps of 255
// at most, nothing an eye can see.
TEST_F(FrameCacheGl, WindowWideRectanglesLookAsDrawnInTheirLists) {
    Scene s;
    int rects[2] = {0, 0};
    const bool still[2] = {false, true};
    bool drawn = false;
    for (int frame = 0; frame < 3; ++frame) {
        const int g = 60 + 40 * frame;
        s.top = [&rects, g](ImDrawList* dl) {
            rects[0] = dl->IdxBuffer.Size;
            dl->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(kW, kH), IM_COL32(255, g, 0, 10), IM_COL32(68, 34, 0, 10),
                                        IM_COL32(255, 153, 0, 10), IM_COL32(68, 17, 0, 10));
            rects[1] = dl->IdxBuffer.Size;
            dl->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(kW, 40), IM_COL32(26, 8, 0, 38), IM_COL32(26, 8, 0, 38),
                                        IM_COL32(26, 8, 0, 0), IM_COL32(26, 8, 0, 0));
            dl->AddCircleFilled(ImVec2(200, 30), 5.0f, IM_COL32(255, 255, 255, 255), 8);
        };
        const Bytes want = direct(s);
        const Bytes got = cached(s, drawn, rects, still, 2);
        EXPECT_TRUE(drawn);
        EXPECT_LE(maxDifference(got, want), 3) << "frame " << frame;
    }
    EXPECT_EQ(cache_.counts().full, 1u);
    EXPECT_EQ(cache_.counts().reused, 2u) << "the still band stays in the picture";
}

TEST_F(FrameCacheGl, ChangesTheListsCannotShowRedrawEverything) {
    Scene s;
    bool drawn = false;
    cached(s, drawn);
    build(s);
    FrameCache::Frame f;
    f.data = ImGui::GetDrawData();
    f.overlay = ImGui::GetForegroundDrawList();
    f.invalidate = true;  // say, a texture id came again with other pixels
    EXPECT_TRUE(cache_.render(f));
    EXPECT_EQ(cache_.counts().full, 2u);

    build(s);
    f.data = ImGui::GetDrawData();
    f.invalidate = false;
    f.mustDraw = true;  // a screenshot reads the back buffer
    EXPECT_TRUE(cache_.render(f));
    EXPECT_EQ(cache_.counts().reused, 1u);
}

}  // namespace
}  // namespace quorvex::shell
