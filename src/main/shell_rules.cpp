/*
 * Pure decision functions for the window shell: each takes plain values (sizes, flags, times) and
 * returns what to do, touching no window or GL state. Start-up code parses a geometry, picks a
 * saved size and a display and scales the size; shutdown converts pixels back to logical sizes;
 * the frame loop combines the idle, busy and interaction checks into a pace and the next deadline.
 * The only state is CursorHold, the zoom scale and its deadline, and the size-by-scale map.
 * Callers pass these in by reference and must keep them across frames.
 */
#include "main/shell_rules.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace quorvex::shell {

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

// Rounding instead of truncating matters: 1.15f is slightly below 1.15, so 100 times it is about
// 114.99999, which rounds to 115 where truncation would give 114.
int scalePercent(float scale) { return roundHalfAway(static_cast<double>(scale) * 100.0); }

// ---- Start-up ----

namespace {

// One "%d": blanks, an optional sign, at least one digit. Advances p past
// what it read; false (p unchanged) when no number starts here or it does
// not fit an int.
bool readInt(const char*& p, int* out) {
    // Works on a copy so p stays put on every failure path.
    const char* s = p;
    while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        value = value * 10 + (*s - '0');
        // The bound is INT_MAX + 1 so that INT_MIN's magnitude can still be read before the sign
        // is applied; reading stops as soon as the bound is passed, so the long long never
        // overflows.
        if (value > static_cast<long long>(INT_MAX) + 1) return false;
        ++s;
    }
    if (negative) value = -value;
    // Example: "-2147483648" passes as INT_MIN, while "2147483648" reaches INT_MAX + 1 and fails
    // here.
    if (value > INT_MAX || value < INT_MIN) return false;
    *out = static_cast<int>(value);
    p = s;
    return true;
}

}  // namespace

bool parseWindowGeometry(const char* text, int* width, int* height) {
    if (!text || !width || !height) return false;
    const char* p = text;
    int w = 0;
    if (!readInt(p, &w)) return false;
    *width = w;
    // No blanks are skipped before the 'x', so "800 x600" fails here with only the width written.
    if (*p != 'x') return false;
    ++p;
    int h = 0;
    if (!readInt(p, &h)) return false;
    *height = h;
    return true;
}

SavedSizeChoice chooseStartupWindowSize(bool settingsLoaded, int savedWidth, int savedHeight, const Rect* usable) {
    const Size fallback{kDefaultWindowWidth, kDefaultWindowHeight};
    // Without loaded settings the saved numbers are not looked at.
    if (!settingsLoaded) return {fallback, SavedSizeOutcome::Default};
    // Example: 3000x2000 saved with a usable area of 2560x1400 opens at 2560x1400 with clamped
    // true; 1300x800 opens unchanged.
    if (savedWidth >= kMinWindowWidth && savedHeight >= kMinWindowHeight) {
        const bool measured = usable && usable->w > 0 && usable->h > 0;
        if (!measured) {
            // The unmeasured cap applies only to sizes that already pass the minimum: 9000x800
            // here gives the default size and IgnoredTooLarge.
            if (savedWidth > kMaxUnmeasuredWindowSide || savedHeight > kMaxUnmeasuredWindowSide)
                return {fallback, SavedSizeOutcome::IgnoredTooLarge};
            return {{savedWidth, savedHeight}, SavedSizeOutcome::Restored};
        }
        const Size size = clampToUsable({savedWidth, savedHeight}, usable);
        return {size, SavedSizeOutcome::Restored, size.w != savedWidth || size.h != savedHeight};
    }
    // A size below the minimum on either side, such as 800x900 or 0x900, is IgnoredTooSmall; only
    // when neither side is positive is it treated as never saved.
    if (savedWidth > 0 || savedHeight > 0) return {fallback, SavedSizeOutcome::IgnoredTooSmall};
    return {fallback, SavedSizeOutcome::Default};
}

int chooseDisplayForGeometry(const std::vector<DisplayArea>& displays, int width, int height) {
    int chosen = -1;
    bool chosenFits = false;
    long long chosenArea = 0;
    // One pass ranks the displays. A fitting display beats a non-fitting one; among fitting ones
    // the smaller area wins, among non-fitting ones the larger; strict comparisons keep the
    // earlier display on ties. Example: usable areas 1920x1040 and 2560x1400 give 0 for a 1600x900
    // request and 1 for 3000x2000.
    for (int i = 0; i < static_cast<int>(displays.size()); ++i) {
        const DisplayArea& d = displays[static_cast<std::size_t>(i)];
        if (!d.readable) continue;
        const bool fits = d.usable.w >= width && d.usable.h >= height;
        const long long area = static_cast<long long>(d.usable.w) * d.usable.h;
        bool take = false;
        if (fits && !chosenFits) {
            take = true;
        } else if (fits && chosenFits) {
            take = area < chosenArea;
        } else if (!fits && !chosenFits) {
            take = area > chosenArea;
        }
        if (take) {
            chosen = i;
            chosenFits = fits;
            chosenArea = area;
        }
    }
    return chosen;
}

