// The decisions of the wallet restore and rebuild and of the two wallet-file
// checks, by tables.
#include "app/wallet_recovery_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace wr = wallet_recovery_rules;
using Entries = std::vector<wr::FolderEntry>;

// Builds a folder entry from a name and size with its third field true. The one entry built with
// false in RebuildSourcePick is never probed.
wr::FolderEntry file(const std::string& name, std::uint64_t size) { return {name, size, true}; }

// Only names of the form wallet.<digits>.bak count as node backups. The table rejects a missing
// number, non-digits, an empty number, 19 digits and another prefix, and accepts 18 digits.
TEST(WalletRecoveryRules, NodeBackupPick) {
    struct Case {
        const char* what;
        Entries entries;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, std::nullopt},
        {"no backup name",
         {file("wallet.dat", 900), file("wallet.bak", 900), file("wallet.x1.bak", 900), file("wallet..bak", 9),
          file("wallet.1234567890123456789.bak", 9), file("mywallet.123.bak", 900)},
         std::nullopt},
        {"largest size wins", {file("wallet.300.bak", 10), file("wallet.100.bak", 50), file("wallet.200.bak", 20)},
         "wallet.100.bak"},
        {"equal size: larger number", {file("wallet.100.bak", 50), file("wallet.0300.bak", 50), file("wallet.200.bak", 50)},
         "wallet.0300.bak"},
        {"a 0-byte backup when it is the only one", {file("wallet.1700000000.bak", 0), file("wallet.dat", 500)},
         "wallet.1700000000.bak"},
        {"18 digits", {file("wallet.123456789012345678.bak", 1)}, "wallet.123456789012345678.bak"},
    };
    for (const Case& c : cases) EXPECT_EQ(wr::pickNodeBackup(c.entries), c.expected) << c.what;
}

