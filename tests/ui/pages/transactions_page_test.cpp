// The transactions page: a row's view, the details dialog's field rules and
// the page's small decisions by tables; then the page and the dialog in the
// headless harness with a hand-filled wallet: summary cards as filters,
// search, type filter, sort, paging, expansion, the context menu, the footer,
// the empty states and View on Explorer through a stand-in opener.
#include <gtest/gtest.h>

#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "chat/chat_memo.h"
#include "chat/chat_messages.h"
#include "harness/imgui_harness.h"
#include "tx_fixture.h"
#include "ui/pages/history/export_transactions_dialog.h"
#include "ui/pages/history/transaction_details_dialog.h"
#include "ui/pages/history/transactions_page.h"
#include "ui/pages/history/tx_page_rules.h"
#include "ui/pages/history/tx_rows.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/overlay_dialog.h"
#include "util/platform.h"
#include "util/settings.h"

namespace quorvex::ui {
namespace {

namespace fs = std::filesystem;
using test::makeTransaction;

// Builds a row with a fixed txid and address, so each table case below sets only type, amount,
// confirmations and the merged flag. For example, row("move", 0.25, 12, true) yields a merged own
// move with ownMove true.
TransactionRow row(const char* type, double amount, int confirmations, bool merged = false) {
    TransactionRow r;
    r.txid = "ab12";
    r.type = type;
    r.amount = amount;
    r.confirmations = confirmations;
    r.address = "zs1own";
    r.merged = merged;
    // ownMove is true only for the types "shield" and "move". The RowView table then expects
    // amountNeutral to equal it, so the case table never sets it by hand.
    r.ownMove = std::string(type) == "shield" || std::string(type) == "move";
    return r;
}

// ---- Tables ----------------------------------------------------------------

TEST(RowView, StatusBadgeAndMoney) {
    // One expected output of transactionRowView for each field, given the row, the chat flag and
    // the price. A null badgeKey means the view must carry no badge at all.
    struct Case {
        const char* what;
        TransactionRow row;
        bool chat;
        double price;
        const char* typeKey;
        TxTone typeTone;
        const char* glyph;
        const char* status;
        TxTone statusTone;
        const char* badgeKey;  // null: none
        const char* amount;
        const char* dollars;
    };
    // The table pins these rules. Mined and generate rows read Mature from 100 confirmations and
    // Confirmed at 99. Immature rows never read Confirmed. Zero confirmations read Pending. 1 to 9
    // confirmations, and negative counts, read "N conf". Own moves drop the sign. Dollar text uses
    // cents from one dollar, four places from a cent, and six places below that. For example, 0.25
    // × 0.5 = 0.125 shows as "$0.1250", and 4 × 0.5 = 2 shows as "$2.00".
    const std::vector<Case> cases = {
        {"mined with 150 confirmations is mature", row("mined", 3.0, 150), false, 0.0, "mined_type", TxTone::Warning,
         "mined", "Mature", TxTone::Success, nullptr, "+3.00000000", ""},
        {"generate counts as mined", row("generate", 3.0, 100), false, 0.0, "mined_type", TxTone::Warning, "generate",
         "Mature", TxTone::Success, nullptr, "+3.00000000", ""},
        {"mined with 99 is only confirmed", row("mined", 3.0, 99), false, 0.0, "mined_type", TxTone::Warning, "mined",
         "Confirmed", TxTone::Success, nullptr, "+3.00000000", ""},
        {"immature shows how far it is, never Confirmed", row("immature", 3.0, 45), false, 0.0, "immature_type",
         TxTone::Warning, "immature", "45 conf", TxTone::Warning, nullptr, "+3.00000000", ""},
        {"immature past 99 still is not Confirmed", row("immature", 3.0, 150), false, 0.0, "immature_type",
         TxTone::Warning, "immature", "150 conf", TxTone::Warning, nullptr, "+3.00000000", ""},
        {"immature in the memory pool", row("immature", 3.0, 0), false, 0.0, "immature_type", TxTone::Warning,
         "immature", "Pending", TxTone::Warning, nullptr, "+3.00000000", ""},
        {"orphaned reward", row("orphan", 3.0, 0), false, 0.0, "mined_type", TxTone::Warning, "orphan", "Orphaned",
         TxTone::Error, nullptr, "+3.00000000", ""},
        {"a chat send of nothing has no sign", row("send", -0.0, 22), false, 0.0, "sent_type", TxTone::Error, "send",
         "Confirmed", TxTone::Success, nullptr, "0.00000000", ""},
        {"below a base unit reads as zero", row("send", -0.000000001, 22), false, 0.0, "sent_type", TxTone::Error,
         "send", "Confirmed", TxTone::Success, nullptr, "0.00000000", ""},
        {"-1 confirmations", row("receive", 1.0, -1), false, 0.0, "recv_type", TxTone::Success, "receive", "-1 conf",
         TxTone::Warning, nullptr, "+1.00000000", ""},
        {"pending", row("send", -1.5, 0), false, 0.0, "sent_type", TxTone::Error, "send", "Pending", TxTone::Warning,
         nullptr, "-1.50000000", ""},
        {"9 still counts", row("receive", 1.0, 9), false, 0.0, "recv_type", TxTone::Success, "receive", "9 conf",
         TxTone::Warning, nullptr, "+1.00000000", ""},
        {"a shielding is no send: its own label, glyph and no sign", row("shield", 2.0, 12, true), false, 0.0,
         "shielded_type", TxTone::Primary, "shield", "Confirmed", TxTone::Success, nullptr, "2.00000000", ""},
        {"a move into a transparent address likewise", row("move", 0.25, 12, true), false, 0.5, "moved_type",
         TxTone::Primary, "move", "Confirmed", TxTone::Success, nullptr, "0.25000000", "$0.1250"},
        {"a chat row that is also merged shows Message", row("shield", 2.0, 12, true), true, 0.0, "shielded_type",
         TxTone::Primary, "shield", "Confirmed", TxTone::Success, "tx_chat_badge", "2.00000000", ""},
        {"no price, no dollar line", row("receive", 4.0, 12), false, 0.0, "recv_type", TxTone::Success, "receive",
         "Confirmed", TxTone::Success, nullptr, "+4.00000000", ""},
        {"amount 0 still shows dollars", row("receive", 0.0, 12), false, 0.25, "recv_type", TxTone::Success,
         "receive", "Confirmed", TxTone::Success, nullptr, "0.00000000", "$0.000000"},
        {"from one dollar: cents", row("send", -4.0, 12), false, 0.5, "sent_type", TxTone::Error, "send", "Confirmed",
         TxTone::Success, nullptr, "-4.00000000", "$2.00"},
        {"from a cent: four places", row("receive", 1.0, 12), false, 0.05, "recv_type", TxTone::Success, "receive",
         "Confirmed", TxTone::Success, nullptr, "+1.00000000", "$0.0500"},
    };
    for (const Case& c : cases) {
        // The price is the USD price; 0.0 stands for no price, which must give an empty dollar
        // line.
        const TransactionRowView v = transactionRowView(c.row, c.chat, c.price);
        EXPECT_STREQ(v.typeLabelKey, c.typeKey) << c.what;
        EXPECT_EQ(v.typeTone, c.typeTone) << c.what;
        EXPECT_EQ(v.glyphType, c.glyph) << c.what;
        EXPECT_EQ(v.statusText, c.status) << c.what;
        EXPECT_EQ(v.statusTone, c.statusTone) << c.what;
        // A null expectation is checked as a null pointer. Otherwise the key's text is compared,
        // because an equal key need not be the same pointer.
        if (c.badgeKey) {
            EXPECT_STREQ(v.badgeKey, c.badgeKey) << c.what;
        } else {
            EXPECT_EQ(v.badgeKey, nullptr) << c.what;
        }
        EXPECT_EQ(v.amountText, c.amount) << c.what;
        // Every case checks that the neutral colouring follows ownMove alone, whatever the
        // amount's sign.
        EXPECT_EQ(v.amountNeutral, c.row.ownMove) << c.what;
        // For ordinary rows, the non-negative flag must agree with the printed text. "0.00000000",
        // printed for -0.0 and for -0.000000001, counts as non-negative because it has no leading
        // minus. Own moves have no sign, so the check is skipped for them.
        if (!c.row.ownMove) {
            EXPECT_EQ(v.amountNonNegative, c.amount[0] != '-') << c.what;
        }
        EXPECT_EQ(v.dollarText, c.dollars) << c.what;
    }
}

// The details dialog's header, confirmation and amount lines, each a text paired with a colour.
// The colour literals here are the exact values the rule functions are expected to return.
TEST(DetailsRules, HeaderAndConfirmationColours) {
    const ImVec4 green(0.3f, 0.8f, 0.3f, 1.0f);
    const ImVec4 red(0.8f, 0.3f, 0.3f, 1.0f);
    const ImVec4 blue(0.3f, 0.6f, 0.9f, 1.0f);
    const ImVec4 yellow(0.8f, 0.8f, 0.3f, 1.0f);
    const ImVec4 grey(0.7f, 0.7f, 0.7f, 1.0f);
    const ImVec4 orange(0.8f, 0.6f, 0.0f, 1.0f);
    const ImVec4 moveBlue(0.4f, 0.6f, 0.95f, 1.0f);
    // Compares all four components with exact float equality. This only works because the expected
    // colours use the same literals as the rules.
    const auto same = [](const ImVec4& a, const ImVec4& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    };
    struct Header {
        const char* type;
        const char* text;
        ImVec4 colour;
    };
    // Generate and mined share the MINED header in blue. Shield and move share the move blue. An
    // unknown type such as "weird" is shown as its own text in grey.
    for (const Header& c : {Header{"receive", "RECEIVED", green}, Header{"send", "SENT", red},
                            Header{"generate", "MINED", blue}, Header{"mined", "MINED", blue},
                            Header{"immature", "IMMATURE", yellow}, Header{"shield", "SHIELDED", moveBlue},
                            Header{"move", "MOVED", moveBlue}, Header{"weird", "weird", grey}}) {
        const TxDetailsLine line = transactionDetailsHeader(c.type);
        EXPECT_EQ(line.text, c.text) << c.type;
        EXPECT_TRUE(same(line.colour, c.colour)) << c.type;
    }
    struct Conf {
        int n;
        const char* text;
        ImVec4 colour;
    };
    // Confirmation colours: 0 is orange Pending. 1 to 9, and negative counts, are yellow. 10 and
    // above are green. Only a count of 1 uses the singular "confirmation".
    for (const Conf& c : {Conf{0, "Pending", orange}, Conf{1, "1 confirmation", yellow},
                          Conf{9, "9 confirmations", yellow}, Conf{-2, "-2 confirmations", yellow},
                          Conf{10, "10 confirmations", green}, Conf{500, "500 confirmations", green}}) {
        const TxDetailsLine line = transactionDetailsConfirmations(c.n);
        EXPECT_EQ(line.text, c.text) << c.n;
        EXPECT_TRUE(same(line.colour, c.colour)) << c.n;
    }
    // Amounts that round to zero at eight places print without a sign and in green, even when
    // slightly negative; -2.5 keeps its minus and is red.
    EXPECT_EQ(transactionDetailsAmount(0.0).text, "0.00000000 QRVX") << "nothing has no sign";
    EXPECT_EQ(transactionDetailsAmount(-0.000000001).text, "0.00000000 QRVX");
    EXPECT_TRUE(same(transactionDetailsAmount(0.0).colour, green));
    EXPECT_EQ(transactionDetailsAmount(-2.5).text, "-2.50000000 QRVX");
    EXPECT_TRUE(same(transactionDetailsAmount(-2.5).colour, red));
    // A move between own addresses reads as the list reads it: no sign.
    EXPECT_EQ(transactionDetailsAmount(2.9999, "shield").text, "2.99990000 QRVX");
    // With a move type, the colour is the move blue rather than green or red, and 2.9999 prints to
    // eight places with no sign.
    EXPECT_TRUE(same(transactionDetailsAmount(2.9999, "shield").colour, moveBlue));
    EXPECT_EQ(transactionDetailsAmount(0.25, "move").text, "0.25000000 QRVX");
    // The fee uses the same eight-place format with the unit. A zero fee gives an empty string,
    // which the dialog treats as no fee line.
    EXPECT_EQ(transactionDetailsFee(0.0001), "0.00010000 QRVX");
    EXPECT_EQ(transactionDetailsFee(0.0), "") << "no fee known, no line";
    // The USD note is computed from the absolute amount: |-2.0| × 0.5 = 1.00. A zero price gives
    // no note.
    EXPECT_EQ(transactionDetailsUsdNote(-2.0, 0.5), "(~$1.00 USD)") << "of the absolute amount";
    EXPECT_EQ(transactionDetailsUsdNote(2.0, 0.0), "") << "no price, no note";
}

// The address gets the multi-line box only above 50 characters; exactly 50, and the empty string,
// stay on one line.
TEST(DetailsRules, AddressFieldAndExplorerSetting) {
    EXPECT_FALSE(detailsAddressMultiline(std::string(50, 'z'))) << "50 characters: one line";
    EXPECT_TRUE(detailsAddressMultiline(std::string(51, 'z'))) << "51 characters: the box";
    EXPECT_FALSE(detailsAddressMultiline(""));
    struct Case {
        const char* setting;
        bool blank;
    };
    for (const Case& c : {Case{"", true}, Case{" \t\r\n", true}, Case{"https://x.example/tx/", false},
                          Case{" ftp://x", false}}) {
        EXPECT_EQ(explorerSettingBlank(c.setting), c.blank) << '"' << c.setting << '"';
    }
    // The explorer link is the setting and the txid joined as they are; no separator is added, so
    // the prefix must end with its own slash.
    EXPECT_EQ(transactionExplorerUrl("https://x.example/tx/", "ab12"), "https://x.example/tx/ab12");
}

// List-state precedence: a disconnected wallet wins even with rows present. With no raw entries,
// the loading flag picks Loading or NoTransactions. With entries present but none passing the
// filter, the state is NoMatching even while loading.
TEST(PageRules, ListStatesFooterCardsAndDots) {
    struct State {
        const char* what;
        bool connected;
        std::size_t raw;
        bool loading;
        int filtered;
        TxListState want;
    };
    for (const State& c : {State{"not connected wins", false, 5, true, 5, TxListState::NotConnected},
                           State{"empty while loading", true, 0, true, 0, TxListState::Loading},
                           State{"empty", true, 0, false, 0, TxListState::NoTransactions},
                           State{"nothing passes", true, 5, true, 0, TxListState::NoMatching},
                           State{"rows", true, 5, false, 3, TxListState::Rows}}) {
        EXPECT_EQ(transactionListState(c.connected, c.raw, c.loading, c.filtered), c.want) << c.what;
    }
    // One count over all rows, or the matching ones and all of them, said so.
    EXPECT_EQ(transactionsFooterText(4, 0, 4, 4, false, 0), "Showing 1\xE2\x80\x93" "4 of 4 transactions");
    EXPECT_EQ(transactionsFooterText(0, 0, 0, 5, true, 0),
              "Showing 0\xE2\x80\x93" "0 of 0 matching transactions (5 in all)");
    EXPECT_EQ(transactionsFooterText(120, 50, 100, 130, true, 0),
              "Showing 51\xE2\x80\x93" "100 of 120 matching transactions (130 in all)");
    EXPECT_EQ(transactionsFooterText(4, 0, 4, 4, false, 2),
              "Showing 1\xE2\x80\x93" "4 of 4 transactions \xC2\xB7 2 left out: impossible amounts");

    // Picking the active type filter again returns to All; picking any other filter replaces the
    // current one.
    EXPECT_EQ(toggledTypeFilter(TransactionFilterAll, TransactionFilterSent), TransactionFilterSent);
    EXPECT_EQ(toggledTypeFilter(TransactionFilterSent, TransactionFilterSent), TransactionFilterAll);
    EXPECT_EQ(toggledTypeFilter(TransactionFilterChat, TransactionFilterMined), TransactionFilterMined);
    // Received, Sent and Mined map to summary cards 0, 1 and 2. Chat and All have no card, so they
    // return -1 and no accent bar is drawn.
    EXPECT_EQ(summaryCardForFilter(TransactionFilterReceived), 0);
    EXPECT_EQ(summaryCardForFilter(TransactionFilterSent), 1);
    EXPECT_EQ(summaryCardForFilter(TransactionFilterMined), 2);
    EXPECT_EQ(summaryCardForFilter(TransactionFilterChat), -1);
    EXPECT_EQ(summaryCardForFilter(TransactionFilterAll), -1);
    // A click on the open row collapses it; a click on any other row moves the expansion there.
    EXPECT_EQ(expandedRowAfterClick("", "tx3"), "tx3");
    EXPECT_EQ(expandedRowAfterClick("tx3", "tx3"), "");
    EXPECT_EQ(expandedRowAfterClick("tx3", "tx5"), "tx5");

    struct Dots {
        double t;
        const char* dots;
    };
    // The table pins the cycle: one dot at 0.34, two at 0.67, three at 1.0, none again at 1.34,
    // and none for negative times.
    for (const Dots& c : {Dots{0.0, ""}, Dots{0.34, "."}, Dots{0.67, ".."}, Dots{1.0, "..."}, Dots{1.34, ""},
                          Dots{-1.0, ""}}) {
        EXPECT_STREQ(loadingDots(c.t), c.dots) << c.t;
    }
}

// ---- The page in the harness ----------------------------------------------

class TransactionsPage : public ::testing::Test {
protected:
    // Loads the built-in UI schema before refreshing the layout tokens at scale 1, since the
    // refresh reads the schema instance. It then resets the overlay, the page state, both dialogs
    // and the chat source. All of these are shared statics that would otherwise carry over between
    // tests.
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "tx-page-test"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        detail::ResetOverlayState();
        transactionsPageState() = TransactionsPageState{};
        TransactionDetailsDialog::close();
        ExportTransactionsDialog::close();
        SetTransactionChatSource({});
        app.settings = std::make_unique<Settings>();
        // An empty explorer setting keeps the details dialog's explorer button disabled unless a
        // test sets a prefix.
        app.settings->tx_explorer_url = "";
        WalletState& w = app.walletState;
        w.connected = true;
        w.market.usd = 0.5;
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        // Raw entries: a send into our own shielded address (two entries, one
        // row), a pending send, a mined reward and a receive with a memo.
        w.transactions = {
            makeTransaction("aa01", "send", -2.0, now - 100, 3, kOwnShielded),
            makeTransaction("aa01", "receive", 2.0, now - 100, 3, kOwnShielded, "to myself"),
            makeTransaction("opid-bb02", "send", -1.5, 0, 0, "t1Destination"),
            makeTransaction("cc03", "mined", 3.0, now - 1000, 150, "t1Mining"),
            makeTransaction("dd04", "receive", 5.0, now - 5000, 12, "zs1peer", "thanks"),
        };
        // Every test that edits the transaction list afterwards also bumps this value, so the page
        // sees a new update.
        w.lastTransactionUpdate = now;
    }

