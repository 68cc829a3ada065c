// The transactions list model: fingerprint and row key, merging a send with
// its shielded receive, the summary figures, the four orders, the filters
// and search, paging, and the caches that spare the rebuilds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "chat/chat_memo.h"
#include "services/wallet_state.h"
#include "tx_fixture.h"
#include "ui/pages/history/tx_model.h"
#include "util/amount_address.h"
#include "util/fnv1a.h"

namespace quorvex::ui {
namespace {

// Forwards any argument list to the fixture, so each table row keeps the fixture's defaults for
// memo and sender.
const auto tx = [](auto&&... args) { return test::makeTransaction(std::forward<decltype(args)>(args)...); };

// Builds a row directly, without merging, for comparator and filter cases that need exact field
// values; the index fields keep their defaults.
TransactionRow row(std::string txid, std::string type, double amount, std::int64_t timestamp, int confirmations,
                   bool merged = false) {
    TransactionRow r;
    r.txid = std::move(txid);
    r.type = std::move(type);
    r.amount = amount;
    r.timestamp = timestamp;
    r.confirmations = confirmations;
    r.merged = merged;
    return r;
}

// ---- Fingerprint and row key ----

TEST(TxModelFingerprint, SharedByteHashKeepsItsStartValue) {
    // Pins the shared byte hash on fixed inputs, so a change to it shows here before it silently
    // shifts every fingerprint and row key checked below.
    EXPECT_EQ(util::fnv1a64(""), 0x14650fb0739d0383ULL);
    EXPECT_EQ(util::fnv1a64("abc"), 0xe16801510db89efdULL);
}

// A fixed two-entry list and change time must give this exact fingerprint, and the row key mixes
// that fingerprint with the sort order, so the same list under two orders yields two keys.
TEST(TxModelFingerprint, HandComputedTwoEntryList) {
    const std::vector<TransactionInfo> list = {
        tx("aa", "send", -1.5, 1700000000, 0, "zs1x"),
        tx("aa", "receive", 1.25, 1700000100, -2, "t1y"),
    };
    const std::uint64_t fp = transactionListFingerprint(list, 1700000200);
    EXPECT_EQ(fp, 0x74b34a40d69b1830ULL);
    EXPECT_EQ(transactionRowKey(fp, TransactionSortDateNewest), 0x5008763b8ecd2adfULL);
    EXPECT_EQ(transactionRowKey(fp, TransactionSortAmountLow), 0x5008793b8ecd2ff8ULL);

    WalletState state;
    state.transactions = list;
    state.lastTransactionUpdate = 1700000200;
    // The WalletState overload must agree with the explicit one when lastTransactionUpdate holds
    // the same time.
    EXPECT_EQ(transactionListFingerprint(state), fp) << "the wallet state's change time is the one folded";
}

// Each case edits one copy of the base list and states whether the fingerprint must move, which
// fixes which fields the row cache treats as its key.
TEST(TxModelFingerprint, CoversTheKeyFieldsOnly) {
    const std::vector<TransactionInfo> base = {
        tx("t1", "send", -2.0, 100, 3, "zsA", "memo", "zsFrom"),
        tx("t2", "receive", 1.0, 90, 4, "t1B"),
    };
    const std::uint64_t fp = transactionListFingerprint(base, 50);
    struct Case {
        const char* what;
        void (*edit)(std::vector<TransactionInfo>&, std::int64_t&);
        bool changes;
    };
    const Case cases[] = {
        {"memo", [](auto& l, auto&) { l[0].memo = "other"; }, false},
        {"from address", [](auto& l, auto&) { l[0].from_address = "zsElse"; }, false},
        {"a new confirmation", [](auto& l, auto&) { l[1].confirmations += 1; }, true},
        {"amount", [](auto& l, auto&) { l[0].amount = -2.00000001; }, true},
        {"timestamp", [](auto& l, auto&) { l[1].timestamp = 91; }, true},
        {"type", [](auto& l, auto&) { l[1].type = "mined"; }, true},
        {"address", [](auto& l, auto&) { l[1].address = "t1C"; }, true},
        {"txid", [](auto& l, auto&) { l[0].txid = "t3"; }, true},
        {"change time", [](auto&, auto& at) { at = 51; }, true},
        {"an entry more", [](auto& l, auto&) { l.push_back(l[1]); }, true},
        {"text split elsewhere", [](auto& l, auto&) { l[0].type = "sen"; l[0].address = "dzsA"; }, true},
        {"a fee learnt", [](auto& l, auto&) { l[0].fee = 0.0001; }, true},
    };
    // Every case starts again from an untouched copy and change time 50, so no edit leaks into the
    // next case.
    for (const Case& c : cases) {
        std::vector<TransactionInfo> list = base;
        std::int64_t at = 50;
        c.edit(list, at);
        EXPECT_EQ(transactionListFingerprint(list, at) != fp, c.changes) << c.what;
    }
    // The two date orders must give different row keys, or rows cached for one order could be
    // served for the other.
    EXPECT_NE(transactionRowKey(fp, TransactionSortDateNewest), transactionRowKey(fp, TransactionSortDateOldest));
}

// ---- Merging and summary ----

// A row reduced to what merging decides.
struct RowShape {
    // The row's type after merging, such as shield, move or send.
    std::string type;
    // Index of the entry the row starts from; shapes sorts on it, so a table's expected rows need
    // not follow any display order.
    int source;
    // Index of the merged send entry, or -1 on a plain row.
    int send;
    // Index of the merged receive entry, or -1 on a plain row.
    int receive;
    bool operator==(const RowShape&) const = default;
};

// Reduces rows to their merge shape and sorts them by source index, so the same expected list
// holds whichever of the four orders built them.
std::vector<RowShape> shapes(const std::vector<TransactionRow>& rows) {
    std::vector<RowShape> out;
    for (const auto& r : rows) out.push_back({r.type, r.sourceIndex, r.sendIndex, r.receiveIndex});
    std::sort(out.begin(), out.end(), [](const RowShape& a, const RowShape& b) { return a.source < b.source; });
    return out;
}

// GoogleTest finds this overload and prints failing RowShape values readably instead of as raw
// bytes.
void PrintTo(const RowShape& s, std::ostream* os) {
    *os << "{" << s.type << " " << s.source << " " << s.send << " " << s.receive << "}";
}

// The tables show a send merging only with the shielded, or own-address, receive of its txid that
// directly follows it: in send, t-receive, z-receive nothing merges, while in t-receive, send,
// z-receive the last two merge into a shield row.
TEST(TxModelRows, MergeAndSummary) {
    struct Case {
        const char* what;
        std::vector<TransactionInfo> list;
        std::vector<RowShape> rows;
        TransactionSummary summary;
        // Addresses the wallet owns; left empty, the case runs with no own-address set at all.
        OwnAddressSet own = {};
    };
    // Summary fields: received, sent and mined counts (transactions, not
    // rows), then their totals. A move between own addresses counts only its
    // fee (none known here) as sent.
    const std::vector<Case> cases = {
        {"empty list", {}, {}, {}},
        {"send + z-receive: one shield row, a move that sent nothing",
         {tx("a", "send", -2.5, 100, 1, "zsFrom"), tx("a", "receive", 2.0, 90, 3, "zsTo")},
         {{"shield", 0, 0, 1}},
         {0, 1, 0, 0.0, 0.0, 0.0}},
        {"send + t-receive: two plain rows",
         {tx("a", "send", -2.5, 100, 1, "zsFrom"), tx("a", "receive", 2.0, 90, 3, "t1To")},
         {{"send", 0, -1, -1}, {"receive", 1, -1, -1}},
         {1, 1, 0, 2.0, 2.5, 0.0}},
        {"send to the transparent address a receive is at: one move row",
         {tx("a", "send", -0.25, 100, 1, "t1Own"), tx("a", "receive", 0.25, 100, 1, "t1Own")},
         {{"move", 0, 0, 1}},
         {0, 1, 0, 0.0, 0.0, 0.0}},
        {"send / t-receive / z-receive: the rows stay plain and the cards add them up",
         {tx("a", "send", -3.0, 100, 1, "zsFrom"), tx("a", "receive", 1.0, 100, 1, "t1To"),
          tx("a", "receive", 2.0, 100, 1, "zsTo")},
         {{"send", 0, -1, -1}, {"receive", 1, -1, -1}, {"receive", 2, -1, -1}},
         {1, 1, 0, 3.0, 3.0, 0.0}},
        {"t-receive / send / z-receive: the first receive plain, the rest merged",
         {tx("a", "receive", 1.0, 100, 1, "t1To"), tx("a", "send", -3.0, 100, 1, "zsFrom"),
          tx("a", "receive", 2.0, 100, 1, "zsTo")},
         {{"receive", 0, -1, -1}, {"shield", 1, 1, 2}},
         {1, 1, 0, 1.0, 0.0, 0.0}},
        {"a generate entry before a pair keeps its own row",
         {tx("a", "generate", 5.0, 100, 1, "t1M"), tx("a", "send", -3.0, 100, 1, "zsFrom"),
          tx("a", "receive", 2.0, 100, 1, "zsTo")},
         {{"generate", 0, -1, -1}, {"shield", 1, 1, 2}},
         {0, 1, 1, 0.0, 0.0, 5.0}},
        {"single entries of every kind; other types get a row but count nowhere",
         {tx("a", "send", -1.0, 1, 1, "zs1"), tx("b", "receive", 2.0, 2, 1, "zs2"),
          tx("c", "generate", 3.0, 3, 1, "t1"), tx("d", "immature", 4.0, 4, 1, "t1"),
          tx("e", "mined", 5.0, 5, 1, "t1"), tx("f", "orphan", 6.0, 6, 1, "t1")},
         {{"send", 0, -1, -1},
          {"receive", 1, -1, -1},
          {"generate", 2, -1, -1},
          {"immature", 3, -1, -1},
          {"mined", 4, -1, -1},
          {"orphan", 5, -1, -1}},
         {1, 1, 3, 2.0, 1.0, 12.0}},
        {"a receive without an address never merges",
         {tx("a", "send", -1.0, 1, 1, "zs1"), tx("a", "receive", 1.0, 1, 1, "")},
         {{"send", 0, -1, -1}, {"receive", 1, -1, -1}},
         {1, 1, 0, 1.0, 1.0, 0.0}},
        {"two pairs of one txid: two shield rows",
         {tx("a", "send", -1.0, 1, 1, "zs1"), tx("a", "receive", 1.0, 1, 1, "zs2"),
          tx("a", "send", -2.0, 1, 1, "zs1"), tx("a", "receive", 2.0, 1, 1, "zs3")},
         {{"shield", 0, 0, 1}, {"shield", 2, 2, 3}},
         {0, 1, 0, 0.0, 0.0, 0.0}},
        {"a lone send to an own address is a move (the node lists no transparent receipt)",
         {tx("a", "send", -0.2, 1, 1, "t1Own")},
         {{"move", 0, -1, -1}},
         {0, 1, 0, 0.0, 0.0, 0.0},
         {"t1Own", "zsOwn"}},
        {"a payment elsewhere beside an own receipt stays a payment",
         {tx("a", "send", -1.0, 1, 1, "zsElsewhere"), tx("a", "receive", 0.5, 1, 1, "zsOwn")},
         {{"send", 0, -1, -1}, {"receive", 1, -1, -1}},
         {1, 1, 0, 0.5, 1.0, 0.0},
         {"zsOwn"}},
    };
    // For example, send 2.5 plus a transparent receive of 2.0 stays two rows and counts 1 received
    // of 2.0 and 1 sent of 2.5, the sent total taken unsigned.
    for (const Case& c : cases) {
        // An empty set is passed as a null pointer, which exercises the path where own addresses
        // are unknown and only the shielded-receive rule can make a merge.
        const OwnAddressSet* own = c.own.empty() ? nullptr : &c.own;
        // Merging must not depend on the sort order, so every case is checked under orders 0 to 3.
        for (int order = 0; order < 4; ++order)
            EXPECT_EQ(shapes(buildTransactionRows(c.list, order, own)), c.rows) << c.what << ", order " << order;
        // The summary takes the raw entries, not rows, and is checked once per case because it has
        // no order parameter.
        EXPECT_EQ(computeTransactionSummary(c.list, own), c.summary) << c.what;
    }
}

// What each kind of row adds to the three cards, from the entries the node
// lists for it: a move between own addresses only its fee, to SENT.
TEST(TxModelRows, WhatEachKindOfRowAddsToTheCards) {
    // Takes the entry by value, so a fee is set on a copy without touching the entry it came from.
    const auto withFee = [](TransactionInfo t, double fee) {
        t.fee = fee;
        return t;
    };
    struct Case {
        const char* kind;
        std::vector<TransactionInfo> entries;
        RowContribution want;
    };
    // The wallet's own shielded and transparent addresses; a send to any of them becomes a move
    // that leaves only its fee.
    const OwnAddressSet own = {"zsOwn", "zsOther", "R1own", "R2own"};
    const std::vector<Case> cases = {
        {"send out",
         {withFee(tx("s", "send", -25.0, 9, 1, "zsPayee"), 0.0001)},
         {2500000000, 0, 0, 10000, true, false, false}},
        {"own move between shielded addresses",
         {withFee(tx("m", "send", -0.5, 9, 1, "zsOther", "", "zsOwn"), 0.0001),
          tx("m", "receive", 0.5, 9, 1, "zsOther")},
         {0, 0, 0, 10000, true, false, false}},
        {"own move into a transparent address",
         {withFee(tx("t", "send", -0.25, 9, 1, "R2own", "", "zsOwn"), 0.0001), tx("t", "receive", 0.25, 9, 1, "R2own")},
         {0, 0, 0, 10000, true, false, false}},
        {"own move between transparent addresses (no receipt listed)",
         {withFee(tx("u", "send", -0.2, 9, 1, "R2own", "", "R1own"), 0.0001)},
         {0, 0, 0, 10000, true, false, false}},
        {"shield of the dialog",
         {withFee(tx("d", "send", -2.9999, 9, 1, "zsOther"), 0.0001),
          withFee(tx("d", "receive", 2.9999, 9, 1, "zsOther"), 0.0001)},
         {0, 0, 0, 10000, true, false, false}},
        {"auto-shield (the listing's send completed with its receipt)",
         {withFee(tx("a", "send", -5.9999, 9, 1, "zsOwn"), 0.0001),
          withFee(tx("a", "receive", 5.9999, 9, 1, "zsOwn"), 0.0001)},
         {0, 0, 0, 10000, true, false, false}},
        {"receive", {tx("r", "receive", 2.0, 9, 1, "R1own")}, {0, 200000000, 0, 0, false, true, false}},
        {"mined", {tx("g", "generate", 3.0001, 9, 1, "R1own")}, {0, 0, 300010000, 0, false, false, true}},
    };
    TransactionSummary all;
    std::vector<TransactionInfo> everything;
    for (const Case& c : cases) {
        // Each case's entries must collapse into exactly one row with the own set in place, or its
        // contribution would be split over several rows.
        const std::vector<TransactionRow> rows = buildTransactionRows(c.entries, TransactionSortDateNewest, &own);
        ASSERT_EQ(rows.size(), 1u) << c.kind << ": one row";
        // The contribution holds base units for sent, received, mined and fee, then the three card
        // flags; 25 sent with fee 0.0001 gives 2500000000 and 10000, so one coin is 100000000 base
        // units.
        EXPECT_EQ(rowContribution(rows[0]), c.want) << c.kind;
        everything.insert(everything.end(), c.entries.begin(), c.entries.end());
    }
    // The cards add the rows up in base units: one payment of 25 and six fees.
    const TransactionSummary sum = computeTransactionSummary(everything, &own);
    EXPECT_EQ(sum.sentCount, 6);
    EXPECT_EQ(sum.sentTotal, 25.0006);
    EXPECT_EQ(sum.receivedCount, 1);
    EXPECT_EQ(sum.receivedTotal, 2.0);
    EXPECT_EQ(sum.minedCount, 1);
    EXPECT_EQ(sum.minedTotal, 3.0001);
}

// A card counts transactions, not rows: a payment to two of the wallet's
// addresses is one received, a send to two recipients one sent, and a row
// without a txid counts on its own.
TEST(TxModelRows, CardsCountTransactionsNotRows) {
    // Only the receipts' addresses are listed as own, so the sends to payee addresses stay
    // payments.
    const OwnAddressSet own = {"zsOwn", "R1own"};
    const std::vector<TransactionInfo> entries = {
        tx("in", "receive", 0.125, 9, 1, "zsOwn"),     tx("in", "receive", 0.375, 9, 1, "R1own"),
        tx("out", "send", -1.25, 9, 1, "zsPayee"),     tx("out", "send", -2.5, 9, 1, "R2payee"),
        tx("", "send", -1.0, 9, 0, "zsPayee"),         tx("", "send", -1.0, 9, 0, "zsPayee"),
        tx("g", "immature", 3.0, 9, 1, "R1own"),
    };
    // The two receipts share txid in and count once with 0.125 plus 0.375; the sends give txid out
    // once plus each of the two txid-less sends, 3 in all, for 1.25 + 2.5 + 1 + 1 = 5.75; immature
    // counts as mined.
    const TransactionSummary sum = computeTransactionSummary(entries, &own);
    EXPECT_EQ(sum.receivedCount, 1);
    EXPECT_EQ(sum.sentCount, 3);
    EXPECT_EQ(sum.minedCount, 1);
    // Totals are compared in base units so that rounding in the double sum cannot make equal
    // figures differ.
    EXPECT_EQ(util::toBaseUnits(sum.receivedTotal), util::toBaseUnits(0.5));
    EXPECT_EQ(util::toBaseUnits(sum.sentTotal), util::toBaseUnits(5.75));
}

// A transaction pays its fee once, whatever number of its outputs the node
// lists: SENT adds what went out and one fee per transaction.
TEST(TxModelRows, EachTransactionsFeeLeavesTheWalletOnce) {
    // Copies the entry and sets its fee, as in the test above.
    const auto withFee = [](TransactionInfo t, double fee) {
        t.fee = fee;
        return t;
    };
    struct Case {
        const char* what;
        std::vector<TransactionInfo> entries;
        std::int64_t sent;  // base units
        int sentCount;      // transactions, not rows
    };
    // Both addresses count as own, so a send between them or to either is a move.
    const OwnAddressSet own = {"zsOwn", "zsOther"};
    std::vector<TransactionInfo> split;
    // Five send and receive pairs sharing txid n, all at own addresses and each row listing the
    // fee: the case expects only one fee, 10000 base units, and one sent transaction.
    for (int k = 0; k < 5; ++k) {
        split.push_back(withFee(tx("n", "send", -0.001, 9, 1, "zsOwn", "", "zsOther"), 0.0001));
        split.push_back(withFee(tx("n", "receive", 0.001, 9, 1, "zsOwn"), 0.0001));
    }
    const std::vector<Case> cases = {
        {"one output", {withFee(tx("a", "send", -1.0, 9, 1, "zsPayee"), 0.0001)}, 100010000, 1},
        {"two recipients",
         {withFee(tx("b", "send", -1.0, 9, 1, "zsPayee"), 0.0001), withFee(tx("b", "send", -0.5, 9, 1, "t1Payee"), 0.0001)},
         150010000, 1},
        {"a note split into five notes at the wallet's own address", split, 10000, 1},
        {"an own move",
         {withFee(tx("m", "send", -0.5, 9, 1, "zsOther", "", "zsOwn"), 0.0001), tx("m", "receive", 0.5, 9, 1, "zsOther")},
         10000, 1},
        {"only one of its rows knows the fee",
         {withFee(tx("c", "send", -1.0, 9, 1, "zsPayee"), 0.0001), tx("c", "send", -2.0, 9, 1, "t1Payee")},
         300010000, 1},
        {"two transactions pay two fees",
         {withFee(tx("d", "send", -1.0, 9, 1, "zsPayee"), 0.0001), withFee(tx("e", "send", -1.0, 9, 1, "zsPayee"), 0.0002)},
         200030000, 2},
        {"sends still without a txid each pay their own",
         {withFee(tx("", "send", -1.0, 9, 0, "zsPayee"), 0.0001), withFee(tx("", "send", -1.0, 9, 0, "t1Payee"), 0.0001)},
         200020000, 2},
    };
    // Worked figures: two recipients give 1.0 + 0.5 + 0.0001 = 150010000 base units with the fee
    // taken once; two transactions give 1 + 1 + 0.0001 + 0.0002 = 200030000.
    for (const Case& c : cases) {
        const TransactionSummary sum = computeTransactionSummary(c.entries, &own);
        EXPECT_EQ(util::toBaseUnits(sum.sentTotal), c.sent) << c.what;
        EXPECT_EQ(sum.sentCount, c.sentCount) << c.what;
        // The page's cache gives the same figure.
        TransactionModelCache cache;
        WalletState state;
        // The cache learns own addresses from the wallet state, so the state must list the same
        // two shielded addresses as the own set above for the cached figure to match.
        state.zAddresses = {AddressInfo{}, AddressInfo{}};
        state.zAddresses[0].address = "zsOwn";
        state.zAddresses[1].address = "zsOther";
        state.transactions = c.entries;
        // ownAddresses must run before summary, since the summary classifies moves by the
        // addresses the cache holds at that point.
        cache.ownAddresses(state);
        EXPECT_EQ(util::toBaseUnits(cache.summary(cache.fingerprint(state), state.transactions).sentTotal), c.sent)
            << c.what;
    }
}

// A merged shield row takes its amount, address and memo from the receive, its sender from the
// send's address, and, in both cases here, the later of the two timestamps.
TEST(TxModelRows, MergedRowTakesFieldsFromBothEntries) {
    const std::vector<TransactionInfo> later = {
        tx("m", "send", -2.5, 100, 1, "zsFrom", "sent memo"),
        tx("m", "receive", 2.0, 120, 0, "zsTo", "received memo"),
    };
    // No own set is passed, so the merge comes from the shielded receive alone, yet the row still
    // flags ownMove.
    auto rows = buildTransactionRows(later, TransactionSortDateNewest);
    ASSERT_EQ(rows.size(), 1u);
    TransactionRow want;
    want.txid = "m";
    want.type = "shield";
    want.amount = 2.0;
    want.timestamp = 120;
    want.confirmations = 1;
    want.address = "zsTo";
    want.from_address = "zsFrom";
    want.memo = "received memo";
    want.sourceIndex = 0;
    want.sendIndex = 0;
    want.receiveIndex = 1;
    want.merged = true;
    want.ownMove = true;
    EXPECT_EQ(rows[0], want);

    // Without a send address and a receive memo the send's others stand in.
    const std::vector<TransactionInfo> fallbacks = {
        tx("m", "send", -2.5, 100, 7, "", "sent memo", "zsOrigin"),
        tx("m", "receive", 2.0, 80, 2, "zsTo", ""),
    };
    // The send has no address, so from_address falls back to the send's own from_address, and the
    // empty receive memo falls back to the send's memo.
    rows = buildTransactionRows(fallbacks, TransactionSortDateNewest);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].from_address, "zsOrigin");
    EXPECT_EQ(rows[0].memo, "sent memo");
    EXPECT_EQ(rows[0].timestamp, 100);
    EXPECT_EQ(rows[0].confirmations, 7);