TEST(WalletRecoveryRules, RebuildSourcePick) {
    struct Case {
        const char* what;
        Entries entries;
        std::set<std::string> databases;  // what the probe accepts
        std::optional<std::string> expected;
        std::vector<std::string> probed;
    };
    // wallet.dat and other.dat are never probed, because only the active file and node backups are
    // candidates. wallet.3.bak, built with false, is not probed either.
    const Entries folder = {file("wallet2.dat", 100), file("wallet.dat", 500), file("wallet.1.bak", 300),
                            file("wallet.2.bak", 400), file("other.dat", 900), {"wallet.3.bak", 0, false}};
    // The probe lists match a walk over the active file and then the backups, where each is probed
    // only when larger than the best accepted so far. For example, wallet2.dat (100) is accepted,
    // then wallet.1.bak (300), then wallet.2.bak (400). In the last case wallet.9.bak (50) is
    // smaller than the accepted 100 and is skipped.
    const std::vector<Case> cases = {
        {"the larger of the active file and the backups", folder,
         {"wallet2.dat", "wallet.1.bak", "wallet.2.bak"}, "wallet.2.bak", {"wallet2.dat", "wallet.1.bak", "wallet.2.bak"}},
        {"an unreadable larger file is passed over", folder, {"wallet2.dat", "wallet.1.bak"}, "wallet.1.bak",
         {"wallet2.dat", "wallet.1.bak", "wallet.2.bak"}},
        {"nothing readable", folder, {}, std::nullopt, {"wallet2.dat", "wallet.1.bak", "wallet.2.bak"}},
        {"a smaller file after a good one is not probed",
         {file("wallet2.dat", 100), file("wallet.9.bak", 50)}, {"wallet2.dat", "wallet.9.bak"}, "wallet2.dat",
         {"wallet2.dat"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> probed;
        const auto picked = wr::pickRebuildSource(c.entries, "wallet2.dat", [&](const std::string& name) {
            probed.push_back(name);
            return c.databases.count(name) > 0;
        });
        EXPECT_EQ(picked, c.expected) << c.what;
        EXPECT_EQ(probed, c.probed) << c.what;
    }
}

TEST(WalletRecoveryRules, RebuildHelperPlaces) {
    struct Case {
        const char* what;
        wr::HelperPlaces places;
        std::set<std::string> onDisk;
        std::string carriedPath;
        std::string expected;
        bool writesCarried;  // the carried copy is written out only when nothing before it was found
    };
    // Each case gives the program folder, the core folder and a flag. When the flag is set, a tool
    // in the core folder is passed over for the carried copy. The carried callback is asked only
    // when nothing earlier was found, and an empty path from it means no tool.
    const std::string tool = "quorvex-wallet-rebuild";
    const std::vector<Case> cases = {
        {"beside the program first", {"/prog", "/core", true}, {"/prog/" + tool, "/core/" + tool}, "/core/" + tool,
         "/prog/" + tool, false},
        {"a carried copy: the core folder is not trusted", {"/prog", "/core", true}, {"/core/" + tool}, "/core/" + tool,
         "/core/" + tool, true},
        {"a carried copy that cannot be written", {"/prog", "/core", true}, {"/core/" + tool}, "", "", true},
        {"no carried copy: the core folder", {"/prog", "/core", false}, {"/core/" + tool}, "", "/core/" + tool, false},
        {"the working folder is never searched", {".", "/core", false}, {"./" + tool}, "", "", true},
        {"none at all", {"", "/core", false}, {}, "", "", true},
    };
    for (const Case& c : cases) {
        bool carriedAsked = false;
        const std::string found = wr::pickRebuildHelper(
            c.places, tool, [&](const std::string& p) { return c.onDisk.count(p) > 0; },
            [&] {
                carriedAsked = true;
                return c.carriedPath;
            });
        EXPECT_EQ(found, c.expected) << c.what;
        EXPECT_EQ(carriedAsked, c.writesCarried) << c.what;
    }
}

TEST(WalletRecoveryRules, SetAsideNames) {
    EXPECT_EQ(wr::salvagedName("wallet2.dat", "20260101-120000"), "wallet2.dat.salvaged-20260101-120000.dat");
    EXPECT_EQ(wr::databaseBeforeRestoreName("20260101-120000"), "database.pre-restore-20260101-120000.bak");
    EXPECT_EQ(wr::rebuiltOutputName("20260101-120000"), "wallet.rebuilt-20260101-120000.tmp");
    EXPECT_EQ(wr::replacedByRebuildName("wallet.dat", "20260101-120000"), "wallet.dat.prerebuild-20260101-120000.dat");
    EXPECT_EQ(wr::databaseBeforeRebuildName("20260101-120000"), "database.prerebuild-20260101-120000.bak");
    EXPECT_TRUE(wr::isDatabaseEnvironmentFile("__db.001"));
    EXPECT_FALSE(wr::isDatabaseEnvironmentFile("_db.001"));
    EXPECT_FALSE(wr::isDatabaseEnvironmentFile("database"));
    // The stamp is 15 characters with a dash at index 8, the same shape as the stamps used in the
    // file names above.
    const std::string stamp = wr::stampText(1767268800);
    ASSERT_EQ(stamp.size(), 15u) << stamp;
    EXPECT_EQ(stamp[8], '-');
    // Without the flag the answer is always wallet.dat. With the flag, an empty name also falls
    // back to wallet.dat.
    EXPECT_EQ(wr::activeWalletName(false, "wallet2.dat"), "wallet.dat");
    EXPECT_EQ(wr::activeWalletName(true, ""), "wallet.dat");
    EXPECT_EQ(wr::activeWalletName(true, "wallet2.dat"), "wallet2.dat");
}

TEST(WalletRecoveryRules, RebuiltFileIsTakenOnlyWithKeysAndSuccess) {
    struct Case {
        int rc;
        bool ok;
        std::uint32_t t, z;
        bool usable;
    };
    // The output is usable only with exit code 0, a reported success and at least one key of
    // either count. {0, true, 0, 0} has no keys and is refused.
    for (const Case& c : std::vector<Case>{{0, true, 1, 0, true},
                                           {0, true, 0, 1, true},
                                           {0, true, 0, 0, false},
                                           {0, false, 5, 5, false},
                                           {4, true, 5, 5, false},
                                           {-1, true, 5, 5, false}}) {
        EXPECT_EQ(wr::rebuildOutputUsable(c.rc, c.ok, c.t, c.z), c.usable) << c.rc << " " << c.ok << " " << c.t << c.z;
    }
}

TEST(WalletRecoveryRules, ResultsReachTheDialogAndTheToast) {
    // The first argument wins when not empty, then the second, and only then the success text.
    EXPECT_EQ(wr::recoveryResult("e", "w", "ok").kind, wr::ResultKind::Error);
    EXPECT_EQ(wr::recoveryResult("e", "w", "ok").text, "e");
    EXPECT_EQ(wr::recoveryResult("", "w", "ok").kind, wr::ResultKind::Warning);
    EXPECT_EQ(wr::recoveryResult("", "", "ok").text, "ok");

    struct Case {
        bool open;
        int state;
        wr::ResultKind kind;
        bool apply;
        int newState;
        bool repairScreen;
    };
    // A result changes the dialog only while it is open and working. Ok leads to Done and finishes
    // the repair screen, Warning leads to Done, and Error leads to Failed. outcome holds the kind
    // as an int.
    for (const Case& c : std::vector<Case>{
             {true, wr::kDialogWorking, wr::ResultKind::Ok, true, wr::kDialogDone, true},
             {true, wr::kDialogWorking, wr::ResultKind::Warning, true, wr::kDialogDone, false},
             {true, wr::kDialogWorking, wr::ResultKind::Error, true, wr::kDialogFailed, false},
             {false, wr::kDialogWorking, wr::ResultKind::Ok, false, wr::kDialogChoose, false},
             {true, wr::kDialogChoose, wr::ResultKind::Ok, false, wr::kDialogChoose, false},
         }) {
        const wr::DialogUpdate u = wr::dialogAfterResult(c.open, c.state, c.kind);
        EXPECT_EQ(u.apply, c.apply);
        EXPECT_EQ(u.state, c.newState);
        EXPECT_EQ(u.finishingRepair, c.repairScreen);
        if (u.apply) {
            EXPECT_EQ(u.outcome, static_cast<int>(c.kind));
        }
    }

    struct ToastCase {
        wr::RecoveryResult result;
        wr::ToastKind kind;
        float seconds;
        std::string text;
    };
    // Errors stay 25 seconds, warnings 20 and successes 12. A success with empty text shows the
    // fallback passed in, here "restored".
    for (const ToastCase& c : std::vector<ToastCase>{
             {{wr::ResultKind::Error, "bad"}, wr::ToastKind::Error, 25.0f, "bad"},
             {{wr::ResultKind::Warning, "half"}, wr::ToastKind::Warning, 20.0f, "half"},
             {{wr::ResultKind::Ok, "rebuilt"}, wr::ToastKind::Success, 12.0f, "rebuilt"},
             {{wr::ResultKind::Ok, ""}, wr::ToastKind::Success, 12.0f, "restored"},
         }) {
        const wr::ResultToast t = wr::resultToast(c.result, "restored");
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.seconds, c.seconds);
        EXPECT_EQ(t.text, c.text);
    }
}

wr::WalletCheckFacts settledNode() {
    // Every readiness flag is set, and headers lead blocks by 2, which still counts as settled.
    // The table below shows 3 behind does not.
    wr::WalletCheckFacts f;
    f.haveSettings = f.connected = f.encryptionStateKnown = f.hasPeers = true;
    f.blocks = 100;
    f.headers = 102;
    return f;
}

TEST(WalletRecoveryRules, ChecksWaitForASettledNode) {
    using Change = void (*)(wr::WalletCheckFacts&);
    const std::map<std::string, Change> unsettled = {
        {"sweep", [](wr::WalletCheckFacts& f) { f.sweepRunning = true; }},
        {"light wallet", [](wr::WalletCheckFacts& f) { f.liteWallet = true; }},
        {"no settings", [](wr::WalletCheckFacts& f) { f.haveSettings = false; }},
        {"not connected", [](wr::WalletCheckFacts& f) { f.connected = false; }},
        {"encryption unknown", [](wr::WalletCheckFacts& f) { f.encryptionStateKnown = false; }},
        {"warming up", [](wr::WalletCheckFacts& f) { f.warmingUp = true; }},
        {"starting", [](wr::WalletCheckFacts& f) { f.nodeStarting = true; }},
        {"no peers", [](wr::WalletCheckFacts& f) { f.hasPeers = false; }},
        {"syncing", [](wr::WalletCheckFacts& f) { f.syncing = true; }},
        {"no blocks", [](wr::WalletCheckFacts& f) { f.blocks = f.headers = 0; }},
        {"three behind", [](wr::WalletCheckFacts& f) { f.headers = 103; }},
    };
    // The second argument marks the check as already done this run, and once it is set the check
    // is never due again.
    EXPECT_TRUE(wr::largeWalletCheckDue(settledNode(), false));
    EXPECT_FALSE(wr::largeWalletCheckDue(settledNode(), true)) << "once per run";
    for (const auto& [what, change] : unsettled) {
        wr::WalletCheckFacts f = settledNode();
        change(f);
        EXPECT_FALSE(wr::largeWalletCheckDue(f, false)) << what;
    }
}

TEST(WalletRecoveryRules, LargeWalletThreshold) {
    struct Case {
        std::uint64_t size;
        bool warned;
        bool toast;
        bool clear;
    };
    // Exactly 524288000 bytes gives no toast, and one byte more gives a toast only when not yet
    // warned. At or below that size a set warning is cleared, and size 0 counts as below.
    for (const Case& c : std::vector<Case>{{524288000, false, false, false},
                                           {524288000, true, false, true},
                                           {524288001, false, true, false},
                                           {524288001, true, false, false},
                                           {0, true, false, true}}) {
        const wr::LargeWalletStep s = wr::largeWalletStep(c.size, c.warned);
        EXPECT_EQ(s.showToast, c.toast) << c.size << " " << c.warned;
        EXPECT_EQ(s.clearWarned, c.clear) << c.size << " " << c.warned;
    }
}

TEST(WalletRecoveryRules, SiblingCheckGate) {
    wr::SiblingCheckFacts empty;
    empty.node = settledNode();
    empty.balancesFetched = empty.addressesFetched = true;
    // Nothing fetched is missing, there are no addresses or funds, and nothing is open or running,
    // so the wallet is scanned for siblings.
    EXPECT_EQ(wr::siblingCheck(empty), wr::SiblingCheck::Scan);

    using Change = void (*)(wr::SiblingCheckFacts&);
    const std::map<std::string, Change> skips = {
        {"done", [](wr::SiblingCheckFacts& f) { f.checkDone = true; }},
        {"running", [](wr::SiblingCheckFacts& f) { f.scanRunning = true; }},
        {"shown", [](wr::SiblingCheckFacts& f) { f.warningShown = true; }},
        {"recovery notice", [](wr::SiblingCheckFacts& f) { f.recoveryNoticePending = true; }},
        {"recovery dialog", [](wr::SiblingCheckFacts& f) { f.recoveryDialogOpen = true; }},
        {"node syncing", [](wr::SiblingCheckFacts& f) { f.node.syncing = true; }},
        {"balances not fetched", [](wr::SiblingCheckFacts& f) { f.balancesFetched = false; }},
        {"addresses not fetched", [](wr::SiblingCheckFacts& f) { f.addressesFetched = false; }},
        {"has an address", [](wr::SiblingCheckFacts& f) { f.hasAddresses = true; }},
        {"has funds", [](wr::SiblingCheckFacts& f) { f.totalBalance = 0.0001; }},
        {"has confirmed funds", [](wr::SiblingCheckFacts& f) { f.confirmedTotal = 1.0; }},
    };
    for (const auto& [what, change] : skips) {
        wr::SiblingCheckFacts f = empty;
        change(f);
        // walletAcked is set after each change, so any of these conditions gives Skip ahead of
        // Acked.
        f.walletAcked = true;
        EXPECT_EQ(wr::siblingCheck(f), wr::SiblingCheck::Skip) << what;
    }
    empty.walletAcked = true;
    // With nothing to skip, an acknowledged empty wallet gives Acked instead of Scan.
    EXPECT_EQ(wr::siblingCheck(empty), wr::SiblingCheck::Acked);
}

TEST(WalletRecoveryRules, SiblingClassification) {
    struct Case {
        const char* what;
        std::vector<wr::SiblingSummary> summaries;
        bool nodeBackup;
        std::vector<wr::FundedSibling> listed;
        wr::EmptyWarning warning;
    };
    // Each summary holds a name, a readable flag and two fund counts. Only readable files with
    // funds on either side are listed, and node backups never are. A funded node backup sets
    // fundedNodeBackup and turns the warning from Siblings into Salvage. Other .bak names are
    // ignored.
    const std::vector<Case> cases = {
        {"nothing funded", {{"wallet2.dat", true, 0, 0}, {"wallet3.dat", false, 4, 4}}, false, {}, wr::EmptyWarning::None},
        {"funded siblings are listed",
         {{"wallet2.dat", true, 3, 0}, {"wallet-savings.dat", true, 0, 2}, {"wallet3.dat", true, 0, 0}},
         false,
         {{"wallet2.dat", 3, 0}, {"wallet-savings.dat", 0, 2}},
         wr::EmptyWarning::Siblings},
        {"a funded node backup wins",
         {{"wallet2.dat", true, 3, 0}, {"wallet.1700000000.bak", true, 5, 1}},
         true,
         {{"wallet2.dat", 3, 0}},
         wr::EmptyWarning::Salvage},
        {"a funded .bak that is no node backup is ignored",
         {{"wallet-old.bak", true, 5, 5}, {"wallet.x.bak", true, 1, 0}},
         false,
         {},
         wr::EmptyWarning::None},
        {"an unfunded node backup is no salvage", {{"wallet.1700000000.bak", true, 0, 0}}, false, {},
         wr::EmptyWarning::None},
    };
    // still describes a connected wallet with no addresses, no balance and nothing pending, the
    // only state that can warn.
    wr::EmptyWarningFacts still;
    still.connected = true;
    for (const Case& c : cases) {
        const wr::SiblingFindings found = wr::classifySiblings(c.summaries);
        EXPECT_EQ(found.fundedNodeBackup, c.nodeBackup) << c.what;
        EXPECT_EQ(found.siblings, c.listed) << c.what;
        EXPECT_EQ(wr::emptyWarning(still, found), c.warning) << c.what;
    }

    // Judged again when the findings arrive.
    const wr::SiblingFindings funded = wr::classifySiblings({{"wallet2.dat", true, 1, 0}});
    using Change = void (*)(wr::EmptyWarningFacts&);
    // Each of these facts makes the warning None even with a funded sibling found, so the facts
    // are checked again when the findings arrive.
    for (Change change : std::vector<Change>{
             [](wr::EmptyWarningFacts& f) { f.recoveryNoticePending = true; },
             [](wr::EmptyWarningFacts& f) { f.recoveryDialogOpen = true; },
             [](wr::EmptyWarningFacts& f) { f.connected = false; },
             [](wr::EmptyWarningFacts& f) { f.hasAddresses = true; },
             [](wr::EmptyWarningFacts& f) { f.totalBalance = 0.5; },
             [](wr::EmptyWarningFacts& f) { f.confirmedTotal = 0.5; },
         }) {
        wr::EmptyWarningFacts f = still;
        change(f);
        EXPECT_EQ(wr::emptyWarning(f, funded), wr::EmptyWarning::None);
    }
}

}  // namespace
}  // namespace quorvex
