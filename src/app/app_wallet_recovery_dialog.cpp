// The recovered-wallet dialog (the node loaded a salvaged copy: repair it
// with the rebuild tool, put the original backup back, or decide later) and
// the empty-wallet warning (funded wallet files or a funded backup beside an
// empty wallet). Both only show state and start the App's actions.
#include "app/app.h"

#include "app/app_dialog_frame.h"
#include "app/status_rules.h"
#include "app/wallet_dialog_rules.h"
#include "app/wallet_recovery_rules.h"
#include "daemon/daemon_controller.h"
#include "i18n/i18n.h"
#include "ui/pages/wallets/wallets_dialog.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"
#include "util/settings.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvex {

namespace {

using util::tr;
namespace ad = app_dialog;
namespace wd = wallet_dialog_rules;
namespace wr = wallet_recovery_rules;

constexpr std::uint32_t kSafetyIcon = 0xE1D5;
constexpr std::uint32_t kRepairIcon = 0xE663;
constexpr std::uint32_t kRestoreIcon = 0xE8BA;
constexpr std::uint32_t kWarningIcon = 0xE850;

struct Gaps {
    float xs, sm, md;
};
// Multiplies each spacing token by the density scale, so every gap in both dialogs follows it; for
// example, a density of 1.25 turns a 12-pixel md token into 15. The result is computed once per
// frame and passed down, so the cards use the dialog's own values.
Gaps gaps() {
    const float d = ui::Layout::densityScale();
    return {ui::LayoutTokens::spacingXs * d, ui::LayoutTokens::spacingSm * d, ui::LayoutTokens::spacingMd * d};
}

void gap(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

// Called right after an item is drawn, so the name is reported with the item it labels. Nothing
// happens when walletDialogItemObserver is not set.
void observe(const App& app, const char* name) {
    if (app.walletDialogItemObserver) app.walletDialogItemObserver(name);
}

// Uses a "%s" format so text with percent signs, such as node log lines, prints as it is and is
// not read as a format string.
void wrappedIn(ImU32 colour, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// A tooltip wrapped at 22 font sizes.
void wrappedTooltip(const char* text) {
    ImGui::BeginTooltip();
    // Wraps at 22 times the current font size; for example, a 16-pixel font wraps at 352 pixels,
    // so long tips stay a readable width.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 22.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// A text that acts when clicked: medium emphasis, underlined under the pointer.
bool textLink(const char* id, const char* text) {
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    // The invisible button takes the text's exact size, so the click area and layout match the
    // drawn text. The button draws nothing itself, so the text is added afterwards at the saved
    // cursor position.
    const ImVec2 size = ImGui::CalcTextSize(text);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // Scopes the shared "##link" label under the caller's id, so several links in one window get
    // separate IDs.
    ImGui::PushID(id);
    const bool clicked = ImGui::InvisibleButton("##link", size);
    ImGui::PopID();
    // Read right after the button, so it refers to that button. Callers can also use IsItemHovered
    // after textLink returns, because the draw-list calls below add no items.
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddText(pos, hovered ? scheme.onSurface : scheme.onSurfaceMedium, text);
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // A one-pixel underline along the bottom edge of the text box, drawn only while hovered.
        dl->AddLine(ImVec2(pos.x, pos.y + size.y), ImVec2(pos.x + size.x, pos.y + size.y), scheme.onSurface, 1.0f);
    }
    return clicked;
}

// Draws a disabled separator glyph with sm spacing on both sides, so the link drawn next stays on
// the same line.
void linkSeparator(float sm) {
    ImGui::SameLine(0.0f, sm);
    ImGui::TextDisabled("\xC2\xB7");
    ImGui::SameLine(0.0f, sm);
}

// A collapsing header without a resting fill; open, its text in Caption.
void quietSection(const char* label, const std::vector<std::string>& lines, ImU32 textColour) {
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    // The header colours are pushed only around CollapsingHeader. The count popped below must stay
    // at four. The body lines then use textColour rather than the muted header text.
    ImGui::PushStyleColor(ImGuiCol_Header, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ad::withAlpha(scheme.onSurface, 0x14));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, ad::withAlpha(scheme.onSurface, 0x20));
    ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceMedium);
    // ImGui keeps the open state under the label's ID, so the section stays open or closed across
    // frames. When it is closed, the function returns without drawing the lines.
    const bool open = ImGui::CollapsingHeader(label);
    ImGui::PopStyleColor(4);
    if (!open) return;
    ui::FontScope caption(ui::TypeStyle::Caption);
    for (const std::string& line : lines) wrappedIn(textColour, line);
}

float buttonWidth(const char* label, float minimumDp) {
    // Measures the label in the Button font, which FontScope restores at scope exit.
    // wd::dialogButtonWidth then combines that width, the frame padding, the effective scale and
    // the minimum converted from dp.
    ui::FontScope font(ui::TypeStyle::Button);
    return wd::dialogButtonWidth(ImGui::CalcTextSize(label).x, ImGui::GetStyle().FramePadding.x,
                                 ui::Layout::currentEffectiveScale(), ad::dp(minimumDp));
}

// A dialog button in the primary colours.
bool primaryButton(const char* label, const ImVec2& size) {
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    // Three colours are pushed, and they must match the PopStyleColor(3) after the button.
    ImGui::PushStyleColor(ImGuiCol_Button, ad::withAlpha(scheme.primary, 0x41));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ad::withAlpha(scheme.primary, 0x64));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ad::withAlpha(scheme.primary, 0x7d));
    const bool pressed = ui::DialogButton(label, size);
    ImGui::PopStyleColor(3);
    return pressed;
}

