#pragma once
// A font loader for colour bitmap fonts, whose glyphs are PNG strikes at one
// fixed size (Noto Color Emoji). FreeType reads the strike; this loader
// resamples each glyph to the requested pixel size, which FreeType itself
// does not do for bitmap-only fonts. Set it as ImFontConfig::FontLoader of a
// source; the atlas's own loader serves every other source.
struct ImFontLoader;

namespace quorvex::ui {

const ImFontLoader* ColorBitmapFontLoader();

}  // namespace quorvex::ui
