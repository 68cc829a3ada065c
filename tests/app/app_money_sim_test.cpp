// Money the wallet shows is money that moved, against a simulated node and
// read back against the node's own lists: after mining, auto-shield and one
// send to another wallet, History's SENT card, the home page's recent block
// and Recent Sends tell the one send plus fees; and a node that answers with
// money figures no coin can have (negative, beyond the supply, a total not
// the sum of its parts, "NaN") shows nothing absurd on the cards or in
// History, with one notice.
#include "app_sim_fixture.h"

#include "chat/chat_memo.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "rpc/rpc_client.h"
#include "rpc/rpc_worker.h"
#include "ui/pages/balance/address_list.h"
#include "services/money_checks.h"
#include "ui/pages/balance/balance_page.h"
#include "ui/pages/history/transaction_details_dialog.h"
#include "ui/pages/history/transactions_page.h"
#include "ui/pages/history/tx_model.h"
#include "ui/pages/history/tx_page_rules.h"
#include "ui/pages/history/tx_rows.h"
#include "ui/pages/send/send_page.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/amount_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

using json = nlohmann::json;
using test::AppSim;

std::int64_t units(double coins) { return util::toBaseUnits(coins); }

// The drawn text runs of the latest frame, for a failure's message.
std::string drawnRuns() {
    std::string out;
    for (const std::string& run : test::drawnTextRuns()) out += "[" + run + "]";
    return out;
}

std::string cardTotal(const char* sign, std::int64_t total) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%.4f QRVX", sign, util::fromBaseUnits(total));
    return buf;
}

class MoneyOnSimNode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::UISchema::instance().loadFromString(ui::builtinUiSchemaText(), "embedded"));
        ui::Layout::resetTokens();
        ui::Layout::refreshTokens(ui::UISchema::instance(), 1.0f, 1.0f);
        ui::detail::ResetOverlayState();
        ui::transactionsPageState() = ui::TransactionsPageState{};
        ui::TransactionDetailsDialog::close();
        sim.app.settings->balance_layout = "classic";
    }
    void TearDown() override { ui::TransactionDetailsDialog::close(); }

    // One frame of a page in a 1000 x 700 window.
    void draw(const std::function<void()>& page) {
        imgui.runFrame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1000, 700));
            ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            page();
            ImGui::End();
        });
    }
    void drawHistory() { draw([&] { ui::RenderTransactionsTab(&sim.app); }); }
    void drawHome() { draw([&] { ui::RenderBalanceTab(&sim.app); }); }
    void drawSend() { draw([&] { ui::RenderSendTab(&sim.app); }); }

    // Refresh everything and wait until no transaction job is running or asked for.
    bool settle() {
        sim.app.refreshAllNow();
        return sim.pumpUntil(
            [&] {
                return !sim.app.fullTransactionRefreshRequested && !sim.app.addressRefreshRequested &&
                       !sim.app.refreshService.isInFlight(services::NetworkRefreshService::Job::Transactions);
            },
            90);
    }

    AppSim sim;
    test::ImGuiHarness imgui;
};

