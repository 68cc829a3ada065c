// Whatever answers on the RPC port cannot crash the client: a listener on a
// private port answers with 200,000 levels of nesting, in "error" (to every
// request) or in "result" (after a plain getinfo), and every road into the
// client reports an error while the process goes on.
#include "rpc/rpc_client.h"
#include "rpc/wipe.h"
#include "util/bounded_json.h"
#include "log_capture.h"
#include "test_node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvex::rpc {
namespace {

using quorvex::test::LogCapture;
using test::SeenRequest;
using test::TestNode;

constexpr int kDepth = 200000;
const std::string kTooDeep = "JSON nested deeper than 64 levels";

std::string deepArray() { return std::string(kDepth, '[') + std::string(kDepth, ']'); }

enum class Where { Error, Result };

// Answers every request (getinfo too) with a deep "error", or getinfo
// plainly and everything else with a deep "result".
TestNode::Handler hostile(Where where) {
    return [where](const SeenRequest& req, httplib::Response& res) {
        if (where == Where::Result && req.method == "getinfo") return TestNode::reply(res, TestNode::getinfo());
        const std::string deep = deepArray();
        const std::string body = where == Where::Error ? R"({"result":null,"error":)" + deep + R"(,"id":"x"})"
                                                       : R"({"result":)" + deep + R"(,"error":null,"id":"x"})";
        TestNode::replyRaw(res, 200, body);
    };
}

// Every way in: plain, typed with callbacks, the wiping variants (plain and
// typed), the one-off time-out and the console's ordered call.
struct Road {
    const char* name;
    std::function<std::string(RPCClient&)> run;  // the error text the road ends with
};

std::string thrown(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

std::string viaCallbacks(const std::function<void(OnSuccess, OnError)>& call) {
    std::string error = "no callback";
    call([&](const json&) { error = "success"; }, [&](const std::string& text) { error = text; });
    return error;
}

const std::vector<Road>& roads() {
    static const std::vector<Road> list = {
        {"call", [](RPCClient& c) { return thrown([&] { c.call("getblock", json::array({"h"})); }); }},
        {"callWithTimeout", [](RPCClient& c) { return thrown([&] { c.callWithTimeout("getblock", json::array(), 5); }); }},
        {"typed getblockchaininfo",
         [](RPCClient& c) { return viaCallbacks([&](OnSuccess s, OnError e) { c.getBlockchainInfo(s, e); }); }},
        {"typed z_listaddresses",
         [](RPCClient& c) { return viaCallbacks([&](OnSuccess s, OnError e) { c.zListAddresses(s, e); }); }},
        {"callSensitive", [](RPCClient& c) { return thrown([&] { c.callSensitive("z_exportwallet", json::array()); }); }},
        {"callString", [](RPCClient& c) { return thrown([&] { c.callString("dumpprivkey", json::array({"t1"})); }); }},
        {"typed dumpprivkey",
         [](RPCClient& c) { return viaCallbacks([&](OnSuccess s, OnError e) { c.dumpPrivKey("t1x", s, e); }); }},
        {"typed walletpassphrase",
         [](RPCClient& c) { return viaCallbacks([&](OnSuccess s, OnError e) { c.walletPassphrase("pw", 60, s, e); }); }},
        {"console callOrdered", [](RPCClient& c) { return thrown([&] { c.callOrdered("getblock", json::array()); }); }},
    };
    return list;
}

TEST(RpcHostileReply, DeepErrorFailsTheProbeAndEveryCall) {
    TestNode node(hostile(Where::Error));
    LogCapture log;
    RPCClient client;
    EXPECT_FALSE(client.connect("127.0.0.1", node.port(), "u", "p"));
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.isWarmingUp());
    EXPECT_EQ(client.getLastConnectError(), kTooDeep);
    EXPECT_TRUE(log.containsText("Connection failed: " + kTooDeep));
    // The handle stays after a failed probe: the calls are sent and refused one by one.
    for (const Road& road : roads()) EXPECT_EQ(road.run(client), kTooDeep) << road.name;
    EXPECT_GE(node.requests().size(), roads().size() + 1);
}

TEST(RpcHostileReply, DeepResultAfterAPlainGetinfoFailsEveryCall) {
    TestNode node(hostile(Where::Result));
    RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));
    EXPECT_EQ(client.getDaemonInfo()["version"], 1020304);
    for (const Road& road : roads()) EXPECT_EQ(road.run(client), kTooDeep) << road.name;
    // Still usable: a plain answer goes through as before.
    EXPECT_EQ(client.call("getinfo", json::array())["blocks"], 12);
}

TEST(RpcHostileReply, ErrorsCarryTheMessageAndCodeNeverTheObject) {
    struct Case {
        const char* name;
        int status;
        std::string error;  // the "error" member
        std::string text;
        int code;
    };
    const std::string longMessage(5000, 'm');
    const Case cases[] = {
        {"huge object beside the message", 200,
         R"({"code":-4,"message":"Wallet error","junk":")" + std::string(100000, 'j') + R"("})", "RPC error: Wallet error",
         -4},
        {"huge object without a message", 200, R"({"code":-4,"junk":")" + std::string(100000, 'j') + R"("})",
         "RPC error: code -4, no message", -4},
        {"long message is cut", 200, R"({"code":-1,"message":")" + longMessage + R"("})",
         "RPC error: " + longMessage.substr(0, 1024) + "\xE2\x80\xA6", -1},
        {"non-200, object without a message", 500, R"({"code":-8,"data":[1,2,3]})", "RPC error: code -8, no message",
         -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = R"({"result":null,"error":)" + c.error + "}";
        TestNode node([&](const SeenRequest& req, httplib::Response& res) {
            if (req.method == "getinfo") return TestNode::reply(res, TestNode::getinfo());
            TestNode::replyRaw(res, c.status, body);
        });
        RPCClient client;
        ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));
        try {
            client.call("anything", json::array());
            ADD_FAILURE() << "no error";
        } catch (const RpcError& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
            EXPECT_EQ(e.code(), c.code);
        }
        EXPECT_EQ(thrown([&] { client.callOrdered("anything", json::array()); }),
                  c.status == 200 ? c.text : "RPC error: HTTP 500");
    }
}

TEST(RpcHostileReply, WipingWalksAnyDepthWithoutRecursion) {
    json deep = json::parse(std::string(kDepth, '[') + R"("secret")" + std::string(kDepth, ']'));
    wipeJsonStrings(deep);
    const json* node = &deep;
    while (node->is_array()) node = &node->front();
    ASSERT_TRUE(node->is_string());
    EXPECT_EQ(node->get_ref<const std::string&>(), std::string(6, '\0'));

    nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(R"({"a":{"b":"key"}})");
    wipeJsonStrings(ordered);
    EXPECT_EQ(ordered["a"]["b"].get<std::string>(), std::string(3, '\0'));
}

}  // namespace
}  // namespace quorvex::rpc
