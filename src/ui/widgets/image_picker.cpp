/*
 * Runs the process-wide image picker: a modal overlay that lists one folder's sub-folders as
 * two-column tiles and its image files as a six-column thumbnail grid, and hands the picked file's
 * path to a callback. scan replaces the listing and frees every cached texture. loadThumb decodes
 * at most kThumbsPerFrame new thumbnails per frame into thumbCache, keyed by path. A hovered
 * animated thumbnail starts a detached decode thread through startDecode; driveThumbAnim collects
 * its frames and uploads them a few per frame before the animation plays. render applies
 * navigation and texture release only after the overlay ends.
 */
#include "ui/widgets/image_picker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"
#include "util/signal_stack.h"

namespace quorvex::ui {

using util::tr;

namespace {

// Compared against the lowercased name, so the list stays lowercase.
constexpr std::array<std::string_view, 12> kImageExtensions = {
    ".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp", ".tga", ".psd", ".pnm", ".ppm", ".pgm", ".pic"};

// Only A–Z change; other bytes, UTF-8 included, pass through, so matching is ASCII
// case-insensitive.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// GIF and WebP files may animate; nothing else is asked.
bool mayAnimate(const std::string& path) {
    // Needs a character before the suffix, so a bare ".gif" doesn't count; loadThumb then asks the
    // isAnimatedFile hook.
    const std::string lower = asciiLower(path);
    return (lower.size() > 4 && endsWith(lower, ".gif")) || (lower.size() > 5 && endsWith(lower, ".webp"));
}

// Swapping with empty vectors frees the capacity, which clear() would keep.
void freeFrames(ImagePicker::Thumb& thumb) {
    std::vector<std::vector<unsigned char>>().swap(thumb.frames);
    std::vector<float>().swap(thumb.delays);
}

// animStarted is set first so driveThumbAnim doesn't start another decode. The thread holds its
// own shared_ptr copies of the job and the counter, so it can finish after releaseThumbs drops the
// thumb. The counter rises before launch and falls on every exit: done, failed decode or no
// thread. Without a load hook the frames stay empty, which driveThumbAnim turns into a still.
void startDecode(ImagePicker::Thumb& thumb, const std::string& path) {
    thumb.animStarted = true;
    auto job = std::make_shared<ImagePicker::AnimJob>();
    thumb.job = job;
    std::shared_ptr<std::atomic<int>> counter = ImagePicker::pendingAnimJobs;
    counter->fetch_add(1);
    const auto load = GetTextureHooks().loadAnimatedFrames;
    try {
        util::startThread([job, counter, path, load] {
            try {
                if (load) load(path, ImagePicker::kMaxAnimationFrames, job->frames);
            } catch (...) {
                // Out of memory mid-decode: show the still instead.
                job->frames = AnimatedImage{};
            }
            // The release store pairs with the acquire load in driveThumbAnim, so the frames
            // written above are visible once done reads true.
            job->done.store(true, std::memory_order_release);
            counter->fetch_sub(1);
        }).detach();
    } catch (...) {
        // No thread to be had: the file stays a still.
        job->done.store(true, std::memory_order_release);
        counter->fetch_sub(1);
    }
}

// Tokens of one window, read once where it begins so its grid keeps one
// pitch however far down the cursor goes.
struct Spacing {
    float xs = 0.0f;
    float sm = 0.0f;
    static Spacing here() {
        const float d = Layout::densityScale();
        return {LayoutTokens::spacingXs * d, LayoutTokens::spacingSm * d};
    }
};

// Two tiles per row: odd indices join the previous line, and each tile is half the width less one
// gap. Only visible tiles are painted, but every tile keeps its button. A click only records the
// target, because scanning now would clear ImagePicker::folders while this loop reads it through a
// reference.
void drawFolderTiles(std::string& target, float s, const Spacing& sp) {
    const ColorScheme& scheme = GetColorScheme();
    ImFont* body = Typography::instance().getFont(TypeStyle::Body1);
    const float bodySize = FontDrawSize(body);
    ImFont* icons = IconFont(IconSize::Small);
    const float tileW = (ImGui::GetContentRegionAvail().x - sp.sm) * 0.5f;
    const float tileH = 1.5f * sp.sm + bodySize;
    const float iconSize = 1.05f * bodySize;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const auto& folders = ImagePicker::folders;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (i % 2 == 1) ImGui::SameLine(0.0f, sp.sm);
        ImGui::PushID(static_cast<int>(i) + 1);
        const bool clicked = ImGui::InvisibleButton("##idir", ImVec2(tileW, tileH));
        const bool hovered = ImGui::IsItemHovered();
        ProbePickerItem("dir", static_cast<int>(i));
        if (ImGui::IsItemVisible()) {
            const ImVec2 min = ImGui::GetItemRectMin();
            const ImVec2 max = ImGui::GetItemRectMax();
            dl->AddRectFilled(min, max, withAlphaByte(scheme.onSurface, hovered ? 0x22 : 0x10), 6.0f * s);
            if (hovered) dl->AddRect(min, max, withAlphaByte(scheme.onSurface, 0x46), 6.0f * s, 0, 1.0f);
            const float x = min.x + sp.sm;
            dl->AddText(icons, iconSize, ImVec2(x, min.y + (tileH - iconSize) * 0.5f),
                        hovered ? scheme.primary : scheme.onSurfaceMedium, kPickerIconFolder);
            const float textX = x + iconSize + sp.sm;
            const std::string name = fitTextFromEnd(folders[i], body, bodySize, max.x - sp.sm - textX);
            dl->AddText(body, bodySize, ImVec2(textX, min.y + (tileH - bodySize) * 0.5f), scheme.onSurface,
                        name.c_str());
        }
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (clicked) target = joinFolder(ImagePicker::currentDir, folders[i]);
        ImGui::PopID();
    }
}

// Draws a dark box in the bottom-right corner, 4 px (scaled) from the edges, bs tall and 1.15 bs
// wide, with the play glyph centred. For c = 100 at scale 1, bs = 24 and the box is 27.6 by 24.
// Without the icon font the glyph is taken as a square of its size.
void drawBadge(ImDrawList* dl, const ImVec2& max, float c, float s) {
    const float k = 4.0f * s;
    const float bs = std::max(0.24f * c, 13.0f * s);
    const ImVec2 bmin(max.x - k - 1.15f * bs, max.y - k - bs);
    const ImVec2 bmax(max.x - k, max.y - k);
    dl->AddRectFilled(bmin, bmax, IM_COL32(0, 0, 0, 0xB4), 4.0f * s);
    ImFont* icons = IconFont(IconSize::Small);
    const float size = 0.92f * bs;
    const ImVec2 glyph = icons ? icons->CalcTextSizeA(size, FLT_MAX, 0.0f, kPickerIconPlay) : ImVec2(size, size);
    dl->AddText(icons, size,
                ImVec2((bmin.x + bmax.x - glyph.x) * 0.5f, (bmin.y + bmax.y - glyph.y) * 0.5f),
                IM_COL32(255, 255, 255, 0xEB), kPickerIconPlay);
}

// Six columns: c = (available width - 5 gaps) / 6, at least 24 px scaled, so 640 px with 8 px gaps
// gives 100. Every tile gets its background, but thumbnails load only for visible tiles, so
// off-screen images are never decoded. Animation plays only while a tile is hovered; otherwise a
// badge marks animated thumbnails.
void drawThumbnails(float s, const Spacing& sp) {
    const ColorScheme& scheme = GetColorScheme();
    ImFont* icons = IconFont(IconSize::Small);
    const float c = std::max((ImGui::GetContentRegionAvail().x - 5.0f * sp.sm) / 6.0f, 24.0f * s);
    const float inset = 3.0f * s;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const auto& images = ImagePicker::images;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (i % 6 != 0) ImGui::SameLine(0.0f, sp.sm);
        ImGui::PushID(static_cast<int>(i) + 1);
        const std::string path = joinFolder(ImagePicker::currentDir, images[i]);
        const bool selected = path == ImagePicker::selectedPath;
        const bool clicked = ImGui::InvisibleButton("##thumb", ImVec2(c, c));
        const bool hovered = ImGui::IsItemHovered();
        const bool doubleClicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
        ProbePickerItem("thumb", static_cast<int>(i));
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        dl->AddRectFilled(min, max, withAlphaByte(scheme.onSurface, 0x12), 6.0f * s);
        if (ImGui::IsItemVisible()) {
            ImagePicker::Thumb* thumb = ImagePicker::loadThumb(path);
            ImTextureID texture = ImTextureID_Invalid;
            int w = 0;
            int h = 0;
            if (thumb) {
                texture = thumb->texture;
                w = thumb->width;
                h = thumb->height;
                if (hovered && thumb->animated) {
                    ImagePicker::driveThumbAnim(*thumb, path);
                    if (thumb->animReady && thumb->frameTextures.size() >= 2 && thumb->totalDuration > 0.0f) {
                        ImagePicker::redrawRequested = true;
                        // Frame textures and delays are pushed together, and the checks above
                        // require at least two frames and a positive duration, so the index is in
                        // range.
                        const int frame = animationFrameAt(thumb->frameDelays, thumb->totalDuration, ImGui::GetTime());
                        texture = thumb->frameTextures[static_cast<std::size_t>(frame)];
                        w = thumb->animWidth;
                        h = thumb->animHeight;
                    }
                }
            }
            if (texture != ImTextureID_Invalid && w > 0 && h > 0) {
                ImVec2 uv0, uv1;
                centreSquareUv(w, h, &uv0, &uv1);
                dl->AddImageRounded(ImTextureRef(texture), ImVec2(min.x + inset, min.y + inset),
                                    ImVec2(max.x - inset, max.y - inset), uv0, uv1, IM_COL32_WHITE, 5.0f * s);
            } else {
                dl->AddText(icons, 0.34f * c, ImVec2(min.x + 0.5f * c - 0.17f * c, min.y + 0.5f * c - 0.17f * c),
                            scheme.onSurfaceDisabled, kPickerIconImage);
            }
            if (thumb && thumb->animated && !hovered) drawBadge(dl, max, c, s);
        }
        if (selected) {
            dl->AddRect(min, max, withAlphaByte(scheme.primary, 0xDC), 6.0f * s, 0, 2.0f * s);
        } else if (hovered) {
            dl->AddRect(min, max, withAlphaByte(scheme.onSurface, 0x5A), 6.0f * s, 0, 1.5f * s);
        }
        if (hovered) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            Tooltip("%s", images[i].c_str());
        }
        // The callback is copied and shown is cleared before the call. A callback that reopens the
        // picker replaces onPicked, and the copy keeps the running function alive while that
        // happens.
        if (doubleClicked && ImagePicker::onPicked) {
            ImagePicker::PickedCallback picked = ImagePicker::onPicked;
            ImagePicker::shown = false;
            picked(path);
        } else if (clicked) {
            ImagePicker::selectedPath = path;
        }
        ImGui::PopID();
    }
}

}  // namespace

