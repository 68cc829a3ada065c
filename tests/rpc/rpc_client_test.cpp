// The JSON-RPC client against an in-process stand-in node.
#include "rpc/rpc_client.h"
#include "log_capture.h"
#include "test_node.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
#include <typeinfo>

namespace quorvex::rpc {
namespace {

using quorvex::test::LogCapture;
using test::SeenRequest;
using test::TestNode;

// A node whose answer to everything but "getinfo" is set by the test.
class ScriptedNode {
public:
    ScriptedNode()
        : node_([this](const SeenRequest& req, httplib::Response& res) {
              std::lock_guard<std::mutex> lock(mutex_);
              if (req.method == "getinfo" && !probe_) return TestNode::reply(res, TestNode::getinfo());
              const auto& [status, body] = probe_ && req.method == "getinfo" ? *probe_ : answer_;
              TestNode::replyRaw(res, status, body);
          }) {}

    void answer(int status, std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = {status, std::move(body)};
    }
    void probeAnswer(int status, std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        probe_ = std::make_pair(status, std::move(body));
    }
    TestNode& node() { return node_; }
    std::string port() const { return node_.port(); }

private:
    std::mutex mutex_;
    std::pair<int, std::string> answer_{200, R"({"result":null,"error":null})"};
    std::optional<std::pair<int, std::string>> probe_;
    TestNode node_;
};

enum class Outcome { Result, Runtime, Rpc, JsonParse, JsonType };

struct ResponseCase {
    const char* name;
    int status;
    std::string body;
    Outcome outcome;
    std::string text;  // exact what() for Runtime/Rpc, dump() of the result for Result
    int code;
};
void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }

class ResponseTable : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseTable, StatusAndBodyGiveTypeTextAndCode) {
    const auto& c = GetParam();
    ScriptedNode node;
    RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));
    node.answer(c.status, c.body);

    try {
        json result = client.call("anything", json::array());
        ASSERT_EQ(c.outcome, Outcome::Result) << "no exception";
        EXPECT_EQ(result.dump(), c.text);
    } catch (const RpcError& e) {
        ASSERT_EQ(c.outcome, Outcome::Rpc) << e.what();
        EXPECT_EQ(std::string(e.what()), c.text);
        EXPECT_EQ(e.code(), c.code);
    } catch (const json::parse_error& e) {
        EXPECT_EQ(c.outcome, Outcome::JsonParse) << e.what();
    } catch (const json::type_error& e) {
        EXPECT_EQ(c.outcome, Outcome::JsonType) << e.what();
    } catch (const std::runtime_error& e) {
        ASSERT_EQ(c.outcome, Outcome::Runtime) << e.what();
        EXPECT_EQ(std::string(e.what()), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RpcClient, ResponseTable,
    ::testing::Values(
        ResponseCase{"ok_object", 200, R"({"result":{"a":1},"error":null,"id":"x"})", Outcome::Result,
                     R"({"a":1})", 0},
        ResponseCase{"null_result_null_error", 200, R"({"result":null,"error":null})", Outcome::Result, "null", 0},
        ResponseCase{"missing_result", 200, R"({"error":null})", Outcome::Result, "null", 0},
        ResponseCase{"null_document", 200, "null", Outcome::Result, "null", 0},
        ResponseCase{"not_json_200", 200, "<html>oops</html>", Outcome::JsonParse, "", 0},
        ResponseCase{"array_200", 200, "[1,2]", Outcome::JsonType, "", 0},
        ResponseCase{"error_200", 200, R"({"result":null,"error":{"code":-5,"message":"Invalid address"}})",
                     Outcome::Rpc, "RPC error: Invalid address", -5},
        ResponseCase{"error_200_empty_message", 200, R"({"result":null,"error":{"code":-5,"message":""}})",
                     Outcome::Rpc, "RPC error: code -5, no message", -5},
        ResponseCase{"error_200_text", 200, R"({"result":null,"error":"boom"})", Outcome::Rpc, "RPC error: boom", 0},
        ResponseCase{"error_200_number", 200, R"({"result":null,"error":7})", Outcome::Rpc,
                     "RPC error: code 0, no message", 0},
        ResponseCase{"error_200_fraction_code", 200, R"({"error":{"code":1.5,"message":"m"}})", Outcome::Rpc,
                     "RPC error: m", 0},
        ResponseCase{"error_200_unsigned_code", 200, R"({"error":{"code":7,"message":"m"}})", Outcome::Rpc,
                     "RPC error: m", 7},
        ResponseCase{"error_500_message", 500, R"({"result":null,"error":{"code":-28,"message":"Loading wallet..."}})",
                     Outcome::Rpc, "Loading wallet...", -28},
        ResponseCase{"error_500_no_message", 500, R"({"error":{"code":-8}})", Outcome::Rpc,
                     "RPC error: code -8, no message", -8},
        ResponseCase{"error_500_text_error", 500, R"({"error":"text"})", Outcome::Rpc, "RPC error: HTTP 500", 0},
        ResponseCase{"http_401_empty", 401, "", Outcome::Rpc, "RPC error: HTTP 401", 0},
        ResponseCase{"http_404_html", 404, "<html>nope</html>", Outcome::Rpc, "RPC error: HTTP 404", 0},
        ResponseCase{"http_403_message", 403, R"({"error":{"message":"Forbidden"}})", Outcome::Rpc, "Forbidden",
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

struct WarmupCase {
    const char* name;
    int status;
    std::string body;
    bool connected;
    bool warming;
    std::string error;  // expected last connect error (and warm-up status when warming)
};
void PrintTo(const WarmupCase& c, std::ostream* os) { *os << c.name; }

class WarmupTable : public ::testing::TestWithParam<WarmupCase> {};

TEST_P(WarmupTable, ProbeOutcome) {
    const auto& c = GetParam();
    ScriptedNode node;
    node.probeAnswer(c.status, c.body);
    LogCapture log;
    RPCClient client;
    EXPECT_EQ(client.connect("127.0.0.1", node.port(), "u", "p"), c.connected);
    EXPECT_EQ(client.isConnected(), c.connected);
    EXPECT_EQ(client.isWarmingUp(), c.warming);
    EXPECT_EQ(client.getLastConnectError(), c.error);
    EXPECT_EQ(client.getWarmupStatus(), c.warming ? c.error : "");
    EXPECT_TRUE(client.getDaemonInfo().is_null());
    if (c.warming) {
        EXPECT_TRUE(log.containsText("Daemon warming up: " + c.error));
    } else if (!c.error.empty()) {
        EXPECT_TRUE(log.containsText("Connection failed: " + c.error));
    }
}

std::string loadingError(const std::string& message, int code) {
    return json{{"result", nullptr}, {"error", {{"code", code}, {"message", message}}}}.dump();
}

INSTANTIATE_TEST_SUITE_P(
    RpcClient, WarmupTable,
    ::testing::Values(
        WarmupCase{"code28", 500, loadingError("Loading block index...", -28), true, true, "Loading block index..."},
        WarmupCase{"code28_any_text", 500, loadingError("Please wait", -28), true, true, "Please wait"},
        WarmupCase{"Loading", 500, loadingError("Loading wallet", -1), true, true, "Loading wallet"},
        WarmupCase{"Verifying", 500, loadingError("Verifying blocks...", -1), true, true, "Verifying blocks..."},
        WarmupCase{"Activating", 500, loadingError("Activating best chain...", -1), true, true,
                   "Activating best chain..."},
        WarmupCase{"Rewinding", 500, loadingError("Rewinding blocks", -1), true, true, "Rewinding blocks"},
        WarmupCase{"Rescanning", 500, loadingError("Rescanning...", 0), true, true, "Rescanning..."},
        WarmupCase{"Pruning", 500, loadingError("Pruning blockstore", -1), true, true, "Pruning blockstore"},
        WarmupCase{"phrase_in_200_error", 200, loadingError("Still Rescanning", 0), true, true,
                   "RPC error: Still Rescanning"},
        WarmupCase{"phrase_is_case_sensitive", 500, loadingError("loading wallet", -1), false, false,
                   "loading wallet"},
        WarmupCase{"unauthorized", 401, "", false, false, "RPC error: HTTP 401"},
        WarmupCase{"result_without_version", 200, R"({"result":{"blocks":1},"error":null})", false, false, ""},
        WarmupCase{"result_not_object", 200, R"({"result":"hello","error":null})", false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RpcClient, ConnectStoresDaemonInfo) {
    ScriptedNode node;
    LogCapture log;
    RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));
    EXPECT_TRUE(client.isConnected());
    EXPECT_FALSE(client.isWarmingUp());
    EXPECT_EQ(client.getDaemonInfo(), TestNode::getinfo());
    EXPECT_EQ(client.getUrl(), "http://127.0.0.1:" + node.port() + "/");
    EXPECT_TRUE(log.containsText("Connected to quorvexd v1020304"));
}

TEST(RpcClient, VersionThatIsNotANumberFailsTheProbe) {
    ScriptedNode node;
    node.probeAnswer(200, R"({"result":{"version":"1.2"},"error":null})");
    RPCClient client;
    EXPECT_FALSE(client.connect("127.0.0.1", node.port(), "u", "p"));
    EXPECT_FALSE(client.isConnected());
    EXPECT_NE(client.getLastConnectError().find("type_error"), std::string::npos);
}

TEST(RpcClient, RefusedConnectionFailsWithTransferText) {
    LogCapture log;
    RPCClient client;
    EXPECT_FALSE(client.connect("127.0.0.1", test::closedPort(), "u", "p"));
    const std::string error = client.getLastConnectError();
    EXPECT_EQ(error.rfind("RPC request failed: ", 0), 0u) << error;
    EXPECT_TRUE(log.containsText("Connection failed: RPC request failed: "));
    // The handle stays: later calls are sent and fail on their own.
    EXPECT_THROW(client.call("getinfo"), std::runtime_error);
}

TEST(RpcClient, RequestBytesAndHeaders) {
    ScriptedNode node;
    RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "alice", "s3cr:et"));
    client.call("z_method", json{{"b", 1}, {"a", "\xc3\xa9"}});
    client.call("nothing");

    auto seen = node.node().requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].body, R"({"id":"Corvalune","jsonrpc":"1.0","method":"getinfo","params":[]})");
    EXPECT_EQ(seen[1].body,
              "{\"id\":\"Corvalune\",\"jsonrpc\":\"1.0\",\"method\":\"z_method\",\"params\":{\"a\":\"\xc3\xa9\",\"b\":1}}");
    EXPECT_EQ(seen[2].body, R"({"id":"Corvalune","jsonrpc":"1.0","method":"nothing","params":null})");
    for (const auto& r : seen) {
        EXPECT_EQ(r.contentType, "text/plain");
        EXPECT_EQ(r.authorization, "Basic YWxpY2U6czNjcjpldA==");
    }
}

