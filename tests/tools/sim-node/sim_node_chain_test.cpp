// Blocks, transactions, mining, peers, bans and rescans of the simulated node,
// and what survives a restart.
#include "sim_node_harness.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace quorvex::test;
using namespace quorvex::test::simnode;
namespace fs = std::filesystem;

// Five mined blocks take heights 1 to 5, so hashes[i] is the block at height i + 1: getblockhash 3
// is hashes[2].
TEST(SimNodeChain, BlocksAndTransactions) {
    TempDir tmp;
    SimNode node(tmp / "node");
    ASSERT_TRUE(node.start());
    json hashes = node.call("sim_mine", {5});
    ASSERT_EQ(hashes.size(), 5u);
    EXPECT_EQ(node.call("getblockcount"), 5);
    EXPECT_EQ(node.call("getbestblockhash"), hashes[4]);
    EXPECT_EQ(node.call("getblockhash", {3}), hashes[2]);

    json b = node.call("getblock", {hashes[2]});
    EXPECT_EQ(b["height"], 3);
    EXPECT_EQ(b["hash"], hashes[2]);
    EXPECT_EQ(b["previousblockhash"], hashes[1]);
    EXPECT_EQ(b["nextblockhash"], hashes[3]);
    // With the tip at 5, block 3 has 5 - 3 + 1 = 3 confirmations.
    EXPECT_EQ(b["confirmations"], 3);
    for (auto key : {"time", "size", "difficulty", "bits", "merkleroot"}) EXPECT_TRUE(b.contains(key)) << key;
    ASSERT_TRUE(b["tx"].is_array());
    ASSERT_EQ(b["tx"].size(), 1u);
    EXPECT_EQ(node.call("getblock", {"3"})["hash"], hashes[2]); // by height too

    json tx = node.call("getrawtransaction", {b["tx"][0], 1});
    EXPECT_EQ(tx["txid"], b["tx"][0]);
    EXPECT_EQ(tx["height"], 3);
    ASSERT_EQ(tx["vout"].size(), 1u);
    EXPECT_DOUBLE_EQ(tx["vout"][0]["value"].get<double>(), 3.0);
    EXPECT_EQ(tx["vout"][0]["n"], 0);
    EXPECT_EQ(tx["vout"][0]["scriptPubKey"]["addresses"].size(), 1u);
    EXPECT_TRUE(tx["vin"][0].contains("coinbase"));

    json chain = node.call("getblockchaininfo");
    EXPECT_EQ(chain["blocks"], 5);
    EXPECT_EQ(chain["headers"], 5);
    EXPECT_EQ(chain["bestblockhash"], hashes[4]);
    EXPECT_EQ(chain["longestchain"], 5);
    // sim_setlongestchain changes only the reported longest chain, here 9 while 5 blocks exist,
    // and both getblockchaininfo and getinfo must show it.
    node.call("sim_setlongestchain", {9});
    EXPECT_EQ(node.call("getblockchaininfo")["longestchain"], 9);
    EXPECT_EQ(node.call("getinfo")["longestchain"], 9);

    json pool = node.call("getmempoolinfo");
    EXPECT_EQ(pool["size"], 0);
    EXPECT_EQ(pool["bytes"], 0);

    struct Bad {
        const char* method;
        json params;
        int code;
    };
    // Heights 6 (past the tip of 5) and -1 give -8, as does the malformed hash "zz"; a well-formed
    // but unknown 64-character hash gives -5, for a block or a transaction, and a non-numeric
    // height gives -3.
    for (const Bad& c : {Bad{"getblockhash", {6}, -8}, Bad{"getblockhash", {-1}, -8},
                         Bad{"getblock", {std::string(64, 'a')}, -5}, Bad{"getblock", {"zz"}, -8},
                         Bad{"getrawtransaction", {std::string(64, 'b'), 1}, -5},
                         Bad{"getblockhash", {"x"}, -3}})
        EXPECT_EQ(node.errorCode(c.method, c.params), c.code) << c.method << " " << c.params.dump();

    std::string help = node.call("help").get<std::string>();
    EXPECT_NE(help.find("getblockchaininfo"), std::string::npos);
    // help lists the standard methods but hides the sim_ controls, while help with a method name
    // returns text naming that method.
    EXPECT_EQ(help.find("sim_mine"), std::string::npos);
    EXPECT_NE(node.call("help", {"getblock"}).get<std::string>().find("getblock"), std::string::npos);
    node.stop();
}