    // Closes the static dialogs and clears the chat source, so the next test starts without them.
    void TearDown() override {
        TransactionDetailsDialog::close();
        ExportTransactionsDialog::close();
        SetTransactionChatSource({});
    }

    // A fixed 1000×700 window at the origin with zero padding. This makes the rectangles in the
    // recorded layout the same screen positions that the harness clicks. The padding is popped
    // right after Begin, because Begin has already applied it.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::PopStyleVar();
        RenderTransactionsTab(&app);
        TransactionDetailsDialog::render(&app);
        ImGui::End();
    }

    // The layout the page recorded on its most recent frame. Rectangles read here are only valid
    // after at least one frame has run.
    const TransactionsPageLayout& layout() const { return lastTransactionsPageLayout(); }
    // Centre of the k-th row on screen, taken from the last frame's rectangles, for use as a click
    // target.
    ImVec2 rowCentre(std::size_t k) const { return test::centreOf(layout().rowMin[k], layout().rowMax[k]); }
    // The txids of the rows on screen, in order.
    std::vector<std::string> shownTxids() const {
        // visibleRows holds indices into the model cache's rows, in screen order.
        std::vector<std::string> out;
        const auto& rows = transactionModelCache().cachedRows();
        for (int i : layout().visibleRows) out.push_back(rows[static_cast<std::size_t>(i)].txid);
        return out;
    }
    // The identity of the k-th row on screen.
    std::string identityOf(std::size_t k) const {
        // The identity string the page stores in expandedRow. Comparing against it checks which
        // transaction is open, not which position.
        const auto& rows = transactionModelCache().cachedRows();
        return transactionRowIdentity(rows[static_cast<std::size_t>(layout().visibleRows[k])]);
    }
    // Adds n receives with txids r0, r1 and so on, amounts 1 + i, and fixed timestamps older than
    // the fixture's entries, so they sort after them.
    void addReceives(int n) {
        for (int i = 0; i < n; ++i) {
            app.walletState.transactions.push_back(
                makeTransaction("r" + std::to_string(i), "receive", 1.0 + i, 1'600'000'000 + i, 20, "zs1many"));
        }
    }

    // Longer than 50 characters, so the details dialog shows this address in its multi-line box.
    static constexpr const char* kOwnShielded = "zs1ownshieldedaddress00000000000000000000000000000000000000000000";
    // The headless ImGui context that every frame of a test runs in.
    test::ImGuiHarness imgui;
    App app;
    // The frame callback handed to the harness for each run, click and key press.
    std::function<void()> ui = [this] { frame(); };
};

// On the first frames no filter is chosen, so no card carries the accent bar.
TEST_F(TransactionsPage, SentCardSelectsSentWithItsBarAndASecondClickReturnsToAll) {
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().accentCard, -1);
    // The move into our own shielded address sent nothing (no fee known): the
    // card holds the pending send alone, and RECEIVED not the move's receipt.
    EXPECT_EQ(layout().cardCount[1], "2 txs");
    // The SENT count of two includes the merged self-send, but its total holds only the pending
    // -1.5, because that move sent nothing. RECEIVED leaves out the move's receipt, so it shows
    // only dd04's 5.
    EXPECT_EQ(layout().cardTotal[1], "-1.5000 QRVX");
    EXPECT_EQ(layout().cardTotal[0], "+5.0000 QRVX");
    EXPECT_EQ(layout().cardTotal[2], "+3.0000 QRVX");
    // Clicking the SENT card selects the Sent filter; the next frame draws the bar under it.
    imgui.click(test::centreOf(layout().cardMin[1], layout().cardMax[1]), ui);
    imgui.runFrame(ui);
    EXPECT_EQ(transactionsPageState().typeFilter, TransactionFilterSent);
    EXPECT_EQ(layout().accentCard, 1) << "the bar under SENT";
    EXPECT_EQ(shownTxids(), (std::vector<std::string>{"opid-bb02", "aa01"})) << "sends and the merged row";

    // A second click on the same card toggles back to All.
    imgui.click(test::centreOf(layout().cardMin[1], layout().cardMax[1]), ui);
    imgui.runFrame(ui);
    EXPECT_EQ(transactionsPageState().typeFilter, TransactionFilterAll);
    EXPECT_EQ(layout().accentCard, -1);

    // Chat is set directly, since no card exists for it.
    transactionsPageState().typeFilter = TransactionFilterChat;
    imgui.runFrame(ui);
    EXPECT_EQ(layout().accentCard, -1) << "Chat has no card";
}

// A card over nothing reads nothing, without a sign: a wallet that sent and
// mined nothing shows 0.0000 on SENT and MINED, as drawn.
TEST_F(TransactionsPage, CardsOverNothingHaveNoSign) {
    // A wallet with one receive and nothing sent or mined. The update stamp is bumped so the page
    // rebuilds its rows.
    app.walletState.transactions = {makeTransaction("dd04", "receive", 5.0, 1'700'000'000, 12, "zs1peer")};
    app.walletState.lastTransactionUpdate += 1;
    imgui.runFrames(2, ui);
    const std::vector<std::string> runs = test::drawnTextRuns();
    // Counts whole drawn text runs equal to the given text, so partial matches do not count.
    const auto drawn = [&](const char* text) { return std::count(runs.begin(), runs.end(), std::string(text)); };
    EXPECT_EQ(drawn("+5.0000 QRVX"), 1) << "RECEIVED";
    // SENT and MINED each draw an unsigned zero; no signed zero may appear.
    EXPECT_EQ(drawn("0.0000 QRVX"), 2) << "SENT and MINED";
    EXPECT_EQ(drawn("-0.0000 QRVX"), 0);
    EXPECT_EQ(drawn("+0.0000 QRVX"), 0);
    EXPECT_EQ(layout().cardTotal[1], "0.0000 QRVX");
}

TEST_F(TransactionsPage, TypeFilterSortAndSearchPickTheRows) {
    // The pending send has timestamp 0, yet newest-first still puts it on top.
    imgui.runFrames(2, ui);
    EXPECT_EQ(shownTxids(), (std::vector<std::string>{"opid-bb02", "aa01", "cc03", "dd04"}))
        << "newest first with the pending send on top";

    transactionsPageState().typeFilter = TransactionFilterMined;
    imgui.runFrame(ui);
    EXPECT_EQ(shownTxids(), (std::vector<std::string>{"cc03"}));
    transactionsPageState().typeFilter = TransactionFilterReceived;
    imgui.runFrame(ui);
    // The merged row is not a receive, so only dd04 passes.
    EXPECT_EQ(shownTxids(), (std::vector<std::string>{"dd04"})) << "the merged receive is not a receive";
    transactionsPageState().typeFilter = TransactionFilterAll;

    transactionsPageState().sortOrder = TransactionSortAmountHigh;
    imgui.runFrame(ui);
    // Highest amount first: 5, 3, the merged row's 2, then the pending -1.5.
    EXPECT_EQ(shownTxids(), (std::vector<std::string>{"dd04", "cc03", "aa01", "opid-bb02"}));
    transactionsPageState().sortOrder = TransactionSortDateNewest;

    // Typed into the field: part of "shielded" finds the merged row, any case.
    imgui.click(test::centreOf(layout().searchMin, layout().searchMax), ui);
    // Text typed through the focused field reaches the page's search buffer. Matching ignores
    // case, so "SHIEL" finds the merged row labelled as shielded.
    imgui.typeText("SHIEL", ui);
    imgui.runFrame(ui);
    EXPECT_STREQ(transactionsPageState().searchText, "SHIEL");
    EXPECT_EQ(shownTxids(), (std::vector<std::string>{"aa01"}));
}

TEST_F(TransactionsPage, FooterForOnePageAndForNothingMatching) {
    imgui.runFrames(2, ui);
    // 4 rows fit on one page, so no page controls are drawn, and the footer shows a single count
    // rather than the 5 raw entries.
    EXPECT_FALSE(layout().pageControls) << "one page: no controls";
    EXPECT_EQ(layout().footer, "Showing 1\xE2\x80\x93" "4 of 4 transactions")
        << "four rows from five entries: one count";

    // Writes the search buffer directly instead of typing, to reach the no-match state in one
    // frame.
    std::snprintf(transactionsPageState().searchText, 128, "%s", "nothing-like-this");
    imgui.runFrame(ui);
    EXPECT_EQ(layout().listState, TxListState::NoMatching);
    EXPECT_EQ(layout().footer, "Showing 0\xE2\x80\x93" "0 of 0 matching transactions (4 in all)");

    // Rows the node listed with impossible amounts are counted after it.
    transactionsPageState().searchText[0] = '\0';
    // Left-out rows are appended to the footer as their own count; the row counts stay at 4.
    app.walletState.transactionsLeftOut = 2;
    imgui.runFrame(ui);
    EXPECT_EQ(layout().footer, "Showing 1\xE2\x80\x93" "4 of 4 transactions \xC2\xB7 2 left out: impossible amounts");
}

TEST_F(TransactionsPage, PagingAndTheNextPageButtonCollapsesAnExpandedRow) {
    // 120 receives plus the 4 fixture rows make 124 rows: pages of 50, 50 and 24.
    addReceives(120);  // 124 rows: three pages of 50
    imgui.runFrames(2, ui);
    ASSERT_TRUE(layout().pageControls);
    EXPECT_EQ(layout().pageCount, 3);
    ASSERT_EQ(layout().visibleRows.size(), 50u);

    // A row click expands that row at once.
    imgui.click(rowCentre(0), ui);
    EXPECT_EQ(transactionsPageState().expandedRow, identityOf(0));

    // Page button 2 leads to page index 1. The switch clears the expansion within the same click.
    imgui.click(test::centreOf(layout().pageButtonMin[2], layout().pageButtonMax[2]), ui);
    EXPECT_EQ(transactionsPageState().page, 1);
    EXPECT_EQ(transactionsPageState().expandedRow, "") << "a page change collapses the row";
    imgui.runFrame(ui);
    // The second page starts at row 51: start index 50 plus one.
    EXPECT_EQ(layout().footer, "Showing 51\xE2\x80\x93" "100 of 124 transactions");

    imgui.click(test::centreOf(layout().pageButtonMin[3], layout().pageButtonMax[3]), ui);
    imgui.runFrame(ui);
    EXPECT_EQ(layout().page, 2);
    // The last page holds the remainder, 124 - 100 = 24 rows.
    EXPECT_EQ(layout().visibleRows.size(), 24u);

    // A search of another length returns to the first page.
    std::snprintf(transactionsPageState().searchText, 128, "%s", "zs1");
    imgui.runFrame(ui);
    EXPECT_EQ(layout().page, 0);
}

TEST_F(TransactionsPage, ARowClickExpandsAndCollapsesAndTheDetailButtonsAct) {
    imgui.runFrames(2, ui);
    // Row 1 is the merged self-send aa01, which sorts below the pending send.
    imgui.click(rowCentre(1), ui);  // the merged row
    EXPECT_EQ(transactionsPageState().expandedRow, identityOf(1));
    imgui.runFrame(ui);

    // Copy TxID, then Full Details opens the dialog on the row: the move with
    // the one amount, without a sign, that the list shows.
    imgui.click(test::centreOf(layout().detailMin[0], layout().detailMax[0]), ui);
    EXPECT_STREQ(ImGui::GetClipboardText(), "aa01");
    imgui.click(test::centreOf(layout().detailMin[3], layout().detailMax[3]), ui);
    ASSERT_TRUE(TransactionDetailsDialog::isOpen());
    // The dialog receives the merged row itself, typed shield, rather than either raw entry.
    EXPECT_EQ(TransactionDetailsDialog::shown().type, "shield") << "the merged row itself";
    imgui.runFrames(2, ui);
    EXPECT_EQ(TransactionDetailsDialog::lastLayout().amountText, "2.00000000 QRVX");
    // The list's view of the same row gives the same figure without a sign, so the dialog and the
    // list agree.
    EXPECT_EQ(transactionRowView(transactionModelCache().cachedRows()[layout().visibleRows[1]], false, 0.0).amountText,
              "2.00000000") << "the list's amount: the same figure, the same (absent) sign";
    TransactionDetailsDialog::close();
    // Frames run after closing so the dialog is gone before the next row click lands.
    imgui.runFrames(3, ui);

    imgui.click(rowCentre(2), ui);
    EXPECT_EQ(transactionsPageState().expandedRow, identityOf(2)) << "the expansion moves";
    imgui.runFrame(ui);
    // Clicking the open row again collapses it.
    imgui.click(rowCentre(2), ui);
    EXPECT_EQ(transactionsPageState().expandedRow, "") << "a second click collapses";
}

// New rows arriving above an open row leave its detail with its transaction.
TEST_F(TransactionsPage, AnOpenDetailStaysWithItsTransactionWhenNewRowsArrive) {
    imgui.runFrames(2, ui);
    // Row 3 is dd04, the oldest of the four rows.
    imgui.click(rowCentre(3), ui);  // dd04, the receive with a memo
    ASSERT_EQ(shownTxids()[3], "dd04");
    imgui.runFrame(ui);
    // A detail rectangle with a positive bottom edge shows that the expanded detail was laid out.
    ASSERT_TRUE(layout().detailMax[3].y > 0.0f);

    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // A newer receive is inserted at the front and the stamp bumped, which pushes dd04 down to
    // position 4.
    app.walletState.transactions.insert(app.walletState.transactions.begin(),
                                        makeTransaction("ee05", "receive", 1.0, now, 1, "zs1new"));
    app.walletState.lastTransactionUpdate += 1;
    imgui.runFrames(2, ui);
    ASSERT_EQ(shownTxids()[4], "dd04") << "the new row came in above";
    // Detail button 0 still copies dd04's txid, because the expansion follows the row's identity
    // rather than its position.
    imgui.click(test::centreOf(layout().detailMin[0], layout().detailMax[0]), ui);
    EXPECT_STREQ(ImGui::GetClipboardText(), "dd04") << "the open detail is still dd04's";
    EXPECT_EQ(transactionsPageState().expandedRow, identityOf(4));
}

TEST_F(TransactionsPage, TheContextMenuOpensOnRightReleaseAndCopiesOrOpensDetails) {
    imgui.runFrames(2, ui);
    const ImVec2 at = rowCentre(3);  // the receive with a memo
    imgui.moveMouse(at, ui);
    // The right button is held down: the menu must not open on the press.
    imgui.mouseDown(1, ui);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) << "not on the press";
    imgui.mouseUp(1, ui);
    imgui.runFrame(ui);
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) << "on the release";

    // The menu's items start at its cursor: two items, a separator, two items.
    ImGuiWindow* menu = test::drawnWindow("##Popup_");
    ASSERT_NE(menu, nullptr);
    // One menu line is the font size plus the vertical item spacing. Clicks go 20 units in from
    // the menu's cursor start, and half a font height below each line's top.
    const float line = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    const float x = menu->DC.CursorStartPos.x + 20.0f;
    const float top = menu->DC.CursorStartPos.y + ImGui::GetFontSize() * 0.5f;
    // One line below the first item is the second item, Copy TxID.
    imgui.click(ImVec2(x, top + line), ui);  // Copy TxID
    EXPECT_STREQ(ImGui::GetClipboardText(), "dd04");
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) << "an item closes the menu";

