// The open conversation's header (avatar, name or rename field, address
// line, action buttons) and the header's delete and chat settings dialogs.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/chat/chat_page.h"
#include "ui/pages/chat/chat_page_parts.h"
#include "ui/pages/chat/chat_page_rules.h"
#include "ui/pages/chat/chat_settings_panel.h"
#include "ui/pages/chat/chat_text.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

namespace quorvex::ui::chat_parts {

namespace {

using util::tr;

ImFont* styleFont(TypeStyle style) { return Typography::instance().getFont(style); }

// Linear search for the conversation id in a settings list. An empty list gives false, and
// duplicates make no difference. The header uses it to test whether a chat is muted.
bool listed(const std::vector<std::string>& list, const std::string& cid) {
    return std::find(list.begin(), list.end(), cid) != list.end();
}

// Turns a packed scheme colour into the ImVec4 form that ImGui::PushStyleColor needs, for the
// dialogs' text colours.
ImVec4 colour(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

// The address line's items and their widths at the header's scale. The
// address itself is on it only under a label: otherwise the name already
// is the address.
struct AddressLine {
    std::string shortAddress;  // empty when the name shows the address
    float lockWidth = 0.0f;  // icon and its gap; 0 without a key
    float addressWidth = 0.0f;
    float pillTextWidth = 0.0f;
    float pillWidth = 0.0f;  // pill and its gap; 0 with a key
    float total() const { return lockWidth + addressWidth + pillWidth; }
};

// Only the Unverified trust value counts here. Every other trust state gets the normal lock tint
// and the normal buttons.
bool unverified(const ChatConversationSummary& c) { return c.trust == chat::ChatSenderTrust::Unverified; }

// Measures the address line once, so that drawHeader can take its width from the name area and
// drawAddressLine can draw at the same offsets. The address text is present only for labelled
// conversations. The lock and the awaiting-key pill rest on complementary tests of peerKey, so
// exactly one of them has a nonzero width.
AddressLine measureAddressLine(const ChatConversationSummary& c, float s) {
    AddressLine line;
    ImFont* caption = styleFont(TypeStyle::Caption);
    if (c.labelled) {
        line.shortAddress = elideMiddle(c.peerAddress, 10, 6);
        // The floor of 1 keeps the copy area from getting a zero width when the elided address
        // measures as nothing.
        line.addressWidth = std::max(1.0f, CalcTextSizeIn(caption, line.shortAddress.c_str()).x);
    }
    if (!c.peerKey.empty()) line.lockWidth = CalcTextSizeIn(IconFont(IconSize::Small), kGlyphLock).x + 5.0f * s;
    if (c.peerKey.empty()) {
        line.pillTextWidth = CalcTextSizeIn(caption, tr("chat_awaiting_key")).x;
        // The 8s is the gap before the pill and the 14s is its inner padding, 7s on each side as
        // drawAddressLine draws it. At s = 1 with text 60 wide, the pill takes 8 + 60 + 14 = 82.
        line.pillWidth = 8.0f * s + line.pillTextWidth + 14.0f * s;
    }
    return line;
}

// Copies the full address on a click of the area, with the hand cursor and
// the tooltip while hovered; true while hovered.
bool addressCopyArea(const char* id, const ChatConversationSummary& c, ImVec2 at, ImVec2 size) {
    ImGui::SetCursorScreenPos(at);
    // ImGui asserts on a zero-sized InvisibleButton, so each side is floored to 1. The return
    // value is true only on the frame the area is clicked.
    const bool copy = ImGui::InvisibleButton(id, ImVec2(std::max(1.0f, size.x), std::max(1.0f, size.y)));
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        Tooltip("%s", tr("chat_copy_address_tip"));
    }
    if (copy) {
        // Copies the full peerAddress, not the elided text the user sees.
        ImGui::SetClipboardText(c.peerAddress.c_str());
        NotificationManager::instance().success(tr("copied"));
    }
    return hovered;
}

// Draws the lock, then the address, then the pill, moving x by the widths from measureAddressLine.
// The line must come from the same conversation and scale, or the pieces drift out of the space
// drawHeader kept for them. Each piece is centred vertically in the header height h.
void drawAddressLine(const ChatConversationSummary& c, const AddressLine& line, ImVec2 pos, float h, float s) {
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* caption = styleFont(TypeStyle::Caption);
    const float captionSize = FontDrawSize(caption);
    float x = pos.x;
    if (!c.peerKey.empty()) {
        ImFont* icon = IconFont(IconSize::Small);
        const ImVec2 size = CalcTextSizeIn(icon, kGlyphLock);
        const ImVec2 at(x, pos.y + (h - size.y) * 0.5f);
        // The key's fingerprint is there to compare in every case; the lock
        // only looks reassuring when the key is the one pinned.
        const ImU32 tint = unverified(c) ? cs.warning : withAlphaByte(cs.primary, 0xDC);
        dl->AddText(icon, FontDrawSize(icon), at, tint, kGlyphLock);
        if (IsMouseHoveringRectUnblocked(at, ImVec2(at.x + size.x, at.y + size.y))) {
            const std::string groups = chat_page::keyTooltipGroups(c.peerKey);
            Tooltip("%s\n%s", tr("chat_verify_key"), groups.c_str());
        }
        x += line.lockWidth;
    }
    if (!line.shortAddress.empty()) {
        const ImVec2 textAt(x, pos.y + (h - captionSize) * 0.5f);
        // The copy area is submitted before the text is drawn, so that this frame's hover state
        // can brighten the address colour.
        const bool hovered = addressCopyArea("##hdr_copyaddr", c, textAt, ImVec2(line.addressWidth, captionSize));
        dl->AddText(caption, captionSize, textAt, hovered ? cs.onSurface : cs.onSurfaceMedium,
                    line.shortAddress.c_str());
        x += line.addressWidth;
    }
    if (c.peerKey.empty()) {
        // This is the same 8s gap that measureAddressLine counted in pillWidth.
        const float px = x + 8.0f * s;
        // The pill is the caption height plus 2s above and below it. A rounding of half the height
        // gives it fully round ends.
        const float ph = captionSize + 4.0f * s;
        const float py = pos.y + (h - ph) * 0.5f;
        dl->AddRectFilled(ImVec2(px, py), ImVec2(px + line.pillTextWidth + 14.0f * s, py + ph),
                          withAlphaByte(cs.primary, 0x26), ph * 0.5f);
        // The text is inset 7s horizontally and 2s vertically, which matches the padding counted
        // in pillWidth and ph.
        dl->AddText(caption, captionSize, ImVec2(px + 7.0f * s, py + 2.0f * s), withAlphaByte(cs.primary, 0xE6),
                    tr("chat_awaiting_key"));
    }
}

// Under the header of a conversation whose sender is not proven: what that
// means, wrapped to the width. Returns the height it took.
float drawUnverifiedLine(const ChatConversationSummary& c, ImVec2 pos, float width, float s) {
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* caption = styleFont(TypeStyle::Caption);
    const float captionSize = FontDrawSize(caption);
    ImFont* icon = IconFont(IconSize::Small);
    const float iconWidth = CalcTextSizeIn(icon, kGlyphWarning).x;
    // A key conflict picks the stronger message; otherwise the general warning is shown.
    const char* text = tr(c.keyConflict ? "chat_unverified_conflict" : "chat_unverified_warning");
    // The wrap width is floored at 40s so a very narrow panel still wraps to a positive width. At
    // s = 1 with width 300 and an icon 16 wide, wrap = 300 − 16 − 6 = 278.
    const float wrap = std::max(40.0f * s, width - iconWidth - 6.0f * s);
    // The text is measured with the same wrap width that AddText uses below, so the height
    // returned matches the lines actually drawn.
    const ImVec2 size = caption->CalcTextSizeA(captionSize, FLT_MAX, wrap, text);
    dl->AddText(icon, FontDrawSize(icon), ImVec2(pos.x, pos.y + 3.0f * s), cs.warning, kGlyphWarning);
    dl->AddText(caption, captionSize, ImVec2(pos.x + iconWidth + 6.0f * s, pos.y + 3.0f * s), cs.warning, text,
                nullptr, wrap);
    // The result is 3s of top offset plus 3s below the text, added to the wrapped text height.
    return size.y + 6.0f * s;
}

// The rename input sits centred in the header row and edits st.renameText in place. Either way out
// of the field ends in chatRenamePeer: Enter passes the typed text, and any other loss of focus
// passes an empty string.
void drawRenameField(App* app, const ChatConversationSummary& c, ImVec2 pos, float width, float h) {
    ChatPageState& st = chatPageState();
    ImFont* sub = styleFont(TypeStyle::Subtitle1);
    FontScope font(sub);
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + (h - ImGui::GetFrameHeight()) * 0.5f));
    ImGui::SetNextItemWidth(width);
    // Focus is requested only once, on the first frame after startRename. Clearing the flag stops
    // the field from taking keyboard focus back on every frame.
    if (st.renameFocusRequest) {
        ImGui::SetKeyboardFocusHere();
        st.renameFocusRequest = false;
    }
    // EnterReturnsTrue makes enter true only on the Enter press, not on every edit. The buffer
    // size bounds how long the typed name can be.
    const bool enter = ImGui::InputTextWithHint("##renamepeer", tr("chat_rename_hint"), st.renameText,
                                                sizeof st.renameText, ImGuiInputTextFlags_EnterReturnsTrue);
    if (enter) {
        chatRenamePeer(app, c, st.renameText);
    } else if (ImGui::IsItemDeactivated()) {
        // Leaving the field without Enter cancels.
        chatRenamePeer(app, c, std::string());
    }
}

