// The checks of the node's money figures: balance readings, listed rows and
// unspent amounts that cannot be money, and when the one notice is due.
#include "services/money_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorvex::services {
namespace {

// Checks, from tables of cases, how the node's money figures are judged: balance readings by
// checkBalanceReading, single listed rows by plausibleTransaction, and unspent amounts by
// plausibleUnspent. The entry helper builds a TransactionInfo row from a txid, a type word, an
// amount and an optional fee. Those rows feed both the single-row cases and the list given to
// dropImplausibleTransactions, which removes rows in place and collects the removed rows' keys.
// rowsLeftOutAfter merges earlier keys with the current answer's, and figureNoticeDue and
// figureNoticeKey decide when the notice shows and which text key it uses.
TransactionInfo entry(const char* txid, const char* type, double amount, double fee = 0.0) {
    TransactionInfo t;
    t.txid = txid;
    t.type = type;
    t.amount = amount;
    t.fee = fee;
    return t;
}

TEST(MoneyChecks, BalanceReadings) {
    struct Case {
        const char* what;
        // A reading holds two optional parts, their total and a flag; the "no number" case shows
        // the flag alone makes Unreadable of a reading whose numbers agree.
        BalanceReading reading;
        FigureFault fault;
    };
    // The supply in the smallest unit: 21,000,000 coins at 100,000,000 units each, the same limit
    // the row cases give as 21000000.0, with one unit being 0.00000001.
    constexpr std::int64_t kSupply = 2'100'000'000'000'000;
    // The cases pin which fault wins where several could apply. The negative part's sum matches
    // its total of 0, yet the result is Negative. A total with no parts is never compared to a
    // sum. Parts kSupply and 1 do add up to kSupply + 1, so BeyondSupply is the only fault there.
    const Case cases[] = {
        {"parts and their sum", {150000000, 200000000, 350000000, false}, FigureFault::None},
        {"nothing given", {}, FigureFault::None},
        {"a total alone", {std::nullopt, std::nullopt, 5, false}, FigureFault::None},
        {"no number", {150000000, 200000000, 350000000, true}, FigureFault::Unreadable},
        {"a negative part", {150000000, -150000000, 0, false}, FigureFault::Negative},
        {"a negative total", {std::nullopt, std::nullopt, -1, false}, FigureFault::Negative},
        {"the whole supply", {kSupply, 0, kSupply, false}, FigureFault::None},
        {"a unit beyond the supply", {kSupply + 1, 0, kSupply + 1, false}, FigureFault::BeyondSupply},
        {"a total beyond the supply only", {kSupply, 1, kSupply + 1, false}, FigureFault::BeyondSupply},
        {"a total that is not the sum", {150000000, 200000000, 1250000000, false}, FigureFault::TotalNotParts},
    };
    for (const Case& c : cases) EXPECT_EQ(checkBalanceReading(c.reading), c.fault) << c.what;
    EXPECT_STREQ(figureFaultText(FigureFault::TotalNotParts), "a total that is not the sum of its parts");
}

TEST(MoneyChecks, ListedRows) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        TransactionInfo row;
        bool plausible;
    };
    // Across the cases, a send must not be positive, though zero is allowed. A receive, generate
    // or immature amount must not be negative and may reach the supply but not pass it. An orphan
    // takes either sign. A fee must be a number and not negative. 21000000.00000001 stays distinct
    // from 21000000.0 as a double, since neighbouring doubles there lie about 3.7e-9 apart.
    const Case cases[] = {
        {"a payment out", entry("a", "send", -25.0, 0.0001), true},
        {"a send of nothing (a chat note to oneself)", entry("a", "send", 0.0), true},
        {"a send that paid in", entry("a", "send", 5.0), false},
        {"a receipt", entry("a", "receive", 2.0), true},
        {"a negative receipt", entry("a", "receive", -5.0), false},
        {"a receipt of 1e308", entry("a", "receive", 1e308), false},
        {"a receipt of NaN", entry("a", "receive", nan), false},
        {"a receipt of infinity", entry("a", "receive", std::numeric_limits<double>::infinity()), false},
        {"a receipt of the whole supply", entry("a", "receive", 21000000.0), true},
        {"a receipt a unit beyond it", entry("a", "receive", 21000000.00000001), false},
        {"mined coins", entry("a", "generate", 3.0001), true},
        {"negative mined coins", entry("a", "immature", -3.0), false},
        {"a negative fee", entry("a", "send", -1.0, -0.0001), false},
        {"a fee of NaN", entry("a", "send", -1.0, nan), false},
        {"an orphan of either sign", entry("a", "orphan", -3.0), true},
    };
    for (const Case& c : cases) EXPECT_EQ(plausibleTransaction(c.row), c.plausible) << c.what;

    // Rows b (1e308) and d (a negative receipt) fail; e keeps its place although its type is
    // mined, not generate.
    std::vector<TransactionInfo> rows = {entry("a", "receive", 1.0), entry("b", "receive", 1e308),
                                         entry("c", "send", -2.0), entry("d", "receive", -5.0),
                                         entry("e", "mined", 3.0)};
    std::unordered_set<std::string> leftOut;
    EXPECT_EQ(dropImplausibleTransactions(rows, &leftOut), 2u);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].txid, "a") << "the others keep their order";
    EXPECT_EQ(rows[1].txid, "c");
    EXPECT_EQ(rows[2].txid, "e");
    // A left-out key is the txid, the character '\x1f' and the type, so the same txid under
    // another type is another key.
    EXPECT_EQ(leftOut, (std::unordered_set<std::string>{std::string("b\x1freceive"), std::string("d\x1freceive")}));
    EXPECT_EQ(dropImplausibleTransactions(rows, nullptr), 0u);

    // Zero and an amount just under the supply pass; a negative, a huge or a NaN amount does not.
    EXPECT_TRUE(plausibleUnspent(0.0));
    EXPECT_TRUE(plausibleUnspent(20999999.99999999));
    EXPECT_FALSE(plausibleUnspent(-5.0));
    EXPECT_FALSE(plausibleUnspent(1e308));
    EXPECT_FALSE(plausibleUnspent(nan));
}

