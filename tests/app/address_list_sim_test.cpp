// The home page's address list against the simulated node: New Z-Address
// and New T-Address, clicked in the headless harness, bring new rows from the
// node into the list (Hide 0 Balances cleared), "Generating" ends with the
// answer and the log names the new address.
#include "app_sim_fixture.h"

#include "../support/log_capture.h"
#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "ui/pages/balance/address_list.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::AppSim;

class AddressListOnSimNode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        ui::Layout::resetTokens();
        ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
        ui::addressListState() = ui::AddressListState{};
        ASSERT_TRUE(sim_.startNode());
        sim_.app.tryConnect();
        ASSERT_TRUE(sim_.pumpUntil([&] { return sim_.app.walletState.connected; }));
    }

    bool runUntil(const std::function<bool()>& done, int seconds = 30) {
        return sim_.pumpUntil([&] {
            imgui_.runFrame(frame_);
            return done();
        }, seconds);
    }
    static bool listed(const std::string& address) {
        const auto& rows = ui::lastAddressList().rows;
        return !address.empty() && std::find(rows.begin(), rows.end(), address) != rows.end();
    }
    static std::string newest(const std::vector<std::string>& before) {
        for (const std::string& a : ui::lastAddressList().rows)
            if (std::find(before.begin(), before.end(), a) == before.end()) return a;
        return {};
    }

    AppSim sim_;
    test::ImGuiHarness imgui_;
    std::function<void()> frame_ = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 600));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ui::RenderSharedAddressList(&sim_.app, 300.0f, 980.0f, 8.0f, 1.0f, 1.0f, 0.0f);
        ImGui::End();
    };
};

TEST_F(AddressListOnSimNode, NewAddressesAppearAsRows) {
    test::LogCapture log;
    ui::addressListState().hideZeroBalances = false;
    imgui_.runFrames(2, frame_);
    const std::vector<std::string> before = ui::lastAddressList().rows;

    // The answer cannot come between these frames: a second click while
    // "Generating" shows asks for nothing.
    const ImVec2 z0 = test::centreOf(ui::lastAddressList().shieldedButtonMin, ui::lastAddressList().shieldedButtonMax);
    imgui_.click(z0, frame_);
    ASSERT_TRUE(ui::addressListState().generatingShielded);
    imgui_.runFrame(frame_);
    EXPECT_EQ(ui::lastAddressList().shieldedButtonLabel.rfind("Generating", 0), 0u);
    imgui_.click(z0, frame_);
    ASSERT_TRUE(runUntil([] { return !ui::addressListState().generatingShielded; }));
    imgui_.runFrame(frame_);
    const std::string z = newest(before);
    ASSERT_EQ(z.rfind("zs", 0), 0u) << z;
    ASSERT_TRUE(runUntil([&] { return !sim_.app.addressRefreshRequested; }));
    EXPECT_EQ(sim_.node().call("z_listaddresses").size(), before.size() + 1) << "one address for two clicks";
    EXPECT_TRUE(log.has("Created new z-address: " + z + "\n"));
    EXPECT_EQ(ui::lastAddressList().shieldedButtonLabel, "New Z-Address##shared_z");
    EXPECT_EQ(ui::lastAddressList().countLine,
              "Showing " + std::to_string(before.size() + 1) + " of " + std::to_string(before.size() + 1) +
                  " addresses");

    const std::vector<std::string> withZ = ui::lastAddressList().rows;
    imgui_.click(test::centreOf(ui::lastAddressList().transparentButtonMin, ui::lastAddressList().transparentButtonMax),
                 frame_);
    ASSERT_TRUE(runUntil([&] { return !newest(withZ).empty(); }));
    const std::string t = newest(withZ);
    EXPECT_TRUE(listed(t));
    EXPECT_TRUE(log.has("Created new t-address: " + t + "\n"));
    // The node's own refresh keeps both.
    ASSERT_TRUE(runUntil([&] { return !sim_.app.addressRefreshRequested; }));
    imgui_.runFrame(frame_);
    EXPECT_TRUE(listed(z) && listed(t));
}

// Mining to a fresh wallet: the node pays a key of its own choosing, which
// the list shows with its balance at the next refresh, before the user has
// created any address.
TEST_F(AddressListOnSimNode, AFreshWalletsMiningAddressIsListedWithItsBalance) {
    ui::addressListState().hideZeroBalances = false;
    ASSERT_TRUE(runUntil([&] { return sim_.app.walletState.lastAddressRefresh > 0; }));
    ASSERT_TRUE(sim_.app.walletState.tAddresses.empty()) << "a fresh wallet";
    // Past the maturity of the first rewards: coins the node counts.
    sim_.node().call("sim_mine", nlohmann::json::array({103}));
    std::string mining;
    for (const auto& e : sim_.node().call("listtransactions", nlohmann::json::array({"", 10, 0})))
        mining = e.value("address", std::string());
    ASSERT_FALSE(mining.empty());
    const double held = sim_.node().call("z_getbalance", nlohmann::json::array({mining, 0})).get<double>();
    ASSERT_GT(held, 0.0);

    ASSERT_TRUE(runUntil([&] { return listed(mining); }, 60)) << "the mining address is listed";
    const auto& t = sim_.app.walletState.tAddresses;
    const auto it = std::find_if(t.begin(), t.end(), [&](const AddressInfo& a) { return a.address == mining; });
    ASSERT_NE(it, t.end());
    EXPECT_DOUBLE_EQ(it->balance, held);
}

}  // namespace
}  // namespace quorvex
