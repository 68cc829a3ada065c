#pragma once
// A hidden SDL3 window with an OpenGL 3.3 core context and ImGui on its SDL3
// and OpenGL3 back ends: enough to render real frames and read them back.
// Under Xvfb, Mesa's llvmpipe provides the context.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>

// A benchmark shares this window but has no test to fail: it defines
// QUORVEX_NO_GTEST and gets the reports on standard error instead.
#ifndef QUORVEX_NO_GTEST
#include <gtest/gtest.h>
#endif

#include "platform/gl_loader.h"
#include "ui/widgets/toolkit_errors.h"

namespace quorvex::test {

class GlTestWindow {
public:
    GlTestWindow() = default;
    GlTestWindow(const GlTestWindow&) = delete;
    GlTestWindow& operator=(const GlTestWindow&) = delete;

    // False (with error()) when no display or no 3.3 core context is to be had.
    bool open(int width, int height, const char* title = "acrylic test") {
        width_ = width;
        height_ = height;
        if (!SDL_Init(SDL_INIT_VIDEO)) return fail("SDL_Init: ");
        sdl_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow(title, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) return fail("SDL_CreateWindow: ");
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return fail("SDL_GL_CreateContext: ");
        if (!SDL_GL_MakeCurrent(window_, context_)) return fail("SDL_GL_MakeCurrent: ");
        SDL_GL_SetSwapInterval(0);
        gl_ = platform::glFunctions();
        if (!gl_) {
            error_ = "GL entry points missing";
            return false;
        }
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window_, &w, &h);
        if (w != width || h != height) {
            error_ = "framebuffer is " + std::to_string(w) + "x" + std::to_string(h);
            return false;
        }

        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        imgui_ = true;
        // A misuse ImGui reports fails the test, as in the headless harness.
        ui::routeToolkitErrors(ImGui::GetCurrentContext(), [](const char* window, const char* message) {
#ifndef QUORVEX_NO_GTEST
            ADD_FAILURE() << "ImGui reports a misuse: In window '" << window << "': " << message;
#else
            std::fprintf(stderr, "ImGui reports a misuse: In window '%s': %s\n", window, message);
#endif
        });
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        if (!ImGui_ImplSDL3_InitForOpenGL(window_, context_)) {
            error_ = "ImGui SDL3 back end failed";
            return false;
        }
        sdlBackend_ = true;
        if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
            error_ = "ImGui OpenGL3 back end failed";
            return false;
        }
        glBackend_ = true;
        return true;
    }

    ~GlTestWindow() {
        if (glBackend_) ImGui_ImplOpenGL3_Shutdown();
        if (sdlBackend_) ImGui_ImplSDL3_Shutdown();
        if (imgui_) {
            ui::routeToolkitErrors(ImGui::GetCurrentContext(), {});
            ImGui::DestroyContext();
        }
        if (context_) SDL_GL_DestroyContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (sdl_) SDL_Quit();
    }

    // One ImGui frame drawn into the back buffer (not presented).
    void render(const std::function<void()>& ui) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) ImGui_ImplSDL3_ProcessEvent(&e);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL3_NewFrame();
        ImGui::NewFrame();
        if (ui) ui();
        ImGui::Render();
        gl_->Viewport(0, 0, width_, height_);
        gl_->ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl_->Clear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }

    void present() { SDL_GL_SwapWindow(window_); }

    // The back buffer as RGBA rows from the top of the window down.
    std::vector<std::uint8_t> readBackBuffer() const {
        std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width_) * height_ * 4);
        gl_->PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl_->ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        std::vector<std::uint8_t> topDown(bottomUp.size());
        const std::size_t row = static_cast<std::size_t>(width_) * 4;
        for (int y = 0; y < height_; ++y)
            std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((height_ - 1 - y) * row), row,
                        topDown.begin() + static_cast<std::ptrdiff_t>(y * row));
        return topDown;
    }

    const platform::GlFunctions& gl() const { return *gl_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& error() const { return error_; }

private:
    bool fail(const char* what) {
        error_ = std::string(what) + SDL_GetError();
        return false;
    }

    int width_ = 0;
    int height_ = 0;
    bool sdl_ = false;
    bool imgui_ = false;
    bool sdlBackend_ = false;
    bool glBackend_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    const platform::GlFunctions* gl_ = nullptr;
    std::string error_;
};

} // namespace quorvex::test
