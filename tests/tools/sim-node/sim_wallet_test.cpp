// The simulated node's wallet, driven over HTTP as the wallet drives it: sends
// with memos between two nodes, operations, encryption, keys, seed phrases.
#include "sim_node_harness.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <sys/wait.h>
#include <thread>

using namespace quorvex::test;
using namespace quorvex::test::simnode;
namespace fs = std::filesystem;

namespace {

void fastWallet(SimNode& n) {
    n.env["QUORVEX_SIM_OP_MS"] = "50";
    n.env["QUORVEX_SIM_COINBASE_MATURITY"] = "1";
    n.env["QUORVEX_SIM_RESCAN_MS"] = "50";
    n.args.push_back("-usemnemonic=1");
    n.args.push_back("-experimentalfeatures");
    n.args.push_back("-developerencryptwallet");
    n.args.push_back("-exportdir=" + n.dir().string());
}

void waitRescanDone(SimNode& n) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (n.call("getrescaninfo")["rescanning"] == true && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A node with shielded funds: mines to its transparent address and shields it.
std::string fundShielded(SimNode& n, int blocks = 2) {
    std::string z = n.call("z_getnewaddress");
    n.call("getnewaddress");
    n.call("sim_mine", {blocks});
    json r = n.call("z_shieldcoinbase", {"*", z, 0.0001, 50});
    json st = waitOp(n, r["opid"]);
    EXPECT_EQ(st["status"], "success") << st.dump();
    n.call("sim_mine", {1});
    return z;
}

// Two nodes on one network: a holds shielded funds at za, b has a fresh
// shielded address zb.
struct TwoWallets {
    TempDir tmp;
    SimNode a{tmp / "a"}, b{tmp / "b"};
    std::string za, zb;

    void start() {
        fs::create_directories(tmp / "net");
        for (SimNode* n : {&a, &b}) {
            fastWallet(*n);
            n->env["QUORVEX_SIM_NETWORK"] = (tmp / "net").string();
        }
        ASSERT_TRUE(a.start());
        ASSERT_TRUE(b.start());
        za = fundShielded(a);
        zb = b.call("z_getnewaddress").get<std::string>();
    }
};

} // namespace

TEST(SimWallet, MemoBetweenTwoNodesOnOneNetwork) {
    TwoWallets w;
    w.start();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    SimNode &a = w.a, &b = w.b;
    const std::string &za = w.za, &zb = w.zb;
    EXPECT_EQ(b.call("getblockcount"), a.call("getblockcount")); // one chain

    json outputs = json::array({{{"address", zb}, {"amount", "1.50000000"}, {"memo", "utf8:hello from a"}}});
    std::string opid = a.call("z_sendmany", json::parse(R"([")" + za + R"(", )" + outputs.dump() + R"(, 1, 1e-4])"));
    json st = waitOp(a, opid);
    ASSERT_EQ(st["status"], "success") << st.dump();
    std::string txid = st["result"]["txid"];
    a.call("sim_mine", {1});

    json recv = b.call("z_listreceivedbyaddress", {zb, 0});
    ASSERT_EQ(recv.size(), 1u);
    EXPECT_EQ(recv[0]["txid"], txid);
    EXPECT_EQ(recv[0]["memoStr"], "hello from a");
    EXPECT_DOUBLE_EQ(recv[0]["amount"].get<double>(), 1.5);
    EXPECT_EQ(recv[0]["change"], false);
    EXPECT_EQ(recv[0]["confirmations"], 1);
    EXPECT_EQ(b.call("z_gettotalbalance")["private"], "1.50000000");
    EXPECT_EQ(b.call("z_getbalance", {zb, 1}), 1.5);

    // The receiver sees an incoming output, the sender an outgoing one with its memo.
    json vb = b.call("z_viewtransaction", {txid});
    ASSERT_EQ(vb["outputs"].size(), 1u);
    EXPECT_EQ(vb["outputs"][0]["outgoing"], false);
    json va = a.call("z_viewtransaction", {txid});
    bool outgoing = false;
    for (auto& o : va["outputs"])
        if (o["address"] == zb) {
            outgoing = o["outgoing"];
            EXPECT_EQ(o["memoStr"], "hello from a");
        }
    EXPECT_TRUE(outgoing);
    EXPECT_EQ(va["spends"][0]["address"], za);
    json sent = a.call("z_listsentbyaddress", {za, 0});
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back()["txid"], txid);
    EXPECT_EQ(sent.back()["sends"]["saplingSends"][0]["address"], zb);
    // Also by the address paid, which is not the sender's own (how a sweep is found again).
    json toB = a.call("z_listsentbyaddress", {zb, 0});
    ASSERT_EQ(toB.size(), 1u);
    EXPECT_EQ(toB[0]["txid"], txid);
    // The sender's change comes back to its own address, marked as change.
    bool change = false;
    for (auto& r : a.call("z_listreceivedbyaddress", {za, 0}))
        if (r["txid"] == txid) change = r["change"];
    EXPECT_TRUE(change);
    // The other node knows nothing of a transaction that is not its own.
    std::string shieldTx = a.call("z_listreceivedbyaddress", {za, 0})[0]["txid"];
    EXPECT_EQ(b.errorCode("z_viewtransaction", {shieldTx}), -5);