TEST_F(MoneyOnSimNode, AfterAutoShieldAndOneSendTheCardsTellTheSendPlusFees) {
    sim.app.settings->auto_shield = true;
    sim.node().env["QUORVEX_SIM_COINBASE_MATURITY"] = "1";
    sim.node().env["QUORVEX_SIM_OP_MS"] = "300";
    ASSERT_TRUE(sim.startNode());
    test::simnode::SimNode& node = sim.node();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    const std::string t = node.call("getnewaddress").get<std::string>();
    const std::string outside = test::outsideAddress(AppSim::nodeDir().parent_path() / "other-node");
    ASSERT_FALSE(outside.empty());
    sim.app.setCurrentPage(NavPage::History);
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected && !sim.app.walletState.zAddresses.empty(); }));

    // Mine; auto-shield moves the mined coins into the shielded address.
    node.call("sim_mine", json::array({2, t}));
    const auto shieldedNotes = [&] { return node.call("z_listreceivedbyaddress", json::array({z, 0})).size(); };
    ASSERT_TRUE(sim.pumpUntil([&] { return shieldedNotes() >= 1; }, 90));
    node.call("sim_mine", json::array({1, t}));
    ASSERT_TRUE(sim.pumpUntil([&] { return shieldedNotes() >= 2; }, 90));
    // No more shielding from here: the figures below are then final.
    sim.app.settings->auto_shield = false;
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.autoShieldOperationId.empty() && !sim.app.autoShieldPending; }, 60));
    node.call("sim_mine", json::array({1}));
    ASSERT_TRUE(settle());

    // One send to another wallet.
    bool done = false;
    bool ok = false;
    std::string sendTxid;
    sim.app.sendTransaction(z, outside, 2.5, 0.0001, "", [&](bool succeeded, const std::string& text) {
        done = true;
        ok = succeeded;
        sendTxid = text;
    });
    ASSERT_TRUE(sim.pumpUntil([&] { return done; }, 60));
    ASSERT_TRUE(ok) << sendTxid;
    node.call("sim_mine", json::array({1}));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(sim.pumpUntil(
        [&] {
            return std::any_of(sim.app.walletState.transactions.begin(), sim.app.walletState.transactions.end(),
                               [&](const TransactionInfo& r) {
                                   return r.txid == sendTxid && r.type == "send" && r.confirmations > 0;
                               });
        },
        90));
    ASSERT_TRUE(settle());

    // The node's own lists: the fees of everything the wallet paid for (its
    // shieldings are the listing's sends), the one send, the balance.
    std::int64_t fees = 0;
    std::set<std::string> shieldings;
    for (const json& e : node.call("listtransactions", json::array({"", 1000, 0}))) {
        if (e.value("category", std::string()) != "send") continue;
        shieldings.insert(e.value("txid", std::string()));
        fees += units(std::fabs(e.value("fee", 0.0)));
    }
    ASSERT_GE(shieldings.size(), 2u) << "two auto-shields at least";
    ASSERT_EQ(shieldings.count(sendTxid), 0u) << "a shielded send: the transparent listing knows nothing of it";
    const json sent = node.call("gettransaction", json::array({sendTxid}));
    fees += units(std::fabs(sent.value("fee", 0.0)));
    const std::int64_t nodeTotal = *util::parseCoinText(node.call("z_gettotalbalance", json::array({0}))["total"].get<std::string>());

    // History's cards, drawn.
    drawHistory();
    drawHistory();
    const ui::TransactionsPageLayout& history = ui::lastTransactionsPageLayout();
    EXPECT_EQ(history.cardTotal[1], cardTotal("-", units(2.5) + fees)) << "the one send plus fees";
    EXPECT_EQ(history.cardCount[1], ui::summaryCardCountText(static_cast<int>(1 + shieldings.size())))
        << "the send and the shieldings, which paid fees";
    // In whole base units what came and went is the node's balance.
    ui::TransactionModelCache& model = ui::transactionModelCache();
    const ui::TransactionSummary sum = model.summary(model.fingerprint(sim.app.walletState), sim.app.walletState.transactions);
    EXPECT_EQ(units(sum.sentTotal), units(2.5) + fees);
    EXPECT_EQ(units(sum.minedTotal) + units(sum.receivedTotal) - units(sum.sentTotal), nodeTotal);
    EXPECT_EQ(sum.receivedCount, 0) << "a shielding's receipt is not money received";

    // A shield row reads one amount with one sign in the list and in its details.
    int shieldRows = 0;
    for (const ui::TransactionRow& row : model.cachedRows()) {
        if (!shieldings.count(row.txid)) continue;
        ++shieldRows;
        EXPECT_EQ(row.type, "shield") << row.txid;
        const std::string listed = ui::transactionRowView(row, false, 0.0).amountText;
        ui::openTransactionDetails(row);
        draw([&] { ui::TransactionDetailsDialog::render(&sim.app); });
        draw([&] { ui::TransactionDetailsDialog::render(&sim.app); });
        EXPECT_EQ(ui::TransactionDetailsDialog::lastLayout().amountText, listed + " QRVX") << row.txid;
        EXPECT_EQ(ui::TransactionDetailsDialog::lastLayout().feeText, "0.00010000 QRVX") << row.txid;
        ui::TransactionDetailsDialog::close();
    }
    EXPECT_EQ(shieldRows, static_cast<int>(shieldings.size()));

    // The home page's recent block: the one send is the one "Sent", and a
    // shielding is neither sent nor received.
    drawHome();
    drawHome();
    const ui::RecentBlockRecord& recent = ui::lastRecentBlock();
    ASSERT_FALSE(recent.kinds.empty());
    for (std::size_t i = 0; i < recent.kinds.size(); ++i) {
        EXPECT_NE(recent.kinds[i], "Received") << i;
        if (recent.kinds[i] == "Sent") {
            EXPECT_EQ(recent.amounts[i], "-2.5000 QRVX") << i;
        }
        if (recent.kinds[i] == "Shielded") {
            EXPECT_NE(recent.amounts[i].front(), '-') << "no sign: " << i;
        }
    }
    EXPECT_EQ(std::count(recent.kinds.begin(), recent.kinds.end(), "Sent"), 1) << "the send is among the newest";

    // Recent Sends on the send page: the one send.
    drawSend();
    drawSend();
    EXPECT_EQ(ui::lastSendPage().recentAddresses, std::vector<std::string>{outside});
    EXPECT_EQ(ui::lastSendPage().recentAmounts, std::vector<std::string>{"-2.5000 QRVX"});
}

