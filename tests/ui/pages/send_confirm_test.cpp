// Reviewing, confirming and following a send: the rules by tables (Review's
// reasons, the confirm refusal, fee tiers with Max, the send result, id
// shortening, Undo Clear's window, recent sends), then the action row, the
// confirmation popup, the status card and the recent sends in the headless
// harness with a hand-filled wallet picture.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "../../util/text_rules_support.h"
#include "app/app.h"
#include "app/send_rules.h"
#include "harness/imgui_harness.h"
#include "ui/pages/balance/address_transfer_dialog.h"
#include "ui/pages/send/send_action_rules.h"
#include "ui/pages/history/transactions_page.h"
#include "ui/pages/send/send_page.h"
#include "ui/theme/typography.h"
#include "ui/theme/builtin_ui_schema.h"
#include "ui/theme/ui_schema.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/notifications.h"
#include "util/amount_address.h"
#include "util/time_format.h"
#include "util/error_text.h"

namespace quorvex::ui {
namespace {

namespace sr = send_rules;

// Built once for the whole file. kSource and kOther are two different shielded-style addresses,
// and kTransparent is a transparent-style address.
const std::string kSource = test::saplingLike("zs", 7);
const std::string kOther = test::saplingLike("zs", 11);
const std::string kTransparent = test::transparentLike();

// spendable defaults to true. Passing false makes the row a view-only source.
AddressInfo address(const std::string& addr, const char* type, double confirmed, bool spendable = true) {
    AddressInfo a(addr);
    a.type = type;
    a.balance = confirmed;
    a.confirmedBalance = confirmed;
    a.spendable = spendable;
    return a;
}

// A minimal history entry that carries only type, address and a signed amount.
TransactionInfo tx(const char* type, const std::string& to, double amount) {
    TransactionInfo t;
    t.type = type;
    t.address = to;
    t.amount = amount;
    return t;
}

// ---- Rules ----------------------------------------------------------------

TEST(Review, TheExceedsLineNeverShowsWhileSubmittingOrAfterSuccess) {
    // Each case sets an amount against an available balance with a fixed 0.0001 fee, plus the two
    // states (submitting, success shown) that must silence the line.
    struct Case {
        const char* what;
        double amount;
        double available;
        bool submitting;
        bool succeededShown;
        bool shows;
    };
    // The submitting and success rows model a balance that already lacks the pending amount, which
    // would otherwise read as an overdraft. The last row shows the line comes back once neither
    // state holds.
    const Case cases[] = {
        {"too much, idle", 2.0, 1.0, false, false, true},
        {"enough, idle", 0.5, 1.0, false, false, false},
        {"submitting: the balance already lacks the amount", 77.9999, 0.0001, true, false, false},
        {"submitting with nothing left", 77.9999, 0.0, true, false, false},
        {"success shown, form not reset yet", 77.9999, 0.0001, false, true, false},
        {"after the result is gone it tells again", 2.0, 1.0, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sr::showsExceedsLine(c.amount, 0.0001, c.available, c.submitting, c.succeededShown), c.shows)
            << c.what;
    }
}

TEST(Review, TheFirstFailingReasonInTheDesignsOrder) {
    // The baseline passes every check: connected, not syncing, a valid recipient, source
    // "zs1source", amount 1.0 with fee 0.0001 against 5.0, spendable, not submitting.
    const sr::ReviewFacts ok{true, false, true, "zs1source", 1.0, 0.0001, 5.0, true, false};
    struct Case {
        const char* what;
        std::function<void(sr::ReviewFacts&)> change;
        sr::ReviewBlock want;
    };
    // Each case changes one or two facts of the baseline. The pairs fix the priority: syncing
    // before no amount, view-only before in progress, source before recipient. The balance cases
    // put the limit at amount plus fee: 1.0 + 0.0001 = 1.0001 passes exactly, while 1.00009 is
    // refused.
    const std::vector<Case> cases = {
        {"all hold", [](sr::ReviewFacts&) {}, sr::ReviewBlock::None},
        {"not connected", [](sr::ReviewFacts& f) { f.connected = false; }, sr::ReviewBlock::NotConnected},
        {"syncing", [](sr::ReviewFacts& f) { f.syncing = true; }, sr::ReviewBlock::Syncing},
        {"no source", [](sr::ReviewFacts& f) { f.fromAddress = ""; }, sr::ReviewBlock::NoSource},
        {"bad recipient", [](sr::ReviewFacts& f) { f.recipientValid = false; }, sr::ReviewBlock::InvalidRecipient},
        {"zero amount", [](sr::ReviewFacts& f) { f.amount = 0.0; }, sr::ReviewBlock::NoAmount},
        {"fee tips it over", [](sr::ReviewFacts& f) { f.sourceBalance = 1.00009; }, sr::ReviewBlock::ExceedsBalance},
        {"exactly covered", [](sr::ReviewFacts& f) { f.sourceBalance = 1.0001; }, sr::ReviewBlock::None},
        {"view-only", [](sr::ReviewFacts& f) { f.sourceSpendable = false; }, sr::ReviewBlock::ViewOnly},
        {"in progress", [](sr::ReviewFacts& f) { f.submitting = true; }, sr::ReviewBlock::InProgress},
        {"syncing and no amount: syncing first",
         [](sr::ReviewFacts& f) {
             f.syncing = true;
             f.amount = 0.0;
         },
         sr::ReviewBlock::Syncing},
        {"in progress with the balance already lacking the amount: no amount refusal",
         [](sr::ReviewFacts& f) {
             // While submitting, even a zero balance gives InProgress and not ExceedsBalance,
             // because the pending send has already been taken off.
             f.submitting = true;
             f.sourceBalance = 0.0;
         },
         sr::ReviewBlock::InProgress},
        {"in progress after the form was emptied",
         [](sr::ReviewFacts& f) {
             f.submitting = true;
             f.amount = 0.0;
         },
         sr::ReviewBlock::InProgress},
        {"view-only and in progress: view-only first",
         [](sr::ReviewFacts& f) {
             f.sourceSpendable = false;
             f.submitting = true;
         },
         sr::ReviewBlock::ViewOnly},
        {"no source and bad recipient: source first",
         [](sr::ReviewFacts& f) {
             f.fromAddress = "";
             f.recipientValid = false;
         },
         sr::ReviewBlock::NoSource},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the baseline, so a change never carries into the
        // next case.
        sr::ReviewFacts f = ok;
        c.change(f);
        EXPECT_EQ(sr::reviewBlock(f), c.want) << c.what;
    }
    // No block has no tooltip: the key is a null pointer, not an empty string.
    EXPECT_EQ(sr::reviewTooltipKey(sr::ReviewBlock::None), nullptr);
    EXPECT_STREQ(sr::reviewTooltipKey(sr::ReviewBlock::ViewOnly), "send_tooltip_view_only");
    EXPECT_STREQ(sr::reviewTooltipKey(sr::ReviewBlock::InProgress), "send_tooltip_in_progress");

    // sourceIsSpendable looks the address up in the list. Only a listed, non-spendable row
    // refuses, and an address that is absent is treated as spendable.
    const std::vector<AddressInfo> list = {address(kSource, "shielded", 1.0, false)};
    EXPECT_FALSE(sr::sourceIsSpendable(list, kSource));
    EXPECT_TRUE(sr::sourceIsSpendable(list, kOther)) << "a source not in the list counts as spendable";
}

TEST(Confirm, RefusedWithoutConnectionSyncAmountOrFunds) {
    struct Case {
        const char* what;
        bool connected, syncing;
        double amount, fee, balance;
        bool refused;
    };
    // Refused unless connected, synced, the amount is above zero, and amount + fee <= balance. For
    // example, 1.0 + 0.0001 against 1.0001 passes, while 2.0 + 0.0001 against 2.0 is refused. A
    // negative amount is refused like zero.
    const Case cases[] = {
        {"fine", true, false, 1.0, 0.0001, 2.0, false},
        {"exactly covered", true, false, 1.0, 0.0001, 1.0001, false},
        {"not connected", false, false, 1.0, 0.0001, 2.0, true},
        {"syncing", true, true, 1.0, 0.0001, 2.0, true},
        {"zero amount", true, false, 0.0, 0.0001, 2.0, true},
        {"negative amount", true, false, -1.0, 0.0001, 2.0, true},
        {"fee not covered", true, false, 2.0, 0.0001, 2.0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sr::confirmRefused(c.connected, c.syncing, c.amount, c.fee, c.balance), c.refused) << c.what;
    }
    // A shielded recipient keeps the memo, and a transparent recipient gets an empty one.
    EXPECT_EQ(sr::memoToSend(kSource, "hi"), "hi");
    EXPECT_EQ(sr::memoToSend(kTransparent, "hi"), "") << "no memo to a transparent recipient";
}

TEST(FeeTiers, MaxFollowsTheTierAndTheTotalStaysTheBalance) {
    struct Case {
        const char* what;
        bool isMax;
        int tier;
        double amount, fee;
    };
    // With Max and a balance of 10, the amount is 10 less the tier's fee: Low 0.00005 gives
    // 9.99995, Normal 0.0001 gives 9.9999, and High 0.0002 gives 9.9998. Without Max, only the fee
    // changes.
    const Case cases[] = {
        {"Max, High", true, 2, 9.9998, 0.0002},
        {"Max, Low", true, 0, 9.99995, 0.00005},
        {"Max, Normal again", true, 1, 9.9999, 0.0001},
        {"no Max: only the fee moves", false, 2, 3.0, 0.0002},
    };
    for (const Case& c : cases) {
        SendFormState form;
        form.amountIsMax = c.isMax;
        form.amount = c.isMax ? 9.9999 : 3.0;
        // The fee from before the tier change is kept, because keepMaxAfterFee takes it as an
        // argument. The new fee is read from the form after selectFeeTier has set it.
        const double before = form.fee;
        sr::selectFeeTier(form, c.tier);
        sr::keepMaxAfterFee(form, before, 10.0);
        EXPECT_EQ(form.feeTier, c.tier) << c.what;
        EXPECT_DOUBLE_EQ(form.fee, c.fee) << c.what;
        EXPECT_DOUBLE_EQ(form.amount, c.amount) << c.what;
        if (c.isMax) {
            EXPECT_NEAR(form.amount + form.fee, 10.0, 1e-12) << c.what;
        }
    }
    // The balance equals the old fee, so High would leave 0.0001 - 0.0002 = -0.0001. The amount is
    // held at 0 instead of going negative.
    SendFormState poor;
    poor.amountIsMax = true;
    poor.amount = 0.0;
    sr::selectFeeTier(poor, 2);
    sr::keepMaxAfterFee(poor, 0.0001, 0.0001);
    EXPECT_EQ(poor.amount, 0.0) << "never below 0";
}

// The whole balance less the fee, as the send page, its popup and the
// transfer dialog decide it: the Max text read back from its 8 decimals is
// accepted everywhere, one base unit more is refused everywhere.
TEST(WholeBalance, BalanceLessTheFeeIsSendableAndOneUnitMoreIsNot) {
    // Each balance, including one with eight decimals and a large one, is tried with every fee
    // tier.
    const double balances[] = {2.01, 0.3, 1.15, 20.000001, 99.99999999, 21000000.0};
    for (const double balance : balances) {
        for (int tier = 0; tier < sr::kFeeTierCount; ++tier) {
            const double fee = sr::kFeeTiers[tier].fee;
            char what[96];
            std::snprintf(what, sizeof what, "balance %.8f, fee %.8f", balance, fee);
            // The transfer dialog's Max text, parsed back, must give exactly the double that
            // maxSendable returns. If it did not, the equality checks below would compare two
            // different amounts.
            const std::string maxText = maxTransferText(balance, fee);
            const double max = std::strtod(maxText.c_str(), nullptr);
            EXPECT_EQ(max, sr::maxSendable(balance, fee)) << what;
            // over is max plus one base unit. It is built in integer base units, formatted, and
            // parsed. The ASSERT confirms the round trip lands exactly one unit above, so the
            // refusal checks below test the intended value.
            const std::string overText = util::formatBaseUnits(util::toBaseUnits(max) + 1);
            const double over = std::strtod(overText.c_str(), nullptr);
            ASSERT_EQ(util::toBaseUnits(over), util::toBaseUnits(max) + 1) << what;

            // The send page's Review and exceeds line, the popup's Confirm.
            sr::ReviewFacts f{true, false, true, "zs1source", max, fee, balance, true, false};
            EXPECT_EQ(sr::reviewBlock(f), sr::ReviewBlock::None) << what;
            EXPECT_FALSE(sr::exceedsAvailable(max, fee, balance)) << what;
            EXPECT_FALSE(sr::confirmRefused(true, false, max, fee, balance)) << what;
            f.amount = over;
            EXPECT_EQ(sr::reviewBlock(f), sr::ReviewBlock::ExceedsBalance) << what;
            EXPECT_TRUE(sr::exceedsAvailable(over, fee, balance)) << what;
            EXPECT_TRUE(sr::confirmRefused(true, false, over, fee, balance)) << what;

            // The transfer dialog's preview of its own Max, and one unit more.
            TransferFundsRequest r;
            r.fromBalance = balance;
            const TransferPreview p = transferPreview(r, maxText.c_str(), fee);
            EXPECT_TRUE(p.valid) << what;
            EXPECT_TRUE(p.fullBalance) << what;
            EXPECT_EQ(p.senderAfter, 0.0) << what;
            EXPECT_EQ(p.value, max) << what;
            const TransferPreview q = transferPreview(r, overText.c_str(), fee);
            EXPECT_FALSE(q.valid) << what;
            EXPECT_TRUE(q.insufficient) << what;

            // Max in the popup follows the tier: the total is the balance.
            SendFormState form;
            form.amountIsMax = true;
            form.amount = sr::maxSendable(balance, kDefaultSendFee);
            sr::selectFeeTier(form, tier);
            sr::keepMaxAfterFee(form, kDefaultSendFee, balance);
            EXPECT_EQ(form.amount, max) << what;
            EXPECT_FALSE(sr::confirmRefused(true, false, form.amount, form.fee, balance)) << what;
        }
    }
}

TEST(SendResult, SuccessEmptiesThePaymentFailureKeepsEverything) {
    // The texts, in order, are: the card's text on success, the toast on success, the card's error
    // format, the failure toast's prefix, and the failure toast's seconds. A success toast lasts 5
    // s regardless of that last value.
    const sr::ResultTexts texts{"Transaction sent!", "Transaction sent successfully!", "Error: %s",
                                "Transaction failed", 4.0f};
    // A fully filled form with Max and the High tier, already submitting since time 5.0.
    const auto filled = [] {
        SendFormState f;
        sr::copyToBuffer(f.fromAddress, kSource);
        sr::copyToBuffer(f.toAddress, kOther);
        sr::copyToBuffer(f.memo, "rent");
        f.amount = 2.0;
        f.amountIsMax = true;
        f.feeTier = 2;
        f.fee = 0.0002;
        // beginSubmission puts "..." after the label for the progress card and shows the Progress
        // card until a result arrives.
        sr::beginSubmission(f, 5.0, "Sending transaction");
        return f;
    };
    SendFormState ok = filled();
    EXPECT_EQ(ok.statusText, "Sending transaction...");
    EXPECT_EQ(sr::statusCard(ok), sr::StatusCard::Progress);
    const sr::ResultToast good = sr::applySendResult(ok, true, "ab12", 9.0, texts);
    EXPECT_TRUE(good.success);
    EXPECT_EQ(good.message, "Transaction sent successfully!");
    EXPECT_EQ(good.seconds, 5.0f);
    EXPECT_FALSE(ok.submitting);
    EXPECT_EQ(ok.statusText, "Transaction sent!");
    EXPECT_EQ(ok.lastTxid, "ab12");
    EXPECT_EQ(ok.resultTime, 9.0);
    // Success empties the payment (recipient, memo, amount, Max) but keeps the source, tier and
    // fee for the next one.
    EXPECT_STREQ(ok.toAddress, "");
    EXPECT_STREQ(ok.memo, "");
    EXPECT_EQ(ok.amount, 0.0);
    EXPECT_FALSE(ok.amountIsMax);
    EXPECT_EQ(std::string(ok.fromAddress), kSource) << "the source stays";
    EXPECT_EQ(ok.feeTier, 2);
    EXPECT_EQ(ok.fee, 0.0002);
    EXPECT_EQ(sr::statusCard(ok), sr::StatusCard::Success);

    // The arguments are now and the timeout. At 19.0, 19.0 - 9.0 = 10 is not past the 10 s
    // timeout. At 19.01 it is, so the txid is cleared and the card hidden, while lastSucceeded
    // stays set.
    sr::expireSuccess(ok, 19.0, 10.0);
    EXPECT_EQ(sr::statusCard(ok), sr::StatusCard::Success) << "exactly 10 s: still shown";
    sr::expireSuccess(ok, 19.01, 10.0);
    EXPECT_EQ(sr::statusCard(ok), sr::StatusCard::None);
    EXPECT_TRUE(ok.lastTxid.empty());
    EXPECT_TRUE(ok.lastSucceeded) << "the flag stays";

    SendFormState bad = filled();
    // A failure leaves every field as filled for another try. The card formats the reason into
    // "Error: %s", and the toast joins the prefix and the reason with ": ".
    const sr::ResultToast failed = sr::applySendResult(bad, false, "Insufficient funds", 9.0, texts);
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.message, "Transaction failed: Insufficient funds");
    EXPECT_EQ(failed.seconds, 4.0f);
    EXPECT_EQ(bad.statusText, "Error: Insufficient funds");
    EXPECT_EQ(std::string(bad.toAddress), kOther);
    EXPECT_STREQ(bad.memo, "rent");
    EXPECT_EQ(bad.amount, 2.0);
    EXPECT_TRUE(bad.amountIsMax);
    EXPECT_EQ(sr::statusCard(bad), sr::StatusCard::Error);
    // expireSuccess leaves an error card alone, even 91 s after the result.
    sr::expireSuccess(bad, 100.0, 10.0);
    EXPECT_EQ(sr::statusCard(bad), sr::StatusCard::Error) << "an error stays until dismissed";