    // A plain row copies its entry.
    const auto plain = buildTransactionRows({tx("p", "receive", 1.0, 5, 2, "t1A", "memo", "from")}, 0);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].address, "t1A");
    EXPECT_EQ(plain[0].memo, "memo");
    EXPECT_EQ(plain[0].from_address, "from");
    EXPECT_FALSE(plain[0].merged);
}

// ---- Ordering ----

TEST(TxModelOrder, Comparator) {
    // Each case states whether a sorts before b under one order; the loop also checks the swapped
    // pair and a row against itself.
    struct Case {
        const char* what;
        int order;
        TransactionRow a;
        TransactionRow b;
        bool aFirst;
    };
    const std::vector<Case> cases = {
        {"newest: a pending row before a newer confirmed one", TransactionSortDateNewest, row("x", "send", 1, 10, 0),
         row("y", "send", 1, 500, 5), true},
        {"newest: a negative count is not pending", TransactionSortDateNewest, row("x", "send", 1, 10, -1),
         row("y", "send", 1, 500, 5), false},
        {"newest: two pending rows, newer first", TransactionSortDateNewest, row("x", "send", 1, 10, 0),
         row("y", "send", 1, 500, 0), false},
        {"newest: equal times, larger txid first", TransactionSortDateNewest, row("b", "send", 1, 10, 3),
         row("a", "send", 1, 10, 3), true},
        {"newest: a txid before its own prefix", TransactionSortDateNewest, row("abc", "send", 1, 10, 3),
         row("ab", "send", 1, 10, 3), true},
        {"newest: bytes compare unsigned", TransactionSortDateNewest, row("\xC3", "send", 1, 10, 3),
         row("z", "send", 1, 10, 3), true},
        {"oldest: earlier first, pending or not", TransactionSortDateOldest, row("x", "send", 1, 10, 5),
         row("y", "send", 1, 500, 0), true},
        {"oldest: equal times, smaller txid first", TransactionSortDateOldest, row("a", "send", 1, 10, 3),
         row("b", "send", 1, 10, 3), true},
        {"oldest: the prefix first", TransactionSortDateOldest, row("ab", "send", 1, 10, 3),
         row("abc", "send", 1, 10, 3), true},
        {"high: absolute amounts", TransactionSortAmountHigh, row("x", "send", -5, 10, 3),
         row("y", "receive", 3, 500, 3), true},
        {"high: equal amounts newest first", TransactionSortAmountHigh, row("x", "send", -3, 10, 3),
         row("y", "receive", 3, 500, 3), false},
        {"low: smaller first", TransactionSortAmountLow, row("x", "receive", 0.5, 10, 3),
         row("y", "send", -3, 500, 3), true},
        {"low: equal amounts newest first, not oldest", TransactionSortAmountLow, row("x", "receive", 2, 500, 3),
         row("y", "send", -2, 10, 3), true},
        {"an unknown order sorts as newest", 9, row("x", "send", 1, 10, 0), row("y", "send", 1, 500, 5), true},
    };
    for (const Case& c : cases) {
        // The comparator feeds a sort, so it must be a strict weak order: asymmetric on every pair
        // and false for equal arguments.
        EXPECT_EQ(compareTransactionRows(c.order, c.a, c.b), c.aFirst) << c.what;
        EXPECT_EQ(compareTransactionRows(c.order, c.b, c.a), !c.aFirst) << c.what << " (swapped)";
        EXPECT_FALSE(compareTransactionRows(c.order, c.a, c.a)) << c.what << " (irreflexive)";
    }
}