// A send to two recipients, made beside the wallet (as from the console),
// pays one fee: History's SENT card, as drawn, tells the two amounts and the
// fee the node charged once.
TEST_F(MoneyOnSimNode, ASendToTwoRecipientsPaysItsFeeOnce) {
    std::string source;
    std::string spare;
    ASSERT_TRUE(sim.startWithFundedSource("200", source, spare));
    test::simnode::SimNode& node = sim.node();
    const std::string first = test::outsideAddress(AppSim::nodeDir().parent_path() / "other-node-1");
    const std::string second = test::outsideAddress(AppSim::nodeDir().parent_path() / "other-node-2");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    ASSERT_NE(first, second);
    sim.app.setCurrentPage(NavPage::History);

    const json recipients = json::array({{{"address", first}, {"amount", 1.25}}, {{"address", second}, {"amount", 0.5}}});
    const std::string operation = node.call("z_sendmany", json::array({source, recipients, 1, 0.0001})).get<std::string>();
    std::string txid;
    ASSERT_TRUE(sim.pumpUntil(
        [&] {
            const json status = node.call("z_getoperationstatus", json::array({json::array({operation})}));
            if (!status.is_array() || status.empty() || status[0].value("status", std::string()) != "success") return false;
            txid = status[0]["result"].value("txid", std::string());
            return true;
        },
        60));
    ASSERT_FALSE(txid.empty());
    node.call("sim_mine", json::array({1}));
    ASSERT_TRUE(sim.pumpUntil(
        [&] {
            const auto& rows = sim.app.walletState.transactions;
            return std::count_if(rows.begin(), rows.end(), [&](const TransactionInfo& r) {
                       return r.txid == txid && r.type == "send" && r.confirmations > 0 && r.fee > 0.0;
                   }) == 2;
        },
        90));
    ASSERT_TRUE(settle());
    const std::int64_t fee = units(std::fabs(node.call("gettransaction", json::array({txid})).value("fee", 0.0)));
    ASSERT_EQ(fee, units(0.0001));

    drawHistory();
    drawHistory();
    const std::string sent = cardTotal("-", units(1.25) + units(0.5) + fee);
    const std::vector<std::string> runs = test::drawnTextRuns();
    EXPECT_EQ(std::count(runs.begin(), runs.end(), sent), 1) << "SENT: the two amounts and one fee, " << sent;
    EXPECT_EQ(std::count(runs.begin(), runs.end(), cardTotal("-", units(1.25) + units(0.5) + 2 * fee)), 0)
        << "the fee counted for each recipient";
    EXPECT_EQ(ui::lastTransactionsPageLayout().cardTotal[1], sent);
}

// Outputs of one transaction to one address each count where the user reads
// them: five equal notes to one of the wallet's own addresses (as the chat's
// note split makes) show as one move of their sum, two equal payments to one
// outside address as one send of their sum and two equal notes from outside
// as one receipt of theirs; a payment to two of the wallet's addresses is a
// receipt at each. On History's rows and its cards, as drawn.
TEST_F(MoneyOnSimNode, AlikeOutputsOfOneTransactionAddUp) {
    std::string source;
    std::string own;
    ASSERT_TRUE(sim.startWithFundedSource("200", source, own));
    test::simnode::SimNode& node = sim.node();
    const std::string outside = test::outsideAddress(AppSim::nodeDir().parent_path() / "other-node");
    ASSERT_FALSE(outside.empty());
    sim.app.setCurrentPage(NavPage::History);

    // Sends beside the wallet, as from the console; each mined and listed.
    const auto sendMany = [&](const std::string& to, int outputs, double amount) {
        json recipients = json::array();
        for (int i = 0; i < outputs; ++i) recipients.push_back({{"address", to}, {"amount", amount}});
        const std::string operation =
            node.call("z_sendmany", json::array({source, recipients, 1, 0.0001})).get<std::string>();
        std::string txid;
        EXPECT_TRUE(sim.pumpUntil(
            [&] {
                const json status = node.call("z_getoperationstatus", json::array({json::array({operation})}));
                if (!status.is_array() || status.empty() || status[0].value("status", std::string()) != "success")
                    return false;
                txid = status[0]["result"].value("txid", std::string());
                return true;
            },
            60));
        node.call("sim_mine", json::array({1}));
        EXPECT_TRUE(sim.pumpUntil(
            [&] {
                const auto& rows = sim.app.walletState.transactions;
                return std::any_of(rows.begin(), rows.end(), [&](const TransactionInfo& r) {
                    return r.txid == txid && r.type == "send" && r.confirmations > 0;
                });
            },
            90));
        EXPECT_TRUE(settle());
        return txid;
    };
    const std::string split = sendMany(own, 5, 0.4);
    const std::string paid = sendMany(outside, 2, 0.75);
    ASSERT_FALSE(split.empty());
    ASSERT_FALSE(paid.empty());
    // Payments from outside: two equal notes to one address, and one
    // transaction paying two of the wallet's addresses.
    const auto credit = [&](const json& outputs) {
        const std::string txid = node.call("sim_creditmany", json::array({outputs})).get<std::string>();
        EXPECT_TRUE(sim.pumpUntil(
            [&] {
                const auto& rows = sim.app.walletState.transactions;
                return std::any_of(rows.begin(), rows.end(), [&](const TransactionInfo& r) { return r.txid == txid; });
            },
            90));
        EXPECT_TRUE(settle());
        return txid;
    };
    credit(json::array({{{"address", own}, {"amount", 0.25}}, {{"address", own}, {"amount", 0.25}}}));
    credit(json::array({{{"address", own}, {"amount", 0.125}}, {{"address", source}, {"amount", 0.375}}}));
    // The node holds five notes of the split at the own address.
    int notes = 0;
    for (const json& n : node.call("z_listreceivedbyaddress", json::array({own, 0})))
        notes += n.value("txid", std::string()) == split ? 1 : 0;
    ASSERT_EQ(notes, 5);

    drawHistory();
    drawHistory();
    const std::vector<std::string> runs = test::drawnTextRuns();
    const auto drawn = [&](const std::string& text) { return std::count(runs.begin(), runs.end(), text); };
    EXPECT_EQ(drawn("2.00000000"), 1) << "the split moved five notes of 0.4: " << drawnRuns();
    EXPECT_EQ(drawn("0.40000000"), 0) << "one note of the five: " << drawnRuns();
    EXPECT_EQ(drawn("-1.50000000"), 1) << "two payments of 0.75: " << drawnRuns();
    EXPECT_EQ(drawn("-0.75000000"), 0) << "one payment of the two: " << drawnRuns();
    EXPECT_EQ(drawn("+0.50000000"), 1) << "two notes of 0.25 came in: " << drawnRuns();
    EXPECT_EQ(drawn("+0.12500000"), 1) << "the part that came to one address: " << drawnRuns();
    EXPECT_EQ(drawn("+0.37500000"), 1) << "the part that came to the other: " << drawnRuns();
    // SENT: the two payments and the two fees; the move only its fee.
    const std::string sent = cardTotal("-", units(1.5) + 2 * units(0.0001));
    EXPECT_EQ(drawn(sent), 1) << sent << " " << drawnRuns();
    EXPECT_EQ(ui::lastTransactionsPageLayout().cardTotal[1], sent);
    EXPECT_EQ(ui::lastTransactionsPageLayout().cardTotal[0], cardTotal("+", units(5.0) + units(0.5) + units(0.5)))
        << "the funding and the payments from outside";
    EXPECT_EQ(ui::lastTransactionsPageLayout().cardCount[0], ui::summaryCardCountText(3))
        << "three transactions, one of them paying two addresses";
}

