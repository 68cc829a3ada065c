// The decisions of the seed-wallet migration, the seed-status probe and the
// backup reminder, by tables.
#include "app/seed_migration_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace rules = seed_migration_rules;
using json = nlohmann::json;

// Sample node answers: the refusal for a wallet without a seed, two forms of a missing method, and
// a transient error.
const char* kNoSeed = "Error: this wallet is not derived from a mnemonic seed phrase";
const char* kMissing = "Method not found";
const char* kMissingCode = "RPC error -32601";
const char* kBusy = "Loading wallet...";

// Success means the wallet already has a seed, and the no-seed flag means legacy. Either
// missing-method form means the node is too old. Anything else, including an empty error, is
// CheckFailed.
TEST(SeedMigrationRules, PrecheckVerdicts) {
    struct Case {
        bool ok, noSeed;
        const char* error;
        SeedMigrationPrecheck expected;
    };
    const std::vector<Case> cases = {
        {true, false, "", SeedMigrationPrecheck::AlreadySeed},
        {false, true, kNoSeed, SeedMigrationPrecheck::Legacy},
        {false, false, kMissing, SeedMigrationPrecheck::NodeTooOld},
        {false, false, kMissingCode, SeedMigrationPrecheck::NodeTooOld},
        {false, false, kBusy, SeedMigrationPrecheck::CheckFailed},
        {false, false, "", SeedMigrationPrecheck::CheckFailed},
    };
    for (const Case& c : cases) EXPECT_EQ(rules::precheckAnswer(c.ok, c.noSeed, c.error), c.expected) << c.error;
}

// A definite answer keeps the failure count as it came in (legacy with 1 stays 1). A missing
// method settles Unsupported without counting. A transient error adds one: 0→1 and 1→2 leave
// NotProbed so the probe runs again, while 2→3 gives up as Unsupported.
TEST(SeedMigrationRules, SeedStatusProbe) {
    struct Case {
        const char* what;
        bool ok, noSeed;
        const char* error;
        int before;
        WalletSeedStatus status;
        int failures;
    };
    const std::vector<Case> cases = {
        {"seed", true, false, "", 0, WalletSeedStatus::Seed, 0},
        {"legacy", false, true, kNoSeed, 1, WalletSeedStatus::Legacy, 1},
        {"old node settles at once", false, false, kMissing, 0, WalletSeedStatus::Unsupported, 0},
        {"-32601 settles at once", false, false, kMissingCode, 0, WalletSeedStatus::Unsupported, 0},
        {"first failure: ask again", false, false, kBusy, 0, WalletSeedStatus::NotProbed, 1},
        {"second failure: ask again", false, false, kBusy, 1, WalletSeedStatus::NotProbed, 2},
        {"third failure gives up", false, false, kBusy, 2, WalletSeedStatus::Unsupported, 3},
    };
    for (const Case& c : cases) {
        const rules::ProbeAnswer a = rules::seedStatusAnswer(c.ok, c.noSeed, c.error, c.before);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(a.failures, c.failures) << c.what;
    }
}

// Any definite answer marks the reminder done, but only a seed wallet gets the toast. A missing
// method jumps the count straight to 3, whatever it was, so probeGaveUp is true at once. A
// transient error adds one, and the third one also gives up.
TEST(SeedMigrationRules, BackupReminder) {
    struct Case {
        const char* what;
        bool ok, noSeed;
        const char* error;
        int before;
        bool reminded, toast;
        int failures;
        bool gaveUp;
    };
    const std::vector<Case> cases = {
        {"seed wallet: toast", true, false, "", 0, true, true, 0, false},
        {"legacy wallet: no toast", false, true, kNoSeed, 0, true, false, 0, false},
        {"old node: stop at once", false, false, kMissing, 0, false, false, 3, true},
        {"-32601: stop at once", false, false, kMissingCode, 1, false, false, 3, true},
        {"one failure", false, false, kBusy, 0, false, false, 1, false},
        {"third failure stops", false, false, kBusy, 2, false, false, 3, true},
    };
    for (const Case& c : cases) {
        const rules::ReminderAnswer a = rules::reminderAnswer(c.ok, c.noSeed, c.error, c.before);
        EXPECT_EQ(a.reminded, c.reminded) << c.what;
        EXPECT_EQ(a.toast, c.toast) << c.what;
        EXPECT_EQ(a.failures, c.failures) << c.what;
        EXPECT_EQ(rules::probeGaveUp(a.failures), c.gaveUp) << c.what;
    }
}

