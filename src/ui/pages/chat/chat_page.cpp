// The chat page frame: the lock message, the clock format, the cached list
// and its selection, the list panel and the thread panel with the header and
// the thread's and compose box's places, then the dialogs.
#include "ui/pages/chat/chat_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include <imgui.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/chat/chat_compose.h"
#include "ui/pages/chat/chat_page_parts.h"
#include "ui/pages/chat/chat_page_rules.h"
#include "ui/pages/chat/chat_text.h"
#include "ui/pages/chat/chat_thread.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/picker_common.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

namespace rules = chat_page;
using namespace chat_parts;
using util::tr;

// List width limits before scaling; RenderChatTab gives the list 32% of the width and keeps it
// within them.
constexpr float kListMinWidth = 220.0f;
constexpr float kListMaxWidth = 360.0f;
// Row height before scaling; the avatar's radius and the text positions in drawRow are derived
// from it.
constexpr float kRowHeight = 58.0f;
constexpr float kRowRounding = 6.0f;
constexpr float kPanelGap = 10.0f;
constexpr float kPadX = 12.0f;
constexpr float kPadY = 10.0f;

ImFont* styleFont(TypeStyle style) { return Typography::instance().getFont(style); }

// A glass panel at the cursor with a child window over it that scrolls
// smoothly; false when the child is not visible (End still needed).
bool beginGlassChild(const char* id, ImVec2 size, int fillAlpha, float s) {
    // The screen position is taken before BeginChild, and the panel is drawn on the parent's draw
    // list, so it sits behind the child.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    GlassPanelSpec spec;
    spec.rounding = Layout::glassRounding();
    spec.fillAlpha = fillAlpha;
    spec.borderAlpha = 34;
    spec.borderWidth = 1.0f;
    DrawGlassPanel(ImGui::GetWindowDrawList(), p, ImVec2(p.x + size.x, p.y + size.y), spec);
    // A transparent child background lets the glass panel show through.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kPadX * s, kPadY * s));
    // AlwaysUseWindowPadding applies the pushed padding to the child; NoScrollWithMouse turns off
    // ImGui's own wheel scrolling, and SmoothScrollCurrentWindow is called on the visible child
    // below.
    const bool visible = ImGui::BeginChild(id, size, ImGuiChildFlags_AlwaysUseWindowPadding,
                                           ImGuiWindowFlags_NoScrollWithMouse);
    // The child has taken the padding and background by now, so popping here keeps them from
    // reaching the widgets drawn inside.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    if (visible) SmoothScrollCurrentWindow(12.0f);
    return visible;
}

void wipeCompose(ChatPageState& st) { WipeSecretInput(st.composeText, sizeof st.composeText); }

// ---- list panel ----

void drawTopRow(ChatPageState& st) {
    const ColorScheme& cs = GetColorScheme();
    const float full = ImGui::GetContentRegionAvail().x;
    std::string toggle;
    float toggleWidth = 0.0f;
    if (st.hiddenCount < 1) {
        st.showHidden = false;
    } else {
        const std::string show = std::string(tr("chat_show_hidden")) + " (" + std::to_string(st.hiddenCount) + ")";
        const std::string hide = tr("chat_hide_hidden");
        ImFont* font = styleFont(TypeStyle::Button);
        // The toggle is as wide as the wider of its two labels plus 16 scaled, so it does not
        // resize when it flips. For example, "Show hidden (3)" at 110 px and "Hide hidden" at 85
        // px give 126 at scale 1.
        toggleWidth = std::max(CalcTextSizeIn(font, show.c_str()).x, CalcTextSizeIn(font, hide.c_str()).x) +
                      16.0f * Layout::currentEffectiveScale();
        toggle = st.showHidden ? hide : show;
    }
    const float newWidth =
        toggle.empty() ? full : std::max(full - toggleWidth - ImGui::GetStyle().ItemSpacing.x, 80.0f);
    pushButtonColours(cs.primary);
    const bool newChat = GlassButton(tr("chat_new_button"), ImVec2(newWidth, 0.0f));
    ImGui::PopStyleColor(3);
    if (newChat) {
        st.newChatOpen = true;
        // Opening the dialog wipes both buffers, so it starts empty each time.
        WipeSecretInput(st.newChatAddress, sizeof st.newChatAddress);
        WipeSecretInput(st.newChatMessage, sizeof st.newChatMessage);
    }
    if (!toggle.empty()) {
        ImGui::SameLine();
        // "##chatHiddenToggle" keeps the button's ID the same while its visible label changes.
        if (GlassButton((toggle + "##chatHiddenToggle").c_str(), ImVec2(toggleWidth, 0.0f))) {
            st.showHidden = !st.showHidden;
        }
    }
}

