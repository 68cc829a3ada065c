// The network page in the headless harness with a hand-filled wallet
// picture: the refresh button's width and clicks, the tabs, where "Clear All
// Bans" shows, the rows' badges, selection and menu, the best-block copy, the
// empty states and the list's edge fade read back from the drawn vertices.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "harness/imgui_harness.h"
#include "services/network_refresh_service.h"
#include "ui/pages/network/peers_rules.h"
#include "ui/pages/network/peers_tab.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

using Job = services::NetworkRefreshService::Job;

// Drives RenderPeersTab in the headless ImGui harness against an App whose WalletState is filled
// by hand, then reads back the PeersPageLayout record the page leaves after each frame and, for
// the fade, the alpha of drawn vertices. Each test changes the wallet or clicks through the
// harness, runs frames so the change is drawn, and only then reads layout(). Tab and selection
// live in peersPageState(), beside the schema, layout-token, overlay and notification singletons,
// so SetUp resets them all before every test. makePeer fills every field the rows and tooltips
// show.
PeerInfo makePeer(int id, const std::string& addr, bool inbound, const char* cipher, double ping, int banscore = 0) {
    PeerInfo p;
    p.id = id;
    p.addr = addr;
    p.subver = "/Velmora:1.0.4/";
    p.services = "0000000070000005";
    p.inbound = inbound;
    p.tls_cipher = cipher;
    p.pingtime = ping;
    p.banscore = banscore;
    p.startingheight = 500;
    p.synced_headers = 500;
    p.synced_blocks = 500;
    return p;
}


