#pragma once
// Decisions of the import-key, backup and export-key dialogs, free of ImGui
// and of App state: what a typed or pasted key is, how it is previewed, the
// rescan start height, when the import button may be pressed, and the two
// clicks a backup over an existing file needs.
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex::key_dialog_rules {

// What the import dialog imports (App::importKeyKind).
inline constexpr int kSpendingKind = 0;
inline constexpr int kViewingKind = 1;

// The longest key text a paste keeps (the field holds 511 characters).
inline constexpr std::size_t kMaxKeyLength = 511;
// The paste preview: at most this many stars, then cut to this many characters.
inline constexpr std::size_t kPreviewStars = 56;
inline constexpr std::size_t kPreviewChars = 48;

// A key text measured against the dialog's kind.
enum class KeyMatch { Right, OtherKind, Unknown };

// The classification row under the key field.
struct KeyClassification {
    KeyMatch match = KeyMatch::Unknown;
    const char* textKey = "";      // translation key of the row's text
    std::uint32_t icon = 0;        // Material icon code point
    bool shielded = false;         // a shielded key (spending or viewing)
    bool transparentSpend = false; // a transparent private key in the spending dialog
};
// trimmed is the key text without surrounding blanks; kind is the dialog's.
KeyClassification classifyKey(const std::string& trimmed, int kind);

// Colours of the classification row and the paste preview.
enum class Tone { Success, Amber, Error };
// The row: success for the right kind, amber otherwise.
Tone rowTone(KeyMatch match);
// The preview: success, amber for the other kind, error for anything else.
Tone previewTone(KeyMatch match);

// The paste preview's text: the key itself when revealed, else one "*" per
// character up to 56; either cut to 48 characters.
std::string pastePreviewText(std::string_view trimmed, bool revealed);

// The clipboard text as a paste keeps it: trimmed of spaces, tabs, CR and LF,
// at most 511 characters.
std::string pastedKeyText(std::string_view clipboard);

// The scan field's number: the decimal value when the text holds a
// non-negative number, else 0 (empty, negative or not a number).
int scanHeightValue(std::string_view text);

// The height the import starts from: 0 for an empty text, else at least 0
// and, when the chain height is known (blocks above 0), at most blocks.
int importStartHeight(std::string_view text, int blocks);

// The scan bar: the height under the pointer, and the knob's place 0..1.
int scanBarHeight(float mouseX, float barLeft, float barWidth, int blocks);
float scanBarFraction(int height, int blocks);

// When the dialog's first button (Import or Sweep) may be pressed.
struct ImportButtonFacts {
    bool rightKind = false;   // the key is of the dialog's kind
    bool connected = false;
    bool sweepMode = false;   // sweep checked in the spending dialog
    bool sweepRunning = false;
    bool importRunning = false;
    int destinationMode = 0;  // 0 a new shielded address, 1 a chosen one
    bool destinationChosen = false;
};
bool importButtonEnabled(const ImportButtonFacts& facts);

// What a press of Create Backup does.
enum class BackupPress {
    Nothing,       // empty path
    AskOverwrite,  // a file is there and the overwrite was not armed
    Write,         // run the backup (the overwrite is disarmed)
};
BackupPress backupPress(std::string_view trimmedPath, bool overwriteArmed, bool fileExists);

}  // namespace quorvex::key_dialog_rules
