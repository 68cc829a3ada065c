#pragma once
// The "Your Addresses" block every home page layout embeds (drawn by
// RenderSharedAddressList, declared with the page): its process-wide state,
// which outlives layout switches, and what its latest frame showed, for the
// screenshot sweep and for tests. Main thread only.
#include <string>
#include <vector>

#include <imgui.h>

namespace quorvex::ui {

// Indexes are positions among the rows shown this frame, not addresses.
struct AddressListState {
    char filterText[128] = {};
    bool hideZeroBalances = true;
    bool showHidden = false;  // forced off while no address is hidden
    bool generatingShielded = false;
    int selectedIndex = -1;
    int copiedIndex = -1;
    float copiedAt = 0.0f;  // GUI time of the last copy
    int pressedIndex = -1;
    float pressY = 0.0f;
    float grabOffset = 0.0f;
    bool dragging = false;
    int dropTargetIndex = -1;
    bool dropOnEdge = false;
};
AddressListState& addressListState();

// What the panel showed in the latest frame.
enum class AddressListContent { NotConnected, NoMatch, NoneYet, Rows };

struct AddressListRecord {
    AddressListContent content = AddressListContent::NotConnected;
    std::string message;    // the panel's text when it has no rows
    std::string countLine;  // "Showing n of m addresses"
    std::vector<std::string> rows;  // addresses in display order
    // The rows in sight, the only ones laid out and drawn: each one's
    // position in rows, its rectangle (screen coordinates) and its
    // favourite button.
    std::vector<int> rowIndex;
    std::vector<ImVec2> rowMin;
    std::vector<ImVec2> rowMax;
    std::vector<ImVec2> favoriteMin;
    std::vector<ImVec2> favoriteMax;
    bool showHiddenBox = false;
    std::string shieldedButtonLabel;
    ImVec2 shieldedButtonMin, shieldedButtonMax;
    ImVec2 transparentButtonMin, transparentButtonMax;
    ImVec2 hideZeroMin, hideZeroMax;
    ImVec2 showHiddenMin, showHiddenMax;
    ImVec2 panelMin, panelMax;
};
const AddressListRecord& lastAddressList();

}  // namespace quorvex::ui
