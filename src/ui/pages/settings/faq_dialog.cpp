// The help dialog: introduction, group switch, search, the scrolling topic
// list with its accordion rows, and Close.
#include "ui/pages/settings/faq_dialog.h"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "i18n/i18n.h"
#include "ui/pages/settings/settings_tab_layout.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/widget_fonts.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

using util::tr;

// Icon-font glyphs at the right end of an accordion row: the first while its answer is open, the
// second while it is closed.
constexpr const char* kChevronUp = "\xEE\x97\x8E";    // U+E5CE
constexpr const char* kChevronDown = "\xEE\x97\x8F";  // U+E5CF

struct Topic {
    const char* prefix;  // "faq_d_node" -> faq_d_node_title, faq_d_node_1_q ...
    // This is how many numbered question and answer pairs section() makes, counting from 1.
    int questions;
};

// Sections are shown in the order of this array.
constexpr Topic kNodeTopics[] = {
    {"faq_d_node", 3}, {"faq_d_sync", 4}, {"faq_d_mgmt", 3}, {"faq_d_upd", 3},
    {"faq_d_mine", 4}, {"faq_d_net", 2},  {"faq_d_perf", 2}, {"faq_d_trbl", 4},
};
constexpr Topic kWalletTopics[] = {
    {"faq_w_gs", 4},  {"faq_w_addr", 4}, {"faq_w_send", 4}, {"faq_w_bal", 3},
    {"faq_w_sec", 3}, {"faq_w_seed", 4}, {"faq_w_chat", 4}, {"faq_w_set", 4},
};

// Expands a topic into translation keys. For example, {"faq_d_net", 2} gives the title
// faq_d_net_title and the entries faq_d_net_1_q / faq_d_net_1_a and faq_d_net_2_q / faq_d_net_2_a.
FaqSection section(const Topic& topic) {
    const std::string prefix = topic.prefix;
    FaqSection s{prefix + "_title", {}};
    for (int i = 1; i <= topic.questions; ++i) {
        const std::string stem = prefix + "_" + std::to_string(i) + "_";
        s.entries.push_back({stem + "q", stem + "a"});
    }
    return s;
}

// The array is taken by reference so N is known, and every topic is expanded in array order.
template <std::size_t N>
std::vector<FaqSection> build(const Topic (&topics)[N]) {
    std::vector<FaqSection> list;
    for (const Topic& t : topics) list.push_back(section(t));
    return list;
}

// The light variant edits the full list by position: index 0 is faq_w_gs, 4 is faq_w_sec and 5 is
// faq_w_seed. Reordering kWalletTopics therefore changes which sections these lines touch.
std::vector<FaqSection> buildWallet(bool fullNode) {
    std::vector<FaqSection> list = build(kWalletTopics);
    if (fullNode) return list;
    // Replaces both keys of the first getting-started entry with light-wallet keys.
    list[0].entries[0] = {"faq_l_gs_1_q", "faq_l_gs_1_a"};
    list[4].entries[0].answer = "faq_l_sec_1_a";  // the light wallet keeps its passphrase elsewhere
    std::vector<FaqEntry>& seed = list[5].entries;
    // Drops the second seed entry, which leaves three of its four.
    seed.erase(seed.begin() + 1);  // no seed added to an existing light wallet
    // The extra light-wallet section is added last, after the eight wallet topics.
    FaqSection lite = section({"faq_l_lite", 3});
    list.push_back(std::move(lite));
    return list;
}

// Tokens are multiplied only by the density scale, not by the effective scale.
float gap(float token) { return token * Layout::densityScale(); }

void vgap(float token) { ImGui::Dummy(ImVec2(0.0f, gap(token))); }

// A full-width button of the group switch or Close, with the state layer.
bool switchButton(const char* label, float width, bool current) {
    // The current button gets the scheme's primary fill and onPrimary text. Exactly two colours
    // are pushed, which matches the pop of 2 below.
    const ColorScheme& cs = GetColorScheme();
    if (current) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImGui::ColorConvertU32ToFloat4(cs.primary));
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(cs.onPrimary));
    }
    const FontScope font(TypeStyle::Button);
    const bool clicked = ImGui::Button(label, ImVec2(width, 0.0f));
    // The surface is drawn after the button is submitted, using its rectangle and its active and
    // hovered state.
    DrawButtonSurface(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                      ImGui::GetStyle().FrameRounding, ImGui::IsItemActive(), ImGui::IsItemHovered());
    if (current) ImGui::PopStyleColor(2);
    return clicked;
}

void answerBlock(const FaqEntry& entry) {
    // The answer is indented by the medium gap and unindented by the same amount, so the caller's
    // indent is left unchanged.
    const float md = gap(LayoutTokens::spacingMd);
    ImGui::Indent(md);
    {
        const FontScope font(TypeStyle::Body2);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(GetColorScheme().onSurfaceMedium));
        ImGui::TextWrapped("%s", tr(entry.answer.c_str()));
        ImGui::PopStyleColor();
    }
    // The faq_answer: prefix gives each answer an id of its own, distinct from its row's faq_row:
    // id.
    observeSettingsItem(("faq_answer:" + entry.question).c_str());
    ImGui::Unindent(md);
    vgap(LayoutTokens::spacingSm);
}

