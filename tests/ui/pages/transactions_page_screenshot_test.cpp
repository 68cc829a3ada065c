// The transactions page and the details dialog on a real OpenGL context
// (Xvfb + llvmpipe) with the wallet's fonts, theme and the shell's fade
// program: merged, pending, mined and chat rows with one row expanded and
// more rows than fit, so the list fades at its bottom edge. Saved as
// history.png and tx_details.png in the test's HOME for a person to look at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../../main/gl_wallet_look.h"
#include "app/app.h"
#include "chat/chat_memo.h"
#include "dialog_shot_support.h"
#include "harness/imgui_harness.h"
#include "main/scroll_fade_gl.h"
#include "tx_fixture.h"
#include "ui/pages/history/transaction_details_dialog.h"
#include "ui/pages/history/transactions_page.h"
#include "ui/pages/history/tx_model.h"
#include "ui/pages/history/tx_rows.h"
#include "ui/widgets/scroll_fade.h"
#include "util/settings.h"

namespace {

using namespace quorvex;
using test::makeTransaction;

constexpr int kWidth = 1100;
constexpr int kHeight = 760;

const char* kOwn = "zs1qv8ownshieldedsavingsaddress4n0v2d9k3w7x5y8z6a1b3c5e7g9h2j4k6m8p";
const char* kPeer = "zs1chatfriend7k2m4n6p8q0r2s4t6u8v0w2x4y6z8a1b3c5e7g9h2j4k6m8p0q2r";

class TransactionsScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.open(kWidth, kHeight, "transactions page"))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << window.error();
        ASSERT_TRUE(test::loadWalletLook(window));
        ui::installScrollFadeHooks();
        ui::transactionsPageState() = ui::TransactionsPageState{};
        ui::SetTransactionChatSource([](App&) { return ui::ChatTxidSet{"c4a7f0"}; });

        app.settings = std::make_unique<Settings>();
        app.settings->tx_explorer_url = "https://explorer.quorvex.example/tx/";
        WalletState& w = app.walletState;
        w.connected = true;
        w.market.usd = 0.0834;
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        w.transactions = {
            makeTransaction("opid-8f2c61d0", "send", -12.5, 0, 0, "t1Ku9ZqexampleTransparentAddr7wd"),
            makeTransaction("5e1d9a", "send", -40.0, now - 600, 4, kOwn, "moving to savings",
                            "t1Ku9ZqexampleTransparentAddr7wd"),
            makeTransaction("5e1d9a", "receive", 40.0, now - 600, 4, kOwn, "moving to savings"),
            // A move into an own transparent address: one row that sent nothing.
            makeTransaction("6a2e77", "send", -5.0, now - 1200, 1, "t1OwnSpareTransparentAddr9q2", "", kOwn),
            makeTransaction("6a2e77", "receive", 5.0, now - 1200, 1, "t1OwnSpareTransparentAddr9q2"),
            // A chat message received on the own reply address.
            makeTransaction("d7c3e1", "receive", 0.0, now - 1800, 22, kOwn,
                            chat::composeChatHeader(kPeer, "c1", "Memo", std::string(48, 'a'), std::string(64, 'b'),
                                                    now - 1800)),
            makeTransaction("0e9b12", "orphan", 3.0, now - 2000, 0, "t1MinerPayoutExampleAddr3kd8"),
            makeTransaction("c4a7f0", "receive", 0.0001, now - 3600, 27,
                            "zs1chatpeer0q8v5w2x7y9z3a4b6c8d0e2f4g6h8j0k2m4n6p8q0r2s4t6u8v0w2x4y6z8", "hi there"),
            makeTransaction("b9e02c", "mined", 3.0, now - 7200, 150, "t1MinerPayoutExampleAddr3kd8"),
            makeTransaction("a17d44", "immature", 3.0, now - 9000, 40, "t1MinerPayoutExampleAddr3kd8"),
        };
        for (int i = 0; i < 14; ++i) {
            w.transactions.push_back(makeTransaction("f0" + std::to_string(1000 + i), "receive", 2.5 + i,
                                                     now - 86400 * (i + 1), 200 + i,
                                                     "zs1qv8exampleshieldedpaymentaddress0f3k9"));
        }
        w.lastTransactionUpdate = now;
    }
    void TearDown() override {
        ui::SetTransactionChatSource({});
        ui::SetScrollFadeHooks({});
        ui::TransactionDetailsDialog::close();
    }

    void frame() {
        test::drawShotBackdrop(kWidth, kHeight);
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        ImGui::SetNextWindowSize(ImVec2(kWidth - 32, kHeight - 32));
        ImGui::Begin("history", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ui::RenderTransactionsTab(&app);
        ui::TransactionDetailsDialog::render(&app);
        ImGui::End();
    }

    void save(const char* name) {
        const std::vector<std::uint8_t> rgba = window.readBackBuffer();
        const std::string path = test::screenshotPath(name);
        ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4), 0);
        std::cout << name << ": " << path << "\n";
    }

    test::GlTestWindow window;
    App app;
};

