// Pending sends: the optimistic row and the confirmed-balance deduction from
// the node's acceptance of a send until its operation is settled, and how
// they survive fresh balances from the core and address refreshes.
#include "app/app.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvex {
namespace {

// kZ is shielded, kT transparent, and kTo is in neither wallet list.
const std::string kZ = "zs1source";
const std::string kT = "Rtransparent";
const std::string kTo = "zs1recipient";

// The wallet before a send: 10 confirmed in the shielded source, 4 in the
// transparent address.
void fundWallet(App& app) {
    // 10 shielded plus 4 transparent gives 14. Spendable and confirmed figures are equal and
    // nothing is unconfirmed, so every deduction shows directly.
    AddressInfo z(kZ);
    z.type = "shielded";
    z.balance = z.confirmedBalance = 10.0;
    AddressInfo t(kT);
    t.balance = t.confirmedBalance = 4.0;
    app.walletState.zAddresses = {z};
    app.walletState.tAddresses = {t};
    app.walletState.shieldedBalance = app.walletState.confirmedShielded = 10.0;
    app.walletState.transparentBalance = app.walletState.confirmedTransparent = 4.0;
    app.walletState.totalBalance = app.walletState.confirmedTotal = 14.0;
    app.walletState.unconfirmedBalance = 0.0;
}

// Looks in the shielded list, then the transparent one. An unknown address yields NaN, which never
// compares equal, so a test naming one fails.
double confirmedOf(const App& app, const std::string& address) {
    for (const auto* list : {&app.walletState.zAddresses, &app.walletState.tAddresses}) {
        for (const AddressInfo& a : *list) {
            if (a.address == address) return a.confirmedBalance;
        }
    }
    return NAN;
}

// A confirmed 2.5 send as a node listing would report it.
TransactionInfo nodeRow(const std::string& txid) {
    TransactionInfo row;
    row.txid = txid;
    row.type = "send";
    row.amount = -2.5;
    row.confirmations = 1;
    row.timestamp = 1700000000;
    return row;
}

TEST(PendingSends, BalancesAndRows) {
    struct Expect {
        double source;  // confirmed balance of the case's source address
        double shielded, transparent, total, unconfirmed;
        std::vector<std::string> txids;  // the list, in order
    };
    struct Case {
        const char* name;
        std::string source;
        std::function<void(App&)> steps;
        Expect expect;
    };
    // Worked figures: 2.5 from kZ gives 10 → 7.5 and a total of 14 → 11.5, with 2.5 unconfirmed.
    // 6.0 from kT clamps the address and transparent figures at 0, yet the total still falls by
    // the full 6 to 8.
    const Case cases[] = {
        {"2.5 from 10", kZ, [](App& a) { a.recordPendingSend("op1", kZ, kTo, 2.5, "hi", 0.0001); },
         {7.5, 7.5, 4.0, 11.5, 2.5, {"op1", "older"}}},
        {"recorded twice, deducted once", kZ,
         [](App& a) {
             // The second record for op1 deducts nothing more, and its memo change stays out of
             // the balances.
             a.recordPendingSend("op1", kZ, kTo, 2.5, "hi", 0.0001);
             a.recordPendingSend("op1", kZ, kTo, 2.5, "changed", 0.0001);
         },
         {7.5, 7.5, 4.0, 11.5, 2.5, {"op1", "older"}}},
        {"-2.5 is 2.5", kZ, [](App& a) { a.recordPendingSend("op1", kZ, kTo, -2.5, "", 0.0001); },
         {7.5, 7.5, 4.0, 11.5, 2.5, {"op1", "older"}}},
        {"transparent source", kT, [](App& a) { a.recordPendingSend("op1", kT, kTo, 1.0, "", 0.0001); },
         {3.0, 10.0, 3.0, 13.0, 1.0, {"op1", "older"}}},
        {"clamped at 0", kT, [](App& a) { a.recordPendingSend("op1", kT, kTo, 6.0, "", 0.0001); },
         {0.0, 10.0, 0.0, 8.0, 6.0, {"op1", "older"}}},
        {"an address in neither list still changes the totals", kZ,
         [](App& a) { a.recordPendingSend("op1", "zs1elsewhere", kTo, 1.0, "", 0.0001); },
         {10.0, 9.0, 4.0, 13.0, 1.0, {"op1", "older"}}},
        {"an empty operation id records nothing", kZ,
         [](App& a) { a.recordPendingSend("", kZ, kTo, 1.0, "", 0.0001); },
         {10.0, 10.0, 4.0, 14.0, 0.0, {"older"}}},
        {"promoted without the node's row", kZ,
         [](App& a) {
             a.recordPendingSend("op1", kZ, kTo, 2.5, "", 0.0001);
             // With no node row for txT, the optimistic row is renamed in place and stays first.
             a.promotePendingSendRow("op1", "txT");
         },
         {7.5, 7.5, 4.0, 11.5, 2.5, {"txT", "older"}}},
        {"promoted while the node's row is listed", kZ,
         [](App& a) {
             a.recordPendingSend("op1", kZ, kTo, 2.5, "", 0.0001);
             a.walletState.transactions.push_back(nodeRow("txT"));
             // When the node already lists txT, the optimistic row is dropped rather than renamed,
             // so txT appears once, at the node's position.
             a.promotePendingSendRow("op1", "txT");
         },
         {7.5, 7.5, 4.0, 11.5, 2.5, {"older", "txT"}}},
        {"refunded", kZ,
         [](App& a) {
             a.recordPendingSend("op1", kZ, kTo, 2.5, "", 0.0001);
             a.recordPendingSend("op2", kT, kTo, 1.0, "", 0.0001);
             // The refund gives back both 2.5 and 1.0, restoring 14. The unknown id is ignored.
             a.removePendingSends({"op1", "op2", "unknown"}, true);
         },
         {10.0, 10.0, 4.0, 14.0, 0.0, {"older"}}},
        {"removed keeping the deduction", kZ,
         [](App& a) {
             a.recordPendingSend("op1", kZ, kTo, 2.5, "", 0.0001);
             // false removes the row but leaves the 2.5 deducted, for when the node's figures will
             // already carry it.
             a.removePendingSends({"op1"}, false);
         },
         {7.5, 7.5, 4.0, 11.5, 2.5, {"older"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        fundWallet(app);
        // An older node row is present, so each case also checks where the optimistic row lands.
        app.walletState.transactions = {nodeRow("older")};
        c.steps(app);
        EXPECT_DOUBLE_EQ(confirmedOf(app, c.source), c.expect.source);
        EXPECT_DOUBLE_EQ(app.walletState.confirmedShielded, c.expect.shielded);
        EXPECT_DOUBLE_EQ(app.walletState.confirmedTransparent, c.expect.transparent);
        EXPECT_DOUBLE_EQ(app.walletState.confirmedTotal, c.expect.total);
        EXPECT_DOUBLE_EQ(app.walletState.unconfirmedBalance, c.expect.unconfirmed);
        // The balances that count unconfirmed funds are the node's alone.
        EXPECT_DOUBLE_EQ(app.walletState.totalBalance, 14.0);
        EXPECT_DOUBLE_EQ(app.walletState.zAddresses[0].balance, 10.0);
        std::vector<std::string> txids;
        for (const TransactionInfo& t : app.walletState.transactions) txids.push_back(t.txid);
        EXPECT_EQ(txids, c.expect.txids);
    }
}

// A negative amount is stored as 2.5 and shown as -2.5, with 0 confirmations, the recipient and
// source, and the memo.
TEST(PendingSends, TheOptimisticRow) {
    App app;
    fundWallet(app);
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    app.recordPendingSend("op1", kZ, kTo, -2.5, "first", 0.0002);
    const std::int64_t createdAt = app.pendingSends.at("op1").createdAt;
    EXPECT_GE(createdAt, before);
    EXPECT_EQ(app.pendingSends.at("op1"), (PendingSend{kZ, kTo, "first", 2.5, 0.0002, createdAt}));

    // Recording again keeps the first time and rewrites the row in place.
    app.walletState.transactions.insert(app.walletState.transactions.begin(), nodeRow("newer"));
    // A newer row now sits first, so op1's row is at index 1. Re-recording rewrites it there and
    // keeps the original createdAt.
    app.recordPendingSend("op1", kZ, kTo, 2.5, "second", 0.0002);
    ASSERT_EQ(app.walletState.transactions.size(), 2u);
    const TransactionInfo& row = app.walletState.transactions[1];
    EXPECT_EQ(row, (TransactionInfo{"op1", "send", -2.5, createdAt, 0, kTo, kZ, "second"}));
    EXPECT_EQ(app.pendingSends.at("op1").createdAt, createdAt);

    // Promoted: the real txid, no confirmations, the time it was recorded with.
    app.promotePendingSendRow("op1", "txT");
    EXPECT_EQ(app.walletState.transactions[1], (TransactionInfo{"txT", "send", -2.5, createdAt, 0, kTo, kZ, "second"}));
    // Nothing happens for an unknown operation or an empty txid.
    const auto rows = app.walletState.transactions;
    app.promotePendingSendRow("op2", "txU");
    // "txT" is no longer an operation id, and an empty txid is rejected anyway, so neither call
    // changes the rows.
    app.promotePendingSendRow("txT", "");
    EXPECT_EQ(app.walletState.transactions, rows);
}

// Fresh node figures as the core refresh delivers them.
CoreRefreshResult coreResult(double shielded, double transparent) {
    // Sets the spendable and confirmed figures equal, as fundWallet does.
    CoreRefreshResult r;
    r.balancesValid = true;
    r.shielded = r.confirmedShielded = shielded;
    r.transparent = r.confirmedTransparent = transparent;
    r.total = r.confirmedTotal = shielded + transparent;
    return r;
}

// The deduction is applied to each fresh node figure, never accumulated: three refreshes of 10
// each give 7.5, not 10 - 3 × 2.5.
TEST(PendingSends, CoreResultsDeductFromTheTotalsOnly) {
    App app;
    fundWallet(app);
    app.recordPendingSend("op1", kZ, kTo, 2.5, "", 0.0001);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        app.applyCoreRefresh(coreResult(10.0, 4.0));
        EXPECT_DOUBLE_EQ(confirmedOf(app, kZ), 7.5) << "the address is deducted once";
        EXPECT_DOUBLE_EQ(app.walletState.confirmedShielded, 7.5);
        EXPECT_DOUBLE_EQ(app.walletState.confirmedTotal, 11.5);
        EXPECT_DOUBLE_EQ(app.walletState.unconfirmedBalance, 2.5);
    }
    // A result without balances leaves the figures, deduction included.
    app.applyCoreRefresh(CoreRefreshResult{});
    EXPECT_DOUBLE_EQ(app.walletState.confirmedTotal, 11.5);
    EXPECT_DOUBLE_EQ(confirmedOf(app, kZ), 7.5);
}

// Each address result carries the node's 10, and the address shows 7.5. The totals from fundWallet
// stay at 14 - 2.5 = 11.5, not reduced again.
TEST(PendingSends, AddressResultsDeductFromTheAddressOnly) {
    App app;
    fundWallet(app);
    app.recordPendingSend("op1", kZ, kTo, 2.5, "", 0.0001);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        AddressRefreshResult r;
        r.zAddresses = {app.walletState.zAddresses[0]};
        r.zAddresses[0].confirmedBalance = 10.0;  // the node's figure
        r.tAddresses = app.walletState.tAddresses;
        app.applyAddressRefreshResult(std::move(r), 2, app.collectWalletAddresses());
        EXPECT_DOUBLE_EQ(confirmedOf(app, kZ), 7.5);
        EXPECT_DOUBLE_EQ(app.walletState.confirmedTotal, 11.5) << "the totals are deducted once";
    }
}

// "settled" has a pending send but is not tracked. After a complete listing only op1 and op2 keep
// rows, newest createdAt first, ahead of the node's rows.
TEST(PendingSends, RowsOfRunningSendsSurviveACompleteListing) {
    App app;
    fundWallet(app);
    app.recordPendingSend("op1", kZ, kTo, 2.5, "", 0.0001);
    app.recordPendingSend("op2", kZ, kTo, 1.0, "", 0.0001);
    app.pendingSends.at("op2").createdAt += 10;  // the newer one
    app.recordPendingSend("settled", kZ, kTo, 1.0, "", 0.0001);
    app.pendingOperationIds = {"op1", "op2"};
    TransactionRefreshResult listing;
    listing.transactions = {nodeRow("older")};
    app.applyTransactionRefreshResult(std::move(listing), true);
    std::vector<std::string> txids;
    for (const TransactionInfo& t : app.walletState.transactions) txids.push_back(t.txid);
    EXPECT_EQ(txids, (std::vector<std::string>{"op2", "op1", "older"}));
}


// A refresh result clears sendSubmitting only when no operation is still tracked.
TEST(PendingSends, AddressAndTransactionResultsSettleTheSend) {
    struct Case {
        const char* name;
        bool addressResult;  // else a transaction result
        bool operationRunning;
        bool settled;
    };
    const Case cases[] = {
        {"address result, nothing running", true, false, true},
        {"transaction result, nothing running", false, false, true},
        {"address result, an operation running", true, true, false},
        {"transaction result, an operation running", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        app.sendSubmitting = true;
        app.addressRefreshRequested = c.addressResult;  // the address result answers it
        if (c.operationRunning) app.pendingOperationIds = {"op1"};
        if (c.addressResult) {
            app.applyAddressRefreshResult(AddressRefreshResult{}, 0, "");
        } else {
            app.applyTransactionRefreshResult(TransactionRefreshResult{}, true);
        }
        EXPECT_EQ(app.sendSubmitting, !c.settled);
    }
}


// A completion is removed before it runs, so one registered from inside it survives. A null entry
// still counts as found. Only an unknown or already finished id returns false.
TEST(PendingSends, CompletionsAreCalledOnce) {
    App app;
    std::vector<std::string> heard;
    app.sendCallbacks["op1"] = [&](bool ok, const std::string& text) {
        heard.push_back((ok ? "ok " : "failed ") + text);
        // A completion may start another send, registering a new one.
        app.sendCallbacks["op2"] = [&](bool, const std::string& t) { heard.push_back("second " + t); };
    };
    app.sendCallbacks["silent"] = nullptr;
    EXPECT_TRUE(app.finishPendingSend("op1", true, "txT"));
    EXPECT_FALSE(app.finishPendingSend("op1", true, "txT"));
    EXPECT_TRUE(app.finishPendingSend("silent", false, "gone"));
    EXPECT_FALSE(app.finishPendingSend("never", false, "x"));
    EXPECT_EQ(heard, (std::vector<std::string>{"ok txT"}));
    EXPECT_TRUE(app.sendCallbacks.count("op2"));
}

// Resetting the connection fails every completion with the reset's reason and drops the pending
// sends.
TEST(PendingSends, AConnectionResetDropsThemAndTellsTheCompletions) {
    App app;
    fundWallet(app);
    app.recordPendingSend("op1", kZ, kTo, 2.5, "", 0.0001);
    app.pendingOperationIds = {"op1"};
    std::vector<std::string> heard;
    app.sendCallbacks["op1"] = [&](bool ok, const std::string& text) { heard.push_back((ok ? "ok " : "failed ") + text); };
    app.resetConnectionState("Daemon restart");
    EXPECT_TRUE(app.pendingSends.empty());
    EXPECT_TRUE(app.sendCallbacks.empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"failed Daemon restart"}));
}

// Markers match case-sensitively: "Invalid sapling spend proof" asks for a rescan, the lowercase
// form does not. Empty text never does.
TEST(PendingSendRules, RescanMarkers) {
    struct Case {
        const char* text;
        bool rescan;
    };
    const Case cases[] = {
        {"shielded-requirements-not-met", true},
        {"tx rejected: shielded requirements not met", true},
        {"missing sapling anchor", true},
        {"Invalid sapling spend proof", true},
        {"Invalid output proof", true},
        {"bad-txns-sapling-spend-description-invalid", true},
        {"unanchored", true},
        {"Anchor", false},
        {"invalid sapling spend proof", false},
        {"Insufficient shielded funds, have 1, need 2", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pending_send_rules::needsRescan(c.text), c.rescan) << c.text;
        const std::string shown = pending_send_rules::failureText(c.text, "HINT");
        EXPECT_EQ(shown, c.rescan ? std::string(c.text) + "\n\nHINT" : std::string(c.text)) << c.text;
    }
}

// The plan settles completed ids, then missing ones. It keeps the deduction for successes with a
// txid and refunds every other settled id. refreshAll follows anySucceeded.
TEST(PendingSendRules, OutcomePlan) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    using Ids = std::vector<std::string>;
    struct Case {
        const char* name;
        services::OperationStatusResult result;
        Pairs successes, failures;
        Ids settled, keep, refund;
        bool refreshAll;
    };
    const auto result = [](Ids completed, Ids missing, std::unordered_map<std::string, std::string> txids,
                           std::unordered_map<std::string, std::string> errors, bool any) {
        services::OperationStatusResult r;
        r.completedIds = std::move(completed);
        r.missingIds = std::move(missing);
        r.txidByOperation = std::move(txids);
        r.errorByOperation = std::move(errors);
        r.anySucceeded = any;
        return r;
    };
    const Case cases[] = {
        {"nothing ended", result({}, {}, {}, {}, false), {}, {}, {}, {}, {}, false},
        {"successes in reply order", result({"b", "a"}, {}, {{"a", "ta"}, {"b", "tb"}}, {}, true),
         {{"b", "tb"}, {"a", "ta"}}, {}, {"b", "a"}, {"b", "a"}, {}, true},
        {"a success without a txid is refunded", result({"a", "b"}, {}, {{"b", "tb"}}, {}, true),
         {{"b", "tb"}}, {}, {"a", "b"}, {"b"}, {"a"}, true},
        {"failures and missing ids are refunded",
         result({"f"}, {"m"}, {}, {{"f", "Transaction failed"}}, false),
         {}, {{"f", "Transaction failed"}}, {"f", "m"}, {}, {"f", "m"}, false},
        {"mixed", result({"s", "f"}, {"m"}, {{"s", "ts"}}, {{"f", "x"}}, true),
         {{"s", "ts"}}, {{"f", "x"}}, {"s", "f", "m"}, {"s"}, {"f", "m"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pending_send_rules::OutcomePlan plan = pending_send_rules::planOutcomes(c.result);
        EXPECT_EQ(plan.successes, c.successes);
        EXPECT_EQ(plan.failures, c.failures);
        EXPECT_EQ(plan.settled, c.settled);
        EXPECT_EQ(plan.missing, c.result.missingIds);
        EXPECT_EQ(plan.keepDeduction, c.keep);
        EXPECT_EQ(plan.refund, c.refund);
        EXPECT_EQ(plan.refreshAll, c.refreshAll);
    }

    // Every copy of a settled id is removed, and the order of the rest is kept.
    std::vector<std::string> tracked = {"a", "b", "a", "c"};
    pending_send_rules::removeSettledIds(tracked, {"a"});
    EXPECT_EQ(tracked, (std::vector<std::string>{"b", "c"}));
}

}  // namespace
}  // namespace quorvex
