/*
 * Runs the program after start-up until it exits. Each pass either blocks for an event while
 * nothing moves, or sleeps to the next frame deadline. It then drains SDL events and either
 * updates the App alone (minimized) or renders a whole ImGui frame. A frame goes to the screen
 * directly when the window is composited with alpha, and through the frame cache otherwise, which
 * may redraw only part of the picture or nothing at all. After each frame the loop decides whether
 * to keep rendering and at what pace. Shutdown saves the window size, arms an exit watchdog, takes
 * the App, GL, ImGui and SDL down in order, and ends the process with `_exit(0)`.
 */
#include "main/frame_loop.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>
#include <imgui_internal.h>

#include "app/app.h"
#include "main/frame_cache.h"
#include "main/imgui_settings_file.h"
#include "util/perf_log.h"
#include "main/screenshot.h"
#include "main/shell_rules.h"
#include "main/textures.h"
#include "main/theme_effects.h"
#include "main/window_chrome.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/error_recovery.h"
#include "ui/pages/contacts/contacts_page.h"
#include "ui/widgets/image_picker.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/scroll_fade.h"
#include "util/logger.h"
#include "util/settings.h"
#include "util/signal_stack.h"
#include "util/single_instance.h"

#if QUORVEX_HAVE_ACRYLIC
#include "main/acrylic.h"
#endif

namespace quorvex::shell {

namespace {

using Clock = std::chrono::steady_clock;

// Just under five seconds; stdout and stderr are flushed at the end of a rendered frame once more
// than this has passed since the last flush.
constexpr auto kStdFlushInterval = std::chrono::nanoseconds(4'999'999'999LL);
// With QUORVEX_FULL_SWEEP set, the sweep starts on the 90th rendered frame, and the loop keeps
// drawing continuously until then.
constexpr int kFullSweepStartFrame = 90;
// Once shutdown starts, the process ends with status 0 after this many seconds even if the App's
// synchronous shutdown has not returned.
constexpr int kWatchdogSeconds = 15;

// Indexed by ImGuiMouseCursor and created on the first rendered frame. Entries makeSystemCursors
// does not fill stay null, and the cursor step in renderFrame skips them, leaving the current SDL
// cursor. shutdownRendering destroys them and clears g_systemCursorsMade.
std::array<SDL_Cursor*, kCursorCount> g_systemCursors{};
bool g_systemCursorsMade = false;
CursorHold g_cursorHold;
// Read from the environment once, after the first frame; together with the two below it drives
// when the sweep starts and when the loop stops.
bool g_fullSweepRequested = false;
bool g_fullSweepStarted = false;
int g_fullSweepFrameCount = 0;
Clock::time_point g_lastStdFlush;

// Maps each ImGui cursor shape to SDL's nearest system cursor; the array index is the ImGui enum
// value.
void makeSystemCursors() {
    g_systemCursors[ImGuiMouseCursor_Arrow] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_DEFAULT);
    g_systemCursors[ImGuiMouseCursor_TextInput] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_TEXT);
    g_systemCursors[ImGuiMouseCursor_ResizeAll] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_MOVE);
    g_systemCursors[ImGuiMouseCursor_ResizeNS] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NS_RESIZE);
    g_systemCursors[ImGuiMouseCursor_ResizeEW] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_EW_RESIZE);
    g_systemCursors[ImGuiMouseCursor_ResizeNESW] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NESW_RESIZE);
    g_systemCursors[ImGuiMouseCursor_ResizeNWSE] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NWSE_RESIZE);
    g_systemCursors[ImGuiMouseCursor_Hand] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_POINTER);
    g_systemCursors[ImGuiMouseCursor_NotAllowed] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NOT_ALLOWED);
    g_systemCursorsMade = true;
}

bool lowSpecMode(const App&) { return ui::ThemeEffects::isLowSpecMode(); }

// Clamped to [0, 1], so a stored 1.3 draws as 1; without settings the window is fully opaque.
float windowOpacity(const App& app) {
    return app.settings ? std::clamp(app.settings->window_opacity, 0.0f, 1.0f) : 1.0f;
}

bool hasBackgroundTexture(const App& app) { return app.themeBackgroundTexture != ImTextureID_Invalid; }