class PeersPage : public ::testing::Test {
protected:
    // Every singleton the page reads is reset here so no test sees another's schema, tokens,
    // overlays, selection or toasts.
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "peers-page-test"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        detail::ResetOverlayState();
        peersPageState() = PeersPageState{};
        NotificationManager::instance().clearHistory();
        app.settings = std::make_unique<Settings>();
        // The wallet is level at 500 blocks with a 64-character hash; peer one is a seed host with
        // TLS, peer two plain with ban score 12, peer three inbound with a 600 ms ping and score
        // 60, and two bans fill the Banned tab.
        WalletState& w = app.walletState;
        w.connected = true;
        w.blocks = 500;
        w.headers = 500;
        w.longestChain = 500;
        w.bestBlockHash = std::string(60, 'a') + "beef";
        w.peers = {makePeer(1, "198.51.100.10:21770", false, "TLS_AES_256_GCM_SHA384", 0.021),
                   makePeer(2, "203.0.113.7:21770", false, "", 0.150, 12),
                   makePeer(3, "[2001:db8::5]:50124", true, "TLS_AES_256_GCM_SHA384", 0.600, 60)};
        w.bannedPeers = {{"192.0.2.44/32", 1'900'000'000}, {"10.0.0.0/8", 0}};
    }
    void TearDown() override { NotificationManager::instance().clearHistory(); }

    void frame() {
        // The window fills the display from the origin with no padding, so layout rectangles are
        // display coordinates; the padding is popped once Begin has read it.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(size);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::PopStyleVar();
        RenderPeersTab(&app);
        ImGui::End();
    }
    // The record is the one the last frame wrote, so it is read only after a frame.
    const PeersPageLayout& layout() const { return lastPeersPageLayout(); }
    float refreshWidth() const { return layout().refreshMax.x - layout().refreshMin.x; }

    // Alpha of every vertex the page and its list drew in a band of rows,
    // away from the panel's corners and the scroll bar.
    std::vector<int> alphasBetween(float y0, float y1, float width = 0.0f) const {
        std::vector<int> out;
        // x keeps 30 pixels inside the panel's sides unless a width is given, then runs that far
        // from the left inset; only lists whose owner name holds ##PeersScroll are read, and alpha
        // is the colour's top byte.
        const float x0 = layout().panelMin.x + 30.0f;
        const float x1 = width > 0.0f ? x0 + width : layout().panelMax.x - 30.0f;
        ImDrawData* data = imgui.drawData();
        for (ImDrawList* list : data->CmdLists) {
            const std::string owner = list->_OwnerName ? list->_OwnerName : "";
            if (owner.find("##PeersScroll") == std::string::npos) continue;
            for (const ImDrawVert& v : list->VtxBuffer) {
                if (v.pos.y < y0 || v.pos.y > y1 || v.pos.x < x0 || v.pos.x > x1) continue;
                out.push_back(static_cast<int>((v.col >> IM_COL32_A_SHIFT) & 0xFF));
            }
        }
        return out;
    }
    void scrollListTo(float y) {
        // Two frames follow so the page lays out and draws at the new offset.
        ImGuiWindow* list = test::drawnWindow("##PeersList");
        ASSERT_NE(list, nullptr);
        ImGui::SetScrollY(list, y);
        imgui.runFrames(2, ui);
    }

    test::ImGuiHarness imgui;
    ImVec2 size{1000.0f, 700.0f};
    App app;
    // The harness calls this once for every frame it runs.
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(PeersPage, TheRefreshButtonKeepsItsWidthAndOnlyAnIdleClickRefreshes) {
    imgui.runFrames(2, ui);
    EXPECT_FALSE(layout().refreshing);
    const float idle = refreshWidth();
    ASSERT_GT(idle, 0.0f);

    app.fullTransactionRefreshRequested = false;
    imgui.click(test::centreOf(layout().refreshMin, layout().refreshMax), ui);
    EXPECT_TRUE(app.fullTransactionRefreshRequested) << "an idle click refreshes everything";

    // A peers job in flight puts the page in its refreshing state; the width must match the idle
    // width and a click must request nothing.
    ASSERT_TRUE(app.refreshService.tryBegin(Job::Peers).accepted);
    imgui.runFrames(2, ui);
    EXPECT_TRUE(layout().refreshing);
    EXPECT_FLOAT_EQ(refreshWidth(), idle) << "the wider label sets the width in both states";
    app.fullTransactionRefreshRequested = false;
    imgui.click(test::centreOf(layout().refreshMin, layout().refreshMax), ui);
    EXPECT_FALSE(app.fullTransactionRefreshRequested) << "a click while refreshing does nothing";
    // Releases the job taken above.
    app.refreshService.clearInFlight(Job::Peers);
}

TEST_F(PeersPage, ClearAllBansOnlyOnANonEmptyBannedTab) {
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().content, PeersListContent::Peers);
    EXPECT_FALSE(layout().clearBansShown) << "not on the Connected tab";

    // One more frame after the click so the layout reflects the chosen tab.
    imgui.click(test::centreOf(layout().tabBannedMin, layout().tabBannedMax), ui);
    imgui.runFrame(ui);
    EXPECT_TRUE(peersPageState().showBanned);
    EXPECT_EQ(layout().content, PeersListContent::Bans);
    EXPECT_EQ(layout().rowMin.size(), 2u);
    EXPECT_EQ(layout().unbanMin.size(), 2u);
    EXPECT_TRUE(layout().clearBansShown);
    EXPECT_TRUE(layout().clearBansEnabled);

    app.walletState.bannedPeers.clear();
    imgui.runFrame(ui);
    EXPECT_EQ(layout().content, PeersListContent::NoBans);
    EXPECT_FALSE(layout().clearBansShown) << "not on an empty Banned tab";

    // Disconnected, the list shows the not-connected state even on the Banned tab, yet the button
    // stays shown, disabled, because bans remain.
    app.walletState.bannedPeers = {{"192.0.2.44/32", 1'900'000'000}};
    app.walletState.connected = false;
    imgui.runFrame(ui);
    EXPECT_EQ(layout().content, PeersListContent::NotConnected);
    EXPECT_TRUE(layout().clearBansShown);
    EXPECT_FALSE(layout().clearBansEnabled) << "disabled while disconnected";

    imgui.click(test::centreOf(layout().tabConnectedMin, layout().tabConnectedMax), ui);
    imgui.runFrame(ui);
    EXPECT_FALSE(peersPageState().showBanned);
    EXPECT_EQ(layout().content, PeersListContent::NotConnected);
    // Reconnecting with no peers turns the not-connected state into the empty-peers one.
    app.walletState.connected = true;
    app.walletState.peers.clear();
    imgui.runFrame(ui);
    EXPECT_EQ(layout().content, PeersListContent::NoPeers);
}

TEST_F(PeersPage, RowsShowTheSeedAndTlsBadges) {
    imgui.runFrames(2, ui);
    ASSERT_EQ(layout().rowMin.size(), 3u);
    // Only peer one is a seed host; the TLS badge follows a non-empty cipher, so peers one and
    // three.
    EXPECT_EQ(layout().seedBadge, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(layout().tlsBadge, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(layout().unbanMin.empty());
}

TEST_F(PeersPage, SelectionIsAnIndexThatOutlivesAShorterList) {
    app.walletState.peers.push_back(makePeer(4, "198.51.100.13:21770", false, "", 0.05));
    imgui.runFrames(2, ui);
    ASSERT_EQ(layout().rowMin.size(), 4u);
    imgui.click(test::centreOf(layout().rowMin[3], layout().rowMax[3]), ui);
    EXPECT_EQ(peersPageState().selectedPeerRow, 3);

    // Shrinking to two keeps index 3, and once four rows return the same index selects the new
    // fourth; the Banned tab holds its own index.
    app.walletState.peers.resize(2);
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().rowMin.size(), 2u);
    EXPECT_EQ(peersPageState().selectedPeerRow, 3) << "kept, highlighting nothing";
    app.walletState.peers.push_back(makePeer(5, "198.51.100.14:21770", false, "", 0.05));
    app.walletState.peers.push_back(makePeer(6, "198.51.100.15:21770", false, "", 0.05));
    imgui.runFrame(ui);
    EXPECT_EQ(peersPageState().selectedPeerRow, 3) << "the fourth row is selected again";

    imgui.click(test::centreOf(layout().tabBannedMin, layout().tabBannedMax), ui);
    imgui.runFrame(ui);
    imgui.click(test::centreOf(layout().rowMin[1], layout().rowMax[1]), ui);
    EXPECT_EQ(peersPageState().selectedBanRow, 1);
    EXPECT_EQ(peersPageState().selectedPeerRow, 3) << "a tab switch clears nothing";
}

TEST_F(PeersPage, TheRowMenuCopiesTheAddressOrTheHost) {
    imgui.runFrames(2, ui);
    const ImVec2 row = test::centreOf(layout().rowMin[2], layout().rowMax[2]);
    // Button 1 right-clicks the third row; one more frame lays out the three items before they are
    // clicked.
    imgui.click(row, ui, 1);
    imgui.runFrame(ui);
    ASSERT_EQ(layout().menuItemMin.size(), 3u) << "Copy Full Address, Copy IP, Ban Peer 24h";
    imgui.click(test::centreOf(layout().menuItemMin[1], layout().menuItemMax[1]), ui);
    // Item 1 copies the host alone, brackets and port removed; item 0 copies the address as the
    // node reported it.
    EXPECT_STREQ(ImGui::GetClipboardText(), "2001:db8::5") << "Copy IP: the host without brackets or port";

    imgui.click(row, ui, 1);
    imgui.runFrame(ui);
    ASSERT_EQ(layout().menuItemMin.size(), 3u);
    imgui.click(test::centreOf(layout().menuItemMin[0], layout().menuItemMax[0]), ui);
    EXPECT_STREQ(ImGui::GetClipboardText(), "[2001:db8::5]:50124");
    imgui.runFrame(ui);
    EXPECT_TRUE(layout().menuItemMin.empty()) << "an item closes the menu";
}

TEST_F(PeersPage, TheBestBlockCopiesTheWholeHashWithAToast) {
    imgui.runFrames(2, ui);
    ASSERT_GT(layout().bestBlockMax.x, layout().bestBlockMin.x);
    // The card shows a shortened hash, but a click copies all 64 characters and raises exactly one
    // info toast.
    imgui.click(test::centreOf(layout().bestBlockMin, layout().bestBlockMax), ui);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), app.walletState.bestBlockHash);
    const auto& history = NotificationManager::instance().history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.back().message, "Hash copied");
    EXPECT_EQ(history.back().type, NotificationType::Info);

    app.walletState.bestBlockHash.clear();
    imgui.runFrame(ui);
    EXPECT_EQ(layout().bestBlockMax.x, 0.0f) << "nothing to click without a hash";
}

TEST_F(PeersPage, TheListFadesOnlyTowardsAnEdgeWithMoreBeyondIt) {
    // Forty more peers give 43 rows, enough to scroll both ways; three frames let the scroll range
    // settle.
    for (int i = 0; i < 40; ++i) {
        app.walletState.peers.push_back(
            makePeer(10 + i, "203.0.113." + std::to_string(i) + ":21770", false, "TLS_AES_256_GCM_SHA384", 0.05));
    }
    imgui.runFrames(3, ui);
    const float top = layout().panelMin.y;
    const float bottom = layout().panelMax.y;
    const float zone = layout().fadeZone;
    ASSERT_GT(zone, 0.0f);
    // An empty band gives −1, which fails every check for 150 yet passes a check for 0 or below;
    // 150 counts as standing, 80 as faded.
    const auto maxAlpha = [](const std::vector<int>& a) { return a.empty() ? -1 : *std::max_element(a.begin(), a.end()); };

    // At the top: the first row stands in full, the rows below the panel are gone.
    EXPECT_FALSE(layout().fadeTop);
    EXPECT_TRUE(layout().fadeBottom);
    EXPECT_GE(maxAlpha(alphasBetween(top + 2.0f, top + zone)), 150) << "no top fade at the top";
    EXPECT_EQ(maxAlpha(alphasBetween(bottom + 1.0f, bottom + 200.0f)), 0);

    // In between: both edges fade.
    scrollListTo(300.0f);
    EXPECT_TRUE(layout().fadeTop);
    EXPECT_TRUE(layout().fadeBottom);
    EXPECT_LE(maxAlpha(alphasBetween(top + 1.0f, top + zone * 0.3f)), 80);
    EXPECT_LE(maxAlpha(alphasBetween(bottom - zone * 0.3f, bottom - 1.0f)), 80);
    EXPECT_GE(maxAlpha(alphasBetween(top + zone + 1.0f, bottom - zone - 1.0f)), 150) << "the middle stands";

    // At the end: no bottom fade.
    scrollListTo(100000.0f);
    EXPECT_TRUE(layout().fadeTop);
    EXPECT_FALSE(layout().fadeBottom);
    EXPECT_GE(maxAlpha(alphasBetween(bottom - zone, bottom - 2.0f)), 150) << "no bottom fade at the end";
    // Just above the panel, left of the refresh button, nothing of the list
    // shows: rows scrolled away are not drawn, or drawn faded out.
    const std::vector<int> above = alphasBetween(top - 10.0f, top - 1.0f, 300.0f);
    EXPECT_LE(maxAlpha(above), 0) << "rows scrolled above the panel are gone";
}

TEST_F(PeersPage, NoPeersAndNoConnectionShowTheirEmptyStates) {
    app.walletState.peers.clear();
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().content, PeersListContent::NoPeers);
    EXPECT_TRUE(layout().rowMin.empty());
    // After clear() the wallet reads as not connected, and no empty state sets a fade flag.
    app.walletState.clear();
    imgui.runFrame(ui);
    EXPECT_EQ(layout().content, PeersListContent::NotConnected);
    EXPECT_FALSE(layout().fadeTop);
    EXPECT_FALSE(layout().fadeBottom);
}