// A payment still in the memory pool shows when it came: the home page's
// recent row, as drawn, tells its age from the moment the wallet saw it.
TEST_F(MoneyOnSimNode, APendingReceiptShowsItsTime) {
    ASSERT_TRUE(sim.startNode());
    test::simnode::SimNode& node = sim.node();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected && !sim.app.walletState.zAddresses.empty(); }));
    ASSERT_TRUE(settle());
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const std::string txid = node.call("sim_credit", json::array({z, 0.75, "", false})).get<std::string>();
    // No block follows: the wallet's poll of the newest rows finds it.
    ASSERT_TRUE(sim.pumpUntil(
        [&] {
            const auto& rows = sim.app.walletState.transactions;
            return std::any_of(rows.begin(), rows.end(), [&](const TransactionInfo& r) { return r.txid == txid; });
        },
        90));
    const auto& rows = sim.app.walletState.transactions;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const TransactionInfo& r) { return r.txid == txid; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->confirmations, 0);
    EXPECT_GE(row->timestamp, before);
    EXPECT_LE(row->timestamp, static_cast<std::int64_t>(std::time(nullptr)));

    drawHome();
    drawHome();
    const ui::RecentBlockRecord& recent = ui::lastRecentBlock();
    ASSERT_EQ(recent.amounts, std::vector<std::string>{"+0.7500 QRVX"});
    const std::vector<std::string> runs = test::drawnTextRuns();
    const std::regex age("\\+0\\.7500 QRVX +[0-9]+[sm] ago$");
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(), [&](const std::string& r) { return std::regex_search(r, age); }), 1)
        << "the row's age: " << drawnRuns();
}

// The History footer counts what the node's current answer left out: once
// its answers are good again, nothing; and its one notice says "1 entry".
TEST_F(MoneyOnSimNode, LeftOutRowsAreThoseOfTheCurrentAnswer) {
    ASSERT_TRUE(sim.startNode());
    test::simnode::SimNode& node = sim.node();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    node.call("sim_credit", json::array({z, 1.0}));
    node.call("sim_malformed", json::array({"z_listreceivedbyaddress", "negative"}));
    sim.app.setCurrentPage(NavPage::History);
    sim.app.tryConnect();
    const std::string notice = "The node's money figures are inconsistent; 1 entry with an impossible amount was left out.";
    ASSERT_TRUE(sim.pumpUntil([&] { return test::toastCount(ui::NotificationType::Warning, notice) == 1; }, 90));
    ASSERT_TRUE(settle());
    const std::string leftOut = " \xC2\xB7 1 left out: impossible amounts";
    drawHistory();
    drawHistory();
    EXPECT_EQ(ui::lastTransactionsPageLayout().footer, "Showing 1\xE2\x80\x93" "1 of 1 transactions" + leftOut);
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "of 1 transactions" + leftOut)) << drawnRuns();

    // The node's answers are good again.
    node.call("sim_clear", json::array({"z_listreceivedbyaddress"}));
    ASSERT_TRUE(settle());
    drawHistory();
    drawHistory();
    EXPECT_EQ(sim.app.walletState.transactionsLeftOut, 0u);
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "of 1 transactions")) << drawnRuns();
    EXPECT_FALSE(test::textDrawn(ImGui::GetDrawData(), "left out")) << "a count of answers gone by";
    EXPECT_EQ(ui::lastTransactionsPageLayout().footer, "Showing 1\xE2\x80\x93" "1 of 1 transactions");
}