    imgui.moveMouse(at, ui);
    // Button 1 is the right button; a full click reopens the menu on the same row.
    imgui.click(at, ui, 1);
    imgui.runFrame(ui);
    menu = test::drawnWindow("##Popup_");
    ASSERT_NE(menu, nullptr);
    // The separator takes 1 unit plus the item spacing. Three lines plus the separator land on the
    // fourth item, View Details, after the two items, the separator and one more item.
    const float separator = 1.0f + ImGui::GetStyle().ItemSpacing.y;
    imgui.click(ImVec2(x, menu->DC.CursorStartPos.y + ImGui::GetFontSize() * 0.5f + 3.0f * line + separator), ui);
    ASSERT_TRUE(TransactionDetailsDialog::isOpen()) << "View Details";
    EXPECT_EQ(TransactionDetailsDialog::shown().txid, "dd04");
    // The dialog shows dd04's memo, so the raw entry's fields reach it.
    EXPECT_EQ(TransactionDetailsDialog::shown().memo, "thanks");
}

TEST_F(TransactionsPage, ChatRowsComeFromTheChatSource) {
    // The chat source alone decides which txids are chat rows. The Chat filter then shows exactly
    // those, newest first.
    SetTransactionChatSource([](App&) { return ChatTxidSet{"aa01", "dd04"}; });
    transactionsPageState().typeFilter = TransactionFilterChat;
    imgui.runFrames(2, ui);
    EXPECT_EQ(shownTxids(), (std::vector<std::string>{"aa01", "dd04"}));
}

