#pragma once
// Decisions of the address list's pointer, keys and context menu: the press
// that becomes a click or a drag, the selection keys, the menu's items and
// the portfolio membership toggle. Pure; address_list.cpp draws and acts.
#include <string>
#include <string_view>
#include <vector>

#include "util/settings.h"

namespace quorvex::ui {

// The user's order after a row was dropped between rows: rows are the shown
// addresses in display order, k the number of shown rows whose middle lies
// above the pointer. Empty when nothing moves (the row dropped where it was,
// or pressed names no shown row).
std::vector<std::string> reorderedAddresses(const std::vector<std::string>& rows, int pressed, int k);

// More than 6 x s px of vertical movement while held turns a press into a drag.
bool pressBecomesDrag(float pressY, float pointerY, float s);

enum class AddressListKey { None, Up, Down, Copy, Label };
// The selection after Up or Down among rowCount rows: no selection picks the
// first row, the ends hold. Other keys leave it.
int stepAddressSelection(int selected, int rowCount, AddressListKey key);
// Whether the list reads keys this frame.
bool addressKeysActive(bool rowsShown, bool textInput, bool ctrl, bool dragging);

// What a row's context menu offers.
struct AddressMenuFacts {
    bool shielded = false;
    bool hidden = false;
    bool favorite = false;
    bool mining = false;
    double balance = 0.0;
};
enum class HideItem { None, Hide, Restore };
struct AddressMenu {
    bool viewingKey = false;        // shielded rows only
    HideItem hide = HideItem::None;  // a visible row with funds has none
    const char* miningKey = "";
    const char* favoriteKey = "";
    const char* qrLabelKey = "";
};
AddressMenu addressMenu(const AddressMenuFacts& facts);

// The portfolio entries the menu lists: unscoped ones, and those of this
// wallet when its hash is known. Indices into entries.
std::vector<int> listedPortfolioEntries(const std::vector<Settings::PortfolioEntry>& entries,
                                        const std::string& walletHash);
// Removes a present address (the rest keep their order) or appends an absent one.
void togglePortfolioAddress(std::vector<std::string>& addresses, const std::string& address);

// The label dialog's icon grid: rows of the icon table whose name holds the
// search text (lower-cased), in table order; all rows for an empty search.
std::vector<int> matchingIcons(std::string_view search);
// The label as saved: blanks, tabs, CR and LF cut at both ends.
std::string trimmedLabel(std::string_view text);

}  // namespace quorvex::ui
