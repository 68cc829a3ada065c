// The image picker: its listing of a folder, thumbnails within the frame
// budget, animations decoded off the main thread behind fake decoders that
// wait at a gate, and the clicks that select, deliver and close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "picker_test_support.h"

namespace {

using namespace quorvex;
using quorvex::test::FakeAnimations;
using quorvex::test::FakeGpu;
using quorvex::test::PickerFixture;
namespace fs = std::filesystem;
using ui::ImagePicker;

// ---- rules ----

TEST(ImagePickerRules, ThumbnailSizes) {
    // Images are fitted inside 128 with their aspect kept and never enlarged: 4000x3000 gives
    // 128x96, 100x50 stays as it is, and a 1-pixel side stays 1.
    struct Row {
        int w, h, tw, th;
    };
    const Row rows[] = {
        {1000, 500, 128, 64}, {500, 1000, 64, 128}, {100, 50, 100, 50}, {128, 128, 128, 128},
        {4000, 3000, 128, 96}, {129, 1, 128, 1},    {1, 5000, 1, 128},  {1, 1, 1, 1},
    };
    for (const Row& r : rows) {
        int tw = 0, th = 0;
        ui::thumbnailSize(r.w, r.h, 128, &tw, &th);
        EXPECT_EQ(tw, r.tw) << r.w << "x" << r.h;
        EXPECT_EQ(th, r.th) << r.w << "x" << r.h;
    }
}

TEST(ImagePickerRules, CentreSquareTextureCoordinates) {
    struct Row {
        int w, h;
        ImVec2 uv0, uv1;
    };
    // The shorter side sets a centred square: for 100x25 the square is 25 wide, starting at (100 −
    // 25) / 2 = 37.5, so u runs from 0.375 to 0.625.
    const Row rows[] = {
        {128, 64, {0.25f, 0.0f}, {0.75f, 1.0f}},
        {64, 128, {0.0f, 0.25f}, {1.0f, 0.75f}},
        {50, 50, {0.0f, 0.0f}, {1.0f, 1.0f}},
        {100, 25, {0.375f, 0.0f}, {0.625f, 1.0f}},
    };
    for (const Row& r : rows) {
        ImVec2 uv0, uv1;
        ui::centreSquareUv(r.w, r.h, &uv0, &uv1);
        EXPECT_FLOAT_EQ(uv0.x, r.uv0.x) << r.w << "x" << r.h;
        EXPECT_FLOAT_EQ(uv0.y, r.uv0.y) << r.w << "x" << r.h;
        EXPECT_FLOAT_EQ(uv1.x, r.uv1.x) << r.w << "x" << r.h;
        EXPECT_FLOAT_EQ(uv1.y, r.uv1.y) << r.w << "x" << r.h;
    }
}

TEST(ImagePickerRules, FrameShownAtTime) {
    const std::vector<float> delays = {0.1f, 0.2f, 0.3f};
    struct Row {
        double time;
        int frame;
    };
    // The delays total 0.6 s and the time wraps around it: 0.65 becomes 0.05 (frame 0), 1.35
    // becomes 0.15 (frame 1) and 600.31 becomes 0.31 (frame 2). Empty delays or a zero total give
    // -1.
    const Row rows[] = {{0.0, 0}, {0.05, 0}, {0.15, 1}, {0.35, 2}, {0.65, 0}, {1.35, 1}, {600.0 + 0.31, 2}};
    for (const Row& r : rows) EXPECT_EQ(ui::animationFrameAt(delays, 0.6f, r.time), r.frame) << r.time;
    EXPECT_EQ(ui::animationFrameAt({}, 1.0f, 0.5), -1);
    EXPECT_EQ(ui::animationFrameAt(delays, 0.0f, 0.5), -1);
}

TEST(ImagePickerRules, ImageNames) {
    struct Row {
        const char* name;
        bool image;
    };
    // Extensions match in any case, a name needs text before the dot, and only the last extension
    // counts, so "a.png.txt" is not an image.
    const Row rows[] = {
        {"Photo.JPG", true},  {"photo.jpg", true},  {"a.jpeg", true},     {"scan.PNG", true},   {"x.bmp", true},
        {"clip.gif", true},   {"clip.WebP", true},  {"t.tga", true},      {"l.psd", true},      {"p.pnm", true},
        {"p.ppm", true},      {"p.pgm", true},      {"old.PIC", true},    {".png", false},      {"png", false},
        {"notes.txt", false}, {"a.png.txt", false}, {"archive.jpg.gz", false},
    };
    for (const Row& r : rows) EXPECT_EQ(ui::isImageFileName(r.name), r.image) << r.name;
}

// ---- scanning ----

class ImagePickerScan : public PickerFixture {};

TEST_F(ImagePickerScan, ListsWhatTheFirst8000EntriesYield) {
    char name[32];
    // 9000 image files against a listing cap of 8000; only the first 8000 entries are kept.
    for (int i = 0; i < 9000; ++i) {
        std::snprintf(name, sizeof(name), "f%05d.png", i);
        test::touch(dir / name);
    }
    ImagePicker::scan(dir.str());
    EXPECT_EQ(ImagePicker::images.size(), 8000u);
    EXPECT_TRUE(ImagePicker::folders.empty());
}

TEST_F(ImagePickerScan, HidesDotNamesAndMatchesExtensionsInAnyCase) {
    for (const char* f : {"Photo.JPG", "photo.jpg", ".hidden.png", ".png", "notes.txt", "clip.WebP"})
        test::touch(dir / f);
    for (const char* d : {"b", "A", "a", "C", ".cache"}) fs::create_directory(dir / d);
    // Dot-named files and folders are hidden. The listing is sorted without regard to case, so
    // "clip.WebP" comes before the two photos, and names equal apart from case may come in either
    // order.
    ImagePicker::scan(dir.str());

    ASSERT_EQ(ImagePicker::images.size(), 3u);
    EXPECT_EQ(ImagePicker::images[0], "clip.WebP");
    EXPECT_EQ((std::set<std::string>{ImagePicker::images[1], ImagePicker::images[2]}),
              (std::set<std::string>{"Photo.JPG", "photo.jpg"}));

    ASSERT_EQ(ImagePicker::folders.size(), 4u);
    EXPECT_EQ((std::set<std::string>{ImagePicker::folders[0], ImagePicker::folders[1]}),
              (std::set<std::string>{"A", "a"}));
    EXPECT_EQ(ImagePicker::folders[2], "b");
    EXPECT_EQ(ImagePicker::folders[3], "C");
}

TEST_F(ImagePickerScan, NormalisesTheFolderAndIgnoresMissingOnes) {
    fs::create_directory(dir / "sub");
    test::touch(dir / "sub" / "one.png");
    // The requested path has ".." and a trailing separator; scan stores the normalised folder.
    ImagePicker::scan((dir / "sub" / ".." / "sub" / "").string());
    EXPECT_EQ(ImagePicker::currentDir, (dir / "sub").string());
    ASSERT_EQ(ImagePicker::images, std::vector<std::string>{"one.png"});

    // A missing folder and a path to a file both leave the current folder and its listing
    // untouched.
    ImagePicker::scan((dir / "missing").string());
    ImagePicker::scan((dir / "sub" / "one.png").string());
    EXPECT_EQ(ImagePicker::currentDir, (dir / "sub").string());
    EXPECT_EQ(ImagePicker::images, std::vector<std::string>{"one.png"});
}

// ---- drawing, thumbnails and animation ----

std::set<ImTextureID> texturesDrawn(ImDrawData* data) {
    // Collects the IDs of draw commands that use a bare texture ID rather than ImGui-managed
    // texture data such as the font atlas; callback commands are skipped.
    std::set<ImTextureID> out;
    for (const ImDrawList* list : data->CmdLists)
        for (const ImDrawCmd& cmd : list->CmdBuffer)
            if (!cmd.UserCallback && cmd.TexRef._TexData == nullptr) out.insert(cmd.TexRef._TexID);
    return out;
}

// Vertices drawn with a texture.
std::vector<ImDrawVert> vertsWithTexture(ImDrawData* data, ImTextureID texture) {
    std::vector<ImDrawVert> out;
    for (const ImDrawList* list : data->CmdLists)
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback || cmd.TexRef._TexData != nullptr || cmd.TexRef._TexID != texture) continue;
            // Turns each index of the command into its vertex, adding the command's vertex offset.
            for (unsigned i = 0; i < cmd.ElemCount; ++i)
                out.push_back(list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i])]);
        }
    return out;
}

