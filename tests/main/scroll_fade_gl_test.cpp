// The fading scroll list on a real OpenGL context (Xvfb + llvmpipe): white
// rows on a black page read back darker in the edge bands than in the
// middle, and exactly as bright without the shell's hook. Saves the faded
// list as scroll_fade.png in the test's HOME (or QUORVEX_SCROLL_FADE_SHOT).
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "gl_test_window.h"
#include "log_capture.h"
#include "main/scroll_fade_gl.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/scroll_fade.h"

namespace {

using namespace quorvex;

// The picture is read back at this size, and meanLuma strides by kWidth, so both must match the
// window opened in SetUp.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr float kRow = 24.0f;  // 22 white, 2 black
// 60 rows of 24 px make 1440 px of content, far taller than the 380 px page, so a scroll of 500
// leaves hidden rows above and below.
constexpr int kRows = 60;

// Holds the read-back RGBA pixels with the child's screen rectangle and scroll, all taken from the
// same last frame.
struct Frame {
    std::vector<std::uint8_t> rgba;
    ImVec2 innerMin;
    ImVec2 innerMax;
    float scrollY = 0.0f;
};

// Mean luma over the right half of the inner window (the row labels sit on
// the left), rows y0..y1 of the read-back picture.
double meanLuma(const Frame& f, int y0, int y1) {
    // Uses Rec. 601 luma weights (0.299, 0.587, 0.114) on each RGBA pixel, four bytes apart. y1
    // must exceed y0 and x1 must exceed x0, or the divisor is zero or negative.
    const int x0 = static_cast<int>((f.innerMin.x + f.innerMax.x) / 2);
    const int x1 = static_cast<int>(f.innerMax.x) - 20;  // clear of the scrollbar
    double sum = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
            sum += (299 * f.rgba[i] + 587 * f.rgba[i + 1] + 114 * f.rgba[i + 2]) / 1000.0;
        }
    return sum / ((x1 - x0) * (y1 - y0));
}

void drawList(ui::ScrollFadeShader& shader, float scrollTo, Frame& out) {
    ImGui::SetNextWindowPos(ImVec2(120, 50));
    ImGui::SetNextWindowSize(ImVec2(400, 380));
    ImGui::Begin("page", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings);
    // The child's own position and size, read after it begins, give the inner rectangle whose
    // edges should fade.
    ImDrawList* dl = ui::BeginScrollFadeChild("##rows", &shader, ImVec2(0, 0), 1.0f);
    out.innerMin = ImGui::GetWindowPos();
    out.innerMax = ImVec2(out.innerMin.x + ImGui::GetWindowSize().x, out.innerMin.y + ImGui::GetWindowSize().y);
    out.scrollY = ImGui::GetScrollY();
    const float width = ImGui::GetContentRegionAvail().x;
    for (int i = 0; i < kRows; ++i) {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        dl->AddRectFilled(p, ImVec2(p.x + width, p.y + kRow - 2.0f), IM_COL32_WHITE);
        const std::string label = "Row " + std::to_string(i + 1);
        dl->AddText(ImVec2(p.x + 8, p.y + 4), IM_COL32(20, 20, 40, 255), label.c_str());
        ImGui::Dummy(ImVec2(width, kRow));
    }
    // ImGui applies SetScrollY on a later frame, so the request is repeated every frame. A
    // negative value leaves the list at its initial scroll of 0.
    if (scrollTo >= 0.0f) ImGui::SetScrollY(scrollTo);
    // The same shader and draw list must go to EndScrollFadeChild before the page window ends.
    ui::EndScrollFadeChild(&shader, dl);
    ImGui::End();
}

Frame run(test::GlTestWindow& window, ui::ScrollFadeShader& shader, float scrollTo) {
    Frame f;
    // Four frames give the scroll request and window sizes time to settle. f is overwritten each
    // frame, so its rectangle and scroll match the buffer read back after the last one.
    for (int i = 0; i < 4; ++i) window.render([&] { drawList(shader, scrollTo, f); });
    f.rgba = window.readBackBuffer();
    return f;
}

class ScrollFadeGl : public ::testing::Test {
protected:
    // Without a 3.3 core context the test is skipped rather than failed. Overlay state is reset
    // and hooks installed so each test starts alike. TearDown clears the hooks again.
    void SetUp() override {
        if (!window_.open(kWidth, kHeight, "scroll fade"))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        ImGui::StyleColorsDark();
        ui::detail::ResetOverlayState();
        ui::installScrollFadeHooks();
    }
    void TearDown() override {
        ui::SetScrollFadeHooks({});
        ui::detail::ResetOverlayState();
    }
    test::GlTestWindow window_;
};

