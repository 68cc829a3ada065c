// wallet.dat of the simulated node: a real Berkeley DB file with the records the
// wallet's reader and the rebuild tool know, read back after a restart, and the
// start options that repair it.
#include "sim_node_harness.h"
#include "test_support.h"

#include <db.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace quorvex::test;
using namespace quorvex::test::simnode;
namespace fs = std::filesystem;

namespace {

// Speeds the node up for these tests: operations finish after 50 ms and coinbase outputs mature
// after one block, so populate can shield right after mining. -usemnemonic=1 makes this a
// seed-phrase wallet, which the record test below expects to hold an hdseed record and a 1 at byte
// 52 of hdchain.
void fastWallet(SimNode& n) {
    n.env["QUORVEX_SIM_OP_MS"] = "50";
    n.env["QUORVEX_SIM_COINBASE_MATURITY"] = "1";
    n.args.push_back("-usemnemonic=1");
}

// Every record of the database "main", grouped by record type.
std::multimap<std::string, std::pair<std::string, std::string>> readRecords(const fs::path& file) {
    // Returns an empty map if the file cannot be created as a handle or opened, so callers that
    // assert non-empty also catch a missing or unreadable wallet.
    std::multimap<std::string, std::pair<std::string, std::string>> out;
    DB* db = nullptr;
    if (db_create(&db, nullptr, 0) != 0) return out;
    // Opened read-only, so reading the records back never rewrites the file the node left behind.
    if (db->open(db, nullptr, file.c_str(), "main", DB_BTREE, DB_RDONLY, 0) != 0) {
        db->close(db, 0);
        return out;
    }
    DBC* cur = nullptr;
    db->cursor(db, nullptr, &cur, 0);
    DBT k, v;
    std::memset(&k, 0, sizeof k);
    std::memset(&v, 0, sizeof v);
    // Walks every key/value pair in key order; each key starts with a one-byte length followed by
    // the record type name, and whatever follows is that record's own key part.
    while (cur->get(cur, &k, &v, DB_NEXT) == 0) {
        std::string key(static_cast<char*>(k.data), k.size), val(static_cast<char*>(v.data), v.size);
        // The cast to unsigned char keeps a prefix byte above 127 from turning negative. For
        // example, the key "\x07sapzkey" followed by more bytes gives n = 7, type "sapzkey", and
        // the remaining bytes as the record key.
        size_t n = static_cast<unsigned char>(key[0]);
        out.insert({key.substr(1, n), {key.substr(1 + n), val}});
    }
    cur->close(cur);
    db->close(db, 0);
    return out;
}

// Addresses, a shielding and its confirmation: something of every record kind.
void populate(SimNode& n) {
    // A shielded and a transparent address create key, sapzkey, name and keymeta records. Mining
    // two blocks and shielding them creates wallet transactions, and the last block confirms the
    // shielding.
    std::string z = n.call("z_getnewaddress");
    n.call("getnewaddress");
    n.call("sim_mine", {2});
    json r = n.call("z_shieldcoinbase", {"*", z, 0.0001, 50});
    EXPECT_EQ(waitOp(n, r["opid"])["status"], "success");
    n.call("sim_mine", {1});
}

// Reads eight bytes at off as a little-endian integer, with byte off+7 the most significant. For
// example, 01 00 00 00 00 00 00 00 gives 1. The caller must make sure s holds at least off+8
// bytes.
int64_t le64(const std::string& s, size_t off) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[off + i]);
    return static_cast<int64_t>(v);
}

} // namespace