    // A toast duration of 0 falls back to 4 seconds for a failure.
    const sr::ResultTexts noDuration{"", "", "Error: %s", "Transaction failed", 0.0f};
    SendFormState other = filled();
    EXPECT_EQ(sr::applySendResult(other, false, "x", 1.0, noDuration).seconds, 4.0f);
}

// What a failed send shows: the card and the toast add their own prefix, so
// the node's own "Error: " (and the client's "RPC error: ") comes off first.
TEST(SendResult, AnErrorCarriesOnePrefix) {
    const sr::ResultTexts texts{"Transaction sent!", "Transaction sent successfully!", "Error: %s",
                                "Transaction failed", 4.0f};
    struct Case {
        const char* node;
        const char* card;
        const char* toast;
    };
    // A leading "RPC error: " and any run of "Error:" prefixes come off before the reason is
    // wrapped, ignoring case and the blanks after them. "Errors happen" has no prefix to remove. A
    // bare "Error:" with nothing after it is kept whole.
    const Case cases[] = {
        {"Error: Please enter the wallet passphrase with walletpassphrase first.",
         "Error: Please enter the wallet passphrase with walletpassphrase first.",
         "Transaction failed: Please enter the wallet passphrase with walletpassphrase first."},
        {"RPC error: Error: Insufficient funds", "Error: Insufficient funds", "Transaction failed: Insufficient funds"},
        {"error:   lower case and blanks", "Error: lower case and blanks", "Transaction failed: lower case and blanks"},
        {"Insufficient funds", "Error: Insufficient funds", "Transaction failed: Insufficient funds"},
        {"Error: Error: twice", "Error: twice", "Transaction failed: twice"},
        {"Errors happen", "Error: Errors happen", "Transaction failed: Errors happen"},
        {"Error:", "Error: Error:", "Transaction failed: Error:"},
    };
    for (const Case& c : cases) {
        SendFormState form;
        const sr::ResultToast toast = sr::applySendResult(form, false, c.node, 1.0, texts);
        EXPECT_EQ(form.statusText, c.card) << c.node;
        EXPECT_EQ(toast.message, c.toast) << c.node;
    }
    // The other prefixes the wallet puts before a node's text.
    EXPECT_EQ(util::prefixedError("Failed: ", "Error: The wallet passphrase entered was incorrect."),
              "Failed: The wallet passphrase entered was incorrect.");
    EXPECT_EQ(util::prefixedError("Unlock failed: ", "RPC error: code -13, no message"),
              "Unlock failed: code -13, no message");
    EXPECT_EQ(util::formattedError("Fehler: %s (Knoten)", "Error: Boom"), "Fehler: Boom (Knoten)");
}

TEST(StatusCard, LongIdsAreShortenedAroundThreeDots) {
    // id64 is 64 characters long: 14 ones, 36 x's and 14 twos, so the kept ends are easy to tell
    // from the cut middle.
    const std::string id32(32, 'a');
    const std::string id64 = std::string(14, '1') + std::string(36, 'x') + std::string(14, '2');
    // The arguments are the threshold and the kept length. An id of up to 32 characters comes back
    // whole. A longer one keeps its first and last 14 characters with "..." between, so 33
    // characters become 14 + 3 + 14 = 31. An empty id stays empty.
    EXPECT_EQ(sr::shortTxid(id32, 32, 14), id32);
    EXPECT_EQ(sr::shortTxid(id64, 32, 14), std::string(14, '1') + "..." + std::string(14, '2'));
    EXPECT_EQ(sr::shortTxid(std::string(33, 'b'), 32, 14), std::string(14, 'b') + "..." + std::string(14, 'b'));
    EXPECT_EQ(sr::shortTxid("", 32, 14), "");
}

TEST(UndoClear, OfferedForEightSecondsFadingOut) {
    struct Case {
        double elapsed;
        bool offered;
    };
    // The arguments are the snapshot time and now. Undo is offered while under 8 seconds have
    // passed: 7.9 s is offered, and 8.0 s is not.
    for (const Case c : {Case{0.0, true}, Case{7.9, true}, Case{8.0, false}, Case{30.0, false}}) {
        EXPECT_EQ(sr::undoOffered(100.0, 100.0 + c.elapsed), c.offered) << c.elapsed;
    }
    // A snapshot time of 0 counts as no snapshot. This is why the fixture's clock starts above 0.
    EXPECT_FALSE(sr::undoOffered(0.0, 1.0)) << "no snapshot";
    // The fade starts fully opaque, is at half at 4 s of the 8, and is under 0.02 at 7.9 s.
    EXPECT_FLOAT_EQ(sr::undoAlpha(100.0, 100.0), 1.0f);
    EXPECT_FLOAT_EQ(sr::undoAlpha(100.0, 104.0), 0.5f);
    EXPECT_LT(sr::undoAlpha(100.0, 107.9), 0.02f) << "nearly transparent just before it goes";

    // An empty form clears without asking. A source alone also clears without asking, while an
    // amount, a recipient or a memo each makes Clear ask first.
    SendFormState empty;
    EXPECT_FALSE(sr::clearNeedsConfirm(empty));
    sr::copyToBuffer(empty.fromAddress, kSource);
    EXPECT_FALSE(sr::clearNeedsConfirm(empty)) << "the source counts for nothing";
    for (const auto& fill : std::vector<std::function<void(SendFormState&)>>{
             [](SendFormState& f) { f.amount = 0.1; }, [](SendFormState& f) { sr::copyToBuffer(f.toAddress, "x"); },
             [](SendFormState& f) { sr::copyToBuffer(f.memo, "m"); }}) {
        SendFormState f;
        fill(f);
        EXPECT_TRUE(sr::clearNeedsConfirm(f));
    }
}

// Rows of the History model: what the user sent, not the moves between the
// wallet's own addresses (shieldings among them).
TEST(RecentSends, OnlyWhatWasSentInRowOrderAtLeastFourRows) {
    const auto row = [](const char* type, const char* txid, double amount, bool ownMove = false) {
        TransactionRow r;
        r.type = type;
        r.txid = txid;
        r.amount = amount;
        r.ownMove = ownMove;
        return r;
    };
    // The rows at indices 1, 4, 6 and 7 are sends. The shielding and the move are marked ownMove,
    // and receipts and mined rows are never sends.
    const std::vector<TransactionRow> rows = {row("receive", "a", 1.0),     row("send", "b", -1.0),
                                              row("shield", "c", 2.0, true), row("mined", "d", 3.0),
                                              row("send", "e", -4.0),       row("move", "f", 5.0, true),
                                              row("send", "g", -6.0),       row("send", "h", -7.0)};
    // The limit takes the first sends in row order: 3 gives 1, 4, 6. A limit above the count
    // returns all four, and a list with no sends gives nothing.
    EXPECT_EQ(sr::recentSendIndices(rows, 3), (std::vector<std::size_t>{1, 4, 6}));
    EXPECT_EQ(sr::recentSendIndices(rows, 10), (std::vector<std::size_t>{1, 4, 6, 7}));
    EXPECT_TRUE(sr::recentSendIndices({row("receive", "a", 1.0)}, 4).empty());
    // The arguments are the height and the row height. The result is the whole rows that fit, with
    // at least four: 220 / 22 = 10, and 230 / 22 = 10.45 also gives 10. Too small or negative
    // heights give 4.
    EXPECT_EQ(sr::recentRowLimit(10.0f, 22.0f), 4u) << "at least four";
    EXPECT_EQ(sr::recentRowLimit(-50.0f, 22.0f), 4u);
    EXPECT_EQ(sr::recentRowLimit(220.0f, 22.0f), 10u);
    EXPECT_EQ(sr::recentRowLimit(230.0f, 22.0f), 10u) << "whole rows only";
}

// A recent send's amount carries its minus, but nothing is no money out: a
// chat message's zero has no sign.
TEST(RecentSends, AZeroHasNoSign) {
    // Amounts are shown to 4 decimals as money out with a minus whatever the stored sign, so 2.5
    // shows as "-2.5000 QRVX". Anything that rounds to zero (-0.0, -0.00004) is unsigned, while
    // -0.00005001 rounds away to "-0.0001".
    const std::pair<double, const char*> cases[] = {
        {-1.25, "-1.2500 QRVX"}, {-0.0, "0.0000 QRVX"},       {0.0, "0.0000 QRVX"},
        {-0.00004, "0.0000 QRVX"}, {-0.00005001, "-0.0001 QRVX"}, {2.5, "-2.5000 QRVX"},
    };
    for (const auto& [amount, text] : cases) EXPECT_EQ(sr::recentSendAmountText(amount), text) << amount;
}

TEST(Schema, EveryKeyTheActionsAndThePopupReadIsBuiltIn) {
    // Loads the built-in schema text into the shared schema, so the check sees only built-in
    // values and none from a user theme.
    ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "send-confirm-test"));
    UISchema& schema = UISchema::instance();
    const char* keys[] = {
        "cancel-btn-width-ratio", "cancel-btn-min-width", "disabled-btn-bg-alpha", "cancel-btn-hover-alpha",
        "cancel-btn-border-size", "clear-confirm-yes-width", "clear-confirm-keep-width", "undo-btn-bg-alpha",
        "undo-btn-hover-alpha", "tx-success-timeout", "progress-card-height", "progress-card-height-txid",
        "progress-glass-rounding-ratio", "progress-card-pad-x", "progress-card-pad-y", "progress-icon-text-gap",
        "txid-y-offset", "txid-display-threshold", "txid-trunc-len", "txid-label-x-offset",
        "txid-copy-btn-y-offset", "txid-copy-btn-right-offset", "error-btn-height", "error-btn-min-height",
        "error-icon-inset", "error-accent-bar-width", "error-icon-x-offset", "error-text-x-offset",
        "error-btn-area-padding", "error-btn-bg-alpha", "error-btn-hover-alpha", "error-btn-rounding",
        "confirm-popup-width-ratio", "confirm-popup-max-width", "confirm-addr-card-height",
        "confirm-addr-card-min-height", "confirm-glass-rounding-ratio", "confirm-addr-trunc-len", "fee-rounding",
        "fee-tier-active-bg-alpha", "fee-tier-gap", "confirm-val-col-x", "confirm-val-col-min-x",
        "confirm-usd-col-x", "confirm-usd-col-min-x", "confirm-row-step", "confirm-row-step-min",
        "confirm-amount-card-height", "confirm-amount-card-min-height", "confirm-divider-thickness",
        "confirm-usd-y-offset", "confirm-btn-base-height", "confirm-btn-min-height",
    };
    // Every key the action row, cards and popup read is looked up under tabs.send, and the
    // recent-sends sizes under tabs.balance. Each must come back non-negative.
    for (const char* key : keys) EXPECT_GE(schema.get("tabs.send", key).size, 0.0f) << key;
    for (const char* key : {"recent-tx-icon-size", "recent-tx-icon-min-size", "amount-right-margin",
                            "amount-right-min-margin"}) {
        EXPECT_GE(schema.get("tabs.balance", key).size, 0.0f) << key;
    }
    // The built-in button definitions fix Confirm at 140 and Cancel at 100 wide, and give Send the
    // large button font.
    EXPECT_EQ(schema.button("tabs.send", "confirm-button").width, 140.0f);
    EXPECT_EQ(schema.button("tabs.send", "cancel-button").width, 100.0f);
    EXPECT_EQ(schema.button("tabs.send", "send-button").font, "button-lg");
}

