#pragma once
// The wallet's own modal browser for choosing a folder to scan for wallet
// files: the sub-folders of one folder, its wallet files (names ending in
// ".dat") and their count, and the chosen folder's absolute path handed to
// a callback. Drawn as a page-like overlay in the image picker's layout.
//
//   ui::FolderPicker::open(dataDir, [&](const std::string& folder) { ... });
//   ...each frame, instead of the caller's own dialog:
//   if (ui::FolderPicker::isOpen()) ui::FolderPicker::render();
//
// One process-wide picker; main thread only.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui {

class FolderPicker {
public:
    using PickedCallback = std::function<void(const std::string& folder)>;

    static constexpr std::size_t kMaxEntries = 4000;

    // A non-empty startDir opens there, or in the home folder when it is no
    // folder; an empty one returns to the last folder shown (home when that
    // is gone).
    static void open(const std::string& startDir, PickedCallback picked);
    static bool isOpen() { return shown; }
    static void render();
    // Lists an existing folder; anything else is ignored.
    static void scan(const std::string& dir);

    // ---- process-wide state ----
    static inline bool shown = false;
    static inline std::string currentDir;  // survives closing
    static inline std::vector<std::string> folders;
    static inline std::vector<std::string> walletFiles;
    static inline PickedCallback onPicked;
};

// Longer than ".dat" and ending in exactly ".dat" (case-sensitive).
bool isWalletFileName(std::string_view name);

}  // namespace quorvex::ui
