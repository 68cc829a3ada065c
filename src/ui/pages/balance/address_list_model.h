#pragma once
// The model behind the home page's "Your Addresses" list, free of ImGui: one
// entry per wallet address with the user's marks, the filter, the order the
// rows are shown in, the geometry of one row and the small sums the block
// draws with. What places each address is read every frame, so nothing can go
// stale; the rows are ordered again only when that changed, and a full entry
// is built only for a row that is drawn.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/wallet_records.h"

namespace quorvex {
class App;
}

namespace quorvex::ui {

// A balance below this counts as zero.
inline constexpr double kZeroBalance = 1e-9;

struct AddressListEntry {
    const AddressInfo* info = nullptr;  // into WalletState; valid for the frame it was built in
    bool isShielded = false;            // by the list it came from, not by parsing
    bool hidden = false;
    bool favorite = false;
    bool mining = false;
    bool createdThisRun = false;  // shown even at zero balance until the next start
    std::string label;  // the user's label (App::getAddressLabel)
    std::string icon;   // a MaterialIconTable name, "pickaxe", or empty
    std::int32_t order = -1;  // the user's position; -1 none
};

// Every shielded address, then every transparent one, in the wallet's list
// order, with the marks the App keeps for them. Empty for a null App.
std::vector<AddressListEntry> buildAddressListEntries(const App* app);

// ASCII case-insensitive substring of the address or the user's label. An
// empty filter matches everything.
bool addressMatchesFilter(const AddressListEntry& entry, std::string_view filter);

// What decides whether an address is shown and where: an entry without its
// texts, cheap to read for every address each frame. Equal keys give the same
// rows in the same order.
struct AddressRowKey {
    const AddressInfo* info = nullptr;
    // The address text as far as the rows can tell texts apart: its storage,
    // its length and its first and last eight bytes.
    const char* text = nullptr;
    std::size_t textSize = 0;
    std::uint64_t textHead = 0;
    std::uint64_t textTail = 0;
    double balance = 0.0;
    std::int32_t order = -1;
    bool isShielded = false;
    bool hidden = false;
    bool favorite = false;
    bool mining = false;
    bool createdThisRun = false;
    bool matches = true;  // passes the filter
    bool operator==(const AddressRowKey&) const = default;
};
AddressRowKey addressRowKey(const AddressListEntry& entry, std::string_view filter);
// The keys of buildAddressListEntries' entries, in the same order, into out.
void buildAddressRowKeys(const App* app, std::string_view filter, std::vector<AddressRowKey>& out);
// The full entry of a key (the user's label and icon read again).
AddressListEntry addressListEntry(const App* app, const AddressRowKey& key);

// The positions (into keys) of the rows that pass the filter and the two
// toggles (an address created this run counts as having a balance), in
// display order: custom positions first (by position), then favourites,
// shielded before transparent, larger balance first. Ties keep their list
// order.
std::vector<std::size_t> orderAddressRows(const std::vector<AddressRowKey>& keys, bool hideZeroBalances,
                                          bool showHidden);
// The same over whole entries: copies of those shown, in display order.
std::vector<AddressListEntry> sortAddressRows(const std::vector<AddressListEntry>& entries, std::string_view filter,
                                              bool hideZeroBalances, bool showHidden);

// The rows of one frame, ordered again only when their keys or the toggles
// changed: one list of any length costs a pass over its keys a frame.
class AddressRows {
public:
    // Reads the keys of this frame; true when the rows changed.
    bool update(const App* app, std::string_view filter, bool hideZeroBalances, bool showHidden);
    std::size_t addressCount() const { return keys_.size(); }
    std::size_t size() const { return shown_.size(); }
    bool empty() const { return shown_.empty(); }
    const AddressRowKey& key(std::size_t row) const { return keys_[shown_[row]]; }
    AddressListEntry entry(const App* app, std::size_t row) const { return addressListEntry(app, key(row)); }
    // The addresses of the rows, in display order.
    const std::vector<std::string>& addresses() const { return addresses_; }

private:
    std::vector<AddressRowKey> keys_, scratch_;
    std::vector<std::size_t> shown_;
    std::vector<std::string> addresses_;
    bool hideZero_ = false;
    bool showHidden_ = false;
    bool valid_ = false;
};

struct RectF {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

struct AddressRowLayout {
    float iconX = 0.0f;
    float textTop = 0.0f;
    float textX = 0.0f;
    float textRight = 0.0f;
    float buttonSize = 0.0f;
    RectF favoriteButton;
    RectF hideButton;
};

// One row's geometry: P left margin, R icon radius, V vertical inset, G gap.
AddressRowLayout layoutAddressRow(float x, float y, float width, float height, float P, float R, float V, float G);

// Where the two new-address buttons start, from the window's left edge.
struct AddressButtonsFacts {
    float windowWidth = 0.0f;
    float s = 1.0f;
    float hScale = 1.0f;
    float buttonWidth = 160.0f;       // address-button width; not positive: 140
    float buttonGap = 8.0f;           // address-button gap; not positive: 8
    float buttonsPosition = 200.0f;   // buttons-position; -1 absent
    float minButtonsPosition = 160.0f;  // min-buttons-position; -1 absent
    float rightMargin = 16.0f;        // button-row-right-margin; negative: 16
};
float newAddressButtonsX(const AddressButtonsFacts& f);
// The buttons' width W in pixels.
float newAddressButtonWidth(float schemaWidth, float s);

// The panel's height: capped by what the layout keeps free below it, never
// below 40 x s.
float addressPanelHeight(float height, float bottomReserve, float remainingHeight, float s);

// The alpha factor of a vertex at y in the panel's edge fade: 1 outside the
// bands; a band only fades while content lies beyond that edge.
float addressEdgeFade(float y, float panelTop, float panelBottom, float band, bool fadeTop, bool fadeBottom);

// The kind line: "Shielded"/"Transparent", then the hidden and mining tags.
std::string addressKindLine(const AddressListEntry& entry);

// Opacity of the "Copied!" flash at elapsed seconds; 0 once it is over.
float copyFlashAlpha(float elapsed);

}  // namespace quorvex::ui
