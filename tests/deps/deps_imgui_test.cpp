// Smoke test of the source-built GUI stack: ImGui with FreeType and 32-bit
// glyphs, its SDL3 back end, SDL3 itself and nanosvg. No display needed.
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>
#include <imgui_internal.h>

#include <SDL3/SDL.h>

#define NANOSVG_IMPLEMENTATION
#include <nanosvg.h>
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvgrast.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// ImWchar is 16 bits unless ImGui is built for 32-bit glyphs, and kGrinningFace does not fit in 16
// bits, so a wrong build fails to compile rather than failing at run time.
static_assert(sizeof(ImWchar) == 4, "ImGui must be built with IMGUI_USE_WCHAR32");

// Absolute system paths: the tests read fonts installed on the machine, and addFont turns a
// missing one into a test failure rather than a crash.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSymbola = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
constexpr ImWchar kGrinningFace = 0x1F600; // beyond the BMP

class DepsImGui : public ::testing::Test {
protected:
    // Each test gets a fresh context. A null ini and log name keep ImGui from writing files into
    // the working folder. NewFrame needs a display size and a positive time step, and no platform
    // back end supplies them in these tests.
    void SetUp() override {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(800.0f, 600.0f);
        io.DeltaTime = 1.0f / 60.0f;
    }
    // Destroying the context also frees its font atlas, so fonts added by one test never reach the
    // next.
    void TearDown() override { ImGui::DestroyContext(ctx_); }

    // Adds the font to the current context's shared atlas; a missing file is a non-fatal failure
    // and returns null, so callers assert on the result to stop the test.
    ImFont* addFont(const char* path, float size) {
        if (!std::filesystem::exists(path)) {
            ADD_FAILURE() << "font missing (scripts/deps.sh installs it): " << path;
            return nullptr;
        }
        return ImGui::GetIO().Fonts->AddFontFromFileTTF(path, size);
    }

    ImGuiContext* ctx_ = nullptr;
};

// The loader is picked when the atlas is first built.
TEST_F(DepsImGui, FreeTypeIsTheDefaultFontLoader) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_NE(addFont(kDejaVu, 18.0f), nullptr);
    ASSERT_TRUE(atlas->Build());
    EXPECT_EQ(atlas->FontLoader, ImGuiFreeType::GetFontLoader());
    ASSERT_NE(atlas->FontLoaderName, nullptr);
    EXPECT_STREQ(atlas->FontLoaderName, "FreeType");
}

// Both loaders are compiled in; each must build an atlas on the CPU.
TEST_F(DepsImGui, BuildsFontAtlasWithEachLoader) {
    struct Case {
        const char* name;
        const ImFontLoader* loader;
    };
    // Each case builds its own local atlas, so choosing a loader for one case leaves the context's
    // atlas and the other case alone.
    const Case cases[] = {
        {"FreeType", ImGuiFreeType::GetFontLoader()},
        {"stb_truetype", ImFontAtlasGetFontLoaderForStbTruetype()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImFontAtlas atlas;
        // The loader is set before any font is added, so this atlas uses it to read the font.
        atlas.SetFontLoader(c.loader);
        ASSERT_NE(atlas.AddFontFromFileTTF(kDejaVu, 18.0f), nullptr);
        ASSERT_TRUE(atlas.Build());
        unsigned char* pixels = nullptr;
        int width = 0, height = 0, bpp = 0;
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height, &bpp);
        ASSERT_NE(pixels, nullptr);
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        EXPECT_EQ(bpp, 4);
        size_t inked = 0;
        // Starting at index 3 and stepping by 4 visits only the alpha byte of each RGBA pixel.
        for (size_t i = 3; i < size_t(width) * size_t(height) * 4; i += 4)
            inked += pixels[i] != 0;
        // Over 1000 pixels with any coverage shows that glyph shapes were actually drawn.
        EXPECT_GT(inked, 1000u) << "glyphs were not rasterised";
    }
}

TEST_F(DepsImGui, RasterisesGlyphBeyondBmpWithFreeType) {
    ImFont* font = addFont(kSymbola, 24.0f);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(ImGui::GetIO().Fonts->Build());
    EXPECT_TRUE(font->IsGlyphInFont(kGrinningFace));
    // GetFontBaked bakes the font at 24 pixels, and FindGlyphNoFallback returns null instead of
    // the fallback glyph, so a missing emoji cannot pass unseen.
    ImFontGlyph* glyph = font->GetFontBaked(24.0f)->FindGlyphNoFallback(kGrinningFace);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->Codepoint, unsigned(kGrinningFace));
    EXPECT_TRUE(glyph->Visible);
    EXPECT_GT(glyph->X1 - glyph->X0, 0.0f);
}

