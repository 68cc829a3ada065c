#pragma once
// The type scale: fifteen text roles, a monospaced face, icon fonts and the
// pickaxe icon font in four sizes, loaded into Dear ImGui's font atlas at the
// [fonts] sizes of the UI schema times the display scale and the user's font
// scale. Main thread only; rebuilds happen between frames.
#include <array>
#include <string_view>

#include <imgui.h>

struct ImFontBaked;

namespace quorvex::ui {

enum class TypeStyle : int {
    H1 = 0,
    H2,
    H3,
    H4,
    H5,
    H6,
    Subtitle1,
    Subtitle2,
    Body1,
    Body2,
    Button,
    Caption,
    Overline,
    ButtonSm,
    ButtonLg,
};
inline constexpr int kTypeStyleCount = 15;

// Size in pixels before scaling, spacing and line height from [typography].
struct TypeStyleMetrics {
    float size = 0.0f;
    float letterSpacing = 0.0f;
    float lineHeight = 0.0f;  // a factor of the size
    bool uppercase = false;
};

// The user's text-size factor (1.0 to 1.5, kept there by its writers).
extern float userFontScale;
// The user font scale the atlas was last built with.
extern float atlasScale;
// Set when the atlas must be rebuilt for a new user font scale; the App's
// pre-frame step clears it and calls Typography::reload.
extern bool fontAtlasRebuildRequested;
// Stores a new user font scale (clamped to 1.0..1.5) and raises the rebuild
// request when it differs from the scale of the atlas.
void SetUserFontScale(float scale);

enum class IconSize : int { Small = 0, Medium, Large, ExtraLarge };

class Typography {
public:
    static Typography& instance();

    Typography() = default;
    Typography(const Typography&) = delete;
    Typography& operator=(const Typography&) = delete;

    // Loads the type scale once; a second call only logs.
    bool load(ImGuiIO& io, float dpiScale);
    // Clears the atlas and every slot, then loads for the given display scale.
    bool reload(ImGuiIO& io, float dpiScale);
    // The atlas is going away with its context: hand out none of its fonts
    // until the next load. Another atlas is left alone.
    void forgetAtlas(const ImFontAtlas* atlas);

    bool isLoaded() const { return loaded_; }
    // Whether the [fonts] sizes the atlas was built from are the schema's
    // current ones (false before the first build).
    bool builtWithSchemaFontSizes() const;
    // The emoji style the atlas was built with.
    bool builtColorEmoji() const { return builtColorEmoji_; }

    // The style's font, else the atlas's first font, else null. Push it at
    // its own size (font->LegacySize).
    ImFont* getFont(TypeStyle style) const;
    // ImGui's glyph data of getFont(style) at the font's own size.
    ImFontBaked* getBakedFont(TypeStyle style) const;
    // The pickaxe font for a pixel size (buckets up to 15, 20, 32, above),
    // falling back to the icon font, then a text font, then the first font.
    ImFont* pickaxeFont(float pixelSize) const;
    ImFont* monoFont() const { return mono_; }
    ImFont* iconFont(IconSize size) const { return icons_[static_cast<int>(size)]; }
    ImFont* pickaxeSlot(IconSize size) const { return pickaxes_[static_cast<int>(size)]; }

    // All fifteen metrics, re-read from the schema on every call.
    const std::array<TypeStyleMetrics, kTypeStyleCount>& getMetrics() const;
    // One entry; Body1's for a style outside the fifteen.
    TypeStyleMetrics getStyleMetrics(TypeStyle style) const;

    // One text in a style's font, upper-cased (ASCII letters only) when the
    // style's text-transform says so. The text is never used as a format.
    void text(TypeStyle style, std::string_view text) const;
    void textWrapped(TypeStyle style, std::string_view text) const;
    void textColored(TypeStyle style, ImU32 color, std::string_view text) const;
    void popFont() const;

    // Largest atlas texture side the renderer accepts (GL_MAX_TEXTURE_SIZE);
    // applied at the next build. 4096 until told otherwise.
    void setMaxTextureSize(int pixels);
    int maxTextureSize() const { return maxTextureSize_; }

    // The display scale given to the last load or reload.
    float dpiScale = 1.0f;
    // Build with the FreeType loader and colour emoji (the chat's emoji style).
    bool colorEmoji = false;

private:
    bool build(ImGuiIO& io, float dpiScale);
    void dropFonts();
    ImFont* loadStyleFont(int weight, float pixelSize, const char* displayName);
    ImFont* loadIconFont(float pixelSize, const char* name);
    ImFont* loadPickaxeFont(float pixelSize, const char* name);
    ImFont* firstFont() const;
    template <typename Draw>
    void drawInStyle(TypeStyle style, std::string_view text, Draw draw) const;

    bool loaded_ = false;
    std::array<ImFont*, kTypeStyleCount> fonts_{};
    ImFont* mono_ = nullptr;
    std::array<ImFont*, 4> icons_{};
    std::array<ImFont*, 4> pickaxes_{};
    ImFontAtlas* atlas_ = nullptr;
    int maxTextureSize_ = 4096;
    // The watched [fonts] entries as the last build read them (-1 absent).
    std::array<float, 16> builtFontSizes_{};
    bool builtColorEmoji_ = false;
};

}  // namespace quorvex::ui
