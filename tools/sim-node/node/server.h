#pragma once
// JSON-RPC 1.0 over HTTP on 127.0.0.1 and [::1].
#include <string>

namespace quorvex::simnode {

class Node;

class RpcServer {
public:
    explicit RpcServer(Node& node);
    ~RpcServer();
    // Binds both loopback addresses; false (with a reason) when 127.0.0.1 is taken.
    bool bind(int port, std::string& err);
    void start();
    // Closes the listening sockets and waits (bounded) for answers in flight.
    void shutdown();

private:
    struct Impl;
    Impl* impl_;
};

} // namespace quorvex::simnode
