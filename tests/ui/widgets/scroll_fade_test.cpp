// Fading scroll lists without a GPU: the fade bands as a rule, the values
// handed to the renderer, and what Begin/End put into the list's draw list
// under each state of the renderer hook, low-spec mode and scrim capture.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/scroll_fade.h"
#include "widget_test_util.h"

namespace {

using namespace quorvex;

// ---- the fade bands ----

struct ZoneCase {
    // Row name, shown by PrintTo in failure output.
    const char* name;
    // Current scroll offset of the list.
    float scrollY;
    // Largest scroll offset; 0 means the list does not scroll.
    float scrollMaxY;
    // Scale factor; the band depth is 22 px times this value.
    float scale;
    // Expected depth of the top band; 0 means no top band.
    float top;
    // Expected depth of the bottom band; 0 means no bottom band.
    float bottom;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class ScrollFadeZoneRule : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ScrollFadeZoneRule, Bands) {
    const ZoneCase& c = GetParam();
    const ui::ScrollFadeZones z = ui::ComputeScrollFadeZones(c.scrollY, c.scrollMaxY, c.scale);
    EXPECT_FLOAT_EQ(z.top, c.top);
    EXPECT_FLOAT_EQ(z.bottom, c.bottom);
}

// The top band appears only once scrollY is more than 1 px (1.0 gives none, 1.5 gives one), and
// the bottom band only while more than 1 px of scrolling is left (399 of 400 gives none). A list
// that does not scroll gets no band, and the band depth scales, 22 * 1.5 = 33.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollFadeZoneRule,
    ::testing::Values(ZoneCase{"at_top_only_bottom", 0.0f, 400.0f, 1.0f, 0.0f, 22.0f},
                      ZoneCase{"one_pixel_down_still_top", 1.0f, 400.0f, 1.0f, 0.0f, 22.0f},
                      ZoneCase{"past_one_pixel_both", 1.5f, 400.0f, 1.0f, 22.0f, 22.0f},
                      ZoneCase{"middle_both", 200.0f, 400.0f, 1.0f, 22.0f, 22.0f},
                      ZoneCase{"one_pixel_from_end_only_top", 399.0f, 400.0f, 1.0f, 22.0f, 0.0f},
                      ZoneCase{"at_end_only_top", 400.0f, 400.0f, 1.0f, 22.0f, 0.0f},
                      ZoneCase{"does_not_scroll_neither", 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
                      ZoneCase{"band_follows_scale", 200.0f, 400.0f, 1.5f, 33.0f, 33.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollFadeVertices, AlphaFollowsTheDepthIntoEachActiveBand) {
    ImDrawListSharedData shared;
    ImDrawList dl(&shared);
    const float ys[] = {90.0f, 100.0f, 105.0f, 110.0f, 150.0f, 190.0f, 195.0f, 200.0f, 210.0f};
    // Every vertex starts with alpha 200 and the colour 10,20,30.
    for (float y : ys) dl.VtxBuffer.push_back(ImDrawVert{ImVec2(5.0f, y), ImVec2(0.0f, 0.0f), IM_COL32(10, 20, 30, 200)});
    const auto alphas = [&] {
        std::vector<int> out;
        for (const ImDrawVert& v : dl.VtxBuffer) out.push_back(static_cast<int>((v.col >> IM_COL32_A_SHIFT) & 0xFF));
        return out;
    };
    // Only from vertex 1 on; the top band 10 px below 100, the bottom band 10 px above 200.
    ui::FadeVertexAlpha(&dl, 1, 100.0f, 200.0f, ui::ScrollFadeZones{10.0f, 10.0f});
    // Vertex 0 (y 90) is before the start index and keeps 200. In the top band from 100 to 110,
    // 100 gives 0, 105 gives 100 and 110 gives 200. In the bottom band from 190 to 200, 190 gives
    // 200, 195 gives 100 and 200 gives 0. y 210 is past the bottom edge and gives 0.
    EXPECT_EQ(alphas(), (std::vector<int>{200, 0, 100, 200, 200, 200, 100, 0, 0}));
    // Only the alpha byte changes; the RGB bytes are kept.
    EXPECT_EQ(dl.VtxBuffer[2].col & 0x00FFFFFFu, IM_COL32(10, 20, 30, 0)) << "the colour stays";
    // No active band: nothing changes.
    const std::vector<int> before = alphas();
    // With both bands at depth 0, even a pass starting at vertex 0 leaves every alpha as it was.
    ui::FadeVertexAlpha(&dl, 0, 100.0f, 200.0f, ui::ScrollFadeZones{});
    EXPECT_EQ(alphas(), before);
    // A vertex in both bands of a short region takes the smaller factor.
    ImDrawList small(&shared);
    small.VtxBuffer.push_back(ImDrawVert{ImVec2(0.0f, 104.0f), ImVec2(0.0f, 0.0f), IM_COL32(0, 0, 0, 250)});
    ui::FadeVertexAlpha(&small, 0, 100.0f, 110.0f, ui::ScrollFadeZones{10.0f, 10.0f});
    // In the 100 to 110 region, y 104 is 0.4 into the top band and 0.6 away from the bottom edge;
    // the smaller factor gives 0.4 * 250 = 100.
    EXPECT_EQ((small.VtxBuffer[0].col >> IM_COL32_A_SHIFT) & 0xFF, 100u) << "min(0.4, 0.6) of 250";
}

// The shader holds screen-space edges; the uniforms are measured from the viewport top and scaled
// by the framebuffer scale.
TEST(ScrollFadeUniforms, FramebufferPixelsFromTheViewportTop) {
    ui::ScrollFadeShader s;
    s.fadeTopY = 130.0f;
    s.fadeBottomY = 430.0f;
    // Both bands are 22 * 1.25 = 27.5 px, since scroll 100 of 400 is away from either end.
    const ui::ScrollFadeZones z = ui::ComputeScrollFadeZones(100.0f, 400.0f, 1.25f);
    s.fadeZoneTop = z.top;
    s.fadeZoneBot = z.bottom;

    // With viewport top 30 and scale 1, the edges are 130 - 30 = 100 and 430 - 30 = 400.
    const ui::ScrollFadeUniforms one = ui::ScrollFadeUniformsFor(s, 30.0f, 1.0f);
    EXPECT_FLOAT_EQ(one.fadeTopY, 100.0f);
    EXPECT_FLOAT_EQ(one.fadeBottomY, 400.0f);
    EXPECT_FLOAT_EQ(one.fadeZoneTop, 22.0f * 1.25f);

    // A framebuffer scale of 2: the band is 44 x scale physical pixels.
    const ui::ScrollFadeUniforms two = ui::ScrollFadeUniformsFor(s, 30.0f, 2.0f);
    // At scale 2, the edges and band depths double: (130 - 30) * 2 = 200, and the band becomes
    // 27.5 * 2 = 55.
    EXPECT_FLOAT_EQ(two.fadeTopY, 200.0f);
    EXPECT_FLOAT_EQ(two.fadeBottomY, 800.0f);
    EXPECT_FLOAT_EQ(two.fadeZoneTop, 44.0f * 1.25f);
    EXPECT_FLOAT_EQ(two.fadeZoneBot, 44.0f * 1.25f);
}

// ---- Begin / End against fake renderer hooks ----

int g_creates = 0;
// Return value of fakeCreate, set by useHook and reset in SetUp.
bool g_createResult = true;
// What the low-spec hook installed in SetUp reports.
bool g_lowSpec = false;
// Counts fakeBind calls; the Begin/End tests never render, so it stays 0 there.
int g_binds = 0;
// The last uniforms handed to fakeBind.
ui::ScrollFadeUniforms g_bound;

// Counts each creation attempt and succeeds or fails as g_createResult says.
bool fakeCreate(ui::ScrollFadeShader&) {
    ++g_creates;
    return g_createResult;
}

// Records the uniforms so the bind test can check the framebuffer values.
void fakeBind(ui::ScrollFadeShader&, const ui::ScrollFadeUniforms& u) {
    ++g_binds;
    g_bound = u;
}

// Missing installs no functions, Fails installs a create that returns false, and Works installs
// one that returns true.
enum class Hook { Missing, Fails, Works };

class ScrollFadeList : public ::testing::Test {
protected:
    // Each test starts with clear overlay state, zeroed counters, creation that succeeds, and
    // low-spec mode read from g_lowSpec.
    void SetUp() override {
        test::resetWidgetGlobals();
        ui::detail::ResetOverlayState();
        g_creates = 0;
        g_binds = 0;
        g_createResult = true;
        g_lowSpec = false;
        ui::ThemeEffectsHooks fx;
        fx.lowSpecMode = [] { return g_lowSpec; };
        ui::SetThemeEffectsHooks(fx);
    }
    // Clears the scroll fade hooks so the fakes and their globals do not reach later tests.
    void TearDown() override {
        ui::SetScrollFadeHooks({});
        ui::detail::ResetOverlayState();
        test::resetWidgetGlobals();
    }

    static void useHook(Hook hook) {
        ui::ScrollFadeHooks h;
        if (hook != Hook::Missing) {
            h.create = &fakeCreate;
            h.bind = &fakeBind;
        }
        // Also set for Missing, where it has no effect because create is not installed.
        g_createResult = hook == Hook::Works;
        ui::SetScrollFadeHooks(h);
    }

    // A 400 x 300 window holding the list: 60 rows of 20 px.
    void drawList(ui::ScrollFadeShader& shader, float scrollTo = -1.0f) {
        ImGui::SetNextWindowPos(ImVec2(40, 30));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        // The draw list returned here must be handed back to EndScrollFadeChild for the same
        // shader.
        ImDrawList* dl = ui::BeginScrollFadeChild("##list", &shader, ImVec2(4, 4), 1.0f);
        // Read inside the child, so innerMin_ and innerMax_ are the child window's own screen
        // rectangle.
        innerMin_ = ImGui::GetWindowPos();
        innerMax_ = ImVec2(innerMin_.x + ImGui::GetWindowSize().x, innerMin_.y + ImGui::GetWindowSize().y);
        // Read before SetScrollY below, so scrollY_ shows the scroll that an earlier frame
        // requested.
        scrollY_ = ImGui::GetScrollY();
        // 60 rows of 20 px make 1200 px of content, far more than the child's height, so the list
        // scrolls.
        for (int i = 0; i < 60; ++i) ImGui::Dummy(ImVec2(100, 20));
        // The default of -1 leaves the scroll position alone.
        if (scrollTo >= 0.0f) ImGui::SetScrollY(scrollTo);
        ui::EndScrollFadeChild(&shader, dl);
        ImGui::End();
    }

    // Callback commands of the last rendered frame.
    void countCallbacks(const ui::ScrollFadeShader& shader, int& binds, int& resets) const {
        binds = resets = 0;
        const ImDrawData* data = h_.drawData();
        for (const ImDrawList* list : data->CmdLists)
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                if (cmd.UserCallback == &ui::ScrollFadeShader::bindCallback && cmd.UserCallbackData == &shader) ++binds;
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) ++resets;
            }
    }

    test::ImGuiHarness h_;
    ImVec2 innerMin_;
    ImVec2 innerMax_;
    float scrollY_ = 0.0f;
};

struct BeginCase {
    const char* name;
    Hook hook;
    bool lowSpec;
    bool capturing;
    int creates;  // over two frames
    bool faded;   // bind and reset callbacks in the last frame
    const char* log;  // expected twice (once a frame), or null
};

void PrintTo(const BeginCase& c, std::ostream* os) { *os << c.name; }

class ScrollFadeBegin : public ScrollFadeList, public ::testing::WithParamInterface<BeginCase> {};

// Runs two frames and sets the scrim capture flag again before each one.
TEST_P(ScrollFadeBegin, CreatesAndSwitchesShader) {
    const BeginCase& c = GetParam();
    test::LogCapture log;
    useHook(c.hook);
    g_lowSpec = c.lowSpec;
    ui::ScrollFadeShader shader;
    for (int frame = 0; frame < 2; ++frame) {
        ui::GetOverlayState().scrimCapturing = c.capturing;
        h_.runFrame([&] { drawList(shader); });
    }
    EXPECT_EQ(g_creates, c.creates);
    // ready matches faded in every row: only a working hook outside low-spec mode and capture
    // frames makes the shader ready.
    EXPECT_EQ(shader.ready, c.faded);
    int binds = 0;
    int resets = 0;
    countCallbacks(shader, binds, resets);
    // A faded list adds exactly one bind and one reset callback in the last frame.
    EXPECT_EQ(binds, c.faded ? 1 : 0);
    EXPECT_EQ(resets, c.faded ? 1 : 0);
    if (c.log) {
        EXPECT_EQ(log.count(c.log), 2);
    }
    // Nothing renders here, so nothing was bound.
    EXPECT_EQ(g_binds, 0);
}

// With a working hook the shader is created once in two frames; a failing one is retried each
// frame (2 attempts); a missing hook is logged each frame and never called; low-spec mode and
// scrim capture make no attempt at all.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollFadeBegin,
    ::testing::Values(BeginCase{"working_hook_created_once", Hook::Works, false, false, 1, true, nullptr},
                      BeginCase{"failing_hook_retried_each_frame", Hook::Fails, false, false, 2, false, nullptr},
                      BeginCase{"missing_hook_logged_each_frame", Hook::Missing, false, false, 0, false,
                                "ScrollFadeShader: no OpenGL renderer hook\n"},
                      BeginCase{"low_spec_no_attempt", Hook::Works, true, false, 0, false, nullptr},
                      BeginCase{"scrim_capture_no_attempt", Hook::Works, false, true, 0, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A shader that is already ready gets neither callback in a capture frame and gets both again
// afterwards, and it is never created a second time (one create over three frames).
TEST_F(ScrollFadeList, ReadyShaderSkipsFadeDuringCaptureFrames) {
    useHook(Hook::Works);
    ui::ScrollFadeShader shader;
    h_.runFrame([&] { drawList(shader); });
    ASSERT_TRUE(shader.ready);
    ui::GetOverlayState().scrimCapturing = true;
    h_.runFrame([&] { drawList(shader); });
    int binds = 0;
    int resets = 0;
    countCallbacks(shader, binds, resets);
    EXPECT_EQ(binds, 0);
    EXPECT_EQ(resets, 0);
    ui::GetOverlayState().scrimCapturing = false;
    h_.runFrame([&] { drawList(shader); });
    countCallbacks(shader, binds, resets);
    EXPECT_EQ(binds, 1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(g_creates, 1);
}

TEST_F(ScrollFadeList, EdgesAndBandsFollowTheInnerWindowAndScroll) {
    useHook(Hook::Works);
    ui::ScrollFadeShader shader;
    // Two frames before reading the edges that BeginScrollFadeChild stored in the shader.
    h_.runFrames(2, [&] { drawList(shader); });
    // The fade edges are the child window's top and bottom in screen coordinates.
    EXPECT_FLOAT_EQ(shader.fadeTopY, innerMin_.y);
    EXPECT_FLOAT_EQ(shader.fadeBottomY, innerMax_.y);
    EXPECT_FLOAT_EQ(shader.fadeZoneTop, 0.0f);
    // At scroll 0 only the bottom band is active.
    EXPECT_FLOAT_EQ(shader.fadeZoneBot, 22.0f);

    // Three frames, because SetScrollY takes effect in a later frame and scrollY_ is read before
    // that call.
    h_.runFrames(3, [&] { drawList(shader, 300.0f); });
    EXPECT_FLOAT_EQ(scrollY_, 300.0f);
    EXPECT_FLOAT_EQ(shader.fadeZoneTop, 22.0f);
    EXPECT_FLOAT_EQ(shader.fadeZoneBot, 22.0f);

    // The request is far past the end, so the scroll stops at its largest value and only the top
    // band remains.
    h_.runFrames(3, [&] { drawList(shader, 100000.0f); });
    EXPECT_FLOAT_EQ(shader.fadeZoneTop, 22.0f);
    EXPECT_FLOAT_EQ(shader.fadeZoneBot, 0.0f);
}

// Without a renderer hook the list still scrolls, and the shader never becomes ready.
TEST_F(ScrollFadeList, ScrollsWithTheWheelWithoutARenderer) {
    useHook(Hook::Missing);
    ui::ScrollFadeShader shader;
    auto ui = [&] { drawList(shader); };
    h_.runFrames(2, ui);
    ASSERT_FLOAT_EQ(scrollY_, 0.0f);
    // Puts the mouse over the centre of the child so the wheel event goes to it.
    h_.moveMouse(ImVec2((innerMin_.x + innerMax_.x) / 2, (innerMin_.y + innerMax_.y) / 2), ui);
    // A negative wheel value scrolls the list down.
    h_.wheel(-2.0f, ui);
    h_.runFrames(60, ui);
    EXPECT_GT(scrollY_, 20.0f);
    EXPECT_FALSE(shader.ready);
}

// ---- the draw callback ----

struct BindCase {
    const char* name;
    bool withShader;
    bool ready;
    bool backendData;
    bool bound;
};

void PrintTo(const BindCase& c, std::ostream* os) { *os << c.name; }

class ScrollFadeBind : public ScrollFadeList, public ::testing::WithParamInterface<BindCase> {};

// Calls the draw callback directly: it binds only with a shader, a ready flag and renderer user
// data all present, and then passes edges and bands in framebuffer pixels at scale 2 (50 to 100,
// 250 to 500, band 22 to 44, bottom band 0 stays 0).
TEST_P(ScrollFadeBind, HandsFramebufferValuesToTheRenderer) {
    const BindCase& c = GetParam();
    useHook(Hook::Works);
    h_.io().DisplayFramebufferScale = ImVec2(2.0f, 2.0f);
    // One frame first, so the framebuffer scale of 2 is in effect before the callback reads it.
    h_.runFrame();
    int backend = 0;
    h_.io().BackendRendererUserData = c.backendData ? &backend : nullptr;

    ui::ScrollFadeShader shader;
    shader.ready = c.ready;
    shader.fadeTopY = 50.0f;
    shader.fadeBottomY = 250.0f;
    shader.fadeZoneTop = 22.0f;
    ImDrawCmd cmd;
    cmd.UserCallback = &ui::ScrollFadeShader::bindCallback;
    cmd.UserCallbackData = c.withShader ? &shader : nullptr;
    ui::ScrollFadeShader::bindCallback(nullptr, &cmd);
    // Cleared straight away, because backend is a local whose address must not stay in io.
    h_.io().BackendRendererUserData = nullptr;

    EXPECT_EQ(g_binds, c.bound ? 1 : 0);
    if (c.bound) {
        EXPECT_FLOAT_EQ(g_bound.fadeTopY, 100.0f);
        EXPECT_FLOAT_EQ(g_bound.fadeBottomY, 500.0f);
        EXPECT_FLOAT_EQ(g_bound.fadeZoneTop, 44.0f);
        EXPECT_FLOAT_EQ(g_bound.fadeZoneBot, 0.0f);
    }
}

// Each row removes one of the three conditions, and any one missing means no bind.
INSTANTIATE_TEST_SUITE_P(Table, ScrollFadeBind,
                         ::testing::Values(BindCase{"ready_binds", true, true, true, true},
                                           BindCase{"no_shader", false, true, true, false},
                                           BindCase{"not_ready", true, false, true, false},
                                           BindCase{"no_renderer_data", true, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
