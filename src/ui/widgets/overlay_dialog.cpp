/*
 * Full-screen overlay dialogs drawn with ImGui. BeginOverlayDialog opens a viewport-sized scrim
 * window that takes every click, optionally paints a blurred backdrop, places a card and opens a
 * child window for the content. EndOverlayDialog closes both and records the content's measured
 * height, which PlaceOverlayCard uses on later frames. Until that height is known and stable, the
 * content is laid out invisibly under an empty clip rect. File-scope state ties the pieces
 * together: g_state records the last overlay frame and modal host, which
 * IsMouseHoveringRectUnblocked uses to block the page beneath, and g_records holds per-name
 * capture, size and scroll records plus a stack for nested dialogs.
 */
#include "ui/widgets/overlay_dialog.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

namespace {

// windowName appends "_suffix" to these, giving each dialog its own scrim and content pair.
constexpr const char* kScrimName = "##OverlayScrim";
constexpr const char* kContentName = "##OverlayDialogContent";
// The length of kScrimName, so the strncmp in IsMouseHoveringRectUnblocked matches suffixed scrim
// names as well as the bare one.
constexpr std::size_t kScrimPrefixLength = 14;
constexpr const char* kCloseIcon = "\xee\x97\x8d";  // U+E5CD

// One per scrim name. lastFrame starts far in the past, so the first draw counts as a gap and
// starts a capture.
struct CaptureRecord {
    int lastFrame = -100;
    int captureFramesLeft = 0;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
};

// What an overlay begun inside another's content hides of the outer one.
struct OuterOverlay {
    // The outer overlay's currentAutoSizeKey and measuringClipPushed, saved while an inner one
    // runs and restored by EndOverlayDialog.
    std::string autoSizeKey;
    bool measuringClipPushed = false;
};

// Entries are created on first use and kept until detail::ResetOverlayState, so reopening a dialog
// reuses its earlier records.
struct Records {
    std::unordered_map<std::string, CaptureRecord> captures;
    std::unordered_map<std::string, OverlayAutoSize> autoSizes;
    std::unordered_map<ImGuiID, SmoothScrollState> scrolls;
    std::vector<OuterOverlay> outer;
    // The number of overlays begun and not yet ended; outer holds one entry fewer than this while
    // nested.
    int depth = 0;
};

OverlayState g_state;
Records g_records;
// Set when the next frame must be drawn without waiting for input; only ClearAnimationFlag resets
// it.
bool g_animation = false;

// For example, base "##OverlayScrim" with suffix "a" gives "##OverlayScrim_a"; a null suffix
// leaves the base unchanged.
std::string windowName(const char* base, const char* suffix) {
    std::string name(base);
    if (suffix) {
        name += '_';
        name += suffix;
    }
    return name;
}

// Replaces only the alpha byte; out-of-range alpha is clamped, so 300 becomes 255.
ImU32 withAlpha(ImU32 c, int alpha) {
    alpha = std::clamp(alpha, 0, 255);
    return (c & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
}

int alphaOf(ImU32 c) { return static_cast<int>((c >> IM_COL32_A_SHIFT) & 0xFF); }

// Null when the backend installs no capture hook; the scrim then draws without a blurred capture.
ImDrawCallback forceCaptureCallback() {
    const AcrylicHooks& hooks = GetAcrylicHooks();
    return hooks.forceCaptureCallback ? hooks.forceCaptureCallback() : nullptr;
}

// The blurred backdrop: snapshot the page on the first frames, then the
// opaque inline background with the blurred capture over it once one exists.
void drawBlurredScrim(ImDrawList* dl, const std::string& scrimName, const ImVec2& pos, const ImVec2& size,
                      bool* open) {
    const int frame = ImGui::GetFrameCount();
    g_state.blurOverlayActive = true;
    g_state.blurOverlayOpen = open;

    CaptureRecord& rec = g_records.captures[scrimName];
    // Read before lastFrame is overwritten: a blurred capture exists only if this scrim was also
    // drawn on the previous frame.
    const bool drawnLastFrame = rec.lastFrame == frame - 1;
    // A skipped frame or a resized viewport makes the old snapshot stale, so three capture frames
    // start again. On the first open, lastFrame is -100, so this branch always runs.
    if (rec.lastFrame < frame - 1 || rec.viewportWidth != size.x || rec.viewportHeight != size.y) {
        rec.captureFramesLeft = 3;
        g_state.scrimCapturing = true;
    } else {
        g_state.scrimCapturing = rec.captureFramesLeft > 0;
    }
    rec.lastFrame = frame;
    rec.viewportWidth = size.x;
    rec.viewportHeight = size.y;

    const ImDrawCallback capture = forceCaptureCallback();
    // The counter also runs down when no hook exists, so capturing always ends after three frames.
    if (rec.captureFramesLeft > 0) {
        if (capture) {
            dl->AddCallback(capture, nullptr);
            // Follows the capture callback so the renderer restores its state before later draw
            // commands.
            dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        }
        --rec.captureFramesLeft;
    }
    DrawInlineBackground(dl, pos, ImVec2(pos.x + size.x, pos.y + size.y), drawnLastFrame && capture != nullptr);
}

// The header band at the content window's top edge: a dark gradient, a
// primary-coloured rule, the title and, when dismissable, the close button.
// While measuring only its space is taken.
void drawHeaderBar(const OverlayDialogSpec& spec, float s, float rounding, bool measuring) {
    // Layout space for the 36-unit band plus an 8-unit margin, minus the item spacing the Dummy
    // adds after itself. For example, at s 1 with spacing 4 the gap is 40.
    const float gap = std::max(0.0f, 36.0f * s + 8.0f * s - ImGui::GetStyle().ItemSpacing.y);
    if (measuring) {
        ImGui::Dummy(ImVec2(0.0f, gap));
        return;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 wp = ImGui::GetWindowPos();
    const ImVec2 ws = ImGui::GetWindowSize();
    const float band = 36.0f * s;
    const ColorScheme& scheme = GetColorScheme();

    // The window's clip rect is inset by half its padding; the band is not.
    ImGui::PushClipRect(wp, ImVec2(wp.x + ws.x, wp.y + ws.y), false);

    // Gradient with the card's top corners: paint one colour, then scale
    // each vertex's alpha (anti-aliasing fringe included) by its height.
    const int first = dl->VtxBuffer.Size;
    // Filled at alpha 0x28 (40), so the loop below can read each vertex's share of that alpha.
    dl->AddRectFilled(wp, ImVec2(wp.x + ws.x, wp.y + band), IM_COL32(0, 0, 0, 0x28), rounding,
                      ImDrawFlags_RoundCornersTop);
    for (int i = first; i < dl->VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl->VtxBuffer[i];
        // Each vertex's alpha is divided by 40, then multiplied by a target that falls from 40 at
        // the top to 20 at the band's bottom. A mid-band interior vertex gets 30, and fringe
        // vertices at 0 stay 0.
        const float t = std::clamp((v.pos.y - wp.y) / band, 0.0f, 1.0f);
        const float target = 40.0f + (20.0f - 40.0f) * t;
        const float a = static_cast<float>(alphaOf(v.col)) / 40.0f * target;
        v.col = IM_COL32(0, 0, 0, static_cast<int>(a + 0.5f));
    }

    // The given colour is used when the variable does not resolve.
    const ImU32 primary = UISchema::instance().resolveColor("var(--primary)", 0xff50af4c);
    // The rule is drawn at 60 % of the primary colour's own alpha.
    dl->AddLine(ImVec2(wp.x, wp.y + band), ImVec2(wp.x + ws.x, wp.y + band),
                withAlpha(primary, std::min(255, static_cast<int>(static_cast<float>(alphaOf(primary)) * 0.6f))),
                1.0f);

    ImFont* titleFont = Typography::instance().getFont(TypeStyle::Subtitle1);
    const float titleSize = FontDrawSize(titleFont);
    DrawTextWithShadow(dl, titleFont, titleSize, ImVec2(wp.x + 16.0f * s, wp.y + (band - titleSize) * 0.5f),
                       scheme.onSurface, spec.title);

    // The close button is drawn only when the caller passed an open flag for it to clear.
    if (spec.open) {
        const float side = 24.0f * s;
        // A 24-unit square, 12 units from the right edge, vertically centred on the band.
        const ImVec2 max(wp.x + ws.x - 12.0f * s, wp.y + (band + side) * 0.5f);
        const ImVec2 min(max.x - side, max.y - side);
        const bool hovered = ImGui::IsMouseHoveringRect(min, max, true);
        if (hovered) dl->AddRectFilled(min, max, IM_COL32(255, 255, 255, ImGui::IsMouseClicked(0) ? 0x28 : 0x19), 4.0f * s);
        ImFont* icon = IconFont(IconSize::Small);
        const ImVec2 size = CalcTextSizeIn(icon, kCloseIcon);
        dl->AddText(icon, FontDrawSize(icon), ImVec2(min.x + (side - size.x) * 0.5f, min.y + (side - size.y) * 0.5f),
                    hovered ? IM_COL32_WHITE : scheme.onSurfaceMedium, kCloseIcon);
        // Closes on release over the button, not on press.
        if (hovered && ImGui::IsMouseReleased(0)) *spec.open = false;
    }
    ImGui::PopClipRect();

    ImGui::Dummy(ImVec2(0.0f, gap));
}

}  // namespace

// A near-black scrim colour; alpha is clamped to 0..1.
ImU32 OverlayScrimColor(float alpha) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(0.04f, 0.04f, 0.06f, std::clamp(alpha, 0.0f, 1.0f)));
}