// One invisible button covers the whole row to take clicks and hover; everything visible is drawn
// on the window's draw list over that area.
void drawRow(const ChatConversationSummary& c, bool selected, std::int64_t now, float s) {
    ChatPageState& st = chatPageState();
    const ColorScheme& cs = GetColorScheme();
    ImGui::PushID(c.cid.c_str());
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const float height = kRowHeight * s;
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    const ImVec2 p1(p0.x + width, p0.y + height);
    const bool clicked = ImGui::InvisibleButton("##row", ImVec2(width, height));
    const bool hovered = ImGui::IsItemHovered();
    // A click on the already selected row changes nothing; a new selection also sets
    // scrollRequestCid to the same cid.
    if (clicked && !selected) {
        st.selectedCid = c.cid;
        st.scrollRequestCid = c.cid;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float rounding = kRowRounding * s;
    if (selected) {
        // The selected row gets a primary-colour tint and border; other rows get a faint fill that
        // brightens on hover.
        dl->AddRectFilled(p0, p1, withAlphaByte(cs.primary, 0x2A), rounding);
        dl->AddRect(p0, p1, withAlphaByte(cs.primary, 0x96), rounding, 0, 1.6f * s);
    } else {
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        dl->AddRectFilled(p0, p1, withAlphaByte(cs.onSurface, hovered ? 0x1A : 0x0A), rounding);
    }

    // Avatar with the name's initial.
    const float radius = 0.3f * height;
    // The radius is 0.3 of the row height; at s = 1 that is 17.4, with the centre 27.4 px from the
    // row's left edge and halfway down.
    const ImVec2 centre(p0.x + 10.0f * s + radius, p0.y + height * 0.5f);
    dl->AddCircleFilled(centre, radius, chatAvatarColor(c.cid), 24);
    ImFont* body2 = styleFont(TypeStyle::Body2);
    const float body2Size = FontDrawSize(body2);
    const std::string initial = avatarInitial(c.displayName);
    const ImVec2 initialSize = CalcTextSizeIn(body2, initial.c_str());
    dl->AddText(body2, body2Size, ImVec2(centre.x - initialSize.x * 0.5f, centre.y - initialSize.y * 0.5f),
                IM_COL32(255, 255, 255, 0xEB), initial.c_str());

    // Time at the top right.
    ImFont* caption = styleFont(TypeStyle::Caption);
    const float captionSize = FontDrawSize(caption);
    const std::string when = rules::relativeTime(c.lastTime, now, tr("chat_time_now"));
    // timeLeft starts at the right margin and moves left by the time's width, so the name's clip
    // can stop 10 scaled before the time.
    float timeLeft = p1.x - 10.0f * s;
    if (!when.empty()) {
        const float w = CalcTextSizeIn(caption, when.c_str()).x;
        timeLeft -= w;
        dl->AddText(caption, captionSize, ImVec2(timeLeft, p0.y + 10.0f * s + 1.0f), cs.onSurfaceMedium,
                    when.c_str());
    }

    // Name, clipped before the time; the preview on one line below.
    const float textLeft = centre.x + radius + 10.0f * s;
    // Clamping to textLeft keeps the clip rectangle from inverting when the time text is very
    // wide.
    const float nameRight = std::max(textLeft, timeLeft - 10.0f * s);
    dl->PushClipRect(ImVec2(textLeft, p0.y), ImVec2(nameRight, p1.y), true);
    dl->AddText(body2, body2Size, ImVec2(textLeft, p0.y + 10.0f * s), c.hidden ? cs.onSurfaceMedium : cs.onSurface,
                c.displayName.c_str());
    dl->PopClipRect();
    std::string preview = c.lastBody;
    // Line breaks become spaces so the preview stays on one line.
    std::replace(preview.begin(), preview.end(), '\n', ' ');
    std::replace(preview.begin(), preview.end(), '\r', ' ');
    dl->PushClipRect(ImVec2(textLeft, p0.y), ImVec2(std::max(textLeft, p1.x - 10.0f * s), p1.y), true);
    // The preview sits one caption height plus 10 scaled above the row's bottom edge.
    ImVec2 previewAt(textLeft, p1.y - 10.0f * s - captionSize);
    if (c.trust == chat::ChatSenderTrust::Unverified || c.lastUnverified) {
        // Whoever wrote may not be who the address says, or the newest text
        // is not proven to come from the contact: the row says so before it.
        const char* mark = tr("chat_unverified_mark");
        dl->AddText(caption, captionSize, previewAt, cs.warning, mark);
        previewAt.x += CalcTextSizeIn(caption, mark).x + 6.0f * s;
    }
    dl->AddText(caption, captionSize, previewAt, cs.onSurfaceMedium, preview.c_str());
    dl->PopClipRect();
    ImGui::PopID();
    // Adds a 3-pixel scaled gap between rows.
    ImGui::Dummy(ImVec2(0.0f, 3.0f * s));
}

void drawHintText(const char* text) {
    ImGui::PushFont(styleFont(TypeStyle::Caption), 0.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(GetColorScheme().onSurfaceMedium));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void drawListPanel(App* app, ImVec2 size, float s) {
    ChatPageState& st = chatPageState();
    if (beginGlassChild("##ChatList", size, 20, s)) {
        drawTopRow(st);
        // The search box appears whenever there is anything to search, including hidden
        // conversations that are not listed.
        if (!st.conversations.empty() || st.hiddenCount >= 1) {
            ImGui::SetNextItemWidth(-FLT_MIN);
            ImGui::InputTextWithHint("##chatsearch", tr("chat_search"), st.listSearch, sizeof st.listSearch);
        }
        const Settings* settings = app->settings.get();
        // The blocked button appears only when something is blocked; its label carries the count,
        // and "##chatBlocked" keeps its ID fixed as the count changes.
        if (settings && !settings->blocked_chat_convs.empty()) {
            const std::string label = std::string(tr("chat_blocked_manage")) + " (" +
                                      std::to_string(settings->blocked_chat_convs.size()) + ")##chatBlocked";
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(GetColorScheme().onSurfaceMedium));
            if (GlassSmallButton(label.c_str())) st.blockedOpen = true;
            ImGui::PopStyleColor();
        }
        ImGui::Separator();
        if (st.conversations.empty()) drawHintText(tr("chat_empty_hint"));
        // One time value per frame, so every row's age is measured against the same moment.
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        bool shown = false;
        for (const ChatConversationSummary& c : st.conversations) {
            if (!rules::matchesSearch(c, st.listSearch)) continue;
            shown = true;
            drawRow(c, c.cid == st.selectedCid, now, s);
        }
        // The no-matches hint appears only when a search is typed and conversations exist; an
        // empty list already shows its own hint.
        if (!shown && st.listSearch[0] != '\0' && !st.conversations.empty()) drawHintText(tr("chat_no_matches"));
    }
    ImGui::EndChild();
}

// The emoji picker in the list's place, on the list's panel.
void drawEmojiPickerPanel(App* app, ImVec2 size, float s) {
    // The picker uses the list's child ID, so it fills the same window the list uses.
    if (beginGlassChild("##ChatList", size, 20, s)) renderChatEmojiPicker(app, chatPageState());
    ImGui::EndChild();
}

// Why there is no chat yet, in place of the page.
void drawNotReady(const App& app) {
    // None falls through to the Locked hint.
    switch (app.chatPageBlock()) {
    case chat::ChatPageBlock::None:
    case chat::ChatPageBlock::Locked: RenderEmptyState(kGlyphLock, tr("chat_locked_hint")); return;
    case chat::ChatPageBlock::NotConnected: RenderEmptyState(kGlyphCloudOff, tr("chat_wait_node")); return;
    case chat::ChatPageBlock::Loading: RenderEmptyState(kGlyphForum, tr("chat_loading")); return;
    case chat::ChatPageBlock::PlainHttp:
        RenderEmptyState(kGlyphWarning, tr("chat_off_plain_http"), tr("chat_off_plain_http_why"));
        return;
    case chat::ChatPageBlock::NoSecret: {
        // offDetail is placed into the translated format; snprintf cuts the result to 511
        // characters.
        char why[512];
        if (app.chat.offDetail.empty())
            std::snprintf(why, sizeof why, "%s", tr("chat_off_no_address"));
        else
            std::snprintf(why, sizeof why, tr("chat_off_no_secret"), app.chat.offDetail.c_str());
        RenderEmptyState(kGlyphWarning, tr("chat_off_failed"), why);
        return;
    }
    case chat::ChatPageBlock::KeysFailed:
        RenderEmptyState(kGlyphWarning, tr("chat_off_failed"), tr("chat_off_keys_failed"));
        return;
    }
}

// ---- thread panel ----

void drawThreadPanel(App* app, ImVec2 size, float s) {
    ChatPageState& st = chatPageState();
    const ChatConversationSummary* open = selectedChatConversation();
    // The compose area's height is needed before BeginChild, because the thread child shrinks by
    // that amount.
    const float composeArea = open ? advanceChatCompose(st, *open) : 0.0f;
    ImGui::BeginGroup();
    if (beginGlassChild("##ChatThread", ImVec2(size.x, std::max(1.0f, size.y - composeArea)), 12, s)) {
        if (!open) {
            if (st.conversations.empty())
                RenderEmptyState(kGlyphForum, tr("chat_empty_title"), tr("chat_empty_start"));
            else
                RenderEmptyState(kGlyphChatBubble, tr("chat_select_hint"));
        } else {
            // While a conversation is open, it is marked read up to its last message's time on
            // every frame.
            app->markChatRead(open->cid, open->lastTime);
            drawHeader(app, *open, s);
            ImGui::Dummy(ImVec2(0.0f, 4.0f * s));
            ImGui::Separator();
            renderChatThread(app, st, *open);
        }
    }
    ImGui::EndChild();
    if (open) {
        // After EndChild the item rect is the thread child, so the compose box is drawn right
        // below it, at its left edge and with its width.
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        renderChatCompose(app, st, *open, min.x, max.y, max.x - min.x);
    }
    ImGui::EndGroup();
}

}  // namespace

