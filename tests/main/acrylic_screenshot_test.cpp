// Renders a colourful backdrop with glass surfaces over it through the
// ImGuiAcrylic facade, as the program does, and saves the frame as
// acrylic_screenshot.png in the test's HOME (or QUORVEX_ACRYLIC_SHOT when
// set) for a person to look at. Checks only that the glass changed what is
// under it and nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "gl_test_window.h"
#include "main/acrylic.h"

namespace quorvex::ui {
namespace {

// Frame size; noiseTexture serves only this size, and meanDifference indexes rows of this width.
constexpr int kWidth = 960;
constexpr int kHeight = 600;

// A single texture made on first use and deleted by the test at the end; it must be reset to 0
// afterward, or a later call would return a deleted name.
GLuint g_noiseTexture = 0;

// The grain: white with alpha 16..240 from a fixed LCG, one texel per pixel.
ImTextureID noiseTexture(int width, int height) {
    // Any other size gets ImTextureID_Invalid, because the texture holds one texel per pixel of
    // this frame only.
    if (width != kWidth || height != kHeight) return ImTextureID_Invalid;
    // After the first call the cached texture is returned without uploading again.
    if (g_noiseTexture) return static_cast<ImTextureID>(g_noiseTexture);
    const platform::GlFunctions* gl = platform::glFunctions();
    if (!gl) return ImTextureID_Invalid;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    std::uint32_t s = 0xdeadbeefu;
    // One LCG step per texel. The top byte mod 225 gives 0..224, and adding 16 gives 16..240. The
    // fixed seed makes the grain the same on every run.
    for (std::size_t i = 0; i < px.size(); i += 4) {
        s = s * 1664525u + 1013904223u;
        px[i] = px[i + 1] = px[i + 2] = 255;
        px[i + 3] = static_cast<std::uint8_t>(16 + ((s >> 24) % 225));
    }
    // The caller's 2D binding is saved and restored, so making the texture does not disturb state
    // that ImGui's renderer set.
    GLint previous = 0;
    gl->GetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    gl->GenTextures(1, &g_noiseTexture);
    gl->BindTexture(GL_TEXTURE_2D, g_noiseTexture);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl->BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return static_cast<ImTextureID>(g_noiseTexture);
}

// Strong gradients, circles, lines and text give hard edges under the glass, so blurring them
// changes the pixels by a large amount.
void drawBackdrop(ImDrawList* bg) {
    bg->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(38, 12, 70, 255),
                                IM_COL32(10, 70, 110, 255), IM_COL32(200, 90, 30, 255), IM_COL32(120, 20, 60, 255));
    const struct {
        float x, y, r;
        ImU32 c;
    } blobs[] = {
        {250, 180, 120, IM_COL32(255, 170, 40, 255)}, {640, 260, 150, IM_COL32(40, 220, 200, 255)},
        {480, 470, 90, IM_COL32(250, 60, 120, 255)},  {820, 120, 70, IM_COL32(250, 240, 120, 255)},
        {120, 500, 60, IM_COL32(90, 120, 255, 255)},
    };
    for (const auto& b : blobs) bg->AddCircleFilled(ImVec2(b.x, b.y), b.r, b.c, 64);
    for (int i = 0; i < 14; ++i) {
        // The lines start 200 pixels left of the frame, 90 apart, and each rises 400 to the right,
        // so the 14 of them cross the whole width.
        const float x = -200.0f + i * 90.0f;
        bg->AddLine(ImVec2(x, kHeight), ImVec2(x + 400.0f, 0), IM_COL32(255, 255, 255, 70), 6.0f);
    }
    bg->AddText(ImGui::GetFont(), 72.0f, ImVec2(300, 40), IM_COL32(255, 255, 255, 255), "QUORVEX");
    bg->AddText(ImGui::GetFont(), 26.0f, ImVec2(230, 330), IM_COL32(10, 10, 10, 255),
                "sharp text behind the glass 0123456789");
}

AcrylicMaterial panelMaterial() {
    AcrylicMaterial m;
    m.tint = ImVec4(0.08f, 0.08f, 0.12f, 1.0f);
    m.fallbackColor = ImVec4(0.10f, 0.10f, 0.14f, 0.85f);  // blurred image at alpha 229
    m.blurRadius = 24.0f;
    m.noiseOpacity = 0.04f;
    return m;
}

// The capture callback comes right after the backdrop, so the glass blurs only the backdrop. With
// glass false the frame is the plain backdrop that the test compares against.
void ui(bool glass) {
    ImGuiAcrylic::BeginFrame(static_cast<int>(ImGui::GetIO().DisplaySize.x),
                             static_cast<int>(ImGui::GetIO().DisplaySize.y));
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    drawBackdrop(bg);
    bg->AddCallback(ImGuiAcrylic::GetCaptureCallback(), nullptr);
    bg->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    if (!glass) return;

    const AcrylicMaterial material = panelMaterial();
    ImGuiAcrylic::DrawAcrylicBar(150.0f, material);

    ImGui::SetNextWindowPos(ImVec2(200, 110));
    ImGui::SetNextWindowSize(ImVec2(560, 380));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 14.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24, 20));
    if (ImGuiAcrylic::BeginAcrylicWindow("Glass", nullptr,
                                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings,
                                         material)) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const ImVec2 p = ImGui::GetCursorScreenPos();
        list->AddText(ImGui::GetFont(), 34.0f, p, IM_COL32(255, 255, 255, 255), "12.5000 QVX");
        list->AddText(ImGui::GetFont(), 18.0f, ImVec2(p.x, p.y + 48), IM_COL32(200, 200, 210, 255),
                      "Frosted glass over the backdrop");
        ImGui::Dummy(ImVec2(10, 80));
        ImGui::TextUnformatted("Shielded  10.0000");
        ImGui::TextUnformatted("Transparent  2.5000");
    }
    // EndAcrylicWindow and the pops run whether or not BeginAcrylicWindow returned true.
    ImGuiAcrylic::EndAcrylicWindow();
    ImGui::PopStyleVar(2);

    // A second surface with a smaller radius and the default material.
    ImGuiAcrylic::DrawAcrylicRect(ImGui::GetForegroundDrawList(), ImVec2(790, 300), ImVec2(930, 560), material, 10.0f);
    ImGui::GetForegroundDrawList()->AddRect(ImVec2(790, 300), ImVec2(930, 560), IM_COL32(255, 255, 255, 60), 10.0f);
}

