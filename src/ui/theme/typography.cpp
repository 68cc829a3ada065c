/*
 * Builds the type scale into Dear ImGui's font atlas and serves fonts, metrics and styled text
 * from it. build reads each style's size from the schema's [fonts] table and multiplies it by the
 * schema scale, the display scale and the user font scale. It then adds one atlas font per style,
 * with CJK, emoji and symbol sources merged in, plus a mono face and four sizes each of icon and
 * pickaxe fonts. load builds once, reload clears the atlas and the slots first, and forgetAtlas
 * empties the slots when their atlas is going away. Lookups fall back to the atlas's first font
 * when a slot is empty.
 */
#include "ui/theme/typography.h"
#include "util/utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include <imgui_freetype.h>
#include <imgui_internal.h>

#include "ui/theme/color_bitmap_font_loader.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/embedded_fonts.h"
#include "ui/theme/schema_hot_reload.h"
#include "ui/theme/ui_schema.h"
#include "util/logger.h"

namespace quorvex::ui {

// Written by SetUserFontScale and read by build, which copies it into atlasScale; a difference
// between the two is what raises a rebuild request.
float userFontScale = 1.0f;
float atlasScale = 1.0f;
bool fontAtlasRebuildRequested = false;

void SetUserFontScale(float scale) {
    // Example: 2.0 is stored as 1.5 and 0.8 as 1.0. With atlasScale already 1.5, setting 1.7
    // raises no request.
    userFontScale = std::clamp(scale, 1.0f, 1.5f);
    if (userFontScale != atlasScale) fontAtlasRebuildRequested = true;
}

namespace {

// Inclusive code-point pairs, zero-terminated. The embedded fonts are cut to
// the same ranges at build time, so a dynamic atlas (which loads any glyph a
// source has) still draws exactly these from each source.
const ImWchar kTextRanges[] = {0x0020, 0x00FF, 0x0100, 0x024F, 0x0370, 0x03FF, 0x0400, 0x04FF,
                               0x0500, 0x052F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2100, 0x214F,
                               0x2190, 0x21FF, 0x2200, 0x22FF, 0x25A0, 0x25FF, 0x2600, 0x26FF,
                               0xFFFD, 0xFFFD, 0};
const ImWchar kCjkRanges[] = {0x2E80, 0x2FDF, 0x3000, 0x30FF, 0x3100, 0x312F, 0x31F0, 0x31FF, 0x3400,
                              0x4DBF, 0x4E00, 0x9FFF, 0xAC00, 0xD7AF, 0xFF00, 0xFFEF, 0};
const ImWchar kEmojiRanges[] = {0x2600, 0x27BF, 0x2B00, 0x2BFF, 0x1F000, 0x1FAFF, 0};
const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2100, 0x214F, 0x2600, 0x27BF, 0x2B00, 0x2BFF, 0};
const ImWchar kIconRanges[] = {0xE000, 0xF8FF, 0};
// A single code point, so the pickaxe fonts hold one glyph.
const ImWchar kPickaxeRanges[] = {0xE001, 0xE001, 0};

// Keys for faceFor. Mono's 401 only has to differ from the others so that the switch can pick the
// monospaced face.
constexpr int kWeightLight = 300;
constexpr int kWeightRegular = 400;
constexpr int kWeightMono = 401;
constexpr int kWeightMedium = 500;

struct StyleSpec {
    const char* displayName;
    const char* sizeKey;    // in [fonts]
    const char* metricKey;  // in [typography]
    float defaultSize;
    int weight;
};

// In load order; index = TypeStyle.
const StyleSpec kStyles[kTypeStyleCount] = {
    {"H1", "h1", "h1", 24.0f, kWeightLight},
    {"H2", "h2", "h2", 20.0f, kWeightLight},
    {"H3", "h3", "h3", 18.0f, kWeightRegular},
    {"H4", "h4", "h4", 16.0f, kWeightRegular},
    {"H5", "h5", "h5", 14.0f, kWeightRegular},
    {"H6", "h6", "h6", 14.0f, kWeightMedium},
    {"Subtitle1", "subtitle1", "subtitle1", 16.0f, kWeightRegular},
    {"Subtitle2", "subtitle2", "subtitle2", 14.0f, kWeightMedium},
    {"Body1", "body1", "body1", 14.0f, kWeightRegular},
    {"Body2", "body2", "body2", 12.0f, kWeightRegular},
    {"Button", "button", "button", 13.0f, kWeightMedium},
    {"Caption", "caption", "caption", 11.0f, kWeightRegular},
    {"Overline", "overline", "overline", 11.0f, kWeightRegular},
    {"ButtonSm", "button-sm", "button", 10.0f, kWeightMedium},
    {"ButtonLg", "button-lg", "button", 14.0f, kWeightMedium},
};
constexpr float kMonoDefaultSize = 11.0f;  // from the "caption" size

struct MetricDefaults {
    float letterSpacing;
    float lineHeight;
    bool uppercase;
};
// Index = TypeStyle; ButtonSm and ButtonLg repeat Button's.
const MetricDefaults kMetricDefaults[kTypeStyleCount] = {
    {-1.0f, 1.167f, false}, {-0.5f, 1.2f, false},  {0.0f, 1.167f, false}, {0.25f, 1.235f, false},
    {0.0f, 1.334f, false},  {0.15f, 1.6f, false},  {0.15f, 1.75f, false}, {0.1f, 1.57f, false},
    {0.5f, 1.5f, false},    {0.25f, 1.43f, false}, {1.25f, 1.75f, true},  {0.4f, 1.66f, false},
    {1.5f, 2.66f, true},    {1.25f, 1.75f, true},  {1.25f, 1.75f, true},
};

// One size per IconSize entry. pickaxeFont's bucket limits (15, 20, 32) put each of these sizes in
// its own bucket.
const float kIconSizes[4] = {14.0f, 18.0f, 24.0f, 40.0f};
const char* const kIconNames[4] = {"IconSmall", "IconMed", "IconLarge", "IconXL"};
const char* const kPickaxeNames[4] = {"PickaxeSmall", "PickaxeMed", "PickaxeLarge", "PickaxeXL"};

struct Face {
    EmbeddedFont data;
    const char* label;
};

// Any weight other than 300, 401 and 500 gets the regular face, 400 included.
Face faceFor(int weight) {
    switch (weight) {
    case kWeightLight: return {EmbeddedFont::Light, "Roboto Light"};
    case kWeightMedium: return {EmbeddedFont::Medium, "Roboto Medium"};
    case kWeightMono: return {EmbeddedFont::Mono, "DejaVu Sans Mono"};
    default: return {EmbeddedFont::Regular, "Roboto Regular"};
    }
}

// Matched by display name, so H1 to H6, ButtonLg and the mono face get no emoji source.
bool takesEmoji(const char* displayName) {
    static const char* const kNames[] = {"Body1", "Body2", "Subtitle1", "Subtitle2",
                                         "Caption", "Overline", "Button", "ButtonSm"};
    for (const char* name : kNames) {
        if (std::string_view(name) == displayName) return true;
    }
    return false;
}

// A size from [fonts], or the default when the schema has none (or one no
// font can be built at: negative, 0, not a number, far too large).
float fontSize(UISchema& schema, const char* key, float fallback) {
    // Example: 0 or a NaN fails the first test, and a size above kMaxFontSize fails the second, so
    // all of them give the fallback.
    const float v = schema.get("fonts", key).size;
    return v > 0.0f && v <= UISchema::kMaxFontSize ? v : fallback;
}

// Hands the atlas a config whose data it copies and then owns; never called
// with empty data, which ImGui rejects with an assertion.
ImFont* addFont(ImFontAtlas* atlas, ImFontConfig& cfg, std::span<const unsigned char> data) {
    // Empty data returns null before ImGui sees it, so a missing embedded font counts as a failed
    // load for every caller.
    if (data.empty()) return nullptr;
    cfg.FontData = const_cast<unsigned char*>(data.data());
    cfg.FontDataSize = static_cast<int>(data.size());
    cfg.FontDataOwnedByAtlas = false;  // AddFont duplicates it and frees its copy
    return atlas->AddFont(&cfg);
}

// snprintf truncates to the fixed Name buffer, so a long label gives a cut-off name, never an
// overflow.
void setName(ImFontConfig& cfg, const char* format, const char* label, float size) {
    std::snprintf(cfg.Name, sizeof(cfg.Name), format, label, size);
}

// A font of its own: pixel-snapped and oversampled across for crisper text.
ImFontConfig ownFontConfig(const char* label, float pixelSize, const ImWchar* ranges) {
    ImFontConfig cfg;
    setName(cfg, "%s %.0fpx", label, pixelSize);
    cfg.SizePixels = pixelSize;
    cfg.PixelSnapH = true;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    cfg.GlyphRanges = ranges;
    return cfg;
}

// Big-endian, as font tables store integers; the caller must make sure at + 1 is in range.
std::uint16_t readU16(std::span<const unsigned char> d, std::size_t at) {
    return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}

// The font's line height (hhea ascender minus descender) in ems, the span a
// loader fits into the pixel size; 0 when the tables cannot be read.
float lineHeightInEms(std::span<const unsigned char> d) {
    // The OpenType table directory: the table count sits at byte 4, and 16-byte records start at
    // byte 12, each with its tag at 0 and its table offset at 8.
    if (d.size() < 12) return 0.0f;
    const std::size_t tables = readU16(d, 4);
    float unitsPerEm = 0.0f;
    float span = 0.0f;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t rec = 12 + 16 * i;
        if (rec + 16 > d.size()) return 0.0f;
        const std::size_t offset = (std::size_t{d[rec + 8]} << 24) | (std::size_t{d[rec + 9]} << 16) |
                                   (std::size_t{d[rec + 10]} << 8) | d[rec + 11];
        const std::string_view tag(reinterpret_cast<const char*>(d.data() + rec), 4);
        // unitsPerEm is bytes 18 and 19 of head, hence the offset + 20 bound; hhea's ascender and
        // descender are bytes 4 to 7, hence offset + 8.
        if (tag == "head" && offset + 20 <= d.size()) unitsPerEm = readU16(d, offset + 18);
        if (tag == "hhea" && offset + 8 <= d.size()) {
            const auto ascender = static_cast<std::int16_t>(readU16(d, offset + 4));
            const auto descender = static_cast<std::int16_t>(readU16(d, offset + 6));
            // Example: ascender 1900, descender -500 and unitsPerEm 2048 give 2400 / 2048, about
            // 1.17 ems.
            span = static_cast<float>(ascender - descender);
        }
    }
    return unitsPerEm > 0.0f && span > 0.0f ? span / unitsPerEm : 0.0f;
}

