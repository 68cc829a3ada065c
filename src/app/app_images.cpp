// Theme images: the background the skin manager publishes, and the header
// logo, small logo and coin icon that follow the theme's colours.
#include "app/app.h"

#include "daemon/embedded_resources.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/skin_manager.h"
#include "ui/theme/ui_schema.h"
#include "util/logger.h"

#include <filesystem>
#include <system_error>

namespace quorvex {

namespace fs = std::filesystem;

namespace {

// Widths in pixels asked of loadFromSvg for the small logo and the coin icon.
constexpr int kSmallLogoWidth = 96;
constexpr int kCoinIconWidth = 128;
// UI schema section whose elements name the coin and header images.
constexpr const char* kSchemaSection = "components.main-window";
// Defaults, relative to res/img, used when the schema names no usable image.
constexpr const char* kDefaultCoinIcon = "logos/logo_quorvex_128.png";
constexpr const char* kDefaultHeaderIconDark = "logos/logo_Corvalune_dark.png";
constexpr const char* kDefaultHeaderIconLight = "logos/logo_Corvalune_light.png";
// A bare name, looked up only among carried images when the header's own name is not carried.
constexpr const char* kLastResortLogo = "logo_Corvalune_dark.png";

// White shapes follow the light colour, the red ones the theme's primary.
constexpr const char* kLogoSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 128 128\">"
    "<circle cx=\"64\" cy=\"64\" r=\"60\" fill=\"#d82652\"/>"
    "<path d=\"M92 38 A36 36 0 1 0 92 90 L80 78 A20 20 0 1 1 80 50 Z\" fill=\"#ffffff\"/>"
    "<circle cx=\"64\" cy=\"64\" r=\"7\" fill=\"#ffffff\"/>"
    "</svg>";

// The last path component; empty for a path that ends with '/'.
std::string lastComponent(const std::string& path) {
    // Only '/' splits: "res/img/bg.png" gives "bg.png", and a name without a slash comes back
    // whole.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The error_code overload does not throw. An error counts as a missing file, and an empty path is
// never there.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec) && !ec;
}

// The skin manager hands over a theme's image as a full path in its image
// folder, or as the theme's own text when no such file is there; that text
// names a carried image, never a file beside the working folder.
bool resolvedImagePath(const std::string& path) { return fs::path(path).is_absolute(); }

// An image named by the UI schema, relative to res/img. Names that would
// leave that folder take the default.
std::string schemaImageName(const char* element, const char* property, const char* fallback) {
    // "icons/coin.png" is returned as it is. A missing or empty property, "/abs/x.png" or
    // "a/../b.png" gives the fallback.
    const ui::ElementStyle& style = ui::UISchema::instance().get(kSchemaSection, element);
    const auto it = style.extraTexts.find(property);
    if (it == style.extraTexts.end() || it->second.empty()) return fallback;
    const fs::path rel(it->second);
    if (rel.is_absolute()) return fallback;
    // Iterating a path yields its components, so ".." is caught anywhere, not just at the front.
    for (const auto& part : rel) {
        if (part == "..") return fallback;
    }
    return it->second;
}

}  // namespace

// Points at the static literal, which stays valid for the whole run.
const char* App::programLogoSvg() { return kLogoSvg; }

// A view into the embedded resource's own bytes. It is nullopt when the resource is absent, has no
// data or has size 0.
std::optional<std::string_view> App::carriedImage(const std::string& name) {
    const auto* resource = EmbeddedResources::getEmbeddedResource(name);
    if (!resource || !resource->data || resource->size == 0) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(resource->data), static_cast<std::size_t>(resource->size));
}