// Button at alpha 0xCD, hovered at full alpha, active at 0xEB; the caller pops all three.
void chat_parts::pushButtonColours(ImU32 base) {
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::ColorConvertU32ToFloat4(withAlphaByte(base, 0xCD)));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::ColorConvertU32ToFloat4(base));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImGui::ColorConvertU32ToFloat4(withAlphaByte(base, 0xEB)));
}

bool chat_parts::beginChatDialog(const char* titleKey, bool* open, float width, const char* idSuffix) {
    OverlayDialogSpec spec;
    spec.title = tr(titleKey);
    spec.open = open;
    spec.maxWidth = width;
    spec.idSuffix = idSuffix;
    if (!BeginOverlayDialog(spec)) return false;
    // Escape only clears the flag; the dialog is still drawn this frame and disappears on the
    // next.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape)) *open = false;
    return true;
}

// The pointer points into st.conversations and is valid only until refreshChatConversations
// rebuilds that list.
const ChatConversationSummary* selectedChatConversation() {
    const ChatPageState& st = chatPageState();
    const int i = rules::findConversation(st.conversations, st.selectedCid);
    return i < 0 ? nullptr : &st.conversations[static_cast<std::size_t>(i)];
}

void refreshChatConversations(App* app) {
    if (!app) return;
    ChatPageState& st = chatPageState();
    // The list is rebuilt only when the message revision, the address-book revision or showHidden
    // changes the key.
    const std::int64_t key =
        rules::listCacheKey(app->chat.context.messages.revision(), app->addressBook.revision, st.showHidden);
    if (key != st.listCacheKey) {
        // A static empty vector stands in when there are no settings, so buildConversationList
        // always gets a live reference.
        static const std::vector<std::string> kNone;
        rules::ConversationList list = rules::buildConversationList(
            app->chat.context.messages, app->addressBook, app->settings ? app->settings->hidden_chat_cids : kNone,
            st.showHidden, app->chat.context.pins);
        st.conversations = std::move(list.conversations);
        st.hiddenCount = list.hiddenCount;
        st.listCacheKey = key;
    }
    // When the selected cid is gone, or none was selected, the first conversation opens; after the
    // sort that is the newest.
    if (rules::findConversation(st.conversations, st.selectedCid) < 0) {
        // The newest listed conversation opens; none when nothing is listed.
        st.selectedCid = st.conversations.empty() ? std::string() : st.conversations.front().cid;
        st.scrollRequestCid = st.selectedCid;
    }
    // composeOwnerCid records which conversation the compose text belongs to; a change wipes the
    // text and resets its cursor to -1 and its height to 0.
    if (st.selectedCid != st.composeOwnerCid) {
        // Unsent text never follows the user to another conversation.
        wipeCompose(st);
        st.composeCursor = -1;
        st.composeOwnerCid = st.selectedCid;
        st.composeHeight = 0.0f;
    }
    // A rename in progress ends, and its text is wiped, when another conversation is open.
    if (!st.renameCid.empty() && st.renameCid != st.selectedCid) {
        st.renameCid.clear();
        st.renameFocusRequest = false;
        WipeSecretInput(st.renameText, sizeof st.renameText);
    }
}