// Loaders fit each font's line height into the pixel size. Noto Sans CJK's
// line is far taller in ems than the Latin faces', so at the same size its
// glyphs came out a fifth smaller (kana below the Latin capitals at the small
// steps). Merged at this factor, both share one em, as a CJK font's own Latin
// does; the glyphs still sit inside the face's ascent and descent.
float cjkScaleFor(std::span<const unsigned char> face, std::span<const unsigned char> cjk) {
    const float faceEms = lineHeightInEms(face);
    const float cjkEms = lineHeightInEms(cjk);
    if (faceEms <= 0.0f || cjkEms <= 0.0f) return 1.0f;
    // Example: a 1.2-em face and a 1.5-em CJK font give 1.25, so a 14 px style merges CJK at 17.5
    // px. A CJK line shorter than the face's is clamped to 1, and an unreadable font gives 1.
    return std::clamp(cjkEms / faceEms, 1.0f, 1.5f);
}

// A source merged into the font added just before; its glyphs keep their own advance.
ImFontConfig mergeFontConfig(const char* label, float pixelSize, const ImWchar* ranges) {
    ImFontConfig merge;
    setName(merge, "%s %.0fpx (merge)", label, pixelSize);
    merge.MergeMode = true;
    merge.SizePixels = pixelSize;
    merge.PixelSnapH = true;
    merge.OversampleH = 1;
    merge.OversampleV = 1;
    merge.GlyphMinAdvanceX = 0.0f;
    merge.GlyphRanges = ranges;
    return merge;
}

}  // namespace

