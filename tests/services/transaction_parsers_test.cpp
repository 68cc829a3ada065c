// The transaction listing readers on small node replies: rows, candidates,
// memos, send details and the field-kind rule.
#include "services/network_refresh_service.h"

#include "../ui/pages/tx_fixture.h"
#include "scripted_gateway.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace quorvex::services {
namespace {

using json = nlohmann::json;
using Rows = std::vector<TransactionInfo>;
using NRS = NetworkRefreshService;

// A row in the order the tables read best: address before amount.
TransactionInfo row(const std::string& txid, const std::string& type, const std::string& address, double amount,
                    std::int64_t timestamp = 0, int confirmations = 0) {
    // Passes the address last and the time and confirmations before it, as test::makeTransaction
    // takes them; time and confirmations default to 0 so most rows can leave them out.
    return test::makeTransaction(txid, type, amount, timestamp, confirmations, address);
}

// ---- listtransactions ----

TEST(ListTransactionsPage, RowsAndMinedReclassification) {
    // Each entry probes one rule: t1 is a receipt to an address in the mining set, t2 a receipt
    // with an empty address, t3 has only timereceived, t4 gives its amount as text and a
    // fractional time, the fifth has no txid, and the last is not an object at all.
    const json page = json::parse(R"([
        {"txid": "t1", "category": "receive", "address": "Rmine", "amount": 3.0, "time": 100, "confirmations": 5},
        {"txid": "t2", "category": "receive", "address": "", "amount": 1.0, "time": 101},
        {"txid": "t3", "category": "send", "address": "Rother", "amount": -2.5, "timereceived": 102},
        {"txid": "t4", "category": "generate", "address": "Rmine", "amount": "3.0", "time": 103.9},
        {"category": "receive", "address": "Rmine", "amount": 0.5},
        "not an object"
    ])");
    Rows rows;
    CandidateTxids candidates;
    // The last argument is the set of mining addresses; a receipt whose address is in it is
    // rewritten to "mined", as rows[0] and rows[4] show.
    NRS::parseListTransactionsPage(rows, candidates, page, {"Rmine"});
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], row("t1", "mined", "Rmine", 3.0, 100, 5));
    EXPECT_EQ(rows[1].type, "receive");  // an empty address stays a receipt
    EXPECT_EQ(rows[2], row("t3", "send", "Rother", -2.5, 102));  // time falls back to timereceived
    // Other categories pass unchanged; an amount given as text is no amount
    // at all (not a number), which the money check leaves out.
    EXPECT_TRUE(std::isnan(rows[3].amount));
    // NaN never compares equal, so the amount is zeroed before the whole-row compare; the time
    // 103.9 reads back as 103, cut rather than rounded.
    rows[3].amount = 0.0;
    EXPECT_EQ(rows[3], row("t4", "generate", "Rmine", 0.0, 103));
    // An entry without a txid still yields a row with an empty txid, and the mining rule still
    // applies to it.
    EXPECT_EQ(rows[4].txid, "");
    EXPECT_EQ(rows[4].type, "mined");
    // A non-object element is not skipped; it yields a default-built row, which is why the page of
    // six gives six rows.
    EXPECT_EQ(rows[5], TransactionInfo{});
    // Only non-empty txids become candidates, so the fifth and sixth entries add none.
    EXPECT_EQ(candidates, (CandidateTxids{"t1", "t2", "t3", "t4"}));

    // A page that is not an array adds nothing and leaves the earlier rows untouched.
    NRS::parseListTransactionsPage(rows, candidates, json::object(), {});
    EXPECT_EQ(rows.size(), 6u);
}

