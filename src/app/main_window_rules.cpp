/*
 * Pure rules for the main window. Schema numbers become scaled frame metrics, are fitted to the
 * window, and then feed the height, header and sidebar computations. Several functions take
 * per-frame state the caller keeps (collapse flags, sidebar width, page alpha, encryption-check
 * timer, overlay latch) and return its next value, so each call needs the previous frame's result.
 * Each function reads only its arguments, except the page gate, which asks lock_rules about the
 * lock screen before any other check.
 */
#include "app/main_window_rules.h"

#include "app/lock_rules.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

namespace quorvex::main_window_rules {

// ---- Schema values ----

float positiveOr(float value, float fallback) { return value > 0.0f ? value : fallback; }

float nonNegativeOr(float value, float fallback) { return value >= 0.0f ? value : fallback; }

// A default applies only where a value fails its test. For example, windowPadX -1 at scale 2 gives
// 16 unscaled and 32 scaled. paddingBottom, both margins and edgeFadeZone are taken as read, so an
// absent edge fade of -1 becomes -scale, which edgeFadeFactor treats as no fade. The content pads
// fall back to the style's padding and are not scaled.
FrameMetrics resolveFrameMetrics(const FrameSchema& raw, float scale, float styleWindowPadX, float styleWindowPadY) {
    FrameMetrics m;
    // The unscaled copy is kept because layoutHeader scales its pad-x fallback itself.
    m.windowPadXUnscaled = positiveOr(raw.windowPadX, 16.0f);
    m.windowPadX = m.windowPadXUnscaled * scale;
    m.windowPadY = positiveOr(raw.windowPadY, 42.0f) * scale;
    m.paddingBottom = raw.paddingBottom * scale;
    m.collapseHysteresis = nonNegativeOr(raw.collapseHysteresis, 60.0f) * scale;
    m.pageFadeSpeed = nonNegativeOr(raw.pageFadeSpeed, 8.0f);
    m.statusBarHeight = positiveOr(raw.statusBarHeight, 24.0f) * scale;
    m.contentPadX = positiveOr(raw.contentPadX, styleWindowPadX);
    m.contentPadY = positiveOr(raw.contentPadY, styleWindowPadY);
    m.contentMarginTop = raw.contentMarginTop;
    m.contentMarginBottom = raw.contentMarginBottom;
    m.edgeFadeZone = raw.edgeFadeZone * scale;
    m.contentMaxWidth = nonNegativeOr(raw.contentMaxWidth, 0.0f) * scale;
    return m;
}

// Each band is capped at kBandShare of the window, and a negative size counts as zero. For
// example, a width of 800 allows 100 across, so a windowPadX of 160 (80 unscaled at scale 2)
// becomes 100 and its unscaled copy becomes 50.
FrameMetrics fitFrameToWindow(FrameMetrics m, float width, float height) {
    const float across = std::max(0.0f, width) * kBandShare;
    const float down = std::max(0.0f, height) * kBandShare;
    if (m.windowPadX > across) {
        // Both copies shrink by the same ratio, so layoutHeader's fallback still matches the drawn
        // padding.
        m.windowPadXUnscaled *= across / m.windowPadX;
        m.windowPadX = across;
    }
    m.windowPadY = std::min(m.windowPadY, down);
    m.paddingBottom = std::clamp(m.paddingBottom, -down, down);
    m.statusBarHeight = std::min(m.statusBarHeight, down);
    // The lower bound is the windowPadY already capped above, so a negative top margin can pull
    // the page into the header band but not above the window. This line must come after the
    // windowPadY cap.
    m.contentMarginTop = std::clamp(m.contentMarginTop, -m.windowPadY, down);
    m.contentMarginBottom = std::clamp(m.contentMarginBottom, -down, down);
    return m;
}

float bandIn(float size, float extent) { return std::clamp(size, 0.0f, std::max(0.0f, extent) * kBandShare); }

// For example, a 600-wide window caps the sidebar at 200.
float sidebarWidthInWindow(float target, float windowWidth) {
    return std::min(target, std::max(0.0f, windowWidth) / 3.0f);
}

// ---- Heights and widths ----

float contentHeight(float available, float statusBarHeight, float itemSpacingY, float marginTop, float marginBottom) {
    // Nothing clamps this result; it may be negative, and contentHeightAbove bounds it.
    return available - statusBarHeight - itemSpacingY - marginTop - marginBottom;
}

// For example, height 500, top 100 and status bar top 450 give 350. A status bar above the top
// gives 0.
float contentHeightAbove(float height, float top, float statusBarTop) {
    return std::clamp(height, 0.0f, std::max(0.0f, statusBarTop - top));
}

// The second bound matters when paddingBottom is negative. For example, window y 0, height 600,
// bar 24, padding -40 and cursor 100 give 516, which is cut to the 500 left before the window's
// bottom.
float sidebarHeight(float windowY, float windowHeight, float statusBarHeight, float paddingBottom, float cursorY) {
    const float toStatusBar = windowY + windowHeight - statusBarHeight - paddingBottom - cursorY;
    return std::max(0.0f, std::min(toStatusBar, windowY + windowHeight - cursorY));
}

ContentSpan contentSpan(float available, float maxWidth) {
    // For example, available 1000 and max 800 give offset 100 and width 800. Otherwise {0, 0}
    // leaves ImGui's full width.
    if (maxWidth > 0.0f && maxWidth < available) return {(available - maxWidth) * 0.5f, maxWidth};
    return {0.0f, 0.0f};
}

// ---- Header band ----

HeaderLayout layoutHeader(const HeaderFacts& f) {
    const HeaderSchema& h = f.schema;
    // The pad-x fallback is the main window's unscaled padding, scaled here like the entry's own
    // value.
    const float padX = h.padX.value_or(f.windowPadXUnscaled) * f.scale;
    const float padY = h.padY.value_or(8.0f) * f.scale;
    const float gap = h.logoGap.value_or(8.0f) * f.scale;
    const float offsetY = h.offsetY.value_or(0.0f) * f.scale;

    HeaderLayout out;
    out.opacity = h.opacity < 0.0f ? 0.7f : h.opacity;
    out.titleX = padX;
    if (f.hasLogo) {
        out.drawLogo = true;
        // The logo fills the band less its vertical padding, but is never shorter than 16 scaled
        // pixels, even in a thinner band.
        out.logoH = std::max(16.0f * f.scale, f.band - 2.0f * padY);
        // The width keeps the texture's aspect: a 64x32 texture at logoH 40 gives 80. A zero
        // height falls back to a square.
        out.logoW = f.logoHeight > 0 ? out.logoH * static_cast<float>(f.logoWidth) / static_cast<float>(f.logoHeight)
                                     : out.logoH;
        out.logoX = padX;
        out.logoY = padY + offsetY;
        out.titleX = padX + out.logoW + gap;
    }
    // A size of 0 counts as set; only a negative size selects the fallback font size.
    out.titleSize = h.size >= 0.0f ? h.size * f.scale : f.fallbackTitleSize;
    // The title is centred vertically in the band and shares the logo's offsetY.
    out.titleY = (f.band - out.titleSize) * 0.5f + offsetY;
    return out;
}

// ---- Sidebar ----

CollapseState applyCollapseRule(CollapseState s, float w, float threshold, float hysteresis) {
    const bool narrow = w < threshold;
    // Widths from T up to T + H leave the state alone, so a window resized around the threshold
    // does not flicker between states.
    const bool wide = w >= threshold + hysteresis;
    if (!s.override) {
        if (narrow) s.collapsed = true;
        if (wide) s.collapsed = false;
        return s;
    }
    // The user's choice holds until the width agrees with it.
    if ((s.collapsed && narrow) || (!s.collapsed && wide)) s.override = false;
    return s;
}

float stepSidebarWidth(float width, float target, float scale, float lastScale, float speed, float dt) {
    // A scale change counts only once lastScale is known (above 0).
    const bool scaleJumped = lastScale > 0.0f && std::fabs(scale - lastScale) > 0.01f;
    // The negated test also sends a NaN width to the target.
    if (scaleJumped || !(width > 0.0f)) return target;
    const float k = speed * dt;
    if (k > 1.0f) return target;
    // For example, speed 10 and dt 0.016 give k 0.16, so width 200 heading for 300 becomes 216.
    return width + (target - width) * k;
}

int countPendingTransactions(const std::vector<TransactionInfo>& transactions) {
    // Two passes are needed because a confirmed row may come after the unconfirmed row with the
    // same txid. For example, rows (a,0), (a,2), (b,0), (b,0) count 1.
    std::unordered_set<std::string> confirmed;
    for (const TransactionInfo& t : transactions) {
        if (t.confirmations > 0) confirmed.insert(t.txid);
    }
    std::unordered_set<std::string> pending;
    for (const TransactionInfo& t : transactions) {
        if (t.confirmations == 0 && !confirmed.contains(t.txid)) pending.insert(t.txid);
    }
    return static_cast<int>(pending.size());
}

bool pendingCountStale(std::int64_t countedStamp, std::size_t countedSize, std::int64_t lastUpdate,
                       std::size_t listSize) {
    return countedStamp != lastUpdate || countedSize != listSize;
}

// ---- Page change and fade ----

PageChangePlan planPageChange(const PageChangeFacts& f) {
    PageChangePlan plan;
    // An unchanged page returns the default plan, which has changed false.
    if (f.current == f.previous) return plan;
    plan.changed = true;
    if (f.lowSpec) {
        plan.pageAlpha = 1.0f;
    } else {
        // Low-spec mode and reduced motion start the page fully opaque; otherwise it fades in from
        // 0 through advancePageAlpha.
        plan.pageAlpha = (f.haveSettings && f.reduceMotion) ? 1.0f : 0.0f;
    }
    const bool console = f.current == NavPage::Console || f.current == NavPage::ConsoleAlias;
    plan.focusConsole = console && f.haveSettings && f.consoleAutoFocus;
    // Leaving Mining cancels the benchmark whatever the new page is.
    plan.cancelMiningBenchmark = f.previous == NavPage::Mining;
    return plan;
}

float advancePageAlpha(float alpha, float dt, float speed) {
    // An alpha at or above 1 is returned unchanged.
    if (alpha >= 1.0f) return alpha;
    return std::min(1.0f, alpha + dt * speed);
}

// ---- Edge fade ----

float edgeFadeFactor(float y, float top, float bottom, float zone) {
    // A zero, negative or NaN zone disables the fade.
    if (!(zone > 0.0f)) return 1.0f;
    float t = 1.0f;
    // For example, with top 100 and zone 20, y 110 gives 0.5. A y above the top gives a negative
    // value, which is clamped to 0.
    if (y - top < zone) t = std::min(t, (y - top) / zone);
    if (bottom - y < zone) t = std::min(t, (bottom - y) / zone);
    return std::clamp(t, 0.0f, 1.0f);
}

std::uint8_t scaleAlpha(std::uint8_t alpha, float factor) {
    const float f = std::clamp(factor, 0.0f, 1.0f);
    // For example, 255 at factor 0.5 gives 127.5, which truncates to 127.
    return static_cast<std::uint8_t>(static_cast<float>(alpha) * f);
}

// ---- Page gate ----

bool isGatedWalletPage(NavPage page) {
    const auto p = static_cast<int>(page);
    // This relies on the enum's order: every NavPage valued from Overview through History
    // inclusive is gated.
    return p >= static_cast<int>(NavPage::Overview) && p <= static_cast<int>(NavPage::History);
}

PageGateOutcome decidePageGate(const PageGateFacts& f) {
    PageGateOutcome out;
    // The timer carries over unchanged unless a branch below resets or advances it. While warming
    // up, it neither resets nor advances.
    out.encryptionCheckTimer = f.encryptionCheckTimer;
    // The lock screen wins over every other state and leaves clearLockScreenFocus false.
    if (lock_rules::lockScreenShown(f.encrypted, f.locked, f.poolMinerRunning)) {
        out.view = PageView::LockScreen;
        return out;
    }
    out.clearLockScreenFocus = true;
    if (!isGatedWalletPage(f.page)) return out;

    if (f.warmingUp) {
        out.view = PageView::BlockingOverlays;
    } else if (!f.connected) {
        // Disconnecting resets the wait, so it starts again after reconnecting.
        out.encryptionCheckTimer = 0.0f;
        out.view = PageView::BlockingOverlays;
    } else if (!f.encryptionStateKnown) {
        out.encryptionCheckTimer += f.dt;
        // On timeout the flag is set and the timer restarts, but this frame still shows the
        // overlays.
        if (out.encryptionCheckTimer >= kEncryptionCheckTimeoutSeconds) {
            out.encryptionCheckTimedOut = true;
            out.encryptionCheckTimer = 0.0f;
        }
        out.view = PageView::BlockingOverlays;
    }
    return out;
}

// ---- Overlay latch ----

LatchStart overlayLatchStart(bool overlayActive, bool effectsEnabled) {
    // Effects go off only while an overlay is active. overlayThisFrame records the state at the
    // start of the frame.
    return {overlayActive && effectsEnabled, overlayActive};
}

// The capture is invalidated only on the falling edge: active at the start, not standing now.
LatchEnd overlayLatchEnd(bool wasActive, bool stands) { return {stands, wasActive && !stands}; }

// ---- Wizard hand-over ----

HandOverPlan planWizardHandOver(const HandOverFacts& f) {
    HandOverPlan plan;
    if (f.connected) return plan;
    // The embedded node is started when there is no controller or it is not running. A connection
    // is tried in every unconnected case.
    plan.startNode = f.usesEmbeddedNode && (!f.haveController || !f.nodeRunning);
    plan.tryConnect = true;
    return plan;
}

}  // namespace quorvex::main_window_rules