Typography& Typography::instance() {
    static Typography typography;
    return typography;
}

bool Typography::load(ImGuiIO& io, float scale) {
    // A repeat call reports success without rebuilding, whatever scale it is given.
    if (loaded_) {
        QLOG("Typography: Already loaded\n");
        return true;
    }
    return build(io, scale);
}

bool Typography::reload(ImGuiIO& io, float scale) {
    if (loaded_) {
        QLOG("Typography: Reloading fonts for DPI scale %.2f\n", scale);
        // The default font points into the atlas about to be cleared.
        io.FontDefault = nullptr;
        // Clearing the atlas frees every ImFont it held, so dropFonts must null the slots before
        // anything reads them.
        io.Fonts->Clear();
        dropFonts();
    }
    return build(io, scale);
}

void Typography::forgetAtlas(const ImFontAtlas* atlas) {
    // A null atlas never matches, so forgetAtlas(nullptr) leaves the slots alone, even before the
    // first build.
    if (atlas != nullptr && atlas == atlas_) {
        dropFonts();
        atlas_ = nullptr;
    }
}

void Typography::dropFonts() {
    loaded_ = false;
    // Also clears loaded_, so builtWithSchemaFontSizes answers false until the next build.
    fonts_.fill(nullptr);
    mono_ = nullptr;
    icons_.fill(nullptr);
    pickaxes_.fill(nullptr);
}

