/*
 * Turns image bytes into RGBA pixels and GL textures for ImGui: WebP goes through libwebp, SVG
 * through nanosvg with a two-colour recolour, and everything else through stb_image. Each decode
 * checks the declared size against the decoded-byte cap before it allocates. Files are read whole
 * by ReadFileBytes, decoded by DecodeImageToRGBA, then uploaded by uploadTexture, which needs
 * ImGui's renderer and a current GL context. Animations decode every frame and downscale it with a
 * per-frame delay, falling back to a single still frame. The shared state is a cached
 * viewport-sized noise texture and a counter bumped on each upload and release;
 * InstallWidgetTextureHooks hands the loaders to the widget layer.
 */
#include "main/textures.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <stb_image.h>
#include <webp/decode.h>
#include <webp/demux.h>

// The one translation unit that compiles nanosvg.
#define NANOSVG_IMPLEMENTATION
#include <nanosvg.h>
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvgrast.h>

#include "platform/gl_loader.h"
#include "ui/widgets/backend_hooks.h"
#include "util/logger.h"

namespace quorvex::ui {

namespace {

// Frame delays at or below 20 ms are raised to it, so a zero or 10 ms delay plays as 0.02 s.
constexpr float kMinFrameDelay = 0.02f;
// Used for GIF frames whose delay is missing or not positive.
constexpr float kDefaultGifDelay = 0.1f;

// The GL table of ImGui's renderer, or null: without the renderer there is
// nothing to draw a texture with, and without a current context no texture
// can be made.
const platform::GlFunctions* rendererGl() {
    if (!ImGui::GetCurrentContext()) return nullptr;
    if (!ImGui::GetIO().BackendRendererUserData) return nullptr;
    return platform::glFunctions();
}

// Bumped after every upload attempt and every release, so a reader of TextureGeneration can tell
// that textures may have changed since it last looked.
std::uint64_t g_textureGeneration = 0;

// The GL texture name is stored directly as the ImTextureID, so these two casts are exact
// inverses.
ImTextureID toTextureId(GLuint name) { return static_cast<ImTextureID>(name); }
GLuint toGlName(ImTextureID id) { return static_cast<GLuint>(id); }

// Uploads pixels into a new texture; 0 on failure. Leaves the bindings and
// unpack state as they were.
GLuint uploadTexture(const platform::GlFunctions& gl, const unsigned char* rgba, int width, int height) {
    // Clears errors left by earlier GL calls, so the one GetError after TexImage2D reflects only
    // this upload.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    // The bound texture and the unpack state belong to ImGui's renderer; they are read here and
    // put back below on both the success and the failure path.
    GLint previous = 0, alignment = 4, rowLength = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    gl.GetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);

    GLuint tex = 0;
    gl.GenTextures(1, &tex);
    if (tex == 0) return 0;
    gl.BindTexture(GL_TEXTURE_2D, tex);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Alignment 1 and row length 0 make GL read the buffer as tightly packed rows of width*4
    // bytes, whatever state was current before.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    const bool failed = gl.GetError() != GL_NO_ERROR;
    ++g_textureGeneration;

    gl.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (failed) {
        gl.DeleteTextures(1, &tex);
        return 0;
    }
    return tex;
}

// Each call pushes exactly one delay.
void appendFrame(AnimatedImage& out, const unsigned char* src, int srcW, int srcH, int dstW, int dstH, float delay) {
    DownscaleFramesBoxFilter(src, srcW, srcH, dstW, dstH, out.frames);
    out.delays.push_back(delay);
}

// Skips data sub-blocks (length byte, that many bytes, ... a zero length).
// False when the data ends first.
bool skipSubBlocks(const unsigned char* data, std::size_t size, std::size_t& pos) {
    // Example: bytes 03 aa bb cc 00 starting at pos advance pos by 5 and return true; a length
    // byte that runs past the end returns false.
    for (;;) {
        if (pos >= size) return false;
        const std::size_t len = data[pos++];
        if (len == 0) return true;
        // Written as len > size - pos because pos is at most size here, so the subtraction cannot
        // wrap.
        if (len > size - pos) return false;
        pos += len;
    }
}

// A packed byte with bit 0x80 set carries a colour table of 2^(n+1) RGB entries, n being its low
// three bits; 0x87 gives 3 * 256 = 768 bytes.
std::size_t colorTableBytes(unsigned char packed) {
    if (!(packed & 0x80)) return 0;
    return 3u * (std::size_t{1} << ((packed & 0x07) + 1));
}

}  // namespace

