// The network page on a real OpenGL context (Xvfb + llvmpipe) with the
// wallet's fonts and theme, filled as the simulated node fills it: three
// peers (two with TLS, one inbound), a node a few blocks behind, two bans.
// Saved as network_page_peers.png and network_page_bans.png (wide, dark) and
// network_page_peers_narrow_light.png / network_page_bans_narrow_light.png,
// and network_page_crowd_end.png (100,000 peers scrolled to the end of the
// list) in the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "../../../main/gl_shot_save.h"
#include "app/app.h"
#include "ui/pages/network/peers_tab.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/imgui_style.h"
#include "util/settings.h"

namespace {

using namespace quorvex;

// Builds the i-th simulated peer: id i+1, the last address octet 10+i, and byte counters that grow
// with i. For i = 0, sent is 120000 + 37*3600 = 253200 bytes and received is 480000 + 91*3600 =
// 807600 bytes; ping starts at 0.021 s and rises 0.013 s per step.
PeerInfo simPeer(int i, int height) {
    PeerInfo p;
    p.id = i + 1;
    p.addr = "198.51.100." + std::to_string(10 + i) + ":" + (i % 3 == 2 ? "50312" : "21770");
    p.subver = "/Velmora:1.0.4/";
    p.services = "0000000070000005";
    p.version = 170010;
    p.bytessent = 120000 + 37LL * 3600 * (i + 1);
    p.bytesrecv = 480000 + 91LL * 3600 * (i + 1);
    p.pingtime = 0.021 + 0.013 * i;
    p.inbound = i % 3 == 2;
    p.startingheight = height;
    p.synced_headers = height;
    p.synced_blocks = height;
    // Even indexes get a cipher, so peers 0 and 2 of three show the TLS badge and peer 1 does not;
    // WideDark checks this as {true, false, true}.
    if (i % 2 == 0) p.tls_cipher = "TLS_AES_256_GCM_SHA384";
    return p;
}

class PeersScreenshot : public ::testing::Test {
protected:
    // Headers and the longest chain stand 12 blocks above the node's 3124310 blocks, so the chain
    // card shows a node that is behind; notarized lags 10 blocks further.
    void SetUp() override {
        app.settings = std::make_unique<Settings>();
        WalletState& w = app.walletState;
        w.connected = true;
        w.version = 1'000'450;
        w.protocolVersion = 170010;
        w.p2pPort = 21770;
        w.blocks = 3124310;
        w.headers = 3124322;
        w.longestChain = 3124322;
        w.miningBlocks = 3124310;
        w.notarized = 3124300;
        w.networkHashrate = 18'400'000.0;
        w.difficulty = 412345.6789;
        w.nodeMemoryMB = 812.4;
        w.bestBlockHash = "3f9a1c7e5b2d4f608a1e3c5b7d9f0a2c4e6b8d0f1a3c5e7b9d2f4a6c8e0b1d3f";
        for (int i = 0; i < 3; ++i) w.peers.push_back(simPeer(i, w.blocks));
        // Only the middle peer gets a nonzero ban score.
        w.peers[1].banscore = 20;
        // Ban expiries come from the wall clock, one and three days ahead, so both bans are still
        // in force whenever this runs.
        const auto now = static_cast<std::int64_t>(std::time(nullptr));
        w.bannedPeers = {{"198.51.100.16/32", now + 86400}, {"203.0.113.0/24", now + 3 * 86400}};
    }
    // The page keeps its state in a global, so resetting it here stops showBanned from one test
    // leaking into the next.
    void TearDown() override { ui::peersPageState() = ui::PeersPageState{}; }