bool Typography::builtWithSchemaFontSizes() const {
    if (!loaded_) return false;
    UISchema& schema = UISchema::instance();
    for (std::size_t i = 0; i < builtFontSizes_.size(); ++i) {
        // Compares each watched entry exactly with the value build recorded; any difference means
        // the atlas is stale.
        if (schema.get("fonts", kWatchedFontSizes[i]).size != builtFontSizes_[i]) return false;
    }
    return true;
}

bool Typography::build(ImGuiIO& io, float scale) {
    dpiScale = scale;
    atlas_ = io.Fonts;
    UISchema& schema = UISchema::instance();

    // Recorded before anything is loaded, so builtWithSchemaFontSizes compares against what this
    // build read.
    for (std::size_t i = 0; i < builtFontSizes_.size(); ++i)
        builtFontSizes_[i] = schema.get("fonts", kWatchedFontSizes[i]).size;

    float fontsScale = schema.get("fonts", "scale").size;
    // The negated test also rejects NaN, which falls back to 1.
    if (!(fontsScale > 0.0f && fontsScale <= UISchema::kMaxFontScale)) fontsScale = 1.0f;
    // Example: schema scale 1, display scale 1.5 and user scale 1.2 give 1.8, so Body1's default
    // 14 becomes 25.2 px.
    const float combined = fontsScale * dpiScale * userFontScale;
    QLOG("Typography: Loading Material Design type scale (DPI: %.2f, fontScale: %.2f, userFontScale: %.2f, "
         "combined: %.2f)\n",
         dpiScale, fontsScale, userFontScale, combined);

    // Recorded so that builtColorEmoji reports what this atlas was built with, even if colorEmoji
    // changes later.
    builtColorEmoji_ = colorEmoji;
    if (colorEmoji) {
        atlas_->SetFontLoader(ImGuiFreeType::GetFontLoader());
        QLOG("Typography: font loader = %s\n", "FreeType (color emoji)");
    } else {
        atlas_->SetFontLoader(ImFontAtlasGetFontLoaderForStbTruetype());
        QLOG("Typography: font loader = %s\n", "stb_truetype");
    }
    // Glyphs are rasterised on demand; the texture grows up to this side and
    // is compacted beyond it, so it never exceeds what the renderer accepts.
    atlas_->TexMaxWidth = atlas_->TexMaxHeight = maxTextureSize_;

    float sizes[kTypeStyleCount];
    for (int i = 0; i < kTypeStyleCount; ++i) sizes[i] = fontSize(schema, kStyles[i].sizeKey, kStyles[i].defaultSize);
    const int body1 = static_cast<int>(TypeStyle::Body1);
    const int subtitle1 = static_cast<int>(TypeStyle::Subtitle1);
    const int button = static_cast<int>(TypeStyle::Button);
    const int subtitle2 = static_cast<int>(TypeStyle::Subtitle2);

    for (int i = 0; i < kTypeStyleCount; ++i) {
        // Subtitle1 (index 6) and Subtitle2 (index 7) load before Body1 (8) and Button (10), so
        // their slots are already filled when copied. Each pair shares a weight, so at equal sizes
        // reusing the font gives the same result with one atlas font fewer.
        if (i == body1 && sizes[body1] == sizes[subtitle1]) {
            fonts_[i] = fonts_[subtitle1];
            continue;
        }
        if (i == button && sizes[button] == sizes[subtitle2]) {
            fonts_[i] = fonts_[subtitle2];
            continue;
        }
        // Example: at combined 1.8, a 10 px ButtonSm becomes an 18 px atlas font.
        fonts_[i] = loadStyleFont(kStyles[i].weight, sizes[i] * combined, kStyles[i].displayName);
    }
    // The mono face is sized from the caption entry, not from a key of its own.
    mono_ = loadStyleFont(kWeightMono, fontSize(schema, "caption", kMonoDefaultSize) * combined, "Mono");

    for (int i = 0; i < 4; ++i) icons_[i] = loadIconFont(kIconSizes[i] * combined, kIconNames[i]);
    for (int i = 0; i < 4; ++i) pickaxes_[i] = loadPickaxeFont(kIconSizes[i] * combined, kPickaxeNames[i]);

    bool failed = false;
    // Each empty style slot takes the atlas's first font so getFont keeps returning something; the
    // build then reports failure.
    for (int i = 0; i < kTypeStyleCount; ++i) {
        if (fonts_[i]) continue;
        QLOG("Typography: Warning - Font for style %d not loaded\n", i);
        fonts_[i] = firstFont();
        failed = true;
    }

    io.FontDefault = fonts_[body1];

    loaded_ = true;
    atlasScale = userFontScale;
    // Built at the current user scale: a pending scale request is served.
    fontAtlasRebuildRequested = false;
    QLOG("Typography: Loaded %d font styles (default=Body1, atlasScale=%.2f)\n", failed ? -1 : kTypeStyleCount,
         atlasScale);

    // Only the singleton registers the schema's hooks, because the lambdas reach the fonts through
    // instance() and would never see another object.
    if (this == &instance()) {
        schema.setFontHooks({[] { return Typography::instance().isLoaded(); },
                             [](int style) { return Typography::instance().getFont(static_cast<TypeStyle>(style)); }});
    }
    return !failed;
}