// ---- Rules ----

bool imageSizeAllowed(int width, int height) { return framesSizeAllowed(width, height, 1); }

bool framesSizeAllowed(int width, int height, int frames) {
    if (width <= 0 || height <= 0 || frames <= 0) return false;
    // Computed in 64 bits so two int sides cannot overflow; a 4000x3000 frame is 48,000,000 bytes,
    // and the total is that times the frame count.
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u;
    if (frameBytes > kMaxDecodedBytes) return false;
    return frameBytes * static_cast<std::uint64_t>(frames) <= kMaxDecodedBytes;
}

void fitWithin(int width, int height, int maxSide, int* outWidth, int* outHeight) {
    // A non-positive larger side is returned unchanged. Example: 4000x3000 with max 1024 gives
    // 1024x768; 10000x5 with max 1000 gives 1000x1, where max(1, ...) keeps the thin side from
    // becoming 0.
    const int larger = std::max(width, height);
    if (larger <= maxSide || larger <= 0) {
        *outWidth = width;
        *outHeight = height;
        return;
    }
    // side * max / larger in integers: the larger side lands exactly on max.
    *outWidth = std::max(1, static_cast<int>(static_cast<long long>(width) * maxSide / larger));
    *outHeight = std::max(1, static_cast<int>(static_cast<long long>(height) * maxSide / larger));
}

