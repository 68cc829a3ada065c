// The contacts page: toolbar, view switch, search, the cards / list / table
// of the filtered contacts, context menu, count line, arrow keys, then the
// contact editor and the settings popup.
#include "ui/pages/contacts/contacts_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/contacts/contact_avatars.h"
#include "ui/pages/contacts/contact_editor.h"
#include "ui/pages/contacts/contacts_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/image_picker.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"
#include "util/time_format.h"
#include "util/utf8_text.h"

namespace quorvex::ui {

namespace {

namespace rules = contacts;
using util::tr;

// Schema section that actionButtonFont and truncateValue read the toolbar button style and the
// address head/tail lengths from.
constexpr const char* kSection = "dialogs.address-book";
constexpr const char* kGlyphAdd = "\xEE\x9F\xBE";        // U+E7FE person_add
constexpr const char* kGlyphEdit = "\xEE\x8F\x89";       // U+E3C9 edit
constexpr const char* kGlyphDelete = "\xEE\xA1\xB2";     // U+E872 delete
constexpr const char* kGlyphCopy = "\xEE\x85\x8D";       // U+E14D content_copy
constexpr const char* kGlyphCards = "\xEE\xA3\xA9";      // U+E8E9 view_agenda
constexpr const char* kGlyphList = "\xEE\xA3\xAF";       // U+E8EF view_list
constexpr const char* kGlyphTable = "\xEF\x84\x81";      // U+F101 table_rows
constexpr const char* kGlyphSettings = "\xEE\xA2\xB8";   // U+E8B8 settings
constexpr const char* kGlyphPublic = "\xEE\xA0\x8B";     // U+E80B public
constexpr const char* kGlyphContacts = "\xEE\x82\xBA";   // U+E0BA contacts

// One record shared by every frame and read back through lastContactsLayout. RenderContactsTab
// clears only rows and emptyState each frame. Other fields are overwritten only by the parts that
// draw them, so, for example, the table header rects keep their last values while the cards view
// is shown.
ContactsLayout& layoutRecord() {
    static ContactsLayout r;
    return r;
}

// The shown order, kept across frames (see contacts::ContactsView).
rules::ContactsView& contactsView() {
    // A single view serves all three view modes, so switching between cards, list and table reuses
    // the cached order when its key is unchanged. Only resetContactsPage clears it.
    static rules::ContactsView view;
    return view;
}

// What the last legacy-scope adoption looked at: it runs again only when the
// book or the wallet changed, not on every frame over the whole book.
struct AdoptionKey {
    // The book's revision, its entry count and the address of its entries' storage are all
    // compared. A change in any one of them, or in the wallet key, makes the adoption run again.
    std::uint64_t revision = 0;
    std::size_t size = 0;
    const void* storage = nullptr;
    std::string walletKey;
    // The defaulted comparison compares all four members, including the wallet key string.
    bool operator==(const AdoptionKey&) const = default;
};
std::optional<AdoptionKey>& lastAdoption() {
    // Empty until the first adoption, so the first frame that has a wallet key always runs it.
    static std::optional<AdoptionKey> key;
    return key;
}

// The shown order for the view's sort, rebuilt only when something it
// depends on changed; the page record gets a copy only then.
const std::vector<std::int64_t>& shownOrder(const App* app, int column, bool descending, const std::string& walletKey) {
    // view.update returns true only when it rebuilt the order. The copy into the layout record
    // happens only then, not on every frame. The returned reference points into the static view
    // and stays valid until the next update.
    rules::ContactsView& view = contactsView();
    if (view.update(app->addressBook.entries, rules::viewKey(app->addressBook, contactsPageState().searchText,
                                                             walletKey, column, descending))) {
        layoutRecord().order = view.order();
        layoutRecord().orderBuilds = view.builds();
    }
    return view.order();
}

ImFont* styleFont(TypeStyle style) { return Typography::instance().getFont(style); }

// Fails for a null app, a negative index, or an index at or past the end of the book. The sign
// check comes first, so the cast to size_t cannot wrap a negative index into a large one.
bool selectionValid(const App* app) {
    const int i = contactsPageState().selectedIndex;
    return app && i >= 0 && static_cast<std::size_t>(i) < app->addressBook.entries.size();
}

// If the schema font does not resolve, the current ImGui font is used, so callers get a null font
// only if ImGui itself has none.
ImFont* actionButtonFont() {
    const ButtonStyle style = UISchema::instance().button(kSection, "action-button");
    ImFont* f = UISchema::instance().resolveFont(style.font);
    return f ? f : ImGui::GetFont();
}

// Negative truncate values from the schema are clamped to 0.
int truncateValue(const char* key) { return std::max(0, UISchema::instance().label(kSection, key).truncate); }

// What one frame shares between its parts.
struct Frame {
    // Built once per frame in RenderContactsTab and passed by reference, so a flag set while
    // drawing the rows is seen by the steps that run later in the same frame.
    App* app = nullptr;
    // Effective UI scale, never below 0.01. Every pixel size on the page is multiplied by it.
    float s = 1.0f;
    bool light = false;
    std::string walletKey;
    bool selectionValid = false;
    // These defaults are overwritten each frame from the schema's address-front-label and
    // address-back-label values.
    int front = 20;
    int back = 17;
    // Set by a right-click on a row and consumed by drawContextMenu later in the same frame.
    bool openContextMenu = false;
    // Set when a row's delete action is clicked. The delete itself runs after the clipper loop has
    // finished, not in the middle of drawing the rows.
    bool deleteClicked = false;
};

// An empty address counts as not shielded. Only the first character is tested.
bool isShielded(const std::string& address) { return !address.empty() && address[0] == 'z'; }

void drawTextClipped(ImDrawList* dl, ImFont* font, float size, ImVec2 pos, ImU32 colour, const std::string& text,
                     float clipRight) {
    // The clip's right edge is kept at or past pos.x, so a clipRight to the left of the text gives
    // an empty rect instead of an inverted one. The rect reaches 2 px above the text and 1.5× the
    // size below it, so tall glyphs are not cut. The last argument intersects it with the current
    // clip.
    dl->PushClipRect(ImVec2(pos.x, pos.y - 2.0f), ImVec2(std::max(pos.x, clipRight), pos.y + size * 1.5f), true);
    dl->AddText(font, size, pos, colour, text.c_str());
    dl->PopClipRect();
}

// ---- toolbar, view switch, settings button, search ----

void drawToolbar(Frame& f) {
    ContactsPageState& st = contactsPageState();
    // Add is the primary-coloured button and stays enabled with no selection. The three buttons
    // after it sit inside the disabled block.
    if (drawContactToolbarButton("##ab_add", kGlyphAdd, tr("address_book_add_new"), true)) openAddContact();
    ImGui::SameLine();
    ImGui::BeginDisabled(!f.selectionValid);
    if (drawContactToolbarButton("##ab_edit", kGlyphEdit, tr("edit"), false)) openEditContact(f.app);
    ImGui::SameLine();
    // Armed means the selected row already had one delete request. The label then changes to the
    // confirm text, and the next click removes the entry.
    const bool armed = f.selectionValid && st.pendingDeleteIndex == st.selectedIndex;
    const bool del = drawContactToolbarButton("##ab_del", kGlyphDelete,
                                              armed ? tr("address_book_confirm_delete") : tr("delete"), false);
    // The rect is recorded before the delete acts, so it still describes the button as it was
    // drawn this frame.
    layoutRecord().deleteMin = ImGui::GetItemRectMin();
    layoutRecord().deleteMax = ImGui::GetItemRectMax();
    if (del) deleteSelectedContact(f.app);
    ImGui::SameLine();
    if (drawContactToolbarButton("##ab_copy", kGlyphCopy, tr("copy_address"), false)) copySelectedContactAddress(f.app);
    ImGui::EndDisabled();

    ImGui::SameLine();
    const float s = f.s;
    const float fh = ImGui::GetFrameHeight();
    const float switchW = 132.0f * s;
    // Right-aligns the view switch, the 6-unit gap and the square settings button. The max with 0
    // keeps the group from starting left of the cursor when the row is too narrow.
    const float startX = ImGui::GetCursorScreenPos().x + std::max(0.0f, ImGui::GetContentRegionAvail().x -
                                                                            (switchW + 6.0f * s + fh));
    const ImVec2 pos(startX, ImGui::GetCursorScreenPos().y);
    Settings* settings = f.app ? f.app->settings.get() : nullptr;
    // Stored values go through storedChoice both when read here and when saved.
    const int mode = settings ? rules::storedChoice(settings->contacts_view_mode) : 0;
    const char* glyphs[3] = {kGlyphCards, kGlyphList, kGlyphTable};
    const int clicked = SegmentedControl(ImGui::GetWindowDrawList(), pos, switchW, fh, glyphs, 3, mode,
                                         IconFont(IconSize::Small), "##contactsView", s);
    layoutRecord().viewMin = pos;
    layoutRecord().viewMax = ImVec2(pos.x + switchW, pos.y + fh);
    // SegmentedControl returns a negative value when nothing was clicked. A click writes the
    // setting and saves it at once.
    if (clicked >= 0 && settings) {
        settings->contacts_view_mode = rules::storedChoice(clicked);
        settings->save();
    }
    const ImVec2 buttonPos(pos.x + switchW + 6.0f * s, pos.y);
    ImGui::SetCursorScreenPos(buttonPos);
    FlatButtonStyle style;
    const ColorScheme& cs = GetColorScheme();
    style.textColour = cs.onSurface;
    style.background = withAlphaByte(cs.onSurface, 20);
    style.hoverBackground = withAlphaByte(cs.onSurface, 30);
    style.rounding = 7.0f * s;
    style.handCursor = true;
    style.tooltip = tr("contacts_settings_tip");
    // Only opens the popup. drawSettingsPopup draws it after the editor at the end of the frame.
    if (FlatButton("##contactsSettings", kGlyphSettings, IconFont(IconSize::Small), ImVec2(fh, fh), style))
        contactsPageState().settingsOpen = true;
    layoutRecord().settingsMin = buttonPos;
    layoutRecord().settingsMax = ImVec2(buttonPos.x + fh, buttonPos.y + fh);
    // Close the row with an item of the switch's and button's size.
    ImGui::SetCursorScreenPos(pos);
    ImGui::Dummy(ImVec2(switchW + 6.0f * s + fh, fh));
}

bool drawSearch(Frame& f) {
    ContactsPageState& st = contactsPageState();
    // The search field is at most 700 scaled units wide, narrower if the region is.
    ImGui::SetNextItemWidth(std::min(700.0f * f.s, ImGui::GetContentRegionAvail().x));
    ImGui::InputTextWithHint("##ContactSearch", tr("contacts_search_placeholder"), st.searchText,
                             sizeof st.searchText);
    layoutRecord().searchMin = ImGui::GetItemRectMin();
    layoutRecord().searchMax = ImGui::GetItemRectMax();
    // Returned so handleKeys can ignore the arrow and shortcut keys while the user types in the
    // search field.
    const bool active = ImGui::IsItemActive();
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    return active;
}

// ---- rows of the cards and list views ----

void selectRow(std::int64_t index) {
    ContactsPageState& st = contactsPageState();
    // Moving the selection to another row disarms a pending delete. Clicking the row that is
    // already selected keeps it armed.
    if (st.selectedIndex != static_cast<int>(index)) st.pendingDeleteIndex = -1;
    st.selectedIndex = static_cast<int>(index);
}

// Must run directly after the row's Selectable, because IsItemHovered refers to the last submitted
// item. With AllowDoubleClick, the first click of a double click selects the row and the second
// opens the editor on it.
void handleRowClicks(Frame& f, std::int64_t index, bool clicked) {
    if (clicked) {
        selectRow(index);
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) openEditContact(f.app);
    }
    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        // A right-click selects the row and always disarms a pending delete, so a delete chosen
        // from the context menu only arms on its first use.
        contactsPageState().selectedIndex = static_cast<int>(index);
        contactsPageState().pendingDeleteIndex = -1;
        f.openContextMenu = true;
    }
}

