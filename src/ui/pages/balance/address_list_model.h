#pragma once
// The model behind the home page's "Your Addresses" list, free of ImGui: one
// entry per wallet address with the user's marks, the filter, the order the
// rows are shown in, the geometry of one row and the small sums the block
// draws with. Rebuilt every frame, so no cache can go stale.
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
    std::string label;  // the user's label (address_meta), not the node's
    std::string icon;   // a MaterialIconTable name, "pickaxe", or empty
    std::int32_t order = -1;  // the user's position; -1 none
};

// Every shielded address, then every transparent one, in the wallet's list
// order, with the marks the App keeps for them. Empty for a null App.
std::vector<AddressListEntry> buildAddressListEntries(const App* app);

// ASCII case-insensitive substring of the address, the node's label or the
// user's label. An empty filter matches everything.
bool addressMatchesFilter(const AddressListEntry& entry, std::string_view filter);

// The entries that pass the filter and the two toggles (an address created
// this run counts as having a balance), in display order:
// custom positions first (by position), then favourites, shielded before
// transparent, larger balance first. Ties keep their list order.
std::vector<AddressListEntry> sortAddressRows(const std::vector<AddressListEntry>& entries, std::string_view filter,
                                              bool hideZeroBalances, bool showHidden);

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
