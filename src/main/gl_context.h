#pragma once
// The window's OpenGL 3.3 core context: made once at start-up, sized to the
// window's pixels each frame, cleared, presented with or without vsync and
// taken down at exit. The window is opaque: desktop translucency with a
// premultiplied back buffer has no portable Linux equivalent, so
// `alphaCompositing` stays false. Main thread only.
#include <SDL3/SDL.h>

namespace quorvex::platform {
struct GlFunctions;
}

namespace quorvex::shell {

struct GlContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    const platform::GlFunctions* gl = nullptr;
    bool alphaCompositing = false;
    int width = 0;  // framebuffer pixels
    int height = 0;
    int swapInterval = -1;

    // Context attributes; must run before the window is created.
    static void setWindowAttributes();
    // Creates and binds the context and loads the GL entry points. False
    // (everything released) on failure, with a log line.
    bool init(SDL_Window* sdlWindow);
    // Follows the window's pixel size; the arguments are ignored like a
    // swap-chain resize would (the size always comes from the window).
    void resize(int ignoredWidth, int ignoredHeight);
    // Called every frame before drawing: re-reads the pixel size when it changed.
    void ensureSize();
    // Binds the default framebuffer over the whole window.
    void bindRenderTarget();
    // Clears to the colour; nothing while the window has no pixels.
    void clear(float r, float g, float b, float a);
    void present(bool vsync);
    // Releases the context; safe to call twice.
    void cleanup();
};

}  // namespace quorvex::shell
