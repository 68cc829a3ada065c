// Named node methods: method names, parameter shapes and callback routing.
#include "rpc/rpc_client.h"
#include "test_node.h"
#include "util/logger.h"

#include <gtest/gtest.h>

#include <mutex>

namespace quorvex::rpc {
namespace {

using test::SeenRequest;
using test::TestNode;

// Fixture pairing a TestNode, whose handler answers each request by method, with an RPCClient
// connected to it in SetUp. hashStatus_ and hashAnswer_ are read inside the handler and written by
// tests, so both sides take mutex_ around them.
class RpcMethods : public ::testing::Test {
protected:
    void SetUp() override {
        // The client connects to the node's port with the credentials "u" and "p". If this fails,
        // the ASSERT ends the test. clearRequests then drops the connect probe, so each test sees
        // only the requests its own calls caused.
        ASSERT_TRUE(client_.connect("127.0.0.1", node_.port(), "u", "p"));
        node_.clearRequests();
    }

    // Answers by method; "getblockhash" answers what hashAnswer_ holds.
    TestNode node_{[this](const SeenRequest& req, httplib::Response& res) {
        // The connect probe sends an empty array; the named member sends null.
        if (req.method == "getinfo" && req.params.is_array()) return TestNode::reply(res, TestNode::getinfo());
        // getblockhash answers with whatever status and body the test set. This lets the failure
        // and wrong-type tests steer the first step of getBlock.
        if (req.method == "getblockhash") {
            std::lock_guard<std::mutex> lock(mutex_);
            // hashAnswer_ goes out as raw text with hashStatus_, so a test can send a body whose
            // "result" is not a string or whose "error" is set.
            return TestNode::replyRaw(res, hashStatus_, hashAnswer_);
        }
        // getblock echoes its first parameter as "hash". This shows which hash the client passed
        // on: "00ab" by default, or "00ff" in the getBlockByHash row.
        if (req.method == "getblock")
            return TestNode::reply(res, json{{"echo", req.method}, {"hash", req.params[0]}});
        // Every other method, including getinfo with null params from the named member, echoes
        // only its method name. MethodNamesAndParameterShapes compares that name with the one it
        // received through onSuccess.
        TestNode::reply(res, json{{"echo", req.method}});
    }};
    RPCClient client_;
    std::mutex mutex_;
    // HTTP status for getblockhash. It stays 200 unless a test sets another under mutex_.
    int hashStatus_ = 200;
    // The default answer yields the hash "00ab", which GetBlockChainsHashThenBlock expects to see
    // echoed back by getblock.
    std::string hashAnswer_ = R"({"result":"00ab","error":null})";
};

// One table row: a label for SCOPED_TRACE, a call that invokes one client member with the given
// callbacks, and the method name and params the node must receive. A nullptr params value means
// the request carries JSON null, which compares differently from an empty array.
struct ShapeCase {
    const char* name;
    std::function<void(RPCClient&, OnSuccess, OnError)> invoke;
    std::string method;
    json params;
};

// Operation ids shared by the status and result rows. Both expect them as a flat array in the same
// order.
const std::vector<std::string> kIds{"opid-1", "opid-2"};

// The table records the fixed arguments the client adds. listUnspent sends [0]. listTransactions
// puts "" before the count. getRawTransaction appends 1. importPrivKey puts "" between key and
// rescan flag. zImportKey turns true/false into "yes"/"no". zMergeToAddress puts 0 between fee and
// limit, giving [[...],"zs1",0.0001,0,10]. An empty operation-id list sends [] rather than null.
std::vector<ShapeCase> shapeCases() {
    using C = RPCClient;
    return {
        {"getInfo", [](C& c, OnSuccess s, OnError e) { c.getInfo(s, e); }, "getinfo", nullptr},
        {"getBlockchainInfo", [](C& c, OnSuccess s, OnError e) { c.getBlockchainInfo(s, e); }, "getblockchaininfo",
         nullptr},
        {"getMiningInfo", [](C& c, OnSuccess s, OnError e) { c.getMiningInfo(s, e); }, "getmininginfo", nullptr},
        {"getBalance", [](C& c, OnSuccess s, OnError e) { c.getBalance(s, e); }, "getbalance", nullptr},
        {"zGetTotalBalance", [](C& c, OnSuccess s, OnError e) { c.zGetTotalBalance(s, e); }, "z_gettotalbalance",
         nullptr},
        {"listUnspent", [](C& c, OnSuccess s, OnError e) { c.listUnspent(s, e); }, "listunspent", json::array({0})},
        {"zListUnspent", [](C& c, OnSuccess s, OnError e) { c.zListUnspent(s, e); }, "z_listunspent",
         json::array({0})},
        {"getAddressesByAccount", [](C& c, OnSuccess s, OnError e) { c.getAddressesByAccount(s, e); },
         "getaddressesbyaccount", json::array({""})},
        {"zListAddresses", [](C& c, OnSuccess s, OnError e) { c.zListAddresses(s, e); }, "z_listaddresses", nullptr},
        {"getNewAddress", [](C& c, OnSuccess s, OnError e) { c.getNewAddress(s, e); }, "getnewaddress", nullptr},
        {"zGetNewAddress", [](C& c, OnSuccess s, OnError e) { c.zGetNewAddress(s, e); }, "z_getnewaddress", nullptr},
        {"listTransactions", [](C& c, OnSuccess s, OnError e) { c.listTransactions(25, s, e); }, "listtransactions",
         json::array({"", 25})},
        {"zViewTransaction", [](C& c, OnSuccess s, OnError e) { c.zViewTransaction("tx1", s, e); },
         "z_viewtransaction", json::array({"tx1"})},
        {"getRawTransaction", [](C& c, OnSuccess s, OnError e) { c.getRawTransaction("tx1", s, e); },
         "getrawtransaction", json::array({"tx1", 1})},
        {"getTransaction", [](C& c, OnSuccess s, OnError e) { c.getTransaction("tx1", s, e); }, "gettransaction",
         json::array({"tx1"})},
        {"sendToAddress", [](C& c, OnSuccess s, OnError e) { c.sendToAddress("R1", 1.0, s, e); }, "sendtoaddress",
         json::array({"R1", 1.0})},
        {"zSendMany",
         [](C& c, OnSuccess s, OnError e) {
             // The recipient array is passed as the second parameter unchanged, so the expected
             // params nest the same array one level down.
             c.zSendMany("zs1", json::array({json{{"address", "zs2"}, {"amount", 0.5}}}), s, e);
         },
         "z_sendmany", json::array({"zs1", json::array({json{{"address", "zs2"}, {"amount", 0.5}}})})},
        {"zShieldCoinbase", [](C& c, OnSuccess s, OnError e) { c.zShieldCoinbase("*", "zs1", 0.0001, 50, s, e); },
         "z_shieldcoinbase", json::array({"*", "zs1", 0.0001, 50})},
        {"zMergeToAddress",
         [](C& c, OnSuccess s, OnError e) { c.zMergeToAddress({"ANY_TADDR", "zs9"}, "zs1", 0.0001, 10, s, e); },
         "z_mergetoaddress", json::array({json::array({"ANY_TADDR", "zs9"}), "zs1", 0.0001, 0, 10})},
        {"zGetOperationStatus", [](C& c, OnSuccess s, OnError e) { c.zGetOperationStatus(kIds, s, e); },
         "z_getoperationstatus", json::array({"opid-1", "opid-2"})},
        {"zGetOperationStatusEmpty", [](C& c, OnSuccess s, OnError e) { c.zGetOperationStatus({}, s, e); },
         "z_getoperationstatus", json::array()},
        {"zGetOperationResult", [](C& c, OnSuccess s, OnError e) { c.zGetOperationResult(kIds, s, e); },
         "z_getoperationresult", json::array({"opid-1", "opid-2"})},
        {"zListReceivedByAddress", [](C& c, OnSuccess s, OnError e) { c.zListReceivedByAddress("zs1", 3, s, e); },
         "z_listreceivedbyaddress", json::array({"zs1", 3})},
        {"setGenerate", [](C& c, OnSuccess s, OnError e) { c.setGenerate(true, 4, s, e); }, "setgenerate",
         json::array({true, 4})},
        {"getNetworkHashPs", [](C& c, OnSuccess s, OnError e) { c.getNetworkHashPs(s, e); }, "getnetworkhashps",
         nullptr},
        {"getLocalSolPs", [](C& c, OnSuccess s, OnError e) { c.getLocalSolPs(s, e); }, "getlocalsolps", nullptr},
        {"getPeerInfo", [](C& c, OnSuccess s, OnError e) { c.getPeerInfo(s, e); }, "getpeerinfo", nullptr},
        {"listBanned", [](C& c, OnSuccess s, OnError e) { c.listBanned(s, e); }, "listbanned", nullptr},
        {"setBan", [](C& c, OnSuccess s, OnError e) { c.setBan("1.2.3.4", "add", s, e, 86400); }, "setban",
         json::array({"1.2.3.4", "add", 86400})},
        {"clearBanned", [](C& c, OnSuccess s, OnError e) { c.clearBanned(s, e); }, "clearbanned", nullptr},
        {"dumpPrivKey", [](C& c, OnSuccess s, OnError e) { c.dumpPrivKey("R1", s, e); }, "dumpprivkey",
         json::array({"R1"})},
        {"zExportKey", [](C& c, OnSuccess s, OnError e) { c.zExportKey("zs1", s, e); }, "z_exportkey",
         json::array({"zs1"})},
        {"zExportViewingKey", [](C& c, OnSuccess s, OnError e) { c.zExportViewingKey("zs1", s, e); },
         "z_exportviewingkey", json::array({"zs1"})},
        {"importPrivKey", [](C& c, OnSuccess s, OnError e) { c.importPrivKey("K1", true, s, e); }, "importprivkey",
         json::array({"K1", "", true})},
        {"zImportKeyRescan", [](C& c, OnSuccess s, OnError e) { c.zImportKey("SK", true, s, e); }, "z_importkey",
         json::array({"SK", "yes"})},
        {"zImportKeyNoRescan", [](C& c, OnSuccess s, OnError e) { c.zImportKey("SK", false, s, e); }, "z_importkey",
         json::array({"SK", "no"})},
        {"validateAddress", [](C& c, OnSuccess s, OnError e) { c.validateAddress("R1", s, e); }, "validateaddress",
         json::array({"R1"})},
        {"zValidateAddress", [](C& c, OnSuccess s, OnError e) { c.zValidateAddress("zs1", s, e); },
         "z_validateaddress", json::array({"zs1"})},
        {"getBlockByHash", [](C& c, OnSuccess s, OnError e) { c.getBlockByHash("00ff", s, e); }, "getblock",
         json::array({"00ff"})},
        {"stop", [](C& c, OnSuccess s, OnError e) { c.stop(s, e); }, "stop", nullptr},
        {"rescan", [](C& c, OnSuccess s, OnError e) { c.rescan(100, s, e); }, "rescan", json::array({100})},
        {"getWalletInfo", [](C& c, OnSuccess s, OnError e) { c.getWalletInfo(s, e); }, "getwalletinfo", nullptr},
        {"encryptWallet", [](C& c, OnSuccess s, OnError e) { c.encryptWallet("pass phrase", s, e); },
         "encryptwallet", json::array({"pass phrase"})},
        {"walletPassphrase", [](C& c, OnSuccess s, OnError e) { c.walletPassphrase("pp", 60, s, e); },
         "walletpassphrase", json::array({"pp", 60})},
        {"walletPassphraseChange", [](C& c, OnSuccess s, OnError e) { c.walletPassphraseChange("old", "new", s, e); },
         "walletpassphrasechange", json::array({"old", "new"})},
        {"walletLock", [](C& c, OnSuccess s, OnError e) { c.walletLock(s, e); }, "walletlock", nullptr},
        {"zExportWallet", [](C& c, OnSuccess s, OnError e) { c.zExportWallet("backup1", s, e); }, "z_exportwallet",
         json::array({"backup1"})},
        {"zImportWallet", [](C& c, OnSuccess s, OnError e) { c.zImportWallet("backup1", s, e); }, "z_importwallet",
         json::array({"backup1"})},
    };
}

TEST_F(RpcMethods, MethodNamesAndParameterShapes) {
    for (const auto& c : shapeCases()) {
        SCOPED_TRACE(c.name);
        // Clearing before each row makes seen hold only this row's request, which is why the size
        // check expects exactly 1.
        node_.clearRequests();
        json result;
        std::string error;
        // The checks that follow read result and error right after invoke returns. They rely on
        // the callback having run by then.
        c.invoke(client_, [&](const json& r) { result = r; }, [&](const std::string& e) { error = e; });
        EXPECT_EQ(error, "");
        // The answer reaches onSuccess intact, also through the wiping path.
        EXPECT_EQ(result.value("echo", ""), c.method);
        auto seen = node_.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, c.method);
        // Comparing dump() text is stricter than comparing JSON values. For example, 25 and 25.0
        // would count as different here.
        EXPECT_EQ(seen[0].params.dump(), c.params.dump());
    }
}

TEST_F(RpcMethods, FloatsKeepTheirFraction) {
    client_.sendToAddress("R1", 2.0, nullptr, nullptr);
    auto seen = node_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].body.find(R"("params":["R1",2.0])"), std::string::npos) << seen[0].body;
}

