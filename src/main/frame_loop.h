#pragma once
// The rest of main after start-up: the frame loop, which sleeps while nothing
// moves, and the ordered shutdown that ends the process.
#include <chrono>

#include <SDL3/SDL.h>
#include <imgui.h>

#include "main/gl_context.h"

namespace quorvex {
class App;
namespace util {
class SingleInstance;
}
}  // namespace quorvex

namespace quorvex::shell {

struct ShellContext {
    SDL_Window* window = nullptr;
    GlContext* gl = nullptr;
    App* app = nullptr;
    // The window is composited with alpha (never on this platform, or a
    // theme background makes it so).
    bool translucent = false;
    util::SingleInstance* singleInstance = nullptr;
    std::chrono::steady_clock::time_point processStart;
};

// Runs frames until the App's shutdown is complete (or a full screenshot
// sweep ends), then takes everything down and ends the process with 0.
[[noreturn]] void runFrameLoop(ShellContext& ctx);

// ImGui, the GL context, the window and SDL, in that order.
void shutdownRendering(SDL_Window* window, GlContext* gl);

// The theme's backdrop under everything, with the acrylic capture callback.
void drawWindowBackdrop(App& app, ImDrawList* drawList, const ImVec2& min, const ImVec2& max, bool translucent,
                        bool lowSpec);

}  // namespace quorvex::shell
