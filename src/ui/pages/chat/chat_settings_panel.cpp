/*
 * Draws the chat settings panel and a live preview of message bubbles with ImGui, writing changes
 * straight into the App's Settings and saving once per call when any row changed.
 * RenderChatSettings lays out an appearance column and a messaging column, side by side when
 * chatSettingsTwoColumns allows, each row a label with a right-aligned control. In card mode the
 * glass backgrounds go on a lower draw-list channel after the rows are measured, then the preview
 * follows. Each draw resets and refills a frame record of rectangles, segment centres and chosen
 * texts that lastChatSettingsFrame and lastChatPreviewFrame expose.
 */
#include "ui/pages/chat/chat_settings_panel.h"

#include <algorithm>
#include <cfloat>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/chat/chat_text.h"
#include "ui/pages/chat/chat_thread.h"
#include "ui/pages/chat/chat_thread_rules.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/settings.h"

namespace quorvex::ui {

namespace {

using util::tr;

// Near-opaque white for the selected segment's label over the primary fill.
constexpr ImU32 kOnAccentText = IM_COL32(0xFF, 0xFF, 0xFF, 0xEC);
constexpr ImU32 kWhiteText = IM_COL32(0xFF, 0xFF, 0xFF, 0xEB);
// Fixed sample sender in the preview; its header, avatar colour and initial all come from it.
constexpr const char* kPreviewName = "Mira";

// Geometry records of the last draw; each is reset at the start of its draw and stays with drawn
// false when there is no App or settings.
ChatSettingsFrame g_settings;
ChatPreviewFrame g_preview;

// Clamped to 0.01 so sizes derived from the scale never reach zero or go negative.
float layoutScale() { return std::max(0.01f, Layout::currentEffectiveScale()); }

void tooltipFor(const char* key, ImVec2 min, ImVec2 max) {
    // AllowWhenBlockedByActiveItem keeps the tooltip available while another item, such as a
    // dragged slider, is active, but the rectangle must still lie in this window's hovered area.
    if (ImGui::IsMouseHoveringRect(min, max) && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        Tooltip("%s", tr(key));
}

// Uses the last submitted item's rectangle, so it must be called right after the control it
// describes.
void tooltipForItem(const char* key) { tooltipFor(key, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()); }

// One column of rows from x, colWidth wide; the controls C wide at its right.
struct Column {
    // Screen x of the column's left edge; moved by the caller to start the messaging section in
    // the second column.
    float x = 0.0f;
    float width = 0.0f;
    // Width of every control in the column, 250 scaled pixels as the caller sets it.
    float control = 0.0f;

    // Adds 8 scaled pixels of space, stores the caption's top-left in *at, which must not be null,
    // then draws the caption and 2 pixels more.
    void header(const char* key, ImVec2* at) const {
        const float s = layoutScale();
        ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y));
        ImGui::Dummy(ImVec2(0.0f, 8.0f * s));
        // Dummy ends the line and returns the cursor to the window's indent, so the column's x is
        // set again before drawing.
        ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y));
        *at = ImGui::GetCursorScreenPos();
        Typography::instance().textColored(TypeStyle::Caption, chatWithAlpha(GetColorScheme().primary, 0xEB), tr(key));
        ImGui::Dummy(ImVec2(0.0f, 2.0f * s));
    }
    // The gap and the label; leaves the cursor where the control goes.
    void row(const char* labelKey) const {
        const float s = layoutScale();
        ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y));
        ImGui::Dummy(ImVec2(0.0f, 10.0f * s));
        ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(tr(labelKey));
        ImGui::SameLine();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // The control starts at x + width − control, or right after the label when the label runs
        // past that; e.g. x 100, width 400, control 250 puts it at 250 unless the label ends
        // beyond 250.
        ImGui::SetCursorScreenPos(ImVec2(std::max(at.x, x + std::max(width - control, 0.0f)), at.y));
        ImGui::SetNextItemWidth(control);
    }
};

