// Whole balances sent through the pages to a simulated node, read back from
// what the node received: the send page's amount, fee and memo (none to a
// transparent recipient) and the source it spent, after a new address has
// reordered the list; and the transfer dialog's prefilled Max.
#include "rpc/rpc_client.h"
#include "app_sim_fixture.h"

#include "harness/imgui_harness.h"
#include "ui/pages/balance/address_transfer_dialog.h"
#include "ui/pages/history/tx_model.h"
#include "ui/pages/send/send_page.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/time_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;
namespace sr = ui::send_rules;


// The position in the App's combined address list, or -1 when the address is absent. It is used to
// follow the source as new addresses shift the list.
int indexOf(const App& app, const std::string& address) {
    const auto& list = app.walletState.addresses;
    const auto it = std::find_if(list.begin(), list.end(), [&](const AddressInfo& a) { return a.address == address; });
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// -1 marks an absent address, so waits on a real balance cannot pass early.
double confirmedOf(const App& app, const std::string& address) {
    const int i = indexOf(app, address);
    return i < 0 ? -1.0 : app.walletState.addresses[static_cast<std::size_t>(i)].confirmedBalance;
}

// The z_sendmany the node was handed, as its operation echoes it.
json sendManyParams(test::AppSim& sim) {
    // Takes the first z_sendmany among the node's operation statuses; each test here sends once.
    // An empty json when there is none makes the callers' is_array check fail.
    for (const json& op : sim.node().call("z_getoperationstatus")) {
        if (op.value("method", std::string()) == "z_sendmany") return op.value("params", json());
    }
    return json();
}

// The shielded output that paid to in txid, as the node's transaction view shows it.
json outputTo(test::AppSim& sim, const std::string& txid, const std::string& to) {
    const json view = sim.node().call("z_viewtransaction", json::array({txid}));
    // A view without outputs counts as empty. ADD_FAILURE marks the test failed without stopping
    // it, and the empty object it returns makes the callers' value() lookups fall back to their
    // defaults.
    for (const json& o : view.value("outputs", json::array())) {
        if (o.value("address", std::string()) == to) return o;
    }
    ADD_FAILURE() << "no output to " << to << " in " << view.dump();
    return json::object();
}

class SendToNode : public ::testing::Test {
protected:
    void SetUp() override {
        // Schema, layout tokens, overlay state, the send form and the transfer dialog's open flag
        // are all shared UI state, so each is reset before every test, and the form and dialog
        // again afterwards.
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        ui::Layout::resetTokens();
        ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
        ui::detail::ResetOverlayState();
        ui::sendForm() = ui::SendFormState{};
        ui::AddressTransferDialog::open = false;
    }
    void TearDown() override {
        ui::sendForm() = ui::SendFormState{};
        ui::AddressTransferDialog::open = false;
    }

    // A node with source (credited with coins) and recipient, the App
    // connected and showing the source confirmed.
    void start(const std::string& sourceKind, const std::string& recipientKind, const char* coins) {
        // Set before startNode, because it goes into the environment the node is started with.
        sim.node().env["QUORVEX_SIM_OP_MS"] = "300";
        ASSERT_TRUE(sim.startNode());
        // The kinds are RPC names: getnewaddress makes a transparent address and z_getnewaddress a
        // shielded one.
        source = sim.node().call(sourceKind).get<std::string>();
        to = sim.node().call(recipientKind).get<std::string>();
        sim.node().call("sim_credit", json::array({source, coins}));
        sim.app.tryConnect();
        // The wait compares against the credited amount parsed from the same text, e.g. "2.01"
        // gives 2.01.
        const double want = std::stod(coins);
        ASSERT_TRUE(sim.pumpUntil([&] { return confirmedOf(sim.app, source) == want; }));
    }

    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        // One fixed 1000x700 window draws the page and its confirm popup. NoMove and
        // NoBringToFrontOnFocus keep it from moving or being raised over the popup when clicked,
        // and the transfer dialog is drawn outside it.
        ImGui::Begin("page", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus);
        ui::RenderSendTab(&sim.app);
        ui::RenderSendConfirmPopup(&sim.app);
        ImGui::End();
        ui::AddressTransferDialog::render();
    }

    void click(const ImVec2& min, const ImVec2& max) { imgui.click(test::centreOf(min, max), ui); }

    // Each pump step also draws one UI frame, so the page sees every change the App makes while
    // the node works.
    bool pumpUntil(const std::function<bool()>& done) {
        return sim.pumpUntil([&] {
            imgui.runFrame(ui);
            return done();
        });
    }

    // Review, then Confirm in the popup; true once the node's answer is in.
    void reviewAndConfirm() {
        // Review can only be clicked when the page reports no block. The confirm popup then gets
        // several frames to open, and its from line must show the form's source cut down to 48
        // characters.
        imgui.runFrames(2, ui);
        ASSERT_EQ(ui::lastSendPage().reviewBlock, sr::ReviewBlock::None);
        click(ui::lastSendPage().reviewMin, ui::lastSendPage().reviewMax);
        imgui.runFrames(6, ui);
        ASSERT_TRUE(ui::lastSendConfirm().open);
        EXPECT_EQ(ui::lastSendConfirm().fromLine, util::truncateMiddle(ui::sendForm().fromAddress, 48));
        click(ui::lastSendConfirm().confirmMin, ui::lastSendConfirm().confirmMax);
        // Pumps until the form leaves the submitting state, then requires success, printing the
        // status text if it failed.
        ASSERT_TRUE(pumpUntil([] { return !ui::sendForm().submitting; }));
        ASSERT_TRUE(ui::sendForm().lastSucceeded) << ui::sendForm().statusText;
    }

    AppSim sim;
    std::string source;
    std::string to;
    test::ImGuiHarness imgui;
    // Wraps frame() so the harness can call it. Declared after imgui, so it is built after the
    // harness it is used with.
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(SendToNode, ThePageSendsAWholeBalanceWithItsMemoFromTheSourceShown) {
    // 2.01 coins at a transparent source. The typed 2.0099 is the balance minus the 0.0001 fee, so
    // nothing is left behind.
    start("getnewaddress", "z_getnewaddress", "2.01");
    imgui.runFrames(2, ui);
    ASSERT_EQ(std::string(ui::sendForm().fromAddress), source) << "the one funded address";
    const int before = indexOf(sim.app, source);

    // A new shielded address; the refresh puts it before every transparent one.
    std::string fresh;
    sim.app.createNewShieldedAddress([&](const std::string& a) { fresh = a; });
    // The new shielded address is listed before the transparent source, so the wait is for the
    // source's index to grow by exactly one.
    ASSERT_TRUE(pumpUntil([&] { return !fresh.empty() && indexOf(sim.app, source) == before + 1; }));
    imgui.runFrames(2, ui);
    // The form follows the source to its new index, and the preview begins with "[T] " and the
    // first six characters of the address.
    EXPECT_EQ(ui::sendForm().sourceIndex, indexOf(sim.app, source));
    EXPECT_EQ(ui::sendForm().sourcePreview.rfind("[T] " + source.substr(0, 6), 0), 0u) << ui::sendForm().sourcePreview;

    sr::copyToBuffer(ui::sendForm().toAddress, to);
    sr::copyToBuffer(ui::sendForm().memo, "for the bikes");
    imgui.runFrames(2, ui);
    // The exact maximum, typed.
    click(ui::lastSendPage().amountMin, ui::lastSendPage().amountMax);
    // Ctrl+A selects the field's current text so the typing replaces it, and Enter commits the
    // value.
    imgui.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
    imgui.typeText("2.0099", ui);
    imgui.pressKey(ImGuiKey_Enter, ui);
    reviewAndConfirm();
    const std::string txid = ui::sendForm().lastTxid;

    const json params = sendManyParams(sim);
    ASSERT_TRUE(params.is_array() && params.size() == 4u) << params.dump();
    EXPECT_EQ(params[0], source) << "sent from the source shown";
    ASSERT_EQ(params[1].size(), 1u);
    EXPECT_EQ(params[1][0].value("address", std::string()), to);
    // The amount reaches the node as a string with 8 decimals, and the memo gets a "utf8:" prefix.
    // The fee is the fourth parameter.
    EXPECT_EQ(params[1][0].value("amount", std::string()), "2.00990000");
    EXPECT_EQ(params[1][0].value("memo", std::string()), "utf8:for the bikes");
    EXPECT_EQ(params[3].get<double>(), 0.0001);

    const json paid = outputTo(sim, txid, to);
    // 2.0099 coins are 200990000 in the node's smallest unit (2.0099 x 100000000).
    EXPECT_EQ(paid.value("valueZat", std::int64_t{0}), 200990000);
    EXPECT_EQ(paid.value("memoStr", std::string()), "for the bikes");
    EXPECT_EQ(sim.node().call("gettransaction", json::array({txid})).value("fee", 0.0), -0.0001);
    EXPECT_EQ(sim.node().call("z_getbalance", json::array({source, 0})).get<double>(), 0.0) << "nothing left behind";
}

TEST_F(SendToNode, MaxToATransparentRecipientSendsNoMemo) {
    start("z_getnewaddress", "getnewaddress", "5.0");
    imgui.runFrames(2, ui);
    ASSERT_EQ(std::string(ui::sendForm().fromAddress), source);
    sr::copyToBuffer(ui::sendForm().memo, "not for a transparent address");
    sr::copyToBuffer(ui::sendForm().toAddress, to);
    imgui.runFrames(2, ui);
    click(ui::lastSendPage().maxMin, ui::lastSendPage().maxMax);
    // Max gives 5.0 minus the 0.0001 fee, which is 4.9999.
    ASSERT_EQ(ui::sendForm().amount, 4.9999);
    reviewAndConfirm();

    const json params = sendManyParams(sim);
    ASSERT_TRUE(params.is_array() && params.size() == 4u) << params.dump();
    EXPECT_EQ(params[0], source);
    EXPECT_EQ(params[1][0].value("amount", std::string()), "4.99990000");
    // The memo typed into the form is dropped because the recipient is transparent.
    EXPECT_FALSE(params[1][0].contains("memo")) << params.dump();
    EXPECT_EQ(params[3].get<double>(), 0.0001);
    const json tx = sim.node().call("gettransaction", json::array({ui::sendForm().lastTxid}));
    const auto& details = tx.at("details");
    const auto paid = std::find_if(details.begin(), details.end(),
                                   [&](const json& d) { return d.value("address", std::string()) == to; });
    ASSERT_NE(paid, details.end()) << tx.dump();
    // The recipient belongs to the same wallet, so its detail line shows a positive amount.
    EXPECT_EQ(paid->value("amount", 0.0), 4.9999) << "the wallet's own address, so a receive";
    EXPECT_EQ(tx.value("fee", 0.0), -0.0001);
}

TEST_F(SendToNode, TheTransferDialogsPrefilledMaxMovesTheWholeBalance) {
    start("z_getnewaddress", "z_getnewaddress", "2.01");
    ui::TransferFundsRequest request;
    request.fromAddress = source;
    request.toAddress = to;
    request.fromBalance = confirmedOf(sim.app, source);
    request.fromShielded = request.toShielded = true;
    ui::AddressTransferDialog::show(&sim.app, request);
    imgui.runFrames(4, ui);
    // The dialog fills in the whole balance minus the fee: 2.01 - 0.0001 is 2.00990000.
    EXPECT_STREQ(ui::AddressTransferDialog::amountText, "2.00990000");
    click(ui::AddressTransferDialog::confirmMin, ui::AddressTransferDialog::confirmMax);
    ASSERT_TRUE(ui::AddressTransferDialog::sending) << "Confirm is enabled for the whole balance";
    // On success resultText holds the txid; it stays empty until the answer comes in.
    ASSERT_TRUE(pumpUntil([] { return !ui::AddressTransferDialog::resultText.empty(); }));
    ASSERT_TRUE(ui::AddressTransferDialog::succeeded) << ui::AddressTransferDialog::resultText;

    const json params = sendManyParams(sim);
    ASSERT_TRUE(params.is_array() && params.size() == 4u) << params.dump();
    EXPECT_EQ(params[0], source);
    EXPECT_EQ(params[1][0].value("amount", std::string()), "2.00990000");
    EXPECT_FALSE(params[1][0].contains("memo"));
    const std::string txid = ui::AddressTransferDialog::resultText;
    ASSERT_FALSE(txid.empty());
    EXPECT_EQ(outputTo(sim, txid, to).value("valueZat", std::int64_t{0}), 200990000);
    EXPECT_EQ(sim.node().call("gettransaction", json::array({txid})).value("fee", 0.0), -0.0001);
    EXPECT_EQ(sim.node().call("z_getbalance", json::array({source, 0})).get<double>(), 0.0);
}

// The row of txid of one type in the wallet picture.
const TransactionInfo* rowOf(const App& app, const std::string& txid, const std::string& type) {
    // A txid can appear in several rows of different types, so the match needs both the txid and
    // the type.
    for (const TransactionInfo& t : app.walletState.transactions) {
        if (t.txid == txid && t.type == type) return &t;
    }
    return nullptr;
}

// The History page's row of txid.
std::optional<ui::TransactionRow> historyRow(const App& app, const std::string& txid) {
    // Rows are built the way the History page builds them, with the set of the wallet's own
    // addresses, so that moves between own addresses can be recognized.
    const ui::OwnAddressSet own = ui::ownAddressSet(app.walletState);
    for (const ui::TransactionRow& r : ui::buildTransactionRows(app.walletState.transactions, 0, &own)) {
        if (r.txid == txid) return r;
    }
    return std::nullopt;
}

TEST_F(SendToNode, AWholeBalanceWithAMemoToAnOwnShieldedAddressShowsWhatMoved) {
    // Max on 78.0 is 77.9999, and the 51-byte memo goes to another shielded address in the same
    // wallet.
    start("z_getnewaddress", "z_getnewaddress", "78.0");
    imgui.runFrames(2, ui);
    ASSERT_EQ(std::string(ui::sendForm().fromAddress), source);
    const std::string memo = "fifty-one bytes of memo for my own other address ok";
    ASSERT_EQ(memo.size(), 51u);
    sr::copyToBuffer(ui::sendForm().toAddress, to);
    sr::copyToBuffer(ui::sendForm().memo, memo);
    imgui.runFrames(2, ui);
    click(ui::lastSendPage().maxMin, ui::lastSendPage().maxMax);
    ASSERT_EQ(ui::sendForm().amount, 77.9999);
    reviewAndConfirm();
    const std::string txid = ui::sendForm().lastTxid;
    // One block is mined so that the moved note and the history row have confirmations.
    sim.node().call("sim_mine", json::array({1}));

    // What the node recorded, through its own listing of the receiving address.
    json note;
    for (const json& n : sim.node().call("z_listreceivedbyaddress", json::array({to, 0}))) {
        if (n.value("txid", std::string()) == txid) note = n;
    }
    ASSERT_TRUE(note.is_object()) << "the node lists the moved note";
    // The note is listed as received, not change, because it went to a different address of the
    // wallet.
    EXPECT_FALSE(note.value("change", true)) << "a move to another own address is received, not change";
    const double moved = note.value("amount", 0.0);
    EXPECT_EQ(moved, 77.9999);
    EXPECT_EQ(note.value("memoStr", std::string()), memo);

    sim.app.refreshAllNow();
    // Waits until the History page shows the txid as a "shield" row with at least one
    // confirmation.
    ASSERT_TRUE(pumpUntil([&] {
        const auto row = historyRow(sim.app, txid);
        return row && row->type == "shield" && row->confirmations > 0;
    })) << sim.app.walletState.transactions.size() << " rows";
    const ui::TransactionRow row = *historyRow(sim.app, txid);
    EXPECT_EQ(row.amount, moved);
    EXPECT_EQ(row.address, to);
    EXPECT_EQ(row.memo, memo);
    // The row is attributed to the spending source, not to the receiving address.
    EXPECT_EQ(row.from_address, source) << "from the source, not the receiving address";

    // The send entry tells recipient, amount and memo; but a move to an own
    // address is not a send: Recent Sends leaves it out.
    const TransactionInfo* send = rowOf(sim.app, txid, "send");
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->address, to);
    EXPECT_EQ(send->amount, -moved);
    EXPECT_EQ(send->memo, memo);
    // The send entry's fee is the only value that left the wallet, so the recent-sends list on the
    // page shows nothing for this move.
    EXPECT_EQ(send->fee, 0.0001) << "what the move cost, all that left the wallet";
    imgui.runFrames(2, ui);
    EXPECT_TRUE(ui::lastSendPage().recentAmounts.empty());
}