bool hasWebpSignature(const unsigned char* data, std::size_t size) {
    // A RIFF container whose form type at bytes 8..11 is WEBP; 12 bytes is the least that shows
    // both.
    return data && size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

GifLayout ScanGif(const unsigned char* data, std::size_t size, int stopAfter) {
    GifLayout g;
    // Data shorter than the 13-byte header and screen descriptor, or not starting with GIF8,
    // reports isGif false and a zero canvas.
    if (!data || size < 13 || std::memcmp(data, "GIF8", 4) != 0) return g;
    g.isGif = true;
    // The canvas sides are little-endian 16-bit values at bytes 6..9; byte 10 says whether a
    // global colour table follows.
    g.canvasWidth = data[6] | (data[7] << 8);
    g.canvasHeight = data[8] | (data[9] << 8);
    std::size_t pos = 13 + colorTableBytes(data[10]);
    while (pos < size) {
        const unsigned char tag = data[pos];
        // An image descriptor is the separator plus 9 bytes with the packed flags last, then an
        // optional local table, one LZW code-size byte and the data sub-blocks. images is counted
        // before the bounds checks, so a truncated last image still counts.
        if (tag == 0x2C) {
            ++g.images;
            if (size - pos < 10) return g;
            const unsigned char packed = data[pos + 9];
            pos += 10;
            const std::size_t table = colorTableBytes(packed);
            if (table > size - pos) return g;
            pos += table;
            if (pos >= size) return g;
            ++pos;  // LZW minimum code size
            if (!skipSubBlocks(data, size, pos)) return g;
            // cutOffset is the offset just past the stopAfter-th image's data, where a trimmed
            // stream can end; a stopAfter of 0 never matches.
            if (g.images == stopAfter) g.cutOffset = pos;
        } else if (tag == 0x21) {
            // An extension: the introducer and label bytes, then its sub-blocks.
            if (size - pos < 2) return g;
            pos += 2;
            if (!skipSubBlocks(data, size, pos)) return g;
        } else {
            // Any other byte ends the scan; reachedTrailer is true only for the trailer byte, so a
            // stray byte leaves it false.
            g.reachedTrailer = tag == 0x3B;
            return g;
        }
    }
    return g;
}

std::vector<unsigned char> BuildNoiseTile() {
    // Each pixel is white; only its alpha varies.
    std::vector<unsigned char> tile(static_cast<std::size_t>(kNoiseTileSize) * kNoiseTileSize * 4);
    std::uint32_t s = 0xdeadbeefu;
    for (std::size_t i = 0; i < tile.size(); i += 4) {
        // A linear congruential step from a fixed seed, so every run builds the same tile; the top
        // byte mod 225, plus 16, keeps alpha within 16..240.
        s = s * 1664525u + 1013904223u;
        tile[i] = tile[i + 1] = tile[i + 2] = 255;
        tile[i + 3] = static_cast<unsigned char>(16 + ((s >> 24) % 225));
    }
    return tile;
}

ImU32 RecolorSvgColor(ImU32 color, ImU32 dark, ImU32 light) {
    // Red is the low byte, as in ImGui's packing.
    const float r = static_cast<float>(color & 0xFF);
    const float g = static_cast<float>((color >> 8) & 0xFF);
    const float b = static_cast<float>((color >> 16) & 0xFF);
    // Weighted luminance in 0..1, where above 0.6 counts as light. Example: white is 1.0 and takes
    // the light colour; pure red is about 0.3 and takes the dark one. The result's alpha byte is
    // always forced to 255.
    const float luminance = (0.299f * r + 0.587f * g + 0.114f * b) / 255.0f;
    return (luminance > 0.6f ? light : dark) | 0xFF000000u;
}

// ---- Pixel buffers ----

unsigned char* DecodeImageToRGBA(const unsigned char* data, std::size_t size, int* width, int* height) {
    // The outputs are written only on success; callers free the returned buffer with
    // FreeImagePixels.
    if (!data || size == 0 || !width || !height) return nullptr;
    if (hasWebpSignature(data, size)) {
        int w = 0, h = 0;
        // libwebp reads the header's size first, so the cap is checked before w*h*4 bytes are
        // allocated.
        if (!WebPGetInfo(data, size, &w, &h) || w <= 0 || h <= 0) return nullptr;
        if (!imageSizeAllowed(w, h)) return nullptr;
        const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
        if (!pixels) return nullptr;
        // A stride of w*4: rows are packed with no padding.
        if (!WebPDecodeRGBAInto(data, size, pixels, bytes, w * 4)) {
            std::free(pixels);
            return nullptr;
        }
        *width = w;
        *height = h;
        return pixels;
    }
    // stb takes an int length, so larger inputs are refused.
    if (size > static_cast<std::size_t>(INT_MAX)) return nullptr;
    const int len = static_cast<int>(size);
    int w = 0, h = 0, comp = 0;
    // The header's size decides before any pixel buffer exists.
    if (stbi_info_from_memory(data, len, &w, &h, &comp) && !imageSizeAllowed(w, h)) return nullptr;
    // The final 4 asks stb for four channels whatever the file holds, so each result is RGBA.
    unsigned char* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!pixels) return nullptr;
    *width = w;
    *height = h;
    return pixels;
}

unsigned char* LoadImageFromMemory(const unsigned char* data, std::size_t size, int* width, int* height) {
    if (!data || size == 0) return nullptr;
    return DecodeImageToRGBA(data, size, width, height);
}

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // Empty files, a failed tell (-1) and files over kMaxImageFileBytes are refused before any
    // buffer is sized.
    if (length <= 0 || static_cast<std::uint64_t>(length) > kMaxImageFileBytes) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(length));
    in.read(reinterpret_cast<char*>(out.data()), length);
    // True only when every byte was read.
    return in.gcount() == length;
}

unsigned char* LoadImageFileRGBA(const std::string& path, int* width, int* height) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes)) return nullptr;
    return DecodeImageToRGBA(bytes.data(), bytes.size(), width, height);
}

void FreeImagePixels(unsigned char* pixels) { std::free(pixels); }

// ---- Textures ----

bool CreateRawTexture(const unsigned char* rgba, int width, int height, ImTextureID* out) {
    // Needs ImGui's renderer as well as the GL table; see rendererGl.
    if (!rgba || width <= 0 || height <= 0 || !out) return false;
    const platform::GlFunctions* gl = rendererGl();
    if (!gl) return false;
    const GLuint tex = uploadTexture(*gl, rgba, width, height);
    if (tex == 0) return false;
    *out = toTextureId(tex);
    return true;
}

