// The image picker and the folder picker on a real OpenGL context (Xvfb +
// llvmpipe) with the wallet's fonts and theme and the shell's own decoders
// and textures: thumbnails of pictures in a home folder, the checked-in GIF
// playing under the pointer, and a folder with two wallet files. Saved as
// image_picker.png and folder_picker.png in the test's HOME for a person to
// look at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gl_test_window.h"
#include "gl_wallet_look.h"
#include "main/textures.h"
#include "test_support.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/folder_picker.h"
#include "ui/widgets/image_picker.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"

namespace {

using namespace quorvex;
namespace fs = std::filesystem;

// The window's size, which save() also uses as the shot's size; it fits the back buffer because
// open() keeps exactly these as the window's width and height.
constexpr int kWidth = 1100;
constexpr int kHeight = 760;

struct Rgb {
    int r, g, b;
};

// Pictures with something to see: gradients, rings, stripes.
void writePicture(const fs::path& path, int w, int h, int kind, Rgb a, Rgb b) {
    // Four bytes per pixel, top row first, as stbi_write_png expects with a stride of w * 4.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float t = 0.0f;
            const float fx = static_cast<float>(x) / static_cast<float>(w);
            const float fy = static_cast<float>(y) / static_cast<float>(h);
            // kind picks t in [0, 1]: 0 is a top-to-bottom gradient, 1 rings from the sine of the
            // distance to the centre, 2 a 16-pixel checkerboard, and any other value a disc of
            // radius 0.3 round the centre. For kind 2 at x = 20, y = 5: 20 / 16 + 5 / 16 = 1,
            // which is odd, so t = 1 and the pixel takes colour b.
            switch (kind) {
                case 0: t = fy; break;
                case 1: t = 0.5f + 0.5f * std::sin(18.0f * std::hypot(fx - 0.5f, fy - 0.5f)); break;
                case 2: t = ((x / 16 + y / 16) % 2) ? 1.0f : 0.0f; break;
                default: t = std::hypot(fx - 0.5f, fy - 0.5f) < 0.3f ? 1.0f : 0.0f; break;
            }
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            // Blends from a at t = 0 to b at t = 1; the cast truncates, so a.r 20, b.r 60, t 0.5
            // gives 40.
            p[0] = static_cast<std::uint8_t>(a.r + (b.r - a.r) * t);
            p[1] = static_cast<std::uint8_t>(a.g + (b.g - a.g) * t);
            p[2] = static_cast<std::uint8_t>(a.b + (b.b - a.b) * t);
            p[3] = 255;
        }
    // Every file gets PNG data whatever its extension. An ASSERT here returns only from
    // writePicture, and the test keeps going.
    ASSERT_NE(stbi_write_png(path.string().c_str(), w, h, 4, px.data(), w * 4), 0) << path;
}

// Centre of each picker item the probe saw, keyed by name plus index when the index is not
// negative, such as "thumb5" or "dir1"; later frames overwrite earlier entries.
std::map<std::string, ImVec2> g_items;

// The test's own HOME, before a test points HOME at its picture folders.
const fs::path g_shotDir = [] {
    // Runs once at static initialisation, before any ScopedHome moves HOME; when HOME is unset or
    // empty, the current directory is used.
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".");
}();