ImFont* Typography::loadStyleFont(int weight, float pixelSize, const char* displayName) {
    const Face face = faceFor(weight);
    // The base face comes first, and each merge below joins the font added just before it, so the
    // order of the addFont calls here must stay.
    ImFontConfig cfg = ownFontConfig(face.label, pixelSize, kTextRanges);
    ImFont* font = addFont(atlas_, cfg, embeddedFontData(face.data));
    if (!font) {
        QLOG("Typography: Failed to load %s\n", displayName);
        return nullptr;
    }
    QLOG("Typography: Loaded %s (%.0fpx) as '%s'\n", displayName, pixelSize, cfg.Name);

    const auto cjk = embeddedFontData(EmbeddedFont::Cjk);
    if (!cjk.empty()) {
        ImFontConfig merge = mergeFontConfig("NotoSansCJK", pixelSize, kCjkRanges);
        // Scaled so the CJK glyphs match the face's em; see cjkScaleFor.
        merge.SizePixels = pixelSize * cjkScaleFor(embeddedFontData(face.data), cjk);
        const auto bytes = static_cast<unsigned>(cjk.size());
        if (addFont(atlas_, merge, cjk)) {
            QLOG("Typography: Merged CJK (%u bytes) into %s OK\n", bytes, displayName);
        } else {
            QLOG("Typography: WARNING \xE2\x80\x94 CJK merge FAILED for %s (size=%u)\n", displayName, bytes);
        }
    }

    if (takesEmoji(displayName)) {
        const auto colour = embeddedFontData(EmbeddedFont::EmojiColor);
        const auto mono = embeddedFontData(EmbeddedFont::EmojiMono);
        // Colour emoji need both the flag and the colour data. Otherwise the mono source is used
        // if it exists, and with neither, no emoji are merged.
        const bool useColour = colorEmoji && !colour.empty();
        if (useColour || !mono.empty()) {
            ImFontConfig merge =
                mergeFontConfig(useColour ? "NotoColorEmoji" : "Symbola", pixelSize, kEmojiRanges);
            if (useColour) {
                // Colour layers; the strikes are bitmaps FreeType cannot scale,
                // so this source gets the resampling loader.
                merge.FontLoaderFlags = ImGuiFreeTypeLoaderFlags_LoadColor;
                merge.FontLoader = ColorBitmapFontLoader();
            }
            const auto data = useColour ? colour : mono;
            const auto bytes = static_cast<unsigned>(data.size());
            if (addFont(atlas_, merge, data)) {
                QLOG("Typography: Merged %s emoji (%u bytes) into %s OK\n", useColour ? "color" : "mono", bytes,
                     displayName);
            } else {
                QLOG("Typography: WARNING \xE2\x80\x94 emoji merge FAILED for %s (size=%u)\n", displayName, bytes);
            }
        }
    }

    // Last: the symbols and dingbats people type (a check mark, a star) that
    // neither the face nor its emoji draw, in every style and the mono face.
    const auto symbols = embeddedFontData(EmbeddedFont::Symbols);
    if (!symbols.empty()) {
        ImFontConfig merge = mergeFontConfig("Symbols", pixelSize, kSymbolRanges);
        // A failure only logs; the style font is still returned, without the symbols.
        if (!addFont(atlas_, merge, symbols)) {
            QLOG("Typography: WARNING \xE2\x80\x94 symbol merge FAILED for %s (size=%u)\n", displayName,
                 static_cast<unsigned>(symbols.size()));
        }
    }
    return font;
}

