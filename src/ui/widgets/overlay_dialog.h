#pragma once
// In-window modal overlays: a full-window scrim that dims or blurs the page
// and swallows its clicks, with a centred content region on a glass card.
// Every dialog draws through BeginOverlayDialog / EndOverlayDialog:
//
//   ui::OverlayDialogSpec spec;
//   spec.title = tr("backup_title");
//   spec.open = &backupDialogOpen;
//   spec.idSuffix = "backup";
//   if (ui::BeginOverlayDialog(spec)) {
//       if (ImGui::IsKeyPressed(ImGuiKey_Escape)) backupDialogOpen = false;
//       ...content...
//       ui::EndOverlayDialog();
//   }
//
// Widgets outside an overlay test hover with IsMouseHoveringRectUnblocked so
// they stay dark under it. Main thread only, inside an ImGui frame.
#include <string>

#include <imgui.h>

namespace quorvex::ui {

// Built on the stack each frame. Sizes are pixels at 100 %.
struct OverlayDialogSpec {
    const char* title = nullptr;  // null: no title
    bool* open = nullptr;         // cleared by a click outside or the close button; null: not dismissable
    int variant = 0;              // 1: page-like (blurred backdrop, no card, plain title)
    bool blurBackdrop = false;    // opaque blurred copy of the window behind instead of a dim scrim
    bool noCard = false;          // no glass card behind the content
    bool plainTitle = false;      // H6 title at the top of the content instead of the header bar
    float maxWidth = 460.0f;
    float fixedHeight = 0.0f;         // above 0: fixed height, never scrolls; 0: sized to the content
    float scrimAlpha = 0.92f;         // alpha of the dim scrim
    float provisionalHeight = 0.85f;  // viewport fraction: bottom of the rectangle used while measuring
    const char* idSuffix = nullptr;   // tells two overlays apart ("_" + suffix on the window names)
};

// True: draw the content into the current window, then call
// EndOverlayDialog. False: nothing is open and EndOverlayDialog must not be
// called. Escape handling is the caller's.
bool BeginOverlayDialog(const OverlayDialogSpec& spec);
void EndOverlayDialog();

// Inside an open dialog: the height from the cursor down to the lowest its
// content may reach before the card has to scroll. A long list placed there
// scrolls by itself and the card stays whole in the window.
float OverlayDialogRoomBelow();

// ImGui's rectangle hover test, blind to what lies under an overlay (drawn
// this frame or the last) or under a modal popup.
bool IsMouseHoveringRectUnblocked(const ImVec2& min, const ImVec2& max, bool clip = true);

// The backdrop of a modal surface that draws its own full-window window (the
// lock screen), over the current window: the blurred scrim's capture and
// acrylic steps under recordName. It marks the frame as showing a modal
// overlay that stands while it is drawn, and the window's own widgets pass
// IsMouseHoveringRectUnblocked.
void DrawModalBackdrop(ImDrawList* drawList, const char* recordName);

// Eased wheel scrolling of the current window; call right after beginning a
// child that has ImGui's own wheel scrolling switched off. Callers pass 12.
void SmoothScrollCurrentWindow(float speed);

// The dim scrim's colour (0.04, 0.04, 0.06) with the given alpha.
ImU32 OverlayScrimColor(float alpha);

// ---- process-wide overlay state ----

struct OverlayState {
    int lastOverlayFrame = -100;  // ImGui frame of the last BeginOverlayDialog
    // A blurred scrim is re-capturing the window behind it (its first three
    // frames, or three after the viewport changed size).
    bool scrimCapturing = false;
    // Set by a blurred-backdrop overlay this frame; read and cleared by the
    // frame's end-of-frame latch.
    bool blurOverlayActive = false;
    bool* blurOverlayOpen = nullptr;
    // The window of the last DrawModalBackdrop: inside the overlay.
    ImGuiID modalHostWindow = 0;
    // The innermost open overlay: its content name when auto-sized, and
    // whether its measuring clip is pushed.
    std::string currentAutoSizeKey;
    bool measuringClipPushed = false;
};
OverlayState& GetOverlayState();

// The latch's question: a blurred overlay was requested this frame and its
// open flag is null or still true.
bool BlurOverlayStands();
// Clears the request and the remembered open flag.
void ClearBlurOverlay();

// The animation flag: set by eased scrolling while it still moves; the frame
// loop clears it before each frame and draws the next one at once while set.
void SetAnimationFlag();
bool AnimationFlagSet();
void ClearAnimationFlag();

// ---- pure pieces, exposed for tests ----

// Per-dialog auto-size record, kept per content name.
struct OverlayAutoSize {
    float measuredHeight = 0.0f;
    int stableFrames = 0;
    int framesSinceAppear = 0;
    bool settled = false;
    bool tooTall = false;
};

struct OverlayCardRect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float width = 0.0f;
    float bottom = 0.0f;
    bool measuring = false;  // content drawn invisibly this frame
};

// Places the card for this frame; advances the auto-size record (null for a
// fixed-height dialog). scale is the effective scale.
OverlayCardRect PlaceOverlayCard(const OverlayDialogSpec& spec, const ImVec2& viewportPos, const ImVec2& viewportSize,
                                 float scale, bool appearing, OverlayAutoSize* autoSize);
// Records the content height h measured at the end of a frame.
void RecordOverlayHeight(OverlayAutoSize& autoSize, float h);

struct SmoothScrollState {
    float target = 0.0f;
    float current = 0.0f;
    bool initialised = false;
};

struct SmoothScrollInput {
    float scrollY = 0.0f;
    float scrollMaxY = 0.0f;
    float wheel = 0.0f;       // this frame's vertical wheel
    bool wheelApplies = false;  // pointer in the window and no popup open
    float lineHeight = 0.0f;  // text line height with spacing
    float speed = 12.0f;
    float deltaTime = 0.0f;
};

// One eased step; returns the scroll position to set. animating tells
// whether the target is not reached yet.
float SmoothScrollStep(SmoothScrollState& state, const SmoothScrollInput& in, bool& animating);

namespace detail {
// Forgets every capture, auto-size and scroll record and the process state.
void ResetOverlayState();
}  // namespace detail

}  // namespace quorvex::ui