// Prefills the rename buffer with the address-book label, or leaves it empty when the address is
// not in the book. snprintf truncates the label to the buffer and always terminates it. Setting
// renameCid makes drawHeader show the field for this conversation on the next frame.
void startRename(App* app, const ChatConversationSummary& c) {
    ChatPageState& st = chatPageState();
    const int entry = app->addressBook.findByAddress(c.peerAddress);
    std::snprintf(st.renameText, sizeof st.renameText, "%s",
                  entry < 0 ? "" : app->addressBook.entries[static_cast<std::size_t>(entry)].label.c_str());
    st.renameCid = c.cid;
    st.renameFocusRequest = true;
}

}  // namespace

// Lays out the avatar, the name (or the rename field) and the address line from the left, and the
// action buttons from the right. The number of buttons fixes firstButtonX, and that bounds the
// space the name may use. Everything is drawn at absolute positions, and a single Dummy at the end
// reserves the block.
void drawHeader(App* app, const ChatConversationSummary& c, float s) {
    ChatPageState& st = chatPageState();
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* sub = styleFont(TypeStyle::Subtitle1);
    const float subSize = FontDrawSize(sub);
    // The header row is the subtitle size plus 8s tall, and each button is an h by h square.
    const float h = 8.0f * s + subSize;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);

    const float radius = 0.62f * subSize;
    const ImVec2 centre(origin.x + radius, origin.y + h * 0.5f);
    // The avatar colour comes from the cid, so a conversation keeps its colour even when it is
    // renamed.
    dl->AddCircleFilled(centre, radius, chatAvatarColor(c.cid), 24);
    const std::string initial = avatarInitial(c.displayName);
    const ImVec2 initialSize = CalcTextSizeIn(sub, initial.c_str());
    dl->AddText(sub, subSize, ImVec2(centre.x - initialSize.x * 0.5f, centre.y - initialSize.y * 0.5f),
                IM_COL32(255, 255, 255, 0xEB), initial.c_str());

    const bool knownAddress = !c.peerAddress.empty();
    // The first button names the contact; for a sender not proven it offers
    // to trust the key instead, once an authenticated message shows one.
    const bool trustButton = knownAddress && unverified(c) && c.authenticated && !c.peerKey.empty();
    // Without an address there is no first button. For an unverified sender the slot exists only
    // while the trust button can be offered.
    const bool firstButton = knownAddress && (!unverified(c) || trustButton);
    // Five buttons are always there: export, mute, hide, delete and settings.
    const int buttons = firstButton ? 6 : 5;
    const float gap = 3.0f * s;
    // Example: width 600, h 28, gap 3 and 6 buttons give firstButtonX = origin.x + 600 − 168 − 15
    // = origin.x + 417.
    const float firstButtonX = origin.x + width - static_cast<float>(buttons) * h - static_cast<float>(buttons - 1) * gap;
    const float nameStart = origin.x + 2.0f * radius + 10.0f * s;
    const AddressLine line = knownAddress ? measureAddressLine(c, s) : AddressLine{};
    float nameArea = firstButtonX - gap - nameStart;
    // The address line and its 12s gap come out of the name's space, so a long name gets clipped
    // rather than the address line.
    if (knownAddress) nameArea -= line.total() + 12.0f * s;
    // The floor keeps the name area positive even when the buttons and the address line take the
    // whole width.
    nameArea = std::max(nameArea, 40.0f * s);

    // An unverified conversation never shows the rename field, even when renameCid matches it.
    const bool renaming = st.renameCid == c.cid && !unverified(c);
    if (renaming) {
        drawRenameField(app, c, ImVec2(nameStart, origin.y), std::max(nameArea, 60.0f * s), h);
    } else {
        const float nameWidth = CalcTextSizeIn(sub, c.displayName.c_str()).x;
        const ImVec2 nameAt(nameStart, origin.y + (h - subSize) * 0.5f);
        // Without a label the name is the address: it copies, as the
        // address line does under a label.
        const bool copyName = knownAddress && !c.labelled &&
                              addressCopyArea("##hdr_copyaddr", c, nameAt, ImVec2(std::min(nameArea, nameWidth), subSize));
        // The clip keeps a long name from running into the address line or the buttons.
        dl->PushClipRect(ImVec2(nameStart, origin.y), ImVec2(nameStart + nameArea, origin.y + h), true);
        dl->AddText(sub, subSize, nameAt, copyName ? cs.primary : cs.onSurface, c.displayName.c_str());
        dl->PopClipRect();
        if (knownAddress)
            drawAddressLine(c, line, ImVec2(nameStart + std::min(nameArea, nameWidth) + 12.0f * s, origin.y), h, s);
    }

    // The action buttons, right-aligned.
    FlatButtonStyle style;
    style.textColour = cs.onSurfaceMedium;
    style.hoverTextColour = cs.onSurface;
    style.hoverBackground = withAlphaByte(cs.onSurface, 0x1E);
    style.rounding = 7.0f * s;
    style.handCursor = true;
    ImFont* icons = IconFont(IconSize::Medium);
    const ImVec2 square(h, h);
    float x = firstButtonX;
    // Each call places the next button and moves x on by h + gap. The buttons placed must total
    // the count in buttons, or the last one no longer lines up with the right edge.
    const auto place = [&] {
        ImGui::SetCursorScreenPos(ImVec2(x, origin.y));
        x += h + gap;
    };
    // settings can be null; the chat then reads as not muted.
    const Settings* settings = app->settings.get();
    if (trustButton) {
        FlatButtonStyle b = style;
        b.textColour = cs.warning;
        b.tooltip = tr("chat_trust_key_tip");
        place();
        if (FlatButton("##hdr_trust", kGlyphVerified, icons, square, b)) {
            const ChatConversationSummary copy = c;  // the list is rebuilt
            chatAskTrustSenderKey(app, copy);
        }
    } else if (firstButton) {
        // Whether the address is in the book picks the icon and tooltip, rename or add contact.
        // Both paths go through startRename.
        const bool inBook = app->addressBook.findByAddress(c.peerAddress) >= 0;
        FlatButtonStyle b = style;
        b.tooltip = tr(inBook ? "chat_rename" : "chat_add_contact");
        place();
        if (FlatButton("##hdr_rename", inBook ? kGlyphEdit : kGlyphPersonAdd, icons, square, b)) startRename(app, c);
    }
    {
        FlatButtonStyle b = style;
        b.tooltip = tr("chat_export_warn");
        place();
        if (FlatButton("##hdr_export", kGlyphDownload, icons, square, b)) chatExportConversation(app, c);
    }
    {
        const bool muted = settings && listed(settings->muted_chat_cids, c.cid);
        FlatButtonStyle b = style;
        // A muted chat keeps the primary colour whether or not the button is hovered.
        if (muted) b.textColour = b.hoverTextColour = cs.primary;
        b.tooltip = tr(muted ? "chat_unmute" : "chat_mute");
        place();
        if (FlatButton("##hdr_mute", muted ? kGlyphMuted : kGlyphNotify, icons, square, b)) chatToggleMute(app, c.cid);
    }
    {
        FlatButtonStyle b = style;
        b.tooltip = tr(c.hidden ? "chat_unhide" : "chat_hide");
        place();
        if (FlatButton("##hdr_hide", c.hidden ? kGlyphVisible : kGlyphInvisible, icons, square, b)) {
            // The summary goes with the list rebuild: act on a copy.
            const ChatConversationSummary copy = c;
            if (copy.hidden)
                chatUnhideConversation(app, copy.cid);
            else
                chatHideConversation(app, copy);
        }
    }
    {
        FlatButtonStyle b = style;
        b.hoverTextColour = cs.error;
        b.tooltip = tr("chat_delete");
        place();
        if (FlatButton("##hdr_delete", kGlyphDeleteForever, icons, square, b)) {
            // The cid and name are stored in the page state because the dialog is drawn later,
            // possibly after the list has been rebuilt. The name is shown in the dialog's body
            // text.
            st.deleteCid = c.cid;
            st.deleteName = c.displayName;
            st.deleteOpen = true;
        }
    }
    {
        FlatButtonStyle b = style;
        b.background = withAlphaByte(cs.onSurface, 0x16);
        b.tooltip = tr("chat_settings_tip");
        place();
        if (FlatButton("##hdr_settings", kGlyphSettings, icons, square, b)) st.settingsOpen = true;
    }
    float height = h;
    // The unverified explanation is drawn below the h-tall row and adds its own height.
    if (unverified(c)) height += drawUnverifiedLine(c, ImVec2(origin.x, origin.y + h), width, s);
    // The cursor goes back to origin and one Dummy claims the whole header block, so the content
    // that follows starts below it.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, height));
}