bool drewColour(ImDrawData* data, ImU32 colour) {
    for (const ImDrawList* list : data->CmdLists)
        for (const ImDrawVert& v : list->VtxBuffer)
            if (v.col == colour) return true;
    return false;
}

// Spins, yielding between checks, until pred holds; tests use it to wait for background decode
// jobs to finish or start.
template <typename Pred>
void waitUntil(Pred pred) {
    while (!pred()) std::this_thread::yield();
}

// Fill colour of the animation badge; the tests detect the badge by finding a vertex of this
// colour.
constexpr ImU32 kBadgeFill = IM_COL32(0, 0, 0, 0xB4);

class ImagePickerView : public PickerFixture {
protected:
    explicit ImagePickerView(ImVec2 display = ImVec2(1280.0f, 720.0f)) : PickerFixture(display) {}

    // Opens the picker on the test folder and runs two frames, after which item positions can be
    // looked up and the visible thumbnails are loaded.
    void openHere(ImagePicker::PickedCallback picked = nullptr) {
        ImagePicker::open(dir.str(), std::move(picked));
        h.runFrames(2, ui);
    }
    // Thumbnails are keyed by the full joined path; at() throws if the file was never cached.
    static ImagePicker::Thumb& thumb(const std::string& name) {
        return ImagePicker::thumbCache.at(ui::joinFolder(ImagePicker::currentDir, name));
    }
    static int thumbsWithTexture() {
        int n = 0;
        for (const auto& [path, t] : ImagePicker::thumbCache) n += t.texture != ImTextureID_Invalid ? 1 : 0;
        return n;
    }
    void hover(const std::string& item) { h.moveMouse(h.itemCenter(item), ui); }
    // A point near the window corner, away from every thumbnail cell, so nothing stays hovered.
    void hoverNothing() { h.moveMouse(ImVec2(2.0f, 2.0f), ui); }

