// Fill and scan costs of the pickers on a real OpenGL context with the
// shell's decoders. Prints one line per figure.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/pickers_bench
#include <imgui_internal.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gl_test_window.h"
#include "gl_wallet_look.h"
#include "main/textures.h"
#include "ui/widgets/folder_picker.h"
#include "ui/widgets/image_picker.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"

namespace {

using namespace quorvex;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kImages = 600;
constexpr int kSide = 256;
constexpr int kScanEntries = 8000;
constexpr int kScanRuns = 20;
constexpr std::size_t kMaxFrames = 2000;
constexpr int kIdleFrames = 60;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "pickers-bench-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) path = made;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

void writeImages(const fs::path& dir) {
    std::vector<unsigned char> px(static_cast<std::size_t>(kSide) * kSide * 4);
    for (int i = 0; i < kImages; ++i) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                unsigned char* p = &px[(static_cast<std::size_t>(y) * kSide + x) * 4];
                p[0] = static_cast<unsigned char>(x + i);
                p[1] = static_cast<unsigned char>(y * 3 + i * 7);
                p[2] = static_cast<unsigned char>((x ^ y) + i * 13);
                p[3] = 255;
            }
        char name[32];
        std::snprintf(name, sizeof(name), "photo%04d.png", i);
        stbi_write_png((dir / name).string().c_str(), kSide, kSide, 4, px.data(), kSide * 4);
    }
}

// The scrolling grid: a child's name is "<parent>/<name>_<id>", so the grid
// is the window whose own part starts "##imgList_" (its frame's own part is
// "##imgListFrame_", which also shows up in the grid's parent path).
ImGuiWindow* listWindow() {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        const std::string_view name = w->Name;
        const std::size_t slash = name.rfind('/');
        if (slash != std::string_view::npos && name.substr(slash + 1).starts_with("##imgList_")) return w;
    }
    return nullptr;
}

int thumbsShown() {
    int n = 0;
    for (const auto& [path, t] : ui::ImagePicker::thumbCache) n += t.texture != ImTextureID_Invalid ? 1 : 0;
    return n;
}

bool fill(test::GlTestWindow& window, const fs::path& dir) {
    ui::ImagePicker::open(dir.string(), nullptr);
    // The grid keeps its offset from an earlier pass; start at the top.
    if (ImGuiWindow* list = listWindow()) ImGui::SetScrollY(list, 0.0f);
    auto draw = [] { ui::ImagePicker::render(); };
    std::vector<double> frames;
    const Clock::time_point start = Clock::now();
    // 600 images take 100 frames at six per frame; the cap only stops a
    // picker that no longer fills.
    while (thumbsShown() < kImages && frames.size() < kMaxFrames) {
        const Clock::time_point t0 = Clock::now();
        window.render(draw);
        window.gl().Finish();
        frames.push_back(ms(Clock::now() - t0));
        // Every visible cell is done once a frame leaves budget over:
        // scroll on by most of a page, as a reader would.
        if (ui::ImagePicker::loadsThisFrame < ui::ImagePicker::kThumbsPerFrame) {
            ImGuiWindow* list = listWindow();
            if (!list) {
                std::fprintf(stderr, "the image grid was not found\n");
                return false;
            }
            ImGui::SetScrollY(list, list->Scroll.y + list->Size.y * 0.9f);
        }
    }
    const double wall = ms(Clock::now() - start);
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0.0;
    for (double f : frames) sum += f;
    std::printf("fill %d images of %dx%d: %zu frames, %.0f ms wall; frame time mean %.2f ms, median %.2f ms, "
                "p95 %.2f ms, max %.2f ms\n",
                thumbsShown(), kSide, kSide, frames.size(), wall, sum / static_cast<double>(frames.size()),
                sorted[sorted.size() / 2], sorted[sorted.size() * 95 / 100], sorted.back());
    const bool complete = thumbsShown() == kImages;
    // The same grid once every thumbnail is cached: what drawing alone costs.
    std::vector<double> idle;
    for (int i = 0; complete && i < kIdleFrames; ++i) {
        const Clock::time_point t0 = Clock::now();
        window.render(draw);
        window.gl().Finish();
        idle.push_back(ms(Clock::now() - t0));
    }
    if (!idle.empty()) {
        std::sort(idle.begin(), idle.end());
        std::printf("  filled grid: frame time median %.2f ms over %d frames\n", idle[idle.size() / 2],
                    kIdleFrames);
    }
    ui::ImagePicker::shown = false;
    ui::ImagePicker::releaseThumbs();
    if (!complete) std::fprintf(stderr, "the grid did not fill within %zu frames\n", kMaxFrames);
    return complete;
}

template <typename Scan>
void timeScan(const char* what, Scan scan) {
    std::vector<double> runs;
    for (int i = 0; i < kScanRuns; ++i) {
        const Clock::time_point t0 = Clock::now();
        scan();
        runs.push_back(ms(Clock::now() - t0));
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%s: median %.2f ms, min %.2f ms, max %.2f ms over %d runs\n", what, runs[runs.size() / 2],
                runs.front(), runs.back(), kScanRuns);
}

}  // namespace

int main() {
    test::GlTestWindow window;
    if (!window.open(kWidth, kHeight, "pickers bench")) {
        std::fprintf(stderr, "no OpenGL 3.3 core context: %s\n", window.error().c_str());
        return 1;
    }
    if (!test::loadWalletLook(window)) {
        std::fprintf(stderr, "the wallet's schema or fonts did not load\n");
        return 1;
    }
    ui::InstallWidgetTextureHooks();

    ScratchDir images;
    ScratchDir entries;
    if (images.path.empty() || entries.path.empty()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    writeImages(images.path);
    // The second pass runs with the font atlas, shaders and caches warm.
    if (!fill(window, images.path) || !fill(window, images.path)) return 1;

    // 8000 entries: pictures, wallet files, other files and folders.
    for (int i = 0; i < kScanEntries; ++i) {
        char name[32];
        const char* ext[] = {".png", ".JPG", ".dat", ".txt"};
        if (i % 10 == 9) {
            std::snprintf(name, sizeof(name), "Folder %04d", i);
            fs::create_directory(entries.path / name);
        } else {
            std::snprintf(name, sizeof(name), "entry%04d%s", i, ext[i % 4]);
            std::ofstream(entries.path / name).put('x');
        }
    }
    timeScan("image picker scan of 8000 entries", [&] { ui::ImagePicker::scan(entries.path.string()); });
    timeScan("folder picker scan of 8000 entries", [&] { ui::FolderPicker::scan(entries.path.string()); });
    std::printf("listed: %zu images, %zu folders; %zu wallet files in the folder picker's first 4000 entries\n", ui::ImagePicker::images.size(),
                ui::ImagePicker::folders.size(), ui::FolderPicker::walletFiles.size());
    return 0;
}
