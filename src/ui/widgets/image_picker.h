#pragma once
// The wallet's own modal browser for choosing one image file (a contact's
// picture): folders and image files of one folder, a thumbnail per visible
// image (GIF and WebP animations play under the pointer), and the chosen
// file's full path handed to a callback. Drawn as a page-like overlay.
//
//   ui::ImagePicker::open("", [&](const std::string& path) { ... });
//   ...each frame, instead of the caller's own dialog:
//   if (ui::ImagePicker::isOpen()) ui::ImagePicker::render();
//
// One process-wide picker. Still thumbnails decode on the main thread, six
// per frame at most, shrunk to 128 pixels; animations decode on detached
// threads, two starting side by side at most, and upload four frames per
// frame. Images and textures come through ui::TextureHooks. Main thread
// only, apart from the decode threads, which touch nothing but their job.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "ui/widgets/image_pixels.h"

namespace quorvex::ui {

class ImagePicker {
public:
    // Shared by the picker and one decode thread; frames are read only after
    // done is seen set (release/acquire).
    struct AnimJob {
        std::atomic<bool> done{false};
        AnimatedImage frames;
    };

    // Textures are released by releaseThumbs and scan, never by the destructor.
    struct Thumb {
        ImTextureID texture = ImTextureID_Invalid;  // the still
        int width = 0;
        int height = 0;
        bool animated = false;
        bool animStarted = false;  // the decode thread was started
        bool animDecoded = false;  // its frames were taken over
        bool animReady = false;    // every frame uploaded, or not animated after all
        std::shared_ptr<AnimJob> job;
        std::vector<std::vector<unsigned char>> frames;
        std::vector<float> delays;
        int frameWidth = 0;
        int frameHeight = 0;
        std::size_t nextUpload = 0;
        std::vector<ImTextureID> frameTextures;
        std::vector<float> frameDelays;  // seconds
        int animWidth = 0;
        int animHeight = 0;
        float totalDuration = 0.0f;  // seconds
    };

    using PickedCallback = std::function<void(const std::string& path)>;

    static constexpr std::size_t kMaxEntries = 8000;
    static constexpr int kThumbsPerFrame = 6;
    static constexpr int kThumbSide = 128;
    static constexpr int kMaxDecodesStarting = 2;
    static constexpr int kUploadsPerFrame = 4;
    static constexpr int kMaxAnimationFrames = 300;

    // startDir when it is an existing folder, else the last folder shown,
    // else the Pictures folder; clears the selection.
    static void open(const std::string& startDir, PickedCallback picked);
    static bool isOpen() { return shown; }
    static void render();
    // Lists an existing folder (anything else is ignored) and drops every
    // thumbnail.
    static void scan(const std::string& dir);
    // The cached thumbnail, decoded now when not cached; null once this
    // frame's budget is spent.
    static Thumb* loadThumb(const std::string& path);
    // One step of a hovered animated thumbnail: start the decode, take the
    // frames over, upload a few.
    static void driveThumbAnim(Thumb& thumb, const std::string& path);
    static void releaseThumbs();
    // ~/Pictures when it exists, else the home folder.
    static std::string picturesFolder();

    // ---- process-wide state ----
    static inline bool shown = false;
    static inline std::string currentDir;  // survives closing: the next start folder
    static inline std::vector<std::string> folders;
    static inline std::vector<std::string> images;
    static inline std::string selectedPath;  // survives navigation
    static inline PickedCallback onPicked;
    static inline std::unordered_map<std::string, Thumb> thumbCache;
    static inline int loadsThisFrame = 0;
    static inline std::shared_ptr<std::atomic<int>> pendingAnimJobs = std::make_shared<std::atomic<int>>(0);
    // Another frame wanted at once (an animation plays or uploads); the frame
    // loop reads and clears it every frame.
    static inline bool redrawRequested = false;
};

// ---- the rules, exposed for tests ----

// Lower-cased (ASCII) name longer than and ending in one of the image
// extensions.
bool isImageFileName(std::string_view name);
// Both sides at most maxSide: f = maxSide / larger as a float, each side the
// integer part of f times it, at least 1; smaller images keep their size.
void thumbnailSize(int width, int height, int maxSide, int* outWidth, int* outHeight);
// Texture coordinates of the centred square of a width x height texture.
void centreSquareUv(int width, int height, ImVec2* uv0, ImVec2* uv1);
// Index of the frame showing at time seconds into a loop of delays (the
// first whose running sum exceeds time modulo the total); the last frame
// when rounding leaves none. -1 for no frames or a total of 0 or less.
int animationFrameAt(const std::vector<float>& delays, float totalDuration, double time);

}  // namespace quorvex::ui