void drawRow(Frame& f, std::int64_t index, bool cards) {
    ContactsPageState& st = contactsPageState();
    const AddressBookEntry& e = f.app->addressBook.entries[static_cast<std::size_t>(index)];
    const AvatarFrameSettings& av = avatarFrameSettings();
    const float s = f.s;
    const float r = 15.0f * s * av.listScale;
    const float pad = 12.0f * s;
    // Row height. Example at scale 1 and list scale 1: r = 15, so a card is 16 + 30 = 46 and a
    // list row is 12 + 30 = 42.
    const float h = (cards ? 16.0f : 12.0f) * s + 2.0f * r;
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();

    ImGui::PushID(static_cast<int>(index));
    const bool selected = st.selectedIndex == static_cast<int>(index);
    // Lets the invisible action buttons placed over the row later in this function take clicks
    // even though the Selectable was submitted first.
    ImGui::SetNextItemAllowOverlap();
    const bool clicked = ImGui::Selectable("##it", selected, ImGuiSelectableFlags_AllowDoubleClick,
                                           ImVec2(ImGui::GetContentRegionAvail().x, h));
    // The action buttons move the cursor, so its position after the Selectable is saved here and
    // restored at the end of the row.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const ImVec2 rmin = ImGui::GetItemRectMin();
    const ImVec2 rmax = ImGui::GetItemRectMax();
    handleRowClicks(f, index, clicked);
    // Only rows the clipper actually drew are recorded.
    layoutRecord().rows.push_back({index, rmin, rmax});
    // The unblocked test keeps rows under a popup or another window from showing hover.
    const bool hovered = IsMouseHoveringRectUnblocked(rmin, rmax);
    if (hovered && !selected) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const bool visible = ImGui::IsRectVisible(rmin, rmax);

    if (cards) {
        const ImU32 fill = selected ? withAlphaByte(cs.primary, 42) : hovered ? withAlphaByte(cs.onSurface, 26)
                                                                         : withAlphaByte(cs.onSurface, 12);
        dl->AddRectFilled(rmin, rmax, fill, 10.0f * s);
        if (selected) dl->AddRect(rmin, rmax, withAlphaByte(cs.primary, 150), 10.0f * s, 0, 1.6f * s);
    } else {
        if (selected)
            dl->AddRectFilled(rmin, rmax, withAlphaByte(cs.primary, 34));
        else if (hovered)
            dl->AddRectFilled(rmin, rmax, withAlphaByte(cs.onSurface, 16));
        dl->AddLine(ImVec2(rmin.x + pad, rmax.y - 0.5f), ImVec2(rmax.x - pad, rmax.y - 0.5f),
                    withAlphaByte(cs.onSurface, 24));
    }

    const bool shielded = isShielded(e.address);
    const bool leftTab = av.shape == AvatarLeftTab;
    drawContactAvatar(dl, ImVec2(rmin.x + pad + r, rmin.y + h * 0.5f), r, e, shielded,
                      contactBadgeColor(shielded, f.light), f.light, s, styleFont(TypeStyle::Subtitle2),
                      IconFont(IconSize::Small), visible, av.shape, rmin, ImVec2(rmin.x + h, rmax.y),
                      cards ? 10.0f * s : 0.0f);

    ImFont* smallIcons = IconFont(IconSize::Small);
    const float iconSize = FontDrawSize(smallIcons);
    // Side of each square action button: the icon size plus 8 scaled units.
    const float B = 8.0f * s + iconSize;
    const bool global = rules::isGlobalScope(e.scope);
    const float g = global ? B : 0.0f;
    // Where the text starts. With the left-tab shape the tab is h wide. Otherwise the text follows
    // the round or square avatar plus a pad on each side.
    const float Q = leftTab ? rmin.x + h + pad : rmin.x + pad + 2.0f * r + pad;
    // Right limit of the text. Room for three action buttons, the optional globe glyph and a
    // 6-unit gap is always kept free, so the text does not move when the buttons appear. Example
    // at s = 1 with a 16-pixel icon: B = 24, so a non-global row keeps 12 + 6 + 72 = 90 px free at
    // the right.
    const float R = rmax.x - pad - (6.0f * s + 3.0f * B + g);

    ImFont* nameFont = styleFont(TypeStyle::Subtitle2);
    ImFont* addrFont = styleFont(TypeStyle::Caption);
    const float nameSize = FontDrawSize(nameFont) * av.listScale;
    const float addrSize = FontDrawSize(addrFont) * av.listScale;
    const float block = nameSize + 3.0f * s + addrSize;
    // Centres the name, the 3-unit gap and the address line as one block in the row's height.
    const float top = rmin.y + (h - block) * 0.5f;
    drawTextClipped(dl, nameFont, nameSize, ImVec2(Q, top), cs.onSurface, e.label, R);
    std::string shown = e.address;
    // A hovered row shows the full address, cut only by the clip at R. Other rows get it shortened
    // to the measured width between Q and R.
    if (!hovered) {
        auto width = [addrFont, addrSize](const std::string& t) {
            // With no font the measured width is 0, so shortening cannot depend on measurement.
            return addrFont ? addrFont->CalcTextSizeA(addrSize, 1e9f, 0.0f, t.c_str()).x : 0.0f;
        };
        shown = rules::shortenRowAddress(e.address, R - Q, f.front, f.back, width);
    }
    drawTextClipped(dl, addrFont, addrSize, ImVec2(Q, top + nameSize + 3.0f * s), cs.onSurfaceMedium, shown, R);

    // Running right edge: the globe glyph takes its space first, and the action buttons then line
    // up to its left.
    float right = rmax.x - pad;
    if (global && smallIcons) {
        const ImVec2 gs = smallIcons->CalcTextSizeA(iconSize, 1e9f, 0.0f, kGlyphPublic);
        dl->AddText(smallIcons, iconSize, ImVec2(right - gs.x, rmin.y + (h - gs.y) * 0.5f), cs.onSurfaceMedium,
                    kGlyphPublic);
        right -= gs.x + 8.0f * s;
    }

    if (selected || hovered) {
        struct Action {
            int id;
            const char* glyph;
            const char* tip;
        };
        // Ids 100 to 102 are unique within the row's ID scope. Delete is first in the array, so it
        // ends up rightmost.
        const Action actions[3] = {{100, kGlyphDelete, "delete"}, {101, kGlyphEdit, "edit"},
                                   {102, kGlyphCopy, "copy_address"}};
        float x = right;
        for (const Action& a : actions) {
            x -= B;
            const ImVec2 bmin(x, rmin.y + (h - B) * 0.5f);
            ImGui::SetCursorScreenPos(bmin);
            ImGui::PushID(a.id);
            const bool hit = ImGui::InvisibleButton("##act", ImVec2(B, B));
            const bool bh = ImGui::IsItemHovered();
            ImGui::PopID();
            if (bh) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                Tooltip("%s", tr(a.tip));
            }
            ImU32 colour = bh ? cs.onSurface : cs.onSurfaceMedium;
            // An armed delete is shown in the error colour, whether or not it is hovered.
            if (a.id == 100 && st.pendingDeleteIndex == static_cast<int>(index)) colour = readableErrorColor();
            if (smallIcons) {
                const ImVec2 gs = smallIcons->CalcTextSizeA(iconSize, 1e9f, 0.0f, a.glyph);
                dl->AddText(smallIcons, iconSize, ImVec2(bmin.x + (B - gs.x) * 0.5f, bmin.y + (B - gs.y) * 0.5f),
                            colour, a.glyph);
            }
            // The row is selected first because the copy, edit and delete helpers all act on the
            // selected entry. Delete is only flagged here and runs after the list loop.
            if (hit) {
                selectRow(index);
                if (a.id == 102)
                    copySelectedContactAddress(f.app);
                else if (a.id == 101)
                    openEditContact(f.app);
                else
                    f.deleteClicked = true;
            }
            // Leaves a 2-unit gap between neighbouring buttons.
            x -= 2.0f * s;
        }
    }
    ImGui::SetCursorScreenPos(after);
    ImGui::PopID();
}