Size scaleForDisplay(Size logical, float dpi) {
    // The negated test also sends NaN to the unscaled path; at 1.5 a 1200x720 window becomes
    // 1800x1080.
    if (!(dpi > kScaleThreshold)) return logical;
    return {static_cast<int>(static_cast<float>(logical.w) * dpi), static_cast<int>(static_cast<float>(logical.h) * dpi)};
}

Size minimumWindowSize(float scale) {
    // Truncated, so the minimum is 1280x900 at 1.25 and 1536x1080 at 1.5.
    return {static_cast<int>(static_cast<float>(kMinWindowWidth) * scale),
            static_cast<int>(static_cast<float>(kMinWindowHeight) * scale)};
}

Size clampToUsable(Size size, const Rect* usable) {
    if (!usable) return size;
    // Only shrinks: a side already within the usable area is kept, and the area's position is not
    // used.
    return {std::min(size.w, usable->w), std::min(size.h, usable->h)};
}

// ---- Shutdown ----

Size logicalWindowSize(Size pixels, float dpi) {
    // A non-positive scale is read as 1; 2700x1620 pixels at 1.5 give 1800x1080 logical.
    const double d = dpi > 0.0f ? static_cast<double>(dpi) : 1.0;
    return {roundHalfAway(pixels.w / d), roundHalfAway(pixels.h / d)};
}

bool isSavableWindowSize(Size logical) { return logical.w >= kMinWindowWidth && logical.h >= kMinWindowHeight; }

// ---- Frame loop ----

bool idleWantsFrame(const PendingWork& work, std::int64_t msSinceLastFrame, bool lowSpec) {
    // Any pending work asks for a frame at once; otherwise a heartbeat frame is drawn once 2 s (5
    // s on low-spec machines) have passed since the last one.
    if (work.rpcWork || work.sendSubmitting || work.pendingSends > 0 || work.pendingOperations ||
        work.transactionRefresh || work.activeToasts || work.storeResults) {
        return true;
    }
    return msSinceLastFrame >= (lowSpec ? kIdleHeartbeatLowSpecMs : kIdleHeartbeatMs);
}

bool translucentDrawing(bool lowSpec, bool hasSettings, float windowOpacity, bool translucent,
                        bool hasBackgroundTexture) {
    if (lowSpec || !hasSettings) return false;
    // An opacity of 0.99 or more counts as opaque. Opacity alone is not enough: the window must
    // also be translucent or have a background texture.
    return windowOpacity < 0.99f && (translucent || hasBackgroundTexture);
}

float clearAlpha(bool lowSpec, bool hasSettings, float windowOpacity, bool translucent, bool hasBackgroundTexture) {
    return translucentDrawing(lowSpec, hasSettings, windowOpacity, translucent, hasBackgroundTexture) ? 0.0f : 1.0f;
}

bool isInteracting(const Interaction& in) {
    // Exact zero comparisons, so any nonzero mouse or wheel delta counts, as do held buttons,
    // queued characters, an active item or a window move.
    return in.mouseDeltaX != 0.0f || in.mouseDeltaY != 0.0f || in.anyMouseDown || in.wheel != 0.0f ||
           in.wheelH != 0.0f || in.charactersQueued || in.itemActive || in.movingWindow;
}

bool isBusy(const BusyState& s, const std::function<bool()>& consumeContactsRedraw) {
    // Shutting down counts as busy before any other flag is looked at.
    if (s.shuttingDown) return true;
    if (s.walletSwitch || s.translucentDrawing || s.sendSubmitting || s.pendingSends > 0 || s.pendingOperations ||
        s.transactionRefresh || s.themeEffectAnimating || s.activeToasts || s.animationActive || s.sweepRunning) {
        return true;
    }
    // Reached only when no flag is set, and an empty function is never called, so a contacts
    // redraw request is consumed only on a frame that would otherwise idle.
    return consumeContactsRedraw && consumeContactsRedraw();
}