// ---- The page and the popup in the harness --------------------------------

std::string gClipboard;
// Together with setFakeClipboard, installed in SetUp, so Copy buttons write to gClipboard and
// tests read it back. A null text is stored as empty.
const char* fakeClipboard(ImGuiContext*) { return gClipboard.c_str(); }
void setFakeClipboard(ImGuiContext*, const char* text) { gClipboard = text ? text : ""; }

// Counts history entries with exactly this type and message, so an expected count of 1 also
// catches a toast shown twice.
int toasts(NotificationType type, const std::string& message) {
    int n = 0;
    for (const auto& e : NotificationManager::instance().history()) n += e.type == type && e.message == message;
    return n;
}


class SendConfirm : public ::testing::Test {
protected:
    // The schema must be loaded before the layout tokens are rebuilt from it at scale 1. The form
    // and the notification history are singletons that outlive a test, so both are emptied here.
    void SetUp() override {
        ASSERT_TRUE(UISchema::instance().loadFromString(std::string(builtinUiSchemaText()), "send-confirm-test"));
        Layout::resetTokens();
        Layout::refreshTokens(UISchema::instance(), 1.0f, 1.0f);
        sendForm() = SendFormState{};
        NotificationManager::instance().clearHistory();
        gClipboard.clear();
        ImGuiPlatformIO& pio = ImGui::GetPlatformIO();
        pio.Platform_GetClipboardTextFn = fakeClipboard;
        pio.Platform_SetClipboardTextFn = setFakeClipboard;
        // The App's UI clock reads the fixture's clock member, so a test moves time by adding to
        // clock.
        app.setUiClockForTesting([this] { return clock; });
        WalletState& w = app.walletState;
        w.connected = true;
        w.market.usd = 0.5;
        // The balances are 10 in kSource, 1 in kOther and 2 in kTransparent. kSource is first,
        // which makes it the source the page preselects.
        w.addresses = {address(kSource, "shielded", 10.0), address(kOther, "shielded", 1.0),
                       address(kTransparent, "transparent", 2.0)};
        // Two frames with no page drawn, so the harness context is running before tests draw.
        imgui.runFrames(2);
    }
    void TearDown() override { sendForm() = SendFormState{}; }

