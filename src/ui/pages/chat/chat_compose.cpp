/*
 * Draws the chat compose row under a conversation, and the emoji picker that feeds it.
 * advanceChatCompose eases composeHeight toward composeTargetHeight and returns the row height the
 * thread must reserve. renderChatCompose then draws the emoji toggle, the multiline secret field
 * on glass, the byte-count ring and the send button, and recomputes composeTargetHeight from the
 * text for the next step. chatComposeCallback runs inside the field: it handles Shift+Enter and
 * stores the cursor so picked emoji land there. Each render resets and refills a file-level frame
 * record, g_compose or g_picker, which the lastChat accessors expose after the frame.
 */
#include "ui/pages/chat/chat_compose.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include <sodium.h>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/chat/chat_send_bridge.h"
#include "ui/pages/chat/chat_text.h"
#include "ui/pages/chat/chat_thread_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

using util::tr;

// The field's buffer: 236 bytes of text and the terminating zero.
constexpr int kFieldBuffer = kChatComposeLimit + 1;
// Label of the emoji picker toggle.
constexpr const char* kSlightSmile = "\U0001F642";
// Glyph drawn on the coin tile when no logo texture is loaded.
constexpr const char* kDragon = "\U0001F409";

// Both records are overwritten at the start of their render call, so they always describe the
// latest frame.
ChatComposeFrame g_compose;
ChatEmojiPickerFrame g_picker;
// Enter sends and ImGui lets the field go: it takes the keys again next frame.
bool g_refocus = false;

// The scale is floored at 0.01 so sizes derived from it never collapse to zero or go negative.
float layoutScale() { return std::max(0.01f, Layout::currentEffectiveScale()); }

// One text line plus 16×s, the field's vertical frame padding of 8×s on each side: with s 1 and a
// 16 px line this is 32 px.
float singleLineHeight(float s) { return 16.0f * s + ImGui::GetTextLineHeight(); }

// Enter sends by default when there is no app or no settings.
bool enterSends(const App* app) { return !app || !app->settings || app->settings->chat_enter_sends; }

void wipeCompose(ChatPageState& st) {
    WipeSecretInput(st.composeText, sizeof st.composeText);
    st.composeCursor = -1;
}

// Inserts at the cursor the callback last stored, within the field's buffer size.
void insertIntoCompose(ChatPageState& st, std::string_view e) {
    insertChatEmoji(st.composeText, kFieldBuffer, st.composeCursor, e);
}

// Draws a faint full circle, then an arc starting at the top and running clockwise in proportion
// to bytes over the limit, capped at a full turn, with a dot at its end. For example, 118 of 236
// bytes give ratio 0.5 and an arc from -π/2 to π/2.
void drawRing(ImDrawList* dl, ImVec2 c, float r, float t, std::size_t bytes, const ColorScheme& cs) {
    dl->AddCircle(c, r, chatWithAlpha(cs.onSurface, 0x2A), 48, t);
    const float ratio = static_cast<float>(bytes) / static_cast<float>(kChatComposeLimit);
    const ImU32 colour = chatRingColour(ratio, cs.success, cs.warning, cs.error);
    g_compose.ringColour = colour;
    // A ratio this close to zero draws no arc or dot, only the faint circle.
    if (ratio > 0.0001f) {
        const float start = -0.5f * std::numbers::pi_v<float>;
        const float end = start + std::min(ratio, 1.0f) * 2.0f * std::numbers::pi_v<float>;
        dl->PathArcTo(c, r, start, end, 48);
        dl->PathStroke(colour, ImDrawFlags_None, t);
        dl->AddCircleFilled(ImVec2(c.x + r * std::cos(end), c.y + r * std::sin(end)), 0.6f * t, colour, 10);
    }
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const float half = r + t;
    // A cheap box test around the ring runs first; the tooltip also needs the square to be hovered
    // without another window on top.
    if (std::fabs(mouse.x - c.x) <= half && std::fabs(mouse.y - c.y) <= half && IsMouseHoveringRectUnblocked(
            ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half), false))
        Tooltip("%zu / %d", bytes, kChatComposeLimit);
}

}  // namespace

const ChatComposeFrame& lastChatComposeFrame() { return g_compose; }
const ChatEmojiPickerFrame& lastChatEmojiPickerFrame() { return g_picker; }

