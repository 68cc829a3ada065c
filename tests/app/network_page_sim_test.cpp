// The network page against a simulated node, used as a person would: the
// node's three peers (two with TLS, all seed nodes), a 24-hour ban from a
// row's menu that reaches the node for the host alone and moves the peer to
// Banned with its end time, Unban from the Banned tab, Clear All Bans, and the
// node's refusal shown as "Ban failed: ...".
#include "app_sim_fixture.h"

#include "page_sim_support.h"
#include "rpc_trace_log.h"
#include "ui/pages/network/peers_tab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;

class NetworkPageSim : public ::testing::Test {
protected:
    // The peers page state is process-wide, so it is reset so that no tab or selection carries
    // over from another test. The trace starts listening only after the three peers have arrived,
    // and two frames fill in the layout the tests click on.
    void SetUp() override {
        ASSERT_TRUE(test::loadBuiltinLook());
        ui::peersPageState() = ui::PeersPageState{};
        ASSERT_TRUE(sim.startNode());
        sim.app.currentPage = NavPage::Network;
        sim.app.tryConnect();
        ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.peers.size() == 3; }));
        trace.listen();
        imgui.runFrames(2, ui);
    }

    // A fixed window at the origin keeps the layout rectangles in the same screen places from
    // frame to frame.
    void frame() {
        sim.frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ui::RenderPeersTab(&sim.app);
        ImGui::End();
    }
    bool framesUntil(const std::function<bool()>& done) { return test::framesUntil(imgui, ui, done); }
    const ui::PeersPageLayout& layout() const { return ui::lastPeersPageLayout(); }
    const WalletState& w() const { return sim.app.walletState; }

    // Right-clicks row i and picks the menu's item k.
    void menuItem(std::size_t row, std::size_t item) {
        ASSERT_LT(row, layout().rowMin.size());
        // Button 1 is a right click, which opens the row's menu. Two frames pass before the menu
        // item rectangles are read.
        imgui.click(test::centreOf(layout().rowMin[row], layout().rowMax[row]), ui, 1);
        imgui.runFrames(2, ui);
        ASSERT_LT(item, layout().menuItemMin.size());
        imgui.click(test::centreOf(layout().menuItemMin[item], layout().menuItemMax[item]), ui);
    }
    void showTab(bool banned) {
        const ImVec2 at = banned ? test::centreOf(layout().tabBannedMin, layout().tabBannedMax)
                                 : test::centreOf(layout().tabConnectedMin, layout().tabConnectedMax);
        imgui.click(at, ui);
        imgui.runFrame(ui);
        ASSERT_EQ(ui::peersPageState().showBanned, banned);
    }

    AppSim sim;
    test::TraceLog trace;
    test::ImGuiHarness imgui;
    // The harness calls this each frame to draw the page.
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(NetworkPageSim, ListsThePeersBansOneFor24HoursAndUnbansIt) {
    ASSERT_EQ(layout().rowMin.size(), 3u);
    EXPECT_EQ(std::count(layout().tlsBadge.begin(), layout().tlsBadge.end(), true), 2) << "two with TLS";
    EXPECT_EQ(layout().seedBadge, (std::vector<bool>{true, true, true})) << "the seed-node range";

    const std::string addr = w().peers[0].addr;
    ASSERT_EQ(addr.rfind("198.51.100.", 0), 0u) << addr;
    // The host is the address up to its last colon, which drops the port.
    const std::string host = addr.substr(0, addr.rfind(':'));
    // The two clock readings around the ban bound the node's end time to between 86400 s after the
    // first and 86400 s after the second.
    const auto before = static_cast<std::int64_t>(std::time(nullptr));
    menuItem(0, 2);  // Ban Peer 24h
    ASSERT_TRUE(framesUntil([&] { return w().bannedPeers.size() == 1 && w().peers.size() == 2; }));
    const auto after = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_TRUE(trace.saw("Peers / Ban", "setban"));

    // The node holds the host alone, for a day.
    const json bans = sim.node().call("listbanned");
    ASSERT_EQ(bans.size(), 1u);
    // The node records the single host as a /32 subnet.
    EXPECT_EQ(bans[0]["address"], host + "/32");
    const auto until = bans[0]["banned_until"].get<std::int64_t>();
    EXPECT_GE(until, before + 86400);
    EXPECT_LE(until, after + 86400);
    EXPECT_EQ(w().bannedPeers[0].address, host + "/32");
    EXPECT_EQ(w().bannedPeers[0].banned_until, until) << "the Banned tab shows its end time";
    // The banned peer also leaves the connected list.
    EXPECT_TRUE(std::none_of(w().peers.begin(), w().peers.end(), [&](const PeerInfo& p) { return p.addr == addr; }));

    showTab(true);
    ASSERT_EQ(layout().content, ui::PeersListContent::Bans);
    ASSERT_EQ(layout().unbanMin.size(), 1u);
    EXPECT_TRUE(layout().clearBansShown);
    imgui.click(test::centreOf(layout().unbanMin[0], layout().unbanMax[0]), ui);
    ASSERT_TRUE(framesUntil([&] { return w().bannedPeers.empty() && w().peers.size() == 3; }));
    EXPECT_TRUE(trace.saw("Peers / Unban", "setban"));
    EXPECT_TRUE(sim.node().call("listbanned").empty());
    // One more frame lets the layout show the now empty Banned tab.
    imgui.runFrame(ui);
    EXPECT_EQ(layout().content, ui::PeersListContent::NoBans);
    EXPECT_FALSE(layout().clearBansShown);
}

