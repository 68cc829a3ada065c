// The settings page's About tab: the program's header and credits, links
// out, and the page's Save Settings and Reload pills.
#include <algorithm>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/settings/about_dialog.h"
#include "ui/pages/settings/settings_page_state.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/pages/settings/settings_tabs.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/known_hosts.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace {

using util::tr;

// Shown untranslated as the header title.
constexpr const char* kProgramName = "Corvalune";

// Drawn untranslated, each line behind a dot drawn by hand.
constexpr const char* kCredits[] = {
    "The Velmora node developers, for the node family this wallet runs on",
    "The Quorvex developers, who make and look after Corvalune",
    "The Quorvex community, for testing, translations and ideas",
    "Omar Cornut and contributors, for Dear ImGui",
    "The SDL developers, for the window library",
    "The memo chat protocol, and the shielded-transaction and crypto libraries beneath it",
};

// Each pill carries one of these actions, and run carries it out.
enum class Action { Website, Source, Issues, Faq, Save, Reload };

// id is the button's ImGui id and the name passed to observeSettingsItem; key and tooltip are
// translation keys.
struct Pill {
    const char* id;
    const char* key;
    const char* icon;
    int variant;
    const char* tooltip;  // null: none
    Action action;
};

// The icon strings are glyphs of the icon font, passed to PillButton.
constexpr Pill kLinks[] = {
    {"##aboutweb", "website", "\xEE\xA0\x8B", PillNeutral, "tt_website", Action::Website},    // U+E80B
    {"##aboutsrc", "about_source", "\xEE\xA1\xAF", PillNeutral, nullptr, Action::Source},    // U+E86F
    {"##aboutbug", "report_bug", "\xEE\xA1\xA8", PillNeutral, "tt_report_bug", Action::Issues},  // U+E868
    {"##aboutfaq", "faq", "\xEE\xAE\x8B", PillNeutral, "faq_open_tooltip", Action::Faq},     // U+EB8B
};
// These form their own row under the links; Reload uses the subtle pill variant.
constexpr Pill kSettingsPills[] = {
    {"##aboutsave", "save_settings", "\xEE\x85\xA1", PillNeutral, "tt_save_settings", Action::Save},      // U+E161
    {"##aboutreset", "reset_to_defaults", "\xEE\xA2\xB3", PillSubtle, "tt_reset_settings", Action::Reload},  // U+E8B3
};

// Carries out a pill's action. Faq only sets the app's help-dialog flag, and the dialog itself is
// drawn elsewhere. Save writes the page state through the settings object and shows a success
// notice.
void run(App* app, Action action) {
    switch (action) {
    case Action::Website: util::Platform::openUrl(std::string(util::hosts::kWebsiteUrl)); break;
    case Action::Source: util::Platform::openUrl(std::string(util::hosts::kSourceRepoUrl)); break;
    case Action::Issues: util::Platform::openUrl(std::string(util::hosts::kIssueTrackerUrl)); break;
    case Action::Faq: app->helpDialogOpen = true; break;
    case Action::Save:
        saveSettingsPageState(app->settings.get());
        NotificationManager::instance().success(tr("settings_saved"));
        break;
    case Action::Reload:
        // Back to what was last saved, not to the defaults.
        if (!app->settings) break;
        // Reached only when a settings object exists, so without one the pill does nothing and
        // shows no notice.
        loadSettingsPageState(app->settings.get());
        NotificationManager::instance().info(tr("settings_reloaded"));
        break;
    }
}

// Pills left to right, gap apart, starting a new line when one would cross right.
template <std::size_t N>
void pillRow(App* app, const Pill (&pills)[N], float right, float gap) {
    // x tracks the screen-space right edge of the last pill, so wrapping can be decided before
    // each pill is drawn.
    const float left = ImGui::GetCursorScreenPos().x;
    float x = left;
    for (std::size_t i = 0; i < N; ++i) {
        const Pill& p = pills[i];
        const char* label = tr(p.key);
        const float width = pillButtonWidth(label, p.icon);
        if (i > 0) {
            // The pill stays on the line only if the gap and its full width fit before right. For
            // example, with left 100, right 400, x 320, gap 8 and width 90, 418 is past 400, so
            // the pill starts a new line and x goes back to left.
            if (x + gap + width <= right) {
                ImGui::SameLine(0.0f, gap);
                x += gap;
            } else {
                x = left;
            }
        }
        // The width was measured before drawing to decide the wrap; afterwards it is added to x
        // whether or not the pill wrapped.
        const bool clicked = PillButton(p.id, label, p.icon, p.variant);
        observeSettingsItem(p.id);
        if (p.tooltip && ImGui::IsItemHovered()) Tooltip("%s", tr(p.tooltip));
        x += width;
        // The action runs after the item is reported and its tooltip drawn.
        if (clicked) run(app, p.action);
    }
}

