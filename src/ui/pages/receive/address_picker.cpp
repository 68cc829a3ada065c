// The receive page's address picker: filter, drop-down by balance, Copy and
// New with the "new" badge and the one automatic pick.
#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "i18n/i18n.h"
#include "ui/pages/receive/receive_page.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

namespace {

// Every tuning number in this file comes from the "tabs.receive" schema section through this
// lookup.
float receiveSize(const char* key) { return UISchema::instance().get("tabs.receive", key).size; }

// All selection changes go through here. Clearing the payment request's QR payload makes it get
// rebuilt for the newly selected address.
void select(ReceiveSelectionState& sel, int index) {
    sel.selectedIndex = index;
    paymentRequestState().qrPayload.clear();
}

// An index of -1, or one left over after the list shrank, counts as no selection.
bool validSelection(const ReceiveSelectionState& sel, const std::vector<AddressInfo>& list) {
    return sel.selectedIndex >= 0 && sel.selectedIndex < static_cast<int>(list.size());
}

// A negative schema value falls back to 10 seconds. Zero or any positive value is used as it is.
double badgeTimeout() {
    const float t = receiveSize("new-badge-timeout");
    return t >= 0.0f ? t : 10.0;
}

// Completion callback for both create requests. It clears `generating` so New becomes enabled
// again. A non-empty address is not selected here: it is queued in `pendingSelectAddress`, and
// `RenderAddressDropdown` picks it once it appears in the wallet list. An empty address is treated
// as failure and raises the error toast.
void onNewAddress(bool shielded, const std::string& address) {
    ReceiveSelectionState& sel = receiveSelectionState();
    sel.generating = false;
    NotificationManager& toasts = NotificationManager::instance();
    if (!address.empty()) {
        sel.pendingSelectAddress = address;
        toasts.push(util::tr(shielded ? "new_shielded_created" : "new_transparent_created"), NotificationType::Success,
                    notificationDuration("duration-success", 2.5f), {}, {});
    } else {
        toasts.push(util::tr(shielded ? "failed_create_shielded" : "failed_create_transparent"),
                    NotificationType::Error, notificationDuration("duration-error", 4.0f), {}, {});
    }
}

// Three equal segments, labelled All / Z / T; a click sets `sel.filter` to the segment's index (0,
// 1 or 2). The track takes onSurface's RGB at alpha 0x14, and the active segment is inset by 2*s
// and filled with primary at alpha 0xd2.
void drawFilter(ReceiveSelectionState& sel, const ImVec2& pos, float total, float h, float s) {
    const ColorScheme& cs = GetColorScheme();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Masking out the alpha byte lets each fill OR in its own alpha.
    const ImU32 onSurface = cs.onSurface & 0x00FFFFFFu;
    dl->AddRectFilled(pos, ImVec2(pos.x + total, pos.y + h), onSurface | (0x14u << 24), h * 0.5f);
    ImFont* cap = Typography::instance().getFont(TypeStyle::Caption);
    const float capSize = FontDrawSize(cap);
    const char* labels[3] = {util::tr("all_filter"), "Z", "T"};
    const float third = total / 3.0f;
    for (int i = 0; i < 3; ++i) {
        const ImVec2 a(pos.x + third * static_cast<float>(i), pos.y);
        const ImVec2 b(a.x + third, pos.y + h);
        ImGui::SetCursorScreenPos(a);
        ImGui::PushID(i);
        // Each button shares the label, and the PushID(i) around it keeps their IDs distinct.
        const bool clicked = ImGui::InvisibleButton("##addrFilter", ImVec2(third, h));
        ImGui::PopID();
        const bool hovered = ImGui::IsItemHovered();
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (clicked) sel.filter = i;
        const bool active = sel.filter == i;
        if (active) {
            const float inset = 2.0f * s;
            dl->AddRectFilled(ImVec2(a.x + inset, a.y + inset), ImVec2(b.x - inset, b.y - inset),
                              (cs.primary & 0x00FFFFFFu) | (0xd2u << 24), (h - 4.0f * s) * 0.5f);
        }
        const ImU32 color = active ? IM_COL32(255, 255, 255, 255) : hovered ? cs.onSurface : cs.onSurfaceMedium;
        // A label wider than its third is set smaller rather than cut.
        const float size = cap ? std::min(capSize, FittedTextSize(cap, labels[i], third - 8.0f * s)) : 0.0f;
        // This also covers a null caption font, whose size is 0, so `cap` is never dereferenced
        // when it is null.
        if (size < 1.0f) continue;
        const float tw = cap->CalcTextSizeA(size, FLT_MAX, 0.0f, labels[i]).x;
        // The clip rectangle keeps the text inside its own segment.
        const ImVec4 clip(a.x, a.y, b.x, b.y);
        dl->AddText(cap, size, ImVec2(a.x + (third - tw) * 0.5f, a.y + (h - size) * 0.5f), color, labels[i], nullptr,
                    0.0f, &clip);
    }
}

}  // namespace