namespace {

// The card keeps this much of the window free, above and below together.
constexpr float kCardMargin = 32.0f;

}  // namespace

OverlayCardRect PlaceOverlayCard(const OverlayDialogSpec& spec, const ImVec2& vpPos, const ImVec2& vpSize, float scale,
                                 bool appearing, OverlayAutoSize* a) {
    OverlayCardRect r;
    // The card leaves at least 16 px on each side. For example, a viewport 800 wide with maxWidth
    // 600 at scale 1.5 gives min(768, 900) = 768, and x0 16.
    r.width = std::min(vpSize.x - 32.0f, spec.maxWidth * scale);
    r.x0 = vpPos.x + (vpSize.x - r.width) * 0.5f;

    // A fixed height, or no auto-size record: the card is centred, and its height is capped at the
    // viewport height less kCardMargin.
    if (spec.fixedHeight > 0.0f || !a) {
        const float h = std::min(vpSize.y - kCardMargin, spec.fixedHeight * scale);
        r.y0 = vpPos.y + (vpSize.y - h) * 0.5f;
        r.bottom = r.y0 + h;
        return r;
    }

    // Opening again resets the measuring state; framesSinceAppear then counts frames until the
    // card settles.
    if (appearing) {
        a->stableFrames = 0;
        a->framesSinceAppear = 1;
        a->settled = false;
        a->tooTall = false;
    } else if (!a->settled) {
        ++a->framesSinceAppear;
    }
    const float room = vpSize.y - kCardMargin;
    // tooTall stays set until the next appearing, even if the content shrinks.
    if (a->measuredHeight > room) a->tooTall = true;

    // Measuring continues while no height is known, or until one stable frame or 8 frames have
    // passed. On the first frame after appearing (stableFrames 0, framesSinceAppear 1), the card
    // is measured in a provisional rect from 15 % of the viewport down to provisionalHeight of it.
    if (a->measuredHeight <= 0.0f || (!a->settled && a->stableFrames < 1 && a->framesSinceAppear < 8)) {
        r.measuring = true;
        r.y0 = vpPos.y + 0.15f * vpSize.y;
        r.bottom = vpPos.y + spec.provisionalHeight * vpSize.y;
        return r;
    }
    // Once settled, height changes move and resize the card directly, without new measuring
    // frames.
    a->settled = true;
    if (a->tooTall) {
        r.y0 = vpPos.y + 16.0f;
        r.bottom = r.y0 + room;
    } else {
        // For a viewport 800 high (room 768) and a measured height of 400, y0 is 200. A height
        // equal to room puts the top at 16.
        r.y0 = a->measuredHeight < room ? vpPos.y + (vpSize.y - a->measuredHeight) * 0.5f : vpPos.y + 16.0f;
        r.bottom = r.y0 + a->measuredHeight;
    }
    return r;
}