int chatComposeCallback(ImGuiInputTextCallbackData* data) {
    auto* st = static_cast<ChatPageState*>(data->UserData);
    const ImGuiIO& io = ImGui::GetIO();
    // Shift+Enter is ours: the field's own line feed (or Enter-sends) is held back.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter)
        return (data->EventChar == '\n' && io.KeyShift) ? 1 : 0;
    if (data->EventFlag != ImGuiInputTextFlags_CallbackAlways || !st) return 0;
    const bool enter = ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false);
    // The newline is added only if chatNewlineFits allows it at the current length; any selection
    // is deleted first so the newline replaces it.
    if (io.KeyShift && enter && chatNewlineFits(static_cast<std::size_t>(data->BufTextLen))) {
        if (data->HasSelection()) data->DeleteChars(std::min(data->SelectionStart, data->SelectionEnd),
                                                    std::abs(data->SelectionEnd - data->SelectionStart));
        data->InsertChars(data->CursorPos, "\n");
    }
    // The cursor is stored on every call so the emoji picker inserts where the user is typing.
    st->composeCursor = data->CursorPos;
    return 0;
}

float advanceChatCompose(ChatPageState& st, const ChatConversationSummary& target) {
    const float s = layoutScale();
    const float h1 = singleLineHeight(s);
    // With no peer key there is no field, so the target shrinks back to one line.
    if (target.peerKey.empty()) st.composeTargetHeight = h1;
    st.composeHeight =
        chatComposeHeightStep(st.composeHeight, st.composeTargetHeight, h1, ImGui::GetIO().DeltaTime);
    // Animation frames are requested while the height is still moving toward a positive target.
    if (st.composeTargetHeight > 0.0f && st.composeHeight != st.composeTargetHeight) SetAnimationFlag();
    // The row reserves a 10×s gap above the field plus its current height.
    return 10.0f * s + st.composeHeight;
}

