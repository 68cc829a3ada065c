// A send from the page to its end against a simulated node: the form filled,
// Review, Confirm, then the progress card, the success card with the node's
// txid and the emptied payment; and a send the node turns down, with the
// node's text in the error card until Dismiss.
#include "rpc/rpc_client.h"
#include "app_sim_fixture.h"

#include "ui/pages/history/tx_model.h"

#include "harness/imgui_harness.h"
#include "ui/pages/send/send_page.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;
namespace sr = ui::send_rules;


class SendConfirmSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        ui::Layout::resetTokens();
        ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
        ui::sendForm() = ui::SendFormState{};
        ASSERT_TRUE(sim.startWithFundedSource("600", source, to));
        sim.app.setCurrentPage(NavPage::Send);
    }
    void TearDown() override { ui::sendForm() = ui::SendFormState{}; }

    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        // As the App's main window: clicks never raise it over floating parts.
        ImGui::Begin("page", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus);
        ui::RenderSendTab(&sim.app);
        ui::RenderSendConfirmPopup(&sim.app);
        ImGui::End();
    }

    void click(const ImVec2& min, const ImVec2& max) { imgui.click(test::centreOf(min, max), ui); }

    // A UI frame and the App's upkeep until done() holds.
    bool pumpUntil(const std::function<bool()>& done) {
        return sim.pumpUntil([&] {
            imgui.runFrame(ui);
            return done();
        });
    }

    // Source preselected, then recipient, amount and memo, Review and Confirm.
    void reviewAndConfirm(double amount, const char* memo) {
        imgui.runFrames(2, ui);
        ASSERT_EQ(std::string(ui::sendForm().fromAddress), source);
        ui::SendFormState& f = ui::sendForm();
        sr::copyToBuffer(f.toAddress, to);
        sr::copyToBuffer(f.memo, memo);
        f.amount = amount;
        f.feeTier = 2;
        f.fee = 0.0002;
        imgui.runFrames(2, ui);
        ASSERT_EQ(ui::lastSendPage().reviewBlock, sr::ReviewBlock::None);
        click(ui::lastSendPage().reviewMin, ui::lastSendPage().reviewMax);
        imgui.runFrames(6, ui);
        ASSERT_TRUE(ui::lastSendConfirm().open);
        click(ui::lastSendConfirm().confirmMin, ui::lastSendConfirm().confirmMax);
    }

    AppSim sim;
    std::string source;
    std::string to;
    test::ImGuiHarness imgui;
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(SendConfirmSim, ASendShowsProgressThenTheNodesTxidAndEmptiesThePayment) {
    reviewAndConfirm(1.0, "for the bikes");
    EXPECT_FALSE(ui::sendForm().showConfirm);
    EXPECT_TRUE(ui::sendForm().submitting);
    imgui.runFrame(ui);
    EXPECT_EQ(ui::lastSendPage().statusCard, sr::StatusCard::Progress);
    EXPECT_EQ(ui::lastSendPage().reviewBlock, sr::ReviewBlock::InProgress);

    ASSERT_TRUE(pumpUntil([] { return !ui::sendForm().submitting; }));
    const ui::SendFormState& f = ui::sendForm();
    ASSERT_TRUE(f.lastSucceeded) << f.statusText;
    EXPECT_TRUE(std::regex_match(f.lastTxid, std::regex("[0-9a-f]{64}"))) << f.lastTxid;
    imgui.runFrame(ui);
    EXPECT_EQ(ui::lastSendPage().statusCard, sr::StatusCard::Success);
    EXPECT_EQ(ui::lastSendPage().txidLine,
              "TxID: " + f.lastTxid.substr(0, 14) + "..." + f.lastTxid.substr(f.lastTxid.size() - 14));
    EXPECT_STREQ(f.toAddress, "");
    EXPECT_STREQ(f.memo, "");
    EXPECT_EQ(f.amount, 0.0);
    EXPECT_FALSE(f.amountIsMax);
    EXPECT_EQ(std::string(f.fromAddress), source);
    EXPECT_EQ(f.feeTier, 2);
    EXPECT_EQ(f.fee, 0.0002);
    EXPECT_EQ(test::toastCount(ui::NotificationType::Success, "Transaction sent successfully!"), 1);

    // The refreshed history lists the payment, which went to the wallet's
    // own other address: a move between own addresses, not a send, so Recent
    // Sends leaves it out.
    ASSERT_TRUE(pumpUntil([&] {
        const auto& list = sim.app.walletState.transactions;
        return std::any_of(list.begin(), list.end(), [&](const TransactionInfo& t) { return t.txid == f.lastTxid; });
    }));
    const ui::OwnAddressSet own = ui::ownAddressSet(sim.app.walletState);
    const std::vector<ui::TransactionRow> rows = ui::buildTransactionRows(sim.app.walletState.transactions, 0, &own);
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const ui::TransactionRow& r) { return r.txid == f.lastTxid; });
    ASSERT_NE(row, rows.end());
    EXPECT_TRUE(row->ownMove);
    EXPECT_EQ(row->type, "shield");
    imgui.runFrame(ui);
    EXPECT_EQ(ui::lastSendPage().recentRows, 0u);
}

TEST_F(SendConfirmSim, ANodeRefusalShowsItsTextAndKeepsTheForm) {
    sim.node().call("sim_fail", json::array({"z_sendmany", -6, "Insufficient funds, no unspent notes found", 1}));
    reviewAndConfirm(1.0, "for the bikes");
    ASSERT_TRUE(pumpUntil([] { return !ui::sendForm().submitting; }));
    const ui::SendFormState& f = ui::sendForm();
    EXPECT_FALSE(f.lastSucceeded);
    EXPECT_NE(f.statusText.find("Insufficient funds, no unspent notes found"), std::string::npos) << f.statusText;
    EXPECT_EQ(f.statusText.rfind("Error: ", 0), 0u);
    EXPECT_EQ(std::string(f.toAddress), to);
    EXPECT_STREQ(f.memo, "for the bikes");
    EXPECT_EQ(f.amount, 1.0);
    EXPECT_EQ(test::toastCount(ui::NotificationType::Error, "Transaction failed: " + f.statusText.substr(7)), 1);

    imgui.runFrames(2, ui);
    ASSERT_EQ(ui::lastSendPage().statusCard, sr::StatusCard::Error);
    click(ui::lastSendPage().dismissMin, ui::lastSendPage().dismissMax);
    imgui.runFrame(ui);
    EXPECT_EQ(ui::lastSendPage().statusCard, sr::StatusCard::None);
}

}  // namespace
}  // namespace quorvex
