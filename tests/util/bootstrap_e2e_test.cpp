// End to end: a snapshot of a chain mined on a simulated node, served by the
// stand-in bootstrap host, brings another node's folder to that height and
// leaves its wallet as it was.
#include "bootstrap_fixture.h"

#include "daemon/embedded_daemon.h"
#include "sim_node_harness.h"

using namespace quorvex;
using namespace quorvex::test;
using namespace quorvex::test::bootstrap;

TEST_F(BootstrapTest, ASnapshotOfAMinedChainBringsTheNodeToItsHeight) {
    simnode::SimNode source(tmp_ / "source");
    ASSERT_TRUE(source.start());
    source.call("sim_mine", {12});
    const int height = source.call("getblockcount").get<int>();
    ASSERT_GE(height, 12);
    source.stop();

    std::vector<ZipEntry> entries;
    addTree(source.dir(), "blocks", entries);
    addTree(source.dir(), "chainstate", entries);
    serve(entries);

    // The node whose folder is bootstrapped has a wallet of its own and a short chain.
    simnode::SimNode target(dataDir_);
    ASSERT_TRUE(target.start());
    ASSERT_LT(target.call("getblockcount").get<int>(), height);
    target.stop();
    const std::string wallet = readFile(dataDir_ / "wallet.dat");
    ASSERT_FALSE(wallet.empty());

    const int port = target.port();
    const auto last = runOnce([port] { return daemon::EmbeddedDaemon::isPortInUse(port); });
    EXPECT_EQ(last.state, Bootstrap::State::Completed) << last.status;
    EXPECT_TRUE(readFile(dataDir_ / "wallet.dat") == wallet) << "the wallet changed";

    ASSERT_TRUE(target.start());
    EXPECT_EQ(target.call("getblockcount").get<int>(), height);
    target.stop();
}
