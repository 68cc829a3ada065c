// Built into the theme library by quorvex_add_embedded_fonts (cmake/Fonts.cmake)
// together with the generated data it reads.
#include "ui/theme/embedded_fonts.h"

#include "embedded/quorvex_font.h"

namespace quorvex::ui {

namespace {
// Wraps one generated array and its byte count in a span; the count arrives as unsigned long long
// and is narrowed to std::size_t.
std::span<const unsigned char> bytes(const unsigned char* data, unsigned long long size) {
    return {data, static_cast<std::size_t>(size)};
}
}  // namespace

// Each of the ten enumerators returns its own generated array, so a new enumerator needs a case
// here as well as generated data.
std::span<const unsigned char> embeddedFontData(EmbeddedFont font) {
    switch (font) {
    case EmbeddedFont::Light: return bytes(quorvex_font_text_light_ttf, quorvex_font_text_light_ttf_size);
    case EmbeddedFont::Regular: return bytes(quorvex_font_text_regular_ttf, quorvex_font_text_regular_ttf_size);
    case EmbeddedFont::Medium: return bytes(quorvex_font_text_medium_ttf, quorvex_font_text_medium_ttf_size);
    case EmbeddedFont::Mono: return bytes(quorvex_font_text_mono_ttf, quorvex_font_text_mono_ttf_size);
    case EmbeddedFont::Cjk: return bytes(quorvex_font_cjk_sc_otf, quorvex_font_cjk_sc_otf_size);
    case EmbeddedFont::EmojiMono: return bytes(quorvex_font_emoji_mono_ttf, quorvex_font_emoji_mono_ttf_size);
    case EmbeddedFont::EmojiColor: return bytes(quorvex_font_emoji_color_ttf, quorvex_font_emoji_color_ttf_size);
    case EmbeddedFont::Symbols: return bytes(quorvex_font_symbols_ttf, quorvex_font_symbols_ttf_size);
    case EmbeddedFont::Icons: return bytes(quorvex_font_icons_ttf, quorvex_font_icons_ttf_size);
    case EmbeddedFont::Pickaxe: return bytes(quorvex_font_pickaxe_ttf, quorvex_font_pickaxe_ttf_size);
    }
    // Reached only for a value outside the enumerators, such as an integer cast to EmbeddedFont;
    // it gives an empty span, as a font the build lacks does.
    return {};
}

}  // namespace quorvex::ui
