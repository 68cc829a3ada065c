/*
 * Owns the window's OpenGL context for the whole run. setWindowAttributes asks SDL for a 3.3 core,
 * double-buffered context with no depth or stencil buffer before the window exists, and init
 * creates and binds that context and fetches the GL function table. Each frame then runs
 * ensureSize, bindRenderTarget, clear and present against the cached pixel size. A window with no
 * pixels sets width and height to zero, which turns the drawing calls into no-ops. cleanup puts
 * every field back to its unset value.
 */
#include "main/gl_context.h"

#include <cstdio>

#include "platform/gl_loader.h"
#include "util/logger.h"

namespace quorvex::shell {

void GlContext::setWindowAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

bool GlContext::init(SDL_Window* sdlWindow) {
    if (!sdlWindow) {
        QLOG("GL: No window to create a context for\n");
        return false;
    }
    window = sdlWindow;
    context = SDL_GL_CreateContext(window);
    if (!context) {
        QLOG("GL: SDL_GL_CreateContext failed: %s\n", SDL_GetError());
        cleanup();
        return false;
    }
    if (!SDL_GL_MakeCurrent(window, context)) {
        QLOG("GL: SDL_GL_MakeCurrent failed: %s\n", SDL_GetError());
        cleanup();
        return false;
    }
    // Comes after MakeCurrent so the function table is fetched with this context current; any
    // failure from here on goes through cleanup, which destroys the context again.
    gl = platform::glFunctions();
    if (!gl) {
        QLOG("GL: OpenGL 3.3 entry points missing\n");
        cleanup();
        return false;
    }
    int major = 0, minor = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    const auto* renderer = reinterpret_cast<const char*>(gl->GetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(gl->GetString(GL_VERSION));
    QLOG("GL: Context created (OpenGL %d.%d core, %s, %s)\n", major, minor, renderer ? renderer : "?",
         version ? version : "?");
    alphaCompositing = false;
    // Pixel size, not logical window size: on a 2x display an 800x600 window caches 1600x1200.
    SDL_GetWindowSizeInPixels(window, &width, &height);
    return true;
}

void GlContext::resize(int, int) {
    if (!window || !context) return;
    SDL_GetWindowSizeInPixels(window, &width, &height);
}

void GlContext::ensureSize() {
    if (!window || !context) return;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    // A change from 1600x1200 to 1920x1080 re-reads the size through resize; a minimized window
    // reporting 0x0 zeroes the cache instead, so bindRenderTarget and clear skip until pixels
    // return.
    if (w > 0 && h > 0 && (w != width || h != height)) resize(w, h);
    else if (w <= 0 || h <= 0) width = height = 0;
}

void GlContext::bindRenderTarget() {
    if (!gl || width <= 0 || height <= 0) return;
    gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->Viewport(0, 0, width, height);
}

void GlContext::clear(float r, float g, float b, float a) {
    if (!gl || width <= 0 || height <= 0) return;
    gl->ClearColor(r, g, b, a);
    gl->Clear(GL_COLOR_BUFFER_BIT);
}

void GlContext::present(bool vsync) {
    if (!window || !context) return;
    const int interval = vsync ? 1 : 0;
    // swapInterval starts at -1, so the first present always sends an interval to SDL, and later
    // frames call SDL only when vsync is toggled.
    if (interval != swapInterval) {
        // Not every driver can sync; the frame loop's own pacing still holds.
        SDL_GL_SetSwapInterval(interval);
        swapInterval = interval;
    }
    SDL_GL_SwapWindow(window);
}

void GlContext::cleanup() {
    if (context) {
        // The context is released from the window before it is destroyed.
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DestroyContext(context);
        context = nullptr;
    }
    gl = nullptr;
    alphaCompositing = false;
    width = height = 0;
    // Back to -1 so the next present after a new init sends its interval again.
    swapInterval = -1;
}

}  // namespace quorvex::shell
