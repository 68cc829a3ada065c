// The address list's rows, filter, order and geometry.
#include "ui/pages/balance/address_list_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app.h"
#include "i18n/i18n.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

double balanceOf(const AddressListEntry& e) { return e.info ? e.info->balance : 0.0; }

void appendEntries(const App& app, const std::vector<AddressInfo>& list, bool shielded,
                   std::vector<AddressListEntry>& out) {
    for (const AddressInfo& info : list) {
        AddressListEntry e;
        e.info = &info;
        e.isShielded = shielded;
        e.hidden = app.isAddressHidden(info.address);
        e.favorite = app.isAddressFavorite(info.address);
        e.mining = app.isMiningAddress(info.address);
        e.createdThisRun = app.wasAddressCreatedThisRun(info.address);
        e.label = app.getAddressLabel(info.address);
        e.icon = app.getAddressIcon(info.address);
        e.order = app.getAddressSortOrder(info.address);
        out.push_back(std::move(e));
    }
}

}  // namespace

std::vector<AddressListEntry> buildAddressListEntries(const App* app) {
    std::vector<AddressListEntry> out;
    if (!app) return out;
    const WalletState& w = app->walletState;
    out.reserve(w.zAddresses.size() + w.tAddresses.size());
    appendEntries(*app, w.zAddresses, true, out);
    appendEntries(*app, w.tAddresses, false, out);
    return out;
}

bool addressMatchesFilter(const AddressListEntry& entry, std::string_view filter) {
    if (filter.empty()) return true;
    if (entry.info && (util::containsIgnoreCase(entry.info->address, filter) || util::containsIgnoreCase(entry.info->label, filter)))
        return true;
    return util::containsIgnoreCase(entry.label, filter);
}

std::vector<AddressListEntry> sortAddressRows(const std::vector<AddressListEntry>& entries, std::string_view filter,
                                              bool hideZeroBalances, bool showHidden) {
    std::vector<AddressListEntry> rows;
    rows.reserve(entries.size());
    for (const AddressListEntry& e : entries) {
        if (!addressMatchesFilter(e, filter)) continue;
        if (e.hidden && !showHidden) continue;
        if (hideZeroBalances && balanceOf(e) < kZeroBalance && !e.hidden && !e.favorite && !e.mining &&
            !e.createdThisRun)
            continue;
        rows.push_back(e);
    }
    // Stable: rows that tie on every rule keep the wallet's list order, so
    // equal rows do not swap places from one frame to the next.
    std::stable_sort(rows.begin(), rows.end(), [](const AddressListEntry& a, const AddressListEntry& b) {
        const bool ap = a.order >= 0;
        const bool bp = b.order >= 0;
        if (ap && bp) return a.order < b.order;
        if (ap != bp) return ap;
        if (a.favorite != b.favorite) return a.favorite;
        if (a.isShielded != b.isShielded) return a.isShielded;
        return balanceOf(a) > balanceOf(b);
    });
    return rows;
}

AddressRowLayout layoutAddressRow(float x, float y, float width, float height, float P, float R, float V, float G) {
    AddressRowLayout l;
    l.iconX = x + P;
    l.textTop = y + V;
    l.textX = l.iconX + 2.0f * R + V;
    const float S = height - 2.0f * V;
    l.buttonSize = S;
    const float top = y + (height - S) * 0.5f;
    l.favoriteButton = RectF{x + width - S - P, top, S, S};
    l.hideButton = RectF{l.favoriteButton.x - G - S, top, S, S};
    l.textRight = l.hideButton.x - G;
    return l;
}

float newAddressButtonWidth(float schemaWidth, float s) { return (schemaWidth > 0.0f ? schemaWidth : 140.0f) * s; }

float newAddressButtonsX(const AddressButtonsFacts& f) {
    const float W = newAddressButtonWidth(f.buttonWidth, f.s);
    const float Gb = (f.buttonGap > 0.0f ? f.buttonGap : 8.0f) * f.s;
    const float margin = f.rightMargin >= 0.0f ? f.rightMargin : 16.0f;
    const float lower = std::max(f.buttonsPosition * f.hScale, f.minButtonsPosition);
    return std::max(f.windowWidth - (2.0f * W + Gb) - margin, lower);
}

float addressPanelHeight(float height, float bottomReserve, float remainingHeight, float s) {
    if (bottomReserve > 0.0f) height = std::min(height, remainingHeight - bottomReserve);
    return std::max(40.0f * s, height);
}

float addressEdgeFade(float y, float panelTop, float panelBottom, float band, bool fadeTop, bool fadeBottom) {
    if (band <= 0.0f) return 1.0f;
    float factor = 1.0f;
    if (fadeTop && y < panelTop + band) factor = std::min(factor, std::max(0.0f, (y - panelTop) / band));
    if (fadeBottom && y > panelBottom - band) factor = std::min(factor, std::max(0.0f, (panelBottom - y) / band));
    return factor;
}

std::string addressKindLine(const AddressListEntry& entry) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%s%s", util::tr(entry.isShielded ? "shielded" : "transparent"),
                  entry.hidden ? util::tr("hidden_tag") : "", entry.mining ? util::tr("mining_tag") : "");
    return buf;
}

float copyFlashAlpha(float elapsed) {
    if (elapsed < 0.0f || elapsed >= 1.0f) return 0.0f;
    return 1.0f - elapsed;
}

}  // namespace quorvex::ui