// Newest puts pending t2 (zero confirmations) first, then by time 500, 400, 300 and 200; t3 has -1
// confirmations, so it is not pending and sorts by its time.
TEST(TxModelOrder, RowsComeSortedForEachOrder) {
    const std::vector<TransactionInfo> list = {
        tx("t1", "receive", 1.0, 300, 10, "t1A"),  tx("t2", "send", -4.0, 100, 0, "zsA"),
        tx("t3", "mined", 2.0, 200, -1, "t1M"),    tx("t4", "receive", 4.0, 400, 2, "zsB"),
        tx("t5", "receive", 1.0, 500, 1, "t1C"),
    };
    struct Case {
        int order;
        std::vector<std::string> txids;
    };
    const Case cases[] = {
        {TransactionSortDateNewest, {"t2", "t5", "t4", "t1", "t3"}},
        {TransactionSortDateOldest, {"t2", "t3", "t1", "t4", "t5"}},
        {TransactionSortAmountHigh, {"t4", "t2", "t3", "t5", "t1"}},
        {TransactionSortAmountLow, {"t5", "t1", "t3", "t4", "t2"}},
    };
    // Under high, the amount-4 tie puts t4 (time 400) before pending t2 (time 100), so amount ties
    // use time alone and pending status does not lift a row there; low does the same for the 1.0
    // tie, t5 before t1.
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const auto& r : buildTransactionRows(list, c.order)) got.push_back(r.txid);
        EXPECT_EQ(got, c.txids) << "order " << c.order;
    }
}