void ReleaseTexture(ImTextureID texture) {
    if (texture == ImTextureID_Invalid) return;
    // Asks only for the GL table, not for the renderer, so a texture can be released whenever the
    // table is available.
    const platform::GlFunctions* gl = platform::glFunctions();
    if (!gl) return;
    const GLuint name = toGlName(texture);
    gl->DeleteTextures(1, &name);
    ++g_textureGeneration;
}

std::uint64_t TextureGeneration() { return g_textureGeneration; }

bool LoadTextureFromMemory(const unsigned char* data, std::size_t size, ImTextureID* out, int* width, int* height) {
    // Both texture loaders follow one path: decode, check for a renderer, upload, free the pixels,
    // and write the optional outputs only on success; each failing step logs its own line.
    if (!data || size == 0) {
        QLOG("LoadTextureFromMemory: null/empty data\n");
        return false;
    }
    int w = 0, h = 0;
    unsigned char* pixels = DecodeImageToRGBA(data, size, &w, &h);
    if (!pixels) {
        QLOG("LoadTextureFromMemory: decode failed\n");
        return false;
    }
    const platform::GlFunctions* gl = rendererGl();
    if (!gl) {
        FreeImagePixels(pixels);
        QLOG("LoadTextureFromMemory: no OpenGL context available\n");
        return false;
    }
    const GLuint tex = uploadTexture(*gl, pixels, w, h);
    // The CPU copy is freed as soon as the upload ends, whether or not it succeeded.
    FreeImagePixels(pixels);
    if (tex == 0) {
        QLOG("LoadTextureFromMemory: texture upload failed\n");
        return false;
    }
    // out, width and height are each optional.
    if (out) *out = toTextureId(tex);
    if (width) *width = w;
    if (height) *height = h;
    QLOG("LoadTextureFromMemory: %dx%d -> GL texture %u\n", w, h, tex);
    return true;
}

bool LoadTextureFromFile(const std::string& path, ImTextureID* out, int* width, int* height) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes)) {
        QLOG("LoadTextureFromFile: failed to read '%s'\n", path.c_str());
        return false;
    }
    int w = 0, h = 0;
    unsigned char* pixels = DecodeImageToRGBA(bytes.data(), bytes.size(), &w, &h);
    if (!pixels) {
        QLOG("LoadTextureFromFile: decode failed for '%s'\n", path.c_str());
        return false;
    }
    const platform::GlFunctions* gl = rendererGl();
    if (!gl) {
        FreeImagePixels(pixels);
        QLOG("LoadTextureFromFile: no OpenGL context available\n");
        return false;
    }
    const GLuint tex = uploadTexture(*gl, pixels, w, h);
    FreeImagePixels(pixels);
    if (tex == 0) {
        QLOG("LoadTextureFromFile: texture upload failed for '%s'\n", path.c_str());
        return false;
    }
    if (out) *out = toTextureId(tex);
    if (width) *width = w;
    if (height) *height = h;
    QLOG("LoadTextureFromFile: loaded '%s' (%dx%d) -> GL texture %u\n", path.c_str(), w, h, tex);
    return true;
}

// ---- Animations ----

bool IsAnimatedImageFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes) || bytes.size() < 12) return false;
    if (hasWebpSignature(bytes.data(), bytes.size())) {
        WebPBitstreamFeatures features;
        return WebPGetFeatures(bytes.data(), bytes.size(), &features) == VP8_STATUS_OK && features.has_animation;
    }
    if (bytes.size() > 12 && std::memcmp(bytes.data(), "GIF8", 4) == 0) {
        return ScanGif(bytes.data(), bytes.size(), 0).images >= 2;
    }
    return false;
}

