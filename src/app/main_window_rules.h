#pragma once
// The main window's decisions, kept free of ImGui and App state so they can
// be checked on their own: the frame's schema values with their defaults, the
// header band, the sidebar's collapse rule, width step and History badge, the
// page change and fade, the edge fade, the page gate, the overlay latch, the
// wizard hand-over and the console options write-back.
#include "app/app_types.h"
#include "services/wallet_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvex::main_window_rules {

// ---- Schema values ----

// A number the schema lacks reads -1.
float positiveOr(float value, float fallback);     // value when > 0
float nonNegativeOr(float value, float fallback);  // value when >= 0

// What the frame reads of the UI schema, as read (-1 or 0 when absent, as
// the lookup gives it).
struct FrameSchema {
    float windowPadX = 0.0f;  // components.main-window window padding
    float windowPadY = 0.0f;
    float paddingBottom = -1.0f;
    float collapseHysteresis = -1.0f;
    float pageFadeSpeed = -1.0f;
    float statusBarHeight = 0.0f;  // components.status-bar window height
    float contentPadX = 0.0f;      // components.content-area window padding
    float contentPadY = 0.0f;
    float contentMarginTop = -1.0f;
    float contentMarginBottom = -1.0f;
    float edgeFadeZone = -1.0f;
    float contentMaxWidth = -1.0f;  // layout content-max-width
};

// The same with the frame's defaults in place and the scale applied where
// the frame scales.
struct FrameMetrics {
    float windowPadX = 0.0f;          // scaled; 16 when not > 0
    float windowPadXUnscaled = 0.0f;  // the same before scaling
    float windowPadY = 0.0f;          // scaled; 42 when not > 0
    float paddingBottom = 0.0f;       // scaled, as read
    float collapseHysteresis = 0.0f;  // scaled; 60 when negative
    float pageFadeSpeed = 0.0f;       // per second; 8 when negative
    float statusBarHeight = 0.0f;     // scaled; 24 when not > 0
    float contentPadX = 0.0f;         // not scaled; ImGui's window padding when not > 0
    float contentPadY = 0.0f;
    float contentMarginTop = 0.0f;  // as read, not scaled
    float contentMarginBottom = 0.0f;
    float edgeFadeZone = 0.0f;     // scaled; no fade unless > 0
    float contentMaxWidth = 0.0f;  // scaled; 0 no limit
};

FrameMetrics resolveFrameMetrics(const FrameSchema& raw, float scale, float styleWindowPadX, float styleWindowPadY);

// The frame's bands in a window of width x height: a theme may name any size
// a window holds, but the window padding, the padding below, the status bar
// and the content area's margins each take at most an eighth of the window,
// so the sidebar and the page always have room on screen. A margin above
// may pull the page up into the header band, never above the window.
inline constexpr float kBandShare = 1.0f / 8.0f;
FrameMetrics fitFrameToWindow(FrameMetrics m, float width, float height);
// A band of this size in an extent this long (a window's or a page's height,
// never below zero): at most an eighth of it, never negative.
float bandIn(float size, float extent);
// The sidebar's width in a window this wide: at most a third of it.
float sidebarWidthInWindow(float target, float windowWidth);

// ---- Heights and widths ----

// Content height below the header: what is left above the status bar.
float contentHeight(float available, float statusBarHeight, float itemSpacingY, float marginTop, float marginBottom);
// The same kept between the content's top and the status bar's top (screen
// y): what reaches under the status bar cannot be clicked, and a page of
// negative height draws nothing at all.
float contentHeightAbove(float height, float top, float statusBarTop);
// From the cursor down to the status bar, and never past the window's
// bottom. No minimum holds it longer: what reaches under the status bar
// cannot be clicked, and the items shrink to fit instead.
float sidebarHeight(float windowY, float windowHeight, float statusBarHeight, float paddingBottom, float cursorY);

struct ContentSpan {
    float offsetX = 0.0f;  // cursor move to the right
    float width = 0.0f;    // 0: ImGui's full width
};
// The content area centred at maxWidth when that is set and narrower than
// what is available.
ContentSpan contentSpan(float available, float maxWidth);

// ---- Header band ----

// components.main-window / header-title; nullopt where the entry lacks a key.
struct HeaderSchema {
    std::optional<float> padX;
    std::optional<float> padY;
    std::optional<float> logoGap;
    std::optional<float> offsetY;
    float opacity = -1.0f;  // negative: 0.7
    float size = -1.0f;     // negative: the size of the label's font
};

struct HeaderFacts {
    HeaderSchema schema;
    float scale = 1.0f;
    float band = 0.0f;                // the main window's top padding, scaled
    float windowPadXUnscaled = 0.0f;  // pad-x when the entry has none
    float fallbackTitleSize = 0.0f;   // the label font's size (or Subtitle1's)
    bool hasLogo = false;
    int logoWidth = 0;  // texture pixels
    int logoHeight = 0;
};

