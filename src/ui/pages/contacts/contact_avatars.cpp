/*
 * Keeps a process-wide cache that maps a full file path to decoded avatar frames, and draws a
 * contact avatar from its parsed spec. getAvatarTexture fills the cache through decode, which
 * loads frames via the texture hooks and is limited by a per-frame load counter kept in the shared
 * AvatarFrameSettings. pickAvatarFrame chooses the frame to show now and can flag that a redraw is
 * wanted. The evict functions release every frame texture before they drop the entry.
 * drawContactAvatar first settles the shape geometry, then draws a cropped picture, an icon on a
 * tinted background, or a letter badge.
 */
#include "ui/pages/contacts/contact_avatars.h"

#include <algorithm>
#include <unordered_map>

#include "ui/theme/color_scheme.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/material_icon.h"
#include "ui/widgets/picker_common.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace {

std::unordered_map<std::string, AvatarTexture>& cache() {
    // Never destroyed: at exit the textures go with the GL context.
    static auto* map = new std::unordered_map<std::string, AvatarTexture>();
    return *map;
}

// Returns an entry with no frames when the hook is missing or loading fails. The caller still
// stores that empty entry, so a failed file is not retried. A frame whose texture cannot be
// created is skipped, so frames and delays stay the same length but may hold fewer items than
// image.frames.
AvatarTexture decode(const std::string& path) {
    AvatarTexture entry;
    const TextureHooks& hooks = GetTextureHooks();
    AnimatedImage image;
    if (!hooks.loadAnimatedFrames || !hooks.loadAnimatedFrames(path, kAvatarMaxFrames, image)) return entry;
    for (std::size_t i = 0; i < image.frames.size(); ++i) {
        ImTextureID id = ImTextureID_Invalid;
        if (!CreateHookedTexture(image.frames[i].data(), image.width, image.height, &id)) continue;
        entry.frames.push_back(id);
        // A frame with no delay entry counts as 0 seconds. This keeps delays parallel to frames
        // and totalDuration equal to their sum.
        const float delay = i < image.delays.size() ? image.delays[i] : 0.0f;
        entry.delays.push_back(delay);
        entry.totalDuration += delay;
    }
    entry.width = image.width;
    entry.height = image.height;
    return entry;
}

}  // namespace

AvatarFrameSettings& avatarFrameSettings() {
    static AvatarFrameSettings s;
    return s;
}

std::string contactAvatarFolder() { return util::Platform::getConfigDir() + "contact-avatars"; }

std::string contactAvatarPath(const std::string& spec) {
    const contacts::AvatarSpec parsed = contacts::parseAvatarSpec(spec);
    if (parsed.kind != contacts::AvatarKind::Image) return {};
    return contactAvatarFolder() + "/" + parsed.name;
}

ImU32 contactBadgeColor(bool shielded, bool isLight) { return contacts::badgeColour(shielded, isLight); }

AvatarTexture* getAvatarTexture(const std::string& path) {
    auto& map = cache();
    // A cached entry returns at once, even a failed one (null), and does not use the load budget.
    if (const auto it = map.find(path); it != map.end()) return it->second.frames.empty() ? nullptr : &it->second;
    AvatarFrameSettings& s = avatarFrameSettings();
    // With a budget of 2, a third uncached path in the same frame gets null and is not cached, so
    // it is tried again on a later frame.
    if (s.loadsThisFrame >= kAvatarLoadsPerFrame) return nullptr;
    ++s.loadsThisFrame;
    AvatarTexture& stored = map[path] = decode(path);
    return stored.frames.empty() ? nullptr : &stored;
}

ImTextureID pickAvatarFrame(const AvatarTexture* texture, bool animate) {
    if (!texture || texture->frames.empty()) return ImTextureID_Invalid;
    AvatarFrameSettings& s = avatarFrameSettings();
    const contacts::FramePick pick =
        contacts::pickFrame(texture->delays, texture->totalDuration, animate && s.animate, ImGui::GetTime());
    if (pick.redraw) s.redrawRequested = true;
    // A negative pick index is clamped to 0, so the first frame is shown.
    return texture->frames[static_cast<std::size_t>(std::max(pick.index, 0))];
}

void evictAvatarTexture(const std::string& path) {
    auto& map = cache();
    const auto it = map.find(path);
    if (it == map.end()) return;
    // Each frame's texture is released before the entry is erased; otherwise the IDs would be lost
    // with the entry.
    for (const ImTextureID id : it->second.frames) ReleaseHookedTexture(id);
    map.erase(it);
}

void evictAllAvatarTextures() {
    auto& map = cache();
    for (auto& [path, entry] : map) {
        for (const ImTextureID id : entry.frames) ReleaseHookedTexture(id);
    }
    map.clear();
}