void RecordOverlayHeight(OverlayAutoSize& a, float h) {
    // Counts consecutive records within 1 px of the previous one; a height of 0 or a jump resets
    // the count.
    a.stableFrames = (h > 0.0f && std::fabs(h - a.measuredHeight) <= 1.0f) ? a.stableFrames + 1 : 0;
    a.measuredHeight = h;
}

bool BeginOverlayDialog(const OverlayDialogSpec& spec) {
    // Variant 1 implies a blurred backdrop, no card and a plain title.
    const bool blur = spec.blurBackdrop || spec.variant == 1;
    const bool bare = spec.noCard || spec.variant == 1;
    const bool plain = spec.plainTitle || spec.variant == 1;
    const bool fixed = spec.fixedHeight > 0.0f;
    // IsMouseHoveringRectUnblocked blocks the page for this frame and the next.
    g_state.lastOverlayFrame = ImGui::GetFrameCount();

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float s = Layout::currentEffectiveScale();
    const std::string scrimName = windowName(kScrimName, spec.idSuffix);
    const std::string contentName = windowName(kContentName, spec.idSuffix);

    ImGui::SetNextWindowPos(vp->Pos, ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(vp->Size, ImGuiCond_Always);
    // Above ordinary windows, but a popup opened from the dialog keeps focus,
    // and so does a field of the dialog's own: focusing the scrim again would
    // hand the keyboard to a window without navigation, where Tab moves nothing.
    if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
        const ImGuiWindow* nav = GImGui->NavWindow;
        const ImGuiWindow* scrimBefore = ImGui::FindWindowByName(scrimName.c_str());
        // On the first frame no scrim exists yet, so the dialog takes focus when it opens.
        if (!nav || !scrimBefore || nav->RootWindow != scrimBefore) ImGui::SetNextWindowFocus();
    }
    ImGui::PushStyleColor(ImGuiCol_WindowBg, blur ? IM_COL32(0, 0, 0, 0) : OverlayScrimColor(spec.scrimAlpha));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    constexpr ImGuiWindowFlags kScrimFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                             ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings |
                                             ImGuiWindowFlags_NoNav;
    // Undoes only what was pushed so far and returns false; the caller then must not call
    // EndOverlayDialog.
    if (!ImGui::Begin(scrimName.c_str(), nullptr, kScrimFlags)) {
        ImGui::End();
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor();
        return false;
    }
    ImGuiWindow* scrim = ImGui::GetCurrentWindow();
    // Used both to reset auto sizing and to ignore the click that opened the dialog.
    const bool appearing = ImGui::IsWindowAppearing();
    ImDrawList* dl = ImGui::GetWindowDrawList();

    if (blur)
        drawBlurredScrim(dl, scrimName, vp->Pos, vp->Size, spec.open);
    else
        g_state.scrimCapturing = false;

    // Every click and the hover meant for the page lands here.
    ImGui::SetCursorScreenPos(vp->Pos);
    // Covers the whole viewport, so the hover and clicks go to this button and not to windows
    // beneath.
    ImGui::InvisibleButton("##OverlayInputBlocker", vp->Size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);

    // Keyed by the content window name, so each suffixed dialog keeps its own measurements.
    OverlayAutoSize* autoSize = fixed ? nullptr : &g_records.autoSizes[contentName];
    const OverlayCardRect card = PlaceOverlayCard(spec, vp->Pos, vp->Size, s, appearing, autoSize);
    const ImVec2 cardMin(card.x0, card.y0);
    const ImVec2 cardMax(card.x0 + card.width, card.bottom);

    // While measuring, the card rect is provisional, so no panel is drawn and outside clicks do
    // not close the dialog.
    if (!card.measuring) {
        if (!bare) {
            GlassPanelSpec glass;
            glass.rounding = 16.0f * s;
            glass.fillAlpha = 60;
            glass.borderAlpha = 90;
            glass.borderWidth = 1.0f;
            DrawGlassPanel(dl, cardMin, cardMax, glass);
        }
        // A press outside the card, on the scrim itself: a press on a popup
        // opened from the dialog (a combo list hanging past the card) is not
        // one.
        ImGuiContext& g = *GImGui;
        const bool onScrim = g.HoveredWindow && g.HoveredWindow->RootWindow == scrim;
        if (spec.open && !appearing && onScrim && ImGui::IsMouseClicked(0) &&
            !ImRect(cardMin, cardMax).Contains(ImGui::GetIO().MousePos))
            *spec.open = false;
    }

    ImGui::SetCursorScreenPos(cardMin);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, (bare ? 20.0f : 16.0f) * s);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(28.0f * s, (bare ? 20.0f : 24.0f) * s));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGuiChildFlags childFlags = ImGuiChildFlags_AlwaysUseWindowPadding;
    ImGuiWindowFlags windowFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    ImVec2 size(card.width, card.bottom - card.y0);
    if (!fixed) {
        // A too-tall card gets a fixed height and scrolling; otherwise ImGui sizes its height from
        // the content.
        if (autoSize->tooTall) {
            windowFlags = 0;
        } else {
            childFlags |= ImGuiChildFlags_AutoResizeY;
            size.y = 0.0f;
        }
    }
    const bool visible = ImGui::BeginChild(contentName.c_str(), size, childFlags, windowFlags);
    if (bare) {
        // The padding is the content region's own; windows opened inside see
        // the scrim's zero padding.
        ImGui::PopStyleVar();
        // Replaces the popped padding on the style stack, so EndOverlayDialog's PopStyleVar(2)
        // still balances in both cases.
        ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.5f, 0.5f));
    }
    // Unwinds in reverse: child, child colour, two child vars, scrim window, three scrim vars,
    // scrim colour.
    if (!visible) {
        ImGui::EndChild();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar(2);
        ImGui::End();
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor();
        return false;
    }

    // Only a nested overlay saves the outer state; at depth 0 there is nothing to restore.
    if (g_records.depth > 0)
        g_records.outer.push_back(OuterOverlay{g_state.currentAutoSizeKey, g_state.measuringClipPushed});
    ++g_records.depth;
    g_state.currentAutoSizeKey = fixed ? std::string() : contentName;
    g_state.measuringClipPushed = false;

    if (card.measuring) {
        // Drawn, laid out and measured, but invisible: the next frames must
        // come without waiting for input, or the card shows only when the
        // mouse moves.
        SetAnimationFlag();
        const ImVec2 p = ImGui::GetWindowPos();
        // A zero-area clip rect: items are laid out and measured, but nothing shows.
        ImGui::PushClipRect(p, p, false);
        g_state.measuringClipPushed = true;
    }

    if (spec.title) {
        if (plain) {
            Typography::instance().text(TypeStyle::H6, spec.title);
            ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingXs * Layout::densityScale()));
        } else {
            drawHeaderBar(spec, s, bare ? 0.0f : 16.0f * s, card.measuring);
        }
    }
    return true;
}

