// The settings page's Wallet tab: the wallet and node switches with the
// node's auto-shield status, diagnostics and the wallet tools.
#include <cstring>
#include <iterator>
#include <string>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/dialogs/shield_dialog.h"
#include "ui/pages/dialogs/validate_address_dialog.h"
#include "ui/pages/receive/request_payment_dialog.h"
#include "ui/pages/settings/settings_controls.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tab_rules.h"
#include "ui/pages/settings/settings_tabs.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/small_widgets.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

using util::tr;

// Draws the settings page's Wallet tab as two cards. The left card holds six switches, each bound
// to a bool in SettingsPageState, followed by a status line derived from the node's auto-shield
// facts on App. The right card holds two diagnostics tiles and a grid of wallet tools. A toggled
// switch writes straight into the page state; only switches marked pageSave are saved at once.
// Tool tiles act through run, which navigates, opens a dialog, or sets a confirm flag on the
// state. Each switch, tile and status line is reported to observeSettingsItem right after it is
// drawn.
constexpr ImVec4 kAutoShieldGreen(0.4f, 0.78f, 0.4f, 1.0f);

// One row of the switch table: settingsLabelId joins key and id into the checkbox label, id is
// also the name given to observeSettingsItem, and tooltip is a translation key.
struct Switch {
    const char* key;
    const char* id;
    // A pointer-to-member, so a single loop can bind each checkbox to its own bool through
    // state.*field.
    bool SettingsPageState::*field;
    bool pageSave;  // false: held until the next page save
    const char* tooltip;
};

// The order here sets the layout. In two-column mode even indices go on the left and odd ones on
// the right, giving the pairs save_ztx/auto_shld, tor/keep_dmn and stop_ext/verbose. The first
// three entries wait for a page save; the last three save as soon as they change.
constexpr Switch kSwitches[] = {
    {"save_z_transactions", "save_ztx", &SettingsPageState::saveZtxs, false, "tt_save_ztx"},
    {"auto_shield", "auto_shld", &SettingsPageState::autoShield, false, "tt_auto_shield"},
    {"use_tor", "tor", &SettingsPageState::useTor, false, "tt_tor"},
    {"keep_daemon", "keep_dmn", &SettingsPageState::keepDaemonRunning, true, "tt_keep_daemon"},
    {"stop_external", "stop_ext", &SettingsPageState::stopExternalDaemon, true, "tt_stop_external"},
    {"verbose_logging", "verbose", &SettingsPageState::verboseLogging, true, "tt_verbose"},
};

// Tests the last submitted item, so call it immediately after the control its tooltip belongs to.
void tooltipOnHover(const char* key) {
    if (ImGui::IsItemHovered()) Tooltip("%s", tr(key));
}

// Measures the square (frame height), the inner gap and the visible text. The text is measured
// only up to '##', so the hidden id is not counted. When the label has no '##', strstr returns
// null and CalcTextSize measures the whole label.
float checkboxWidth(const char* label) {
    const char* hidden = std::strstr(label, "##");
    const float text = ImGui::CalcTextSize(label, hidden).x;
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + text;
}

// Six switches, two per line (left, right, left, ...); one per line when a
// label would not fit half the width.
void drawSwitches(App* app, SettingsPageState& state, float innerWidth) {
    // All labels are built and measured before any is drawn, so one label that is too wide puts
    // all six switches in a single column. Example: innerWidth 400 gives half 200; with 8 px item
    // spacing, every label must fit in 192 px.
    std::string labels[std::size(kSwitches)];
    const float half = innerWidth * 0.5f;
    bool twoColumns = true;
    for (std::size_t i = 0; i < std::size(kSwitches); ++i) {
        labels[i] = settingsLabelId(kSwitches[i].key, kSwitches[i].id);
        if (checkboxWidth(labels[i].c_str()) > half - ImGui::GetStyle().ItemSpacing.x) twoColumns = false;
    }
    for (std::size_t i = 0; i < std::size(kSwitches); ++i) {
        const Switch& sw = kSwitches[i];
        // SameLine(half) starts the odd item at the card's midpoint, which lines up the right
        // column.
        if (twoColumns && i % 2 == 1) ImGui::SameLine(half);
        // A reference into the page state, so the checkbox edits the state directly.
        bool& value = state.*sw.field;
        const bool changed = ImGui::Checkbox(labels[i].c_str(), &value);
        observeSettingsItem(sw.id);
        tooltipOnHover(sw.tooltip);
        if (!changed) continue;
        // Verbose logging also takes effect on the logger immediately, not only when the setting
        // is saved.
        if (sw.field == &SettingsPageState::verboseLogging) util::Logger::instance().verbose = value;
        // Switches without pageSave stay changed only in state until the page is saved.
        if (sw.pageSave) saveSettingsPageState(app->settings.get());
    }
}