// A line of sub-text under a button.
void subText(const char* text) {
    ui::FontScope caption(ui::TypeStyle::Caption);
    // Takes the theme's disabled text colour from the current style, so the sub-text dims the same
    // way as other disabled text.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// An icon in the large icon font and a wrapped Subtitle1 headline centred on it.
void iconHeadline(std::uint32_t icon, ImU32 iconColour, const char* text, ImU32 textColour) {
    const std::string glyph = status_rules::iconUtf8(icon);
    ImFont* iconFont = ui::IconFont(ui::IconSize::Large);
    // If the large icon font is missing, H5 is used. The same fallback is used for both the
    // measured height and the drawing, so the centring stays consistent.
    const float iconHeight = ui::FontDrawSize(iconFont ? iconFont : ui::Typography::instance().getFont(ui::TypeStyle::H5));
    const float top = ImGui::GetCursorPosY();
    ImGui::PushStyleColor(ImGuiCol_Text, iconColour);
    {
        ui::FontScope font(iconFont ? iconFont : ui::Typography::instance().getFont(ui::TypeStyle::H5));
        ImGui::TextUnformatted(glyph.c_str());
    }
    ImGui::PopStyleColor();
    ImGui::SameLine();
    ui::FontScope font(ui::TypeStyle::Subtitle1);
    const float textHeight = ImGui::GetFontSize();
    // Moves the headline down by half the height difference when the icon is taller than the
    // Subtitle1 line; for example, a 32-pixel icon and a 20-pixel line give an offset of 6. A
    // taller text line gets no shift.
    if (iconHeight > textHeight) ImGui::SetCursorPosY(top + (iconHeight - textHeight) * 0.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, textColour);
    // A wrap position of 0 wraps at the window's content edge, so a long headline continues under
    // the icon's row.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void drawRecoverySafetyHeader() {
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    iconHeadline(kSafetyIcon, scheme.success, tr("wallet_recovered_safety"), scheme.success);
}

struct OptionCard {
    // Used as the child window ID; a "##" prefix keeps it from showing as a label.
    const char* id;
    std::uint32_t icon;
    const char* title;
    const char* description;
    const char* button;
    bool recommended;
    const char* buttonName;  // for the item observer
};

float wrappedHeight(ui::TypeStyle style, const char* text, float width) {
    // Measures with the same style fonts that drawRecoveryOptionCard draws with: Subtitle2 for
    // titles and Caption for descriptions. If those styles change in one place, the estimated
    // heights stop matching.
    ImFont* font = ui::Typography::instance().getFont(style);
    return ui::CalcTextSizeIn(font, text, nullptr, width).y;
}

// The cards' common height for the width of one card.
float optionCardHeight(const std::vector<OptionCard>& cards, float width, const Gaps& g) {
    // Removes md padding on both sides and 6 dp from the card width, with a floor of 1. For
    // example, a width of 300 with md 12 and 6 dp of 6 gives an inner width of 270.
    const float inner = std::max(1.0f, width - 2.0f * g.md - ad::dp(6.0f));
    wd::CardParts parts{g.xs, g.sm, g.md};
    ImFont* icon = ui::IconFont(ui::IconSize::Medium);
    parts.iconHeight = ui::FontDrawSize(icon ? icon : ui::Typography::instance().getFont(ui::TypeStyle::Body1));
    parts.captionLine = ui::FontDrawSize(ui::Typography::instance().getFont(ui::TypeStyle::Caption));
    // Takes the tallest title and the tallest description over all cards, so cards placed side by
    // side get one shared height.
    for (const OptionCard& c : cards) {
        parts.titleHeight = std::max(parts.titleHeight, wrappedHeight(ui::TypeStyle::Subtitle2, c.title, inner));
        parts.descriptionHeight =
            std::max(parts.descriptionHeight, wrappedHeight(ui::TypeStyle::Caption, c.description, inner));
    }
    // Must equal the button height used inside drawRecoveryOptionCard, or the button would no
    // longer fit at the bottom of the card.
    parts.buttonHeight = ImGui::GetFrameHeight() + ad::dp(6.0f);
    return wd::optionCardHeight(parts);
}

// g: the dialog's gaps (inside the card the height would shrink them).
bool drawRecoveryOptionCard(const App& app, const OptionCard& card, float width, float height, const Gaps& g) {
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    // Four style variables and two colours are pushed here and popped after EndChild. EndChild
    // runs even when BeginChild returns false, as ImGui requires.
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, ad::dp(6.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(g.md, g.md));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    // A recommended card gets a primary-tinted fill and border, a primary-coloured icon and a
    // primaryButton. Other cards use muted surface tints and a GlassButton.
    ImGui::PushStyleColor(ImGuiCol_ChildBg,
                          card.recommended ? ad::withAlpha(scheme.primary, 0x16) : ad::withAlpha(scheme.onSurface, 0x08));
    ImGui::PushStyleColor(ImGuiCol_Border,
                          card.recommended ? ad::withAlpha(scheme.primary, 0x8c) : ad::withAlpha(scheme.onSurface, 0x1c));
    bool pressed = false;
    if (ImGui::BeginChild(card.id, ImVec2(width, height), ImGuiChildFlags_Borders | ImGuiChildFlags_AlwaysUseWindowPadding,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        const std::string glyph = status_rules::iconUtf8(card.icon);
        ImFont* icon = ui::IconFont(ui::IconSize::Medium);
        ImGui::PushStyleColor(ImGuiCol_Text, card.recommended ? scheme.primary : scheme.onSurfaceMedium);
        {
            ui::FontScope font(icon ? icon : ui::Typography::instance().getFont(ui::TypeStyle::Body1));
            ImGui::TextUnformatted(glyph.c_str());
        }
        ImGui::PopStyleColor();
        gap(g.xs);
        {
            ui::FontScope font(ui::TypeStyle::Subtitle2);
            ImGui::TextWrapped("%s", card.title);
        }
        {
            ui::FontScope font(ui::TypeStyle::Caption);
            if (card.recommended) {
                ImGui::PushStyleColor(ImGuiCol_Text, scheme.primary);
                ImGui::TextUnformatted(tr("wallet_recovery_recommended"));
                ImGui::PopStyleColor();
            }
            gap(g.xs);
            wrappedIn(scheme.onSurfaceMedium, card.description);
        }
        const float buttonHeight = ImGui::GetFrameHeight() + ad::dp(6.0f);
        // Fills the remaining height above the button, so the buttons of cards with shorter text
        // line up at the bottom. If the content is taller than estimated, spare is zero or less
        // and the button follows the text directly.
        const float spare = ImGui::GetContentRegionAvail().y - buttonHeight;
        if (spare > 0.0f) gap(spare);
        const ImVec2 size(ImGui::GetContentRegionAvail().x, buttonHeight);
        if (card.recommended) {
            pressed = primaryButton(card.button, size);
        } else {
            pressed = ui::GlassButton(card.button, size);
        }
        // Called inside the child, right after the button, so the observer sees the card's button
        // and not the card itself.
        observe(app, card.buttonName);
    }
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(4);
    return pressed;
}

// The dialogs' actions, through the test stand-ins when set.
void startRestore(App& app) {
    // Each action first uses the hook in walletDialogActions when it is set. Otherwise it calls
    // the App method of the same purpose.
    if (app.walletDialogActions.restoreOriginalWallet) {
        app.walletDialogActions.restoreOriginalWallet();
    } else {
        app.restoreOriginalWallet();
    }
}

void startRebuild(App& app) {
    if (app.walletDialogActions.rebuildWalletDatabase) {
        app.walletDialogActions.rebuildWalletDatabase();
    } else {
        app.rebuildWalletDatabase();
    }
}

void openNodeFolder(App& app) {
    // Opens the node's data directory. The result of Platform::openFolder is discarded, so a
    // failure shows nothing in the dialog.
    const std::string folder = util::Platform::getDaemonDataDir();
    if (app.walletDialogActions.openFolder) {
        app.walletDialogActions.openFolder(folder);
    } else {
        (void)util::Platform::openFolder(folder);
    }
}

void drawRecoveryTechnicalDetails(const App& app) {
    // Draws nothing when there is no daemonController. Otherwise it shows the controller's last
    // eight lines in a collapsed section, in the disabled colour.
    if (!app.daemonController) return;
    gap(gaps().sm);
    quietSection(tr("wallet_recovery_details_label"), app.daemonController->getRecentLines(8),
                 ImGui::GetColorU32(ImGuiCol_TextDisabled));
}

}  // namespace

void App::renderWalletRecoveredDialog() {
    // The dialog moves between the states Choose, Working, Done and Failed in walletRecoveryState.
    // close() is the shared way out: it closes the dialog and always returns the state to Choose.
    if (!walletRecoveredDialogOpen) return;
    const auto restore = [this] { startRestore(*this); };
    const auto rebuild = [this] { startRebuild(*this); };
    const auto openFiles = [this] { openNodeFolder(*this); };
    const auto close = [this] {
        walletRecoveredDialogOpen = false;
        walletRecoveryState = wr::kDialogChoose;
    };

    const bool working = walletRecoveryState == wr::kDialogWorking;
    // While working the dialog cannot be dismissed.
    const ui::OverlayDialogSpec spec = ad::dialogSpec(tr("wallet_recovered_title"),
                                                      working ? nullptr : &walletRecoveredDialogOpen, 620.0f,
                                                      "walletrecovered");
    // The switch below can change walletRecoveryState, for example through close(). The check
    // after the dialog therefore uses the state this frame started in.
    const int stateBefore = walletRecoveryState;
    if (ui::BeginOverlayDialog(spec)) {
        const ui::ColorScheme& scheme = ui::GetColorScheme();
        const Gaps g = gaps();
        switch (walletRecoveryState) {
        case wr::kDialogChoose: {
            drawRecoverySafetyHeader();
            gap(g.sm);
            ImGui::TextWrapped("%s", tr("wallet_recovered_warn"));
            gap(g.md);
            const float avail = ImGui::GetContentRegionAvail().x;
            const OptionCard repairCard{"##rcRepair", kRepairIcon, tr("wallet_recovery_rebuild_card"),
                                        tr("wallet_recovery_rebuild_card_desc"), tr("wallet_recovery_repair_go"), true,
                                        "repair"};
            // With the rebuild helper available, the recommended repair card and the restore card
            // sit side by side. Without it, only a recommended restore card is shown.
            if (isWalletRebuildHelperAvailable()) {
                const OptionCard restoreCard{"##rcRestore", kRestoreIcon, tr("wallet_recovery_restore_card"),
                                             tr("wallet_recovery_restore_card_desc"), tr("wallet_recovery_restore_go"),
                                             false, "restore"};
                // Two cards and one md gap fill the row; for example, avail 600 and md 16 give 292
                // each.
                const float width = std::max(1.0f, (avail - g.md) * 0.5f);
                // Both cards get one height, so their buttons line up.
                const float height = optionCardHeight({repairCard, restoreCard}, width, g);
                if (drawRecoveryOptionCard(*this, repairCard, width, height, g)) rebuild();
                observe(*this, "rcRepair");
                ImGui::SameLine(0.0f, g.md);
                if (drawRecoveryOptionCard(*this, restoreCard, width, height, g)) restore();
                observe(*this, "rcRestore");
            } else {
                const OptionCard restoreOnly{"##rcRestoreOnly", kRestoreIcon, tr("wallet_recovery_restore_card"),
                                             tr("wallet_recovery_restore_card_desc"), tr("wallet_recovery_restore_go"),
                                             true, "restoreonly"};
                // The single card is capped at 320 dp and centred by shifting the cursor by half
                // the leftover space; with avail 600 and a width of 320, the shift is 140.
                const float width = std::min(ad::dp(320.0f), avail);
                const float height = optionCardHeight({restoreOnly}, width, g);
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - width) * 0.5f));
                if (drawRecoveryOptionCard(*this, restoreOnly, width, height, g)) restore();
                observe(*this, "rcRestoreOnly");
            }
            gap(g.md);
            if (textLink("openfolder", tr("wallet_recovered_open_folder"))) openFiles();
            observe(*this, "openfolder");
            linkSeparator(g.sm);
            // Closes and returns to Choose without starting anything, and walletRecovered is left
            // as it is.
            if (textLink("decidelater", tr("wallet_recovery_decide_later"))) close();
            if (ImGui::IsItemHovered()) wrappedTooltip(tr("wallet_recovery_decide_later_tip"));
            observe(*this, "decidelater");
            gap(g.sm);
            quietSection(tr("wallet_recovery_files_label"), {tr("wallet_recovery_files_detail")}, scheme.onSurfaceMedium);
            break;
        }
        case wr::kDialogWorking:
            // The message depends on walletRecoveryWasRebuild. busyText is driven by uiTime, so it
            // animates while the node works.
            ImGui::TextWrapped("%s", tr(walletRecoveryWasRebuild ? "wallet_rebuild_started" : "wallet_restore_started"));
            gap(g.md);
            ad::busyText(tr("wallet_recovery_working_label"), uiTime(), scheme.onSurface);
            break;
        case wr::kDialogDone: {
            drawRecoverySafetyHeader();
            gap(g.sm);
            ImGui::TextWrapped("%s",
                               tr(walletRecoveryWasRebuild ? "wallet_recovery_success_body" : "wallet_recovery_success_restore"));
            // The detail appears, in the warning colour, only for outcome 1 with a non-empty
            // detail. Other outcomes show only the success text.
            if (walletRecoveryOutcome == 1 && !walletRecoveryDetail.empty()) {
                gap(g.xs);
                wrappedIn(scheme.warning, walletRecoveryDetail);
            }
            gap(g.md);
            const char* done = tr("wallet_recovery_done");
            if (ui::DialogButton(done, ImVec2(buttonWidth(done, 96.0f), 0.0f))) {
                // walletRecovered is cleared only when wd::doneClearsRecoveredLink accepts the
                // outcome. The dialog closes either way.
                if (wd::doneClearsRecoveredLink(walletRecoveryOutcome)) walletRecovered = false;
                close();
            }
            observe(*this, "done");
            drawRecoveryTechnicalDetails(*this);
            break;
        }
        case wr::kDialogFailed: {
            {
                // The failure title is drawn in Subtitle1 with the readable error colour. The
                // FontScope ends before the body text.
                ui::FontScope font(ui::TypeStyle::Subtitle1);
                wrappedIn(ui::readableErrorColor(), tr("wallet_recovery_failure_title"));
            }
            gap(g.sm);
            ImGui::TextWrapped("%s", tr("wallet_recovery_failure_body"));
            if (!walletRecoveryDetail.empty()) {
                gap(g.xs);
                wrappedIn(ui::readableErrorColor(), walletRecoveryDetail);
            }
            gap(g.md);
            // Picks the path not yet tried, based on walletRecoveryWasRebuild and whether the
            // helper exists. With None, both the button and its sub-text are hidden.
            const wd::OtherOption other = wd::otherOption(walletRecoveryWasRebuild, isWalletRebuildHelperAvailable());
            if (other != wd::OtherOption::None) {
                const char* label = tr("wallet_recovery_try_other");
                if (ui::DialogButton(label, ImVec2(buttonWidth(label, 96.0f), 0.0f))) {
                    if (other == wd::OtherOption::Restore) {
                        restore();
                    } else {
                        rebuild();
                    }
                }
                observe(*this, "tryother");
                subText(tr(other == wd::OtherOption::Restore ? "wallet_recovered_restore_sub"
                                                             : "wallet_recovered_rebuild_sub"));
                gap(g.sm);
            }
            // The folder button is always offered on failure, so the user can reach the wallet
            // files directly.
            const char* files = tr("wallet_recovered_open_folder");
            if (ui::DialogButton(files, ImVec2(buttonWidth(files, 96.0f), 0.0f))) openFiles();
            observe(*this, "openfolder");
            subText(tr("wallet_recovered_open_folder_sub"));
            gap(g.sm);
            const char* closeLabel = tr("close");
            if (ui::DialogButton(closeLabel, ImVec2(buttonWidth(closeLabel, 96.0f), 0.0f))) close();
            observe(*this, "close");
            drawRecoveryTechnicalDetails(*this);
            break;
        }
        default: break;
        }
        ui::EndOverlayDialog();
    }
    // This also handles closing through the frame's own close control, which is absent while
    // working. The Done and Close buttons pass through here too, and they repeat the same
    // assignments with the same values.
    if (!walletRecoveredDialogOpen && stateBefore != wr::kDialogWorking) {
        // Dismissed from outside the card: as the dialog's own way out.
        if (stateBefore == wr::kDialogDone && wd::doneClearsRecoveredLink(walletRecoveryOutcome)) walletRecovered = false;
        // A Working state set by an action during this frame is kept. Any other state returns to
        // Choose, so the dialog reopens on the choice screen.
        if (walletRecoveryState != wr::kDialogWorking) walletRecoveryState = wr::kDialogChoose;
    }
}