void accordionRow(const FaqEntry& entry, std::map<std::string, bool>& expanded) {
    // operator[] inserts false for a question not yet seen, so every row starts closed; its state
    // then lasts as long as the dialog state does.
    bool& open = expanded[entry.question];
    const ColorScheme& cs = GetColorScheme();
    ImFont* font = Typography::instance().getFont(TypeStyle::Subtitle2);
    const FontScope scope(font);
    // Transparent fill with faint white hover and press tints; the three colours are popped right
    // after the button.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(1, 1, 1, 0.05f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(1, 1, 1, 0.08f));
    // The ## id gives the button no visible label and keys it by the question key; the question
    // text is drawn over it afterwards.
    const std::string id = "##faq_" + entry.question;
    const float height = ImGui::GetFrameHeight();
    if (ImGui::Button(id.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, height))) open = !open;
    ImGui::PopStyleColor(3);
    observeSettingsItem(("faq_row:" + entry.question).c_str());

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float size = ImGui::GetFontSize();
    // The question is centred vertically in the frame height: with a height of 30 and a font size
    // of 16, it starts 7 pixels below the top.
    dl->AddText(ImGui::GetFont(), size, ImVec2(min.x, min.y + (height - size) * 0.5f), cs.onSurface,
                tr(entry.question.c_str()));
    ImFont* icons = IconFont(IconSize::Small);
    // Falls back to the body font; the glyph size comes from whichever font is found, or from the
    // current font size when neither is.
    if (!icons) icons = Typography::instance().getFont(TypeStyle::Body2);
    const char* chevron = open ? kChevronUp : kChevronDown;
    const float iconSize = icons ? FontDrawSize(icons) : size;
    const ImVec2 glyph = CalcTextSizeIn(icons, chevron);
    // The chevron's right edge meets the row's right edge.
    dl->AddText(icons, iconSize, ImVec2(max.x - glyph.x, min.y + (height - glyph.y) * 0.5f), cs.onSurface, chevron);

    if (open) answerBlock(entry);
}

// The sections and their rows; false when nothing was shown.
bool drawSections(const std::vector<FaqSection>& all, FaqDialogState& st) {
    // A non-empty search replaces the accordion with every matching question and its answer always
    // shown, so expanded states are ignored while searching.
    const bool searching = st.search[0] != '\0';
    // A fresh copy is made every frame; with an empty search it is a copy of every section.
    const std::vector<FaqSection> shown = faqMatches(all, st.search);
    const ColorScheme& cs = GetColorScheme();
    const float s = Layout::currentEffectiveScale();
    bool first = true;
    for (const FaqSection& section : shown) {
        // The large gap goes only between sections, never before the first one.
        if (!first) vgap(LayoutTokens::spacingLg);
        first = false;
        Typography::instance().textColored(TypeStyle::Overline, cs.primary, tr(section.title.c_str()));
        observeSettingsItem(("faq_section:" + section.title).c_str());
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Divider under the title, one scale unit below the cursor and one scale unit thick,
        // spanning the width that remains.
        ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, at.y + s),
                                            ImVec2(at.x + ImGui::GetContentRegionAvail().x, at.y + s), cs.divider, s);
        vgap(LayoutTokens::spacingSm);
        for (const FaqEntry& entry : section.entries) {
            if (searching) {
                const FontScope font(TypeStyle::Subtitle2);
                ImGui::TextWrapped("%s", tr(entry.question.c_str()));
                answerBlock(entry);
            } else {
                accordionRow(entry, st.expanded);
            }
        }
    }
    // False when no section survives the search; the caller then shows the no-results text.
    return !shown.empty();
}

}  // namespace

// Built on the first call and shared for the rest of the run.
const std::vector<FaqSection>& faqNodeSections() {
    static const std::vector<FaqSection> list = build(kNodeTopics);
    return list;
}

const std::vector<FaqSection>& faqWalletSections(bool fullNode) {
    // Both variants are built on the first call, whichever one is asked for.
    static const std::vector<FaqSection> full = buildWallet(true);
    static const std::vector<FaqSection> light = buildWallet(false);
    return fullNode ? full : light;
}

// One state for the whole run, so reopening the dialog finds the same group, search and open rows.
FaqDialogState& faqDialogState() {
    static FaqDialogState state;
    return state;
}

