// The receive page's New button against a simulated node: with the filter on
// T the node is asked for a transparent address, which the picker selects and
// badges as new.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_sim_fixture.h"
#include "rpc/rpc_client.h"
#include "harness/imgui_harness.h"
#include "../ui/pages/receive_fixture.h"
#include "ui/pages/receive/receive_rules.h"
#include "util/amount_address.h"

namespace quorvex::test {
namespace {

TEST(ReceiveOnNode, FilterTThenNewSelectsATransparentAddressMarkedNew) {
    AppSim sim;
    ASSERT_TRUE(sim.startNode());
    // The shielded address exists before the App connects, so the later new address can be told
    // apart from it.
    const std::string existing = sim.node().call("z_getnewaddress").get<std::string>();
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] {
        const auto& list = sim.app.walletState.addresses;
        return std::any_of(list.begin(), list.end(), [&](const AddressInfo& a) { return a.address == existing; });
    }));

    loadReceiveLook();
    CountingGpu::install();
    resetReceiveWorld();
    ImGuiHarness imgui;
    // Each frame first advances the simulated App and then draws the page, so clicks and node
    // results interleave the way they would at run time.
    const auto ui = [&] {
        sim.frame();
        drawReceivePage(sim.app);
    };
    // A few frames let the page lay itself out before its recorded layout is read.
    imgui.runFrames(3, ui);
    ASSERT_EQ(ui::lastReceiveLayout().view, ui::ReceiveLayout::Card);
    imgui.click(filterSegment(2), ui);
    ASSERT_EQ(ui::receiveSelectionState().filter, ui::receive::FilterTransparent);

    const ui::ReceiveLayout& r = ui::lastReceiveLayout();
    // r refers to the layout recorded in the last drawn frame; its New button bounds give the
    // click point.
    imgui.click(centreOf(r.newMin, r.newMax), ui);
    EXPECT_TRUE(ui::receiveSelectionState().generating);

    // The index is checked against the current list and gives nullptr for -1 or for an index past
    // the end while the list is still changing.
    const auto selected = [&]() -> const AddressInfo* {
        const auto& list = sim.app.walletState.addresses;
        const int i = ui::receiveSelectionState().selectedIndex;
        return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
    };
    // Done only when generation has finished, no selection is pending and the selected address is
    // a new one.
    ASSERT_TRUE(sim.pumpUntil([&] {
        imgui.runFrame(ui);
        const AddressInfo* a = selected();
        return !ui::receiveSelectionState().generating && ui::receiveSelectionState().pendingSelectAddress.empty() &&
               a && a->address != existing;
    }));
    const AddressInfo* chosen = selected();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->type, "transparent");
    EXPECT_TRUE(util::isTransparentAddress(chosen->address)) << chosen->address;
    EXPECT_EQ(toastCount(ui::NotificationType::Success, "New transparent address created"), 1);
    const std::string entry =
        ui::receivePickerEntryText(&sim.app, ui::receiveSelectionState().selectedIndex, 400.0f);
    EXPECT_NE(entry.find("[NEW]"), std::string::npos) << entry;
    EXPECT_EQ(entry.rfind("[T] ", 0), 0u) << entry;

    // The address that was there from the start carries no badge.
    const auto& list = sim.app.walletState.addresses;
    const auto it = std::find_if(list.begin(), list.end(), [&](const AddressInfo& a) { return a.address == existing; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(ui::receivePickerEntryText(&sim.app, static_cast<int>(it - list.begin()), 400.0f).find("[NEW]"),
              std::string::npos);
    // The same reset as before the frames, so the test ends in the state it started from.
    resetReceiveWorld();
    ui::SetTextureHooks({});
}

}  // namespace
}  // namespace quorvex::test