TEST_F(PeersPage, ANarrowWindowStillDrawsEveryPart) {
    // Display and window shrink together; the chain card must end left of the peer card, with half
    // a pixel of rounding allowed at the right edge.
    size = ImVec2(520.0f, 420.0f);
    imgui.setDisplaySize(size);
    imgui.runFrames(2, ui);
    EXPECT_LT(layout().chainCardMax.x, layout().peerCardMin.x);
    EXPECT_LE(layout().peerCardMax.x, size.x + 0.5f);
    EXPECT_LE(layout().refreshMax.x, size.x);
    EXPECT_GE(layout().panelMax.y - layout().panelMin.y, 60.0f) << "the panel's least height";
    EXPECT_EQ(layout().rowMin.size(), 3u);
}

// A node that lists a crowd: the page counts every peer, lists the first
// 10,000, draws only the rows in view and says how many are not listed.
TEST_F(PeersPage, ACrowdOfPeersIsCountedListedUpToABoundAndDrawnOnlyWhereSeen) {
    nlohmann::json reply = nlohmann::json::array();
    // 100,000 peers in reply form: every fourth inbound, every second with a cipher, 10 bytes
    // sent, 20 received and a 50 ms ping; parsePeers takes an empty ban array.
    for (int i = 0; i < 100000; ++i) {
        reply.push_back({{"id", i},
                         {"addr", "203.0." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250) + ":21770"},
                         {"inbound", i % 4 == 0},
                         {"tls_cipher", i % 2 == 0 ? "TLS_AES_256_GCM_SHA384" : ""},
                         {"bytessent", 10},
                         {"bytesrecv", 20},
                         {"pingtime", 0.05}});
    }
    app.walletState.applyPeers(services::NetworkRefreshService::parsePeers(reply, nlohmann::json::array()), 1);

    imgui.runFrames(3, ui);
    EXPECT_EQ(layout().content, PeersListContent::Peers);
    // Only rows in view are laid out, fewer than 40, while the tab still counts all 100,000.
    const std::size_t inView = layout().rowMin.size();
    EXPECT_GT(inView, 3u);
    EXPECT_LT(inView, 40u) << "only the rows in view are laid out";
    EXPECT_EQ(layout().rowIndex.front(), 0);
    EXPECT_EQ(layout().connectedTab, "Connected: 100000") << "every peer counts";

    // The far scroll lands at the end, where the last listed index is 9999 and the note counts
    // 100,000 − 10,000 = 90,000 left out.
    scrollListTo(1e9f);
    ASSERT_FALSE(layout().rowIndex.empty());
    EXPECT_EQ(layout().rowIndex.back(), 9999);
    EXPECT_LT(layout().rowMin.size(), 40u);
    EXPECT_EQ(layout().moreText, "\xE2\x80\xA6 and 90000 more peers not listed");
    EXPECT_GE(layout().rowMax.back().y, layout().panelMin.y) << "the last row in the panel";

    // A row far down the list answers to its own index.
    imgui.click(test::centreOf(layout().rowMin.back(), layout().rowMax.back()), ui);
    EXPECT_EQ(peersPageState().selectedPeerRow, 9999);
}

