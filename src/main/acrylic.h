#pragma once
// ImGuiAcrylic: how the program draws frosted-glass surfaces. Free functions
// over the one AcrylicBackend. Main thread only. Every function is safe before
// Init (and after a failed Init): it does nothing, draws a plain fill, or
// returns a neutral value, so the interface works without blur.
//
// Per frame:
//   ImGuiAcrylic::BeginFrame(int(io.DisplaySize.x), int(io.DisplaySize.y));
//   bg->...draw the backdrop...;
//   bg->AddCallback(ImGuiAcrylic::GetCaptureCallback(), nullptr);
//   bg->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
//   ...
//   ImGuiAcrylic::DrawAcrylicRect(ImGui::GetWindowDrawList(), min, max, material, rounding);
#include <imgui.h>

#include "main/acrylic_backend.h"
#include "ui/theme/acrylic_material.h"
#include "main/acrylic_math.h"

namespace quorvex::ui {

// Named presets of the blur settings.
enum class AcrylicLevel : int { Off = 0, Subtle = 1, Light = 2, Standard = 3, Strong = 4, Frosted = 5 };

namespace ImGuiAcrylic {

constexpr int kLevelCount = 6;

// Lifecycle. Init needs the current GL context of ImGui's OpenGL3 renderer.
bool Init();
void Shutdown();
bool IsAvailable();
// Once per frame before drawing, with ImGui's display size in whole pixels.
void BeginFrame(int width, int height);
// The next two frames capture again and re-blur (theme or backdrop changed).
void InvalidateCapture();
// Draw callbacks. Counted: copies the backdrop while the countdown runs; add
// it to the background list right after the backdrop. Forced: copies on every
// frame it is reached; overlays that blur the live interface add it to their
// own list before their glass. Always follow either with
// ImDrawCallback_ResetRenderState.
ImDrawCallback GetCaptureCallback();
ImDrawCallback GetForceCaptureCallback();
// True when a capture callback ran since the last BeginFrame.
bool CapturedThisFrame();
// Where the grain comes from (the noise texture cache); without one surfaces
// have no grain.
void SetNoiseTextureProvider(NoiseTextureProvider provider);

// Drawing.
void DrawAcrylicRect(ImDrawList* list, const ImVec2& min, const ImVec2& max, const AcrylicMaterial& material,
                     float rounding = 0.0f);
void DrawAcrylicRectDefault(ImDrawList* list, const ImVec2& min, const ImVec2& max, float rounding = 0.0f);
// Popups with glass behind them. Close each that returned true with
// EndAcrylicPopup.
bool BeginAcrylicPopupContextItem(const char* id, ImGuiPopupFlags flags, const AcrylicMaterial& material);
bool BeginAcrylicPopup(const char* id, ImGuiWindowFlags flags, const AcrylicMaterial& material);
bool BeginAcrylicPopupContextWindow(const char* id, ImGuiPopupFlags flags, const AcrylicMaterial& material);
// A modal over a light scrim with grain.
bool BeginAcrylicPopupModal(const char* name, bool* open, ImGuiWindowFlags flags, const AcrylicMaterial& material);
void EndAcrylicPopup();
// Like ImGui::Begin / BeginChild: call the End function whatever Begin returned.
bool BeginAcrylicWindow(const char* name, bool* open, ImGuiWindowFlags flags, const AcrylicMaterial& material);
void EndAcrylicWindow();
bool BeginAcrylicChild(const char* id, const ImVec2& size, ImGuiChildFlags childFlags, ImGuiWindowFlags windowFlags,
                       const AcrylicMaterial& material);
void EndAcrylicChild();
// A glass strip down the left of the work area, below one frame height.
void DrawAcrylicBar(float width, const AcrylicMaterial& material);

// Settings.
void SetEnabled(bool enabled);
bool IsEnabled();
void SetQuality(int quality);
int GetQuality();
void SetBlurAmount(float multiplier);  // clamped to [0, 5]
float GetBlurAmount();
void SetReducedTransparency(bool reduced);
bool IsReducedTransparency();
void SetUiOpacity(float opacity);  // clamped to [0.3, 1]
float GetUiOpacity();
void SetNoiseOpacity(float opacity);  // clamped to [0, 5]
float GetNoiseOpacity();
AcrylicSettings GetSettings();
void ApplySettings(const AcrylicSettings& settings);
// The settings' single blur control: below 0.001 switches blur off, else low
// quality with the value as multiplier.
void SetBlurFromSlider(float value);
void ApplyLevel(int index);
int GetCurrentLevel();
// The preset nearest to a quality and multiplier (ties to the lower index).
int LevelFromValues(int quality, float blurMultiplier);
const char* GetLevelName(int index);
int GetLevelQuality(int index);
float GetLevelBlur(int index);

namespace detail {
// Back to the state of a fresh process: back end shut down and reset to its
// defaults, facade counters restored.
void ResetState();
int StartupRecaptureFrames();
} // namespace detail

} // namespace ImGuiAcrylic
} // namespace quorvex::ui