    // A memo credited directly by the steering method.
    b.call("sim_credit", {zb, "0.25", "direct memo"});
    bool found = false;
    for (auto& r : b.call("z_listreceivedbyaddress", {zb, 1})) found = found || r.value("memoStr", "") == "direct memo";
    EXPECT_TRUE(found);
    a.stop();
    b.stop();
}

// A chat message is two outputs to one shielded recipient: the other node
// lists both from the memory pool, header first, each with its output index.
// A note split sends forty to the sender's own address.
// As on the real node, a note is change only when its address spent notes in
// the same transaction: a shielding and a move to another own address are
// received, change back to the source is not.
TEST(SimWallet, AMoveToAnotherOwnAddressIsReceivedNotChange) {
    TempDir tmp;
    SimNode n{tmp / "n"};
    fastWallet(n);
    ASSERT_TRUE(n.start());
    const std::string za = fundShielded(n);
    for (auto& r : n.call("z_listreceivedbyaddress", {za, 0})) EXPECT_EQ(r["change"], false) << "a shielding";
    const std::string zb = n.call("z_getnewaddress");
    json outputs = json::array({{{"address", zb}, {"amount", "1.0"}, {"memo", "utf8:to myself"}}});
    std::string opid = n.call("z_sendmany", json::array({za, outputs, 1, 0.0001}));
    json st = waitOp(n, opid);
    ASSERT_EQ(st["status"], "success") << st.dump();
    const std::string txid = st["result"]["txid"];
    json moved = n.call("z_listreceivedbyaddress", {zb, 0});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0]["change"], false);
    EXPECT_EQ(moved[0]["memoStr"], "to myself");
    bool backToSource = false;
    for (auto& r : n.call("z_listreceivedbyaddress", {za, 0}))
        if (r["txid"] == txid) backToSource = r["change"];
    EXPECT_TRUE(backToSource);
}

// The hostile node's made-up holders: listunspent names them after the
// wallet's own outputs, each with 0.001, while no balance counts them.
TEST(SimWallet, MadeUpHoldersAreNamedOnlyInListunspent) {
    TempDir tmp;
    SimNode n{tmp / "n"};
    n.env["QUORVEX_SIM_MADEUP_HOLDERS"] = "3";
    ASSERT_TRUE(n.start());
    const std::string t = n.call("getnewaddress");
    n.call("sim_credit", {t, 2.0});
    const json unspent = n.call("listunspent", {0});
    ASSERT_EQ(unspent.size(), 4u);
    EXPECT_EQ(unspent[0]["address"], t);
    for (std::size_t i = 1; i < 4; ++i) {
        const std::string holder = unspent[i]["address"];
        EXPECT_EQ(holder.rfind("t1Hostile", 0), 0u) << holder;
        EXPECT_EQ(holder.size(), 35u);
        EXPECT_EQ(unspent[i]["amount"], 0.001);
        EXPECT_EQ(n.call("validateaddress", {holder})["isvalid"], false) << "no address of the coin";
    }
    EXPECT_EQ(n.call("z_gettotalbalance", {0})["transparent"], "2.00000000") << "no balance counts them";
    // Asked for one address, or steered off, they are gone.
    EXPECT_EQ(n.call("listunspent", json::array({0, 9999999, json::array({t})})).size(), 1u);
    EXPECT_EQ(n.call("sim_madeupholders", {0}), 0);
    EXPECT_EQ(n.call("listunspent", {0}).size(), 1u);
    EXPECT_EQ(n.call("sim_madeupholders", {2}), 2);
    EXPECT_EQ(n.call("listunspent", {0}).size(), 3u);
}