    // The page, then the popup in its place in the dialog order.
    void frame() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        // pageHeight is a member so a test can make the page tall enough for the recent sends
        // list.
        ImGui::SetNextWindowSize(ImVec2(1000, pageHeight));
        // As the App's main window: clicks never raise it over floating parts.
        ImGui::Begin("page", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus);
        // The popup is drawn after the page inside the same window, so it comes last in the dialog
        // order and lies above the form.
        RenderSendTab(&app);
        RenderSendConfirmPopup(&app);
        ImGui::End();
    }

    // A payment of amount to kOther from the preselected source.
    void fill(double amount, const std::string& to = kOther, const char* memo = "lunch") {
        // After the values are written, two more frames let the page take them up and record fresh
        // rectangles and a fresh review block.
        imgui.runFrames(2, ui);  // the source is preselected
        SendFormState& f = sendForm();
        sr::copyToBuffer(f.toAddress, to);
        sr::copyToBuffer(f.memo, memo);
        f.amount = amount;
        imgui.runFrames(2, ui);
    }

    // Clicks the centre of a rectangle recorded by the last frame, running ui for the click's
    // frames.
    void click(const ImVec2& min, const ImVec2& max) { imgui.click(test::centreOf(min, max), ui); }

    // The error card's Copy Error as drawn: a run in the card with the word
    // "Error" that is not the card's own text ("Error: ...").
    bool copyErrorDrawn() {
        // Holds a reference to the last record. Its error rectangle bounds the search, so text
        // elsewhere on the page never counts.
        const SendPageRecord& r = lastSendPage();
        for (const test::DrawnTextBox& b : test::drawnTextBoxes(imgui.drawData())) {
            const bool inCard = b.min.x >= r.errorMin.x && b.max.x <= r.errorMax.x && b.min.y >= r.errorMin.y &&
                                b.max.y <= r.errorMax.y;
            if (inCard && b.text.find("Error") != std::string::npos && b.text.find("Error:") == std::string::npos)
                return true;
        }
        return false;
    }

    // Types into the coin amount field as a user does, then lets it go.
    void typeAmount(const char* text) {
        // The click focuses the field, and Ctrl+A selects the old text so the typed text replaces
        // it. Enter commits, and one more frame applies the value.
        click(lastSendPage().amountMin, lastSendPage().amountMax);
        imgui.pressKey(ImGuiKey_A, ui, ImGuiMod_Ctrl);
        imgui.typeText(text, ui);
        imgui.pressKey(ImGuiKey_Enter, ui);
        imgui.runFrames(1, ui);
    }

    // The index is the tier's position in the popup's row: 0 is Low, 1 Normal, 2 High.
    void tier(int index) { click(lastSendConfirm().tierMin[index], lastSendConfirm().tierMax[index]); }

    void openPopup() {
        // An ASSERT in this helper ends only the helper, not the calling test, so later checks
        // still run against whatever state is left.
        ASSERT_EQ(lastSendPage().reviewBlock, sr::ReviewBlock::None);
        click(lastSendPage().reviewMin, lastSendPage().reviewMax);
        ASSERT_TRUE(sendForm().showConfirm);
        imgui.runFrames(6, ui);  // the overlay measures its content
        ASSERT_TRUE(lastSendConfirm().open);
    }

    // Starts at 100, not 0, so a snapshot taken at the current time is never confused with "no
    // snapshot".
    double clock = 100.0;
    float pageHeight = 700.0f;
    test::ImGuiHarness imgui;
    App app;
    // The frame callback the harness runs for each frame of clicks, keys and runFrames.
    std::function<void()> ui = [this] { frame(); };
};