// The unified form takes one callback receiving both result and error. error starts as "unset", so
// the first check proves the callback set it to empty on success.
TEST_F(RpcMethods, UnifiedFormsDeliverResultOrError) {
    json result;
    std::string error = "unset";
    auto unified = [&](const json& r, const std::string& e) {
        result = r;
        error = e;
    };
    client_.getInfo(unified);
    EXPECT_EQ(result, (json{{"echo", "getinfo"}}));
    EXPECT_EQ(error, "");
    client_.rescan(7, unified);
    EXPECT_EQ(result, (json{{"echo", "rescan"}}));
    client_.zShieldCoinbase("*", "zs1", 0.0001, 5, unified);
    EXPECT_EQ(result, (json{{"echo", "z_shieldcoinbase"}}));
    client_.zMergeToAddress({"a"}, "zs1", 0.0001, 5, unified);
    EXPECT_EQ(result, (json{{"echo", "z_mergetoaddress"}}));
    client_.zGetOperationStatus({}, unified);
    EXPECT_EQ(result, (json{{"echo", "z_getoperationstatus"}}));

    // After disconnect the unified callback still runs, with a null result and the text "Not
    // connected".
    client_.disconnect();
    client_.getInfo(unified);
    EXPECT_TRUE(result.is_null());
    EXPECT_EQ(error, "Not connected");
}