// A send's fee, as the listing gives it (negative), is what it paid.
TEST(ListTransactionsPage, FeesAndAmountsThatAreNoNumbers) {
    const json page = json::parse(R"([
        {"txid": "f1", "category": "send", "address": "Rother", "amount": -2.5, "fee": -0.0001, "time": 100},
        {"txid": "f2", "category": "send", "amount": -5.9999, "fee": -0.0001, "time": 101},
        {"txid": "f3", "category": "receive", "address": "Rmine", "amount": "NaN", "time": 102},
        {"txid": "f4", "category": "send", "address": "Rother", "amount": -1.0, "fee": "lots", "time": 103}
    ])");
    Rows rows;
    CandidateTxids candidates;
    NRS::parseListTransactionsPage(rows, candidates, page, {});
    ASSERT_EQ(rows.size(), 4u);
    // The listing's -0.0001 is stored negated; negation is exact, so an exact double compare is
    // sound here.
    EXPECT_EQ(rows[0].fee, 0.0001);
    EXPECT_EQ(rows[1].fee, 0.0001);
    EXPECT_TRUE(std::isnan(rows[2].amount));
    EXPECT_TRUE(std::isnan(rows[3].fee)) << "a fee that is no number is no fee";
}

// ---- z_listreceivedbyaddress ----

TEST(ReceivedByAddress, OneRowPerTxidAndEveryMemo) {
    // a1 has two notes that must merge, c1 is change flagged with a real boolean, c2 flags change
    // with a string, one entry has an empty txid, and e1 has an empty memo.
    const json reply = json::parse(R"([
        {"txid": "a1", "amount": 1.0, "memoStr": "first", "outindex": 0, "confirmations": 2, "time": 50},
        {"txid": "a1", "amount": 2.0, "memoStr": "second", "outindex": 1, "confirmations": 2, "time": 50},
        {"txid": "c1", "amount": 4.0, "memoStr": "change memo", "change": true},
        {"txid": "c2", "amount": 0.5, "change": "true", "time": 60},
        {"txid": "", "amount": 9.0, "memoStr": "no txid"},
        {"txid": "e1", "amount": 0.1, "memoStr": ""}
    ])");
    Rows rows;
    CandidateTxids candidates;
    MemoCollection memos;
    // The address argument becomes every new row's address, the empty set means no mining rewrite,
    // and the memo collection is optional.
    NRS::parseReceivedByAddress(rows, candidates, "zs1me", reply, {}, &memos);
    // Three rows remain: merged a1, c2 and e1; the true change c1 and the entry with no txid give
    // none.
    ASSERT_EQ(rows.size(), 3u);
    // Two notes of one transaction here are one receipt of their sum.
    TransactionInfo a1 = row("a1", "receive", "zs1me", 3.0, 50, 2);
    a1.memo = "first";
    // The merged receipt has 1.0 + 2.0 = 3.0 and keeps the first note's memo, while the collection
    // keeps both.
    EXPECT_EQ(rows[0], a1);
    // Change given as the text "true" is no change.
    EXPECT_EQ(rows[1], row("c2", "receive", "zs1me", 0.5, 60));
    EXPECT_EQ(rows[2].txid, "e1");
    using Pairs = std::vector<std::pair<std::int64_t, std::string>>;
    // Memos are keyed by txid, each a pair of output index and text, in reply order.
    EXPECT_EQ(memos.at("a1"), (Pairs{{0, "first"}, {1, "second"}}));
    EXPECT_EQ(memos.size(), 1u);  // no pair for change or an empty memo
    EXPECT_EQ(candidates, (CandidateTxids{"a1", "c2", "e1"}));

    // Without a memo collection the rows are the same.
    Rows again;
    CandidateTxids c2;
    // A null collection pointer only stops memo gathering; the rows must match the run that
    // gathered them.
    NRS::parseReceivedByAddress(again, c2, "zs1me", reply, {}, nullptr);
    EXPECT_EQ(again, rows);
}

