#pragma once
// The OpenGL side of the frosted-glass surfaces: a copy of the back buffer
// taken inside ImGui's rendering, blurred at reduced size into two RGBA16F
// render targets, and drawn under panels as an ImGui image. Main thread only;
// the GL context the ImGui renderer uses must be current for every call.
// The rest of the program goes through ImGuiAcrylic (main/acrylic.h).
#include <string>

#include <imgui.h>

#include "ui/theme/acrylic_material.h"
#include "main/acrylic_math.h"

namespace quorvex::platform {
struct GlFunctions;
}

namespace quorvex::ui {

// Gives the grain texture (white, varying alpha, one texel per screen pixel)
// for a viewport size, or ImTextureID_Invalid when there is none.
using NoiseTextureProvider = ImTextureID (*)(int width, int height);

class AcrylicBackend {
public:
    // The process-wide back end, created on first use.
    static AcrylicBackend& instance();

    AcrylicBackend();
    ~AcrylicBackend();
    AcrylicBackend(const AcrylicBackend&) = delete;
    AcrylicBackend& operator=(const AcrylicBackend&) = delete;

    // Loads GL, builds the shader pipeline and reads the power state. Needs a
    // current GL 3.3 context. True when already initialised.
    bool init();
    // Marks the back end initialised with no GL objects: every GPU step then
    // does nothing and surfaces fall back to fills. For checks of the settings
    // and capture logic without a display.
    bool initWithoutRenderer();
    // Releases every GL object (only on the context they were made on) and
    // forgets the viewport. Safe to call twice.
    void shutdown();
    // shutdown, then every setting and counter back to its construction value.
    void resetToDefaults();

    // Re-creates the capture and blur targets for a new back-buffer size
    // (logical pixels, as ImGui's display size).
    void resize(int width, int height);
    // Clamped to 0..3; re-creates the targets for the new quality.
    void setQuality(int quality);

    // Counted capture: copies the currently bound framebuffer while the
    // countdown runs. Called from an ImGui draw callback.
    void captureBackgroundDirect();
    // Capture regardless of the countdown.
    void captureBackgroundForced();
    // Blurs the capture unless the blur of this capture at this radius exists.
    void applyBlur(float radius, bool absolute);

    void drawRect(ImDrawList* list, ImVec2 min, ImVec2 max, const AcrylicMaterial& material, float rounding);
    void drawTintFallback(ImDrawList* list, ImVec2 min, ImVec2 max, const AcrylicMaterial& material,
                          float rounding);

    // The grain over [min, max], one texel per screen pixel; nothing for a
    // colour with alpha 0 or without a noise texture.
    void drawNoiseOverlay(ImDrawList* list, ImVec2 min, ImVec2 max, ImU32 color);

    void setNoiseTextureProvider(NoiseTextureProvider provider) { noiseProvider_ = provider; }

    // Settings block, read and written directly by the facade. Change the
    // quality only through setQuality.
    AcrylicSettings settings;

    // Run-time state.
    bool initialised() const { return initialised_; }
    int fallbackMode() const { return fallbackMode_; }
    bool onBattery() const { return onBattery_; }
    const std::string& rendererName() const { return rendererName_; }
    const std::string& rendererFullName() const { return rendererFullName_; }
    int viewportWidth() const { return viewportWidth_; }
    int viewportHeight() const { return viewportHeight_; }
    int captureCountdown() const { return captureCountdown_; }
    // The counted capture copies in this frame (its countdown runs and a
    // capture can be taken at all).
    bool captureDue() const;
    void setCaptureCountdown(int frames) { captureCountdown_ = frames; }
    bool hasCapture() const { return hasCapture_; }
    bool blurValid() const { return blurValid_; }
    float lastRadius() const { return lastRadius_; }
    int blurWidth() const { return blurWidth_; }
    int blurHeight() const { return blurHeight_; }
    int resultIndex() const { return resultIndex_; }
    // Number of blurs computed (each one runs 2 x quality passes).
    unsigned blurCount() const { return blurCount_; }
    // The finished blur as an ImGui texture (rows top to bottom, like every
    // ImGui texture); ImTextureID_Invalid when there is none.
    ImTextureID resultTexture() const;
    // GL names, for read-back checks.
    unsigned captureTextureName() const { return captureTex_; }
    unsigned blurTextureName(int index) const { return (index == 0 || index == 1) ? blurTex_[index] : 0u; }

private:
    void capture(bool counted);
    bool createPipeline();
    bool createTarget(int width, int height, int internalFormat, unsigned& texture, unsigned& framebuffer);
    void releaseTarget(unsigned& texture, unsigned& framebuffer);
    void createTargets();
    void releaseResources();
    void capabilities();
    bool ownsContext() const;
    float noiseMaxAlpha() const;
    // The noise texture for the main viewport and the UVs of [min, max] on it.
    bool noiseImage(ImVec2 min, ImVec2 max, ImTextureID& texture, ImVec2& uv0, ImVec2& uv1) const;

    const platform::GlFunctions* gl_ = nullptr;
    void* context_ = nullptr;  // the GL context the objects belong to
    NoiseTextureProvider noiseProvider_ = nullptr;

    bool initialised_ = false;
    int fallbackMode_ = acrylic::kFullAcrylic;
    bool onBattery_ = false;
    std::string rendererName_;
    std::string rendererFullName_;
    int viewportWidth_ = 0;
    int viewportHeight_ = 0;
    int captureCountdown_ = 2;
    bool hasCapture_ = false;
    bool blurValid_ = false;
    float lastRadius_ = 0.0f;
    int blurWidth_ = 0;
    int blurHeight_ = 0;
    int resultIndex_ = 0;
    unsigned blurCount_ = 0;

    // GL objects (0 = none).
    unsigned program_ = 0;
    unsigned vertexArray_ = 0;
    unsigned vertexBuffer_ = 0;
    int uSource_ = -1;
    int uDirection_ = -1;
    int uResolution_ = -1;
    int uTaps_ = -1;
    int uWeights_ = -1;
    unsigned captureTex_ = 0;
    unsigned captureFbo_ = 0;
    int captureWidth_ = 0;
    int captureHeight_ = 0;
    unsigned blurTex_[2] = {0, 0};
    unsigned blurFbo_[2] = {0, 0};

    // First-occurrence diagnostics.
    bool loggedCapture_ = false;
    bool loggedBlur_ = false;
    bool loggedDraw_ = false;
    bool loggedImage_ = false;
};

} // namespace quorvex::ui