// getBlock by height makes two calls in order. getblockhash gets [5], and the "00ab" it returns
// becomes getblock's argument, which the echo shows.
TEST_F(RpcMethods, GetBlockChainsHashThenBlock) {
    json result;
    std::string error = "unset";
    client_.getBlock(5, [&](const json& r, const std::string& e) {
        result = r;
        error = e;
    });
    EXPECT_EQ(node_.methods(), (std::vector<std::string>{"getblockhash", "getblock"}));
    EXPECT_EQ(node_.requests()[0].params, json::array({5}));
    EXPECT_EQ(result, (json{{"echo", "getblock"}, {"hash", "00ab"}}));
    EXPECT_EQ(error, "");
}

TEST_F(RpcMethods, GetBlockStopsWhenTheHashCallFails) {
    {
        // The lock matches the handler's, because the node reads these values while answering.
        std::lock_guard<std::mutex> lock(mutex_);
        hashStatus_ = 500;
        // Status 500 with an error object. The test expects the message field, not the code, to
        // reach the callback.
        hashAnswer_ = R"({"error":{"code":-8,"message":"Block height out of range"}})";
    }
    // result starts as a string, so is_null proves the callback overwrote it.
    json result = "unset";
    std::string error;
    client_.getBlock(99, [&](const json& r, const std::string& e) {
        result = r;
        error = e;
    });
    // Only getblockhash is seen, so a failed first step ends the chain without calling getblock.
    EXPECT_EQ(node_.methods(), (std::vector<std::string>{"getblockhash"}));
    EXPECT_TRUE(result.is_null());
    EXPECT_EQ(error, "Block height out of range");
}