TEST_F(SendConfirm, ReviewIsBlockedUntilThePaymentIsCompleteAndTellsWhy) {
    // With the source preselected and nothing else filled in, the first failing reason is the
    // missing recipient.
    imgui.runFrames(2, ui);
    EXPECT_EQ(lastSendPage().reviewBlock, sr::ReviewBlock::InvalidRecipient);
    click(lastSendPage().reviewMin, lastSendPage().reviewMax);
    EXPECT_FALSE(sendForm().showConfirm) << "a disabled Review opens nothing";

    // 20 is more than the source's 10.
    fill(20.0);
    EXPECT_EQ(lastSendPage().reviewBlock, sr::ReviewBlock::ExceedsBalance);
    sendForm().amount = 1.0;
    // With a payable amount, a view-only source blocks ahead of anything else that still holds.
    app.walletState.addresses[0].spendable = false;
    imgui.runFrames(1, ui);
    EXPECT_EQ(lastSendPage().reviewBlock, sr::ReviewBlock::ViewOnly);
    app.walletState.addresses[0].spendable = true;
    sendForm().submitting = true;
    imgui.runFrames(1, ui);
    EXPECT_EQ(lastSendPage().reviewBlock, sr::ReviewBlock::InProgress);
    sendForm().submitting = false;
    imgui.runFrames(1, ui);
    EXPECT_EQ(lastSendPage().reviewBlock, sr::ReviewBlock::None);
}

// The total is 2.0 + 0.0001 at the default Normal fee.
TEST_F(SendConfirm, ThePopupShowsThePaymentAndItsTiersMoveMax) {
    fill(2.0);
    openPopup();
    EXPECT_TRUE(lastSendConfirm().memoShown);
    EXPECT_TRUE(lastSendConfirm().usdShown);
    EXPECT_DOUBLE_EQ(lastSendConfirm().total, 2.0001);

    // Max with a balance of 10: the amount follows the tier, the total stays.
    sendForm().amountIsMax = true;
    // 10 less the Normal fee, as the Max button would set it.
    sendForm().amount = 9.9999;
    // High moves the amount to 9.9998, and Low to 9.99995. The total stays 10 throughout.
    click(lastSendConfirm().tierMin[2], lastSendConfirm().tierMax[2]);
    EXPECT_EQ(sendForm().feeTier, 2);
    EXPECT_DOUBLE_EQ(sendForm().amount, 9.9998);
    click(lastSendConfirm().tierMin[0], lastSendConfirm().tierMax[0]);
    EXPECT_DOUBLE_EQ(sendForm().amount, 9.99995);
    EXPECT_NEAR(lastSendConfirm().total, 10.0, 1e-12);

    // A transparent recipient: no memo shown; no price: no dollars.
    sr::copyToBuffer(sendForm().toAddress, kTransparent);
    // A price of 0 counts as no price, so no dollars are shown.
    app.walletState.market.usd = 0.0;
    imgui.runFrames(2, ui);
    EXPECT_FALSE(lastSendConfirm().memoShown);
    EXPECT_FALSE(lastSendConfirm().usdShown);

    // Escape closes, except while a submission runs.
    sendForm().submitting = true;
    // While submitting, Escape leaves the popup open, and the popup shows its sending line
    // instead.
    imgui.pressKey(ImGuiKey_Escape, ui);
    EXPECT_TRUE(sendForm().showConfirm);
    EXPECT_TRUE(lastSendConfirm().sendingLine);
    sendForm().submitting = false;
    imgui.pressKey(ImGuiKey_Escape, ui);
    EXPECT_FALSE(sendForm().showConfirm);
}

TEST_F(SendConfirm, TheExactMaximumTypedOpensReview) {
    AddressInfo& source = app.walletState.addresses[0];
    // 2.01 in the source, so 2.0099 at the default fee uses all of it.
    source.balance = source.confirmedBalance = 2.01;
    fill(0.0);
    ASSERT_EQ(std::string(sendForm().fromAddress), kSource);
    typeAmount("2.0099");
    EXPECT_EQ(sendForm().amount, 2.0099);
    EXPECT_EQ(lastSendPage().reviewBlock, sr::ReviewBlock::None) << "2.01 less the fee is the whole balance";
    EXPECT_FALSE(lastSendPage().exceedsLine);
    openPopup();
    EXPECT_EQ(lastSendConfirm().total, 2.01);
    // Cancel closes the popup so the amount field can be typed into again.
    click(lastSendConfirm().cancelMin, lastSendConfirm().cancelMax);

    // One base unit more, in the eighth decimal.
    typeAmount("2.00990001");
    EXPECT_EQ(lastSendPage().reviewBlock, sr::ReviewBlock::ExceedsBalance) << "one base unit more";
    EXPECT_TRUE(lastSendPage().exceedsLine);
}

