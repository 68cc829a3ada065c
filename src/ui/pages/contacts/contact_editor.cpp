// The contact editor dialog: preview card, the label / address / notes form
// with the global switch, and the avatar column (Badge, Icon and Image tabs,
// the last importing pictures through the image picker).
#include "ui/pages/contacts/contact_editor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "app/app.h"
#include "app/sweep_demo_data.h"
#include "i18n/i18n.h"
#include "ui/pages/contacts/contact_avatars.h"
#include "ui/pages/contacts/contacts_page.h"
#include "ui/pages/contacts/contacts_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/address_label_dialog.h"
#include "ui/widgets/backend_hooks.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/image_picker.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/material_icon.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "ui/widgets/read_only_field.h"
#include "util/logger.h"
#include "util/platform.h"
#include "util/time_format.h"
#include "util/utf8_text.h"

namespace quorvex::ui {

namespace {

namespace rules = contacts;
namespace fs = std::filesystem;
using util::tr;

constexpr const char* kGlyphBadge = "\xEE\xA9\xA7";     // U+EA67 badge
constexpr const char* kGlyphPalette = "\xEE\x90\x8A";   // U+E40A palette
constexpr const char* kGlyphImage = "\xEE\x8F\xB4";     // U+E3F4 image
constexpr const char* kGlyphAddPhoto = "\xEE\x90\xBE";  // U+E43E add_photo_alternate
constexpr const char* kGlyphClose = "\xEE\x97\x8D";     // U+E5CD close
// Caps how many leading entries of MaterialIconTable the icon tab searches. The std::min with the
// table size keeps the loop inside the table.
constexpr std::size_t kIconCandidates = 146;

// Screen rectangles of the paste button, the action buttons and the image delete badges, rewritten
// as they are drawn and exposed read-only through lastContactEditorLayout.
ContactEditorLayout& layoutRecord() {
    static ContactEditorLayout r;
    return r;
}

ImFont* styleFont(TypeStyle style) { return Typography::instance().getFont(style); }

struct Metrics {
    float s = 1.0f;
    float xs = 2.0f, sm = 4.0f, md = 8.0f, lg = 12.0f;
};

// The scale is floored at 0.01, so the later division of fixedHeight by m.s never divides by zero.
// The spacing tokens use the density scale, not the effective scale.
Metrics metrics() {
    Metrics m;
    m.s = std::max(0.01f, Layout::currentEffectiveScale());
    const float d = Layout::densityScale();
    m.xs = LayoutTokens::spacingXs * d;
    m.sm = LayoutTokens::spacingSm * d;
    m.md = LayoutTokens::spacingMd * d;
    m.lg = LayoutTokens::spacingLg * d;
    return m;
}

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// Only the first character is checked. An empty buffer starts with '\0' and counts as not
// shielded.
bool isShielded(const char* address) { return address[0] == 'z'; }

// Builds the measuring callback that cutToWidth and shortenPreviewAddress use. The 1e9 width keeps
// text from wrapping, and a null font measures every string as 0 wide.
rules::WidthFn widthIn(ImFont* font, float size) {
    return [font, size](const std::string& t) {
        return font ? font->CalcTextSizeA(size, 1e9f, 0.0f, t.c_str()).x : 0.0f;
    };
}

void drawCentredGlyph(ImDrawList* dl, ImFont* font, float size, ImVec2 centre, ImU32 colour, const char* glyph) {
    if (!font) return;
    const ImVec2 gs = font->CalcTextSizeA(size, 1e9f, 0.0f, glyph);
    dl->AddText(font, size, ImVec2(centre.x - gs.x * 0.5f, centre.y - gs.y * 0.5f), colour, glyph);
}

// ---- preview card ----

void drawPreview(const Metrics& m, const ContactEditorState& st) {
    // Card height c is twice the padding plus the larger of the text block and the avatar
    // diameter. Example: name 18, gap 2 and caption 12 give tb=32; 2r=52 is larger, so c=2·pad+52.
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float s = m.s;
    const float pad = m.md;
    const float r = 26.0f * s;
    ImFont* nameFont = styleFont(TypeStyle::Subtitle1);
    ImFont* addrFont = styleFont(TypeStyle::Caption);
    const float nameSize = FontDrawSize(nameFont);
    const float addrSize = FontDrawSize(addrFont);
    const float tb = nameSize + m.xs + addrSize;
    const float c = 2.0f * pad + std::max(tb, 2.0f * r);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 max(min.x + width, min.y + c);
    GlassPanelSpec spec;
    spec.rounding = 10.0f * s;
    spec.fillAlpha = 22;
    spec.borderAlpha = 40;
    DrawGlassPanel(dl, min, max, spec);

    const int shape = avatarFrameSettings().shape;
    const bool light = rules::isLightColour(inlineBackgroundColor());
    const bool shielded = isShielded(st.address);
    // Builds a throwaway entry from the edit buffers, so the preview goes through the same
    // drawContactAvatar path as the list. Its notes and scope are never saved.
    const AddressBookEntry preview{st.label, st.address, "", "global", st.avatarSpec};
    ImFont* medium = IconFont(IconSize::Medium);
    // Animation is always on here. The c×c square at the card's left edge is passed as the tab
    // rectangle for the left-tab shape.
    drawContactAvatar(dl, ImVec2(min.x + pad + r, min.y + c * 0.5f), r, preview, shielded,
                      contactBadgeColor(shielded, light), light, s, nameFont, medium, true, shape, min,
                      ImVec2(min.x + c, min.y + c), 10.0f * s);

    // The text starts after the c-wide tab for the left-tab shape, or after the avatar's diameter
    // for the other shapes.
    const float x = shape == AvatarLeftTab ? min.x + c + pad : min.x + pad + 2.0f * r + pad;
    const float room = max.x - pad - x;
    // Centres the name and address block vertically in the card.
    const float top = min.y + (c - tb) * 0.5f;
    const bool hasLabel = st.label[0] != '\0';
    const std::string name =
        rules::cutToWidth(hasLabel ? st.label : tr("contact_preview_name"), room, widthIn(nameFont, nameSize));
    if (nameFont)
        dl->AddText(nameFont, nameSize, ImVec2(x, top), hasLabel ? cs.onSurface : cs.onSurfaceDisabled, name.c_str());
    const bool hasAddress = st.address[0] != '\0';
    const std::string addr =
        hasAddress ? rules::shortenPreviewAddress(st.address, room, widthIn(addrFont, addrSize))
                   : rules::cutToWidth(tr("contact_preview_addr"), room, widthIn(addrFont, addrSize));
    if (addrFont)
        dl->AddText(addrFont, addrSize, ImVec2(x, top + nameSize + m.xs),
                    hasAddress ? cs.onSurfaceMedium : cs.onSurfaceDisabled, addr.c_str());
    // Draw-list drawing does not move the layout cursor, so this Dummy claims the card's area in
    // the layout.
    ImGui::Dummy(ImVec2(width, c));
    ImGui::Dummy(ImVec2(0, m.md));
}

// ---- form column ----

void drawForm(const Metrics& m, ContactEditorState& st, ImFont* actionFont, bool edit) {
    // The focus request is consumed at once, so focus moves to the label field only on the first
    // frame after the request.
    if (st.focusRequest) {
        ImGui::SetKeyboardFocusHere();
        st.focusRequest = false;
    }
    ImGui::TextUnformatted(tr("label"));
    ImGui::SetNextItemWidth(-1.0f);
    // Add and edit use different widget IDs, so each mode has its own input state.
    ImGui::InputText(edit ? "##EditLabel" : "##AddLabel", st.label, sizeof st.label);
    ImGui::Spacing();
    ImGui::TextUnformatted(tr("address_label"));
    ImGui::SetNextItemWidth(-1.0f);
    EditableField(edit ? "##EditAddress" : "##AddAddress", st.address, sizeof st.address);

    const char* paste = tr("paste");
    const float pasteW = CalcTextSizeIn(actionFont, paste).x + 2.0f * ImGui::GetStyle().FramePadding.x + 24.0f * m.s;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - pasteW) * 0.5f));
    if (GlassButton(paste, ImVec2(pasteW, 0.0f), actionFont)) {
        // An empty or missing clipboard leaves the address untouched; otherwise the text is copied
        // into the fixed-size address buffer.
        if (const char* clip = ImGui::GetClipboardText(); clip && clip[0] != '\0')
            util::copyToBuffer(st.address, clip);
    }
    // Records the paste button's rectangle just after it is drawn, as the last item.
    layoutRecord().pasteMin = ImGui::GetItemRectMin();
    layoutRecord().pasteMax = ImGui::GetItemRectMax();
    ImGui::Spacing();

    ImGui::TextUnformatted(tr("notes_optional"));
    // The notes box takes the remaining height, less room for spacing, the checkbox and one text
    // line, but never less than 60×scale.
    const float notesH = std::max(ImGui::GetContentRegionAvail().y - (2.0f * m.lg + ImGui::GetFrameHeight()) -
                                      ImGui::GetTextLineHeightWithSpacing(),
                                  60.0f * m.s);
    ImGui::InputTextMultiline(edit ? "##EditNotes" : "##AddNotes", st.notes, sizeof st.notes, ImVec2(-1.0f, notesH));
    ImGui::Spacing();
    ImGui::Checkbox(tr("contact_global"), &st.global);
    if (ImGui::IsItemHovered()) Tooltip("%s", tr("contact_global_tt"));
}