void drawEmptyState(const Frame& f, float areaH) {
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImFont* big = IconFont(IconSize::Large);
    // If the large icon font is missing, H5 is used. If that is missing too, no glyph is drawn and
    // the message starts at 32% of the area's height.
    if (!big) big = styleFont(TypeStyle::H5);
    const float bigSize = FontDrawSize(big);
    float y = origin.y + 0.32f * areaH;
    if (big) {
        const ImVec2 gs = big->CalcTextSizeA(bigSize, 1e9f, 0.0f, kGlyphContacts);
        dl->AddText(big, bigSize, ImVec2(origin.x + (width - gs.x) * 0.5f, y), cs.onSurfaceDisabled, kGlyphContacts);
        y += gs.y + 8.0f * f.s;
    }
    // While the book is read, an empty list says so rather than that there are no contacts.
    const char* message = f.app->addressBook.loading()         ? tr("contacts_loading")
                          : f.app->addressBook.entries.empty() ? tr("address_book_empty")
                                                               : tr("contacts_search_no_match");
    ImFont* body = styleFont(TypeStyle::Body2);
    const float bodySize = FontDrawSize(body);
    if (body) {
        const ImVec2 ts = body->CalcTextSizeA(bodySize, 1e9f, 0.0f, message);
        dl->AddText(body, bodySize, ImVec2(origin.x + (width - ts.x) * 0.5f, y), cs.onSurfaceMedium, message);
    }
    // Lets the layout record tell an empty list apart from one with no visible rows.
    layoutRecord().emptyState = true;
}