// Made-up entries in the address lists: texts of neither form, after the
// wallet's own; the node counts the calls it was given.
TEST(SimWallet, MadeUpAddressesAreListedAndCallsCounted) {
    TempDir tmp;
    SimNode n{tmp / "n"};
    n.env["QUORVEX_SIM_MADEUP_ADDRESSES"] = "2";
    ASSERT_TRUE(n.start());
    const std::string z = n.call("z_getnewaddress");
    const std::string t = n.call("getnewaddress");
    const json zs = n.call("z_listaddresses");
    ASSERT_EQ(zs.size(), 3u);
    EXPECT_EQ(zs[0], z);
    const json ts = n.call("getaddressesbyaccount", {""});
    ASSERT_EQ(ts.size(), 3u);
    EXPECT_EQ(ts[0], t);
    for (std::size_t i = 1; i < 3; ++i) {
        const std::string madeZ = zs[i], madeT = ts[i];
        EXPECT_EQ(madeZ.rfind("zs1hostile", 0), 0u) << madeZ;
        EXPECT_EQ(madeZ.size(), 78u);
        EXPECT_EQ(n.call("z_validateaddress", {madeZ})["isvalid"], false) << madeZ;
        EXPECT_EQ(madeT.rfind("t1Hostile", 0), 0u) << madeT;
        EXPECT_EQ(n.call("validateaddress", {madeT})["isvalid"], false) << madeT;
    }
    EXPECT_EQ(n.call("sim_callcount", {"z_validateaddress"}), 2);
    EXPECT_EQ(n.call("sim_callcount", {"z_listaddresses"}), 1);
    EXPECT_EQ(n.call("sim_callcount", {"z_sendmany"}), 0);
    EXPECT_EQ(n.call("sim_callcount")["getnewaddress"], 1);
    EXPECT_FALSE(n.call("sim_callcount").contains("sim_callcount")) << "control calls are not counted";
    EXPECT_EQ(n.call("sim_madeupaddresses", {0}), 0);
    EXPECT_EQ(n.call("z_listaddresses").size(), 1u);
    EXPECT_EQ(n.call("getaddressesbyaccount", {""}).size(), 1u);
}

TEST(SimWallet, SeveralOutputsToOneShieldedAddress) {
    TwoWallets w;
    w.start();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    SimNode &a = w.a, &b = w.b;
    const std::string &za = w.za, &zb = w.zb;

    json outputs = json::array({{{"address", zb}, {"amount", "0.0001"}, {"memo", "utf8:{\"t\":\"Memo\"}"}},
                                {{"address", zb}, {"amount", "0.0001"}, {"memo", "utf8:0a1b2c"}}});
    std::string opid = a.call("z_sendmany", {za, outputs, 1, 0.0001});
    json st = waitOp(a, opid);
    ASSERT_EQ(st["status"], "success") << st.dump();
    std::string txid = st["result"]["txid"];

    EXPECT_TRUE(b.call("z_listreceivedbyaddress", {zb, 1}).empty());  // not mined yet
    json recv = b.call("z_listreceivedbyaddress", {zb, 0});
    ASSERT_EQ(recv.size(), 2u);
    std::map<int, std::string> byIndex;
    for (auto& r : recv) {
        EXPECT_EQ(r["txid"], txid);
        EXPECT_EQ(r["confirmations"], 0);
        EXPECT_EQ(r["amountZat"], 10000);
        byIndex[r["outindex"].get<int>()] = r["memoStr"];
    }
    EXPECT_EQ(byIndex, (std::map<int, std::string>{{0, "{\"t\":\"Memo\"}"}, {1, "0a1b2c"}}));
    // The change follows the recipients' outputs.
    for (auto& r : a.call("z_listreceivedbyaddress", {za, 0}))
        if (r["txid"] == txid) {
            EXPECT_EQ(r["change"], true);
            EXPECT_EQ(r["outindex"], 2);
        }

    // A transparent address may still be given once only.
    std::string t = b.call("getnewaddress");
    EXPECT_EQ(a.errorCode("z_sendmany", {za, json::array({{{"address", t}, {"amount", "0.1"}},
                                                           {{"address", t}, {"amount", "0.1"}}})}),
              -8);

    // A note split: forty outputs to the sender's own address in one send,
    // from the change of the message once it is confirmed.
    a.call("sim_mine", {1});
    outputs = json::array();
    for (int i = 0; i < 40; ++i) outputs.push_back({{"address", za}, {"amount", "0.0002"}});
    opid = a.call("z_sendmany", {za, outputs, 1, 0.0001});
    st = waitOp(a, opid);
    ASSERT_EQ(st["status"], "success") << st.dump();
    const std::string split = st["result"]["txid"];
    a.call("sim_mine", {1});
    std::set<int> indexes;
    int small = 0;
    for (auto& r : a.call("z_listreceivedbyaddress", {za, 1})) {
        if (r["txid"] != split) continue;
        indexes.insert(r["outindex"].get<int>());
        if (r["amountZat"] == 20000) ++small;  // every note of an own send is marked change
    }
    EXPECT_EQ(small, 40);
    EXPECT_EQ(indexes.size(), 41u);  // the forty, then the change
    EXPECT_EQ(*indexes.rbegin(), 40);
    a.stop();
    b.stop();
}

