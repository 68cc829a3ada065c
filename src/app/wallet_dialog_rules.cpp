/*
 * Holds the pure decisions behind the recovery and switch dialogs. Each function maps a few plain
 * values (a file name, a phase number, flags, measured pixel sizes) to a display string, a view
 * choice or a size. Nothing here keeps state, so the callers may ask again on every frame.
 */
#include "app/wallet_dialog_rules.h"

#include "i18n/i18n.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvex::wallet_dialog_rules {

namespace {

constexpr int kPhaseStopping = 1;
constexpr int kPhaseStarting = 2;
constexpr int kPhaseFailed = 4;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string walletDisplayName(const std::string& walletFile) {
    // The two spellings of the default wallet share one translated name.
    if (walletFile.empty() || walletFile == "wallet.dat") return util::tr("switch_progress_default_wallet");
    std::string name = walletFile;
    // ".dat" alone keeps its name: nothing would be left.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0) name.resize(name.size() - 4);
    // This is tested before the "wallet-" prefix is stripped, so "wallet-ip-x.dat" reads "External
    // wallet" while "wallet-savings.dat" reads "savings".
    if (startsWith(name, "wallet-ip-")) return util::tr("switch_progress_external_wallet");
    if (startsWith(name, "wallet-")) name.erase(0, 7);
    return name;
}

SwitchView switchView(bool confirmOpen, bool progressVisible, int phase) {
    // An open confirmation hides the progress view even while the progress is visible.
    if (confirmOpen) return SwitchView::Confirm;
    if (!progressVisible) return SwitchView::None;
    return phase == kPhaseFailed ? SwitchView::Failed : SwitchView::Progress;
}

ProgressLine progressLine(int phase, const std::string& warmupStatus, const std::string& warmupDetail) {
    if (phase == kPhaseStopping) return {util::tr("switch_progress_stopping"), util::tr("switch_progress_hint")};
    if (phase == kPhaseStarting) return {util::tr("switch_progress_starting"), ""};
    // Any phase other than stopping or starting shows the node's warm-up text as it is when there
    // is one, and otherwise the reconnecting line.
    if (!warmupStatus.empty()) return {warmupStatus, warmupDetail};
    return {util::tr("switch_progress_reconnecting"), ""};
}

std::string elapsedText(double seconds) {
    // A negative time counts as zero and fractions are dropped, so 65.9 s gives "1:05" and 3600 s
    // gives "60:00" (minutes are not folded into hours).
    const long long whole = static_cast<long long>(std::floor(std::max(seconds, 0.0)));
    char text[96];
    std::snprintf(text, sizeof(text), "%s %lld:%02lld", util::tr("switch_progress_elapsed"), whole / 60, whole % 60);
    return text;
}

OtherOption otherOption(bool wasRebuild, bool rebuildToolAvailable) {
    if (wasRebuild) return OtherOption::Restore;
    return rebuildToolAvailable ? OtherOption::Rebuild : OtherOption::None;
}

// Outcome 1 is the Warning result, so Ok (0), Error (2) and any other number all clear the link.
bool doneClearsRecoveredLink(int outcome) { return outcome != 1; }

float optionCardHeight(const CardParts& p) {
    // The padding md is counted twice (above and below) and xs three times (below the icon, the
    // caption and the button).
    return 2.0f * p.md + p.iconHeight + p.xs + p.titleHeight + p.captionLine + p.xs + p.descriptionHeight + p.sm +
           p.buttonHeight + p.xs;
}

float dialogButtonWidth(float textWidth, float framePaddingX, float scale, float minimum) {
    // For example, text 100, padding 8 and scale 1 give 100 + 16 + 28 = 144. With a minimum of 160
    // the width becomes 160.
    return std::max(textWidth + 2.0f * framePaddingX + 28.0f * scale, minimum);
}

}  // namespace quorvex::wallet_dialog_rules