// Case-insensitive, and the name must be longer than the extension: "a.PNG" matches, ".png" does
// not.
bool isImageFileName(std::string_view name) {
    const std::string lower = asciiLower(name);
    for (std::string_view ext : kImageExtensions)
        if (lower.size() > ext.size() && endsWith(lower, ext)) return true;
    return false;
}

// Shrinks the image so its longer side equals maxSide, keeping the aspect ratio, truncating, and
// keeping each side at least 1; smaller images stay as they are. 1000×250 with maxSide 200 gives
// 200×50, and 5000×10 gives 200×1.
void thumbnailSize(int width, int height, int maxSide, int* outWidth, int* outHeight) {
    if (width > maxSide || height > maxSide) {
        const float f = static_cast<float>(maxSide) / static_cast<float>(std::max(width, height));
        *outWidth = std::max(1, static_cast<int>(f * static_cast<float>(width)));
        *outHeight = std::max(1, static_cast<int>(f * static_cast<float>(height)));
    } else {
        *outWidth = width;
        *outHeight = height;
    }
}

// Crops the longer axis to the centred square: 400×300 gives u = 100 / 800 = 0.125, so x runs from
// 0.125 to 0.875, 300 of the 400 pixels. Square images keep the full range.
void centreSquareUv(int width, int height, ImVec2* uv0, ImVec2* uv1) {
    *uv0 = ImVec2(0.0f, 0.0f);
    *uv1 = ImVec2(1.0f, 1.0f);
    if (width > height) {
        const float u = static_cast<float>(width - height) / (2.0f * static_cast<float>(width));
        uv0->x = u;
        uv1->x = 1.0f - u;
    } else if (height > width) {
        const float v = static_cast<float>(height - width) / (2.0f * static_cast<float>(height));
        uv0->y = v;
        uv1->y = 1.0f - v;
    }
}