TEST(RpcClient, InvalidUtf8ParameterThrowsBeforeSending) {
    ScriptedNode node;
    RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));
    EXPECT_THROW(client.call("m", json::array({std::string("\xff\xfe")})), json::type_error);
    EXPECT_EQ(node.node().requests().size(), 1u);
}

TEST(RpcClient, NotConnectedBeforeConnectAndAfterDisconnect) {
    RPCClient client;
    for (int round = 0; round < 2; ++round) {
        try {
            client.call("getinfo");
            FAIL() << "call without a handle";
        } catch (const RpcError&) {
            FAIL() << "wrong type";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Not connected");
        }
        EXPECT_THROW(client.callSensitive("x"), std::runtime_error);
        EXPECT_THROW(client.callString("x"), std::runtime_error);
        EXPECT_THROW(client.callOrdered("x"), std::runtime_error);
        EXPECT_THROW(client.callWithTimeout("x", json(), 5), std::runtime_error);

        ScriptedNode node;
        ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));
        client.disconnect();
        EXPECT_FALSE(client.isConnected());
        EXPECT_TRUE(client.getDaemonInfo().is_null());
    }
}

TEST(RpcClient, AbortFromAnotherThread) {
    std::promise<void> entered, release;
    auto releaseFuture = release.get_future().share();
    std::once_flag once;
    TestNode node([&](const SeenRequest& req, httplib::Response& res) {
        if (req.method == "slow") {
            std::call_once(once, [&] { entered.set_value(); });
            releaseFuture.wait();
        }
        TestNode::reply(res, req.method == "getinfo" ? TestNode::getinfo() : json("done"));
    });

    RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));
    auto pending = std::async(std::launch::async, [&] { return client.call("slow"); });
    entered.get_future().wait();
    client.requestAbort();  // takes no lock while the call holds the client
    try {
        pending.get();
        ADD_FAILURE() << "call finished despite the abort";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("RPC request failed: ", 0), 0u) << e.what();
    }
    release.set_value();

    // The flag stays until cleared.
    EXPECT_THROW(client.call("fast"), std::runtime_error);
    client.clearAbort();
    EXPECT_EQ(client.call("fast"), json("done"));
}