bool LoadAnimatedImageFromMemory(const unsigned char* data, std::size_t size, int limit, AnimatedImage& out) {
    // The outputs are cleared first, so any failure leaves an empty result.
    out.frames.clear();
    out.delays.clear();
    out.width = 0;
    out.height = 0;
    if (!data || size == 0) return false;
    // A limit below one still decodes one frame.
    if (limit < 1) limit = 1;
    int outW = 0, outH = 0;

    if (hasWebpSignature(data, size)) {
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) return false;
        options.color_mode = MODE_RGBA;
        options.use_threads = 0;
        // The decoder allocates the whole canvas: check its declared size first.
        WebPBitstreamFeatures features;
        // When the features cannot be read, nothing is checked here; the canvas check once the
        // decoder exists covers that case.
        if (WebPGetFeatures(data, size, &features) == VP8_STATUS_OK && !imageSizeAllowed(features.width, features.height))
            return false;
        const WebPData webp{data, size};
        WebPAnimDecoder* decoder = WebPAnimDecoderNew(&webp, &options);
        // When libwebp cannot open the data as an animation, it is decoded as one still frame with
        // no delay.
        if (!decoder) {
            int w = 0, h = 0;
            unsigned char* pixels = DecodeImageToRGBA(data, size, &w, &h);
            if (!pixels) return false;
            fitWithin(w, h, kMaxStillSide, &outW, &outH);
            appendFrame(out, pixels, w, h, outW, outH, 0.0f);
            FreeImagePixels(pixels);
        } else {
            WebPAnimInfo info;
            if (!WebPAnimDecoderGetInfo(decoder, &info) || info.canvas_width == 0 || info.canvas_height == 0 ||
                !imageSizeAllowed(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height))) {
                WebPAnimDecoderDelete(decoder);
                return false;
            }
            const int cw = static_cast<int>(info.canvas_width);
            const int ch = static_cast<int>(info.canvas_height);
            // A single-frame file gets the still cap, an animation the animation cap.
            fitWithin(cw, ch, info.frame_count < 2 ? kMaxStillSide : kMaxAnimationSide, &outW, &outH);
            int previous = 0;
            while (WebPAnimDecoderHasMoreFrames(decoder) && static_cast<int>(out.frames.size()) < limit) {
                std::uint8_t* buffer = nullptr;
                int timestamp = 0;
                if (!WebPAnimDecoderGetNext(decoder, &buffer, &timestamp)) break;
                // Timestamps are cumulative end times in milliseconds, so each delay is the
                // difference from the previous one. Example: 100, 200, 350 give 0.1, 0.1 and 0.15
                // s; a 10 ms gap becomes 0.02 s.
                float delay = static_cast<float>(timestamp - previous) / 1000.0f;
                if (delay <= kMinFrameDelay) delay = kMinFrameDelay;
                appendFrame(out, buffer, cw, ch, outW, outH, delay);
                previous = timestamp;
            }
            WebPAnimDecoderDelete(decoder);
            // A decoder that yields no frames counts as a failure.
            if (out.frames.empty()) return false;
        }
        out.width = outW;
        out.height = outH;
        return true;
    }

    // The INT_MAX bound matches stb's int length.
    if (size >= 6 && std::memcmp(data, "GIF8", 4) == 0 && size <= static_cast<std::size_t>(INT_MAX)) {
        // stb decodes every frame at full canvas size into one buffer, so the
        // canvas and the number of frames decide before it runs. Frames past
        // the limit are cut off the stream: they would be dropped anyway.
        const GifLayout layout = ScanGif(data, size, limit);
        std::vector<unsigned char> trimmed;
        const unsigned char* gif = data;
        std::size_t gifSize = size;
        // A scan that found no images still counts one frame for the size check.
        int frames = std::max(layout.images, 1);
        // Example with limit 3 and 10 images: the bytes up to the end of the third image are kept
        // and a trailer byte is appended, so stb decodes 3 frames and the size check uses 3.
        if (layout.images > limit && layout.cutOffset > 0) {
            trimmed.assign(data, data + layout.cutOffset);
            trimmed.push_back(0x3B);
            gif = trimmed.data();
            gifSize = trimmed.size();
            frames = limit;
        }
        // Skipped when the scan did not recognise a GIF; stb then decides alone.
        if (layout.isGif && !framesSizeAllowed(layout.canvasWidth, layout.canvasHeight, frames)) return false;

        int* delays = nullptr;
        int w = 0, h = 0, count = 0, comp = 0;
        unsigned char* all = stbi_load_gif_from_memory(gif, static_cast<int>(gifSize), &delays, &w, &h, &count, &comp, 4);
        if (all && w > 0 && h > 0 && count > 0) {
            // Each frame in stb's buffer is w*h*4 bytes, so frame i starts at i times that.
            fitWithin(w, h, count == 1 ? kMaxStillSide : kMaxAnimationSide, &outW, &outH);
            const int take = std::min(limit, count);
            const std::size_t frameBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
            for (int i = 0; i < take; ++i) {
                float delay = kDefaultGifDelay;
                // stb's delays are divided by 1000 as milliseconds; a missing or zero delay
                // becomes 0.1 s.
                if (delays && delays[i] > 0) {
                    delay = static_cast<float>(delays[i]) / 1000.0f;
                    if (delay <= kMinFrameDelay) delay = kMinFrameDelay;
                }
                appendFrame(out, all + frameBytes * static_cast<std::size_t>(i), w, h, outW, outH, delay);
            }
            stbi_image_free(all);
            stbi_image_free(delays);
            out.width = outW;
            out.height = outH;
            return true;
        }
        if (all) stbi_image_free(all);
        if (delays) stbi_image_free(delays);
    }

    // Reached for data that is neither WebP nor GIF, and for GIFs stb could not decode: one still
    // frame with delay 0.
    int w = 0, h = 0;
    unsigned char* pixels = DecodeImageToRGBA(data, size, &w, &h);
    if (!pixels) return false;
    fitWithin(w, h, kMaxStillSide, &outW, &outH);
    appendFrame(out, pixels, w, h, outW, outH, 0.0f);
    FreeImagePixels(pixels);
    out.width = outW;
    out.height = outH;
    return true;
}

