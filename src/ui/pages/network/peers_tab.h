#pragma once
// The network page: a BLOCKCHAIN card and a PEERS card side by side, the tab
// strip "Connected" / "Banned" with the refresh button, and a fading list of
// peer rows (details tooltip, context menu with a 24-hour ban) or ban rows
// (Unban), with "Clear All Bans" under a non-empty ban list. It reads the
// App's wallet picture and acts only through the App's peer actions.
// Main thread only, inside the App's content area.
#include <string>
#include <vector>

#include <imgui.h>

namespace quorvex {
class App;
}

namespace quorvex::ui {

// The page's own state for the whole run; never reset, not even on
// disconnect. Selections are row indices, not identities.
struct PeersPageState {
    bool showBanned = false;
    int selectedPeerRow = -1;
    int selectedBanRow = -1;
};
PeersPageState& peersPageState();

void RenderPeersTab(App* app);

// One label / value cell of a card: the label in the label font in the
// medium text colour, the value below it in the value font and colour; a
// null or empty value shows the em dash in the disabled colour.
void RenderStatCell(ImDrawList* drawList, float x, float y, ImFont* labelFont, ImFont* valueFont, const char* label,
                    const char* value, ImU32 colour);

// What the list panel holds.
enum class PeersListContent { NotConnected, NoPeers, NoBans, Peers, Bans };

// What the latest frame drew, for tests and the screenshot sweep.
struct PeersPageLayout {
    ImVec2 chainCardMin, chainCardMax;
    ImVec2 peerCardMin, peerCardMax;
    ImVec2 bestBlockMin, bestBlockMax;  // zero when the hash is unknown
    ImVec2 tabConnectedMin, tabConnectedMax;
    ImVec2 tabBannedMin, tabBannedMax;
    ImVec2 refreshMin, refreshMax;
    bool refreshing = false;
    ImVec2 panelMin, panelMax;
    PeersListContent content = PeersListContent::NotConnected;
    std::string connectedTab;  // the Connected tab's label
    std::string averagePing, received, sent;  // the PEERS card's values (empty: the dash)
    // The click areas of the rows drawn (those in view), in list order, and
    // each one's index in its list.
    std::vector<ImVec2> rowMin, rowMax;
    std::vector<int> rowIndex;
    std::vector<bool> seedBadge;  // peer rows: the seed-node badge shown
    std::vector<bool> tlsBadge;   // peer rows: the TLS badge (else "No TLS")
    // Peer rows as drawn: the ping, the ban score text (empty: none) and
    // the peer's version.
    std::vector<std::string> pingText, banScoreText, versionText;
    std::vector<ImVec2> unbanMin, unbanMax;  // ban rows
    std::string moreText;  // "... and N more peers not listed" under a list longer than it shows
    bool clearBansShown = false;
    bool clearBansEnabled = false;
    ImVec2 clearBansMin, clearBansMax;
    // The open context menu's items (zero when none is open): peer rows Copy
    // Full Address, Copy IP, Ban Peer 24h; ban rows Copy Full Address, Unban.
    std::vector<ImVec2> menuItemMin, menuItemMax;
    float fadeZone = 0.0f;
    bool fadeTop = false;     // the top edge faded this frame
    bool fadeBottom = false;  // the bottom edge faded this frame
};
const PeersPageLayout& lastPeersPageLayout();

}  // namespace quorvex::ui