// A segment row writing an int setting.
bool segmentRow(const Column& col, const char* labelKey, const char* tipKey, const char* const* keys, int count,
                int& value, ImVec2* centres) {
    col.row(labelKey);
    // Room for four labels, so count must be at most 4.
    const char* texts[4] = {};
    for (int i = 0; i < count; ++i) texts[i] = tr(keys[i]);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::PushItemWidth(col.control);
    // Returns the clicked cell, or value itself when nothing was clicked this frame.
    const int chosen = chatOptionSegments(labelKey, texts, count, value);
    ImGui::PopItemWidth();
    const ImVec2 max(min.x + col.control, min.y + ImGui::GetFrameHeight());
    if (centres) {
        // Centres of equal cells: with control 250 and three segments, w is about 83.3 and the
        // centres sit at 41.7, 125 and 208.3 from min.x, halfway down the row.
        const float w = col.control / static_cast<float>(count);
        for (int i = 0; i < count; ++i)
            centres[i] = ImVec2(min.x + w * (static_cast<float>(i) + 0.5f), (min.y + max.y) * 0.5f);
    }
    tooltipFor(tipKey, min, max);
    // The choice passes through chatOptionIndex with count before it is compared and stored; true
    // only when value actually changes, so clicking the segment already chosen saves nothing.
    const int stored = chatOptionIndex(chosen, count);
    if (stored == value) return false;
    value = stored;
    return true;
}

bool sliderRow(const Column& col, const char* labelKey, const char* tipKey, const char* id, float& value, float lo,
               float hi, const char* format) {
    col.row(labelKey);
    // The setting is clamped before it is shown and again after the slider, so an out-of-range
    // stored value is written back clamped and reported as a change even without a drag.
    float v = std::clamp(value, lo, hi);
    ImGui::SliderFloat(id, &v, lo, hi, format, ImGuiSliderFlags_AlwaysClamp);
    tooltipForItem(tipKey);
    v = std::clamp(v, lo, hi);
    if (v == value) return false;
    value = v;
    return true;
}

}  // namespace

// Return whatever the last draw left, including reset records when that draw returned early.
const ChatSettingsFrame& lastChatSettingsFrame() { return g_settings; }
const ChatPreviewFrame& lastChatPreviewFrame() { return g_preview; }

// Draws count equal clickable cells across the current item width and returns the clicked index,
// or current when nothing was clicked or count is not positive. The selected cell gets an inset
// primary fill, a hovered unselected one a light wash.
int chatOptionSegments(const char* label, const char* const* options, int count, int current) {
    if (count <= 0) return current;
    const ColorScheme& cs = GetColorScheme();
    const float s = layoutScale();
    const float width = ImGui::CalcItemWidth();
    const float height = ImGui::GetFrameHeight();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    dl->AddRectFilled(start, ImVec2(start.x + width, start.y + height), chatWithAlpha(cs.onSurface, 0x14), 7.0f * s);
    const float cell = width / static_cast<float>(count);
    int result = current;
    // The label and then the cell index go on the ID stack, so the invisible buttons of rows with
    // different labels do not share IDs.
    ImGui::PushID(label);
    for (int i = 0; i < count; ++i) {
        ImGui::PushID(i);
        const ImVec2 min(start.x + cell * static_cast<float>(i), start.y);
        const ImVec2 max(min.x + cell, min.y + height);
        ImGui::SetCursorScreenPos(min);
        // Each button is placed by absolute position over the shared background drawn above.
        if (ImGui::InvisibleButton("##s", ImVec2(cell, height))) result = i;
        // Highlight follows current, not result, so a click shows as selected from the next frame
        // on.
        const bool selected = i == current;
        if (ImGui::IsItemHovered()) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (!selected) dl->AddRectFilled(min, max, chatWithAlpha(cs.onSurface, 0x1A), 7.0f * s);
        }
        if (selected)
            dl->AddRectFilled(ImVec2(min.x + 2.0f, min.y + 2.0f), ImVec2(max.x - 2.0f, max.y - 2.0f),
                              chatWithAlpha(cs.primary, 0xD2), std::max(5.0f * s, 1.0f));
        const ImVec2 text = ImGui::CalcTextSize(options[i]);
        const float pad = 4.0f * s;
        // Centred when the cell holds the text plus 4-pixel padding each side; e.g. cell 80, text
        // 60: 80 ≥ 68, so x is min.x + 10; a 75-wide text starts at min.x + 4 and is clipped to
        // the cell.
        const float x = cell >= text.x + 2.0f * pad ? min.x + (cell - text.x) * 0.5f : min.x + pad;
        dl->PushClipRect(min, max, true);
        dl->AddText(ImVec2(x, min.y + (height - text.y) * 0.5f), selected ? kOnAccentText : cs.onSurfaceMedium,
                    options[i]);
        dl->PopClipRect();
        ImGui::PopID();
    }
    ImGui::PopID();
    // The cursor goes back to the start and one Dummy covers the whole strip, so layout advances
    // once by its full width and height rather than from the last button.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(width, height));
    return result;
}