bool LoadAnimatedImageFrames(const std::string& path, int limit, AnimatedImage& out) {
    // Cleared here as well, so a file that cannot be read leaves an empty result.
    out.frames.clear();
    out.delays.clear();
    out.width = 0;
    out.height = 0;
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    return LoadAnimatedImageFromMemory(bytes.data(), bytes.size(), limit, out);
}

// ---- SVG ----

bool LoadTextureFromSvg(const char* svgText, int size, ImU32 dark, ImU32 light, ImTextureID* out, int* width,
                        int* height) {
    if (size < 1 || !out || !svgText) return false;
    // Copied because nanosvg writes into the buffer it parses.
    std::string text(svgText);  // the parser writes into its input
    // Units are px at 96 DPI; a width or height that is not positive (NaN included) counts as a
    // failed parse.
    NSVGimage* image = nsvgParse(text.data(), "px", 96.0f);
    if (!image || !(image->width > 0.0f) || !(image->height > 0.0f)) {
        if (image) nsvgDelete(image);
        QLOG("LoadTextureFromSvg: parse failed / empty image\n");
        return false;
    }
    for (NSVGshape* shape = image->shapes; shape; shape = shape->next) {
        // Only flat colours are recoloured; other paint types keep their colours.
        if (shape->fill.type == NSVG_PAINT_COLOR) shape->fill.color = RecolorSvgColor(shape->fill.color, dark, light);
        if (shape->stroke.type == NSVG_PAINT_COLOR)
            shape->stroke.color = RecolorSvgColor(shape->stroke.color, dark, light);
    }
    const int w = size;
    // The width is fixed at size and the height follows the aspect, rounded and at least 1: a
    // 100x50 image at size 64 gives 64x32. A huge aspect saturates at INT_MAX, and the cap check
    // then refuses it.
    const double hd = static_cast<double>(image->height) * size / image->width + 0.5;
    const int h = hd >= static_cast<double>(INT_MAX) ? INT_MAX : std::max(1, static_cast<int>(hd));
    if (!imageSizeAllowed(w, h)) {
        nsvgDelete(image);
        QLOG("LoadTextureFromSvg: image too large (%dx%d)\n", w, h);
        return false;
    }
    // Zero-filled so pixels the rasterizer leaves untouched stay transparent.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    NSVGrasterizer* rasterizer = nsvgCreateRasterizer();
    if (rasterizer) {
        // The scale size / width maps the image's width onto exactly w pixels.
        nsvgRasterize(rasterizer, image, 0.0f, 0.0f, static_cast<float>(size) / image->width, pixels.data(), w, h,
                      w * 4);
        nsvgDeleteRasterizer(rasterizer);
    }
    nsvgDelete(image);
    ImTextureID tex = ImTextureID_Invalid;
    // A rasterizer that could not be created counts as a failure even though the image parsed.
    if (!rasterizer || !CreateRawTexture(pixels.data(), w, h, &tex)) {
        QLOG("LoadTextureFromSvg: CreateRawTexture failed (%dx%d)\n", w, h);
        return false;
    }
    *out = tex;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

// ---- Noise ----

namespace {
// One viewport-sized noise texture for the whole process, replaced when the requested size
// changes.
struct NoiseCache {
    ImTextureID texture = ImTextureID_Invalid;
    int width = 0;
    int height = 0;
};
NoiseCache& noiseCache() {
    static NoiseCache cache;
    return cache;
}
}  // namespace

ImTextureID GetNoiseTexture(int width, int height, int* outWidth, int* outHeight) {
    NoiseCache& cache = noiseCache();
    // Written here and again at the end, so every return path sets them.
    if (outWidth) *outWidth = cache.width;
    if (outHeight) *outHeight = cache.height;
    if (cache.texture != ImTextureID_Invalid) {
        if (cache.width == width && cache.height == height) return cache.texture;
        // A different size drops the old texture before the new one is built.
        ReleaseNoiseTexture();
    }
    if (width <= 0 || height <= 0 || !imageSizeAllowed(width, height)) return ImTextureID_Invalid;

    const std::vector<unsigned char> tile = BuildNoiseTile();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        // The tile repeats across the whole texture, with x and y wrapped by the tile size.
        const unsigned char* tileRow = tile.data() + static_cast<std::size_t>(y % kNoiseTileSize) * kNoiseTileSize * 4;
        unsigned char* row = pixels.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) std::memcpy(row + static_cast<std::size_t>(x) * 4, tileRow + (x % kNoiseTileSize) * 4, 4);
    }
    ImTextureID tex = ImTextureID_Invalid;
    // When the upload fails, the cache stays empty and Invalid is returned.
    if (CreateRawTexture(pixels.data(), width, height, &tex)) {
        cache.texture = tex;
        cache.width = width;
        cache.height = height;
    }
    if (outWidth) *outWidth = cache.width;
    if (outHeight) *outHeight = cache.height;
    return cache.texture;
}