TEST_F(TransactionsScreenshot, HistoryWithAnExpandedRow) {
    window.render([&] { frame(); });
    // Open the merged row.
    const auto& rows = ui::transactionModelCache().cachedRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].merged) ui::transactionsPageState().expandedRow = ui::transactionRowIdentity(rows[i]);
    }
    ASSERT_FALSE(ui::transactionsPageState().expandedRow.empty());
    for (int i = 0; i < 8; ++i) window.render([&] { frame(); });
    save("history.png");

    const ui::TransactionsPageLayout& layout = ui::lastTransactionsPageLayout();
    EXPECT_EQ(layout.listState, ui::TxListState::Rows);
    EXPECT_GT(layout.fadeBottom, 0.0f) << "more rows below: the bottom edge fades";
    EXPECT_EQ(layout.fadeTop, 0.0f) << "at the top: no fade there";
}

// The chat message row opened: the wallet's own address as its address, the
// sender only as the message's claim, marked unverified (the chat holds no
// proof of it). Saved as history_chat_claim.png.
TEST_F(TransactionsScreenshot, AChatRowShowsItsSenderOnlyAsAClaim) {
    window.render([&] { frame(); });
    const auto& rows = ui::transactionModelCache().cachedRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].txid == "d7c3e1") ui::transactionsPageState().expandedRow = ui::transactionRowIdentity(rows[i]);
    }
    ASSERT_FALSE(ui::transactionsPageState().expandedRow.empty());
    for (int i = 0; i < 8; ++i) window.render([&] { frame(); });
    save("history_chat_claim.png");
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "unverified sender"));
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), "SENDER CLAIMED BY THE MESSAGE"));
    EXPECT_TRUE(test::textDrawn(ImGui::GetDrawData(), kPeer));
}

TEST_F(TransactionsScreenshot, DetailsDialog) {
    // The move into our own savings address, as its row shows it: one amount
    // without a sign, and the fee it cost.
    app.walletState.transactions[1].fee = 0.0001;
    const std::vector<ui::TransactionRow> rows = ui::buildTransactionRows(app.walletState.transactions, 0);
    const auto shield =
        std::find_if(rows.begin(), rows.end(), [](const ui::TransactionRow& r) { return r.txid == "5e1d9a"; });
    ASSERT_NE(shield, rows.end());
    ui::openTransactionDetails(*shield);
    for (int i = 0; i < 10; ++i) window.render([&] { frame(); });
    save("tx_details.png");
    EXPECT_EQ(ui::TransactionDetailsDialog::lastLayout().amountText, "40.00000000 QRVX");
    EXPECT_EQ(ui::TransactionDetailsDialog::lastLayout().feeText, "0.00010000 QRVX");
    EXPECT_TRUE(ui::TransactionDetailsDialog::lastLayout().addressMultiline);
    EXPECT_TRUE(ui::TransactionDetailsDialog::lastLayout().explorerEnabled);
}

}  // namespace
