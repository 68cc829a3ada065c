// The settings page's Backup & Data tab: a launcher for the import, backup,
// export and setup dialogs, with the migration hint while the wallet has no
// seed phrase.
#include <iterator>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/dialogs/export_all_keys_dialog.h"
#include "ui/pages/downloads/bootstrap_dialog.h"
#include "ui/pages/history/export_transactions_dialog.h"
#include "ui/pages/settings/settings_controls.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tab_rules.h"
#include "ui/pages/settings/settings_tabs.h"
#include "ui/pages/wallets/wallets_dialog.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/small_widgets.h"

namespace quorvex::ui {

namespace {

using util::tr;

// Each tile carries one Action, and run maps it to the dialog or App call behind that tile.
enum class Action {
    ImportKey,
    ImportViewKey,
    Wallets,
    Bootstrap,
    SeedBackup,
    Backup,
    Migrate,
    Wizard,
    ExportKey,
    ExportAll,
    ExportCsv,
};

// key and tooltip are translation keys passed through tr. id starts with "##" so the ImGui
// identifier never depends on translated text. icon is a UTF-8 glyph drawn in the icon font.
struct Tile {
    const char* key;
    const char* id;
    const char* icon;
    const char* tooltip;
    Action action;
};

// count comes from std::size of the tile array, so adding a tile to an array updates its column.
struct Column {
    const char* heading;
    const Tile* tiles;
    std::size_t count;
};

// The order within each array is the top-to-bottom draw order of that column's tiles.
constexpr Tile kImportTiles[] = {
    {"settings_import_key", "##imp_key", "\xEE\x9C\xBC", "tt_import_key", Action::ImportKey},            // U+E73C
    {"settings_import_viewkey", "##imp_vk", "\xEE\xA3\xB4", "tt_import_viewkey", Action::ImportViewKey},  // U+E8F4
    {"wallets_button", "##wallets", "\xEE\xA1\x90", "tt_wallets_button", Action::Wallets},                // U+E850
    {"download_bootstrap", "##bootstrap", "\xEE\x8B\x80", "tt_download_bootstrap", Action::Bootstrap},    // U+E2C0
};
constexpr Tile kBackupTiles[] = {
    {"seed_backup_button", "##seed", "\xEE\x83\x9A", "tt_seed_backup", Action::SeedBackup},  // U+E0DA
    {"settings_backup", "##backup", "\xEE\xA1\xA4", "tt_backup", Action::Backup},            // U+E864
    {"seed_migrate_button", "##migrate", "\xEE\xA3\x94", "tt_seed_migrate", Action::Migrate},  // U+E8D4
    {"setup_wizard", "##wizard", "\xEE\x99\xA3", "tt_wizard", Action::Wizard},                // U+E663
};
constexpr Tile kExportTiles[] = {
    {"settings_export_key", "##exp_key", "\xEE\xA6\xBA", "tt_export_key", Action::ExportKey},  // U+E9BA
    {"settings_export_all", "##exp_all", "\xEE\x85\x89", "tt_export_all", Action::ExportAll},  // U+E149
    {"settings_export_csv", "##exp_csv", "\xEE\xA1\xB3", "tt_export_csv", Action::ExportCsv},  // U+E873
};
// The array order is the left-to-right card order, and its size sets how many columns
// SettingsCardRow lays out.
constexpr Column kColumns[] = {
    {"backup_col_import", kImportTiles, std::size(kImportTiles)},
    {"backup_col_backup", kBackupTiles, std::size(kBackupTiles)},
    {"backup_col_export", kExportTiles, std::size(kExportTiles)},
};

void run(App* app, Action action) {
    switch (action) {
    case Action::ImportKey:
    case Action::ImportViewKey:
        // Both import tiles open the same dialog through App flags. importKeyKind is 0 for
        // ImportKey and 1 for ImportViewKey.
        app->importKeyKind = action == Action::ImportKey ? 0 : 1;
        app->importKeyDialogOpen = true;
        break;
    case Action::Wallets: WalletsDialog::show(app); break;
    // The dialog itself resumes a run that is still in progress.
    case Action::Bootstrap: BootstrapDialog::show(app); break;
    // The secrets ask for the PIN or passphrase first on an encrypted wallet.
    case Action::SeedBackup: app->openSeedBackupDialog(); break;
    case Action::Backup: app->openBackupDialog(); break;
    // The Migrate tile opens no dialog here; it calls resumePendingSweepCheck on the App.
    case Action::Migrate: app->resumePendingSweepCheck(); break;
    case Action::Wizard: app->restartWizard(); break;
    case Action::ExportKey: app->openExportKeyDialog(); break;
    // The dialog's show call is handed to openGuardedSecret as a callback with Secret::AllKeys
    // instead of being called directly.
    case Action::ExportAll: app->openGuardedSecret(debug_gate::Secret::AllKeys, [] { ExportAllKeysDialog::show(); }); break;
    case Action::ExportCsv: ExportTransactionsDialog::show(); break;
    }
}

// One rectangle is drawn per outline, grown outward by o.grow around the tile and tinted with
// primary at o.alpha. The outlines come from uiTime, so they change from frame to frame.
void drawMigrationHint(const App* app, ImVec2 min, ImVec2 max) {
    const float dp = Layout::currentEffectiveScale();
    const ImU32 primary = GetColorScheme().primary;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    for (const settings_tabs::HintOutline& o : settings_tabs::migrationHintOutlines(app->uiTime(), dp)) {
        drawList->AddRect(ImVec2(min.x - o.grow, min.y - o.grow), ImVec2(max.x + o.grow, max.y + o.grow),
                          withAlphaByte(primary, o.alpha), o.rounding, 0, o.thickness);
    }
    observeSettingsItem("migrate_hint");
    SetAnimationFlag();  // keeps the pulse moving while the window is idle
}

}  // namespace

// Tiles are placed at computed screen positions rather than by cursor flow, so each tile's y comes
// from the column's start point.
void renderSettingsBackupTab(App* app, SettingsPageState& /*state*/) {
    if (!app) return;
    const float dp = Layout::currentEffectiveScale();
    const float d = Layout::densityScale();
    const float tileGap = LayoutTokens::spacingSm * d;
    const float tileHeight = ImGui::GetFrameHeight() + 12.0f * dp;
    // The hint decision is made once per frame from walletSeedStatus, and only the Migrate tile
    // uses it.
    const bool hint = settings_tabs::showsMigrationHint(static_cast<int>(app->walletSeedStatus));

    SettingsCardRow cards(static_cast<int>(std::size(kColumns)), Layout::cardGap(), Layout::cardInnerPadding());
    for (std::size_t c = 0; c < std::size(kColumns); ++c) {
        const Column& column = kColumns[c];
        cards.beginColumn(static_cast<int>(c));
        settingsCardHeading(column.heading);
        ImGui::Dummy(ImVec2(0.0f, tileGap));
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        const ImVec2 start = ImGui::GetCursorScreenPos();
        for (std::size_t t = 0; t < column.count; ++t) {
            const Tile& tile = column.tiles[t];
            // Tile t sits at start.y + t * (tileHeight + tileGap). For example, with a height of
            // 40 and a gap of 8, the third tile (t = 2) is at start.y + 96.
            const float y = start.y + static_cast<float>(t) * (tileHeight + tileGap);
            const bool clicked =
                settingsTileButton(drawList, start.x, y, cards.innerWidth(), tileHeight, tile.id, tr(tile.key), tile.icon);
            observeSettingsItem(tile.id);
            // The tooltip and the hint rectangle both use the tile's invisible button as the last
            // item.
            if (ImGui::IsItemHovered()) Tooltip("%s", tr(tile.tooltip));
            // The hint is drawn after the tile so its outlines paint over the tile's fill and
            // border.
            if (tile.action == Action::Migrate && hint) drawMigrationHint(app, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            // The action runs only after the tile and its hint have been drawn for this frame.
            if (clicked) run(app, tile.action);
        }
        cards.endColumn();
    }
    // finish is called once, after every column has been ended.
    cards.finish();
}

}  // namespace quorvex::ui