void renderChatCompose(App* app, ChatPageState& st, const ChatConversationSummary& target, float panelLeft,
                       float panelBottom, float panelWidth) {
    // Reset before the null-app return so a caller never reads the previous frame's geometry.
    g_compose = ChatComposeFrame{};
    if (!app) return;
    const ColorScheme& cs = GetColorScheme();
    const float s = layoutScale();
    const float lineHeight = ImGui::GetTextLineHeight();
    const float h1 = singleLineHeight(s);

    // Without the peer's key the row shows only a wrapped waiting hint and sets the target to one
    // line.
    if (target.peerKey.empty()) {
        g_compose.waitingHint = true;
        ImGui::SetCursorScreenPos(ImVec2(panelLeft, panelBottom + 8.0f * s));
        const Typography& type = Typography::instance();
        ImGui::PushTextWrapPos(panelLeft + panelWidth);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(cs.onSurfaceMedium));
        type.textWrapped(TypeStyle::Caption, tr("chat_waiting_reply"));
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
        st.composeTargetHeight = h1;
        return;
    }

    // The ring's radius is 0.42 of a line height but at least 7 px; room is the space kept at the
    // field's right for the ring.
    const float ringR = std::max(0.42f * lineHeight, 7.0f);
    const float ringT = std::max(2.4f * s, 2.0f);
    const float room = 14.4f * s + 2.0f * ringR;
    const float top = panelBottom + 10.0f * s;
    // Before the first easing step composeHeight is 0, and the field starts one line high.
    const float height = st.composeHeight > 0.0f ? st.composeHeight : h1;
    const float fieldLeft = panelLeft + 28.0f * s + 6.0f * s;
    // The panel width less the 28×s toggle, 12×s of gaps and the 80×s send button, clamped between
    // 48×s+room and max(720×s, that minimum). With s 1, panel 600 and ringR 7, room is 28.4 and
    // the width is 480.
    const float fieldWidth = std::clamp(panelWidth - 28.0f * s - 12.0f * s - 80.0f * s, 48.0f * s + room,
                                        std::max(720.0f * s, 48.0f * s + room));
    const ImVec2 fieldMin(fieldLeft, top);
    const ImVec2 fieldMax(fieldLeft + fieldWidth, top + height);
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // Emoji toggle, centred in the bottom line of the panel.
    const float toggle = 28.0f * s;
    // Centres the toggle in the field's last line, so it stays at the bottom as the field grows.
    ImGui::SetCursorScreenPos(ImVec2(panelLeft, fieldMax.y - h1 + (h1 - toggle) * 0.5f));
    FlatButtonStyle toggleStyle;
    toggleStyle.hoverBackground = chatWithAlpha(cs.onSurface, 0x1E);
    toggleStyle.rounding = 8.0f * s;
    toggleStyle.handCursor = true;
    if (st.emojiPickerOpen) toggleStyle.background = chatWithAlpha(cs.primary, 0x2E);
    if (FlatButton("##emojitoggle", kSlightSmile, Typography::instance().getFont(TypeStyle::Subtitle1),
                   ImVec2(toggle, toggle), toggleStyle)) {
        st.emojiPickerOpen = !st.emojiPickerOpen;
        // The search text is cleared on both opening and closing.
        std::memset(st.emojiSearch, 0, sizeof st.emojiSearch);
    }
    g_compose.toggleMin = ImGui::GetItemRectMin();
    g_compose.toggleMax = ImGui::GetItemRectMax();

    // The field on its glass panel.
    GlassPanelSpec glass;
    glass.rounding = Layout::glassRounding();
    glass.fillAlpha = 16;
    glass.borderAlpha = 34;
    DrawGlassPanel(dl, fieldMin, fieldMax, glass);
    const bool sendsOnEnter = enterSends(app);
    const bool shift = ImGui::GetIO().KeyShift;
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackAlways | ImGuiInputTextFlags_CallbackCharFilter;
    // When Enter sends and Shift is up, Enter makes the field return true and Ctrl+Enter types the
    // newline. Flags are rebuilt each frame from the live Shift state, so Shift+Enter never sends.
    if (sendsOnEnter && !shift) flags |= ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CtrlEnterForNewLine;
    ImGui::SetCursorScreenPos(fieldMin);
    // Transparent frame backgrounds let the glass panel drawn above show through the input.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12.0f * s, 8.0f * s));
    // Focus is taken back one frame after Enter sent a message.
    if (g_refocus) {
        ImGui::SetKeyboardFocusHere();
        g_refocus = false;
    }
    // Typed messages are private: the field's copies are wiped with the text.
    const bool entered = SecretInputTextMultiline("##compose", st.composeText, kFieldBuffer,
                                                  ImVec2(std::max(fieldWidth - room, 40.0f * s), height), flags,
                                                  chatComposeCallback, &st);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    g_compose.fieldShown = true;
    g_compose.fieldMin = fieldMin;
    g_compose.fieldMax = fieldMax;

    // strnlen stays within the buffer even if no terminator were present.
    const std::size_t length = strnlen(st.composeText, kFieldBuffer);
    // The field shows its lines unwrapped; the height follows those lines.
    st.composeTargetHeight = chatComposeTargetHeight(std::string_view(st.composeText, length), lineHeight, 16.0f * s);

    // The ring sits in the field's bottom-right corner, inset by 9×s.
    const ImVec2 ringCentre(fieldMax.x - 9.0f * s - ringR, fieldMax.y - 9.0f * s - ringR);
    g_compose.ringCentre = ringCentre;
    g_compose.ringRadius = ringR;
    drawRing(dl, ringCentre, ringR, ringT, length, cs);

    // Send.
    const ImVec2 sendSize(80.0f * s, h1);
    // The send button sits right of the field, aligned with its bottom line.
    ImGui::SetCursorScreenPos(ImVec2(fieldMax.x + 6.0f * s, fieldMax.y - h1));
    const bool empty = length == 0;
    // Sending is disabled while the field is empty.
    ImGui::BeginDisabled(empty);
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::ColorConvertU32ToFloat4(chatWithAlpha(cs.primary, 0xCD)));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::ColorConvertU32ToFloat4(cs.primary));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImGui::ColorConvertU32ToFloat4(chatWithAlpha(cs.primary, 0xEB)));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(cs.onPrimary));
    const bool clicked = GlassButton(tr("chat_send"), sendSize);
    ImGui::PopStyleColor(4);
    ImGui::EndDisabled();
    g_compose.sendMin = ImGui::GetItemRectMin();
    g_compose.sendMax = ImGui::GetItemRectMax();
    g_compose.sendEnabled = !empty;

    // Enter can only send when the flags above included EnterReturnsTrue, that is when Enter sends
    // and Shift is up.
    const bool enterSend = sendsOnEnter && entered && !shift;
    if (enterSend) g_refocus = true;
    // A send also requires the text to be within kChatComposeLimit bytes.
    if ((clicked || enterSend) && !empty && length <= static_cast<std::size_t>(kChatComposeLimit)) {
        const std::string text(st.composeText, length);
        chatSendMessage(*app, target.cid, text);
        // After sending, a copy of the text is zeroed and the field is wiped. The thread is asked
        // to scroll to this conversation, the picker closes, and composeHeight 0 makes the next
        // render size the field as one line.
        std::string wipe = text;
        sodium_memzero(wipe.data(), wipe.size());
        wipeCompose(st);
        st.scrollRequestCid = target.cid;
        st.emojiPickerOpen = false;
        st.composeHeight = 0.0f;
        std::memset(st.emojiSearch, 0, sizeof st.emojiSearch);
    }
}