TEST_F(NetworkPageSim, ClearAllBansEmptiesTheListAtOnce) {
    // Two bans are set directly on the node, a single host and a /24, and a peer refresh brings
    // them into the App.
    sim.node().call("setban", json::array({"198.51.100.11", "add", 3600}));
    sim.node().call("setban", json::array({"203.0.113.0/24", "add", 3600}));
    sim.app.refreshPeerInfo();
    ASSERT_TRUE(framesUntil([&] { return w().bannedPeers.size() == 2; }));
    showTab(true);
    ASSERT_TRUE(layout().clearBansShown);
    ASSERT_TRUE(layout().clearBansEnabled);

    imgui.click(test::centreOf(layout().clearBansMin, layout().clearBansMax), ui);
    ASSERT_TRUE(framesUntil([&] { return w().bannedPeers.empty(); }));
    EXPECT_TRUE(trace.saw("Peers / Clear bans", "clearbanned"));
    EXPECT_TRUE(sim.node().call("listbanned").empty());
    imgui.runFrame(ui);
    EXPECT_FALSE(layout().clearBansShown) << "the button goes with the last ban";
    EXPECT_EQ(layout().content, ui::PeersListContent::NoBans);
}

TEST_F(NetworkPageSim, ARefusedBanShowsTheNodesText) {
    // The simulated node is set to refuse setban with code -23 and this message.
    sim.node().call("sim_fail", json::array({"setban", -23, "Error: IP/Subnet already banned", 1}));
    menuItem(1, 2);
    ASSERT_TRUE(framesUntil([] {
        // Exactly one error toast appears, with the node's own text after "Ban failed: ".
        return test::toastCount(ui::NotificationType::Error, "Ban failed: Error: IP/Subnet already banned") == 1;
    }));
    EXPECT_TRUE(sim.node().call("listbanned").empty());
    EXPECT_EQ(w().peers.size(), 3u) << "the lists stay as they are";
    EXPECT_TRUE(w().bannedPeers.empty());
}

// A node that reports odd figures and names with control characters: the
// row and the card show them bounded and formatted, the names clean.
TEST_F(NetworkPageSim, AHostilePeersFiguresAndNamesAreDrawnBounded) {
    // Peer 90 has a huge ping, the largest int ban score, negative bytes sent, the largest int64
    // bytes received, and escape and bell bytes in its version. Peer 91 has a negative ping and no
    // ban score.
    sim.node().call("sim_addpeers",
                    json::array({json::array({{{"id", 90},
                                               {"addr", "203.0.113.50:21770"},
                                               {"subver", "/Velmora:1.0.4/\x1B[31mred\x1B[0m\x07"},
                                               {"pingtime", 1e308},
                                               {"banscore", 2147483647},
                                               {"bytessent", -1000},
                                               {"bytesrecv", 9223372036854775807LL},
                                               {"inbound", false}},
                                              {{"id", 91},
                                               {"addr", "203.0.113.51:21770"},
                                               {"subver", "/x/"},
                                               {"pingtime", -1},
                                               {"bytessent", 10},
                                               {"bytesrecv", 10}}})}));
    sim.app.refreshPeerInfo();
    ASSERT_TRUE(framesUntil([&] { return w().peers.size() == 5 && layout().rowMin.size() == 5; }));
    ASSERT_EQ(layout().pingText.size(), 5u);
    // Rows 3 and 4 are the two added peers. The huge ping is capped in the text, and the negative
    // one shows the unknown mark.
    EXPECT_EQ(layout().pingText[3], ">999s");
    EXPECT_EQ(layout().pingText[4], "\xE2\x80\x94") << "an unknown ping";
    EXPECT_EQ(layout().banScoreText[3], "Ban Score: 999+");
    EXPECT_EQ(layout().banScoreText[4], "");
    // The escape and bell bytes are dropped, and the printable text between them stays.
    EXPECT_EQ(layout().versionText[3], "/Velmora:1.0.4/[31mred[0m");
    EXPECT_EQ(w().peers[3].subver, layout().versionText[3]) << "cleaned once, where the reply is read";
    EXPECT_EQ(layout().received, "8.0 EB") << "the sum held at the bound";
    // The simulated peers' pings and the 1000 s one; the unknown one left out.
    double sum = 1000.0;
    // The average counts the huge ping as 1000 s and leaves out the unknown one, so four pings are
    // divided by 4.
    for (std::size_t i = 0; i < 3; ++i) sum += w().peers[i].pingtime;
    char ping[32];
    std::snprintf(ping, sizeof ping, "%.0f s", sum / 4.0);
    EXPECT_EQ(layout().averagePing, ping);
    // No ping text may show "inf" from a value out of range.
    for (const std::string& text : layout().pingText) EXPECT_EQ(text.find("inf"), std::string::npos) << text;
}

}  // namespace
}  // namespace quorvex
