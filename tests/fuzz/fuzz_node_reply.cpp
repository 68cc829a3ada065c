// Fuzz entry: any byte string is a node's answer to a JSON-RPC call. The
// reader takes it as a 200 answer (with and without wiping) and as an error
// answer; it may throw the errors it documents, nothing else, and never
// crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "rpc/rpc_client.h"
#include "util/bounded_json.h"

namespace {

void read(long status, const std::string& body, bool wipe) {
    using quorvex::rpc::RPCClient;
    try {
        const nlohmann::json result = RPCClient::parseResponse(status, body, wipe);
        (void)result.dump();  // the callers print and walk what comes back
        if (status != 200) __builtin_trap();
    } catch (const quorvex::rpc::RpcError&) {
    } catch (const quorvex::util::JsonTooDeep&) {
    } catch (const nlohmann::json::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    read(200, body, false);
    read(200, body, true);
    read(500, body, false);
    read(401, body, false);
    if (quorvex::util::jsonNestingDepth(body) < 0) __builtin_trap();
    return 0;
}
