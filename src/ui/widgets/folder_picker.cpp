/*
 * Implements a modal folder browser for choosing a folder, with state held in FolderPicker's
 * members. open picks a start folder, scans it, stores the callback and shows the dialog. render
 * then runs every frame: up and home buttons, a path bar, a scrolling list of subfolders that can
 * be clicked and wallet files that are shown but cannot be clicked, a wallet count, and select and
 * cancel buttons. Navigation clicks only record a target during the frame. That target is scanned
 * after EndOverlayDialog, so the lists being drawn are never replaced in the middle of a loop.
 */
#include "ui/widgets/folder_picker.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "i18n/i18n.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/widget_fonts.h"
#include "util/platform.h"

namespace quorvex::ui {

using util::tr;

namespace {

// A clicked folder's path is written into target rather than scanned here, so folders stays
// unchanged while it is iterated.
void drawRows(std::string& target, float rowHeight, float s, float sm) {
    const ColorScheme& scheme = GetColorScheme();
    const Typography& type = Typography::instance();
    ImFont* body = type.getFont(TypeStyle::Body1);
    const float bodySize = FontDrawSize(body);
    const float captionSize = FontDrawSize(type.getFont(TypeStyle::Caption));
    ImFont* icons = IconFont(IconSize::Small);
    const float iconSize = 1.05f * bodySize;
    const float p = sm;
    const float rowWidth = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    auto centredY = [&](const ImVec2& min, float size) { return min.y + (rowHeight - size) * 0.5f; };

    const auto& folders = FolderPicker::folders;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // Every row uses "##dir", so PushID(i) keeps the ids distinct.
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = ImGui::InvisibleButton("##dir", ImVec2(rowWidth, rowHeight));
        const bool hovered = ImGui::IsItemHovered();
        ProbePickerItem("dir", static_cast<int>(i));
        // Every row still submits its button, so the scroll height covers the whole list even
        // though only visible rows are painted.
        if (ImGui::IsItemVisible()) {
            const ImVec2 min = ImGui::GetItemRectMin();
            const ImVec2 max = ImGui::GetItemRectMax();
            if (hovered) dl->AddRectFilled(min, max, withAlphaByte(scheme.onSurface, 0x16), 6.0f * s);
            dl->AddText(icons, iconSize, ImVec2(min.x + p, centredY(min, iconSize)),
                        hovered ? scheme.primary : scheme.onSurfaceMedium, kPickerIconFolder);
            if (hovered)
                dl->AddText(icons, captionSize, ImVec2(max.x - p - captionSize, centredY(min, captionSize)),
                            scheme.onSurfaceMedium, kPickerIconChevron);
            // The chevron's place stays free when it is not drawn.
            const float textX = min.x + p + iconSize + sm;
            // The name is fitted to the space left of the chevron's slot, so it does not shift
            // when hovered.
            const std::string name =
                fitTextFromEnd(folders[i], body, bodySize, max.x - p - captionSize - sm - textX);
            dl->AddText(body, bodySize, ImVec2(textX, centredY(min, bodySize)), scheme.onSurface, name.c_str());
        }
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (clicked) target = joinFolder(FolderPicker::currentDir, folders[i]);
        ImGui::PopID();
    }

    // Wallet files are Dummy items: they take space but cannot be clicked. The continue skips only
    // painting, since the Dummy has already advanced the layout.
    for (const std::string& file : FolderPicker::walletFiles) {
        const ImVec2 min = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(rowWidth, rowHeight));
        if (!ImGui::IsItemVisible()) continue;
        dl->AddText(icons, iconSize, ImVec2(min.x + p, centredY(min, iconSize)), scheme.onSurfaceDisabled,
                    kPickerIconWallet);
        const float textX = min.x + p + iconSize + sm;
        // With no chevron, a wallet name may run to the row's padding.
        const std::string name = fitTextFromEnd(file, body, bodySize, min.x + rowWidth - p - textX);
        dl->AddText(body, bodySize, ImVec2(textX, centredY(min, bodySize)), scheme.onSurfaceDisabled,
                    name.c_str());
    }
}

}  // namespace