bool avatarTextureCached(const std::string& path) { return cache().count(path) > 0; }

void drawContactAvatar(ImDrawList* drawList, ImVec2 centre, float radius, const AddressBookEntry& entry,
                       bool shielded, ImU32 badgeColour, bool isLight, float scale, ImFont* badgeFont,
                       ImFont* iconFont, bool animate, int shape, ImVec2 tabMin, ImVec2 tabMax, float tabRounding) {
    if (!drawList) return;
    ImVec2 boxMin(centre.x - radius, centre.y - radius);
    ImVec2 boxMax(centre.x + radius, centre.y + radius);
    float rounding = radius;
    ImDrawFlags corners = ImDrawFlags_RoundCornersAll;
    // For the left tab the passed centre and radius are replaced. The tab rectangle gives the box,
    // its midpoint becomes the centre, and half its height becomes the radius used to size the
    // icon or letter.
    if (shape == AvatarLeftTab) {
        boxMin = tabMin;
        boxMax = tabMax;
        centre = ImVec2((tabMin.x + tabMax.x) * 0.5f, (tabMin.y + tabMax.y) * 0.5f);
        radius = (tabMax.y - tabMin.y) * 0.5f;
        rounding = tabRounding;
        corners = ImDrawFlags_RoundCornersLeft;
    } else if (shape == AvatarSquare) {
        // The square's corner rounding is 0.42 of the radius; the circle keeps rounding equal to
        // the radius.
        rounding = 0.42f * radius;
    }
    const bool circle = shape != AvatarSquare && shape != AvatarLeftTab;

    auto background = [&] {
        const ImU32 fill = withAlphaByte(badgeColour, isLight ? 45 : 60);
        const ImU32 outline = withAlphaByte(badgeColour, 190);
        if (circle) {
            drawList->AddCircleFilled(centre, radius, fill);
            drawList->AddCircle(centre, radius, outline, 0, 1.4f * scale);
        } else {
            drawList->AddRectFilled(boxMin, boxMax, fill, rounding, corners);
            drawList->AddRect(boxMin, boxMax, outline, rounding, corners, 1.4f * scale);
        }
    };

    const contacts::AvatarSpec spec = contacts::parseAvatarSpec(entry.avatar);
    if (spec.kind == contacts::AvatarKind::Image) {
        const AvatarTexture* texture = getAvatarTexture(contactAvatarFolder() + "/" + spec.name);
        const ImTextureID frame = pickAvatarFrame(texture, animate);
        if (frame != ImTextureID_Invalid) {
            const float w = boxMax.x - boxMin.x;
            const float h = boxMax.y - boxMin.y;
            // a is the box's aspect (w/h) and i is the picture's; a box of height 1 or less uses
            // its width as the aspect. Example: a 52×52 box (a=1) with a 200×100 picture (i=2)
            // gives u=(1-0.5)/2=0.25. The UVs then span x 0.25..0.75 and crop a quarter from each
            // side to fill the box.
            const float a = h <= 1.0f ? w : w / h;
            const float i = texture->height > 0 ? static_cast<float>(texture->width) / texture->height : 1.0f;
            ImVec2 uv0(0, 0), uv1(1, 1);
            if (a >= i) {
                const float v = (1.0f - i / a) * 0.5f;
                uv0.y = v;
                uv1.y = 1.0f - v;
            } else {
                const float u = (1.0f - a / i) * 0.5f;
                uv0.x = u;
                uv1.x = 1.0f - u;
            }
            drawList->AddImageRounded(ImTextureRef(frame), boxMin, boxMax, uv0, uv1, IM_COL32_WHITE, rounding,
                                      corners);
            const ImU32 edge = withAlphaByte(GetColorScheme().onSurface, 45);
            if (circle)
                drawList->AddCircle(centre, radius, edge, 0, scale);
            else
                drawList->AddRect(boxMin, boxMax, edge, rounding, corners, scale);
            // Returns only when a frame was drawn. A picture still loading or failed falls through
            // to the letter badge below.
            return;
        }
    } else if (spec.kind == contacts::AvatarKind::Icon) {
        background();
        DrawMaterialIcon(drawList, spec.name, centre, badgeColour, iconFont, 0.92f * radius);
        return;
    }
    background();
    if (!badgeFont) return;
    // Z marks a shielded address and T any other. Without a badge font only the background is
    // drawn.
    const char* letter = shielded ? "Z" : "T";
    const float size = 0.92f * radius;
    const ImVec2 box = badgeFont->CalcTextSizeA(size, 1000.0f, 0.0f, letter);
    drawList->AddText(badgeFont, size, ImVec2(centre.x - box.x * 0.5f, centre.y - box.y * 0.5f), badgeColour, letter);
}

}  // namespace quorvex::ui