// ---- avatar column ----

void drawTabs(const Metrics& m, ContactEditorState& st, ImFont* actionFont, float w) {
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float s = m.s;
    const float h = 34.0f * s;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The pill background behind all three segments.
    dl->AddRectFilled(pos, ImVec2(pos.x + w, pos.y + h), withAlphaByte(cs.onSurface, 20), 17.0f * s);
    const char* glyphs[3] = {kGlyphBadge, kGlyphPalette, kGlyphImage};
    const char* labels[3] = {tr("contact_avatar_badge"), tr("contact_avatar_icon"), tr("contact_avatar_image")};
    ImFont* icons = IconFont(IconSize::Small);
    // Three equal segments. Invisible buttons take the clicks, and the highlight, glyph and label
    // are drawn over them.
    const float segW = w / 3.0f;
    for (int i = 0; i < 3; ++i) {
        const ImVec2 smin(pos.x + segW * static_cast<float>(i), pos.y);
        const ImVec2 smax(smin.x + segW, pos.y + h);
        ImGui::SetCursorScreenPos(smin);
        ImGui::PushID(i);
        const bool clicked = ImGui::InvisibleButton("##avseg", ImVec2(segW, h));
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // The segment index is the avatar kind: 0 badge, 1 icon, 2 image, matching the order of
        // glyphs and labels.
        const bool selected = st.avatarKind == i;
        if (selected)
            dl->AddRectFilled(ImVec2(smin.x + 2.0f * s, smin.y + 2.0f * s), ImVec2(smax.x - 2.0f * s, smax.y - 2.0f * s),
                              withAlphaByte(cs.primary, 210), (h - 4.0f * s) * 0.5f);
        const ImU32 colour = selected ? cs.onPrimary : hovered ? cs.onSurface : cs.onSurfaceMedium;
        const ImVec2 gs = CalcTextSizeIn(icons, glyphs[i]);
        const ImVec2 ls = CalcTextSizeIn(actionFont, labels[i]);
        const float groupW = gs.x + 5.0f * s + ls.x;
        const float x = smin.x + (segW - groupW) * 0.5f;
        const float cy = (smin.y + smax.y) * 0.5f;
        if (icons) dl->AddText(icons, FontDrawSize(icons), ImVec2(x, cy - gs.y * 0.5f), colour, glyphs[i]);
        if (actionFont)
            dl->AddText(actionFont, FontDrawSize(actionFont), ImVec2(x + gs.x + 5.0f * s, cy - ls.y * 0.5f), colour,
                        labels[i]);
        if (clicked && !selected) {
            st.avatarKind = i;
            // Switching tabs clears the spec unless it already suits the new tab. Badge always
            // clears it, Icon keeps an "icon:" spec and Image keeps an "img:" spec. Example: going
            // from Image to Icon with "img:a.png" clears it.
            if (i == 0 || (i == 1 && st.avatarSpec.rfind("icon:", 0) != 0) ||
                (i == 2 && st.avatarSpec.rfind("img:", 0) != 0))
                st.avatarSpec.clear();
        }
    }
    // The loop moved the cursor for each segment. Rewinding it and adding a Dummy claims the bar's
    // whole area once.
    ImGui::SetCursorScreenPos(pos);
    ImGui::Dummy(ImVec2(w, h));
    ImGui::Dummy(ImVec2(0, m.sm));
}