TEST_F(SendToNode, ADragTransferToAnOwnTransparentAddressIsAMoveOfItsRealAmount) {
    // A shielded source of 5.0 moves its whole balance to a transparent address of the same wallet
    // through the transfer dialog.
    start("z_getnewaddress", "getnewaddress", "5.0");
    ui::TransferFundsRequest request;
    request.fromAddress = source;
    request.toAddress = to;
    request.fromBalance = confirmedOf(sim.app, source);
    request.fromShielded = true;
    request.toShielded = false;
    ui::AddressTransferDialog::show(&sim.app, request);
    imgui.runFrames(4, ui);
    click(ui::AddressTransferDialog::confirmMin, ui::AddressTransferDialog::confirmMax);
    ASSERT_TRUE(pumpUntil([] { return !ui::AddressTransferDialog::resultText.empty(); }));
    ASSERT_TRUE(ui::AddressTransferDialog::succeeded) << ui::AddressTransferDialog::resultText;
    const std::string txid = ui::AddressTransferDialog::resultText;
    sim.node().call("sim_mine", json::array({1}));

    // The node's own listing: the receipt at the transparent address.
    double received = 0.0;
    // The node's listing: the first 100 entries of the default account, skipping none, with the
    // receipt picked out by txid and address.
    for (const json& e : sim.node().call("listtransactions", json::array({"", 100, 0}))) {
        if (e.value("txid", std::string()) == txid && e.value("address", std::string()) == to)
            received = e.value("amount", 0.0);
    }
    ASSERT_EQ(received, 4.9999);

    sim.app.refreshAllNow();
    // Waits until the refreshed wallet has a confirmed send entry to the transparent address.
    ASSERT_TRUE(pumpUntil([&] {
        const TransactionInfo* send = rowOf(sim.app, txid, "send");
        return send && send->address == to && send->confirmations > 0;
    }));
    const TransactionInfo* send = rowOf(sim.app, txid, "send");
    EXPECT_EQ(send->amount, -received);
    const auto row = historyRow(sim.app, txid);
    ASSERT_TRUE(row.has_value());
    // On the History page the send and the receipt collapse into one "move" row, whose amount is
    // what moved, without a sign.
    EXPECT_EQ(row->type, "move") << "one row: a move between own addresses, not a send and a receipt";
    EXPECT_TRUE(row->ownMove);
    EXPECT_EQ(row->address, to);
    EXPECT_EQ(row->amount, received) << "what moved, without a sign";
}

}  // namespace
}  // namespace quorvex
