// Call-source labels and the trace hook.
#include "rpc/call_source.h"
#include "rpc/rpc_client.h"
#include "test_node.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quorvex::rpc {
namespace {

using test::SeenRequest;
using test::TestNode;
using Trace = std::pair<std::string, std::string>;

// Installs a recording hook and removes it (and tracing) afterwards.
class RpcTrace : public ::testing::Test {
protected:
    void SetUp() override {
        RPCClient::setTraceCallback([this](const std::string& source, const std::string& method) {
            std::lock_guard<std::mutex> lock(mutex_);
            traces_.emplace_back(source, method);
        });
        RPCClient::setTraceEnabled(true);
        ASSERT_TRUE(client_.connect("127.0.0.1", node_.port(), "u", "p"));
        clear();
    }
    void TearDown() override {
        RPCClient::setTraceEnabled(false);
        RPCClient::setTraceCallback(nullptr);
        setCallSource("");
    }
    std::vector<Trace> traces() {
        std::lock_guard<std::mutex> lock(mutex_);
        return traces_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        traces_.clear();
    }

    TestNode node_{[](const SeenRequest& req, httplib::Response& res) {
        TestNode::reply(res, req.method == "getinfo" ? TestNode::getinfo() : json(true));
    }};
    RPCClient client_;
    std::mutex mutex_;
    std::vector<Trace> traces_;
};

TEST_F(RpcTrace, UnlabelledCallsComeFromApp) {
    EXPECT_EQ(currentCallSource(), "");
    client_.call("getblockcount");
    EXPECT_EQ(traces(), (std::vector<Trace>{{"App", "getblockcount"}}));
}

TEST_F(RpcTrace, EveryVariantAnnouncesItsCall) {
    client_.callSensitive("a");
    client_.callWithTimeout("b", json(), 5);
    client_.callOrdered("c");
    client_.callWithCallbacks("d", json(), nullptr, nullptr);
    client_.getInfo(nullptr, nullptr);
    std::vector<Trace> expected{{"App", "a"}, {"App", "b"}, {"App", "c"}, {"App", "d"}, {"App", "getinfo"}};
    EXPECT_EQ(traces(), expected);
}

TEST_F(RpcTrace, NestedGuardsRestoreTheOuterLabel) {
    {
        ScopedCallSource outer("Startup / Rescan monitor");
        client_.call("one");
        {
            ScopedCallSource inner("Settings / Test connection");
            EXPECT_EQ(currentCallSource(), "Settings / Test connection");
            client_.call("two");
        }
        client_.call("three");
    }
    EXPECT_EQ(currentCallSource(), "");
    client_.call("four");
    std::vector<Trace> expected{{"Startup / Rescan monitor", "one"},
                                {"Settings / Test connection", "two"},
                                {"Startup / Rescan monitor", "three"},
                                {"App", "four"}};
    EXPECT_EQ(traces(), expected);
}

TEST_F(RpcTrace, LabelBelongsToItsThread) {
    ScopedCallSource label("Send tab / Submit transaction");
    std::thread other([this] {
        EXPECT_EQ(currentCallSource(), "");
        client_.call("elsewhere");
    });
    other.join();
    client_.call("here");
    std::vector<Trace> expected{{"App", "elsewhere"}, {"Send tab / Submit transaction", "here"}};
    EXPECT_EQ(traces(), expected);
}

TEST_F(RpcTrace, SetCallSourceHasNoRestore) {
    setCallSource("Peers / Ban");
    client_.call("setban");
    EXPECT_EQ(currentCallSource(), "Peers / Ban");
    EXPECT_EQ(traces(), (std::vector<Trace>{{"Peers / Ban", "setban"}}));
}

TEST_F(RpcTrace, TracingOffCallsNoHook) {
    RPCClient::setTraceEnabled(false);
    EXPECT_FALSE(RPCClient::isTraceEnabled());
    client_.call("quiet");
    EXPECT_TRUE(traces().empty());
}

TEST_F(RpcTrace, NoHookStillCalls) {
    RPCClient::setTraceCallback(nullptr);
    EXPECT_EQ(client_.call("plain"), json(true));
}

TEST_F(RpcTrace, ThrowingHookEndsTheCallBeforeSending) {
    RPCClient::setTraceCallback([](const std::string&, const std::string&) { throw std::runtime_error("hook"); });
    node_.clearRequests();
    EXPECT_THROW(client_.call("never"), std::runtime_error);
    EXPECT_TRUE(node_.requests().empty());
}

} // namespace
} // namespace quorvex::rpc
