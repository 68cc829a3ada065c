/*
 * Forwards each refresh job's RPC call to the client under the gateway's label, and throws "Not
 * connected" when the gateway was built without a client.
 */
#include "app/app_refresh_gateway.h"

#include "rpc/call_source.h"
#include "rpc/rpc_client.h"

#include <stdexcept>
#include <utility>

namespace quorvex {

AppRefreshRpcGateway::AppRefreshRpcGateway(rpc::RPCClient* client, std::string label)
    : client_(client), label_(std::move(label)) {}

nlohmann::json AppRefreshRpcGateway::call(const std::string& method, const nlohmann::json& params) {
    // This guard lives until the function returns, so the label covers the call below.
    rpc::ScopedCallSource source(label_);
    // The client's own words for a missing connection.
    if (!client_) throw std::runtime_error("Not connected");
    return client_->call(method, params);
}

}  // namespace quorvex