TEST(SimWallet, SendErrorsAndOperationLifecycle) {
    TempDir tmp;
    SimNode n(tmp / "node");
    fastWallet(n);
    ASSERT_TRUE(n.start());
    std::string z = fundShielded(n);
    std::string t = n.call("getaddressesbyaccount", {""})[0];
    std::string other = n.call("z_getnewaddress");

    struct Bad {
        json outputs;
        int code;
    };
    std::string longMemo = "utf8:" + std::string(513, 'x');
    for (const Bad& c : {Bad{json::array({{{"address", t}, {"amount", 1}, {"memo", "utf8:hi"}}}), -8},
                         Bad{json::array({{{"address", other}, {"amount", 1}, {"memo", longMemo}}}), -8},
                         Bad{json::array({{{"address", "zs1notanaddress"}, {"amount", 1}}}), -5},
                         Bad{json::array({{{"address", other}, {"amount", -1}}}), -8},
                         Bad{json::array(), -8}})
        EXPECT_EQ(n.errorCode("z_sendmany", {z, c.outputs, 1, 0.0001}), c.code) << c.outputs.dump();
    EXPECT_EQ(n.errorCode("z_sendmany", {"zs1x", json::array({{{"address", other}, {"amount", 1}}})}), -5);

    // A memo of exactly 512 bytes is fine.
    std::string opid = n.call("z_sendmany", {z, json::array({{{"address", other}, {"amount", "0.1"},
                                                              {"memo", "utf8:" + std::string(512, 'm')}}}), 1, 0.0001});
    std::set<std::string> seen;
    EXPECT_EQ(waitOp(n, opid, &seen)["status"], "success");
    for (auto& s : seen) EXPECT_TRUE(s == "queued" || s == "executing" || s == "success") << s;

    // Not enough funds: the operation fails with the node's message.
    opid = n.call("z_sendmany", {z, json::array({{{"address", other}, {"amount", "1000"}}}), 1, 0.0001});
    json st = waitOp(n, opid);
    EXPECT_EQ(st["status"], "failed");
    std::string msg = st["error"]["message"];
    EXPECT_NE(msg.find("Insufficient shielded funds, have "), std::string::npos) << msg;
    EXPECT_NE(msg.find(", need 1000.0001"), std::string::npos) << msg;

    // Steered failure of the next operation, flat and nested id lists, results.
    n.call("sim_failop", {"missing sapling anchor", -4});
    opid = n.call("z_sendmany", {z, json::array({{{"address", other}, {"amount", "0.1"}}})});
    st = waitOp(n, opid);
    EXPECT_EQ(st["error"]["message"], "missing sapling anchor");
    EXPECT_EQ(n.call("z_getoperationstatus", {json::array({opid})}).size(), 1u);
    EXPECT_EQ(n.call("z_getoperationstatus", {opid}).size(), 1u);
    EXPECT_GE(n.call("z_getoperationstatus").size(), 3u);
    EXPECT_EQ(n.call("z_getoperationresult", {json::array({opid})}).size(), 1u);
    EXPECT_EQ(n.call("z_getoperationstatus", {opid}).size(), 0u);

    // A forgotten operation is no longer listed.
    n.call("sim_setopms", {600000});
    opid = n.call("z_sendmany", {z, json::array({{{"address", other}, {"amount", "0.1"}}})});
    EXPECT_EQ(n.call("z_getoperationstatus", {opid})[0]["status"], "queued");
    EXPECT_EQ(n.call("sim_forgetop", {opid}), 1);
    EXPECT_EQ(n.call("z_getoperationstatus", {opid}).size(), 0u);

    // Merge everything into one address.
    n.call("sim_setopms", {50});
    n.call("sim_mine", {2});
    json m = n.call("z_mergetoaddress", {json::array({"ANY_TADDR", "ANY_SAPLING"}), other, 0.0001, 0, 0});
    EXPECT_GT(m["mergingUTXOs"].get<int>() + m["mergingNotes"].get<int>(), 1);
    EXPECT_EQ(waitOp(n, m["opid"])["status"], "success");
    EXPECT_EQ(n.errorCode("z_shieldcoinbase", {"*", other, 0.0001, 50}), -6); // nothing left to shield
    n.stop();
}

