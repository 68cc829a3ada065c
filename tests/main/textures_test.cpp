// Image decoding without a GPU: sizes and the box filter, the noise tile's
// golden values, the SVG recolouring rule, GIF and WebP structure and the
// refusal of images whose declared size would allocate far too much.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <webp/encode.h>

#include "main/textures.h"
#include "test_support.h"

namespace quorvex::ui {
namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, int v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void put24(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 3; ++i) b.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}
void putTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(tag[i]));
}

struct GifFrame {
    int delayCs = -1;  // -1: no graphic control extension
    bool cutAfterDescriptor = false;
};

// 1 x 1 frames (palette index 0) on a canvas of the given size, with
// optional comment extensions before the first frame.
Bytes makeGif(int canvasW, int canvasH, const std::vector<GifFrame>& frames, int comments = 0) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    put16(b, canvasW);
    put16(b, canvasH);
    b.insert(b.end(), {0x80, 0x00, 0x00});                     // 2-entry global table
    b.insert(b.end(), {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF});  // red, blue
    for (int i = 0; i < comments; ++i) b.insert(b.end(), {0x21, 0xFE, 0x03, 'h', 'e', 'y', 0x00});
    for (const GifFrame& f : frames) {
        if (f.delayCs >= 0) {
            b.insert(b.end(), {0x21, 0xF9, 0x04, 0x00});
            put16(b, f.delayCs);
            b.insert(b.end(), {0x00, 0x00});
        }
        b.push_back(0x2C);
        put16(b, 0);
        put16(b, 0);
        put16(b, 1);
        put16(b, 1);
        b.push_back(0x00);
        if (f.cutAfterDescriptor) return b;
        b.insert(b.end(), {0x02, 0x02, 0x44, 0x01, 0x00});  // LZW: clear, 0, end
    }
    b.push_back(0x3B);
    return b;
}