TEST_F(DepsImGui, RendersOneFrameWithFixedDisplaySize) {
    ASSERT_NE(addFont(kDejaVu, 18.0f), nullptr);
    ASSERT_TRUE(ImGui::GetIO().Fonts->Build());

    // The atlas was built just above; NewFrame is called only after that, and Begin and End are
    // paired before Render.
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(300, 200));
    ImGui::Begin("Corvalune");
    ImGui::TextUnformatted("Balance: 1.00000000 QRVX");
    ImGui::Button("Send");
    ImGui::End();
    ImGui::Render();

    ImDrawData* data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->Valid);
    EXPECT_GE(data->CmdListsCount, 1);
    EXPECT_GT(data->TotalVtxCount, 0);
    // The draw data's display size is the io.DisplaySize set in SetUp, since no back end changes
    // it here.
    EXPECT_EQ(data->DisplaySize.x, 800.0f);
    EXPECT_EQ(data->DisplaySize.y, 600.0f);
}

TEST(DepsSdl3, LinkedVersionMatchesHeaders) {
    // SDL_GetVersion reports the library actually linked, while SDL_VERSION comes from the
    // headers; the two must agree.
    EXPECT_EQ(SDL_GetVersion(), SDL_VERSION);
    EXPECT_EQ(SDL_MAJOR_VERSION, 3);
    EXPECT_GE(SDL_MINOR_VERSION, 2);
}

TEST(DepsSdl3, HasTheVideoDriversWeNeed) {
    std::vector<std::string> drivers;
    // Lists the drivers compiled into SDL; no SDL_Init is needed for this.
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
        drivers.emplace_back(SDL_GetVideoDriver(i));
    for (const char* wanted : {"x11", "offscreen", "dummy"})
        EXPECT_NE(std::find(drivers.begin(), drivers.end(), wanted), drivers.end()) << wanted;
}

// The SDL3 platform back end drives a frame on SDL's dummy video driver.
TEST(DepsSdl3, ImGuiBackendRunsOnDummyVideo) {
    // The hint must be set before SDL_Init, which picks the video driver, so the test runs without
    // a display.
    ASSERT_TRUE(SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy"));
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("test", 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();

    // A plain TEST has no fixture, so it makes and destroys its own context.
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ASSERT_TRUE(ImGui_ImplSDL3_InitForOther(window));
    ImGui::GetIO().Fonts->Build();
    // The SDL3 back end copies the window size into io.DisplaySize here, which is why 640 by 480
    // is expected after Render.
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    ImGui::TextUnformatted("frame");
    ImGui::Render();
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 640.0f);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 480.0f);
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    // The back end is shut down before its context is destroyed, and the window and SDL are
    // released only after both.
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext(ctx);

    // The OpenGL3 renderer needs a GL context; here it only has to link.
    EXPECT_NE(reinterpret_cast<void*>(&ImGui_ImplOpenGL3_Init), nullptr);

    SDL_DestroyWindow(window);
    SDL_Quit();
}

TEST(DepsNanoSvg, ParsesAndRasterises) {
    std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
        R"(<rect x="0" y="0" width="8" height="8" fill="#ff0000"/></svg>)";
    // nsvgParse takes a writable char buffer, hence the text is kept in a non-const std::string.
    NSVGimage* image = nsvgParse(svg.data(), "px", 96.0f);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 8.0f);
    NSVGrasterizer* rast = nsvgCreateRasterizer();
    ASSERT_NE(rast, nullptr);
    std::vector<unsigned char> rgba(8 * 8 * 4, 0);
    // Scale 1 into an 8 by 8 buffer with a stride of 8 * 4 = 32 bytes per row.
    nsvgRasterize(rast, image, 0, 0, 1.0f, rgba.data(), 8, 8, 8 * 4);
    // (4 * 8 + 4) * 4 = 144 is the first byte of the pixel at row 4, column 4, inside the red
    // rectangle: red 255, green 0, alpha 255.
    EXPECT_EQ(rgba[(4 * 8 + 4) * 4 + 0], 255);
    EXPECT_EQ(rgba[(4 * 8 + 4) * 4 + 1], 0);
    EXPECT_EQ(rgba[(4 * 8 + 4) * 4 + 3], 255);
    nsvgDeleteRasterizer(rast);
    nsvgDelete(image);
}

} // namespace
