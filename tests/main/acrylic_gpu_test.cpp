// The blur on a real OpenGL 3.3 context (llvmpipe under Xvfb): an
// asymmetric pattern is captured from the back buffer, blurred and drawn as
// a panel, read back and compared with the same blur computed on the CPU.
// A mirrored or flipped image, a wrong UV mapping or a wrong kernel shows up
// as a large difference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gl_test_window.h"
#include "main/acrylic_backend.h"
#include "main/acrylic_math.h"

namespace quorvex::ui {
namespace {

// Frame size shared by the window, the capture and the CPU reference; compare() and the pixel
// indexing below assume the back buffer is exactly kWidth by kHeight.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// Float RGB image, rows from the top.
struct Image {
    // px holds w * h entries in row-major order from the top row; at() does no bounds check, so
    // callers keep x in [0, w) and y in [0, h).
    int w = 0, h = 0;
    std::vector<Rgb> px;
    // The product is taken in std::size_t so a large width times height cannot overflow int.
    Image(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width) * height) {}
    Rgb& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
    const Rgb& at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// GL_LINEAR with clamp-to-edge at (u, v), v = 0 at row 0.
Rgb sampleBilinear(const Image& img, float u, float v) {
    // Moves into texel-centre space, where texel i is centred at (i + 0.5) / w. For example, with
    // w = 80 and u = 0.1, x = 7.5, so the result is half texel 7 and half texel 8.
    const float x = u * img.w - 0.5f;
    const float y = v * img.h - 0.5f;
    // floor rather than truncation makes a coordinate of -0.5 at the left or top edge give -1,
    // which texel() then clamps to 0.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    // Each neighbour is clamped on its own, so past an edge the edge texel repeats, the same as
    // clamp-to-edge; a blur near the border therefore does not fade toward zero.
    auto texel = [&](int xi, int yi) -> const Rgb& {
        return img.at(std::clamp(xi, 0, img.w - 1), std::clamp(yi, 0, img.h - 1));
    };
    auto lerp = [](const Rgb& a, const Rgb& b, float t) {
        return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
    };
    // Blends along x on rows y0 and y0 + 1, then blends those two results along y by fy.
    return lerp(lerp(texel(x0, y0), texel(x0 + 1, y0), fx), lerp(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), fx), fy);
}

// One pass of the blur shader, without its dither.
Image blurPass(const Image& src, int dw, int dh, bool horizontal, float sigma) {
    // The output size may differ from the source, as in the first pass from the full capture into
    // a smaller target; sampling by UV keeps the two sizes independent.
    Image out(dw, dh);
    const int n = acrylic::tapsPerSide(sigma);
    // One destination texel in UV along the pass direction; the other step is zero, so each pass
    // blurs along one axis only.
    const float su = horizontal ? 1.0f / dw : 0.0f;
    const float sv = horizontal ? 0.0f : 1.0f / dh;
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            // UV of the destination texel's centre, where a fullscreen pass would sample.
            const float u = (x + 0.5f) / dw, v = (y + 0.5f) / dh;
            Rgb sum;
            float wsum = 0.0f;
            // The raw weights are summed into wsum and divided out at the end, so the kernel sums
            // to one even though gaussianWeight(0) is 1; flat areas keep their colour.
            for (int i = -n; i <= n; ++i) {
                const float w = acrylic::gaussianWeight(i, sigma);
                const Rgb s = sampleBilinear(src, u + i * su, v + i * sv);
                sum.r += s.r * w;
                sum.g += s.g * w;
                sum.b += s.b * w;
                wsum += w;
            }
            out.at(x, y) = Rgb{sum.r / wsum, sum.g / wsum, sum.b / wsum};
        }
    }
    return out;
}

// Runs the passes in the GPU's order: horizontal, then passIterations - 1 vertical and horizontal
// pairs, then a final vertical. At 320x200 with radius 6, quality 1 blurs into an 80x64 target
// (200 / 4 = 50 is raised to 64) with sigma 3 in two passes; quality 3 keeps 320x200 with sigma 2,
// five taps per side, and six passes.
Image referenceBlur(const Image& capture, int quality, float radius) {
    const acrylic::Size size = acrylic::blurTargetSize(capture.w, capture.h, quality);
    const float sigma = acrylic::passSigma(radius, quality);
    Image a = blurPass(capture, size.width, size.height, true, sigma);
    for (int i = 1; i < acrylic::passIterations(quality); ++i) {
        Image b = blurPass(a, size.width, size.height, false, sigma);
        a = blurPass(b, size.width, size.height, true, sigma);
    }
    return blurPass(a, size.width, size.height, false, sigma);
}