std::int64_t displayFrameIntervalNs(double refreshHz) {
    // The negated test catches NaN as well as 0 and negatives. Example: 144 Hz gives 1e9 / 144 +
    // 0.5 truncated, 6944444 ns; 60 Hz gives 16666667 ns.
    if (!(refreshHz > 0.0) || refreshHz > 1000.0) refreshHz = kFallbackRefreshHz;
    return static_cast<std::int64_t>(1e9 / refreshHz + 0.5);
}

FramePace chooseFramePace(const PaceFacts& f) {
    // Interaction and any other work always get the display rate; the theme animation alone rests,
    // and only while the window is unfocused or covered.
    if (f.interacting || f.busyBesidesEffects) return FramePace::Display;
    if (f.themeEffectAnimating && (!f.focused || f.occluded)) return FramePace::Resting;
    return FramePace::Display;
}

bool logsAsResting(FramePace pace, bool loggedResting, bool busyBesidesEffects) {
    // Once resting has been logged, a pace that goes back to Display only because of other work
    // still logs as resting.
    return pace == FramePace::Resting || (loggedResting && busyBesidesEffects);
}

std::int64_t paceIntervalNs(FramePace pace, std::int64_t displayIntervalNs) {
    if (pace == FramePace::Display) return displayIntervalNs;
    // The resting interval is 1e9 / 10 = 100000000 ns; the max keeps it from being shorter than
    // the interval of a display slower than 10 Hz.
    return std::max(displayIntervalNs, static_cast<std::int64_t>(1e9 / kRestingFps + 0.5));
}

std::int64_t nextFrameDeadline(std::int64_t lastDeadline, std::int64_t now, std::int64_t intervalNs) {
    // Example with a 16 ns interval: a last deadline of 100 and now 110 give 116; now 130 gives
    // 130, and the missed frames are dropped.
    return std::max(lastDeadline + intervalNs, now);
}

double minimizedDeltaSeconds(std::uint64_t nowMs, std::uint64_t lastMinimizedMs) {
    // A first minimised pass (no earlier time) or a clock that did not advance gets 1 ms, never
    // zero or a wrapped unsigned difference.
    if (lastMinimizedMs == 0 || nowMs <= lastMinimizedMs) return 0.001;
    return static_cast<double>(nowMs - lastMinimizedMs) / 1000.0;
}

// ---- Cursor hold ----

int applyCursorHold(CursorHold& hold, int imguiCursor, bool enabledItemHovered) {
    // Any non-arrow cursor ImGui asked for wins and cancels a pending hand hold.
    if (imguiCursor != kCursorArrow) {
        hold.held = imguiCursor;
        hold.frames = 0;
        return imguiCursor;
    }
    if (enabledItemHovered) {
        // Every hovered frame refills the hold to two frames.
        hold.held = kCursorHand;
        hold.frames = kCursorHoldFrames;
        return kCursorHand;
    }
    // Trace: a hovered frame shows the hand with frames 2; the next two unhovered Arrow frames
    // show the hand with frames 1, then 0; the third shows the arrow.
    if (hold.frames > 0) {
        --hold.frames;
        return hold.held;
    }
    hold.held = kCursorArrow;
    hold.frames = 0;
    return kCursorArrow;
}

// ---- Hit test ----

HitArea hitTest(const HitTestInput& in) {
    // A maximised window has no resize border, so only the caption test below applies.
    if (!in.maximized) {
        // The border is 5 logical pixels scaled by DPI (10 at 2.0), measured inclusively from each
        // edge.
        const int b = static_cast<int>(static_cast<float>(kResizeBorder) * in.borderlessDpi);
        const bool left = in.x <= b;
        const bool right = in.x >= in.width - b;
        const bool top = in.y <= b;
        const bool bottom = in.y >= in.height - b;
        // Corners are checked before plain edges, so a point inside two strips resizes diagonally.
        if (top && left) return HitArea::TopLeft;
        if (top && right) return HitArea::TopRight;
        if (bottom && left) return HitArea::BottomLeft;
        if (bottom && right) return HitArea::BottomRight;
        if (top) return HitArea::Top;
        if (bottom) return HitArea::Bottom;
        if (left) return HitArea::Left;
        if (right) return HitArea::Right;
    }
    // Points below the title bar, at or right of the caption buttons, or over a hovered item
    // belong to the app; only the rest of the title-bar strip drags the window.
    if (in.y >= static_cast<int>(in.titleBarHeight)) return HitArea::Client;
    if (in.x >= static_cast<int>(in.buttonsLeft)) return HitArea::Client;
    return in.itemHovered ? HitArea::Client : HitArea::Caption;
}

// ---- Caption buttons ----