// Copies the node facts from App into AutoShieldFacts and lets autoShieldView choose which line to
// show. For None, nothing is drawn, not even the spacing.
void drawAutoShieldLine(const App* app) {
    settings_tabs::AutoShieldFacts facts;
    facts.known = app->autoShieldStatusKnown;
    facts.on = app->nodeAutoShield;
    facts.address = app->nodeAutoShieldAddress;
    facts.disabledReason = app->nodeAutoShieldDisabledReason;
    facts.seedRecoverable = app->nodeSeedRecoverable;
    const settings_tabs::AutoShieldView view = settings_tabs::autoShieldView(facts);
    if (view.line == settings_tabs::AutoShieldLine::None) return;

    ImGui::Spacing();
    const ImU32 disabled = GetColorScheme().onSurfaceDisabled;
    // When the node shields by itself, a green line is drawn, then a dimmed address line if the
    // view supplies one. The return keeps the off-state text from being drawn as well.
    if (view.line == settings_tabs::AutoShieldLine::ByNode) {
        ImGui::PushStyleColor(ImGuiCol_Text, kAutoShieldGreen);
        ImGui::TextWrapped("%s", tr("autoshield_by_node"));
        ImGui::PopStyleColor();
        observeSettingsItem("autoshield_line");
        if (!view.addressLine.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, disabled);
            ImGui::TextWrapped("%s", view.addressLine.c_str());
            ImGui::PopStyleColor();
            observeSettingsItem("autoshield_address");
        }
        return;
    }
    // Every line other than ByNode and None is an off state. Only OffGeneric gets the generic
    // text; any other off line gets the backup-seed text.
    const char* key = view.line == settings_tabs::AutoShieldLine::OffGeneric ? "autoshield_off_generic"
                                                                              : "autoshield_off_backup_seed";
    ImGui::PushStyleColor(ImGuiCol_Text, disabled);
    ImGui::TextWrapped("%s", tr(key));
    ImGui::PopStyleColor();
    observeSettingsItem("autoshield_line");
    // The tooltip text comes ready-made from the view and is not a translation key, so it skips
    // tr.
    if (ImGui::IsItemHovered()) Tooltip("%s", view.tooltip.c_str());
}

enum class Tool { AddressBook, Validate, RequestPayment, ShieldMining, Merge, ClearHistory };

// One tool tile: id is both the ImGui id (its '##' prefix hides it) and the observe name, and tool
// selects the action in run.
struct Tile {
    const char* key;
    const char* id;
    const char* icon;
    const char* tooltip;
    Tool tool;
};

// Array order is the order the tiles appear in the grid; tileWidth is sized for two tiles per row.
constexpr Tile kTools[] = {
    {"settings_address_book", "##waddr", "\xEE\x82\xBA", "tt_address_book", Tool::AddressBook},            // U+E0BA
    {"settings_validate_address", "##wval", "\xEE\xA1\xAC", "tt_validate", Tool::Validate},                 // U+E86C
    {"settings_request_payment", "##wreq", "\xEE\xBD\xAB", "tt_request_payment", Tool::RequestPayment},     // U+EF6B
    {"settings_shield_mining", "##wshield", "\xEE\xA7\xA0", "tt_shield_mining", Tool::ShieldMining},        // U+E9E0
    {"settings_merge_to_address", "##wmerge", "\xEE\x82\xB3", "tt_merge", Tool::Merge},                     // U+E0B3
    {"settings_clear_ztx", "##wclear", "\xEE\x85\xAC", "tt_clear_ztx", Tool::ClearHistory},                 // U+E16C
};

