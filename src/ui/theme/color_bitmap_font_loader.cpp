/*
 * Lets a font atlas draw colour bitmap fonts by reading their glyphs through FreeType and
 * shrinking them into the atlas. sourceInit opens each source's font bytes, picks the largest
 * fixed strike and records its metrics in a SourceData hung on ImFontConfig::FontLoaderData;
 * sourceContainsGlyph and bakedLoadGlyph read that record, and sourceDestroy frees it. Each glyph
 * is loaded as a premultiplied BGRA bitmap, resampled by area to the baked size times the
 * rasterizer density, and packed as straight RGBA. ColorBitmapFontLoader hands out the one loader
 * table that wires these callbacks together.
 */
#include "ui/theme/color_bitmap_font_loader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace quorvex::ui {

namespace {

// Per-source FreeType state, owned through FontLoaderData from a successful sourceInit until
// sourceDestroy.
struct SourceData {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float ascender = 0.0f;  // of the selected strike, in its pixels
    float height = 0.0f;    // ascender - descender: what the requested size maps to

    ~SourceData() {
        // The face is released before the library it was created from.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

SourceData* dataOf(ImFontConfig* src) { return static_cast<SourceData*>(src->FontLoaderData); }

bool sourceInit(ImFontAtlas*, ImFontConfig* src) {
    auto* d = IM_NEW(SourceData)();
    // Each step runs only if the one before succeeded, so a font without a Unicode charmap or
    // without any fixed strike is refused here. FreeType reads the face straight from
    // src->FontData, so those bytes must outlive the face.
    bool ok = FT_Init_FreeType(&d->library) == 0 &&
              FT_New_Memory_Face(d->library, static_cast<const FT_Byte*>(src->FontData),
                                 static_cast<FT_Long>(src->FontDataSize), static_cast<FT_Long>(src->FontNo),
                                 &d->face) == 0 &&
              FT_Select_Charmap(d->face, FT_ENCODING_UNICODE) == 0 && d->face->num_fixed_sizes > 0;
    if (ok) {
        // The largest strike: glyphs are only ever scaled down from it in practice.
        int best = 0;
        // Ties keep the earlier strike.
        for (int i = 1; i < d->face->num_fixed_sizes; ++i) {
            if (d->face->available_sizes[i].y_ppem > d->face->available_sizes[best].y_ppem) best = i;
        }
        ok = FT_Select_Size(d->face, best) == 0;
    }
    if (ok) {
        const FT_Size_Metrics& m = d->face->size->metrics;
        // Size metrics are 26.6 fixed point, hence the division by 64.
        d->ascender = static_cast<float>(m.ascender) / 64.0f;
        d->height = static_cast<float>(m.ascender - m.descender) / 64.0f;
        // Falls back to the strike's nominal pixel height when ascender and descender give no
        // usable span; a zero result still fails.
        if (d->height <= 0.0f) d->height = static_cast<float>(m.y_ppem);
        ok = d->height > 0.0f;
    }
    if (!ok) {
        // Deleting runs the destructor, which frees whatever part of the FreeType state was
        // already created.
        IM_DELETE(d);
        return false;
    }
    src->FontLoaderData = d;
    return true;
}

void sourceDestroy(ImFontAtlas*, ImFontConfig* src) {
    IM_DELETE(dataOf(src));
    // Cleared so the null checks in the other callbacks see a destroyed source.
    src->FontLoaderData = nullptr;
}

bool sourceContainsGlyph(ImFontAtlas*, ImFontConfig* src, ImWchar codepoint) {
    SourceData* d = dataOf(src);
    return d && FT_Get_Char_Index(d->face, codepoint) != 0;
}

// Area-weighted resampling of premultiplied BGRA into straight RGBA. Each
// destination pixel averages the source area under it, which keeps edges
// smooth when a 128 px strike shrinks to text size.
void resample(const FT_Bitmap& bm, int dw, int dh, std::vector<ImU32>& out) {
    const int sw = static_cast<int>(bm.width);
    const int sh = static_cast<int>(bm.rows);
    // Source pixels per destination pixel on each axis. For a 10 px wide strike shrunk to 4 px, fx
    // is 2.5 and destination column 1 spans source 2.5 to 5.0: column 2 weighs 0.5, columns 3 and
    // 4 weigh 1 each, area 2.5.
    const float fx = static_cast<float>(sw) / static_cast<float>(dw);
    const float fy = static_cast<float>(sh) / static_cast<float>(dh);
    // Pixels that gather no area or no alpha stay 0, fully transparent.
    out.assign(static_cast<size_t>(dw) * dh, 0);
    for (int y = 0; y < dh; ++y) {
        const float y0 = y * fy, y1 = (y + 1) * fy;
        for (int x = 0; x < dw; ++x) {
            const float x0 = x * fx, x1 = (x + 1) * fx;
            float acc[4] = {0, 0, 0, 0};
            float area = 0.0f;
            for (int sy = static_cast<int>(y0); sy < sh && sy < y1; ++sy) {
                const float wy = std::min(y1, sy + 1.0f) - std::max(y0, static_cast<float>(sy));
                if (wy <= 0.0f) continue;
                const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(sy) * bm.pitch;
                for (int sx = static_cast<int>(x0); sx < sw && sx < x1; ++sx) {
                    const float wx = std::min(x1, sx + 1.0f) - std::max(x0, static_cast<float>(sx));
                    if (wx <= 0.0f) continue;
                    const float w = wx * wy;
                    const unsigned char* p = row + sx * 4;  // B, G, R, A premultiplied
                    acc[0] += p[2] * w;
                    acc[1] += p[1] * w;
                    acc[2] += p[0] * w;
                    acc[3] += p[3] * w;
                    area += w;
                }
            }
            if (area <= 0.0f) continue;
            // Mean premultiplied alpha on a 0 to 255 scale. Dividing each colour sum by area and
            // scaling by 255 / a undoes the premultiplication on the average, so transparent
            // source pixels add no dark fringe: a mean red of 64 under alpha 128 becomes 64 * 255
            // / 128 = 127.5, stored as 128.
            const float a = acc[3] / area;
            if (a <= 0.0f) continue;
            auto straight = [&](float premultiplied) {
                const float v = premultiplied / area * 255.0f / a;
                return static_cast<unsigned>(std::clamp(v + 0.5f, 0.0f, 255.0f));
            };
            out[static_cast<size_t>(y) * dw + x] =
                IM_COL32(straight(acc[0]), straight(acc[1]), straight(acc[2]),
                         static_cast<unsigned>(std::clamp(a + 0.5f, 0.0f, 255.0f)));
        }
    }
}

bool bakedLoadGlyph(ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked, void*, ImWchar codepoint,
                    ImFontGlyph* outGlyph, float* outAdvanceX) {
    SourceData* d = dataOf(src);
    if (!d) return false;
    const FT_UInt index = FT_Get_Char_Index(d->face, codepoint);
    if (index == 0) return false;
    if (FT_Load_Glyph(d->face, index, FT_LOAD_COLOR) != 0) return false;
    const FT_GlyphSlot slot = d->face->glyph;

    // Size the way merged sources of the other loaders are sized.
    float size = baked->Size;
    // A merged source is scaled by the ratio of its own size to the container font's first source:
    // baked size 16, this source at 20 px and the first at 16 px give 20.
    if (src->MergeMode && src->SizePixels != 0.0f && baked->ContainerFont->Sources[0]->SizePixels != 0.0f)
        size *= src->SizePixels / baked->ContainerFont->Sources[0]->SizePixels;
    const float density = src->RasterizerDensity * baked->RasterizerDensity;
    // Layout size 16 against a strike height of 128 gives 0.125; the advance below is 26.6 fixed
    // point in strike pixels, scaled the same way.
    const float scale = size / d->height;  // layout pixels per strike pixel
    const float advance = static_cast<float>(slot->advance.x) / 64.0f * scale;

    // A non-null outAdvanceX is an advance-only query: nothing is rasterized or packed.
    if (outAdvanceX) {
        *outAdvanceX = advance;
        return true;
    }

    outGlyph->Codepoint = codepoint;
    outGlyph->AdvanceX = advance;

    const FT_Bitmap& bm = slot->bitmap;
    // Non-colour or empty bitmaps keep only their advance and are not marked visible.
    if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) return true;  // nothing visible

    const float rasterScale = scale * density;
    // The atlas image is drawn at layout size times density, and X1 and Y1 divide it back to
    // layout units: a 128 x 128 strike at scale 0.125 and density 2 packs 32 x 32 pixels into a 16
    // x 16 layout box. Each side is at least 1 px.
    const int w = std::max(1, static_cast<int>(std::lround(bm.width * rasterScale)));
    const int h = std::max(1, static_cast<int>(std::lround(bm.rows * rasterScale)));
    const ImFontAtlasRectId packId = ImFontAtlasPackAddRect(atlas, w, h);
    // No room in the atlas makes the glyph load fail.
    if (packId == ImFontAtlasRectId_Invalid) return false;
    ImTextureRect* r = ImFontAtlasPackGetRect(atlas, packId);

    std::vector<ImU32> pixels;
    resample(bm, w, h, pixels);

    const float x0 = static_cast<float>(slot->bitmap_left) * scale;
    // The glyph's top sits at the rounded baked ascent minus the bitmap's height above the
    // baseline, scaled from strike pixels.
    const float y0 = IM_ROUND(baked->Ascent) - static_cast<float>(slot->bitmap_top) * scale;
    outGlyph->X0 = x0;
    outGlyph->Y0 = y0;
    outGlyph->X1 = x0 + static_cast<float>(w) / density;
    outGlyph->Y1 = y0 + static_cast<float>(h) / density;
    outGlyph->Visible = true;
    outGlyph->Colored = true;
    outGlyph->PackId = packId;
    // The row pitch w * 4 matches the tightly packed RGBA32 buffer that resample fills.
    ImFontAtlasBakedSetFontGlyphBitmap(atlas, baked, src, outGlyph, r, reinterpret_cast<const unsigned char*>(pixels.data()),
                                       ImTextureFormat_RGBA32, w * 4);
    return true;
}

}  // namespace

const ImFontLoader* ColorBitmapFontLoader() {
    // Built once on first call; every call returns the same table.
    static const ImFontLoader loader = [] {
        ImFontLoader l;
        l.Name = "colour bitmap strikes";
        l.FontSrcInit = sourceInit;
        l.FontSrcDestroy = sourceDestroy;
        l.FontSrcContainsGlyph = sourceContainsGlyph;
        l.FontBakedLoadGlyph = bakedLoadGlyph;
        // No per-bake loader data is requested, so bakedLoadGlyph ignores its void* argument.
        l.FontBakedSrcLoaderDataSize = 0;
        return l;
    }();
    return &loader;
}

}  // namespace quorvex::ui
