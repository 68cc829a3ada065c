#pragma once
// Decisions of the recovered-wallet, empty-wallet and wallet-switch dialogs,
// free of ImGui and of App state: a wallet file's display name, which view
// of the switch dialog shows and what its progress line says, the elapsed
// time, the second option after a failed recovery and what Done leaves
// behind.
#include <string>

namespace quorvex::wallet_dialog_rules {

// "Default wallet" for "" and "wallet.dat"; else the name without ".dat",
// "External wallet" for "wallet-ip-…" names, and without a leading
// "wallet-". Translated.
std::string walletDisplayName(const std::string& walletFile);

// The switch dialog's view, the confirmation first.
enum class SwitchView { None, Confirm, Failed, Progress };
SwitchView switchView(bool confirmOpen, bool progressVisible, int phase);

// The progress view's status line and the hint below it, by phase
// (translated; the node's own warm-up texts as they are).
struct ProgressLine {
    std::string status;
    std::string hint;
};
ProgressLine progressLine(int phase, const std::string& warmupStatus, const std::string& warmupDetail);

// "Elapsed 1:05": whole minutes and seconds (translated label).
std::string elapsedText(double seconds);

// What a failed recovery offers next: the restore after a failed rebuild,
// the rebuild after a failed restore when the tool is there.
enum class OtherOption { None, Restore, Rebuild };
OtherOption otherOption(bool wasRebuild, bool rebuildToolAvailable);

// Done after a success clears the status bar's repair link unless the
// outcome carried a caveat (1).
bool doneClearsRecoveredLink(int outcome);

// The recovery option cards' common height from the measured parts
// (pixels): padding, icon, the taller title, a caption line, the taller
// description, the button and the gaps between them.
struct CardParts {
    float xs = 0.0f, sm = 0.0f, md = 0.0f;
    float iconHeight = 0.0f;
    float titleHeight = 0.0f;
    float captionLine = 0.0f;
    float descriptionHeight = 0.0f;
    float buttonHeight = 0.0f;
};
float optionCardHeight(const CardParts& parts);

// A dialog button as wide as its text plus padding and 28 dp, at least
// minimum (all pixels).
float dialogButtonWidth(float textWidth, float framePaddingX, float scale, float minimum);

}  // namespace quorvex::wallet_dialog_rules
