/*
 * Draws one conversation's messages in a scrolling child window: day separators, group headers,
 * bubbles, text selection with a copy button, hover times, a context menu, delivery marks with a
 * retry, and a pill that jumps to the latest message. renderChatThread keeps a copy of the
 * messages in ChatPageState and refreshes it only when the conversation or the store's revision
 * changes. Before drawing anything, it builds per-message run facts that decide grouping. Scroll
 * stickiness, selection and a pending scroll request persist in ChatPageState. Each frame rewrites
 * g_frame, which lastChatThreadFrame returns, with where each bubble and control was drawn.
 */
#include "ui/pages/chat/chat_thread.h"

#include <algorithm>
#include <cfloat>
#include <ctime>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/chat/chat_page_rules.h"
#include "ui/pages/chat/chat_send_bridge.h"
#include "ui/pages/chat/chat_text.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

using util::tr;

using chat::ChatDeliveryState;
using chat::ChatDirection;
using chat::ChatMessage;

constexpr ImU32 kWhiteText = IM_COL32(0xFF, 0xFF, 0xFF, 0xEB);
constexpr const char* kIconCopy = "\xEE\x85\x8D";      // U+E14D content_copy
constexpr const char* kIconSchedule = "\xEE\xA2\xB5";  // U+E8B5 schedule
constexpr const char* kIconDone = "\xEE\xA1\xB6";      // U+E876 done

// Reset at the start of every render. After an early return it keeps its defaults, with drawn
// controls and bubbles empty.
ChatThreadFrame g_frame;

// The clamp keeps every scaled size positive when the effective scale is zero or negative.
float layoutScale() { return std::max(0.01f, Layout::currentEffectiveScale()); }

float textWidth(ImFont* font, float size, std::string_view text) {
    if (!font || text.empty()) return 0.0f;
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

void drawText(ImDrawList* dl, ImFont* font, float size, ImVec2 pos, ImU32 colour, std::string_view text) {
    if (!text.empty()) dl->AddText(font, size, pos, colour, text.data(), text.data() + text.size());
}

// What follows the sender's name in a group header: the time and, for a
// contact request, its tag.
std::string headerTail(const ChatMessage& m, bool use12Hour) {
    std::string tail;
    const std::string time = formatChatTime(m.timestamp, use12Hour);
    if (!time.empty()) tail += "  " + time;
    // Only contact-request messages get the bracketed tag after the time.
    if (m.kind == chat::ChatMemoKind::Cont) tail += std::string("  [") + tr("chat_contact_request") + "]";
    return tail;
}

std::string dayLabel(std::int64_t key, std::int64_t timestamp, std::int64_t today, std::int64_t yesterday) {
    // A negative key means the local-time conversion failed. The label is then empty, but the
    // caller still draws the separator pill at its padding width.
    if (key < 0) return {};
    if (key == today) return tr("chat_today");
    if (key == yesterday) return tr("chat_yesterday");
    const std::time_t t = static_cast<std::time_t>(timestamp);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    // The buffer is zero-initialised, so a strftime that writes nothing leaves an empty label.
    char buf[32] = {};
    std::strftime(buf, sizeof buf, "%b %d, %Y", &local);
    return buf;
}

// The selection's highlight under a plain body: one rectangle per wrapped
// line that overlaps [lo, hi).
void drawSelection(ImDrawList* dl, ImFont* font, const ChatAppearance& a, std::string_view body, float wrap,
                   ImVec2 origin, std::size_t lo, std::size_t hi, ImU32 colour) {
    // The line table is rebuilt on every call, which happens every frame while a visible bubble
    // holds a non-empty selection.
    for (const ChatBodyLine& line : wrapChatBodyLines(font, a.textSize, body, wrap, a.paragraphGap)) {
        const std::size_t from = std::max<std::size_t>(lo, line.start);
        const std::size_t to = std::min<std::size_t>(hi, line.end);
        if (from >= to) continue;
        // Both edges are measured from the line's start, so a highlight can begin and end in the
        // middle of a line. Skipped spaces between wrapped lines are never highlighted.
        const float x0 = origin.x + textWidth(font, a.textSize, body.substr(line.start, from - line.start));
        const float x1 = origin.x + textWidth(font, a.textSize, body.substr(line.start, to - line.start));
        dl->AddRectFilled(ImVec2(x0, origin.y + line.y), ImVec2(x1, origin.y + line.y + a.textSize), colour);
    }
}

void drawIcon(ImDrawList* dl, const char* icon, float sizeFactor, ImVec2 centreOrRight, bool rightAligned,
              ImU32 colour, float& height) {
    ImFont* font = IconFont(IconSize::Small);
    const float size = FontDrawSize(font) * sizeFactor;
    // Without an icon font, the extent falls back to a square of the draw size.
    const ImVec2 extent = font ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, icon) : ImVec2(size, size);
    const ImVec2 pos = rightAligned ? ImVec2(centreOrRight.x - extent.x, centreOrRight.y)
                                    : ImVec2(centreOrRight.x - extent.x * 0.5f, centreOrRight.y - extent.y * 0.5f);
    dl->AddText(font, size, pos, colour, icon);
    // Reports the nominal draw size rather than the measured extent, so callers reserve a fixed
    // height below the bubble.
    height = size;
}

}  // namespace