    // The page over the theme's background, filling the window; scrollY
    // moves the list first (FLT_MAX: to its end).
    std::vector<std::uint8_t> shoot(int width, int height, const char* name, bool banned, float scrollY = 0.0f) {
        // Chooses the peers list or the bans list before any frame is drawn.
        ui::peersPageState().showBanned = banned;
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        return test::renderAndSaveShot(window, 6, name, [&] {
            // OR-ing in the alpha mask makes the scheme's background fully opaque, so the saved
            // image has no see-through pixels whatever alpha the scheme holds.
            ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(w, h),
                                                          ui::GetColorScheme().background | IM_COL32_A_MASK);
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(w, h));
            // NoBackground lets the backdrop drawn just above show through the page window.
            ImGui::Begin("##PageContent", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            ui::RenderPeersTab(&app);
            ImGui::End();
            // ImGui names a child window after its parent's path, so the list is found by
            // substring. The scroll set after End takes effect on a later frame, and ImGui clamps
            // a value past the end, which is how 1e9 reaches the last row.
            if (scrollY > 0.0f) {
                for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
                    if (std::string(window->Name).find("##PeersList") != std::string::npos) {
                        ImGui::SetScrollY(window, scrollY);
                    }
                }
            }
        });
    }

    // The layout rectangles are passed as they are. They line up with the image because the page
    // window starts at the origin and spans the whole frame.
    static int detail(const std::vector<std::uint8_t>& rgba, int width, ImVec2 min, ImVec2 max) {
        return test::pixelsDrawnIn(rgba, width, min, max);
    }

    test::GlTestWindow window;
    App app;
};

TEST_F(PeersScreenshot, WideDark) {
    if (!window.open(1100, 720, "network page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    const auto peers = shoot(1100, 720, "network_page_peers.png", false);
    // A reference to the page's last layout, so after the second shoot below the same l describes
    // the bans frame.
    const ui::PeersPageLayout& l = ui::lastPeersPageLayout();
    EXPECT_EQ(l.content, ui::PeersListContent::Peers);
    EXPECT_EQ(l.tlsBadge, (std::vector<bool>{true, false, true}));
    // The pixel thresholds show that text was drawn inside each rectangle, not just a flat fill.
    EXPECT_GT(detail(peers, 1100, l.chainCardMin, l.chainCardMax), 2000) << "the chain card's texts";
    EXPECT_GT(detail(peers, 1100, l.rowMin[0], l.rowMax[0]), 300) << "a peer row";

    const auto bans = shoot(1100, 720, "network_page_bans.png", true);
    EXPECT_EQ(l.content, ui::PeersListContent::Bans);
    EXPECT_TRUE(l.clearBansShown);
    // One Unban button for each of the two bans set up in SetUp.
    ASSERT_EQ(l.unbanMin.size(), 2u);
    EXPECT_GT(detail(bans, 1100, l.unbanMin[0], l.unbanMax[0]), 30) << "the Unban button";
}

TEST_F(PeersScreenshot, NarrowLight) {
    if (!window.open(640, 540, "network page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    // The theme is global; ApplyDefaultTheme at the end puts the dark theme back for later tests.
    ui::ApplyLightTheme();
    const auto peers = shoot(640, 540, "network_page_peers_narrow_light.png", false);
    const ui::PeersPageLayout& l = ui::lastPeersPageLayout();
    // Half a pixel of slack over the 640-pixel width allows for rounding.
    EXPECT_LE(l.peerCardMax.x, 640.5f);
    EXPECT_GE(l.panelMax.y - l.panelMin.y, 60.0f);
    EXPECT_GT(detail(peers, 640, l.peerCardMin, l.peerCardMax), 1000);
    shoot(640, 540, "network_page_bans_narrow_light.png", true);
    EXPECT_EQ(l.unbanMin.size(), 2u);
    ui::ApplyDefaultTheme();
}

TEST_F(PeersScreenshot, ACrowdScrolledToTheEndOfTheList) {
    if (!window.open(1100, 720, "network page")) GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
    ASSERT_TRUE(test::loadWalletLook(window));
    WalletState& w = app.walletState;
    w.peers.clear();
    // i % 250 repeats the first 250 simulated peers 400 times, giving 100000 entries.
    for (int i = 0; i < 100000; ++i) w.peers.push_back(simPeer(i % 250, w.blocks));
    const auto rgba = shoot(1100, 720, "network_page_crowd_end.png", false, 1e9f);
    const ui::PeersPageLayout& l = ui::lastPeersPageLayout();
    ASSERT_FALSE(l.rowIndex.empty());
    // The list stops at index 9999, ten thousand rows. The other 90000 are counted in moreText,
    // while the tab still counts every peer.
    EXPECT_EQ(l.rowIndex.back(), 9999);
    EXPECT_EQ(l.connectedTab, "Connected: 100000");
    EXPECT_EQ(l.moreText, "\xE2\x80\xA6 and 90000 more peers not listed");
    EXPECT_GT(detail(rgba, 1100, l.rowMin.back(), l.rowMax.back()), 300) << "the last listed row";
}

}  // namespace