// Snapshot of outstanding App and toast work, which idleWantsFrame weighs after an idle wait times
// out.
PendingWork pendingWork(const App& app) {
    PendingWork w;
    w.rpcWork = app.hasPendingRpcWork();
    w.sendSubmitting = app.isSendSubmitting();
    w.pendingSends = app.pendingSendCount();
    w.pendingOperations = app.hasPendingOperations();
    w.transactionRefresh = app.isTransactionRefreshInFlight();
    w.activeToasts = ui::NotificationManager::instance().hasActiveToasts();
    w.storeResults = app.hasAddressBookNews();
    return w;
}

// Scales only the alpha byte of a packed colour (bits 24–31) and keeps RGB. Example: alpha 200 at
// opacity 0.5 becomes 100. The product is clamped to 0–255 and truncated.
ImU32 withOpacity(ImU32 color, float opacity) {
    const float a = static_cast<float>((color >> 24) & 0xFF) * opacity;
    const auto alpha = static_cast<ImU32>(std::clamp(a, 0.0f, 255.0f));
    return (color & 0x00FFFFFFu) | (alpha << 24);
}

// The capture callback is followed by ImGui's reset callback so the commands after it draw with
// ImGui's render state again. It adds nothing without acrylic support or a capture callback.
void acrylicCaptureStep(ImDrawList* drawList) {
#if QUORVEX_HAVE_ACRYLIC
    if (ImDrawCallback callback = ui::ImGuiAcrylic::GetCaptureCallback()) {
        drawList->AddCallback(callback, nullptr);
        drawList->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    }
#else
    (void)drawList;
#endif
}

// Draw callbacks whose effect the frame cache can follow: ImGui's reset, the
// counted backdrop capture (which copies only when the frame is redrawn
// whole, see pictureChanged) and the edge fade, whose uniforms are folded in.
CallbackState inspectCallback(const ImDrawCmd& cmd) {
    // Starts as unknown, which snapshotList treats as volatile. Only the three callbacks below are
    // recognised.
    CallbackState s;
    if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
        s.known = true;
    } else if (cmd.UserCallback == &ui::ScrollFadeShader::bindCallback && cmd.UserCallbackData) {
        const auto* fade = static_cast<const ui::ScrollFadeShader*>(cmd.UserCallbackData);
        const float values[4] = {fade->fadeTopY, fade->fadeBottomY, fade->fadeZoneTop, fade->fadeZoneBot};
        s.known = true;
        // The four fade positions are hashed with the ready flag as seed, so a change in any of
        // them changes `state` and the diff counts that command as changed.
        s.state = ImHashData(values, sizeof(values), fade->ready ? 1u : 0u);
    }
#if QUORVEX_HAVE_ACRYLIC
    else if (cmd.UserCallback == ui::ImGuiAcrylic::GetCaptureCallback()) {
        s.known = true;
    }
#endif
    return s;
}

void flushStdStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
}

// A detached thread sleeps the whole interval. When a signal interrupts nanosleep it writes the
// time left back into `remaining` and the loop resumes. `_exit` then skips destructors and atexit
// handlers.
void startExitWatchdog() {
    util::startThread([] {
        timespec remaining{kWatchdogSeconds, 0};
        while (nanosleep(&remaining, &remaining) != 0) {
        }
        flushStdStreams();
        _exit(0);
    }).detach();
}

class FrameLoop {
public:
    // mainId_ lets dispatch ignore window events that belong to other windows.
    explicit FrameLoop(ShellContext& ctx)
        : ctx_(ctx), window_(ctx.window), gl_(*ctx.gl), app_(*ctx.app), mainId_(SDL_GetWindowID(ctx.window)) {}

