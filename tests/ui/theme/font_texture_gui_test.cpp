// The font atlas on a real OpenGL renderer: a rebuild must hand the renderer
// a fresh texture and have the old one destroyed, not leave it behind.
// Needs a display (the test suite runs under Xvfb).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>

#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"

namespace quorvex::ui {
namespace {

// Opens a hidden 640x480 window with an OpenGL 3.3 core context and both ImGui back ends. Each
// flag or pointer below is set as soon as its resource exists, so the destructor unwinds exactly
// as far as open() got.
class GlWindow {
public:
    // Returns false on the first failing step, with error() holding SDL's message or the back end
    // failure text. A false return leaves the object safe to destroy.
    bool open() {
        if (!SDL_Init(SDL_INIT_VIDEO)) return fail();
        sdl_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow("font texture test", 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) return fail();
        gl_ = SDL_GL_CreateContext(window_);
        if (!gl_ || !SDL_GL_MakeCurrent(window_, gl_)) return fail();

        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // With no ini or log file names, ImGui neither reads nor writes settings files while the
        // test runs.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        imgui_ = true;
        if (!ImGui_ImplSDL3_InitForOpenGL(window_, gl_) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
            error_ = "ImGui back ends failed";
            return false;
        }
        backends_ = true;
        return true;
    }

    // Tears down in reverse order of open(): back ends before the ImGui context, the ImGui context
    // before the GL context and window, and SDL last.
    ~GlWindow() {
        if (backends_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL3_Shutdown();
        }
        if (imgui_) ImGui::DestroyContext();
        if (gl_) SDL_GL_DestroyContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
        if (sdl_) SDL_Quit();
    }

    // Runs one whole frame: drains SDL events, builds the UI from the callback, renders, then
    // swaps. The OpenGL back end acts on ImGui's texture list inside RenderDrawData, so texture
    // creation and destruction only happen when frames run.
    void frame(const std::function<void()>& ui) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) ImGui_ImplSDL3_ProcessEvent(&e);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL3_NewFrame();
        ImGui::NewFrame();
        ui();
        ImGui::Render();
        glViewport(0, 0, 640, 480);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window_);
    }

    const std::string& error() const { return error_; }

private:
    bool fail() {
        error_ = SDL_GetError();
        return false;
    }

    bool sdl_ = false;
    bool imgui_ = false;
    bool backends_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::string error_;
};

// The OpenGL back end keeps a GL texture name in ImTextureID, so casting through intptr_t recovers
// a value that glIsTexture can check.
GLuint glName(ImTextureID id) { return static_cast<GLuint>(static_cast<intptr_t>(id)); }

// GL names of the textures ImGui currently knows.
std::set<GLuint> liveTextures() {
    std::set<GLuint> names;
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
        // Textures in any other status, such as waiting to be created or destroyed, are left out,
        // so the set holds only settled textures.
        if (tex->Status == ImTextureStatus_OK) names.insert(glName(tex->GetTexID()));
    }
    return names;
}

// Loads the built-in schema into the shared UISchema and builds fonts capped at the GL's largest
// texture size. It draws every type style and one pickaxe glyph, then reloads twice, with colour
// emoji off and then on. After each reload it checks that only the new atlas texture exists and
// that every draw command uses it.
TEST(FontTextureGui, ReloadLeavesNoStaleFontTexture) {
    GlWindow w;
    if (!w.open()) GTEST_SKIP() << "no OpenGL display: " << w.error();
    ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "test"));

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    ASSERT_GT(maxTexture, 0);

    Typography typo;
    typo.setMaxTextureSize(maxTexture);
    ASSERT_TRUE(typo.load(ImGui::GetIO(), 1.0f));

    auto ui = [&] {
        ImGui::Begin("text");
        for (int i = 0; i < kTypeStyleCount; ++i)
            typo.text(static_cast<TypeStyle>(i), "Quorvex \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x9A\x80 0123");
        ImGui::PushFont(typo.pickaxeFont(24.0f), 24.0f);
        ImGui::TextUnformatted("\xEE\x80\x81");  // U+E001
        ImGui::PopFont();
        ImGui::End();
    };
    // Several frames let the requests queued by the first frame reach the back end before the
    // texture set is taken.
    for (int i = 0; i < 3; ++i) w.frame(ui);

    const std::set<GLuint> before = liveTextures();
    ASSERT_FALSE(before.empty());
    for (GLuint name : before) EXPECT_EQ(glIsTexture(name), GL_TRUE) << name;

    // Collects every atlas name seen so far. Each must be gone from the GL after a reload unless
    // the GL has handed the same name to the current atlas.
    std::vector<GLuint> stale(before.begin(), before.end());
    for (bool colour : {false, true}) {
        typo.colorEmoji = colour;
        ASSERT_TRUE(typo.reload(ImGui::GetIO(), 1.0f));
        for (int i = 0; i < 3; ++i) w.frame(ui);

        const GLuint current = glName(ImGui::GetIO().Fonts->TexRef.GetTexID());
        EXPECT_EQ(glIsTexture(current), GL_TRUE);
        // Only the new atlas texture is left, and every draw uses it.
        EXPECT_EQ(liveTextures(), std::set<GLuint>{current});
        for (ImTextureData* tex : ImGui::GetPlatformIO().Textures)
            EXPECT_EQ(tex->Status, ImTextureStatus_OK) << "texture " << tex->UniqueID << " left pending";
        const ImDrawData* dd = ImGui::GetDrawData();
        for (const ImDrawList* list : dd->CmdLists)
            for (const ImDrawCmd& cmd : list->CmdBuffer) EXPECT_EQ(glName(cmd.GetTexID()), current);
        // The old textures are gone from the GL (a name may be reused only by
        // the current texture).
        for (GLuint old : stale) {
            if (old != current) {
                EXPECT_EQ(glIsTexture(old), GL_FALSE) << "stale texture " << old;
            }
        }
        const ImTextureData* tex = ImGui::GetIO().Fonts->TexData;
        // The atlas must stay within the limit given to setMaxTextureSize, or the GL could not
        // hold it in one texture.
        EXPECT_LE(tex->Width, maxTexture);
        EXPECT_LE(tex->Height, maxTexture);
        // This atlas counts as stale for the next pass, which reloads again.
        stale.push_back(current);
    }
}

}  // namespace
}  // namespace quorvex::ui