// The total may be decimal text or a JSON number. When it is absent, unreadable, null, or the
// answer is not an object, the balance reads 0. The remaining value reads -1 instead, so "unknown"
// stays apart from "empty", the same -1 the Confirming view cases treat as not read.
TEST(SeedMigrationRules, TotalAsTextNumberOrAbsent) {
    struct Case {
        const char* what;
        json answer;
        double balance, remaining;
    };
    const std::vector<Case> cases = {
        {"text", {{"total", "12.50000000"}}, 12.5, 12.5},
        {"zero text", {{"total", "0.00000000"}}, 0.0, 0.0},
        {"number is its value", {{"total", 3.25}}, 3.25, 3.25},
        {"integer number", {{"total", 7}}, 7.0, 7.0},
        {"absent", {{"transparent", "1.0"}}, 0.0, -1.0},
        {"unreadable text", {{"total", "lots"}}, 0.0, -1.0},
        {"null", {{"total", nullptr}}, 0.0, -1.0},
        {"not an object", json::array({1}), 0.0, -1.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(rules::balanceOf(c.answer), c.balance) << c.what;
        EXPECT_DOUBLE_EQ(rules::remainingOf(c.answer), c.remaining) << c.what;
    }
}

// The boundary sits exactly at 0.0001: that amount still counts as empty, while one unit more in
// the eighth decimal does not.
TEST(SeedMigrationRules, DustCountsAsEmpty) {
    EXPECT_TRUE(rules::isEmptyBalance(0.0));
    EXPECT_TRUE(rules::isEmptyBalance(rules::balanceOf({{"total", "0.00010000"}})));
    EXPECT_FALSE(rules::isEmptyBalance(rules::balanceOf({{"total", "0.00010001"}})));
}

// Only a JSON number counts as confirmations. The text "3" and a missing key both read 0. The
// sweep parameters are compared as one exact JSON array, so order and value types matter.
TEST(SeedMigrationRules, ConfirmationsAndSweepParameters) {
    EXPECT_EQ(rules::confirmationsOf({{"confirmations", 3}}), 3);
    EXPECT_EQ(rules::confirmationsOf({{"confirmations", "3"}}), 0);
    EXPECT_EQ(rules::confirmationsOf(json::object()), 0);
    EXPECT_EQ(rules::sweepParams("zs1new"), json::parse(R"([["ANY_TADDR","ANY_ZADDR"],"zs1new",0.0001,0,0])"));
}

// Builds one history entry whose send list, under the given key, holds an unrelated output before
// the one to `to`. The lookup must therefore scan the whole list, not just its first element.
json entry(const std::string& txid, const char* list, const std::string& to) {
    return {{"txid", txid}, {"sends", {{list, json::array({{{"address", "zs1other"}}, {{"address", to}}})}}}};
}

// The answer may be an array or an object of entries. A later match replaces an earlier one, but
// an empty txid never replaces a pick. Send lists that are not objects, and answers that are not
// lists, give an empty txid.
TEST(SeedMigrationRules, SweepLookup) {
    const std::string to = "zs1new";
    struct Case {
        const char* what;
        json answer;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"array, sapling send", json::array({entry("aa", "saplingSends", to)}), "aa"},
        {"array, transparent send", json::array({entry("bb", "transparentSends", to)}), "bb"},
        {"object of entries", {{"x", entry("cc", "saplingSends", to)}}, "cc"},
        {"two matches: the later wins",
         json::array({entry("first", "saplingSends", to), entry("other", "saplingSends", "zs1else"),
                      entry("later", "transparentSends", to)}),
         "later"},
        {"an empty txid does not replace a pick", json::array({entry("kept", "saplingSends", to), entry("", "saplingSends", to)}),
         "kept"},
        {"no match", json::array({entry("dd", "saplingSends", "zs1else")}), ""},
        {"sends not an object", json::array({{{"txid", "ee"}, {"sends", json::array()}}}), ""},
        {"not a list", json("text"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(rules::sweepTxidIn(c.answer, to), c.expected) << c.what;
}

// Any error text means Failed even though it comes with no operation id. An id without error means
// Accepted, and neither means NotStarted. After a resume, a failure returns to Sweep with
// kResumedFailure and a balance refresh, dropping the node's text. Otherwise a failure shows the
// text or falls back to kSweepFailed.
TEST(SeedMigrationRules, SweepStartAndCompletion) {
    EXPECT_EQ(rules::sweepStartOutcome("Insufficient funds", ""), rules::SweepStart::Failed);
    EXPECT_EQ(rules::sweepStartOutcome("", "opid-1"), rules::SweepStart::Accepted);
    EXPECT_EQ(rules::sweepStartOutcome("", ""), rules::SweepStart::NotStarted);

    struct Case {
        const char* what;
        bool ok, resumed;
        const char* text;
        SeedMigrationStep step;
        std::string message;
        bool takeTxid, refresh;
    };
    const std::vector<Case> cases = {
        {"ok", true, false, "txid1", SeedMigrationStep::Confirming, "", true, false},
        {"ok after resume", true, true, "txid1", SeedMigrationStep::Confirming, "", true, false},
        {"failed", false, false, "Insufficient funds", SeedMigrationStep::Error, "Insufficient funds", false, false},
        {"failed without text", false, false, "", SeedMigrationStep::Error, rules::kSweepFailed, false, false},
        {"failed after resume", false, true, "gone", SeedMigrationStep::Sweep, rules::kResumedFailure, false, true},
    };
    for (const Case& c : cases) {
        const rules::CompletionPlan p = rules::completionPlan(c.ok, c.resumed, c.text);
        EXPECT_EQ(p.step, c.step) << c.what;
        EXPECT_EQ(p.message, c.message) << c.what;
        EXPECT_EQ(p.takeTxid, c.takeTxid) << c.what;
        EXPECT_EQ(p.refreshBalance, c.refresh) << c.what;
    }
}

// No pending migration or an empty address starts over. A known txid goes straight to Confirming.
// An operation id is awaited only while connected. Otherwise the plan returns to Sweep, and locate
// is set only when a sweep was already submitted, so a sent but untracked sweep gets searched for.
TEST(SeedMigrationRules, Resume) {
    using A = rules::ResumeAction;
    struct Case {
        const char* what;
        rules::ResumeFacts facts;
        A action;
        bool locate;
    };
    const std::vector<Case> cases = {
        {"nothing pending", {false, "zs1new", "tx", "op", true, true}, A::StartOver, false},
        {"pending without address", {true, "", "tx", "", true, false}, A::StartOver, false},
        {"txid known", {true, "zs1new", "tx", "op", true, true}, A::Confirming, false},
        {"opid and connected", {true, "zs1new", "", "op", true, true}, A::AwaitOperation, false},
        {"opid, not connected, submitted", {true, "zs1new", "", "op", false, true}, A::Sweep, true},
        {"neither, submitted", {true, "zs1new", "", "", true, true}, A::Sweep, true},
        {"neither, not submitted", {true, "zs1new", "", "", true, false}, A::Sweep, false},
    };
    for (const Case& c : cases) {
        const rules::ResumePlan p = rules::resumePlan(c.facts);
        EXPECT_EQ(p.action, c.action) << c.what;
        EXPECT_EQ(p.locate, c.locate) << c.what;
    }
}

// The two parts are joined by one space, and the second appears only when its flag is set. The
// backup name matches the one the file test expects after adoption.
TEST(SeedMigrationRules, DoneMessageAndBackupName) {
    EXPECT_EQ(rules::doneMessage("", false, "N"), "");
    EXPECT_EQ(rules::doneMessage("W", false, "N"), "W");
    EXPECT_EQ(rules::doneMessage("", true, "N"), "N");
    EXPECT_EQ(rules::doneMessage("W", true, "N"), "W N");
    EXPECT_EQ(rules::legacyBackupName("wallet.dat", "20261214-093000"), "wallet.dat.legacy-migrated-20261214-093000.bak");
}

}  // namespace
}  // namespace quorvex