void save(const std::vector<std::uint8_t>& rgba, const char* name) {
    const std::string shot = (g_shotDir / name).string();
    ASSERT_NE(stbi_write_png(shot.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
    std::cout << "picker screenshot: " << shot << "\n";
}

class PickerScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "pickers")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        ui::InstallWidgetTextureHooks();
        // The pickers call the probe per item, so each drawn frame refreshes g_items with screen
        // positions the mouse can be sent to.
        ui::SetPickerItemProbe([](const char* name, int index) {
            const ImVec2 a = ImGui::GetItemRectMin();
            const ImVec2 b = ImGui::GetItemRectMax();
            g_items[std::string(name) + (index < 0 ? "" : std::to_string(index))] =
                ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
        });
        // One home per case: ctest runs the cases of this file side by side.
        home = g_shotDir / (std::string("home-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run left, so the folder counts below start from nothing.
        fs::remove_all(home);
        fs::create_directories(home);
    }

    void TearDown() override {
        // TearDown runs before the members are destroyed, so the thumbnails' textures are released
        // while the window's GL context still exists.
        ui::ImagePicker::shown = false;
        ui::ImagePicker::releaseThumbs();
        ui::SetPickerItemProbe({});
        // Decode threads end on their own; the GL calls above are done.
        while (ui::ImagePicker::pendingAnimJobs->load() != 0) std::this_thread::yield();
    }

    void frame(const std::function<void()>& draw, ImVec2 mouse = ImVec2(-1.0f, -1.0f)) {
        // Queued before the frame so ImGui::NewFrame applies it; the default (-1, -1) lies outside
        // the window, so nothing is hovered.
        ImGui::GetIO().AddMousePosEvent(mouse.x, mouse.y);
        window.render([&] {
            // A gradient behind every window, with corners in ImGui's order: top left, top right,
            // bottom right, bottom left.
            ImGui::GetBackgroundDrawList()->AddRectFilledMultiColor(
                ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(30, 40, 90, 255), IM_COL32(90, 40, 110, 255),
                IM_COL32(20, 90, 120, 255), IM_COL32(20, 30, 60, 255));
            draw();
        });
    }

    test::GlTestWindow window;
    fs::path home;
};

TEST_F(PickerScreenshot, ImagePickerShowsThumbnailsAndPlaysTheGifOnHover) {
    // Sets HOME to this case's folder for the test's length; the picker opens in its Pictures
    // folder, as the next assertions check.
    test::ScopedHome scoped(home);
    const fs::path pictures = home / "Pictures";
    fs::create_directories(pictures);
    for (const char* d : {"Avatars", "Holidays 2024", "Screenshots", "Scans"}) fs::create_directory(pictures / d);
    writePicture(pictures / "aurora.png", 320, 200, 0, {20, 40, 90}, {60, 220, 160});
    writePicture(pictures / "Rings.PNG", 256, 256, 1, {240, 120, 40}, {250, 230, 120});
    writePicture(pictures / "checker.bmp", 128, 128, 2, {40, 40, 48}, {220, 220, 230});
    writePicture(pictures / "sunset.jpg", 900, 400, 0, {250, 140, 40}, {120, 30, 90});
    writePicture(pictures / "dot.tga", 96, 96, 3, {30, 30, 46}, {230, 70, 110});
    writePicture(pictures / "wide banner.png", 1000, 500, 1, {60, 90, 200}, {200, 220, 255});
    writePicture(pictures / "tall.png", 200, 600, 0, {10, 120, 80}, {240, 240, 200});
    // Not an image: the seven written pictures and the GIF make the eight the picker must list.
    test::writeFile(pictures / "notes.txt", "not an image");
    fs::copy_file(test::sourceDir() / "tests/ui/widgets/data/three_frames.gif", pictures / "spinner.gif");

    ui::ImagePicker::open("", nullptr);
    ASSERT_EQ(ui::ImagePicker::currentDir, pictures.string());
    ASSERT_EQ(ui::ImagePicker::images.size(), 8u);
    auto draw = [] { ui::ImagePicker::render(); };
    // Four frames give every still thumbnail time to become a texture before the count.
    for (int i = 0; i < 4; ++i) frame(draw);
    int stills = 0;
    for (const auto& [path, t] : ui::ImagePicker::thumbCache) stills += t.texture != ImTextureID_Invalid ? 1 : 0;
    EXPECT_EQ(stills, 8);

    // The GIF is the sixth image: select the first one, then point at it.
    const auto gif = std::find(ui::ImagePicker::images.begin(), ui::ImagePicker::images.end(), "spinner.gif");
    ASSERT_NE(gif, ui::ImagePicker::images.end());
    // The probe's key for the GIF's cell is "thumb" plus its index in images.
    const std::string cell = "thumb" + std::to_string(gif - ui::ImagePicker::images.begin());
    ASSERT_TRUE(g_items.count(cell));
    ui::ImagePicker::selectedPath = ui::joinFolder(pictures.string(), ui::ImagePicker::images[0]);
    const ui::ImagePicker::Thumb& thumb = ui::ImagePicker::thumbCache.at((pictures / "spinner.gif").string());
    EXPECT_TRUE(thumb.animated);
    // Hovering starts the animation's decode; up to 2000 frames wait for it to finish.
    for (int i = 0; i < 2000 && !thumb.animReady; ++i) frame(draw, g_items[cell]);
    ASSERT_TRUE(thumb.animReady);
    EXPECT_EQ(thumb.frameTextures.size(), 3u);
    EXPECT_NEAR(thumb.totalDuration, 0.9f, 1e-4f);
    // A few more frames so a played frame of the GIF is on screen when the buffer is read.
    for (int i = 0; i < 3; ++i) frame(draw, g_items[cell]);
    save(window.readBackBuffer(), "image_picker.png");
}

TEST_F(PickerScreenshot, FolderPickerCountsTwoWalletFiles) {
    test::ScopedHome scoped(home);
    const fs::path data = home / "QUORVEX";
    for (const char* d : {"blocks", "chainstate", "database", ".lock-folder"}) fs::create_directories(data / d);
    // Only wallet.dat and wallet-savings.dat are counted: peers.DAT and debug.log are not.
    for (const char* f : {"wallet.dat", "wallet-savings.dat", "peers.DAT", "debug.log"})
        test::writeFile(data / f, "x");

    ui::FolderPicker::open(data.string(), nullptr);
    ASSERT_EQ(ui::FolderPicker::walletFiles.size(), 2u);
    auto draw = [] { ui::FolderPicker::render(); };
    for (int i = 0; i < 3; ++i) frame(draw);
    // The second directory row; the pointer rests on it for two frames so its hover look is in the
    // shot.
    ASSERT_TRUE(g_items.count("dir1"));
    for (int i = 0; i < 2; ++i) frame(draw, g_items["dir1"]);
    save(window.readBackBuffer(), "folder_picker.png");
}

}  // namespace
