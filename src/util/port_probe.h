#pragma once
// Whether something listens on a TCP port of this machine's loopback.

namespace quorvex::util {

// The node's default JSON-RPC port.
inline constexpr int kNodeRpcPort = 21769;

// True when a connection to 127.0.0.1 or ::1 on port succeeds.
bool isLoopbackPortOpen(int port);

} // namespace quorvex::util
