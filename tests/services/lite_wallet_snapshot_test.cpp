// A light wallet's model written into the wallet state: coins from base
// units, per-address sums, confirmations, the sync and encryption parts, and
// parts left alone when the model does not carry them.
#include "services/lite_wallet_snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvex::services {
namespace {

using wallet::LiteAddressKind;
using wallet::LiteNote;
using wallet::LiteTxKind;

// Builds a note whose spent and pending flags default to false; the address case expects only
// notes with both flags false to count towards an address's balance and confirmed balance.
LiteNote note(const std::string& address, std::uint64_t value, bool spent = false, bool pending = false) {
    LiteNote n;
    n.address = address;
    n.value = value;
    n.spent = spent;
    n.pending = pending;
    return n;
}

// Builds a transaction with a fixed txid of "t" and a positive amount. The direction goes into
// signedAmount, which is negated for a Send, so a Send of 5000 carries -5000 and a Receive of 5000
// carries 5000.
wallet::LiteBundleTransaction tx(LiteTxKind kind, std::int64_t amount, std::optional<std::int64_t> height,
                                 bool unconfirmed = false) {
    wallet::LiteBundleTransaction t;
    t.txid = "t";
    t.kind = kind;
    t.amount = amount;
    t.signedAmount = kind == LiteTxKind::Send ? -amount : amount;
    t.blockHeight = height;
    t.unconfirmed = unconfirmed;
    return t;
}

// Every case starts from a default model and a default state, so any part the case does not set
// stays absent. A setUp may also seed the state, which lets the check show what
// buildWalletSnapshot leaves in place.
TEST(LiteWalletSnapshot, Table) {
    struct Case {
        const char* name;
        std::function<void(wallet::LiteWalletModel&, WalletState&)> setUp;
        std::function<void(const WalletState&)> check;
    };
    const std::vector<Case> cases = {
        {"sync only while the initial sync runs",
         [](auto& m, auto& s) {
             // The seeded total balance, together with a model whose balance part is off, shows
             // that a sync part alone leaves balances unchanged.
             s.totalBalance = 7.0;
             m.hasSyncStatus = true;
             m.syncedBlocks = 1200;
             m.totalBlocks = 5000;
             // syncComplete stays false here, so the state is expected to report syncing.
             m.progress = 0.24;
         },
         [](const WalletState& s) {
             EXPECT_EQ(s.blocks, 1200);
             EXPECT_EQ(s.headers, 5000);
             EXPECT_DOUBLE_EQ(s.verificationProgress, 0.24);
             EXPECT_TRUE(s.syncing);
             EXPECT_DOUBLE_EQ(s.totalBalance, 7.0) << "balances untouched";
         }},
        {"height override",
         [](auto& m, auto&) {
             // A complete sync with equal synced and total blocks (900) must give blocks and
             // headers of 900 and end syncing.
             m.hasSyncStatus = m.syncComplete = true;
             m.syncedBlocks = m.totalBlocks = 900;
             m.progress = 1.0;
         },
         [](const WalletState& s) {
             EXPECT_EQ(s.blocks, 900);
             EXPECT_EQ(s.headers, 900);
             EXPECT_FALSE(s.syncing);
         }},
        {"balances in coins",
         [](auto& m, auto&) {
             m.hasBalance = true;
             // Base units are divided by 100000000: 250000000 gives 2.5 coins, 150000000 gives 1.5
             // and 400000000 gives 4.0. The expected confirmed figures equal these totals, and
             // unconfirmed 1000 gives 0.00001.
             m.zbalance = 250000000;
             m.tbalance = 150000000;
             m.totalBalance = 400000000;
             m.unconfirmed = 1000;
         },
         [](const WalletState& s) {
             EXPECT_DOUBLE_EQ(s.shieldedBalance, 2.5);
             EXPECT_DOUBLE_EQ(s.transparentBalance, 1.5);
             EXPECT_DOUBLE_EQ(s.totalBalance, 4.0);
             EXPECT_DOUBLE_EQ(s.confirmedShielded, 2.5);
             EXPECT_DOUBLE_EQ(s.confirmedTransparent, 1.5);
             EXPECT_DOUBLE_EQ(s.confirmedTotal, 4.0);
             EXPECT_DOUBLE_EQ(s.unconfirmedBalance, 0.00001);
         }},
        {"note sums per address",
         [](auto& m, auto&) {
             m.hasAddresses = m.hasNotes = true;
             // The third member is nullopt for the shielded address and false for the transparent
             // one. The check expects spendable to be true and false respectively.
             m.addresses = {{"zs1a", LiteAddressKind::Shielded, std::nullopt},
                            {"R1b", LiteAddressKind::Transparent, false}};
             // The expected sum for zs1a is 1.0 + 1.0 = 2.0 for both balance and confirmedBalance.
             // The spent 0.5 note and the pending 0.7 note are left out. R1b has no notes and is
             // expected to read 0.0.
             m.notes = {note("zs1a", 100000000), note("zs1a", 100000000), note("zs1a", 50000000, true),
                        note("zs1a", 70000000, false, true)};
         },
         [](const WalletState& s) {
             ASSERT_EQ(s.addresses.size(), 2u);
             EXPECT_DOUBLE_EQ(s.addresses[0].balance, 2.0);
             EXPECT_DOUBLE_EQ(s.addresses[0].confirmedBalance, 2.0);
             EXPECT_EQ(s.addresses[0].type, "shielded");
             EXPECT_TRUE(s.addresses[0].spendable);
             EXPECT_EQ(s.addresses[1].type, "transparent");
             EXPECT_FALSE(s.addresses[1].spendable);
             EXPECT_DOUBLE_EQ(s.addresses[1].balance, 0.0);
             // Each address also lands in the list for its kind: one in zAddresses and one in
             // tAddresses.
             ASSERT_EQ(s.zAddresses.size(), 1u);
             ASSERT_EQ(s.tAddresses.size(), 1u);
             EXPECT_EQ(s.tAddresses[0].address, "R1b");
         }},
        {"without notes an address keeps its balance",
         [](auto& m, auto& s) {
             // zs1a already holds 3.25 in the state. The model has addresses but no notes part, so
             // the existing balance must survive, and the new zs1new starts at 0.0.
             AddressInfo old("zs1a");
             old.balance = 3.25;
             s.addresses = {old};
             m.hasAddresses = true;
             m.addresses = {{"zs1a", LiteAddressKind::Shielded, std::nullopt},
                            {"zs1new", LiteAddressKind::Shielded, std::nullopt}};
         },
         [](const WalletState& s) {
             ASSERT_EQ(s.addresses.size(), 2u);
             EXPECT_DOUBLE_EQ(s.addresses[0].balance, 3.25);
             EXPECT_DOUBLE_EQ(s.addresses[1].balance, 0.0);
         }},
        {"transactions: types, amounts, confirmations",
         [](auto& m, auto&) {
             m.hasTransactions = m.hasSyncStatus = true;
             // With a tip of 109, a send at height 100 expects 109 - 100 + 1 = 10 confirmations. A
             // height of 120, above the tip, expects 0. No height expects 1, and a flagged
             // unconfirmed transaction at height 100 expects 0.
             m.totalBlocks = 109;
             m.syncedBlocks = 109;
             m.transactions = {tx(LiteTxKind::Send, 5000, 100), tx(LiteTxKind::Receive, 5000, 120),
                               tx(LiteTxKind::Receive, 1, std::nullopt), tx(LiteTxKind::Receive, 1, 100, true),
                               tx(LiteTxKind::Unknown, 1, 100)};
             // An Unknown kind with a negative signed amount is expected to come out as a "send",
             // so the sign decides the type when the kind does not.
             m.transactions[4].signedAmount = -1;
         },
         [](const WalletState& s) {
             ASSERT_EQ(s.transactions.size(), 5u);
             EXPECT_EQ(s.transactions[0].type, "send");
             // 5000 base units / 100000000 = 0.00005 coins.
             EXPECT_DOUBLE_EQ(s.transactions[0].amount, 0.00005);
             EXPECT_EQ(s.transactions[0].confirmations, 10);
             EXPECT_EQ(s.transactions[1].confirmations, 0);
             EXPECT_EQ(s.transactions[2].confirmations, 1);
             EXPECT_EQ(s.transactions[3].confirmations, 0);
             EXPECT_EQ(s.transactions[4].type, "send");
         }},
        {"a send without an address takes its first output",
         [](auto& m, auto&) {
             m.hasTransactions = true;
             // The send has no address of its own, so its address and memo come from the first of
             // its outputs. With no sync part, height 1 gives one confirmation.
             auto t = tx(LiteTxKind::Send, 8, 1);
             t.outputs = {{"zs1to", 5, "hello"}, {"zs1other", 3, "x"}};
             m.transactions = {t};
         },
         [](const WalletState& s) {
             EXPECT_EQ(s.transactions[0].address, "zs1to");
             EXPECT_EQ(s.transactions[0].memo, "hello");
             EXPECT_EQ(s.transactions[0].confirmations, 1) << "no sync part: one confirmation";
         }},
        {"encryption only when known",
         [](auto& m, auto& s) {
             // encryptionKnown stays false, so the model's encrypted=false must not overwrite the
             // seeded encrypted and locked flags.
             s.encrypted = true;
             s.locked = true;
             m.encrypted = false;
         },
         [](const WalletState& s) {
             EXPECT_TRUE(s.encrypted);
             EXPECT_TRUE(s.locked);
         }},
        {"encryption known",
         [](auto& m, auto&) {
             m.encryptionKnown = m.encrypted = m.locked = true;
         },
         [](const WalletState& s) {
             EXPECT_TRUE(s.encrypted);
             EXPECT_TRUE(s.locked);
         }},
    };
    // SCOPED_TRACE tags any failed expectation with the case name. A fresh model and state per
    // case keeps one case from seeding the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wallet::LiteWalletModel m;
        WalletState s;
        c.setUp(m, s);
        buildWalletSnapshot(m, s);
        c.check(s);
    }
}

}  // namespace
}  // namespace quorvex::services