// Dereferences app, so it must not be null; renderSettingsAboutTab returns early without one.
void header(const App* app) {
    const float dp = Layout::currentEffectiveScale();
    ImFont* font = Typography::instance().getFont(TypeStyle::H5);
    const float textHeight = font ? FontDrawSize(font) : ImGui::GetFontSize();
    // A logo is drawn only with a valid texture and a positive height, which also keeps the aspect
    // ratio below from dividing by zero.
    if (app->headerLogoTexture != ImTextureID_Invalid && app->headerLogoHeight > 0) {
        const float height = 36.0f * dp;
        // The logo is 36 scaled pixels tall and keeps the texture's aspect ratio: a 200 by 100
        // texture at scale 1 is drawn at 72 by 36.
        const float width = height * static_cast<float>(app->headerLogoWidth) / static_cast<float>(app->headerLogoHeight);
        ImGui::Image(ImTextureRef(app->headerLogoTexture), ImVec2(width, height));
        ImGui::SameLine();
        // Lowers the name to centre it against the logo; the offset is clamped at 0 when the text
        // is taller than the logo.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (height - textHeight) * 0.5f));
    }
    {
        const FontScope scope(font);
        ImGui::TextUnformatted(kProgramName);
        observeSettingsItem("about_tab_name");
    }
    // The version, as the About dialog gives it, on the name's baseline.
    const float nameBottom = ImGui::GetItemRectMax().y;
    ImGui::SameLine();
    // Moves to one line of the current font above the name's bottom, so the smaller version text
    // sits at the bottom of the larger name.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, nameBottom - ImGui::GetTextLineHeight()));
    ImGui::TextDisabled("%s %s", tr("about_version"), aboutProgramVersion());
    observeSettingsItem("about_tab_version");
}

}  // namespace

void renderSettingsAboutTab(App* app, SettingsPageState& /*state*/) {
    // Draws nothing without an app; the page state is not used by this tab.
    if (!app) return;
    const float dp = Layout::currentEffectiveScale();
    const float d = Layout::densityScale();
    const float gap = LayoutTokens::spacingMd * d;
    const ColorScheme& cs = GetColorScheme();

    SettingsCardRow card(1, 0.0f, Layout::cardInnerPadding());
    card.beginColumn(0);
    const float left = ImGui::GetCursorScreenPos().x;
    // Screen-space edges of the card's content, shared by the divider, the credit wrapping and the
    // pill wrapping.
    const float right = left + card.innerWidth();
    header(app);

    ImGui::Dummy(ImVec2(0.0f, gap));
    const float lineY = ImGui::GetCursorScreenPos().y;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(left, lineY), ImVec2(right, lineY), cs.divider, 1.0f);
    ImGui::Dummy(ImVec2(0.0f, gap));

    settingsCardHeading("about_credits");
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingSm * d));
    const float radius = 2.5f * dp;
    // Credit text starts after the dot's diameter plus 8 scaled pixels; at scale 2 that is 10 + 16
    // = 26.
    const float indent = radius * 2.0f + 8.0f * dp;
    for (const char* line : kCredits) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // The dot is centred on the first text line, so a wrapped credit keeps it at its top.
        ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(at.x + radius, at.y + ImGui::GetTextLineHeight() * 0.5f),
                                                    radius, withAlphaByte(cs.primary, 210));
        ImGui::SetCursorScreenPos(ImVec2(at.x + indent, at.y));
        // Credits wrap at the card's right edge.
        ImGui::PushTextWrapPos(right);
        ImGui::TextUnformatted(line);
        ImGui::PopTextWrapPos();
    }

    ImGui::Dummy(ImVec2(0.0f, gap));
    pillRow(app, kLinks, right, 8.0f * dp);
    ImGui::Dummy(ImVec2(0.0f, gap));
    pillRow(app, kSettingsPills, right, 8.0f * dp);
    // Closes the column, then the card.
    card.endColumn();
    card.finish();
}

}  // namespace quorvex::ui