void drawBadgeTab(const Metrics& m, float w) {
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float s = m.s;
    const float r = 24.0f * s;
    const bool light = rules::isLightColour(inlineBackgroundColor());
    ImFont* letterFont = styleFont(TypeStyle::Subtitle1);
    ImFont* caption = styleFont(TypeStyle::Caption);
    const float captionSize = FontDrawSize(caption);
    const char* hint = tr("contact_avatar_badge_hint");
    // Wrap width is the smaller of the column (less 8×scale) and w.
    const float wrap = std::min(ImGui::GetContentRegionAvail().x - 8.0f * s, w);
    const ImVec2 hs = CalcTextSizeIn(caption, hint, nullptr, wrap);
    const float block = 2.0f * r + m.xs + captionSize;
    const float avail = ImGui::GetContentRegionAvail().y;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // Puts 42% of the spare height above the content, so it sits a little above centre. Example:
    // 300 available and 120 of content gives 75.6 above.
    const float top = start.y + std::max(0.0f, 0.42f * (avail - (block + m.md + hs.y)));
    // Centres are one diameter plus 40×scale apart, which leaves 40×scale between the two circles'
    // edges.
    const float gap = 40.0f * s + 2.0f * r;
    const float cx = start.x + w * 0.5f;
    // Shows both badge kinds side by side, shielded on the left; nothing here is clickable.
    for (int i = 0; i < 2; ++i) {
        const bool shielded = i == 0;
        const ImVec2 c(cx + (shielded ? -gap * 0.5f : gap * 0.5f), top + r);
        const ImU32 badge = contactBadgeColor(shielded, light);
        dl->AddCircleFilled(c, r, withAlphaByte(badge, light ? 45 : 60));
        dl->AddCircle(c, r, withAlphaByte(badge, 190), 0, 1.6f * s);
        drawCentredGlyph(dl, letterFont, FontDrawSize(letterFont), c, badge, shielded ? "Z" : "T");
        const char* label = tr(shielded ? "contact_avatar_shielded" : "contact_avatar_transparent");
        const ImVec2 ls = CalcTextSizeIn(caption, label);
        if (caption)
            dl->AddText(caption, captionSize, ImVec2(c.x - ls.x * 0.5f, c.y + r + m.xs), cs.onSurfaceMedium, label);
    }
    // The hint is centred under the badges by its measured width.
    ImGui::SetCursorScreenPos(ImVec2(start.x + (w - hs.x) * 0.5f, top + block + m.md));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    {
        FontScope font(caption);
        ImGui::PushStyleColor(ImGuiCol_Text, cs.onSurfaceDisabled);
        ImGui::TextWrapped("%s", hint);
        ImGui::PopStyleColor();
    }
    ImGui::PopTextWrapPos();
}