TEST(PeersRules, AggregatesStopAtTheBoundsAndTheListAtTenThousand) {
    // Peer 0 sends the int64 maximum and peer 1 five more, so the sent total saturates rather than
    // wrapping; received is 7 + 3 = 10, and pings of 100, 300 and 200 ms average 200 ms.
    std::vector<PeerInfo> peers(3);
    peers[0].inbound = true;
    peers[0].tls_cipher = "TLS";
    peers[0].bytessent = std::numeric_limits<std::int64_t>::max();
    peers[0].pingtime = 0.1;
    peers[1].bytessent = 5;
    peers[1].bytesrecv = 7;
    peers[1].pingtime = 0.3;
    peers[2].bytesrecv = 3;
    peers[2].pingtime = 0.2;
    const peers_rules::PeerAggregates a = peers_rules::aggregatePeers(peers);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.inbound, 1);
    EXPECT_EQ(a.outbound, 2);
    EXPECT_EQ(a.tls, 1);
    EXPECT_EQ(a.bytesSent, std::numeric_limits<std::int64_t>::max()) << "stops at the bound";
    EXPECT_EQ(a.bytesReceived, 10);
    EXPECT_NEAR(a.averagePingMs, 200.0, 1e-9);

    const struct {
        std::size_t peers;
        int shown, notListed;
    } cases[] = {{0, 0, 0}, {3, 3, 0}, {10000, 10000, 0}, {10001, 10000, 1}, {100000, 10000, 90000}};
    for (const auto& c : cases) {
        EXPECT_EQ(peers_rules::peerRowsShown(c.peers), c.shown) << c.peers;
        EXPECT_EQ(peers_rules::peersNotListed(c.peers), c.notListed) << c.peers;
    }
}

}  // namespace
}  // namespace quorvex::ui