TEST_F(SendConfirm, ASubmittedSendShowsNoAmountRefusal) {
    fill(0.0);
    typeAmount("9.9999");
    ASSERT_EQ(lastSendPage().reviewBlock, sr::ReviewBlock::None);
    // The send is under way: the node took it and the App took its amount
    // off the source, while the form still holds it.
    sendForm().submitting = true;
    // The App records the pending send as the node's operation, with the same amount, memo and fee
    // as the form.
    app.recordPendingSend("opid-injected", kSource, kOther, 9.9999, "lunch", 0.0001);
    imgui.runFrames(2, ui);
    EXPECT_FALSE(lastSendPage().exceedsLine);
    EXPECT_EQ(lastSendPage().reviewBlock, sr::ReviewBlock::InProgress);

    // Succeeded: the result empties the form; until a reset nothing is refused.
    sendForm().submitting = false;
    // A success is shown but the form has not been reset yet. The balance already lacks the
    // amount, and the line must still stay silent.
    sendForm().lastSucceeded = true;
    sendForm().statusText = "sent";
    imgui.runFrames(2, ui);
    EXPECT_FALSE(lastSendPage().exceedsLine);
}

TEST_F(SendConfirm, ATypedAmountOrAPaymentRequestEndsMaxSoATierKeepsTheAmount) {
    fill(0.0);
    // Max sets 10 less the Normal fee.
    click(lastSendPage().maxMin, lastSendPage().maxMax);
    ASSERT_TRUE(sendForm().amountIsMax);
    EXPECT_EQ(sendForm().amount, 9.9999);
    // Typing an amount ends Max, so a later tier change leaves the amount alone.
    typeAmount("1.0");
    EXPECT_EQ(sendForm().amount, 1.0);
    EXPECT_FALSE(sendForm().amountIsMax);
    openPopup();
    tier(2);
    EXPECT_EQ(sendForm().fee, 0.0002);
    EXPECT_EQ(sendForm().amount, 1.0) << "a typed amount never becomes the whole balance";
    click(lastSendConfirm().cancelMin, lastSendConfirm().cancelMax);

    // Max again, then a payment request brings its own amount.
    click(lastSendPage().maxMin, lastSendPage().maxMax);
    ASSERT_TRUE(sendForm().amountIsMax);
    // A pending payment request with an amount of 3.5 is picked up on the next frame. It replaces
    // the amount and ends Max.
    app.pendingPaymentRequest = {true, kOther, 3.5, "rent", "Landlord"};
    imgui.runFrames(1, ui);
    EXPECT_EQ(sendForm().amount, 3.5);
    EXPECT_FALSE(sendForm().amountIsMax);
    openPopup();
    tier(0);
    EXPECT_EQ(sendForm().amount, 3.5);
    EXPECT_EQ(sendForm().fee, 0.00005);
}

TEST_F(SendConfirm, UndoClearBringsBackATypedAmountWithItsFeeAndTier) {
    // A typed amount after Max, then High in the popup: the state that Clear and Undo must carry
    // through.
    fill(0.0);
    click(lastSendPage().maxMin, lastSendPage().maxMax);
    typeAmount("1.0");
    openPopup();
    tier(2);
    click(lastSendConfirm().cancelMin, lastSendConfirm().cancelMax);
    // The form has content, so the page's Cancel opens the clear confirmation, which appears on
    // the next frame.
    click(lastSendPage().cancelMin, lastSendPage().cancelMax);
    imgui.runFrames(1, ui);
    click(lastSendPage().yesClearMin, lastSendPage().yesClearMax);
    // Clear resets the tier to Normal and the fee to the default.
    EXPECT_EQ(sendForm().amount, 0.0);
    EXPECT_EQ(sendForm().feeTier, 1);
    EXPECT_EQ(sendForm().fee, kDefaultSendFee);

    imgui.runFrames(1, ui);
    // Undo brings back the typed amount with its High fee and tier. Max stays off, so Low
    // afterwards keeps 1.0.
    click(lastSendPage().undoMin, lastSendPage().undoMax);
    EXPECT_EQ(sendForm().amount, 1.0);
    EXPECT_EQ(sendForm().fee, 0.0002);
    EXPECT_EQ(sendForm().feeTier, 2) << "the tier shown is the fee charged";
    EXPECT_FALSE(sendForm().amountIsMax);
    imgui.runFrames(1, ui);
    openPopup();
    tier(0);
    EXPECT_EQ(sendForm().amount, 1.0);
}

TEST_F(SendConfirm, TheSourceShownIsTheSourceSentFromWhenTheListReorders) {
    fill(1.0);
    // The user picks the transparent address, as the combo does.
    sendForm().sourceIndex = 2;
    sr::copyToBuffer(sendForm().fromAddress, kTransparent);
    imgui.runFrames(2, ui);
    // A new shielded address, then a refresh: shielded addresses come
    // first, so every transparent row moves down one.
    const std::string fresh = test::saplingLike("zs", 13);
    auto& list = app.walletState.addresses;
    // Inserting a shielded address at index 2 moves the transparent row to index 3. The page must
    // follow the address, not the old index.
    list.insert(list.begin() + 2, address(fresh, "shielded", 0.0));
    imgui.runFrames(2, ui);
    const SendFormState& f = sendForm();
    EXPECT_EQ(std::string(f.fromAddress), kTransparent);
    EXPECT_EQ(f.sourceIndex, 3);
    // The preview begins with "[T] " and the address's first six characters, and shows its balance
    // of 2 with eight decimals.
    EXPECT_EQ(f.sourcePreview.rfind("[T] " + kTransparent.substr(0, 6), 0), 0u) << f.sourcePreview;
    EXPECT_NE(f.sourcePreview.find("2.00000000 QRVX"), std::string::npos) << f.sourcePreview;
    openPopup();
    // The popup's from line is the chosen address, truncated in the middle to 48 characters.
    EXPECT_EQ(lastSendConfirm().fromLine, util::truncateMiddle(kTransparent, 48));
}

TEST_F(SendConfirm, AfterAWalletSwitchAnotherWalletsSourceIsCleared) {
    fill(1.0);
    ASSERT_EQ(std::string(sendForm().fromAddress), kSource);
    // The node restarts: no lists for a while, the source waits.
    app.walletState.connected = false;
    // Disconnected with an empty list, the page has nothing to check the source against, so it
    // keeps the source.
    app.walletState.addresses.clear();
    imgui.runFrames(2, ui);
    EXPECT_EQ(std::string(sendForm().fromAddress), kSource);
    // The other wallet's addresses arrive; none is the old source.
    app.walletState.connected = true;
    // Once a list arrives without the old source, the source is cleared. The index at the old
    // position does not pick another row.
    app.walletState.addresses = {address(test::saplingLike("zs", 21), "shielded", 50.0),
                                 address(test::saplingLike("zs", 23), "shielded", 3.0)};
    imgui.runFrames(2, ui);
    EXPECT_STREQ(sendForm().fromAddress, "");
    EXPECT_EQ(sendForm().sourceIndex, -1);
    EXPECT_EQ(sendForm().sourcePreview, "Select a source address...") << "not the row at the old index";
    EXPECT_EQ(lastSendPage().reviewBlock, sr::ReviewBlock::NoSource);
}

