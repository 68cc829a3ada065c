#pragma once
// The node's wallet. Fills the wallet parts of getinfo and friends.
#include <nlohmann/json.hpp>

namespace quorvex::simnode {

class Wallet {
public:
    virtual ~Wallet() = default;
    virtual void fillInfo(nlohmann::ordered_json& info) = 0;
};

} // namespace quorvex::simnode