TEST(RpcClient, ResponseCapIsInclusive) {
    const std::string body = R"({"result":"0123456789abcdef","error":null})";
    ScriptedNode node;
    RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));
    node.answer(200, body);

    client.setResponseLimitForTesting(body.size());
    EXPECT_EQ(client.call("m"), json("0123456789abcdef"));

    client.setResponseLimitForTesting(body.size() - 1);
    try {
        client.call("m");
        FAIL() << "over the cap";
    } catch (const RpcError&) {
        FAIL() << "wrong type";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("RPC request failed: ", 0), 0u) << e.what();
    }
}

TEST(RpcClient, LocalNodeBypassesEnvironmentProxy) {
    // A proxy that would refuse everything: reaching the node proves it was skipped.
    const std::string proxy = "http://127.0.0.1:" + test::closedPort();
    quorvex::test::ScopedEnv httpProxy("http_proxy", proxy.c_str());
    quorvex::test::ScopedEnv httpsProxy("HTTPS_PROXY", proxy.c_str());
    quorvex::test::ScopedEnv allProxy("ALL_PROXY", proxy.c_str());
    quorvex::test::ScopedEnv noProxy("no_proxy", nullptr);
    quorvex::test::ScopedEnv noProxyUpper("NO_PROXY", nullptr);
    ScriptedNode node;
    RPCClient client;
    EXPECT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p")) << client.getLastConnectError();
    EXPECT_TRUE(client.connect("localhost", node.port(), "u", "p")) << client.getLastConnectError();
}

