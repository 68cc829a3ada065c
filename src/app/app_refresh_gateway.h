#pragma once
// The refresh jobs' way to the node: an RPC client plus the label under which
// its calls show in the console's RPC trace. A job builds one on the worker
// thread's stack for the length of its fetch.
#include "services/network_refresh_service.h"

#include <string>

namespace quorvex {

namespace rpc {
class RPCClient;
}  // namespace rpc

class AppRefreshRpcGateway final : public services::NetworkRefreshService::RefreshRpcGateway {
public:
    // client is not owned and may be null (every call then fails).
    AppRefreshRpcGateway(rpc::RPCClient* client, std::string label);

    // Labels the calling thread for the call only; whatever the client
    // throws reaches the caller.
    nlohmann::json call(const std::string& method, const nlohmann::json& params) override;

private:
    rpc::RPCClient* client_;
    std::string label_;
};

}  // namespace quorvex