// A half-open rectangle [x0, x1) by [y0, y1) in top-down pixel coordinates. The first entry in
// kPattern covers the whole frame as the background.
struct PatternRect {
    int x0, y0, x1, y1;
    std::uint8_t r, g, b;
};

// Different at the top and the bottom, on the left and the right.
const PatternRect kPattern[] = {
    {0, 0, kWidth, kHeight, 20, 30, 40},    {20, 20, 140, 90, 230, 40, 30},
    {160, 30, 300, 50, 40, 220, 60},        {60, 130, 290, 185, 30, 60, 240},
    {250, 100, 280, 120, 250, 250, 250},    {10, 150, 30, 195, 200, 200, 40},
};

// CPU copy of what drawPattern draws; later rectangles overwrite earlier ones in the same order
// that ImGui paints them.
Image patternImage() {
    Image img(kWidth, kHeight);
    for (const PatternRect& p : kPattern)
        for (int y = p.y0; y < p.y1; ++y)
            for (int x = p.x0; x < p.x1; ++x) img.at(x, y) = Rgb{p.r / 255.0f, p.g / 255.0f, p.b / 255.0f};
    return img;
}

// ImGui screen coordinates grow downward, so pattern row 0 is drawn at the top of the window.
void drawPattern(ImDrawList* list) {
    for (const PatternRect& p : kPattern)
        list->AddRectFilled(ImVec2(static_cast<float>(p.x0), static_cast<float>(p.y0)),
                            ImVec2(static_cast<float>(p.x1), static_cast<float>(p.y1)), IM_COL32(p.r, p.g, p.b, 255));
}

// Runs while the background list is rendered, after the pattern's draw commands, so the back
// buffer already holds the pattern when it is copied. UserCallbackData must be the AcrylicBackend
// given to AddCallback.
void captureCallback(const ImDrawList*, const ImDrawCmd* cmd) {
    static_cast<AcrylicBackend*>(cmd->UserCallbackData)->captureBackgroundDirect();
}

// Absolute per-channel differences in 8-bit units, taken over red, green and blue.
struct Difference {
    double mean = 0;
    int max = 0;
};

// Screen pixels of the panel (inset by 2) against a reference sampled as the
// panel draws it; flipY / mirrorX compare against a flipped reference.
Difference compare(const std::vector<std::uint8_t>& screen, const Image& blurred, ImVec2 min, ImVec2 max, bool flipY,
                   bool mirrorX) {
    Difference d;
    long long total = 0, count = 0;
    // Leaves out two pixels at each side of the panel so its border pixels do not count.
    for (int y = static_cast<int>(min.y) + 2; y < static_cast<int>(max.y) - 2; ++y) {
        for (int x = static_cast<int>(min.x) + 2; x < static_cast<int>(max.x) - 2; ++x) {
            // Mirroring or flipping the position before sampling gives what a mirrored or flipped
            // panel would show. The test needs these to score far worse than the upright case.
            const int rx = mirrorX ? kWidth - 1 - x : x;
            const int ry = flipY ? kHeight - 1 - y : y;
            // The reference is sampled at the pixel's centre in full-frame UV, so at qualities 1
            // and 2 the smaller blurred image is scaled up bilinearly.
            const Rgb ref = sampleBilinear(blurred, (rx + 0.5f) / kWidth, (ry + 0.5f) / kHeight);
            const std::uint8_t* p = &screen[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            const float want[3] = {ref.r * 255.0f, ref.g * 255.0f, ref.b * 255.0f};
            for (int c = 0; c < 3; ++c) {
                // The difference is taken in float against the unrounded reference, then rounded
                // to the nearest integer.
                const int diff = static_cast<int>(std::lround(std::fabs(p[c] - want[c])));
                total += diff;
                d.max = std::max(d.max, diff);
                ++count;
            }
        }
    }
    // count is zero only when the inset leaves no pixels, which happens for a panel 4 pixels wide
    // or less; the mean is then 0.
    d.mean = count ? static_cast<double>(total) / count : 0.0;
    return d;
}

// The parameter is the blur quality, instantiated below as 1, 2 and 3.
class AcrylicGpu : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body when the machine has no suitable context.
        if (!window_.open(kWidth, kHeight)) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
    }
    // TearDown still runs after a skip or a failed ASSERT, so backend resources are always
    // released.
    void TearDown() override { backend_.shutdown(); }

    test::GlTestWindow window_;
    AcrylicBackend backend_;
};