    const test::ImGuiHarness::Ui ui = [] { ImagePicker::render(); };
};

// A 1600 px tall display keeps all 20 thumbnails of the next test visible at once.
class ImagePickerTall : public ImagePickerView {
protected:
    ImagePickerTall() : ImagePickerView(ImVec2(1280.0f, 1600.0f)) {}
};

TEST_F(ImagePickerTall, TwentyVisibleImagesFillInSixPerFrame) {
    char name[32];
    for (int i = 0; i < 20; ++i) {
        std::snprintf(name, sizeof(name), "img%02d.png", i);
        test::writePng(dir / name, 24, 16);
    }
    ImagePicker::open(dir.str(), nullptr);
    std::vector<int> filled;
    for (int frame = 0; frame < 5; ++frame) {
        h.runFrame(ui);
        filled.push_back(thumbsWithTexture());
    }
    // At most six thumbnails are decoded per frame, so 20 images fill as 6, 12, 18, then 20, and
    // each gets exactly one texture.
    EXPECT_EQ(filled, (std::vector<int>{6, 12, 18, 20, 20}));
    EXPECT_EQ(FakeGpu::instance().created, 20);
}

TEST_F(ImagePickerView, OnlyVisibleCellsAreDecoded) {
    char name[32];
    for (int i = 0; i < 120; ++i) {
        std::snprintf(name, sizeof(name), "img%03d.png", i);
        test::writePng(dir / name, 4, 4);
    }
    openHere();
    // After 30 frames more than one frame's budget has been decoded, but the cells outside the
    // visible area are still not in the cache.
    h.runFrames(30, ui);
    EXPECT_GT(ImagePicker::thumbCache.size(), 6u);
    EXPECT_LT(ImagePicker::thumbCache.size(), 120u);
}