// Wraps the time into one loop and returns the first frame whose cumulative end passes it. Delays
// 0.1, 0.2, 0.1 with total 0.4 at time 1.35 give q = 0.15: 0.1 doesn't pass it, 0.3 does, so the
// result is frame 1. The last line covers a q the sums never pass, as when totalDuration exceeds
// their sum. -1 also results from a NaN duration.
int animationFrameAt(const std::vector<float>& delays, float totalDuration, double time) {
    if (delays.empty() || !(totalDuration > 0.0f)) return -1;
    const double q = std::fmod(time, static_cast<double>(totalDuration));
    double sum = 0.0;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        sum += static_cast<double>(delays[i]);
        if (sum > q) return static_cast<int>(i);
    }
    return static_cast<int>(delays.size()) - 1;
}

// Falls back from startDir to the last folder shown, then to picturesFolder, taking each only if
// it is an existing folder. scan runs before the callback is stored and frees the previous
// folder's thumbnails.
void ImagePicker::open(const std::string& startDir, PickedCallback picked) {
    std::string dir;
    if (!startDir.empty() && isExistingFolder(startDir))
        dir = startDir;
    else if (!currentDir.empty() && isExistingFolder(currentDir))
        dir = currentDir;
    else
        dir = picturesFolder();
    scan(dir);
    onPicked = std::move(picked);
    selectedPath.clear();
    shown = true;
}

