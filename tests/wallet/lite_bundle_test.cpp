// The snapshot bundle by a table of snapshots: what each part maps to, the
// order of addresses and notes, send signs, unknown kinds, the total, and the
// empty and partial judgements.
#include "wallet/lite_bundle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvex::wallet {
namespace {

LiteNote note(LiteNoteKind kind, std::string txid) {
    LiteNote n;
    n.kind = kind;
    n.txid = std::move(txid);
    return n;
}

LiteTransaction tx(std::string txid, std::int32_t kind, std::int64_t amount) {
    LiteTransaction t;
    t.txid = std::move(txid);
    t.kind = static_cast<LiteTxKind>(kind);
    t.amount = amount;
    return t;
}

TEST(LiteBundle, MapsEachPartAndJudgesTheWhole) {
    struct Case {
        const char* name;
        std::function<void(LiteSyncSnapshot&)> setUp;
        bool ok;
        std::vector<LiteBundleIssueKind> issues;
        std::string lastError;
        std::function<void(const LiteWalletModel&)> check;
    };
    const std::vector<Case> cases = {
        {"nothing present, complete", [](LiteSyncSnapshot& s) { s.complete = true; }, false,
         {LiteBundleIssueKind::EmptyBundle}, "lite refresh bundle has no mappable fields",
         [](const LiteWalletModel& m) {
             // With complete set and no has-flag set, the bundle is judged empty: ok is false and
             // lastError carries the message, yet the model still copies complete.
             EXPECT_FALSE(m.hasInfo || m.hasBalance || m.hasSyncStatus);
             EXPECT_TRUE(m.complete);
         }},
        {"only a sync status, partial",
         [](LiteSyncSnapshot& s) {
             // complete is left false here, so a bundle that has data is still ok but reports
             // IncompleteBundle.
             s.hasSyncStatus = true;
             s.syncedBlocks = 7;
             s.totalBlocks = 9;
             s.progress = 0.7;
         },
         true, {LiteBundleIssueKind::IncompleteBundle}, "",
         [](const LiteWalletModel& m) {
             EXPECT_TRUE(m.hasSyncStatus);
             EXPECT_EQ(m.syncedBlocks, 7u);
             EXPECT_EQ(m.totalBlocks, 9u);
             // syncComplete stays false for 7 of 9 blocks at 0.7 progress.
             EXPECT_FALSE(m.syncComplete);
         }},
        {"balance total in base units",
         [](LiteSyncSnapshot& s) {
             s.complete = true;
             s.hasBalance = true;
             // totalBalance is tbalance plus zbalance: 150000000 + 250000000 = 400000000;
             // verifiedZbalance is carried on its own and not added in.
             s.tbalance = 150000000;
             s.zbalance = 250000000;
             s.verifiedZbalance = 3;
         },
         true, {}, "",
         [](const LiteWalletModel& m) {
             EXPECT_EQ(m.totalBalance, 400000000u);
             EXPECT_EQ(m.verifiedZbalance, 3u);
         }},
        {"shielded addresses first, duplicates kept",
         [](LiteSyncSnapshot& s) {
             s.complete = true;
             s.hasAddresses = true;
             s.tAddresses = {"R1t"};
             // The shielded list comes first in the model even though it is set second, and the
             // duplicate zs1a is kept, giving three entries.
             s.zAddresses = {"zs1a", "zs1a"};
         },
         true, {}, "",
         [](const LiteWalletModel& m) {
             ASSERT_EQ(m.addresses.size(), 3u);
             EXPECT_EQ(m.addresses[0].kind, LiteAddressKind::Shielded);
             EXPECT_EQ(m.addresses[1].address, "zs1a");
             EXPECT_EQ(m.addresses[2].address, "R1t");
             EXPECT_EQ(m.addresses[2].kind, LiteAddressKind::Transparent);
             // The mapping leaves spendable unset.
             EXPECT_FALSE(m.addresses[0].spendable.has_value());
         }},
        {"notes in list order, each keeps its kind",
         [](LiteSyncSnapshot& s) {
             s.complete = true;
             s.hasNotes = true;
             // Set in the order pending UTXOs, unspent, pending; the model must reorder them to
             // unspent, pending, pending UTXO.
             s.pendingUtxos = {note(LiteNoteKind::PendingUtxo, "pu")};
             s.unspentNotes = {note(LiteNoteKind::UnspentNote, "un")};
             s.pendingNotes = {note(LiteNoteKind::PendingNote, "pn")};
         },
         true, {}, "",
         [](const LiteWalletModel& m) {
             ASSERT_EQ(m.notes.size(), 3u);
             EXPECT_EQ(m.notes[0].txid, "un");
             EXPECT_EQ(m.notes[1].txid, "pn");
             EXPECT_EQ(m.notes[2].txid, "pu");
             EXPECT_EQ(m.notes[2].kind, LiteNoteKind::PendingUtxo);
         }},
        {"send sign and unknown kinds",
         [](LiteSyncSnapshot& s) {
             s.complete = true;
             s.hasTransactions = true;
             // Raw kind 1 turns 5000 into -5000; kind 2 keeps it; raw 7 reads back as Unknown and
             // keeps 5000; kind 0 keeps its -4 as given.
             s.transactions = {tx("s", 1, 5000), tx("r", 2, 5000), tx("odd", 7, 5000), tx("u", 0, -4)};
             // Only the second transaction gets a block height and position, and position 0 must
             // survive as a set value; the others must come out with no height.
             s.transactions[1].blockHeight = 12;
             s.transactions[1].position = 0;
         },
         true, {}, "",
         [](const LiteWalletModel& m) {
             ASSERT_EQ(m.transactions.size(), 4u);
             EXPECT_EQ(m.transactions[0].signedAmount, -5000);
             EXPECT_EQ(m.transactions[1].signedAmount, 5000);
             EXPECT_EQ(m.transactions[1].blockHeight, 12);
             EXPECT_EQ(m.transactions[1].position, 0);
             EXPECT_FALSE(m.transactions[0].blockHeight.has_value());
             EXPECT_EQ(m.transactions[2].kind, LiteTxKind::Unknown);
             EXPECT_EQ(m.transactions[2].signedAmount, 5000);
             EXPECT_EQ(m.transactions[3].signedAmount, -4);
         }},
        {"info optionals stay unset",
         [](LiteSyncSnapshot& s) {
             // hasInfo without complete gives the partial judgement again, and info fields not
             // given, such as vendor, version and notarized, must stay unset rather than
             // defaulted.
             s.hasInfo = true;
             s.hasHeight = true;
             s.height = 42;
             s.parsedReplies = 2;
             s.info.chainName = "main";
             s.info.latestBlockHeight = 44;
         },
         true, {LiteBundleIssueKind::IncompleteBundle}, "",
         [](const LiteWalletModel& m) {
             EXPECT_EQ(m.chainName, "main");
             EXPECT_FALSE(m.vendor.has_value());
             EXPECT_FALSE(m.version.has_value());
             EXPECT_EQ(m.latestBlockHeight, 44);
             EXPECT_FALSE(m.notarized.has_value());
             EXPECT_EQ(m.height, 42);
             EXPECT_EQ(m.parsedReplies, 2u);
             EXPECT_FALSE(m.encryptionKnown);
         }},
    };
    for (const Case& c : cases) {
        // Names the failing row in any assertion message from this iteration.
        SCOPED_TRACE(c.name);
        // A fresh default snapshot for each row, so no row leaks state into the next.
        LiteSyncSnapshot s;
        c.setUp(s);
        const LiteSnapshotBundle b = mapLiteRefreshData(s);
        EXPECT_EQ(b.ok, c.ok);
        // ASSERT, so the element loop below never reads past either list.
        ASSERT_EQ(b.issues.size(), c.issues.size());
        for (std::size_t i = 0; i < c.issues.size(); ++i) EXPECT_EQ(b.issues[i].kind, c.issues[i]);
        // Only an IncompleteBundle first issue has its message checked.
        if (!b.issues.empty() && b.issues[0].kind == LiteBundleIssueKind::IncompleteBundle) {
            EXPECT_EQ(b.issues[0].message, "lite refresh bundle is partial");
        }
        EXPECT_EQ(b.lastError, c.lastError);
        c.check(b.model);
    }
}

TEST(LiteBundle, NameFunctions) {
    EXPECT_STREQ(liteAddressKindName(LiteAddressKind::Transparent), "transparent");
    // Raw 2 maps to lowercase unknown for address kinds and to capitalised Unknown for issue
    // kinds, matching each function's own naming style.
    EXPECT_STREQ(liteAddressKindName(static_cast<LiteAddressKind>(2)), "unknown");
    EXPECT_STREQ(liteBundleTxKindName(LiteTxKind::Send), "send");
    EXPECT_STREQ(liteBundleTxKindName(LiteTxKind::Unknown), "unknown");
    EXPECT_STREQ(liteBundleIssueKindName(LiteBundleIssueKind::IncompleteBundle), "IncompleteBundle");
    EXPECT_STREQ(liteBundleIssueKindName(static_cast<LiteBundleIssueKind>(2)), "Unknown");
}

}  // namespace
}  // namespace quorvex::wallet
