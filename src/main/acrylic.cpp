/*
 * Lets ImGui code draw frosted-glass surfaces through the single AcrylicBackend, and keeps a small
 * facade state of its own beside it. BeginFrame passes size changes to the back end and, for the
 * first few frames, re-arms its capture countdown. The draw callbacks copy the backdrop while
 * ImGui renders. DrawAcrylicRect and the Begin/End wrappers lay the material over a rectangle,
 * popup, window or child. Until Init succeeds, each entry point returns early, draws a plain fill
 * or reports a neutral value. Settings are written straight into the back end, except quality,
 * which always goes through setQuality so the render targets are rebuilt.
 */
#include "main/acrylic.h"

#include <algorithm>
#include <cmath>

#include "ui/theme/ui_schema.h"
#include "util/logger.h"

namespace quorvex::ui::ImGuiAcrylic {

namespace {

// One preset: its display name, the back-end quality and the blur multiplier. Rows follow the
// AcrylicLevel values, so Off is row 0 and Standard is row 3.
struct LevelRow {
    const char* name;
    int quality;
    float blur;
};

// Qualities 2 and 3 each appear in two rows that differ only in blur, so LevelFromValues has to
// tell them apart by blur distance.
constexpr LevelRow kLevels[kLevelCount] = {
    {"Off", 0, 0.0f},      {"Subtle", 1, 0.6f}, {"Light", 2, 1.0f},
    {"Standard", 2, 1.5f}, {"Strong", 3, 2.5f}, {"Frosted", 3, 4.0f},
};
// Row used for an out-of-range level index and for a quality that no row holds.
constexpr int kStandardLevel = 3;
constexpr int kStartupRecaptureFrames = 3;

// Facade-side counters, kept apart from the back end; ResetState replaces the whole struct with a
// default-constructed one.
struct FacadeState {
    bool initialised = false;
    bool capturedThisFrame = false;
    // Both sizes start at 0, so the first BeginFrame with a real size always reaches
    // backend().resize.
    int lastWidth = 0;
    int lastHeight = 0;
    // Frames left in which BeginFrame re-arms the countdown. It drops from 3 once per process, and
    // only ResetState restores it.
    int startupRecaptureFrames = kStartupRecaptureFrames;
};

FacadeState& state() {
    static FacadeState s;
    return s;
}

AcrylicBackend& backend() { return AcrylicBackend::instance(); }

bool ready() { return state().initialised; }

// Runs while ImGui renders, when the draw list reaches it. The back end's countdown decides
// whether a copy is really made; the flag is set after Init either way.
void captureCallback(const ImDrawList*, const ImDrawCmd*) {
    if (!ready()) return;
    backend().captureBackgroundDirect();
    state().capturedThisFrame = true;
}

// The same as captureCallback, except that the back end copies whatever its countdown holds.
void forceCaptureCallback(const ImDrawList*, const ImDrawCmd*) {
    if (!ready()) return;
    backend().captureBackgroundForced();
    state().capturedThisFrame = true;
}

// A negative size is taken as unset, and the fallback is returned instead.
float schemaSize(const char* section, const char* key, float fallback) {
    const float v = UISchema::instance().get(section, key).size;
    return v < 0.0f ? fallback : v;
}

// Material over the current window's rectangle on its own draw list.
void drawOverCurrentWindow(const AcrylicMaterial& material, float rounding) {
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    DrawAcrylicRect(ImGui::GetWindowDrawList(), pos, ImVec2(pos.x + size.x, pos.y + size.y), material, rounding);
}

// Shared tail of the three popup wrappers, each of which pushed one PopupBg colour. When the popup
// is not open, the caller must not call EndAcrylicPopup (ImGui allows EndPopup only after a true
// Begin), so the colour is popped here. When it is open, the push stays for EndAcrylicPopup.
bool finishPopupBegin(bool open, const AcrylicMaterial& material) {
    if (!open) {
        ImGui::PopStyleColor();
        return false;
    }
    drawOverCurrentWindow(material, ImGui::GetStyle().PopupRounding);
    return true;
}

} // namespace

// After a success, later calls return true at once. After a failure, each call tries
// backend().init() again.
bool Init() {
    if (state().initialised) return true;
    const bool ok = backend().init();
    if (ok) {
        state().initialised = true;
        QLOG("ImGuiAcrylic: Initialized successfully\n");
    } else {
        QLOG("ImGuiAcrylic: Failed to initialize acrylic material\n");
    }
    return ok;
}

void Shutdown() {
    if (!state().initialised) return;
    backend().shutdown();
    state().initialised = false;
    QLOG("ImGuiAcrylic: Shut down\n");
}

bool IsAvailable() { return state().initialised && backend().initialised(); }

// Sizes go to the back end only when they change. For example, 1280x800 followed by 1280x720 calls
// backend().resize(1280, 720), which rebuilds its targets.
void BeginFrame(int width, int height) {
    FacadeState& s = state();
    if (!s.initialised) return;
    if (width != s.lastWidth || height != s.lastHeight) {
        s.lastWidth = width;
        s.lastHeight = height;
        backend().resize(width, height);
    }
    // The first frames bring in backdrop textures and fonts; keep capturing.
    if (s.startupRecaptureFrames > 0) {
        --s.startupRecaptureFrames;
        // A countdown of 2 lets the next two counted callbacks copy. Doing this on each of the
        // three startup frames keeps copies coming while the early frames change.
        backend().setCaptureCountdown(2);
    }
    // Cleared here and set only by the callbacks during this frame's rendering.
    s.capturedThisFrame = false;
}

void InvalidateCapture() {
    if (!ready()) return;
    backend().setCaptureCountdown(2);
}

ImDrawCallback GetCaptureCallback() { return &captureCallback; }

ImDrawCallback GetForceCaptureCallback() { return &forceCaptureCallback; }

bool CapturedThisFrame() { return state().capturedThisFrame; }

void SetNoiseTextureProvider(NoiseTextureProvider provider) { backend().setNoiseTextureProvider(provider); }

// Blur is used only when both the facade and the back end are initialised and both the global and
// the material switches are on. Otherwise the rectangle is a flat fill in material.fallbackColor
// at that colour's own alpha, with no grain. A null list draws nothing.
void DrawAcrylicRect(ImDrawList* list, const ImVec2& min, const ImVec2& max, const AcrylicMaterial& material,
                     float rounding) {
    if (!list) return;
    AcrylicBackend& b = backend();
    if (ready() && b.initialised() && b.settings.enabled && material.enabled) {
        b.drawRect(list, min, max, material, rounding);
        return;
    }
    list->AddRectFilled(min, max, ImGui::ColorConvertFloat4ToU32(material.fallbackColor), rounding);
}

void DrawAcrylicRectDefault(ImDrawList* list, const ImVec2& min, const ImVec2& max, float rounding) {
    DrawAcrylicRect(list, min, max, AcrylicMaterial{}, rounding);
}

bool BeginAcrylicPopupContextItem(const char* id, ImGuiPopupFlags flags, const AcrylicMaterial& material) {
    ImGui::PushStyleColor(ImGuiCol_PopupBg, IM_COL32(0, 0, 0, 0));
    return finishPopupBegin(ImGui::BeginPopupContextItem(id, flags), material);
}

bool BeginAcrylicPopup(const char* id, ImGuiWindowFlags flags, const AcrylicMaterial& material) {
    ImGui::PushStyleColor(ImGuiCol_PopupBg, IM_COL32(0, 0, 0, 0));
    return finishPopupBegin(ImGui::BeginPopup(id, flags), material);
}

bool BeginAcrylicPopupContextWindow(const char* id, ImGuiPopupFlags flags, const AcrylicMaterial& material) {
    ImGui::PushStyleColor(ImGuiCol_PopupBg, IM_COL32(0, 0, 0, 0));
    return finishPopupBegin(ImGui::BeginPopupContextWindow(id, flags), material);
}

// Two colours are pushed and one is popped at once, so that, as in the other popup wrappers,
// exactly one push (here the dim colour) is left for EndAcrylicPopup, or is popped below when the
// modal is not visible.
bool BeginAcrylicPopupModal(const char* name, bool* open, ImGuiWindowFlags flags, const AcrylicMaterial& material) {
    ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, IM_COL32(0, 0, 0, 0));
    const bool visible = ImGui::BeginPopupModal(name, open, flags);
    ImGui::PopStyleColor();  // the popup background
    if (!visible) {
        ImGui::PopStyleColor();  // the dim colour
        return false;
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImVec2 vpMax(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y);
    // Schema values default to 12 and 14 and are clamped to a valid 8-bit alpha, so 300 becomes
    // 255 and -5 becomes 0.
    const int fillAlpha = std::clamp(static_cast<int>(schemaSize("components.modal-scrim", "fill-alpha", 12.0f)), 0, 255);
    const int noiseAlpha =
        std::clamp(static_cast<int>(schemaSize("components.modal-scrim", "noise-alpha", 14.0f)), 0, 255);
    // The scrim covers the whole viewport, beyond the modal's own clip rect.
    list->PushClipRect(vp->Pos, vpMax, false);
    // A faint white fill, with grain on top, replaces ImGui's dim, which was pushed as transparent
    // above.
    list->AddRectFilled(vp->Pos, vpMax, IM_COL32(255, 255, 255, fillAlpha));
    backend().drawNoiseOverlay(list, vp->Pos, vpMax, IM_COL32(255, 255, 255, noiseAlpha));
    list->PopClipRect();
    // The glass is drawn after the scrim on the same list, so it lies on top of it.
    drawOverCurrentWindow(material, ImGui::GetStyle().PopupRounding);
    return true;
}

// Pops the one colour that each successful popup Begin left pushed.
void EndAcrylicPopup() {
    ImGui::EndPopup();
    ImGui::PopStyleColor();
}

// The window background is made transparent so the material supplies it. The push is popped in
// EndAcrylicWindow whatever Begin returned, because ImGui requires End after every Begin.
bool BeginAcrylicWindow(const char* name, bool* open, ImGuiWindowFlags flags, const AcrylicMaterial& material) {
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    const bool visible = ImGui::Begin(name, open, flags);
    if (visible) drawOverCurrentWindow(material, ImGui::GetStyle().WindowRounding);
    return visible;
}

void EndAcrylicWindow() {
    ImGui::End();
    ImGui::PopStyleColor();
}

// Same pattern as BeginAcrylicWindow, with ChildBg and child rounding.
bool BeginAcrylicChild(const char* id, const ImVec2& size, ImGuiChildFlags childFlags, ImGuiWindowFlags windowFlags,
                       const AcrylicMaterial& material) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    const bool visible = ImGui::BeginChild(id, size, childFlags, windowFlags);
    if (visible) drawOverCurrentWindow(material, ImGui::GetStyle().ChildRounding);
    return visible;
}