// What the history lacks is what the current answer lacks: a row the node
// lists with a good amount again is back; one an answer that carried the
// earlier rows forward did not read again stays out.
TEST(MoneyChecks, RowsLeftOutCountTheCurrentAnswer) {
    using Keys = std::unordered_set<std::string>;
    const auto key = [](const char* txid, const char* type) { return std::string(txid) + '\x1f' + type; };
    struct Case {
        const char* what;
        Keys before;
        Keys droppedNow;
        std::vector<TransactionInfo> kept;
        bool carries;
        Keys want;
    };
    // Without carrying, the result is just droppedNow. With carrying, an earlier key survives
    // unless a kept row has the same txid and the same type, and droppedNow is added. So before
    // {a/receive, old/receive} with a/receive kept gives {old/receive}.
    const std::vector<Case> cases = {
        {"a full answer with good amounts again: none left out",
         {key("a", "receive"), key("b", "send")}, {}, {entry("a", "receive", 1.0), entry("b", "send", -1.0)}, false, {}},
        {"a full answer counts only what it left out",
         {key("a", "receive"), key("b", "send")}, {key("b", "send")}, {entry("a", "receive", 1.0)}, false,
         {key("b", "send")}},
        {"a full answer that no longer lists a row does not count it", {key("gone", "receive")}, {}, {}, false, {}},
        {"a poll that read a row good again: back",
         {key("a", "receive"), key("old", "receive")}, {}, {entry("a", "receive", 1.0)}, true, {key("old", "receive")}},
        {"a poll keeps the ones it did not read and adds its own",
         {key("old", "receive")}, {key("new", "send")}, {entry("x", "receive", 2.0)}, true,
         {key("old", "receive"), key("new", "send")}},
        {"a row of another type of the same txid does not bring it back",
         {key("a", "send")}, {}, {entry("a", "receive", 1.0)}, true, {key("a", "send")}},
        {"nothing before, nothing now", {}, {}, {entry("a", "receive", 1.0)}, true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowsLeftOutAfter(c.before, c.droppedNow, c.kept, c.carries), c.want) << c.what;
    }
}

TEST(MoneyChecks, TheNoticeIsDueOnceAfterTheHistoryWasChecked) {
    struct Case {
        const char* what;
        FigureNotice notice;
        std::int64_t now;
        bool due;
    };
    // A FigureNotice holds, in order: whether the notice was raised, when the fault was found (0
    // for never), and whether the history was checked. Found at 990 and unchecked is not due at
    // 1000, but found at 970 and unchecked is, so the wait lies past 10 s and no later than 30 s.
    const Case cases[] = {
        {"nothing found", {false, 0, true}, 1000, false},
        {"found, the history not checked yet", {false, 990, false}, 1000, false},
        {"found and the history checked", {false, 990, true}, 1000, true},
        {"found, no history check within the wait", {false, 970, false}, 1000, true},
        {"already raised", {true, 900, true}, 1000, false},
    };
    for (const Case& c : cases) EXPECT_EQ(figureNoticeDue(c.notice, c.now), c.due) << c.what;
}

// The notice names what it left out: amounts, entries that are no address,
// or both; one entry in the singular.
TEST(MoneyChecks, TheNoticeNamesWhatWasLeftOut) {
    struct Case {
        std::size_t amounts, notAddresses;
        const char* key;
    };
    // Nonzero counts on both sides give the combined key whatever their sizes. A single kind takes
    // its singular key only at exactly 1. Two zero counts give the plain inconsistency key.
    const Case cases[] = {
        {0, 0, "node_figures_inconsistent"},   {1, 0, "node_figures_left_out_one"},
        {2, 0, "node_figures_left_out"},       {0, 1, "node_figures_no_address_one"},
        {0, 2000, "node_figures_no_address"},  {1, 1, "node_figures_left_out_both"},
        {3, 1000, "node_figures_left_out_both"},
    };
    for (const Case& c : cases) EXPECT_STREQ(figureNoticeKey(c.amounts, c.notAddresses), c.key) << c.amounts << " " << c.notAddresses;
}

}  // namespace
}  // namespace quorvex::services