// Received chat messages that name a contact's address: the rows keep the
// node's address, and the name is only the message's claim, marked as the
// chat page marks it until the chat proved it.
class ChatClaimRows : public TransactionsPage {
protected:
    void SetUp() override {
        TransactionsPage::SetUp();
        // Stops if the base setup failed fatally, so no chat data is added on top of a broken
        // fixture.
        if (HasFatalFailure()) return;
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        const std::string keyHex(64, 'a');
        // Both keys are 64 hex characters; only keyHex is pinned below, so the forged message
        // holds a key that does not match the pin.
        const std::string forgedKey(64, 'f');
        // Both claim the contact's address; only the second holds its key.
        const std::string forged =
            chat::composeChatHeader(kContact, "cid-forged", "Memo", std::string(48, 'c'), forgedKey, now - 20);
        const std::string real =
            chat::composeChatHeader(kContact, "cid-real", "Memo", std::string(48, 'c'), keyHex, now - 10);
        WalletState& w = app.walletState;
        w.transactions = {
            makeTransaction("ee05", "receive", 0.0, now - 20, 2, kOwnShielded, forged),
            makeTransaction("ff06", "receive", 0.0, now - 10, 2, kOwnShielded, real),
        };
        w.lastTransactionUpdate = now;
        // The chat store receives both messages with their keys. The rows' txids tie each message
        // to its transaction entry.
        app.chat.context.messages.add(incoming("ee05", "cid-forged", forgedKey, now - 20));
        app.chat.context.messages.add(incoming("ff06", "cid-real", keyHex, now - 10));
        // Pinning the contact's address to keyHex proves only the message that carries that key.
        app.chat.context.pins.pin(kContact, keyHex, true);
    }