TEST_F(ScrollFadeGl, ProgramBuildsAndFadesBothEdgesInTheMiddle) {
    test::LogCapture log;
    ui::ScrollFadeShader shader;
    // With a scroll of 500 both edges have rows beyond them. The middle band is 48 px, exactly two
    // rows, so pure white rows with 2 px gaps would give about 234, well above 180.
    const Frame f = run(window_, shader, 500.0f);
    EXPECT_TRUE(shader.ready);
    EXPECT_NE(shader.gpu.program, 0u);
    // The shader must report nothing under its log prefix, so a build or link message fails the
    // test.
    EXPECT_FALSE(log.hasPrefix("ScrollFadeShader: "));
    ASSERT_FLOAT_EQ(f.scrollY, 500.0f);

    const int top = static_cast<int>(f.innerMin.y);
    const int bottom = static_cast<int>(f.innerMax.y);
    const int mid = (top + bottom) / 2;
    const double middle = meanLuma(f, mid - 24, mid + 24);
    // An 11 px band at each edge must average under half the middle brightness.
    const double topBand = meanLuma(f, top, top + 11);
    const double bottomBand = meanLuma(f, bottom - 11, bottom);
    EXPECT_GT(middle, 180.0);
    EXPECT_LT(topBand, 0.5 * middle);
    EXPECT_LT(bottomBand, 0.5 * middle);

    std::string shot = "scroll_fade.png";
    // QUORVEX_SCROLL_FADE_SHOT wins over HOME. With neither set, the file lands in the working
    // directory.
    if (const char* home = std::getenv("HOME"); home && *home) shot = std::string(home) + "/" + shot;
    if (const char* env = std::getenv("QUORVEX_SCROLL_FADE_SHOT"); env && *env) shot = env;
    ASSERT_NE(stbi_write_png(shot.c_str(), kWidth, kHeight, 4, f.rgba.data(), kWidth * 4), 0);
    std::cout << "scroll fade: " << shot << "\n";
}

TEST_F(ScrollFadeGl, AtTheTopOnlyTheBottomFades) {
    ui::ScrollFadeShader shader;
    // Nothing is hidden above, so the top band keeps at least 90% of the middle brightness while
    // the bottom still fades.
    const Frame f = run(window_, shader, -1.0f);
    ASSERT_TRUE(shader.ready);
    ASSERT_FLOAT_EQ(f.scrollY, 0.0f);
    const int top = static_cast<int>(f.innerMin.y);
    const int bottom = static_cast<int>(f.innerMax.y);
    const int mid = (top + bottom) / 2;
    const double middle = meanLuma(f, mid - 24, mid + 24);
    EXPECT_GT(meanLuma(f, top, top + 11), 0.9 * middle);
    EXPECT_LT(meanLuma(f, bottom - 11, bottom), 0.5 * middle);
}

TEST_F(ScrollFadeGl, GuessedAttributeLocationsFollowImGuis) {
    // Linked first with the wrong locations, the program is re-linked to
    // ImGui's inside the draw callback; otherwise the rows come out garbled.
    ui::ScrollFadeShader shader;
    // The three locations are permuted so none matches ImGui's layout.
    shader.gpu.attribPosition = 2;
    shader.gpu.attribUV = 0;
    shader.gpu.attribColor = 1;
    const Frame f = run(window_, shader, 500.0f);
    ASSERT_TRUE(shader.ready);
    const int top = static_cast<int>(f.innerMin.y);
    const int mid = (top + static_cast<int>(f.innerMax.y)) / 2;
    const double middle = meanLuma(f, mid - 24, mid + 24);
    EXPECT_GT(middle, 180.0);
    EXPECT_LT(meanLuma(f, top, top + 11), 0.5 * middle);
}

TEST_F(ScrollFadeGl, WithoutTheHookTheListScrollsAndDrawsPlainly) {
    // Hooks are cleared before the first frame, so the shader is never built and stays not ready.
    ui::SetScrollFadeHooks({});
    ui::ScrollFadeShader shader;
    const Frame f = run(window_, shader, 500.0f);
    EXPECT_FALSE(shader.ready);
    EXPECT_FLOAT_EQ(f.scrollY, 500.0f);
    const int top = static_cast<int>(f.innerMin.y);
    const int bottom = static_cast<int>(f.innerMax.y);
    const int mid = (top + bottom) / 2;
    const double middle = meanLuma(f, mid - 24, mid + 24);
    // One 2 px gap inside an 11 px band darkens it by at most about 18%, leaving about 0.82 of the
    // middle, which is above the 0.75 bound.
    EXPECT_GT(middle, 180.0);
    // The bands carry rows as bright as anywhere (a gap may fall inside).
    EXPECT_GT(meanLuma(f, top, top + 11), 0.75 * middle);
    EXPECT_GT(meanLuma(f, bottom - 11, bottom), 0.75 * middle);
}

}  // namespace