std::string ImagePicker::picturesFolder() {
    const std::string home = util::Platform::getHomeDir();
    const std::string pictures = joinFolder(home, "Pictures");
    return isExistingFolder(pictures) ? pictures : home;
}

// A path that is no existing folder leaves the listing and thumbnails as they were. Otherwise the
// cached textures are freed, since they belong to the old folder's files. The listing is then
// rebuilt with kMaxEntries as its limit, and only names isImageFileName accepts are kept as files.
void ImagePicker::scan(const std::string& dir) {
    if (!isExistingFolder(dir)) return;
    releaseThumbs();
    currentDir = normalisedFolder(dir);
    folders.clear();
    images.clear();
    FolderListing listing = listFolder(currentDir, kMaxEntries, true, &isImageFileName);
    folders = std::move(listing.folders);
    images = std::move(listing.files);
}

// Frees the still texture and every frame texture. Decodes in flight aren't waited for; clearing
// the cache drops only the thumbs' share of their jobs.
void ImagePicker::releaseThumbs() {
    for (auto& [path, thumb] : thumbCache) {
        if (thumb.texture != ImTextureID_Invalid) ReleaseHookedTexture(thumb.texture);
        for (ImTextureID frame : thumb.frameTextures) ReleaseHookedTexture(frame);
    }
    thumbCache.clear();
}

// Returns the cached thumb, or nullptr once kThumbsPerFrame new loads have run this frame; the
// caller then shows the placeholder and asks again next frame. A new file is decoded, box-filtered
// down to kThumbSide when larger, and uploaded. The thumb is cached even when decoding or upload
// fails, so a bad file is tried once per scan.
ImagePicker::Thumb* ImagePicker::loadThumb(const std::string& path) {
    if (auto it = thumbCache.find(path); it != thumbCache.end()) return &it->second;
    if (loadsThisFrame >= kThumbsPerFrame) return nullptr;
    ++loadsThisFrame;

    Thumb thumb;
    const TextureHooks& hooks = GetTextureHooks();
    if (mayAnimate(path)) thumb.animated = hooks.isAnimatedFile && hooks.isAnimatedFile(path);
    int w = 0;
    int h = 0;
    unsigned char* pixels = hooks.decodeFileRGBA ? hooks.decodeFileRGBA(path, &w, &h) : nullptr;
    if (pixels && w >= 1 && h >= 1) {
        int tw = 0;
        int th = 0;
        thumbnailSize(w, h, kThumbSide, &tw, &th);
        ImTextureID texture = ImTextureID_Invalid;
        bool created = false;
        if (tw == w && th == h) {
            created = CreateHookedTexture(pixels, w, h, &texture);
        } else {
            std::vector<std::vector<unsigned char>> shrunk;
            DownscaleFramesBoxFilter(pixels, w, h, tw, th, shrunk);
            created = !shrunk.empty() && CreateHookedTexture(shrunk.front().data(), tw, th, &texture);
        }
        if (created) {
            thumb.texture = texture;
            thumb.width = tw;
            thumb.height = th;
        }
    }
    if (pixels && hooks.freePixels) hooks.freePixels(pixels);
    return &thumbCache.emplace(path, std::move(thumb)).first->second;
}