TEST(SimWalletFile, BerkeleyDbWithTheKnownRecordKinds) {
    TempDir tmp;
    SimNode n(tmp / "node");
    fastWallet(n);
    ASSERT_TRUE(n.start());
    populate(n);
    n.stop();
    auto recs = readRecords(n.dir() / "wallet.dat");
    ASSERT_FALSE(recs.empty());
    for (auto kind : {"key", "sapzkey", "keymeta", "name", "tx", "hdchain", "hdseed"})
        EXPECT_GT(recs.count(kind), 0u) << kind;
    // This wallet was never encrypted. In the encryption test, mkey appears in the file only after
    // encryptwallet.
    EXPECT_EQ(recs.count("mkey"), 0u);
    auto hd = recs.find("hdchain")->second.second;
    // Byte 52 is read below, so the record must be at least 53 bytes long.
    ASSERT_GE(hd.size(), 53u);
    EXPECT_EQ(hd[0], 3);  // version
    EXPECT_EQ(hd[52], 1); // seed-phrase wallet
    for (auto it = recs.lower_bound("keymeta"); it != recs.upper_bound("keymeta"); ++it) {
        // The value is read at offset 4 for eight bytes, so it needs at least 12 bytes.
        ASSERT_GE(it->second.second.size(), 12u);
        EXPECT_GT(le64(it->second.second, 4), 1600000000);
    }
    struct stat st {};
    ASSERT_EQ(::stat((n.dir() / "wallet.dat").c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits, leaving only the permissions, which must be read
    // and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A legacy wallet says so in its hdchain record.
    SimNode legacy(tmp / "legacy");
    // This node skips fastWallet, so -usemnemonic=0 is its only option and it has no seed phrase.
    legacy.args.push_back("-usemnemonic=0");
    ASSERT_TRUE(legacy.start());
    legacy.call("z_getnewaddress");
    legacy.stop();
    auto lrecs = readRecords(legacy.dir() / "wallet.dat");
    ASSERT_EQ(lrecs.count("hdchain"), 1u);
    EXPECT_EQ(lrecs.find("hdchain")->second.second[52], 0);
    EXPECT_EQ(lrecs.count("hdseed"), 0u);
}

TEST(SimWalletFile, RebuildToolCopiesTheWallet) {
    fs::path tool = programDir() / "quorvex-wallet-rebuild";
    // The rebuild tool is an optional build product. Without it the test is skipped, not failed.
    if (!fs::exists(tool)) GTEST_SKIP() << "quorvex-wallet-rebuild is not built";
    TempDir tmp;
    SimNode n(tmp / "node");
    fastWallet(n);
    ASSERT_TRUE(n.start());
    populate(n);
    json before = n.call("z_listaddresses");
    std::string seed = n.call("z_exportmnemonic")["mnemonic"];
    n.stop();
    std::string out;
    // Any output the tool printed is shown if it exits with a non-zero code.
    ASSERT_EQ(runProgram({tool.string(), (n.dir() / "wallet.dat").string(), (n.dir() / "rebuilt.dat").string()}, &out),
              0)
        << out;
    // The same data directory is restarted on the rebuilt file. Equal address lists and an equal
    // mnemonic show that the copy carries both the keys and the seed.
    n.args.push_back("-wallet=rebuilt.dat");
    ASSERT_TRUE(n.start());
    EXPECT_EQ(n.call("z_listaddresses"), before);
    EXPECT_EQ(n.call("z_exportmnemonic")["mnemonic"], seed);
    n.stop();
}

TEST(SimWalletFile, RestartKeepsEverything) {
    TempDir tmp;
    SimNode n(tmp / "node");
    fastWallet(n);
    ASSERT_TRUE(n.start());
    populate(n);
    // Every listing is captured before the stop and compared after the restart, so anything kept
    // only in memory would show up as a difference.
    json z = n.call("z_listaddresses"), t = n.call("getaddressesbyaccount", {""});
    json bal = n.call("z_gettotalbalance"), txs = n.call("listtransactions", {"", 1000, 0});
    json recv = n.call("z_listreceivedbyaddress", {z[0], 0});
    std::string zkey = n.call("z_exportkey", {z[0]});
    n.stop();
    ASSERT_TRUE(n.start());
    EXPECT_EQ(n.call("z_listaddresses"), z);
    EXPECT_EQ(n.call("getaddressesbyaccount", {""}), t);
    EXPECT_EQ(n.call("z_gettotalbalance"), bal);
    EXPECT_EQ(n.call("listtransactions", {"", 1000, 0}), txs);
    EXPECT_EQ(n.call("z_listreceivedbyaddress", {z[0], 0}), recv);
    EXPECT_EQ(n.call("z_exportkey", {z[0]}), zkey);
    n.stop();
}

// What the wallet sent is read again after a restart as before it: a payment
// to another wallet's shielded and transparent addresses keeps its outgoing
// output in z_viewtransaction and its sends in z_listsentbyaddress, as a
// real node recovers them with its outgoing viewing key.
TEST(SimWalletFile, RestartKeepsWhatWasSent) {
    TempDir tmp;
    SimNode other(tmp / "other");
    // The other node is only a source of foreign addresses. It is not on a shared network with n,
    // so it is stopped at once.
    ASSERT_TRUE(other.start());
    const std::string theirZ = other.call("z_getnewaddress");
    const std::string theirT = other.call("getnewaddress");
    other.stop();
    SimNode n(tmp / "node");
    fastWallet(n);
    ASSERT_TRUE(n.start());
    const std::string z = n.call("z_getnewaddress");
    n.call("sim_credit", {z, 10.0});
    const json op = n.call("z_sendmany", {z, json::array({{{"address", theirZ}, {"amount", 1.25}},
                                                           {{"address", theirT}, {"amount", 2.5}}}),
                                          1, 0.0001});
    const json status = waitOp(n, op.get<std::string>());
    ASSERT_EQ(status["status"], "success");
    const std::string txid = status["result"]["txid"];
    n.call("sim_mine", {8});
    const json view = n.call("z_viewtransaction", {txid});
    const json sent = n.call("z_listsentbyaddress", {z, 0});
    // Collects "address value" for each output flagged outgoing. Of the two payments, only the
    // shielded 1.25 is expected; the 2.5 to the transparent address is not listed this way.
    const auto outgoing = [](const json& v) {
        std::vector<std::string> out;
        for (const json& o : v["outputs"])
            if (o.value("outgoing", false)) out.push_back(o.value("address", "") + " " + o["value"].dump());
        return out;
    };
    ASSERT_EQ(outgoing(view), std::vector<std::string>{theirZ + " 1.25"});
    n.stop();
    ASSERT_TRUE(n.start());
    EXPECT_EQ(outgoing(n.call("z_viewtransaction", {txid})), outgoing(view));
    // Beyond the outgoing outputs, the whole view and the sent list must match exactly.
    EXPECT_EQ(n.call("z_viewtransaction", {txid}), view);
    EXPECT_EQ(n.call("z_listsentbyaddress", {z, 0}), sent);
    n.stop();
}

// Rewrites go through temporary names nobody can guess, created only where
// nothing is: files or links planted at the names an older node used are
// neither followed nor touched, and nothing temporary is left behind.
TEST(SimWalletFile, RewritesNeverUsePlantedTemporaryNames) {
    TempDir tmp;
    SimNode n(tmp / "node");
    fastWallet(n);
    writeFile(tmp / "victim", "untouched");
    // The node directory is created by hand so the link exists before the node's first write.
    fs::create_directories(n.dir());
    // The link points outside the node directory. If a rewrite followed it, "victim" would be
    // overwritten.
    fs::create_symlink(tmp / "victim", n.dir() / "wallet.dat.new");
    ASSERT_TRUE(n.start());
    populate(n);
    n.stop();
    EXPECT_EQ(readFile(tmp / "victim"), "untouched");
    EXPECT_TRUE(fs::is_symlink(n.dir() / "wallet.dat.new"));
    EXPECT_FALSE(readRecords(n.dir() / "wallet.dat").empty());
    for (const auto& e : fs::recursive_directory_iterator(n.dir())) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << e.path();
        // rfind(prefix, 0) == 0 is a starts-with test, so this fails on any leftover name that
        // begins with "wallet.dat.new.".
        EXPECT_NE(name.rfind("wallet.dat.new.", 0), 0u) << "left behind: " << e.path();
    }
}

TEST(SimWalletFile, DamagedWalletAndRepairOptions) {
    TempDir tmp;
    // A garbage file: the node says so and ends.
    SimNode bad(tmp / "bad");
    // 8192 bytes of 'x' are not a Berkeley DB file, so loading has to fail.
    writeFile(bad.dir() / "wallet.dat", std::string(8192, 'x'));
    EXPECT_FALSE(bad.start());
    int st = bad.waitExit();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_NE(WEXITSTATUS(st), 0);
    EXPECT_NE(bad.stderrText().find("Error loading wallet.dat"), std::string::npos) << bad.stderrText();

    // Salvage of the garbage file: a backup is kept and a new wallet starts.
    bad.args.push_back("-salvagewallet");
    ASSERT_TRUE(bad.start());
    bool backup = false;
    for (auto& e : fs::directory_iterator(bad.dir()))
        backup = backup || (e.path().filename().string().rfind("wallet.", 0) == 0 && e.path().extension() == ".bak");
    EXPECT_TRUE(backup);
    std::string log = bad.readLog();
    EXPECT_NE(log.find("Renamed wallet.dat to wallet."), std::string::npos);
    EXPECT_NE(log.find("found no records in wallet"), std::string::npos);
    bad.stop();

    // Salvage of a good wallet keeps its keys.
    SimNode good(tmp / "good");
    fastWallet(good);
    ASSERT_TRUE(good.start());
    populate(good);
    json z = good.call("z_listaddresses");
    json txs = good.call("listtransactions", {"", 1000, 0});
    good.stop();
    good.args.push_back("-salvagewallet");
    ASSERT_TRUE(good.start());
    EXPECT_EQ(good.call("z_listaddresses"), z);
    good.stop();
    EXPECT_NE(good.readLog().find("wallet.dat corrupt, data salvaged"), std::string::npos);

    // -zapwallettxes=2 and -rescan rebuild the history from the chain.
    good.args.back() = "-zapwallettxes=2";
    good.args.push_back("-rescan");
    good.env["QUORVEX_SIM_WARMUP_MS"] = "200";
    ASSERT_TRUE(good.start());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls until getblockcount stops answering -28 or 20 s pass. This way listtransactions is
    // asked only after the 200 ms warm-up set above, when the rescan has rebuilt the history.
    while (good.errorCode("getblockcount") == -28 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(good.call("listtransactions", {"", 1000, 0}).size(), txs.size());
    good.stop();
    log = good.readLog();
    EXPECT_NE(log.find("Zapping all transactions from wallet"), std::string::npos);
    EXPECT_NE(log.find("Rescanning last"), std::string::npos);

    // Another wallet file by name; a path is refused.
    SimNode other(tmp / "other");
    other.args.push_back("-wallet=second.dat");
    ASSERT_TRUE(other.start());
    other.call("z_getnewaddress");
    other.stop();
    EXPECT_TRUE(fs::exists(other.dir() / "second.dat"));
    EXPECT_FALSE(fs::exists(other.dir() / "wallet.dat"));
    // The second.dat option is replaced with a relative path that leads out of the directory. The
    // node must refuse to start and must create nothing there.
    other.args.back() = "-wallet=../escape.dat";
    EXPECT_FALSE(other.start());
    EXPECT_FALSE(fs::exists(tmp / "escape.dat"));
}

TEST(SimWalletFile, WalletFromANewerNodeIsRefused) {
    TempDir tmp;
    SimNode n(tmp / "node");
    // The first start creates wallet.dat, which the raw write below then changes.
    ASSERT_TRUE(n.start());
    n.stop();
    // The node writes 60000; one above is a file it cannot read.
    DB* db = nullptr;
    ASSERT_EQ(db_create(&db, nullptr, 0), 0);
    // Flags 0 open the file for writing, with the node stopped so it does not hold the file.
    ASSERT_EQ(db->open(db, nullptr, (n.dir() / "wallet.dat").c_str(), "main", DB_BTREE, 0, 0), 0);
    // The key follows the format readRecords parses: a length byte of 10, then the ten letters of
    // "minversion".
    std::string key = std::string(1, 10) + "minversion";
    // Little-endian, so 0x61 + 0xea*256 = 97 + 59904 = 60001.
    std::string value("\x61\xea\x00\x00", 4);  // 60001
    DBT k, v;
    std::memset(&k, 0, sizeof k);
    std::memset(&v, 0, sizeof v);
    k.data = key.data();
    k.size = static_cast<u_int32_t>(key.size());
    v.data = value.data();
    v.size = static_cast<u_int32_t>(value.size());
    ASSERT_EQ(db->put(db, nullptr, &k, &v, 0), 0);
    ASSERT_EQ(db->close(db, 0), 0);

    EXPECT_FALSE(n.start());
    int st = n.waitExit();
    ASSERT_TRUE(WIFEXITED(st));
    // Exactly 1, not just any failure, and the log must not call it corruption, so no salvage path
    // is taken.
    EXPECT_EQ(WEXITSTATUS(st), 1);
    const std::string text = "Error loading wallet.dat: Wallet requires newer version of Quorvex";
    EXPECT_NE(n.stderrText().find(text), std::string::npos) << n.stderrText();
    EXPECT_NE(n.readLog().find(text), std::string::npos);
    EXPECT_EQ(n.readLog().find("Wallet corrupted"), std::string::npos);
}
