#pragma once
// Images to RGBA pixels and OpenGL textures that ImGui draws: logos,
// backgrounds, avatars, the window icon, picker thumbnails, QR codes and the
// grain of acrylic surfaces. WebP goes to libwebp (with demux for
// animations), SVG to nanosvg, everything else to stb_image.
//
// A texture is a GL texture name carried as the ImTextureID; whoever loads it
// owns it and gives it back with ReleaseTexture. Creating textures needs
// ImGui's OpenGL renderer and its current context (main thread). The pure
// decoders (DecodeImageToRGBA, LoadImageFileRGBA, ReadFileBytes,
// IsAnimatedImageFile, LoadAnimatedImageFrames) touch no GL and are safe on
// worker threads.
//
// Nothing is decoded whose declared size would need more than
// kMaxDecodedBytes: the size is read from the header first, so a small
// crafted file cannot make us allocate gigabytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/widgets/image_pixels.h"

namespace quorvex::ui {

// Largest decoded buffer (all frames of an animation together): 256 MiB.
inline constexpr std::size_t kMaxDecodedBytes = std::size_t{256} << 20;
// Largest image file we read into memory.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{256} << 20;
// Frames are reduced to these sides.
inline constexpr int kMaxStillSide = 256;
inline constexpr int kMaxAnimationSide = 128;
inline constexpr int kNoiseTileSize = 256;

// ---- Pixel buffers (width x height x 4 bytes, R G B A, rows top down) ----

unsigned char* DecodeImageToRGBA(const unsigned char* data, std::size_t size, int* width, int* height);
// Null for null or empty input, else DecodeImageToRGBA.
unsigned char* LoadImageFromMemory(const unsigned char* data, std::size_t size, int* width, int* height);
// False for a file that cannot be opened, is empty, larger than
// kMaxImageFileBytes or cannot be read whole.
bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& out);
unsigned char* LoadImageFileRGBA(const std::string& path, int* width, int* height);
void FreeImagePixels(unsigned char* pixels);

// ---- Textures ----

bool LoadTextureFromMemory(const unsigned char* data, std::size_t size, ImTextureID* out, int* width, int* height);
bool LoadTextureFromFile(const std::string& path, ImTextureID* out, int* width, int* height);
bool CreateRawTexture(const unsigned char* rgba, int width, int height, ImTextureID* out);
void ReleaseTexture(ImTextureID texture);
// Counts every texture made or given back. GL hands a freed name out again,
// so the same id can show other pixels: a cached picture is stale once this
// moved.
std::uint64_t TextureGeneration();

// ---- Animations (AnimatedImage and the box filter: ui/widgets/image_pixels.h) ----

// A GIF with two or more images, or a WebP with the animation flag.
bool IsAnimatedImageFile(const std::string& path);
// Up to `limit` frames (at least one), downscaled to 128 x 128 at most for
// animations and 256 x 256 for a single image.
bool LoadAnimatedImageFrames(const std::string& path, int limit, AnimatedImage& out);
bool LoadAnimatedImageFromMemory(const unsigned char* data, std::size_t size, int limit, AnimatedImage& out);

// Hands the decoders and the texture calls above to the widgets
// (ui::TextureHooks); once, before the first frame.
void InstallWidgetTextureHooks();

// ---- SVG ----

// Solid fills and strokes become `light` when their luminance is above 0.6,
// else `dark`, both opaque; the texture is `size` pixels wide.
bool LoadTextureFromSvg(const char* svgText, int size, ImU32 dark, ImU32 light, ImTextureID* out, int* width,
                        int* height);

// ---- Noise grain ----

// The cached grain texture of exactly that size, rebuilt when the size
// differs; the outputs report the cached size. Null for a size <= 0.
ImTextureID GetNoiseTexture(int width, int height, int* outWidth, int* outHeight);
// Releases the cached grain (before the GL context goes away).
void ReleaseNoiseTexture();
// The grain over [min, max], one texel per screen pixel; the colour's alpha
// sets its strength.
void DrawNoiseOverlay(ImDrawList* drawList, const ImVec2& min, const ImVec2& max, ImU32 color);

// ---- The rules above, exposed for the tests ----

// True when width x height RGBA fits kMaxDecodedBytes (both sides > 0).
bool imageSizeAllowed(int width, int height);
// True when `frames` frames of width x height RGBA fit kMaxDecodedBytes.
bool framesSizeAllowed(int width, int height, int frames);
// The size after limiting the larger side to maxSide (sides at least 1).
void fitWithin(int width, int height, int maxSide, int* outWidth, int* outHeight);
bool hasWebpSignature(const unsigned char* data, std::size_t size);

// The block structure of a GIF as far as it can be walked.
struct GifLayout {
    bool isGif = false;  // "GIF8" and a full logical screen descriptor
    int canvasWidth = 0;
    int canvasHeight = 0;
    int images = 0;              // image descriptors reached
    std::size_t cutOffset = 0;   // just past the data of image `stopAfter`; 0 when not reached
    bool reachedTrailer = false;
};
GifLayout ScanGif(const unsigned char* data, std::size_t size, int stopAfter);

// 256 x 256 white pixels with alpha 16..240 from a fixed LCG seed.
std::vector<unsigned char> BuildNoiseTile();
// The recolouring rule for one packed colour (red in the low byte).
ImU32 RecolorSvgColor(ImU32 color, ImU32 dark, ImU32 light);

}  // namespace quorvex::ui