// A width of 0 or less takes the available content width; card adds inner padding, glass
// backgrounds and the preview below.
void RenderChatSettings(App* app, float width, bool card) {
    g_settings = ChatSettingsFrame{};
    if (!app || !app->settings) return;
    Settings& set = *app->settings;
    const float s = layoutScale();
    const float fullWidth = width > 0.0f ? width : ImGui::GetContentRegionAvail().x;
    const float inset = card ? Layout::cardInnerPadding() : 0.0f;
    const float contentWidth = std::max(1.0f, fullWidth - 2.0f * inset);
    // Between cards the gap also spans both paddings, keeping each column inset in its own card;
    // e.g. fullWidth 800, inset 16, cardGap 12: content 768, gap 44, columns 362, and the second
    // column starts 422 from start, 16 inside the second card at 406.
    const float columnGap = card ? Layout::cardGap() + 2.0f * inset : 24.0f * s;
    const bool two = chatSettingsTwoColumns(contentWidth, s);
    const float columnWidth = two ? (contentWidth - columnGap) * 0.5f : contentWidth;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    if (card) {
        // Controls go on channel 1 and the panels later on channel 0, so the glass, whose height
        // is known only after the rows, ends up beneath them.
        dl->ChannelsSplit(2);
        dl->ChannelsSetCurrent(1);
    }
    const ImVec2 content(start.x + inset, start.y + inset);
    ImGui::SetCursorScreenPos(content);
    g_settings.drawn = true;
    g_settings.twoColumns = two;

    bool changed = false;
    Column col{content.x, columnWidth, 250.0f * s};

    // Appearance.
    col.header("chat_sec_appearance", &g_settings.appearanceHeader);
    {
        static const char* const keys[] = {"chat_emoji_mono", "chat_emoji_color"};
        int v = set.chat_emoji_color ? 1 : 0;
        if (segmentRow(col, "chat_opt_emoji", "tt_chat_emoji_style", keys, 2, v, g_settings.emojiSegments)) {
            set.chat_emoji_color = v == 1;
            // Besides saving, an emoji style change is the one setting here that also asks the App
            // to rebuild fonts.
            app->fontRebuildRequested = true;
            changed = true;
        }
    }
    {
        static const char* const keys[] = {"chat_bubble_rounded", "chat_bubble_square", "chat_bubble_minimal"};
        changed |= segmentRow(col, "chat_opt_bubble_style", "tt_chat_bubble_style", keys, 3, set.chat_bubble_style,
                              nullptr);
    }
    {
        static const char* const keys[] = {"chat_accent_theme", "chat_accent_blue",   "chat_accent_green",
                                           "chat_accent_purple", "chat_accent_amber", "chat_accent_pink"};
        col.row("chat_opt_bubble_accent");
        // The index into keys comes from chatOptionIndex with 6, not straight from the stored
        // setting.
        const int current = chatOptionIndex(set.chat_bubble_accent, 6);
        g_settings.accentPreview = tr(keys[current]);
        if (ImGui::BeginCombo("##chat_baccent", tr(keys[current]))) {
            for (int i = 0; i < 6; ++i) {
                // Choosing the entry already stored changes nothing; only a different one is
                // written and saved.
                if (ImGui::Selectable(tr(keys[i]), i == current) && i != set.chat_bubble_accent) {
                    set.chat_bubble_accent = chatOptionIndex(i, 6);
                    changed = true;
                }
                // Item centres are recorded only while the combo is open; otherwise accentItems
                // keeps its reset values.
                const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
                g_settings.accentItems[i] = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
            }
            ImGui::EndCombo();
        }
        g_settings.accentComboMin = ImGui::GetItemRectMin();
        g_settings.accentComboMax = ImGui::GetItemRectMax();
        tooltipForItem("tt_chat_bubble_accent");
    }
    {
        static const char* const keys[] = {"chat_density_comfortable", "chat_density_compact"};
        changed |= segmentRow(col, "chat_opt_density", "tt_chat_density", keys, 2, set.chat_density, nullptr);
    }
    // Bubble text scale from 0.8x to 1.5x; its rectangle is taken right after, while the slider is
    // still the last item.
    changed |= sliderRow(col, "chat_opt_font_size", "tt_chat_font_size", "##chat_font", set.chat_font_scale, 0.8f,
                         1.5f, "%.2fx");
    g_settings.fontSliderMin = ImGui::GetItemRectMin();
    g_settings.fontSliderMax = ImGui::GetItemRectMax();
    // Bottom of the first column, kept so the panel's height covers the taller column in
    // two-column mode.
    const float firstBottom = ImGui::GetCursorScreenPos().y;

    // Messaging: beside the appearance in two columns, else below it.
    if (two) {
        // The second column starts again at the content top, beside the first.
        col.x = content.x + columnWidth + columnGap;
        ImGui::SetCursorScreenPos(ImVec2(col.x, content.y));
    }
    col.header("chat_sec_messaging", &g_settings.messagingHeader);
    // Poll interval from 0.5 to 15 seconds.
    changed |= sliderRow(col, "chat_opt_poll", "tt_chat_poll_rate", "##chat_poll", set.chat_poll_rate_sec, 0.5f,
                         15.0f, "%.1f s");
    {
        static const char* const keys[] = {"chat_ts_global_short", "chat_ts_24h", "chat_ts_12h"};
        changed |= segmentRow(col, "chat_opt_timestamp", "tt_chat_timestamp", keys, 3, set.chat_time_format,
                              g_settings.timestampSegments);
    }
    // This gap comes on top of the one col.row adds, so the checkbox sits 20 scaled pixels below
    // the segments rather than 10.
    ImGui::SetCursorScreenPos(ImVec2(col.x, ImGui::GetCursorScreenPos().y));
    ImGui::Dummy(ImVec2(0.0f, 10.0f * s));
    col.row("chat_opt_enter_sends");
    changed |= ImGui::Checkbox("##chat_enter", &set.chat_enter_sends);
    tooltipForItem("tt_chat_enter_sends");
    // In one column the cursor is always below firstBottom; in two, whichever column ends lower
    // sets the height.
    const float bottom = std::max(firstBottom, ImGui::GetCursorScreenPos().y);

    // At most one save per call, after every row has been handled.
    if (changed) set.save();

    ImGui::SetCursorScreenPos(ImVec2(content.x, bottom));
    g_settings.min = start;
    // max.y adds the inset below the content so the card's bottom padding matches its top.
    g_settings.max = ImVec2(start.x + fullWidth, bottom + inset);
    // Without a card only the content width is reserved, in a zero-height Dummy; no glass and no
    // preview are drawn.
    if (!card) {
        ImGui::Dummy(ImVec2(contentWidth, 0.0f));
        return;
    }
    // Back to channel 0 for the backgrounds, which ChannelsMerge places beneath the controls.
    dl->ChannelsSetCurrent(0);
    GlassPanelSpec glass;
    glass.rounding = Layout::glassRounding();
    glass.fillAlpha = 18;
    glass.borderAlpha = 30;
    if (two) {
        // Each card takes half of the width left after the gap between them.
        const float cardWidth = (fullWidth - Layout::cardGap()) * 0.5f;
        DrawGlassPanel(dl, start, ImVec2(start.x + cardWidth, bottom + inset), glass);
        const float second = start.x + cardWidth + Layout::cardGap();
        DrawGlassPanel(dl, ImVec2(second, start.y), ImVec2(second + cardWidth, bottom + inset), glass);
    } else {
        DrawGlassPanel(dl, start, ImVec2(start.x + fullWidth, bottom + inset), glass);
    }
    dl->ChannelsMerge();
    // Cursor back to the start so one Dummy reserves the whole panel height, since the rows were
    // placed by absolute positions.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(fullWidth, bottom + inset - start.y));
    ImGui::Dummy(ImVec2(0.0f, LayoutTokens::spacingMd * Layout::densityScale()));
    // The preview follows only in card mode, spaced by the medium token scaled by density.
    renderChatPreview(app, fullWidth);
}

