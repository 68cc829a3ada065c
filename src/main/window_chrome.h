#pragma once
// The borderless window's chrome and geometry: the hit test that turns the
// top strip into a caption and the edges into resize borders, the three
// caption buttons, the minimum size, a remembered window size per display
// scale, the reaction to a display-scale change and the Alt+wheel font zoom
// with the window size that follows it. Main thread only; the hit test runs
// inside SDL's event pumping on the same thread.
#include <cstdint>
#include <map>

#include <SDL3/SDL.h>

#include "main/shell_rules.h"

namespace quorvex {
class App;
class Settings;
}  // namespace quorvex

namespace quorvex::shell {

// Chrome scale: the display scale at start-up and after a scale change,
// then every frame the typography scale times the user font scale.
extern float g_borderlessDpi;
extern float g_titleBarHeight;      // caption strip height, window pixels from the top
extern float g_titleBarButtonsLeft;  // x where the caption buttons begin
extern bool g_titleBarItemHovered;   // an ImGui item was hovered or active last frame
extern float g_lastMinMaxDpi;        // scale of the last minimum-size update
// When a wheel zoom is committed (SDL ticks, ms); 0 = nothing pending.
extern std::uint64_t g_fontScaleSaveDeadline;
// A QUORVEX_WIN_GEOM size is in force: the window keeps its small minimum.
extern bool g_geometryOverride;

struct WindowGeometryState {
    std::map<int, Size> sizesByScale;
    Size lastKnownSize;
    Size retryTarget;
    int resizeRetries = 0;
    int dpiSettleFrames = 0;
    bool dpiResizePending = false;
    bool zoomResizePending = false;
    Size zoomBaseSize;
    float lastZoom = 0.0f;
    SDL_DisplayID lastDisplay = 0;
};

inline constexpr int kScaleChangeRetries = 30;
inline constexpr int kScaleChangeSettleFrames = 40;

enum class ResizeForm { Wait, Poll };

// "[WINLOG] <text>" on standard error (the stdout log), flushed at once.
void winLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logWindowGeometry(SDL_Window* window, const char* tag);

// The usable area of the window's display, when SDL reports one.
bool usableBoundsFor(SDL_Window* window, Rect* out);
// The usable area of the primary display, before any window exists.
bool primaryUsableBounds(Rect* out);

// Installs the hit test on the window.
bool installHitTest(SDL_Window* window);
// Keeps the window's minimum size at 1024 x 720 times the chrome scale
// (within its display) whenever that scale changes.
void applyMinimumTrackingSize(SDL_Window* window);

// The starting state: the current size remembered under the current scale.
WindowGeometryState makeGeometryState(SDL_Window* window);

void drawCaptionButtons(SDL_Window* window, App& app);
void handleDisplayScaleChange(SDL_Window* window, float newScale, WindowGeometryState& state);
void runResizeRetry(SDL_Window* window, WindowGeometryState& state);
void recordWindowResize(SDL_Window* window, WindowGeometryState& state, int width, int height, ResizeForm form);
void noteWindowMoved(SDL_Window* window, WindowGeometryState& state, int x, int y);

// Alt+wheel: one zoom step now, committed 200 ms after the last one.
void applyWheelZoom(float amount);
// At the start of a frame: commits a due zoom (atlas rebuild request, the
// font_scale setting saved).
void commitFontScale(Settings* settings);
// After App::preFrame: interim text scale and the window size that follows the zoom.
void fitWindowToFontScale(SDL_Window* window, WindowGeometryState& state);

}  // namespace quorvex::shell
