// The send action's decisions: refusals, the outputs handed to the node and
// the fee-gap retry.
#include "app/send_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvex::send_rules {
namespace {

using json = nlohmann::json;

const std::string kZ = "zs1spendable";
const std::string kViewOnly = "zs1viewonly";

// The first entry keeps the default spendable value, which the baseline case expects to pass. The
// second is marked not spendable.
std::vector<AddressInfo> shieldedList() {
    AddressInfo spendable(kZ);
    spendable.type = "shielded";
    AddressInfo viewOnly(kViewOnly);
    viewOnly.type = "shielded";
    viewOnly.spendable = false;
    return {spendable, viewOnly};
}

// The checks run in a fixed order: connection, then a send already being submitted, then the
// source. With all three wrong, the not-connected refusal wins. Among shielded sources, one the
// list does not hold as spendable is refused, and so is any source when the list is null. A
// transparent or empty source skips this check.
TEST(SendRefusal, FirstFailingCheckWins) {
    const std::vector<AddressInfo> list = shieldedList();
    struct Case {
        const char* name;
        std::function<void(SendFacts&)> change;
        std::optional<std::string_view> expected;
    };
    const std::vector<Case> cases = {
        {"spendable shielded source", [](SendFacts&) {}, std::nullopt},
        {"not connected, busy and view-only", [](SendFacts& f) {
             f.connected = false;
             f.sendsSubmitting = 1;
             f.from = kViewOnly;
         }, kNotConnected},
        {"busy before view-only", [](SendFacts& f) { f.sendsSubmitting = 1; f.from = kViewOnly; }, kAlreadySubmitting},
        {"view-only source", [](SendFacts& f) { f.from = kViewOnly; }, kViewOnlySource},
        {"unknown shielded source", [](SendFacts& f) { f.from = "zs1elsewhere"; }, kViewOnlySource},
        {"no shielded list at all", [](SendFacts& f) { f.shieldedAddresses = nullptr; }, kViewOnlySource},
        {"transparent source is never checked", [](SendFacts& f) { f.from = "R9unknown"; }, std::nullopt},
        {"empty source is not checked", [](SendFacts& f) { f.from.clear(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case starts from a passing baseline and changes only what it names, so each
        // expected refusal is tied to that one change.
        SendFacts f;
        f.connected = true;
        f.from = kZ;
        f.shieldedAddresses = &list;
        c.change(f);
        EXPECT_EQ(sendRefusal(f), c.expected) << c.name;
    }
    // Pins the exact user text of the busy refusal, byte for byte.
    EXPECT_EQ(kAlreadySubmitting, "A transaction is already being submitted \xE2\x80\x94 please wait.");
}

// Amounts go out as text with eight decimals. The memo gets the "utf8:" prefix and is added only
// when it is non-empty.
TEST(SendOutputs, AmountAsTextAndMemoOnlyWhenGiven) {
    EXPECT_EQ(output("zs1to", 1.5, ""), (json{{"address", "zs1to"}, {"amount", "1.50000000"}}));
    EXPECT_EQ(output("zs1to", 0.00000001, "hello"),
              (json{{"address", "zs1to"}, {"amount", "0.00000001"}, {"memo", "utf8:hello"}}));
    // The whole balance less the fee, computed in doubles, reaches the node as its exact units.
    EXPECT_EQ(output("zs1to", 2.01 - 0.0001, "")["amount"], "2.00990000");
    EXPECT_EQ(output("zs1to", 20999999.9999, "")["amount"], "20999999.99990000");
    // The retry pays the recipient as before and the fee back to the source, without a memo.
    EXPECT_EQ(outputsWithSelfOutput("zs1from", "zs1to", 2.0, 0.0001, "hi"),
              json::array({{{"address", "zs1to"}, {"amount", "2.00000000"}, {"memo", "utf8:hi"}},
                           {{"address", "zs1from"}, {"amount", "0.00010000"}}}));
}

// A message matches only with the case-sensitive shielded phrase and a "have" number. The first
// number after the first "have" and after the first "need" anywhere are read, so "need 4 … have 1
// need 9" gives need 4. An unreadable number stays empty while the message still matches.
TEST(FeeGapMessage, ReadsTheFirstNumbersAfterHaveAndNeed) {
    struct Case {
        const char* message;
        bool matches;
        std::optional<double> have, need;
    };
    const std::vector<Case> cases = {
        {"Insufficient shielded funds, have 0.9999999995, need 1.0001", true, 0.9999999995, 1.0001},
        {"Insufficient shielded funds, have   2.5,need 3", true, 2.5, 3.0},
        {"need 4 Insufficient shielded funds have 1 need 9", true, 1.0, 4.0},
        {"Insufficient shielded funds, have lots, need 1.0", true, std::nullopt, 1.0},
        {"Insufficient shielded funds, have 1.0, need inf", true, 1.0, std::nullopt},
        {"Insufficient transparent funds, have 1, need 2", false, std::nullopt, std::nullopt},
        {"insufficient shielded funds, have 1, need 2", false, std::nullopt, std::nullopt},
        {"Insufficient shielded funds, need 2", false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const FeeGapMessage m = readFeeGapMessage(c.message);
        EXPECT_EQ(m.matches, c.matches) << c.message;
        EXPECT_EQ(m.have, c.have) << c.message;
        EXPECT_EQ(m.need, c.need) << c.message;
    }
}

TEST(FeeGapDecision, RetriesOnlyWhenTheAmountAloneFits) {
    struct Case {
        const char* name;
        const char* message;
        std::string from;
        double amount;
        double fee;
        bool recorded;
        bool barred;
        bool retry;
        double retryFee;
    };
    const std::string gap = "Insufficient shielded funds, have 0.9999999995, need 1.0001";
    const std::vector<Case> cases = {
        {"within the tolerance", gap.c_str(), kZ, 1.0, 0.0001, true, false, true, 0.0001},
        {"amount alone does not fit", "Insufficient shielded funds, have 0.9, need 1.0001", kZ, 1.0, 0.0001, true,
         false, false, 0.0},
        {"transparent source", gap.c_str(), "R9source", 1.0, 0.0001, true, false, false, 0.0},
        {"no fee recorded", gap.c_str(), kZ, 1.0, 0.0, true, false, true, 0.0001},
        {"own fee kept", "Insufficient shielded funds, have 3, need 3.001", kZ, 3.0, 0.001, true, false, true, 0.001},
        {"barred operation", gap.c_str(), kZ, 1.0, 0.0001, true, true, false, 0.0},
        {"no pending send", gap.c_str(), kZ, 1.0, 0.0001, false, false, false, 0.0},
        {"number missing", "Insufficient shielded funds, have ?, need 1.0001", kZ, 0.5, 0.0001, true, false, false,
         0.0},
        {"another failure", "Invalid output proof", kZ, 1.0, 0.0001, true, false, false, 0.0},
    };
    for (const Case& c : cases) {
        PendingSend send;
        send.fromAddress = c.from;
        send.amount = c.amount;
        send.fee = c.fee;
        FeeGapFacts f;
        f.message = readFeeGapMessage(c.message);
        f.send = c.recorded ? &send : nullptr;
        f.retryBarred = c.barred;
        const FeeGapDecision d = decideFeeGap(f);
        EXPECT_EQ(d.retry, c.retry) << c.name;
        // The fee is only meaningful when a retry is chosen, so it is compared in those cases
        // alone.
        if (c.retry) {
            EXPECT_DOUBLE_EQ(d.fee, c.retryFee) << c.name;
        }
    }
}

}  // namespace
}  // namespace quorvex::send_rules