void renderChatEmojiPicker(App* app, ChatPageState& st) {
    g_picker = ChatEmojiPickerFrame{};
    const ColorScheme& cs = GetColorScheme();
    const float s = layoutScale();
    // Cancel closes the picker, clears the search and returns before the grid is built.
    if (GlassSmallButton(tr("chat_cancel"))) {
        st.emojiPickerOpen = false;
        std::memset(st.emojiSearch, 0, sizeof st.emojiSearch);
        return;
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##emojisearch", tr("chat_emoji_search"), st.emojiSearch, sizeof st.emojiSearch);
    ImGui::Separator();

    // ImGui requires EndChild even when BeginChild returns false.
    if (!ImGui::BeginChild("##emojigrid", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground)) {
        ImGui::EndChild();
        return;
    }
    const float tile = 30.0f * s;
    // The number of columns follows from the available width, the tile size and a 5×s gap.
    const ChatEmojiGrid grid = chatEmojiGrid(ImGui::GetContentRegionAvail().x, tile, 5.0f * s);
    g_picker.columns = grid.columns;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(grid.gap, grid.gap));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* emojiFont = Typography::instance().getFont(TypeStyle::Subtitle1);
    const float emojiSize = FontDrawSize(emojiFont);
    const std::string_view search(st.emojiSearch, strnlen(st.emojiSearch, sizeof st.emojiSearch));
    const ImU32 hoverFill = chatWithAlpha(cs.onSurface, 0x22);
    int placed = 0;
    // Starts a new row at every multiple of the column count: with 5 columns, tiles 0, 5 and 10
    // begin rows.
    auto nextTile = [&] {
        if (placed > 0 && placed % grid.columns != 0) ImGui::SameLine();
        ++placed;
    };

    // The coin tile comes first when the search matches its keywords. It shows the logo texture if
    // one is loaded, else the fallback glyph, and inserts kChatCoinEmoji.
    if (chatEmojiMatches(kChatCoinKeywords, search)) {
        nextTile();
        ImGui::PushID("qrvxtile");
        const bool clicked = ImGui::InvisibleButton("##qrvx", ImVec2(tile, tile));
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        if (ImGui::IsItemHovered()) {
            dl->AddRectFilled(min, max, hoverFill, 8.0f * s);
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
        if (app && app->headerLogoTexture != ImTextureID_Invalid)
            dl->AddImage(ImTextureRef(app->headerLogoTexture), min, max);
        else
            dl->AddText(emojiFont, emojiSize, min, cs.onSurface, kDragon);
        if (clicked) insertIntoCompose(st, kChatCoinEmoji);
        g_picker.coinShown = true;
        g_picker.tileCentres.push_back(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f));
        ImGui::PopID();
    }

    int index = 0;
    for (const ChatEmoji& e : chatEmojiTable()) {
        // The ID comes from the emoji's position in the full table, so tile IDs stay the same
        // while the search filters tiles out.
        const int id = index++;
        if (!chatEmojiMatches(e.keywords, search)) continue;
        nextTile();
        ImGui::PushID(id);
        const bool clicked = ImGui::InvisibleButton("##em", ImVec2(tile, tile));
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        if (ImGui::IsItemHovered()) {
            dl->AddRectFilled(min, max, hoverFill, 8.0f * s);
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
        // Centres the glyph in its tile; a missing font leaves it at the tile's top-left.
        const ImVec2 size = emojiFont ? emojiFont->CalcTextSizeA(emojiSize, FLT_MAX, 0.0f, e.emoji) : ImVec2(0, 0);
        dl->AddText(emojiFont, emojiSize, ImVec2((min.x + max.x - size.x) * 0.5f, (min.y + max.y - size.y) * 0.5f),
                    cs.onSurfaceMedium, e.emoji);
        if (clicked) insertIntoCompose(st, e.emoji);
        // The shown emoji and every tile centre, coin tile included, are recorded in drawing
        // order.
        g_picker.shown.push_back(e.emoji);
        g_picker.tileCentres.push_back(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f));
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
}

}  // namespace quorvex::ui