namespace {

// One texture slot of the App and the calls around it.
struct TextureSlot {
    // References to the App's members, so the helpers write straight into them. A slot must not
    // outlive those members.
    ImTextureID& texture;
    int& width;
    int& height;
};

// The texture goes back only when it is valid and a release call is set. The slot is reset to
// invalid and 0×0 either way.
void releaseSlot(const AppTextureApi& api, TextureSlot slot) {
    if (slot.texture != ImTextureID_Invalid && api.release) api.release(slot.texture);
    slot.texture = ImTextureID_Invalid;
    slot.width = 0;
    slot.height = 0;
}

// The API's embeddedImage hook, when set, replaces carriedImage. An empty result counts as no
// image.
std::optional<std::string_view> embeddedBytes(const AppTextureApi& api, const std::string& name) {
    if (name.empty()) return std::nullopt;
    auto bytes = api.embeddedImage ? api.embeddedImage(name) : App::carriedImage(name);
    if (bytes && bytes->empty()) return std::nullopt;
    return bytes;
}

// The slot is written only when the load gives a valid texture. On failure it keeps what it had,
// which the callers have already released.
bool loadMemory(const AppTextureApi& api, std::string_view bytes, TextureSlot slot) {
    if (!api.loadFromMemory) return false;
    ImTextureID texture = ImTextureID_Invalid;
    int w = 0, h = 0;
    if (!api.loadFromMemory(bytes.data(), bytes.size(), texture, w, h) || texture == ImTextureID_Invalid) return false;
    slot.texture = texture;
    slot.width = w;
    slot.height = h;
    return true;
}

bool loadFile(const AppTextureApi& api, const std::string& path, TextureSlot slot) {
    if (!api.loadFromFile) return false;
    ImTextureID texture = ImTextureID_Invalid;
    int w = 0, h = 0;
    if (!api.loadFromFile(path, texture, w, h) || texture == ImTextureID_Invalid) return false;
    slot.texture = texture;
    slot.width = w;
    slot.height = h;
    return true;
}

// Both colours go to loadFromSvg as given. ensureHeaderLogo passes the primary first, then the
// light colour.
bool loadSvg(const AppTextureApi& api, int widthPx, ImU32 colourA, ImU32 colourB, TextureSlot slot) {
    if (!api.loadFromSvg) return false;
    ImTextureID texture = ImTextureID_Invalid;
    int w = 0, h = 0;
    if (!api.loadFromSvg(kLogoSvg, widthPx, colourA, colourB, texture, w, h) || texture == ImTextureID_Invalid) {
        return false;
    }
    slot.texture = texture;
    slot.width = w;
    slot.height = h;
    return true;
}

}  // namespace

void App::loadThemeBackground(const std::string& backgroundPath) {
    // Nothing else holds the old background: it goes whatever comes next.
    int unusedW = 0, unusedH = 0;
    // The App keeps no size for the background, so throwaway width and height fill the slot.
    releaseSlot(textures, {themeBackgroundTexture, unusedW, unusedH});

    if (!backgroundPath.empty()) {
        ImTextureID texture = ImTextureID_Invalid;
        int w = 0, h = 0;
        const std::string name = lastComponent(backgroundPath);
        // The carried copy, found by file name, is tried first. The path itself is tried only when
        // it is absolute.
        const auto bytes = embeddedBytes(textures, name);
        if (bytes && loadMemory(textures, *bytes, {texture, w, h})) {
            QLOG("[App] Loaded theme background from embedded: %s (%dx%d)\n", name.c_str(), w, h);
            themeBackgroundTexture = texture;
        } else if (resolvedImagePath(backgroundPath) && loadFile(textures, backgroundPath, {texture, w, h})) {
            QLOG("[App] Loaded theme background image: %s (%dx%d)\n", backgroundPath.c_str(), w, h);
            themeBackgroundTexture = texture;
        } else {
            QLOG("[App] Warning: Failed to load theme background: %s\n", backgroundPath.c_str());
        }
    }

    // Clearing logoLoaded together with these releases makes the next ensureHeaderLogo load the
    // header logo and coin icon again. The small logo stays.
    releaseSlot(textures, {headerLogoTexture, headerLogoWidth, headerLogoHeight});
    logoLoaded = false;
    releaseSlot(textures, {coinIconTexture, coinIconWidth, coinIconHeight});
}