// As on the real node, an operation locks the coinbase outputs it will spend:
// a second shield while the first runs takes only the others, or none.
TEST(SimWallet, ARunningOperationHoldsItsOutputs) {
    TempDir tmp;
    SimNode n(tmp / "node");
    fastWallet(n);
    n.env["QUORVEX_SIM_OP_MS"] = "1500";
    ASSERT_TRUE(n.start());
    std::string z = n.call("z_getnewaddress");
    std::string t = n.call("getnewaddress");
    n.call("sim_mine", {3, t});  // three mature coinbase outputs

    json first = n.call("z_shieldcoinbase", {"*", z, 0.0001, 1});
    EXPECT_EQ(first["shieldingUTXOs"], 1);
    json second = n.call("z_shieldcoinbase", {"*", z, 0.0001, 50});
    EXPECT_EQ(second["shieldingUTXOs"], 2) << "the first operation's output is not taken again";
    EXPECT_EQ(n.errorCode("z_shieldcoinbase", {"*", z, 0.0001, 50}), -6) << "every mature output is held";
    EXPECT_EQ(n.errorCode("z_mergetoaddress", {json::array({"ANY_TADDR"}), z, 0.0001, 50, 0}), -6);

    EXPECT_EQ(waitOp(n, first["opid"])["status"], "success");
    EXPECT_EQ(waitOp(n, second["opid"])["status"], "success");
    n.stop();
}

