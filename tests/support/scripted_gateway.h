#pragma once
// A refresh job's way to the node, scripted: answers by method and
// parameters, a node error or a transport failure, and a record of the calls
// made ("method" + parameters as compact JSON). A call without an answer
// fails as an unknown method.
#include "rpc/rpc_client.h"
#include "services/network_refresh_service.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::test {

class ScriptedGateway : public services::NetworkRefreshService::RefreshRpcGateway {
public:
    using json = nlohmann::json;

    struct Answer {
        json reply;
        std::function<void()> fail;  // throws instead of replying
    };

    void on(const std::string& method, const json& params, json reply) { answers_[key(method, params)] = {reply, {}}; }
    void failNode(const std::string& method, const json& params, int code, const std::string& message) {
        answers_[key(method, params)] = {json(), [code, message] { throw rpc::RpcError(message, code); }};
    }
    void failTransport(const std::string& method, const json& params) {
        answers_[key(method, params)] = {
            json(), [] { throw std::runtime_error("RPC request failed: Couldn't connect to server"); }};
    }

    json call(const std::string& method, const json& params) override {
        calls.push_back(key(method, params));
        const auto it = answers_.find(key(method, params));
        if (it == answers_.end()) throw rpc::RpcError("Method not found", -32601);
        if (it->second.fail) it->second.fail();
        return it->second.reply;
    }

    static std::string key(const std::string& method, const json& params) { return method + params.dump(); }

    std::vector<std::string> calls;

private:
    std::map<std::string, Answer> answers_;
};

}  // namespace quorvex::test