TEST(ReceivedByAddress, OutputIndexRule) {
    struct Case {
        const char* name;
        json entry;  // placed second in the reply
        std::int64_t index;
    };
    // Index lookup tries position, then outputIndex, then outindex, passing over -1 and
    // non-numbers; with none usable it falls back to the entry's place in the reply array, and a
    // fractional index is cut toward zero.
    const Case cases[] = {
        {"position first", {{"position", 4}, {"outputIndex", 5}, {"outindex", 6}}, 4},
        {"-1 skipped", {{"position", -1}, {"outputIndex", 5}}, 5},
        {"text skipped", {{"position", "3"}, {"outindex", 7}}, 7},
        {"none: array position", {{"position", -1}}, 1},
        {"a fraction is cut", {{"outindex", 2.7}}, 2},
    };
    for (const Case& c : cases) {
        json second = c.entry;
        second["txid"] = "m";
        second["memoStr"] = "hi";
        // A memo-less first entry sits at array position 0 so the fallback case can read 1 for the
        // second.
        const json reply = json::array({{{"txid", "other"}}, second});
        Rows rows;
        CandidateTxids candidates;
        MemoCollection memos;
        NRS::parseReceivedByAddress(rows, candidates, "zs1", reply, {}, &memos);
        ASSERT_EQ(memos.at("m").size(), 1u) << c.name;
        EXPECT_EQ(memos.at("m")[0].first, c.index) << c.name;
    }
}

TEST(ReceivedByAddress, ExistingReceiptAndMiningAddress) {
    Rows rows = {row("a1", "receive", "R1", 1.0)};
    CandidateTxids candidates;
    MemoCollection memos;
    const json reply = json::parse(R"([{"txid": "a1", "amount": 1.0, "memoStr": "m"},
                                       {"txid": "b1", "amount": 3.0}])");
    // a1 already has a row, so it gets no new row and no candidate; b1 is new and its address
    // zs1pool is in the mining set, so it reads "mined".
    NRS::parseReceivedByAddress(rows, candidates, "zs1pool", reply, {"zs1pool"}, &memos);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].type, "mined");
    EXPECT_EQ(memos.at("a1").size(), 1u);  // the memo is collected even without a new row
    EXPECT_EQ(candidates, (CandidateTxids{"b1"}));
}

// ---- z_listsentbyaddress ----

TransactionInfo withFee(TransactionInfo t, double fee) {
    // Returns a copy with the fee set, so a case's expected row can carry a fee.
    t.fee = fee;
    return t;
}