void RenderChatTab(App* app) {
    if (!app) return;
    ChatPageState& st = chatPageState();
    if (!app->chat.context.identity.ready) {
        drawNotReady(*app);
        return;
    }
    // The clock format is read from settings on every frame, so a change takes effect at once.
    if (app->settings) st.use12Hour = rules::use12HourClock(app->settings->chat_time_format, app->settings->time_format);
    refreshChatConversations(app);

    // The scale is kept above 0, so scaled sizes never collapse to zero.
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float share = 0.32f * avail.x;
    // The list takes 32% of the width within 220 to 360 scaled; at s = 1, 1000 px gives 320, 500
    // px gives 220 and 1500 px gives 360.
    const float listWidth = kListMinWidth * s > share ? kListMinWidth * s : std::min(kListMaxWidth * s, share);
    const ImVec2 listSize(listWidth, std::max(1.0f, avail.y));
    if (st.emojiPickerOpen)
        drawEmojiPickerPanel(app, listSize, s);
    else
        drawListPanel(app, listSize, s);
    ImGui::SameLine(0.0f, kPanelGap * s);
    // The thread panel gets what remains after the list and the gap, at least 1 px.
    drawThreadPanel(app, ImVec2(std::max(1.0f, avail.x - listWidth - kPanelGap * s), std::max(1.0f, avail.y)), s);

    // The dialogs are drawn after both panels, each only while its flag is set.
    if (st.newChatOpen) drawNewChatDialog(app, s);
    if (st.deleteOpen) drawDeleteDialog(app);
    if (st.trustOpen) drawTrustDialog(app);
    if (st.blockedOpen) drawBlockedDialog(app);
    if (st.settingsOpen) drawSettingsDialog(app);
}

}  // namespace quorvex::ui