// Shows the delete confirmation while deleteOpen is set. Delete and Block both go to
// chatBlockOrDeleteConversation, with the flag telling them apart. Cancel, or closing the dialog
// itself, clears the stored cid and name.
void drawDeleteDialog(App* app) {
    ChatPageState& st = chatPageState();
    if (!beginChatDialog("chat_delete_title", &st.deleteOpen, 500.0f, "chatdelete")) return;
    const ColorScheme& cs = GetColorScheme();
    const float density = Layout::densityScale();
    const std::string body = std::string(tr("chat_delete_body_prefix")) + st.deleteName + tr("chat_delete_body_suffix");
    TextWrappedWhole(body);
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingXs * density));
    ImGui::PushStyleColor(ImGuiCol_Text, colour(cs.onSurfaceMedium));
    ImGui::TextWrapped("%s", tr("chat_delete_revive_note"));
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingXs * density));
    ImGui::TextWrapped("%s", tr("chat_delete_local_note"));
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingMd * density));

    const float pad = 2.0f * ImGui::GetStyle().FramePadding.x;
    const float gap = LayoutTokens::spacingSm * density;
    // Each button is its text plus frame padding plus 20 wide, with a floor so short translations
    // still give a reasonable target.
    const float deleteW = std::max(ImGui::CalcTextSize(tr("chat_delete_confirm")).x + pad + 20.0f, 100.0f);
    const float blockW = std::max(ImGui::CalcTextSize(tr("chat_delete_block")).x + pad + 20.0f, 130.0f);
    const float cancelW = std::max(ImGui::CalcTextSize(tr("chat_cancel")).x + pad + 20.0f, 90.0f);
    const float total = deleteW + blockW + cancelW + 2.0f * gap;
    // Centres the row of three buttons. The max(0) keeps the row at the left edge when it is wider
    // than the space.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - total) * 0.5f));
    pushButtonColours(cs.error);
    ImGui::PushStyleColor(ImGuiCol_Text, colour(cs.onError));
    const bool del = GlassButton(tr("chat_delete_confirm"), ImVec2(deleteW, 0.0f));
    ImGui::SameLine(0.0f, gap);
    const bool block = GlassButton(tr("chat_delete_block"), ImVec2(blockW, 0.0f));
    // Popping here, before Cancel is drawn, leaves only Delete and Block in the error colours.
    ImGui::PopStyleColor(4);
    ImGui::SameLine(0.0f, gap);
    const bool cancel = GlassButton(tr("chat_cancel"), ImVec2(cancelW, 0.0f));
    EndOverlayDialog();
    if (del || block) {
        chatBlockOrDeleteConversation(app, block);
    } else if (cancel || !st.deleteOpen) {
        st.deleteOpen = false;
        st.deleteCid.clear();
        st.deleteName.clear();
    }
}