TEST(SentByAddress, TransparentSends) {
    struct Case {
        const char* name;
        json entry;
        Rows rows;  // before
        Rows added;
    };
    // Rules these cases pin down: blocktime wins unless it is 0, then time; the amount is stored
    // negative whatever its sign; an amount that is text or absent adds no row; outputs to one
    // address merge in first-seen order; existing send rows of the txid that match either the sum
    // or each output, within a small tolerance such as -1.500000001 against 1.5, suppress the new
    // row.
    const Case cases[] = {
        {"blocktime first",
         json::parse(R"({"confirmations": 3, "blocktime": 900, "time": 800,
                         "sends": {"transparentSends": [{"address": "Rto", "amount": -1.5}]}})"),
         {},
         {row("s1", "send", "Rto", -1.5, 900, 3)}},
        {"blocktime 0 falls back to time",
         json::parse(R"({"blocktime": 0, "time": 800, "sends": {"transparentSends": [{"address": "Rto", "amount": 1.5}]}})"),
         {},
         {row("s1", "send", "Rto", -1.5, 800)}},
        {"amount as text adds nothing",
         json::parse(R"({"time": 800, "sends": {"transparentSends": [{"address": "Rto", "amount": "1.5"}, {"address": "Rx"}]}})"),
         {},
         {}},
        {"an existing matching send adds nothing",
         json::parse(R"({"sends": {"transparentSends": [{"address": "Rto", "amount": 1.5}, {"address": "Rto", "amount": 2}]}})"),
         {row("s1", "send", "Rto", -1.500000001)},
         {row("s1", "send", "Rto", -2.0)}},
        {"outputs to one address are one send of their sum",
         json::parse(R"({"sends": {"transparentSends": [{"address": "Rto", "amount": 0.75}, {"address": "Rx", "amount": 1},
                                                       {"address": "Rto", "amount": 0.75}]}})"),
         {},
         {row("s1", "send", "Rto", -1.5), row("s1", "send", "Rx", -1.0)}},
        {"rows that list the outputs one by one add nothing",
         json::parse(R"({"sends": {"transparentSends": [{"address": "Rto", "amount": 0.75}, {"address": "Rto", "amount": 0.75}]}})"),
         {row("s1", "send", "Rto", -0.75), row("s1", "send", "Rto", -0.75)},
         {}},
        {"a row of the sum adds nothing",
         json::parse(R"({"sends": {"transparentSends": [{"address": "Rto", "amount": 0.75}, {"address": "Rto", "amount": 0.75}]}})"),
         {row("s1", "send", "Rto", -1.5)},
         {}},
        {"no address is the empty address",
         json::parse(R"({"sends": {"transparentSends": [{"amount": 1}]}})"),
         {},
         {row("s1", "send", "", -1.0)}},
        {"sends not an object", json::parse(R"({"sends": [], "time": 5})"), {}, {}},
        {"the fee goes with the rows",
         json::parse(R"({"fee": 0.0001, "sends": {"transparentSends": [{"address": "Rto", "amount": 1}]}})"),
         {},
         {withFee(row("s1", "send", "Rto", -1.0), 0.0001)}},
        {"no transparent array", json::parse(R"({"sends": {"saplingSends": []}})"), {}, {}},
    };
    for (const Case& c : cases) {
        Rows rows = c.rows;
        NRS::parseSentByAddress(rows, "s1", c.entry);
        // When the entry has a fee, every row present before the call must carry it too.
        if (c.entry.contains("fee")) {
            for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(rows[i].fee, 0.0001) << c.name;
        }
        // New rows are appended after the existing ones, so the tail past the old count is exactly
        // what the call added.
        const Rows added(rows.begin() + static_cast<std::ptrdiff_t>(c.rows.size()), rows.end());
        EXPECT_EQ(added, c.added) << c.name;
    }
}

// ---- z_viewtransaction and its rows ----

TEST(ViewTransaction, SpendsAndOutgoingOutputs) {
    // The first spend has no address, so fromAddress comes from the first spend that has one; only
    // outputs flagged outgoing true are kept, and an outindex of -1 falls back to the array
    // position, 3 here.
    const json reply = json::parse(R"({
        "spends": [{"value": 1}, {"address": "zs1from"}, {"address": "zs1second"}],
        "outputs": [
            {"address": "zs1to", "value": 0.75, "memoStr": "hello", "outgoing": true, "outindex": 1},
            {"address": "zs1back", "value": 0.2, "outgoing": false},
            {"address": "zs1none", "value": 0.1},
            {"address": "zs1two", "value": 0.05, "outgoing": true, "outindex": -1}
        ]})");
    const TransactionDetail d = NRS::parseViewTransaction(reply);
    EXPECT_EQ(d.fromAddress, "zs1from");
    EXPECT_EQ(d.time, 0);
    ASSERT_EQ(d.outputs.size(), 2u);
    EXPECT_EQ(d.outputs[0], (SpendDetail{"zs1to", 0.75, "hello", 1}));
    EXPECT_EQ(d.outputs[1], (SpendDetail{"zs1two", 0.05, "", 3}));
    // A reply that is not an object gives a default detail.
    EXPECT_EQ(NRS::parseViewTransaction(json::array()), TransactionDetail{});
}

