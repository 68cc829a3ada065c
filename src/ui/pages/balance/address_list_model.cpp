// The address list's rows, filter, order and geometry.
#include "ui/pages/balance/address_list_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "i18n/i18n.h"
#include "util/time_format.h"

namespace quorvex::ui {

namespace {

// A row without info counts as a zero balance.
double balanceOf(const AddressListEntry& e) { return e.info ? e.info->balance : 0.0; }

void appendEntries(const App& app, const std::vector<AddressInfo>& list, bool shielded,
                   std::vector<AddressListEntry>& out) {
    for (const AddressInfo& info : list) {
        AddressListEntry e;
        // The entry points into the wallet's own address vector. It stays usable only while
        // walletState's lists are left unchanged.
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
    // Shielded addresses go in before transparent ones. This is the order the stable sort falls
    // back to on ties.
    appendEntries(*app, w.zAddresses, true, out);
    appendEntries(*app, w.tAddresses, false, out);
    return out;
}

bool addressMatchesFilter(const AddressListEntry& entry, std::string_view filter) {
    if (filter.empty()) return true;
    // A match on either the address or the label is enough.
    if (entry.info && util::containsIgnoreCase(entry.info->address, filter)) return true;
    return util::containsIgnoreCase(entry.label, filter);
}

namespace {

void keyText(const std::string& text, AddressRowKey& k) {
    k.text = text.data();
    k.textSize = text.size();
    // Up to eight leading and eight trailing bytes are copied into textHead and textTail. Both are
    // zeroed first, so a three-character address fills the same three bytes of each and leaves the
    // rest zero.
    const std::size_t n = std::min<std::size_t>(8, text.size());
    k.textHead = k.textTail = 0;
    std::memcpy(&k.textHead, text.data(), n);
    // For an empty string n is 0 and nothing is copied.
    std::memcpy(&k.textTail, text.data() + text.size() - n, n);
}

}  // namespace

AddressRowKey addressRowKey(const AddressListEntry& entry, std::string_view filter) {
    AddressRowKey k;
    k.info = entry.info;
    if (entry.info) keyText(entry.info->address, k);
    k.balance = balanceOf(entry);
    k.order = entry.order;
    k.isShielded = entry.isShielded;
    k.hidden = entry.hidden;
    k.favorite = entry.favorite;
    k.mining = entry.mining;
    k.createdThisRun = entry.createdThisRun;
    // The filter result is worked out once here, so ordering never re-reads addresses or labels.
    k.matches = addressMatchesFilter(entry, filter);
    return k;
}

namespace {

void appendKeys(const App& app, const std::vector<AddressInfo>& list, bool shielded, std::string_view filter,
                std::vector<AddressRowKey>& out) {
    for (const AddressInfo& info : list) {
        AddressRowKey k;
        k.info = &info;
        keyText(info.address, k);
        k.balance = info.balance;
        // This mirrors addressRowKey but reads the app directly. It never builds the label or icon
        // strings the key does not need.
        k.order = app.getAddressSortOrder(info.address);
        k.isShielded = shielded;
        k.hidden = app.isAddressHidden(info.address);
        k.favorite = app.isAddressFavorite(info.address);
        k.mining = app.isMiningAddress(info.address);
        k.createdThisRun = app.wasAddressCreatedThisRun(info.address);
        // The label is read only when a filter asks for it.
        k.matches = filter.empty() || util::containsIgnoreCase(info.address, filter) ||
                    util::containsIgnoreCase(app.getAddressLabel(info.address), filter);
        out.push_back(k);
    }
}

}  // namespace

void buildAddressRowKeys(const App* app, std::string_view filter, std::vector<AddressRowKey>& out) {
    // Clearing rather than replacing keeps the caller's capacity from one frame to the next.
    out.clear();
    if (!app) return;
    const WalletState& w = app->walletState;
    out.reserve(w.zAddresses.size() + w.tAddresses.size());
    appendKeys(*app, w.zAddresses, true, filter, out);
    appendKeys(*app, w.tAddresses, false, filter, out);
}

AddressListEntry addressListEntry(const App* app, const AddressRowKey& key) {
    AddressListEntry e;
    e.info = key.info;
    e.isShielded = key.isShielded;
    e.hidden = key.hidden;
    e.favorite = key.favorite;
    e.mining = key.mining;
    e.createdThisRun = key.createdThisRun;
    e.order = key.order;
    // Only the label and icon are re-read from the app. Without an app or info they stay at their
    // defaults.
    if (app && key.info) {
        e.label = app->getAddressLabel(key.info->address);
        e.icon = app->getAddressIcon(key.info->address);
    }
    return e;
}

std::vector<std::size_t> orderAddressRows(const std::vector<AddressRowKey>& keys, bool hideZeroBalances,
                                          bool showHidden) {
    std::vector<std::size_t> rows;
    rows.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const AddressRowKey& k = keys[i];
        if (!k.matches) continue;
        // Hidden rows pass only with showHidden. Once past this line they are also exempt from the
        // zero-balance rule below.
        if (k.hidden && !showHidden) continue;
        // With hideZeroBalances on, an empty row survives only if it is a favourite, a mining
        // address, or created this run. For example, an empty favourite stays while an empty plain
        // row goes.
        if (hideZeroBalances && k.balance < kZeroBalance && !k.hidden && !k.favorite && !k.mining &&
            !k.createdThisRun)
            continue;
        rows.push_back(i);
    }
    // Stable: rows that tie on every rule keep the wallet's list order, so
    // equal rows do not swap places from one frame to the next.
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t ia, std::size_t ib) {
        const AddressRowKey& a = keys[ia];
        const AddressRowKey& b = keys[ib];
        // A row with order >= 0 comes before any row without one, and those rows sort by ascending
        // order. The rest sort by favourite first, then shielded first, then larger balance first.
        const bool ap = a.order >= 0;
        const bool bp = b.order >= 0;
        if (ap && bp) return a.order < b.order;
        if (ap != bp) return ap;
        if (a.favorite != b.favorite) return a.favorite;
        if (a.isShielded != b.isShielded) return a.isShielded;
        // Equal balances compare false both ways, so the stable sort keeps their list order.
        return a.balance > b.balance;
    });
    return rows;
}