// Mean absolute difference per RGB channel over [x0, x1) by [y0, y1); both buffers are RGBA rows
// kWidth wide.
double meanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x0, int y0, int x1,
                      int y1) {
    long long total = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4 + c;
                total += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
                ++n;
            }
    return n ? static_cast<double>(total) / n : 0.0;
}

TEST(AcrylicScreenshot, GlassPanelsOverBackdrop) {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "acrylic screenshot"))
        GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    // Resetting the facade before and after keeps its global state from leaking between tests.
    ImGuiAcrylic::detail::ResetState();
    ASSERT_TRUE(ImGuiAcrylic::Init());
    ImGuiAcrylic::SetNoiseTextureProvider(&noiseTexture);
    ImGuiAcrylic::SetQuality(2);
    // This scales the material's grain; noiseAlpha caps the resulting alpha at 255.
    ImGuiAcrylic::SetNoiseOpacity(1.5f);

    window.render([] { ui(false); });
    // The back buffer is read before present, since its contents after a swap are undefined.
    const std::vector<std::uint8_t> plain = window.readBackBuffer();
    window.present();
    // Four glass frames are rendered and the first three presented; the last is read back before
    // any present, like the plain frame.
    for (int i = 0; i < 4; ++i) {
        window.render([] { ui(true); });
        if (i < 3) window.present();
    }
    const std::vector<std::uint8_t> frame = window.readBackBuffer();

    const char* custom = std::getenv("QUORVEX_ACRYLIC_SHOT");
    const char* home = std::getenv("HOME");
    // A non-empty QUORVEX_ACRYLIC_SHOT wins; otherwise the file goes in HOME, or in the current
    // directory when HOME is unset.
    const std::filesystem::path out = custom && *custom ? std::filesystem::path(custom)
                                                        : std::filesystem::path(home ? home : ".") / "acrylic_screenshot.png";
    ASSERT_NE(stbi_write_png(out.c_str(), kWidth, kHeight, 4, frame.data(), kWidth * 4), 0);
    std::cout << "[ screenshot ] " << out.string() << "\n";
    RecordProperty("screenshot", out.string());

    // Under the glass the picture changed; beside it, it did not.
    EXPECT_GT(meanDifference(plain, frame, 260, 250, 700, 470), 10.0);
    // This strip lies above the window's top at y = 110 and starts at x = 170.
    EXPECT_LT(meanDifference(plain, frame, 170, 10, 950, 100), 0.5);

    // The facade is shut down and the grain texture deleted while the context is still open; the
    // name is then reset so a later run makes a new texture.
    ImGuiAcrylic::Shutdown();
    if (g_noiseTexture) window.gl().DeleteTextures(1, &g_noiseTexture);
    g_noiseTexture = 0;
    ImGuiAcrylic::detail::ResetState();
}

} // namespace
} // namespace quorvex::ui