TEST(ViewTransaction, TheWalletsOwnMovesCountWhenItSentThem) {
    const json reply = json::parse(R"({
        "spends": [{"address": "zs1src"}],
        "outputs": [
            {"address": "zs1own", "value": 77.9997, "memoStr": "moved", "outgoing": false, "outindex": 0},
            {"address": "zs1src", "value": 0.5, "outgoing": false, "outindex": 1},
            {"address": "zs1peer", "value": 1.0, "outgoing": true, "outindex": 2}
        ]})");
    // Unknown as the wallet's send: only the outgoing output.
    ASSERT_EQ(NRS::parseViewTransaction(reply).outputs.size(), 1u);
    // The wallet's send: the move to another own address too, change not.
    const TransactionDetail d = NRS::parseViewTransaction(reply, true);
    ASSERT_EQ(d.outputs.size(), 2u);
    EXPECT_EQ(d.outputs[0], (SpendDetail{"zs1own", 77.9997, "moved", 0}));
    EXPECT_EQ(d.outputs[1].address, "zs1peer");
    // A shielding spends no note: every own output is what it moved.
    const TransactionDetail shield = NRS::parseViewTransaction(
        json::parse(R"({"spends": [], "outputs": [{"address": "zs1own", "value": 71.9999, "outgoing": false}]})"), true);
    ASSERT_EQ(shield.outputs.size(), 1u);
    EXPECT_DOUBLE_EQ(shield.outputs[0].value, 71.9999);
}

TEST(ReceivedByAddress, ANoteWithoutTimeTakesItsBlockTime) {
    Rows rows;
    CandidateTxids candidates;
    const json reply = json::parse(R"([
        {"txid": "mined", "amount": 1.0, "confirmations": 3, "blocktime": 1700},
        {"txid": "timed", "amount": 1.0, "confirmations": 3, "blocktime": 1700, "time": 1650},
        {"txid": "mempool", "amount": 1.0, "confirmations": 0}])");
    // A note's time comes from time first, then blocktime, else 0, as the three rows show.
    NRS::parseReceivedByAddress(rows, candidates, "zs1a", reply, {}, nullptr);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].timestamp, 1700);
    EXPECT_EQ(rows[1].timestamp, 1650);
    EXPECT_EQ(rows[2].timestamp, 0);
}

TEST(ViewTransaction, DetailAddsUnmatchedSends) {
    TransactionDetail d;
    d.fromAddress = "zs1from";
    d.time = 111;
    d.confirmations = 1;
    d.outputs = {{"zs1to", 0.75, "hello", 0}, {"zs1paid", 0.5, "", 1}, {"zs1to", 0.3, "", 2}};

    // A row of the txid gives time and confirmations; a matching send adds
    // nothing; the two outputs to one address are one send of their sum.
    Rows rows = {row("v1", "receive", "zs1change", 0.1, 500, 7), row("v1", "send", "zs1paid", -0.5)};
    // Time 500 and confirmations 7 come from the first v1 row; zs1paid already has a matching -0.5
    // send, and the two zs1to outputs merge to -(0.75 + 0.3) = -1.05 with the first output's memo
    // and the detail's fromAddress.
    NRS::applyTransactionDetail(rows, "v1", d);
    ASSERT_EQ(rows.size(), 3u);
    TransactionInfo first = row("v1", "send", "zs1to", -1.05, 500, 7);
    first.from_address = "zs1from";
    first.memo = "hello";
    EXPECT_EQ(rows[2], first);
    // Read again (a cached detail each refresh), it adds nothing more.
    NRS::applyTransactionDetail(rows, "v1", d);
    EXPECT_EQ(rows.size(), 3u);

    // Without a row of the txid the detail's own figures; later outputs take
    // them from the rows added for the earlier ones.
    Rows none = {row("other", "send", "zs1to", -0.75, 9, 9)};
    // The "other" row has a different txid, so it neither supplies figures nor suppresses the
    // zs1to send; two rows are appended, both with the detail's 111 and 1.
    NRS::applyTransactionDetail(none, "v1", d);
    ASSERT_EQ(none.size(), 3u);
    for (std::size_t i = 1; i < none.size(); ++i) {
        EXPECT_EQ(none[i].timestamp, 111);
        EXPECT_EQ(none[i].confirmations, 1);
    }
}