void EndAcrylicChild() {
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

// Drawn on the background list, so it lies under every window. With WorkPos (0,20), WorkSize
// (1280,700) and a frame height of 19, it spans (0,39) to (width,720).
void DrawAcrylicBar(float width, const AcrylicMaterial& material) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImVec2 min(vp->WorkPos.x, vp->WorkPos.y + ImGui::GetFrameHeight());
    const ImVec2 max(vp->WorkPos.x + width, vp->WorkPos.y + vp->WorkSize.y);
    DrawAcrylicRect(ImGui::GetBackgroundDrawList(), min, max, material, 0.0f);
}

// This and the setters below do nothing before Init, so values set too early are lost rather than
// queued.
void SetEnabled(bool enabled) {
    if (ready()) backend().settings.enabled = enabled;
}

bool IsEnabled() { return ready() ? backend().settings.enabled : false; }

void SetQuality(int quality) {
    if (ready()) backend().setQuality(quality);
}

// Before Init, the getters report quality 0, blur 1, UI opacity 1 and noise opacity 1.
int GetQuality() { return ready() ? backend().settings.quality : 0; }

void SetBlurAmount(float multiplier) {
    if (ready()) backend().settings.blurMultiplier = std::clamp(multiplier, 0.0f, 5.0f);
}