    // lastFrameEnd_ starts now so the first idle timeout measures from here; shutdown never
    // returns, so neither does run.
    [[noreturn]] void run() {
        lastFrameEnd_ = Clock::now();
        readDisplayRate();
        QLOG("[Main] Frames paced to %.2f Hz at most\n", 1e9 / static_cast<double>(displayIntervalNs_));
        geometry_ = makeGeometryState(window_);
        while (running_) pass();
        shutdown();
    }

private:
    // A pending resize retry forces continuous rendering, and DPI settle frames are counted down
    // once per pass. When idle, the pass blocks up to kIdleWaitMs. If that times out and
    // idleWantsFrame says no, the pass returns without drawing and run calls it again.
    void pass() {
        if (geometry_.resizeRetries > 0) {
            runResizeRetry(window_, geometry_);
            keepRendering_ = true;
        }
        if (geometry_.dpiSettleFrames > 0) --geometry_.dpiSettleFrames;

        if (!keepRendering_) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, kIdleWaitMs)) {
                dispatch(event, false);
            } else {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastFrameEnd_);
                if (!idleWantsFrame(pendingWork(app_), ms.count(), lowSpecMode(app_))) return;
            }
        } else {
            waitForNextFrame();
        }
        // Never faster than the display, whatever woke the loop.
        sleepUntil(displayFloor_);
        SDL_Event event;
        while (SDL_PollEvent(&event)) dispatch(event, true);

        // A minimized window gets App updates but no ImGui frame or drawing.
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) {
            minimizedPass();
            return;
        }
        renderFrame();
        // Cleared after every drawn frame, so the minimized delta only carries across consecutive
        // minimized passes.
        lastMinimizedTicks_ = 0;
    }

    bool isMainWindowEvent(const SDL_Event& e) const { return e.window.windowID == mainId_; }

    // steady_clock since its own epoch; these values are only compared with each other, never
    // shown as wall time.
    static std::int64_t nowNs() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    }

    // A deadline already passed returns at once without sleeping.
    static void sleepUntil(std::int64_t deadlineNs) {
        const std::int64_t left = deadlineNs - nowNs();
        if (left > 0) SDL_DelayNS(static_cast<Uint64>(left));
    }

    // The display's refresh rate, for pacing where the swap interval is not
    // honoured (with vsync the swap itself waits and the deadlines have passed).
    void readDisplayRate() {
        // With no mode the refresh rate passes as 0 to displayFrameIntervalNs. The interval
        // changes, and is logged, only when the value differs.
        const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window_));
        const std::int64_t interval = displayFrameIntervalNs(mode ? mode->refresh_rate : 0.0);
        if (interval != displayIntervalNs_) {
            displayIntervalNs_ = interval;
            QLOG("[Main] Frames paced to %.2f Hz at most\n", 1e9 / static_cast<double>(interval));
        }
    }

    // Between two continuous frames: sleep to the deadline. A resting frame
    // (a long interval) wakes early for an event, so input is never slowed.
    void waitForNextFrame() {
        // A resting frame waits for an event, rounding the time left up to whole milliseconds and
        // capping it at kIdleWaitMs. Example: 1.5 ms left waits 2 ms. An event ends the wait early
        // and is dispatched as an unpolled one. At display pace it sleeps to the deadline.
        const std::int64_t left = nextFrameAt_ - nowNs();
        if (left <= 0) return;
        if (pace_ == FramePace::Resting) {
            SDL_Event event;
            const auto ms = static_cast<Sint32>(std::min<std::int64_t>((left + 999'999) / 1'000'000, kIdleWaitMs));
            if (SDL_WaitEventTimeout(&event, ms)) dispatch(event, false);
            return;
        }
        sleepUntil(nextFrameAt_);
    }

    void scaleChanged(const char* form) {
        float scale = SDL_GetWindowDisplayScale(window_);
        // A zero or negative report is treated as scale 1 rather than passed on.
        if (scale <= 0.0f) scale = 1.0f;
        winLog("SCALE_CHANGED(%s) reported newScale=%.3f", form, static_cast<double>(scale));
        handleDisplayScaleChange(window_, scale, geometry_);
    }

    // Events reach us two ways: the first one of an idle wait, then any others
    // polled in the same pass. Alt+wheel zoom and window moves are handled
    // only in the polled pass.
    void dispatch(const SDL_Event& e, bool polled) {
        // Alt+wheel is consumed here, before ImGui sees it, so zooming does not also scroll.
        if (polled && e.type == SDL_EVENT_MOUSE_WHEEL && (SDL_GetModState() & SDL_KMOD_ALT)) {
            applyWheelZoom(e.wheel.y);
            return;
        }
        ImGui_ImplSDL3_ProcessEvent(&e);
        switch (e.type) {
            // Quit only begins shutdown; the loop runs on until the App reports it complete.
            case SDL_EVENT_QUIT: app_.beginShutdown(); break;
            case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
                if (isMainWindowEvent(e)) app_.beginShutdown();
                break;
            case SDL_EVENT_WINDOW_MOVED:
                if (polled && isMainWindowEvent(e)) noteWindowMoved(window_, geometry_, e.window.data1, e.window.data2);
                break;
            case SDL_EVENT_WINDOW_RESIZED:
                if (isMainWindowEvent(e)) {
                    // The GL target is resized before the geometry state records the new size,
                    // with the form saying which way the event arrived.
                    gl_.resize(e.window.data1, e.window.data2);
                    recordWindowResize(window_, geometry_, e.window.data1, e.window.data2,
                                       polled ? ResizeForm::Poll : ResizeForm::Wait);
                }
                break;
            case SDL_EVENT_WINDOW_RESTORED:
                if (isMainWindowEvent(e)) {
                    // After a restore, daemon output queued while minimized is skipped and
                    // everything is refreshed at once.
                    app_.skipPendingDaemonOutput();
                    app_.refreshAllNow();
                }
                break;
            case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
                if (isMainWindowEvent(e)) scaleChanged(polled ? "poll" : "wait");
                break;
            case SDL_EVENT_WINDOW_DISPLAY_CHANGED:
            case SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED: readDisplayRate(); break;
            // Seen again, or watched again: draw at once at the display's rate.
            case SDL_EVENT_WINDOW_EXPOSED:
            case SDL_EVENT_WINDOW_FOCUS_GAINED:
                if (isMainWindowEvent(e)) {
                    keepRendering_ = true;
                    // Only an expose marks the kept picture stale, which pictureChanged passes on
                    // to the frame cache; gaining focus keeps it.
                    pictureStale_ = pictureStale_ || e.type == SDL_EVENT_WINDOW_EXPOSED;
                }
                break;
            default: break;
        }
    }

    // DeltaTime comes from SDL ticks since the previous minimized pass. Exceptions are logged so
    // the loop survives. keepRendering_ makes the next pass skip the idle event wait.
    void minimizedPass() {
        const std::uint64_t now = SDL_GetTicks();
        ImGui::GetIO().DeltaTime = static_cast<float>(minimizedDeltaSeconds(now, lastMinimizedTicks_));
        try {
            app_.update();
        } catch (const std::exception& e) {
            QLOG("[Main] minimized app.update() threw: %s\n", e.what());
        } catch (...) {
            QLOG("[Main] minimized app.update() threw unknown exception\n");
        }
        running_ = !app_.isShutdownComplete();
        SDL_Delay(kIdleWaitMs);
        keepRendering_ = true;
        lastMinimizedTicks_ = now;
    }

    // Pixels the draw lists cannot show changed: a texture made or given back
    // (its id may come again with other pixels), a new blur, the backdrop
    // copied this frame, a window seen again.
    bool pictureChanged() {
        // Consumes pictureStale_ and records the texture generation and blur count it saw. It must
        // therefore run once per cached frame, or a change would be reported twice or missed.
        bool changed = pictureStale_;
        pictureStale_ = false;
        const std::uint64_t textures = ui::TextureGeneration();
        changed = changed || textures != seenTextures_;
        seenTextures_ = textures;
#if QUORVEX_HAVE_ACRYLIC
        const ui::AcrylicBackend& acrylic = ui::AcrylicBackend::instance();
        // A backdrop capture due this frame also counts, so the copy is made from a picture drawn
        // whole.
        changed = changed || acrylic.blurCount() != seenBlurs_ || acrylic.captureDue();
        seenBlurs_ = acrylic.blurCount();
#endif
        return changed;
    }

    void applyCursorHoldToImGui() {
        // A hover counts only on an enabled item that is not the active text input. The held
        // cursor replaces ImGui's only when applyCursorHold picks a different one.
        ImGuiContext& g = *ImGui::GetCurrentContext();
        const ImGuiID hovered = g.HoveredId;
        const ImGuiID activeText = ImGui::GetInputTextState(g.ActiveId) ? g.ActiveId : 0;
        const bool enabledHover = hovered != 0 && !g.HoveredIdIsDisabled && hovered != activeText;
        const int cursor = ImGui::GetMouseCursor();
        const int shown = applyCursorHold(g_cursorHold, cursor, enabledHover);
        if (shown != cursor) ImGui::SetMouseCursor(shown);
    }

    // The order matters here. The font scale is committed before NewFrame, so the new fonts apply
    // this frame. The backdrop goes into the background list before the App draws. Shutdown
    // overlay and caption buttons come after app render so they sit on top. Cursor hold is applied
    // before ImGui::Render.
    void renderFrame() {
        PerfLog& perf = PerfLog::instance();
        const bool first = firstFrame_;
        const std::int64_t frameStartNs = nowNs();
        // Measured from this frame's start, so the next frame of any kind starts no sooner than
        // one display interval later.
        displayFloor_ = frameStartNs + displayIntervalNs_;
        ui::ClearAnimationFlag();
        perf.beginFrame();
        commitFontScale(app_.settings.get());
        app_.preFrame();
        fitWindowToFontScale(window_, geometry_);

        std::int64_t t = perf.now();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL3_NewFrame();
        ImGui::NewFrame();
        perf.record("NewFrame", t);

        const bool lowSpec = lowSpecMode(app_);
        t = perf.now();
        const ImGuiViewport* vp = ImGui::GetMainViewport();
        drawWindowBackdrop(app_, ImGui::GetBackgroundDrawList(), vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y),
                           ctx_.translucent, lowSpec);
        perf.record("Backdrop", t);

        ImGuiIO& io = ImGui::GetIO();
#if QUORVEX_HAVE_ACRYLIC
        // Acrylic sizes its frame from the display size, and only when effects are not in low-spec
        // mode.
        if (!lowSpec) ui::ImGuiAcrylic::BeginFrame(static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y));
#endif
        ui::ThemeEffects& effects = ui::ThemeEffects::instance();
        effects.beginFrame();
        effects.globalAlpha = windowOpacity(app_);

        t = perf.now();
        try {
            app_.update();
        } catch (const std::exception& e) {
            QLOG("[Main] app.update() threw: %s\n", e.what());
        } catch (...) {
            QLOG("[Main] app.update() threw unknown exception\n");
        }
        perf.record("AppUpdate", t);

        ImGuiErrorRecoveryState recovery;
        // Records ImGui's stack depth before app render, so a throw mid-window can be unwound and
        // ImGui::Render still gets balanced Begin/End pairs.
        ImGui::ErrorRecoveryStoreState(&recovery);
        t = perf.now();
        try {
            app_.render();
        } catch (const std::exception& e) {
            QLOG("[Main] app.render() threw: %s\n", e.what());
            ui::recoverImGuiState(recovery);
        } catch (...) {
            QLOG("[Main] app.render() threw unknown exception\n");
            ui::recoverImGuiState(recovery);
        }
        perf.record("AppRender", t);

        if (app_.isShuttingDown()) app_.renderShutdownOverlay();
        drawCaptionButtons(window_, app_);
        applyMinimumTrackingSize(window_);
        applyCursorHoldToImGui();

        t = perf.now();
        ImGui::Render();
        perf.record("ImGui::Render", t);
        saveImGuiSettingsIfWanted();

        // Read after Render, which settles the cursor shape for this frame. The bounds check keeps
        // out ImGuiMouseCursor_None (-1) and shapes beyond the array.
        if (!g_systemCursorsMade) makeSystemCursors();
        const int cursor = ImGui::GetMouseCursor();
        if (cursor >= 0 && cursor < kCursorCount && g_systemCursors[static_cast<std::size_t>(cursor)])
            SDL_SetCursor(g_systemCursors[static_cast<std::size_t>(cursor)]);

        t = perf.now();
        const bool hasSettings = app_.settings != nullptr;
        const float opacity = windowOpacity(app_);
        const bool bgTexture = hasBackgroundTexture(app_);
        gl_.ensureSize();
        gl_.bindRenderTarget();
        const float alpha = clearAlpha(lowSpec, hasSettings, opacity, ctx_.translucent, bgTexture);
        bool drawn = true;
        // Behind a see-through window the content can change without any draw list changing, so
        // every frame is cleared and drawn whole.
        if (gl_.alphaCompositing) {
            // What lies behind a see-through window changes without us.
            gl_.clear(0.0f, 0.0f, 0.0f, alpha);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        } else {
            FrameCache::Frame f;
            f.data = ImGui::GetDrawData();
            f.overlay = ImGui::GetForegroundDrawList();
            f.clear[3] = alpha;
            f.invalidate = pictureChanged();
            // A sweep capture needs a drawn back buffer, so the cache may not skip this frame; the
            // PNG is read before present.
            f.mustDraw = app_.sweepCaptureReady;
            f.inspectCallback = &inspectCallback;
            const ui::ScreenOverlayMarks& marks = ui::ThemeEffects::instance().screenOverlayMarks();
            // Overlay rectangles are passed only when the marks were recorded on this same
            // foreground list.
            if (marks.list == f.overlay) {
                f.overlayRects = marks.indexStarts;
                f.overlayRectStill = marks.still;
                f.overlayRectCount = marks.count;
            }
            // False means the cache drew nothing, and present is skipped so the kept picture stays
            // on screen.
            drawn = frameCache_.render(f);
        }
        if (app_.sweepCaptureReady) {
            try {
                if (gl_.gl) captureBackBufferPng(*gl_.gl, gl_.width, gl_.height, app_.sweepCapturePath);
            } catch (const std::exception& e) {
                QLOG("[Main] screenshot capture threw: %s\n", e.what());
            } catch (...) {
                QLOG("[Main] screenshot capture threw unknown exception\n");
            }
            // The sweep advances even when the capture threw, so one bad page does not stall it.
            app_.advanceScreenshotSweep();
        }
        if (drawn) gl_.present(true);
        perf.record("Present", t);
        perf.endFrame();

        const Clock::time_point now = Clock::now();
        if (first) {
            firstFrame_ = false;
            g_lastStdFlush = now;
            g_fullSweepRequested = std::getenv("QUORVEX_FULL_SWEEP") != nullptr;
            // Microseconds divided by 1000 give milliseconds to one decimal.
            const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(now - ctx_.processStart);
            QLOG("[Main] First frame presented %.1f ms after start\n", static_cast<double>(ms.count()) / 1000.0);
        }

        // With a sweep requested, the loop runs until frame 90 starts the sweep, then only while
        // the sweep runs. A completed App shutdown below ends the loop in every case.
        if (g_fullSweepRequested && !g_fullSweepStarted) {
            if (++g_fullSweepFrameCount >= kFullSweepStartFrame) {
                app_.startFullUiSweep();
                g_fullSweepStarted = true;
            }
            running_ = true;
        } else if (g_fullSweepRequested) {
            running_ = app_.sweepRunning;
        } else {
            running_ = true;
        }
        if (app_.isShutdownComplete()) running_ = false;

        if (now - g_lastStdFlush > kStdFlushInterval) {
            flushStdStreams();
            g_lastStdFlush = now;
        }

        lastFrameEnd_ = now;
        // Decides whether the next pass sleeps to a deadline or blocks for events.
        keepRendering_ = continueRule(lowSpec, hasSettings, opacity, bgTexture);
        // The deadline this frame kept, or its start when it followed a wait.
        const std::int64_t scheduled = nextFrameAt_ >= frameStartNs - displayIntervalNs_ ? nextFrameAt_ : frameStartNs;
        nextFrameAt_ = nextFrameDeadline(scheduled, nowNs(), paceIntervalNs(pace_, displayIntervalNs_));
    }

    // Sets pace_ too: an animated theme alone rests while nobody watches.
    bool continueRule(bool lowSpec, bool hasSettings, float opacity, bool bgTexture) {
        // Taken every frame, so a request never outlives the frame after it.
        // The picker's and the contacts' animated avatars' requests together.
        const bool pickerRedraw = ui::consumeContactsRedrawRequest();
        // Mouse motion, buttons, wheel, queued characters, an active item or a moved window count
        // as interaction, and interaction keeps the display pace.
        const ImGuiIO& io = ImGui::GetIO();
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        Interaction in;
        in.mouseDeltaX = io.MouseDelta.x;
        in.mouseDeltaY = io.MouseDelta.y;
        in.anyMouseDown = ImGui::IsAnyMouseDown();
        in.wheel = io.MouseWheel;
        in.wheelH = io.MouseWheelH;
        in.charactersQueued = io.InputQueueCharacters.Size > 0;
        in.itemActive = ImGui::IsAnyItemActive();
        in.movingWindow = g.MovingWindow != nullptr;
        // Reset every frame; only the theme-effect branch below can lower it.
        pace_ = FramePace::Display;
        if (isInteracting(in)) return true;

        BusyState b;
        b.shuttingDown = app_.isShuttingDown();
        b.walletSwitch = app_.isWalletSwitchInProgress();
        // See-through frames follow what lies behind the window, which only
        // a window composited with alpha shows; an opaque one (always, on
        // this platform) keeps its last frame until something changes.
        b.translucentDrawing =
            gl_.alphaCompositing && translucentDrawing(lowSpec, hasSettings, opacity, ctx_.translucent, bgTexture);
        b.sendSubmitting = app_.isSendSubmitting();
        b.pendingSends = app_.pendingSendCount();
        b.pendingOperations = app_.hasPendingOperations();
        b.transactionRefresh = app_.isTransactionRefreshInFlight();
        b.themeEffectAnimating = ui::ThemeEffects::instance().animates();
        b.activeToasts = ui::NotificationManager::instance().hasActiveToasts();
        b.animationActive = ui::AnimationFlagSet();
        // A sweep draws continuously so its warm-up frames and captures do
        // not wait for the idle heartbeat.
        b.sweepRunning = app_.sweepRunning || (g_fullSweepRequested && !g_fullSweepStarted);
        const bool busy = isBusy(b, [pickerRedraw] { return pickerRedraw; });
        bool othersBusy = false;
        // With the theme animating, the pace depends on whether anything else is busy and on the
        // window's focus and visibility.
        if (busy && b.themeEffectAnimating) {
            BusyState others = b;
            others.themeEffectAnimating = false;
            PaceFacts facts;
            facts.busyBesidesEffects = isBusy(others, [pickerRedraw] { return pickerRedraw; });
            othersBusy = facts.busyBesidesEffects;
            facts.themeEffectAnimating = true;
            const SDL_WindowFlags flags = SDL_GetWindowFlags(window_);
            facts.focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
            facts.occluded = (flags & (SDL_WINDOW_OCCLUDED | SDL_WINDOW_HIDDEN)) != 0;
            pace_ = chooseFramePace(facts);
        }
        // Logs only on a change between resting and display pace, not every frame.
        const bool resting = logsAsResting(pace_, loggedResting_, othersBusy);
        if (resting != loggedResting_) {
            loggedResting_ = resting;
            QLOG(resting ? "[Main] Theme animation rests at %.0f fps while the window is unfocused or covered\n"
                         : "[Main] Theme animation back at the display rate\n",
                 kRestingFps);
        }
        return busy;
    }

    [[noreturn]] void shutdown() {
        // The size is saved in logical units (physical size and DPI scale) and only when
        // isSavableWindowSize accepts it.
        if (app_.settings) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            const float dpi = ui::Typography::instance().dpiScale;
            const Size logical = logicalWindowSize({w, h}, dpi);
            winLog("SHUTDOWN save: size=%dx%d storedScale=%.3f -> logical=%dx%d", w, h, static_cast<double>(dpi),
                   logical.w, logical.h);
            if (isSavableWindowSize(logical)) {
                app_.settings->window_width = logical.w;
                app_.settings->window_height = logical.h;
                app_.settings->save();
            } else {
                QLOG("Not saving window size %dx%d (logical, below 1024x720 minimum)\n", logical.w, logical.h);
            }
        }
        // The window is hidden before the watchdog starts and before the possibly slow synchronous
        // App shutdown.
        SDL_HideWindow(window_);
        startExitWatchdog();
        app_.shutdownSynchronously();
        const FrameCache::Counts& c = frameCache_.counts();
        QLOG("[Main] Frames: %llu drawn whole, %llu in part (%.1f%% of their pixels), %llu over the kept picture, "
             "%llu not drawn (unchanged)\n",
             static_cast<unsigned long long>(c.full), static_cast<unsigned long long>(c.partial),
             c.partial > 0 && gl_.width > 0 && gl_.height > 0
                 ? 100.0 * static_cast<double>(c.partialPixels) /
                       (static_cast<double>(c.partial) * gl_.width * gl_.height)
                 : 0.0,
             static_cast<unsigned long long>(c.reused), static_cast<unsigned long long>(c.skipped));
        // The cache releases while the GL context still exists, before shutdownRendering destroys
        // it.
        frameCache_.release();
        shutdownRendering(window_, &gl_);
        if (ctx_.singleInstance) ctx_.singleInstance->release();
        // Secrets are wiped after every other subsystem is down, just before the streams flush and
        // the process ends.
        app_.wipeSecretBuffers();
        flushStdStreams();
        _exit(0);
    }

    ShellContext& ctx_;
    SDL_Window* window_;
    GlContext& gl_;
    App& app_;
    SDL_WindowID mainId_;
    bool running_ = true;
    bool keepRendering_ = true;
    bool firstFrame_ = true;
    Clock::time_point lastFrameEnd_;
    std::uint64_t lastMinimizedTicks_ = 0;
    WindowGeometryState geometry_;
    std::int64_t displayIntervalNs_ = displayFrameIntervalNs(kFallbackRefreshHz);
    FramePace pace_ = FramePace::Display;
    bool loggedResting_ = false;
    FrameCache frameCache_;
    // Starts stale so the first cached frame is treated as changed.
    bool pictureStale_ = true;
    std::uint64_t seenTextures_ = 0;
    std::uint64_t seenBlurs_ = 0;
    std::int64_t nextFrameAt_ = 0;   // earliest start of the next continuous frame
    std::int64_t displayFloor_ = 0;  // earliest start of any next frame
};

}  // namespace