// A node answering money figures no coin can have, in its balances and in its
// lists of notes: the cards show none, History leaves the rows out and counts
// them, and one notice says so.
TEST_F(MoneyOnSimNode, ImpossibleFiguresAreNeverShownAsMoney) {
    struct Case {
        const char* kind;
        bool rows;  // the kind garbles lists of notes too
    };
    const Case cases[] = {{"negative", true}, {"huge", true}, {"parts", false}, {"nantext", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        AppSim run;
        run.app.settings->balance_layout = "classic";
        ui::NotificationManager::instance().clearHistory();
        ui::transactionsPageState() = ui::TransactionsPageState{};
        const std::string kind = c.kind;
        run.node().env["QUORVEX_SIM_MALFORMED"] =
            "z_gettotalbalance:" + kind + ";z_listreceivedbyaddress:" + kind + ";z_listunspent:" + kind;
        ASSERT_TRUE(run.startNode());
        const std::string z = run.node().call("z_getnewaddress").get<std::string>();
        const std::string credit = run.node().call("sim_credit", json::array({z, 1.0})).get<std::string>();
        run.app.setCurrentPage(NavPage::History);
        run.app.tryConnect();
        ASSERT_TRUE(run.pumpUntil(
            [&] {
                return std::any_of(run.app.walletState.transactions.begin(), run.app.walletState.transactions.end(),
                                   [&](const TransactionInfo& r) { return r.txid == credit; });
            },
            90));
        // The notice, once the history was checked; then more rounds of refresh.
        const auto notices = [] {
            const auto& h = ui::NotificationManager::instance().history();
            return std::count_if(h.begin(), h.end(), [](const auto& e) {
                return e.type == ui::NotificationType::Warning &&
                       e.message.rfind("The node's money figures are inconsistent", 0) == 0;
            });
        };
        ASSERT_TRUE(run.pumpUntil([&] { return notices() >= 1; }, 60));
        for (int i = 0; i < 2; ++i) {
            run.app.refreshAllNow();
            ASSERT_TRUE(run.pumpUntil(
                [&] {
                    return !run.app.fullTransactionRefreshRequested &&
                           !run.app.refreshService.isInFlight(services::NetworkRefreshService::Job::Transactions);
                },
                90));
        }
        EXPECT_EQ(notices(), 1) << "one notice";
        const auto& h = ui::NotificationManager::instance().history();
        const auto notice = std::find_if(h.begin(), h.end(), [](const auto& e) {
            return e.message.rfind("The node's money figures are inconsistent", 0) == 0;
        });
        ASSERT_NE(notice, h.end());
        if (c.rows) {
            EXPECT_EQ(notice->message,
                      "The node's money figures are inconsistent; 2 entries with impossible amounts were left out.")
                << "the note in History and the unspent note";
        } else {
            EXPECT_EQ(notice->message, "The node's money figures are inconsistent; they are not shown as money.");
        }

        // The cards: never a good balance, so none.
        std::function<void()> home = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1000, 700));
            ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            ui::RenderBalanceTab(&run.app);
            ImGui::End();
        };
        imgui.runFrames(2, home);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(ui::lastClassicLayout().cardValue[k], "\xE2\x80\x94") << k;
        // History: the one real receipt; nothing absurd on a card or a row.
        std::function<void()> history = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1000, 700));
            ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            ui::RenderTransactionsTab(&run.app);
            ImGui::End();
        };
        imgui.runFrames(2, history);
        const ui::TransactionsPageLayout& page = ui::lastTransactionsPageLayout();
        EXPECT_EQ(page.cardTotal[0], "+1.0000 QRVX");
        EXPECT_EQ(page.cardCount[0], ui::summaryCardCountText(1));
        EXPECT_EQ(page.visibleRows.size(), 1u);
        for (const TransactionInfo& r : run.app.walletState.transactions) {
            EXPECT_TRUE(services::plausibleTransaction(r)) << r.txid << " " << r.amount;
            EXPECT_NE(r.txid, std::string(64, 'e')) << "the node's impossible note";
        }
        const std::string leftOut = c.rows ? " \xC2\xB7 1 left out: impossible amounts" : "";
        EXPECT_EQ(page.footer, "Showing 1\xE2\x80\x93" "1 of 1 transactions" + leftOut);
        // The address list's balances hold the real note only.
        for (const AddressInfo& a : run.app.walletState.zAddresses) {
            if (a.address == z) {
                EXPECT_EQ(a.balance, 1.0);
            }
        }
    }
}

// A node whose "listunspent" names thousands of made-up holders of coins
// ("t1Hostile...", no address of this coin) once put every one of them under
// "Your Addresses" with their coins while the card read 0. They are none of
// the wallet's: the page lists only the wallet's own addresses, and the one
// notice counts the holders left out.
TEST_F(MoneyOnSimNode, MadeUpHoldersOfCoinsAreNotTheWalletsAddresses) {
    constexpr int kMadeUp = 2000;
    sim.node().env["QUORVEX_SIM_MADEUP_HOLDERS"] = std::to_string(kMadeUp);
    ASSERT_TRUE(sim.startNode());
    test::simnode::SimNode& node = sim.node();
    const std::string t = node.call("getnewaddress").get<std::string>();
    const std::string z = node.call("z_getnewaddress").get<std::string>();
    node.call("sim_credit", json::array({t, 2.0}));
    ASSERT_EQ(node.call("listunspent", json::array({0})).size(), static_cast<std::size_t>(kMadeUp + 1));
    sim.app.tryConnect();
    const std::string notice = "The node's answers are inconsistent; " + std::to_string(kMadeUp) +
                               " entries that are no address of this coin were left out.";
    ASSERT_TRUE(sim.pumpUntil(
        [&] {
            return !sim.app.walletState.tAddresses.empty() &&
                   test::toastCount(ui::NotificationType::Warning, notice) == 1;
        },
        90));
    ASSERT_TRUE(settle());

    // Only the wallet's own addresses, with their own coins.
    std::vector<std::string> listed;
    for (const auto* list : {&sim.app.walletState.zAddresses, &sim.app.walletState.tAddresses})
        for (const AddressInfo& a : *list) listed.push_back(a.address);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> own = {t, z};
    std::sort(own.begin(), own.end());
    EXPECT_EQ(listed, own);

    // The home page, every row shown: the two addresses, none made up.
    ui::addressListState() = ui::AddressListState{};
    ui::addressListState().hideZeroBalances = false;
    drawHome();
    drawHome();
    const std::string text = test::drawnText(ImGui::GetDrawData());
    EXPECT_EQ(text.find("Hostile"), std::string::npos) << "no made-up holder is drawn";
    EXPECT_EQ(ui::lastAddressList().rows.size(), 2u);
    EXPECT_EQ(ui::lastAddressList().countLine, "Showing 2 of 2 addresses");
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "2.00000000")) << "the real holder's coins";

    // More refreshes say nothing more.
    ASSERT_TRUE(settle());
    EXPECT_EQ(test::toastCount(ui::NotificationType::Warning, notice), 1);
}