GlassPanelSpec listPanelSpec(float s) {
    GlassPanelSpec spec;
    spec.rounding = LayoutTokens::glassRounding * s;
    spec.fillAlpha = 14;
    spec.borderAlpha = 34;
    spec.borderWidth = 1.0f;
    return spec;
}

// The rows' height and the space between them, as drawRow lays them out.
float rowStep(const Frame& f, bool cards) {
    const float r = 15.0f * f.s * avatarFrameSettings().listScale;
    return (cards ? 16.0f : 12.0f) * f.s + 2.0f * r + (cards ? 8.0f * f.s : 0.0f);
}

void drawCardsOrList(Frame& f, const std::vector<std::int64_t>& order, bool cards, float areaH) {
    const float s = f.s;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // The glass panel is drawn on the parent window's draw list, behind the transparent child that
    // holds the rows.
    DrawGlassPanel(ImGui::GetWindowDrawList(), origin, ImVec2(origin.x + width, origin.y + areaH), listPanelSpec(s));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.0f * s, 10.0f * s));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild("##contactList", ImVec2(width, areaH), ImGuiChildFlags_AlwaysUseWindowPadding,
                      ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
    // The child opts out of ImGui's own wheel scrolling, so scrolling is left to
    // SmoothScrollCurrentWindow.
    SmoothScrollCurrentWindow(12.0f);
    if (order.empty()) {
        drawEmptyState(f, areaH);
    } else {
        // Transparent header colours make the Selectable invisible. drawRow paints its own
        // selected and hover fills.
        ImGui::PushStyleColor(ImGuiCol_Header, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_HeaderHovered, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_HeaderActive, IM_COL32(0, 0, 0, 0));
        // Cards get an 8-unit gap between them, list rows none. rowStep adds the same gap.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, cards ? 8.0f * s : 0.0f));
        // Only the rows in view are drawn: a book of any size costs a page of rows.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(order.size()), rowStep(f, cards));
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                drawRow(f, order[static_cast<std::size_t>(i)], cards);
        ImGui::Dummy(ImVec2(0.0f, 0.0f));  // the rows' cursor moves end on an item
        // Runs once, after the clipper loop, so a row is never removed while the loop is still
        // reading the book.
        if (f.deleteClicked) deleteSelectedContact(f.app);
        ImGui::PopStyleVar();
        ImGui::PopStyleColor(3);
        // A left click on empty list space, not on any row or button, clears the selection and
        // disarms delete.
        if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsAnyItemHovered()) {
            contactsPageState().selectedIndex = -1;
            contactsPageState().pendingDeleteIndex = -1;
        }
    }
    // Pops the child background and padding pushed before BeginChild.
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

// ---- table view ----

