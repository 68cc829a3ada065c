// A wallet file written by a started quorvexd, told apart without the node.
#include <gtest/gtest.h>

#include "sim_node_harness.h"
#include "test_support.h"
#include "wallet/wallet_file_probe.h"
#include "wallet/wallet_file_summary.h"

namespace quorvex::test {
namespace {

using simnode::SimNode;

TEST(WalletFileNode, EncryptedSeedWalletIsToldApart) {
    TempDir tmp;
    SimNode n(tmp / "node");
    // The flags ask for a mnemonic seed, experimental features and developer wallet encryption.
    n.args.insert(n.args.end(), {"-usemnemonic=1", "-experimentalfeatures", "-developerencryptwallet"});
    ASSERT_TRUE(n.start());
    for (int i = 0; i < 3; ++i) n.call("z_getnewaddress");
    for (int i = 0; i < 2; ++i) n.call("getnewaddress");
    // The counts come from the node's own listings rather than the 3 and 2 requested, so the
    // summary is compared with what the node reports.
    const std::size_t shielded = n.call("z_listaddresses").size();
    const std::size_t transparent = n.call("getaddressesbyaccount", {""}).size();

    const std::string file = (n.dir() / "wallet.dat").string();
    wallet::WalletFileSummary plain = wallet::summarizeWalletFile(file, wallet::kWalletSummaryCap);
    EXPECT_TRUE(plain.ok);
    EXPECT_FALSE(plain.encrypted);
    // Before encryption the same file must read as a phrase-seeded wallet that is not encrypted.
    EXPECT_EQ(plain.seedKind, wallet::kSeedKindPhrase);

    n.call("encryptwallet", {"correct horse"}); // the node stops after encrypting
    ASSERT_NE(n.waitExit(), -1);

    wallet::WalletFileSummary s = wallet::summarizeWalletFile(file, wallet::kWalletSummaryCap);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.complete);
    // bytesRead equal to the file size shows that the summary read the whole file within its cap.
    EXPECT_EQ(s.bytesRead, std::filesystem::file_size(file));
    EXPECT_EQ(s.shieldedKeys, shielded);
    EXPECT_EQ(s.transparentKeys, transparent);
    EXPECT_TRUE(s.encrypted);
    EXPECT_TRUE(s.hd);
    EXPECT_EQ(s.seedKind, wallet::kSeedKindPhrase);
    // A time above this bound rules out a zero or unset earliest key time.
    EXPECT_GT(s.earliestKeyTime, 1600000000);

    // The probe, under its own cap, must reach the same answers from the raw bytes alone.
    wallet::WalletFileProbe p = wallet::probeWalletFile(file, wallet::kWalletProbeTaskCap);
    EXPECT_TRUE(p.isBerkeleyDb);
    EXPECT_TRUE(p.encrypted);
    EXPECT_TRUE(p.hasHdSeed);
    EXPECT_TRUE(p.hasShieldedKeys);
    EXPECT_TRUE(p.complete);
}

} // namespace
} // namespace quorvex::test