Bytes encodePng(int w, int h, const Bytes& rgba) {
    Bytes out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<Bytes*>(ctx);
            o->insert(o->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

Bytes encodeWebpLossless(int w, int h, const Bytes& rgba) {
    std::uint8_t* data = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &data);
    Bytes out(data, data + size);
    WebPFree(data);
    return out;
}

// An animated WebP: VP8X with the animation flag, ANIM, and one ANMF per
// duration holding a 1 x 1 lossless frame.
Bytes makeAnimatedWebp(std::uint32_t canvasW, std::uint32_t canvasH, const std::vector<int>& durationsMs) {
    const Bytes still = encodeWebpLossless(1, 1, {10, 20, 30, 255});
    const Bytes frameChunk(still.begin() + 12, still.end());  // "VP8L" chunk
    Bytes body;
    putTag(body, "VP8X");
    put32(body, 10);
    body.insert(body.end(), {0x02, 0x00, 0x00, 0x00});  // animation
    put24(body, canvasW - 1);
    put24(body, canvasH - 1);
    putTag(body, "ANIM");
    put32(body, 6);
    put32(body, 0);
    put16(body, 0);
    for (int d : durationsMs) {
        Bytes anmf;
        put24(anmf, 0);
        put24(anmf, 0);
        put24(anmf, 0);  // width - 1
        put24(anmf, 0);  // height - 1
        put24(anmf, static_cast<std::uint32_t>(d));
        anmf.push_back(0x00);
        anmf.insert(anmf.end(), frameChunk.begin(), frameChunk.end());
        putTag(body, "ANMF");
        put32(body, static_cast<std::uint32_t>(anmf.size()));
        body.insert(body.end(), anmf.begin(), anmf.end());
        if (anmf.size() % 2) body.push_back(0);
    }
    Bytes b;
    putTag(b, "RIFF");
    put32(b, static_cast<std::uint32_t>(4 + body.size()));
    putTag(b, "WEBP");
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

std::string writeTemp(const test::TempDir& dir, const std::string& name, const Bytes& bytes) {
    const auto path = dir / name;
    test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path.string();
}

// ---- sizes and filter ----

TEST(TextureMaths, FitWithin) {
    struct Case {
        int w, h, max, ew, eh;
    } cases[] = {
        {1000, 10, 256, 256, 2},  // 2.56 truncates
        {1000, 1, 256, 256, 1},
        {10, 1000, 256, 2, 256},
        {300, 300, 128, 128, 128},
        {100, 50, 256, 100, 50},
        {256, 256, 256, 256, 256},
        {257, 3, 256, 256, 2},
        {5000, 1, 128, 128, 1},  // never below 1
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        fitWithin(c.w, c.h, c.max, &w, &h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

TEST(TextureMaths, BoxFilterAveragesWithTruncation) {
    std::vector<Bytes> frames;
    const Bytes twoByTwo = {0, 0, 0, 0, 255, 255, 255, 255, 10, 20, 30, 40, 1, 2, 3, 4};
    DownscaleFramesBoxFilter(twoByTwo.data(), 2, 2, 1, 1, frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (Bytes{66, 69, 72, 74}));  // (0+255+10+1)/4 = 66.5 -> 66

    // 3 x 1 -> 2 x 1: boxes [0,1) and [1,3).
    const Bytes row = {10, 0, 0, 0, 20, 0, 0, 0, 31, 0, 0, 0};
    DownscaleFramesBoxFilter(row.data(), 3, 1, 2, 1, frames);
    EXPECT_EQ(frames[1], (Bytes{10, 0, 0, 0, 25, 0, 0, 0}));

    // Equal sizes copy.
    DownscaleFramesBoxFilter(twoByTwo.data(), 2, 2, 2, 2, frames);
    EXPECT_EQ(frames[2], twoByTwo);
    // Upscaling repeats source pixels (each box at least one pixel).
    const Bytes px = {7, 8, 9, 10};
    DownscaleFramesBoxFilter(px.data(), 1, 1, 2, 2, frames);
    EXPECT_EQ(frames[3], (Bytes{7, 8, 9, 10, 7, 8, 9, 10, 7, 8, 9, 10, 7, 8, 9, 10}));
}

TEST(TextureMaths, DecodeBudget) {
    EXPECT_TRUE(imageSizeAllowed(1, 1));
    EXPECT_TRUE(imageSizeAllowed(8192, 8192));   // exactly 256 MiB
    EXPECT_FALSE(imageSizeAllowed(8192, 8193));
    EXPECT_FALSE(imageSizeAllowed(65535, 65535));
    EXPECT_FALSE(imageSizeAllowed(0, 10));
    EXPECT_FALSE(imageSizeAllowed(-1, 10));
    EXPECT_TRUE(framesSizeAllowed(512, 512, 256));
    EXPECT_FALSE(framesSizeAllowed(512, 512, 257));
    EXPECT_FALSE(framesSizeAllowed(2, 2, 0));
}

TEST(TextureNoise, GoldenTile) {
    const Bytes tile = BuildNoiseTile();
    ASSERT_EQ(tile.size(), 256u * 256u * 4u);
    const int firstAlphas[] = {122, 36, 25, 72, 115, 232, 71, 43};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(tile[static_cast<std::size_t>(i) * 4 + 3], firstAlphas[i]) << i;
        EXPECT_EQ(tile[static_cast<std::size_t>(i) * 4 + 0], 255);
    }
    EXPECT_EQ(tile[255 * 4 + 3], 188);  // end of the first row
    EXPECT_EQ(tile[256 * 4 + 3], 133);  // start of the second
    EXPECT_EQ(tile[tile.size() - 1], 199);
    std::uint64_t sum = 0;
    int lo = 255, hi = 0;
    for (std::size_t i = 3; i < tile.size(); i += 4) {
        sum += tile[i];
        lo = std::min<int>(lo, tile[i]);
        hi = std::max<int>(hi, tile[i]);
    }
    EXPECT_EQ(sum, 7623636u);
    EXPECT_EQ(lo, 16);
    EXPECT_EQ(hi, 240);
}

TEST(TextureSvg, RecolouringRule) {
    const ImU32 dark = IM_COL32(10, 20, 30, 40);
    const ImU32 light = IM_COL32(200, 210, 220, 0);
    EXPECT_EQ(RecolorSvgColor(IM_COL32(255, 255, 255, 128), dark, light), IM_COL32(200, 210, 220, 255));
    EXPECT_EQ(RecolorSvgColor(IM_COL32(0, 0, 0, 255), dark, light), IM_COL32(10, 20, 30, 255));
    EXPECT_EQ(RecolorSvgColor(IM_COL32(153, 153, 153, 255), dark, light), IM_COL32(10, 20, 30, 255));  // 0.6: not above
    EXPECT_EQ(RecolorSvgColor(IM_COL32(154, 154, 154, 255), dark, light), IM_COL32(200, 210, 220, 255));
    EXPECT_EQ(RecolorSvgColor(IM_COL32(0, 255, 0, 255), dark, light), IM_COL32(10, 20, 30, 255));  // 0.587
    EXPECT_EQ(RecolorSvgColor(IM_COL32(255, 255, 0, 0), dark, light), IM_COL32(200, 210, 220, 255));  // 0.886
}

// ---- still images ----

TEST(TextureDecode, PngAndWebpRoundTrip) {
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8};
    for (const Bytes& encoded : {encodePng(3, 2, rgba), encodeWebpLossless(3, 2, rgba)}) {
        int w = 0, h = 0;
        unsigned char* px = LoadImageFromMemory(encoded.data(), encoded.size(), &w, &h);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        // Lossless WebP may drop the colour of fully transparent pixels.
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            if (rgba[i + 3] == 0) continue;
            EXPECT_EQ(Bytes(px + i, px + i + 4), Bytes(rgba.begin() + static_cast<long>(i), rgba.begin() + static_cast<long>(i) + 4));
        }
        FreeImagePixels(px);
    }
    int w = 0, h = 0;
    EXPECT_EQ(LoadImageFromMemory(nullptr, 10, &w, &h), nullptr);
    EXPECT_EQ(LoadImageFromMemory(rgba.data(), 0, &w, &h), nullptr);
}

TEST(TextureDecode, BareWebpHeaderFailsWithoutFallingBackToStb) {
    Bytes b;
    putTag(b, "RIFF");
    put32(b, 4);
    putTag(b, "WEBP");
    ASSERT_EQ(b.size(), 12u);
    EXPECT_TRUE(hasWebpSignature(b.data(), b.size()));
    int w = 0, h = 0;
    EXPECT_EQ(DecodeImageToRGBA(b.data(), b.size(), &w, &h), nullptr);
    EXPECT_EQ(w, 0);
}

TEST(TextureDecode, HeadersDeclaringHugeImagesAreRefused) {
    // A PNG whose header promises 30000 x 30000 pixels (3.6 GB decoded).
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int v : {30000, 30000}) {
        png.insert(png.end(), {0, 0, static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v & 0xFF)});
    }
    png.insert(png.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    int w = 0, h = 0;
    EXPECT_EQ(DecodeImageToRGBA(png.data(), png.size(), &w, &h), nullptr);

    // A lossless WebP header of 16384 x 16384 (1 GiB).
    Bytes webp;
    putTag(webp, "RIFF");
    put32(webp, 4 + 8 + 5);
    putTag(webp, "WEBP");
    putTag(webp, "VP8L");
    put32(webp, 5);
    webp.push_back(0x2F);
    const std::uint32_t bits = (16383u) | (16383u << 14);  // width-1, height-1, no alpha, version 0
    put32(webp, bits);
    EXPECT_EQ(DecodeImageToRGBA(webp.data(), webp.size(), &w, &h), nullptr);
}

// ---- GIF structure ----

TEST(TextureGif, WalkFindsImagesAndTheCut) {
    const Bytes one = makeGif(4, 4, {{}}, 3);
    GifLayout g = ScanGif(one.data(), one.size(), 0);
    EXPECT_TRUE(g.isGif);
    EXPECT_EQ(g.canvasWidth, 4);
    EXPECT_EQ(g.images, 1);
    EXPECT_TRUE(g.reachedTrailer);

    const Bytes three = makeGif(4, 4, {{5}, {5}, {5}});
    g = ScanGif(three.data(), three.size(), 2);
    EXPECT_EQ(g.images, 3);
    ASSERT_GT(g.cutOffset, 0u);
    // The second frame's data ends where the third frame's extension starts.
    EXPECT_EQ(three[g.cutOffset], 0x21);

    const Bytes cut = makeGif(4, 4, {{}, {.delayCs = -1, .cutAfterDescriptor = true}});
    g = ScanGif(cut.data(), cut.size(), 0);
    EXPECT_EQ(g.images, 2);
    EXPECT_FALSE(g.reachedTrailer);

    const Bytes notGif = {'G', 'I', 'F', '8'};
    EXPECT_FALSE(ScanGif(notGif.data(), notGif.size(), 0).isGif);
}

TEST(TextureGif, AnimatedDetection) {
    test::TempDir dir;
    EXPECT_FALSE(IsAnimatedImageFile(writeTemp(dir, "one.gif", makeGif(4, 4, {{10}}, 4))));
    EXPECT_TRUE(IsAnimatedImageFile(writeTemp(dir, "two.gif", makeGif(4, 4, {{10}, {10}}))));
    // A second descriptor counts even when its data is cut short.
    EXPECT_TRUE(IsAnimatedImageFile(
        writeTemp(dir, "cut.gif", makeGif(4, 4, {{}, {.delayCs = -1, .cutAfterDescriptor = true}}))));
    // The first image itself cut short: running past the end says no.
    EXPECT_FALSE(IsAnimatedImageFile(
        writeTemp(dir, "cut1.gif", makeGif(4, 4, {{.delayCs = -1, .cutAfterDescriptor = true}}))));
    EXPECT_FALSE(IsAnimatedImageFile(writeTemp(dir, "still.png", encodePng(2, 2, Bytes(16, 200)))));
    EXPECT_FALSE(IsAnimatedImageFile((dir / "missing.gif").string()));
}

TEST(TextureGif, DelaysFrameLimitAndSizes) {
    AnimatedImage a;
    const Bytes gif = makeGif(300, 150, {{5}, {1}, {0}});
    ASSERT_TRUE(LoadAnimatedImageFromMemory(gif.data(), gif.size(), 300, a));
    EXPECT_EQ(a.width, 128);  // an animation: 128 at most
    EXPECT_EQ(a.height, 64);
    ASSERT_EQ(a.frames.size(), 3u);
    EXPECT_FLOAT_EQ(a.delays[0], 0.05f);
    EXPECT_FLOAT_EQ(a.delays[1], 0.02f);  // 10 ms becomes the 20 ms floor
    EXPECT_FLOAT_EQ(a.delays[2], 0.1f);   // no delay: 0.1 s
    EXPECT_EQ(a.frames[0].size(), 128u * 64u * 4u);

    const Bytes noDelays = makeGif(8, 8, {{}, {}});
    ASSERT_TRUE(LoadAnimatedImageFromMemory(noDelays.data(), noDelays.size(), 300, a));
    EXPECT_FLOAT_EQ(a.delays[0], 0.1f);
    EXPECT_FLOAT_EQ(a.delays[1], 0.1f);

    // A limit below 1 still yields one frame; a limit cuts the stream.
    ASSERT_TRUE(LoadAnimatedImageFromMemory(gif.data(), gif.size(), 0, a));
    EXPECT_EQ(a.frames.size(), 1u);
    ASSERT_TRUE(LoadAnimatedImageFromMemory(gif.data(), gif.size(), 2, a));
    EXPECT_EQ(a.frames.size(), 2u);

    // One frame: 256 at most.
    const Bytes single = makeGif(1000, 500, {{}});
    ASSERT_TRUE(LoadAnimatedImageFromMemory(single.data(), single.size(), 300, a));
    EXPECT_EQ(a.width, 256);
    EXPECT_EQ(a.height, 128);
}

TEST(TextureGif, CanvasTimesFramesBeyondTheBudgetIsRefused) {
    AnimatedImage a;
    // Two tiny frames on a 10000 x 10000 canvas: stb would hand back 800 MB.
    const Bytes huge = makeGif(10000, 10000, {{5}, {5}});
    EXPECT_FALSE(LoadAnimatedImageFromMemory(huge.data(), huge.size(), 300, a));
    EXPECT_TRUE(a.frames.empty());
    // The same frames on a 2000 x 2000 canvas fit.
    const Bytes fits = makeGif(2000, 2000, {{5}, {5}});
    EXPECT_TRUE(LoadAnimatedImageFromMemory(fits.data(), fits.size(), 300, a));
    EXPECT_EQ(a.frames.size(), 2u);
    // Many frames: only those up to the limit count against the budget.
    std::vector<GifFrame> many(400, GifFrame{2});
    const Bytes manyFrames = makeGif(500, 500, many);  // 1 MB a frame
    ASSERT_TRUE(LoadAnimatedImageFromMemory(manyFrames.data(), manyFrames.size(), 40, a));
    EXPECT_EQ(a.frames.size(), 40u);
    EXPECT_FALSE(LoadAnimatedImageFromMemory(manyFrames.data(), manyFrames.size(), 300, a));
}

// ---- WebP animations ----

TEST(TextureWebp, AnimationDelaysAndDetection) {
    test::TempDir dir;
    const Bytes anim = makeAnimatedWebp(64, 32, {10, 10, 50});
    EXPECT_TRUE(IsAnimatedImageFile(writeTemp(dir, "a.webp", anim)));
    AnimatedImage a;
    ASSERT_TRUE(LoadAnimatedImageFromMemory(anim.data(), anim.size(), 300, a));
    ASSERT_EQ(a.frames.size(), 3u);
    EXPECT_EQ(a.width, 64);
    EXPECT_EQ(a.height, 32);
    EXPECT_FLOAT_EQ(a.delays[0], 0.02f);  // 10 ms apart
    EXPECT_FLOAT_EQ(a.delays[1], 0.02f);
    EXPECT_FLOAT_EQ(a.delays[2], 0.05f);
    ASSERT_TRUE(LoadAnimatedImageFrames(writeTemp(dir, "b.webp", anim), 2, a));
    EXPECT_EQ(a.frames.size(), 2u);

    const Bytes still = encodeWebpLossless(2, 2, Bytes(16, 90));
    EXPECT_FALSE(IsAnimatedImageFile(writeTemp(dir, "s.webp", still)));
    // The animation decoder takes a still WebP as one frame at time 0,
    // which the delay floor turns into 0.02 s.
    ASSERT_TRUE(LoadAnimatedImageFromMemory(still.data(), still.size(), 300, a));
    EXPECT_EQ(a.frames.size(), 1u);
    EXPECT_EQ(a.width, 2);
    EXPECT_FLOAT_EQ(a.delays[0], 0.02f);
}

TEST(TextureWebp, HugeCanvasIsRefusedBeforeTheDecoderAllocatesIt) {
    const Bytes anim = makeAnimatedWebp(16000, 16000, {40, 40});
    AnimatedImage a;
    EXPECT_FALSE(LoadAnimatedImageFromMemory(anim.data(), anim.size(), 300, a));
    EXPECT_TRUE(a.frames.empty());
}

TEST(TextureFiles, ReadFileBytes) {
    test::TempDir dir;
    Bytes out;
    EXPECT_FALSE(ReadFileBytes((dir / "none").string(), out));
    EXPECT_FALSE(ReadFileBytes(writeTemp(dir, "empty", {}), out));
    ASSERT_TRUE(ReadFileBytes(writeTemp(dir, "three", {1, 2, 3}), out));
    EXPECT_EQ(out, (Bytes{1, 2, 3}));

    // A still image decodes through the animation loader as one 256-wide frame.
    Bytes wide(1000 * 10 * 4, 128);
    AnimatedImage a;
    ASSERT_TRUE(LoadAnimatedImageFrames(writeTemp(dir, "wide.png", encodePng(1000, 10, wide)), 300, a));
    EXPECT_EQ(a.width, 256);
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.frames.size(), 1u);
}

}  // namespace
}  // namespace quorvex::ui