void drawIconTab(const Metrics& m, ContactEditorState& st) {
    const ColorScheme& cs = GetColorScheme();
    const float s = m.s;
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputTextWithHint("##avIconSearch", tr("portfolio_search_icons"), st.iconSearch, sizeof st.iconSearch);
    std::vector<std::size_t> candidates;
    // Filters the searched entries by a case-insensitive match of the name against the search
    // text.
    for (std::size_t i = 0; i < std::min(kIconCandidates, MaterialIconTable.size()); ++i) {
        if (util::containsIgnoreCase(MaterialIconTable[i].name, st.iconSearch)) candidates.push_back(i);
    }
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild("##avIconGrid", ImVec2(0, 0));
    if (candidates.empty()) {
        Typography::instance().textColored(TypeStyle::Caption, cs.onSurfaceDisabled, tr("no_icons_found"));
    } else {
        const float g = 6.0f * s;
        const float width = ImGui::GetContentRegionAvail().x;
        // At least 4 columns, sized for 54×scale cells. Example: width 300, s=1, g=6 gives
        // 306/60=5 columns and a side of (300-24)/5=55.2.
        const int n = std::max(4, static_cast<int>((width + g) / (54.0f * s + g)));
        const float side = std::max(28.0f * s, (width - static_cast<float>(n - 1) * g) / static_cast<float>(n));
        ImFont* xl = IconFont(IconSize::ExtraLarge);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const std::size_t i = candidates[k];
            const int col = static_cast<int>(k) % n;
            const int row = static_cast<int>(k) / n;
            const ImVec2 cmin(origin.x + static_cast<float>(col) * (side + g), origin.y + static_cast<float>(row) * (side + g));
            const ImVec2 cmax(cmin.x + side, cmin.y + side);
            ImGui::SetCursorScreenPos(cmin);
            // The ID comes from the table index rather than the grid position, so a cell keeps its
            // ID when filtering moves it.
            ImGui::PushID(static_cast<int>(i));
            const bool clicked = ImGui::InvisibleButton("##avic", ImVec2(side, side));
            const bool hovered = ImGui::IsItemHovered();
            ImGui::PopID();
            // A cell is highlighted when the spec exactly equals "icon:" plus its name.
            const std::string spec = std::string("icon:") + MaterialIconTable[i].name;
            const bool selected = st.avatarSpec == spec;
            ImU32 glyph = cs.onSurfaceMedium;
            if (selected) {
                dl->AddRectFilled(cmin, cmax, withAlphaByte(cs.primary, 40), g);
                dl->AddRect(cmin, cmax, withAlphaByte(cs.primary, 120), g, 0, 1.5f * s);
                glyph = cs.primary;
            } else if (hovered) {
                dl->AddRectFilled(cmin, cmax, IM_COL32(255, 255, 255, 20), g);
                glyph = cs.onSurface;
            }
            // Falls back to the H3 text font when the extra-large icon font is missing; the glyph
            // is half the cell's side.
            DrawMaterialIcon(dl, MaterialIconTable[i].name, ImVec2((cmin.x + cmax.x) * 0.5f, (cmin.y + cmax.y) * 0.5f),
                             glyph, xl ? xl : styleFont(TypeStyle::H3), side * 0.5f);
            if (hovered) Tooltip("%s", MaterialIconTable[i].name);
            if (clicked) st.avatarSpec = spec;
        }
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

void deleteAvatarFile(ContactEditorState& st, const std::string& file) {
    // Refuses any path outside the avatar folder and logs it, before anything is removed.
    if (!rules::insideAvatarFolder(contactAvatarFolder(), file)) {
        QLOG("[Contacts] Not deleting an avatar outside its folder: %s\n", file.c_str());
        return;
    }
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing. The cache entry is evicted and
    // a rescan requested in any case.
    fs::remove(file, ec);
    evictAvatarTexture(file);
    // Deleting the currently chosen picture also clears the spec, so the contact falls back to its
    // letter badge.
    if (st.avatarSpec == "img:" + fileNameOf(file)) st.avatarSpec.clear();
    st.rescanRequest = true;
}

void drawImageTab(const Metrics& m, ContactEditorState& st) {
    const ColorScheme& cs = GetColorScheme();
    const float s = m.s;
    // The rescan runs before drawing and clears any pending delete, because indices into the new
    // list may point at other files.
    if (st.rescanRequest) {
        st.avatarFiles = rules::listAvatarFiles(contactAvatarFolder());
        st.pendingImageDelete = -1;
        st.rescanRequest = false;
    }
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild("##avImgGrid", ImVec2(0, 0));
    const float g = 6.0f * s;
    const float width = ImGui::GetContentRegionAvail().x;
    // At least 3 columns, sized for 74×scale cells, each at least 48×scale wide.
    const int n = std::max(3, static_cast<int>((width + g) / (74.0f * s + g)));
    const float side = std::max(48.0f * s, (width - static_cast<float>(n - 1) * g) / static_cast<float>(n));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // A confirmed delete is deferred until after the loop, so avatarFiles and the file references
    // taken from it stay valid while the grid is drawn.
    int confirmed = -1;
    layoutRecord().deleteBadges.clear();
    // Cell 0 is the add tile and cell k shows avatarFiles[k-1], so the loop runs size+1 times.
    for (int cell = 0; cell <= static_cast<int>(st.avatarFiles.size()); ++cell) {
        const ImVec2 cmin(origin.x + static_cast<float>(cell % n) * (side + g),
                          origin.y + static_cast<float>(cell / n) * (side + g));
        const ImVec2 cmax(cmin.x + side, cmin.y + side);
        const ImVec2 centre((cmin.x + cmax.x) * 0.5f, (cmin.y + cmax.y) * 0.5f);
        ImGui::SetCursorScreenPos(cmin);
        ImGui::PushID(cell);
        if (cell == 0) {
            const bool clicked = ImGui::InvisibleButton("##avadd", ImVec2(side, side));
            const bool hovered = ImGui::IsItemHovered();
            ImGui::PopID();
            dl->AddRectFilled(cmin, cmax, withAlphaByte(cs.onSurface, hovered ? 30 : 14), g);
            dl->AddRect(cmin, cmax, withAlphaByte(cs.onSurface, hovered ? 110 : 55), g, 0, 1.5f * s);
            ImFont* xl = IconFont(IconSize::ExtraLarge);
            drawCentredGlyph(dl, xl, 0.4f * side, centre, hovered ? cs.primary : cs.onSurfaceMedium, kGlyphAddPhoto);
            if (hovered) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                Tooltip("%s", tr("contact_avatar_choose"));
            }
            // Opens the image picker with the pick callback. While the picker is open,
            // renderContactEditor draws only the picker.
            if (clicked) ImagePicker::open("", [](const std::string& path) { onContactAvatarPicked(path); });
            continue;
        }
        const int fileIndex = cell - 1;
        const std::string& file = st.avatarFiles[static_cast<std::size_t>(fileIndex)];
        const bool selected = st.avatarSpec == "img:" + fileNameOf(file);
        // The button's return value is not used. IsItemClicked combined with the mouse position
        // separates a click on the delete badge from a click on the thumbnail.
        ImGui::InvisibleButton("##avthumb", ImVec2(side, side));
        const bool hovered = ImGui::IsItemHovered();
        const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
        ImGui::PopID();
        dl->AddRectFilled(cmin, cmax, withAlphaByte(cs.onSurface, 18), g);
        // Textures are requested only for visible cells, so scrolled-off thumbnails don't use the
        // per-frame load budget.
        if (ImGui::IsRectVisible(cmin, cmax)) {
            const AvatarTexture* tex = getAvatarTexture(file);
            const ImTextureID frame = pickAvatarFrame(tex, true);
            if (frame != ImTextureID_Invalid) {
                ImVec2 uv0(0, 0), uv1(1, 1);
                centreSquareUv(tex->width, tex->height, &uv0, &uv1);
                dl->AddImageRounded(ImTextureRef(frame), ImVec2(cmin.x + 2.0f * s, cmin.y + 2.0f * s),
                                    ImVec2(cmax.x - 2.0f * s, cmax.y - 2.0f * s), uv0, uv1, IM_COL32_WHITE, 5.0f * s);
            } else {
                ImFont* large = IconFont(IconSize::Large);
                drawCentredGlyph(dl, large, 0.34f * side, centre, cs.onSurfaceDisabled, kGlyphImage);
            }
        }
        if (selected)
            dl->AddRect(cmin, cmax, withAlphaByte(cs.primary, 230), g, 0, 2.5f * s);
        else if (hovered)
            dl->AddRect(cmin, cmax, withAlphaByte(cs.onSurface, 100), g, 0, 1.5f * s);

        // Badge radius is 15% of the cell but at least 7×scale, placed in the top-right corner
        // with a 3×scale inset.
        const float mr = std::max(0.15f * side, 7.0f * s);
        const ImVec2 bc(cmax.x - mr - 3.0f * s, cmin.y + mr + 3.0f * s);
        layoutRecord().deleteBadges.push_back(bc);
        // Deleting takes two clicks. The first click on a badge marks that file pending, and a
        // second click on the same badge confirms it. A click elsewhere on the thumbnail selects
        // the file and cancels any pending delete.
        const bool pending = st.pendingImageDelete == fileIndex;
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const bool overBadge = hovered && mouse.x >= bc.x - mr && mouse.x <= bc.x + mr && mouse.y >= bc.y - mr &&
                               mouse.y <= bc.y + mr;
        if (hovered || selected || pending) {
            const ImU32 badge = overBadge || pending ? readableErrorColor() : IM_COL32(0, 0, 0, 175);
            dl->AddCircleFilled(bc, mr, badge);
            if (pending) dl->AddCircle(bc, mr + 1.5f * s, badge, 0, 1.5f * s);
            drawCentredGlyph(dl, IconFont(IconSize::Small), 1.35f * mr, bc, IM_COL32(255, 255, 255, 235), kGlyphClose);
        }
        if (overBadge) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            Tooltip("%s", tr(pending ? "address_book_confirm_delete" : "delete"));
            if (clicked) {
                if (pending) {
                    st.pendingImageDelete = -1;
                    confirmed = fileIndex;
                } else {
                    st.pendingImageDelete = fileIndex;
                }
            }
        } else {
            if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (clicked) {
                st.avatarSpec = "img:" + fileNameOf(file);
                st.pendingImageDelete = -1;
            }
        }
    }
    // rows is the ceiling of (files+1)/n. Example: 5 files and n=3 give 6 cells, so 2 rows. The
    // Dummy gives the child that content height so it can scroll.
    const int rows = (static_cast<int>(st.avatarFiles.size()) + 1 + n - 1) / n;
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, static_cast<float>(rows) * (side + g)));
    ImGui::EndChild();
    ImGui::PopStyleColor();
    if (confirmed >= 0 && static_cast<std::size_t>(confirmed) < st.avatarFiles.size())
        deleteAvatarFile(st, st.avatarFiles[static_cast<std::size_t>(confirmed)]);
}