CaptionLayout captionLayout(float viewportX, float displayWidth, float dpi, float userFontScale) {
    CaptionLayout l;
    // Three 46-unit buttons sit flush against the right edge: minimize starts 138 units from it,
    // maximize 92 and close 46, one unit being DPI times the user font scale.
    l.scale = dpi * userFontScale;
    l.buttonWidth = 46.0f * l.scale;
    l.right = viewportX + displayWidth;
    l.minimizeX = l.right - 138.0f * l.scale;
    l.maximizeX = l.right - 92.0f * l.scale;
    l.closeX = l.right - 46.0f * l.scale;
    return l;
}

// ---- Font zoom ----

bool applyWheelZoom(float& userFontScale, std::uint64_t& deadlineMs, float amount, std::uint64_t nowMs) {
    const float before = userFontScale;
    // Each wheel unit is a 0.05 step, clamped to 1.0..1.5. Example: at 1.0 a step down clamps back
    // to 1.0, so the function returns false and leaves the deadline alone.
    userFontScale = std::clamp(userFontScale + kZoomStep * amount, kZoomMin, kZoomMax);
    if (userFontScale == before) return false;
    // Each real change pushes the deadline out again, so a burst of steps commits once, 200 ms
    // after the last step.
    deadlineMs = nowMs + kZoomCommitDelayMs;
    return true;
}

ZoomCommit commitFontScale(float& userFontScale, std::uint64_t& deadlineMs, float atlasScale, std::uint64_t nowMs) {
    ZoomCommit c;
    // A deadline of 0 means no commit is pending.
    if (deadlineMs == 0 || nowMs < deadlineMs) return c;
    deadlineMs = 0;
    const float v = std::clamp(userFontScale, kZoomMin, kZoomMax);
    c.committed = true;
    // Comparing with the atlas's scale lets a zoom that ends where it started commit without
    // rebuilding the font atlas.
    c.rebuildAtlas = v != atlasScale;
    c.value = v;
    userFontScale = v;
    return c;
}

Size zoomedWindowSize(Size base, float userFontScale, const Rect* usable) {
    // Example: a base of 1200x720 at 1.25 gives 1500x900 before the usable-area clamp.
    const Size s{roundHalfAway(static_cast<double>(base.w) * userFontScale),
                 roundHalfAway(static_cast<double>(base.h) * userFontScale)};
    return clampToUsable(s, usable);
}

Size zoomBaseSize(Size current, float userFontScale) {
    // A non-positive scale is treated as 1; this inverts zoomedWindowSize up to rounding.
    const double z = userFontScale > 0.0f ? static_cast<double>(userFontScale) : 1.0;
    return {roundHalfAway(current.w / z), roundHalfAway(current.h / z)};
}

// ---- Display-scale change ----

ScaleChangePlan planDisplayScaleChange(std::map<int, Size>& sizesByScale, Size lastKnown, float storedScale,
                                       float newScale, const Rect* usable) {
    ScaleChangePlan p;
    // A stored scale of 0 or less is taken as 1, so the ratio below never divides by zero.
    const float stored = storedScale > 0.0f ? storedScale : 1.0f;
    p.oldPercent = scalePercent(stored);
    // Recorded before the lookup, so a later return to the old scale restores this exact size;
    // when both scales round to the same percent, the lookup finds lastKnown itself.
    sizesByScale[p.oldPercent] = lastKnown;
    p.newPercent = scalePercent(newScale);
    if (auto it = sizesByScale.find(p.newPercent); it != sizesByScale.end()) {
        p.proposed = it->second;
        p.restored = true;
    } else {
        // Example: 1200x720 stored at 1.0, moving to 1.5 with nothing saved under 150, gives
        // 1800x1080. The minimum there is 1536x1080, so afterMinimum is unchanged, and a 1600x900
        // usable area then cuts the target to 1600x900.
        const double ratio = static_cast<double>(newScale) / stored;
        p.proposed = {roundHalfAway(lastKnown.w * ratio), roundHalfAway(lastKnown.h * ratio)};
    }
    p.minimum = minimumWindowSize(newScale);
    p.afterMinimum = {std::max(p.proposed.w, p.minimum.w), std::max(p.proposed.h, p.minimum.h)};
    p.target = clampToUsable(p.afterMinimum, usable);
    return p;
}

bool shouldRecordResize(int dpiSettleFrames, bool dpiResizePending, float actualScale, float storedScale) {
    // Resizes are never recorded while a scale change is settling or its own resize is pending;
    // after that, only when the two scales differ by at most 0.01.
    if (dpiSettleFrames > 0 || dpiResizePending) return false;
    return !(std::fabs(actualScale - storedScale) > kScaleEpsilon);
}

}  // namespace quorvex::shell