// The match is case-sensitive and needs a name longer than the suffix: "w.dat" matches, while
// ".dat" and "w.DAT" do not.
bool isWalletFileName(std::string_view name) {
    constexpr std::string_view kSuffix = ".dat";
    return name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

void FolderPicker::open(const std::string& startDir, PickedCallback picked) {
    std::string dir;
    // A given start folder that does not exist falls back to home, not to the last folder; an
    // empty one reuses the last folder while it still exists.
    if (!startDir.empty())
        dir = isExistingFolder(startDir) ? startDir : util::Platform::getHomeDir();
    else
        dir = isExistingFolder(currentDir) ? currentDir : util::Platform::getHomeDir();
    scan(dir);
    // Each open replaces the previous callback.
    onPicked = std::move(picked);
    shown = true;
}

void FolderPicker::scan(const std::string& dir) {
    // A folder that does not exist leaves both the current folder and its listing as they were.
    if (!isExistingFolder(dir)) return;
    currentDir = normalisedFolder(dir);
    folders.clear();
    walletFiles.clear();
    FolderListing listing = listFolder(currentDir, kMaxEntries, false, &isWalletFileName);
    folders = std::move(listing.folders);
    walletFiles = std::move(listing.files);
}

void FolderPicker::render() {
    if (!shown) return;
    float s = Layout::currentEffectiveScale();
    // The negated test also catches NaN.
    if (!(s > 0.0f)) s = 1.0f;
    const Typography& type = Typography::instance();
    const float bodySize = FontDrawSize(type.getFont(TypeStyle::Body1));
    const float captionSize = FontDrawSize(type.getFont(TypeStyle::Caption));
    // The rows keep the density of the window the picker was called from.
    const float outerDensity = Layout::densityScale();
    const float rowHeight = bodySize + LayoutTokens::spacingMd * outerDensity;
    const float listPadding = LayoutTokens::spacingXs * outerDensity;

    // When this returns false, nothing more of the dialog is drawn this frame.
    if (!BeginOverlayDialog(PickerOverlaySpec(tr("picker_title"), &shown, "folderpicker", s))) return;
    // Escape only clears shown; the rest of this frame still draws.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, true)) shown = false;

    const ColorScheme& scheme = GetColorScheme();
    // Spacing inside the dialog uses the density in effect once it is open, unlike the rows.
    const float d = Layout::densityScale();
    const float xs = LayoutTokens::spacingXs * d;
    const float sm = LayoutTokens::spacingSm * d;
    const float width = ImGui::GetContentRegionAvail().x;
    const float b = ImGui::GetFrameHeight();
    std::string target;

    // Navigation only sets target; the scan happens after the dialog ends.
    if (PickerToolbarButton("##pickerUp", kPickerIconUp, tr("picker_up"), b)) target = parentFolder(currentDir);
    ProbePickerItem("up");
    ImGui::SameLine(0.0f, xs);
    if (PickerToolbarButton("##pickerHome", kPickerIconHome, tr("picker_home"), b))
        target = util::Platform::getHomeDir();
    ProbePickerItem("home");
    DrawPickerPathBar(currentDir, b, sm);

    const ImGuiStyle& style = ImGui::GetStyle();
    // Keeps room below the list for the count caption, the gaps, the 1 px separator and the button
    // row.
    const float reserved = captionSize + xs + sm + 1.0f + sm + b + 6.0f * style.ItemSpacing.y;
    // The list is never shorter than three rows: 24 px rows with 4 px padding give at least 80.
    const float listHeight =
        std::max(3.0f * rowHeight + 2.0f * listPadding, ImGui::GetContentRegionAvail().y - reserved);
    // The pushes are undone in reverse order after EndChild: ItemSpacing, the child colour, then
    // the padding.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(listPadding, listPadding));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ColorToVec4(withAlphaByte(scheme.onSurface, 0x14)));
    ImGui::BeginChild("##pickerList", ImVec2(width, listHeight), ImGuiChildFlags_Borders);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    if (folders.empty() && walletFiles.empty()) {
        ImGui::Dummy(ImVec2(0.0f, sm));
        ImGui::Indent(sm);
        type.textColored(TypeStyle::Caption, scheme.onSurfaceDisabled, tr("picker_empty"));
        ImGui::Unindent(sm);
    }
    drawRows(target, rowHeight, s, sm);
    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();

    ImGui::Dummy(ImVec2(0.0f, xs));
    if (walletFiles.empty()) {
        type.textColored(TypeStyle::Caption, scheme.onSurfaceDisabled, tr("picker_dat_none"));
    } else {
        char count[96];
        // The translated format receives the count as an int; snprintf cuts the result to fit 96
        // bytes.
        std::snprintf(count, sizeof(count), tr("picker_dat_count"), static_cast<int>(walletFiles.size()));
        type.textColored(TypeStyle::Caption, scheme.success, count);
    }

    ImGui::Dummy(ImVec2(0.0f, sm));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.0f, sm));
    if (GlassButton(tr("picker_select"), ImVec2(200.0f * s, 0.0f))) {
        // The callback and folder are copied first, so a callback that reopens the picker and
        // replaces onPicked does not destroy the function while it runs.
        PickedCallback picked = onPicked;
        const std::string folder = currentDir;
        shown = false;
        if (picked) picked(folder);
    }
    ProbePickerItem("select");
    ImGui::SameLine();
    if (GlassButton(tr("cancel"), ImVec2(120.0f * s, 0.0f))) shown = false;
    ProbePickerItem("cancel");

    EndOverlayDialog();
    // A target that no longer exists is ignored by scan.
    if (!target.empty()) scan(target);
}

}  // namespace quorvex::ui