// ---- A restart keeps every row ----

// Another wallet's addresses: a node of its own in dir, started for them and
// stopped again.
struct OtherWallet {
    std::string z;
    std::string z2;
    std::string t;
};
OtherWallet otherWallet(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    test::simnode::SimNode other(dir);
    OtherWallet w;
    if (!other.start()) return w;
    w.z = other.call("z_getnewaddress").get<std::string>();
    w.z2 = other.call("z_getnewaddress").get<std::string>();
    w.t = other.call("getnewaddress").get<std::string>();
    other.stop();
    return w;
}

// An App of the test's own in the fixture's HOME, set up as App::init sets
// up the connection, with the frame upkeep of AppSim.
struct RestartedApp {
    RestartedApp() {
        app.settings = std::make_unique<Settings>();
        app.settings->balance_layout = "classic";
        app.rpcClient = std::make_unique<rpc::RPCClient>();
        app.rpcWorker = std::make_unique<rpc::RPCWorker>();
        app.rpcWorker->start();
    }
    bool pump(const std::function<bool()>& done, bool refreshStep = true, int seconds = 90) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        auto last = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline) {
            if (app.rpcWorker) app.rpcWorker->drainResults();
            if (app.fastRpcWorker) app.fastRpcWorker->drainResults();
            app.tasks.reapFinished();
            const auto now = std::chrono::steady_clock::now();
            if (refreshStep) app.runRefreshStep(std::min(std::chrono::duration<float>(now - last).count(), 0.25f));
            last = now;
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    App app;
};

// What History shows: each row as "txid | kind | address | amount | fee",
// sorted, and the three cards' counts and totals.
struct HistoryReading {
    std::vector<std::string> rows;
    std::vector<std::string> cards;
    std::int64_t net = 0;  // RECEIVED + MINED - SENT, base units

    bool operator==(const HistoryReading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HistoryReading& h) {
    for (const std::string& r : h.rows) out << "\n  " << r;
    for (const std::string& c : h.cards) out << "\n  [" << c << "]";
    return out << "\n  net " << h.net;
}

class HistoryAcrossARestart : public MoneyOnSimNode {
protected:
    HistoryReading readHistory(App& app) {
        ui::transactionsPageState() = ui::TransactionsPageState{};
        for (int i = 0; i < 2; ++i) draw([&] { ui::RenderTransactionsTab(&app); });
        const ui::TransactionsPageLayout& page = ui::lastTransactionsPageLayout();
        ui::TransactionModelCache& model = ui::transactionModelCache();
        HistoryReading h;
        for (const int index : page.visibleRows) {
            const ui::TransactionRow& row = model.cachedRows()[static_cast<std::size_t>(index)];
            const ui::TransactionRowView view = ui::transactionRowView(row, false, 0.0);
            h.rows.push_back(row.txid + " | " + util::tr(view.typeLabelKey) + " | " + row.address + " | " +
                             view.amountText + (row.fee > 0.0 ? " | fee " + ui::transactionDetailsFee(row.fee) : ""));
        }
        std::sort(h.rows.begin(), h.rows.end());
        for (int k = 0; k < 3; ++k) h.cards.push_back(page.cardCount[k] + " " + page.cardTotal[k]);
        const ui::TransactionSummary sum = model.summary(model.fingerprint(app.walletState), app.walletState.transactions);
        h.net = units(sum.receivedTotal) + units(sum.minedTotal) - units(sum.sentTotal);
        return h;
    }

    // Recent Sends as the send page draws them: "address amount".
    std::vector<std::string> readRecentSends(App& app) {
        for (int i = 0; i < 2; ++i) draw([&] { ui::RenderSendTab(&app); });
        std::vector<std::string> out;
        const ui::SendPageRecord& rec = ui::lastSendPage();
        for (std::size_t i = 0; i < rec.recentAmounts.size(); ++i)
            out.push_back(rec.recentAddresses[i] + " " + rec.recentAmounts[i]);
        std::sort(out.begin(), out.end());
        return out;
    }