ChatAppearance currentChatAppearance(const Settings* settings) {
    ChatAppearanceFacts f;
    // Without settings, the facts keep the defaults of ChatAppearanceFacts.
    if (settings) {
        f.density = settings->chat_density;
        f.bubbleStyle = settings->chat_bubble_style;
        f.bubbleAccent = settings->chat_bubble_accent;
        f.fontScale = settings->chat_font_scale;
    }
    ImFont* body = Typography::instance().getFont(TypeStyle::Body2);
    // 13.0f is the fallback size when the Body2 font is not available.
    f.body2FontSize = body ? body->LegacySize : 13.0f;
    f.mainFontScale = ImGui::GetStyle().FontScaleMain;
    f.schemaBody2 = Layout::body2Size();
    f.scale = layoutScale();
    const ColorScheme& cs = GetColorScheme();
    f.primary = cs.primary;
    f.onSurface = cs.onSurface;
    return chatAppearance(f);
}

const ChatThreadFrame& lastChatThreadFrame() { return g_frame; }

void renderChatThread(App* app, ChatPageState& st, const ChatConversationSummary& t) {
    // Cleared before the null check, so a frame without an App reports nothing drawn.
    g_frame = ChatThreadFrame{};
    if (!app) return;
    const ColorScheme& cs = GetColorScheme();
    const float s = layoutScale();
    const ChatAppearance a = currentChatAppearance(app->settings.get());
    const Typography& type = Typography::instance();
    ImFont* bodyFont = type.getFont(TypeStyle::Body2);
    ImFont* caption = type.getFont(TypeStyle::Caption);
    const float captionSize = FontDrawSize(caption);
    const ImGuiIO& io = ImGui::GetIO();

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4.0f * s, 8.0f * s));
    // A vertical item spacing of 0 means that every gap in the thread comes from the explicit
    // Dummy calls below.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    const bool visible = ImGui::BeginChild("##ChatMessages", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AlwaysUseWindowPadding,
                                           ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
    // EndChild is needed even when BeginChild returns false, and both pushed style vars are popped
    // on that path too.
    if (!visible) {
        ImGui::EndChild();
        ImGui::PopStyleVar(2);
        return;
    }
    SmoothScrollCurrentWindow(12.0f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 winPos = ImGui::GetWindowPos();
    const ImVec2 winSize = ImGui::GetWindowSize();
    const bool windowHovered = ImGui::IsWindowHovered();

    // Scrolling up with the wheel unsticks the view and starts a 0.3 s grace period. Until the
    // grace runs out, reaching the bottom does not stick again (see the check near the end). At 60
    // fps that is about 18 frames.
    if (windowHovered && io.MouseWheel > 0.0f) {
        st.stickToBottom = false;
        st.wheelGrace = 0.3f;
    } else if (st.wheelGrace > 0.0f) {
        st.wheelGrace -= io.DeltaTime;
    }
    // Uses last frame's scroll range, because this frame's content is not laid out yet. Being
    // within 4 px of the end counts as the bottom.
    const bool wasAtBottom = ImGui::GetScrollMaxY() <= 0.0f || ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4.0f;

    const std::uint64_t revision = app->chat.context.messages.revision();
    // The conversation is copied again only when the conversation or the store's revision changes,
    // so the message vector stays stable across frames in between.
    if (st.threadCid != t.cid || st.threadRevision != static_cast<std::int64_t>(revision)) {
        st.threadMessages = app->chat.context.messages.conversation(t.cid);
        st.threadCid = t.cid;
        st.threadRevision = static_cast<std::int64_t>(revision);
    }
    const std::vector<ChatMessage>& messages = st.threadMessages;

    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t today = localDateKey(now);
    // Yesterday is taken as one day of seconds before now, then keyed the same way as every
    // message.
    const std::int64_t yesterday = localDateKey(now - 86400);

    // Each message's sender by the chat's one rule: a message not proven to
    // come from the conversation's contact never stands under its name.
    const std::string you = tr("chat_you");
    // Run facts are built for the whole list before drawing, because grouping at each message
    // looks at both its neighbours.
    std::vector<ChatRunFacts> run(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        chat_page::MessageSender sender = chat_page::messageSender(messages[i], t, app->chat.context.messages,
                                                                    app->chat.context.pins, you);
        run[i] = {localDateKey(messages[i].timestamp), messages[i].direction, messages[i].timestamp,
                  std::move(sender.name), sender.unverified};
    }

    // The "Latest" pill sits over the window's bottom right while the view
    // is off the end; clicks there belong to it.
    const ImVec2 pillMin(winPos.x + winSize.x - 88.0f * s, winPos.y + winSize.y - 34.0f * s);
    const ImVec2 pillMax(pillMin.x + 78.0f * s, pillMin.y + 26.0f * s);
    // The pill is drawn only when the view is off the end, so hovering it counts only then.
    // Bubbles under it then ignore the mouse.
    const bool pillHovered = !wasAtBottom && IsMouseHoveringRectUnblocked(pillMin, pillMax, false);

    const float left = ImGui::GetCursorScreenPos().x;
    const float avail = ImGui::GetContentRegionAvail().x;
    const float limit = chatBubbleWidthLimit(avail, s);
    // Text wraps inside the bubble's insets, and the wrap width is at least 1 so the layouts never
    // get zero or a negative width.
    const float wrap = std::max(1.0f, limit - 2.0f * a.inset);
    const ImVec2 mouse = io.MousePos;
    const bool leftClicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left, false);
    bool consumed = false;

    for (std::size_t i = 0; i < messages.size(); ++i) {
        const ChatMessage& m = messages[i];
        const bool outgoing = m.direction == ChatDirection::Outgoing;
        const bool first = chatStartsGroup(i > 0 ? &run[i - 1] : nullptr, run[i]);
        const bool last = chatEndsGroup(run[i], i + 1 < messages.size() ? &run[i + 1] : nullptr);
        ImGui::PushID(static_cast<int>(i));
        ChatThreadBubble rec;
        rec.outgoing = outgoing;
        rec.firstOfGroup = first;
        rec.lastOfGroup = last;

        // Day separator, else the gap before a new group.
        const std::int64_t prevDay = i > 0 ? run[i - 1].dayKey : -1;
        // The first message is compared against -1, so it gets a separator unless its own key is
        // also -1 after a failed conversion.
        if (run[i].dayKey != prevDay) {
            // The extra space above a separator applies only after the first message.
            if (i > 0) ImGui::Dummy(ImVec2(0.0f, 4.0f * s + a.groupGap));
            const std::string label = dayLabel(run[i].dayKey, m.timestamp, today, yesterday);
            const float w = textWidth(caption, captionSize, label) + 18.0f * s;
            const float h = captionSize + 4.0f * s;
            const ImVec2 p(left + (avail - w) * 0.5f, ImGui::GetCursorScreenPos().y);
            // A corner radius of half the height gives the separator pill round ends.
            dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), chatWithAlpha(cs.onSurface, 0x18), h * 0.5f);
            drawText(dl, caption, captionSize, ImVec2(p.x + 9.0f * s, p.y + 2.0f * s), cs.onSurfaceMedium, label);
            g_frame.dayLabels.push_back(label);
            ImGui::Dummy(ImVec2(0.0f, h + 4.0f * s));
        } else if (first && i > 0) {
            ImGui::Dummy(ImVec2(0.0f, a.groupGap));
        }

        if (first) {
            // The name, the mark of a sender not proven (as History marks
            // the row), then the time and the request's tag.
            const std::string& name = run[i].sender;
            const std::string mark = run[i].unverified ? std::string("  ") + tr("chat_unverified_mark") : std::string();
            const std::string tail = headerTail(m, st.use12Hour);
            rec.header = name + mark + tail;
            rec.unverified = run[i].unverified;
            const float nameW = textWidth(caption, captionSize, name);
            const float markW = textWidth(caption, captionSize, mark);
            const float w = nameW + markW + textWidth(caption, captionSize, tail);
            const float y = ImGui::GetCursorScreenPos().y;
            // Incoming headers and bubbles start 28*s from the left, which clears the avatar
            // circle of radius 11*s drawn at the left edge.
            const float x = outgoing ? left + avail - w : left + 28.0f * s;
            drawText(dl, caption, captionSize, ImVec2(x, y), cs.onSurfaceMedium, name);
            drawText(dl, caption, captionSize, ImVec2(x + nameW, y), cs.warning, mark);
            drawText(dl, caption, captionSize, ImVec2(x + nameW + markW, y), cs.onSurfaceMedium, tail);
            ImGui::Dummy(ImVec2(0.0f, captionSize + 3.0f * s));
        }

        // Bubble.
        rec.rich = m.body.find(kChatCoinEmoji) != std::string::npos;
        // Measured with a null draw list first, so the bubble's fill can be drawn under the text
        // before the text itself is drawn.
        const ImVec2 body = rec.rich ? layoutChatBodyRich(nullptr, bodyFont, a.textSize, m.body, wrap, a.paragraphGap,
                                                          ImVec2(0, 0), 0, ImTextureID_Invalid)
                                     : layoutChatBodyPlain(nullptr, bodyFont, a.textSize, m.body, wrap,
                                                           a.paragraphGap, ImVec2(0, 0), 0);
        // The width is capped at the bubble limit. The height follows the measured body plus the
        // insets on top and bottom.
        const float bw = std::min(body.x + 2.0f * a.inset, limit);
        const float bh = body.y + 2.0f * a.inset;
        const float top = ImGui::GetCursorScreenPos().y;
        const float bx = outgoing ? left + avail - bw : left + 28.0f * s;
        rec.min = ImVec2(bx, top);
        rec.max = ImVec2(bx + bw, top + bh);
        rec.textOrigin = ImVec2(bx + a.inset, top + a.inset);
        rec.wrapWidth = wrap;
        rec.textSize = a.textSize;
        rec.paragraphGap = a.paragraphGap;
        const bool failed = outgoing && m.delivery == ChatDeliveryState::Failed;
        rec.fill = failed ? chatWithAlpha(cs.error, 0x28) : outgoing ? a.outgoingFill : a.incomingFill;
        rec.corners = chatBubbleCorners(outgoing, first, last, a.square);
        // Off-screen bubbles are measured (for the scroll height) but not drawn.
        const bool shown = ImGui::IsRectVisible(rec.min, rec.max);
        if (shown) dl->AddRectFilled(rec.min, rec.max, rec.fill, a.radius, rec.corners);

        // Hover is ignored under the pill, so a click on the pill neither starts a selection nor
        // shows a time.
        const bool hovered = windowHovered && !pillHovered && IsMouseHoveringRectUnblocked(rec.min, rec.max);
        // The selection is held per conversation and message index. A new message list with the
        // same conversation keeps the index.
        bool holds = st.selectionCid == t.cid && st.selectionMessage == static_cast<std::int32_t>(i);
        const std::int32_t bodyEnd = static_cast<std::int32_t>(m.body.size());

        // Copy-selection button beside the bubble holding a selection.
        const float copySide = 22.0f * s;
        ImVec2 copyMin(outgoing ? bx - 4.0f * s - copySide : bx + bw + 4.0f * s, top);
        ImVec2 copyMax(copyMin.x + copySide, copyMin.y + copySide);
        // The copy button appears only on plain bodies holding a non-empty selection. Rich bodies
        // never take a selection.
        const bool copyShown = !rec.rich && holds && st.selectionAnchor != st.selectionCaret;
        if (copyShown) {
            const bool copyHovered = windowHovered && IsMouseHoveringRectUnblocked(copyMin, copyMax);
            if (copyHovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            dl->AddRectFilled(copyMin, copyMax, copyHovered ? cs.primary : chatWithAlpha(cs.primary, 0xD2), 5.0f * s);
            float ignored = 0.0f;
            drawIcon(dl, kIconCopy, 0.78f,
                     ImVec2((copyMin.x + copyMax.x) * 0.5f, (copyMin.y + copyMax.y) * 0.5f), false, kWhiteText,
                     ignored);
            g_frame.copyShown = true;
            g_frame.copyMin = copyMin;
            g_frame.copyMax = copyMax;
            if (copyHovered && leftClicked) {
                // The stored indices are clamped to the body's size before the substring is taken.
                const auto lo = std::clamp(std::min(st.selectionAnchor, st.selectionCaret), 0, bodyEnd);
                const auto hi = std::clamp(std::max(st.selectionAnchor, st.selectionCaret), 0, bodyEnd);
                const std::string piece = m.body.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
                ImGui::SetClipboardText(piece.c_str());
                // consumed stops the same click from starting a selection on a later bubble or
                // clearing the selection after the loop.
                consumed = true;
            }
        }

        // Selection: a click starts it, a drag moves its caret.
        if (!rec.rich) {
            // A click sets anchor and caret to the same boundary, so the selection stays empty
            // until the mouse drags.
            if (!consumed && hovered && leftClicked) {
                const std::int32_t at =
                    chatBodyIndexAt(bodyFont, a.textSize, m.body, wrap, a.paragraphGap, rec.textOrigin, mouse);
                st.selectionCid = t.cid;
                st.selectionMessage = static_cast<std::int32_t>(i);
                st.selectionAnchor = st.selectionCaret = at;
                st.selectionDragging = true;
                holds = true;
                consumed = true;
            } else if (holds && st.selectionDragging) {
                if (ImGui::IsMouseDown(ImGuiMouseButton_Left))
                    st.selectionCaret =
                        chatBodyIndexAt(bodyFont, a.textSize, m.body, wrap, a.paragraphGap, rec.textOrigin, mouse);
                else
                    st.selectionDragging = false;
            }
            if (shown && holds && st.selectionAnchor != st.selectionCaret) {
                const auto lo = static_cast<std::size_t>(std::clamp(std::min(st.selectionAnchor, st.selectionCaret), 0, bodyEnd));
                const auto hi = static_cast<std::size_t>(std::clamp(std::max(st.selectionAnchor, st.selectionCaret), 0, bodyEnd));
                // The highlight is drawn before the text so that the text stays on top of it.
                drawSelection(dl, bodyFont, a, m.body, wrap, rec.textOrigin, lo, hi, chatWithAlpha(cs.primary, 0x50));
            }
            if (shown)
                layoutChatBodyPlain(dl, bodyFont, a.textSize, m.body, wrap, a.paragraphGap, rec.textOrigin,
                                    cs.onSurface);
        } else if (shown) {
            layoutChatBodyRich(dl, bodyFont, a.textSize, m.body, wrap, a.paragraphGap, rec.textOrigin, cs.onSurface,
                               app->headerLogoTexture);
        }

        // Avatar on the last incoming message of a group.
        if (shown && !outgoing && last) {
            const float r = 11.0f * s;
            const ImVec2 c(left + r, top + bh - r);
            // The colour is keyed by the conversation id, so every avatar in the thread shares it,
            // while the initial comes from that message's sender.
            dl->AddCircleFilled(c, r, chatAvatarColor(t.cid), 20);
            const std::string initial = avatarInitial(run[i].sender);
            const ImVec2 size = caption ? caption->CalcTextSizeA(captionSize, FLT_MAX, 0.0f, initial.c_str())
                                        : ImVec2(0, 0);
            drawText(dl, caption, captionSize, ImVec2(c.x - size.x * 0.5f, c.y - size.y * 0.5f), kWhiteText, initial);
        }

        // The Dummy reserves the bubble's height across the full width, which moves the cursor
        // below the bubble.
        ImGui::Dummy(ImVec2(avail, bh));

        // The time beside a hovered bubble (past the copy button when both
        // stand on that side), and the message menu.
        if (hovered) {
            const std::string time = formatChatTime(m.timestamp, st.use12Hour);
            const float w = textWidth(caption, captionSize, time);
            const float skip = copyShown ? copySide + 4.0f * s : 0.0f;
            // The time sits on the far side of the bubble: left of an outgoing bubble and right of
            // an incoming one.
            const float x = outgoing ? bx - 6.0f * s - skip - w : bx + bw + 6.0f * s + skip;
            drawText(dl, caption, captionSize, ImVec2(x, top + (bh - captionSize) * 0.5f),
                     chatWithAlpha(cs.onSurface, 0x78), time);
            // Because of PushID(i), the popup id is separate for each message, so the menu copies
            // that message.
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup("##msgmenu");
        }
        if (ImGui::BeginPopup("##msgmenu")) {
            // This copies the whole body, whatever is selected.
            if (ImGui::MenuItem(tr("copy"))) ImGui::SetClipboardText(m.body.c_str());
            ImGui::EndPopup();
        }

        // Delivery.
        if (outgoing) {
            if (failed) {
                ImGui::Dummy(ImVec2(0.0f, 1.0f * s));
                const char* notSent = tr("chat_send_failed");
                const char* retry = tr("chat_retry");
                const ImGuiStyle& style = ImGui::GetStyle();
                const float retryW = ImGui::CalcTextSize(retry).x + 2.0f * style.FramePadding.x;
                const float textW = textWidth(caption, captionSize, notSent);
                const float y = ImGui::GetCursorScreenPos().y;
                // The failure text is right-aligned so that it ends one item spacing before the
                // retry button, which sits 8*s from the right edge.
                const float x = left + avail - 8.0f * s - retryW - style.ItemSpacing.x - textW;
                const float rowH = ImGui::GetTextLineHeight();
                drawText(dl, caption, captionSize, ImVec2(x, y + (rowH - captionSize) * 0.5f), cs.error,
                         notSent);
                ImGui::SetCursorScreenPos(ImVec2(left + avail - 8.0f * s - retryW, y));
                if (ImGui::SmallButton(retry)) {
                    // The retry works from a copy of the message rather than a reference into
                    // st.threadMessages.
                    const ChatMessage again = m;
                    if (again.kind == chat::ChatMemoKind::Cont)
                        chatSendContactRequest(*app, t.cid, again.peerAddress, again.body);
                    else
                        chatSendMessage(*app, t.cid, again.body);
                    // The request makes the end of the thread scroll into view on a later frame
                    // (see the scroll block after the loop).
                    st.scrollRequestCid = t.cid;
                    consumed = true;
                }
                rec.retryShown = true;
                rec.retryMin = ImGui::GetItemRectMin();
                rec.retryMax = ImGui::GetItemRectMax();
                rec.mark = "failed";
            } else if (m.delivery == ChatDeliveryState::Sending || last) {
                const bool sending = m.delivery == ChatDeliveryState::Sending;
                float iconH = 0.0f;
                drawIcon(dl, sending ? kIconSchedule : kIconDone, 0.82f, ImVec2(bx + bw, top + bh + 1.0f * s), true,
                         chatWithAlpha(cs.onSurface, sending ? 0x5F : 0x87), iconH);
                ImGui::Dummy(ImVec2(0.0f, 2.0f * s + iconH));
                rec.mark = sending ? "sending" : "sent";
            }
        }

        // The full message gap follows the last message of a group; messages inside a group get
        // half of it.
        ImGui::Dummy(ImVec2(0.0f, last ? a.messageGap : a.messageGap * 0.5f));
        g_frame.bubbles.push_back(std::move(rec));
        ImGui::PopID();
    }

    // A click that no bubble, button or the pill took clears the selection.
    if (leftClicked && !consumed && windowHovered && !pillHovered && !ImGui::IsAnyItemHovered()) {
        st.selectionCid.clear();
        st.selectionMessage = -1;
        st.selectionDragging = false;
    }

    if (st.scrollRequestCid == t.cid || (st.stickToBottom && wasAtBottom)) {
        // The scroll lands next frame: ask for it when the end is out of view.
        const float visibleEnd = ImGui::GetScrollY() + ImGui::GetWindowHeight() - ImGui::GetStyle().WindowPadding.y;
        if (ImGui::GetCursorPosY() > visibleEnd + 1.0f) SetAnimationFlag();
        // Aligning the cursor, which is now past all content, to the bottom scrolls to the end.
        ImGui::SetScrollHereY(1.0f);
        // A scroll request is served once, then cleared.
        if (st.scrollRequestCid == t.cid) st.scrollRequestCid.clear();
    }

    const float scrollY = ImGui::GetScrollY();
    const float scrollMaxY = ImGui::GetScrollMaxY();
    g_frame.scrollY = scrollY;
    g_frame.scrollMaxY = scrollMaxY;
    if (scrollMaxY <= 0.0f || scrollY >= scrollMaxY - 4.0f) {
        // The view sticks to the bottom again only once the wheel grace has run out.
        if (st.wheelGrace <= 0.0f) st.stickToBottom = true;
    } else {
        const bool over = IsMouseHoveringRectUnblocked(pillMin, pillMax, false) && windowHovered;
        if (over) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImDrawList* top = ImGui::GetWindowDrawList();
        // The clip rect is replaced with the whole window because the pill extends into the bottom
        // padding, which the child's own clip excludes.
        top->PushClipRect(winPos, ImVec2(winPos.x + winSize.x, winPos.y + winSize.y), false);
        top->AddRectFilled(pillMin, pillMax, over ? cs.primary : chatWithAlpha(cs.primary, 0xDC),
                           (pillMax.y - pillMin.y) * 0.5f);
        const char* label = tr("chat_jump_latest");
        const ImVec2 size = ImGui::CalcTextSize(label);
        top->AddText(ImVec2((pillMin.x + pillMax.x - size.x) * 0.5f, (pillMin.y + pillMax.y - size.y) * 0.5f),
                     kWhiteText, label);
        top->PopClipRect();
        g_frame.latestShown = true;
        g_frame.latestMin = pillMin;
        g_frame.latestMax = pillMax;
        // Clearing the grace lets the bottom check re-stick as soon as the requested scroll
        // arrives.
        if (over && leftClicked) {
            st.scrollRequestCid = t.cid;
            st.stickToBottom = true;
            st.wheelGrace = 0.0f;
        }
    }

    ImGui::EndChild();
    ImGui::PopStyleVar(2);
}

}  // namespace quorvex::ui