TEST(SimWallet, EncryptionLifecycle) {
    TempDir tmp;
    SimNode n(tmp / "node");
    fastWallet(n);
    ASSERT_TRUE(n.start());
    std::string z = n.call("z_getnewaddress");
    std::string t = n.call("getnewaddress");
    EXPECT_FALSE(n.call("getwalletinfo").contains("unlocked_until"));
    EXPECT_EQ(n.errorCode("walletpassphrase", {"x", 60}), -15);
    EXPECT_EQ(n.errorCode("walletlock"), -15);
    EXPECT_EQ(n.errorCode("sim_relock"), -15);

    std::string reply = n.call("encryptwallet", {"correct horse"});
    EXPECT_NE(reply.find("wallet encrypted"), std::string::npos);
    int st = n.waitExit();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    std::string raw = readFile(n.dir() / "wallet.dat");
    EXPECT_NE(raw.find("csapzkey"), std::string::npos);
    EXPECT_NE(raw.find("mkey"), std::string::npos);
    EXPECT_EQ(raw.find(std::string("\x07sapzkey", 8)), std::string::npos);

    ASSERT_TRUE(n.start());
    json info = n.call("getwalletinfo");
    ASSERT_TRUE(info.contains("unlocked_until"));
    EXPECT_EQ(info["unlocked_until"], 0);
    EXPECT_EQ(n.call("z_listaddresses")[0], z); // addresses stay readable
    EXPECT_EQ(n.errorCode("z_exportkey", {z}), -13);
    EXPECT_EQ(n.errorCode("dumpprivkey", {t}), -13);
    EXPECT_EQ(n.errorCode("z_exportviewingkey", {z}), -13);
    EXPECT_EQ(n.errorCode("z_exportmnemonic"), -13);
    EXPECT_EQ(n.errorCode("z_getnewaddress"), -13);
    EXPECT_EQ(n.errorCode("z_sendmany", {z, json::array({{{"address", z}, {"amount", 0}}})}), -13);
    EXPECT_EQ(n.errorCode("z_importwallet", {"/nonexistent"}), -13);
    EXPECT_EQ(n.errorCode("walletpassphrase", {"wrong", 60}), -14);
    EXPECT_EQ(n.errorCode("encryptwallet", {"again"}), -15);

    n.call("walletpassphrase", {"correct horse", 600});
    n.call("walletpassphrase", {"correct horse", 600}); // already unlocked: fine
    EXPECT_GT(n.call("getwalletinfo")["unlocked_until"].get<int64_t>(), 0);
    EXPECT_EQ(n.call("z_exportkey", {z}).get<std::string>().rfind("secret-extended-key-main1", 0), 0u);
    n.call("walletlock");
    EXPECT_EQ(n.call("getwalletinfo")["unlocked_until"], 0);
    EXPECT_EQ(n.errorCode("z_exportkey", {z}), -13);

    // A relock on command ends a long unlock at once, as its time-out would.
    n.call("walletpassphrase", {"correct horse", 600});
    EXPECT_EQ(n.call("sim_relock"), true);
    EXPECT_EQ(n.call("getwalletinfo")["unlocked_until"], 0);
    EXPECT_EQ(n.errorCode("z_exportkey", {z}), -13);
    EXPECT_EQ(n.call("sim_relock"), false) << "already locked";

    EXPECT_EQ(n.errorCode("walletpassphrasechange", {"wrong", "new pass"}), -14);
    n.call("walletpassphrasechange", {"correct horse", "new pass"});
    EXPECT_EQ(n.errorCode("walletpassphrase", {"correct horse", 60}), -14);
    n.call("walletpassphrase", {"new pass", 1});
    // The unlock runs out by itself.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (n.call("getwalletinfo")["unlocked_until"] != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(n.call("getwalletinfo")["unlocked_until"], 0);
    n.stop();
}

