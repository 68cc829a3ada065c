// The send page: its rules by tables (amounts, paste, source choice, combo,
// suggestions, amount bar, empty wallet, balance text), then the page in the
// headless harness with a hand-filled wallet picture and a fake clipboard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "../../util/text_rules_support.h"
#include "address_book_gate.h"
#include "app/app.h"
#include "harness/imgui_harness.h"
#include "i18n/i18n.h"
#include "ui/pages/send/send_page.h"
#include "ui/pages/send/send_rules.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "util/address_book.h"
#include "util/payment_uri.h"
#include "test_support.h"

namespace quorvex::ui {
namespace {

namespace sr = send_rules;

// The harness tests rely on these three being distinct: two shielded-looking addresses from the
// shared helper with different arguments and one transparent-looking one.
const std::string kShielded = test::saplingLike("zs", 7);
const std::string kShieldedOther = test::saplingLike("zs", 11);
const std::string kTransparent = test::transparentLike();

// Loads the built-in schema text into the UISchema singleton under the name "send-test". A fatal
// ASSERT inside a void helper returns only from the helper, so a failed load marks the test failed
// but lets the caller keep running.
void loadBuiltinSchema() {
    ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "send-test"));
}

// Builds one address row. balance is the total and confirmedBalance is the part the rules treat as
// spendable now. spendable defaults to true, so only the view-only cases pass false.
AddressInfo address(const std::string& addr, const char* type, double balance, double confirmed,
                    bool spendable = true) {
    AddressInfo a(addr);
    a.type = type;
    a.balance = balance;
    a.confirmedBalance = confirmed;
    a.spendable = spendable;
    return a;
}

// A transaction with only its type and address set. The type defaults to "send", so the suggestion
// table can mix in a "receive" row that must be skipped.
TransactionInfo sent(const std::string& to, const char* type = "send") {
    TransactionInfo tx;
    tx.type = type;
    tx.address = to;
    return tx;
}

// ---- Rules ----------------------------------------------------------------

TEST(Amounts, CoinEditsRoundAndDollarEditsConvert) {
    // Each row computes its value while the vector is built. The loop below only compares,
    // labelling any failure with the row's text.
    struct Case {
        const char* what;
        double got;
        double want;
    };
    // Used for the row where roundCoinAmount must turn a non-number into 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Worked numbers: 1.123456789 rounds at eight decimals to 1.12345679, and 0.000000004 is under
    // half of 1e-8, so it becomes 0. coinsFromUsd divides dollars by the price: 1.0 / 0.5 = 2, and
    // 0.333333333 / 0.5 = 0.666666666, rounded to 0.66666667. Negatives keep their sign and round
    // away from zero, and a zero price yields 0 instead of a division.
    const std::vector<Case> cases = {
        {"nine decimals round up", sr::roundCoinAmount(1.123456789), 1.12345679},
        {"nine decimals round down", sr::roundCoinAmount(1.123456781), 1.12345678},
        {"eight decimals stay", sr::roundCoinAmount(0.00000001), 0.00000001},
        {"below half a unit is 0", sr::roundCoinAmount(0.000000004), 0.0},
        {"negative coins become 0", sr::roundCoinAmount(-3.0), 0.0},
        {"not a number becomes 0", sr::roundCoinAmount(nan), 0.0},
        {"a dollar at 0.5 is two coins", sr::coinsFromUsd(1.0, 0.5), 2.0},
        {"negative dollars are not clamped", sr::coinsFromUsd(-1.0, 0.5), -2.0},
        {"converted coins keep eight decimals", sr::coinsFromUsd(0.333333333, 0.5), 0.66666667},
        {"negative conversions round away from zero", sr::coinsFromUsd(-0.333333333, 0.5), -0.66666667},
        {"no price gives 0", sr::coinsFromUsd(5.0, 0.0), 0.0},
    };
    // EXPECT_DOUBLE_EQ allows only a few ULPs, so each rounded result must land on the double
    // nearest the decimal literal.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;

    // coinOverlayText multiplies coins by the price. 2.0 × 0.5 = 1.00 prints with two places,
    // while 0.01 × 0.5 = 0.005 is under a cent and prints with six. Both start with the same
    // three-byte prefix.
    EXPECT_EQ(sr::coinOverlayText(2.0, 0.5), "\xE2\x89\x88 $1.00");
    EXPECT_EQ(sr::coinOverlayText(0.01, 0.5), "\xE2\x89\x88 $0.005000") << "below a cent: six places";
    // A zero price or a zero amount gives an empty string, so no overlay is drawn.
    EXPECT_EQ(sr::coinOverlayText(2.0, 0.0), "") << "no price, no overlay";
    EXPECT_EQ(sr::coinOverlayText(0.0, 0.5), "");
    // usdOverlayText takes the coin value and prints it with eight decimals and the ticker,
    // keeping a negative sign.
    EXPECT_EQ(sr::usdOverlayText(-2.0), "\xE2\x89\x88 -2.00000000 QRVX");
    // The amount plus the fee is compared with the balance: 1.0 + 0.0001 goes over 1.0, while
    // 0.9999 + 0.0001 equals it and fits. An available value of 0 means unknown and never flags. A
    // zero amount never flags either, even when the fee alone exceeds the balance.
    EXPECT_TRUE(sr::exceedsAvailable(1.0, 0.0001, 1.0));
    EXPECT_FALSE(sr::exceedsAvailable(0.9999, 0.0001, 1.0)) << "exactly the balance fits";
    EXPECT_FALSE(sr::exceedsAvailable(5.0, 0.0001, 0.0)) << "no balance known: no line";
    EXPECT_FALSE(sr::exceedsAvailable(0.0, 0.0001, 0.00001));
}