// One row of the table view.
void drawTableRow(Frame& f, std::int64_t index) {
    const float s = f.s;
    const ColorScheme& cs = GetColorScheme();
    const AvatarFrameSettings& av = avatarFrameSettings();
    ImFont* smallIcons = IconFont(IconSize::Small);
    const AddressBookEntry& e = f.app->addressBook.entries[static_cast<std::size_t>(index)];
    const bool shielded = isShielded(e.address);
    ImGui::PushID(static_cast<int>(index));
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    const float line = ImGui::GetTextLineHeight();
    const ImVec2 sq = ImGui::GetCursorScreenPos();
    // Reserves a line-height square for the avatar in the first column. The avatar is drawn at
    // this square after the Selectable.
    ImGui::Dummy(ImVec2(line, line));
    const bool visible = ImGui::IsItemVisible();
    ImGui::SameLine(0.0f, 6.0f * s);
    const bool selected = contactsPageState().selectedIndex == static_cast<int>(index);
    const bool clicked =
        ImGui::Selectable((e.label + "##sel").c_str(), selected,
                          ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick);
    layoutRecord().rows.push_back({index, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    handleRowClicks(f, index, clicked);
    // The left-tab shape has no form at line size, so the table uses a square in its place.
    const int shape = av.shape == AvatarLeftTab ? AvatarSquare : av.shape;
    drawContactAvatar(ImGui::GetWindowDrawList(), ImVec2(sq.x + line * 0.5f, sq.y + line * 0.5f), line * 0.5f, e,
                      shielded, contactBadgeColor(shielded, f.light), f.light, s, styleFont(TypeStyle::Caption),
                      smallIcons, visible, shape);

    ImGui::TableSetColumnIndex(1);
    // Z or T in the badge colour, chosen by the same first-character test as the avatar.
    Typography::instance().textColored(TypeStyle::Subtitle2, contactBadgeColor(shielded, f.light),
                                       shielded ? "Z" : "T");
    ImGui::SameLine(0.0f, 6.0f * s);
    // The address is cut to the schema's head and tail lengths. The full text shows in a tooltip.
    ImGui::TextUnformatted(util::truncateHeadTail(e.address, f.front, f.back).c_str());
    if (ImGui::IsItemHovered()) Tooltip("%s", e.address.c_str());
    if (rules::isGlobalScope(e.scope)) {
        ImGui::SameLine(0.0f, 8.0f * s);
        {
            FontScope font(smallIcons ? smallIcons : styleFont(TypeStyle::Body2));
            ImGui::PushStyleColor(ImGuiCol_Text, cs.onSurfaceMedium);
            ImGui::TextUnformatted(kGlyphPublic);
            ImGui::PopStyleColor();
        }
        if (ImGui::IsItemHovered()) Tooltip("%s", tr("contact_global_badge_tt"));
    }
    ImGui::TableSetColumnIndex(2);
    ImGui::TextUnformatted(e.notes.c_str());
    ImGui::PopID();
}

const std::vector<std::int64_t>& drawTable(Frame& f, float areaH) {
    const float s = f.s;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    DrawGlassPanel(ImGui::GetWindowDrawList(), origin, ImVec2(origin.x + width, origin.y + areaH), listPanelSpec(s));
    // The point under the panel where the cursor is put after the table, so the count line sits
    // below the panel whatever the table's height.
    const ImVec2 below(origin.x, origin.y + areaH);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + 12.0f * s, origin.y + 10.0f * s));
    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_Sortable | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_ScrollY;
    // When BeginTable fails, an order is still returned, built with column 0 ascending, so the
    // context menu and keys still have something to work on.
    if (!ImGui::BeginTable("AddressBookTable", 3, flags, ImVec2(width - 24.0f * s, areaH - 20.0f * s))) {
        ImGui::SetCursorScreenPos(below);
        ImGui::Dummy(ImVec2(0, 0));
        return shownOrder(f.app, 0, false, f.walletKey);
    }
    ImGui::TableSetupColumn(tr("label"), ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_DefaultSort, 1.5f);
    ImGui::TableSetupColumn(tr("address_label"), ImGuiTableColumnFlags_WidthStretch, 2.6f);
    ImGui::TableSetupColumn(tr("notes"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    // Freezes the header row while the body scrolls.
    ImGui::TableSetupScrollFreeze(0, 1);
    // Headers are submitted one by one instead of through TableHeadersRow, so each header's rect
    // can be recorded.
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    for (int c = 0; c < 3; ++c) {
        ImGui::TableSetColumnIndex(c);
        ImGui::TableHeader(ImGui::TableGetColumnName(c));
        layoutRecord().headerMin[c] = ImGui::GetItemRectMin();
        layoutRecord().headerMax[c] = ImGui::GetItemRectMax();
    }
    // Stays -1 with descending false when the table reports no sort spec.
    int column = -1;
    bool descending = false;
    if (const ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs(); specs && specs->SpecsCount > 0) {
        column = specs->Specs[0].ColumnIndex;
        descending = specs->Specs[0].SortDirection == ImGuiSortDirection_Descending;
    }
    const std::vector<std::int64_t>& order = shownOrder(f.app, column, descending, f.walletKey);
    // Only the rows in view are submitted (their height measured on the first).
    ImGuiListClipper clipper;
    // No row height is given, so the clipper measures it on the first row.
    clipper.Begin(static_cast<int>(order.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
            drawTableRow(f, order[static_cast<std::size_t>(row)]);
    }
    ImGui::EndTable();
    ImGui::SetCursorScreenPos(below);
    ImGui::Dummy(ImVec2(0, 0));
    return order;
}

// ---- context menu, count line, keys ----

void drawContextMenu(Frame& f) {
    // OpenPopup is called only in the frame of the right-click. BeginPopup keeps the menu showing
    // after that until it closes.
    if (f.openContextMenu) ImGui::OpenPopup("##contactCtx");
    if (!ImGui::BeginPopup("##contactCtx")) return;
    if (ImGui::MenuItem(tr("copy_address"))) copySelectedContactAddress(f.app);
    if (ImGui::MenuItem(tr("edit"))) openEditContact(f.app);
    ImGui::Separator();
    // Goes through the two-step delete. Since a right-click disarms, the first use only arms, and
    // the entry is removed on the second.
    if (ImGui::MenuItem(tr("delete"))) deleteSelectedContact(f.app);
    ImGui::EndPopup();
}

void drawCountLine(const Frame& f) {
    if (f.app->addressBook.loading()) {
        ImGui::TextDisabled("%s", tr("contacts_loading"));
        return;
    }
    const std::size_t n = f.app->addressBook.entries.size();
    char text[160];
    // Counts the whole book, not the filtered rows. The singular key is used only when n is 1.
    // snprintf cuts the text to fit 160 bytes.
    std::snprintf(text, sizeof text, tr(n == 1 ? "address_book_count_one" : "address_book_count"), n);
    ImGui::TextDisabled("%s", text);
}

void handleKeys(Frame& f, const std::vector<std::int64_t>& order, bool searchActive) {
    // Keys are ignored while the search field or any other widget is active, while the editor is
    // open, or when nothing is shown.
    if (searchActive || ImGui::IsAnyItemActive() || contactEditorOpen() || order.empty()) return;
    ContactsPageState& st = contactsPageState();
    const bool down = ImGui::IsKeyPressed(ImGuiKey_DownArrow, true);
    // If both arrows are pressed, down wins.
    const bool up = !down && ImGui::IsKeyPressed(ImGuiKey_UpArrow, true);
    if (down || up) {
        // Steps through the shown order, not the book's own order, so the arrows follow the
        // current sort and filter.
        st.selectedIndex = static_cast<int>(rules::arrowStep(order, st.selectedIndex, down));
        st.pendingDeleteIndex = -1;
        return;
    }
    // Enter and Delete use no key repeat, so holding Delete cannot arm and then confirm on its
    // own. It takes two separate presses.
    if (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)) {
        openEditContact(f.app);
    } else if (ImGui::IsKeyPressed(ImGuiKey_Delete, false)) {
        deleteSelectedContact(f.app);
    } else if (ImGui::GetIO().KeyCtrl && ImGui::IsKeyPressed(ImGuiKey_C, false)) {
        copySelectedContactAddress(f.app);
    }
}

// ---- settings popup ----

const AddressBookEntry& samplePerson() {
    // Fixed entries for the settings popup's preview rows. The static lifetime keeps the returned
    // references valid.
    static const AddressBookEntry e{"Alice Moreau", "zs1alicepreview9x8c7v6b5n4m3q2w1e0r9t8y7u6i5o4", "", "global", ""};
    return e;
}
const AddressBookEntry& sampleTeam() {
    static const AddressBookEntry e{"Mining team", "t1TeamPreviewAddr4x9c2v7b1n8m3q6w5e0r", "", "global", ""};
    return e;
}

void drawSettingsPopup(Frame& f) {
    ContactsPageState& st = contactsPageState();
    Settings* settings = f.app ? f.app->settings.get() : nullptr;
    // Without settings the popup never shows, even when settingsOpen is set.
    if (!st.settingsOpen || !settings) return;
    OverlayDialogSpec spec;
    spec.title = tr("contacts_settings_title");
    // The dialog clears settingsOpen through this pointer when it is closed.
    spec.open = &st.settingsOpen;
    spec.variant = 1;
    spec.maxWidth = 460.0f;
    spec.fixedHeight = 0.0f;
    spec.provisionalHeight = 0.92f;
    spec.scrimAlpha = 0.85f;
    spec.idSuffix = "contactsettings";
    if (!BeginOverlayDialog(spec)) return;
    const float s = f.s;
    const AvatarFrameSettings& av = avatarFrameSettings();
    const float r = 15.0f * s * av.listScale;
    const float h = 16.0f * s + 2.0f * r;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // Two preview rows, an 8-unit gap and 10 units of padding above and below. Example at s = 1
    // and list scale 1: h = 46, so 92 + 8 + 20 = 120.
    const float panelH = 2.0f * h + 8.0f * s + 20.0f * s;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    DrawGlassPanel(dl, origin, ImVec2(origin.x + width, origin.y + panelH), listPanelSpec(s));
    const ImVec2 inner(origin.x + 10.0f * s, origin.y + 10.0f * s);
    drawContactPreviewRow(dl, inner, width - 20.0f * s, samplePerson(), av.shape, av.listScale);
    drawContactPreviewRow(dl, ImVec2(inner.x, inner.y + h + 8.0f * s), width - 20.0f * s, sampleTeam(), av.shape,
                          av.listScale);
    // The panel and rows were drawn straight on the draw list, so this Dummy reserves their space
    // in the layout.
    ImGui::Dummy(ImVec2(width, panelH));
    ImGui::Dummy(ImVec2(0, 10.0f * s));

    const float slot = 210.0f * s;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("contacts_avatar_shape"));
    ImGui::SameLine();
    // The shape control sits right-aligned in a 210-unit slot. The Dummy below registers it as an
    // item.
    const ImVec2 shapePos(origin.x + width - slot, ImGui::GetCursorScreenPos().y);
    const char* shapes[3] = {tr("contacts_shape_circle"), tr("contacts_shape_square"), tr("contacts_shape_tab")};
    const int current = rules::storedChoice(settings->contacts_avatar_shape);
    const int chosen = SegmentedControl(dl, shapePos, slot, ImGui::GetFrameHeight(), shapes, 3, current,
                                        styleFont(TypeStyle::Caption), "##contactsShape", s);
    ImGui::SetCursorScreenPos(shapePos);
    ImGui::Dummy(ImVec2(slot, ImGui::GetFrameHeight()));
    // Saves only on a real change, not when the current segment is clicked again.
    if (chosen >= 0 && chosen != current) {
        settings->contacts_avatar_shape = rules::storedChoice(chosen);
        settings->save();
    }
    ImGui::Dummy(ImVec2(0, 4.0f * s));

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("contacts_list_scale"));
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(origin.x + width - slot, ImGui::GetCursorScreenPos().y));
    ImGui::SetNextItemWidth(slot);
    float scale = settings->contacts_list_scale;
    // The slider clamps to 0.8–1.5, and clampListScale is applied again before the value is
    // stored.
    if (ImGui::SliderFloat("##contactsScale", &scale, 0.8f, 1.5f, "%.2fx", ImGuiSliderFlags_AlwaysClamp)) {
        settings->contacts_list_scale = rules::clampListScale(scale);
        settings->save();
    }
    layoutRecord().scaleMin = ImGui::GetItemRectMin();
    layoutRecord().scaleMax = ImGui::GetItemRectMax();
    ImGui::Dummy(ImVec2(0, 8.0f * s));

    const char* done = tr("chat_settings_done");
    // Width of the Done button: the text width, both frame paddings and 28 extra scaled units. It
    // is then centred in the dialog.
    const float doneW = 28.0f * s + 2.0f * ImGui::GetStyle().FramePadding.x +
                        CalcTextSizeIn(styleFont(TypeStyle::Button), done).x;
    ImGui::SetCursorScreenPos(ImVec2(origin.x + (width - doneW) * 0.5f, ImGui::GetCursorScreenPos().y));
    const ColorScheme& cs = GetColorScheme();
    ImGui::PushStyleColor(ImGuiCol_Button, withAlphaByte(cs.primary, 205));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, cs.primary);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, withAlphaByte(cs.primary, 235));
    if (GlassButton(done, ImVec2(doneW, 0.0f), styleFont(TypeStyle::Button))) st.settingsOpen = false;
    ImGui::PopStyleColor(3);
    EndOverlayDialog();
}

}  // namespace