ImFont* Typography::loadIconFont(float pixelSize, const char* name) {
    ImFontConfig cfg = ownFontConfig("MDIcons", pixelSize, kIconRanges);
    // Each icon advances by at least the pixel size, so icons of one size take equal widths.
    cfg.GlyphMinAdvanceX = pixelSize;
    ImFont* font = addFont(atlas_, cfg, embeddedFontData(EmbeddedFont::Icons));
    if (font) {
        QLOG("Typography: Loaded icon font %s (%.0fpx)\n", name, pixelSize);
    } else {
        QLOG("Typography: Failed to load icon font %s\n", name);
    }
    return font;
}

ImFont* Typography::loadPickaxeFont(float pixelSize, const char* name) {
    const auto data = embeddedFontData(EmbeddedFont::Pickaxe);
    // Without pickaxe data the slot stays null, and pickaxeFont falls back to the icon font.
    if (data.empty()) {
        QLOG("Typography: Pickaxe subset font is empty\n");
        return nullptr;
    }
    ImFontConfig cfg = ownFontConfig("MDIPickaxe", pixelSize, kPickaxeRanges);
    cfg.GlyphMinAdvanceX = pixelSize;
    ImFont* font = addFont(atlas_, cfg, data);
    if (font) {
        QLOG("Typography: Loaded pickaxe font %s (%.0fpx)\n", name, pixelSize);
    } else {
        QLOG("Typography: Failed to load pickaxe font %s\n", name);
    }
    return font;
}

ImFont* Typography::firstFont() const {
    const ImFontAtlas* atlas = atlas_;
    // After forgetAtlas, atlas_ is null and the current context's atlas is used instead; with no
    // context either, the result is null.
    if (!atlas && ImGui::GetCurrentContext()) atlas = ImGui::GetIO().Fonts;
    return atlas && atlas->Fonts.Size > 0 ? atlas->Fonts[0] : nullptr;
}

ImFont* Typography::getFont(TypeStyle style) const {
    const int i = static_cast<int>(style);
    if (i >= 0 && i < kTypeStyleCount && fonts_[i]) return fonts_[i];
    return firstFont();
}

ImFontBaked* Typography::getBakedFont(TypeStyle style) const {
    ImFont* font = getFont(style);
    // Baked at the font's own size, the same size drawInStyle pushes.
    return font ? font->GetFontBaked(font->LegacySize) : nullptr;
}