// Asks whether to accept a changed key for trustAddress, showing the old and new fingerprints.
// Trust answers yes. Cancel, or closing the dialog, answers no through chatAnswerTrust(false).
void drawTrustDialog(App* app) {
    ChatPageState& st = chatPageState();
    if (!beginChatDialog("chat_trust_title", &st.trustOpen, 520.0f, "chattrust")) {
        // Whenever the dialog is not drawn and trustOpen is false, this path answers no as well.
        if (!st.trustOpen) chatAnswerTrust(app, false);
        return;
    }
    const ColorScheme& cs = GetColorScheme();
    const float density = Layout::densityScale();
    char line[256];
    // The translated format takes a single %s, filled with the elided address. Output longer than
    // 255 characters is cut off by snprintf.
    std::snprintf(line, sizeof line, tr("chat_trust_body_fmt"), elideMiddle(st.trustAddress, 10, 6).c_str());
    TextWrappedWhole(line);
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingSm * density));
    {
        FontScope mono(TypeStyle::Body2);
        std::snprintf(line, sizeof line, tr("chat_trust_old_key_fmt"),
                      chat_page::shortKeyFingerprint(st.trustOldKey).c_str());
        ImGui::TextUnformatted(line);
        std::snprintf(line, sizeof line, tr("chat_trust_new_key_fmt"),
                      chat_page::shortKeyFingerprint(st.trustNewKey).c_str());
        ImGui::TextUnformatted(line);
    }
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingSm * density));
    ImGui::PushStyleColor(ImGuiCol_Text, colour(cs.warning));
    ImGui::TextWrapped("%s", tr("chat_trust_changes"));
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingMd * density));

    const float pad = 2.0f * ImGui::GetStyle().FramePadding.x;
    const float gap = LayoutTokens::spacingSm * density;
    const float trustW = std::max(ImGui::CalcTextSize(tr("chat_trust_confirm")).x + pad + 20.0f, 140.0f);
    const float cancelW = std::max(ImGui::CalcTextSize(tr("chat_cancel")).x + pad + 20.0f, 90.0f);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                         std::max(0.0f, (ImGui::GetContentRegionAvail().x - trustW - cancelW - gap) * 0.5f));
    // The trust button takes the warning colours, and the four colours are popped before Cancel is
    // drawn.
    pushButtonColours(cs.warning);
    ImGui::PushStyleColor(ImGuiCol_Text, colour(cs.onPrimary));
    const bool trust = GlassButton(tr("chat_trust_confirm"), ImVec2(trustW, 0.0f));
    ImGui::PopStyleColor(4);
    ImGui::SameLine(0.0f, gap);
    const bool cancel = GlassButton(tr("chat_cancel"), ImVec2(cancelW, 0.0f));
    EndOverlayDialog();
    if (trust) {
        chatAnswerTrust(app, true);
    } else if (cancel || !st.trustOpen) {
        chatAnswerTrust(app, false);
    }
}