ContactsPageState& contactsPageState() {
    // Shared page state for the whole program, reset only by resetContactsPage.
    static ContactsPageState s;
    return s;
}

const ContactsLayout& lastContactsLayout() { return layoutRecord(); }

bool consumeContactsRedrawRequest() {
    // Both flags are read and cleared in separate statements, so the picker's flag is cleared even
    // when the avatar flag was already set.
    const bool avatar = std::exchange(avatarFrameSettings().redrawRequested, false);
    const bool picker = std::exchange(ImagePicker::redrawRequested, false);
    return avatar || picker;
}

// Clears the editor buffers for a new entry. Avatar kind 0 is the badge. The focus and rescan
// requests are handled by the editor when it next renders.
void openAddContact() {
    ContactEditorState& e = contactEditorState();
    e.label[0] = e.address[0] = e.notes[0] = '\0';
    e.global = false;
    e.avatarSpec.clear();
    e.iconSearch[0] = '\0';
    e.avatarKind = 0;
    e.focusRequest = true;
    e.rescanRequest = true;
    e.addMode = true;
}

void openEditContact(App* app) {
    // Does nothing without a valid selection, so edit, Enter and a double click are no-ops then.
    if (!selectionValid(app)) return;
    const AddressBookEntry& entry = app->addressBook.entries[static_cast<std::size_t>(contactsPageState().selectedIndex)];
    ContactEditorState& e = contactEditorState();
    // Cut at whole characters: half a character would make the save fail.
    util::copyToBuffer(e.label, entry.label);
    util::copyToBuffer(e.address, entry.address);
    util::copyToBuffer(e.notes, entry.notes);
    e.global = rules::isGlobalScope(entry.scope);
    e.avatarSpec = entry.avatar;
    // rfind with position 0 is a prefix test: "icon:" gives kind 1, "img:" gives kind 2, and
    // anything else, including an empty spec, gives 0.
    e.avatarKind = entry.avatar.rfind("icon:", 0) == 0 ? 1 : entry.avatar.rfind("img:", 0) == 0 ? 2 : 0;
    e.iconSearch[0] = '\0';
    e.focusRequest = true;
    e.rescanRequest = true;
    e.editMode = true;
}