TEST_F(SendConfirm, ConfirmWhileSyncingIsRefusedAndThePopupStays) {
    fill(2.0);
    openPopup();
    // Syncing is turned on after the popup opened. Confirm then refuses: the popup stays, nothing
    // is submitted, and the status time is the current clock.
    app.walletState.syncing = true;
    click(lastSendConfirm().confirmMin, lastSendConfirm().confirmMax);
    EXPECT_TRUE(sendForm().showConfirm);
    EXPECT_FALSE(sendForm().submitting);
    EXPECT_EQ(sendForm().statusText, "Cannot send now \xE2\x80\x94 check connection, sync, and available balance.");
    EXPECT_EQ(sendForm().resultTime, clock);
    click(lastSendConfirm().cancelMin, lastSendConfirm().cancelMax);
    EXPECT_FALSE(sendForm().showConfirm);
}

TEST_F(SendConfirm, ARefusedSendShowsTheErrorCardUntilDismissed) {
    // The App has no RPC client: its send action refuses at once.
    fill(2.0);
    openPopup();
    click(lastSendConfirm().confirmMin, lastSendConfirm().confirmMax);
    EXPECT_FALSE(sendForm().showConfirm);
    EXPECT_FALSE(sendForm().submitting);
    // The reason is the status text after the 7-character "Error: ". The toast must carry that
    // same reason, once.
    ASSERT_EQ(sendForm().statusText.rfind("Error: ", 0), 0u) << sendForm().statusText;
    const std::string reason = sendForm().statusText.substr(7);
    EXPECT_EQ(toasts(NotificationType::Error, "Transaction failed: " + reason), 1);
    EXPECT_EQ(std::string(sendForm().toAddress), kOther) << "the form keeps its values";
    EXPECT_EQ(sendForm().amount, 2.0);

    imgui.runFrames(2, ui);
    const SendPageRecord& r = lastSendPage();
    ASSERT_EQ(r.statusCard, sr::StatusCard::Error);
    // The error card sits within 30 pixels above the form card's bottom edge.
    EXPECT_LT(r.errorMax.y, r.cardMax.y) << "anchored to the form card's bottom";
    EXPECT_GT(r.errorMax.y, r.cardMax.y - 30.0f);
    click(r.copyErrorMin, r.copyErrorMax);
    // Copy Error copies the whole card text, prefix included.
    EXPECT_EQ(gClipboard, sendForm().statusText);
    // Dismiss empties the status text, and the card is gone on the next frame.
    click(r.dismissMin, r.dismissMax);
    imgui.runFrames(1, ui);
    EXPECT_EQ(lastSendPage().statusCard, sr::StatusCard::None);
    EXPECT_TRUE(sendForm().statusText.empty());
}

// A send that waited for the unlock and was cancelled on the lock screen:
// the card says so, in no error's words, and the form keeps the payment.
TEST_F(SendConfirm, ASendCancelledOnTheLockScreenSaysSoOnItsCard) {
    fill(2.0);
    openPopup();
    // The form is put into a running submission and the popup hidden, as after Confirm, before the
    // result arrives.
    sr::beginSubmission(sendForm(), clock, "Sending transaction");
    sendForm().showConfirm = false;
    // Left at their defaults, the success toast text and the toast seconds are not used by these
    // results.
    sr::ResultTexts texts;
    texts.sent = "Transaction sent!";
    texts.errorPrefix = "Error: %s";
    texts.failed = "Transaction failed";
    texts.cancelled = "Send cancelled: nothing was sent.";
    const sr::ResultToast toast =
        sr::applySendResult(sendForm(), false, std::string(::quorvex::send_rules::kSendCancelled), clock, texts);
    // A cancel gives an info toast, neither success nor error, with the cancelled text as its
    // message.
    EXPECT_TRUE(toast.info);
    EXPECT_FALSE(toast.success);
    EXPECT_EQ(toast.message, "Send cancelled: nothing was sent.");
    EXPECT_EQ(sendForm().statusText, "Send cancelled: nothing was sent.");
    EXPECT_TRUE(sendForm().lastCancelled);
    EXPECT_EQ(std::string(sendForm().toAddress), kOther) << "the payment stays for another try";
    EXPECT_EQ(sendForm().amount, 2.0);

    imgui.runFrames(3, ui);
    EXPECT_EQ(lastSendPage().statusCard, sr::StatusCard::Error);
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), "Send cancelled: nothing was sent."));
    EXPECT_FALSE(test::textDrawn(imgui.drawData(), "Error: Send cancelled"));
    // No error to copy: the card offers Dismiss only.
    EXPECT_FALSE(copyErrorDrawn());
    EXPECT_TRUE(test::textDrawn(imgui.drawData(), "Dismiss"));
    EXPECT_EQ(lastSendPage().copyErrorMax.x, 0.0f);
    const SendPageRecord& r = lastSendPage();
    // Dismiss sits at the start of the card's row, within its first quarter.
    EXPECT_GT(r.dismissMin.x, r.errorMin.x);
    EXPECT_LT(r.dismissMin.x, r.errorMin.x + 0.25f * (r.errorMax.x - r.errorMin.x)) << "at the row's start";
    click(r.dismissMin, r.dismissMax);
    imgui.runFrames(1, ui);
    EXPECT_EQ(lastSendPage().statusCard, sr::StatusCard::None);

    // Any other failure is an error again, with its Copy Error.
    sr::applySendResult(sendForm(), false, "Insufficient funds", clock, texts);
    EXPECT_FALSE(sendForm().lastCancelled);
    EXPECT_EQ(sendForm().statusText, "Error: Insufficient funds");
    imgui.runFrames(2, ui);
    EXPECT_TRUE(copyErrorDrawn());

    // So is a send refused at the confirmation after a cancelled one.
    sr::applySendResult(sendForm(), false, std::string(::quorvex::send_rules::kSendCancelled), clock, texts);
    imgui.runFrames(2, ui);
    ASSERT_FALSE(copyErrorDrawn());
    click(lastSendPage().dismissMin, lastSendPage().dismissMax);
    imgui.runFrames(1, ui);
    openPopup();
    app.walletState.syncing = true;
    click(lastSendConfirm().confirmMin, lastSendConfirm().confirmMax);
    click(lastSendConfirm().cancelMin, lastSendConfirm().cancelMax);
    imgui.runFrames(2, ui);
    EXPECT_EQ(sendForm().statusText, "Cannot send now \xE2\x80\x94 check connection, sync, and available balance.");
    EXPECT_FALSE(sendForm().lastCancelled);
    EXPECT_TRUE(copyErrorDrawn());
}

// A memo of the symbols people type is drawn as typed in the memo field, the
// confirmation and History's open row, under either font loader: the glyphs
// drawn are the memo's own, none a "?" or the replacement character.
TEST_F(SendConfirm, AMemoOfCommonSymbolsIsDrawnAsTypedEverywhere) {
    // A memo of a check mark, an arrow, a bullet and an ellipsis between plain words.
    const std::string memo = "\u2713 paid \u2192 Ana \u2022 rent \u2026";
    const std::string drawnMemo = "\u2713paid\u2192Ana\u2022rent\u2026";  // what is drawn, blanks aside
    const auto expectDrawnAsTyped = [&](const char* where) {
        EXPECT_NE(test::drawnText(imgui.drawData()).find(drawnMemo), std::string::npos)
            << where << ": " << test::drawnText(imgui.drawData());
        for (const std::string& run : test::drawnTextRuns(imgui.drawData())) {
            if (run.find("paid") == std::string::npos) continue;
            EXPECT_EQ(run.find('?'), std::string::npos) << where << ": " << run;
            EXPECT_EQ(run.find("\uFFFD"), std::string::npos) << where << ": " << run;
        }
    };
    Typography& type = Typography::instance();
    // Once per font loader. colorEmoji selects the loader named in the trace, and reload rebuilds
    // the fonts with it.
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "FreeType" : "stb_truetype");
        type.colorEmoji = colour;
        ASSERT_TRUE(type.reload(imgui.io(), 1.0f));
        // The form is emptied in each pass so fill starts from defaults under the new fonts.
        sendForm() = SendFormState{};
        fill(2.0, kOther, memo.c_str());
        imgui.runFrames(2, ui);
        expectDrawnAsTyped("memo field");
        openPopup();
        ASSERT_TRUE(lastSendConfirm().memoShown);
        imgui.runFrames(2, ui);
        expectDrawnAsTyped("confirmation");
        sendForm().showConfirm = false;

        // The History page's state is reset, and a received entry carries the same memo into the
        // list.
        transactionsPageState() = TransactionsPageState{};
        TransactionInfo received;
        received.txid = "ab01";
        received.type = "receive";
        received.amount = 2.0;
        received.timestamp = static_cast<std::int64_t>(std::time(nullptr)) - 100;
        received.confirmations = 3;
        received.address = kSource;
        received.memo = memo;
        app.walletState.transactions = {received};
        app.walletState.lastTransactionUpdate += 1;
        const std::function<void()> history = [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1000, 700));
            ImGui::Begin("history", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            RenderTransactionsTab(&app);
            ImGui::End();
        };
        imgui.runFrames(2, history);
        ASSERT_FALSE(lastTransactionsPageLayout().rowMin.empty());
        // Clicking the first row opens it, which draws its memo.
        imgui.click(test::centreOf(lastTransactionsPageLayout().rowMin[0], lastTransactionsPageLayout().rowMax[0]),
                    history);
        imgui.runFrames(2, history);
        expectDrawnAsTyped("History");
        app.walletState.transactions.clear();
    }
    // Puts the shared typography flag back to false for the tests that follow.
    type.colorEmoji = false;
}