// ---- Filter and search ----

TEST(TxModelFilter, TypeFilterAndSearch) {
    // The indices of this vector, 0 to 6, are what filterTransactionRows returns and what each
    // case's passing list names.
    TransactionRow shield = row("aa11", "shield", 2, 1, 1, true);
    shield.address = "zsShieldTo";
    shield.ownMove = true;
    TransactionRow send = row("bb22", "send", -1, 1, 1);
    send.address = "zsPayee";
    send.memo = "Rent for May";
    TransactionRow receive = row("cc33", "receive", 1, 1, 1);
    receive.address = "t1Payer";
    const TransactionRow generate = row("dd44", "generate", 1, 1, 1);
    const TransactionRow immature = row("ee55", "immature", 1, 1, 1);
    const TransactionRow mined = row("ff66", "mined", 1, 1, 1);
    const TransactionRow orphan = row("gg77", "orphan", 1, 1, 1);
    const std::vector<TransactionRow> rows = {shield, send, receive, generate, immature, mined, orphan};

    struct Message {
        std::string txid;
    };
    // Message is a local type with only a txid, so chatTransactionSet accepts any message type
    // exposing that member; the empty txid is dropped and the rest are kept.
    const ChatTxidSet chat = chatTransactionSet(std::vector<Message>{{"bb22"}, {""}, {"zz99"}});
    EXPECT_EQ(chat, (ChatTxidSet{"bb22", "zz99"})) << "an empty txid matches nothing";

    struct Case {
        const char* what;
        int filter;
        std::string search;
        std::vector<int> passing;
    };
    const std::vector<Case> cases = {
        {"all", TransactionFilterAll, "", {0, 1, 2, 3, 4, 5, 6}},
        {"sent takes moves between own addresses too (their fee left)", TransactionFilterSent, "", {0, 1}},
        {"received", TransactionFilterReceived, "", {2}},
        {"mined takes the three mined kinds", TransactionFilterMined, "", {3, 4, 5}},
        {"chat: txids of chat messages", TransactionFilterChat, "", {1}},
        {"an unknown filter passes all", 42, "", {0, 1, 2, 3, 4, 5, 6}},
        {"part of shielded in any case finds shield rows", TransactionFilterAll, "HiEl", {0}},
        {"shielded itself", TransactionFilterAll, "shielded", {0}},
        {"address in any case", TransactionFilterAll, "PAYER", {2}},
        {"txid", TransactionFilterAll, "Ee5", {4}},
        {"memo", TransactionFilterAll, "rent FOR", {1}},
        {"search within a filter", TransactionFilterSent, "zs", {0, 1}},
        {"not trimmed", TransactionFilterAll, " rent", {}},
        {"nothing matches", TransactionFilterAll, "xyz", {}},
    };
    // Search is case-insensitive over txid, address, memo and the word shielded shown for shield
    // rows, so HiEl finds row 0; it is not trimmed, so a leading space fails to match.
    for (const Case& c : cases) EXPECT_EQ(filterTransactionRows(rows, c.filter, c.search, chat), c.passing) << c.what;
    // With an empty chat set and no chat peer on any row, the chat filter passes nothing.
    EXPECT_TRUE(filterTransactionRows(rows, TransactionFilterChat, "", {}).empty()) << "no chat, nothing passes";
}

