#pragma once
// The small decisions behind App start-up, the diagnostics report, the
// clipboard auto-clear and the window shortcuts, kept free of App state so
// they can be checked on their own.
#include "util/fnv1a.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// ---- Start-up ----

// The console line kind a mirrored log line lands on.
enum class LogChannel : int { App = 0, Warning = 1, Error = 2 };

// Error when the line holds "[ERROR]", "error", "Error", "failed" or "Failed";
// else Warning for "[WARN]" or "warn"; else App. Case-sensitive substrings.
LogChannel classifyLogLine(std::string_view line);
// The line without the carriage returns and line feeds at its end.
std::string_view trimLineEnd(std::string_view line);

// The user font scale a saved font_scale asks for at start-up: nothing for
// 1.0 or less (or not a number), else the value capped at 1.5.
std::optional<float> savedFontScaleToApply(float saved);

// The acrylic look the saved settings ask for at start-up, in the ranges the
// settings page keeps them in; low-spec mode shows no blur and opaque glass.
inline constexpr float kMaxAcrylicBlur = 1.25f;  // the blur slider's end
struct SavedLook {
    float blur = 0.0f;
    float uiOpacity = 1.0f;
    float noiseOpacity = 0.0f;
    bool operator==(const SavedLook&) const = default;
};
SavedLook savedLookToApply(bool lowSpecMode, float blur, float uiOpacity, float noiseOpacity);

enum class UiTomlRefresh : int {
    Missing = 0,      // no file: left missing
    Kept = 1,         // same size as the built-in text, or size unreadable
    Rewritten = 2,    // other size: now holds the built-in text
    WriteFailed = 3,  // other size, and the rewrite failed (file untouched)
};
// Brings <program>/res/themes/ui.toml in line with the built-in text by size
// alone. diskSize receives the size found (0 when missing).
UiTomlRefresh refreshUiTomlOnDisk(const std::string& path, std::string_view builtinText,
                                  std::uintmax_t* diskSize = nullptr);

// A name that can only mean a file inside one folder: not empty, no '/',
// '\\' or NUL, not "." and without "..".
bool isBareFileName(std::string_view name);

// <folder>/<name> with exactly one separator between them.
std::string joinFolderAndName(std::string_view folder, std::string_view name);

// ---- Clipboard auto-clear ----

// The program's FNV-1a (util/fnv1a.h), shared with the PIN vault's file names.
inline constexpr std::uint64_t kClipboardHashStart = util::kFnv1aStart;
inline constexpr std::uint64_t kClipboardHashPrime = util::kFnv1aPrime;
std::uint64_t clipboardHash(std::string_view text);
inline constexpr double kClipboardClearSeconds = 45.0;

// ---- Window shortcuts ----

// Key state of one frame as the shortcut handler sees it. A key counts as
// pressed on its first frame and on key repeat.
struct ShortcutKeys {
    bool ctrl = false;
    bool shift = false;
    bool textInput = false;  // a text field has the keyboard
    bool comma = false;
    bool left = false;
    bool right = false;
    bool f5 = false;
    bool down = false;
    bool up = false;
};

struct ShortcutActions {
    bool openSettings = false;
    int skinStep = 0;  // -1 previous skin, +1 next skin
    bool refreshAll = false;
    bool toggleLowSpec = false;
    bool toggleEffects = false;
    bool toggleGradient = false;
    bool any() const {
        return openSettings || skinStep != 0 || refreshAll || toggleLowSpec || toggleEffects || toggleGradient;
    }
};

// The shortcut table:
//   Ctrl+Comma              settings page
//   Ctrl+Left / Ctrl+Right  previous / next skin (not while typing; Left wins)
//   F5                      refresh everything (any modifiers)
//   Ctrl+Shift+Down         low-spec mode (not while typing)
//   Ctrl+Down               theme effects (no Shift, not while typing)
//   Ctrl+Up                 simple background (no Shift, not while typing)
ShortcutActions decideShortcuts(const ShortcutKeys& keys);

// Index reached from i by one step in a list of n entries, wrapping. n > 0.
std::size_t stepSkinIndex(std::size_t n, std::size_t i, int step);

// ---- Diagnostics report ----

struct DiagnosticsFacts {
    std::string version;
    bool connected = false;
    std::string connectionStatus;
    bool haveSettings = false;
    std::string activeWalletFile;
    std::string walletPath;
    bool walletPresent = false;
    std::optional<std::uint64_t> walletSize;  // present files whose size could be read
    bool encryptionKnown = false;
    bool encrypted = false;
    bool locked = false;
    long long blocks = 0;
    long long headers = 0;
    bool syncing = false;
    bool warmingUp = false;
    std::string daemonStatus;
    bool haveDaemonController = false;
    bool daemonRunning = false;
    int crashCount = 0;
    std::string lastError;
    std::string logFolder;
};

// The support report, one "\n"-terminated line per fact.
std::string formatDiagnosticsReport(const DiagnosticsFacts& facts);

// ---- Console page ----

// Navigation pages 8 and its hidden alias 9 draw the console.
bool isConsolePage(int page);

// The console's display options as the page holds them and as saved.
struct ConsoleDisplayFacts {
    bool accents = true;
    bool textColors = true;
    float zoom = 1.0f;
    bool savedAccents = true;
    bool savedTextColors = true;
    float savedZoom = 1.0f;
};
// Any of the three differs; a zoom that compares unordered counts as different.
bool consoleDisplayNeedsSave(const ConsoleDisplayFacts& facts);

}  // namespace quorvex