void EndOverlayDialog() {
    // Popped before the child ends, so the clip stack stays balanced.
    if (g_state.measuringClipPushed) {
        ImGui::PopClipRect();
        g_state.measuringClipPushed = false;
    }
    // The height the content asks for, read before the child ends: ImGui
    // sizes a new child from the last frame's content, which a first frame
    // lacks, so the child's own height would cost an extra measuring frame.
    float measured = 0.0f;
    if (!g_state.currentAutoSizeKey.empty()) {
        const ImGuiWindow* w = ImGui::GetCurrentWindow();
        const float bottom = std::max(w->DC.CursorMaxPos.y, w->DC.IdealMaxPos.y);
        // The content's extent plus padding at top and bottom. For example, content from y 100 to
        // 400 with padding 24 gives 348.
        measured = bottom - w->DC.CursorStartPos.y + 2.0f * w->WindowPadding.y;
    }
    ImGui::EndChild();
    if (!g_state.currentAutoSizeKey.empty())
        RecordOverlayHeight(g_records.autoSizes[g_state.currentAutoSizeKey], measured);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();

    if (g_records.depth > 0) --g_records.depth;
    // Restores the outer dialog's state only while still nested; at depth 0 the key is cleared.
    if (!g_records.outer.empty() && g_records.depth > 0) {
        g_state.currentAutoSizeKey = std::move(g_records.outer.back().autoSizeKey);
        g_state.measuringClipPushed = g_records.outer.back().measuringClipPushed;
        g_records.outer.pop_back();
    } else {
        g_state.currentAutoSizeKey.clear();
    }
}