TEST(SimWallet, KeyExportImportRoundTrip) {
    TempDir tmp;
    fs::create_directories(tmp / "net");
    SimNode a(tmp / "a"), b(tmp / "b"), c(tmp / "c");
    for (SimNode* n : {&a, &b, &c}) {
        fastWallet(*n);
        n->env["QUORVEX_SIM_NETWORK"] = (tmp / "net").string();
    }
    ASSERT_TRUE(a.start());
    std::string z = a.call("z_getnewaddress"), t = a.call("getnewaddress");
    a.call("sim_credit", {z, 2, "to z"});
    int creditHeight = a.call("getblockcount");
    a.call("sim_credit", {t, 1});
    a.call("sim_mine", {2});
    std::string zkey = a.call("z_exportkey", {z}), tkey = a.call("dumpprivkey", {t});
    std::string vkey = a.call("z_exportviewingkey", {z});
    EXPECT_EQ(vkey.rfind("zivks1", 0), 0u);
    EXPECT_EQ(zkey.rfind("secret-extended-key-main1", 0), 0u);

    ASSERT_TRUE(b.start());
    EXPECT_EQ(b.errorCode("z_importkey", {"secret-extended-key-main1xyz", "yes"}), -5);
    EXPECT_EQ(b.errorCode("importprivkey", {"notakey"}), -5);
    EXPECT_EQ(b.errorCode("z_importviewingkey", {"zivks1bad"}), -5);
    json imported = b.call("z_importkey", {zkey, "yes", creditHeight});
    EXPECT_EQ(imported["address"], z);
    EXPECT_EQ(b.call("importprivkey", {tkey, "", true}), t);
    EXPECT_EQ(b.call("z_getbalance", {z, 1}), 2.0);
    EXPECT_EQ(b.call("z_listreceivedbyaddress", {z, 1})[0]["memoStr"], "to z");
    EXPECT_EQ(b.call("z_exportkey", {z}), zkey);
    EXPECT_EQ(b.call("dumpprivkey", {t}), tkey);
    EXPECT_EQ(b.call("z_validateaddress", {z})["ismine"], true);

    // A viewing key sees the funds but cannot spend them.
    ASSERT_TRUE(c.start());
    // A start height above the payment hides it until a rescan.
    EXPECT_EQ(c.call("z_importviewingkey", {vkey, "yes", creditHeight + 1})["address"], z);
    EXPECT_EQ(c.call("z_gettotalbalance", {1, true})["private"], "0.00000000");
    waitRescanDone(c);
    c.call("rescan", {0});
    EXPECT_EQ(c.call("z_listaddresses").size(), 0u);
    EXPECT_EQ(c.call("z_listaddresses", {true})[0], z);
    json v = c.call("z_validateaddress", {z});
    EXPECT_EQ(v["ismine"], false);
    EXPECT_EQ(v["iswatchonly"], true);
    EXPECT_EQ(c.call("z_gettotalbalance")["private"], "0.00000000");
    EXPECT_EQ(c.call("z_gettotalbalance", {1, true})["private"], "2.00000000");
    EXPECT_EQ(c.errorCode("z_exportkey", {z}), -4);
    EXPECT_EQ(c.errorCode("z_sendmany", {z, json::array({{{"address", z}, {"amount", 1}}})}), -5);
    // The spending key turns the watched address into an owned one.
    EXPECT_EQ(c.call("z_importkey", {zkey, "no"})["address"], z);
    EXPECT_EQ(c.call("z_validateaddress", {z})["ismine"], true);

    // The whole wallet as a key file.
    for (auto bad : {"../escape", "a.b", "with/slash", ""})
        EXPECT_NE(a.errorCode("z_exportwallet", {bad}), 0) << bad;
    std::string path = a.call("z_exportwallet", {"backup1"});
    EXPECT_EQ(fs::path(path), a.dir() / "backup1");
    EXPECT_NE(a.errorCode("z_exportwallet", {"backup1"}), 0); // no overwrite
    // Plain-text keys: readable by the owner alone.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string text = readFile(path);
    EXPECT_NE(text.find(zkey), std::string::npos);
    EXPECT_NE(text.find(tkey), std::string::npos);

    SimNode d(tmp / "d");
    fastWallet(d);
    d.env["QUORVEX_SIM_NETWORK"] = (tmp / "net").string();
    ASSERT_TRUE(d.start());
    d.call("z_importwallet", {path});
    EXPECT_EQ(d.call("z_listaddresses")[0], z);
    EXPECT_EQ(d.call("getaddressesbyaccount", {""})[0], t);
    EXPECT_EQ(d.call("z_getbalance", {z, 1}), 2.0);
    for (SimNode* n : {&a, &b, &c, &d}) n->stop();
}

TEST(SimWallet, SeedPhraseAndLegacyWallets) {
    TempDir tmp;
    SimNode seed(tmp / "seed");
    fastWallet(seed);
    ASSERT_TRUE(seed.start());
    json m = seed.call("z_exportmnemonic");
    std::string words = m["mnemonic"];
    EXPECT_EQ(std::count(words.begin(), words.end(), ' '), 23);
    seed.stop();

    SimNode legacy(tmp / "legacy");
    legacy.args.push_back("-usemnemonic=0");
    ASSERT_TRUE(legacy.start());
    std::string msg;
    EXPECT_NE(legacy.errorCode("z_exportmnemonic", json::array(), &msg), 0);
    EXPECT_NE(msg.find("not derived from a mnemonic"), std::string::npos) << msg;
    legacy.stop();

    SimNode old(tmp / "old");
    old.env["QUORVEX_SIM_TOO_OLD"] = "1";
    old.args.push_back("-usemnemonic=1");
    ASSERT_TRUE(old.start());
    EXPECT_EQ(old.errorCode("z_exportmnemonic"), -32601);
    old.stop();

    // The isolated seed node's start: four config lines, no network, a fresh seed wallet.
    SimNode iso(tmp / "iso");
    iso.args = {"-usemnemonic=1", "-connect=0", "-listen=0", "-maxconnections=0"};
    writeFile(iso.dir() / "QUORVEX.conf", "rpcuser=" + iso.user + "\nrpcpassword=" + iso.password + "\nrpcport=" +
                                              std::to_string(iso.port()) + "\nserver=1\n");
    ASSERT_TRUE(iso.start());
    EXPECT_TRUE(iso.call("getinfo").is_object());
    EXPECT_TRUE(iso.call("z_exportmnemonic")["mnemonic"].is_string());
    EXPECT_EQ(iso.call("z_getnewaddress").get<std::string>().rfind("zs1", 0), 0u);
    EXPECT_EQ(iso.call("getpeerinfo").size(), 0u);
    EXPECT_EQ(iso.errorCode("sim_mine"), -32601);
    iso.stop();
    EXPECT_TRUE(fs::exists(iso.dir() / "wallet.dat"));
}