TEST_F(RpcMethods, GetBlockWithANumberForAHash) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A numeric result where a hash string is expected.
        hashAnswer_ = R"({"result":12,"error":null})";
    }
    json result = "unset";
    std::string error;
    client_.getBlock(1, [&](const json& r, const std::string& e) {
        result = r;
        error = e;
    });
    EXPECT_EQ(node_.methods(), (std::vector<std::string>{"getblockhash"}));
    EXPECT_TRUE(result.is_null());
    // The second call is skipped, and the error text must contain "type_error".
    EXPECT_NE(error.find("type_error"), std::string::npos) << error;
}

TEST_F(RpcMethods, EmptyCallbacksStillCallAndLogFailures) {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    // The sink collects log lines under linesMutex, since logging may come from a thread other
    // than the test's.
    util::Logger::instance().setSink([&](const std::string& l) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(l);
    });
    // Passing a null callback still makes both calls of the chain.
    client_.getBlock(5, nullptr);
    EXPECT_EQ(node_.methods(), (std::vector<std::string>{"getblockhash", "getblock"}));

    client_.disconnect();
    // With no callbacks, the "Not connected" failure must still reach the log under the method's
    // name.
    client_.encryptWallet("secret", nullptr, nullptr);
    // The sink is removed before lines and linesMutex go out of scope, so the logger no longer
    // holds a lambda pointing at them.
    util::Logger::instance().setSink(nullptr);
    bool logged = false;
    // The search is for a substring, so any prefix the logger adds to a line does not matter.
    for (const auto& l : lines) logged |= l.find("RPC error (encryptwallet): Not connected") != std::string::npos;
    EXPECT_TRUE(logged);
}

} // namespace
} // namespace quorvex::rpc