void App::renderEmptyWalletWarning() {
    if (!emptyWalletWarningOpen) return;
    // Read once, so the title, headline, body and action button agree within a frame.
    const bool salvage = emptyWalletSalvage;
    const ui::OverlayDialogSpec spec =
        ad::dialogSpec(tr(salvage ? "empty_wallet_salvage_title" : "empty_wallet_warning_title"), &emptyWalletWarningOpen,
                       560.0f, "emptywalletwarn");
    // EndOverlayDialog is called only when BeginOverlayDialog returned true, which matches the
    // recovered dialog above.
    if (!ui::BeginOverlayDialog(spec)) return;
    const ui::ColorScheme& scheme = ui::GetColorScheme();
    const Gaps g = gaps();
    iconHeadline(kWarningIcon, scheme.warning,
                 tr(salvage ? "empty_wallet_salvage_headline" : "empty_wallet_warning_headline"), scheme.onSurface);
    gap(g.sm);
    ImGui::TextWrapped("%s", tr(salvage ? "empty_wallet_salvage_body" : "empty_wallet_warning_body"));
    // Lists each funded sibling wallet file with its total key count, only when there are any.
    if (!fundedSiblingWallets.empty()) {
        gap(g.sm);
        for (const wr::FundedSibling& sibling : fundedSiblingWallets) {
            ImGui::Bullet();
            ImGui::TextUnformatted(sibling.fileName.c_str());
            ImGui::SameLine(0.0f, 0.0f);
            // The transparent count is widened to unsigned long long before the addition, so the
            // sum is done in that type; for example, 3 transparent and 2 shielded keys show as "
            // 5" followed by the suffix. The two leading spaces stand in for the zero SameLine
            // gap.
            const std::string keys = "  " + std::to_string(static_cast<unsigned long long>(sibling.transparentKeys) +
                                                           sibling.shieldedKeys) +
                                     " " + tr("empty_wallet_keys_suffix");
            // The caption font lasts only until the end of this loop pass, so the next file name
            // is drawn in the body font again.
            ui::FontScope caption(ui::TypeStyle::Caption);
            ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceMedium);
            ImGui::TextUnformatted(keys.c_str());
            ImGui::PopStyleColor();
        }
    }
    gap(g.md);
    const char* action = tr(salvage ? "empty_wallet_restore" : "empty_wallet_open_manager");
    // The warning closes before the action starts. In salvage mode the action restores the backup.
    // Otherwise it opens the wallet manager, through walletsDialogOpener when that is set and
    // through WalletsDialog::show when it is not.
    if (primaryButton(action, ImVec2(buttonWidth(action, 120.0f), 0.0f))) {
        emptyWalletWarningOpen = false;
        if (salvage) {
            startRestore(*this);
        } else if (walletsDialogOpener) {
            walletsDialogOpener();
        } else {
            ui::WalletsDialog::show(this);
        }
    }
    observe(*this, "emptyaction");
    gap(g.md);
    if (textLink("openfolder", tr("wallet_recovered_open_folder"))) openNodeFolder(*this);
    observe(*this, "openfolder");
    linkSeparator(g.sm);
    if (textLink("dismiss", tr("empty_wallet_warning_dismiss"))) {
        if (settings) {
            // The active wallet's name is recorded in empty_wallet_warning_acked and the settings
            // are saved, with the save result ignored. Without settings, the warning still closes,
            // but nothing is stored.
            settings->empty_wallet_warning_acked.insert(wr::activeWalletName(true, settings->active_wallet_file));
            (void)settings->save();
        }
        emptyWalletWarningOpen = false;
    }
    // Checked right after textLink, whose last item is the link's invisible button, so the tooltip
    // belongs to the dismiss link.
    if (ImGui::IsItemHovered()) wrappedTooltip(tr("empty_wallet_warning_dismiss_tip"));
    observe(*this, "dismiss");
    ui::EndOverlayDialog();
}

}  // namespace quorvex