TEST(SimWallet, HistoryListingsAndBalances) {
    TempDir tmp;
    SimNode n(tmp / "node");
    fastWallet(n);
    n.env["QUORVEX_SIM_COINBASE_MATURITY"] = "3";
    ASSERT_TRUE(n.start());
    std::string t = n.call("getnewaddress");
    n.call("sim_mine", {3});
    json page = n.call("listtransactions", {"", 1000, 0});
    ASSERT_EQ(page.size(), 3u);
    std::multiset<std::string> cats;
    for (auto& e : page) cats.insert(e["category"].get<std::string>());
    EXPECT_EQ(cats.count("generate"), 1u);
    EXPECT_EQ(cats.count("immature"), 2u);
    EXPECT_EQ(page[0]["address"], t);
    EXPECT_EQ(n.call("listtransactions", {"", 2, 0}).size(), 2u);
    EXPECT_EQ(n.call("listtransactions", {"", 2, 2}).size(), 1u);
    EXPECT_EQ(n.call("listtransactions", {"", 2, 2})[0]["txid"], page[0]["txid"]); // oldest
    EXPECT_EQ(n.call("z_gettotalbalance")["transparent"], "3.00000000");
    EXPECT_EQ(n.call("listunspent", {0}).size(), 1u); // immature coinbase is not listed

    n.call("sim_credit", {t, "1.25"});
    json last = n.call("listtransactions", {"", 1, 0})[0];
    EXPECT_EQ(last["category"], "receive");
    EXPECT_DOUBLE_EQ(last["amount"].get<double>(), 1.25);
    json u = n.call("listunspent", {0});
    bool hasCredit = false;
    for (auto& e : u) hasCredit = hasCredit || e["amount"] == 1.25;
    EXPECT_TRUE(hasCredit);

    // A transparent send shows as "send" with a negative amount and the fee.
    std::string foreign = n.call("sim_info")["network"]; // empty; use another node's address shape instead
    (void)foreign;
    SimNode other(tmp / "other");
    ASSERT_TRUE(other.start());
    std::string theirs = other.call("getnewaddress");
    other.stop();
    std::string opid = n.call("z_sendmany", {t, json::array({{{"address", theirs}, {"amount", 0.5}}}), 1, 0.0001});
    ASSERT_EQ(waitOp(n, opid)["status"], "success");
    json sends = n.call("listtransactions", {"", 1, 0});
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0]["category"], "send");
    EXPECT_DOUBLE_EQ(sends[0]["amount"].get<double>(), -0.5);
    EXPECT_DOUBLE_EQ(sends[0]["fee"].get<double>(), -0.0001);
    EXPECT_EQ(sends[0]["confirmations"], 0);
    json g = n.call("gettransaction", {sends[0]["txid"]});
    EXPECT_DOUBLE_EQ(g["amount"].get<double>(), -0.5);
    EXPECT_EQ(g["details"][0]["category"], "send");
    EXPECT_EQ(n.errorCode("gettransaction", {std::string(64, '0')}), -5);

    json zu = n.call("z_listunspent", {0, 9999999, false});
    EXPECT_TRUE(zu.is_array());
    EXPECT_EQ(n.call("z_autoshieldstatus")["autoshield"], false);
    json info = n.call("getinfo");
    EXPECT_TRUE(info["balance"].is_number());
    n.stop();
}