// ---- Paging ----

TEST(TxModelPaging, RowsPerPageFromTheSchema) {
    struct Case {
        float size;
        int rows;
    };
    // A negative size falls back to 50 rows, sizes below 10 rise to 10, and fractions are cut, so
    // 25.7 gives 25.
    const Case cases[] = {{-1.0f, 50}, {5.0f, 10}, {0.0f, 10}, {10.0f, 10}, {25.7f, 25}, {200.0f, 200}};
    for (const Case& c : cases) EXPECT_EQ(transactionRowsPerPage(c.size), c.rows) << c.size;
}

TEST(TxModelPaging, SignatureWrapsLikeA32BitInteger) {
    // The signature weighs search length by 1, filter by 1000003, sort by 7919 and the filtered
    // count by 31, so any of them moving changes it.
    EXPECT_EQ(transactionPageSignature(3, 2, 1, 40), 3 + 2 * 1000003 + 7919 + 40 * 31);
    // 3000 x 1000003 + 10 x 31 = 3000009310, which wraps to 3000009310 - 2^32.
    EXPECT_EQ(transactionPageSignature(0, 3000, 0, 10), -1294957986);
}

TEST(TxModelPaging, ResetClampAndVisibleRange) {
    struct Step {
        const char* what;
        int pageBefore;
        int filtered;
        int searchLength;
        int filter;
        int sort;
        int page;
        int pageCount;
        int begin;
        int end;
    };
    // One page state carried through the steps, as the page keeps it.
    const std::vector<Step> steps = {
        {"first frame: a new signature starts on page 0", 3, 125, 0, 0, 0, 0, 3, 0, 50},
        {"same signature: the page stays", 2, 125, 0, 0, 0, 2, 3, 100, 125},
        {"beyond the end: the last page", 7, 125, 0, 0, 0, 2, 3, 100, 125},
        {"negative: page 0", -4, 125, 0, 0, 0, 0, 3, 0, 50},
        {"the search length moves: back to page 0", 2, 125, 1, 0, 0, 0, 3, 0, 50},
        {"another text of that length and count keeps it", 1, 125, 1, 0, 0, 1, 3, 50, 100},
        {"a new filtered count resets", 1, 126, 1, 0, 0, 0, 3, 0, 50},
        {"the sort resets", 2, 126, 1, 0, 2, 0, 3, 0, 50},
        {"the filter resets", 1, 126, 1, 4, 2, 0, 3, 0, 50},
        {"nothing passes: one page, empty range", 0, 0, 1, 4, 2, 0, 1, 0, 0},
        {"still nothing: page 5 clamps to 0", 5, 0, 1, 4, 2, 0, 1, 0, 0},
        {"exactly one page", 0, 50, 1, 4, 2, 0, 1, 0, 50},
    };
    // The signature persists across steps as the page keeps it; starting at 0, the first step's
    // signature is new and resets the page.
    int signature = 0;
    for (const Step& s : steps) {
        // The page is passed by reference and comes back reset or clamped, so the test checks both
        // it and the view's copy.
        int page = s.pageBefore;
        // 125 rows at 50 per page give 3 pages, and page 2 spans rows 100 to 125; the signature
        // holds only the search length, so another text of the same length keeps the page.
        const TransactionPageView v = pageTransactionRows(page, signature, s.filtered, 50, s.searchLength, s.filter,
                                                          s.sort);
        EXPECT_EQ(page, s.page) << s.what;
        EXPECT_EQ(v.page, s.page) << s.what;
        EXPECT_EQ(v.pageCount, s.pageCount) << s.what;
        EXPECT_EQ(v.begin, s.begin) << s.what;
        EXPECT_EQ(v.end, s.end) << s.what;
        // After every step the stored signature equals one computed from that step's inputs, so
        // the next step compares against it.
        EXPECT_EQ(signature, transactionPageSignature(s.searchLength, s.filter, s.sort, s.filtered)) << s.what;
    }
}