// Only ClearHistory changes the page state. The other tools navigate or open a dialog straight
// away.
void run(App* app, SettingsPageState& state, Tool tool) {
    switch (tool) {
    case Tool::AddressBook: app->setCurrentPage(NavPage::Contacts); break;
    case Tool::Validate: ValidateAddressDialog::show(); break;
    case Tool::RequestPayment: RequestPaymentDialog::show(""); break;
    case Tool::ShieldMining: ShieldDialog::open(0); break;
    case Tool::Merge: ShieldDialog::openMerge(); break;
    // Drawn after the page body, whatever tab is active.
    case Tool::ClearHistory: state.confirmClearZtx = true; break;
    }
}

}  // namespace

// With a null app nothing is drawn. dp scales pixel sizes such as the tile padding, and d scales
// the token spacings.
void renderSettingsWalletTab(App* app, SettingsPageState& state) {
    if (!app) return;
    const float dp = Layout::currentEffectiveScale();
    const float d = Layout::densityScale();
    const float gap = Layout::cardGap();
    const float sectionGap = LayoutTokens::spacingMd * d;
    const float tileGap = LayoutTokens::spacingSm * d;
    // A tile is one frame height plus 12 scaled pixels tall.
    const float tileHeight = ImGui::GetFrameHeight() + 12.0f * dp;

    // Two cards side by side; each beginColumn needs its endColumn, and finish closes the row.
    SettingsCardRow cards(2, gap, Layout::cardInnerPadding());

    cards.beginColumn(0);
    settingsCardHeading("wallet_options_hdr");
    ImGui::Dummy(ImVec2(0.0f, tileGap));
    drawSwitches(app, state, cards.innerWidth());
    drawAutoShieldLine(app);
    cards.endColumn();

    cards.beginColumn(1);
    // Sized so that two tiles and one gap fill the card. Example: inner width 300 and gap 8 give
    // tiles (300 - 8) / 2 = 146 wide.
    const float tileWidth = (cards.innerWidth() - tileGap) * 0.5f;
    settingsCardHeading("wallet_diagnostics_hdr");
    ImGui::Dummy(ImVec2(0.0f, tileGap));
    {
        SettingsTileGrid grid(tileWidth, tileHeight, tileGap);
        if (grid.next("##wlog", tr("settings_open_log_folder"), "\xEE\x8B\x87")) {  // U+E2C7
            // Opens the app-data folder as a whole.
            util::Platform::openFolder(util::Platform::getAppDataPath());
        }
        observeSettingsItem("##wlog");
        tooltipOnHover("tt_open_log_folder");
        if (grid.next("##wdiag", tr("settings_copy_diagnostics"), "\xEE\x85\x8D")) {  // U+E14D
            // The report is built only on click, copied to the clipboard, then confirmed by a
            // 4-second notice.
            ImGui::SetClipboardText(app->buildDiagnosticsReport().c_str());
            NotificationManager::instance().info(tr("settings_diagnostics_copied"), 4.0f);
        }
        observeSettingsItem("##wdiag");
        tooltipOnHover("tt_copy_diagnostics");
        grid.finish();
    }

    ImGui::Dummy(ImVec2(0.0f, sectionGap));
    settingsCardHeading("tools_actions_hdr");
    ImGui::Dummy(ImVec2(0.0f, tileGap));
    {
        SettingsTileGrid grid(tileWidth, tileHeight, tileGap);
        // observeSettingsItem and tooltipOnHover run right after grid.next so they refer to that
        // tile; the action runs after the tile is drawn.
        for (const Tile& tile : kTools) {
            const bool clicked = grid.next(tile.id, tr(tile.key), tile.icon);
            observeSettingsItem(tile.id);
            tooltipOnHover(tile.tooltip);
            if (clicked) run(app, state, tile.tool);
        }
        grid.finish();
    }
    cards.endColumn();
    cards.finish();
}

}  // namespace quorvex::ui
