#pragma once
// Contact avatars: a badge with the address kind's letter, a Material icon,
// or a picture copied into <config>/contact-avatars/, drawn as a circle, a
// rounded square or a left tab. Pictures load lazily into a process-wide
// texture cache, at most two new decodes per contacts-page frame; a file that
// fails stays cached as an empty entry. Main thread only.
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/pages/contacts/contacts_rules.h"
#include "util/address_book.h"

namespace quorvex::ui {

enum ContactAvatarShape : int { AvatarCircle = 0, AvatarSquare = 1, AvatarLeftTab = 2 };

// Written by the contacts page at the start of each of its frames.
struct AvatarFrameSettings {
    int shape = AvatarCircle;
    float listScale = 1.0f;
    bool animate = true;
    int loadsThisFrame = 0;
    bool redrawRequested = false;  // an animation wants the next frame
};
AvatarFrameSettings& avatarFrameSettings();

inline constexpr int kAvatarLoadsPerFrame = 2;
inline constexpr int kAvatarMaxFrames = 300;

struct AvatarTexture {
    std::vector<ImTextureID> frames;  // empty: the file failed
    std::vector<float> delays;        // seconds
    float totalDuration = 0.0f;
    int width = 0;
    int height = 0;
};

// <config>/contact-avatars (no trailing separator).
std::string contactAvatarFolder();
// The full path of an "img:" spec's file in that folder; empty for any other
// spec or an unsafe name.
std::string contactAvatarPath(const std::string& spec);

ImU32 contactBadgeColor(bool shielded, bool isLight);

// The cached entry of a full path, decoding it now when the frame's budget
// allows; null while not loaded or when the file failed.
AvatarTexture* getAvatarTexture(const std::string& path);
// The texture to show now; null for no entry or no frames.
ImTextureID pickAvatarFrame(const AvatarTexture* texture, bool animate);
// Releases the entry's textures and forgets it; nothing when absent.
void evictAvatarTexture(const std::string& path);
// Every entry evicted (before the GL context goes, and in tests).
void evictAllAvatarTextures();
// Whether the cache holds an entry (loaded or failed) for a path.
bool avatarTextureCached(const std::string& path);

// One avatar. The left tab fills tabMin..tabMax with its left corners rounded
// by tabRounding; the others are centre ± radius.
void drawContactAvatar(ImDrawList* drawList, ImVec2 centre, float radius, const AddressBookEntry& entry,
                       bool shielded, ImU32 badgeColour, bool isLight, float scale, ImFont* badgeFont,
                       ImFont* iconFont, bool animate, int shape, ImVec2 tabMin = ImVec2(0, 0),
                       ImVec2 tabMax = ImVec2(0, 0), float tabRounding = 0.0f);

}  // namespace quorvex::ui