// Advances an animation by one step per call, over several frames. It starts a decode while fewer
// than kMaxDecodesStarting jobs are pending, waits for the job, takes its frames, uploads up to
// kUploadsPerFrame textures per call, then finishes. Fewer than two frames turns the thumb into a
// still without a badge.
void ImagePicker::driveThumbAnim(Thumb& thumb, const std::string& path) {
    if (thumb.animReady) return;
    if (!thumb.animStarted) {
        if (pendingAnimJobs->load() >= kMaxDecodesStarting) return;
        startDecode(thumb, path);
        return;
    }
    if (!thumb.animDecoded) {
        if (!thumb.job || !thumb.job->done.load(std::memory_order_acquire)) return;
        AnimatedImage& decoded = thumb.job->frames;
        thumb.frames = std::move(decoded.frames);
        thumb.delays = std::move(decoded.delays);
        thumb.frameWidth = decoded.width;
        thumb.frameHeight = decoded.height;
        thumb.job.reset();
        if (thumb.frames.size() < 2) {
            thumb.animated = false;
            freeFrames(thumb);
            thumb.animReady = true;
            return;
        }
        thumb.animDecoded = true;
    }

    redrawRequested = true;
    // Negative sizes count as 0; 64×48 needs 12,288 bytes per frame. A missing delay defaults to
    // 0.1 s.
    const std::size_t frameBytes = static_cast<std::size_t>(std::max(thumb.frameWidth, 0)) *
                                   static_cast<std::size_t>(std::max(thumb.frameHeight, 0)) * 4;
    for (int uploaded = 0; uploaded < kUploadsPerFrame && thumb.nextUpload < thumb.frames.size(); ++uploaded) {
        const std::size_t i = thumb.nextUpload++;
        const std::vector<unsigned char>& frame = thumb.frames[i];
        ImTextureID texture = ImTextureID_Invalid;
        // A frame shorter than its size says is dropped like a failed upload.
        if (frameBytes == 0 || frame.size() < frameBytes) continue;
        if (!CreateHookedTexture(frame.data(), thumb.frameWidth, thumb.frameHeight, &texture)) continue;
        thumb.frameTextures.push_back(texture);
        thumb.frameDelays.push_back(i < thumb.delays.size() ? thumb.delays[i] : 0.1f);
    }
    if (thumb.nextUpload < thumb.frames.size()) return;

    // The duration sums only the uploaded frames; if fewer than two were uploaded, drawThumbnails
    // keeps showing the still. The CPU frames are freed once all have been tried.
    thumb.animWidth = thumb.frameWidth;
    thumb.animHeight = thumb.frameHeight;
    for (float delay : thumb.frameDelays) thumb.totalDuration += delay;
    freeFrames(thumb);
    thumb.animReady = true;
}