// ---- Caches ----

TEST(TxModelCache, RebuildsOnlyWhenItsKeyMoves) {
    // The send and shielded receive of txid a merge, so three entries give two rows and one
    // received transaction, b.
    WalletState state;
    state.transactions = {tx("a", "send", -1.0, 10, 1, "zs1", "memo"), tx("a", "receive", 1.0, 10, 1, "zs2"),
                          tx("b", "receive", 3.0, 20, 2, "t1")};
    state.lastTransactionUpdate = 1000;
    TransactionModelCache cache;
    EXPECT_FALSE(cache.rowsBuilt());

    // Mirrors one page frame: fingerprint, then summary, then rows, each cached under the same
    // fingerprint.
    auto frame = [&](int sort) {
        const std::uint64_t fp = transactionListFingerprint(state);
        const TransactionSummary summary = cache.summary(fp, state.transactions);
        return std::make_pair(summary, cache.rows(fp, sort, state.transactions));
    };
    auto [summary, rows] = frame(TransactionSortDateNewest);
    EXPECT_TRUE(cache.rowsBuilt());
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(summary.receivedCount, 1);
    EXPECT_EQ(cache.summaryBuilds(), 1u);
    EXPECT_EQ(cache.rowBuilds(), 1u);

    frame(TransactionSortDateNewest);
    EXPECT_EQ(cache.rowBuilds(), 1u) << "an unchanged frame rebuilds nothing";

    // Memo and sender are not in the fingerprint, so these edits leave the key unchanged and the
    // cached rows stale.
    state.transactions[0].memo = "edited";
    state.transactions[2].from_address = "zsSomeone";
    std::tie(summary, rows) = frame(TransactionSortDateNewest);
    EXPECT_EQ(cache.rowBuilds(), 1u) << "memo and from address are not covered";
    // Under newest, row 1 is the merged a row at time 10, whose memo fell back to the send's memo.
    EXPECT_EQ(cache.cachedRows()[1].memo, "memo") << "so the rows keep the old memo";

    // A new sort changes the row key and rebuilds the rows, while the summary key is the
    // fingerprint alone.
    frame(TransactionSortAmountHigh);
    EXPECT_EQ(cache.rowBuilds(), 2u) << "another sort";
    EXPECT_EQ(cache.summaryBuilds(), 1u) << "the summary does not depend on the sort";

    // A confirmation is in the fingerprint, so both the rows and the summary rebuild; under high,
    // b (3.0) is row 0.
    state.transactions[2].confirmations = 3;
    std::tie(summary, rows) = frame(TransactionSortAmountHigh);
    EXPECT_EQ(cache.rowBuilds(), 3u) << "a new confirmation";
    EXPECT_EQ(cache.summaryBuilds(), 2u);
    EXPECT_EQ(rows[0].confirmations, 3);

    // An emptied list still changes the fingerprint, and it yields no rows and an all-zero
    // summary.
    state.transactions.clear();
    std::tie(summary, rows) = frame(TransactionSortAmountHigh);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(summary, TransactionSummary{});
}