// ---- buttons and save ----

void save(App* app, ContactEditorState& st, const std::string& walletKey, int selectedIndex) {
    const bool edit = st.editMode;
    // The index is checked before the entry's scope is read; an invalid index leaves selectedScope
    // unset.
    const bool valid = selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < app->addressBook.entries.size();
    rules::SaveFacts facts;
    facts.label = st.label;
    facts.address = st.address;
    facts.notes = st.notes;
    facts.avatar = st.avatarSpec;
    facts.global = st.global;
    facts.walletKey = walletKey;
    facts.editMode = edit;
    facts.selectionValid = valid;
    if (valid) facts.selectedScope = app->addressBook.entries[static_cast<std::size_t>(selectedIndex)].scope;
    // decideSave builds the entry to store, and any refusal is reported as the wallet still
    // loading.
    const rules::SaveDecision d = rules::decideSave(facts);
    NotificationManager& toasts = NotificationManager::instance();
    if (!d.ok) {
        toasts.error(tr("contact_wallet_loading"));
        return;
    }
    AddressBook& book = app->addressBook;
    const bool saved = edit ? book.update(static_cast<std::size_t>(selectedIndex), d.entry) : book.add(d.entry);
    if (saved) {
        toasts.success(tr(edit ? "address_book_updated" : "address_book_added"));
        (edit ? st.editMode : st.addMode) = false;
    } else if (book.lastChange == AddressBook::Change::NotSaved) {
        toasts.error(tr("address_book_not_saved"));
    } else {
        toasts.error(tr(edit ? "address_book_update_failed" : "address_book_exists"));
    }
}