TEST_F(SendConfirm, ProgressAndSuccessCardsWithTheShortenedIdHiddenAfterTheTimeout) {
    imgui.runFrames(2, ui);
    // A submission started now shows the Progress card.
    sr::beginSubmission(sendForm(), clock, "Sending transaction");
    imgui.runFrames(1, ui);
    EXPECT_EQ(lastSendPage().statusCard, sr::StatusCard::Progress);

    // A 64-character id, which is over the 32-character threshold, so the card shows 14 + "..." +
    // 14.
    const std::string id = std::string(14, 'a') + std::string(36, '0') + std::string(14, 'f');
    sr::applySendResult(sendForm(), true, id, clock, {"Transaction sent!", "ok", "Error: %s", "failed", 4.0f});
    imgui.runFrames(2, ui);
    const SendPageRecord& r = lastSendPage();
    EXPECT_EQ(r.statusCard, sr::StatusCard::Success);
    EXPECT_EQ(r.txidLine, "TxID: " + std::string(14, 'a') + "..." + std::string(14, 'f'));
    click(r.copyTxidMin, r.copyTxidMax);
    EXPECT_EQ(gClipboard, id) << "the full id";
    // The copy also raises one Info toast.
    EXPECT_EQ(toasts(NotificationType::Info, "TxID copied to clipboard"), 1);

    // 10.5 s after the result, the success card is no longer drawn.
    clock += 10.5;
    imgui.runFrames(1, ui);
    EXPECT_EQ(lastSendPage().statusCard, sr::StatusCard::None);
}

TEST_F(SendConfirm, CancelAsksOnlyForContentAndUndoRestoresWithinEightSeconds) {
    // Only a source: cleared at once, and Undo brings the source back.
    imgui.runFrames(2, ui);
    ASSERT_EQ(std::string(sendForm().fromAddress), kSource);
    // With only a source there is no confirmation. A snapshot is taken at once, holding the source
    // so Undo can bring it back.
    click(lastSendPage().cancelMin, lastSendPage().cancelMax);
    EXPECT_FALSE(lastSendPage().clearPopup);
    EXPECT_EQ(sendForm().undoTime, clock);
    EXPECT_EQ(std::string(sendForm().undoFrom), kSource);

    // A filled form asks first; Keep keeps it.
    sendForm() = SendFormState{};
    fill(3.0);
    // The High tier is set by hand so that Undo can be checked to restore it along with the fee.
    sendForm().feeTier = 2;
    sendForm().fee = 0.0002;
    click(lastSendPage().cancelMin, lastSendPage().cancelMax);
    imgui.runFrames(1, ui);
    ASSERT_TRUE(lastSendPage().clearPopup);
    // Keep closes the confirmation and leaves every value in place.
    click(lastSendPage().keepMin, lastSendPage().keepMax);
    EXPECT_EQ(sendForm().amount, 3.0);
    click(lastSendPage().cancelMin, lastSendPage().cancelMax);
    imgui.runFrames(1, ui);
    click(lastSendPage().yesClearMin, lastSendPage().yesClearMax);
    EXPECT_EQ(sendForm().amount, 0.0);
    EXPECT_STREQ(sendForm().toAddress, "");

    // 7.9 s is still inside the 8-second window.
    clock += 7.9;
    imgui.runFrames(1, ui);
    ASSERT_TRUE(lastSendPage().undoButton);
    click(lastSendPage().undoMin, lastSendPage().undoMax);
    EXPECT_EQ(sendForm().amount, 3.0);
    EXPECT_EQ(std::string(sendForm().toAddress), kOther);
    EXPECT_STREQ(sendForm().memo, "lunch");
    EXPECT_EQ(std::string(sendForm().fromAddress), kSource);
    EXPECT_EQ(sendForm().fee, 0.0002);
    EXPECT_EQ(sendForm().feeTier, 2) << "the tier comes back with its fee";
    // Undo uses up the snapshot, so its time goes back to 0.
    EXPECT_EQ(sendForm().undoTime, 0.0);
    EXPECT_EQ(toasts(NotificationType::Info, "Form restored"), 1);

    // At 8 seconds the offer is gone.
    click(lastSendPage().cancelMin, lastSendPage().cancelMax);
    imgui.runFrames(1, ui);
    click(lastSendPage().yesClearMin, lastSendPage().yesClearMax);
    // 8 s after the clear, the button is gone and the snapshot dropped.
    clock += 8.0;
    imgui.runFrames(1, ui);
    EXPECT_FALSE(lastSendPage().undoButton);
    EXPECT_EQ(sendForm().undoTime, 0.0);
}

TEST_F(SendConfirm, RecentSendsListWhatWasSentAndLeadToHistory) {
    // Tall enough for the list below the form card.
    imgui.setDisplaySize(ImVec2(1280, 1400));
    pageHeight = 1350.0f;
    imgui.runFrames(2, ui);
    EXPECT_EQ(lastSendPage().recentRows, 0u) << "the empty state";
    // Entries with a fixed time and 3 confirmations, so only their type, address and amount vary.
    const auto entry = [](const char* txid, const char* type, const std::string& to, double amount) {
        TransactionInfo t = tx(type, to, amount);
        t.txid = txid;
        t.timestamp = 1'700'000'000;
        t.confirmations = 3;
        return t;
    };
    // A payment out, a receipt, and a shielding into the wallet's own address
    // (the node lists its send and its receipt): only the payment was sent.
    app.walletState.zAddresses = {address(kSource, "shielded", 10.0)};
    // The shielding appears as a send and a receipt with the same txid. Neither counts, which
    // leaves only "p" as sent.
    app.walletState.transactions = {entry("p", "send", kOther, -1.0), entry("r", "receive", kSource, 2.0),
                                    entry("s", "send", kSource, -0.5), entry("s", "receive", kSource, 0.5)};
    app.walletState.lastTransactionUpdate += 1;
    imgui.runFrames(2, ui);
    EXPECT_EQ(lastSendPage().recentRows, 1u);
    EXPECT_EQ(lastSendPage().recentAddresses, std::vector<std::string>{kOther});
    EXPECT_EQ(lastSendPage().recentAmounts, std::vector<std::string>{"-1.0000 QRVX"});
    ImGuiWindow* rows = test::drawnWindow("RecentSendRows");
    ASSERT_NE(rows, nullptr);
    // A click near the top of the list's inner area lands on its first row and switches the App to
    // History.
    imgui.click(ImVec2(rows->InnerRect.Min.x + 60.0f, rows->InnerRect.Min.y + 5.0f), ui);
    EXPECT_EQ(app.currentPage, NavPage::History);
}

}  // namespace
}  // namespace quorvex::ui