TEST_F(ImagePickerView, WideImageShrinksByBoxFilterAndShowsItsCentreSquare) {
    // The left half is red and the right half blue; channel 0 of a pixel is red and channel 2
    // blue.
    test::writePng(dir / "wide.png", 1000, 500, 0xFF0000FFu, 0xFFFF0000u);  // red | blue
    openHere();
    const ImagePicker::Thumb& t = thumb("wide.png");
    ASSERT_NE(t.texture, ImTextureID_Invalid);
    // 1000x500 fits 128 as 128x64, so each output column averages about 7.8 source columns.
    EXPECT_EQ(t.width, 128);
    EXPECT_EQ(t.height, 64);
    const FakeGpu::Texture& tex = FakeGpu::instance().live.at(t.texture);
    ASSERT_EQ(tex.width, 128);
    ASSERT_EQ(tex.height, 64);
    auto px = [&](int x, int y) { return &tex.pixels[(static_cast<std::size_t>(y) * 128 + x) * 4]; };
    // Column 63 averages source columns 492..499 (red), column 64 500..507 (blue).
    EXPECT_EQ(px(63, 10)[0], 255);
    EXPECT_EQ(px(63, 10)[2], 0);
    EXPECT_EQ(px(64, 10)[0], 0);
    EXPECT_EQ(px(64, 10)[2], 255);

    h.runFrame(ui);
    const std::vector<ImDrawVert> verts = vertsWithTexture(h.drawData(), t.texture);
    ASSERT_FALSE(verts.empty());
    float u0 = 1.0f, u1 = 0.0f, v0 = 1.0f, v1 = 0.0f;
    for (const ImDrawVert& v : verts) {
        u0 = std::min(u0, v.uv.x);
        u1 = std::max(u1, v.uv.x);
        v0 = std::min(v0, v.uv.y);
        v1 = std::max(v1, v.uv.y);
    }
    // The drawn quad shows only the centre square of the 128x64 thumbnail: u from 0.25 to 0.75 and
    // the full v range.
    EXPECT_NEAR(u0, 0.25f, 1e-3f);
    EXPECT_NEAR(u1, 0.75f, 1e-3f);
    EXPECT_NEAR(v0, 0.0f, 1e-3f);
    EXPECT_NEAR(v1, 1.0f, 1e-3f);
}

TEST_F(ImagePickerView, AFileThatFailsToDecodeKeepsThePlaceholderAndIsNotRetried) {
    test::writeFile(dir / "broken.png", "not an image");
    openHere();
    // Three more frames pass, yet no texture is ever created and the cache keeps the single entry,
    // so the failed decode is not repeated.
    h.runFrames(3, ui);
    const ImagePicker::Thumb& t = thumb("broken.png");
    EXPECT_EQ(t.texture, ImTextureID_Invalid);
    EXPECT_EQ(ImagePicker::thumbCache.size(), 1u);
    EXPECT_EQ(FakeGpu::instance().created, 0);
}

TEST_F(ImagePickerView, AtMostTwoDecodesStartSideBySide) {
    // These are PNG files given animation names. The fake decoder for each waits at its gate until
    // FakeAnimations::open releases it.
    for (const char* name : {"anim_a.gif", "anim_b.gif", "anim_c.gif"}) test::writePng(dir / name, 16, 16);
    openHere();
    hover("thumb0");
    hover("thumb1");
    hover("thumb2");
    h.runFrames(3, ui);
    EXPECT_TRUE(thumb("anim_a.gif").animStarted);
    EXPECT_TRUE(thumb("anim_b.gif").animStarted);
    EXPECT_FALSE(thumb("anim_c.gif").animStarted);
    // Hovering starts a decode, but only two may run at once, so the third stays unstarted while
    // both wait at their gates.
    EXPECT_EQ(ImagePicker::pendingAnimJobs->load(), 2);

    FakeAnimations::instance().open("anim_a.gif");
    // Releasing one gate lets its job finish and frees a slot; the third thumbnail starts only
    // once it is hovered again.
    waitUntil([] { return ImagePicker::pendingAnimJobs->load() < 2; });
    hoverNothing();
    EXPECT_FALSE(thumb("anim_c.gif").animStarted);
    hover("thumb2");
    EXPECT_TRUE(thumb("anim_c.gif").animStarted);
    waitUntil([] { return FakeAnimations::instance().started.load() == 3; });
}

TEST_F(ImagePickerView, AnAnimationOfOneFrameBecomesAStillWithoutBadge) {
    FakeAnimations::instance().frameCount["anim_one.gif"] = 1;
    test::writePng(dir / "anim_one.gif", 16, 16);
    openHere();
    // Before its decode has run, the file is shown with the animation badge.
    EXPECT_TRUE(drewColour(h.drawData(), kBadgeFill));

    hover("thumb0");
    FakeAnimations::instance().open("anim_one.gif");
    waitUntil([] { return ImagePicker::pendingAnimJobs->load() == 0; });
    h.runFrame(ui);
    const ImagePicker::Thumb& t = thumb("anim_one.gif");
    // A decoded animation of one frame is kept as a plain still with a texture, and the badge is
    // no longer drawn.
    EXPECT_FALSE(t.animated);
    EXPECT_TRUE(t.animReady);
    EXPECT_NE(t.texture, ImTextureID_Invalid);

    hoverNothing();
    h.runFrame(ui);
    EXPECT_FALSE(drewColour(h.drawData(), kBadgeFill));
}