void drawButtons(const Metrics& m, App* app, ContactEditorState& st, ImFont* actionFont, const std::string& walletKey,
                 int selectedIndex) {
    const ColorScheme& cs = GetColorScheme();
    ImGui::Dummy(ImVec2(0, m.sm));
    ImGui::Spacing();
    // Both buttons share one width: the Save label plus padding, at least 110×scale. The pair is
    // centred.
    const float b = std::max(CalcTextSizeIn(actionFont, tr("save")).x + 2.0f * ImGui::GetStyle().FramePadding.x +
                                 28.0f * m.s,
                             110.0f * m.s);
    const float pairW = 2.0f * b + m.sm;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - pairW) * 0.5f));
    const bool enabled = rules::saveEnabled(st.label, st.address);
    // The button is disabled while saveEnabled fails, and the enabled check before save repeats
    // that rule.
    ImGui::BeginDisabled(!enabled);
    ImGui::PushStyleColor(ImGuiCol_Button, withAlphaByte(cs.primary, 205));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, cs.primary);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, withAlphaByte(cs.primary, 235));
    const bool first = GlassButton(st.editMode ? tr("save") : tr("add"), ImVec2(b, 0.0f), actionFont);
    layoutRecord().firstMin = ImGui::GetItemRectMin();
    layoutRecord().firstMax = ImGui::GetItemRectMax();
    ImGui::PopStyleColor(3);
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, m.sm);
    const bool cancel = GlassButton(tr("cancel"), ImVec2(b, 0.0f), actionFont);
    layoutRecord().cancelMin = ImGui::GetItemRectMin();
    layoutRecord().cancelMax = ImGui::GetItemRectMax();
    // save runs after both buttons are drawn, so closing the dialog never cuts off this frame's
    // button row.
    if (first && enabled) save(app, st, walletKey, selectedIndex);
    if (cancel) {
        if (st.editMode)
            st.editMode = false;
        else
            st.addMode = false;
    }
}

}  // namespace