std::vector<AddressListEntry> sortAddressRows(const std::vector<AddressListEntry>& entries, std::string_view filter,
                                              bool hideZeroBalances, bool showHidden) {
    std::vector<AddressRowKey> keys;
    keys.reserve(entries.size());
    for (const AddressListEntry& e : entries) keys.push_back(addressRowKey(e, filter));
    std::vector<AddressListEntry> rows;
    // The result holds copies of the kept entries in display order.
    for (std::size_t i : orderAddressRows(keys, hideZeroBalances, showHidden)) rows.push_back(entries[i]);
    return rows;
}

bool AddressRows::update(const App* app, std::string_view filter, bool hideZeroBalances, bool showHidden) {
    buildAddressRowKeys(app, filter, scratch_);
    // Returns false when the keys and both toggles match the last call, and the previous order and
    // addresses stand. valid_ forces a full build on the first call.
    if (valid_ && scratch_ == keys_ && hideZero_ == hideZeroBalances && showHidden_ == showHidden) return false;
    // Swapping keeps both buffers allocated. The old keys become the next call's scratch.
    keys_.swap(scratch_);
    hideZero_ = hideZeroBalances;
    showHidden_ = showHidden;
    valid_ = true;
    shown_ = orderAddressRows(keys_, hideZeroBalances, showHidden);
    // Into the strings already there: a new order costs no allocation.
    addresses_.resize(shown_.size());
    for (std::size_t row = 0; row < shown_.size(); ++row) {
        const AddressInfo* info = keys_[shown_[row]].info;
        // A row without info gets an empty string, so positions still line up with shown_.
        if (info) addresses_[row].assign(info->address);
        else addresses_[row].clear();
    }
    return true;
}

AddressRowLayout layoutAddressRow(float x, float y, float width, float height, float P, float R, float V, float G) {
    AddressRowLayout l;
    // Buttons are squares of side height - 2V, centred vertically. The favourite button sits P in
    // from the right edge, hide sits G to its left, and text stops G before hide. Example: x 0,
    // width 300, height 40, P 8, V 6, G 4 gives S 28, favourite x 264, hide x 232 and textRight
    // 228.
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

// A width of zero or less falls back to 140 before scaling, so with s 1.5 it becomes 210.
float newAddressButtonWidth(float schemaWidth, float s) { return (schemaWidth > 0.0f ? schemaWidth : 140.0f) * s; }

float newAddressButtonsX(const AddressButtonsFacts& f) {
    const float W = newAddressButtonWidth(f.buttonWidth, f.s);
    const float Gb = (f.buttonGap > 0.0f ? f.buttonGap : 8.0f) * f.s;
    // A negative margin means "use 16". Unlike the width and gap, the margin is not multiplied by
    // s.
    const float margin = f.rightMargin >= 0.0f ? f.rightMargin : 16.0f;
    const float lower = std::max(f.buttonsPosition * f.hScale, f.minButtonsPosition);
    // Right-aligns both buttons and their gap, but never left of lower. Example: window 800, W
    // 140, Gb 8, margin 16 gives 800 - 288 - 16 = 496.
    return std::max(f.windowWidth - (2.0f * W + Gb) - margin, lower);
}

float addressPanelHeight(float height, float bottomReserve, float remainingHeight, float s) {
    // The reserve applies only when positive. The 40 × s floor wins even if it overruns the
    // remaining space.
    if (bottomReserve > 0.0f) height = std::min(height, remainingHeight - bottomReserve);
    return std::max(40.0f * s, height);
}

float addressEdgeFade(float y, float panelTop, float panelBottom, float band, bool fadeTop, bool fadeBottom) {
    if (band <= 0.0f) return 1.0f;
    float factor = 1.0f;
    // The fade is linear across the band. With band 20, a row 5 px below panelTop gets 0.25 and
    // one above it gets 0. When both edges apply, the smaller factor wins.
    if (fadeTop && y < panelTop + band) factor = std::min(factor, std::max(0.0f, (y - panelTop) / band));
    if (fadeBottom && y > panelBottom - band) factor = std::min(factor, std::max(0.0f, (panelBottom - y) / band));
    return factor;
}

std::string addressKindLine(const AddressListEntry& entry) {
    char buf[64];
    // snprintf cuts the joined text to 63 characters. The tags are appended exactly as translated,
    // with nothing added between them.
    std::snprintf(buf, sizeof buf, "%s%s%s", util::tr(entry.isShielded ? "shielded" : "transparent"),
                  entry.hidden ? util::tr("hidden_tag") : "", entry.mining ? util::tr("mining_tag") : "");
    return buf;
}

float copyFlashAlpha(float elapsed) {
    // The flash fades linearly over one second, so 0.25 s after a copy gives 0.75. Negative or
    // later times give 0.
    if (elapsed < 0.0f || elapsed >= 1.0f) return 0.0f;
    return 1.0f - elapsed;
}

}  // namespace quorvex::ui
