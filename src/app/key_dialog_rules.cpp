/*
 * Pure decisions of the key dialogs. classifyKey measures a trimmed key against the dialog's kind
 * through the services key predicates and picks a translation key and an icon, and the resulting
 * match then selects the row and preview tones. The scan-height helpers parse the typed height and
 * convert between heights and positions on the scan bar. The remaining functions gate the import
 * button and the backup press.
 */
#include "app/key_dialog_rules.h"

#include "app/key_rules.h"
#include "services/wallet_security_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvex::key_dialog_rules {

namespace {

constexpr std::uint32_t kCheckIcon = 0xE86C;
constexpr std::uint32_t kWarningIcon = 0xE002;
constexpr std::uint32_t kHelpIcon = 0xE887;

// The leading decimal number of a text (an optional sign, then digits),
// saturated to int; false when the text starts with no number.
bool leadingNumber(std::string_view text, long long& value) {
    // Leading spaces and tabs are skipped, but CR and LF are not.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t digits = i;
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Digits stop adding once the value reaches INT_MAX, so a long run cannot overflow, and
        // the rest are still consumed: "99999999999" stops at 9999999999, which the min below cuts
        // to 2147483647.
        if (v < std::numeric_limits<int>::max()) v = v * 10 + (text[i] - '0');
        ++i;
    }
    // No digit after the optional sign, as in "-" or "abc", means no number.
    if (i == digits) return false;
    v = std::min<long long>(v, std::numeric_limits<int>::max());
    value = negative ? -v : v;
    return true;
}

}  // namespace

KeyClassification classifyKey(const std::string& trimmed, int kind) {
    KeyClassification c;
    const bool viewingDialog = kind == kViewingKind;
    const bool viewing = services::isViewingKey(trimmed);
    const bool spending = services::isSpendingKey(trimmed);
    c.shielded = services::looksLikeShieldedKey(trimmed);
    // A key of the dialog's own kind is Right and a key of the other kind is OtherKind; anything
    // else stays Unknown with the help icon.
    if (viewingDialog ? viewing : spending) {
        c.match = KeyMatch::Right;
        c.icon = kCheckIcon;
        if (viewingDialog) {
            c.textKey = "import_key_type_zview";
        } else {
            // In the spending dialog a matching key that is not shielded is a transparent private
            // key.
            c.textKey = c.shielded ? "import_key_type_zspend" : "import_key_type_tkey";
            c.transparentSpend = !c.shielded;
        }
    } else if (viewingDialog ? spending : viewing) {
        c.match = KeyMatch::OtherKind;
        c.icon = kWarningIcon;
        c.textKey = viewingDialog ? "import_viewkey_wrong_type" : "import_key_wrong_type";
    } else {
        c.icon = kHelpIcon;
        c.textKey = "import_key_type_unknown";
    }
    return c;
}

Tone rowTone(KeyMatch match) { return match == KeyMatch::Right ? Tone::Success : Tone::Amber; }

Tone previewTone(KeyMatch match) {
    switch (match) {
    case KeyMatch::Right: return Tone::Success;
    case KeyMatch::OtherKind: return Tone::Amber;
    case KeyMatch::Unknown: break;
    }
    return Tone::Error;
}

std::string pastePreviewText(std::string_view trimmed, bool revealed) {
    // Stars are counted before the cut: a hidden 100-character key gives 56 stars and then 48,
    // while a revealed one gives its first 48 characters.
    std::string text = revealed ? std::string(trimmed) : std::string(std::min(trimmed.size(), kPreviewStars), '*');
    if (text.size() > kPreviewChars) text.resize(kPreviewChars);
    return text;
}

std::string pastedKeyText(std::string_view clipboard) {
    std::string text = key_rules::trimKey(clipboard);
    // Trimmed first, so surrounding blanks do not count toward the 511 limit.
    if (text.size() > kMaxKeyLength) text.resize(kMaxKeyLength);
    return text;
}

int scanHeightValue(std::string_view text) {
    long long v = 0;
    // Negative values and text without a leading number both give 0; text after the digits is
    // ignored, so "120abc" gives 120.
    if (!leadingNumber(text, v) || v < 0) return 0;
    return static_cast<int>(v);
}

int importStartHeight(std::string_view text, int blocks) {
    if (text.empty()) return 0;
    int height = scanHeightValue(text);
    // Clamped only when the chain height is known: "5000" gives 4200 with blocks 4200 and 5000
    // with blocks 0.
    if (blocks > 0 && blocks < height) height = blocks;
    return height;
}

int scanBarHeight(float mouseX, float barLeft, float barWidth, int blocks) {
    if (blocks <= 0 || barWidth <= 0.0f) return 0;
    // The pointer's share of the bar is clamped, so dragging past either end gives 0 or blocks;
    // 150 px into a 300 px bar with 1000 blocks gives 500.
    const float f = std::clamp((mouseX - barLeft) / barWidth, 0.0f, 1.0f);
    return static_cast<int>(std::lround(static_cast<double>(f) * blocks));
}

float scanBarFraction(int height, int blocks) {
    if (blocks <= 0) return 0.0f;
    // A height above blocks pins the knob at the right end.
    return std::clamp(static_cast<float>(height) / static_cast<float>(blocks), 0.0f, 1.0f);
}

bool importButtonEnabled(const ImportButtonFacts& f) {
    if (!f.rightKind || !f.connected) return false;
    // Sweep needs no sweep running and, for destinationMode 1, a chosen address; importRunning is
    // not consulted in sweep mode.
    if (f.sweepMode) return !f.sweepRunning && (f.destinationMode != 1 || f.destinationChosen);
    return !f.importRunning;
}

BackupPress backupPress(std::string_view trimmedPath, bool overwriteArmed, bool fileExists) {
    if (trimmedPath.empty()) return BackupPress::Nothing;
    // An armed overwrite writes even over an existing file, and with no file present the backup
    // writes at once.
    if (!overwriteArmed && fileExists) return BackupPress::AskOverwrite;
    return BackupPress::Write;
}

}  // namespace quorvex::key_dialog_rules
