#pragma once
// The contacts page's decisions, free of ImGui state: which entries a search
// and the wallet scope let through, their order, the shortened addresses,
// arrow-key moves, avatar specs, badge colours, animation frames and the
// names of imported avatar copies. Tested by tables.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "util/address_book.h"

namespace quorvex::ui::contacts {

// ---- filter, scope and order ----

// The lower-cased search is found in the label, else the address, else the
// notes (ASCII case folding); an empty search matches.
bool matchesSearch(const AddressBookEntry& entry, std::string_view search);
// Shown with the open wallet: an empty, "global" or older scope, the
// wallet's own key, or a "w:" key that no wallet in the index holds (the
// index forgot its wallet; the contact stays in reach). Contacts of another
// wallet the index knows (knownWalletKeys) never show.
bool scopeVisible(const std::string& scope, const std::string& walletKey,
                  const std::vector<std::string>& knownWalletKeys);
// Empty or "global": visible in every wallet.
bool isGlobalScope(const std::string& scope);
// Entry indexes passing both, in book order.
std::vector<std::int64_t> filterEntries(const std::vector<AddressBookEntry>& entries, std::string_view search,
                                        const std::string& walletKey, const std::vector<std::string>& knownWalletKeys);
// Stable, by lower-cased label (bytes).
void orderByLabel(std::vector<std::int64_t>& indexes, const std::vector<AddressBookEntry>& entries);
// Table column 0 label, 1 address, 2 notes, lower-cased, stable.
void orderByColumn(std::vector<std::int64_t>& indexes, const std::vector<AddressBookEntry>& entries, int column,
                   bool descending);

// What the shown order depends on. The book is known by its revision (every
// change through AddressBook raises it), its size and storage, and a few of
// its entries, so that a book replaced in memory is noticed too; none of it
// walks the book.
struct ContactsViewKey {
    std::uint64_t revision = 0;
    std::size_t size = 0;
    const void* storage = nullptr;
    std::string sample;  // the first, middle and last entries' label, address and scope
    std::string search;
    std::string walletKey;
    std::vector<std::string> knownWalletKeys;
    int column = 0;  // 0 label, 1 address, 2 notes; -1 book order
    bool descending = false;
    bool operator==(const ContactsViewKey&) const = default;
};
ContactsViewKey viewKey(const AddressBook& book, std::string_view search, const std::string& walletKey,
                        const std::vector<std::string>& knownWalletKeys, int column, bool descending);

// The filtered and ordered entry indexes the page walks, built again only
// when the key changes: a frame of a large book costs nothing that grows
// with it.
class ContactsView {
public:
    // True when the order was built again for this key.
    bool update(const std::vector<AddressBookEntry>& entries, const ContactsViewKey& key);
    const std::vector<std::int64_t>& order() const { return order_; }
    int builds() const { return builds_; }
    void reset() { *this = ContactsView{}; }

private:
    bool built_ = false;
    ContactsViewKey key_;
    std::vector<std::int64_t> sorted_;  // the whole book in the key's order
    std::vector<std::int64_t> order_;
    int builds_ = 0;
};

// ---- keyboard ----

// The entry index selected after an arrow key over the shown order: Down
// goes to the next (staying on the last), Up to the previous (staying on the
// first); with no shown selection both go to the first. -1 for no rows.
std::int64_t arrowStep(const std::vector<std::int64_t>& order, std::int64_t selected, bool down);

// ---- texts ----

// Text width in pixels; injected so the loops test without fonts.
using WidthFn = std::function<float(const std::string&)>;
// A row's address while not hovered: whole when it fits; the head/tail form
// of truncateHeadTail(front, back) when the room is 0 or less, the address is
// short, or the loop runs down; otherwise the widest head + "…" + tail that
// fits, taking a character off the longer side (the head on a tie).
std::string shortenRowAddress(const std::string& address, float room, int front, int back, const WidthFn& width);

// ---- settings values ----

// An index of 3 or more (or below 0) stores 0.
int storedChoice(int index);
float clampListScale(float scale);
// Luminance 0.299 R + 0.587 G + 0.114 B of the packed colour above 0.5.
bool isLightColour(ImU32 colour);

// ---- avatars ----

enum class AvatarKind : int { Badge = 0, Icon = 1, Image = 2 };
struct AvatarSpec {
    AvatarKind kind = AvatarKind::Badge;
    std::string name;  // icon name or image file name
};
// "icon:" + a name of the icon table with a glyph, or "pickaxe" → Icon;
// "img:" + a safe plain file name → Image; anything else is the badge.
AvatarSpec parseAvatarSpec(const std::string& spec);
// The badge colour of an address kind on a light or dark background.
ImU32 badgeColour(bool shielded, bool light);

// The frame to show of an animation at time seconds: the first whose running
// sum of delays exceeds time modulo the total, else the first. A still, a
// total of 0 or less, or animation off shows frame 0 and asks for no redraw.
struct FramePick {
    int index = -1;  // -1: no frames
    bool redraw = false;
};
FramePick pickFrame(const std::vector<float>& delays, float totalDuration, bool animate, double time);

// The copy's file name of a picked picture: its stem cut to 40 bytes at a
// character boundary, "-", %08x of the low 32 bits of the FNV-1a of the
// whole picked path, and its extension as written.
std::string avatarCopyName(const std::string& pickedPath);

// ---- the contact editor ----

// Labels and addresses are saved without the spaces, tabs, CR and LF at
// their ends (send_rules::trimClipboardText). Save / Add is offered only when
// the trimmed label and address are both
// non-empty: a blank-only address would be stored empty and dropped by the
// next load of the book.
bool saveEnabled(std::string_view label, std::string_view address);

struct SaveFacts {
    std::string label, address, notes, avatar;
    bool global = false;
    std::string walletKey;
    bool editMode = false;
    bool selectionValid = false;
    std::string selectedScope;  // the edited entry's scope
};
struct SaveDecision {
    bool ok = false;  // false: the wallet scope is not known yet, nothing saved
    AddressBookEntry entry;
};
SaveDecision decideSave(const SaveFacts& facts);

// The preview card's name: while wider than room and longer than one byte
// the last UTF-8 character goes; "…" follows when anything went.
std::string cutToWidth(const std::string& text, float room, const WidthFn& width);
// The preview card's address: whole when it fits or has fewer than 9 bytes;
// else the widest head + "…" + tail that fits (the longer side loses a byte,
// the head on a tie), down to 3 + "…" + 3.
std::string shortenPreviewAddress(const std::string& address, float room, const WidthFn& width);

// The avatar files an Image tab lists: regular files (links followed) with an
// image extension, full paths sorted by bytes. Empty when the folder is missing.
std::vector<std::string> listAvatarFiles(const std::string& folder);
// Whether a file may be deleted from the avatar folder: its canonical path is
// not empty and its parent is the folder's canonical path.
bool insideAvatarFolder(const std::string& folder, const std::string& file);

}  // namespace quorvex::ui::contacts
