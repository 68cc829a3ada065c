#pragma once
// Peers every node of ours is pointed at: the network's seed node first, then
// two public nodes. Written as "addnode=" lines into a new QUORVEX.conf and
// passed as "-addnode=" options on the node's command line.
#include <array>
#include <string_view>

namespace quorvex::rpc {

inline constexpr std::array<std::string_view, 3> kAddNodeHosts = {
    "seed.quorvex.example",
    "node1.quorvex.example",
    "node2.quorvex.example",
};

} // namespace quorvex::rpc