// A send to an address the wallet learns is its own becomes a move: the
// cache follows the wallet's addresses, and only when they change.
TEST(TxModelCache, TheWalletsOwnAddressesTellMovesFromPayments) {
    WalletState state;
    // R2 is not yet among the wallet's addresses, so this send starts as a plain payment of 0.2.
    state.transactions = {tx("a", "send", -0.2, 10, 1, "R2")};
    state.lastTransactionUpdate = 1000;
    TransactionModelCache cache;
    // Each frame refreshes own addresses first, so a change in them reaches the fingerprint, rows
    // and summary of that same frame.
    const auto frame = [&] {
        cache.ownAddresses(state);
        const std::uint64_t fp = cache.fingerprint(state);
        const TransactionSummary summary = cache.summary(fp, state.transactions);
        return std::make_pair(summary, cache.rows(fp, TransactionSortDateNewest, state.transactions));
    };
    auto [summary, rows] = frame();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, "send");
    EXPECT_EQ(summary.sentTotal, 0.2);
    frame();
    EXPECT_EQ(cache.rowBuilds(), 1u);

    // Learning R2 as own changes the key, so the send turns into a move whose unknown fee is all
    // that counts as sent.
    state.tAddresses.emplace_back("R2");
    std::tie(summary, rows) = frame();
    EXPECT_EQ(cache.rowBuilds(), 2u) << "a new own address";
    EXPECT_EQ(cache.summaryBuilds(), 2u);
    EXPECT_EQ(rows[0].type, "move");
    EXPECT_TRUE(rows[0].ownMove);
    EXPECT_EQ(rows[0].amount, 0.2) << "what moved, unsigned";
    EXPECT_EQ(summary.sentTotal, 0.0) << "only its fee (unknown) left the wallet";
    frame();
    EXPECT_EQ(cache.rowBuilds(), 2u) << "the same addresses rebuild nothing";
}

// After merging, the rows under newest are b (20), a (10) and c (5), and filteredRows returns
// indices into cachedRows.
TEST(TxModelCache, FiltersAgainOnlyWhenRowsFilterSearchOrChatChange) {
    WalletState state;
    state.transactions = {tx("a", "send", -1.0, 10, 1, "zs1"), tx("a", "receive", 1.0, 10, 1, "zs2"),
                          tx("b", "receive", 3.0, 20, 2, "t1", "Coffee"), tx("c", "mined", 2.0, 5, 9, "t1")};
    TransactionModelCache cache;
    ChatTxidSet chat;
    auto frame = [&](int filter, std::string_view search) {
        // The rows call refreshes the cached rows first; filtering against stale rows would return
        // indices into the old list.
        cache.rows(transactionListFingerprint(state), TransactionSortDateNewest, state.transactions);
        std::vector<std::string> txids;
        for (int i : cache.filteredRows(filter, search, chat)) txids.push_back(cache.cachedRows()[i].txid);
        return txids;
    };
    using Ids = std::vector<std::string>;
    // filterPasses counts real filter runs: the search COF (matching memo Coffee), the mined
    // filter, the chat filter, the new chat txid and the new entry each add one, for 6.
    EXPECT_EQ(frame(TransactionFilterAll, ""), (Ids{"b", "a", "c"}));
    EXPECT_EQ(frame(TransactionFilterAll, ""), (Ids{"b", "a", "c"}));
    EXPECT_EQ(cache.filterPasses(), 1u) << "an unchanged frame filters nothing";

    EXPECT_EQ(frame(TransactionFilterAll, "COF"), (Ids{"b"}));
    EXPECT_EQ(frame(TransactionFilterMined, "COF"), (Ids{}));
    EXPECT_EQ(frame(TransactionFilterChat, ""), (Ids{}));
    chat.insert("c");
    EXPECT_EQ(frame(TransactionFilterChat, ""), (Ids{"c"})) << "a new chat txid";
    // The new entry of txid c at time 30 sorts first and also matches the chat set, so both c rows
    // pass.
    state.transactions.push_back(tx("c", "receive", 1.0, 30, 0, "t1"));
    EXPECT_EQ(frame(TransactionFilterChat, ""), (Ids{"c", "c"})) << "new rows";
    EXPECT_EQ(cache.filterPasses(), 6u);
}

