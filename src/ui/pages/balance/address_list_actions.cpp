/*
 * Pure helpers that turn the address list's pointer, key, context-menu, portfolio and label-dialog
 * inputs into decisions the drawing code then carries out. Each takes plain values and returns its
 * answer without touching list state; togglePortfolioAddress is the one that edits the vector it
 * is given. The drop reorder and the drag threshold work as a pair: a press becomes a drag first,
 * then the drop slot is turned into a new order.
 */
#include "ui/pages/balance/address_list_actions.h"

#include "ui/widgets/address_label_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quorvex::ui {

std::vector<std::string> reorderedAddresses(const std::vector<std::string>& rows, int pressed, int k) {
    const int n = static_cast<int>(rows.size());
    // A drop slot equal to pressed or pressed + 1 sits directly above or below the dragged row, so
    // the order would not change.
    if (pressed < 0 || pressed >= n || k == pressed || k == pressed + 1) return {};
    std::vector<std::string> out = rows;
    const std::string dragged = out[static_cast<std::size_t>(pressed)];
    out.erase(out.begin() + pressed);
    // Erasing the dragged row shifts every later slot down by one, hence the minus one when moving
    // down. Example: rows A B C D, pressed 0, k 3 gives B C D and at 2, so B C A D. Pressed 3, k 1
    // gives A B C and at 1, so A D B C.
    int at = pressed < k ? std::min(k, n) - 1 : std::min(k, n);
    // Keeps a negative k, or one past the end, inside the shortened vector.
    at = std::clamp(at, 0, static_cast<int>(out.size()));
    out.insert(out.begin() + at, dragged);
    return out;
}

// s scales the threshold, so at s = 2 it is 12 px. Movement of exactly the threshold still counts
// as a click.
bool pressBecomesDrag(float pressY, float pointerY, float s) { return std::fabs(pointerY - pressY) > 6.0f * s; }

int stepAddressSelection(int selected, int rowCount, AddressListKey key) {
    if (rowCount <= 0) return selected;
    if (key != AddressListKey::Up && key != AddressListKey::Down) return selected;
    // No selection, or one left out of range after the rows shrank, lands on the first row, even
    // for Up.
    if (selected < 0 || selected >= rowCount) return 0;
    if (key == AddressListKey::Up) return std::max(0, selected - 1);
    return std::min(rowCount - 1, selected + 1);
}

bool addressKeysActive(bool rowsShown, bool textInput, bool ctrl, bool dragging) {
    return rowsShown && !textInput && !ctrl && !dragging;
}

AddressMenu addressMenu(const AddressMenuFacts& f) {
    AddressMenu m;
    m.viewingKey = f.shielded;
    if (f.hidden) m.hide = HideItem::Restore;
    else if (f.balance < 1e-9) m.hide = HideItem::Hide;
    m.miningKey = f.mining ? "unmark_mining_address" : "mark_mining_address";
    m.favoriteKey = f.favorite ? "remove_favorite" : "favorite_address";
    m.qrLabelKey = f.shielded ? "z_address" : "t_address";
    return m;
}

std::vector<int> listedPortfolioEntries(const std::vector<Settings::PortfolioEntry>& entries,
                                        const std::string& walletHash) {
    std::vector<int> out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& scope = entries[i].scope;
        // An entry is skipped only when both the scope and the hash are known and differ. With an
        // unknown hash every entry is listed.
        if (!scope.empty() && !walletHash.empty() && scope != walletHash) continue;
        out.push_back(static_cast<int>(i));
    }
    return out;
}

void togglePortfolioAddress(std::vector<std::string>& addresses, const std::string& address) {
    // Only the first matching copy is removed.
    const auto it = std::find(addresses.begin(), addresses.end(), address);
    if (it != addresses.end()) addresses.erase(it);
    else addresses.push_back(address);
}

std::vector<int> matchingIcons(std::string_view search) {
    std::string needle(search);
    // Only the search text is lower-cased. Table names are compared exactly as stored.
    for (char& ch : needle) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::vector<int> out;
    for (std::size_t i = 0; i < MaterialIconTable.size(); ++i) {
        if (needle.empty() || std::string_view(MaterialIconTable[i].name).find(needle) != std::string_view::npos)
            out.push_back(static_cast<int>(i));
    }
    return out;
}

std::string trimmedLabel(std::string_view text) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace quorvex::ui