    // What the node holds: its total with immature mined coins, base units.
    std::int64_t nodeHolds() {
        test::simnode::SimNode& node = sim.node();
        const std::int64_t total =
            *util::parseCoinText(node.call("z_gettotalbalance", json::array({0}))["total"].get<std::string>());
        return total + units(node.call("getwalletinfo")["immature_balance"].get<double>());
    }

    // A block that pays someone else, so that it adds no mined row.
    void mineElsewhere() { sim.node().call("sim_mine", json::array({1, outside.t})); }

    // A send made beside the wallet (as from the console), mined.
    std::string consoleSend(const std::string& from, const json& recipients) {
        test::simnode::SimNode& node = sim.node();
        const std::string operation = node.call("z_sendmany", json::array({from, recipients, 1, 0.0001})).get<std::string>();
        const json status = test::simnode::waitOp(node, operation);
        EXPECT_EQ(status.value("status", std::string()), "success") << status.dump();
        mineElsewhere();
        return status.is_object() && status.contains("result") ? status["result"].value("txid", std::string()) : "";
    }

    // A send the App itself made (a chat message, a note split), ended and
    // mined; its txid is the one the node lists anew among the sends from
    // the reply address.
    std::string appSend(const std::function<bool()>& start) {
        test::simnode::SimNode& node = sim.node();
        const auto sentFromReply = [&] {
            std::set<std::string> txids;
            for (const json& e : node.call("z_listsentbyaddress", json::array({reply, 0})))
                txids.insert(e.value("txid", std::string()));
            return txids;
        };
        const std::set<std::string> before = sentFromReply();
        EXPECT_TRUE(start());
        EXPECT_TRUE(sim.pumpUntil(
            [&] { return sim.app.pendingOperations == 0 && sim.app.pendingOperationIds.empty(); }, 60));
        std::string txid;
        for (const std::string& t : sentFromReply())
            if (!before.count(t)) txid = t;
        EXPECT_FALSE(txid.empty());
        mineElsewhere();
        return txid;
    }