void App::ensureHeaderLogo() {
    const bool dark = ui::IsDarkTheme();
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    const ImU32 primary = scheme.primary;
    // The logos are kept while both the dark flag and the primary colour are unchanged.
    if (logoLoaded && logoDarkTheme == dark && logoPrimaryColour == primary) return;

    // The cache key is set before loading, so a failed load is not retried each frame, only after
    // the theme or primary colour changes.
    logoLoaded = true;
    logoDarkTheme = dark;
    logoPrimaryColour = primary;
    // Full alpha is forced: an onSurface of 0x80202020 becomes 0xFF202020.
    const ImU32 light = dark ? IM_COL32_WHITE : (scheme.onSurface | IM_COL32_A_MASK);

    releaseSlot(textures, {smallLogoTexture, smallLogoWidth, smallLogoHeight});
    loadSvg(textures, kSmallLogoWidth, primary, light, {smallLogoTexture, smallLogoWidth, smallLogoHeight});

    releaseSlot(textures, {headerLogoTexture, headerLogoWidth, headerLogoHeight});
    releaseSlot(textures, {coinIconTexture, coinIconWidth, coinIconHeight});
    const TextureSlot coin{coinIconTexture, coinIconWidth, coinIconHeight};
    // The coin icon tries the SVG first, then the file named by the schema, then the carried image
    // with that file's name.
    if (!loadSvg(textures, kCoinIconWidth, primary, light, coin)) {
        const std::string coinPath = joinFolderAndName(ui::SkinManager::programDir(), "res/img/") +
                                     schemaImageName("coin-icon", "icon", kDefaultCoinIcon);
        if (!(fileExists(coinPath) && loadFile(textures, coinPath, coin))) {
            if (const auto bytes = embeddedBytes(textures, lastComponent(coinPath))) loadMemory(textures, *bytes, coin);
        }
    }

    std::string headerPath;
    ui::SkinManager& skins = ui::SkinManager::instance();
    // The active skin's logo wins. Otherwise the schema's dark or light name is used.
    if (const ui::SkinInfo* skin = skins.findById(skins.activeSkinId()); skin && !skin->logoPath.empty()) {
        headerPath = skin->logoPath;
    } else {
        headerPath = joinFolderAndName(ui::SkinManager::programDir(), "res/img/") +
                     (dark ? schemaImageName("header-icon", "icon-dark", kDefaultHeaderIconDark)
                           : schemaImageName("header-icon", "icon-light", kDefaultHeaderIconLight));
    }

    const TextureSlot header{headerLogoTexture, headerLogoWidth, headerLogoHeight};
    // A skin's logoPath may be the theme's text rather than a full path, so only an absolute path
    // that exists is loaded from disk.
    if (resolvedImagePath(headerPath) && fileExists(headerPath) && loadFile(textures, headerPath, header)) {
        QLOG("Loaded header logo from %s (%dx%d)\n", headerPath.c_str(), headerLogoWidth, headerLogoHeight);
        return;
    }

    std::string name = lastComponent(headerPath);
    // Fallbacks: the carried image with the path's file name, then kLastResortLogo.
    auto bytes = embeddedBytes(textures, name);
    if (!bytes) {
        name = kLastResortLogo;
        bytes = embeddedBytes(textures, name);
    }
    if (!bytes) {
        // With no bytes, the slot stays released and the header shows text only.
        QLOG("Note: Header logo not found at %s (text-only header)\n", headerPath.c_str());
        return;
    }
    if (!loadMemory(textures, *bytes, header)) {
        QLOG("Note: Failed to decode embedded logo (text-only header)\n");
        return;
    }
    QLOG("Loaded header logo from embedded: %s (%dx%d)\n", name.c_str(), headerLogoWidth, headerLogoHeight);
}

}  // namespace quorvex