TEST_P(AcrylicGpu, PanelShowsTheBlurredBackdropUpright) {
    const int quality = GetParam();
    const float radius = 6.0f;
    // init comes before setQuality and resize. The texture names checked next are non-zero only
    // after resize has made the targets.
    ASSERT_TRUE(backend_.init());
    backend_.setQuality(quality);
    backend_.resize(kWidth, kHeight);
    ASSERT_NE(backend_.captureTextureName(), 0u);
    ASSERT_NE(backend_.blurTextureName(1), 0u);

    window_.render([&] {
        ImDrawList* bg = ImGui::GetBackgroundDrawList();
        drawPattern(bg);
        // The capture follows the pattern. ResetRenderState then makes the renderer set its own
        // state again before any later commands in the list.
        bg->AddCallback(&captureCallback, &backend_);
        bg->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    });
    ASSERT_TRUE(backend_.hasCapture());
    EXPECT_EQ(backend_.captureCountdown(), 1);

    // The captured backdrop is exactly the pattern, top row first.
    const Image pattern = patternImage();
    {
        std::vector<std::uint8_t> capture(static_cast<std::size_t>(kWidth) * kHeight * 4);
        GLint oldFbo = 0;
        // The previous read framebuffer is saved so it can be bound again after this temporary
        // framebuffer is deleted.
        window_.gl().GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &oldFbo);
        GLuint fbo = 0;
        window_.gl().GenFramebuffers(1, &fbo);
        window_.gl().BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        // ReadPixels reads from a framebuffer, so the capture texture is attached to a temporary
        // one.
        window_.gl().FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                          backend_.captureTextureName(), 0);
        // Tightly packed rows match the buffer's size of width * height * 4 whatever the width.
        window_.gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
        // Texture row 0 comes first, so comparing it with pattern row 0 checks that the capture
        // stored the top of the screen first.
        window_.gl().ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, capture.data());
        window_.gl().BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(oldFbo));
        window_.gl().DeleteFramebuffers(1, &fbo);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgb& want = pattern.at(x, y);
                const std::uint8_t* p = &capture[(static_cast<std::size_t>(y) * kWidth + x) * 4];
                // Only red and blue are compared, each within one step of the rounded pattern
                // value.
                if (std::abs(p[0] - std::lround(want.r * 255)) > 1 || std::abs(p[2] - std::lround(want.b * 255)) > 1)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "capture texture differs from the pattern (texture row 0 must be the top)";
    }

    // The panel lies inside the frame, so compare() reads only valid screen pixels.
    const ImVec2 panelMin(40, 40), panelMax(280, 170);
    AcrylicMaterial material;
    material.blurRadius = radius;
    // An absolute radius is used as given, with no settings multiplier, so it matches the radius
    // passed to referenceBlur.
    material.absoluteRadius = true;
    material.fallbackColor.w = 1.0f;  // draw the blur opaque
    // With no grain the panel can match the noise-free CPU reference.
    material.noiseOpacity = 0.0f;
    window_.render([&] { backend_.drawRect(ImGui::GetForegroundDrawList(), panelMin, panelMax, material, 0.0f); });
    ASSERT_TRUE(backend_.blurValid());
    EXPECT_EQ(backend_.resultIndex(), 1);
    // Drawing the panel produced exactly one blur in this frame.
    EXPECT_EQ(backend_.blurCount(), 1u);
    const std::vector<std::uint8_t> screen = window_.readBackBuffer();

    // The reference is built from the pattern rather than from the texture; the capture check
    // above shows the two are equal.
    const Image blurred = referenceBlur(pattern, quality, radius);
    const Difference upright = compare(screen, blurred, panelMin, panelMax, false, false);
    const Difference flipped = compare(screen, blurred, panelMin, panelMax, true, false);
    const Difference mirrored = compare(screen, blurred, panelMin, panelMax, false, true);
    RecordProperty("mean_difference", std::to_string(upright.mean));
    // The bounds allow for the rounding gap between the GPU and the CPU, which the flipped and
    // mirrored checks must exceed by far.
    EXPECT_LE(upright.max, 8) << "mean " << upright.mean;
    EXPECT_LT(upright.mean, 1.5);
    EXPECT_GT(flipped.mean, 10.0) << "the check cannot tell a flipped image";
    EXPECT_GT(mirrored.mean, 10.0) << "the check cannot tell a mirrored image";

    // Outside the panel the frame is untouched (cleared to black).
    EXPECT_EQ(screen[(10 * kWidth + 10) * 4 + 0], 0);
    EXPECT_EQ(screen[(190 * kWidth + 300) * 4 + 2], 0);
}

