// The Node & Security tab's debug section: collapsed until the user proves
// ownership of the wallet with the PIN or passphrase (once per run), then the
// screenshot-sweep tools and the node's debug-log categories.
#include <algorithm>
#include <cstring>
#include <string>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/settings/settings_node_rules.h"
#include "ui/pages/settings/settings_node_tab.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace {

using util::tr;
namespace rules = settings_node;

// Colour of the restart-needed notice's icon and text, shown once categories change.
constexpr ImU32 kGold = IM_COL32(255, 218, 0, 255);

void tooltipOnHover(const char* key) {
    // AllowWhenDisabled lets the tooltip show over items drawn inside a disabled block too.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) Tooltip("%s", tr(key));
}

void drawGate(App* app, SettingsNodeTabState& tab) {
    // Texts handed to the App's credential gate; the idSuffix keeps this gate's ImGui ids apart
    // from other gates the App draws.
    App::CredentialGateTexts texts;
    texts.title = tr("debug_gate_title");
    texts.warning = tr("debug_gate_warning");
    texts.confirm = tr("debug_gate_confirm");
    texts.idSuffix = "debuggate";
    // On a successful proof both flags are set: the section opens now, and verifiedThisRun lets
    // later header clicks expand without the gate for the rest of the run.
    if (app->drawCredentialGate(tab.gate, texts, observeSettingsItem)) {
        tab.debugExpanded = true;
        tab.verifiedThisRun = true;
    }
}

