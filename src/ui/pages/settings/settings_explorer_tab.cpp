// The settings page's Explorer tab: the block-explorer links and two network
// switches, all held until the next page save.
#include <algorithm>
#include <string>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/settings/settings_controls.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tabs.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/small_widgets.h"
#include "util/known_hosts.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace {

using util::tr;

// Unlike the node tab's helper, no AllowWhenDisabled flag: tooltips show only over enabled items.
void tooltipOnHover(const char* key) {
    if (ImGui::IsItemHovered()) Tooltip("%s", tr(key));
}

// buffer points into the page state's edit copy, so typing edits that copy directly.
struct UrlRow {
    const char* label;
    const char* id;
    char* buffer;
    const char* tooltip;
};

}  // namespace

// The App is not used; everything this tab edits lives in the page state, except the explorer
// button's fixed URL.
void renderSettingsExplorerTab(App* /*app*/, SettingsPageState& state) {
    const float spacing = LayoutTokens::spacingSm * Layout::densityScale();
    const float padding = Layout::cardInnerPadding();
    const UrlRow rows[] = {
        {"transaction_url", "##TxExplorer", state.txExplorerUrl, "tt_tx_url"},
        {"address_url", "##AddrExplorer", state.addressExplorerUrl, "tt_addr_url"},
    };

    {
        SettingsCardRow card(1, 0.0f, padding);
        card.beginColumn(0);
        settingsCardHeading("explorer_urls_hdr");
        ImGui::Dummy(ImVec2(0.0f, spacing));
        float labelWidth = 0.0f;
        // The widest translated label plus a medium gap, so both fields start at the same x
        // whatever the language.
        for (const UrlRow& row : rows) labelWidth = std::max(labelWidth, ImGui::CalcTextSize(tr(row.label)).x);
        labelWidth += LayoutTokens::spacingMd * Layout::densityScale();
        for (const UrlRow& row : rows) {
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(tr(row.label));
            ImGui::SameLine(labelWidth);  // measured from the card's inner edge
            // The field fills the card's remaining width but never drops below 40 px, even on a
            // narrow card.
            ImGui::SetNextItemWidth(std::max(card.innerWidth() - labelWidth, 40.0f));
            // 256 bytes held in the edit copy; saved with the next page save.
            ImGui::InputText(row.id, row.buffer, 256);
            observeSettingsItem(row.id);
            tooltipOnHover(row.tooltip);
        }
        card.endColumn();
        card.finish();
    }

    ImGui::Dummy(ImVec2(0.0f, Layout::cardGap()));

    SettingsCardRow card(1, 0.0f, padding);
    card.beginColumn(0);
    settingsCardHeading("wallet_options_hdr");
    ImGui::Dummy(ImVec2(0.0f, spacing));
    // Screen-space left and right edges of the card's content, used below to decide whether the
    // button still fits on the checkbox line.
    const float left = ImGui::GetCursorScreenPos().x;
    const float right = left + card.innerWidth();
    ImGui::Checkbox(settingsLabelId("custom_fees", "custom_fees").c_str(), &state.allowCustomFees);
    observeSettingsItem("custom_fees");
    tooltipOnHover("tt_custom_fees");
    ImGui::SameLine();
    ImGui::Checkbox(settingsLabelId("fetch_prices", "fetch_prices").c_str(), &state.fetchPrices);
    observeSettingsItem("fetch_prices");
    tooltipOnHover("tt_fetch_prices");

    ImFont* font = UISchema::instance().resolveFont("button");
    const std::string label = settingsLabelId("block_explorer", "block_explorer");
    const ImGuiStyle& style = ImGui::GetStyle();
    // The button's width is estimated from its text in the schema's button font, or the current
    // font when the schema has none, plus frame padding on both sides; it only decides the line
    // break.
    const float buttonWidth =
        (font ? font->CalcTextSizeA(font->LegacySize, FLT_MAX, 0.0f, tr("block_explorer")).x
              : ImGui::CalcTextSize(tr("block_explorer")).x) +
        style.FramePadding.x * 2.0f;
    ImGui::SameLine();
    // Under the checkboxes when the row has no room left.
    if (ImGui::GetCursorScreenPos().x + buttonWidth > right) ImGui::NewLine();
    const bool open = GlassButton(label.c_str(), ImVec2(0.0f, 0.0f), font);
    observeSettingsItem("block_explorer");
    tooltipOnHover("tt_block_explorer");
    // Opens the fixed explorer root, not either of the URLs edited above.
    if (open) util::Platform::openUrl(std::string(util::hosts::kExplorerRootUrl));
    card.endColumn();
    card.finish();
}

}  // namespace quorvex::ui