ImFont* Typography::pickaxeFont(float pixelSize) const {
    // Example: 18 px falls in bucket 1 (Medium) and 33 px in bucket 3. The fallbacks then step
    // from pickaxe to icon to a text style of similar size.
    const int bucket = pixelSize <= 15.0f ? 0 : pixelSize <= 20.0f ? 1 : pixelSize <= 32.0f ? 2 : 3;
    if (pickaxes_[bucket]) return pickaxes_[bucket];
    if (icons_[bucket]) return icons_[bucket];
    static const TypeStyle kText[4] = {TypeStyle::Body2, TypeStyle::Body1, TypeStyle::H5, TypeStyle::H3};
    if (ImFont* text = fonts_[static_cast<int>(kText[bucket])]) return text;
    return firstFont();
}

// The returned reference stays valid, but its contents change on the next call.
const std::array<TypeStyleMetrics, kTypeStyleCount>& Typography::getMetrics() const {
    // One shared table, overwritten on every call so a reloaded schema shows
    // at once.
    static std::array<TypeStyleMetrics, kTypeStyleCount> table;
    UISchema& schema = UISchema::instance();
    for (int i = 0; i < kTypeStyleCount; ++i) {
        const StyleSpec& spec = kStyles[i];
        const MetricDefaults& d = kMetricDefaults[i];
        const ElementStyle& element = schema.get("typography", spec.metricKey);
        TypeStyleMetrics m;
        // The unscaled [fonts] value, not the atlas's pixel size.
        m.size = fontSize(schema, spec.sizeKey, spec.defaultSize);
        auto number = [&](const char* key, float fallback) {
            auto it = element.extraNumbers.find(key);
            return it == element.extraNumbers.end() ? fallback : it->second;
        };
        m.letterSpacing = number("letter-spacing", d.letterSpacing);
        m.lineHeight = number("line-height", d.lineHeight);
        auto transform = element.extraTexts.find("text-transform");
        // A text-transform present with any value other than uppercase turns upper-casing off,
        // even for Button and Overline, whose defaults turn it on.
        m.uppercase = transform == element.extraTexts.end() ? d.uppercase : transform->second == "uppercase";
        table[i] = m;
    }
    return table;
}

TypeStyleMetrics Typography::getStyleMetrics(TypeStyle style) const {
    int i = static_cast<int>(style);
    if (i < 0 || i >= kTypeStyleCount) i = static_cast<int>(TypeStyle::Body1);
    // Returns a copy, so later getMetrics calls do not change it.
    return getMetrics()[i];
}

template <typename Draw>
void Typography::drawInStyle(TypeStyle style, std::string_view text, Draw draw) const {
    ImFont* font = getFont(style);
    const bool uppercase = getStyleMetrics(style).uppercase;
    // Pushed and popped only when a font exists, so the ImGui font stack stays balanced even with
    // nothing loaded.
    if (font) ImGui::PushFont(font, font->LegacySize);
    if (uppercase) {
        // The upper-cased copy lives until draw returns, so the view passed on never dangles.
        const std::string upper = util::upperCaseText(text);
        draw(std::string_view(upper));
    } else {
        draw(text);
    }
    if (font) ImGui::PopFont();
}

void Typography::text(TypeStyle style, std::string_view text) const {
    drawInStyle(style, text, [](std::string_view t) { ImGui::TextUnformatted(t.data(), t.data() + t.size()); });
}

void Typography::textWrapped(TypeStyle style, std::string_view text) const {
    drawInStyle(style, text, [](std::string_view t) { ImGui::TextWrapped("%.*s", static_cast<int>(t.size()), t.data()); });
}

void Typography::textColored(TypeStyle style, ImU32 color, std::string_view text) const {
    const ImVec4 c = ColorToVec4(color);
    drawInStyle(style, text,
                [&](std::string_view t) { ImGui::TextColored(c, "%.*s", static_cast<int>(t.size()), t.data()); });
}

// Pops ImGui's font stack without checking that a push happened.
void Typography::popFont() const { ImGui::PopFont(); }

void Typography::setMaxTextureSize(int pixels) {
    // ImGui wants a power of two; never more than its own ceiling.
    int side = 512;
    while (side * 2 <= pixels && side < 8192) side *= 2;
    maxTextureSize_ = side;
}

}  // namespace quorvex::ui