TEST(SimNodeChain, MiningAtAPace) {
    TempDir tmp;
    SimNode node(tmp / "node");
    node.env["QUORVEX_SIM_MINE_MS"] = "20";
    ASSERT_TRUE(node.start());
    // Before setgenerate the local rate is 0; after setgenerate true with 2 both rates must be
    // positive, and after setgenerate false it is 0 again.
    EXPECT_EQ(node.call("getlocalsolps"), 0.0);
    node.call("setgenerate", {true, 2});
    json mi = node.call("getmininginfo");
    EXPECT_EQ(mi["generate"], true);
    EXPECT_EQ(mi["genproclimit"], 2);
    EXPECT_EQ(mi["chain"], "main");
    for (auto key : {"blocks", "difficulty", "networkhashps"}) EXPECT_TRUE(mi[key].is_number()) << key;
    EXPECT_GT(node.call("getlocalsolps").get<double>(), 0.0);
    EXPECT_GT(node.call("getnetworkhashps").get<double>(), 0.0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 10 ms for up to 20 s until three blocks exist; the EXPECT_GE after the loop
    // reports a time-out.
    while (node.call("getblockcount").get<int>() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(node.call("getblockcount").get<int>(), 3);
    node.call("setgenerate", {false});
    EXPECT_EQ(node.call("getmininginfo")["generate"], false);
    EXPECT_EQ(node.call("getlocalsolps"), 0.0);
    node.stop();
    // The log is read after stop and must hold a line for the third block.
    EXPECT_NE(node.readLog().find("height=3"), std::string::npos);
}

TEST(SimNodeChain, PeersAndBans) {
    TempDir tmp;
    SimNode node(tmp / "node");
    ASSERT_TRUE(node.start());
    json peers = node.call("getpeerinfo");
    ASSERT_EQ(peers.size(), 3u);
    for (auto key : {"id", "addr", "subver", "services", "version", "conntime", "banscore", "pingtime", "bytessent",
                     "bytesrecv", "startingheight", "synced_headers", "synced_blocks", "inbound", "tls_cipher",
                     "tls_verified"})
        EXPECT_TRUE(peers[0].contains(key)) << key;
    std::string addr = peers[0]["addr"];
    // Cuts the port off at the last colon, so a host:port address gives the bare IP that setban
    // takes.
    std::string ip = addr.substr(0, addr.rfind(':'));

    node.call("setban", {ip, "add", 3600});
    json bans = node.call("listbanned");
    ASSERT_EQ(bans.size(), 1u);
    // A single address is listed as a /32 range, and the banned peer drops out of getpeerinfo and
    // the connection count.
    EXPECT_EQ(bans[0]["address"], ip + "/32");
    EXPECT_GT(bans[0]["banned_until"].get<int64_t>(), 0);
    EXPECT_EQ(node.call("getpeerinfo").size(), 2u); // the banned peer is gone
    EXPECT_EQ(node.call("getinfo")["connections"], 2);

    // Banning the same address twice, banning a non-address and removing an address that is not
    // banned are each refused.
    EXPECT_EQ(node.errorCode("setban", {ip, "add", 3600}), -23);
    EXPECT_EQ(node.errorCode("setban", {"not-an-ip", "add", 3600}), -30);
    EXPECT_EQ(node.errorCode("setban", {"10.9.9.9", "remove"}), -30);
    node.call("setban", {"10.0.0.0/8", "add", 315360000});
    node.call("setban", {ip + "/32", "remove"});
    EXPECT_EQ(node.call("listbanned").size(), 1u);
    node.call("clearbanned");
    EXPECT_EQ(node.call("listbanned").size(), 0u);
    EXPECT_EQ(node.call("getpeerinfo").size(), 3u);
    node.stop();
}

TEST(SimNodeChain, RuntimeRescanReportsProgressAndWritesTheLines) {
    TempDir tmp;
    SimNode node(tmp / "node");
    node.env["QUORVEX_SIM_RESCAN_MS"] = "100";
    ASSERT_TRUE(node.start());
    node.call("sim_mine", {4});
    json info = node.call("getrescaninfo");
    EXPECT_EQ(info["rescanning"], false);
    // Rescanning from height 1 with the tip at 4 covers heights 1 to 4, and the test expects
    // rescanning to be false right after, so the call returns once the rescan has ended.
    const json range = node.call("rescan", {1});
    EXPECT_EQ(range["start_height"], 1);
    EXPECT_EQ(range["stop_height"], 4);
    EXPECT_EQ(node.call("getrescaninfo")["rescanning"], false);
    // A start height of 99 is past the tip and is refused.
    EXPECT_EQ(node.errorCode("rescan", {99}), -8);
    node.stop();
    std::string log = node.readLog();
    EXPECT_NE(log.find("Rescanning from height 1"), std::string::npos);
    EXPECT_NE(log.find("Still rescanning. At block"), std::string::npos);
    // Besides the start and end lines, the log must hold an intermediate progress line at half
    // way.
    EXPECT_NE(log.find("Progress=0.5"), std::string::npos);
    EXPECT_NE(log.find("Done rescanning"), std::string::npos);
}

TEST(SimNodeChain, StartupRescanAndReindexDuringWarmup) {
    TempDir tmp;
    SimNode node(tmp / "node");
    node.args.insert(node.args.end(), {"-rescan", "-reindex"});
    node.env["QUORVEX_SIM_WARMUP_MS"] = "300";
    ASSERT_TRUE(node.start());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Loops while each call is answered with -28, for at most 20 s; the test then expects
    // errorCode to give 0, a call that no longer fails.
    while (node.errorCode("getblockcount") == -28 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(node.errorCode("getblockcount"), 0);
    node.stop();
    std::string log = node.readLog();
    EXPECT_NE(log.find("Reindexing block file"), std::string::npos);
    EXPECT_NE(log.find("init message: Rescanning..."), std::string::npos);
    // Both flags must show in the log: the reindex line, the rescan init message and the rescan's
    // start and end.
    EXPECT_NE(log.find("Rescanning last"), std::string::npos);
    EXPECT_NE(log.find("Done rescanning"), std::string::npos);
}

TEST(SimNodeChain, RestartKeepsChainAndBans) {
    TempDir tmp;
    std::string best;
    {
        SimNode node(tmp / "node");
        ASSERT_TRUE(node.start());
        node.call("sim_mine", {4});
        node.call("setban", {"203.0.113.7", "add", 3600});
        best = node.call("getbestblockhash");
        node.stop();
    }
    SimNode again(tmp / "node");
    ASSERT_TRUE(again.start());
    EXPECT_EQ(again.call("getblockcount"), 4);
    EXPECT_EQ(again.call("getbestblockhash"), best);
    EXPECT_EQ(again.call("listbanned")[0]["address"], "203.0.113.7/32");
    again.stop();

    // Deleting the chain folders (the wallet's "delete chain data") starts over.
    fs::remove_all(tmp / "node" / "blocks");
    fs::remove_all(tmp / "node" / "chainstate");
    SimNode fresh(tmp / "node");
    ASSERT_TRUE(fresh.start());
    // With blocks and chainstate gone, the same folder starts again at height 0.
    EXPECT_EQ(fresh.call("getblockcount"), 0);
    fresh.stop();
}

TEST(SimNodeChain, CliUsesConfigOrCookie) {
    TempDir tmp;
    for (bool cookie : {false, true}) {
        // Runs once per setting of the loop's cookie flag, each in its own folder, and the CLI
        // must reach the node from the data folder alone either way.
        SimNode node(tmp / (cookie ? "cookie" : "conf"), cookie);
        ASSERT_TRUE(node.start());
        node.call("sim_mine", {2});
        std::string out;
        std::string cli = (programDir() / "quorvex-cli").string();
        EXPECT_EQ(runProgram({cli, "-datadir=" + node.dir().string(), "getblockcount"}, &out), 0) << out;
        EXPECT_EQ(out, "2\n");
        EXPECT_EQ(runProgram({cli, "-datadir=" + node.dir().string(), "getblockhash", "1"}, &out), 0);
        // A block hash printed by the CLI is 64 characters plus the newline, hence 65.
        EXPECT_EQ(out.size(), 65u);
        // Height 9 does not exist with 2 blocks: the CLI exits with 1 and prints the node's error
        // code.
        EXPECT_EQ(runProgram({cli, "-datadir=" + node.dir().string(), "getblockhash", "9"}, &out), 1);
        EXPECT_NE(out.find("error code: -8"), std::string::npos);
        node.stop();
    }
}

TEST(SimNodeChain, UnreadableBlockDatabaseNeedsAReindex) {
    TempDir tmp;
    SimNode node(tmp / "node");
    // Writes broken JSON where the block database lives before the first start, so loading fails
    // both in the log and on stderr.
    writeFile(node.dir() / "blocks" / "simchain.json", "{ not a chain");
    EXPECT_FALSE(node.start());
    EXPECT_NE(node.readLog().find("Error loading block database"), std::string::npos);
    EXPECT_NE(node.stderrText().find("Error loading block database"), std::string::npos);
    // Adding -reindex lets the same folder start, with an empty chain.
    node.args.push_back("-reindex");
    ASSERT_TRUE(node.start());
    EXPECT_EQ(node.call("getblockcount"), 0);
    node.stop();
}

TEST(SimNodeChain, PrunedBlocksAreRefusedBelowThePruneHeight) {
    TempDir tmp;
    SimNode node(tmp / "node");
    node.env["QUORVEX_SIM_PRUNE_BELOW"] = "3";
    ASSERT_TRUE(node.start());
    node.call("sim_mine", {6});
    json chain = node.call("getblockchaininfo");
    EXPECT_EQ(chain["pruned"], true);
    // Blocks below height 3 are pruned: heights 1 and 2 lose their data, height 3 is still served.
    EXPECT_EQ(chain["pruneheight"], 3);

    // The hash of a pruned block is still known; its data is not.
    const json low = node.call("getblockhash", {2});
    std::string message;
    EXPECT_EQ(node.errorCode("getblock", {low}, &message), -1);
    EXPECT_EQ(message, "Block not available (pruned data)");
    EXPECT_EQ(node.call("getblock", {node.call("getblockhash", {3})})["height"], 3);

    // Steered at run time; 0 keeps every block.
    EXPECT_EQ(node.call("sim_prune", {5}), 5);
    // After sim_prune 5, heights below 5 are refused, so height 4 now gives -1.
    EXPECT_EQ(node.errorCode("getblock", {node.call("getblockhash", {4})}), -1);
    node.call("sim_prune", {0});
    EXPECT_EQ(node.call("getblock", {low})["height"], 2);
    chain = node.call("getblockchaininfo");
    EXPECT_EQ(chain["pruned"], false);
    // With pruning off, the pruneheight field is left out rather than set to 0.
    EXPECT_FALSE(chain.contains("pruneheight"));
    node.stop();
}

TEST(SimNodeChain, AReorganisationReplacesTheTopBlocksAtTheirHeights) {
    TempDir tmp;
    SimNode node(tmp / "node");
    ASSERT_TRUE(node.start());
    json before = node.call("sim_mine", {4});
    const std::string address = node.call("getnewaddress").get<std::string>();
    // Crediting an address mines a block, making 5 blocks; before then holds the hashes of heights
    // 1 to 5.
    const std::string paid = node.call("sim_credit", {address, "1.5"}).get<std::string>();  // mined as block 5
    before.push_back(node.call("getblockhash", {5}));
    const json old5 = node.call("getblock", {before[4]});

    // sim_reorg 2 replaces the blocks at heights 4 and 5 and returns their new hashes in height
    // order; the chain keeps its length.
    const json replaced = node.call("sim_reorg", {2});
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(node.call("getblockcount"), 5) << "the same heights";
    EXPECT_EQ(node.call("getblockhash", {3}), before[2]) << "below the fork nothing changes";
    EXPECT_EQ(node.call("getblockhash", {4}), replaced[0]);
    EXPECT_EQ(node.call("getblockhash", {5}), replaced[1]);
    EXPECT_NE(replaced[0], before[3]);
    EXPECT_NE(replaced[1], before[4]);
    EXPECT_EQ(node.call("getbestblockhash"), replaced[1]);
    const json new4 = node.call("getblock", {replaced[0]});
    // The new block 4 sits on the unchanged block 3, before[2].
    EXPECT_EQ(new4["previousblockhash"], before[2]);
    EXPECT_EQ(new4["nextblockhash"], replaced[1]);
    EXPECT_EQ(node.errorCode("getblock", {before[4]}), -5) << "the old block is gone";
    EXPECT_EQ(node.errorCode("getrawtransaction", {old5["tx"][0], 1}), -5) << "and its coinbase";

    // The payment stays at its height, now in the new block.
    const json tx = node.call("getrawtransaction", {paid, 1});
    EXPECT_EQ(tx["height"], 5);
    EXPECT_EQ(tx["blockhash"], replaced[1]);
    const json new5 = node.call("getblock", {replaced[1]});
    ASSERT_EQ(new5["tx"].size(), 2u);
    // The payment is the second transaction of the new block 5, after its first one.
    EXPECT_EQ(new5["tx"][1], paid);

    // As a real node logs it: back to the fork point, then each new tip.
    const std::string log = node.readLog();
    const auto at = [&](const json& hash) { return log.find("UpdateTip: new best=" + hash.get<std::string>()); };
    EXPECT_NE(at(before[2]), std::string::npos);
    ASSERT_NE(at(replaced[0]), std::string::npos);
    ASSERT_NE(at(replaced[1]), std::string::npos);
    // The new tips must be logged in height order, and a height=5 line must follow the last of
    // them.
    EXPECT_LT(at(replaced[0]), at(replaced[1]));
    EXPECT_NE(log.find("height=5", at(replaced[1])), std::string::npos);

    // Replacing 0 blocks or 6, more than the 5 in the chain, is refused; without a parameter one
    // block is replaced.
    EXPECT_EQ(node.errorCode("sim_reorg", {0}), -8);
    EXPECT_EQ(node.errorCode("sim_reorg", {6}), -8);
    EXPECT_EQ(node.call("sim_reorg").size(), 1u) << "one block by default";
}