TEST(RpcClient, TlsUsesHttpsWithCertificateChecks) {
    ScriptedNode node;  // plain HTTP: the TLS handshake must fail
    RPCClient client;
    EXPECT_FALSE(client.connect("127.0.0.1", node.port(), "u", "p", true));
    EXPECT_EQ(client.getUrl(), "https://127.0.0.1:" + node.port() + "/");
    EXPECT_EQ(client.getLastConnectError().rfind("RPC request failed: ", 0), 0u) << client.getLastConnectError();
}

TEST(RpcClient, CallWithCallbacksRoutesEveryOutcome) {
    ScriptedNode node;
    RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));
    LogCapture log;

    node.answer(200, R"({"result":42,"error":null})");
    json got;
    std::string error = "unset";
    client.callWithCallbacks("m", json(), [&](const json& r) { got = r; }, [&](const std::string& e) { error = e; });
    EXPECT_EQ(got, json(42));
    EXPECT_EQ(error, "unset");

    // A throwing onSuccess reaches onError.
    client.callWithCallbacks(
        "m", json(), [](const json&) { throw std::runtime_error("handler broke"); },
        [&](const std::string& e) { error = e; });
    EXPECT_EQ(error, "handler broke");

    node.answer(500, R"({"error":{"code":-4,"message":"nope"}})");
    client.callWithCallbacks("m", json(), nullptr, [&](const std::string& e) { error = e; });
    EXPECT_EQ(error, "nope");

    // Without onError the failure is logged, nothing escapes.
    EXPECT_NO_THROW(client.callWithCallbacks("m_logged", json(), nullptr, nullptr));
    EXPECT_TRUE(log.containsText("RPC error (m_logged): nope"));
}