TEST_F(ImagePickerView, FramesUploadFourPerFrameThenPlayByUiTime) {
    FakeAnimations& anims = FakeAnimations::instance();
    anims.frameCount["anim_ten.gif"] = 10;
    anims.delayCount["anim_ten.gif"] = 7;    // the last three take 0.1 s
    anims.refusedFrame["anim_ten.gif"] = 5;  // its upload fails: dropped
    test::writePng(dir / "anim_ten.gif", 16, 16);
    openHere();
    hover("thumb0");
    anims.open("anim_ten.gif");
    waitUntil([] { return ImagePicker::pendingAnimJobs->load() == 0; });

    ImagePicker::Thumb& t = thumb("anim_ten.gif");
    std::vector<std::size_t> uploaded;
    for (int frame = 0; frame < 3; ++frame) {
        ImagePicker::redrawRequested = false;
        h.runFrame(ui);
        uploaded.push_back(t.frameTextures.size());
        EXPECT_TRUE(ImagePicker::redrawRequested) << "frame " << frame;
    }
    // Frames upload four per frame. The second frame tries frames 4 to 7 but drops the refused
    // frame 5, giving 7 textures; the third adds the last two for 9.
    EXPECT_EQ(uploaded, (std::vector<std::size_t>{4, 7, 9}));
    ASSERT_TRUE(t.animReady);
    EXPECT_EQ(t.animWidth, 8);
    EXPECT_EQ(t.animHeight, 8);
    // The nine kept frames last 6 × 0.05 + 3 × 0.1 = 0.6 s, and the decoded frame buffers are
    // released once uploaded.
    EXPECT_NEAR(t.totalDuration, 6 * 0.05f + 3 * 0.1f, 1e-5f);
    EXPECT_TRUE(t.frames.empty());

    // 0.75 s of frames at 60 per second go once round the 0.6 s loop.
    std::set<ImTextureID> shown;
    // Assuming 60 frames per second, 45 frames cover 0.75 s, more than one 0.6 s loop, so every
    // frame texture should be drawn at least once.
    for (int frame = 0; frame < 45; ++frame) {
        h.runFrame(ui);
        for (ImTextureID id : texturesDrawn(h.drawData()))
            if (std::find(t.frameTextures.begin(), t.frameTextures.end(), id) != t.frameTextures.end())
                shown.insert(id);
    }
    EXPECT_EQ(shown.size(), t.frameTextures.size());

    hoverNothing();
    ImagePicker::redrawRequested = false;
    h.runFrame(ui);
    // Once nothing is hovered the picker stops asking for redraws.
    EXPECT_FALSE(ImagePicker::redrawRequested);
}

TEST_F(ImagePickerView, ADecodeThatOutlivesItsFolderFinishesIntoItsOwnJob) {
    fs::create_directory(dir / "other");
    test::writePng(dir / "anim_slow.gif", 16, 16);
    openHere();
    hover("thumb0");
    ASSERT_EQ(ImagePicker::pendingAnimJobs->load(), 1);
    // Changing folder while the decode waits at its gate empties the thumbnail cache.
    ImagePicker::scan((dir / "other").string());
    EXPECT_TRUE(ImagePicker::thumbCache.empty());
    FakeAnimations::instance().open("anim_slow.gif");
    waitUntil([] { return ImagePicker::pendingAnimJobs->load() == 0; });
    h.runFrames(2, ui);
    // The late result is not put back into the new folder's cache, and no texture from it remains
    // live.
    EXPECT_TRUE(ImagePicker::thumbCache.empty());
    EXPECT_TRUE(FakeGpu::instance().live.empty());
}

// ---- clicks ----

struct DoubleClickCase {
    const char* name;
    bool withCallback;
    bool delivered;
    bool stillOpen;
};

void PrintTo(const DoubleClickCase& c, std::ostream* os) { *os << c.name; }