void ReleaseNoiseTexture() {
    NoiseCache& cache = noiseCache();
    ReleaseTexture(cache.texture);
    // Reset to the empty state so the next GetNoiseTexture builds afresh; ReleaseTexture ignores
    // an invalid id.
    cache = NoiseCache{};
}

void DrawNoiseOverlay(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, ImU32 color) {
    // A fully transparent tint draws nothing, so no texture is made for it.
    if (!drawList || (color >> 24) == 0) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const int w = static_cast<int>(vp->Size.x);
    const int h = static_cast<int>(vp->Size.y);
    if (w <= 0 || h <= 0) return;
    int tw = 0, th = 0;
    const ImTextureID tex = GetNoiseTexture(w, h, &tw, &th);
    if (tex == ImTextureID_Invalid || tw <= 0 || th <= 0) return;
    // The texture has the viewport's size, so each UV is the rectangle's offset in the viewport
    // over that size, and the noise maps one texel per pixel without stretching. Example: a
    // 1920x1080 viewport at 0,0 and a rect from 100,50 to 300,150 give uv 0.052,0.046 to
    // 0.156,0.139.
    const ImVec2 uv0((min.x - vp->Pos.x) / static_cast<float>(tw), (min.y - vp->Pos.y) / static_cast<float>(th));
    const ImVec2 uv1((max.x - vp->Pos.x) / static_cast<float>(tw), (max.y - vp->Pos.y) / static_cast<float>(th));
    drawList->AddImage(tex, min, max, uv0, uv1, color);
}

void InstallWidgetTextureHooks() {
    // The widget layer reaches decoding and textures only through these function pointers.
    TextureHooks hooks;
    hooks.decodeFileRGBA = &LoadImageFileRGBA;
    hooks.freePixels = &FreeImagePixels;
    hooks.createTexture = &CreateRawTexture;
    hooks.releaseTexture = &ReleaseTexture;
    hooks.isAnimatedFile = &IsAnimatedImageFile;
    hooks.loadAnimatedFrames = &LoadAnimatedImageFrames;
    SetTextureHooks(hooks);
}

}  // namespace quorvex::ui