ContactEditorState& contactEditorState() {
    static ContactEditorState s;
    return s;
}

const ContactEditorLayout& lastContactEditorLayout() { return layoutRecord(); }

void renderContactEditor(App* app, ImFont* actionFont, const std::string& walletKey, int selectedIndex) {
    ContactEditorState& st = contactEditorState();
    // Nothing is drawn unless add or edit mode is on.
    if (!app || !(st.addMode || st.editMode)) return;
    // While the picker is open it replaces the dialog entirely.
    if (ImagePicker::isOpen()) {
        ImagePicker::render();
        return;
    }
    const bool edit = st.editMode;
    const Metrics m = metrics();
    OverlayDialogSpec spec;
    spec.title = tr(edit ? "address_book_edit" : "address_book_add");
    // The dialog's open pointer is the active mode flag, so closing the dialog clears that mode.
    spec.open = edit ? &st.editMode : &st.addMode;
    spec.variant = 1;
    spec.maxWidth = 880.0f;
    const float viewportH = ImGui::GetMainViewport()->Size.y;
    // The height is the smaller of 820×scale and 84% of the viewport, stored divided by m.s.
    // Example: a 900-high viewport at s=1 gives min(820, 756)=756.
    spec.fixedHeight = std::min(820.0f * m.s, 0.84f * viewportH) / m.s;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = edit ? "AddressBookEdit" : "AddressBookAdd";
    if (!BeginOverlayDialog(spec)) return;

    drawPreview(m, st);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float colW = (avail.x - m.lg) * 0.5f;
    // The two columns split the width less one gap. Their height leaves room for the button row,
    // but is at least 48×scale.
    const float colH = std::max(avail.y - (44.0f * m.s + m.md), 48.0f * m.s);
    const ImGuiWindowFlags colFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::BeginChild("##contactFormCol", ImVec2(colW, colH), ImGuiChildFlags_None, colFlags);
    drawForm(m, st, actionFont, edit);
    ImGui::EndChild();
    ImGui::SameLine(0.0f, m.lg);
    ImGui::BeginChild("##contactAvatarCol", ImVec2(colW, colH), ImGuiChildFlags_None, colFlags);
    Typography::instance().textColored(TypeStyle::Caption, GetColorScheme().onSurfaceMedium, tr("contact_avatar"));
    drawTabs(m, st, actionFont, ImGui::GetContentRegionAvail().x);
    // Any avatarKind other than 1 or 2 shows the badge tab.
    if (st.avatarKind == 1)
        drawIconTab(m, st);
    else if (st.avatarKind == 2)
        drawImageTab(m, st);
    else
        drawBadgeTab(m, ImGui::GetContentRegionAvail().x);
    ImGui::EndChild();
    drawButtons(m, app, st, actionFont, walletKey, selectedIndex);
    EndOverlayDialog();
}