    // Builds an incoming memo from the contact with the given txid, cid, key and time. The body
    // and peer address are the same for every message.
    static chat::ChatMessage incoming(const std::string& txid, const std::string& cid, const std::string& key,
                                      std::int64_t at) {
        chat::ChatMessage m;
        m.direction = chat::ChatDirection::Incoming;
        m.kind = chat::ChatMemoKind::Memo;
        m.txid = txid;
        m.cid = cid;
        m.peerAddress = kContact;
        m.peerKey = key;
        m.body = "hello";
        m.timestamp = at;
        return m;
    }
    // How often the frame drew the chat page's mark.
    std::size_t marksDrawn() const {
        // Searches the frame's drawn text for the mark's words with no space between them, as they
        // appear in that text. The search restarts one past each hit, so every occurrence is
        // counted.
        const std::string drawn = test::drawnText(imgui.drawData());
        std::size_t n = 0;
        for (std::size_t at = drawn.find("unverifiedsender"); at != std::string::npos;
             at = drawn.find("unverifiedsender", at + 1))
            ++n;
        return n;
    }

    static constexpr const char* kContact = "zs1contactaddress0000000000000000000000000000000000000000000000000";
};

TEST_F(ChatClaimRows, TheRowKeepsTheNodesAddressAndMarksAnUnprovenSender) {
    imgui.runFrames(3, ui);
    // ff06 is ten seconds newer, so it sorts first.
    ASSERT_EQ(shownTxids(), (std::vector<std::string>{"ff06", "ee05"}));
    for (const TransactionRow& row : transactionModelCache().cachedRows()) {
        // Each row's address stays the node's own shielded address. The contact is kept apart as
        // chatPeer.
        EXPECT_EQ(row.address, kOwnShielded) << row.txid << ": the node's address";
        EXPECT_EQ(row.chatPeer, kContact) << row.txid;
    }
    EXPECT_EQ(marksDrawn(), 1u) << "only the forged one is marked";
    const std::string drawn = test::drawnText(imgui.drawData());
    // Not even the first 16 characters of the claimed address are drawn anywhere in the list.
    EXPECT_EQ(drawn.find(std::string(kContact).substr(0, 16)), std::string::npos)
        << "a claimed address never stands as a row's address";

    // Copy Full Address on the forged row copies the node's address.
    const ImVec2 at = rowCentre(1);
    imgui.moveMouse(at, ui);
    imgui.click(at, ui, 1);
    imgui.runFrame(ui);
    ImGuiWindow* menu = test::drawnWindow("##Popup_");
    ASSERT_NE(menu, nullptr);
    // The first menu item, at the top line, is Copy Full Address.
    imgui.click(ImVec2(menu->DC.CursorStartPos.x + 20.0f, menu->DC.CursorStartPos.y + ImGui::GetFontSize() * 0.5f), ui);
    EXPECT_STREQ(ImGui::GetClipboardText(), kOwnShielded);

    // Expanded: the claim, as the message's, with the chat's warning.
    imgui.click(rowCentre(1), ui);
    imgui.runFrames(2, ui);
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), "SENDER CLAIMED BY THE MESSAGE"));
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), kContact));
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), "Unverified sender: anyone can write any address into a message."));

    // Without the key pinned nothing is proven: both rows carry the mark.
    app.chat.context.pins.forget(kContact);
    transactionsPageState().expandedRow.clear();
    imgui.runFrames(2, ui);
    EXPECT_EQ(marksDrawn(), 2u);
}