// Puts the chat preview and the chat settings controls side by side in the dialog, with a Done
// button below that closes it.
void drawSettingsDialog(App* app) {
    ChatPageState& st = chatPageState();
    if (!beginChatDialog("chat_settings_title", &st.settingsOpen, 800.0f, "chatsettings")) return;
    // The scale is floored at 0.01 so the column widths stay positive.
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    const float avail = ImGui::GetContentRegionAvail().x;
    // The left column is 40% of the width, clamped to the range 240s to 340s. The right column
    // takes the rest after a 16s gap, but never less than 300s. At s = 1 with avail 760: left =
    // 304 and right = 440.
    const float left = std::clamp(0.4f * avail, 240.0f * s, 340.0f * s);
    const float right = std::max(avail - left - 16.0f * s, 300.0f * s);
    // AutoResizeY with a height of 0 lets each column grow to fit its content, and the flags turn
    // off scrolling inside them.
    const ImGuiChildFlags grow = ImGuiChildFlags_AutoResizeY;
    const ImGuiWindowFlags still = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    if (ImGui::BeginChild("##chatPreviewCol", ImVec2(left, 0.0f), grow, still)) renderChatPreview(app, left);
    ImGui::EndChild();
    ImGui::SameLine(0.0f, 16.0f * s);
    if (ImGui::BeginChild("##chatControlsCol", ImVec2(right, 0.0f), grow, still)) RenderChatSettings(app, 0.0f, false);
    ImGui::EndChild();
    ImGui::Dummy(ImVec2(0.0f, 8.0f * s));
    {
        const ColorScheme& cs = GetColorScheme();
        FontScope font(TypeStyle::Button);
        // The Done button is its text plus frame padding plus 28 wide, centred on the line below.
        const float doneW = ImGui::CalcTextSize(tr("chat_settings_done")).x + 2.0f * ImGui::GetStyle().FramePadding.x + 28.0f;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - doneW) * 0.5f));
        pushButtonColours(cs.primary);
        ImGui::PushStyleColor(ImGuiCol_Text, colour(cs.onPrimary));
        if (GlassButton(tr("chat_settings_done"), ImVec2(doneW, 0.0f))) st.settingsOpen = false;
        ImGui::PopStyleColor(4);
    }
    EndOverlayDialog();
}

}  // namespace quorvex::ui::chat_parts