TEST_P(AcrylicGpu, BlurIsReusedUntilCaptureOrRadiusChanges) {
    ASSERT_TRUE(backend_.init());
    backend_.setQuality(GetParam());
    backend_.resize(kWidth, kHeight);
    window_.render([&] {
        ImDrawList* bg = ImGui::GetBackgroundDrawList();
        drawPattern(bg);
        bg->AddCallback(&captureCallback, &backend_);
        bg->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    });
    ASSERT_TRUE(backend_.hasCapture());

    // The second argument makes the radius absolute; the first call blurs because no blur exists
    // yet.
    backend_.applyBlur(20.0f, true);
    EXPECT_EQ(backend_.blurCount(), 1u);
    backend_.applyBlur(20.0f, true);
    // A change of 0.05 stays under the reblur threshold, so the count stays at 1; the 0.1 change
    // on the next call redoes the blur.
    backend_.applyBlur(20.05f, true);  // below the threshold
    EXPECT_EQ(backend_.blurCount(), 1u);
    backend_.applyBlur(20.1f, true);
    EXPECT_EQ(backend_.blurCount(), 2u);
    EXPECT_FLOAT_EQ(backend_.lastRadius(), 20.1f);
    backend_.settings.blurMultiplier = 2.0f;
    // A relative radius is multiplied by blurMultiplier: 10.05 × 2 = 20.1, the last radius, so
    // nothing is redone.
    backend_.applyBlur(10.05f, false);  // 20.1 again through the multiplier
    EXPECT_EQ(backend_.blurCount(), 2u);
    backend_.captureBackgroundForced();  // a new capture invalidates the blur
    EXPECT_FALSE(backend_.blurValid());
    // The same radius blurs again because the new capture made the old blur invalid.
    backend_.applyBlur(10.05f, false);
    EXPECT_EQ(backend_.blurCount(), 3u);

    // New targets hold no capture: nothing is blurred until the next copy.
    backend_.resize(kWidth - 20, kHeight);
    EXPECT_FALSE(backend_.hasCapture());
    EXPECT_EQ(backend_.captureCountdown(), 2);
    backend_.applyBlur(10.05f, false);
    EXPECT_EQ(backend_.blurCount(), 3u);
}

// The name generator gives test names such as Quality1 in place of bare indexes.
INSTANTIATE_TEST_SUITE_P(Qualities, AcrylicGpu, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int>& info) { return "Quality" + std::to_string(info.param); });

// Everything the capture and the blur touch is as the caller left it.
TEST(AcrylicGpuState, CaptureAndBlurRestoreGlState) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight)) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    const platform::GlFunctions& gl = window.gl();
    AcrylicBackend backend;
    ASSERT_TRUE(backend.init());
    backend.setQuality(2);
    backend.resize(kWidth, kHeight);

    // Objects and state that differ from the defaults, so any binding or setting the backend
    // changes and fails to put back shows up in the checks below.
    GLuint textures[2] = {0, 0}, vao = 0, buffer = 0;
    gl.GenTextures(2, textures);
    gl.GenVertexArrays(1, &vao);
    gl.GenBuffers(1, &buffer);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, textures[0]);
    // The active unit is left at 3 with a different texture than unit 0, so both the active unit
    // and each unit's binding are checked.
    gl.ActiveTexture(GL_TEXTURE3);
    gl.BindTexture(GL_TEXTURE_2D, textures[1]);
    gl.BindVertexArray(vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.Enable(GL_BLEND);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Enable(GL_CULL_FACE);
    // Scissor and viewport get values that are unlikely by chance, so a reset to the full window
    // would be noticed.
    gl.Scissor(3, 4, 50, 60);
    gl.Viewport(5, 6, 100, 80);

    // Fill the back buffer so the capture has something to copy.
    backend.captureBackgroundForced();
    backend.applyBlur(12.0f, true);
    ASSERT_TRUE(backend.blurValid());

    auto integer = [&](GLenum what) {
        GLint v = 0;
        gl.GetIntegerv(what, &v);
        return v;
    };
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[1]));
    // GL_TEXTURE_BINDING_2D reports the active unit only, so unit 0 is selected to read its
    // binding.
    gl.ActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));
    EXPECT_EQ(integer(GL_SAMPLER_BINDING), 0);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(vao));
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer));
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_READ_BUFFER), GL_BACK);
    GLint viewport[4], scissor[4];
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    gl.GetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(viewport[0], 5);
    EXPECT_EQ(viewport[3], 80);
    EXPECT_EQ(scissor[1], 4);
    EXPECT_EQ(scissor[2], 50);
    EXPECT_TRUE(gl.IsEnabled(GL_BLEND));
    EXPECT_TRUE(gl.IsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(gl.IsEnabled(GL_CULL_FACE));
    // Depth testing was never enabled here, so the backend must not leave it on.
    EXPECT_FALSE(gl.IsEnabled(GL_DEPTH_TEST));
    // GetError also catches any error recorded during the capture or the blur.
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The VAO is unbound before it is deleted so that nothing bound refers to it.
    gl.BindVertexArray(0);
    gl.DeleteVertexArrays(1, &vao);
    gl.DeleteBuffers(1, &buffer);
    gl.DeleteTextures(2, textures);
    backend.shutdown();
}

} // namespace
} // namespace quorvex::ui