// The per-frame load budget resets here, and s falls back to 1 when it is non-positive or NaN. If
// the overlay doesn't draw and has been closed, the thumbnails are freed at once.
void ImagePicker::render() {
    if (!shown) return;
    loadsThisFrame = 0;
    float s = Layout::currentEffectiveScale();
    if (!(s > 0.0f)) s = 1.0f;

    if (!BeginOverlayDialog(PickerOverlaySpec(tr("img_picker_title"), &shown, "imagepicker", s))) {
        if (!shown) releaseThumbs();
        return;
    }
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, true)) shown = false;

    const ColorScheme& scheme = GetColorScheme();
    const Typography& type = Typography::instance();
    const float captionSize = FontDrawSize(type.getFont(TypeStyle::Caption));

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10.0f * s, 8.0f * s));
    ImGui::BeginChild("##imgPickBody", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AlwaysUseWindowPadding,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const Spacing body = Spacing::here();
    const float b = ImGui::GetFrameHeight();
    std::string target;

    if (PickerToolbarButton("##imgUp", kPickerIconUp, tr("picker_up"), b)) target = parentFolder(currentDir);
    ProbePickerItem("up");
    ImGui::SameLine(0.0f, body.xs);
    if (PickerToolbarButton("##imgHome", kPickerIconHome, tr("picker_home"), b))
        target = util::Platform::getHomeDir();
    ProbePickerItem("home");
    ImGui::SameLine(0.0f, body.xs);
    if (PickerToolbarButton("##imgPics", kPickerIconImage, tr("img_picker_pictures"), b)) target = picturesFolder();
    ProbePickerItem("pictures");
    DrawPickerPathBar(currentDir, b, body.sm);

    const ImGuiStyle& style = ImGui::GetStyle();
    // Reserves height below the list for the count caption, the gaps and the button row, so the
    // list frame fills the rest, with a 160 px scaled minimum.
    const float reserved =
        captionSize + body.xs + body.sm + 1.0f + body.sm + b + 6.0f * style.ItemSpacing.y;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ColorToVec4(withAlphaByte(scheme.onSurface, 0x14)));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f * s);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6.0f * s, 6.0f * s));
    ImGui::BeginChild("##imgListFrame", ImVec2(avail.x, std::max(160.0f * s, avail.y - reserved)),
                      ImGuiChildFlags_Borders, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // Popped right after BeginChild, which reads ChildBg, so the inner scrolling child doesn't
    // repeat the tint.
    ImGui::PopStyleColor();
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 11.0f * s);
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarRounding, 5.5f * s);
    ImGui::BeginChild("##imgList", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollWithMouse);
    SmoothScrollCurrentWindow(12.0f);
    const Spacing list = Spacing::here();
    if (folders.empty() && images.empty()) {
        ImGui::Dummy(ImVec2(0.0f, list.sm));
        ImGui::Indent(list.sm);
        type.textColored(TypeStyle::Caption, scheme.onSurfaceDisabled, tr("img_picker_empty"));
        ImGui::Unindent(list.sm);
    }
    drawFolderTiles(target, s, list);
    if (!images.empty()) {
        ImGui::Dummy(ImVec2(0.0f, list.sm));
        drawThumbnails(s, list);
    }
    ImGui::EndChild();
    // This pop ends the scrollbar size and rounding; the pop after the outer EndChild ends the
    // frame's rounding and padding.
    ImGui::PopStyleVar(2);
    ImGui::EndChild();
    ImGui::PopStyleVar(2);

    ImGui::Dummy(ImVec2(0.0f, body.xs));
    if (images.empty()) {
        type.textColored(TypeStyle::Caption, scheme.onSurfaceDisabled, tr("img_picker_none"));
    } else {
        char count[96];
        // The translated format receives the image count; the buffer truncates at 95 characters.
        std::snprintf(count, sizeof(count), tr("img_picker_count"), static_cast<int>(images.size()));
        type.textColored(TypeStyle::Caption, scheme.onSurfaceMedium, count);
    }

    ImGui::Dummy(ImVec2(0.0f, body.sm));
    const float useWidth = 200.0f * s;
    const float cancelWidth = 120.0f * s;
    // Centres the two buttons and their gap in the row, and never shifts them left.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::max(0.0f, (ImGui::GetContentRegionAvail().x -
                                         (useWidth + cancelWidth + style.ItemSpacing.x)) *
                                            0.5f));
    ImGui::BeginDisabled(selectedPath.empty());
    // Copies the callback and the path before closing, because a callback that reopens the picker
    // replaces onPicked and clears selectedPath.
    if (GlassButton(tr("img_picker_use"), ImVec2(useWidth, 0.0f)) && !selectedPath.empty()) {
        PickedCallback picked = onPicked;
        const std::string path = selectedPath;
        shown = false;
        if (picked) picked(path);
    }
    ProbePickerItem("use");
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (GlassButton(tr("cancel"), ImVec2(cancelWidth, 0.0f))) shown = false;
    ProbePickerItem("cancel");

    ImGui::EndChild();
    ImGui::PopStyleVar();
    EndOverlayDialog();

    // Navigation waits until the dialog has ended, so the listing doesn't change mid-draw. A close
    // in the same frame then frees the textures the new scan left.
    if (!target.empty()) scan(target);
    if (!shown) releaseThumbs();
}

}  // namespace quorvex::ui
