#pragma once
// What the App asks of the rendering shell: turning images into GPU textures
// and flipping the process-wide theme effects. The shell owns both and fills
// these in before App::init; the App never includes the back end itself.
// An entry left empty counts as "not available": image loads fail (the App
// degrades to no background and a text-only header) and the effect switches
// do nothing. Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

namespace quorvex {

struct AppTextureApi {
    // Encoded image bytes -> texture and its size; false leaves no texture.
    std::function<bool(const void* data, std::size_t size, ImTextureID& texture, int& width, int& height)>
        loadFromMemory;
    std::function<bool(const std::string& path, ImTextureID& texture, int& width, int& height)> loadFromFile;
    // Rasterises an SVG document widthPx wide. Solid colours brighter than
    // luma 0.6 become colourB, the rest colourA, both opaque.
    std::function<bool(const std::string& svg, int widthPx, ImU32 colourA, ImU32 colourB, ImTextureID& texture,
                       int& width, int& height)>
        loadFromSvg;
    // Releases one texture; called only with a texture this API produced.
    std::function<void(ImTextureID texture)> release;
    // Bytes of an image carried in the program, by bare file name. Empty
    // means the program's own embedded images.
    std::function<std::optional<std::string_view>(const std::string& name)> embeddedImage;
};

// The theme effects' master switch and its suppression flag, the low-spec
// mode in which glass turns opaque and effects stay off, and the two acrylic
// settings the low-spec switch changes (ImGuiAcrylic::SetBlurFromSlider and
// ImGuiAcrylic::SetUiOpacity).
struct AppEffectsControl {
    std::function<bool()> lowSpecMode;
    std::function<void(bool on)> setLowSpecMode;
    std::function<bool()> effectsEnabled;
    std::function<bool()> effectsSuppressed;
    std::function<void(bool enabled, bool suppressed)> setEffects;
    std::function<void(float value)> setBlurFromSlider;
    std::function<void(float opacity)> setUiOpacity;
    // The acrylic grain (ImGuiAcrylic::SetNoiseOpacity).
    std::function<void(float opacity)> setNoiseOpacity;
    // The window-wide effects (embers, sandstorm, wash, vignette) over the
    // foreground, once per frame from the main window's render.
    std::function<void()> drawViewportEffects;
};

}  // namespace quorvex
