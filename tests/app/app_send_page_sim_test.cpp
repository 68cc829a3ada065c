// The send page against a simulated node: the wallet's largest confirmed
// address is preselected as the source, a garbage recipient is called
// invalid, and a payment URI fills recipient and amount.
#include "rpc/rpc_client.h"
#include "app_sim_fixture.h"

#include "harness/imgui_harness.h"
#include "ui/pages/send/send_page.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "util/payment_uri.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quorvex {
namespace {

using test::AppSim;

double confirmedOf(const App& app, const std::string& address) {
    const auto& list = app.walletState.addresses;
    const auto it = std::find_if(list.begin(), list.end(), [&](const AddressInfo& a) { return a.address == address; });
    return it == list.end() ? -1.0 : it->confirmedBalance;
}

TEST(SendPageSim, PreselectsTheLargestSourceAndTakesAPaymentUri) {
    // The schema and layout tokens are loaded at scale 1 before any frame so the page measures its
    // widgets from the built-in theme. The form is cleared because sendForm() is state shared
    // across tests and another test may have left it filled.
    ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
    ui::Layout::resetTokens();
    ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
    ui::sendForm() = ui::SendFormState{};
    AppSim sim;
    std::string small;
    std::string large;
    ASSERT_TRUE(sim.startWithFundedSource("300", small, large));
    // The wait below compares against exactly 8.0, so it passes only once refreshAddressData has
    // brought this credit into the App's combined address list.
    sim.node().call("sim_credit", nlohmann::json::array({large, "8.0"}));
    sim.app.refreshAddressData();
    // confirmedOf gives -1 for an absent address, so the wait cannot pass before the address is
    // listed at all.
    ASSERT_TRUE(sim.pumpUntil([&] { return confirmedOf(sim.app, large) == 8.0; }));

    test::ImGuiHarness imgui;
    const auto frame = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        ui::RenderSendTab(&sim.app);
        ImGui::End();
    };
    // Several frames give the page time to preselect a source and build its preview line before
    // the form is checked.
    imgui.runFrames(3, frame);
    EXPECT_EQ(std::string(ui::sendForm().fromAddress), large);
    EXPECT_NE(ui::sendForm().sourcePreview.find("8.00000000 QRVX"), std::string::npos) << ui::sendForm().sourcePreview;

    // r is a reference to the page's record, not a copy, so each later check reads whatever the
    // most recent frame wrote into it.
    const ui::SendPageRecord& r = ui::lastSendPage();
    // Clicks the centre of the recipient field's rectangle, as the record last placed it, so that
    // the field takes keyboard focus.
    imgui.click(ImVec2((r.recipientMin.x + r.recipientMax.x) * 0.5f, (r.recipientMin.y + r.recipientMax.y) * 0.5f),
                frame);
    imgui.typeText("not-an-address", frame);
    imgui.runFrame(frame);
    EXPECT_EQ(r.recipientNote, ui::send_rules::RecipientNote::Invalid) << "\"Invalid address format\"";
    // The far corner of the 1000x700 window lies outside every widget, so the recipient field is
    // no longer active when the URI writes into the form.
    imgui.click(ImVec2(990, 690), frame);  // the field lets go

    // The URI names the small address, 1.5 coins, a label and a memo. The checks below expect the
    // App to switch to the Send page, fill recipient, amount and memo on the next frames, keep the
    // typed text in undoTo, and judge the new recipient valid shielded.
    sim.app.handlePaymentUri(util::buildPaymentUri(small, 1.5, "Shop", "order 7"));
    EXPECT_EQ(sim.app.currentPage, NavPage::Send);
    imgui.runFrames(2, frame);
    EXPECT_EQ(std::string(ui::sendForm().toAddress), small);
    EXPECT_EQ(ui::sendForm().amount, 1.5);
    EXPECT_STREQ(ui::sendForm().memo, "order 7");
    EXPECT_STREQ(ui::sendForm().undoTo, "not-an-address") << "the typed recipient can be brought back";
    EXPECT_EQ(r.recipientNote, ui::send_rules::RecipientNote::ValidShielded);
    // Cleared again so the shared form does not carry this test's recipient into a later test.
    ui::sendForm() = ui::SendFormState{};
}

}  // namespace
}  // namespace quorvex