void drawSection(App* app, SettingsPageState& st, SettingsNodeTabState& tab) {
    const float pad = Layout::cardInnerPadding();
    const GlassCardScope card(pad, pad, GlassPanelSpec{});
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::TextWrapped("%s", tr("screenshot_sweep_desc"));

    ImFont* buttonFont = Typography::instance().getFont(TypeStyle::Button);
    struct SweepButton {
        const char* key;
        const char* id;
        const char* tooltip;
    };
    // The switch below dispatches by index: 0 starts the tabs sweep, 1 the full UI sweep, 2 opens
    // the screenshots folder and any later index seeds the demo chat, so reordering or inserting
    // rows changes what each button does.
    static constexpr SweepButton kButtons[] = {
        {"screenshot_sweep", "dbg_sweep", "tt_screenshot_sweep"},
        {"screenshot_sweep_full", "dbg_sweep_full", "tt_screenshot_sweep_full"},
        {"screenshot_open_dir", "dbg_open_dir", "tt_screenshot_open_dir"},
        {"grpa_seed_demo_chat", "dbg_demo_chat", "tt_seed_demo_chat"},
    };
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        // Every button after the first goes on the same line as the previous one.
        if (i > 0) ImGui::SameLine();
        // The "##" suffix keeps the ImGui id fixed while the visible text follows the current
        // language.
        const std::string label = std::string(tr(kButtons[i].key)) + "##" + kButtons[i].id;
        const bool clicked = GlassButton(label.c_str(), ImVec2(0.0f, 0.0f), buttonFont);
        observeSettingsItem(kButtons[i].id);
        tooltipOnHover(kButtons[i].tooltip);
        if (!clicked) continue;
        switch (i) {
        case 0: app->startTabsSweep(); break;
        case 1: app->startFullUiSweep(); break;
        case 2: util::Platform::openFolder(App::sweepScreenshotsDir()); break;
        default: app->seedDemoChat(); break;
        }
    }
    ImGui::SameLine();
    const std::string themeOnly = std::string(tr("sweep_current_theme_only")) + "##dbg_theme_only";
    // The checkbox writes straight into the App's flag each frame; nothing here saves it.
    ImGui::Checkbox(themeOnly.c_str(), &app->sweepCurrentThemeOnly);
    observeSettingsItem("dbg_theme_only");
    tooltipOnHover("tt_sweep_current_theme_only");

    ImGui::Separator();
    ImGui::TextColored(ImVec4(1.0f, 1.0f, 1.0f, 0.5f), "%s", tr("settings_debug_select"));
    ImGui::TextColored(ImVec4(1.0f, 1.0f, 1.0f, 0.35f), "%s", tr("settings_debug_restart_note"));

    // As many columns as the widest name allows, so the grid takes few rows
    // and the section stays within a 1280x800 window.
    float widest = 0.0f;
    for (const rules::DebugCategory& c : rules::kDebugCategories) widest = std::max(widest, ImGui::CalcTextSize(c.name).x);
    // A cell is the checkbox square (frame height), the gap to its label, the widest category name
    // and spacing on both sides. Example: frame 20, inner 4, widest 100, spacing 8 gives 140.
    const float cell = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + widest +
                       2.0f * ImGui::GetStyle().ItemSpacing.x;
    // Floor of width over cell, held to 1..8 columns; max(cell, 1) keeps the division finite.
    // Example: width 700 and cell 140 give 5 columns, each 140 wide.
    const std::size_t columns = std::clamp<std::size_t>(static_cast<std::size_t>(width / std::max(cell, 1.0f)), 1, 8);
    const float column = width / static_cast<float>(columns);
    const float left = ImGui::GetCursorPosX();
    for (std::size_t i = 0; i < rules::kDebugCategories.size(); ++i) {
        const rules::DebugCategory& c = rules::kDebugCategories[i];
        // The first item of each row takes a new line by default; the others jump to their column
        // by absolute x. Example with 5 columns: i=7 sits in column 2 at left + 2 * column.
        if (i % columns != 0) ImGui::SameLine(left + column * static_cast<float>(i % columns));
        // The box reflects set membership every frame; the local copy the checkbox flips is
        // discarded and the set is toggled instead.
        bool checked = st.debugCategories.count(c.name) > 0;
        const std::string label = std::string(c.name) + "##dbgcat";
        ImGui::PushID(c.name);
        if (ImGui::Checkbox(label.c_str(), &checked)) {
            // The change is saved at once rather than with the page save, and the notice below
            // stays until a node restart is confirmed.
            rules::toggleDebugCategory(st.debugCategories, c.name);
            tab.categoriesChanged = true;
            saveSettingsPageState(app->settings.get());
        }
        ImGui::PopID();
        observeSettingsItem(c.name);
        tooltipOnHover(c.descriptionKey);
    }

    // categoriesChanged is cleared only by confirming the restart dialog, so the notice persists
    // across frames and page visits until then.
    if (!tab.categoriesChanged) return;
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingSm * Layout::densityScale()));
    ImGui::PushStyleColor(ImGuiCol_Text, kGold);
    {
        FontScope icon(IconFont(IconSize::Small));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("\xEE\xA2\x8E");  // U+E88E
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("settings_debug_changed"));
    ImGui::PopStyleColor();
    observeSettingsItem("debug_changed");
    ImGui::SameLine();
    const std::string restart = std::string(tr("settings_restart_daemon")) + "##dbg_restart";
    // Only raises the flag; the restart dialog itself is drawn by renderNodeConfirmations after
    // the page body.
    if (GlassButton(restart.c_str(), ImVec2(0.0f, 0.0f), buttonFont)) st.confirmRestartNode = true;
    observeSettingsItem("dbg_restart");
    tooltipOnHover("tt_restart_daemon");
}

}  // namespace

void renderSettingsDebugSection(App* app, SettingsPageState& st) {
    // Without an App nothing is drawn, not even the header.
    if (!app) return;
    SettingsNodeTabState& tab = settingsNodeTabState();
    ImGui::Dummy(ImVec2(0.0f, Layout::cardGap()));
    const char* tooltip = tab.debugExpanded ? "tt_debug_collapse" : "tt_debug_expand";
    if (settingsSectionToggle("##DebugToggle", "debug_logging", tab.debugExpanded, tooltip,
                              ImGui::GetContentRegionAvail().x)) {
        // OpenGate leaves the section collapsed; it expands only when drawGate reports a
        // successful proof.
        switch (rules::debugHeaderClick(tab.debugExpanded, tab.verifiedThisRun)) {
        case rules::HeaderClick::Collapse: tab.debugExpanded = false; break;
        case rules::HeaderClick::Expand: tab.debugExpanded = true; break;
        case rules::HeaderClick::OpenGate: setSettingsDebugUnlocked(true); break;
        }
    }
    // The gate is drawn before the section, so a proof confirmed this frame shows the section in
    // the same frame.
    if (tab.gate.open) drawGate(app, tab);
    if (tab.debugExpanded) drawSection(app, st, tab);
}

}  // namespace quorvex::ui
