#pragma once
// The font data compiled into the program (cut from the system's font
// packages at build time; see cmake/Fonts.cmake).
#include <cstddef>
#include <span>

namespace quorvex::ui {

enum class EmbeddedFont {
    Light,       // Roboto Light
    Regular,     // Roboto Regular
    Medium,      // Roboto Medium
    Mono,        // DejaVu Sans Mono
    Cjk,         // Noto Sans CJK SC, GB2312 and our translations
    EmojiMono,   // Symbola
    EmojiColor,  // Noto Color Emoji (colour bitmap strikes)
    Symbols,     // Symbola: punctuation, symbols and dingbats, merged into every face
    Icons,       // Material Icons
    Pickaxe,     // one glyph at U+E001, drawn by our build
};

// The bytes of one font; empty when the build carries none.
std::span<const unsigned char> embeddedFontData(EmbeddedFont font);

}  // namespace quorvex::ui
