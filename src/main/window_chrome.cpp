/*
 * Connects the geometry rules to the SDL window and to ImGui. File-scope globals carry the caption
 * strip's height, button start, hover flag and chrome scale from drawCaptionButtons, which
 * rewrites them each frame, to the hit-test callback that SDL calls while pumping events. A
 * WindowGeometryState held by the caller remembers a size for each display-scale percent.
 * handleDisplayScaleChange resizes from that state and arms retries, runResizeRetry reissues the
 * resize until SDL reports the target, and recordWindowResize decides whether a resize event is
 * stored. A wheel zoom takes effect at once, commitFontScale persists it later, and
 * fitWindowToFontScale resizes the window to follow it.
 */
#include "main/window_chrome.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <imgui.h>

#include "app/app.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "util/logger.h"
#include "util/settings.h"

namespace quorvex::shell {

float g_borderlessDpi = 1.0f;
float g_titleBarHeight = 20.0f;
float g_titleBarButtonsLeft = 0.0f;
bool g_titleBarItemHovered = false;
// -1 never equals a real scale, so the first applyMinimumTrackingSize call sets the minimum unless
// the geometry override is on.
float g_lastMinMaxDpi = -1.0f;
std::uint64_t g_fontScaleSaveDeadline = 0;
bool g_geometryOverride = false;

namespace {

// The scale the typography singleton holds; handleDisplayScaleChange compares new scales against
// it before reloading the typography at the new scale.
float storedScale() { return ui::Typography::instance().dpiScale; }

Size windowSize(SDL_Window* window) {
    Size s;
    SDL_GetWindowSize(window, &s.w, &s.h);
    return s;
}

// Runs during SDL event pumping, so the strip layout and hover flag come from globals written by
// the last drawCaptionButtons call, while the size and maximized state are queried fresh. Client,
// and any value not listed, maps to SDL_HITTEST_NORMAL, which leaves the click to ImGui.
SDL_HitTestResult hitTestCallback(SDL_Window* window, const SDL_Point* area, void*) {
    HitTestInput in;
    in.x = area->x;
    in.y = area->y;
    SDL_GetWindowSize(window, &in.width, &in.height);
    in.maximized = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
    in.borderlessDpi = g_borderlessDpi;
    in.titleBarHeight = g_titleBarHeight;
    in.buttonsLeft = g_titleBarButtonsLeft;
    in.itemHovered = g_titleBarItemHovered;
    switch (hitTest(in)) {
        case HitArea::Caption: return SDL_HITTEST_DRAGGABLE;
        case HitArea::Top: return SDL_HITTEST_RESIZE_TOP;
        case HitArea::TopLeft: return SDL_HITTEST_RESIZE_TOPLEFT;
        case HitArea::TopRight: return SDL_HITTEST_RESIZE_TOPRIGHT;
        case HitArea::Bottom: return SDL_HITTEST_RESIZE_BOTTOM;
        case HitArea::BottomLeft: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
        case HitArea::BottomRight: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
        case HitArea::Left: return SDL_HITTEST_RESIZE_LEFT;
        case HitArea::Right: return SDL_HITTEST_RESIZE_RIGHT;
        case HitArea::Client: break;
    }
    return SDL_HITTEST_NORMAL;
}

}  // namespace

// vsnprintf cuts messages longer than 1023 characters and still terminates buf. The flush puts
// each line out before the call returns.
void winLog(const char* fmt, ...) {
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    std::fprintf(stderr, "[WINLOG] %s\n", buf);
    std::fflush(stderr);
}

void logWindowGeometry(SDL_Window* window, const char* tag) {
    int w = 0, h = 0, pw = 0, ph = 0, mw = 0, mh = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    SDL_GetWindowMinimumSize(window, &mw, &mh);
    winLog("%-20s size=%dx%d px=%dx%d min=%dx%d dispScale=%.3f storedScale=%.3f display=%u", tag, w, h, pw, ph, mw,
           mh, static_cast<double>(SDL_GetWindowDisplayScale(window)), static_cast<double>(storedScale()),
           static_cast<unsigned>(SDL_GetDisplayForWindow(window)));
}

// Returns false and leaves out untouched when SDL gives no display for the window (id 0) or no
// usable bounds; callers then pass nullptr and skip the display clamp.
bool usableBoundsFor(SDL_Window* window, Rect* out) {
    const SDL_DisplayID display = SDL_GetDisplayForWindow(window);
    if (display == 0) return false;
    SDL_Rect r;
    if (!SDL_GetDisplayUsableBounds(display, &r)) return false;
    *out = {r.x, r.y, r.w, r.h};
    return true;
}

// Unlike usableBoundsFor, it also rejects an empty or negative rectangle.
bool primaryUsableBounds(Rect* out) {
    const SDL_DisplayID display = SDL_GetPrimaryDisplay();
    if (display == 0) return false;
    SDL_Rect r;
    if (!SDL_GetDisplayUsableBounds(display, &r) || r.w <= 0 || r.h <= 0) return false;
    *out = {r.x, r.y, r.w, r.h};
    return true;
}

// No user data is passed, because the callback reads everything from the window and the globals.
bool installHitTest(SDL_Window* window) { return SDL_SetWindowHitTest(window, hitTestCallback, nullptr); }

// Does nothing while the chrome scale equals the last one used, so per-frame calls are cheap. The
// scale is recorded before the bounds lookup, so a failed lookup is not retried at the same scale.
void applyMinimumTrackingSize(SDL_Window* window) {
    if (g_geometryOverride || g_borderlessDpi == g_lastMinMaxDpi) return;
    g_lastMinMaxDpi = g_borderlessDpi;
    Rect usable;
    const Size min = clampToUsable(minimumWindowSize(g_borderlessDpi), usableBoundsFor(window, &usable) ? &usable : nullptr);
    SDL_SetWindowMinimumSize(window, min.w, min.h);
    winLog("MINSIZE g_borderlessDpi=%.3f -> minTrack=%dx%d", static_cast<double>(g_borderlessDpi), min.w, min.h);
}

// Seeding the map lets a later scale change back to the start-up percent find a saved size.
WindowGeometryState makeGeometryState(SDL_Window* window) {
    WindowGeometryState state;
    const Size current = windowSize(window);
    state.sizesByScale[scalePercent(storedScale())] = current;
    state.lastKnownSize = current;
    return state;
}

// Buttons are drawn on the foreground list and are not ImGui items, so hover and click are tested
// by hand against a frame-height strip at the viewport top. Index 0 is minimize, 1 is maximize or
// restore, and 2 is close, the only one with the red hover fill. The globals set at the end are
// what the hit test uses until the next call.
void drawCaptionButtons(SDL_Window* window, App& app) {
    ui::UISchema& schema = ui::UISchema::instance();
    const ImU32 hoverFill = schema.resolveColor("var(--window-control-hover)", IM_COL32(255, 255, 255, 30));
    const ImU32 closeFill = schema.resolveColor("var(--window-close-hover)", IM_COL32(232, 17, 35, 200));
    const ImU32 iconColor = schema.resolveColor("var(--window-control)", IM_COL32(255, 255, 255, 200));
    const bool clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const CaptionLayout l = captionLayout(vp->Pos.x, ImGui::GetIO().DisplaySize.x, storedScale(), ui::userFontScale);
    const float s = l.scale;
    const float h = ImGui::GetFrameHeight();
    const float top = vp->Pos.y;
    const float cy = top + h * 0.5f;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool maximized = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
    ImDrawList* dl = ImGui::GetForegroundDrawList();

    const float x0s[3] = {l.minimizeX, l.maximizeX, l.closeX};
    for (int i = 0; i < 3; ++i) {
        const float x0 = x0s[i];
        const float x1 = x0 + l.buttonWidth;
        const bool hovered = mouse.x >= x0 && mouse.x < x1 && mouse.y >= top && mouse.y < top + h;
        if (hovered) dl->AddRectFilled(ImVec2(x0, top), ImVec2(x1, top + h), i == 2 ? closeFill : hoverFill);
        const float cx = (x0 + x1) * 0.5f;
        // Icons are laid out in units of s around the button centre. At s = 1.5 the minimize bar
        // is 15 px wide, the close cross spans 15 x 15 px, and every stroke is 1.5 px thick.
        if (i == 0) {
            dl->AddLine(ImVec2(cx - 5 * s, cy), ImVec2(cx + 5 * s, cy), iconColor, s);
        } else if (i == 1 && !maximized) {
            dl->AddRect(ImVec2(cx - 5 * s, cy - 4 * s), ImVec2(cx + 5 * s, cy + 4 * s), iconColor, 0.0f, 0, s);
        } else if (i == 1) {
            dl->AddRect(ImVec2(cx - 4 * s, cy - 3 * s), ImVec2(cx + 3 * s, cy + 4 * s), iconColor, 0.0f, 0, s);
            dl->AddRect(ImVec2(cx - 2 * s, cy - 5 * s), ImVec2(cx + 5 * s, cy + 2 * s), iconColor, 0.0f, 0, s);
        } else {
            dl->AddLine(ImVec2(cx - 5 * s, cy - 5 * s), ImVec2(cx + 5 * s, cy + 5 * s), iconColor, s);
            dl->AddLine(ImVec2(cx + 5 * s, cy - 5 * s), ImVec2(cx - 5 * s, cy + 5 * s), iconColor, s);
        }
        // Close does not destroy the window; it asks the app to begin shutdown.
        if (clicked && hovered) {
            if (i == 0) SDL_MinimizeWindow(window);
            else if (i == 1 && maximized) SDL_RestoreWindow(window);
            else if (i == 1) SDL_MaximizeWindow(window);
            else app.beginShutdown();
        }
    }

    g_titleBarHeight = h;
    // Kept relative to the viewport's left edge, which matches the window-relative point the hit
    // test receives.
    g_titleBarButtonsLeft = l.minimizeX - vp->Pos.x;
    g_titleBarItemHovered = ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive();
    // Overwrites the scale that handleDisplayScaleChange set with the layout scale;
    // applyMinimumTrackingSize reacts whenever this value changes.
    g_borderlessDpi = s;
}

// Changes within kScaleEpsilon of the stored scale are ignored. Otherwise the plan either restores
// the size saved for the new percent or scales the last known size by new/old (1200x800 going from
// 1.0 to 1.5 proposes 1800x1200). It then clamps the result to the minimum and, when known, to the
// usable area.
void handleDisplayScaleChange(SDL_Window* window, float newScale, WindowGeometryState& state) {
    const float stored = storedScale();
    if (std::fabs(newScale - stored) <= kScaleEpsilon) return;

    QLOG("Display scale changed: %.2f -> %.2f (ratio %.2f)\n", static_cast<double>(stored),
         static_cast<double>(newScale), static_cast<double>(newScale / stored));
    winLog("======== DPI CHANGE  storedScale %.3f -> newScale %.3f (ratio %.3f) ========", static_cast<double>(stored),
           static_cast<double>(newScale), static_cast<double>(newScale / stored));
    logWindowGeometry(window, "  entry");
    g_borderlessDpi = newScale;

    Rect usable;
    const bool haveUsable = usableBoundsFor(window, &usable);
    const Size last = state.lastKnownSize;
    const ScaleChangePlan p =
        planDisplayScaleChange(state.sizesByScale, last, stored, newScale, haveUsable ? &usable : nullptr);
    QLOG("  Saved %dx%d for scale %d%%\n", last.w, last.h, p.oldPercent);
    winLog("  saved lastKnown %dx%d under old scale %d%%", last.w, last.h, p.oldPercent);
    if (p.restored) {
        winLog("  restore saved %dx%d for scale %d%%", p.proposed.w, p.proposed.h, p.newPercent);
    } else {
        winLog("  proportional %dx%d = lastKnown %dx%d * %.3f/%.3f", p.proposed.w, p.proposed.h, last.w, last.h,
               static_cast<double>(newScale), static_cast<double>(stored));
    }
    winLog("  after min-clamp (min %dx%d): %dx%d", p.minimum.w, p.minimum.h, p.afterMinimum.w, p.afterMinimum.h);
    if (haveUsable) winLog("  after display-clamp (usable %dx%d): %dx%d", usable.w, usable.h, p.target.w, p.target.h);

    SDL_SetWindowMinimumSize(window, p.minimum.w, p.minimum.h);
    // Set before SetWindowSize so that the resize event this call triggers reaches
    // shouldRecordResize marked as DPI-driven.
    state.dpiResizePending = true;
    SDL_SetWindowSize(window, p.target.w, p.target.h);
    state.lastKnownSize = p.target;
    // The first resize may not take. runResizeRetry reapplies retryTarget while retries remain,
    // and the settle count is handed to shouldRecordResize with each resize event.
    state.retryTarget = p.target;
    state.resizeRetries = kScaleChangeRetries;
    state.dpiSettleFrames = kScaleChangeSettleFrames;
    QLOG("  Window resized: %dx%d (scale %.2f, pct %d)\n", p.target.w, p.target.h, static_cast<double>(newScale),
         p.newPercent);
    winLog("  SetWindowMinimumSize(%dx%d) then SetWindowSize(%dx%d); armed retries=%d settle=%d", p.minimum.w,
           p.minimum.h, p.target.w, p.target.h, kScaleChangeRetries, kScaleChangeSettleFrames);
    logWindowGeometry(window, "  after set");

    ImGuiIO& io = ImGui::GetIO();
    // ScaleAllSizes multiplies the current style sizes. The style is reset to defaults first so
    // scaling does not compound across changes, and colors are reapplied because the reset cleared
    // them.
    ui::Typography::instance().reload(io, newScale);
    ImGui::GetStyle() = ImGuiStyle();
    ui::applyColorsToImGui();
    if (newScale > kScaleThreshold) ImGui::GetStyle().ScaleAllSizes(newScale);
    QLOG("  DPI transition complete\n");
}

// Each call either ends the retries because the window has reached the target, or reissues the
// resize and uses up one retry. Full geometry is logged on the last attempt.
void runResizeRetry(SDL_Window* window, WindowGeometryState& state) {
    const Size current = windowSize(window);
    if (current == state.retryTarget) {
        winLog("RETRY done: reached target %dx%d", current.w, current.h);
        state.resizeRetries = 0;
        return;
    }
    // Re-armed so the event from this attempt is also treated as DPI-driven.
    state.dpiResizePending = true;
    SDL_SetWindowSize(window, state.retryTarget.w, state.retryTarget.h);
    QLOG("  Deferred resize retry %d: %dx%d -> %dx%d\n", state.resizeRetries, current.w, current.h,
         state.retryTarget.w, state.retryTarget.h);
    winLog("RETRY %d: cur %dx%d != target %dx%d -> SetWindowSize(target)", state.resizeRetries, current.w, current.h,
           state.retryTarget.w, state.retryTarget.h);
    if (state.resizeRetries == 1) logWindowGeometry(window, "RETRY-last(stuck?)");
    --state.resizeRetries;
}

// Both forms store an accepted size under the current scale percent. Only Poll updates the zoom
// base and clears zoomResizePending, and a Poll event caused by a zoom resize leaves the base
// alone, so repeated zooms all scale from the same base.
void recordWindowResize(SDL_Window* window, WindowGeometryState& state, int width, int height, ResizeForm form) {
    const float actual = SDL_GetWindowDisplayScale(window);
    const float stored = storedScale();
    const bool record = shouldRecordResize(state.dpiSettleFrames, state.dpiResizePending, actual, stored);
    const char* label = record ? "RECORDED(user)" : "IGNORED(dpi)";
    if (form == ResizeForm::Wait) {
        winLog("RESIZED(wait) evt=%dx%d actualScale=%.3f storedScale=%.3f dpiPending=%d settle=%d retries=%d -> %s",
               width, height, static_cast<double>(actual), static_cast<double>(stored), state.dpiResizePending ? 1 : 0,
               state.dpiSettleFrames, state.resizeRetries, label);
    } else {
        winLog("RESIZED(poll) evt=%dx%d actualScale=%.3f storedScale=%.3f dpiPending=%d settle=%d retries=%d "
               "fsPending=%d -> %s",
               width, height, static_cast<double>(actual), static_cast<double>(stored), state.dpiResizePending ? 1 : 0,
               state.dpiSettleFrames, state.resizeRetries, state.zoomResizePending ? 1 : 0, label);
    }
    // Cleared on every event, recorded or not, so one pending flag excuses one resize event.
    state.dpiResizePending = false;
    if (record) {
        // Filed under the typography scale, not the window's actual display scale.
        state.sizesByScale[scalePercent(stored)] = {width, height};
        state.lastKnownSize = {width, height};
        if (form == ResizeForm::Poll && !state.zoomResizePending)
            state.zoomBaseSize = zoomBaseSize({width, height}, ui::userFontScale);
    }
    if (form == ResizeForm::Poll) state.zoomResizePending = false;
}

// Logs only when the display id changes. lastDisplay starts at 0, so the first move onto a display
// SDL reports is logged.
void noteWindowMoved(SDL_Window* window, WindowGeometryState& state, int x, int y) {
    const SDL_DisplayID display = SDL_GetDisplayForWindow(window);
    if (display == state.lastDisplay) return;
    winLog("MOVED to display %u  pos=%d,%d  dispScale=%.3f", static_cast<unsigned>(display), x, y,
           static_cast<double>(SDL_GetWindowDisplayScale(window)));
    logWindowGeometry(window, "  on-cross");
    state.lastDisplay = display;
}

void applyWheelZoom(float amount) {
    shell::applyWheelZoom(ui::userFontScale, g_fontScaleSaveDeadline, amount, SDL_GetTicks());
}

// Nothing happens until the rule reports a commit. The atlas is only flagged for a rebuild, and
// the setting is saved only when a Settings object is given.
void commitFontScale(Settings* settings) {
    const ZoomCommit c = shell::commitFontScale(ui::userFontScale, g_fontScaleSaveDeadline, ui::atlasScale, SDL_GetTicks());
    if (!c.committed) return;
    if (c.rebuildAtlas) ui::fontAtlasRebuildRequested = true;
    if (settings) {
        settings->font_scale = c.value;
        settings->save();
    }
}

// Until the atlas is rebuilt, FontScaleMain stretches text by userFontScale/atlasScale, so zoom
// 1.2 over a 1.0 atlas draws at 1.2. A lastZoom near 0 marks the first call, which takes the
// current size as the zoom base and does not resize.
void fitWindowToFontScale(SDL_Window* window, WindowGeometryState& state) {
    if (ui::atlasScale > 0.001f) ImGui::GetStyle().FontScaleMain = ui::userFontScale / ui::atlasScale;
    if (state.lastZoom < 0.001f) {
        state.zoomBaseSize = zoomBaseSize(windowSize(window), ui::userFontScale);
        state.lastZoom = ui::userFontScale;
    }
    if (std::fabs(ui::userFontScale - state.lastZoom) > 0.001f) {
        Rect usable;
        const Size target =
            zoomedWindowSize(state.zoomBaseSize, ui::userFontScale, usableBoundsFor(window, &usable) ? &usable : nullptr);
        // The minimum uses the typography scale without the zoom factor, unlike the chrome scale
        // that applyMinimumTrackingSize uses.
        const Size min = minimumWindowSize(storedScale());
        SDL_SetWindowMinimumSize(window, min.w, min.h);
        SDL_SetWindowSize(window, target.w, target.h);
        state.lastKnownSize = target;
        // Marks the coming resize as zoom-driven so recordWindowResize keeps the zoom base.
        state.zoomResizePending = true;
        state.lastZoom = ui::userFontScale;
    }
}

}  // namespace quorvex::shell