// Draws three sample messages, one incoming and two outgoing in one run, with the current bubble
// appearance and time format. Every bubble is measured first, then the card and bubbles are drawn,
// and the geometry is stored in g_preview.
void renderChatPreview(App* app, float width) {
    g_preview = ChatPreviewFrame{};
    if (!app || !app->settings) return;
    const Settings& set = *app->settings;
    const ColorScheme& cs = GetColorScheme();
    const float s = layoutScale();
    if (width <= 0.0f) width = ImGui::GetContentRegionAvail().x;
    const ChatAppearance a = currentChatAppearance(&set);
    const Typography& type = Typography::instance();
    ImFont* body = type.getFont(TypeStyle::Body2);
    ImFont* caption = type.getFont(TypeStyle::Caption);
    const float captionSize = FontDrawSize(caption);
    // Two sample times formatted from the chat and global time settings, shown in the headers and
    // stored in the frame record.
    const ChatPreviewTimes times = chatPreviewTimes(set.chat_time_format, set.time_format);

    struct Sample {
        bool outgoing;
        std::string header;
        const char* textKey;
        // first and last mark a bubble's place in its sender's run and are passed to
        // chatBubbleCorners.
        bool first, last;
    };
    // The third sample has no header, so it joins the second's run: messageGap above it instead of
    // a header and groupGap.
    const Sample samples[] = {
        {false, std::string(kPreviewName) + "  " + times.first, "grpb_preview_msg_payment_through", true, true},
        {true, std::string(tr("chat_you")) + "  " + times.second, "grpb_preview_msg_yep_confirmed", true, false},
        {true, {}, "grpb_preview_msg_sending_rest", false, true},
    };

    const float line = std::max(width - 20.0f * s, 80.0f * s);
    const float limit = std::max(0.8f * line, 120.0f * s);
    const float wrap = std::max(1.0f, limit - 2.0f * a.inset);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float inner = origin.x + 10.0f * s;

    // Heights first: the card goes behind everything.
    struct Placed {
        float headerY, bubbleY;
        ImVec2 size;
    };
    Placed placed[3] = {};
    float y = 10.0f * s;
    for (int i = 0; i < 3; ++i) {
        const Sample& sm = samples[i];
        if (!sm.header.empty()) {
            // groupGap separates runs, except above the first header, which starts at the 10-pixel
            // top margin.
            if (i > 0) y += a.groupGap;
            placed[i].headerY = y;
            y += captionSize + 3.0f * s;
        } else {
            y += a.messageGap;
        }
        // Called with no draw list and only its returned size used; the later call passes dl and a
        // position inside the bubble.
        const ImVec2 text =
            layoutChatBodyPlain(nullptr, body, a.textSize, tr(sm.textKey), wrap, a.paragraphGap, ImVec2(0, 0), 0);
        placed[i].bubbleY = y;
        // Bubble width is the text plus the inset on each side, capped at limit; the height is not
        // capped.
        placed[i].size = ImVec2(std::min(text.x + 2.0f * a.inset, limit), text.y + 2.0f * a.inset);
        y += placed[i].size.y;
    }
    const float height = y + 10.0f * s;

    ImDrawList* dl = ImGui::GetWindowDrawList();
    GlassPanelSpec glass;
    glass.rounding = Layout::glassRounding();
    glass.fillAlpha = 16;
    glass.borderAlpha = 36;
    // Drawn before any bubble so the bubbles appear on top of the card.
    DrawGlassPanel(dl, origin, ImVec2(origin.x + width, origin.y + height), glass);

    for (int i = 0; i < 3; ++i) {
        const Sample& sm = samples[i];
        const Placed& p = placed[i];
        if (!sm.header.empty()) {
            const float w = caption ? caption->CalcTextSizeA(captionSize, FLT_MAX, 0.0f, sm.header.c_str()).x : 0.0f;
            // Outgoing headers and bubbles are right-aligned to the line; incoming ones start 28
            // scaled pixels in, leaving room for the avatar.
            const float x = sm.outgoing ? inner + line - w : inner + 28.0f * s;
            dl->AddText(caption, captionSize, ImVec2(x, origin.y + p.headerY), cs.onSurfaceMedium, sm.header.c_str());
        }
        const float bx = sm.outgoing ? inner + line - p.size.x : inner + 28.0f * s;
        const ImVec2 min(bx, origin.y + p.bubbleY);
        const ImVec2 max(bx + p.size.x, min.y + p.size.y);
        dl->AddRectFilled(min, max, sm.outgoing ? a.outgoingFill : a.incomingFill, a.radius,
                          chatBubbleCorners(sm.outgoing, sm.first, sm.last, a.square));
        layoutChatBodyPlain(dl, body, a.textSize, tr(sm.textKey), wrap, a.paragraphGap,
                            ImVec2(min.x + a.inset, min.y + a.inset), cs.onSurface);
        // Only the last incoming bubble of a run gets the avatar, a circle of radius 11 whose
        // bottom lines up with the bubble's bottom.
        if (!sm.outgoing && sm.last) {
            const float r = 11.0f * s;
            const ImVec2 c(inner + r, max.y - r);
            dl->AddCircleFilled(c, r, chatAvatarColor(std::string("preview:") + kPreviewName), 20);
            const std::string initial = avatarInitial(kPreviewName);
            const ImVec2 size =
                caption ? caption->CalcTextSizeA(captionSize, FLT_MAX, 0.0f, initial.c_str()) : ImVec2(0, 0);
            dl->AddText(caption, captionSize, ImVec2(c.x - size.x * 0.5f, c.y - size.y * 0.5f), kWhiteText,
                        initial.c_str());
        }
    }

    // The whole card is reserved for layout at once, since everything above went straight onto the
    // draw list.
    ImGui::Dummy(ImVec2(width, height));
    // The record is filled only after a complete draw; an early return leaves drawn false.
    g_preview.drawn = true;
    g_preview.firstTime = times.first;
    g_preview.secondTime = times.second;
    g_preview.min = origin;
    g_preview.max = ImVec2(origin.x + width, origin.y + height);
    g_preview.textSize = a.textSize;
    g_preview.radius = a.radius;
}

}  // namespace quorvex::ui
