// The address list against a simulated node: a funded row dropped on the
// centre of another opens the transfer dialog, and Confirm sends the move and
// shows the node's transaction id.
#include "app_sim_fixture.h"

#include "harness/imgui_harness.h"
#include "rpc/rpc_client.h"
#include "ui/pages/balance/address_list.h"
#include "ui/pages/balance/address_transfer_dialog.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/balance_layouts.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;

TEST(AddressActionsSim, CentreDropAndConfirmShowTheNodesTxid) {
    // Schema, layout tokens, overlay state and the address list state are process-wide, so each is
    // reset here before the sim starts; hidden zero balances are turned off so every row is listed
    // whatever its balance.
    ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
    ui::invalidateBalanceLayouts();
    ui::Layout::resetTokens();
    ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
    ui::detail::ResetOverlayState();
    ui::addressListState() = ui::AddressListState{};
    ui::addressListState().hideZeroBalances = false;
    AppSim sim;
    sim.app.settings = std::make_unique<Settings>();
    std::string source;
    std::string target;
    ASSERT_TRUE(sim.startWithFundedSource("200", source, target));

    test::ImGuiHarness imgui;
    const auto frame = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ui::RenderSharedAddressList(&sim.app, 600.0f, 980.0f, 8.0f, 1.0f, 1.0f, 0.0f);
        ImGui::End();
        ui::AddressTransferDialog::render();
    };
    // Three frames let the list lay itself out and record its rows and row rectangles in
    // lastAddressList.
    imgui.runFrames(3, frame);
    const ui::AddressListRecord& r = ui::lastAddressList();
    // Returns rows.size() for an address not listed, which the two ASSERT_LT checks below catch.
    const auto index = [&](const std::string& a) {
        return static_cast<std::size_t>(std::find(r.rows.begin(), r.rows.end(), a) - r.rows.begin());
    };
    ASSERT_LT(index(source), r.rows.size());
    ASSERT_LT(index(target), r.rows.size());
    const auto centre = [&](std::size_t i) {
        return ImVec2((r.rowMin[i].x + r.rowMax[i].x) * 0.5f, (r.rowMin[i].y + r.rowMax[i].y) * 0.5f);
    };
    const ImVec2 from = centre(index(source));
    const ImVec2 to = centre(index(target));
    imgui.moveMouse(from, frame);
    imgui.mouseDown(0, frame);
    // An 8-pixel move with the button held passes ImGui's default 6-pixel drag threshold, so the
    // drag starts on the source row before the pointer jumps.
    imgui.moveMouse(ImVec2(from.x, from.y + 8.0f), frame);
    imgui.moveMouse(to, frame);
    // Frames with the pointer resting on the target let it register as the drop target before the
    // release.
    imgui.runFrames(2, frame);
    imgui.mouseUp(0, frame);
    imgui.runFrames(6, frame);
    ASSERT_TRUE(ui::AddressTransferDialog::open);
    EXPECT_STREQ(ui::AddressTransferDialog::amountText, "4.99990000");

    // Writes straight into the dialog's amount buffer, as typing would, bounded by the buffer's
    // size.
    std::snprintf(ui::AddressTransferDialog::amountText, sizeof(ui::AddressTransferDialog::amountText), "1.25");
    imgui.runFrames(3, frame);
    // The dialog records the Confirm button's rectangle while it draws, which the three frames
    // above ensured.
    const ImVec2 a = ui::AddressTransferDialog::confirmMin;
    const ImVec2 b = ui::AddressTransferDialog::confirmMax;
    imgui.click(ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f), frame);
    EXPECT_TRUE(ui::AddressTransferDialog::sending);
    // Frames keep running while the sim node answers; a non-empty resultText marks the end of the
    // send.
    ASSERT_TRUE(sim.pumpUntil([&] {
        imgui.runFrame(frame);
        return !ui::AddressTransferDialog::resultText.empty();
    }));
    EXPECT_TRUE(ui::AddressTransferDialog::succeeded) << ui::AddressTransferDialog::resultText;
    const std::string txid = ui::AddressTransferDialog::resultText;
    // Asking the node for the transaction proves the shown text is a txid it knows.
    const json tx = sim.node().call("gettransaction", json::array({txid}));
    EXPECT_EQ(tx.value("txid", std::string()), txid);

    // The result names what the id is: the transaction's, as the node has it.
    std::string shown;
    imgui.runFrames(2, frame);
    // LogToBuffer captures the text drawn in this one frame; it is copied out before LogFinish.
    imgui.runFrame([&] {
        ImGui::LogToBuffer();
        frame();
        shown = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
    });
    EXPECT_NE(shown.find("TxID: " + ui::shortOperationId(txid)), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Operation ID"), std::string::npos) << shown;
    // The dialog's state is static, so it is closed to keep it out of later tests.
    ui::AddressTransferDialog::open = false;
}

}  // namespace
}  // namespace quorvex