std::vector<FaqSection> faqMatches(const std::vector<FaqSection>& sections, const char* search) {
    // A null search is treated as empty.
    const std::string_view needle = search ? std::string_view(search) : std::string_view();
    // An empty search returns every section unchanged, as a copy.
    if (needle.empty()) return sections;
    std::vector<FaqSection> shown;
    for (const FaqSection& section : sections) {
        FaqSection kept{section.title, {}};
        for (const FaqEntry& entry : section.entries) {
            // An entry is kept when its translated question or translated answer contains the
            // text. Sections with no kept entry are dropped, so section titles themselves are
            // never searched.
            if (util::containsIgnoreCase(tr(entry.question.c_str()), needle) ||
                util::containsIgnoreCase(tr(entry.answer.c_str()), needle))
                kept.entries.push_back(entry);
        }
        if (!kept.entries.empty()) shown.push_back(std::move(kept));
    }
    return shown;
}

void RenderFaqDialog(App* app, bool* open) {
    if (!open || !*open) return;
    FaqDialogState& st = faqDialogState();
    // Without an app only the wallet group exists, so the group is forced back to Wallet.
    if (!app) st.group = 0;
    const float s = Layout::currentEffectiveScale();
    const WindowStyle window = UISchema::instance().window("dialogs.faq", "window");
    // Schema sizes of zero or less fall back to 860 by 640.
    const float width = window.width > 0.0f ? window.width : 860.0f;
    const float height = window.height > 0.0f ? window.height : 640.0f;

    OverlayDialogSpec spec;
    spec.title = tr("faq_title");
    spec.open = open;
    spec.variant = 1;
    spec.maxWidth = width;
    // The fixed height is the smaller of 86% of the viewport and the scaled schema height, divided
    // back by the scale. For example, viewport 900, height 640 and scale 1.5 give min(774, 960) /
    // 1.5 = 516.
    spec.fixedHeight = std::min(0.86f * ImGui::GetMainViewport()->Size.y, height * s) / s;
    spec.scrimAlpha = 0.92f;
    spec.provisionalHeight = 0.85f;
    spec.idSuffix = "faq";
    if (!BeginOverlayDialog(spec)) return;
    // Also while the search field has the keyboard.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, true)) *open = false;

    const ColorScheme& cs = GetColorScheme();
    Typography::instance().textColored(TypeStyle::Caption, cs.onSurfaceMedium,
                                       tr(app ? "faq_intro" : "faq_intro_lite"));
    vgap(LayoutTokens::spacingSm);

    if (app) {
        // The two group buttons split the width, less one item spacing between them.
        const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
        if (switchButton(tr("faq_group_wallet"), half, st.group == 0)) st.group = 0;
        observeSettingsItem("faq_group_wallet");
        ImGui::SameLine();
        if (switchButton(tr("faq_group_daemon"), half, st.group == 1)) st.group = 1;
        observeSettingsItem("faq_group_daemon");
    }

    vgap(LayoutTokens::spacingXs);
    ImGui::SetNextItemWidth(-1.0f);
    // The text is stored in the state's 128-byte buffer, so it survives closing and cannot be
    // longer than that buffer.
    ImGui::InputTextWithHint("##FaqSearch", tr("faq_search_hint"), st.search, sizeof st.search);
    observeSettingsItem("faq_search");
    vgap(LayoutTokens::spacingSm);

    const float md = gap(LayoutTokens::spacingMd);
    // The list gets what is left after room for the Close row and a medium gap, but never less
    // than 80 scaled pixels.
    const float listHeight =
        std::max(80.0f * s, ImGui::GetContentRegionAvail().y - (ImGui::GetFrameHeightWithSpacing() + md));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(md, gap(LayoutTokens::spacingXs)));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 16.0f * s);
    ImGui::BeginChild("##FaqScroll", ImVec2(-1.0f, listHeight), ImGuiChildFlags_AlwaysUseWindowPadding,
                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse);
    // The two style values are popped right after BeginChild has applied them to this child.
    ImGui::PopStyleVar(2);
    // The child is flagged NoScrollWithMouse, which turns off ImGui's own wheel scrolling for it;
    // SmoothScrollCurrentWindow is called on it right after it begins.
    SmoothScrollCurrentWindow(12.0f);
    const std::vector<FaqSection>& sections =
        st.group == 1 && app ? faqNodeSections() : faqWalletSections(app != nullptr);
    if (!drawSections(sections, st)) {
        vgap(LayoutTokens::spacingLg);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(cs.onSurfaceMedium));
        ImGui::TextWrapped("%s", tr("faq_no_results"));
        ImGui::PopStyleColor();
        observeSettingsItem("faq_no_results");
    }
    ImGui::EndChild();

    ImGui::Spacing();
    // Close has a fixed width of 120 scaled pixels rather than a schema width.
    const float closeWidth = 120.0f * s;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::max(0.0f, (ImGui::GetContentRegionAvail().x - closeWidth) * 0.5f));
    const bool close = switchButton(tr("close"), closeWidth, false);
    observeSettingsItem("faq_close");
    if (close) *open = false;
    EndOverlayDialog();
}

}  // namespace quorvex::ui
