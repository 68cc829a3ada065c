// Textures, the noise cache and the screenshot on a real OpenGL 3.3 context
// (Mesa's llvmpipe under Xvfb; a private Xvfb is started when no display is
// set).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "gl_test_window.h"
#include "main/screenshot.h"
#include "main/textures.h"
#include "shell_test_support.h"
#include "test_support.h"

namespace quorvex::ui {
namespace {

using Bytes = std::vector<unsigned char>;

// Encodes w by h RGBA pixels, rows w * 4 bytes apart, into an in-memory PNG so the loader can be
// tested without touching disk.
Bytes encodePng(int w, int h, const Bytes& rgba) {
    Bytes out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<Bytes*>(ctx);
            // Appends each chunk the encoder hands over to the output vector passed in as the
            // context pointer.
            o->insert(o->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

// Gives each test a kW by kH window with an OpenGL 3.3 core context, and skips the test rather
// than failing when no X display or context is available.
class ShellGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::XDisplay::instance().name().empty()) GTEST_SKIP() << "no X display and no Xvfb";
        if (!window_.open(kW, kH, "shell test")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window_.error();
        // glIsTexture is looked up at run time so tests can ask the driver whether a texture name
        // still exists after it has been released.
        isTexture_ = reinterpret_cast<GLboolean (*)(GLuint)>(SDL_GL_GetProcAddress("glIsTexture"));
        ASSERT_NE(isTexture_, nullptr);
    }
    // Drops the cached noise texture so a texture built in one test cannot be reused in the next
    // test's context.
    void TearDown() override { ReleaseNoiseTexture(); }

    bool isTexture(ImTextureID id) const { return isTexture_(static_cast<GLuint>(id)) == GL_TRUE; }

    // Draws one frame with `ui`, reads it back top-down.
    Bytes frame(const std::function<void()>& ui) {
        window_.render(ui);
        return window_.readBackBuffer();
    }
    // Indexes a top-down RGBA read-back that is kW pixels wide, for example (20, 20) is at byte
    // (20 * 160 + 20) * 4 = 12880.
    static const unsigned char* pixel(const Bytes& img, int x, int y) {
        return img.data() + (static_cast<std::size_t>(y) * kW + x) * 4;
    }

    static constexpr int kW = 160;
    static constexpr int kH = 120;
    test::GlTestWindow window_;
    GLboolean (*isTexture_)(GLuint) = nullptr;
};

TEST_F(ShellGl, RawTexturesAreMadeAndReleased) {
    const Bytes px(2 * 2 * 4, 255);
    ImTextureID tex = ImTextureID_Invalid;
    // A zero width and a null pixel pointer must both be refused before any texture is created.
    EXPECT_FALSE(CreateRawTexture(px.data(), 0, 2, &tex));
    EXPECT_FALSE(CreateRawTexture(nullptr, 2, 2, &tex));
    ASSERT_TRUE(CreateRawTexture(px.data(), 2, 2, &tex));
    EXPECT_TRUE(isTexture(tex));
    ReleaseTexture(tex);
    EXPECT_FALSE(isTexture(tex));
    ReleaseTexture(ImTextureID_Invalid);  // ignored
}

TEST_F(ShellGl, LoadFromMemoryDrawsTheImage) {
    // Fills a 4x4 image with opaque pure blue, so any sampled pixel has red 0 and blue 255.
    Bytes rgba(4 * 4 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 0;
        rgba[i + 1] = 0;
        rgba[i + 2] = 255;
        rgba[i + 3] = 255;
    }
    const Bytes png = encodePng(4, 4, rgba);
    ImTextureID tex = ImTextureID_Invalid;
    int w = 0, h = 0;
    ASSERT_TRUE(LoadTextureFromMemory(png.data(), png.size(), &tex, &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    // The 4x4 texture is stretched over 40x40 pixels, so (20, 20) lies well inside it and away
    // from filtered edges.
    const Bytes img = frame([&] { ImGui::GetBackgroundDrawList()->AddImage(tex, ImVec2(0, 0), ImVec2(40, 40)); });
    const unsigned char* p = pixel(img, 20, 20);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 255);
    ReleaseTexture(tex);

    const Bytes junk = {1, 2, 3, 4, 5};
    EXPECT_FALSE(LoadTextureFromMemory(junk.data(), junk.size(), &tex, &w, &h));
    EXPECT_FALSE(LoadTextureFromMemory(nullptr, 0, &tex, &w, &h));
}

TEST_F(ShellGl, SvgIsRecolouredAndKeepsItsAspect) {
    const char* svg =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 200 100' width='200' height='100'>"
        "<rect x='0' y='0' width='200' height='100' fill='#ffffff'/></svg>";
    ImTextureID tex = ImTextureID_Invalid;
    int w = 0, h = 0;
    // The 200x100 viewBox rendered at 96 keeps its 2:1 aspect, giving 96x48, and its white fill
    // should come out as the second colour, green.
    ASSERT_TRUE(LoadTextureFromSvg(svg, 96, IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 255), &tex, &w, &h));
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 48);
    const Bytes img = frame([&] { ImGui::GetBackgroundDrawList()->AddImage(tex, ImVec2(0, 0), ImVec2(96, 48)); });
    const unsigned char* p = pixel(img, 48, 24);
    EXPECT_EQ(p[0], 0);    // white became the light colour
    EXPECT_EQ(p[1], 255);
    ReleaseTexture(tex);