TEST(TxModel, ChatMessagesAreChatRowsWithTheConversationsAddress) {
    // A chat message's first memo is its header; the peer replies to "z".
    const std::string header =
        chat::composeChatHeader("zs1peerreply", "c1", "Memo", std::string(48, 'a'), std::string(64, 'b'), 1700000000);
    // The composed header must parse, or the rows below would not be read as chat.
    ASSERT_TRUE(chat::parseChatHeader(header).ok);
    const std::vector<TransactionInfo> list = {
        tx("in", "receive", 0.0, 30, 22, "zs1ownreply", header),
        tx("out", "send", -0.0, 20, 5, "zs1peerreply", header),
        tx("plain", "receive", 1.0, 10, 3, "zs1ownreply", "{not a header"),
        tx("json", "receive", 1.0, 5, 3, "zs1ownreply", R"({"note":"json but no header"})"),
    };
    // The peer comes from the header's reply address, while address keeps the node's; a memo
    // opening with a brace or holding other JSON without a header gives no peer.
    const std::vector<TransactionRow> rows = buildTransactionRows(list, TransactionSortDateNewest);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].txid, "in");
    EXPECT_EQ(rows[0].chatPeer, "zs1peerreply");
    EXPECT_EQ(rows[0].address, "zs1ownreply") << "the node's address: the reply address is only the sender's claim";
    EXPECT_EQ(rows[1].chatPeer, "zs1peerreply");
    EXPECT_EQ(rows[2].chatPeer, "");
    EXPECT_EQ(rows[2].address, "zs1ownreply");
    EXPECT_EQ(rows[3].chatPeer, "");

    const ChatTxidSet none;
    // With no chat txids, rows 0 and 1 pass the chat filter on their header-derived peer alone.
    EXPECT_EQ(filterTransactionRows(rows, TransactionFilterChat, "", none), (std::vector<int>{0, 1}));
    EXPECT_TRUE(isChatRow(rows[0], none));
    EXPECT_FALSE(isChatRow(rows[2], none));
    EXPECT_TRUE(isChatRow(rows[2], ChatTxidSet{"plain"})) << "the chat's own txids count too";
}

// A steady frame must not hash every entry: the cache hashes the whole list
// again only when its quick look (buffer, size, change time, the entries at
// both ends) moved, and then agrees with the full fingerprint.
TEST(TxModelCache, HashesTheWholeListOnlyWhenItsQuickLookMoves) {
    WalletState state;
    // Two hundred entries, each with its own txid, time and confirmation count, so a full hash
    // pass is measurable against the quick look.
    for (int i = 0; i < 200; ++i)
        state.transactions.push_back(tx("t" + std::to_string(i), "receive", 1.0, 1000 - i, i + 1, "zs1"));
    // Reserving room lets the front insert and the erase keep the same buffer, so those cases must
    // be caught by size or entries rather than by the buffer moving.
    state.transactions.reserve(400);  // room to grow in place
    state.lastTransactionUpdate = 1000;
    TransactionModelCache cache;
    // The cached fingerprint must equal the full one; the second call costs no pass, as the quick
    // look did not move.
    EXPECT_EQ(cache.fingerprint(state), transactionListFingerprint(state));
    EXPECT_EQ(cache.fingerprint(state), transactionListFingerprint(state));
    EXPECT_EQ(cache.fingerprintPasses(), 1u) << "an unchanged list is hashed once";

    struct Case {
        const char* what;
        std::function<void(WalletState&)> change;
    };
    // The new-buffer case copies the list unchanged, so it costs a full pass even though the
    // fingerprint stays the same.
    const Case cases[] = {
        {"a new entry on top",
         [](WalletState& w) { w.transactions.insert(w.transactions.begin(), tx("n", "receive", 2.0, 2000, 0, "t1")); }},
        {"a confirmation at the head", [](WalletState& w) { w.transactions[3].confirmations += 1; }},
        {"a pending send promoted at the tail", [](WalletState& w) { w.transactions.back().txid = "promoted"; }},
        {"an entry removed", [](WalletState& w) { w.transactions.erase(w.transactions.begin() + 100); }},
        {"the change time", [](WalletState& w) { w.lastTransactionUpdate += 1; }},
        {"a new buffer", [](WalletState& w) { w.transactions = std::vector<TransactionInfo>(w.transactions); }},
    };
    std::uint64_t passes = cache.fingerprintPasses();
    for (const Case& c : cases) {
        c.change(state);
        EXPECT_EQ(cache.fingerprint(state), transactionListFingerprint(state)) << c.what;
        // Each change costs exactly one full pass and still agrees with the full fingerprint.
        EXPECT_EQ(cache.fingerprintPasses(), ++passes) << c.what;
        // Calling again with nothing changed must cost no further pass.
        cache.fingerprint(state);
        EXPECT_EQ(cache.fingerprintPasses(), passes) << c.what << ", then steady";
    }
}

TEST(TxModelCache, TheProcessWideCacheIsOne) {
    // Both calls must return the same object, so every caller shares one cache and its counters.
    EXPECT_EQ(&transactionModelCache(), &transactionModelCache());
}

}  // namespace
}  // namespace quorvex::ui