// Two-step delete. The first call only arms the selected index. A second call with the same
// selection removes it. The selection is cleared whether or not the save succeeds, and remove's
// result picks the message.
void deleteSelectedContact(App* app) {
    if (!selectionValid(app)) return;
    ContactsPageState& st = contactsPageState();
    if (st.pendingDeleteIndex != st.selectedIndex) {
        st.pendingDeleteIndex = st.selectedIndex;
        return;
    }
    const bool saved = app->addressBook.remove(static_cast<std::size_t>(st.selectedIndex));
    st.selectedIndex = -1;
    st.pendingDeleteIndex = -1;
    if (saved) NotificationManager::instance().success(tr("address_book_deleted"));
    else NotificationManager::instance().error(tr("address_book_not_saved"));
}

// Copies the selected entry's full address, not the shortened text, and shows a short info notice
// whose duration comes from the schema, defaulting to 1.0.
void copySelectedContactAddress(App* app) {
    if (!selectionValid(app)) return;
    ImGui::SetClipboardText(app->addressBook.entries[static_cast<std::size_t>(contactsPageState().selectedIndex)]
                                .address.c_str());
    NotificationManager::instance().push(tr("address_copied"), NotificationType::Info,
                                         notificationDuration("duration-info", 1.0f));
}

// The GlassButton gets only an ID label and shows no text of its own. The glyph and label are then
// drawn as one group centred on it. Width = both frame paddings + glyph + 6 scaled units + label.
bool drawContactToolbarButton(const char* id, const char* glyph, const char* label, bool primary) {
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    ImFont* icons = IconFont(IconSize::Small);
    ImFont* font = actionButtonFont();
    const ImVec2 gs = CalcTextSizeIn(icons, glyph);
    const ImVec2 ls = CalcTextSizeIn(font, label);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 size(2.0f * style.FramePadding.x + gs.x + 6.0f * s + ls.x, ImGui::GetFrameHeight());
    const ColorScheme& cs = GetColorScheme();
    if (primary) {
        ImGui::PushStyleColor(ImGuiCol_Button, withAlphaByte(cs.primary, 205));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, cs.primary);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, withAlphaByte(cs.primary, 235));
    }
    const bool clicked = GlassButton(id, size, font);
    // Pops only what the primary branch pushed.
    if (primary) ImGui::PopStyleColor(3);
    const ImVec2 bmin = ImGui::GetItemRectMin();
    const ImVec2 bmax = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    const float groupW = gs.x + 6.0f * s + ls.x;
    const float x = bmin.x + (bmax.x - bmin.x - groupW) * 0.5f;
    const float cy = (bmin.y + bmax.y) * 0.5f;
    // A missing icon or label font skips that part and leaves the button's width unchanged.
    if (icons) dl->AddText(icons, FontDrawSize(icons), ImVec2(x, cy - gs.y * 0.5f), text, glyph);
    if (font) dl->AddText(font, FontDrawSize(font), ImVec2(x + gs.x + 6.0f * s, cy - ls.y * 0.5f), text, label);
    return clicked;
}

