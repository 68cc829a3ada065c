#pragma once
// What the picker tests share: a pretend GPU and decoders behind
// ui::TextureHooks, image files written on the spot, a clean picker state,
// and the picker's items marked in the harness by name ("thumb3", "use").
#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness/imgui_harness.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/folder_picker.h"
#include "ui/widgets/image_picker.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "test_support.h"
#include "widget_test_util.h"

namespace quorvex::test {

// Textures that live in memory: id -> size and pixels. A frame whose first
// byte is kRefusedByte is refused, like a device that runs out of memory.
struct FakeGpu {
    static constexpr unsigned char kRefusedByte = 0xEE;
    struct Texture {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> pixels;
    };
    std::map<ImTextureID, Texture> live;
    ImTextureID next = 1000;
    int created = 0;

    static FakeGpu& instance() {
        static FakeGpu gpu;
        return gpu;
    }
    static bool create(const unsigned char* rgba, int w, int h, ImTextureID* out) {
        if (!rgba || w <= 0 || h <= 0 || rgba[0] == kRefusedByte) return false;
        FakeGpu& g = instance();
        Texture t{w, h, std::vector<unsigned char>(rgba, rgba + static_cast<std::size_t>(w) * h * 4)};
        *out = g.next++;
        g.live.emplace(*out, std::move(t));
        ++g.created;
        return true;
    }
    static void release(ImTextureID id) { instance().live.erase(id); }
};

// Animation decodes that wait at a gate until the test opens it for their
// file. Files whose name holds "anim" count as animated.
struct FakeAnimations {
    std::mutex mutex;
    std::condition_variable cv;
    std::set<std::string> opened;  // file names let through
    bool openAll = false;
    std::atomic<int> started{0};
    std::map<std::string, int> frameCount;    // by file name; 3 when absent
    std::map<std::string, int> delayCount;    // delays given; all frames when absent
    std::map<std::string, int> refusedFrame;  // by file name: this frame's upload fails

    static FakeAnimations& instance() {
        static FakeAnimations a;
        return a;
    }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex);
        opened.clear();
        openAll = false;
        started = 0;
        frameCount.clear();
        delayCount.clear();
        refusedFrame.clear();
    }
    void open(const std::string& name) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            opened.insert(name);
        }
        cv.notify_all();
    }
    void openEverything() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            openAll = true;
        }
        cv.notify_all();
    }
    static bool isAnimated(const std::string& path) {
        return std::filesystem::path(path).filename().string().find("anim") != std::string::npos;
    }
    static bool load(const std::string& path, int limit, ui::AnimatedImage& out) {
        FakeAnimations& a = instance();
        const std::string name = std::filesystem::path(path).filename().string();
        ++a.started;
        std::unique_lock<std::mutex> lock(a.mutex);
        a.cv.wait(lock, [&] { return a.openAll || a.opened.count(name) != 0; });
        const int frames = std::min(limit, a.frameCount.count(name) ? a.frameCount[name] : 3);
        const int delays = a.delayCount.count(name) ? a.delayCount[name] : frames;
        const int refused = a.refusedFrame.count(name) ? a.refusedFrame[name] : -1;
        out = ui::AnimatedImage{};
        out.width = 8;
        out.height = 8;
        for (int i = 0; i < frames; ++i) {
            std::vector<unsigned char> px(8 * 8 * 4, static_cast<unsigned char>(10 + i));
            if (i == refused) px[0] = FakeGpu::kRefusedByte;
            out.frames.push_back(std::move(px));
        }
        for (int i = 0; i < delays; ++i) out.delays.push_back(0.05f);
        return frames > 0;
    }
};

inline unsigned char* decodeWithStb(const std::string& path, int* w, int* h) {
    int channels = 0;
    return stbi_load(path.c_str(), w, h, &channels, 4);
}
inline void freeStb(unsigned char* pixels) { stbi_image_free(pixels); }

inline ui::TextureHooks fakeTextureHooks() {
    ui::TextureHooks hooks;
    hooks.decodeFileRGBA = &decodeWithStb;
    hooks.freePixels = &freeStb;
    hooks.createTexture = &FakeGpu::create;
    hooks.releaseTexture = &FakeGpu::release;
    hooks.isAnimatedFile = &FakeAnimations::isAnimated;
    hooks.loadAnimatedFrames = &FakeAnimations::load;
    return hooks;
}

// A PNG of w x h: the left half in `left`, the right half in `right` (RGBA).
inline void writePng(const std::filesystem::path& path, int w, int h, std::uint32_t left = 0xFF0000FFu,
                     std::uint32_t right = 0xFFFF0000u) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y) * w + x] = x < w / 2 ? left : right;
    ASSERT_NE(stbi_write_png(path.string().c_str(), w, h, 4, px.data(), w * 4), 0) << path;
}

inline void touch(const std::filesystem::path& path) { std::ofstream(path).put('\0'); }

inline void resetPickers() {
    ui::ImagePicker::shown = false;
    ui::ImagePicker::releaseThumbs();
    ui::ImagePicker::currentDir.clear();
    ui::ImagePicker::folders.clear();
    ui::ImagePicker::images.clear();
    ui::ImagePicker::selectedPath.clear();
    ui::ImagePicker::onPicked = nullptr;
    ui::ImagePicker::redrawRequested = false;
    ui::ImagePicker::loadsThisFrame = 0;
    ui::FolderPicker::shown = false;
    ui::FolderPicker::currentDir.clear();
    ui::FolderPicker::folders.clear();
    ui::FolderPicker::walletFiles.clear();
    ui::FolderPicker::onPicked = nullptr;
}

// Lets every decode through and waits until the threads have given their
// share of the counter back (they touch the fakes until then).
inline void drainDecodes() {
    FakeAnimations::instance().openEverything();
    while (ui::ImagePicker::pendingAnimJobs->load() != 0) std::this_thread::yield();
}

class PickerFixture : public ::testing::Test {
protected:
    explicit PickerFixture(ImVec2 display = ImVec2(1280.0f, 720.0f)) : h(makeOptions(display)) {}

    void SetUp() override {
        resetWidgetGlobals();
        ui::detail::ResetOverlayState();
        ui::Layout::resetTokens();
        ui::Layout::refreshTokens();
        FakeAnimations::instance().reset();
        FakeGpu::instance() = FakeGpu{};
        ui::SetTextureHooks(fakeTextureHooks());
        resetPickers();
        ui::SetPickerItemProbe([this](const char* name, int index) {
            h.markLastItem(index < 0 ? std::string(name) : std::string(name) + std::to_string(index));
        });
    }

    void TearDown() override {
        drainDecodes();
        resetPickers();
        ui::SetPickerItemProbe({});
        ui::SetTextureHooks({});
        ui::detail::ResetOverlayState();
    }

    static ImGuiHarnessOptions makeOptions(ImVec2 display) {
        ImGuiHarnessOptions o;
        o.displaySize = display;
        return o;
    }

    ImGuiHarness h;
    TempDir dir;
};

}  // namespace quorvex::test