// Returns empty for a null app or an out-of-range index. The character limit is derived from the
// width using the schema divisor and minimum. The "new" suffix is added while the address is
// younger than the badge timeout since it was first seen.
std::string receivePickerEntryText(App* app, int index, float width) {
    if (!app) return {};
    const auto& list = app->walletState.addresses;
    if (index < 0 || index >= static_cast<int>(list.size())) return {};
    const ReceiveSelectionState& sel = receiveSelectionState();
    const AddressInfo& a = list[static_cast<std::size_t>(index)];
    const int limit = receive::pickerCharLimit(width, receiveSize("addr-dropdown-trunc-divisor"),
                                               receiveSize("addr-dropdown-trunc-min"));
    const bool fresh = receive::isNewAddress(sel.firstSeen, a.address, ImGui::GetTime(), badgeTimeout());
    return receive::pickerEntryLabel(a, limit, fresh ? util::tr("grpb_new_badge_suffix") : "");
}

// Order matters here. First the filter row, then badge bookkeeping and the automatic picks, then
// reconciling the selection with the filter. Only after that are the preview, the combo, Copy and
// New drawn, so they all see the final selection for this frame.
void RenderAddressDropdown(App* app, float width) {
    if (!app) return;
    ReceiveSelectionState& sel = receiveSelectionState();
    const WalletState& w = app->walletState;
    const auto& list = w.addresses;
    const Typography& typo = Typography::instance();
    const ColorScheme& cs = GetColorScheme();
    // The clamp keeps a zero scale from collapsing the widths below.
    const float s = std::max(0.01f, Layout::currentEffectiveScale());
    const float hs = receiveHScale(width);
    const float sm = LayoutTokens::spacingSm * Layout::densityScale();
    const double now = ImGui::GetTime();

    // Row 1: label and filter.
    const ImVec2 lineStart = ImGui::GetCursorScreenPos();
    typo.textColored(TypeStyle::Overline, cs.onSurfaceMedium, util::tr("address_upper"));
    const ImVec2 afterLabel = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetFrameHeight();
    // The scaled width never drops under the schema minimum.
    const float segment = std::max(receiveSize("toggle-btn-width") * hs * s, receiveSize("toggle-btn-min-width"));
    const float total = 3.0f * segment + 2.0f * receiveSize("toggle-gap");
    // The filter is right-aligned within the row's `width`.
    const ImVec2 filterPos(lineStart.x + width - total, lineStart.y);
    drawFilter(sel, filterPos, total, h, s);
    receiveLayoutRecord().filterMin = filterPos;
    receiveLayoutRecord().filterMax = ImVec2(filterPos.x + total, filterPos.y + h);
    // The cursor goes back to the row's left edge, and the Dummy pads up to the filter's height,
    // so the next row starts below the taller of the label and the filter.
    ImGui::SetCursorScreenPos(ImVec2(lineStart.x, std::max(afterLabel.y, lineStart.y)));
    ImGui::Dummy(ImVec2(total, std::max(0.0f, lineStart.y + h - ImGui::GetCursorScreenPos().y)));
    ImGui::Dummy(ImVec2(0.0f, sm));

    // Badge bookkeeping and the automatic picks.
    receive::noteAddresses(sel.firstSeen, list, now);
    // The highest-balance pick happens once per run, on the first connected frame with addresses.
    // After that the user's choice is never overridden by it.
    if (!sel.autoSelectedOnce && w.connected && !list.empty()) {
        select(sel, receive::highestBalanceIndex(list));
        sel.autoSelectedOnce = true;
    }
    // Tried every frame until the newly created address shows up in the list. The pending value is
    // cleared only on a match.
    if (!sel.pendingSelectAddress.empty()) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].address == sel.pendingSelectAddress) {
                select(sel, static_cast<int>(i));
                sel.pendingSelectAddress.clear();
                break;
            }
        }
    }

    // The picker shows only what the filter lets through.
    if (w.connected && !list.empty() && sel.pendingSelectAddress.empty()) {
        const int shown = receive::selectionForFilter(list, sel.selectedIndex, sel.filter);
        if (shown != sel.selectedIndex) select(sel, shown);
    }

    // Row 2: drop-down, Copy, New.
    const float c = std::max(receiveSize("copy-btn-width") * hs * s, receiveSize("copy-btn-min-width"));
    const float n = std::max(receiveSize("new-btn-width") * hs * s, receiveSize("new-btn-min-width"));
    // The drop-down takes whatever width remains after the Copy and New buttons and their two
    // gaps.
    const float d = width - c - n - 2.0f * sm;
    const bool valid = validSelection(sel, list);
    ImFont* body2 = typo.getFont(TypeStyle::Body2);
    const float body2Size = FontDrawSize(body2);
    // Order of precedence for the preview: not connected, then no valid selection, then filtered
    // out, and only then the full entry.
    if (!w.connected) {
        sel.previewText = util::tr("not_connected");
    } else if (!valid) {
        sel.previewText = util::tr("select_receiving_address");
    } else if (!receive::passesFilter(list, sel.selectedIndex, sel.filter)) {
        sel.previewText = util::tr("no_addresses_match");
    } else {
        const AddressInfo& a = list[static_cast<std::size_t>(sel.selectedIndex)];
        char tag[16];
        std::snprintf(tag, sizeof tag, "%s ", receive::isShieldedType(a.type) ? "[Z]" : "[T]");
        char balance[96];
        std::snprintf(balance, sizeof balance, "  \xE2\x80\x94  %.8f %s", a.balance, "QRVX");
        const auto measure = [&](const char* t) { return body2 ? CalcTextSizeIn(body2, t).x : 0.0f; };
        const ImGuiStyle& st = ImGui::GetStyle();
        // Space left for the address: the drop-down width minus the arrow (one frame height), the
        // frame padding, and the tag and balance widths, but never under 24. Example: d 400, frame
        // height 30, padding 2*8, tag 30 and balance 150 give 174 for the middle-truncated
        // address.
        const float room = std::max(24.0f, d - ImGui::GetFrameHeight() - 2.0f * st.FramePadding.x -
                                               (measure(tag) + measure(balance)));
        const std::string shortened = truncateMiddle(a.address, body2, body2Size, room);
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s%s%s", tag, shortened.c_str(), balance);
        sel.previewText = buf;
    }
    if (body2) ImGui::PushFont(body2, body2->LegacySize);
    ImGui::SetNextItemWidth(d);
    // The open list follows `filteredByBalance` order, so the rows can differ in order from the
    // wallet list.
    if (ImGui::BeginCombo("##RecvAddr", sel.previewText.c_str())) {
        if (!w.connected || list.empty()) {
            ImGui::TextDisabled("%s", util::tr("no_addresses_available"));
        } else {
            const std::vector<int> shown = receive::filteredByBalance(list, sel.filter);
            if (shown.empty()) ImGui::TextDisabled("%s", util::tr("no_addresses_match"));
            for (int index : shown) {
                const AddressInfo& a = list[static_cast<std::size_t>(index)];
                const std::string text = receivePickerEntryText(app, index, width);
                // Keyed by list index, so two entries with the same text still get distinct IDs.
                ImGui::PushID(index);
                if (ImGui::Selectable(text.c_str(), index == sel.selectedIndex)) select(sel, index);
                if (ImGui::IsItemHovered()) {
                    Tooltip(util::tr("grpb_tooltip_address_balance"), a.address.c_str(), a.balance, "QRVX",
                            index == sel.selectedIndex ? util::tr("grpb_selected_suffix") : "");
                }
                ImGui::PopID();
            }
        }
        ImGui::EndCombo();
    }
    if (body2) ImGui::PopFont();

    ImFont* buttonFont = UISchema::instance().resolveFont("button");
    ImGui::SameLine(0.0f, sm);
    // Copy follows what the picker shows: nothing when no address passes the filter.
    const bool canCopy = w.connected && receive::passesFilter(list, sel.selectedIndex, sel.filter);
    ImGui::BeginDisabled(!canCopy);
    if (GlassButton((std::string(util::tr("copy")) + "##recvAddr").c_str(), ImVec2(c, 0.0f), buttonFont)) {
        ImGui::SetClipboardText(list[static_cast<std::size_t>(sel.selectedIndex)].address.c_str());
        NotificationManager::instance().info(util::tr("address_copied"));
    }
    // The Copy button's rectangle is recorded even when it is disabled.
    receiveLayoutRecord().copyMin = ImGui::GetItemRectMin();
    receiveLayoutRecord().copyMax = ImGui::GetItemRectMax();
    ImGui::EndDisabled();

    ImGui::SameLine(0.0f, sm);
    // Disabled while a request is outstanding; `requestNewReceiveAddress` checks `generating` as
    // well.
    ImGui::BeginDisabled(!w.connected || sel.generating);
    const std::string newLabel =
        (sel.generating ? receive::generatingLabel(util::tr("generating"), now) : std::string(util::tr("new"))) +
        "##recv";
    const bool create = GlassButton(newLabel.c_str(), ImVec2(n, 0.0f), buttonFont);
    receiveLayoutRecord().newMin = ImGui::GetItemRectMin();
    receiveLayoutRecord().newMax = ImGui::GetItemRectMax();
    // The filter decides the address kind through `newAddressShielded`.
    if (create) requestNewReceiveAddress(app, receive::newAddressShielded(sel.filter));
    ImGui::EndDisabled();
}

// Does nothing for a null app or while a request is outstanding. Only `onNewAddress` clears
// `generating` again, so if the callback never runs, New stays disabled.
void requestNewReceiveAddress(App* app, bool shielded) {
    ReceiveSelectionState& sel = receiveSelectionState();
    if (!app || sel.generating) return;
    sel.generating = true;
    auto done = [shielded](const std::string& address) { onNewAddress(shielded, address); };
    if (shielded) app->createNewShieldedAddress(done);
    else app->createNewTransparentAddress(done);
}

}  // namespace quorvex::ui