TEST_F(TransactionsPage, DisconnectedShowsCloudOffWhileTheCardsStay) {
    app.walletState.connected = false;
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().listState, TxListState::NotConnected);
    EXPECT_TRUE(layout().visibleRows.empty());
    // Each of the three summary cards keeps a width over 100 even with no rows shown.
    for (int k = 0; k < 3; ++k) EXPECT_GT(layout().cardMax[k].x - layout().cardMin[k].x, 100.0f) << k;
    // A click on the MINED card still sets the filter while disconnected.
    imgui.click(test::centreOf(layout().cardMin[2], layout().cardMax[2]), ui);
    EXPECT_EQ(transactionsPageState().typeFilter, TransactionFilterMined) << "the cards still filter";
}

TEST_F(TransactionsPage, AnEmptyWalletShowsTheLoadingLineOrNoTransactions) {
    app.walletState.transactions.clear();
    app.walletState.lastTransactionUpdate += 1;
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().listState, TxListState::NoTransactions);
    // An empty wallet with no refresh pending shows no loading text.
    EXPECT_TRUE(layout().loadingText.empty());

    // A requested full refresh alone switches the empty list to the Loading state.
    app.fullTransactionRefreshRequested = true;  // queued, not yet running
    imgui.runFrames(2, ui);
    EXPECT_EQ(layout().listState, TxListState::Loading);
    // rfind at position 0 returns 0 only when the text starts with the given words, so this checks
    // a prefix.
    EXPECT_EQ(layout().loadingText.rfind("Queued transaction refresh", 0), 0u) << layout().loadingText;
    EXPECT_EQ(layout().footer, "Showing 0\xE2\x80\x93" "0 of 0 transactions");
}