// Relative to the main window's top-left corner.
struct HeaderLayout {
    bool drawLogo = false;
    float logoX = 0.0f, logoY = 0.0f, logoW = 0.0f, logoH = 0.0f;
    float titleX = 0.0f, titleY = 0.0f;
    float titleSize = 0.0f;
    float opacity = 0.7f;
};
HeaderLayout layoutHeader(const HeaderFacts& facts);

// ---- Sidebar ----

struct CollapseState {
    bool collapsed = false;
    bool override = false;  // the user's toggle suspends the automatic rule
};
// width, threshold and hysteresis in the same (scaled) pixels:
//                       w < T            T <= w < T + H    w >= T + H
//   no override         collapse         no change         expand
//   override, collapsed clear override   stay              stay
//   override, expanded  stay             stay              clear override
CollapseState applyCollapseRule(CollapseState state, float width, float threshold, float hysteresis);

// One frame of the width animation towards target: a jump on the first
// frame or when the scale moved by more than 0.01, else an exponential step
// of speed x dt (the target once that exceeds 1).
float stepSidebarWidth(float width, float target, float scale, float lastScale, float speed, float dt);

// Distinct txids with 0 confirmations that no row with confirmations > 0
// shares; negative confirmations count nowhere.
int countPendingTransactions(const std::vector<TransactionInfo>& transactions);
// The badge count is recomputed only when the list's update time or length
// differs from the ones it was computed for.
bool pendingCountStale(std::int64_t countedStamp, std::size_t countedSize, std::int64_t lastUpdate,
                       std::size_t listSize);

// ---- Page change and fade ----

struct PageChangeFacts {
    NavPage previous = NavPage::Overview;
    NavPage current = NavPage::Overview;
    bool lowSpec = false;
    bool haveSettings = false;
    bool reduceMotion = false;
    bool consoleAutoFocus = false;
};

struct PageChangePlan {
    bool changed = false;
    float pageAlpha = 1.0f;  // the new page's starting opacity
    bool focusConsole = false;
    bool cancelMiningBenchmark = false;
};
PageChangePlan planPageChange(const PageChangeFacts& facts);

// One frame of the fade-in: up by dt x speed, at most 1.
float advancePageAlpha(float alpha, float dt, float speed);

// ---- Edge fade ----

// The factor on a foreground vertex's alpha at height y in a content area
// from top to bottom with a fade zone of the given size: 1 inside, falling
// to 0 at (and beyond) the edges.
float edgeFadeFactor(float y, float top, float bottom, float zone);
// alpha x factor, truncated.
std::uint8_t scaleAlpha(std::uint8_t alpha, float factor);

// ---- Page gate ----

// Pages that need a connected, warmed-up wallet with a known encryption state.
bool isGatedWalletPage(NavPage page);

inline constexpr float kEncryptionCheckTimeoutSeconds = 15.0f;

struct PageGateFacts {
    NavPage page = NavPage::Overview;
    bool poolMinerRunning = false;
    bool encrypted = false;
    bool locked = false;
    bool connected = false;
    bool warmingUp = false;
    bool encryptionStateKnown = false;
    float encryptionCheckTimer = 0.0f;
    float dt = 0.0f;
};

enum class PageView : int { LockScreen = 0, BlockingOverlays = 1, Page = 2 };

struct PageGateOutcome {
    PageView view = PageView::Page;
    float encryptionCheckTimer = 0.0f;
    // The 15 s wait ran out: take the wallet as unencrypted (assumed).
    bool encryptionCheckTimedOut = false;
    bool clearLockScreenFocus = false;
};
PageGateOutcome decidePageGate(const PageGateFacts& facts);

// ---- Overlay latch ----

struct LatchStart {
    bool switchEffectsOff = false;  // for this frame only
    bool overlayThisFrame = false;  // what the toolkit reads during the frame
};
LatchStart overlayLatchStart(bool overlayActive, bool effectsEnabled);

struct LatchEnd {
    bool overlayActive = false;
    bool invalidateCapture = false;  // the overlay fell: blur the page again
};
// stands: a blurred overlay was requested and its open flag is null or true.
LatchEnd overlayLatchEnd(bool wasActive, bool stands);

// ---- Wizard hand-over ----

struct HandOverFacts {
    bool connected = false;
    bool usesEmbeddedNode = false;
    bool haveController = false;
    bool nodeRunning = false;
};

struct HandOverPlan {
    bool startNode = false;
    bool tryConnect = false;
};
HandOverPlan planWizardHandOver(const HandOverFacts& facts);

}  // namespace quorvex::main_window_rules