void onContactAvatarPicked(const std::string& path) {
    ContactEditorState& st = contactEditorState();
    NotificationManager& toasts = NotificationManager::instance();
    const TextureHooks& hooks = GetTextureHooks();
    int w = 0, h = 0;
    // The file is decoded only to confirm it is an image; the pixels are freed right away.
    unsigned char* pixels = hooks.decodeFileRGBA ? hooks.decodeFileRGBA(path, &w, &h) : nullptr;
    if (!pixels) {
        toasts.error(tr("contact_avatar_bad_image"));
        return;
    }
    if (hooks.freePixels) hooks.freePixels(pixels);

    std::error_code ec;
    const std::string folder = contactAvatarFolder();
    // Copying needs a regular source file and an existing folder. The folder is set to owner-only
    // permissions (0700) after it is created.
    bool ok = fs::is_regular_file(path, ec);
    if (ok) {
        fs::create_directories(folder, ec);
        ok = fs::is_directory(folder, ec);
        if (ok) ::chmod(folder.c_str(), 0700);
    }
    const std::string dest = folder + "/" + rules::avatarCopyName(path);
    if (ok) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The read counts as good if the stream is still good or stopped at end of file. The bytes
        // are then written atomically to the destination.
        ok = in.good() || in.eof();
        ok = ok && util::Platform::writeFileAtomic(dest, bytes);
    }
    if (!ok) {
        toasts.error(tr("contact_avatar_copy_failed"));
        return;
    }
    // Evicting the destination's cache entry makes a file written over the same name decode fresh.
    evictAvatarTexture(dest);
    // Selects the new picture, switches to the Image tab and requests a rescan so it appears in
    // the grid.
    st.avatarSpec = "img:" + fileNameOf(dest);
    st.avatarKind = 2;
    st.rescanRequest = true;
}

void fillContactsDemo(int kind) {
    ContactEditorState& s = contactEditorState();
    // Selects entry 0, so the demo edit is tied to the first contact.
    contactsPageState().selectedIndex = 0;
    // The sweep's own demonstration values, as its contacts list shows them.
    const sweep_demo::DemoContact first = sweep_demo::contacts().front();
    std::snprintf(s.label, sizeof s.label, "%s", first.label);
    std::snprintf(s.address, sizeof s.address, "%s", first.address.c_str());
    std::snprintf(s.notes, sizeof s.notes, "%s", first.notes);
    s.global = true;
    // An out-of-range kind falls back to 0 (badge).
    s.avatarKind = kind < 0 || kind > 2 ? 0 : kind;
    // Only the icon kind keeps the demo contact's avatar spec; the badge and image kinds start
    // with an empty spec.
    s.avatarSpec = s.avatarKind == 1 ? first.avatar : "";
    s.iconSearch[0] = '\0';
    s.addMode = false;
    s.focusRequest = false;
    s.rescanRequest = true;
    // addMode is cleared and editMode set, so the editor opens in edit mode with only one mode
    // active.
    s.editMode = true;
}

void resetContactsDemo() {
    ContactEditorState& s = contactEditorState();
    s.editMode = false;
    s.addMode = false;
    // Closes both modes and hides the image picker, releasing its thumbnails.
    ImagePicker::shown = false;
    ImagePicker::releaseThumbs();
}

}  // namespace quorvex::ui