// Space left for content below the cursor within a full-height card. For example, a viewport 800
// high gives room 768; a cursor 300 below the window top with no scroll and padding 24 leaves 444.
float OverlayDialogRoomBelow() {
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    const float room = ImGui::GetMainViewport()->Size.y - kCardMargin;
    // From the card's top: what is laid out so far and the bottom padding.
    const float used = w->DC.CursorPos.y - w->Pos.y + w->Scroll.y + w->WindowPadding.y;
    return std::max(0.0f, room - used);
}

bool IsMouseHoveringRectUnblocked(const ImVec2& min, const ImVec2& max, bool clip) {
    if (!ImGui::IsMouseHoveringRect(min, max, clip)) return false;
    ImGuiContext& g = *GImGui;
    const int frame = g.FrameCount;
    // Within a frame of an overlay, hovering counts only from a window inside a scrim or the modal
    // host, found by walking up the parent chain.
    if (g_state.lastOverlayFrame == frame || g_state.lastOverlayFrame == frame - 1) {
        bool inside = false;
        for (ImGuiWindow* w = g.CurrentWindow; w && !inside; w = w->ParentWindow)
            inside = std::strncmp(w->Name, kScrimName, kScrimPrefixLength) == 0 ||
                     (g_state.modalHostWindow != 0 && w->ID == g_state.modalHostWindow);
        if (!inside) return false;
    }
    // An open, visible modal popup other than the current window also blocks the hover.
    for (const ImGuiPopupData& popup : g.OpenPopupStack) {
        const ImGuiWindow* w = popup.Window;
        if (w && (w->Flags & ImGuiWindowFlags_Modal) && (w->Active || w->WasActive) && !w->Hidden &&
            w != g.CurrentWindow)
            return false;
    }
    return true;
}