TEST_F(TransactionsPage, RefreshAsksForEverythingAndExportOpensTheDialog) {
    imgui.runFrames(2, ui);
    // Both flags are cleared after the first frames, so only the click can set them again.
    app.fullTransactionRefreshRequested = false;
    app.addressRefreshRequested = false;
    imgui.click(test::centreOf(layout().refreshMin, layout().refreshMax), ui);
    EXPECT_TRUE(app.fullTransactionRefreshRequested);
    EXPECT_TRUE(app.addressRefreshRequested);
    // The refresh also resets the last transaction count to -1.
    EXPECT_EQ(app.lastTransactionCount, -1);

    imgui.click(test::centreOf(layout().exportMin, layout().exportMax), ui);
    EXPECT_TRUE(ExportTransactionsDialog::isOpen());
}

// ---- The details dialog ------------------------------------------------------

class TransactionDetails : public TransactionsPage {
protected:
    void SetUp() override {
        // Builds on the page fixture: the same wallet, settings and frame.
        TransactionsPage::SetUp();
        // A folder of its own: tests running side by side may share a pid.
        std::string tmpl = (fs::temp_directory_path() / "tx-details-XXXXXX").string();
        // mkdtemp replaces the Xs in place to create a unique folder, so the template string then
        // holds the folder's path.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        record = dir / "record";
        const fs::path script = dir / "opener";
        const std::string partial = (dir / "record.partial").string();
        // The script writes its first argument to a partial file, then renames it to the record.
        // Because the rename completes the file in one step, waitForRecord never reads a
        // half-written URL.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << partial << "\" && mv \"" << partial
                              << "\" \"" << record.string() << "\"\n";
        // The owner gets execute permission, so the platform layer can run the script as its
        // opener.
        fs::permissions(script, fs::perms::owner_all);
        util::Platform::setOpenerForTesting(script.string());
    }
    void TearDown() override {
        // Restores the default opener before the folder holding the script is removed.
        util::Platform::setOpenerForTesting("xdg-open");
        std::error_code ec;
        fs::remove_all(dir, ec);
        TransactionsPage::TearDown();
    }
    std::string waitForRecord() const {
        // Polls every 10 ms, up to 300 times (about 3 seconds). If the record never appears, it
        // returns an empty string.
        for (int i = 0; i < 300 && !fs::exists(record); ++i) usleep(10000);
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The layout the details dialog recorded on its last rendered frame.
    const TransactionDetailsLayout& shown() const { return TransactionDetailsDialog::lastLayout(); }

    fs::path dir;
    fs::path record;
};

TEST_F(TransactionDetails, ABlankExplorerSettingDisablesTheButton) {
    // Whitespace alone counts as blank, so the explorer button is drawn disabled.
    app.settings->tx_explorer_url = " \t\r\n";
    // Entry 4 is dd04, the receive with a memo.
    TransactionDetailsDialog::show(app.walletState.transactions[4]);
    imgui.runFrames(6, ui);
    EXPECT_FALSE(shown().explorerEnabled);
    imgui.click(test::centreOf(shown().explorerMin, shown().explorerMax), ui);
    // Waits 200 ms so an opener, had one started, would have time to write its record.
    usleep(200000);
    EXPECT_FALSE(fs::exists(record)) << "nothing was opened";
    EXPECT_TRUE(TransactionDetailsDialog::isOpen());

    // Close still works while the explorer button is disabled.
    imgui.click(test::centreOf(shown().closeMin, shown().closeMax), ui);
    EXPECT_FALSE(TransactionDetailsDialog::isOpen()) << "Close stays enabled";
}

TEST_F(TransactionDetails, ASetExplorerSendsPrefixAndTxidToTheOpener) {
    app.settings->tx_explorer_url = "https://explorer.quorvex.example/tx/";
    TransactionDetailsDialog::show(app.walletState.transactions[4]);
    imgui.runFrames(6, ui);
    ASSERT_TRUE(shown().explorerEnabled);
    imgui.click(test::centreOf(shown().explorerMin, shown().explorerMax), ui);
    // The opener receives the prefix with the txid appended as it stands.
    EXPECT_EQ(waitForRecord(), "https://explorer.quorvex.example/tx/dd04");
    EXPECT_TRUE(TransactionDetailsDialog::isOpen()) << "the dialog stays";
}

TEST_F(TransactionDetails, EveryAddressIsLabelledToWithTheLongOnesInABox) {
    struct Case {
        std::size_t entry;
        bool multiline;
    };
    // A receive names the wallet's own address: "To", never "From".
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{4, false}}) {
        TransactionDetailsDialog::show(app.walletState.transactions[c.entry]);
        imgui.runFrames(4, ui);
        EXPECT_EQ(shown().addressLabel, "To Address:") << c.entry;
        EXPECT_EQ(shown().addressMultiline, c.multiline) << c.entry;
    }
    // Entry 4 has a real timestamp, so its date text is not empty.
    EXPECT_EQ(shown().dateText.empty(), false);
    TransactionDetailsDialog::show(app.walletState.transactions[2]);
    imgui.runFrames(2, ui);
    // Entry 2, the pending send, has timestamp 0, which the dialog shows as Unknown.
    EXPECT_EQ(shown().dateText, "Unknown") << "time 0";
}

}  // namespace
}  // namespace quorvex::ui