TEST(RpcClient, SensitiveAndStringVariants) {
    ScriptedNode node;
    RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));

    node.answer(200, R"({"result":{"seed":"word word"},"error":null})");
    EXPECT_EQ(client.callSensitive("s"), (json{{"seed", "word word"}}));

    node.answer(200, R"({"result":"SECRETKEY","error":null})");
    EXPECT_EQ(client.callString("k"), "SECRETKEY");

    node.answer(200, R"({"result":5,"error":null})");
    try {
        client.callString("k");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "RPC result is not a string");
    }

    node.answer(200, R"({"result":null,"error":{"code":-4,"message":"locked"}})");
    try {
        client.callSensitive("s");
        FAIL();
    } catch (const RpcError& e) {
        EXPECT_STREQ(e.what(), "RPC error: locked");
        EXPECT_EQ(e.code(), -4);
    }
}

TEST(RpcClient, CallWithTimeoutAnswersLikeCall) {
    ScriptedNode node;
    RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));
    node.answer(200, R"({"result":[1],"error":null})");
    EXPECT_EQ(client.callWithTimeout("m", json::array(), 5), json::array({1}));
    EXPECT_EQ(client.call("m"), json::array({1}));
}

struct OrderedCase {
    const char* name;
    int status;
    std::string body;
    bool throws;
    std::string text;  // the returned text, or the exception's
};
void PrintTo(const OrderedCase& c, std::ostream* os) { *os << c.name; }

class OrderedTable : public ::testing::TestWithParam<OrderedCase> {};

TEST_P(OrderedTable, ConsoleText) {
    const auto& c = GetParam();
    ScriptedNode node;
    RPCClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", node.port(), "u", "p"));
    node.answer(c.status, c.body);
    try {
        std::string text = client.callOrdered("m");
        EXPECT_FALSE(c.throws);
        EXPECT_EQ(text, c.text);
    } catch (const RpcError& e) {
        ADD_FAILURE() << "the console variant carries no code: " << e.what();
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(c.throws) << e.what();
        EXPECT_EQ(std::string(e.what()), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RpcClient, OrderedTable,
    ::testing::Values(
        OrderedCase{"keeps_member_order", 200, R"({"result":{"b":1,"a":[1,"\u00e9"]},"error":null})", false,
                    "{\n    \"b\": 1,\n    \"a\": [\n        1,\n        \"\xc3\xa9\"\n    ]\n}"},
        OrderedCase{"string_without_quotes", 200, R"({"result":"abc","error":null})", false, "abc"},
        OrderedCase{"null_result", 200, R"({"result":null,"error":null})", false, "null"},
        OrderedCase{"missing_result", 200, R"({"error":null})", false, "null"},
        OrderedCase{"error_200", 200, R"({"error":{"code":-1,"message":"bad"}})", true, "RPC error: bad"},
        OrderedCase{"error_200_empty_message", 200, R"({"error":{"code":-1,"message":""}})", true,
                    "RPC error: code -1, no message"},
        OrderedCase{"error_200_no_message", 200, R"({"error":{"code":-1}})", true, "RPC error: code -1, no message"},
        OrderedCase{"error_500_message", 500, R"({"error":{"code":-1,"message":"Method not found"}})", true,
                    "Method not found"},
        OrderedCase{"error_500_other", 500, "gateway", true, "RPC error: HTTP 500"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RpcClient, SplitUnified) {
    json result;
    std::string error = "x";
    auto [ok, fail] = RPCClient::splitUnified([&](const json& r, const std::string& e) {
        result = r;
        error = e;
    });
    ok(json(3));
    EXPECT_EQ(result, json(3));
    EXPECT_EQ(error, "");
    fail("bad");
    EXPECT_TRUE(result.is_null());
    EXPECT_EQ(error, "bad");

    auto [ok2, fail2] = RPCClient::splitUnified(nullptr);
    EXPECT_NO_THROW(ok2(json(1)));
    EXPECT_NO_THROW(fail2("e"));
}

} // namespace
} // namespace quorvex::rpc