float GetBlurAmount() { return ready() ? backend().settings.blurMultiplier : 1.0f; }

void SetReducedTransparency(bool reduced) {
    if (ready()) backend().settings.reducedTransparency = reduced;
}

bool IsReducedTransparency() { return ready() ? backend().settings.reducedTransparency : false; }

void SetUiOpacity(float opacity) {
    if (ready()) backend().settings.uiOpacity = std::clamp(opacity, 0.3f, 1.0f);
}

float GetUiOpacity() { return ready() ? backend().settings.uiOpacity : 1.0f; }

void SetNoiseOpacity(float opacity) {
    if (ready()) backend().settings.noiseOpacity = std::clamp(opacity, 0.0f, 5.0f);
}

float GetNoiseOpacity() { return ready() ? backend().settings.noiseOpacity : 1.0f; }

AcrylicSettings GetSettings() { return ready() ? backend().settings : AcrylicSettings{}; }

// The old quality is written first so setQuality sees a change. Assigning the new quality directly
// would make setQuality return early and leave the targets sized for the old quality.
void ApplySettings(const AcrylicSettings& settings) {
    if (!ready()) return;
    AcrylicBackend& b = backend();
    const int quality = settings.quality;
    AcrylicSettings copy = settings;
    copy.quality = b.settings.quality;
    b.settings = copy;
    // Through setQuality so the render targets follow the new quality.
    b.setQuality(quality);
}