    std::string source;
    std::string reply;
    std::string t;
    OtherWallet outside;
};

// The wallet's history after a restart is the history before it: the rows
// from the cache, after the full refresh and after a block and the poll of
// the newest rows, for every shape of transaction, and the cards add up to
// what the node holds. A payment to a shielded and a transparent address of
// another wallet in one transaction keeps both rows; a chat message and a
// note split keep theirs with their fees; the split is a move within its
// address, not a payment, and Recent Sends writes no sign on a zero.
TEST_F(HistoryAcrossARestart, EveryRowAndSumSurviveARestart) {
    test::simnode::SimNode& node = sim.node();
    node.env["QUORVEX_SIM_OP_MS"] = "300";
    ASSERT_TRUE(sim.startNode());
    outside = otherWallet(AppSim::nodeDir().parent_path() / "wallet-2");
    ASSERT_FALSE(outside.t.empty());
    source = node.call("z_getnewaddress").get<std::string>();
    reply = node.call("z_getnewaddress").get<std::string>();
    t = node.call("getnewaddress").get<std::string>();
    node.call("sim_credit", json::array({source, "20.0"}));
    node.call("sim_credit", json::array({reply, "0.05"}));
    node.call("sim_credit", json::array({t, "3.0"}));
    sim.app.settings->chat_reply_zaddr = reply;
    sim.app.setCurrentPage(NavPage::History);
    sim.app.tryConnect();
    ASSERT_TRUE(sim.pumpUntil([&] { return sim.app.walletState.connected && sim.app.walletState.zAddresses.size() == 2; }));
    ASSERT_TRUE(settle());

    // Every shape, one transaction each.
    std::map<std::string, std::string> shape;
    shape["z and t"] = consoleSend(source, json::array({{{"address", outside.z}, {"amount", 1.25}},
                                                        {{"address", outside.t}, {"amount", 2.5}}}));
    shape["two to one"] = consoleSend(source, json::array({{{"address", outside.z2}, {"amount", 0.75}},
                                                           {{"address", outside.z2}, {"amount", 0.75}}}));
    shape["shield"] = consoleSend(t, json::array({{{"address", source}, {"amount", 2.9999}}}));
    ASSERT_TRUE(settle());
    const std::string header = chat::composeChatHeader(reply, "cid-restart", "Cont", "", std::string(64, 'b'), 0);
    shape["chat"] = appSend([&] { return sim.app.broadcastChatMemos({outside.z, header, "still there?"}, "local-1"); });
    ASSERT_TRUE(settle());
    shape["split"] = appSend([&] { return sim.app.broadcastSelfSplitNode(3); });
    shape["to two own"] = node.call("sim_creditmany", json::array({json::array(
                                      {{{"address", source}, {"amount", 0.125}}, {{"address", t}, {"amount", 0.375}}})}))
                              .get<std::string>();
    shape["two to own t"] = node.call("sim_creditmany", json::array({json::array(
                                        {{{"address", t}, {"amount", 0.5}}, {{"address", t}, {"amount", 0.25}}})}))
                                .get<std::string>();
    node.call("sim_mine", json::array({1, t}));
    for (const auto& [name, txid] : shape) ASSERT_FALSE(txid.empty()) << name;
    ASSERT_TRUE(sim.pumpUntil(
        [&] {
            return std::all_of(shape.begin(), shape.end(), [&](const auto& entry) {
                const auto& rows = sim.app.walletState.transactions;
                return std::any_of(rows.begin(), rows.end(), [&](const TransactionInfo& r) {
                    return r.txid == entry.second && r.confirmations > 0;
                });
            });
        },
        90));
    ASSERT_TRUE(settle());

    // Before: each shape as the user should read it.
    const HistoryReading before = readHistory(sim.app);
    const auto shown = [&](const std::string& name, const std::string& kind, const std::string& address,
                           const std::string& amount) {
        const std::string line = shape[name] + " | " + kind + " | " + address + " | " + amount;
        return std::count(before.rows.begin(), before.rows.end(), line) == 1;
    };
    const std::string sentKind = util::tr("sent_type");
    const std::string received = util::tr("recv_type");
    const std::string moved = util::tr("shielded_type");
    const std::string fee = " | fee 0.00010000 QRVX";
    EXPECT_TRUE(shown("z and t", sentKind, outside.z, "-1.25000000" + fee)) << before;
    EXPECT_TRUE(shown("z and t", sentKind, outside.t, "-2.50000000" + fee)) << before;
    EXPECT_TRUE(shown("two to one", sentKind, outside.z2, "-1.50000000" + fee)) << before;
    EXPECT_TRUE(shown("shield", moved, source, "2.99990000" + fee)) << before;
    EXPECT_TRUE(shown("chat", sentKind, outside.z, "0.00000000" + fee)) << before;
    EXPECT_TRUE(shown("split", moved, reply, "0.00000000" + fee)) << "a move within its address: " << before;
    EXPECT_TRUE(shown("to two own", received, source, "+0.12500000")) << before;
    EXPECT_TRUE(shown("to two own", received, t, "+0.37500000")) << before;
    EXPECT_TRUE(shown("two to own t", received, t, "+0.75000000")) << "one row of the two outputs: " << before;
    // Five sends (six rows), the three fundings and two payments from
    // outside (six rows), one block: each card counts transactions.
    const std::int64_t out = units(1.25) + units(2.5) + units(1.5) + 5 * units(0.0001);
    const std::int64_t in = units(20.0) + units(0.05) + units(3.0) + units(0.5) + units(0.75);
    EXPECT_EQ(before.cards, (std::vector<std::string>{ui::summaryCardCountText(5) + " " + cardTotal("+", in),
                                                      ui::summaryCardCountText(5) + " " + cardTotal("-", out),
                                                      ui::summaryCardCountText(1) + " " + cardTotal("+", units(3.0))}))
        << before;
    EXPECT_EQ(before.net, nodeHolds()) << before;

    // Recent Sends: the payments, a chat message's zero without a sign, no
    // move among them.
    const std::vector<std::string> recent = readRecentSends(sim.app);
    std::vector<std::string> payments = {outside.t + " -2.5000 QRVX", outside.z + " -1.2500 QRVX",
                                         outside.z + " 0.0000 QRVX", outside.z2 + " -1.5000 QRVX"};
    std::sort(payments.begin(), payments.end());
    EXPECT_EQ(recent, payments);

    // Quit: the cache stays, the node stops with the wallet and starts again.
    sim.app.transactionHistoryCache.close();
    sim.app.rpcWorker->stop();
    node.stop();
    ASSERT_TRUE(node.start());

    RestartedApp second;
    second.app.settings->chat_reply_zaddr = reply;
    second.app.setCurrentPage(NavPage::History);
    second.app.tryConnect();
    // From the cache, before the node is asked for any transaction.
    ASSERT_TRUE(second.pump([&] { return second.app.transactionCacheLoaded; }, false)) << second.app.connectionStatus;
    EXPECT_EQ(readHistory(second.app), before) << "from the cache";

    // The full refresh; then a block, the full refresh at the new tip and a poll.
    const auto settleSecond = [&] {
        second.app.refreshAllNow();
        return second.pump([&] {
            return !second.app.fullTransactionRefreshRequested && !second.app.addressRefreshRequested &&
                   second.app.lastTransactionRefreshMs > 0.0 &&
                   !second.app.refreshService.isInFlight(services::NetworkRefreshService::Job::Transactions);
        });
    };
    ASSERT_TRUE(settleSecond());
    EXPECT_EQ(readHistory(second.app), before) << "after the full refresh";
    EXPECT_EQ(readRecentSends(second.app), recent);

    mineElsewhere();
    ASSERT_TRUE(second.pump([&] { return second.app.walletState.blocks == node.call("getblockcount").get<int>(); }));
    ASSERT_TRUE(settleSecond());
    second.app.refreshService.markDue(services::RefreshTimer::RecentPoll);
    second.app.refreshRecentTransactionData();
    ASSERT_FALSE(second.app.refreshService.isDue(services::RefreshTimer::RecentPoll)) << "the poll went out";
    ASSERT_TRUE(second.pump(
        [&] { return !second.app.refreshService.isInFlight(services::NetworkRefreshService::Job::Transactions); }));
    const HistoryReading after = readHistory(second.app);
    EXPECT_EQ(after, before) << "after a block and the poll";
    EXPECT_EQ(after.net, nodeHolds());
    EXPECT_EQ(readRecentSends(second.app), recent);
    second.app.transactionHistoryCache.close();
}

}  // namespace
}  // namespace quorvex
