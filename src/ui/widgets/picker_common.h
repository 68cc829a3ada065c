#pragma once
// What the image picker and the folder picker share: listing one folder,
// the folder names they navigate to, text cut to fit, and the toolbar and
// path bar they both draw. Main thread only.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "ui/widgets/overlay_dialog.h"

namespace quorvex::ui {

// Material icons the pickers draw, and the ellipsis.
inline constexpr const char* kPickerIconUp = "\xee\x97\x98";        // U+E5D8
inline constexpr const char* kPickerIconHome = "\xee\xa2\x8a";      // U+E88A
inline constexpr const char* kPickerIconImage = "\xee\x8f\xb4";     // U+E3F4
inline constexpr const char* kPickerIconFolder = "\xee\x8b\x87";    // U+E2C7
inline constexpr const char* kPickerIconPlay = "\xee\x80\xb7";      // U+E037
inline constexpr const char* kPickerIconChevron = "\xee\x97\x8c";   // U+E5CC
inline constexpr const char* kPickerIconWallet = "\xee\xa1\x90";    // U+E850
inline constexpr const char* kEllipsis = "\xe2\x80\xa6";            // U+2026

// ---- Folders ----

struct FolderListing {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

// An existing folder, links followed.
bool isExistingFolder(const std::string& path);
// The absolute, lexically normal form of dir without a trailing separator
// (the root keeps its own); dir itself when no absolute form can be had.
std::string normalisedFolder(const std::string& dir);
// The parent of dir, or empty at the root (where the parent is dir itself).
std::string parentFolder(const std::string& dir);
std::string joinFolder(const std::string& dir, const std::string& name);

// The sub-folders and the files that keepFile accepts (regular files only,
// links followed), both in the case-insensitive name order. At most
// maxEntries entries are looked at, kept or not; an error (no access) ends
// the listing with what was read. Empty names are skipped, and with
// hideDotNames also names beginning with '.'.
FolderListing listFolder(const std::string& dir, std::size_t maxEntries, bool hideDotNames,
                         bool (*keepFile)(std::string_view name));

// ---- Text ----

// Whole UTF-8 characters come off the front until the ellipsis and the rest
// fit maxWidth (one character stays at least); text that fits is returned as
// it is.
std::string fitTextFromFront(std::string_view text, ImFont* font, float fontSize, float maxWidth);
// The same from the end, the ellipsis appended; at least minChars characters
// stay, and a text of no more characters than that is returned whole.
std::string fitTextFromEnd(std::string_view text, ImFont* font, float fontSize, float maxWidth,
                           std::size_t minChars = 1);

// ---- Drawing ----

// The overlay both pickers open in: page-like, at most 760 wide and 0.82 of
// the window high, for the effective scale s.
OverlayDialogSpec PickerOverlaySpec(const char* title, bool* open, const char* idSuffix, float s);

// A square flat icon button of side b in the small icon font, in the
// pickers' toolbar style; true on a click.
bool PickerToolbarButton(const char* id, const char* icon, const char* tooltip, float b);
// The bar with the folder path, the rest of the row wide and b high, then a
// gap of sm below it.
void DrawPickerPathBar(const std::string& dir, float b, float sm);
ImU32 withAlphaByte(ImU32 colour, int alpha);

// Told the name and index of each item a picker lays out, right after it
// (tests drive the pickers by it); empty by default.
using PickerItemProbe = std::function<void(const char* name, int index)>;
void SetPickerItemProbe(PickerItemProbe probe);
void ProbePickerItem(const char* name, int index = -1);

}  // namespace quorvex::ui