float SmoothScrollStep(SmoothScrollState& st, const SmoothScrollInput& in, bool& animating) {
    if (!st.initialised) {
        st.target = st.current = in.scrollY;
        st.initialised = true;
    }
    // Moved by the scrollbar or by code: follow it.
    if (std::fabs(in.scrollY - st.current) > 1.0f) st.target = st.current = in.scrollY;
    const float maxY = std::max(0.0f, in.scrollMaxY);
    if (in.wheelApplies && in.wheel != 0.0f)
        st.target = std::clamp(st.target - in.wheel * 3.0f * in.lineHeight, 0.0f, maxY);
    // Keeps the target in range when the content shrinks.
    st.target = std::min(st.target, maxY);
    // Exponential easing independent of frame rate. At speed 10 and dt 0.016, about 15 % of the
    // remaining distance is covered this frame.
    st.current += (st.target - st.current) * (1.0f - std::exp(-in.speed * in.deltaTime));
    animating = std::fabs(st.current - st.target) >= 0.5f;
    // Within half a pixel, the scroll snaps to the target and animation stops.
    if (!animating) st.current = st.target;
    return st.current;
}

void SmoothScrollCurrentWindow(float speed) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (!window) return;
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 mouse = io.MousePos;
    const bool inside = mouse.x >= window->Pos.x && mouse.x < window->Pos.x + window->Size.x &&
                        mouse.y >= window->Pos.y && mouse.y < window->Pos.y + window->Size.y;

    SmoothScrollInput in;
    in.scrollY = ImGui::GetScrollY();
    in.scrollMaxY = ImGui::GetScrollMaxY();
    in.wheel = io.MouseWheel;
    // Only a wheel over this window counts, and none while any popup is open.
    in.wheelApplies = inside && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    in.lineHeight = ImGui::GetTextLineHeightWithSpacing();
    in.speed = speed;
    in.deltaTime = io.DeltaTime;
    bool animating = false;
    // State is kept per window ID for as long as the records live.
    const float y = SmoothScrollStep(g_records.scrolls[window->ID], in, animating);
    if (animating) SetAnimationFlag();
    ImGui::SetScrollY(y);
}

// Gives an ordinary window the overlay backdrop. modalHostWindow lets hovering inside that window
// pass the overlay check.
void DrawModalBackdrop(ImDrawList* drawList, const char* recordName) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (!drawList || !window) return;
    g_state.lastOverlayFrame = ImGui::GetFrameCount();
    g_state.modalHostWindow = window->ID;
    // A null open flag means BlurOverlayStands holds for as long as the backdrop is active; a null
    // name shares the "" record.
    drawBlurredScrim(drawList, recordName ? recordName : "", window->Pos, window->Size, nullptr);
}

OverlayState& GetOverlayState() { return g_state; }

bool BlurOverlayStands() {
    // True while a blurred backdrop is active and its open flag is absent or still set.
    return g_state.blurOverlayActive && (!g_state.blurOverlayOpen || *g_state.blurOverlayOpen);
}

void ClearBlurOverlay() {
    g_state.blurOverlayActive = false;
    g_state.blurOverlayOpen = nullptr;
}

void SetAnimationFlag() { g_animation = true; }
bool AnimationFlagSet() { return g_animation; }
void ClearAnimationFlag() { g_animation = false; }

namespace detail {
// Returns all overlay state, records and the animation flag to their defaults.
void ResetOverlayState() {
    g_state = OverlayState{};
    g_records = Records{};
    g_animation = false;
}
}  // namespace detail

}  // namespace quorvex::ui