// For example, 0.0005 turns blur off at quality 0 with multiplier 0, while 7 gives enabled,
// quality 1 and multiplier 5.
void SetBlurFromSlider(float value) {
    if (!ready()) return;
    AcrylicBackend& b = backend();
    if (value < 0.001f) {
        b.settings.enabled = false;
        b.setQuality(0);
        b.settings.blurMultiplier = 0.0f;
    } else {
        b.settings.enabled = true;
        b.setQuality(1);
        b.settings.blurMultiplier = std::clamp(value, 0.0f, 5.0f);
    }
}

// Index 0 disables blur and applies quality 0. Any other index enables it; an out-of-range index
// such as 9 applies the Standard row, which is quality 2 and blur 1.5.
void ApplyLevel(int index) {
    if (!ready()) return;
    AcrylicBackend& b = backend();
    b.settings.enabled = index != 0;
    const LevelRow& row = kLevels[(index >= 0 && index < kLevelCount) ? index : kStandardLevel];
    b.setQuality(row.quality);
    b.settings.blurMultiplier = std::clamp(row.blur, 0.0f, 5.0f);
}

// Only rows with exactly this quality compete, and a strict "<" keeps the first of equal
// distances. So (2, 1.3) gives Standard (3), (2, 1.25) gives Light (2), and quality 4 matches no
// row and gives 3.
int LevelFromValues(int quality, float blurMultiplier) {
    int best = -1;
    float bestDistance = 0.0f;
    for (int i = 0; i < kLevelCount; ++i) {
        if (kLevels[i].quality != quality) continue;
        const float d = std::fabs(kLevels[i].blur - blurMultiplier);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best < 0 ? kStandardLevel : best;
}

// Reports 0 (Off) before Init, whatever the settings hold.
int GetCurrentLevel() {
    if (!ready()) return 0;
    return LevelFromValues(backend().settings.quality, backend().settings.blurMultiplier);
}

const char* GetLevelName(int index) { return (index >= 0 && index < kLevelCount) ? kLevels[index].name : "?"; }

int GetLevelQuality(int index) { return (index >= 0 && index < kLevelCount) ? kLevels[index].quality : 2; }

float GetLevelBlur(int index) { return (index >= 0 && index < kLevelCount) ? kLevels[index].blur : 1.0f; }

namespace detail {

// The back end's resetToDefaults shuts it down before clearing its settings.
void ResetState() {
    backend().resetToDefaults();
    state() = FacadeState{};
}

int StartupRecaptureFrames() { return state().startupRecaptureFrames; }

} // namespace detail

} // namespace quorvex::ui::ImGuiAcrylic