class ImagePickerDoubleClick : public ImagePickerView, public ::testing::WithParamInterface<DoubleClickCase> {};

TEST_P(ImagePickerDoubleClick, DeliversOnlyWithACallback) {
    const DoubleClickCase& c = GetParam();
    test::writePng(dir / "cat.png", 8, 8);
    std::vector<std::string> picked;
    // An empty PickedCallback stands for no callback.
    openHere(c.withCallback ? ImagePicker::PickedCallback([&](const std::string& p) { picked.push_back(p); })
                            : ImagePicker::PickedCallback());
    h.doubleClick(h.itemCenter("thumb0"), ui);
    const std::string path = (dir / "cat.png").string();
    EXPECT_EQ(picked, c.delivered ? std::vector<std::string>{path} : std::vector<std::string>{});
    EXPECT_EQ(ImagePicker::isOpen(), c.stillOpen);
    // A double click always selects the path. Only with a callback is it delivered and the picker
    // closed, and closing leaves no live textures.
    EXPECT_EQ(ImagePicker::selectedPath, path);
    if (!c.stillOpen) {
        EXPECT_TRUE(FakeGpu::instance().live.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ImagePickerDoubleClick,
                         ::testing::Values(DoubleClickCase{"with_callback", true, true, false},
                                           DoubleClickCase{"without_callback", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImagePickerView, UseImageWaitsForASelectionThatSurvivesNavigation) {
    fs::create_directory(dir / "sub");
    test::writePng(dir / "sub" / "elsewhere.png", 8, 8);
    test::writePng(dir / "dog.png", 8, 8);
    std::vector<std::string> picked;
    openHere([&](const std::string& p) { picked.push_back(p); });

    // With nothing selected, the use button neither delivers nor closes.
    h.click(h.itemCenter("use"), ui);
    EXPECT_TRUE(picked.empty());
    EXPECT_TRUE(ImagePicker::isOpen());

    h.click(h.itemCenter("thumb0"), ui);
    // Clicking the first folder button navigates into "sub"; the selection made in the parent
    // survives the move.
    h.click(h.itemCenter("dir0"), ui);
    h.runFrame(ui);
    EXPECT_EQ(ImagePicker::currentDir, (dir / "sub").string());
    ASSERT_EQ(ImagePicker::images, std::vector<std::string>{"elsewhere.png"});

    h.click(h.itemCenter("use"), ui);
    // The use button delivers the file selected before navigating, closes the picker and releases
    // every texture.
    EXPECT_EQ(picked, std::vector<std::string>{(dir / "dog.png").string()});
    EXPECT_FALSE(ImagePicker::isOpen());
    EXPECT_TRUE(FakeGpu::instance().live.empty());
}

TEST_F(ImagePickerView, ReopeningStartsInTheLastFolderShown) {
    fs::create_directory(dir / "holiday");
    openHere();
    h.click(h.itemCenter("dir0"), ui);
    h.click(h.itemCenter("cancel"), ui);
    ASSERT_FALSE(ImagePicker::isOpen());

    // An empty start folder reopens in the last folder shown, here the one entered before
    // cancelling; Escape then closes the picker.
    ImagePicker::open("", nullptr);
    EXPECT_EQ(ImagePicker::currentDir, (dir / "holiday").string());
    h.runFrame(ui);
    h.pressKey(ImGuiKey_Escape, ui);
    EXPECT_FALSE(ImagePicker::isOpen());

    // A start folder that exists wins over the last one.
    ImagePicker::open(dir.str(), nullptr);
    EXPECT_EQ(ImagePicker::currentDir, dir.str());
}

TEST_F(ImagePickerView, WithoutAnyFolderItOpensInPicturesElseHome) {
    test::TempDir home;
    // Points the home folder at a temporary folder for the length of the test.
    test::ScopedHome scoped(home.path());
    ImagePicker::open((dir / "missing").string(), nullptr);
    // With the start folder missing and no last folder, the picker opens in home.
    EXPECT_EQ(ImagePicker::currentDir, home.str());
    fs::create_directory(home / "Pictures");
    // Forgets the last folder so the next open must fall back again, this time to the Pictures
    // folder that now exists.
    ImagePicker::currentDir.clear();
    ImagePicker::open("", nullptr);
    EXPECT_EQ(ImagePicker::currentDir, (home / "Pictures").string());
}

}  // namespace