    // A zero size, text that is not SVG, and a null string must all fail.
    EXPECT_FALSE(LoadTextureFromSvg(svg, 0, 0, 0, &tex, &w, &h));
    EXPECT_FALSE(LoadTextureFromSvg("not svg at all", 64, 0, 0, &tex, &w, &h));
    EXPECT_FALSE(LoadTextureFromSvg(nullptr, 64, 0, 0, &tex, &w, &h));
}

TEST_F(ShellGl, NoiseTextureIsCachedPerSize) {
    int w = -1, h = -1;
    const ImTextureID a = GetNoiseTexture(300, 200, &w, &h);
    ASSERT_NE(a, ImTextureID_Invalid);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(GetNoiseTexture(300, 200, &w, &h), a);  // built once

    const ImTextureID b = GetNoiseTexture(320, 240, &w, &h);
    ASSERT_NE(b, ImTextureID_Invalid);
    EXPECT_EQ(w, 320);
    EXPECT_TRUE(isTexture(b));
    // The driver may hand the freed name straight back, so the old texture can only be checked
    // when the two ids differ.
    if (a != b) {
        EXPECT_FALSE(isTexture(a));  // the old size was released first
    }

    // A zero size returns no texture and also releases the cached one.
    EXPECT_EQ(GetNoiseTexture(0, 0, &w, &h), ImTextureID_Invalid);
    EXPECT_FALSE(isTexture(b));
}

TEST_F(ShellGl, NoiseOverlayFollowsTheColourAlpha) {
    int transparentCmds = -1, visibleCmds = -1;
    frame([&] {
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        // Counts vertices added to the draw list, so a fully transparent overlay is expected to
        // add nothing.
        const int before = dl->VtxBuffer.Size;
        DrawNoiseOverlay(dl, ImVec2(0, 0), ImVec2(50, 50), IM_COL32(255, 255, 255, 0));
        transparentCmds = dl->VtxBuffer.Size - before;
        DrawNoiseOverlay(dl, ImVec2(0, 0), ImVec2(50, 50), IM_COL32(255, 255, 255, 255));
        visibleCmds = dl->VtxBuffer.Size - before;
    });
    EXPECT_EQ(transparentCmds, 0);
    EXPECT_GT(visibleCmds, 0);
}

TEST_F(ShellGl, ScreenshotIsTopDownAndOpaque) {
    window_.render([] {
        // Draws an opaque red square at the top left and a half-transparent blue square at the
        // bottom right, so the saved file shows both orientation and alpha handling.
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), IM_COL32(255, 0, 0, 255));
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(kW - 10, kH - 10), ImVec2(kW, kH),
                                                      IM_COL32(0, 0, 255, 128));
    });
    test::TempDir dir;
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(shell::captureBackBufferPng(window_.gl(), kW, kH, path));
    int w = 0, h = 0, comp = 0;
    unsigned char* img = stbi_load(path.c_str(), &w, &h, &comp, 4);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    auto at = [&](int x, int y) { return img + (static_cast<std::size_t>(y) * w + x) * 4; };
    EXPECT_EQ(at(2, 2)[0], 255);  // red stays at the top left
    EXPECT_EQ(at(2, 2)[3], 255);
    // Blue at alpha 128 over the black clear gives about 128, and the tolerance of 2 allows for
    // blending round-off.
    EXPECT_NEAR(at(kW - 2, kH - 2)[2], 128, 2);  // half blue over black at the bottom right
    EXPECT_EQ(at(kW - 2, kH - 2)[3], 255);  // every pixel opaque
    // The centre is left undrawn, so its red channel must stay 0.
    EXPECT_EQ(at(kW / 2, kH / 2)[0], 0);
    stbi_image_free(img);
}

}  // namespace
}  // namespace quorvex::ui