TEST(Recipient, TrimPreviewAndNote) {
    // Leading and trailing spaces, tabs, CR and LF are stripped. All-whitespace text becomes
    // empty, and inner spaces are kept.
    EXPECT_EQ(sr::trimClipboardText(" \t" + kShielded + "\r\n"), kShielded);
    EXPECT_EQ(sr::trimClipboardText(" \t\r\n"), "");
    EXPECT_EQ(sr::trimClipboardText("a b"), "a b") << "inner spaces stay";

    // empty says whether the recipient field is empty; preview is the expected offer.
    struct Case {
        const char* what;
        std::string text;
        bool empty;
        bool preview;
    };
    // A preview is offered only for a recognised shielded or transparent address going into an
    // empty field.
    const std::vector<Case> cases = {
        {"shielded into an empty field", kShielded, true, true},
        {"transparent into an empty field", kTransparent, true, true},
        {"a field with text gets no preview", kShielded, false, false},
        {"no address, no preview", "hello", true, false},
        {"empty clipboard", "", true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(sr::offersPastePreview(c.text, c.empty), c.preview) << c.what;

    using N = sr::RecipientNote;
    // The second argument marks the text as a preview. A valid preview is still named by kind, but
    // invalid preview text yields None, so hovering Paste never shows a complaint.
    EXPECT_EQ(sr::recipientNote("", false), N::None);
    EXPECT_EQ(sr::recipientNote(kShielded, false), N::ValidShielded);
    EXPECT_EQ(sr::recipientNote(kTransparent, true), N::ValidTransparent);
    EXPECT_EQ(sr::recipientNote("zs1nope", false), N::Invalid);
    EXPECT_EQ(sr::recipientNote("zs1nope", true), N::None) << "no complaint about a preview";

    // The memo block shows for an empty recipient and for a valid shielded one. It hides for a
    // transparent address and also for invalid text that merely begins like a shielded one.
    EXPECT_TRUE(sr::showsMemoBlock(""));
    EXPECT_TRUE(sr::showsMemoBlock(kShielded));
    EXPECT_FALSE(sr::showsMemoBlock(kTransparent));
    EXPECT_FALSE(sr::showsMemoBlock("zs1nope"));
}

// The automatic choice is the spendable row with the largest confirmedBalance. Ties go to the
// first row, and the result is -1 when no spendable row has confirmed funds. Second row traced: z1
// has 50 in total but 0 confirmed, and t1 has 2 confirmed, so index 1 wins.
TEST(Source, AutomaticChoiceWeighsConfirmedFundsOfSpendableAddresses) {
    struct Case {
        const char* what;
        std::vector<AddressInfo> list;
        int index;
    };
    const std::vector<Case> cases = {
        {"largest confirmed wins",
         {address("z1", "shielded", 3, 3), address("t1", "transparent", 9, 9)},
         1},
        {"unconfirmed-only funds are not chosen",
         {address("z1", "shielded", 50, 0), address("t1", "transparent", 2, 2)},
         1},
        {"view-only never, even with the most",
         {address("z1", "shielded", 90, 90, false), address("z2", "shielded", 1, 1)},
         1},
        {"the first of equals", {address("z1", "shielded", 4, 4), address("z2", "shielded", 4, 4)}, 0},
        {"nothing confirmed: none", {address("z1", "shielded", 5, 0)}, -1},
        {"empty list", {}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(sr::autoSourceIndex(c.list), c.index) << c.what;
}

// The combo keeps spendable rows with a positive total balance, sorted by total, not confirmed,
// funds. Here that gives z-pending 7 (index 3), t-mid 3 (index 4) and z-small 1 (index 0). The
// view-only z-view and the zero-balance t-empty are dropped.
TEST(Source, ComboListsFundedSpendableEntriesLargestFirst) {
    const std::vector<AddressInfo> list = {
        address("z-small", "shielded", 1, 1),      address("z-view", "shielded", 99, 99, false),
        address("t-empty", "transparent", 0, 0),   address("z-pending", "shielded", 7, 0),
        address("t-mid", "transparent", 3, 3),
    };
    EXPECT_EQ(sr::sourceComboIndices(list), (std::vector<std::size_t>{3, 4, 0}));
    // A single zero-balance row leaves the combo empty.
    EXPECT_TRUE(sr::sourceComboIndices({address("t", "transparent", 0, 0)}).empty());

    // The balance the form may spend: by address; by index only without one.
    EXPECT_DOUBLE_EQ(sr::sourceBalance(list, "t-mid", 0), 3.0);
    // With no address the index picks the row. Index 3 is z-pending, whose 7 are unconfirmed, so
    // the result is 0.
    EXPECT_DOUBLE_EQ(sr::sourceBalance(list, "", 3), 0.0) << "confirmed funds only";
    EXPECT_DOUBLE_EQ(sr::sourceBalance(list, "", 4), 3.0);
    // A non-empty address missing from the list gives 0 whatever the index, including an index
    // past the end.
    EXPECT_DOUBLE_EQ(sr::sourceBalance(list, "unknown", 0), 0.0) << "never the balance of the row at the index";
    EXPECT_DOUBLE_EQ(sr::sourceBalance(list, "unknown", 9), 0.0);

    // Label: a kind tag, the address, a separator, the total with eight decimals, and an available
    // note when confirmed differs. "z-pending" is short enough to appear whole at limit 20.
    EXPECT_EQ(sr::sourceRowLabel(list[3], 20),
              "[Z] z-pending  \xE2\x80\x94  7.00000000 QRVX  (0.00000000 available)");
    // A long address at limit 20 keeps its first and last 8 characters around "...". Equal total
    // and confirmed balances add no note.
    EXPECT_EQ(sr::sourceRowLabel(address(kTransparent, "transparent", 2, 2), 20),
              "[T] " + kTransparent.substr(0, 8) + "..." + kTransparent.substr(kTransparent.size() - 8) +
                  "  \xE2\x80\x94  2.00000000 QRVX");
    // Width divided by the divisor, floored at the minimum: 640 / 16 = 40, and 200 / 16 = 12.5
    // gives way to 20. A negative divisor also falls back to the minimum.
    EXPECT_EQ(sr::addressTruncLength(640.0f, 16.0f, 20.0f), 40);
    EXPECT_EQ(sr::addressTruncLength(200.0f, 16.0f, 20.0f), 20);
    EXPECT_EQ(sr::addressTruncLength(200.0f, -1.0f, 20.0f), 20) << "a removed divisor leaves the minimum";

    // A contact row shows the kind tag taken from its address, the label, and the address cut to
    // 10 characters on each side when long. "t1short" stays whole and is tagged transparent.
    AddressBookEntry contact;
    contact.label = "Alice";
    contact.address = kShielded;
    EXPECT_EQ(sr::contactRowLabel(contact), "[Z] Alice  " + kShielded.substr(0, 10) + "..." +
                                                kShielded.substr(kShielded.size() - 10));
    contact.address = "t1short";
    EXPECT_EQ(sr::contactRowLabel(contact), "[T] Alice  t1short");
}

// followSource looks fromAddress up in the current list and moves sourceIndex to wherever it now
// sits. When the list is known and lacks the address, both are cleared. When the list is not known
// or is empty, the address is kept and the index becomes -1.
TEST(Source, FollowsTheAddressNotTheIndex) {
    const std::vector<AddressInfo> before = {address("z-a", "shielded", 1, 1), address("t-b", "transparent", 2, 2)};
    const std::vector<AddressInfo> after = {address("z-a", "shielded", 1, 1), address("z-new", "shielded", 0, 0),
                                            address("t-b", "transparent", 2, 2)};
    const std::vector<AddressInfo> otherWallet = {address("z-x", "shielded", 5, 5), address("z-y", "shielded", 3, 3)};
    struct Case {
        const char* what;
        const char* from;
        int index;
        const std::vector<AddressInfo>* list;
        bool listKnown;
        const char* wantFrom;
        int wantIndex;
    };
    // Stands for a wallet whose address list has not arrived yet.
    const std::vector<AddressInfo> none;
    const Case cases[] = {
        {"in place", "t-b", 1, &before, true, "t-b", 1},
        {"a new address moved it down", "t-b", 1, &after, true, "t-b", 2},
        {"another wallet's list: cleared", "t-b", 1, &otherWallet, true, "", -1},
        {"not connected yet: kept", "t-b", 1, &otherWallet, false, "t-b", -1},
        {"no list yet: kept", "t-b", 1, &none, true, "t-b", -1},
        {"no source: no index", "", 1, &before, true, "", -1},
    };
    // Each case starts from a default form, so only fromAddress and sourceIndex differ between
    // runs.
    for (const Case& c : cases) {
        SendFormState form;
        sr::copyToBuffer(form.fromAddress, c.from);
        form.sourceIndex = c.index;
        sr::followSource(form, *c.list, c.listKnown);
        EXPECT_STREQ(form.fromAddress, c.wantFrom) << c.what;
        EXPECT_EQ(form.sourceIndex, c.wantIndex) << c.what;
    }
}

// The total prints with eight decimals. An available note is added only when confirmed differs
// from the total by more than 1e-9: 2.0 against 0.5 adds one, while 1.0 + 5e-10 against 1.0 does
// not.
TEST(Source, BalanceText) {
    EXPECT_EQ(sr::formatSourceBalance(1.5, 1.5), "1.50000000 QRVX");
    EXPECT_EQ(sr::formatSourceBalance(2.0, 0.5), "2.00000000 QRVX  (0.50000000 available)");
    EXPECT_EQ(sr::formatSourceBalance(1.0 + 5e-10, 1.0), "1.00000000 QRVX") << "within 1e-9: no note";
    EXPECT_EQ(formatSourceBalance(0.0, 0.0), "0.00000000 QRVX");
}

// Suggestions need at least two characters of text that is not already a complete address.
TEST(Suggestions, PastSendsHoldingTheTextCachedByTextAndCount) {
    EXPECT_FALSE(sr::wantsSuggestions("t"));
    EXPECT_TRUE(sr::wantsSuggestions("t1"));
    EXPECT_FALSE(sr::wantsSuggestions(kTransparent)) << "a full address needs no help";

    // Only "send" rows whose address contains the text are kept, compared case-sensitively, with
    // duplicates dropped in first-seen order and the list capped at the limit. For "t1" that is
    // t1alpha (once), zs1t1delta and t1eps. t1beta is a receive, T1gamma has an upper-case T, and
    // the empty address never matches.
    std::vector<TransactionInfo> txs = {sent("t1alpha"), sent("t1beta", "receive"), sent("t1alpha"),
                                        sent("T1gamma"), sent(""),  sent("zs1t1delta"), sent("t1eps")};
    EXPECT_EQ(sr::findSuggestions(txs, "t1", 5), (std::vector<std::string>{"t1alpha", "zs1t1delta", "t1eps"}));
    EXPECT_EQ(sr::findSuggestions(txs, "t1", 2), (std::vector<std::string>{"t1alpha", "zs1t1delta"}));
    // The match may sit mid-address: "gam" finds T1gamma.
    EXPECT_EQ(sr::findSuggestions(txs, "gam", 5), (std::vector<std::string>{"T1gamma"}));
    EXPECT_TRUE(sr::findSuggestions(txs, "GAM", 5).empty()) << "case-sensitive";

    // The cache key is the text, '#', and the transaction count, here "t1#7". refreshSuggestions
    // recomputes and returns true only when that key changes, so an edit to an existing
    // transaction goes unseen.
    SendFormState form;
    sr::copyToBuffer(form.toAddress, "t1");
    EXPECT_TRUE(sr::refreshSuggestions(form, txs, 5));
    EXPECT_EQ(form.suggestionKey, "t1#7");
    // Same text, same count: the list stays even though a transaction changed.
    txs[0].address = "t1changed";
    EXPECT_FALSE(sr::refreshSuggestions(form, txs, 5));
    EXPECT_EQ(form.suggestions.front(), "t1alpha");
    // An eighth transaction makes the key "t1#8", so the list is rebuilt and now starts with the
    // edited t1changed.
    txs.push_back(sent("t1zeta"));
    EXPECT_TRUE(sr::refreshSuggestions(form, txs, 5));
    EXPECT_EQ(form.suggestions.front(), "t1changed");
    // For "t1e" only t1eps contains the text: t1changed, zs1t1delta and t1zeta do not.
    sr::copyToBuffer(form.toAddress, "t1e");
    EXPECT_TRUE(sr::refreshSuggestions(form, txs, 5));
    EXPECT_EQ(form.suggestions, (std::vector<std::string>{"t1eps"}));
}

// The bar fraction is (amount + fee) / available, clamped to [0, 1], and 0 when no balance is
// known. (4.9999 + 0.0001) / 10 = 0.5, and the fee alone gives 0.0001 / 0.001 = 0.1.
TEST(AmountBar, FractionDragAndMax) {
    struct Frac {
        const char* what;
        double amount, fee, available, f;
    };
    for (const Frac& c : std::vector<Frac>{{"half", 4.9999, 0.0001, 10.0, 0.5},
                                           {"above the balance: full", 20.0, 0.0001, 10.0, 1.0},
                                           {"no balance: empty", 5.0, 0.0001, 0.0, 0.0},
                                           {"the fee alone shows", 0.0, 0.0001, 0.001, 0.1}}) {
        EXPECT_NEAR(sr::amountBarFraction(c.amount, c.fee, c.available), c.f, 1e-12) << c.what;
    }

    // amountFromBar clamps t to [0, 1] and scales the result of maxSendable (available - fee). A
    // quarter gives 0.25 × 9.5 = 2.375. Any t at or past the right end sets isMax, even when the
    // balance is below the fee and the amount is 0.
    struct Drag {
        const char* what;
        double t, available, fee, amount;
        bool isMax;
    };
    for (const Drag& c : std::vector<Drag>{{"left of the bar", -0.2, 10.0, 0.5, 0.0, false},
                                           {"right of the bar", 1.3, 10.0, 0.5, 9.5, true},
                                           {"the right end", 1.0, 10.0, 0.5, 9.5, true},
                                           {"a quarter", 0.25, 10.0, 0.5, 2.375, false},
                                           {"available below the fee", 1.5, 0.0001, 0.001, 0.0, true},
                                           {"available below the fee, midway", 0.5, 0.0001, 0.001, 0.0, false}}) {
        const sr::BarPick p = sr::amountFromBar(c.t, c.available, c.fee);
        EXPECT_DOUBLE_EQ(p.amount, c.amount) << c.what;
        EXPECT_EQ(p.isMax, c.isMax) << c.what;
    }
    // The balance minus the fee, floored at 0: 0.00005 - 0.0001 becomes 0.
    EXPECT_DOUBLE_EQ(sr::maxSendable(10.0, 0.0001), 9.9999);
    EXPECT_EQ(sr::maxSendable(0.00005, 0.0001), 0.0);

    // Below the first threshold is Ok. From the first threshold on, inclusive, it is Warn, and
    // from the second on it is Over.
    EXPECT_EQ(sr::barTone(0.59, 0.6, 0.9), sr::BarTone::Ok);
    EXPECT_EQ(sr::barTone(0.6, 0.6, 0.9), sr::BarTone::Warn);
    EXPECT_EQ(sr::barTone(0.9, 0.6, 0.9), sr::BarTone::Over);
}

// The wallet is empty only when connected, with a non-empty list whose every total balance is
// zero. Unconfirmed funds therefore keep the form.
TEST(Page, EmptyWalletSyncPercentCounterAndCardHeight) {
    struct Case {
        const char* what;
        bool connected;
        std::vector<AddressInfo> list;
        bool empty;
    };
    const std::vector<Case> cases = {
        {"connected, all zero", true, {address("z", "shielded", 0, 0), address("t", "transparent", 0, 0)}, true},
        {"connected, some funds", true, {address("z", "shielded", 0, 0), address("t", "transparent", 1, 0)}, false},
        {"unconfirmed funds count", true, {address("z", "shielded", 0.5, 0)}, false},
        {"not connected", false, {address("z", "shielded", 0, 0)}, false},
        {"addresses not known yet", true, {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(sr::walletIsEmpty(c.connected, c.list), c.empty) << c.what;

    // Progress is clamped to [0, 1] and scaled to a percent, and NaN counts as 0.
    EXPECT_EQ(sr::syncPercent(-0.1), 0.0);
    EXPECT_EQ(sr::syncPercent(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(sr::syncPercent(1.7), 100.0);
    EXPECT_DOUBLE_EQ(sr::syncPercent(0.425), 42.5);

    // With a limit of 512 the warning starts at 511 bytes.
    EXPECT_FALSE(sr::memoCounterWarns(510, 512));
    EXPECT_TRUE(sr::memoCounterWarns(511, 512)) << "warning from limit - 1 bytes on";
    // A negative schema size falls back to the given default; a set size is used as the count.
    EXPECT_EQ(sr::schemaCount(-1.0f, 5), 5u);
    EXPECT_EQ(sr::schemaCount(3.0f, 5), 3u);

    // W 1000 at scale 1: R = 0.35 x 976 - 16 = 325.6, capped at 280.
    EXPECT_FLOAT_EQ(sr::minCardHeight(1000, 12, 8, 1, 1, 1), 280 + 16 + 36 + 30);
    // A narrow card is raised to 100 s.
    EXPECT_FLOAT_EQ(sr::minCardHeight(200, 12, 8, 1, 1, 1), 100 + 16 + 36 + 30);
}

TEST(Form, BuffersResetsRequestsAndDemo) {
    char buf[kSendBufferSize];
    // copyToBuffer truncates and terminates the copy. From 600 bytes it keeps 511.
    sr::copyToBuffer(buf, std::string(600, 'a'));
    EXPECT_EQ(std::strlen(buf), 511u);
    // 510 ASCII bytes and a two-byte character: the character does not fit.
    sr::copyToBuffer(buf, std::string(510, 'a') + "\xC3\xA9");
    // The cut falls before a multi-byte UTF-8 sequence rather than inside it, so only 510 bytes
    // remain.
    EXPECT_EQ(std::strlen(buf), 510u);

    // Every field is set first, to show which fields clearForm saves into the undo copy, which it
    // resets and which it leaves alone.
    SendFormState form;
    sr::copyToBuffer(form.fromAddress, "from");
    sr::copyToBuffer(form.toAddress, "to");
    sr::copyToBuffer(form.memo, "memo");
    form.amount = 2.0;
    form.amountIsMax = true;
    form.fee = 0.001;
    form.feeTier = 2;
    form.sourceIndex = 3;
    form.sourceAutoSelected = true;
    form.statusText = "failed";
    form.usdInputMode = true;
    form.lastTxid = "abc";
    // The second argument becomes undoTime, the moment the Undo Clear offer starts.
    sr::clearForm(form, 12.0);
    EXPECT_STREQ(form.undoFrom, "from");
    EXPECT_STREQ(form.undoTo, "to");
    EXPECT_STREQ(form.undoMemo, "memo");
    EXPECT_EQ(form.undoAmount, 2.0);
    EXPECT_TRUE(form.undoAmountIsMax);
    EXPECT_EQ(form.undoFee, 0.001);
    EXPECT_EQ(form.undoSourceIndex, 3);
    EXPECT_EQ(form.undoTime, 12.0);
    EXPECT_STREQ(form.fromAddress, "");
    EXPECT_STREQ(form.toAddress, "");
    EXPECT_STREQ(form.memo, "");
    EXPECT_EQ(form.amount, 0.0);
    EXPECT_FALSE(form.amountIsMax);
    // The fee returns to its default and the tier to 1, not to 0.
    EXPECT_EQ(form.fee, kDefaultSendFee);
    EXPECT_EQ(form.feeTier, 1);
    EXPECT_EQ(form.sourceIndex, -1);
    EXPECT_FALSE(form.sourceAutoSelected) << "the automatic choice is re-armed";
    EXPECT_TRUE(form.statusText.empty());
    // The currency mode and the last transaction id survive a clear.
    EXPECT_TRUE(form.usdInputMode) << "the currency mode stays";
    EXPECT_EQ(form.lastTxid, "abc");

    // A request into an empty form takes no snapshot.
    SendFormState fresh;
    // On an empty form undoTime stays 0, so no undo is offered. Recipient, amount and memo are
    // still filled.
    sr::takePaymentRequest(fresh, kShielded, 1.5, "rent", 30.0);
    EXPECT_EQ(fresh.undoTime, 0.0);
    EXPECT_EQ(std::string(fresh.toAddress), kShielded);
    EXPECT_EQ(fresh.amount, 1.5);
    EXPECT_STREQ(fresh.memo, "rent");

    // Setting the source by address drops the index to -1.
    sr::setFromAddress(fresh, "zs1picked");
    EXPECT_STREQ(fresh.fromAddress, "zs1picked");
    EXPECT_EQ(fresh.sourceIndex, -1);

    // sendForm() is one shared state for the whole test binary. It is reset before and after use
    // here so other tests start clean.
    SendFormState& shared = sendForm();
    shared = SendFormState{};
    shared.feeTier = 2;
    shared.sourceIndex = 1;
    // The demo fills both addresses, the amount 2.5 and a memo, and opens the confirm step.
    // fillSendFormDemo(false) clears those again but leaves feeTier and sourceIndex as they were.
    fillSendFormDemo(true);
    EXPECT_TRUE(shared.showConfirm);
    EXPECT_EQ(shared.amount, 2.5);
    EXPECT_STREQ(shared.memo, "thanks!");
    EXPECT_EQ(std::strncmp(shared.fromAddress, "zs", 2), 0);
    EXPECT_EQ(std::strncmp(shared.toAddress, "zs", 2), 0);
    fillSendFormDemo(false);
    EXPECT_FALSE(shared.showConfirm);
    EXPECT_STREQ(shared.toAddress, "");
    EXPECT_STREQ(shared.fromAddress, "");
    EXPECT_STREQ(shared.memo, "");
    EXPECT_EQ(shared.amount, 0.0);
    EXPECT_EQ(shared.feeTier, 2);
    EXPECT_EQ(shared.sourceIndex, 1);
    shared = SendFormState{};
}

// Each size key the page reads must come back non-negative, the range schemaCount above treats as
// set rather than falling back. Each color key must be non-empty.
TEST(Schema, EveryKeyThePageReadsIsBuiltIn) {
    loadBuiltinSchema();
    UISchema& schema = UISchema::instance();
    const char* sizes[] = {
        "sync-banner-height",      "sync-banner-min-height",   "divider-thickness",        "paste-btn-width-ratio",
        "paste-btn-min-width",     "paste-preview-alpha",      "paste-preview-max-chars",  "toggle-currency-width",
        "amount-input-min-width",  "input-overlay-text-alpha", "swap-icon-width",          "swap-icon-gap",
        "memo-label-gap",          "memo-base-height",         "memo-min-height",          "action-btn-height",
        "action-btn-min-height",   "addr-preview-trunc-divisor", "addr-preview-trunc-min", "addr-dropdown-trunc-divisor",
        "addr-dropdown-trunc-min", "max-suggestions",          "suggestion-max-height",    "suggestion-row-height",
        "suggestion-list-padding", "suggestion-trunc-len",     "amount-bar-max-btn-width", "progress-bar-min-width",
        "amount-bar-height",       "amount-bar-track-alpha",   "progress-fill-alpha",      "progress-threshold-ok",
        "progress-threshold-warn", "progress-pct-text-alpha",  "thumb-fill-alpha",         "thumb-border-alpha",
        "thumb-border-thickness",  "cta-height",               "cta-button-width",         "cta-button-height",
    };
    for (const char* key : sizes) EXPECT_GE(schema.get("tabs.send", key).size, 0.0f) << key;
    for (const char* key : {"sync-banner-bg-color", "suggestion-bg-color"})
        EXPECT_FALSE(schema.get("tabs.send", key).color.empty()) << key;
    EXPECT_EQ(schema.button("tabs.send", "paste-button").font, "button-sm");
    // 512 matches the limit used in the memo counter check above.
    EXPECT_EQ(schema.get("business", "memo-max-length").size, 512.0f);
}

// ---- The page in the harness ----------------------------------------------

std::string gClipboard;

// Returns gClipboard's buffer, which stays valid until gClipboard next changes. The setter stores
// a null text as an empty string.
const char* fakeClipboard(ImGuiContext*) { return gClipboard.c_str(); }
void setFakeClipboard(ImGuiContext*, const char* text) { gClipboard = text ? text : ""; }

// Each test gets a freshly loaded schema, layout tokens at scale 1, a cleared shared form and the
// fake clipboard in ImGui's platform IO. It also gets a connected wallet priced at 0.5 with three
// rows: 4/4, 10/10, and 30 total but 0 confirmed.
class SendPage : public ::testing::Test {
protected:
    void SetUp() override {
        loadBuiltinSchema();
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        sendForm() = SendFormState{};
        gClipboard.clear();
        ImGuiPlatformIO& pio = ImGui::GetPlatformIO();
        pio.Platform_GetClipboardTextFn = fakeClipboard;
        pio.Platform_SetClipboardTextFn = setFakeClipboard;
        WalletState& w = app.walletState;
        w.connected = true;
        w.market.usd = 0.5;
        w.addresses = {address(kShieldedOther, "shielded", 4.0, 4.0), address(kShielded, "shielded", 10.0, 10.0),
                       address(kTransparent, "transparent", 30.0, 0.0)};
        imgui.runFrames(2);  // the UI clock starts
    }
    // Resetting the shared form here keeps one test's form out of the next.
    void TearDown() override { sendForm() = SendFormState{}; }

    // A fixed 1000×700 window at the origin, without decoration or moving, keeps the rectangles
    // recorded in lastSendPage() at stable screen positions for clicks.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        RenderSendTab(&app);
        ImGui::End();
    }


    // Members are built in declaration order and destroyed in reverse, so the harness and its
    // ImGui context outlive App.
    test::ImGuiHarness imgui;
    App app;
    // The per-frame callback passed to every harness call; it draws the page.
    std::function<void()> ui = [this] { frame(); };
};

// Confirmed balances are 4, 10 and 0, so the automatic choice is index 1, kShielded, with a
// preview tagged shielded that shows 10.00000000.
TEST_F(SendPage, PreselectsTheLargestConfirmedSourceOnce) {
    imgui.runFrames(2, ui);
    const SendFormState& form = sendForm();
    EXPECT_EQ(form.sourceIndex, 1) << "the transparent entry's funds are unconfirmed";
    EXPECT_EQ(std::string(form.fromAddress), kShielded);
    EXPECT_EQ(form.sourcePreview.rfind("[Z] ", 0), 0u) << form.sourcePreview;
    EXPECT_NE(form.sourcePreview.find("10.00000000 QRVX"), std::string::npos);
    EXPECT_TRUE(lastSendPage().formCard);
    EXPECT_FALSE(lastSendPage().walletEmptyCard);

    // The user's choice (index and address, as the combo sets them) stands
    // until the form is cleared.
    sendForm().sourceIndex = 0;
    sr::copyToBuffer(sendForm().fromAddress, kShieldedOther);
    imgui.runFrames(2, ui);
    EXPECT_EQ(sendForm().sourceIndex, 0);
    // The clear runs inside a frame. It re-arms the automatic choice, so the next page frame picks
    // index 1 again.
    imgui.runFrame([] { clearSendForm(); });
    imgui.runFrames(1, ui);
    EXPECT_EQ(sendForm().sourceIndex, 1);
}

// At 0.5 progress the banner is drawn as its own window named "SyncBanner". A click and typing
// into the recipient then change nothing.
TEST_F(SendPage, SyncingShowsTheBannerAndDisablesInputs) {
    app.walletState.syncing = true;
    app.walletState.verificationProgress = 0.5;
    imgui.runFrames(2, ui);
    EXPECT_TRUE(lastSendPage().syncBanner);
    EXPECT_NE(test::drawnWindow("SyncBanner"), nullptr);
    imgui.click(test::centreOf(lastSendPage().recipientMin, lastSendPage().recipientMax), ui);
    imgui.typeText("abc", ui);
    EXPECT_STREQ(sendForm().toAddress, "") << "disabled while syncing";

    // Once syncing stops, the banner window is gone, the same typing arrives, and "abc" is noted
    // invalid.
    app.walletState.syncing = false;
    imgui.runFrames(2, ui);
    EXPECT_FALSE(lastSendPage().syncBanner);
    EXPECT_EQ(test::drawnWindow("SyncBanner"), nullptr);
    imgui.click(test::centreOf(lastSendPage().recipientMin, lastSendPage().recipientMax), ui);
    imgui.typeText("abc", ui);
    EXPECT_STREQ(sendForm().toAddress, "abc");
    EXPECT_EQ(lastSendPage().recipientNote, sr::RecipientNote::Invalid);
}

// Hiding the memo block for a transparent recipient leaves the memo text in the form, so it
// reappears for a shielded one.
TEST_F(SendPage, ATransparentRecipientHidesTheMemoButKeepsItsText) {
    sr::copyToBuffer(sendForm().memo, "hello");
    imgui.runFrames(2, ui);
    EXPECT_TRUE(lastSendPage().memoBlock) << "empty recipient";

    sr::copyToBuffer(sendForm().toAddress, kTransparent);
    imgui.runFrames(2, ui);
    EXPECT_FALSE(lastSendPage().memoBlock);
    EXPECT_EQ(lastSendPage().recipientNote, sr::RecipientNote::ValidTransparent);
    EXPECT_STREQ(sendForm().memo, "hello");

    sr::copyToBuffer(sendForm().toAddress, kShielded);
    imgui.runFrames(2, ui);
    EXPECT_TRUE(lastSendPage().memoBlock);
    EXPECT_EQ(lastSendPage().recipientNote, sr::RecipientNote::ValidShielded);
}

// The form already holds a recipient and an amount, so taking the request saves them into the undo
// fields.
TEST_F(SendPage, APendingPaymentFillsTheFormAndTakesTheUndoSnapshot) {
    sr::copyToBuffer(sendForm().toAddress, "old recipient");
    sendForm().amount = 1.0;
    imgui.runFrames(2, ui);
    const int source = sendForm().sourceIndex;
    // The values are present, address, amount, memo and a fifth value this test does not check.
    // present is cleared after one frame.
    app.pendingPaymentRequest = {true, kShieldedOther, 3.5, "rent", "Landlord"};
    imgui.runFrame(ui);
    const SendFormState& form = sendForm();
    EXPECT_FALSE(app.pendingPaymentRequest.present) << "taken over once";
    EXPECT_EQ(std::string(form.toAddress), kShieldedOther);
    EXPECT_EQ(form.amount, 3.5);
    EXPECT_STREQ(form.memo, "rent");
    EXPECT_STREQ(form.undoTo, "old recipient");
    EXPECT_EQ(form.undoAmount, 1.0);
    EXPECT_GT(form.undoTime, 0.0) << "Undo Clear is offered";
    EXPECT_EQ(form.sourceIndex, source) << "the source stays";
}

// handlePaymentUri switches to the Send page at once; the form is filled during the next frames.
// An empty form gets no undo offer.
TEST_F(SendPage, APaymentUriOpensThePageFilled) {
    app.handlePaymentUri(util::buildPaymentUri(kTransparent, 12.25, "", ""));
    EXPECT_EQ(app.currentPage, NavPage::Send);
    imgui.runFrames(2, ui);
    EXPECT_EQ(std::string(sendForm().toAddress), kTransparent);
    EXPECT_EQ(sendForm().amount, 12.25);
    EXPECT_EQ(sendForm().undoTime, 0.0) << "an empty form needs no undo";
    EXPECT_EQ(lastSendPage().recipientNote, sr::RecipientNote::ValidTransparent);
    EXPECT_FALSE(lastSendPage().memoBlock);
}

TEST_F(SendPage, HoveringPasteWithAnAddressShowsThePreview) {
    // The surrounding whitespace checks that the preview holds the trimmed address.
    gClipboard = "  " + kShielded + "\n";
    imgui.runFrames(2, ui);
    const ImVec2 paste = test::centreOf(lastSendPage().pasteMin, lastSendPage().pasteMax);
    // Hovering Paste shows the clipboard address as a preview and notes its kind, while toAddress
    // stays empty.
    imgui.moveMouse(paste, ui);
    imgui.runFrames(2, ui);
    EXPECT_TRUE(sendForm().pastePreviewActive);
    EXPECT_EQ(sendForm().pastePreview, kShielded);
    EXPECT_STREQ(sendForm().toAddress, "") << "only a preview before the click";
    EXPECT_EQ(lastSendPage().recipientNote, sr::RecipientNote::ValidShielded) << "\"Valid shielded address\"";

    // A point far from the Paste button; one frame there drops the preview.
    imgui.moveMouse(ImVec2(990, 690), ui);
    imgui.runFrame(ui);
    EXPECT_FALSE(sendForm().pastePreviewActive) << "dropped when the pointer leaves";

    // The click writes the trimmed address and ends the preview.
    imgui.click(paste, ui);
    EXPECT_EQ(std::string(sendForm().toAddress), kShielded);
    EXPECT_FALSE(sendForm().pastePreviewActive);

    // Text that is no address goes in trimmed and is called invalid.
    gClipboard = "\tnot an address \r\n";
    imgui.click(paste, ui);
    imgui.runFrame(ui);
    EXPECT_STREQ(sendForm().toAddress, "not an address");
    EXPECT_EQ(lastSendPage().recipientNote, sr::RecipientNote::Invalid);
}

// Bob carries a scope string, yet the picker must still list him.
TEST_F(SendPage, TheContactPickerFillsTheRecipient) {
    AddressBookEntry alice;
    alice.label = "Alice";
    alice.address = kShieldedOther;
    AddressBookEntry bob;
    bob.label = "Bob";
    bob.address = kTransparent;
    bob.scope = "w:00000000000000000000000000000000";
    app.addressBook.entries = {alice, bob};
    imgui.runFrames(2, ui);
    imgui.click(test::centreOf(lastSendPage().contactsMin, lastSendPage().contactsMax), ui);
    imgui.runFrame(ui);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_FALSE(g.OpenPopupStack.empty());
    ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    ASSERT_NE(popup, nullptr);
    // The click lands one and a half rows below the popup's inner top, the middle of the second
    // row, assuming one text line per row.
    const float row = ImGui::GetTextLineHeightWithSpacing();
    const ImVec2 second(popup->Pos.x + popup->Size.x * 0.5f,
                        popup->Pos.y + ImGui::GetStyle().WindowPadding.y + row * 1.5f);
    imgui.click(second, ui);
    EXPECT_EQ(std::string(sendForm().toAddress), kTransparent) << "every entry, whatever its scope";
    // Choosing a row closes the popup.
    EXPECT_TRUE(g.OpenPopupStack.empty());
}

TEST_F(SendPage, AmountEditsMaxAndTheCurrencyToggle) {
    imgui.runFrames(2, ui);
    // Ctrl+A selects any existing text so the typed value replaces it; Enter commits the edit.
    // 1.123456789 rounds to 1.12345679, and the dollar value is 0.5 × that.
    imgui.click(test::centreOf(lastSendPage().amountMin, lastSendPage().amountMax), ui);
    imgui.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
    imgui.typeText("1.123456789", ui);
    imgui.pressKey(ImGuiKey_Enter, ui);
    EXPECT_DOUBLE_EQ(sendForm().amount, 1.12345679);
    EXPECT_DOUBLE_EQ(sendForm().amountUsd, 0.5 * 1.12345679);

    // Max takes the selected source's 10 confirmed coins minus the default fee.
    imgui.click(test::centreOf(lastSendPage().maxMin, lastSendPage().maxMax), ui);
    EXPECT_TRUE(sendForm().amountIsMax);
    EXPECT_DOUBLE_EQ(sendForm().amount, 10.0 - kDefaultSendFee);

    // Dragging to the left end of the bar empties the amount.
    const SendPageRecord& r = lastSendPage();
    // The press starts just inside the bar's left end and drags 40 px past it. t below 0 clamps to
    // an amount of 0 and clears isMax.
    imgui.moveMouse(ImVec2(r.barMin.x + 2.0f, (r.barMin.y + r.barMax.y) * 0.5f), ui);
    imgui.mouseDown(0, ui);
    imgui.moveMouse(ImVec2(r.barMin.x - 40.0f, (r.barMin.y + r.barMax.y) * 0.5f), ui);
    imgui.mouseUp(0, ui);
    EXPECT_EQ(sendForm().amount, 0.0);
    EXPECT_FALSE(sendForm().amountIsMax);

    // Dollars: -1 at 0.5 is -2 coins.
    imgui.click(test::centreOf(lastSendPage().toggleMin, lastSendPage().toggleMax), ui);
    EXPECT_TRUE(sendForm().usdInputMode);
    imgui.runFrame(ui);
    imgui.click(test::centreOf(lastSendPage().amountMin, lastSendPage().amountMax), ui);
    imgui.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
    imgui.typeText("-1", ui);
    imgui.pressKey(ImGuiKey_Enter, ui);
    // Dollar input is not clamped: -1 / 0.5 = -2 coins.
    EXPECT_DOUBLE_EQ(sendForm().amount, -2.0);

    // Without a price the toggle does nothing.
    app.walletState.market.usd = 0.0;
    // One frame runs at price 0 first, so the toggle is already disabled when clicked.
    imgui.runFrame(ui);
    imgui.click(test::centreOf(lastSendPage().toggleMin, lastSendPage().toggleMax), ui);
    EXPECT_TRUE(sendForm().usdInputMode) << "disabled, the mode stays";
}

// With every balance zero only the empty-wallet card shows, and its button switches the page to
// Receive.
TEST_F(SendPage, AnEmptyWalletShowsOnlyTheCardThatLeadsToReceive) {
    for (AddressInfo& a : app.walletState.addresses) a.balance = a.confirmedBalance = 0.0;
    imgui.runFrames(2, ui);
    EXPECT_TRUE(lastSendPage().walletEmptyCard);
    EXPECT_FALSE(lastSendPage().formCard);
    imgui.click(test::centreOf(lastSendPage().receiveButtonMin, lastSendPage().receiveButtonMax), ui);
    EXPECT_EQ(app.currentPage, NavPage::Receive);

    // Disconnected, the wallet never counts as empty, so the form returns with a not-connected
    // source preview.
    app.walletState.connected = false;
    imgui.runFrames(2, ui);
    EXPECT_FALSE(lastSendPage().walletEmptyCard) << "never while disconnected";
    EXPECT_TRUE(lastSendPage().formCard);
    EXPECT_EQ(sendForm().sourcePreview, "Not connected to daemon...");
}

// While the address book is read (held on its worker here) the picker says
// so, not that there are no contacts; once it is read, they are listed.
TEST_F(SendPage, TheContactPickerSaysWhileTheBookLoads) {
    // HOME points into a temporary directory, so the default address book path resolves there. The
    // file written holds one contact, Alice.
    test::TempDir home;
    test::ScopedHome scoped(home.path());
    std::filesystem::create_directories(std::filesystem::path(AddressBook::getDefaultPath()).parent_path());
    test::writeFile(AddressBook::getDefaultPath(), R"({"entries": [{"label": "Alice", "address": ")" +
                                                       kShieldedOther + R"("}]})");
    // The gate holds the background worker at its "load" step. waitUntilHeld confirms it is
    // blocked before the picker opens.
    test::AddressBookGate gate("load");
    app.addressBook.loadInBackground();
    ASSERT_TRUE(gate.waitUntilHeld());
    imgui.runFrames(2, ui);
    imgui.click(test::centreOf(lastSendPage().contactsMin, lastSendPage().contactsMax), ui);
    imgui.runFrames(2, ui);
    // Up to its ellipsis, which the test's plain font does not draw.
    const std::string loading = std::string(util::tr("contacts_loading")).substr(0, 16);
    // Guards the 16-character cut against a change in the translated text.
    ASSERT_EQ(loading, "Loading contacts");
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), loading));
    EXPECT_FALSE(test::textDrawn(imgui.drawData(), util::tr("address_book_empty")));

    // Releasing the gate lets the load finish. waitForWorker waits for it, the news reports the
    // book loaded, and the next frames list Alice instead of the loading line.
    gate.release();
    app.addressBook.waitForWorker();
    EXPECT_TRUE(app.addressBook.takeBackgroundNews().loaded);
    imgui.runFrames(2, ui);
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), "Alice"));
    EXPECT_FALSE(test::textDrawn(imgui.drawData(), loading));
}

}  // namespace
}  // namespace quorvex::ui
