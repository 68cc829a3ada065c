// The About dialog: name and edition, the build rows, the node rows while
// connected, credits, three links and Close.
#include "ui/pages/settings/about_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/widget_fonts.h"
#include "util/known_hosts.h"
#include "util/platform.h"

namespace quorvex::ui {

namespace {

using util::tr;

// Schema section under which the window width, the value-column and edition offsets, and both
// button styles are looked up in RenderAboutDialog.
constexpr const char* kSection = "dialogs.about";
constexpr const char* kProgramName = "Corvalune";
constexpr const char* kProgramVersion = "2.0.2";
constexpr const char* kChainName = "Quorvex";
// These RGBA colours are fixed constants rather than theme colours, so these texts keep the same
// tint under every skin.
constexpr ImVec4 kNameColour(0.30f, 0.69f, 0.31f, 1.0f);
constexpr ImVec4 kBuildTypeColour(1.0f, 0.6f, 0.0f, 1.0f);
constexpr ImVec4 kConnectedColour(0.3f, 0.8f, 0.3f, 1.0f);
constexpr ImVec4 kCreditsColour(0.7f, 0.7f, 0.7f, 1.0f);

// Credit lines are drawn exactly as written, not through tr, so they stay in this language
// whatever language is chosen.
constexpr const char* kCredits[] = {
    "The Velmora node developers, for the chain this wallet speaks to",
    "The Quorvex community, for testing, translations and ideas",
    "Omar Cornut and contributors, for Dear ImGui",
    "The ImPlot authors, for the charts",
    "The SDL developers, for windows, input and more",
};

// key is both the label's translation key and the id passed to observeSettingsItem; url is what a
// click on the button opens.
struct Link {
    const char* key;
    std::string_view url;
};

void separatorGap() {
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
}

// Draws the translated label, then the value from the window-relative x valueX, tinted only when a
// colour is given, and reports the label key, not the value, to observeSettingsItem.
void row(const char* key, float valueX, const char* value, const ImVec4* colour = nullptr) {
    ImGui::TextUnformatted(tr(key));
    ImGui::SameLine(valueX);
    if (colour)
        ImGui::TextColored(*colour, "%s", value);
    else
        ImGui::TextUnformatted(value);
    observeSettingsItem(key);
}

// Falls back to the typography's Button font when the schema cannot resolve the style's font.
ImFont* styleFont(const ButtonStyle& style) {
    ImFont* font = UISchema::instance().resolveFont(style.font);
    return font ? font : Typography::instance().getFont(TypeStyle::Button);
}

}  // namespace

const char* aboutProgramVersion() { return kProgramVersion; }

// Chosen at compile time: with NDEBUG defined the release key is returned, otherwise the debug
// key; callers translate it.
const char* aboutBuildTypeKey() {
#ifdef NDEBUG
    return "about_release";
#else
    return "about_debug";
#endif
}

// Returns at once when the flag pointer is null or already false; when BeginOverlayDialog returns
// false, nothing is drawn and EndOverlayDialog is not called.
void RenderAboutDialog(App* app, bool* open) {
    if (!open || !*open) return;
    UISchema& schema = UISchema::instance();
    const float s = Layout::currentEffectiveScale();
    const WindowStyle window = schema.window(kSection, "window");
    // Schema positions are in unscaled units and are multiplied by the effective scale, so a
    // position of 140 at scale 1.5 puts the values at x 210.
    const float valueColumn = schema.label(kSection, "version-label").position * s;
    const float editionOffset = schema.label(kSection, "edition-label").position * s;
    const ButtonStyle linkStyle = schema.button(kSection, "link-button");
    const ButtonStyle closeStyle = schema.button(kSection, "close-button");

    OverlayDialogSpec spec;
    spec.title = tr("about_title");
    spec.open = open;
    // A schema width of zero or less falls back to 500.
    spec.maxWidth = window.width > 0.0f ? window.width : 500.0f;
    spec.scrimAlpha = 0.94f;
    spec.provisionalHeight = 0.85f;
    if (!BeginOverlayDialog(spec)) return;
    // A Close click is only recorded inside the body font scope; *open is cleared after that scope
    // ends, just before EndOverlayDialog.
    bool close = false;
    {
    const FontScope body(Typography::instance().getFont(TypeStyle::Body2));

    {
        const FontScope name(Typography::instance().getFont(TypeStyle::H4));
        ImGui::TextColored(kNameColour, "%s", kProgramName);
    }
    // Places the edition text editionOffset from the window's right edge, for example at x 380 in
    // a 500-wide window with an offset of 120; the clamp at 0 keeps a narrow window from giving it
    // a negative x.
    ImGui::SameLine(std::max(ImGui::GetWindowWidth() - editionOffset, 0.0f));
    ImGui::TextDisabled("%s", tr("about_edition"));

    separatorGap();
    row("about_version", valueColumn, kProgramVersion);
    row("about_imgui", valueColumn, IMGUI_VERSION);
    // The two macros are joined at compile time, so this is when this file was compiled.
    row("about_build_date", valueColumn, __DATE__ " " __TIME__);
    row("about_build_type", valueColumn, tr(aboutBuildTypeKey()), &kBuildTypeColour);

    // The node rows need both an app and a connected wallet state; a null app skips them.
    if (app && app->walletState.connected) {
        separatorGap();
        row("about_daemon", valueColumn, tr("connected"), &kConnectedColour);
        row("about_chain", valueColumn, kChainName);
        row("about_block_height", valueColumn, std::to_string(app->walletState.blocks).c_str());
        // The formatted peer count goes into a 64-byte buffer, and snprintf truncates any longer
        // text.
        char peers[64];
        std::snprintf(peers, sizeof peers, tr("about_peers_count"), app->walletState.peers.size());
        row("about_connections", valueColumn, peers);
    }

    separatorGap();
    ImGui::TextColored(kCreditsColour, "%s", tr("about_credits"));
    observeSettingsItem("about_credits");
    ImGui::Spacing();
    for (const char* line : kCredits) ImGui::BulletText("%s", line);

    separatorGap();
    // The std::string is declared before the links array and outlives it, so the third link's
    // string_view stays valid through the loop below.
    const std::string explorerRoot = std::string(util::hosts::kExplorerRootUrl);
    const Link links[] = {
        {"about_website", util::hosts::kWebsiteUrl},
        {"about_github", util::hosts::kSourceRepoUrl},
        {"about_block_explorer", explorerRoot},
    };
    const float linkWidth = linkStyle.width * s;
    // Adds up the three button widths and the two gaps, then moves the cursor by half of the space
    // left over to centre the row, never by less than 0. For example, 480 available, width 120 and
    // spacing 8 give a group of 376 and an offset of 52.
    const float group = 3.0f * linkWidth + 2.0f * ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((ImGui::GetContentRegionAvail().x - group) * 0.5f, 0.0f));
    ImFont* linkFont = styleFont(linkStyle);
    for (std::size_t i = 0; i < std::size(links); ++i) {
        if (i > 0) ImGui::SameLine();
        const bool clicked = GlassButton(tr(links[i].key), ImVec2(linkWidth, 0.0f), linkFont);
        observeSettingsItem(links[i].key);
        // The view is copied into a std::string for openUrl.
        if (clicked) util::Platform::openUrl(std::string(links[i].url));
    }

    ImGui::Spacing();
    const float closeWidth = closeStyle.width * s;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::max((ImGui::GetContentRegionAvail().x - closeWidth) * 0.5f, 0.0f));
    close = GlassButton(tr("close"), ImVec2(closeWidth, 0.0f), styleFont(closeStyle));
    observeSettingsItem("about_close");
    }
    if (close) *open = false;
    EndOverlayDialog();
}

}  // namespace quorvex::ui