// Paints a row with the cards view's geometry and a fixed 12-unit pad, without items or clicks, so
// it can go onto any draw list.
void drawContactPreviewRow(ImDrawList* drawList, ImVec2 topLeft, float width, const AddressBookEntry& entry,
                           int shape, float listScale) {
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    const float r = 15.0f * s * listScale;
    const float h = 16.0f * s + 2.0f * r;
    const ColorScheme& cs = GetColorScheme();
    const bool light = rules::isLightColour(inlineBackgroundColor());
    const bool shielded = isShielded(entry.address);
    drawList->AddRectFilled(topLeft, ImVec2(topLeft.x + width, topLeft.y + h), withAlphaByte(cs.onSurface, 18), 10.0f * s);
    drawContactAvatar(drawList, ImVec2(topLeft.x + 12.0f * s + r, topLeft.y + h * 0.5f), r, entry, shielded,
                      contactBadgeColor(shielded, light), light, s, styleFont(TypeStyle::Subtitle2),
                      IconFont(IconSize::Small), true, shape, topLeft, ImVec2(topLeft.x + h, topLeft.y + h),
                      10.0f * s);
    // Same text start as drawRow: 12 + 2r + 12 units, or after the tab for the left-tab shape.
    const float x = shape == AvatarLeftTab ? topLeft.x + h + 12.0f * s : topLeft.x + 24.0f * s + 2.0f * r;
    const float right = topLeft.x + width - 12.0f * s;
    ImFont* nameFont = styleFont(TypeStyle::Subtitle2);
    ImFont* addrFont = styleFont(TypeStyle::Caption);
    const float nameSize = FontDrawSize(nameFont) * listScale;
    const float addrSize = FontDrawSize(addrFont) * listScale;
    const float top = topLeft.y + (h - (nameSize + 3.0f * s + addrSize)) * 0.5f;
    drawTextClipped(drawList, nameFont, nameSize, ImVec2(x, top), cs.onSurface, entry.label, right);
    // Uses the schema's fixed head and tail lengths instead of fitting the text to the row's
    // width.
    drawTextClipped(drawList, addrFont, addrSize, ImVec2(x, top + nameSize + 3.0f * s), cs.onSurfaceMedium,
                    util::truncateHeadTail(entry.address, truncateValue("address-front-label"),
                                           truncateValue("address-back-label")),
                    right);
}

// Order within a frame: clear the per-frame record, load the avatar settings, adopt legacy scopes
// if needed, draw toolbar, search and list, then the context menu, count line and keys inside the
// scrolling child, and after it the editor and settings popup.
void RenderContactsTab(App* app) {
    if (!app) return;
    ContactsLayout& layout = layoutRecord();
    layout.rows.clear();
    layout.emptyState = false;

    // Frame start: the avatar budget and settings, the wallet's scope.
    AvatarFrameSettings& av = avatarFrameSettings();
    // The avatar load budget starts again at 0 each frame.
    av.loadsThisFrame = 0;
    Settings* settings = app->settings.get();
    av.shape = settings ? rules::storedChoice(settings->contacts_avatar_shape) : 0;
    av.listScale = settings ? rules::clampListScale(settings->contacts_list_scale) : 1.0f;
    av.animate = settings ? settings->animate_avatars : true;

    Frame f;
    f.app = app;
    f.s = std::max(0.01f, Layout::currentEffectiveScale());
    f.light = rules::isLightColour(inlineBackgroundColor());
    f.walletKey = app->walletScopeKey();
    // Adoption runs only with a non-empty wallet key and at most one wallet entry, and only when
    // the book or key has changed since the last run.
    if (!f.walletKey.empty() && app->walletIndex.entries.size() <= 1) {
        const AdoptionKey key{app->addressBook.revision, app->addressBook.entries.size(),
                              app->addressBook.entries.data(), f.walletKey};
        if (lastAdoption() != key) {
            app->addressBook.adoptLegacyScopes(f.walletKey);
            lastAdoption() = key;
        }
    }
    f.selectionValid = selectionValid(app);
    f.front = truncateValue("address-front-label");
    f.back = truncateValue("address-back-label");

    ImGui::BeginChild("##ContactsScroll", ImVec2(0, 0), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoBackground);
    drawToolbar(f);
    const bool searchActive = drawSearch(f);

    ContactsPageState& st = contactsPageState();
    // Leaves one line with its spacing below the list for the count line, and never goes under 120
    // scaled units.
    const float areaH = std::max(120.0f * f.s, ImGui::GetContentRegionAvail().y -
                                                   (ImGui::GetTextLineHeightWithSpacing() +
                                                    ImGui::GetStyle().ItemSpacing.y));
    const int mode = settings ? rules::storedChoice(settings->contacts_view_mode) : 0;
    const std::vector<std::int64_t>* shown = nullptr;
    // The table gets its order from inside drawTable, using its sort spec. The other views get it
    // first with column 0 ascending. Either way, the pointer refers to the static view.
    if (mode == ContactsTable) {
        shown = &drawTable(f, areaH);
    } else {
        shown = &shownOrder(app, 0, false, f.walletKey);
        drawCardsOrList(f, *shown, mode == ContactsCards, areaH);
    }
    const std::vector<std::int64_t>& order = *shown;
    drawContextMenu(f);
    drawCountLine(f);
    handleKeys(f, order, searchActive);
    ImGui::EndChild();

    // Drawn after the child ends, so the editor is not inside the scrolling area. It gets the
    // selection as this frame's clicks and keys left it.
    renderContactEditor(app, actionButtonFont(), f.walletKey, st.selectedIndex);
    drawSettingsPopup(f);
}

void resetContactsPage() {
    // Puts all of the page's static state back to its defaults: page state, layout record, cached
    // order, adoption key, avatar settings and the editor.
    contactsPageState() = ContactsPageState{};
    layoutRecord() = ContactsLayout{};
    contactsView().reset();
    lastAdoption().reset();
    avatarFrameSettings() = AvatarFrameSettings{};
    ContactEditorState& e = contactEditorState();
    e = ContactEditorState{};
}

}  // namespace quorvex::ui