// The number lambda falls back when the schema value is negative. With a theme texture it draws a
// gradient, then the texture tinted by opacity. An opaque window without a texture draws nothing
// and returns early, leaving WindowBg alone. A translucent one draws a gradient whose alphas are
// scaled by opacity.
void drawWindowBackdrop(App& app, ImDrawList* drawList, const ImVec2& min, const ImVec2& max, bool translucent,
                        bool lowSpec) {
    const float opacity = windowOpacity(app);
    ui::UISchema& schema = ui::UISchema::instance();
    auto number = [&](const char* key, float fallback) {
        const float v = schema.get("backdrop", key).size;
        return v < 0.0f ? fallback : v;
    };
    auto channel = [&](const char* key, float fallback) {
        return static_cast<int>(std::clamp(number(key, fallback), 0.0f, 255.0f));
    };

    const ImTextureID background = app.themeBackgroundTexture;
    if (background != ImTextureID_Invalid) {
        const ImU32 top = withOpacity(schema.resolveColor(schema.get("backdrop", "base-color-top").color, IM_COL32(18, 28, 65, 200)), opacity);
        const ImU32 bottom = withOpacity(schema.resolveColor(schema.get("backdrop", "base-color-bottom").color, IM_COL32(8, 12, 35, 200)), opacity);
        drawList->AddRectFilledMultiColor(min, max, top, top, bottom, bottom);
        if (!lowSpec) {
            int tint = static_cast<int>(number("texture-tint-alpha", 140.0f));
            // Values below 1, including 0, fall back to 140. Example: opacity 0.5 with tint 140
            // gives alpha 70.
            if (tint < 1) tint = 140;
            const int alpha = std::clamp(static_cast<int>(opacity * static_cast<float>(tint)), 0, 255);
            drawList->AddImage(background, min, max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32(255, 255, 255, alpha));
            acrylicCaptureStep(drawList);
        }
    } else if (!translucent) {
        if (!lowSpec) acrylicCaptureStep(drawList);
        return;
    } else {
        const int topA = std::clamp(static_cast<int>(number("gradient-top-a", 80.0f) * opacity), 0, 255);
        const int bottomA = std::clamp(static_cast<int>(number("gradient-bottom-a", 60.0f) * opacity), 0, 255);
        const ImU32 top = IM_COL32(channel("gradient-top-r", 8), channel("gradient-top-g", 12), channel("gradient-top-b", 28), topA);
        const ImU32 bottom = IM_COL32(channel("gradient-bottom-r", 6), channel("gradient-bottom-g", 8),
                                      channel("gradient-bottom-b", 18), bottomA);
        drawList->AddRectFilledMultiColor(min, max, top, top, bottom, bottom);
        if (!lowSpec) acrylicCaptureStep(drawList);
    }
    // Sets ImGui's global window background alpha each time, for all windows drawn after it.
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = number("background-alpha", 0.4f);
}

// Backend objects are released while the GL context exists, and settings are saved before the
// ImGui context that holds them is destroyed. Cursors are freed and their flag cleared, then GL is
// cleaned before the window goes, and SDL_Quit is last.
void shutdownRendering(SDL_Window* window, GlContext* gl) {
#if QUORVEX_HAVE_ACRYLIC
    // GL objects go while their context still exists.
    ui::ImGuiAcrylic::Shutdown();
#endif
    ui::ReleaseNoiseTexture();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    saveImGuiSettingsNow();
    ImGui::DestroyContext();
    for (SDL_Cursor*& cursor : g_systemCursors) {
        if (cursor) SDL_DestroyCursor(cursor);
        cursor = nullptr;
    }
    g_systemCursorsMade = false;
    if (gl) gl->cleanup();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
}

// The loop object lives on this stack frame until shutdown ends the process.
[[noreturn]] void runFrameLoop(ShellContext& ctx) {
    FrameLoop loop(ctx);
    loop.run();
}

}  // namespace quorvex::shell
