#pragma once
// The window shell's decisions that need no window: start-up sizes, the
// display a requested geometry lands on, when the frame loop may sleep, the
// cursor hold, the resize-border hit test, the font-zoom timing and the sizes
// a display-scale change leads to. main.cpp and window_chrome.cpp apply them
// to SDL; the tests check them as tables.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace quorvex::shell {

struct Size {
    int w = 0;
    int h = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

inline constexpr int kMinWindowWidth = 1024;
inline constexpr int kMinWindowHeight = 720;
inline constexpr int kDefaultWindowWidth = 1200;
inline constexpr int kDefaultWindowHeight = 720;
// Smallest window a QUORVEX_WIN_GEOM run may have.
inline constexpr int kGeometryMinWidth = 320;
inline constexpr int kGeometryMinHeight = 240;
// A display scale at or below this counts as unscaled.
inline constexpr float kScaleThreshold = 1.01f;
// Smallest difference between display scales that counts.
inline constexpr float kScaleEpsilon = 0.01f;

// Nearest integer, halves away from zero.
int roundHalfAway(double value);
// Display scale in whole percent (1.25 -> 125).
int scalePercent(float scale);

// ---- Start-up ----

// Reads "<int>x<int>" (leading blanks and a sign allowed before each number,
// as sscanf's "%dx%d" does). Each output is written only when its number was
// read, so "800" sets the width and leaves the height. A number outside the
// int range stops the reading there. True when both were read.
bool parseWindowGeometry(const char* text, int* width, int* height);

// Without a display to measure against, no side is taken beyond this.
inline constexpr int kMaxUnmeasuredWindowSide = 8192;

enum class SavedSizeOutcome { Restored, IgnoredTooSmall, IgnoredTooLarge, Default };
struct SavedSizeChoice {
    Size size;
    SavedSizeOutcome outcome = SavedSizeOutcome::Default;
    // Restored, but cut to the display's usable area.
    bool clamped = false;
};
// The size to open the window at from the saved settings (logical pixels).
// The display's usable area is a fact of the start: a saved size (the file
// is the user's, any number may stand there) never opens a window larger
// than it; without one, a side beyond kMaxUnmeasuredWindowSide is not used.
SavedSizeChoice chooseStartupWindowSize(bool settingsLoaded, int savedWidth, int savedHeight,
                                        const Rect* usable = nullptr);

struct DisplayArea {
    bool readable = true;  // its usable bounds could be read
    Rect usable;
};
// The smallest display whose usable area holds width x height, else the
// largest one; equal areas keep the earlier display. -1 when none is readable.
int chooseDisplayForGeometry(const std::vector<DisplayArea>& displays, int width, int height);

// The start-up window in physical pixels: the logical size times the scale
// (truncated) when the scale is above 1.01.
Size scaleForDisplay(Size logical, float dpi);
// Minimum window size at a scale: 1024 x 720 times it, truncated.
Size minimumWindowSize(float scale);
// Each side limited to the usable area when there is one.
Size clampToUsable(Size size, const Rect* usable);

// ---- Shutdown ----

// The window's pixel size in logical pixels (rounded, halves away from zero).
Size logicalWindowSize(Size pixels, float dpi);
// Only sizes of at least 1024 x 720 are remembered.
bool isSavableWindowSize(Size logical);

// ---- Frame loop ----

// Work of the App that wants frames drawn.
struct PendingWork {
    bool rpcWork = false;
    bool sendSubmitting = false;
    int pendingSends = 0;
    bool pendingOperations = false;
    bool transactionRefresh = false;
    bool activeToasts = false;
    bool storeResults = false;  // a store's worker finished a load or a write
};
inline constexpr std::int64_t kIdleHeartbeatMs = 2000;
inline constexpr std::int64_t kIdleHeartbeatLowSpecMs = 5000;
inline constexpr int kIdleWaitMs = 200;

// After an event wait that timed out: draw a frame?
bool idleWantsFrame(const PendingWork& work, std::int64_t msSinceLastFrame, bool lowSpec);

// Drawing that needs continuous frames: a see-through window.
bool translucentDrawing(bool lowSpec, bool hasSettings, float windowOpacity, bool translucent,
                        bool hasBackgroundTexture);
// Alpha of the clear colour (0 lets the desktop through, 1 otherwise).
float clearAlpha(bool lowSpec, bool hasSettings, float windowOpacity, bool translucent, bool hasBackgroundTexture);

// ImGui's input state after a frame.
struct Interaction {
    float mouseDeltaX = 0.0f;
    float mouseDeltaY = 0.0f;
    bool anyMouseDown = false;
    float wheel = 0.0f;
    float wheelH = 0.0f;
    bool charactersQueued = false;
    bool itemActive = false;
    bool movingWindow = false;
};
bool isInteracting(const Interaction& input);

// What keeps the App busy, in the order the continue rule tests it.
struct BusyState {
    bool shuttingDown = false;
    bool walletSwitch = false;
    bool translucentDrawing = false;
    bool sendSubmitting = false;
    int pendingSends = 0;
    bool pendingOperations = false;
    bool transactionRefresh = false;
    bool themeEffectAnimating = false;
    bool activeToasts = false;
    bool animationActive = false;
    // A screenshot sweep is waiting to start or running.
    bool sweepRunning = false;
};
// Busy when any flag holds; only when none does is the contacts page asked
// (the question clears its request, so it is asked last).
bool isBusy(const BusyState& state, const std::function<bool()>& consumeContactsRedraw);

// ---- Frame pacing ----

// Where the driver ignores the swap interval (a virtual display, some
// drivers), the loop paces itself: never more frames than the display shows.
inline constexpr double kFallbackRefreshHz = 60.0;
// An animated theme that nobody watches rests at this rate.
inline constexpr double kRestingFps = 10.0;

// Nanoseconds between two frames at a display's refresh rate; 60 Hz when the
// rate is unknown (0, negative, not a number) or beyond any display (> 1000).
std::int64_t displayFrameIntervalNs(double refreshHz);

struct PaceFacts {
    bool interacting = false;
    // Any reason of the continue rule other than an animated theme effect.
    bool busyBesidesEffects = false;
    bool themeEffectAnimating = false;
    bool focused = true;
    bool occluded = false;  // fully covered or hidden
};
enum class FramePace { Display, Resting };
// The display's rate, unless only an animated theme keeps the loop busy while
// the window is unfocused or covered: then the resting rate.
FramePace chooseFramePace(const PaceFacts& facts);
// What the log says of the pace: resting once the pace rests, and still
// while other work (a refresh in flight) only briefly asks for the display's
// rate, so an idle window logs no pair of lines per refresh.
bool logsAsResting(FramePace pace, bool loggedResting, bool busyBesidesEffects);
// Interval for a pace: the display's, or the resting one (never shorter).
std::int64_t paceIntervalNs(FramePace pace, std::int64_t displayIntervalNs);
// The earliest start of the next frame: one interval after the last deadline,
// so frames keep to the display's grid; a loop that fell behind starts again
// from now instead of catching up with a burst.
std::int64_t nextFrameDeadline(std::int64_t lastDeadline, std::int64_t now, std::int64_t intervalNs);

// Seconds of the App's update in a minimised pass.
double minimizedDeltaSeconds(std::uint64_t nowMs, std::uint64_t lastMinimizedMs);

// ---- Cursor hold ----

// ImGui's mouse cursor numbers.
inline constexpr int kCursorArrow = 0;
inline constexpr int kCursorHand = 7;
inline constexpr int kCursorCount = 11;
inline constexpr int kCursorHoldFrames = 2;

struct CursorHold {
    int held = kCursorArrow;
    int frames = 0;
};
// The cursor to show for this frame: any cursor ImGui chose stays; an enabled
// hovered item (not the text field being edited) gets the hand; the hand
// lasts two more frames of Arrow so a hover lost for a frame does not flicker.
int applyCursorHold(CursorHold& hold, int imguiCursor, bool enabledItemHovered);

// ---- Borderless window hit test ----

enum class HitArea { Client, Caption, Top, TopLeft, TopRight, Bottom, BottomLeft, BottomRight, Left, Right };

struct HitTestInput {
    int x = 0;  // window coordinates
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    float borderlessDpi = 1.0f;
    float titleBarHeight = 20.0f;
    float buttonsLeft = 0.0f;
    bool itemHovered = false;
};
inline constexpr int kResizeBorder = 5;
HitArea hitTest(const HitTestInput& in);

// ---- Caption buttons ----

struct CaptionLayout {
    float scale = 1.0f;        // s
    float buttonWidth = 46.0f;  // 46 s
    float minimizeX = 0.0f;    // left edges
    float maximizeX = 0.0f;
    float closeX = 0.0f;
    float right = 0.0f;
};
CaptionLayout captionLayout(float viewportX, float displayWidth, float dpi, float userFontScale);

// ---- Font zoom ----

inline constexpr float kZoomStep = 0.05f;
inline constexpr float kZoomMin = 1.0f;
inline constexpr float kZoomMax = 1.5f;
inline constexpr std::uint64_t kZoomCommitDelayMs = 200;

// One Alt+wheel step. True when the scale changed (the commit deadline then
// moves to now + 200 ms).
bool applyWheelZoom(float& userFontScale, std::uint64_t& deadlineMs, float amount, std::uint64_t nowMs);

struct ZoomCommit {
    bool committed = false;
    bool rebuildAtlas = false;
    float value = 1.0f;
};
// Commits a zoom whose deadline has passed: the deadline is cleared, the
// scale clamped; the atlas must be rebuilt when the value differs from the
// atlas's scale. Nothing when no deadline is set or it lies ahead.
ZoomCommit commitFontScale(float& userFontScale, std::uint64_t& deadlineMs, float atlasScale, std::uint64_t nowMs);

// The window size for a user font scale, from the size at scale 1.0.
Size zoomedWindowSize(Size base, float userFontScale, const Rect* usable);
// The size at scale 1.0 for a window size at a user font scale.
Size zoomBaseSize(Size current, float userFontScale);

// ---- Display-scale change ----

struct ScaleChangePlan {
    int oldPercent = 0;
    int newPercent = 0;
    bool restored = false;  // the size came from sizesByScale
    Size proposed;          // restored or proportional
    Size afterMinimum;
    Size target;            // after the display clamp
    Size minimum;
};
// Saves lastKnown under the old scale, then the size the window gets at the
// new one. The display clamp comes last, so a small display wins over the
// minimum.
ScaleChangePlan planDisplayScaleChange(std::map<int, Size>& sizesByScale, Size lastKnown, float storedScale,
                                       float newScale, const Rect* usable);

// A resize event is the user's (and recorded) unless a scale change is
// settling or caused it, or the display scale differs from the stored one.
bool shouldRecordResize(int dpiSettleFrames, bool dpiResizePending, float actualScale, float storedScale);

}  // namespace quorvex::shell