// ---- gettransaction ----

TEST(GetTransaction, EntryAndEnsuredSend) {
    const json reply = json::parse(R"({"amount": -1.0, "time": 300, "confirmations": 4,
        "details": [{"category": "receive", "amount": 0.5, "address": "Rin"},
                    {"category": "send", "amount": -1.25, "address": "Rout"}]})");
    TransactionInfo r = row("g1", "send", "", 0.0);
    // With the third argument false only time and confirmations are filled; the row's address and
    // amount stay as they were.
    NRS::parseListTransactionsEntry(r, reply, false);
    EXPECT_EQ(r, row("g1", "send", "", 0.0, 300, 4));
    // With it true, the address and amount come from the first "send" entry in details, here Rout
    // and -1.25, not from the top-level -1.0.
    NRS::parseListTransactionsEntry(r, reply, true);
    EXPECT_EQ(r, row("g1", "send", "Rout", -1.25, 300, 4));

    // Without a "send" detail only time, confirmations and amount change.
    TransactionInfo plain = row("g2", "send", "Rkeep", 0.0);
    NRS::parseListTransactionsEntry(
        plain, json::parse(R"({"amount": -2.0, "timereceived": 301, "details": [{"category": "receive"}]})"), true);
    EXPECT_EQ(plain, row("g2", "send", "Rkeep", -2.0, 301));
    // A null reply changes nothing.
    NRS::parseListTransactionsEntry(plain, json(), true);
    EXPECT_EQ(plain, row("g2", "send", "Rkeep", -2.0, 301));

    Rows rows = {row("g1", "receive", "R", 1.0)};
    // g1 has only a receive row, so a send row is appended and filled from the reply's send
    // detail.
    NRS::ensureSendTransaction(rows, "g1", &reply);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], row("g1", "send", "Rout", -1.25, 300, 4));
    NRS::ensureSendTransaction(rows, "g1", nullptr);  // exists already
    // With no reply a bare send row with empty address and zero amount is still appended.
    NRS::ensureSendTransaction(rows, "g3", nullptr);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], row("g3", "send", "", 0.0));
    // What moved stayed in the wallet: the send reads 0, never a gain.
    const json gain = json::parse(R"({"amount": 5.0, "time": 9})");
    // A positive top-level amount is stored as 0, while the time is still taken.
    NRS::ensureSendTransaction(rows, "g4", &gain);
    EXPECT_EQ(rows.back(), row("g4", "send", "", 0.0, 9));

    // The fee of a send the wallet paid for, as what was paid.
    TransactionInfo paid = row("g5", "send", "Rout", -1.0);
    // The fee is negated to a positive figure even when the third argument is false.
    NRS::parseListTransactionsEntry(paid, json::parse(R"({"fee": -0.0002, "time": 10})"), false);
    EXPECT_EQ(paid.fee, 0.0002);
}

TEST(GetTransaction, FetchReportsAReply) {
    test::ScriptedGateway g;
    // The scripted gateway answers by method and parameters: one object reply, one null reply and
    // one node error with code -5.
    g.on("gettransaction", json::array({"ok"}), {{"time", 1}});
    g.on("gettransaction", json::array({"null"}), json());
    g.failNode("gettransaction", json::array({"bad"}), -5, "Invalid or non-wallet transaction id");
    json out;
    EXPECT_TRUE(NRS::fetchGetTransaction(g, "ok", out));
    EXPECT_EQ(out["time"], 1);
    // A null reply counts as no reply, just like a node error.
    EXPECT_FALSE(NRS::fetchGetTransaction(g, "null", out));
    EXPECT_FALSE(NRS::fetchGetTransaction(g, "bad", out));
}

}  // namespace
}  // namespace quorvex::services
